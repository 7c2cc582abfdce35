/*
 * Checks how GoalSections splits a flat goal list into focus, alsoThisYear, later and closed, and
 * how goals move between this year and later. The year is passed in as a number, which currentYear
 * can derive from an active day and a calendar. build, isLater and offersMoveToLater then compare
 * each goal's year with that number. The move edits are plain GoalChange values, so the last test
 * runs them through GoalRules::apply to show their effect on a whole goal.
 */
#include "goals/GoalSections.h"

#include "days/DayNavigation.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace wendril {
namespace {

using test::utc;

// Default createdAt for goals built by closed; the test for empty sections also uses it as close
// and deletion time.
const QDateTime created = utc(2026, 1, 5, 9, 0, 0);

// With its defaults this is an open, unstarred goal without a year, which build puts under later.
Goal goal(const QString& id, std::optional<qint64> year = std::nullopt, bool focus = false,
    GoalStatus status = GoalStatus::Open)
{
    Goal g = test::goal(id, status, focus);
    g.year = year;
    return g;
}

// closedAt is optional because a closed goal may lack a close time, which has its own sorting
// rule. The year matches the one given to build, so only the status keeps these goals out of
// alsoThisYear.
Goal closed(const QString& id, GoalStatus status, std::optional<QDateTime> closedAt,
    const QDateTime& createdAt = created)
{
    Goal g = goal(id, 2026, false, status);
    g.closedAt = closedAt;
    g.createdAt = createdAt;
    return g;
}

using test::ids;

// The first three starred goals in list order fill focus whatever their year, so f3 of 2027 is
// there. The rest go by year: 2026 or earlier lands in alsoThisYear, which is why y2025 is
// included, and a later year or none lands in later.
TEST(GoalSections, OpenGoalsFallIntoFocusThisYearOrLaterInListOrder)
{
    std::vector<Goal> goals = {goal(QStringLiteral("y2027"), 2027), goal(QStringLiteral("y2025"), 2025),
        goal(QStringLiteral("f1"), 2026, true), goal(QStringLiteral("someday")), goal(QStringLiteral("y2026"), 2026),
        goal(QStringLiteral("f2"), std::nullopt, true), goal(QStringLiteral("f3"), 2027, true),
        goal(QStringLiteral("f4-now"), 2026, true), goal(QStringLiteral("f5-later"), std::nullopt, true)};
    // List order comes from the sort index, not the input order.
    for (qsizetype i = 0; i < qsizetype(goals.size()); ++i)
        goals[size_t(i)].sortIndex = double(i + 1);
    // Swaps whole goals after numbering, so y2027 keeps index 1 and y2026 keeps 5. Going by input
    // order would put y2026 before y2025 and y2027 after someday.
    std::swap(goals[0], goals[4]);

    const GoalSections sections = GoalSections::build(goals, 2026);
    EXPECT_EQ(ids(sections.focus), (QStringList{"f1", "f2", "f3"}));
    // Focus goals beyond the limit are placed by their year like any other.
    EXPECT_EQ(ids(sections.alsoThisYear), (QStringList{"y2025", "y2026", "f4-now"}));
    EXPECT_EQ(ids(sections.later), (QStringList{"y2027", "someday", "f5-later"}));
    EXPECT_TRUE(sections.closed.empty());
    EXPECT_FALSE(sections.isEmpty());
}

TEST(GoalSections, YearZeroPutsEveryDatedOpenGoalLater)
{
    const std::vector<Goal> goals = {goal(QStringLiteral("f"), 2026, true), goal(QStringLiteral("old"), 1),
        goal(QStringLiteral("now"), 2026), goal(QStringLiteral("someday"))};
    // No goal here has a year of 0 or below, so even year 1 counts as later. Focus ignores the
    // year, so f keeps its place.
    const GoalSections sections = GoalSections::build(goals, 0);
    EXPECT_EQ(ids(sections.focus), QStringList{"f"});
    EXPECT_TRUE(sections.alsoThisYear.empty());
    EXPECT_EQ(ids(sections.later), (QStringList{"old", "now", "someday"}));
}

TEST(GoalSections, ClosedGoalsAreLiveAndMostRecentlyClosedFirst)
{
    // The blank and the deleted goal have the latest close times, 20 and 21 May, so either would
    // head the list if it slipped in.
    Goal blankDone = closed(QStringLiteral("blank"), GoalStatus::Done, utc(2026, 5, 20, 9, 0, 0));
    blankDone.description = QStringLiteral(" \n ");
    Goal deletedDone = closed(QStringLiteral("deleted"), GoalStatus::Done, utc(2026, 5, 21, 9, 0, 0));
    deletedDone.deletedAt = utc(2026, 5, 22, 9, 0, 0);
    // Open and of the current year, so deletedAt alone keeps it out of alsoThisYear.
    Goal deletedOpen = goal(QStringLiteral("deleted-open"), 2026);
    deletedOpen.deletedAt = utc(2026, 5, 22, 9, 0, 0);

    // Two goals share this close time to force a tie, which the newer creation wins: same-newer
    // from April precedes same-older from February, against the input order.
    const QDateTime sameMoment = utc(2026, 5, 6, 12, 0, 0);
    const std::vector<Goal> goals = {
        closed(QStringLiteral("unclosed-old"), GoalStatus::Dropped, std::nullopt, utc(2026, 1, 1, 9, 0, 0)),
        closed(QStringLiteral("may3"), GoalStatus::Done, utc(2026, 5, 3, 9, 0, 0)),
        blankDone,
        closed(QStringLiteral("same-older"), GoalStatus::Done, sameMoment, utc(2026, 2, 1, 9, 0, 0)),
        closed(QStringLiteral("unclosed-new"), GoalStatus::Done, std::nullopt, utc(2026, 3, 1, 9, 0, 0)),
        closed(QStringLiteral("may9"), GoalStatus::Dropped, utc(2026, 5, 9, 9, 0, 0)),
        deletedDone,
        deletedOpen,
        closed(QStringLiteral("same-newer"), GoalStatus::Dropped, sameMoment, utc(2026, 4, 1, 9, 0, 0)),
        closed(QStringLiteral("twin-a"), GoalStatus::Done, std::nullopt, utc(2026, 1, 1, 9, 0, 0)),
    };
    const GoalSections sections = GoalSections::build(goals, 2026);
    // Goals without a close time follow the dated ones, newest creation first. unclosed-old and
    // twin-a were also created at the same time and keep their input order.
    EXPECT_EQ(ids(sections.closed), (QStringList{"may9", "same-newer", "same-older", "may3", "unclosed-new",
                                        "unclosed-old", "twin-a"}));
    EXPECT_TRUE(sections.focus.empty());
    EXPECT_TRUE(sections.alsoThisYear.empty());
    EXPECT_TRUE(sections.later.empty());
}

TEST(GoalSections, EmptyWithoutLiveGoals)
{
    EXPECT_TRUE(GoalSections::build({}, 2026).isEmpty());
    // Starred, open and of the current year, so it would land in focus if it were not deleted.
    Goal gone = goal(QStringLiteral("gone"), 2026, true);
    gone.deletedAt = created;
    Goal goneDone = closed(QStringLiteral("gone-done"), GoalStatus::Done, created);
    goneDone.deletedAt = created;
    EXPECT_TRUE(GoalSections::build({gone, goneDone}, 2026).isEmpty());
    // Compares whole values, so every member that takes part in equality must stay at its default,
    // not just those isEmpty looks at.
    EXPECT_EQ(GoalSections::build({gone, goneDone}, 2026), GoalSections{});
}

TEST(GoalSections, CurrentYearFollowsTheActiveDay)
{
    const Calendar berlin(QTimeZone("Europe/Berlin"), Qt::Monday, QLocale(QLocale::English));
    struct Case {
        QDateTime now;
        int year;
    };
    // Both rows fall on the same calendar date. The active day turns over between 03:00 and 05:00
    // local time, so the second row already reads as 2027.
    const Case cases[] = {
        // 03:00 on 1 January in Berlin: the active day is still 31 December.
        {QDateTime(QDate(2027, 1, 1), QTime(3, 0), berlin.timeZone()), 2026},
        {QDateTime(QDate(2027, 1, 1), QTime(5, 0), berlin.timeZone()), 2027},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString());
        // activeDay has to run first, as currentYear does not shift the day itself. The last check
        // passes a raw time, 00:30 in Berlin, and gets 2027 although the active day is still 31
        // December.
        EXPECT_EQ(GoalSections::currentYear(DayNavigation::activeDay(c.now, berlin), berlin), c.year);
    }
    // The year is read in the given calendar, not in UTC: 23:30 UTC on
    // 31 December is already the new year in Berlin.
    EXPECT_EQ(GoalSections::currentYear(utc(2026, 12, 31, 23, 30, 0), berlin), 2027);
}

