/*
 * Exercises the half-year goal review from both ends: GoalReviewStore, which decides when a review
 * window is open and writes the finished plan, and GoalReviewViewModel, which walks the user
 * through outcomes, focus goals and next steps. The view model saves its answers as a draft in the
 * preference store, so a test can close one review and build another on the same fixture to see
 * what is resumed. The finished plan goes to the database, where the tests check that it is
 * written as a whole or not at all.
 */
#include "stores/GoalReviewStore.h"

#include "app/stores/StoreFixtures.h"
#include "api/KeychainHelper.h"
#include "goals/GoalQueries.h"
#include "platform/MemoryKeychain.h"
#include "platform/MemoryPreferenceStore.h"
#include "sql/Database.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

namespace wendril {
namespace {

using Choice = HalfYearReview::Choice;
using Step = GoalReviewViewModel::Step;

// Two open goals of this year (one a focus goal) and one for later.
struct ReviewFixture : test::StoreDatabase {
    // Shared by the reviews one fixture makes, which is how a second review finds the draft of the
    // first.
    MemoryPreferenceStore defaults;

    ReviewFixture()
    {
        Goal focus = test::goal("run", GoalStatus::Open, true);
        focus.year = 2026;
        focus.sortIndex = 1;
        Goal read = test::goal("read");
        read.year = 2026;
        read.sortIndex = 2;
        insert(focus, read, test::goal("someday"));
    }

    QDateTime day(int month, int d) const { return test::utc(2026, month, d, 0, 0, 0); }

