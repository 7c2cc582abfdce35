#include "state/AppOpenSequence.h"

#include "app/state/SessionFixture.h"
#include "database/DatabaseManager.h"
#include "state/DaySettling.h"
#include "state/SessionStatus.h"

namespace wendril::test {
namespace {

class AppOpenSequenceTest : public SessionFixture {
protected:
    struct Case {
        const char* name;
        bool onboarded;
        std::optional<QString> lastClosed;
        std::optional<QString> lastMorningPlan;
        QDateTime now;
        AppOpenState expected;
    };

    void check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            preferences.setValue(AppOpenSequence::onboardingCompletedKey, c.onboarded);
            state->settling().lastClosedDate = c.lastClosed;
            state->settling().lastMorningPlanDate = c.lastMorningPlan;
            clock.set(c.now);
            AppOpenSequence sequence(state->db());
            sequence.evaluate(*state);
            EXPECT_TRUE(sequence.hasRun());
            EXPECT_EQ(sequence.detectedState(), c.expected);
        }
    }

    static AppOpenState of(AppOpenState::Kind kind, int days = 0) { return {kind, days}; }
};

TEST_F(AppOpenSequenceTest, AnEmptyDatabase)
{
    emptyAccount();
    start();
    ASSERT_TRUE(state);
    const QDateTime morning = utc(2026, 3, 10, 9, 0, 0);
    check({
        {"a new user", false, std::nullopt, std::nullopt, morning, of(AppOpenState::Kind::FirstRun)},
        {"onboarded without pillars or goals", true, std::nullopt, std::nullopt, morning,
            of(AppOpenState::Kind::MorningPlanning)},
        {"planned this morning", true, std::nullopt, QStringLiteral("2026-03-10"), morning,
            of(AppOpenState::Kind::AlreadyPlanned)},
        {"before five the day is still yesterday's", true, std::nullopt, QStringLiteral("2026-03-09"),
            utc(2026, 3, 10, 4, 30, 0), of(AppOpenState::Kind::AlreadyPlanned)},
        {"yesterday's plan is not today's", true, std::nullopt, QStringLiteral("2026-03-09"), morning,
            of(AppOpenState::Kind::MorningPlanning)},
    });
}

TEST_F(AppOpenSequenceTest, TheSampleData)
{
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    const QDateTime morning = utc(2026, 3, 10, 9, 0, 0);
    check({
        {"the sample's last two days left open", false, std::nullopt, std::nullopt, morning,
            of(AppOpenState::Kind::UnclosedDays, 2)},
        {"pillars make it no first run", false, QStringLiteral("2026-03-09"), std::nullopt, morning,
            of(AppOpenState::Kind::MorningPlanning)},
        {"closed and planned", true, QStringLiteral("2026-03-09"), QStringLiteral("2026-03-10"), morning,
            of(AppOpenState::Kind::AlreadyPlanned)},
    });
}

TEST_F(AppOpenSequenceTest, RunsOncePerLaunchAndNotWithTheAssistantOff)
{
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    state->session().setPemmoEnabled(false);
    AppOpenSequence sequence(state->db());
    int changes = 0;
    QObject::connect(&sequence, &AppOpenSequence::detectedStateChanged, [&] { ++changes; });
    sequence.evaluate(*state);
    EXPECT_TRUE(sequence.hasRun());
    EXPECT_FALSE(sequence.detectedState());
    state->session().setPemmoEnabled(true);
    sequence.evaluate(*state);
    EXPECT_FALSE(sequence.detectedState());
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace wendril::test