TEST(GoalSections, YearEditsAndWhenTheMoveToLaterIsOffered)
{
    struct Case {
        const char* name;
        Goal goal;
        bool offersMoveToLater;
        bool isLater;
    };
    // The two answers are not opposites: the done goal of this year gives false for both. isLater
    // goes by the year alone, so the dropped goal without a year is still later, while the move is
    // offered only for open goals.
    const Case cases[] = {
        {"open goal of last year", goal(QStringLiteral("a"), 2025), true, false},
        {"open focus goal of this year", goal(QStringLiteral("b"), 2026, true), true, false},
        {"open goal of next year", goal(QStringLiteral("c"), 2027), false, true},
        {"open goal without a year", goal(QStringLiteral("d")), false, true},
        {"done goal of this year", goal(QStringLiteral("e"), 2026, false, GoalStatus::Done), false, false},
        {"dropped goal without a year", goal(QStringLiteral("f"), std::nullopt, false, GoalStatus::Dropped), false,
            true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GoalSections::offersMoveToLater(c.goal, 2026), c.offersMoveToLater);
        EXPECT_EQ(GoalSections::isLater(c.goal, 2026), c.isLater);
    }

    GoalChange later;
    later.year = std::optional<qint64>(std::nullopt);
    // The star has to go as well, because build puts starred goals in focus even without a year
    // and the goal would not reach later.
    later.isFocus = false;
    EXPECT_EQ(GoalSections::moveToLater, later);
    // An empty outer level would leave the goal's year untouched; it must be set and hold an empty
    // inner value to clear the year.
    ASSERT_TRUE(GoalSections::moveToLater.year.has_value());
    EXPECT_FALSE(GoalSections::moveToLater.year->has_value());

    // Sets the year and nothing else, so it neither restores a star removed by moveToLater nor
    // takes one away.
    GoalChange thisYear;
    thisYear.year = std::optional<qint64>(2026);
    EXPECT_EQ(GoalSections::moveToThisYear(2026), thisYear);
}

