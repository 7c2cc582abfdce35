/*
 * Checks how finished tasks become a goal's progress: which day a completion counts for, which
 * goal a task serves, when a goal last moved, and the row of dots with its text summary. The
 * results build on each other: finishedDay settles the day, effectiveGoalIds settles the goal, and
 * lastMoved and dots are tested with tasks that exercise both rules. The helpers make goals and
 * tasks with fixed dates in Berlin time, so no result depends on the clock or zone of the machine.
 */
#include "goals/GoalProgress.h"

#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::project;
using test::inProject;

const Calendar berlin(QTimeZone("Europe/Berlin"));

// Noon by default, which is well clear of the change of day at five in the morning; pass an hour
// only when the time of day matters.
QDateTime at(int year, int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), berlin.timeZone());
}

QDateTime dayStart(int year, int month, int day)
{
    return berlin.startOfDay(QDate(year, month, day));
}

// Created on 5 January, before the completions used here, so a goal's creation does not compete
// with them for the last movement.
Goal goal(const QString& id, GoalStatus status = GoalStatus::Open)
{
    Goal g = test::goal(id, status);
    g.createdAt = at(2026, 1, 5);
    return g;
}

// Sets both completed and completedAt, because finishedDay gives no day when either is absent. The
// title is made from the id, so the titles in a dot can be traced back to its tasks.
WendrilTask finished(const QString& id, const QDateTime& completedAt, const std::optional<QString>& goalId = {})
{
    WendrilTask t = test::task(id);
    t.title = QStringLiteral("Task ") + id;
    t.completed = true;
    t.completedAt = completedAt;
    t.goalId = goalId;
    return t;
}

TEST(GoalProgress, FinishedDayFlipsAtFiveAndNeedsARealCompletion)
{
    const WendrilTask small = finished(QStringLiteral("t1"), at(2026, 3, 10, 4, 30));
    const WendrilTask five = finished(QStringLiteral("t2"), at(2026, 3, 10, 5, 0));
    // Each variant copies the task that does count and changes one thing, so a failure in the loop
    // points to one condition.
    WendrilTask canceled = five;
    canceled.canceled = true;
    WendrilTask trashed = five;
    trashed.trashedAt = at(2026, 3, 11);
    WendrilTask noTime = five;
    noTime.completedAt.reset();
    WendrilTask open = five;
    // completedAt stays set here: a time without the completed flag is not a completion.
    open.completed = false;

    EXPECT_EQ(GoalProgress::finishedDay(small, berlin), QStringLiteral("2026-03-09"));
    EXPECT_EQ(GoalProgress::finishedDay(five, berlin), QStringLiteral("2026-03-10"));
    for (const WendrilTask& none : {canceled, trashed, noTime, open})
        EXPECT_EQ(GoalProgress::finishedDay(none, berlin), std::nullopt);

    // The day is the calendar's: 03:30 UTC is 04:30 in Berlin, still the day before.
    const WendrilTask utcTime = finished(QStringLiteral("t3"), test::utc(2026, 3, 10, 3, 30, 0));
    EXPECT_EQ(GoalProgress::finishedDay(utcTime, berlin), QStringLiteral("2026-03-09"));
}

TEST(GoalProgress, OnlyDisplayedGoalsAreServed)
{
    const std::vector<Goal> goals = {goal(QStringLiteral("open")), goal(QStringLiteral("done"), GoalStatus::Done),
        goal(QStringLiteral("other"))};
    const std::vector<Project> projects = {project(QStringLiteral("p1"), QStringLiteral("done")),
        project(QStringLiteral("p1"), QStringLiteral("open")),  // the later project wins
        project(QStringLiteral("p2"), QString()), project(QStringLiteral("p3"), QStringLiteral("other"))};
    const QDateTime when = at(2026, 3, 10);
    // Tasks try their own goal first and then their project's. fallsThrough names the done goal,
    // which is not displayed, so p1's goal open is used; ownWins names an open goal and keeps it
    // in spite of p1. direct needs no project, so it does not matter that p9 is not in the list.
    const std::vector<WendrilTask> tasks = {
        inProject(finished(QStringLiteral("fallsThrough"), when, QStringLiteral("done")), QStringLiteral("p1")),
        inProject(finished(QStringLiteral("ownWins"), when, QStringLiteral("other")), QStringLiteral("p1")),
        inProject(finished(QStringLiteral("emptyProjectGoal"), when), QStringLiteral("p2")),
        finished(QStringLiteral("doneOnly"), when, QStringLiteral("done")),
        finished(QStringLiteral("unknownGoal"), when, QStringLiteral("missing")),
        [&] {
            // Only a home of type exactly "Project" is a project.
            WendrilTask t = inProject(finished(QStringLiteral("lowercase"), when), QStringLiteral("p3"));
            // p3 leads to the open goal other, so only the lowercase type keeps this task out of
            // the result.
            t.parentableType = QStringLiteral("project");
            return t;
        }(),
        inProject(finished(QStringLiteral("direct"), when, QStringLiteral("open")), QStringLiteral("p9")),
    };

    const std::map<QString, QString> expected = {{QStringLiteral("fallsThrough"), QStringLiteral("open")},
        {QStringLiteral("ownWins"), QStringLiteral("other")}, {QStringLiteral("direct"), QStringLiteral("open")}};
    EXPECT_EQ(GoalProgress::effectiveGoalIds(tasks, projects, goals), expected);

    std::vector<QString> linkedIds;
    for (const WendrilTask& t : GoalProgress::linkedTasks(QStringLiteral("open"), tasks, projects, goals))
        linkedIds.push_back(t.id);
    EXPECT_EQ(linkedIds, (std::vector<QString>{QStringLiteral("fallsThrough"), QStringLiteral("direct")}));
    // Two tasks name the done goal themselves, yet it gets none, because only displayed goals are
    // served.
    EXPECT_TRUE(GoalProgress::linkedTasks(QStringLiteral("done"), tasks, projects, goals).empty());

    // A task linked to a done goal inside a project of an open goal fills the
    // open goal's dots, not the done goal's.
    const QDateTime activeDay = dayStart(2026, 3, 10);
    EXPECT_TRUE(GoalProgress::dots(QStringLiteral("open"), tasks, projects, goals, activeDay, {}, berlin)
                    .back()
                    .isFilled());
    for (const GoalDot& dot : GoalProgress::dots(QStringLiteral("done"), tasks, projects, goals, activeDay, {}, berlin))
        EXPECT_FALSE(dot.isFilled()) << dot.day.toStdString();
}

