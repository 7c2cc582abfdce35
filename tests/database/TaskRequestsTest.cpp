/*
 * Checks the task list queries against rows in a migrated in-memory database, mostly by the ids
 * that come back. A typical test builds tasks, inserts them, adds follow-ups for those that wait
 * on someone, then fetches a request and compares ids, sorted first where order is not the point.
 * Days are cut in Berlin time and day ranges are half open, so many rows sit exactly on a bound or
 * just beside it. One test holds the indexed Inbox count against a second definition over a grid
 * of rows. The last ones look at SQL text and query plans instead of rows.
 */
#include "database/TaskRequests.h"

#include "coding/Records.h"
#include "database/InboxCount.h"
#include "database/TaskSearch.h"
#include "planning/PastItsDay.h"
#include "planning/PastItsDayRequests.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace wendril {
namespace {

using namespace TaskRequests;

// Days are reckoned in Berlin, so a day's bounds are not UTC midnights.
const Calendar berlin(QTimeZone("Europe/Berlin"));

// Days are those of March 2026. The UTC offset follows the day: one hour before the clock change
// on the 29th, two hours after it.
QDateTime at(int day, int hour, int minute = 0, int second = 0, int millisecond = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second, millisecond), berlin.timeZone());
}

// Tasks tie on their creation time, 1 March 09:00, unless a test changes it. A planned time alone
// makes a task planned; a pinned type as well makes it placed, and 0 is a real pinned type,
// distinct from having none.
WendrilTask task(const QString& id, std::optional<QDateTime> plannedAt = {}, std::optional<qint64> pinnedType = {})
{
    WendrilTask t = test::task(id, QStringLiteral("Task ") + id, at(1, 9));
    t.updatedAt = QDateTime::currentDateTimeUtc();  // never stale
    t.plannedAt = plannedAt;
    t.pinnedType = pinnedType;
    return t;
}

std::vector<std::string> ids(const std::vector<WendrilTask>& tasks)
{
    return test::idStrings(tasks);
}

using Ids = std::vector<std::string>;

// GoogleTest builds a new fixture object for each test, so no rows carry over from one test to the
// next.
class TaskRequestsTest : public ::testing::Test {
protected:
    void insert(const std::vector<WendrilTask>& tasks)
    {
        queue->write([&](Database& db) {
            for (const WendrilTask& t : tasks)
                Records::insert(db, t);
        });
    }
    // The id joins task and state, so follow-ups of one task get different ids as long as their
    // states differ. With the defaults the follow-up is open and not deleted, which is what makes
    // a task wait.
    void waitOn(const QString& taskId, const QString& state = QStringLiteral("open"),
        const SqlValue& deletedAt = nullptr)
    {
        queue->write([&](Database& db) {
            db.execute(QStringLiteral("INSERT INTO follow_up (id, task_id, person_name, follow_up_on, state, "
                                      "created_at, deleted_at) VALUES (?, ?, 'Ann', '2026-03-20', ?, ?, ?)"),
                {QStringLiteral("f-") + taskId + state, taskId, state, RowTimestamp::format(at(1, 9)), deletedAt});
        });
    }
    // Ids keep the order the query gave them, so a test can check the ordering by comparing
    // directly.
    Ids fetch(const TaskRequest& request)
    {
        return queue->read([&](Database& db) { return ids(request.fetchAll(db)); });
    }

    std::unique_ptr<DatabaseQueue> queue = test::migratedMemoryDatabase();
};

TEST_F(TaskRequestsTest, DayBoundsFollowTheCalendarZone)
{
    // The last millisecond of the 10th must still yield the bounds of the 10th.
    const DayBounds bounds = dayBounds(at(10, 23, 59, 59, 999), berlin);
    EXPECT_EQ(bounds.start, at(10, 0));
    EXPECT_EQ(bounds.end, at(11, 0));
    // Berlin's midnight is 23:00 UTC the evening before.
    EXPECT_EQ(bounds.start.toUTC(), QDateTime(QDate(2026, 3, 9), QTime(23, 0), QTimeZone::utc()));
    // Spring forward in Berlin: the day has only 23 hours.
    const DayBounds shortDay = dayBounds(at(29, 12), berlin);
    // Midnight to midnight is 82800 seconds here; adding 86400 to the start would end the day at
    // 01:00 on the 30th.
    EXPECT_EQ(shortDay.start.secsTo(shortDay.end), 23 * 3600);
}

