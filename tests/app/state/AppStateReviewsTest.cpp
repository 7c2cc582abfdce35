#include "state/AppState.h"

#include "app/state/AppStateFixture.h"
#include "goals/GoalQueries.h"

namespace wendril::test {
namespace {

TEST(AppStateGoalIds, AFinishedReviewFollowsReKeyedGoalsButKeepsItsNewGoals)
{
    GoalIdRedirects redirects;
    redirects.record(QStringLiteral("local-g"), QStringLiteral("server-g"));
    HalfYearReview::Plan plan;
    plan.updates.push_back({QStringLiteral("local-g"), {}});
    plan.creates.push_back({QStringLiteral("new-1"), QStringLiteral("Learn Spanish"), std::nullopt, 2026, true});
    plan.nextSteps.push_back({QStringLiteral("new-1"), QStringLiteral("Buy a book")});
    plan.nextSteps.push_back({QStringLiteral("local-g"), QStringLiteral("Book the venue")});
    const HalfYearReview::Plan resolved = AppState::resolvingGoalIds(plan, redirects);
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
        GoalReviewViewModel& review = *state->goalReview();
        review.newGoals = {{QStringLiteral("new-1"), QStringLiteral("Learn Spanish"), std::nullopt},
            {QStringLiteral("new-2"), QStringLiteral("Write a novel"), std::nullopt}};
        review.starred = {QStringLiteral("new-1"), QStringLiteral("new-2")};
        review.nextSteps = {{QStringLiteral("new-1"), QStringLiteral("Buy a book")},
            {QStringLiteral("new-2"), QStringLiteral("Outline chapter one")}};
    }
    void historySinceLongAgo() { state->todayVM().setHistoryStartDay(QStringLiteral("2025-01-01")); }
};

TEST_F(AppStateReviews, AFinishedGoalReviewCountsItsGoalsAndStepsAndCloses)
{
    state->selectTask(QStringLiteral("a"));
    state->startGoalReview();
    ASSERT_TRUE(state->isGoalReviewPresented());
    EXPECT_TRUE(state->isGoalsOpen());
    EXPECT_EQ(state->selectedTaskId(), std::nullopt);
    answerWithTwoNewGoals();
    state->finishGoalReview();
    EXPECT_FALSE(state->isGoalReviewPresented());
    EXPECT_EQ(events("goal_created").size(), 2);
    EXPECT_EQ(events("task_created"),
        (QStringList{"[Analytics] task_created [source=goal_review]", "[Analytics] task_created [source=goal_review]"}));
}

TEST_F(AppStateReviews, AReviewThatCannotBeSavedStaysOpenAndChangesNothing)
{
    state->db().dbWriter().write([](Database& db) {
        db.execute(QStringLiteral(
            "CREATE TRIGGER refuse_review BEFORE INSERT ON goal_review BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    const size_t goalsBefore = state->db().dbWriter().read([](Database& db) { return GoalQueries::live(db).size(); });
    state->startGoalReview();
    answerWithTwoNewGoals();
    state->finishGoalReview();
    EXPECT_EQ(toasts(), QStringList{"Couldn't save the review. Nothing was changed."});
    EXPECT_TRUE(state->isGoalReviewPresented());
    EXPECT_EQ(state->db().dbWriter().read([](Database& db) { return GoalQueries::live(db).size(); }), goalsBefore);
    EXPECT_TRUE(events("goal_created").isEmpty());

    state->dismissGoalReviewWindow();
    EXPECT_FALSE(state->isGoalReviewPresented());
}

TEST_F(AppStateReviews, TheWeeklyReviewOpensOnlyWithHistoryAndNoOtherSheet)
{
    state->todayVM().setHistoryStartDay(std::nullopt);
    state->openWeeklyReview();
    EXPECT_EQ(state->weeklyReview(), nullptr);

    historySinceLongAgo();
    struct Case {
        const char* name;
        std::function<void(bool)> sheet;
    };
    const std::vector<Case> sheets = {
        {"past its day", [&](bool up) { state->setPastItsDayPresented(up); }},
        {"what's new", [&](bool up) { state->setShowWhatsNew(up); }},
        {"feedback", [&](bool up) { state->setShowFeedbackSheet(up); }},
        {"goal review", [&](bool up) { up ? state->startGoalReview() : state->dismissGoalReviewWindow(); }},
    };
    for (const Case& c : sheets) {
        SCOPED_TRACE(c.name);
        c.sheet(true);
        state->openWeeklyReview();
        EXPECT_EQ(state->weeklyReview(), nullptr);
        c.sheet(false);
    }
    state->openWeeklyReview();
    ASSERT_NE(state->weeklyReview(), nullptr);
    processEventsUntil([&] { return state->isWeeklyReviewPresented(); });
    EXPECT_TRUE(state->isWeeklyReviewPresented());

    // Finishing twice on one day records the review day once.
    int marks = 0;
    QObject::connect(state.get(), &AppState::lastWeeklyReviewDateChanged, [&] { ++marks; });
    state->finishWeeklyReview();
    EXPECT_EQ(state->weeklyReview(), nullptr);
    EXPECT_EQ(state->lastWeeklyReviewDate, QStringLiteral("2026-03-10"));
    state->openWeeklyReview();
    state->finishWeeklyReview();
    EXPECT_EQ(marks, 1);
}

TEST_F(AppStateReviews, AWeekThatCannotBeReadClosesTheSheetAndSaysSo)
{
    historySinceLongAgo();
    state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("DROP TABLE task_suggestion")); });
    state->openWeeklyReview();
    processEventsUntil([&] { return !toasts().isEmpty(); });
    EXPECT_EQ(toasts(), QStringList{"Couldn't read the week"});
    EXPECT_EQ(state->weeklyReview(), nullptr);
}

TEST_F(AppStateReviews, ReviewingWithTheAssistantFoldsTheWeekIntoTheMorning)
{
    historySinceLongAgo();
    state->openWeeklyReview();
    state->reviewWeekWithPemmo();
    EXPECT_EQ(state->weeklyReview(), nullptr);
    EXPECT_TRUE(state->isPemmoOpen());
    const std::optional<ActiveRitual> ritual = state->aiSessionManager().activeRitual();
    ASSERT_TRUE(ritual);
    EXPECT_EQ(ritual->type, AISessionType::MorningPlanning);
    EXPECT_TRUE(ritual->foldWeeklyReview);
    EXPECT_EQ(state->lastWeeklyReviewDate, std::nullopt);
}

}  // namespace
}  // namespace wendril::test
