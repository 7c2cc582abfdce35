/*
 * Checks how a past day's list of tasks is rebuilt from two stored sources: task rows, which hold
 * only the present state, and activity log events, which tell what was planned when. The tests
 * save rows and events into a migrated in-memory database, call DayReconstruction::reconstruct
 * inside the same write, and compare the whole PastDayRecord, including entry order and the
 * degraded flag. Small builders produce matching inputs and expected entries, with times given on
 * Berlin's clock. The last test needs no database and covers counting and equality on the record
 * itself.
 */
#include "planning/PastDay.h"

#include "coding/Records.h"
#include "models/ActivityLog.h"
#include "models/ScheduleChangeDetails.h"
#include "models/WendrilTask.h"
#include "support/TestDatabase.h"
#include "support/WriteFixtures.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

namespace wendril {
namespace {

// Berlin is an hour ahead of UTC in March: every local day spans two UTC
// dates, which the search of scheduled rows must both cover.
const Calendar berlin(QTimeZone("Europe/Berlin"));

// A moment of March 2026 on Berlin's clock; 2 March 2026 is a Monday.
QDateTime on(int day, int hour = 0, int minute = 0)
{
    // With the defaults this is local midnight, which is also the form expected for a move's
    // target: a task rescheduled to on(5, 9) is reported as moved(on(5)), the start of that day
    // and not the planned hour.
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), berlin.timeZone());
}

// The task is created on 1 March, before the days under test, so its creation time doesn't keep it
// out of them. The expectations below map pinnedType 0 to big3, 1 to other and 2 to evening, while
// nullopt gives no section.
WendrilTask task(const QString& id, std::optional<QDateTime> plannedAt, std::optional<qint64> pinnedType = 1)
{
    WendrilTask t = test::task(id, QStringLiteral("Title of ") + id, on(1));
    t.plannedAt = plannedAt;
    t.pinnedType = pinnedType;
    return t;
}

ActivityLog event(const QString& taskId, const QString& action, const QDateTime& when, std::optional<QString> details)
{
    return ActivityLog::makeLocal(
        taskId, action, ActivityLog::Actor::user, ActivityLog::Context::manual, details, when);
}

ActivityLog scheduled(const QString& taskId, const QDateTime& when, std::optional<QDateTime> from,
    std::optional<QDateTime> to)
{
    return event(taskId, ActivityLog::Action::scheduled, when, ScheduleChangeDetails::json(from, to));
}

// The title is built the same way as in task(), so an entry matches the saved row of the same id;
// change both together.
PastDayEntry entry(const QString& id, DayOutcome outcome, std::optional<DayPageSection> section, double sortIndex,
    bool isDegraded = false)
{
    return PastDayEntry{id, QStringLiteral("Title of ") + id, outcome, section, sortIndex, isDegraded};
}

// Scheduled on Monday 20:00 onto Tuesday, and on Tuesday 15:00 onto
// Thursday, where its row still plans it.
struct RescheduledTask {
    std::optional<QDateTime> completedAt;
    std::optional<QDateTime> canceledAt;

    // Each call builds a fresh database, so cases can't see one another's rows or log. The row's
    // plannedAt of on(5, 9) has to agree with the target of the last event, as it would after a
    // real reschedule.
    PastDayRecord rebuild(int day) const
    {
        auto queue = test::migratedMemoryDatabase();
        return queue->write([&](Database& db) {
            WendrilTask t = task("t", on(5, 9), 0);
            // Each entry expected of this task has index 2, even on Tuesday where it has no
            // section: the index comes from the row's pinned order because the row has a
            // pinnedType.
            t.sortIndexPinned = 2;
            // The flag and its timestamp are set together, so the row never claims completion
            // without a time. The same holds for canceling below.
            t.completed = completedAt.has_value();
            t.completedAt = completedAt;
            t.canceled = canceledAt.has_value();
            t.canceledAt = canceledAt;
            Records::save(db, t);
            Records::save(db, scheduled("t", on(2, 20), std::nullopt, on(3, 9)));
            Records::save(db, scheduled("t", on(3, 15), on(3, 9), on(5, 9)));
            return DayReconstruction::reconstruct(on(day, 12), db, berlin);
        });
    }
};

