/*
 * Checks how a pillar's share and its counts for the week become a target and a row of dots, and
 * which tasks feed those counts. The arithmetic is tested on bare numbers. The week tests then fix
 * the Monday-to-Monday span, and the last test passes such a span to counts along with the
 * pillar's folder and its projects. Tasks are built in memory, without a database.
 */
#include "planning/PillarProgress.h"

#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace wendril {
namespace {

using Dot = PillarDotState;
using test::completed;

// Stands before berlin, which reads it while being initialised.
const QLocale english(QLocale::English, QLocale::UnitedStates);
// Weeks in the user's locale start on Sunday; the pillar week still starts on Monday.
const Calendar berlin(QTimeZone("Europe/Berlin"), Qt::Sunday, english);

// The hour defaults to midnight, so at(2026, 3, 23) is the first moment of that day.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), berlin.timeZone());
}

TEST(PillarProgress, NoProgressWithoutAPositivePercentage)
{
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    // NaN is neither above nor below zero, so a test for "zero or less" would let it through; it
    // has to be refused in either place. The counts stay positive, leaving the percentages as the
    // sole cause.
    const double cases[][2] = {{0, 40}, {20, 0}, {-5, 40}, {20, -1}, {notANumber, 40}, {20, notANumber}};
    for (const auto& c : cases)
        EXPECT_FALSE(PillarProgress::compute(c[0], c[1], 3, 2).has_value()) << c[0] << " of " << c[1];
}

TEST(PillarProgress, DotsFillFromDoneThenPlannedOnceHalfTheirShareIsReached)
{
    struct Case {
        double percentage;
        double maxPercentage;
        int planned;
        int done;
        int target;
        std::vector<Dot> dots;
    };
    // The first row in full: 20 percent of 35 makes a target of 7, and 20 / 40 * 5 = 2.5 makes 3
    // dots. Two done reach 1.17 but not 3.5, so one dot is Done. Done and planned together are 5,
    // which reaches 3.5 but not 5.83, so the second is Planned and the third stays Empty.
    const Case cases[] = {
        // Each of 3 dots is worth 7/3: thresholds 1.17, 3.5, 5.83.
        {20, 40, 3, 2, 7, {Dot::Done, Dot::Planned, Dot::Empty}},
        {100, 100, 0, 0, 35, {Dot::Empty, Dot::Empty, Dot::Empty, Dot::Empty, Dot::Empty}},
        // Thresholds 3.5, 10.5, 17.5, 24.5, 31.5.
        {100, 100, 14, 7, 35, {Dot::Done, Dot::Planned, Dot::Planned, Dot::Empty, Dot::Empty}},
        {100, 100, 0, 40, 35, {Dot::Done, Dot::Done, Dot::Done, Dot::Done, Dot::Done}},
        // A tiny pillar still gets one dot and a target of one task.
        {1, 100, 0, 1, 1, {Dot::Done}},
        // 30 * 35 / 100 = 10.5 rounds up; 30 / 50 * 5 is exactly 3 dots, not 4.
        {30, 50, 0, 0, 11, {Dot::Empty, Dot::Empty, Dot::Empty}},
        // 20 percent of 35 is exactly 7, not a hair above it.
        {20, 20, 0, 0, 7, {Dot::Empty, Dot::Empty, Dot::Empty, Dot::Empty, Dot::Empty}},
        // A percentage above the stated largest is capped at five dots.
        {80, 40, 0, 0, 28, {Dot::Empty, Dot::Empty, Dot::Empty, Dot::Empty, Dot::Empty}},
    };
    for (const Case& c : cases) {
        const std::optional<PillarProgress> progress =
            PillarProgress::compute(c.percentage, c.maxPercentage, c.planned, c.done);
        // Stops here on an empty result, as the next check dereferences it.
        ASSERT_TRUE(progress.has_value()) << c.percentage << " of " << c.maxPercentage;
        EXPECT_EQ(*progress, (PillarProgress{c.dots, c.target, c.planned, c.done}))
            << c.percentage << " of " << c.maxPercentage << ", planned " << c.planned << ", done " << c.done;
    }
}

TEST(PillarProgress, NegativeCountsAreZero)
{
    // The counts are raised to zero in the result as well, while the target of 7 and the three
    // dots stay as they were.
    EXPECT_EQ(PillarProgress::compute(20, 40, -4, -1),
        (PillarProgress{{Dot::Empty, Dot::Empty, Dot::Empty}, 7, 0, 0}));
}

TEST(PillarProgress, ABudgetOfItsOwnSetsTheTarget)
{
    // The last argument takes the place of 35: half of 10 is 5. A budget of zero still gives a
    // target of one task.
    EXPECT_EQ(PillarProgress::compute(50, 50, 0, 4, 10)->target, 5);
    EXPECT_EQ(PillarProgress::compute(50, 50, 0, 4, 0)->target, 1);
}

TEST(PillarProgress, WeekRunsMondayToMondayWhateverTheLocaleAndTheHour)
{
    struct Case {
        QDateTime moment;
        QDate monday;
    };
    // By the locale's week, Sunday 8 March would open a new week; here it has to close the one
    // that began on 2 March.
    const Case cases[] = {
        {at(2026, 3, 8, 12), QDate(2026, 3, 2)},   // a Sunday: the Monday six days earlier
        {at(2026, 3, 2, 0), QDate(2026, 3, 2)},    // Monday's first moment
        // 02:00 on Monday is still Sunday's active day, but the calendar week
        // has already turned.
        {at(2026, 3, 9, 2), QDate(2026, 3, 9)},
        {at(2026, 3, 8, 23, 59), QDate(2026, 3, 2)},
    };
    for (const Case& c : cases) {
        const PillarProgress::Week week = PillarProgress::week(c.moment, berlin);
        EXPECT_EQ(week.start, berlin.startOfDay(c.monday)) << c.moment.toString(Qt::ISODate).toStdString();
        // The end is the midnight that starts the next Monday, so consecutive weeks share that
        // moment.
        EXPECT_EQ(week.end, berlin.startOfDay(c.monday.addDays(7))) << c.moment.toString(Qt::ISODate).toStdString();
    }
}