    // Today is fixed at 3 August. Without a window date the review is undated and its draft is
    // kept under undatedDraftKey; with one, the date becomes the draft's key.
    std::unique_ptr<GoalReviewViewModel> review(const std::optional<QDateTime>& windowDate = std::nullopt)
    {
        return std::make_unique<GoalReviewViewModel>(
            db, windowDate, std::nullopt, day(8, 3), defaults, calendarSource());
    }
};

TEST(GoalReviewStore, TheWindowOpensOnAReviewDateForSixWeeksWhileOpenGoalsExist)
{
    struct Case {
        const char* name;
        QDateTime day;
        bool open;
    };
    ReviewFixture f;
    // 11 September is 41 days after 1 August and so within the six weeks of 42 days, while 20
    // September is 50 days after it.
    const std::vector<Case> cases = {
        {"the day before", f.day(7, 31), false},
        {"the review date", f.day(8, 1), true},
        {"six weeks on", f.day(9, 11), true},
        {"long after", f.day(9, 20), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh preferences for each case, so nothing one store saves can affect the next.
        MemoryPreferenceStore defaults;
        GoalReviewStore store(f.db, c.day, defaults, f.calendarSource());
        EXPECT_EQ(store.window().has_value(), c.open);
    }

    // Without an open goal no window opens; the first goal opens it.
    MemoryPreferenceStore defaults;
    f.db.dbWriter().write([](Database& db) { db.execute(QStringLiteral("UPDATE goal SET status = 'done'")); });
    GoalReviewStore store(f.db, f.day(8, 2), defaults, f.calendarSource());
    EXPECT_FALSE(store.window());
    f.db.dbWriter().write([](Database& db) { db.execute(QStringLiteral("UPDATE goal SET status = 'open' WHERE id = 'read'")); });
    ASSERT_TRUE(test::processEventsUntil([&] { return store.window().has_value(); }));
    // The window opened only once a goal was open again, yet the review date is still 1 August,
    // the date that started the period, and not the day of the store.
    EXPECT_EQ(store.reviewDateForStart(), f.day(8, 1));
}

TEST(GoalReviewStore, FinishingWritesGoalsOfTheSignedInUserAndLinkedStepsAndClosesTheWindow)
{
    ReviewFixture f;
    // The keychain store is shared by the whole process. The guard below puts it back on every way
    // out, including the early return of a failed ASSERT, so that later tests don't see this user.
    KeychainHelper::setStore(std::make_shared<MemoryKeychain>());
    KeychainHelper::saveUserId(QStringLiteral("user-1"));
    const auto restore = qScopeGuard([] { KeychainHelper::setStore(nullptr); });
    GoalReviewStore store(f.db, f.day(8, 2), f.defaults, f.calendarSource());
    ASSERT_TRUE(store.window());
    HalfYearReview::Plan plan;
    plan.creates.push_back({QStringLiteral("new-1"), QStringLiteral("Learn Spanish"), std::nullopt, 2026, true});
    // "new-1" is only a key within the plan, as the goal has no id yet. A next step names either
    // such a key or the id of an existing goal, as "read" does below.
    plan.nextSteps.push_back({QStringLiteral("new-1"), QStringLiteral("Buy a book")});
    plan.nextSteps.push_back({QStringLiteral("read"), QStringLiteral("Pick a book")});
    const auto outcome = store.finishReview(plan, f.day(8, 1), f.clock.now());
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->taskIds.size(), 2u);
    // Collects the goal each new task is linked to, in the order of the plan's next steps. The
    // first must be the real id that goalIds gives for "new-1", not the key itself.
    const auto linked = f.db.dbWriter().read([&](Database& db) {
        QStringList goals;
        for (const QString& id : outcome->taskIds)
            goals << Records::fetchByKey<WendrilTask>(db, id)->goalId.value_or(QString());
        return goals;
    });
    EXPECT_EQ(linked, (QStringList{outcome->goalIds.at(QStringLiteral("new-1")), QStringLiteral("read")}));
    const auto owner = f.db.dbWriter().read([&](Database& db) {
        return Records::fetchByKey<Goal>(db, outcome->goalIds.at(QStringLiteral("new-1")))->userId;
    });
    EXPECT_EQ(owner, QStringLiteral("user-1"));
    // The finished review reaches the store through the event loop. After that the window is
    // closed, although 2 August lies inside the period and open goals remain.
    ASSERT_TRUE(test::processEventsUntil([&] { return store.lastReviewedAt().has_value(); }));
    EXPECT_FALSE(store.window());
}

TEST(GoalReviewStore, AFinishThatFailsWritesNothing)
{
    ReviewFixture f;
    GoalReviewStore store(f.db, f.day(8, 2), f.defaults, f.calendarSource());
    // Refuses the record of the review itself, while inserting the goal would succeed. The goal
    // count below can only stay at three if both belong to one transaction that is rolled back.
    f.db.dbWriter().write([](Database& db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON goal_review BEGIN SELECT RAISE(ABORT, 'no'); END"));
    });
    HalfYearReview::Plan plan;
    plan.creates.push_back({QStringLiteral("new-1"), QStringLiteral("Learn Spanish"), std::nullopt, 2026, false});
    EXPECT_EQ(store.finishReview(plan, f.day(8, 1), f.clock.now()), std::nullopt);
    EXPECT_EQ(f.db.dbWriter().read([](Database& db) { return GoalQueries::live(db).size(); }), 3u);
    // A failed finish must leave the window open, so the user can try again.
    EXPECT_TRUE(store.window());
}

TEST(GoalReviewViewModel, ReadsTheCandidatesWithTheirEvidenceAndDefaults)
{
    ReviewFixture f;
    const auto review = f.review(f.day(8, 1));
    EXPECT_EQ(review->draftKey(), QStringLiteral("2026-08-01"));
    EXPECT_EQ(test::ids(review->candidates()), (QStringList{"run", "read", "someday"}));
    // The days are counted from the fixture's today: 210 days before 3 August 2026 is 5 January.
    // Changing that date changes this sentence.
    EXPECT_EQ(review->evidence().at(QStringLiteral("read")), QStringLiteral("No tasks done · last moved 210 days ago"));
    // No choice was made for "someday". The fixture gives it no year, and its default is Later.
    EXPECT_EQ(HalfYearReview::choice(review->candidates()[2], review->choices), Choice::Later);
    EXPECT_EQ(review->step(), Step::Outcomes);
}

TEST(GoalReviewViewModel, StarsStopAtThreeAndSayWhy)
{
    ReviewFixture f;
    const auto review = f.review();
    review->goNext();
    // The goal that already is a focus goal starts out starred and takes one of the three places.
    EXPECT_EQ(review->starred, (std::set<QString>{"run"}));
    review->addGoal(QStringLiteral("  Learn Spanish \n"), std::nullopt);
    review->addGoal(QStringLiteral("   "), std::nullopt);
    // The first title is trimmed. The second is blank after trimming and adds nothing, so one new
    // goal remains.
    ASSERT_EQ(review->newGoals.size(), 1u);
    EXPECT_EQ(review->newGoals[0].title, QStringLiteral("Learn Spanish"));
    EXPECT_TRUE(review->newGoals[0].key.startsWith(QStringLiteral("new-")));
    EXPECT_EQ(review->newGoals[0].key, review->newGoals[0].key.toLower());
    const QString spanish = review->newGoals[0].key;
    review->toggleStar(QStringLiteral("read"));
    review->toggleStar(spanish);
    // "run", "read" and the new goal fill the three places. The reason can be asked for before the
    // star is tried.
    EXPECT_EQ(review->starBlockedReason(QStringLiteral("someday")),
        QStringLiteral("You already have 3 focus goals. Unstar one first."));
    // The refused star leaves the set as it was and sets capReason for the user to read.
    review->toggleStar(QStringLiteral("someday"));
    EXPECT_EQ(review->capReason(), QStringLiteral("You already have 3 focus goals. Unstar one first."));
    EXPECT_EQ(review->starred.size(), 3u);
    // Removing a new goal also removes its star, so the set falls from three to two, the reason is
    // cleared and the next star is accepted.
    review->removeNewGoal(spanish);
    EXPECT_EQ(review->capReason(), std::nullopt);
    review->toggleStar(QStringLiteral("someday"));
    EXPECT_EQ(review->starred, (std::set<QString>{"run", "read", "someday"}));
}

TEST(GoalReviewViewModel, AClosedReviewResumesItsStepAndAnswers)
{
    ReviewFixture f;
    {
        // The inner scope destroys this review before the next is built, so everything the second
        // one knows has to come from the stored draft.
        const auto review = f.review(f.day(8, 1));
        review->setChoice(Choice::Done, review->candidates()[1]);
        review->goNext();
        review->addGoal(QStringLiteral("Learn Spanish"), std::nullopt);
        review->toggleStar(review->newGoals[0].key);
        review->goNext();
        review->setNextStep(QStringLiteral("Buy a book"), review->newGoals[0].key);
    }
    const auto resumed = f.review(f.day(8, 1));
    EXPECT_EQ(resumed->step(), Step::NextSteps);
    EXPECT_EQ(resumed->choices.at(QStringLiteral("read")), Choice::Done);
    // "run" kept its star and the new goal was given one. "read" was marked Done and is not among
    // them.
    ASSERT_EQ(resumed->focusItems().size(), 2u);
    EXPECT_EQ(resumed->focusItems()[1].title, QStringLiteral("Learn Spanish"));
    const HalfYearReview::Plan plan = resumed->plan();
    // Only the new goal was given a next step; "run" has none and adds nothing to the plan.
    ASSERT_EQ(plan.nextSteps.size(), 1u);
    EXPECT_EQ(plan.nextSteps[0].title, QStringLiteral("Buy a book"));

    // Another review's draft is dropped; a discarded one stays gone.
    const auto other = f.review(f.day(12, 31));
    EXPECT_EQ(other->step(), Step::Outcomes);
    EXPECT_TRUE(other->choices.empty());
    // Opening a review with another key has already removed the stored draft, before anything is
    // changed in it.
    EXPECT_EQ(f.defaults.value(HalfYearReview::DraftStore::defaultsKey), QVariant());
    other->discardDraft();
    // After discardDraft even a new choice must not write a draft again.
    other->setChoice(Choice::Drop, other->candidates()[0]);
    EXPECT_EQ(f.defaults.value(HalfYearReview::DraftStore::defaultsKey), QVariant());
}

// A resumed draft is read, cleaned and clamped, but nothing is written back
// while the review is made: the stored draft stays as it was until the
// user's first change saves the cleaned state over it.
TEST(GoalReviewViewModel, AStoredStepOutOfRangeIsClampedAndTheDraftKeptUntilTheFirstChange)
{
    struct Case {
        int stored;
        Step step;
    };
    // The steps are numbered 0 to 2, so 5 is clamped to 2 and -1 to 0, while 1 is valid and stays.
    for (const Case& c : {Case{5, Step::NextSteps}, Case{-1, Step::Outcomes}, Case{1, Step::Focus}}) {
        SCOPED_TRACE(c.stored);
        ReviewFixture f;
        // "gone" matches no goal in the fixture, so the draft holds one choice that has to be
        // cleaned away.
        HalfYearReview::DraftStore{f.defaults}.save(
            {HalfYearReview::undatedDraftKey, c.stored, {{QStringLiteral("gone"), Choice::Done}}, {}, {}, {}, {}});
        const QVariant stored = f.defaults.value(HalfYearReview::DraftStore::defaultsKey);
        const auto review = f.review();
        EXPECT_EQ(review->step(), c.step);
        EXPECT_EQ(f.defaults.value(HalfYearReview::DraftStore::defaultsKey), stored) << "nothing saved while made";
        review->setChoice(Choice::Keep, review->candidates()[0]);
        const std::optional<HalfYearReview::Draft> kept = HalfYearReview::DraftStore{f.defaults}.load();
        ASSERT_TRUE(kept);
        // The clamped step is saved, not the number that was stored.
        EXPECT_EQ(kept->step, int(c.step));
        EXPECT_FALSE(kept->choices.count(QStringLiteral("gone"))) << "the choice of a goal that is no candidate is dropped";
    }
}

// A review whose read failed keeps only the draft's new goals; the stored
// choices, stars and next steps of the existing goals stay stored until the
// user changes something.
TEST(GoalReviewViewModel, AfterAFailedReadTheStoredDraftStaysUntilTheFirstChange)
{
    ReviewFixture f;
    const HalfYearReview::NewGoal spanish{QStringLiteral("new-1"), QStringLiteral("Learn Spanish"), std::nullopt};
    // The draft mixes answers for the existing goals "run" and "read" with those for the new goal,
    // so the test can tell which of them survive.
    HalfYearReview::DraftStore{f.defaults}.save({HalfYearReview::undatedDraftKey, 2,
        {{QStringLiteral("read"), Choice::Keep}}, {QStringLiteral("run"), spanish.key}, {spanish},
        {{QStringLiteral("run"), QStringLiteral("Lace up")}, {spanish.key, QStringLiteral("Buy a book")}},
        std::set<QString>{QStringLiteral("run"), QStringLiteral("read")}});
    const QVariant stored = f.defaults.value(HalfYearReview::DraftStore::defaultsKey);
    // With the table renamed the review can't read its goals, while the draft is kept in the
    // preferences and still loads.
    f.db.dbWriter().write([](Database& db) { db.execute(QStringLiteral("ALTER TABLE goal RENAME TO goal_away")); });

    const auto review = f.review();
    EXPECT_TRUE(review->candidates().empty());
    EXPECT_EQ(review->newGoals, std::vector<HalfYearReview::NewGoal>{spanish});
    // The star of "run" is dropped because no candidate matches it. The new goal comes from the
    // draft itself and keeps its star.
    EXPECT_EQ(review->starred, std::set<QString>{spanish.key});
    EXPECT_EQ(f.defaults.value(HalfYearReview::DraftStore::defaultsKey), stored)
        << "the existing goals' answers are still stored";

    review->setNextStep(QStringLiteral("Buy two books"), spanish.key);
    const std::optional<HalfYearReview::Draft> saved = HalfYearReview::DraftStore{f.defaults}.load();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->choices.empty()) << "the first change saves the reduced state";
    EXPECT_EQ(saved->starred, std::set<QString>{spanish.key});
    // "Lace up" belonged to "run" and is gone from the saved draft. From the first change on, the
    // reduced state is all that is stored.
    EXPECT_EQ(saved->nextSteps, (std::map<QString, QString>{{spanish.key, QStringLiteral("Buy two books")}}));
}

}  // namespace
}  // namespace wendril
