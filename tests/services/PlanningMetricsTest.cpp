/*
 * Checks the planning figures by writing hand-made rows to a migrated in-memory database and
 * reading them back through PlanningMetrics. A test wraps createdAt in changes applied by with,
 * inserts the tasks in a write, then queries in a read and compares counts, shares or ordered
 * rows. Each test opens its own database, so no rows carry over. Many rows sit exactly on a
 * boundary, one second off it, or fail one condition alone, so a wrong comparison changes a
 * number. Dates are fixed in March 2026, except in the stale-task test, which counts back from the
 * real clock.
 */
#include "services/PlanningMetrics.h"

#include "coding/Records.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace wendril {
namespace {

// The start of the rolling window the figures are read from.
const QDateTime windowStart = test::utc(2026, 3, 3, 10, 0, 0);

// Takes the task by value, changes that copy and hands it back, so calls nest and the innermost
// change runs first: with(with(createdAt(...), doneAt(x)), trashed) is done at x, then trashed.
// Any callable taking a WendrilTask& fits, a plain function pointer included.
template <class Change>
WendrilTask with(WendrilTask t, Change change)
{
    change(t);
    return t;
}

// The title is the id behind "Task ", which lets tests that get only titles back tell their rows
// apart: id "nine" reads "Task nine".
WendrilTask createdAt(const char* id, const QDateTime& when)
{
    return test::task(QString::fromLatin1(id), QStringLiteral("Task ") + QString::fromLatin1(id), when);
}

// The moment is fixed even for the stale-task test, whose other rows are dated from the real
// clock: what matters is that a time is set at all.
const auto trashed = [](WendrilTask& t) { t.trashedAt = test::utc(2026, 3, 9, 12, 0, 0); };
// Sets canceled and leaves completed alone. Such a task still counts as created, but not as active
// or stale.
const auto letGo = [](WendrilTask& t) { t.canceled = true; };
const auto archived = [](WendrilTask& t) { t.archived = true; };
// A taskType of 0 makes the row a note, which the creation figure counts and the active count
// leaves out.
const auto note = [](WendrilTask& t) { t.taskType = 0; };
const auto parked = [](WendrilTask& t) { t.someday = true; };

// Sets the flag and the time together, because the completion figures are bounded by the time of
// completion. The closure holds its own copy of that time.
auto doneAt(const QDateTime& when)
{
    return [when](WendrilTask& t) {
        t.completed = true;
        t.completedAt = when;
    };
}

// The closure keeps the two pointers, not the text, so pass literals or buffers that outlive it.
// Type and id belong together: the same id under the other type names a different parent, which
// the "typed-wrong" row below depends on.
auto filedIn(const char* type, const char* id)
{
    return [type, id](WendrilTask& t) {
        t.parentableType = QString::fromLatin1(type);
        t.parentableId = QString::fromLatin1(id);
    };
}

// Rows go in singly, in the order listed, within the caller's write. Where order is under test the
// rows are listed out of it, so that a query without its sorting would show.
void insertAll(Database& db, const std::vector<WendrilTask>& tasks)
{
    for (const WendrilTask& t : tasks)
        Records::insert(db, t);
}

// The completion figure counts tasks done at or after the window's start
// and out of the Trash; the creation figure tasks created from then on and
// out of the Trash, done ones and notes included.
TEST(PlanningMetrics, CompletionAndCreationCountFromTheWindowsStartOutsideTheTrash)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        const QDateTime before = windowStart.addSecs(-1);
        // The two figures read different times. "done-at-start" is created a second too early but
        // done on the boundary, so it counts only as completed; "done-later" is created on the
        // boundary and counts in both. Completed: those two. Created: "done-later", "let-go" and
        // "note".
        insertAll(db, {
            with(createdAt("done-at-start", before), doneAt(windowStart)),
            with(createdAt("done-later", windowStart), doneAt(windowStart.addDays(2))),
            with(createdAt("done-before", before), doneAt(before)),
            with(with(createdAt("done-trashed", before), doneAt(windowStart.addDays(1))), trashed),
            with(createdAt("let-go", windowStart.addDays(1)), letGo),
            with(createdAt("note", windowStart.addDays(1)), note),
            createdAt("open-before", before),
            with(createdAt("trashed-new", windowStart.addDays(1)), trashed),
        });
    });
    queue->read([](Database& db) {
        EXPECT_EQ(PlanningMetrics::completedSince(db, windowStart), 2) << "at the start and later";
        EXPECT_EQ(PlanningMetrics::createdSince(db, windowStart), 3) << "the done one, the let-go one and the note";
    });
}

