/*
 * Exercises the half-year goal review and the weekly review through AppState, on a fixture whose
 * clock, preferences, database, toasts and logged events can be set or read. A goal review runs
 * from start, through answers placed in its view model, to finish or dismiss; the checks then look
 * at the sheet, the stored goals and the events. The weekly review makes its model at once but is
 * presented from the event loop, so tests that need the sheet wait for it. Both reviews lean on
 * state outside themselves: selection, sidebar panels, the start of the user's history and the
 * recorded review day.
 */
#include "state/AppState.h"

#include "reviews/WeekReviewSchedule.h"

#include "app/state/AppStateFixture.h"
#include "assistant/AISessionType.h"
#include "assistant/ActiveRitual.h"
#include "database/DatabaseManager.h"
#include "goals/GoalIdRedirects.h"
#include "goals/GoalQueries.h"
#include "goals/HalfYearReview.h"
#include "pemmo/AISessionManager.h"
#include "sql/Database.h"
#include "state/DaySettling.h"
#include "state/Reviews.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "stores/GoalReviewStore.h"
#include "stores/TodayViewModel.h"
#include "stores/WeeklyReviewViewModel.h"

namespace wendril::test {
namespace {

// A plan names goals both in its updates and in its next steps, so an id recorded in the redirects
// has to be replaced in both. A key with no redirect passes through: new-1 stays new-1 in the
// creation and in the step, which still belong together by that key.
TEST(AppStateGoalIds, AFinishedReviewFollowsReKeyedGoalsButKeepsItsNewGoals)
{
    GoalIdRedirects redirects;
    redirects.record(QStringLiteral("local-g"), QStringLiteral("server-g"));
    HalfYearReview::Plan plan;
    plan.updates.push_back({QStringLiteral("local-g"), {}});
    plan.creates.push_back({QStringLiteral("new-1"), QStringLiteral("Learn Spanish"), std::nullopt, 2026, true});
    plan.nextSteps.push_back({QStringLiteral("new-1"), QStringLiteral("Buy a book")});
    plan.nextSteps.push_back({QStringLiteral("local-g"), QStringLiteral("Book the venue")});
    const HalfYearReview::Plan resolved = Reviews::resolvingGoalIds(plan, redirects);
    EXPECT_EQ(resolved.updates.front().goalId, QStringLiteral("server-g"));
    EXPECT_EQ(resolved.nextSteps[0].goalKey, QStringLiteral("new-1"));
    EXPECT_EQ(resolved.nextSteps[1].goalKey, QStringLiteral("server-g"));
    EXPECT_EQ(resolved.creates, plan.creates);
}

class AppStateReviews : public AppStateFixture {
protected:
    // Two new goals, each starred with a first step.
    void answerWithTwoNewGoals()
    {
        // Call startGoalReview first, since the model is dereferenced here without a check.
        GoalReviewViewModel& review = *state->reviews().goalReview();
        review.newGoals = {{QStringLiteral("new-1"), QStringLiteral("Learn Spanish"), std::nullopt},
            {QStringLiteral("new-2"), QStringLiteral("Write a novel"), std::nullopt}};
        // Stars and steps point at the new goals by key, so the three lists have to agree. Two
        // goals with one step each lead to two goal events and two task events on finishing.
        review.starred = {QStringLiteral("new-1"), QStringLiteral("new-2")};
        review.nextSteps = {{QStringLiteral("new-1"), QStringLiteral("Buy a book")},
            {QStringLiteral("new-2"), QStringLiteral("Outline chapter one")}};
    }
    // Fourteen months before the tests' day, 10 March 2026, which is enough history for the weekly
    // review to open. Without a start day the request is refused.
    void historySinceLongAgo() { state->todayVM().setHistoryStartDay(QStringLiteral("2025-01-01")); }
};

TEST_F(AppStateReviews, AFinishedGoalReviewCountsItsGoalsAndStepsAndCloses)
{
    // Selected beforehand so that starting the review can be seen to clear the selection while the
    // goals panel opens.
    state->selection().selectTask(QStringLiteral("a"));
    state->reviews().startGoalReview();
    ASSERT_TRUE(state->reviews().isGoalReviewPresented());
    EXPECT_TRUE(state->sidebar().isGoalsOpen());
    EXPECT_EQ(state->selection().selectedTaskId(), std::nullopt);
    answerWithTwoNewGoals();
    state->reviews().finishGoalReview();
    EXPECT_FALSE(state->reviews().isGoalReviewPresented());
    EXPECT_EQ(events("goal_created").size(), 2);
    // Each first step turns into a task of its own, and both events name the review as their
    // source.
    EXPECT_EQ(events("task_created"),
        (QStringList{"[Analytics] task_created [source=goal_review]", "[Analytics] task_created [source=goal_review]"}));
}

TEST_F(AppStateReviews, AReviewThatCannotBeSavedStaysOpenAndChangesNothing)
{
    // The trigger makes SQLite abort the insert of the review row, so the failure comes from
    // within the save itself. Goals written in the same save must not remain after it.
    state->db().dbWriter().write([](Database& db) {
        db.execute(QStringLiteral(
            "CREATE TRIGGER refuse_review BEFORE INSERT ON goal_review BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    // Compared with the count after the failure, so goals the database already holds do not
    // disturb the check.
    const size_t goalsBefore = state->db().dbWriter().read([](Database& db) { return GoalQueries::live(db).size(); });
    state->reviews().startGoalReview();
    answerWithTwoNewGoals();
    state->reviews().finishGoalReview();
    EXPECT_EQ(toasts(), QStringList{"Couldn't save the review. Nothing was changed."});
    EXPECT_TRUE(state->reviews().isGoalReviewPresented());
    EXPECT_EQ(state->db().dbWriter().read([](Database& db) { return GoalQueries::live(db).size(); }), goalsBefore);
    // A goal that was not saved must not be counted either.
    EXPECT_TRUE(events("goal_created").isEmpty());

    // After a failed save the sheet can still be left by dismissing it.
    state->reviews().dismissGoalReviewWindow();
    EXPECT_FALSE(state->reviews().isGoalReviewPresented());
}

// Closing the half-year review without finishing it shuts its window for
// that review date: it does not come back, not even at the next launch.
TEST_F(AppStateReviews, ADismissedReviewWindowStaysShutForItsDate)
{
    clock.set(utc(2026, 8, 3, 9, 0, 0));  // two days after the August review date
    // Started again after the clock has moved, so that the new state finds itself inside the
    // August window.
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    ASSERT_TRUE(state->reviews().goalReviewStore().window()) << "the August review is open";
    state->reviews().startGoalReview();
    ASSERT_TRUE(state->reviews().isGoalReviewPresented());

    state->reviews().dismissGoalReviewWindow();
    EXPECT_FALSE(state->reviews().isGoalReviewPresented());
    EXPECT_FALSE(state->reviews().goalReviewStore().window());

    // The clock still reads 3 August, so the date alone would open the window again. It stays shut
    // through what the dismissal left stored.
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->reviews().goalReviewStore().window());
}

TEST_F(AppStateReviews, TheWeeklyReviewOpensOnlyWithHistoryAndNoOtherSheet)
{
    // With no history the model stays null, so no empty sheet can be shown.
    state->todayVM().setHistoryStartDay(std::nullopt);
    state->reviews().openWeeklyReview();
    EXPECT_EQ(state->reviews().weeklyReview(), nullptr);

    historySinceLongAgo();
    // Each case raises and lowers a single sheet, so a refusal can be put down to that sheet
    // alone.
    struct Case {
        const char* name;
        std::function<void(bool)> sheet;
    };
    const std::vector<Case> sheets = {
        {"past its day", [&](bool up) { state->sidebar().setPastItsDayPresented(up); }},
        {"what's new", [&](bool up) { state->sidebar().setShowWhatsNew(up); }},
        {"feedback", [&](bool up) { state->sidebar().setShowFeedbackSheet(up); }},
        {"goal review", [&](bool up) { up ? state->reviews().startGoalReview() : state->reviews().dismissGoalReviewWindow(); }},
    };
    for (const Case& c : sheets) {
        SCOPED_TRACE(c.name);
        c.sheet(true);
        state->reviews().openWeeklyReview();
        EXPECT_EQ(state->reviews().weeklyReview(), nullptr);
        // Lowered before the next case: a sheet left up would let the later cases pass on its
        // account and would block the opening after the loop.
        c.sheet(false);
    }
    state->reviews().openWeeklyReview();
    ASSERT_NE(state->reviews().weeklyReview(), nullptr);
    // The model exists already, but the sheet is presented only later from the event loop.
    processEventsUntil([&] { return state->reviews().isWeeklyReviewPresented(); });
    EXPECT_TRUE(state->reviews().isWeeklyReviewPresented());

    // Finishing twice on one day records the review day once.
    int marks = 0;
    QObject::connect(&state.get()->settling(), &DaySettling::lastWeeklyReviewDateChanged, [&] { ++marks; });
    state->reviews().finishWeeklyReview();
    EXPECT_EQ(state->reviews().weeklyReview(), nullptr);
    EXPECT_EQ(state->settling().lastWeeklyReviewDate, QStringLiteral("2026-03-10"));
    // The recorded day already reads 2026-03-10, so this second round brings no change signal and
    // marks stays at 1.
    state->reviews().openWeeklyReview();
    state->reviews().finishWeeklyReview();
    EXPECT_EQ(marks, 1);
}

// A week the assistant's ritual already reviewed: finishing the sheet only
// closes it, the review day stays the one the ritual recorded.
TEST_F(AppStateReviews, FinishingAWeekAlreadyReviewedOnlyClosesTheSheet)
{
    historySinceLongAgo();
    preferences.setValue(WeekReviewSchedule::reviewDayKey, qint64(1));  // Sunday: the week began on the 8th
    // Monday the 9th lies between the week's start on the 8th and today, the 10th, so this week
    // counts as reviewed and finishing must not move the date on.
    state->settling().setLastWeeklyReviewDate(QStringLiteral("2026-03-09"));
    state->reviews().openWeeklyReview();
    ASSERT_NE(state->reviews().weeklyReview(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return state->reviews().isWeeklyReviewPresented(); }));
    state->reviews().finishWeeklyReview();
    EXPECT_EQ(state->reviews().weeklyReview(), nullptr);
    EXPECT_EQ(state->settling().lastWeeklyReviewDate, QStringLiteral("2026-03-09"));
}

TEST_F(AppStateReviews, AWeekThatCannotBeReadClosesTheSheetAndSaysSo)
{
    historySinceLongAgo();
    // The read of the week needs this table. Opening still begins normally and the failure arrives
    // through the event loop, hence the wait for a toast.
    state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("DROP TABLE task_suggestion")); });
    state->reviews().openWeeklyReview();
    processEventsUntil([&] { return !toasts().isEmpty(); });
    EXPECT_EQ(toasts(), QStringList{"Couldn't read the week"});
    EXPECT_EQ(state->reviews().weeklyReview(), nullptr);
}

TEST_F(AppStateReviews, ReviewingWithTheAssistantFoldsTheWeekIntoTheMorning)
{
    historySinceLongAgo();
    state->reviews().openWeeklyReview();
    // Called straight after opening, with no wait for the sheet, so handing over has to work
    // before it is presented.
    state->reviews().reviewWeekWithPemmo();
    EXPECT_EQ(state->reviews().weeklyReview(), nullptr);
    EXPECT_TRUE(state->sidebar().isPemmoOpen());
    const std::optional<ActiveRitual> ritual = state->aiSessionManager().rituals().activeRitual();
    ASSERT_TRUE(ritual);
    EXPECT_EQ(ritual->type, AISessionType::MorningPlanning);
    EXPECT_TRUE(ritual->foldWeeklyReview);
    // Handing over is not finishing: the week travels with the ritual as foldWeeklyReview. A date
    // recorded here would count the week as reviewed before the ritual took place.
    EXPECT_EQ(state->settling().lastWeeklyReviewDate, std::nullopt);
}

}  // namespace
}  // namespace wendril::test
