#include "SessionFixture.h"

#include "assistant/ActiveRitual.h"
#include "pemmo/AISessionManager.h"
#include "pemmo/BriefEngine.h"
#include "pemmo/ChipContextStore.h"
#include "state/DayChange.h"
#include "state/DaySettling.h"
#include "state/PemmoHooks.h"

namespace wendril::test {
namespace {

using AppStatePemmoTest = SessionFixture;

TEST_F(AppStatePemmoTest, TheDayChangeExpiresTheRitualAndMovesTheChipsAndTheBrief)
{
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    AISessionManager& manager = state->aiSessionManager();
    const ActiveRitual evening{"R", AISessionType::EveningReview, "2026-03-10", false, {}};
    manager.rituals().setActiveRitual(evening);

    const QDateTime tomorrow = utc(2026, 3, 11, 0, 0, 0);
    state->pemmo().pemmoDayChanged(tomorrow);
    EXPECT_FALSE(manager.rituals().activeRitual());
    EXPECT_EQ(manager.rituals().lastExpiredRitual(), evening);
    EXPECT_EQ(state->chipContextStore().activeDay(), tomorrow);
    EXPECT_EQ(state->briefEngine().activeDay(), tomorrow);

    // The expired evening close still files its own day through the state.
    manager.rituals().recordRitualCompletion(RitualCompletionKind::EveningReview, std::nullopt, clock.now());
    EXPECT_EQ(state->settling().lastClosedDate, QStringLiteral("2026-03-10"));
    EXPECT_FALSE(manager.rituals().lastExpiredRitual());
}

TEST_F(AppStatePemmoTest, AMorningCompletionAcknowledgesTheStaleDay)
{
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->pemmo().chipContexts(), &state->chipContextStore());
    EXPECT_FALSE(state->pemmo().briefMarker());
    state->aiSessionManager().rituals().recordRitualCompletion(
        RitualCompletionKind::MorningPlanning, QStringLiteral("2026-03-10"), clock.now());
    EXPECT_EQ(state->settling().lastMorningPlanDate, QStringLiteral("2026-03-10"));
    EXPECT_FALSE(state->dayChange().isDayStale());
    EXPECT_EQ(preferences.boolean(QStringLiteral("settings.wrapUpTimeAsked")), true);
}

}  // namespace
}  // namespace wendril::test