// Each pillar but the Inbox, in its order, counts the completions filed
// under it and under its projects; the shares are of their sum; a pillar
// without a target has 0.
TEST(PlanningMetrics, PillarSharesCountThePillarAndItsProjectsLeavingOutTheInbox)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        // The last argument gives the pillar's place. Work 2, Home 1 and Idle 3 must come back as
        // Home, Work, Idle, which is neither the order of insertion (Work, Home, Idle) nor the
        // alphabet's (Home, Idle, Work).
        Folder work = test::pillar(QStringLiteral("work"), QStringLiteral("Work"), 2);
        work.percentage = 60;
        Records::insert(db, work);
        Records::insert(db, test::pillar(QStringLiteral("home"), QStringLiteral("Home"), 1));
        Folder idle = test::pillar(QStringLiteral("idle"), QStringLiteral("Idle"), 3);
        idle.percentage = 10;
        Records::insert(db, idle);
        Project launch = test::project(QStringLiteral("launch"), std::nullopt);
        launch.folderId = QStringLiteral("work");
        Records::insert(db, launch);
        // A finished project still passes its tasks' completions on to its pillar: "h1" is the one
        // completion Home gets.
        Project closed = test::project(QStringLiteral("closed"), std::nullopt);
        closed.folderId = QStringLiteral("home");
        closed.completed = true;
        Records::insert(db, closed);
        const QDateTime inWindow = windowStart.addDays(1);
        // Work gets w1, w2 and w3, Home gets h1: 3 and 1 of 4, so 75 and 25. "typed-wrong" names a
        // project "work" that does not exist; matched by id alone it would make Work 4 of 5, or
        // 80. "inbox" has no parent and must stay out of the sum too, or Work would fall to 3 of
        // 5, or 60.
        insertAll(db, {
            with(with(createdAt("w1", windowStart), filedIn("Folder", "work")), doneAt(inWindow)),
            with(with(createdAt("w2", windowStart), filedIn("Project", "launch")), doneAt(inWindow)),
            with(with(createdAt("w3", windowStart), filedIn("Project", "launch")), doneAt(inWindow)),
            with(with(createdAt("h1", windowStart), filedIn("Project", "closed")), doneAt(inWindow)),
            with(with(createdAt("w-old", windowStart), filedIn("Folder", "work")), doneAt(windowStart.addSecs(-1))),
            with(with(with(createdAt("w-trashed", windowStart), filedIn("Folder", "work")), doneAt(inWindow)), trashed),
            with(createdAt("w-open", windowStart), filedIn("Folder", "work")),
            with(with(createdAt("typed-wrong", windowStart), filedIn("Project", "work")), doneAt(inWindow)),
            with(createdAt("inbox", windowStart), doneAt(inWindow)),
        });
    });
    queue->read([](Database& db) {
        const std::vector<PlanningContext::PillarShare> shares = PlanningMetrics::pillarDistribution(db, windowStart);
        // Asserted, not just expected, because the lines below index the vector and must not run
        // on a shorter one.
        ASSERT_EQ(shares.size(), 3u);
        EXPECT_EQ(shares[0].name, QStringLiteral("Home"));
        EXPECT_DOUBLE_EQ(shares[0].actual, 25);
        EXPECT_DOUBLE_EQ(shares[0].target, 0);
        EXPECT_EQ(shares[1].name, QStringLiteral("Work"));
        EXPECT_DOUBLE_EQ(shares[1].actual, 75);
        EXPECT_DOUBLE_EQ(shares[1].target, 60);
        EXPECT_EQ(shares[2].name, QStringLiteral("Idle"));
        // A pillar without completions is still listed, with its target, rather than dropped from
        // the result.
        EXPECT_DOUBLE_EQ(shares[2].actual, 0);
        EXPECT_DOUBLE_EQ(shares[2].target, 10);
    });
}

