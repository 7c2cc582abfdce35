#include "planning/Big3Adherence.h"

#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

const Calendar newYork(QTimeZone("America/New_York"));

QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), newYork.timeZone());
}

enum class State { Open, Done, Canceled };

WendrilTask big3(const QString& id, const QDateTime& plannedAt, State state = State::Done)
{
    WendrilTask task = test::task(id);
    task.pinnedType = 0;
    task.plannedAt = plannedAt;
    task.completed = state == State::Done;
    task.canceled = state == State::Canceled;
    return task;
}

Big3Adherence adherence(int adherentDays, int totalDays)
{
    return {totalDays == 0 ? 0.0 : double(adherentDays) / double(totalDays), adherentDays, totalDays};
}

TEST(Big3Adherence, NothingToCount)
{
    EXPECT_EQ(Big3Adherence::compute({}, newYork), adherence(0, 0));
}

TEST(Big3Adherence, OnlyTheFirstThreeTasksOfADayCountLessTheCanceled)
{
    struct Case {
        const char* name;
        std::vector<State> day;
        Big3Adherence expected;
    };
    const Case cases[] = {
        {"two completed", {State::Done, State::Done}, adherence(1, 1)},
        {"one open", {State::Done, State::Open}, adherence(0, 1)},
        {"two completed and one canceled", {State::Done, State::Canceled, State::Done}, adherence(1, 1)},
        {"three completed, the fourth open", {State::Done, State::Done, State::Done, State::Open}, adherence(1, 1)},
        // A canceled task does not let the fourth in: the open fourth is never looked at...
        {"canceled then open fourth", {State::Done, State::Canceled, State::Done, State::Open}, adherence(1, 1)},
        // ...nor does a completed fourth save a day of canceled tasks.
        {"three canceled, the fourth completed",
            {State::Canceled, State::Canceled, State::Canceled, State::Done}, adherence(0, 0)},
    };
    for (const Case& c : cases) {
        std::vector<WendrilTask> tasks;
        for (size_t i = 0; i < c.day.size(); ++i)
            tasks.push_back(big3(QStringLiteral("t%1").arg(i), at(5, 9 + int(i)), c.day[i]));
        EXPECT_EQ(Big3Adherence::compute(tasks, newYork), c.expected) << c.name;
    }
}

TEST(Big3Adherence, TheFirstThreeFollowTheListNotTheClock)
{
    const std::vector<WendrilTask> tasks = {
        big3("listed-first", at(5, 18), State::Open),
        big3("a", at(5, 9)),
        big3("b", at(5, 10)),
        big3("c", at(5, 11)),
    };
    EXPECT_EQ(Big3Adherence::compute(tasks, newYork), adherence(0, 1));
}

TEST(Big3Adherence, DaysAreCalendarDaysNotActiveDays)
{
    // 00:30 and 04:30 lie before the 05:00 flip of the active day, yet they
    // fall on their own calendar day, together with 23:30: one day, not two.
    const std::vector<WendrilTask> tasks = {
        big3("just-after-midnight", at(5, 0, 30)),
        big3("before-the-flip", at(5, 4, 30)),
        big3("evening", at(5, 23, 30)),
    };
    EXPECT_EQ(Big3Adherence::compute(tasks, newYork), adherence(1, 1));
    // In UTC the same moments split differently: 04:30 UTC on the 5th is
    // 23:30 on the 4th in New York.
    const Calendar utc(QTimeZone::utc());
    const std::vector<WendrilTask> utcTasks = {
        big3("a", QDateTime(QDate(2026, 3, 5), QTime(4, 30), QTimeZone::utc()), State::Open),
        big3("b", QDateTime(QDate(2026, 3, 5), QTime(5, 30), QTimeZone::utc())),
    };
    EXPECT_EQ(Big3Adherence::compute(utcTasks, utc), adherence(0, 1));
    EXPECT_EQ(Big3Adherence::compute(utcTasks, newYork), adherence(1, 2));
}

TEST(Big3Adherence, DayFromPlanDayElsePinnedTimeAndNotesIgnored)
{
    WendrilTask pinnedOnly = big3("pinned-only", at(6, 9), State::Open);
    pinnedOnly.plannedAt.reset();
    pinnedOnly.pinnedAt = at(6, 8);
    WendrilTask planWins = big3("plan-wins", at(7, 9));
    // Ignored: the plan day comes first. Taken, it would count a day of its
    // own, the 8th.
    planWins.pinnedAt = at(8, 8);
    WendrilTask undated = big3("undated", at(7, 9), State::Open);
    undated.plannedAt.reset();
    WendrilTask note = big3("note", at(7, 10), State::Open);
    note.taskType = 0;
    WendrilTask ordinary = big3("ordinary", at(7, 11));
    ordinary.taskType = 1;

    // Day 6: the open pinned-only task; day 7: two completed tasks.
    EXPECT_EQ(Big3Adherence::compute({pinnedOnly, planWins, undated, note, ordinary}, newYork), adherence(1, 2));
}

TEST(Big3Adherence, ShareOfAdherentDays)
{
    const std::vector<WendrilTask> tasks = {
        big3("a", at(2, 9)),
        big3("b", at(3, 9)),
        big3("c", at(4, 9)),
        big3("d", at(4, 10), State::Open),
    };
    const Big3Adherence result = Big3Adherence::compute(tasks, newYork);
    EXPECT_EQ(result.adherentDays, 2);
    EXPECT_EQ(result.totalDays, 3);
    EXPECT_DOUBLE_EQ(result.fraction, 2.0 / 3.0);
}

}  // namespace
}  // namespace wendril
