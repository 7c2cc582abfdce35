/*
 * Runs ProjectStore against a real test database and checks both ends of each edit: the stored row
 * and the list the store publishes. Each test seeds a ProjectFixture, opens a store on its
 * database and calls it, then reads rows back directly through the writer. The published list and
 * policy catch up through the event loop after a commit, so those checks wait in
 * processEventsUntil, while row checks need no wait. The fixture's undo history and analytics are
 * handed to the store by pointer, which lets a test see what an edit left in them or leave them
 * out.
 */
#include "stores/ProjectStore.h"

#include "app/stores/StoreFixtures.h"
#include "database/BackendCapability.h"
#include "platform/MemoryPreferenceStore.h"
#include "support/SyncFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace wendril::stores {
namespace {

using Refusal = FolderProjectEditPolicy::Refusal;
using WriteError = FolderProjectWrites::WriteError;
using ProjectPlacement::Target;

// Overrides the two fields these tests sort and group by. Without a folder argument the project
// stands under no pillar.
Project project(const QString& id, std::optional<double> sortIndex, const std::optional<QString>& folderId = {})
{
    Project p = test::project(id, std::nullopt);
    p.sortIndex = sortIndex;
    p.folderId = folderId;
    return p;
}

// Two pillars; projects open, completed, archived and deleted, stored out of
// order; one owned by Linear.
struct ProjectFixture : test::StoreDatabase {
    // The base class is built first and members follow in declaration order, so db and clock are
    // ready here. Analytics below takes defaults and errors, so both have to stay declared above
    // it.
    TaskActionHistory history{db.dbWriter(), clock, calendarSource()};
    MemoryPreferenceStore defaults;
    ErrorTracker errors;
    Analytics analytics{{}, defaults, clock, errors, nullptr};

    ProjectFixture()
    {
        // The completed, archived and deleted projects share sort index 0, ahead of "a" at 1. If a
        // filter let one through, it would show up at the front of the published list.
        Project done = project("done", 0);
        done.completed = true;
        Project shelved = project("shelved", 0);
        shelved.archived = true;
        Project gone = project("gone", 0);
        gone.deletedAt = test::utc(2026, 3, 1, 9, 0, 0);
        // The integration type is what the refusal rows further down rest on: renaming or deleting
        // this project is turned down with a reason that names Linear.
        Project team = project("team", 4);
        team.integrationType = QStringLiteral("linear");
        team.integrationId = QStringLiteral("L-1");
        // "b" goes in before "a" although its index is higher, so insertion order cannot pass for
        // sort order.
        insert(test::pillar("work", "Work", 1), test::pillar("home", "Home", 2), project("b", 2, QStringLiteral("work")),
            project("a", 1), done, shelved, gone, team);
    }