// With no completions the sum of the shares is zero. The share must then be a plain 0: the NaN of
// 0 / 0 would fail the comparison, as NaN equals nothing.
TEST(PlanningMetrics, WithoutCompletionsEveryPillarHasAShareOfNothing)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        Folder work = test::pillar(QStringLiteral("work"), QStringLiteral("Work"), 1);
        work.percentage = 50;
        Records::insert(db, work);
    });
    queue->read([](Database& db) {
        const std::vector<PlanningContext::PillarShare> shares = PlanningMetrics::pillarDistribution(db, windowStart);
        ASSERT_EQ(shares.size(), 1u);
        EXPECT_DOUBLE_EQ(shares[0].actual, 0);
        EXPECT_DOUBLE_EQ(shares[0].target, 50);
    });
}

// The id is made of task, action and n, so n must differ between entries of the same task and
// action.
ActivityLog logged(const QString& taskId, const QString& action, const QDateTime& when, int n)
{
    ActivityLog log;
    log.id = taskId + u'-' + action + u'-' + QString::number(n);
    log.taskId = taskId;
    log.action = action;
    log.timestamp = when;
    return log;
}

// Entries lie one second apart and are numbered from 0. A second call for the same task and action
// would therefore repeat the ids; another action, as with "twice" below, is fine.
void logTimes(Database& db, const char* taskId, const QString& action, int times, const QDateTime& when)
{
    for (int i = 0; i < times; ++i)
        Records::insert(db, logged(QString::fromLatin1(taskId), action, when.addSecs(i), i));
}

// Open tasks placed into a day plan three times or more, the most placed
// first, at most five; other events and finished tasks do not count.
TEST(PlanningMetrics, RecurringUncommittedAreOpenTasksPlacedThreeTimesOrMore)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        const QDateTime when = windowStart;
        // The change is a plain function pointer, so the lambdas in this table must capture
        // nothing.
        const struct {
            const char* id;
            int placed;
            void (*change)(WendrilTask&);
        } tasks[] = {
            {"twice", 2, [](WendrilTask&) {}},
            {"three", 3, [](WendrilTask&) {}},
            {"nine", 9, [](WendrilTask&) {}},
            {"eight", 8, [](WendrilTask&) {}},
            {"seven", 7, [](WendrilTask&) {}},
            {"six", 6, [](WendrilTask&) {}},
            {"five", 5, [](WendrilTask&) {}},
            {"done", 10, [](WendrilTask& t) { t.completed = true; }},
            {"let-go", 10, [](WendrilTask& t) { t.canceled = true; }},
            {"trashed", 10, [](WendrilTask& t) { t.trashedAt = test::utc(2026, 3, 9, 12, 0, 0); }},
        };
        // The done, let-go and trashed tasks are placed 10 times, more than "nine", so any of them
        // let through would head the list instead of hiding behind the limit.
        for (const auto& t : tasks) {
            Records::insert(db, with(createdAt(t.id, when), t.change));
            logTimes(db, t.id, ActivityLog::Action::pinned, t.placed, when);
        }
        // These events would pass the threshold if every action counted: 12 moves here, and 2
        // placements plus 4 removals, so 6, for "twice".
        Records::insert(db, createdAt("moved-often", when));
        logTimes(db, "moved-often", ActivityLog::Action::moved, 12, when);
        logTimes(db, "twice", ActivityLog::Action::unpinned, 4, when);
    });
    queue->read([](Database& db) {
        QStringList rows;
        for (const PlanningContext::PlanCount& c : PlanningMetrics::recurringUncommitted(db))
            rows << c.title + QStringLiteral(" x") + QString::number(c.planCount);
        // Six tasks qualify and five are returned: "three" is the one cut off by the limit.
        EXPECT_EQ(rows, (QStringList{"Task nine x9", "Task eight x8", "Task seven x7", "Task six x6", "Task five x5"}));
    });
    // Finishing the top four makes room under the limit, so "three" now shows, proving that three
    // placements are enough. Only the flag is set, without a completion time, and that alone must
    // take a task off the list.
    queue->write([](Database& db) { db.execute(QStringLiteral("UPDATE task SET completed = 1 WHERE id IN ('nine', 'eight', 'seven', 'six')")); });
    queue->read([](Database& db) {
        QStringList rows;
        for (const PlanningContext::PlanCount& c : PlanningMetrics::recurringUncommitted(db))
            rows << c.title + QStringLiteral(" x") + QString::number(c.planCount);
        EXPECT_EQ(rows, (QStringList{"Task five x5", "Task three x3"})) << "placed twice is not recurring";
    });
}