TEST_F(TaskRequestsTest, PinnedDayHoldsOrdinaryTasksPlacedInsideTheHalfOpenDay)
{
    // The note, the type 3 task and the trashed one are placed at noon like a fitting row and
    // differ from it in one point each, so a lost filter shows up as an extra id.
    WendrilTask note = task(QStringLiteral("note"), at(10, 12), 0);
    note.taskType = 0;
    WendrilTask anotherType = task(QStringLiteral("anotherType"), at(10, 12), 0);
    anotherType.taskType = 3;
    WendrilTask trashed = task(QStringLiteral("trashed"), at(10, 12), 0);
    trashed.trashedAt = at(10, 13);
    WendrilTask done = task(QStringLiteral("done"), at(10, 12), 1);
    done.completed = true;
    insert({task(QStringLiteral("start"), at(10, 0), 0), task(QStringLiteral("lastMs"), at(10, 23, 59, 59, 999), 2),
        task(QStringLiteral("nextMidnight"), at(11, 0), 0), task(QStringLiteral("before"), at(9, 23, 59, 59, 999), 0),
        task(QStringLiteral("unplaced"), at(10, 12)), note, anotherType, trashed, done});

    const DayBounds day = dayBounds(at(10, 8), berlin);
    // "lastMs" is in and "nextMidnight", one millisecond later, is out. "unplaced" is planned for
    // the day but has no pinned type. A finished task stays on its day.
    Ids pinned = fetch(pinnedDayRequest(day.start, day.end));
    std::sort(pinned.begin(), pinned.end());
    EXPECT_EQ(pinned, (Ids{"done", "lastMs", "start"}));

    // The badge covers the same range without finished tasks, so "done" drops out and two remain;
    // the SQL count must agree with the list.
    Ids badge = fetch(todayBadgeRequest(day.start, day.end));
    std::sort(badge.begin(), badge.end());
    EXPECT_EQ(badge, (Ids{"lastMs", "start"}));
    EXPECT_EQ(queue->read([&](Database& db) { return todayBadgeRequest(day.start, day.end).fetchCount(db); }), 2);
}

// The ids work against the order on purpose: "z" leads the tie at sort index 2 by its older
// creation time although its id comes last, while "x" and "y" share index and creation time and
// fall back to the id.
TEST_F(TaskRequestsTest, PinnedDayOrderPutsMissingSortIndexFirstThenCreationThenId)
{
    WendrilTask second = task(QStringLiteral("b"), at(10, 9), 1);
    second.sortIndexPinned = 1;
    WendrilTask tiedOlder = task(QStringLiteral("z"), at(10, 9), 1);
    tiedOlder.sortIndexPinned = 2;
    WendrilTask tiedNewerB = task(QStringLiteral("y"), at(10, 9), 1);
    tiedNewerB.sortIndexPinned = 2;
    tiedNewerB.createdAt = at(2, 9);
    WendrilTask tiedNewerA = tiedNewerB;
    tiedNewerA.id = QStringLiteral("x");
    insert({second, tiedOlder, tiedNewerB, tiedNewerA, task(QStringLiteral("none"), at(10, 9), 1)});

    EXPECT_EQ(fetch(pinnedDayRequest(at(10, 0), at(11, 0))), (Ids{"none", "b", "z", "x", "y"}));
}