TEST(DayReconstruction, FollowsARescheduledTaskAcrossItsDays)
{
    struct Case {
        const char* name;
        RescheduledTask task;
        int day;
        std::vector<PastDayEntry> expected;
    };
    // This log holds no pin event, so Thursday's section is read from the row, which still plans
    // the task there with pinnedType 0.
    const std::optional<DayPageSection> big3 = DayPageSection::big3;
    const std::optional<DayPageSection> none;
    // What counts is the state when the day ended. Completion at 18:00 on the 3rd outranks the
    // 15:00 move, but at 08:00 on the 4th it leaves Tuesday as moved. On the 5th, which the task
    // never left, finishing the next morning gives doneLate, whereas letting go the next morning
    // leaves the day carried.
    const std::vector<Case> cases = {
        // No pin and the row plans it elsewhere now: no section on Tuesday.
        {"the day it left", {}, 3, {entry("t", DayOutcome::moved(on(5)), none, 2)}},
        {"completed the day it left, after leaving", {on(3, 18), {}}, 3, {entry("t", DayOutcome::completed(), none, 2)}},
        {"completed the next morning after leaving", {on(4, 8), {}}, 3,
            {entry("t", DayOutcome::moved(on(5)), none, 2)}},
        {"the day in between", {}, 4, {}},
        {"the day it went to", {}, 5, {entry("t", DayOutcome::carried(), big3, 2)}},
        {"completed on it", {on(5, 10), {}}, 5, {entry("t", DayOutcome::completed(), big3, 2)}},
        {"let go on it", {{}, on(5, 10)}, 5, {entry("t", DayOutcome::canceled(), big3, 2)}},
        {"completed the next morning", {on(6, 8), {}}, 5, {entry("t", DayOutcome::doneLate(), big3, 2)}},
        {"let go the next morning", {{}, on(6, 8)}, 5, {entry("t", DayOutcome::carried(), big3, 2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log reaches back to Monday evening: Monday itself is degraded,
        // the later days are not.
        EXPECT_EQ(c.task.rebuild(c.day), (PastDayRecord{c.expected, false}));
    }
}

// Three different events can take a task off a day without naming a new one. The row has no plan
// date in these cases, so only the Monday event that scheduled the task onto Tuesday ties it to
// the day.
TEST(DayReconstruction, LeavingTheDayForNoDayIsAMoveWithoutTarget)
{
    struct Case {
        const char* name;
        ActivityLog leave;
        std::optional<QDateTime> rowPlannedAt;
    };
    const std::vector<Case> cases = {
        {"unscheduled", scheduled("t", on(3, 15), on(3, 9), std::nullopt), std::nullopt},
        {"sent to the Inbox", event("t", ActivityLog::Action::moved, on(3, 15), QStringLiteral(R"({"target":"inbox"})")),
            std::nullopt},
        {"parked in Someday", event("t", ActivityLog::Action::somedayToggled, on(3, 15), QStringLiteral(R"({"someday":true})")),
            std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto queue = test::migratedMemoryDatabase();
        const PastDayRecord record = queue->write([&](Database& db) {
            Records::save(db, task("t", c.rowPlannedAt, std::nullopt));
            Records::save(db, scheduled("t", on(2, 20), std::nullopt, on(3, 9)));
            Records::save(db, c.leave);
            return DayReconstruction::reconstruct(on(3), db, berlin);
        });
        EXPECT_EQ(record, (PastDayRecord{{entry("t", DayOutcome::moved(std::nullopt), std::nullopt, 0)}, false}));
        // A move without a target still counts as moved.
        EXPECT_EQ(record.movedCount(), 1);
        EXPECT_EQ(record.doneCount(), 0);
    }
}

// With no events, rows planned within the local day are the only source, and both the entries and
// the record are marked degraded. The day is half-open: on(3, 0) belongs to it, while on(4, 0) and
// on(2, 23, 59) don't. Rows created once the day was over, or trashed, are left out.
TEST(DayReconstruction, WithoutALogTheRowsGiveADegradedRecord)
{
    auto queue = test::migratedMemoryDatabase();
    const PastDayRecord record = queue->write([](Database& db) {
        WendrilTask done = task("done", on(3, 9), 0);
        done.completed = true;
        done.completedAt = on(3, 17);
        done.sortIndexPinned = 5;
        WendrilTask late = task("late", on(3, 10), 0);
        late.completed = true;
        late.completedAt = on(4, 9);
        late.sortIndexPinned = 1;
        WendrilTask letGo = task("let-go", on(3, 23, 30), 2);
        letGo.canceled = true;
        letGo.canceledAt = on(3, 23, 45);
        WendrilTask open = task("open", on(3, 0), std::nullopt);
        open.sortIndex = 3;
        WendrilTask other = task("other", on(3, 8), 1);
        // Differing indexes show which one is used: a pinned row reports sortIndexPinned, here 4,
        // while the unpinned "open" reports sortIndex, 3.
        other.sortIndexPinned = 4;
        other.sortIndex = 0;
        WendrilTask createdLater = task("created-later", on(3, 9));
        createdLater.createdAt = on(4, 0);
        WendrilTask trashed = task("trashed", on(3, 9));
        trashed.trashedAt = on(3, 12);
        for (const WendrilTask& t : {done, late, letGo, open, other, createdLater, trashed,
                 task("next-day", on(4, 0)), task("day-before", on(2, 23, 59))})
            Records::save(db, t);
        return DayReconstruction::reconstruct(on(3, 12), db, berlin);
    });
    const std::optional<DayPageSection> none;
    // Section ranks before index: "let-go" has index 0 yet comes last because it is in the
    // evening. Within big3, "late" at 1 precedes "done" at 5.
    EXPECT_EQ(record,
        (PastDayRecord{{
                           entry("late", DayOutcome::doneLate(), DayPageSection::big3, 1, true),
                           entry("done", DayOutcome::completed(), DayPageSection::big3, 5, true),
                           entry("open", DayOutcome::carried(), none, 3, true),
                           entry("other", DayOutcome::carried(), DayPageSection::other, 4, true),
                           entry("let-go", DayOutcome::canceled(), DayPageSection::evening, 0, true),
                       },
            true}));
    // Finishing late counts as done, so "done" and "late" make two; the canceled task isn't
    // counted.
    EXPECT_EQ(record.doneCount(), 2);
    EXPECT_EQ(record.movedCount(), 0);
}

TEST(DayReconstruction, DegradedWhenTheLogStartsAfterTheDayStarts)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        EXPECT_EQ(DayReconstruction::earliestLog(db), std::nullopt);
        EXPECT_TRUE(DayReconstruction::reconstruct(on(3, 12), db, berlin).isDegraded);
        // One millisecond past midnight is enough to degrade the day, so the stored time must keep
        // its milliseconds. The later event checks that the earliest one is returned, not the
        // newest.
        Records::save(db, event("x", ActivityLog::Action::created, on(3, 0).addMSecs(1), std::nullopt));
        Records::save(db, event("x", ActivityLog::Action::titleUpdated, on(5), std::nullopt));
        EXPECT_EQ(DayReconstruction::earliestLog(db), on(3, 0).addMSecs(1));
        EXPECT_TRUE(DayReconstruction::reconstruct(on(3, 12), db, berlin).isDegraded);
        // This overload takes the log's start as an argument. A log starting exactly at midnight
        // covers the whole day, so the boundary is inclusive.
        EXPECT_FALSE(DayReconstruction::reconstruct(on(3, 12), db, on(3, 0), berlin).isDegraded);
        EXPECT_FALSE(DayReconstruction::reconstruct(on(4, 12), db, berlin).isDegraded);
    });
}

TEST(DayReconstruction, SectionsComeFromTheLatestPinBeforeTheDayEnds)
{
    auto queue = test::migratedMemoryDatabase();
    const PastDayRecord record = queue->write([](Database& db) {
        // Scheduled and pinned into the Evening on Monday for Tuesday, then into the Big 3
        // after Tuesday ended; the row now says Other on Wednesday.
        Records::save(db, task("pinned", on(4, 9), 1));
        Records::save(db, scheduled("pinned", on(2, 20), std::nullopt, on(3, 9)));
        Records::save(db,
            event("pinned", ActivityLog::Action::pinned, on(2, 21),
                ScheduleChangeDetails::json(std::nullopt, on(3, 9), {{QStringLiteral("pinned_type"), 2}})));
        // This move is logged at 07:00 on the 4th, after Tuesday ended, yet Tuesday still reports
        // moved(on(4)) instead of carried. Its pin comes too late for Tuesday's section, which
        // stays evening from the pin of Monday 21:00.
        Records::save(db,
            event("pinned", ActivityLog::Action::pinned, on(4, 7),
                ScheduleChangeDetails::json(on(3, 9), on(4, 9), {{QStringLiteral("pinned_type"), 0}})));
        // A pin on Tuesday that recorded no plan date puts the task on
        // Tuesday; its row still plans it there, in Other.
        Records::save(db, task("bare-pin", on(3, 18), 1));
        // The pin's type 0 wins over the row's 1, so the expected section is big3.
        Records::save(db, event("bare-pin", ActivityLog::Action::pinned, on(3, 11), QStringLiteral(R"({"pinned_type":0})")));
        return DayReconstruction::reconstruct(on(3, 12), db, berlin);
    });
    EXPECT_EQ(record,
        (PastDayRecord{{
                           entry("bare-pin", DayOutcome::carried(), DayPageSection::big3, 0),
                           entry("pinned", DayOutcome::moved(on(4)), DayPageSection::evening, 0),
                       },
            false}));
}

TEST(PastDayRecord, CountsAndEquality)
{
    EXPECT_EQ(PastDayRecord{}.doneCount(), 0);
    EXPECT_EQ(PastDayRecord{}.movedCount(), 0);
    const PastDayRecord record{{entry("a", DayOutcome::moved(std::nullopt), std::nullopt, 0),
                                   entry("b", DayOutcome::doneLate(), std::nullopt, 1),
                                   entry("c", DayOutcome::canceled(), std::nullopt, 2),
                                   entry("d", DayOutcome::carried(), std::nullopt, 3)},
        false};
    // Of the four outcomes only doneLate counts as done and only moved as moved; canceled and
    // carried add to neither.
    EXPECT_EQ(record.doneCount(), 1);
    EXPECT_EQ(record.movedCount(), 1);
    // Entry order is part of equality, which is what lets the tests above check sorting with a
    // single comparison.
    PastDayRecord reversed = record;
    std::reverse(reversed.entries.begin(), reversed.entries.end());
    EXPECT_NE(reversed, record);

    // Targets compare as instants.
    EXPECT_EQ(DayOutcome::moved(on(4)), DayOutcome::moved(on(4).toUTC()));
    EXPECT_NE(DayOutcome::moved(on(4)), DayOutcome::moved(std::nullopt));
    EXPECT_NE(DayOutcome::moved(on(4)), DayOutcome::moved(on(5)));
    EXPECT_TRUE(DayOutcome::moved(std::nullopt).isStillToDo());
    EXPECT_TRUE(DayOutcome::carried().isStillToDo());
    EXPECT_FALSE(DayOutcome::doneLate().isStillToDo());
}

}  // namespace
}  // namespace wendril
