/*
 * Checks the follow-up queries on a migrated in-memory database. A test that needs rows saves the
 * tasks first and then the follow-ups that name them, and queries through the same handle inside
 * the write block. The builders fill in what a test leaves unsaid, while the day, the creation
 * minute and the state are the values the queries sort and filter by. Results are compared as id
 * lists where the order counts, and as a set for the waiting task ids.
 */
#include "database/FollowUpQueries.h"

#include "coding/Records.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

WendrilTask task(const QString& id)
{
    return test::task(id, QStringLiteral("Task ") + id);
}

// The minute goes into createdAt alone, so follow-ups on one day can still be put in order:
// minutes 1 and 2 give 10:01 and 10:02.
FollowUp followUp(const QString& id, const QString& taskId, const QString& day, int createdMinute = 0,
    FollowUpState state = FollowUpState::Open)
{
    FollowUp f;
    f.id = id;
    f.taskId = taskId;
    f.personName = QStringLiteral("Person ") + id;
    f.followUpOn = day;
    f.state = state;
    f.createdAt = test::utc(2026, 3, 1, 10, createdMinute, 0);
    return f;
}

// Keeps the order of the rows, so comparing with a list checks the sort as well as the choice of
// rows.
QStringList ids(const std::vector<FollowUp>& followUps)
{
    QStringList out;
    for (const FollowUp& f : followUps)
        out << f.id;
    return out;
}

TEST(FollowUpQueries, EmptyTableGivesEmptyResults)
{
    auto queue = test::migratedMemoryDatabase();
    queue->read([](Database& db) {
        EXPECT_FALSE(FollowUpQueries::open(db, "t"));
        EXPECT_TRUE(FollowUpQueries::openByTaskId(db).isEmpty());
        EXPECT_TRUE(FollowUpQueries::waitingTaskIds(db).isEmpty());
        EXPECT_TRUE(FollowUpQueries::dueRows(db, "2026-03-10").empty());
        EXPECT_TRUE(FollowUpQueries::waitingEntries(db).empty());
        EXPECT_TRUE(FollowUpQueries::personHistory(db, 8).isEmpty());
    });
}

TEST(FollowUpQueries, OpenPicksTheLatestDayThenTheLastCreated)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        Records::save(db, task("a"));
        Records::save(db, task("b"));
        // The later day was created first (10:00 against 10:05), so a query that sorted by
        // creation before the day would answer "a1".
        Records::save(db, followUp("a9", "a", "2026-03-09", 0));
        Records::save(db, followUp("a1", "a", "2026-03-01", 5));
        // Both fall on 4 March, so the creation time decides and 10:02 wins.
        Records::save(db, followUp("b-early", "b", "2026-03-04", 1));
        Records::save(db, followUp("b-late", "b", "2026-03-04", 2));
        EXPECT_EQ(FollowUpQueries::open(db, "a")->id, "a9");
        EXPECT_EQ(FollowUpQueries::open(db, "b")->id, "b-late");
        const QHash<QString, FollowUp> byTask = FollowUpQueries::openByTaskId(db);
        EXPECT_EQ(byTask.size(), 2);
        EXPECT_EQ(byTask.value("a").id, "a9");
        EXPECT_EQ(byTask.value("b").id, "b-late");
    });
}

// Which tasks count: finished, let go, archived and trashed tasks leave the
// due and waiting lists but still count as waiting; Someday tasks and notes
// stay; tombstones and closed follow-ups are nowhere.
TEST(FollowUpQueries, DueAndWaitingListsKeepOnlyOpenFollowUpsOfLiveTasks)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        WendrilTask completed = task("completed");
        completed.completed = true;
        WendrilTask canceled = task("canceled");
        canceled.canceled = true;
        WendrilTask archived = task("archived");
        archived.archived = true;
        WendrilTask trashed = task("trashed");
        trashed.trashedAt = test::utc(2026, 3, 2, 0, 0, 0);
        WendrilTask someday = task("someday");
        someday.someday = true;
        WendrilTask note = task("note");
        note.taskType = 0;
        for (const WendrilTask& t : {completed, canceled, archived, trashed, someday, note, task("plain"), task("gone"),
                 task("done")})
            Records::save(db, t);

        // These are due well before the day asked for below, so only the state of their task can
        // keep them out of the due list.
        for (const char* t : {"completed", "canceled", "archived", "trashed"})
            Records::save(db, followUp(QString(t), t, "2026-03-01"));
        // Falls exactly on the day asked for: the due day itself is included.
        Records::save(db, followUp("someday", "someday", "2026-03-05"));
        Records::save(db, followUp("note", "note", "2026-03-02"));
        Records::save(db, followUp("plain", "plain", "2026-03-06"));  // one day after the due day
        // Its task is live and its state is open; deletedAt alone has to hide it.
        FollowUp tombstone = followUp("gone", "gone", "2026-03-01");
        tombstone.deletedAt = test::utc(2026, 3, 2, 0, 0, 0);
        Records::save(db, tombstone);
        Records::save(db, followUp("done", "done", "2026-03-01", 0, FollowUpState::Done));

        // The earliest day comes first here: 2 March, then 5 March.
        EXPECT_EQ(ids(FollowUpQueries::dueRows(db, "2026-03-05")), QStringList({"note", "someday"}));
        QStringList waiting;
        for (const WaitingEntry& entry : FollowUpQueries::waitingEntries(db)) {
            waiting << entry.followUp.id;
            EXPECT_EQ(entry.taskTitle, "Task " + entry.followUp.taskId);
            EXPECT_EQ(entry.task->id, entry.followUp.taskId);
        }
        // Waiting entries have no due day limit, so "plain" appears, and they run the other way:
        // 6, 5, then 2 March.
        EXPECT_EQ(waiting, QStringList({"plain", "someday", "note"}));
        EXPECT_EQ(FollowUpQueries::waitingTaskIds(db),
            QSet<QString>({"completed", "canceled", "archived", "trashed", "someday", "note", "plain"}));
    });
}

TEST(FollowUpQueries, PersonHistoryCountsClosedFollowUpsButNoTombstones)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        Records::save(db, task("t"));
        FollowUp done = followUp("1", "t", "2026-03-01", 1, FollowUpState::Done);
        done.personName = "Ann";
        FollowUp cancelled = followUp("2", "t", "2026-03-01", 2, FollowUpState::Cancelled);
        cancelled.personName = "Bob";
        // Created after Bob's follow-up, so "Cy" would show up in the history if tombstones
        // counted.
        FollowUp tombstone = followUp("3", "t", "2026-03-01", 3);
        tombstone.personName = "Cy";
        tombstone.deletedAt = test::utc(2026, 3, 2, 0, 0, 0);
        FollowUp open = followUp("4", "t", "2026-03-01", 4);
        // Differs from "Ann" in case and outer spaces. The two merge into one entry, trimmed and
        // spelled as in the follow-up created last.
        open.personName = " ann ";
        for (const FollowUp& f : {done, cancelled, tombstone, open})
            Records::save(db, f);
        EXPECT_EQ(FollowUpQueries::personHistory(db, 8), QStringList({"ann", "Bob"}));
        EXPECT_EQ(FollowUpQueries::personHistory(db, 1), QStringList({"ann"}));
    });
}

}  // namespace
}  // namespace wendril
