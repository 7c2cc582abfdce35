/*
 * Pins the goal rules with in-memory values: the tests build goals, hand them to static GoalRules
 * functions together with an explicit list or clock, and compare the results. The builders goal,
 * deleted and blank work on copies, so they can be nested around each other. The focus limit is
 * judged against the list a test passes in, so that list decides whether a star is refused. apply
 * answers with either a Goal or a GoalRuleError, and std::get throws on the wrong one, which fails
 * the test.
 */
#include "goals/GoalRules.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace wendril {
namespace {

using test::utc;

// Lies before now, so a goal closed at this time and changed at now shows which of the two times
// was used.
const QDateTime created = utc(2026, 1, 5, 9, 0, 0);
// Fixed clock handed to apply and also the deletion time set by deleted; being constant, it allows
// exact comparisons of closedAt.
const QDateTime now = utc(2026, 3, 10, 14, 30, 0);

// Takes focus before status, while test::goal takes them the other way round, so a closed goal
// must spell out its focus argument.
Goal goal(const QString& id, bool focus = false, GoalStatus status = GoalStatus::Open)
{
    return test::goal(id, status, focus);
}

// Status and star stay as they were, so deleted(goal("d", true)) is still open and starred, and
// only deletedAt can exclude it.
Goal deleted(Goal g)
{
    g.deletedAt = now;
    return g;
}

// Uses space, newline and tab instead of an empty string, so a check for emptiness that does not
// trim would let it through.
Goal blank(Goal g)
{
    g.description = QStringLiteral(" \n\t ");
    return g;
}

using test::ids;

// Compares whole sentences, limit included: a different focus limit also needs a new first
// sentence here.
TEST(GoalRules, RefusalSentencesAreTheUsersWords)
{
    EXPECT_EQ(GoalRules::reason(GoalRuleError::FocusLimitReached),
        QStringLiteral("You already have 3 focus goals. Unstar one first."));
    EXPECT_EQ(GoalRules::reason(GoalRuleError::FocusNeedsOpenGoal),
        QStringLiteral("Only an open goal can be a focus goal."));
    EXPECT_EQ(GoalRules::reason(GoalRuleError::BlankDescription), QStringLiteral("A goal needs a title."));
}

// The two lookups differ in one row: a done goal is live but not displayed. Deleted and blank
// goals are neither.
TEST(GoalRules, LookupsSkipGoalsThatFailTheirTest)
{
    const std::vector<Goal> goals = {goal(QStringLiteral("open")), goal(QStringLiteral("done"), false, GoalStatus::Done),
        deleted(goal(QStringLiteral("gone"))), blank(goal(QStringLiteral("blank")))};
    struct Case {
        std::optional<QString> id;
        bool displayed;
        bool live;
    };
    const Case cases[] = {
        {std::nullopt, false, false},
        {QString(), false, false},
        {QStringLiteral("open"), true, true},
        {QStringLiteral("done"), false, true},
        {QStringLiteral("gone"), false, false},
        {QStringLiteral("blank"), false, false},
        {QStringLiteral("nowhere"), false, false},
    };
    for (const Case& c : cases) {
        // An absent id has no text of its own, so a placeholder names its row in a failure
        // message.
        SCOPED_TRACE(c.id.value_or(QStringLiteral("<absent>")).toStdString());
        EXPECT_EQ(GoalRules::displayedGoal(c.id, goals).has_value(), c.displayed);
        EXPECT_EQ(GoalRules::liveGoal(c.id, goals).has_value(), c.live);
    }
    // A stale copy with the same id does not hide the good one after it.
    const std::vector<Goal> duplicated = {deleted(goal(QStringLiteral("g"))), goal(QStringLiteral("g"))};
    // The search must go on past a match by id that fails the test; stopping at the deleted first
    // g would return nothing.
    const std::optional<Goal> found = GoalRules::displayedGoal(QStringLiteral("g"), duplicated);
    ASSERT_TRUE(found);
    // Both copies share the id g, so the missing deletedAt is what proves the second one came
    // back.
    EXPECT_FALSE(found->deletedAt);
}

TEST(GoalRules, OrderPutsSortIndexesFirstThenCreationThenInputOrder)
{
    // early and late carry no sortIndex and fall behind the indexed goals, ordered by createdAt.
    // late is passed in first, so input order alone would give the wrong result.
    Goal early = goal(QStringLiteral("early"));
    early.createdAt = created.addDays(-3);
    Goal late = goal(QStringLiteral("late"));
    late.createdAt = created.addDays(3);
    Goal indexedTwo = goal(QStringLiteral("two"));
    indexedTwo.sortIndex = 2;
    // Six days after late, so a sort that looked at creation first would put two behind it instead
    // of second.
    indexedTwo.createdAt = created.addDays(9);
    Goal indexedOne = goal(QStringLiteral("one"));
    indexedOne.sortIndex = 1;
    Goal tieA = goal(QStringLiteral("tieA"));
    tieA.sortIndex = 5;
    Goal tieB = goal(QStringLiteral("tieB"));
    tieB.sortIndex = 5;

    // tieB and tieA share index 5 and keep the order they are passed in; a tie broken by id would
    // swap them.
    EXPECT_EQ(ids(GoalRules::ordered({late, early, indexedTwo, tieB, tieA, indexedOne})),
        (QStringList{"one", "two", "tieB", "tieA", "early", "late"}));
}

TEST(GoalRules, SortIndicesKeepPositionsPastRepeatedIds)
{
    // Indices are one-based positions in the given list. The second a keeps its first value of 1
    // but still uses up position 3, so c gets 4 and not 3.
    const QHash<QString, double> indices = GoalRules::sortIndices({"a", "b", "a", "c"});
    EXPECT_EQ(indices, (QHash<QString, double>{{"a", 1.0}, {"b", 2.0}, {"c", 4.0}}));
    EXPECT_TRUE(GoalRules::sortIndices({}).isEmpty());
}

TEST(GoalRules, LinkOptionsOfferOnlyLinkableGoalsWithAtMostThreeFocusGoals)
{
    std::vector<Goal> goals;
    for (int i = 1; i <= 4; ++i) {
        Goal g = goal(QStringLiteral("focus%1").arg(i), true);
        // Gives 2, 4, 6 and 8, which leaves a gap for plain before the last one.
        g.sortIndex = i * 2;
        goals.push_back(g);
    }
    Goal plain = goal(QStringLiteral("plain"));
    plain.sortIndex = 7;  // between the third and the fourth focus goal
    goals.push_back(plain);
    // From here on each goal is unfit to link, and three of the four are starred: a star alone
    // does not make a goal linkable.
    goals.push_back(goal(QStringLiteral("done"), true, GoalStatus::Done));
    goals.push_back(goal(QStringLiteral("dropped"), false, GoalStatus::Dropped));
    goals.push_back(deleted(goal(QStringLiteral("deleted"), true)));
    goals.push_back(blank(goal(QStringLiteral("blank"), true)));

    const GoalRules::LinkOptions options = GoalRules::linkOptions(goals);
    EXPECT_EQ(ids(options.focus), (QStringList{"focus1", "focus2", "focus3"}));
    // focus4 is over the limit but not dropped; it joins the others at its place in list order,
    // index 8 after plain's 7.
    EXPECT_EQ(ids(options.other), (QStringList{"plain", "focus4"}));
}

TEST(GoalRules, OpenFocusCountLeavesOutClosedDeletedAndTheExcludedGoal)
{
    const std::vector<Goal> goals = {goal(QStringLiteral("a"), true), blank(goal(QStringLiteral("b"), true)),
        goal(QStringLiteral("c"), true, GoalStatus::Done), deleted(goal(QStringLiteral("d"), true)),
        goal(QStringLiteral("e"))};
    // a and b count, since a blank title does not give up the star's place. c is closed, d is
    // deleted and e has no star.
    EXPECT_EQ(GoalRules::openFocusCount(goals), 2);
    EXPECT_EQ(GoalRules::openFocusCount(goals, QStringLiteral("a")), 1);
    // e has no star, so leaving it out changes nothing: the exclusion skips a goal by id and does
    // not just subtract one.
    EXPECT_EQ(GoalRules::openFocusCount(goals, QStringLiteral("e")), 2);
}

TEST(GoalRules, FocusLimitRefusesAFourthStarOnly)
{
    const std::vector<Goal> three = {
        goal(QStringLiteral("a"), true), goal(QStringLiteral("b"), true), goal(QStringLiteral("c"), true)};
    const Goal fourth = goal(QStringLiteral("d"));
    // std::nullopt would mean the star is allowed. d is not in the list, so its star would come on
    // top of the three there.
    EXPECT_EQ(GoalRules::focusRejection(fourth, three), GoalRuleError::FocusLimitReached);
    // Starring one of the three again is no new star.
    EXPECT_EQ(GoalRules::focusRejection(three[1], three), std::nullopt);
    // A starred copy of the goal in the list is not counted against it.
    std::vector<Goal> withItself = {three[0], three[1], goal(QStringLiteral("d"), true)};
    // fourth is unstarred while its copy in the list is starred, so the two must be matched by id.
    EXPECT_EQ(GoalRules::focusRejection(fourth, withItself), std::nullopt);

    // Closed and deleted focus goals free their place; a blank one keeps it.
    std::vector<Goal> freed = {three[0], three[1], goal(QStringLiteral("c"), true, GoalStatus::Done),
        goal(QStringLiteral("x"), true, GoalStatus::Dropped), deleted(goal(QStringLiteral("y"), true))};
    EXPECT_EQ(GoalRules::focusRejection(fourth, freed), std::nullopt);
    std::vector<Goal> heldByBlank = {three[0], three[1], blank(goal(QStringLiteral("c"), true))};
    EXPECT_EQ(GoalRules::focusRejection(fourth, heldByBlank), GoalRuleError::FocusLimitReached);

    // The empty list rules out the limit, so the status alone causes this refusal.
    EXPECT_EQ(GoalRules::focusRejection(goal(QStringLiteral("z"), false, GoalStatus::Done), {}),
        GoalRuleError::FocusNeedsOpenGoal);
}

TEST(GoalRules, ApplyRefusesWholeChangesAndNeverHalfApplies)
{
    const std::vector<Goal> three = {
        goal(QStringLiteral("a"), true), goal(QStringLiteral("b"), true), goal(QStringLiteral("c"), true)};
    Goal target = goal(QStringLiteral("d"));

    // The status part would be acceptable alone, but the blank title refuses the change as a
    // whole.
    GoalChange blankTitle;
    blankTitle.description = QStringLiteral("  \n ");
    blankTitle.status = GoalStatus::Done;
    EXPECT_EQ(std::get<GoalRuleError>(GoalRules::apply(blankTitle, target, three, now)),
        GoalRuleError::BlankDescription);

    // The star is judged by the status the change leads to: target is open now, yet dropping and
    // starring it together is refused. With an empty list the limit cannot be the cause.
    GoalChange closeAndStar;
    closeAndStar.status = GoalStatus::Dropped;
    closeAndStar.isFocus = true;
    EXPECT_EQ(std::get<GoalRuleError>(GoalRules::apply(closeAndStar, target, {}, now)),
        GoalRuleError::FocusNeedsOpenGoal);

    // Reopening and starring is judged as an open goal, against the limit.
    Goal closed = GoalRules::settingStatus(GoalStatus::Done, target, created);
    GoalChange reopenAndStar;
    reopenAndStar.status = GoalStatus::Open;
    reopenAndStar.isFocus = true;
    EXPECT_EQ(std::get<GoalRuleError>(GoalRules::apply(reopenAndStar, closed, three, now)),
        GoalRuleError::FocusLimitReached);
    // The same change passes with one star in the list, and reopening clears the closedAt that
    // settingStatus had set to created.
    const Goal reopened = std::get<Goal>(GoalRules::apply(reopenAndStar, closed, {three[0]}, now));
    EXPECT_TRUE(reopened.isOpen());
    EXPECT_TRUE(reopened.isFocus);
    EXPECT_EQ(reopened.closedAt, std::nullopt);
}

TEST(GoalRules, StatusChangesMoveTheCloseTimeAndTakeTheStar)
{
    Goal starred = goal(QStringLiteral("g"), true);
    const QDateTime later = now.addDays(2);

    GoalChange toDone;
    toDone.status = GoalStatus::Done;
    const Goal done = std::get<Goal>(GoalRules::apply(toDone, starred, {starred}, now));
    EXPECT_EQ(done.closedAt, now);
    EXPECT_FALSE(done.isFocus);

    // Done again keeps the first close time.
    EXPECT_EQ(GoalRules::settingStatus(GoalStatus::Done, done, later).closedAt, now);
    // Going from done to dropped counts as a new close, so the time moves on from now to later.
    EXPECT_EQ(GoalRules::settingStatus(GoalStatus::Dropped, done, later).closedAt, later);

    // Reopening clears the close time but does not bring back the star that closing took.
    const Goal reopened = GoalRules::settingStatus(GoalStatus::Open, done, later);
    EXPECT_EQ(reopened.closedAt, std::nullopt);
    EXPECT_FALSE(reopened.isFocus);
}

TEST(GoalRules, ApplyTrimsTheTitleAndTellsPresentEmptyFromAbsent)
{
    Goal g = goal(QStringLiteral("g"));
    g.folderId = QStringLiteral("pillar");
    g.year = 2026;
    g.notes = QStringLiteral("kept");

    GoalChange keep;
    keep.description = QStringLiteral("  Run a marathon \n");
    // Unlike the title, notes keep their outer spaces.
    keep.notes = QStringLiteral("  spaced  ");
    const Goal kept = std::get<Goal>(GoalRules::apply(keep, g, {}, now));
    EXPECT_EQ(kept.description, QStringLiteral("Run a marathon"));
    EXPECT_EQ(kept.notes, QStringLiteral("  spaced  "));
    EXPECT_EQ(kept.folderId, QStringLiteral("pillar"));
    EXPECT_EQ(kept.year, 2026);

    GoalChange clear;
    // These fields are optional twice: the outer level says whether the change touches the field,
    // the inner one whether it gets a value. Assigning plain std::nullopt would empty the outer
    // level and mean "leave as is", not "clear".
    clear.folderId = std::optional<QString>();
    clear.year = std::optional<qint64>();
    clear.sortIndex = std::optional<double>(4.5);
    const Goal cleared = std::get<Goal>(GoalRules::apply(clear, g, {}, now));
    EXPECT_EQ(cleared.folderId, std::nullopt);
    EXPECT_EQ(cleared.year, std::nullopt);
    EXPECT_EQ(cleared.sortIndex, 4.5);
    // apply does not stamp updatedAt although it is given now; a caller that needs a new time has
    // to set it.
    EXPECT_EQ(cleared.updatedAt, g.updatedAt);
}

}  // namespace
}  // namespace wendril
