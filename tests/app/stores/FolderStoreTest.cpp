/*
 * Exercises FolderStore over a seeded database: what it publishes, what its writes store and how
 * they are answered. A write returns nullopt on success or a typed WriteError, while create()
 * returns the new id or the error. The published list and policy catch up with the database
 * through the event loop, so tests wait before reading them, whereas FolderFixture::stored() reads
 * the rows directly. The refusal suite runs one write per row and compares the table before and
 * after.
 */
#include "stores/FolderStore.h"

#include "app/stores/StoreFixtures.h"
#include "database/BackendCapability.h"
#include "support/SyncFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace wendril::stores {
namespace {

using Refusal = FolderProjectEditPolicy::Refusal;
using WriteError = FolderProjectWrites::WriteError;

// The Inbox, two pillars of the user's the server knows, one deleted, stored
// out of order.
struct FolderFixture : test::StoreDatabase {
    // The third argument orders the list: inbox 0, gone 0.5, work 1, home 2. The deleted pillar
    // would land between inbox and work if it were published by mistake.
    FolderFixture()
    {
        Folder deleted = test::pillar("gone", "Gone", 0.5);
        deleted.deletedAt = test::utc(2026, 3, 1, 9, 0, 0);
        insert(test::pillar("home", "Home", 2), test::pillar("inbox", "Inbox", 0), deleted,
            test::pillar("work", "Work", 1));
    }

    // Returns deleted rows too, sorted by id rather than by list position, so two snapshots can be
    // compared directly and "work" comes last.
    std::vector<Folder> stored()
    {
        return db.dbWriter().read([](Database& database) {
            return Records::fetchAll<Folder>(database, QStringLiteral("ORDER BY id"));
        });
    }

    // Writes the capability to the database only; a store that is already open has to notice the
    // change by itself.
    void backendTakesDeletes()
    {
        db.dbWriter().write([&](Database& database) {
            BackendCapabilities::record(BackendCapability::FolderProjectAPI, true, database, clock.now());
        });
    }
};

TEST(FolderStore, PublishesEveryLivePillarInOrderAtOnce)
{
    FolderFixture f;
    FolderStore store(f.db, f.clock);
    // No events have been processed yet, so the constructor itself must load the list. The policy
    // starts without deletes because no capability is recorded.
    EXPECT_EQ(test::ids(store.folders()), (QStringList{"inbox", "work", "home"}));
    EXPECT_EQ(store.policy(), FolderProjectEditPolicy::standard(false));
}

TEST(FolderStore, TheBackendCapabilityReplacesThePolicyOnceAndListChangesLeaveIt)
{
    FolderFixture f;
    FolderStore store(f.db, f.clock);
    int policyNotices = 0;
    int listNotices = 0;
    QObject::connect(&store, &FolderStore::policyChanged, [&] { ++policyNotices; });
    QObject::connect(&store, &FolderStore::foldersChanged, [&] { ++listNotices; });

    // This commit touches no folder, so the list read afterwards equals the published one and
    // foldersChanged must stay silent.
    f.backendTakesDeletes();
    ASSERT_TRUE(test::processEventsUntil([&] { return store.policy().backendSupportsDeletes; }));
    EXPECT_EQ(store.policy(), FolderProjectEditPolicy::standard(true));
    EXPECT_EQ(policyNotices, 1);
    EXPECT_EQ(listNotices, 0) << "an equal list tells nobody";

    ASSERT_EQ(store.renameFolder("work", "Job"), std::nullopt);
    ASSERT_TRUE(test::processEventsUntil([&] { return listNotices == 1; }));
    EXPECT_EQ(store.folders()[1].name, "Job");
    EXPECT_EQ(policyNotices, 1);
}

TEST(FolderStore, WritesChangeTheDatabaseAndThePublishedList)
{
    FolderFixture f;
    FolderStore store(f.db, f.clock);

    const auto created = store.create("  Health ", 30);
    ASSERT_TRUE(std::holds_alternative<QString>(created));
    const QString id = std::get<QString>(created);
    // Three live pillars from the fixture plus the new one make four; the deleted pillar does not
    // count.
    ASSERT_TRUE(test::processEventsUntil([&] { return store.folders().size() == 4; }));
    // Refers into the published list, so it is used only before the writes below replace that
    // list.
    const Folder& made = store.folders().front();  // above every live pillar
    EXPECT_EQ(made.id, id);
    EXPECT_EQ(made.name, "Health");
    EXPECT_EQ(made.percentage, 30.0);
    // Exact equality works because the fixture's clock does not advance by itself.
    EXPECT_EQ(made.createdAt, f.clock.now());
    EXPECT_TRUE(made.isNew);

    EXPECT_EQ(store.updatePercentage(id, std::nullopt), std::nullopt);
    // Moves home into work's place, turning work, home into home, work.
    EXPECT_EQ(store.movePillar("home", "work"), std::nullopt);
    // The two writes may be published separately, so the wait asks for both the new order and the
    // cleared percentage. The Inbox is filtered out, which leaves its own position unchecked here.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return test::ids(Folder::excludingInboxLike(store.folders())) == QStringList{id, "home", "work"}
            && !store.folders()[0].percentage;
    })) << test::ids(store.folders()).join(' ').toStdString();

    // Never sent to the server: removed outright, whatever the backend takes.
    EXPECT_EQ(store.deleteFolder(id), std::nullopt);
    ASSERT_TRUE(test::processEventsUntil([&] { return store.folders().size() == 3; }));
    EXPECT_EQ(f.db.dbWriter().read([&](Database& db) { return Records::fetchByKey<Folder>(db, id); }), std::nullopt);

    f.backendTakesDeletes();
    // No events run between recording the capability and this delete, so it must be accepted
    // without waiting for the published policy to catch up. The server knows this pillar, so its
    // row stays and only gains a deletedAt.
    EXPECT_EQ(store.deleteFolder("work"), std::nullopt);
    const std::vector<Folder> rows = f.stored();
    EXPECT_EQ(rows.back().id, "work");
    EXPECT_EQ(rows.back().deletedAt, f.clock.now());
}

