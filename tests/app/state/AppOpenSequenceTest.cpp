/*
 * Sets up stored dates, preferences, tasks and a clock time, then checks which opening state the
 * sequence detects from them. Most tests hand rows to check(), which overwrites the inputs on one
 * fixture state and evaluates a new sequence for each row. Tasks written to the database supply
 * the days left open; they stay there from row to row, while the dates and the clock are replaced.
 * The last test instead evaluates one sequence twice, to show that its first run is final.
 */
#include "state/AppOpenSequence.h"

#include "app/state/SessionFixture.h"
#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "sql/Database.h"
#include "state/DaySettling.h"
#include "state/SessionStatus.h"
#include "stores/TodayViewModel.h"
#include "support/WriteFixtures.h"

namespace wendril::test {
namespace {

class AppOpenSequenceTest : public SessionFixture {
protected:
    // Dates are day strings such as "2026-03-09", and nullopt means it has never happened. The
    // last two members have defaults so that rows not about the review can end at the expected
    // state.
    struct Case {
        const char* name;
        bool onboarded;
        std::optional<QString> lastClosed;
        std::optional<QString> lastMorningPlan;
        QDateTime now;
        AppOpenState expected;
        // The first day of recorded activity and the last weekly review;
        // without a history the review is never due.
        std::optional<QString> historyStart{};
        std::optional<QString> lastWeeklyReview{};
    };

    // Needs a started state. Each input is assigned for every row, nullopt included, so no date
    // carries over from the row before.
    void check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            preferences.setValue(AppOpenSequence::onboardingCompletedKey, c.onboarded);
            state->settling().lastClosedDate = c.lastClosed;
            state->settling().lastMorningPlanDate = c.lastMorningPlan;
            state->settling().lastWeeklyReviewDate = c.lastWeeklyReview;
            state->todayVM().setHistoryStartDay(c.historyStart);
            clock.set(c.now);
            // A sequence detects only on its first evaluation, so one shared between rows would go
            // on giving the first row's answer.
            AppOpenSequence sequence(state->db());
            sequence.evaluate(*state);
            EXPECT_TRUE(sequence.hasRun());
            EXPECT_EQ(sequence.detectedState(), c.expected);
        }
    }

    // The day count means something only for UnclosedDays and WelcomeBack; rows with other kinds
    // leave it at 0.
    static AppOpenState of(AppOpenState::Kind kind, int days = 0) { return {kind, days}; }

    // An open task in the day's Other section, left there.
    void leaveOpenOn(const QString& id, const QDateTime& day)
    {
        WendrilTask t = task(id);
        t.plannedAt = day;
        t.pinnedType = 1;
        state->db().dbWriter().write([&](Database& db) { Records::save(db, t); });
    }
};

TEST_F(AppOpenSequenceTest, AnEmptyDatabase)
{
    emptyAccount();
    start();
    ASSERT_TRUE(state);
    const QDateTime morning = utc(2026, 3, 10, 9, 0, 0);
    // The 04:30 row on 10 March still belongs to 9 March, so a plan dated the 9th counts there,
    // while the same date at 09:00 is a day old. For the review, the Monday is 9 March: a review
    // on 1 March lies before it and is pending, one on the 9th is not. The last row has that same
    // pending review, but today's plan is looked at first.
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
        // 2026-03-10 is a Tuesday; the review falls on Monday.
        {"the week not reviewed since its Monday", true, std::nullopt, std::nullopt, morning,
            of(AppOpenState::Kind::WeeklyReviewPending), QStringLiteral("2026-02-01"), QStringLiteral("2026-03-01")},
        {"the week reviewed on its Monday", true, std::nullopt, std::nullopt, morning,
            of(AppOpenState::Kind::MorningPlanning), QStringLiteral("2026-02-01"), QStringLiteral("2026-03-09")},
        {"a planned morning comes before the review", true, std::nullopt, QStringLiteral("2026-03-10"), morning,
            of(AppOpenState::Kind::AlreadyPlanned), QStringLiteral("2026-02-01"), QStringLiteral("2026-03-01")},
    });
}

TEST_F(AppOpenSequenceTest, ANewUserWithADayLeftOpenIsStillAFirstRun)
{
    emptyAccount();
    start();
    ASSERT_TRUE(state);
    leaveOpenOn(QStringLiteral("left"), utc(2026, 3, 9, 12, 0, 0));
    const QDateTime morning = utc(2026, 3, 10, 9, 0, 0);
    // The open task stays in the database for all three rows. Missing onboarding outranks it in
    // the first; in the last, a closed date of 9 March takes its day out of the count although the
    // task itself is still open.
    check({
        {"a new user", false, std::nullopt, std::nullopt, morning, of(AppOpenState::Kind::FirstRun)},
        {"onboarded, one day left open", true, std::nullopt, std::nullopt, morning,
            of(AppOpenState::Kind::UnclosedDays, 1)},
        {"that day closed", true, QStringLiteral("2026-03-09"), std::nullopt, morning,
            of(AppOpenState::Kind::MorningPlanning)},
    });
}

TEST_F(AppOpenSequenceTest, ThreeOpenDaysOrMoreAreAWelcomeBackOfAtMostSeven)
{
    emptyAccount();
    start();
    ASSERT_TRUE(state);
    const QDateTime morning = utc(2026, 3, 10, 9, 0, 0);
    // The id carries the day, so each day gets a task of its own.
    for (int day = 8; day <= 9; ++day)
        leaveOpenOn(QStringLiteral("day-%1").arg(day), utc(2026, 3, day, 12, 0, 0));
    check({{"two days left open", true, std::nullopt, std::nullopt, morning,
        of(AppOpenState::Kind::UnclosedDays, 2)}});
    // The tasks of the 8th and 9th are still there, so this one makes three, the point where
    // UnclosedDays turns into WelcomeBack.
    leaveOpenOn(QStringLiteral("day-7"), utc(2026, 3, 7, 12, 0, 0));
    check({{"three days left open", true, std::nullopt, std::nullopt, morning,
        of(AppOpenState::Kind::WelcomeBack, 3)}});
    // Six more days bring the total to nine, and the reported count stops at seven.
    for (int day = 1; day <= 6; ++day)
        leaveOpenOn(QStringLiteral("day-%1").arg(day), utc(2026, 3, day, 12, 0, 0));
    check({{"nine days left open are counted as seven", true, std::nullopt, std::nullopt, morning,
        of(AppOpenState::Kind::WelcomeBack, 7)}});
}

TEST_F(AppOpenSequenceTest, TheSampleData)
{
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    const QDateTime morning = utc(2026, 3, 10, 9, 0, 0);
    // One closed date of 9 March clears both open days of the first row, so closing a day covers
    // the days before it too.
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
    // With the assistant off the sequence still counts as run, but it detects nothing and sends no
    // signal.
    sequence.evaluate(*state);
    EXPECT_TRUE(sequence.hasRun());
    EXPECT_FALSE(sequence.detectedState());
    state->session().setPemmoEnabled(true);
    // Switching the assistant back on gives no second chance: the launch's one evaluation has been
    // used.
    sequence.evaluate(*state);
    EXPECT_FALSE(sequence.detectedState());
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace wendril::test