// The Big 3 adherence reads Big 3 tasks placed at or after the window's
// start, out of the Trash; the active count every open ordinary task,
// Someday included, no note and nothing archived.
TEST(PlanningMetrics, Big3PlacementsAndTheActiveCount)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        // Section 0 is the Big 3 here and 1 is another section. The inner closure copies both
        // values, as it is used after this call has returned.
        const auto placed = [](qint64 section, const QDateTime& when) {
            return [section, when](WendrilTask& t) {
                t.pinnedType = section;
                t.pinnedAt = when;
            };
        };
        // The active count knows no window: "big3-before" is one second too early for the
        // adherence but still one of the 5 active tasks, with "big3-at-start", "big3-later",
        // "other" and "parked".
        insertAll(db, {
            with(createdAt("big3-at-start", windowStart), placed(0, windowStart)),
            with(createdAt("big3-later", windowStart), placed(0, windowStart.addDays(2))),
            with(createdAt("big3-before", windowStart), placed(0, windowStart.addSecs(-1))),
            with(with(createdAt("big3-trashed", windowStart), placed(0, windowStart.addDays(1))), trashed),
            with(createdAt("other", windowStart), placed(1, windowStart.addDays(1))),
            with(createdAt("parked", windowStart), parked),
            with(createdAt("let-go", windowStart), letGo),
            with(createdAt("archived", windowStart), archived),
            with(createdAt("note", windowStart), note),
            with(createdAt("done", windowStart), doneAt(windowStart)),
        });
    });
    queue->read([](Database& db) {
        QStringList big3 = test::ids(PlanningMetrics::big3PlacedSince(db, windowStart));
        // Sorted by id so that the check does not depend on the order in which the rows come back.
        big3.sort();
        EXPECT_EQ(big3, (QStringList{"big3-at-start", "big3-later"}));
        EXPECT_EQ(PlanningMetrics::activeTaskCount(db), 5) << "the three Big 3 rows out of the Trash, Other and Someday";
    });
}

// A section's tasks planned within the day, by their place in the section,
// done ones included, the Trash left out, at most the limit given.
TEST(PlanningMetrics, ASectionsTitlesAreItsDaysTasksInTheirPlaces)
{
    // The day runs from 04:00 to 04:00 and its end belongs to the next one: "second", a second
    // before dayEnd, is in; "tomorrow", exactly at dayEnd, is out.
    const QDateTime dayStart = test::utc(2026, 3, 10, 4, 0, 0);
    const QDateTime dayEnd = dayStart.addDays(1);
    auto queue = test::migratedMemoryDatabase();
    queue->write([&](Database& db) {
        const auto planned = [](qint64 section, const QDateTime& when, double place) {
            return [section, when, place](WendrilTask& t) {
                t.pinnedType = section;
                t.plannedAt = when;
                t.sortIndexPinned = place;
            };
        };
        // Places disagree with times: by time "second" would come last, at 03:59:59 the next
        // morning. The rows that must stay out have place 0, so any that slipped in would stand
        // first.
        insertAll(db, {
            with(createdAt("third", dayStart), planned(0, dayStart.addSecs(3600), 3)),
            with(with(createdAt("first", dayStart), planned(0, dayStart, 1)), doneAt(dayStart)),
            with(createdAt("second", dayStart), planned(0, dayEnd.addSecs(-1), 2)),
            with(createdAt("fourth", dayStart), planned(0, dayStart.addSecs(7200), 4)),
            with(createdAt("tomorrow", dayStart), planned(0, dayEnd, 0)),
            with(createdAt("yesterday", dayStart), planned(0, dayStart.addSecs(-1), 0)),
            with(with(createdAt("trashed", dayStart), planned(0, dayStart, 0)), trashed),
            with(createdAt("evening", dayStart), planned(2, dayStart, 0)),
        });
    });
    queue->read([&](Database& db) {
        // No limit is nullopt. Done tasks get a mark, so the comparison covers the flag as well as
        // the order.
        const auto titles = [&](qint64 section, std::optional<int> limit) {
            QStringList out;
            for (const PlanningContext::TitleDone& t : PlanningMetrics::sectionTitles(db, section, dayStart, dayEnd, limit))
                out << t.title + (t.completed ? QStringLiteral(" [done]") : QString());
            return out;
        };
        EXPECT_EQ(titles(0, std::nullopt),
            (QStringList{"Task first [done]", "Task second", "Task third", "Task fourth"}));
        // The limit cuts after sorting, and a done task uses up one of the places.
        EXPECT_EQ(titles(0, 3), (QStringList{"Task first [done]", "Task second", "Task third"}));
        EXPECT_EQ(titles(2, std::nullopt), QStringList{"Task evening"});
    });
}