TEST(FolderStore, AnUnchangedNameOrPercentageWritesNothingAndTellsNobody)
{
    FolderFixture f;
    // Runs before the store exists, so the 40 is part of its first list and causes no notice.
    f.db.dbWriter().write([](Database& db) { db.execute("UPDATE folder SET percentage = 40 WHERE id = 'work'"); });
    FolderStore store(f.db, f.clock);
    int notices = 0;
    QObject::connect(&store, &FolderStore::foldersChanged, [&] { ++notices; });
    const std::vector<Folder> before = f.stored();

    // Trimming " Work " gives the stored name, so this counts as unchanged.
    EXPECT_EQ(store.renameFolder("work", " Work "), std::nullopt);
    EXPECT_EQ(store.updatePercentage("work", 40), std::nullopt);
    // The condition never holds, so events are processed until the time limit and a stray notice
    // would have time to arrive.
    test::processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(f.stored(), before);
    EXPECT_EQ(notices, 0);
}

// One write that must be refused, with the exact error it returns. The callable takes the store,
// so each test can run it on a fresh fixture.
struct RefusedWrite {
    const char* name;
    std::function<std::optional<WriteError>(FolderStore&)> write;
    WriteError expected;
};

class FolderStoreRefusal : public testing::TestWithParam<RefusedWrite> {};

TEST_P(FolderStoreRefusal, ComesBackTypedAndLeavesEveryRowAsItWas)
{
    FolderFixture f;
    FolderStore store(f.db, f.clock);
    const std::vector<Folder> before = f.stored();
    test::LogCapture log("wendril.app.DB");

    const std::optional<WriteError> error = GetParam().write(store);
    // Has to stop the test on failure, since the lines below dereference the error.
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, GetParam().expected);
    EXPECT_EQ(error->reason(), GetParam().expected.reason());
    EXPECT_EQ(f.stored(), before);
    EXPECT_TRUE(log.lines().isEmpty()) << "a refusal is no failure";
}

// Reduces create()'s id-or-error result to the optional error the other writes return, so that it
// fits RefusedWrite.
std::optional<WriteError> creating(FolderStore& store, const QString& name)
{
    return folderProjectWriteError(store.create(name, std::nullopt));
}