TEST(PillarProgress, WeekOverTheSpringChangeIsSevenCalendarDays)
{
    // Berlin moves its clocks forward on Sunday 29 March 2026: 167 hours.
    const PillarProgress::Week week = PillarProgress::week(at(2026, 3, 25, 9), berlin);
    EXPECT_EQ(week.start, at(2026, 3, 23));
    EXPECT_EQ(week.end, at(2026, 3, 30));
    // Seven days of 24 hours are 168; adding those to Monday's midnight would end the week at
    // 01:00 on 30 March.
    EXPECT_EQ(week.start.secsTo(week.end), 167 * 3600);
}

WendrilTask filed(const QString& id, const QString& type, const QString& home)
{
    WendrilTask task = test::task(id);
    task.parentableType = type;
    task.parentableId = home;
    return task;
}

// Works on a copy, so inProject can be placed on several days below. Section and day are set
// together because a planned day alone doesn't count, as "not-pinned" shows.
WendrilTask placed(WendrilTask task, const QDateTime& day)
{
    task.pinnedType = 1;
    task.plannedAt = day;
    return task;
}

TEST(PillarProgress, MembershipByHome)
{
    // Holds the ids of the projects that belong to the pillar's folder. A task is in through the
    // folder itself or through one of these.
    const QSet<QString> projects = {QStringLiteral("p1")};
    const QString folder = QStringLiteral("f1");
    EXPECT_TRUE(PillarProgress::isInPillar(filed("a", "Folder", "f1"), folder, projects));
    EXPECT_TRUE(PillarProgress::isInPillar(filed("b", "Project", "p1"), folder, projects));
    EXPECT_FALSE(PillarProgress::isInPillar(filed("c", "Folder", "f2"), folder, projects));
    EXPECT_FALSE(PillarProgress::isInPillar(filed("d", "Project", "p2"), folder, projects));
    // A project id is no pillar id, and the kinds are matched exactly.
    EXPECT_FALSE(PillarProgress::isInPillar(filed("e", "Folder", "p1"), folder, projects));
    EXPECT_FALSE(PillarProgress::isInPillar(filed("f", "folder", "f1"), folder, projects));
    // A task without a home belongs to no pillar.
    EXPECT_FALSE(PillarProgress::isInPillar(test::task(QStringLiteral("inbox")), folder, projects));
}

TEST(PillarProgress, CountsThisWeeksDoneAndPlacedTasksOfThePillar)
{
    const PillarProgress::Week week = PillarProgress::week(at(2026, 3, 4, 12), berlin);  // 2 to 9 March
    const QDateTime wednesday = at(2026, 3, 4, 9);
    const QDateTime lastWeek = at(2026, 2, 27, 9);
    const WendrilTask inProject = filed("project", "Project", "p1");

    WendrilTask notPinned = filed("not-pinned", "Folder", "f1");
    notPinned.plannedAt = wednesday;
    WendrilTask canceled = placed(filed("canceled", "Folder", "f1"), wednesday);
    canceled.canceled = true;
    WendrilTask trashed = completed(filed("trashed", "Folder", "f1"), wednesday);
    trashed.trashedAt = wednesday;
    // Completed, but without a time there is no week to credit it to.
    WendrilTask completedWithoutTime = filed("no-time", "Folder", "f1");
    completedWithoutTime.completed = true;

    // The first four tasks count and the others each miss one condition. "placed-done-late" counts
    // on neither side: it was finished on 10 March, after the week, and being completed it is no
    // longer planned.
    const std::vector<WendrilTask> tasks = {
        completed(filed("done", "Folder", "f1"), wednesday),                      // done
        completed(placed(inProject, wednesday), at(2026, 3, 9, 0)),               // done, at the week's end
        placed(filed("planned", "Folder", "f1"), wednesday),                      // planned
        placed(inProject, at(2026, 3, 8, 23, 30)),                                // planned, through a project
        completed(filed("done-last-week", "Folder", "f1"), lastWeek),
        completed(placed(filed("placed-done-late", "Folder", "f1"), wednesday), at(2026, 3, 10, 9)),
        placed(filed("planned-last-week", "Folder", "f1"), lastWeek),
        placed(filed("elsewhere", "Folder", "f2"), wednesday),
        notPinned,
        canceled,
        trashed,
        completedWithoutTime,
    };
    const QSet<QString> projects = {QStringLiteral("p1")};
    // The project task finished at the week's end is also placed on Wednesday, yet it adds to done
    // alone; counted twice, it would make three planned.
    EXPECT_EQ(PillarProgress::counts(tasks, QStringLiteral("f1"), projects, week), (PillarProgress::Counts{2, 2}));

    // Moved to the Inbox, the project's task no longer counts.
    WendrilTask moved = placed(inProject, wednesday);
    // Its day and section still fit the week, so losing its home is what takes it out of the
    // counts.
    moved.parentableId.reset();
    moved.parentableType.reset();
    EXPECT_EQ(PillarProgress::counts({moved}, QStringLiteral("f1"), projects, week), (PillarProgress::Counts{0, 0}));
}

}  // namespace
}  // namespace wendril