    // Reads the whole table without a filter, deleted and archived rows included, so a before and
    // after comparison also catches a change to a row the store doesn't publish. The fixed order
    // by id lets two snapshots be compared element by element.
    std::vector<Project> stored()
    {
        return db.dbWriter().read(
            [](Database& database) { return Records::fetchAll<Project>(database, QStringLiteral("ORDER BY id")); });
    }
    // The fetch result is dereferenced unchecked, so the id must name a stored row. A project
    // marked deleted still counts as stored: "gone" can be read this way.
    Project row(const QString& id)
    {
        return db.dbWriter().read([&](Database& database) { return *Records::fetchByKey<Project>(database, id); });
    }
};

TEST(ProjectStore, PublishesOnlyLiveOpenProjectsInOrderAtOnce)
{
    ProjectFixture f;
    ProjectStore store(f.db, &f.history, f.clock);
    // No events are processed before this check, so the list must be filled by the time the
    // constructor returns. The order follows the sort indexes 1, 2 and 4.
    EXPECT_EQ(test::ids(store.projects()), (QStringList{"a", "b", "team"}));
    EXPECT_EQ(store.policy(), FolderProjectEditPolicy::standard(false));

    // The capability is a database record, and committing it is all the test does. The store has
    // to notice the commit by itself and swap its policy, which happens once the event loop runs.
    f.db.dbWriter().write([&](Database& db) {
        BackendCapabilities::record(BackendCapability::FolderProjectAPI, true, db, f.clock.now());
    });
    EXPECT_TRUE(test::processEventsUntil([&] { return store.policy() == FolderProjectEditPolicy::standard(true); }));
}

TEST(ProjectStore, CreatingSendsTheUsageEventWithItsPillarOrUnassigned)
{
    ProjectFixture f;
    ProjectStore store(f.db, &f.history, f.clock, &f.analytics);
    // Analytics events are observed through their log category, so the capture has to be in place
    // before the first create.
    test::LogCapture events("com.wendril.deskapp.Analytics");

    const auto loose = store.create("Garden", std::nullopt);
    ASSERT_TRUE(std::holds_alternative<QString>(loose));
    const auto filed = store.create("Taxes", QStringLiteral("home"));
    ASSERT_TRUE(std::holds_alternative<QString>(filed));
    // A name of blanks only is refused before anything is sent: three calls are made, but the list
    // of events below holds two.
    const auto refused = store.create("  ", QStringLiteral("home"));
    EXPECT_EQ(std::get<WriteError>(refused), WriteError::refused(Refusal::blankName()));

    EXPECT_EQ(events.matching("project_created"),
        (QStringList{"[Analytics] project_created [folder_id=unassigned]", "[Analytics] project_created [folder_id=home]"}));
    const Project garden = f.row(std::get<QString>(loose));
    EXPECT_EQ(garden.name, "Garden");
    EXPECT_EQ(garden.folderId, std::nullopt);
    EXPECT_EQ(f.row(std::get<QString>(filed)).folderId, "home");
    // Three projects were live at the start (a, b, team) and two were created, so the list settles
    // at 5. The refused one adds nothing.
    ASSERT_TRUE(test::processEventsUntil([&] { return store.projects().size() == 5; }));
}

TEST(ProjectStore, AMoveIsOneUndoStepAndStayingPutIsNone)
{
    ProjectFixture f;
    ProjectStore store(f.db, &f.history, f.clock);

    // "b" is already under "work". The result is false, meaning no error and no change, and it
    // must not leave an undo step that would undo nothing.
    EXPECT_EQ(std::get<bool>(store.move("b", Target::pillar("work"))), false);
    EXPECT_TRUE(f.history.undoStack().empty());

    EXPECT_EQ(std::get<bool>(store.move("b", Target::pillar("home"))), true);
    EXPECT_EQ(f.row("b").folderId, "home");
    ASSERT_EQ(f.history.undoStack().size(), 1u);
    // The step keeps both ends of the move, so undo knows where "b" came from without reading the
    // row again.
    EXPECT_EQ(f.history.undoStack()[0].projectMoves,
        (std::vector<ProjectPlacement::Move>{{"b", Target::pillar("work"), Target::pillar("home")}}));

    // The history pointer may be null: the move is still written, just not recorded. The stack
    // therefore stays at the one step from the first store, although both stores share a database.
    ProjectStore withoutHistory(f.db, nullptr, f.clock);
    EXPECT_EQ(std::get<bool>(withoutHistory.move("b", Target::noPillar())), true);
    EXPECT_EQ(f.row("b").folderId, std::nullopt);
    EXPECT_EQ(f.history.undoStack().size(), 1u);
}

// One row of the refusal table. The write hands back nullopt on success and the error otherwise,
// the shape renameProject and deleteProject already have.
struct RefusedWrite {
    const char* name;
    std::function<std::optional<WriteError>(ProjectStore&)> write;
    WriteError expected;
};

class ProjectStoreRefusal : public testing::TestWithParam<RefusedWrite> {};

TEST_P(ProjectStoreRefusal, ComesBackTypedAndLeavesEveryRowAsItWas)
{
    ProjectFixture f;
    ProjectStore store(f.db, &f.history, f.clock);
    // Taken after the store is built, so that the comparison covers the refused write alone.
    const std::vector<Project> before = f.stored();

    const std::optional<WriteError> error = GetParam().write(store);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, GetParam().expected);
    EXPECT_EQ(f.stored(), before);
    EXPECT_TRUE(f.history.undoStack().empty());
}

// A move answers with either a bool or an error. This keeps just the error, so that moves fit the
// table's signature beside renames and deletes.
std::optional<WriteError> moving(ProjectStore& store, const QString& id, const Target& to)
{
    return folderProjectWriteError(store.move(id, to));
}

// Some rows also fix which reason wins. The backend capability isn't recorded here, so a delete of
// "a" is refused as not ready. Yet "nope" still comes back as not found and "team" with the Linear
// reason, so both of those checks outrank readiness.
INSTANTIATE_TEST_SUITE_P(Rows, ProjectStoreRefusal,
    testing::Values(
        RefusedWrite{"rename_missing", [](ProjectStore& s) { return s.renameProject("nope", "X"); },
            WriteError::notFound()},
        RefusedWrite{"rename_deleted", [](ProjectStore& s) { return s.renameProject("gone", "X"); },
            WriteError::notFound()},
        RefusedWrite{"rename_blank", [](ProjectStore& s) { return s.renameProject("a", " "); },
            WriteError::refused(Refusal::blankName())},
        RefusedWrite{"rename_linear_team", [](ProjectStore& s) { return s.renameProject("team", "X"); },
            WriteError::refused(Refusal::integrationProjectRename("Linear"))},
        RefusedWrite{"move_missing", [](ProjectStore& s) { return moving(s, "nope", Target::noPillar()); },
            WriteError::notFound()},
        RefusedWrite{"delete_missing", [](ProjectStore& s) { return s.deleteProject("nope"); },
            WriteError::notFound()},
        RefusedWrite{"delete_linear_team", [](ProjectStore& s) { return s.deleteProject("team"); },
            WriteError::refused(Refusal::integrationProjectDelete("Linear"))},
        RefusedWrite{"delete_before_backend_ready", [](ProjectStore& s) { return s.deleteProject("a"); },
            WriteError::refused(Refusal::backendNotReady())}),
    test::RowName{});