TEST_F(TaskRequestsTest, CandidatesOfADay)
{
    // The day is 10 March in Berlin; the due window opens at 3 March 00:00.
    auto due = [](WendrilTask t, const QDateTime& dueAt) {
        t.dueAt = dueAt;
        return t;
    };
    WendrilTask note = task(QStringLiteral("note"), at(10, 12));
    note.taskType = 0;
    WendrilTask someday = task(QStringLiteral("someday"), at(10, 12));
    someday.someday = true;
    insert({
        task(QStringLiteral("plannedHere"), at(10, 12)),
        task(QStringLiteral("plannedAtEnd"), at(11, 0)),
        task(QStringLiteral("placedHere"), at(10, 12), 0),
        due(task(QStringLiteral("dueToday")), at(10, 18)),
        due(task(QStringLiteral("placedHereAndDue"), at(10, 12), 1), at(10, 18)),
        due(task(QStringLiteral("placedTomorrowDueToday"), at(11, 12), 1), at(10, 8)),
        due(task(QStringLiteral("dueAtWindowStart")), at(3, 0)),
        due(task(QStringLiteral("dueBeforeWindow")), at(2, 23, 59, 59)),
        due(task(QStringLiteral("dueLastSecond")), at(10, 23, 59, 59)),
        due(task(QStringLiteral("dueTomorrow")), at(11, 0)),
        task(QStringLiteral("waiting"), at(10, 13)),
        task(QStringLiteral("waitingDone"), at(10, 14)),
        note,
        someday,
    });
    // Both tasks are planned on the day. The open follow-up takes the first out of the candidates;
    // the finished one leaves the second in.
    waitOn(QStringLiteral("waiting"));
    waitOn(QStringLiteral("waitingDone"), QStringLiteral("done"));

    // Due tasks come first by due time: 3 March, then 08:00, 18:00 and 23:59:59 on the 10th. Tasks
    // planned for the day follow by planned time. "dueBeforeWindow" misses the window by one
    // second. A task placed on another day is still offered when due, but "placedHereAndDue" is
    // not, being on this day already.
    EXPECT_EQ(fetch(candidatesRequest(at(10, 0), at(11, 0), true, berlin)),
        (Ids{"dueAtWindowStart", "placedTomorrowDueToday", "dueToday", "dueLastSecond", "plannedHere",
            "waitingDone"}));
    // Without due tasks the four rows that came in by their due date fall away. On the 11th,
    // "plannedAtEnd" appears because the 10th excludes its own end, and "placedTomorrowDueToday"
    // stays out because it is placed there.
    EXPECT_EQ(fetch(candidatesRequest(at(10, 0), at(11, 0), false, berlin)), (Ids{"plannedHere", "waitingDone"}));
    // A task placed on a day is never a candidate of that same day.
    EXPECT_EQ(fetch(candidatesRequest(at(11, 0), at(12, 0), false, berlin)), (Ids{"plannedAtEnd"}));
}

TEST_F(TaskRequestsTest, DueWindowStartsSevenCalendarDaysBeforeTheDayAcrossAClockChange)
{
    // Berlin moves its clocks on 29 March: seven calendar days are not 7 × 24 hours.
    EXPECT_EQ(dueWindowStart(at(31, 0), berlin), at(24, 0));
    // The time of day plays no part: 15:00 gives the same midnight. Taking 7 × 24 hours off
    // midnight of the 31st would land at 23:00 on the 23rd, because this week is one hour short.
    EXPECT_EQ(dueWindowStart(at(31, 15), berlin), at(24, 0));
    EXPECT_EQ(at(24, 0).secsTo(at(31, 0)), 7 * 86400 - 3600);
}

TEST_F(TaskRequestsTest, WaitingFiltersKeepPlacedTasksInUpcoming)
{
    WendrilTask note = task(QStringLiteral("note"), at(12, 9));
    note.taskType = 0;
    WendrilTask archived = task(QStringLiteral("archived"), at(12, 10));
    archived.archived = true;
    insert({task(QStringLiteral("placedWaiting"), at(12, 8), 1), task(QStringLiteral("unplacedWaiting"), at(12, 7)),
        task(QStringLiteral("deletedFollowUp"), at(12, 11)), task(QStringLiteral("past"), at(9, 12)), note,
        archived});
    waitOn(QStringLiteral("placedWaiting"));
    waitOn(QStringLiteral("unplacedWaiting"));
    waitOn(QStringLiteral("deletedFollowUp"), QStringLiteral("open"), RowTimestamp::format(at(1, 10)));

    // Rows come by planned time on the 12th: 08:00, 10:00, 11:00. The waiting task planned for
    // 07:00 is missing because it is not placed. Archived tasks stay in this list, notes do not,
    // and a deleted follow-up holds nothing back.
    EXPECT_EQ(fetch(upcomingRequest(at(10, 0))), (Ids{"placedWaiting", "archived", "deletedFollowUp"}));

    // The backlog draws its lines differently: the note and the past task are in, the archived one
    // is out, and so are both tasks that still wait.
    Ids backlog = fetch(planBacklogRequest());
    std::sort(backlog.begin(), backlog.end());
    EXPECT_EQ(backlog, (Ids{"deletedFollowUp", "note", "past"}));
}