TEST(GoalProgress, NeverMovedCountsFromCreationOrFromWhenLinksWereTracked)
{
    Goal g = goal(QStringLiteral("g"));
    g.createdAt = at(2026, 3, 7, 10);
    const std::vector<Goal> goals = {g};
    const QDateTime activeDay = dayStart(2026, 3, 10);

    struct Case {
        std::optional<QString> linksStartDay;
        QString day;
        int days;
    };
    // The count starts at the later of the creation day and the day links were first tracked. With
    // creation on 7 March, tracking from 9 March gives 10 - 9 = 1 day, while tracking from 1 March
    // changes nothing and leaves 10 - 7 = 3.
    const Case cases[] = {
        {std::nullopt, QStringLiteral("2026-03-07"), 3},
        {QStringLiteral("2026-03-09"), QStringLiteral("2026-03-09"), 1},
        {QStringLiteral("2026-03-01"), QStringLiteral("2026-03-07"), 3},
    };
    for (const Case& c : cases) {
        const GoalProgress::LastMoved last = GoalProgress::lastMoved(g, {}, {}, goals, c.linksStartDay, berlin);
        // The false flag says that the day does not come from a finished task; compare the true
        // one in the next test.
        EXPECT_EQ(last, (GoalProgress::LastMoved{c.day, false})) << c.day.toStdString();
        EXPECT_EQ(GoalProgress::daysSinceMoved(g, {}, {}, goals, c.linksStartDay, activeDay, berlin), c.days);
        EXPECT_EQ(GoalProgress::lastMovedLine(c.days), std::nullopt);
    }

    // Created in the small hours: the goal was made on the day before.
    g.createdAt = at(2026, 3, 7, 2);
    // The list is built anew from g, since goals holds a copy with the previous createdAt.
    EXPECT_EQ(GoalProgress::lastMoved(g, {}, {}, {g}, std::nullopt, berlin).day, QStringLiteral("2026-03-06"));
}

TEST(GoalProgress, LastMovedIsTheLatestFinishedServingTask)
{
    const Goal g = goal(QStringLiteral("g"));
    const std::vector<Goal> goals = {g};
    const QDateTime activeDay = dayStart(2026, 3, 17);
    WendrilTask canceledLater = finished(QStringLiteral("c"), at(2026, 3, 16), QStringLiteral("g"));
    canceledLater.canceled = true;
    const std::vector<WendrilTask> tasks = {
        finished(QStringLiteral("a"), at(2026, 3, 10), QStringLiteral("g")),
        finished(QStringLiteral("b"), at(2026, 3, 4), QStringLiteral("g")),
        canceledLater,
        finished(QStringLiteral("elsewhere"), at(2026, 3, 16)),
    };

    // Link tracking starts on 12 March, after the last completion, but a real movement on 10 March
    // still wins over it.
    const GoalProgress::LastMoved last = GoalProgress::lastMoved(g, tasks, {}, goals, QStringLiteral("2026-03-12"), berlin);
    EXPECT_EQ(last, (GoalProgress::LastMoved{QStringLiteral("2026-03-10"), true}));
    // Seven days on, the goal is stalled; a day earlier it is not.
    EXPECT_EQ(GoalProgress::days(last, activeDay, berlin), 7);
    EXPECT_EQ(GoalProgress::days(last, dayStart(2026, 3, 16), berlin), 6);

    // A movement after the viewed day never gives a negative count.
    EXPECT_EQ(GoalProgress::days(last, dayStart(2026, 3, 8), berlin), 0);
    // 30 February is no date; a day that cannot be read counts as 0 instead of failing.
    EXPECT_EQ(GoalProgress::days({QStringLiteral("2026-02-30"), true}, activeDay, berlin), 0);
    // Across the start of daylight saving time (29 March) days still count whole.
    EXPECT_EQ(GoalProgress::days({QStringLiteral("2026-03-28"), true}, dayStart(2026, 4, 4), berlin), 7);
}

