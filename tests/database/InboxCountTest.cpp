/*
 * Checks that an inbox count kept current from database changes equals the count made afresh by
 * the full request. An observation fetches after each write: it notes whether the changes allow a
 * partial update, updates the kept count, runs the full request on the same handle and appends the
 * result to a shared list. The test walks through a table of writes, moving the shared clock
 * before each one, and compares the two counts every time. The steps build on each other's rows,
 * so their order matters.
 */
#include "database/InboxCount.h"

#include "database/TaskRequests.h"
#include "database/TaskSearch.h"
#include "support/TestDatabase.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace wendril {
namespace {

const QDateTime start(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc());

QString stamp(const QDateTime& moment)
{
    return RowTimestamp::format(moment);
}

// Each write is followed by the count as an observation keeps it (looking
// again only at what changed) and the full count, read in the same snapshot.
class InboxCountTest : public ::testing::Test {
protected:
    // The rows are written before the observation starts, so its first fetch already sees a filled
    // database. The test body finds exactly one result waiting, without running the event loop.
    void SetUp() override
    {
        const QString old = stamp(start.addDays(-200));
        queue->write([&](Database& db) {
            db.execute(QStringLiteral("INSERT INTO folder (id, name, created_at) VALUES ('inbox', 'Inbox', ?), "
                                      "('work', 'Work', ?)"),
                {old, old});
            // Recent, stale, and recent only through their activity.
            for (int i = 0; i < 6; ++i) {
                // Recent tasks are 0 to 5 days old. Stale and active ones are 100 to 105 days old,
                // but the active ones also have an activity 10 to 15 days back.
                addTask(db, QStringLiteral("recent-%1").arg(i), start.addDays(-i));
                addTask(db, QStringLiteral("stale-%1").arg(i), start.addDays(-100 - i));
                addTask(db, QStringLiteral("active-%1").arg(i), start.addDays(-100 - i));
                addActivity(db, QStringLiteral("active-%1").arg(i), start.addDays(-10 - i));
            }
            // One task of each kind is filed in the Inbox pillar and the others have no parent.
            // Both must count, or the first result would not be 12.
            db.execute(QStringLiteral("UPDATE task SET parentable_id = 'inbox', parentable_type = 'Folder' "
                                      "WHERE id IN ('recent-1', 'stale-1', 'active-1')"));
        });
        observation = queue->observe<Counts>(
            [this](Database& db) {
                const DatabaseChanges& changes = DatabaseChanges::sinceLastFetch();
                // Asked before update, with the same clock and changes, to record whether this
                // fetch could take the partial path.
                const bool partial = inbox.canUpdate(now, changes);
                const qint64 kept = inbox.update(db, now, changes);
                return Counts{kept, TaskRequests::inboxActiveCountRequest(now, now).fetchCount(db), partial};
            },
            [this](const Counts& counts) { seen.push_back(counts); });
    }

    struct Counts {
        qint64 kept;
        qint64 full;
        bool partial;
    };

    static void addTask(Database& db, const QString& id, const QDateTime& createdAt)
    {
        db.execute(QStringLiteral("INSERT INTO task (id, title, created_at) VALUES (?, 'x', ?)"), {id, stamp(createdAt)});
    }
    static void addActivity(Database& db, const QString& taskId, const QDateTime& at)
    {
        // The random id lets one task have any number of activities without the caller naming
        // them.
        db.execute(QStringLiteral("INSERT INTO activity_log (id, task_id, action, timestamp) "
                                  "VALUES (lower(hex(randomblob(8))), ?, 'updated', ?)"),
            {taskId, stamp(at)});
    }

    // Runs the write and waits for the observation to count after it.
    Counts after(const std::function<void(Database&)>& write)
    {
        // The size is taken before the write, so a result delivered at any point after this line
        // ends the wait.
        const std::size_t before = seen.size();
        queue->write(write);
        EXPECT_TRUE(test::processEventsUntil([&] { return seen.size() > before; }));
        return seen.back();
    }