TEST_F(TaskRequestsTest, InboxListsUnplannedNewestFirstThenPlannedAndKeepsTodaysFinishedTasks)
{
    // The folder named Inbox is marked deleted, yet a task filed in it must still be listed in the
    // Inbox. Filing under "work" takes a task out.
    queue->write([&](Database& db) {
        db.execute(QStringLiteral("INSERT INTO folder (id, name, created_at, deleted_at) VALUES "
                                  "('deleted-inbox', 'Inbox', ?, ?), ('work', 'Work', ?, NULL)"),
            {RowTimestamp::format(at(1, 9)), RowTimestamp::format(at(2, 9)), RowTimestamp::format(at(1, 9))});
    });
    auto filed = [](WendrilTask t, const QString& parentId) {
        t.parentableId = parentId;
        t.parentableType = QStringLiteral("Folder");
        return t;
    };
    WendrilTask older = task(QStringLiteral("older"));
    WendrilTask newer = filed(task(QStringLiteral("newer")), QStringLiteral("deleted-inbox"));
    newer.createdAt = at(5, 9);
    WendrilTask emptyParent = task(QStringLiteral("emptyParent"));
    emptyParent.parentableId = QString();
    emptyParent.createdAt = at(3, 9);
    WendrilTask doneToday = task(QStringLiteral("doneToday"));
    doneToday.completed = true;
    doneToday.completedAt = at(10, 9);
    doneToday.createdAt = at(2, 9);
    WendrilTask stale = task(QStringLiteral("stale"));
    // Staleness runs on the database's own clock: untouched since 2020.
    stale.createdAt = QDateTime(QDate(2020, 1, 1), QTime(9, 0), QTimeZone::utc());
    // Without an update time, the creation in 2020 is the last touch this row has.
    stale.updatedAt.reset();
    insert({older, newer, emptyParent, doneToday, stale, task(QStringLiteral("plannedLate"), at(20, 9)),
        task(QStringLiteral("plannedEarly"), at(12, 9)), task(QStringLiteral("placed"), at(12, 9), 1),
        filed(task(QStringLiteral("work")), QStringLiteral("work")), task(QStringLiteral("waiting"))});
    waitOn(QStringLiteral("waiting"));

    // Unplanned tasks run by creation from 5 March down to 2020, then planned ones by date, the
    // 12th before the 20th. The stale task is still listed; it is the count below that leaves it
    // out.
    EXPECT_EQ(fetch(inboxRequest(at(10, 0))),
        (Ids{"newer", "emptyParent", "doneToday", "older", "stale", "plannedEarly", "plannedLate"}));
    // With today starting on the 11th, a completion on the 10th is no longer today's, so
    // "doneToday" leaves the list.
    EXPECT_EQ(fetch(inboxRequest(at(11, 0))),
        (Ids{"newer", "emptyParent", "older", "stale", "plannedEarly", "plannedLate"}));
    // The count is narrower than the list: planned, finished and stale tasks do not add to it.
    EXPECT_EQ(fetch(inboxActiveCountRequest(at(10, 0))), (Ids{"newer", "emptyParent", "older"}));
    EXPECT_EQ(queue->read([&](Database& db) { return inboxActiveCountRequest(at(10, 0)).fetchCount(db); }), 3);

    // Given a moment, staleness goes by it instead.
    const QDateTime early2020(QDate(2020, 1, 20), QTime(9, 0), QTimeZone::utc());
    // On 20 January 2020 the old row was 19 days old and counts. Sixty-one days ahead, even rows
    // touched just now are stale; raising staleAfterDays to 90, say, would break that second
    // check.
    EXPECT_EQ(fetch(inboxActiveCountRequest(at(10, 0), early2020)), (Ids{"newer", "emptyParent", "older", "stale"}));
    EXPECT_EQ(fetch(inboxActiveCountRequest(at(10, 0), QDateTime::currentDateTimeUtc().addDays(61))), Ids{});
}

// The Inbox count as it was first written: every Inbox row, narrowed to open
// unplanned ones, minus the ids whose last activity is older than the cutoff.
TaskRequest inboxCountByStaleIds(const QDateTime& todayStart, const std::optional<QDateTime>& now)
{
    // Without a moment the query text reads the database's clock and needs no arguments.
    TaskPredicate stale = now ? TaskStaleness::staleIdsSQL(*now) : TaskPredicate{TaskStaleness::staleIdsSQL(), {}};
    // Wrapping changes the text alone, so the arguments still match their placeholders. NOT IN is
    // true for no row once its list holds a NULL, so the inner query has to yield real ids.
    stale.sql = QStringLiteral("id NOT IN (") + stale.sql + QStringLiteral(")");
    // The Inbox list also holds planned tasks and today's finished ones, hence the narrowing
    // filters on top of it.
    return inboxRequest(todayStart)
        .filtered(QStringLiteral("planned_at IS NULL"))
        .filtered(QStringLiteral("completed = 0"))
        .filtered(QStringLiteral("canceled = 0"))
        .filtered(stale);
}