// Open tasks whose last activity, or their creation when they have none,
// lies more than fourteen days back: the longest untouched first, at most
// seven, each with its pillar's name (through its project too), else
// "Unassigned". The database's own clock decides, so the times are set
// back from the real now.
TEST(PlanningMetrics, StaleTasksAreTheLongestUntouchedWithTheirPillar)
{
    // Read once and used both to date the rows and to count the days, so the figures agree even
    // when midnight passes during the test.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Calendar calendar{QTimeZone::utc()};
    // Noon of a day some whole days back: whole calendar days before now
    // whatever the hour, and past fourteen days' span from fifteen on.
    const QDateTime noon(now.date(), QTime(12, 0), QTimeZone::utc());
    auto queue = test::migratedMemoryDatabase();
    queue->write([&](Database& db) {
        Records::insert(db, test::pillar(QStringLiteral("work"), QStringLiteral("Work"), 1));
        Project launch = test::project(QStringLiteral("launch"), std::nullopt);
        launch.folderId = QStringLiteral("work");
        Records::insert(db, launch);
        Project loose = test::project(QStringLiteral("loose"), std::nullopt);
        Records::insert(db, loose);
        // No row lies exactly 14 days back: noon of that day is between 13.5 and 14.5 days ago
        // depending on the hour, so the result would change during the day. 13 is always fresh and
        // 15 always stale.
        const auto daysAgo = [&](int days) { return noon.addDays(-days); };
        insertAll(db, {
            with(createdAt("in-pillar", daysAgo(20)), filedIn("Folder", "work")),
            with(createdAt("in-project", daysAgo(30)), filedIn("Project", "launch")),
            with(createdAt("in-loose-project", daysAgo(16)), filedIn("Project", "loose")),
            createdAt("inbox", daysAgo(40)),
            with(createdAt("touched-lately", daysAgo(60)), filedIn("Folder", "work")),
            with(createdAt("touched-long-ago", daysAgo(60)), filedIn("Folder", "work")),
            createdAt("fresh", daysAgo(13)),
            with(createdAt("done", daysAgo(50)), doneAt(daysAgo(49))),
            with(createdAt("let-go", daysAgo(50)), letGo),
            with(createdAt("trashed", daysAgo(50)), trashed),
        });
        Records::insert(db, logged(QStringLiteral("touched-lately"), ActivityLog::Action::moved, daysAgo(3), 0));
        // The newest entry decides: the 58-day-old one and the creation 60 days ago are ignored,
        // which leaves 25 days.
        Records::insert(db, logged(QStringLiteral("touched-long-ago"), ActivityLog::Action::moved, daysAgo(58), 0));
        Records::insert(db, logged(QStringLiteral("touched-long-ago"), ActivityLog::Action::moved, daysAgo(25), 1));
        // Filler 0 is dated 11:50 and filler 5 11:55 on the same day, so sorting by whole days
        // could not order them. With the five older rows there are eleven stale tasks for seven
        // places, which leaves room for fillers 0 and 1. The text behind qPrintable lasts until
        // the statement ends, and createdAt copies it before that.
        for (int i = 0; i < 6; ++i)
            Records::insert(db, createdAt(qPrintable(QStringLiteral("filler-%1").arg(i)), daysAgo(15).addSecs(-60 * (10 - i))));
    });
    queue->read([&](Database& db) {
        QStringList rows;
        for (const PlanningContext::StaleTask& t : PlanningMetrics::staleTasks(db, now, calendar))
            rows << QStringLiteral("%1 %2d %3").arg(t.title).arg(t.daysSinceActivity).arg(t.pillar);
        // Days are calendar days, not spans of 24 hours: at 00:30 the fillers are about 14.5 days
        // old and must still read 15d.
        EXPECT_EQ(rows, (QStringList{"Task inbox 40d Unassigned", "Task in-project 30d Work",
                            "Task touched-long-ago 25d Work", "Task in-pillar 20d Work",
                            "Task in-loose-project 16d Unassigned", "Task filler-0 15d Unassigned",
                            "Task filler-1 15d Unassigned"}));
    });
}

}  // namespace
}  // namespace wendril