TEST(GoalProgress, StallLineStartsAtSevenDays)
{
    EXPECT_EQ(GoalProgress::lastMovedLine(0), std::nullopt);
    EXPECT_EQ(GoalProgress::lastMovedLine(6), std::nullopt);
    EXPECT_EQ(GoalProgress::lastMovedLine(7), QStringLiteral("last moved 7 days ago"));
    EXPECT_EQ(GoalProgress::lastMovedLine(12), QStringLiteral("last moved 12 days ago"));
}

TEST(GoalProgress, DotsRunForwardToTheEndDayAndFollowTheDayFlip)
{
    const std::vector<Goal> goals = {goal(QStringLiteral("g"))};
    const QString g = QStringLiteral("g");
    // The input is not in time order, so the order of titles within a dot comes from dots itself.
    // tooOld falls on 3 March, one day before the seven days ending on 10 March begin.
    const std::vector<WendrilTask> tasks = {
        finished(QStringLiteral("late"), at(2026, 3, 9, 22), g),
        finished(QStringLiteral("smallHours"), at(2026, 3, 10, 4, 30), g),  // counts for 9 March
        finished(QStringLiteral("early"), at(2026, 3, 9, 8), g),
        finished(QStringLiteral("atFive"), at(2026, 3, 10, 5, 0), g),
        finished(QStringLiteral("tooOld"), at(2026, 3, 3, 12), g),
    };
    const QDateTime activeDay = dayStart(2026, 3, 10);

    const std::vector<GoalDot> dots = GoalProgress::dots(g, tasks, {}, goals, activeDay, {}, berlin);
    ASSERT_EQ(dots.size(), size_t(GoalProgress::dotCount));
    // Seven entries, matching dotCount; if that number changes, this list and the index of today,
    // 6, must change with it.
    const QStringList days = {QStringLiteral("2026-03-04"), QStringLiteral("2026-03-05"), QStringLiteral("2026-03-06"),
        QStringLiteral("2026-03-07"), QStringLiteral("2026-03-08"), QStringLiteral("2026-03-09"),
        QStringLiteral("2026-03-10")};
    for (int i = 0; i < GoalProgress::dotCount; ++i) {
        EXPECT_EQ(dots[size_t(i)].day, days[i]);
        EXPECT_EQ(dots[size_t(i)].isToday, i == 6) << i;
    }
    // The 9 March dot also takes the 04:30 completion of the next morning, and its titles run by
    // time: 08:00, 22:00, 04:30.
    EXPECT_EQ(dots[5].taskTitles,
        (QStringList{QStringLiteral("Task early"), QStringLiteral("Task late"), QStringLiteral("Task smallHours")}));
    EXPECT_EQ(dots[6].taskTitles, QStringList{QStringLiteral("Task atFive")});
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(dots[size_t(i)].isFilled()) << i;

    // An end day in an earlier week, across the start of daylight saving time.
    const std::vector<GoalDot> earlier
        = GoalProgress::dots(g, tasks, {}, goals, dayStart(2026, 4, 6), at(2026, 3, 31, 23, 30), berlin);
    ASSERT_EQ(earlier.size(), size_t(GoalProgress::dotCount));
    EXPECT_EQ(earlier.front().day, QStringLiteral("2026-03-25"));
    EXPECT_EQ(earlier.back().day, QStringLiteral("2026-03-31"));
    for (const GoalDot& dot : earlier) {
        EXPECT_FALSE(dot.isToday) << dot.day.toStdString();
        EXPECT_FALSE(dot.isFilled()) << dot.day.toStdString();
    }
}

TEST(GoalProgress, SummaryNamesEachFilledDay)
{
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const std::vector<GoalDot> dots = {
        {QStringLiteral("2026-03-03"), false, {QStringLiteral("Run 5k"), QStringLiteral("Stretch")}},
        {QStringLiteral("2026-03-04"), false, {}},
        {QStringLiteral("2026-03-05"), true, {QStringLiteral("Swim")}},
        {QStringLiteral("someday"), false, {QStringLiteral("Rest")}},
    };
    // 4 March has no titles and is left out, the dot marked as today is named by word, and a day
    // that is no date is printed as it stands.
    EXPECT_EQ(GoalProgress::dotsSummary(dots, berlin, english),
        QStringLiteral("Tue 3 Mar: Run 5k, Stretch\nToday: Swim\nsomeday: Rest"));

    const QString nothing = QStringLiteral("Nothing finished in the last 7 days");
    EXPECT_EQ(GoalProgress::dotsSummary({}, berlin, english), nothing);
    EXPECT_EQ(GoalProgress::dotsSummary({dots[1], dots[1]}, berlin, english), nothing);
}

}  // namespace
}  // namespace wendril