// Every combination of state, plan, home and last touch, counted by the
// indexed query and by the stale-id definition: the same rows for a given
// moment and for the database's clock, cutoffs exactly on a row included.
TEST_F(TaskRequestsTest, InboxCountMatchesTheStaleIdDefinitionOverEveryKindOfRow)
{
    // Lying a day behind the real clock, this moment has a different cutoff from the database's: a
    // row exactly on it counts for `now` but is about a day too old by the database clock.
    const QDateTime now = QDateTime::currentDateTimeUtc().addDays(-1);
    const QDateTime cutoff = now.addDays(-TaskStaleness::staleAfterDays);
    // Thirty days before the cutoff, a column with this value cannot keep a row fresh, so
    // freshness has to come from another one.
    const QString old = RowTimestamp::format(cutoff.addDays(-30));
    const auto stamp = [](const QDateTime& moment) { return SqlValue(RowTimestamp::format(moment)); };
    queue->write([&](Database& db) {
        db.execute(QStringLiteral("INSERT INTO folder (id, name, created_at) VALUES ('inbox', 'Inbox', ?), "
                                  "('work', 'Work', ?)"),
            {old, old});
    });

    // The latest of creation, edit and activity decides. In "active", one entry lies 90 days
    // before the cutoff and one 3 days before `now`, and the newer one keeps the task fresh.
    struct Touch {
        const char* name;
        SqlValue createdAt;
        SqlValue updatedAt;
        std::vector<SqlValue> activity;  // of this task
    };
    const std::vector<Touch> touches = {
        {"created", stamp(now.addDays(-1)), nullptr, {}},
        {"createdAtCutoff", stamp(cutoff), nullptr, {}},
        {"edited", old, stamp(now.addDays(-2)), {}},
        {"editedBeforeCutoff", old, stamp(cutoff.addMSecs(-1)), {}},
        {"active", old, old, {stamp(cutoff.addDays(-90)), stamp(now.addDays(-3))}},
        {"activeAtCutoff", old, nullptr, {stamp(cutoff)}},
        {"activeBeforeCutoff", old, old, {stamp(cutoff.addMSecs(-1))}},
        {"editedAndActive", old, stamp(now.addDays(-2)), {stamp(now.addDays(-4)), stamp(now.addDays(-5))}},
        {"untouched", old, nullptr, {}},
    };
    struct Kind {
        const char* name;
        const char* columns;  // set after the insert
    };
    // The year 9999 puts a finish after any start of today used here, so "doneToday" has to be
    // dropped for being completed, not for its date. The two waiting kinds set no columns;
    // follow-ups added further down tell them apart.
    const std::vector<Kind> kinds = {
        {"open", ""},
        {"doneToday", "completed = 1, completed_at = '9999-01-01'"},
        {"done", "completed = 1"},
        {"canceled", "canceled = 1, canceled_at = '9999-01-01'"},
        {"trashed", "trashed_at = created_at"},
        {"someday", "someday = 1"},
        {"archived", "archived = 1"},
        {"planned", "planned_at = created_at"},
        {"placed", "pinned_type = 1"},
        {"waiting", ""},
        {"waitingDeleted", ""},
    };
    // The parent's type counts as well as its id: a project whose id equals the Inbox folder's is
    // not the Inbox.
    const std::vector<std::pair<const char*, std::pair<SqlValue, SqlValue>>> homes = {
        {"none", {nullptr, nullptr}},
        {"empty", {QStringLiteral(""), QStringLiteral("Folder")}},
        {"inboxFolder", {QStringLiteral("inbox"), QStringLiteral("Folder")}},
        {"otherFolder", {QStringLiteral("work"), QStringLiteral("Folder")}},
        {"projectNamedLikeTheInbox", {QStringLiteral("inbox"), QStringLiteral("Project")}},
    };
    queue->write([&](Database& db) {
        // The grid gives 9 touches × 11 kinds × 5 homes = 495 tasks.
        for (const Touch& touch : touches) {
            for (const Kind& kind : kinds) {
                for (const auto& [homeName, home] : homes) {
                    // The follow-ups and the expected list below spell these ids out again, so the
                    // order kind, touch, home has to stay the same in all of them.
                    const QString id = QStringLiteral("%1-%2-%3").arg(kind.name, touch.name, homeName);
                    db.execute(QStringLiteral("INSERT INTO task (id, title, created_at, updated_at, parentable_id, "
                                              "parentable_type) VALUES (?, 'x', ?, ?, ?, ?)"),
                        {id, touch.createdAt, touch.updatedAt, home.first, home.second});
                    // An empty column text would leave an UPDATE with nothing to set, which is a
                    // syntax error. The text is spliced in because SQL cannot bind column names.
                    if (*kind.columns)
                        db.execute(QStringLiteral("UPDATE task SET %1 WHERE id = ?").arg(QLatin1String(kind.columns)),
                            {id});
                    // Random ids keep the two entries of one task apart.
                    for (const SqlValue& at : touch.activity)
                        db.execute(QStringLiteral("INSERT INTO activity_log (id, task_id, action, timestamp) "
                                                  "VALUES (lower(hex(randomblob(8))), ?, 'updated', ?)"),
                            {id, at});
                }
            }
        }
        // Recent activity of a task that is gone, and of one outside the Inbox.
        db.execute(QStringLiteral("INSERT INTO activity_log (id, task_id, action, timestamp) VALUES "
                                  "('gone', 'deleted-task', 'updated', ?), ('elsewhere', 'done-untouched-none', "
                                  "'updated', ?)"),
            {stamp(now), stamp(now)});
    });
    // waitOn opens a write of its own, so this runs after the block above has ended. Tasks whose
    // follow-up is deleted must count just like open ones.
    for (const auto& [homeName, home] : homes) {
        for (const Touch& touch : touches) {
            Q_UNUSED(home);
            waitOn(QStringLiteral("waiting-%1-%2").arg(touch.name, homeName));
            waitOn(QStringLiteral("waitingDeleted-%1-%2").arg(touch.name, homeName), QStringLiteral("open"),
                RowTimestamp::format(now));
        }
    }

    // The two definitions need not agree on order, so they are compared as sorted ids.
    const auto sorted = [&](const TaskRequest& request) {
        Ids found = fetch(request);
        std::sort(found.begin(), found.end());
        return found;
    };
    const QDateTime todayStart = now.addSecs(-3600);
    // One millisecond later the cutoff has passed the rows lying exactly on it, and both
    // "AtCutoff" touches drop out. A year on, all rows are stale and both sides must come out
    // empty.
    const std::vector<std::pair<const char*, std::optional<QDateTime>>> moments = {
        {"given moment", now},
        {"a millisecond later", now.addMSecs(1)},
        {"database clock", std::nullopt},
        {"long after", now.addYears(1)},
    };
    for (const auto& [name, moment] : moments) {
        const Ids expected = sorted(inboxCountByStaleIds(todayStart, moment));
        EXPECT_EQ(sorted(inboxActiveCountRequest(todayStart, moment)), expected) << name;
        EXPECT_EQ(queue->read([&](Database& db) { return inboxActiveCountRequest(todayStart, moment).fetchCount(db); }),
            qint64(expected.size()))
            << name;
        // This count takes a definite moment, so the database clock case is left out. The object
        // is created anew for each moment, so nothing it holds can carry over from the one before.
        if (moment) {
            // The sidebar's count, read in parts.
            InboxCount inbox;
            EXPECT_EQ(queue->read([&](Database& db) { return inbox.fetch(db, *moment); }), qint64(expected.size()))
                << name;
        }
    }
    // The fixture reaches both sides of the cutoff.
    EXPECT_EQ(sorted(inboxCountByStaleIds(todayStart, now)),
        (Ids{"open-active-empty", "open-active-inboxFolder", "open-active-none", "open-activeAtCutoff-empty",
            "open-activeAtCutoff-inboxFolder", "open-activeAtCutoff-none", "open-created-empty",
            "open-created-inboxFolder", "open-created-none", "open-createdAtCutoff-empty",
            "open-createdAtCutoff-inboxFolder", "open-createdAtCutoff-none", "open-edited-empty",
            "open-edited-inboxFolder", "open-edited-none", "open-editedAndActive-empty",
            "open-editedAndActive-inboxFolder", "open-editedAndActive-none", "waitingDeleted-active-empty",
            "waitingDeleted-active-inboxFolder", "waitingDeleted-active-none", "waitingDeleted-activeAtCutoff-empty",
            "waitingDeleted-activeAtCutoff-inboxFolder", "waitingDeleted-activeAtCutoff-none",
            "waitingDeleted-created-empty", "waitingDeleted-created-inboxFolder", "waitingDeleted-created-none",
            "waitingDeleted-createdAtCutoff-empty", "waitingDeleted-createdAtCutoff-inboxFolder",
            "waitingDeleted-createdAtCutoff-none", "waitingDeleted-edited-empty", "waitingDeleted-edited-inboxFolder",
            "waitingDeleted-edited-none", "waitingDeleted-editedAndActive-empty",
            "waitingDeleted-editedAndActive-inboxFolder", "waitingDeleted-editedAndActive-none"}));
}