    std::unique_ptr<DatabaseQueue> queue = test::migratedMemoryDatabase();
    QDateTime now = start;
    InboxCount inbox;
    std::vector<Counts> seen;
    // Declared last and so destroyed first: its callbacks use the queue, the clock, the count and
    // the result list, which must outlive it.
    Observation observation;
};

TEST_F(InboxCountTest, KeepsTheFullCountThroughEveryKindOfChange)
{
    ASSERT_EQ(seen.size(), 1u);
    // There is no earlier count to build on, so the first fetch has to count in full.
    EXPECT_FALSE(seen[0].partial);
    EXPECT_EQ(seen[0].kept, 12);  // the recent and the active ones
    EXPECT_EQ(seen[0].full, 12);

    // Captures the arguments by value, because the returned write runs later, inside the loop over
    // the steps.
    const auto sql = [](const char* text, Arguments arguments = {}) {
        return [text, arguments](Database& db) { db.execute(QString::fromLatin1(text), arguments); };
    };
    struct Step {
        const char* name;
        std::function<void(Database&)> write;
        qint64 minutes = 1;  // the clock moves on this much first
        bool partial = true;
    };
    // Later steps rely on earlier ones: "reopened" undoes "completed", the activity moved to
    // 'stale-3' is the one just given to 'stale-2', and 'bulk-3' exists only after the bulk
    // insert. When the activity moves, both its old and its new task have to be looked at again.
    const std::vector<Step> steps = {
        {"new task", [](Database& db) { addTask(db, QStringLiteral("new"), start); }},
        {"completed", sql("UPDATE task SET completed = 1 WHERE id = 'recent-0'")},
        {"reopened", sql("UPDATE task SET completed = 0 WHERE id = 'recent-0'")},
        {"trashed", sql("UPDATE task SET trashed_at = created_at WHERE id = 'recent-2'")},
        {"planned", sql("UPDATE task SET planned_at = created_at WHERE id = 'active-2'")},
        {"placed", sql("UPDATE task SET pinned_type = 1 WHERE id = 'recent-3'")},
        {"someday", sql("UPDATE task SET someday = 1 WHERE id = 'active-3'")},
        {"to another pillar", sql("UPDATE task SET parentable_id = 'work', parentable_type = 'Folder' "
                                  "WHERE id IN ('recent-4', 'active-4')")},
        {"back to the Inbox pillar", sql("UPDATE task SET parentable_id = 'inbox' WHERE id = 'recent-4'")},
        {"stale task edited", sql("UPDATE task SET updated_at = ? WHERE id = 'stale-0'", {stamp(start)})},
        {"stale task with new activity", [](Database& db) { addActivity(db, QStringLiteral("stale-2"), start); }},
        {"activity moved to another task",
            sql("UPDATE activity_log SET task_id = 'stale-3' WHERE task_id = 'stale-2'")},
        {"only activity deleted", sql("DELETE FROM activity_log WHERE task_id = 'active-5'")},
        {"counted task deleted", sql("DELETE FROM task WHERE id = 'recent-5'")},
        {"another table beside",
            [](Database& db) {
                // A change to a table beside the tasks, in the same write, must not force a full
                // count: this step keeps the default of partial.
                db.execute(QStringLiteral("INSERT INTO stat (id) VALUES ('s')"));
                db.execute(QStringLiteral("UPDATE task SET title = 'w' WHERE id = 'stale-5'"));
            }},
        // 'active-1' was last active 11 days ago: 49 days on, it is stale
        // without any write to it.
        {"time passes", sql("UPDATE task SET title = 'y' WHERE id = 'stale-4'"), 49 * 24 * 60},
        {"the clock goes back", sql("UPDATE task SET title = 'z' WHERE id = 'stale-4'"), -5, false},
        {"waiting", sql("INSERT INTO follow_up (id, task_id, person_name, follow_up_on, state, created_at) "
                        "VALUES ('f', 'new', 'Ann', '2026-03-20', 'open', '2026-03-10')"),
            1, false},
        {"Inbox pillar renamed", sql("UPDATE folder SET name = 'Desk' WHERE id = 'inbox'"), 1, false},
        {"many rows at once",
            [](Database& db) {
                // Seventy rows in one write are expected to end the partial path. By now the clock
                // stands about 49 days after the start, so these tasks are about nine days old.
                for (int i = 0; i < 70; ++i)
                    addTask(db, QStringLiteral("bulk-%1").arg(i), start.addDays(40));
            },
            1, false},
        {"after them, again a row", sql("UPDATE task SET completed = 1 WHERE id = 'bulk-3'")},
    };
    int ups = 0;
    int downs = 0;
    for (const Step& step : steps) {
        // The clock moves before the write, so the fetch that the write sets off already sees the
        // new time. A negative step moves it back: -5 minutes is -300 seconds.
        now = now.addSecs(step.minutes * 60);
        const qint64 before = seen.back().full;
        const Counts counts = after(step.write);
        EXPECT_EQ(counts.kept, counts.full) << step.name;
        EXPECT_EQ(counts.partial, step.partial) << step.name;
        // A comparison adds 1 or 0; a step that leaves the count unchanged adds to neither total.
        ups += counts.full > before;
        downs += counts.full < before;
    }
    // The steps moved the count both ways, many times.
    EXPECT_GE(ups, 5);
    // Without these floors the equality checks could pass on a count that hardly ever moved.
    EXPECT_GE(downs, 8);
}

}  // namespace
}  // namespace wendril