TEST(GoalSections, YearEditsApplyThroughTheGoalRules)
{
    // Folder, notes and sort index are filled in so that an edit that lost one of them would show
    // in the comparison.
    Goal focused = goal(QStringLiteral("g"), 2026, true);
    focused.folderId = QStringLiteral("pillar");
    focused.notes = QStringLiteral("why");
    focused.sortIndex = 4.0;
    const QDateTime now = utc(2026, 6, 1, 9, 0, 0);

    const auto movedLater = GoalRules::apply(GoalSections::moveToLater, focused, {focused}, now);
    // Stops the test on a refusal, since std::get<Goal> below would throw.
    ASSERT_TRUE(std::holds_alternative<Goal>(movedLater));
    // Starts from the input and changes just the two fields the edit names; any other difference
    // that equality sees fails the test.
    Goal expectedLater = focused;
    expectedLater.year.reset();
    expectedLater.isFocus = false;
    EXPECT_EQ(std::get<Goal>(movedLater), expectedLater);

    // Starred but without a year, a state moveToLater does not produce, to show that the way back
    // leaves a star alone.
    Goal someday = expectedLater;
    someday.isFocus = true;
    const auto movedBack = GoalRules::apply(GoalSections::moveToThisYear(2026), someday, {someday}, now);
    ASSERT_TRUE(std::holds_alternative<Goal>(movedBack));
    Goal expectedBack = someday;
    expectedBack.year = 2026;
    EXPECT_EQ(std::get<Goal>(movedBack), expectedBack);
}

}  // namespace
}  // namespace wendril