TEST_F(TaskRequestsTest, HomelessTasksGoToThePushedInboxPillarElseThePushedProject)
{
    auto resolve = [&] { return queue->read([](Database& db) { return resolveInboxParentable(db); }); };
    // Each statement passed in must hold exactly one placeholder, which receives created_at.
    auto run = [&](const char* sql) {
        queue->write([&](Database& db) {
            db.execute(QString::fromLatin1(sql), {RowTimestamp::format(at(1, 9))});
        });
    };
    // With neither a folder nor a project there is no home to give, and the result is empty
    // instead of a made-up id.
    EXPECT_EQ(resolve(), std::nullopt);

    // The project needs no special name to serve as the fallback. It wins here because the Inbox
    // folder, despite its lower sort index of 0, still has is_new = 1.
    run("INSERT INTO project (id, name, created_at, sort_index, is_new) VALUES ('p', 'Any', ?, 5, 0)");
    run("INSERT INTO folder (id, name, created_at, sort_index, is_new) VALUES ('unpushed', 'Inbox', ?, 0, 1)");
    EXPECT_EQ(resolve(), (InboxParentable{QStringLiteral("p"), QStringLiteral("Project")}));

    // "second" goes in before "first", so insertion order cannot explain the result: the lower
    // sort index does. A pushed Inbox folder also comes ahead of the project.
    run("INSERT INTO folder (id, name, created_at, sort_index, is_new) VALUES ('second', 'Inbox', ?, 2, 0)");
    run("INSERT INTO folder (id, name, created_at, sort_index, is_new) VALUES ('first', 'Inbox', ?, 1, 0)");
    EXPECT_EQ(resolve(), (InboxParentable{QStringLiteral("first"), QStringLiteral("Folder")}));

    // A missing sort index beats 1, since SQLite sorts NULL first in ascending order.
    run("INSERT INTO folder (id, name, created_at, sort_index, is_new) VALUES ('unsorted', 'Inbox', ?, NULL, 0)");
    EXPECT_EQ(resolve(), (InboxParentable{QStringLiteral("unsorted"), QStringLiteral("Folder")}));
}

