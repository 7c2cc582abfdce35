/*
 * Checks the removal of blank, unsent task drafts that runs when sync starts, with an engine
 * working on a test database and a fake backend. The fixture places drafts before or after the
 * engine's launch date, since that instant decides which of them go. The engine reports the number
 * dropped through a hook, which the fixture records, and the tests then read the rows back by SQL,
 * so report and stored result are checked apart. Drafts have to be written before startSync(),
 * because a later cycle does not sweep.
 */
#include "coding/Records.h"
#include "sql/Database.h"
#include "sync/SyncEngine.h"
#include "support/EngineFixture.h"
#include "support/SyncFixtures.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

using namespace wendril;

namespace {

class DraftSweepTest : public ::testing::Test {
protected:
    test::EngineFixture<> f;
    std::vector<int> hookCalls;

    void SetUp() override
    {
        // Set before a test starts sync, so the first sweep is recorded too. The vector shows both
        // how often the hook ran and with what count: {2} is one sweep that dropped two drafts.
        f.engine->didDiscardAbandonedDrafts = [this](int count) { hookCalls.push_back(count); };
    }

    // A blank never-sent draft with a closed follow-up, made `milliseconds`
    // after the engine started (before it, for a negative number).
    void addDraft(const QString& id, qint64 milliseconds, const QString& title = QStringLiteral(" \n"))
    {
        // The offset is signed and counted from the launch date: -1 makes a draft one millisecond
        // older than the run, which is swept, and 1 makes one that stays.
        WendrilTask draft = test::task(id, title, f.engine->launchDate().addMSecs(milliseconds));
        draft.isNew = true;
        draft.isDirty = true;
        f.write([&](Database& db) {
            Records::insert(db, draft);
            // Made here, so the follow-up pull leaves it alone.
            db.execute(QStringLiteral("INSERT INTO follow_up (id, task_id, person_name, follow_up_on, state, "
                                      "created_at, is_new, is_dirty) VALUES (?, ?, 'Ana', '2026-03-12', 'done', "
                                      "'2026-03-01 09:00:00.000', 1, 1)"),
                {QStringLiteral("fu-") + id, id});
        });
    }
    QStringList followUpTasks()
    {
        return f.read([](Database& db) {
            const std::vector<QString> ids =
                db.fetchColumn<QString>(QStringLiteral("SELECT task_id FROM follow_up ORDER BY task_id"));
            return QStringList(ids.begin(), ids.end());
        });
    }
    QStringList taskIds()
    {
        return f.read([](Database& db) {
            const std::vector<QString> ids = db.fetchColumn<QString>(QStringLiteral("SELECT id FROM task ORDER BY id"));
            return QStringList(ids.begin(), ids.end());
        });
    }
};

TEST_F(DraftSweepTest, StartingSyncDropsTheDraftsLeftFromEarlierRunsOnce)
{
    addDraft(QStringLiteral("left-1"), -60'000);
    addDraft(QStringLiteral("left-2"), -1);
    // As old as left-1 but with a title, so age alone must not be enough to drop a draft.
    addDraft(QStringLiteral("titled"), -60'000, QStringLiteral("Call Ana"));
    addDraft(QStringLiteral("open-in-editor"), 1);
    test::LogCapture log("wendril.core.sync");

    test::runTask(f.engine->startSync());

    EXPECT_EQ(taskIds(), (QStringList{"open-in-editor", "titled"}));
    EXPECT_EQ(followUpTasks(), (QStringList{"open-in-editor", "titled"}));
    EXPECT_EQ(hookCalls, std::vector<int>{2});
    EXPECT_EQ(log.matching(QStringLiteral("Dropped 2 abandoned blank task draft(s)")).size(), 1);

    // Later cycles leave drafts alone, old or new.
    addDraft(QStringLiteral("left-3"), -60'000);
    f.cycle();
    EXPECT_TRUE(taskIds().contains(QStringLiteral("left-3")));
    EXPECT_EQ(hookCalls, std::vector<int>{2});
}

TEST_F(DraftSweepTest, TheHookHearsOfNoDraftsAndOfAFailedSweepAsNone)
{
    test::LogCapture log("wendril.core.sync");
    test::runTask(f.engine->startSync());
    EXPECT_EQ(hookCalls, std::vector<int>{0});
    EXPECT_TRUE(log.matching(QStringLiteral("abandoned blank task draft")).isEmpty());
    // Stopping first lets the next startSync() sweep again on the same engine, which is why
    // hookCalls ends with two entries.
    f.engine->stopSync();

    addDraft(QStringLiteral("left"), -60'000);
    // The trigger aborts the delete inside SQLite. The sweep then fails with the draft still
    // stored, and the hook gets 0.
    f.write([](Database& db) {
        db.execute(QStringLiteral(
            "CREATE TRIGGER refuse_delete BEFORE DELETE ON task BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    });
    test::runTask(f.engine->startSync());

    EXPECT_EQ(hookCalls, (std::vector<int>{0, 0}));
    EXPECT_EQ(log.matching(QStringLiteral("Dropping abandoned drafts failed: ")).size(), 1);
    EXPECT_TRUE(taskIds().contains(QStringLiteral("left")));
    // The cycle went on to pull after the failed sweep.
    EXPECT_GE(f.backend.count("GET", "/api/v1/tasks"), 2);
}

}  // namespace