// Some rows also pin which rule wins. A blank name is one that trims to nothing, and "inbox" is
// refused in lower case too. The deleted pillar "gone" answers notFound although its row exists.
// No row records the backend capability, yet delete_inbox reports inboxFolder rather than
// backendNotReady, so the Inbox rule is checked first.
INSTANTIATE_TEST_SUITE_P(Rows, FolderStoreRefusal,
    testing::Values(
        RefusedWrite{"create_blank", [](FolderStore& s) { return creating(s, "   "); },
            WriteError::refused(Refusal::blankName())},
        RefusedWrite{"create_inbox", [](FolderStore& s) { return creating(s, "inbox"); },
            WriteError::refused(Refusal::inboxName())},
        RefusedWrite{"rename_missing", [](FolderStore& s) { return s.renameFolder("nope", "X"); },
            WriteError::notFound()},
        RefusedWrite{"rename_deleted", [](FolderStore& s) { return s.renameFolder("gone", "X"); },
            WriteError::notFound()},
        RefusedWrite{"rename_inbox", [](FolderStore& s) { return s.renameFolder("inbox", "Stuff"); },
            WriteError::refused(Refusal::inboxFolder())},
        RefusedWrite{"percentage_inbox", [](FolderStore& s) { return s.updatePercentage("inbox", 10); },
            WriteError::refused(Refusal::inboxFolder())},
        RefusedWrite{"move_inbox", [](FolderStore& s) { return s.movePillar("inbox", "work"); },
            WriteError::refused(Refusal::inboxOrder())},
        RefusedWrite{"move_onto_missing", [](FolderStore& s) { return s.movePillar("work", "nope"); },
            WriteError::notFound()},
        RefusedWrite{"delete_inbox", [](FolderStore& s) { return s.deleteFolder("inbox"); },
            WriteError::refused(Refusal::inboxFolder())},
        RefusedWrite{"delete_before_backend_ready", [](FolderStore& s) { return s.deleteFolder("work"); },
            WriteError::refused(Refusal::backendNotReady())}),
    test::RowName{});

TEST(FolderStore, ADatabaseFailureIsLoggedWithItsLabelAndAnsweredFailed)
{
    FolderFixture f;
    // Created after the fixture has planted its rows, because from here on every insert into
    // folder aborts. SQLite passes the RAISE text on as the error message, which is how "disk
    // full" reaches the log.
    f.db.dbWriter().write([](Database& db) {
        db.execute("CREATE TRIGGER refuse_folders BEFORE INSERT ON folder BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    });
    FolderStore store(f.db, f.clock);
    const std::vector<Folder> before = f.stored();
    test::LogCapture log("wendril.app.DB");

    const auto result = store.create("Health", std::nullopt);
    ASSERT_TRUE(std::holds_alternative<WriteError>(result));
    EXPECT_EQ(std::get<WriteError>(result), WriteError::failed());
    // The caller gets only this general sentence; the database's own message goes to the log.
    EXPECT_EQ(std::get<WriteError>(result).reason(), "Couldn't save the change.");
    EXPECT_EQ(f.stored(), before);
    // Stops the test if nothing was logged, as the next lines index the first entry.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith("FolderStore create error: ")) << log.lines()[0].toStdString();
    EXPECT_TRUE(log.lines()[0].contains("disk full"));
}

TEST(FolderStore, AnotherConnectionsCommitIsPublished)
{
    FolderFixture f;
    FolderStore store(f.db, f.clock);
    // SQLite's update and commit hooks report only their own connection's changes, so the store
    // needs another way to notice this commit. Position 5 lies beyond home's 2, which puts "side"
    // last.
    const std::unique_ptr<DatabaseManager> other = f.otherConnection();
    other->dbWriter().write([](Database& db) { Records::insert(db, test::pillar("side", "Side", 5)); });
    ASSERT_TRUE(test::processEventsUntil([&] { return store.folders().size() == 4; }));
    EXPECT_EQ(store.folders().back().id, "side");
}

}  // namespace
}  // namespace wendril::stores