TEST(ProjectStore, RenameAndDeleteReachTheRowsAndTheList)
{
    ProjectFixture f;
    ProjectStore store(f.db, &f.history, f.clock);
    // Surrounding blanks are trimmed before the name is stored: " Alpha " becomes "Alpha". The
    // dirty mark is set along with the name.
    EXPECT_EQ(store.renameProject("a", " Alpha "), std::nullopt);
    EXPECT_EQ(f.row("a").name, "Alpha");
    EXPECT_TRUE(f.row("a").nameDirty);

    // Deletes are refused until this capability is recorded. No events are processed between this
    // commit and the delete, so the delete must see the record without waiting for the event loop.
    f.db.dbWriter().write([&](Database& db) {
        BackendCapabilities::record(BackendCapability::FolderProjectAPI, true, db, f.clock.now());
    });
    EXPECT_EQ(store.deleteProject("b"), std::nullopt);
    // Deleting only stamps the row with the clock's time. The row stays readable, and the
    // published list drops it because of the stamp.
    EXPECT_EQ(f.row("b").deletedAt, f.clock.now());
    ASSERT_TRUE(test::processEventsUntil([&] { return test::ids(store.projects()) == QStringList{"a", "team"}; }));
    EXPECT_EQ(store.projects()[0].name, "Alpha");
}

TEST(ProjectStore, SetGoalLinksUnlinksAndLeavesMissingOrEqualAlone)
{
    ProjectFixture f;
    ProjectStore store(f.db, &f.history, f.clock);
    test::LogCapture log("wendril.app.DB");

    store.setGoal("a", QStringLiteral("g1"));
    EXPECT_EQ(f.row("a").goalId, "g1");
    EXPECT_TRUE(f.row("a").goalIdDirty);

    // A null string inside the optional unlinks just as nullopt does; it must not be stored as an
    // empty goal id.
    store.setGoal("a", QString());
    EXPECT_EQ(f.row("a").goalId, std::nullopt);

    // A deleted project is found too.
    store.setGoal("gone", QStringLiteral("g2"));
    EXPECT_EQ(f.row("gone").goalId, "g2");

    const std::vector<Project> before = f.stored();
    store.setGoal("b", std::nullopt);  // already unlinked: no dirty mark
    // An unknown id is passed over quietly: no row appears, and the log check below shows that it
    // isn't treated as a database error.
    store.setGoal("nope", QStringLiteral("g1"));
    EXPECT_EQ(f.stored(), before);
    EXPECT_TRUE(log.lines().isEmpty());
    // Goal links stay out of undo altogether, including the three calls above that did change a
    // row.
    EXPECT_TRUE(f.history.undoStack().empty());
}

TEST(ProjectStore, AFailedWriteIsLoggedWithItsLabel)
{
    ProjectFixture f;
    // The trigger aborts each UPDATE on the project table, while reads go on working. The store
    // can thus find the project and gets as far as the write before it fails. It is installed
    // after the fixture's inserts.
    f.db.dbWriter().write([](Database& db) {
        db.execute(
            "CREATE TRIGGER refuse_projects BEFORE UPDATE ON project BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    });
    ProjectStore store(f.db, &f.history, f.clock);
    test::LogCapture log("wendril.app.DB");

    // A database error comes back as failed(), distinct from a refusal or a missing row, and its
    // details go to the log.
    EXPECT_EQ(store.renameProject("a", "Alpha"), WriteError::failed());
    store.setGoal("a", QStringLiteral("g1"));
    // One line for each failed call, in call order, each starting with the label of the operation
    // that failed.
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_TRUE(log.lines()[0].startsWith("ProjectStore rename error: ")) << log.lines()[0].toStdString();
    EXPECT_TRUE(log.lines()[1].startsWith("ProjectStore setGoal error: ")) << log.lines()[1].toStdString();
    EXPECT_EQ(f.row("a").name, "Project a");
}

TEST(ProjectStore, AnotherConnectionsCommitIsPublished)
{
    ProjectFixture f;
    ProjectStore store(f.db, &f.history, f.clock);
    // The commit bypasses the store's own DatabaseManager, so the store has to detect a change
    // that its own writer never made.
    const std::unique_ptr<DatabaseManager> other = f.otherConnection();
    other->dbWriter().write([](Database& db) { db.execute("UPDATE project SET completed = 1 WHERE id = 'a'"); });
    EXPECT_TRUE(test::processEventsUntil([&] { return test::ids(store.projects()) == QStringList{"b", "team"}; }));
}

}  // namespace
}  // namespace wendril::stores
