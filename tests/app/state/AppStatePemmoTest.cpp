/*
 * Checks how the day change, a completed ritual and new content in the day reach the assistant's
 * parts. Each test launches the sample data itself, then calls the hooks, the ritual methods or
 * the snapshot callback directly instead of waiting for the clock. The effects are read from other
 * objects of the same state, which shows that they are wired together.
 */
#include "SessionFixture.h"

#include "assistant/ActiveRitual.h"
#include "pemmo/AISessionManager.h"
#include "pemmo/BriefEngine.h"
#include "pemmo/ChipContextStore.h"
#include "state/DayChange.h"
#include "state/DaySettling.h"
#include "state/PemmoHooks.h"
#include "state/SessionStatus.h"
#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "models/DailyBrief.h"
#include "sql/Database.h"
#include "stores/TodayViewModel.h"

#include <QSignalSpy>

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
    // One call has to do three things: expire the running ritual, move the chips and move the
    // brief to the new day.
    state->pemmo().pemmoDayChanged(tomorrow);
    EXPECT_FALSE(manager.rituals().activeRitual());
    EXPECT_EQ(manager.rituals().lastExpiredRitual(), evening);
    EXPECT_EQ(state->chipContextStore().activeDay(), tomorrow);
    EXPECT_EQ(state->briefEngine().activeDay(), tomorrow);

    // The expired evening close still files its own day through the state.
    manager.rituals().recordRitualCompletion(RitualCompletionKind::EveningReview, std::nullopt, clock.now());
    // The completion was given no day, so the date comes from the expired ritual: the 10th,
    // although the active day is already the 11th. Filing it uses the expired ritual up.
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
    // A single completion records the plan's date, ends the stale day and marks the wrap-up
    // question as asked.
    EXPECT_EQ(state->settling().lastMorningPlanDate, QStringLiteral("2026-03-10"));
    EXPECT_FALSE(state->dayChange().isDayStale());
    EXPECT_EQ(preferences.boolean(QStringLiteral("settings.wrapUpTimeAsked")), true);
}

// The morning brief of a day that had nothing to brief is written again once
// the day gains content; a brief that was written, a snapshot with nothing in
// it or the assistant switched off start no run.
TEST_F(AppStatePemmoTest, ABriefSkippedForAnEmptyDayRunsAgainOnceTheDayGainsContent)
{
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    BriefEngine& brief = state->briefEngine();
    ASSERT_FALSE(brief.isPipelineRunning());
    const QString today = QStringLiteral("2026-03-10");
    // Saves today's brief and waits until the engine has seen the new status; otherwise the next
    // snapshot could be judged by the previous one.
    auto storeBrief = [&](BriefStatus status) {
        state->db().dbWriter().write([&](Database& db) {
            wendril::Records::save(db, DailyBrief{today, std::nullopt, clock.now(), std::nullopt, status, std::nullopt});
        });
        ASSERT_TRUE(processEventsUntil([&] { return brief.activeBrief() && brief.activeBrief()->status == status; }));
    };
    QSignalSpy runs(&brief, &BriefEngine::runFinished);
    // A run may end before it is looked at, so finished runs count too. The spy is never cleared,
    // which is why the case that does start a run comes last.
    auto started = [&] { return brief.isPipelineRunning() || !runs.isEmpty(); };
    ChipContextStore::Snapshot planned;
    planned.planExists = true;
    // Calling the callback directly feeds the engine a chosen snapshot without having to build
    // that day in the database.
    const auto snapshotChanged = state->chipContextStore().onSnapshotChanged;
    ASSERT_TRUE(snapshotChanged);

    storeBrief(BriefStatus::Generated);
    snapshotChanged(planned);
    EXPECT_FALSE(started()) << "a written brief is not written again";

    storeBrief(BriefStatus::SkippedEmpty);
    snapshotChanged(ChipContextStore::Snapshot{});
    EXPECT_FALSE(started()) << "the day has still nothing to brief";
    state->session().setPemmoEnabled(false);
    snapshotChanged(planned);
    EXPECT_FALSE(started()) << "the assistant is off";
    state->session().setPemmoEnabled(true);
    ASSERT_FALSE(started());

    ChipContextStore::Snapshot meeting;
    meeting.meetingStarts = {utc(2026, 3, 10, 14, 0, 0)};
    // The stored brief is still SkippedEmpty and the assistant is on again, so one meeting is
    // enough to start the run.
    snapshotChanged(meeting);
    EXPECT_TRUE(started()) << "a meeting today is something to brief";
    EXPECT_TRUE(processEventsUntil([&] { return !brief.isPipelineRunning(); }, 20000));
}

}  // namespace
}  // namespace wendril::test