// The tasks planned within a span (the day picker's density), half open
// and out of the Trash, planned in any section or none; the tasks of given
// ids; and the count of tasks one app brought in.
TEST_F(TaskRequestsTest, PlannedInASpanOfIdsAndImportedFromAnApp)
{
    WendrilTask trashed = task(QStringLiteral("trashed"), at(11, 9));
    trashed.trashedAt = at(11, 10);
    WendrilTask fromThings = task(QStringLiteral("things"), at(14, 9));
    fromThings.integrationType = QStringLiteral("things");
    WendrilTask fromTodoist = task(QStringLiteral("todoist"));
    fromTodoist.integrationType = QStringLiteral("todoist");
    // "last-instant" and "at-end" lie one millisecond apart on either side of the excluded end.
    // The span from the 10th to the 13th covers several days, and "placed" shows that a pinned
    // type does not shut a task out.
    insert({task(QStringLiteral("at-start"), at(10, 0)), task(QStringLiteral("placed"), at(12, 18), 2),
        task(QStringLiteral("last-instant"), at(12, 23, 59, 59, 999)), task(QStringLiteral("at-end"), at(13, 0)),
        task(QStringLiteral("before"), at(9, 23, 59, 59, 999)), task(QStringLiteral("unplanned")), trashed, fromThings,
        fromTodoist});

    Ids planned = fetch(plannedBetweenRequest(at(10, 0), at(13, 0)));
    std::sort(planned.begin(), planned.end());
    EXPECT_EQ(planned, (Ids{"at-start", "last-instant", "placed"}));

    // Lookup by id does not filter the Trash and passes over an id that has no row. An empty list
    // of ids gives an empty result.
    queue->read([](Database& db) {
        Ids found = ids(tasksWithIds(db, {QStringLiteral("placed"), QStringLiteral("trashed"), QStringLiteral("none")}));
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, (Ids{"placed", "trashed"}));
        EXPECT_TRUE(tasksWithIds(db, {}).empty());
        EXPECT_EQ(importedTaskCount(db, QStringLiteral("things")), 1);
        EXPECT_EQ(importedTaskCount(db, QStringLiteral("linear")), 0);
    });
}

TEST(TaskRequestFragments, ExactTexts)
{
    // The text is compared character by character, line break included, so even a harmless
    // rewording of the fragment has to be repeated here.
    EXPECT_EQ(excludingWaitingSQL(),
        QStringLiteral("id NOT IN (SELECT task_id FROM follow_up\nWHERE state = 'open' AND deleted_at IS NULL)"));
    // A task with any pinned type passes even while it waits; the follow-up test applies just to
    // unplaced ones.
    EXPECT_EQ(excludingUnplacedWaitingSQL(), QStringLiteral("(pinned_type IS NOT NULL OR ") + excludingWaitingSQL()
                                                 + QStringLiteral(")"));
}

// The day pages', the sidebar's and the start's queries find their rows
// through indexes: with years of history a scan of every task is what a user
// would feel. Not even an index of the task table is walked whole.
TEST(TaskRequestPlans, DayPageAndSidebarQueriesNeverScanTheTaskTable)
{
    auto queue = test::migratedMemoryDatabase();
    const DayBounds day = dayBounds(at(5, 12), berlin);
    // The two windows cover both forms of the query, with no closed day and with 4 March as the
    // closed day.
    const PastItsDay::Window pastWindow = PastItsDay::window(at(5, 12), std::nullopt, PastItsDay::recentDays, berlin);
    const PastItsDay::Window closedWindow =
        PastItsDay::window(at(5, 12), QStringLiteral("2026-03-04"), PastItsDay::recentDays, berlin);
    const auto select = [](const TaskRequest& request) {
        return std::make_pair(QStringLiteral("SELECT * FROM task ") + request.tail(), request.allArguments());
    };
    // A count needs no order, and the ordering's arguments have to go with its text, or the bound
    // values would outnumber the placeholders.
    const auto count = [](const TaskRequest& request) {
        TaskRequest unordered = request;
        unordered.ordering.clear();
        unordered.orderingArguments.clear();
        return std::make_pair(QStringLiteral("SELECT COUNT(*) FROM task ") + unordered.tail(), unordered.arguments);
    };
    // A new query of these pages is guarded once it is listed here with its full text and
    // arguments.
    const std::vector<std::pair<const char*, std::pair<QString, Arguments>>> queries = {
        {"candidates", select(candidatesRequest(day.start, day.end, false, berlin))},
        {"candidates with due", select(candidatesRequest(day.start, day.end, true, berlin))},
        {"placed on the day", select(pinnedDayRequest(day.start, day.end))},
        {"today badge", count(todayBadgeRequest(day.start, day.end))},
        {"inbox count", count(inboxActiveCountRequest(day.start, at(5, 12)))},
        {"inbox count by the database clock", count(inboxActiveCountRequest(day.start))},
        {"trash count", {QStringLiteral("SELECT count(*) FROM task WHERE trashed_at IS NOT NULL"), {}}},
        {"past its day", select(pastItsDayRequest(pastWindow))},
        {"past its day after a closed day", select(pastItsDayRequest(closedWindow))},
        {"carried from a recent day", select(openPastDated(pastWindow))},
    };
    // This matches "SCAN task", the alias in "SCAN t", and "SCAN task USING INDEX x", which walks
    // a whole index. "SEARCH task USING INDEX x" and scans of other tables pass.
    const QRegularExpression tableScan(QStringLiteral("^SCAN (task|t)( |$)"));
    queue->read([&](Database& db) {
        for (const auto& [name, query] : queries) {
            // EXPLAIN QUERY PLAN reports the chosen steps without running the query, so the
            // database needs no tasks in it. Each step is one row, with its text in the detail
            // column.
            for (const Row& row : db.fetchAll(QStringLiteral("EXPLAIN QUERY PLAN ") + query.first, query.second)) {
                const QString step = row.get<QString>(QStringLiteral("detail"));
                EXPECT_FALSE(tableScan.match(step).hasMatch())
                    << name << ": " << step.toStdString();
            }
        }
    });
}

}  // namespace
}  // namespace wendril
