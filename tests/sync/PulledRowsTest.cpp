/*
 * Checks how rows pulled from the server are folded into the local database without losing edits
 * that have not been sent yet. The database tests seed local rows through RowsFixture, run
 * SyncRows functions inside a write block and read the rows back by key, so the stored row is what
 * gets judged. Flags on the local record, such as isNew, isDirty, sortDirty, nameDirty and
 * placementDirty, decide which side wins, and some cases show when a flag may be cleared. Other
 * tests cover what becomes of the contents of a removed pillar or project, and how pushed rows are
 * settled under the id the server answers with. A few tests need no database and feed plain values
 * to the predicates that read an id list or an API error.
 */
#include "api/APIError.h"
#include "coding/Records.h"
#include "models/FollowUp.h"
#include "models/TaskSuggestion.h"
#include "sql/Database.h"
#include "sql/DatabaseQueue.h"
#include "sync/SyncRows.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace wendril;

namespace {

// A fixed time keeps results independent of the clock. It marks pending deletes and is the
// archiving time handed to SyncRows.
const QDateTime now = test::utc(2026, 3, 10, 12, 0, 0);

// Each test builds its own fixture, so no rows carry over between tests. Every helper call is a
// separate read or write on the queue, so a fetch sees what the earlier write blocks left behind.
struct RowsFixture {
    std::unique_ptr<DatabaseQueue> db = test::migratedMemoryDatabase();

    template <class Record>
    void insert(const Record& record)
    {
        db->write([&](Database& d) { Records::insert(d, record); });
    }
    // The result is empty when no row has the id, which is how the tests prove that a row was
    // removed.
    template <class Record>
    std::optional<Record> fetch(const QString& id)
    {
        return db->read([&](Database& d) { return Records::fetchByKey<Record>(d, id); });
    }
    // Takes anything callable with a Database&, including the std::function stored in a
    // RehomeCase. A value returned by the body is dropped.
    template <class F>
    void write(F body)
    {
        db->write([&](Database& d) { body(d); });
    }
};

// --- Pillars ------------------------------------------------------------------

struct FolderCase {
    std::string name;
    Folder local;
    // Shares the id of the local folder, so the pull meets an existing row instead of adding a
    // second one.
    Folder pulled;
    // What the row holds afterwards.
    QString name_;
    std::optional<double> percentage;
    std::optional<double> sortIndex;
    // The two flags are expected separately because unsent field edits and an unsent order settle
    // independently of each other.
    bool isDirty;
    bool sortDirty;
};

// The id is fixed to p1 so that the local and pulled folders of a case address the same row and
// the test can read it back without knowing the case.
Folder folder(const QString& name, std::optional<double> percentage, std::optional<double> sortIndex)
{
    Folder f = test::pillar(QStringLiteral("p1"), name, sortIndex);
    f.percentage = percentage;
    return f;
}

// Works on its own copy, so a table entry can wrap a fresh folder in one expression. Both flags
// are written, so passing false also clears one.
Folder dirtied(Folder f, bool dirty, bool sortDirty)
{
    f.isDirty = dirty;
    f.sortDirty = sortDirty;
    return f;
}

// The metadata key is what sets this folder apart from an ordinary dirty one. The case that uses
// it marks both the local and the pulled folder with the same value.
Folder thingsArea(Folder f)
{
    f.integrationMeta = JsonMap{{QStringLiteral("things_area_uuid"), AnyCodable(QStringLiteral("A1"))}};
    return f;
}

class PulledFolderTest : public testing::TestWithParam<FolderCase> {};

// Runs one pull over one stored row and compares the three values and both flags, so a case fails
// if a value is kept but its flag is lost, or the other way round.
TEST_P(PulledFolderTest, KeepsUnsentEdits)
{
    const FolderCase& c = GetParam();
    RowsFixture f;
    f.insert(c.local);
    f.write([&](Database& d) { SyncRows::persistPulledFolder(c.pulled, d); });
    const Folder stored = *f.fetch<Folder>(QStringLiteral("p1"));
    EXPECT_EQ(stored.name, c.name_);
    EXPECT_EQ(stored.percentage, c.percentage);
    EXPECT_EQ(stored.sortIndex, c.sortIndex);
    EXPECT_EQ(stored.isDirty, c.isDirty);
    EXPECT_EQ(stored.sortDirty, c.sortDirty);
}

// An unsent rename holds back the whole row: order 5 from the server is ignored although only
// isDirty is set. An edit counts as delivered when the names match and the percentages round
// alike: 30 and 30.2 both give 30, so 30.2 is stored and the flag clears. Order works the same
// way, with 3.0 and 3.4 settling while 1 and 7 do not. The Inbox is recognised despite the case
// and blanks in " inBox " and yields even when dirty. A Things area takes the server's name but
// keeps its 10 percent and stays dirty.
INSTANTIATE_TEST_SUITE_P(Rules, PulledFolderTest,
    testing::Values(
        FolderCase{"clean_row_takes_the_server", folder("Old", 10, 1), folder("New", 20, 2), "New", 20, 2, false, false},
        FolderCase{"unsent_rename_is_not_touched", dirtied(folder("Mine", 10, 1), true, false), folder("Server", 10, 5),
            "Mine", 10, 1, true, false},
        FolderCase{"pull_that_already_carries_the_edit_settles_it", dirtied(folder("Mine", 30, 1), true, false),
            folder("Mine", 30.2, 1), "Mine", 30.2, 1, false, false},
        FolderCase{"dirty_inbox_takes_the_server", dirtied(folder(" inBox ", 10, 1), true, false),
            folder("Inbox", 40, 1), "Inbox", 40, 1, false, false},
        FolderCase{"dirty_things_area_takes_the_name_keeps_the_percentage",
            thingsArea(dirtied(folder("Mine", 10, 1), true, false)), thingsArea(folder("Things", 50, 1)), "Things", 10,
            1, true, false},
        FolderCase{"unsent_order_stays_when_it_differs", dirtied(folder("A", 10, 1), false, true), folder("A", 10, 7),
            "A", 10, 1, false, true},
        FolderCase{"unsent_order_settles_when_it_rounds_the_same", dirtied(folder("A", 10, 3.0), false, true),
            folder("A", 10, 3.4), "A", 10, 3.4, false, false}),
    test::RowName());

TEST(PulledFoldersTest, NewOrDeletedLocalRowsAreNotTouched)
{
    RowsFixture f;
    Folder fresh = folder("Mine", 10, 1);
    // This mark alone is set by the test, without a dirty flag, and it must be enough to keep the
    // local name when a pulled copy has the same id.
    fresh.isNew = true;
    f.insert(fresh);
    f.write([&](Database& d) { SyncRows::persistPulledFolder(folder("Server", 10, 1), d); });
    EXPECT_EQ(f.fetch<Folder>(QStringLiteral("p1"))->name, QStringLiteral("Mine"));
}

// Pruning deletes local pillars that a list lacks, so a short list would cost real rows. An empty
// list is refused even when no Inbox id is known. Once an id is known the list must contain it:
// {"a"} fails for "inbox", while {"a", "inbox"} passes.
TEST(PulledFoldersTest, PruningIsTrustedOnlyWithTheKnownInbox)
{
    EXPECT_FALSE(SyncRows::folderListIsTrustworthyForPruning({}, std::nullopt));
    EXPECT_TRUE(SyncRows::folderListIsTrustworthyForPruning({"a"}, std::nullopt));
    EXPECT_FALSE(SyncRows::folderListIsTrustworthyForPruning({"a"}, QStringLiteral("inbox")));
    EXPECT_TRUE(SyncRows::folderListIsTrustworthyForPruning({"a", "inbox"}, QStringLiteral("inbox")));
}

// Projects and tasks are treated differently when their pillar goes: the project merely loses its
// folder link, while the task moves to the Inbox.
TEST(PulledFoldersTest, RemovingAPillarRehomesWhatItHeld)
{
    RowsFixture f;
    f.insert(test::pillar(QStringLiteral("inbox"), QStringLiteral("Inbox")));
    f.insert(test::pillar(QStringLiteral("old"), QStringLiteral("Old")));
    Project p = test::project(QStringLiteral("pr1"), std::nullopt);
    p.folderId = QStringLiteral("old");
    f.insert(p);
    WendrilTask t = test::task(QStringLiteral("t1"));
    // A task names its parent by a type and an id together, so both have to be set for the task to
    // count as held by the pillar.
    t.parentableType = QStringLiteral("Folder");
    t.parentableId = QStringLiteral("old");
    f.insert(t);
    // The list holds the ids the server still has. "old" is not among them, so it is the pillar to
    // remove.
    f.write([](Database& d) { SyncRows::removeFoldersMissingFromServer({QStringLiteral("inbox")}, d); });
    EXPECT_FALSE(f.fetch<Folder>(QStringLiteral("old")));
    EXPECT_FALSE(f.fetch<Project>(QStringLiteral("pr1"))->folderId);
    EXPECT_EQ(f.fetch<WendrilTask>(QStringLiteral("t1"))->parentableId, std::optional<QString>("inbox"));

    // The Inbox itself goes with no Inbox to move to.
    WendrilTask inInbox = test::task(QStringLiteral("t2"));
    inInbox.parentableType = QStringLiteral("Folder");
    inInbox.parentableId = QStringLiteral("inbox");
    f.insert(inInbox);
    // "old" went in the earlier step, so after this removal no pillar is left that could take the
    // task, and its parent id must end up empty.
    f.write([](Database& d) { SyncRows::removeLocalFolder(QStringLiteral("inbox"), d); });
    EXPECT_FALSE(f.fetch<WendrilTask>(QStringLiteral("t2"))->parentableId);
}

// Tasks whose pillar or project goes move to the oldest Inbox pillar the
// server has, not to the one sorted first.
struct RehomeCase {
    std::string name;
    // Selects which of the two doomed rows holds the task; the test derives the matching parent id
    // from it.
    QString parentType;
    // The only step that differs in kind between cases. It runs inside a write block after all
    // rows are in place.
    std::function<void(Database&)> removal;
};

class PendingDeleteRehomeTest : public testing::TestWithParam<RehomeCase> {};

// Three Inbox pillars compete, each built to expose a wrong choice. inbox-b has the lower order of
// the two synced ones, 0 against 5, so choosing by order would pick it. inbox-0 has order -1 and
// an early creation date but is still new, so the server does not know it. That leaves inbox-a as
// the expected target.
TEST_P(PendingDeleteRehomeTest, TasksGoToTheOldestSyncedInbox)
{
    RowsFixture f;
    Folder sortedFirst = test::pillar(QStringLiteral("inbox-b"), QStringLiteral("Inbox"), 0);
    sortedFirst.createdAt = test::utc(2026, 2, 1, 9, 0, 0);
    f.insert(sortedFirst);
    Folder oldest = test::pillar(QStringLiteral("inbox-a"), QStringLiteral("Inbox"), 5);
    f.insert(oldest);
    Folder unsynced = test::pillar(QStringLiteral("inbox-0"), QStringLiteral("Inbox"), -1);
    unsynced.createdAt = test::utc(2025, 1, 1, 9, 0, 0);
    // Moving tasks here would point them at a pillar the server has not received yet.
    unsynced.isNew = true;
    f.insert(unsynced);
    Folder gone = test::pillar(QStringLiteral("gone"), QStringLiteral("Gone"));
    // The deletion time is what marks a pending delete. It is set in all four cases, including
    // those that remove the row by its id.
    gone.deletedAt = now;
    f.insert(gone);
    Project goneProject = test::project(QStringLiteral("pr-gone"), std::nullopt);
    goneProject.deletedAt = now;
    f.insert(goneProject);
    WendrilTask t = test::task(QStringLiteral("t1"));
    t.parentableType = GetParam().parentType;
    t.parentableId = GetParam().parentType == QStringLiteral("Folder") ? gone.id : goneProject.id;
    f.insert(t);

    f.write(GetParam().removal);

    const WendrilTask moved = *f.fetch<WendrilTask>(QStringLiteral("t1"));
    EXPECT_EQ(moved.parentableId, std::optional<QString>("inbox-a"));
    // The type matters in the project cases: the task started with "Project", so changing only the
    // id would leave it pointing at a project called inbox-a.
    EXPECT_EQ(moved.parentableType, std::optional<QString>("Folder"));
}

// Both routes must agree on the target. applyPendingLocalDeletes receives no id and has to find
// the rows by their deletion mark, while the removeLocal functions are told which row goes.
INSTANTIATE_TEST_SUITE_P(PulledFoldersTest, PendingDeleteRehomeTest,
    testing::Values(RehomeCase{"pending_pillar_delete", QStringLiteral("Folder"),
                        [](Database& d) { SyncRows::applyPendingLocalDeletes(d); }},
        RehomeCase{"pending_project_delete", QStringLiteral("Project"),
            [](Database& d) { SyncRows::applyPendingLocalDeletes(d); }},
        RehomeCase{"pillar_removed", QStringLiteral("Folder"),
            [](Database& d) { SyncRows::removeLocalFolder(QStringLiteral("gone"), d); }},
        RehomeCase{"project_removed", QStringLiteral("Project"),
            [](Database& d) { SyncRows::removeLocalProject(QStringLiteral("pr-gone"), d); }}),
    test::RowName());

// No Inbox is inserted, so there is nowhere to move the task. It has to lose both halves of its
// parent reference, because a type without an id would describe no parent.
TEST(PulledFoldersTest, PendingDeletesDetachWhatTheyHeldWithNoInboxToMoveTo)
{
    RowsFixture f;
    Folder gone = test::pillar(QStringLiteral("gone"), QStringLiteral("Gone"));
    gone.deletedAt = now;
    f.insert(gone);
    Project p = test::project(QStringLiteral("pr1"), std::nullopt);
    p.folderId = gone.id;
    f.insert(p);
    Goal g = test::goal(QStringLiteral("g1"));
    g.folderId = gone.id;
    f.insert(g);
    WendrilTask t = test::task(QStringLiteral("t1"));
    t.parentableType = QStringLiteral("Folder");
    t.parentableId = gone.id;
    f.insert(t);

    // Only the links to the deleted pillar are undone in this step; the pillar row keeps its place
    // as the record of a delete still to be sent.
    f.write([](Database& d) { SyncRows::applyPendingLocalDeletes(d); });

    EXPECT_FALSE(f.fetch<Project>(QStringLiteral("pr1"))->folderId);
    EXPECT_FALSE(f.fetch<Goal>(QStringLiteral("g1"))->folderId);
    EXPECT_FALSE(f.fetch<WendrilTask>(QStringLiteral("t1"))->parentableId);
    EXPECT_FALSE(f.fetch<WendrilTask>(QStringLiteral("t1"))->parentableType);
    EXPECT_TRUE(f.fetch<Folder>(QStringLiteral("gone"))) << "the pending delete itself stays until the backend takes it";
}

// --- Projects -------------------------------------------------------------------

TEST(PulledProjectsTest, UnsentNameAndPlacementStayWhileTheRestFollows)
{
    RowsFixture f;
    f.insert(test::pillar(QStringLiteral("mine"), QStringLiteral("Mine")));
    f.insert(test::pillar(QStringLiteral("theirs"), QStringLiteral("Theirs")));
    f.insert(test::goal(QStringLiteral("g-local")));
    Project local = test::project(QStringLiteral("pr1"), QStringLiteral("g-local"));
    local.name = QStringLiteral("My name");
    local.nameDirty = true;
    local.folderId = QStringLiteral("mine");
    // Each flag shields its own part: nameDirty the name, placementDirty the folder. Color and
    // completion have no flag set here, so they follow the server in the same pull.
    local.placementDirty = true;
    f.insert(local);
    Project pulled = test::project(QStringLiteral("pr1"), std::nullopt);
    pulled.name = QStringLiteral("Server name");
    pulled.folderId = QStringLiteral("theirs");
    pulled.color = QStringLiteral("#112233");
    pulled.completed = true;
    // The pulled project has no goal id, which could mean either "unlinked" or "not mentioned".
    // This flag says the key was absent, so the local link to g-local must survive.
    pulled.hasGoalIdKey = false;
    f.write([&](Database& d) { SyncRows::persistPulledProject(pulled, d); });
    const Project stored = *f.fetch<Project>(QStringLiteral("pr1"));
    EXPECT_EQ(stored.name, QStringLiteral("My name"));
    EXPECT_TRUE(stored.nameDirty);
    EXPECT_EQ(stored.folderId, std::optional<QString>("mine"));
    // The server still shows another name and folder, so both flags have to stay up or the local
    // edits would never be sent.
    EXPECT_TRUE(stored.placementDirty);
    EXPECT_EQ(stored.color, std::optional<QString>("#112233"));
    EXPECT_TRUE(stored.completed);
    EXPECT_EQ(stored.goalId, std::optional<QString>("g-local")) << "no goal key, no change of link";
}

TEST(PulledProjectsTest, CleanProjectMissingFromACompletePullIsArchivedOnce)
{
    RowsFixture f;
    Project kept = test::project(QStringLiteral("kept"), std::nullopt);
    Project missing = test::project(QStringLiteral("missing"), std::nullopt);
    // A stamp set beforehand tells whether archiving overwrites it. The call passes 10 March as
    // the current time, yet 1 February has to remain, so the first archiving date is kept.
    missing.archivedAt = test::utc(2026, 2, 1, 9, 0, 0);
    f.insert(kept);
    f.insert(missing);
    // Only "kept" is listed. The other project is archived instead of deleted, so it can still be
    // fetched afterwards.
    f.write([](Database& d) { SyncRows::archiveProjectsMissingFromServer({QStringLiteral("kept")}, d, now); });
    EXPECT_FALSE(f.fetch<Project>(QStringLiteral("kept"))->archived);
    const Project archived = *f.fetch<Project>(QStringLiteral("missing"));
    EXPECT_TRUE(archived.archived);
    EXPECT_EQ(archived.archivedAt, test::utc(2026, 2, 1, 9, 0, 0));
}

// --- Goals ------------------------------------------------------------------------

TEST(PulledGoalsTest, OlderBackendKeepsTheLocalGoalsModelFields)
{
    RowsFixture f;
    // Status, focus, notes and closing time are given local values here so that a pull that
    // wrongly overwrites them becomes visible.
    Goal local = test::goal(QStringLiteral("g1"), GoalStatus::Done, true);
    local.notes = QStringLiteral("notes");
    local.closedAt = test::utc(2026, 2, 1, 9, 0, 0);
    f.insert(local);
    Goal pulled = test::goal(QStringLiteral("g1"));
    pulled.description = QStringLiteral("Renamed");
    // Tells the merge that the answer did not carry the newer goal fields. Their values in the
    // pulled object are then mere defaults and must not replace local ones, while the description
    // is still taken.
    pulled.hasModelFields = false;
    // No pillar with this id was inserted, so storing the link would leave the goal pointing at
    // nothing.
    pulled.folderId = QStringLiteral("no-such-pillar");
    f.write([&](Database& d) { SyncRows::persistPulledGoal(pulled, d); });
    const Goal stored = *f.fetch<Goal>(QStringLiteral("g1"));
    EXPECT_EQ(stored.description, QStringLiteral("Renamed"));
    EXPECT_EQ(stored.status, GoalStatus::Done);
    EXPECT_TRUE(stored.isFocus);
    EXPECT_EQ(stored.notes, std::optional<QString>("notes"));
    EXPECT_EQ(stored.closedAt, local.closedAt);
    EXPECT_FALSE(stored.folderId) << "a pillar that is not here is dropped";
}

TEST(PulledGoalsTest, DirtyGoalIsNotTouched)
{
    RowsFixture f;
    Goal local = test::goal(QStringLiteral("g1"));
    local.isDirty = true;
    f.insert(local);
    Goal pulled = test::goal(QStringLiteral("g1"), GoalStatus::Dropped);
    f.write([&](Database& d) { SyncRows::persistPulledGoal(pulled, d); });
    // Comparing the whole record catches a change to any compared field, not just the Dropped
    // status that the server sent.
    EXPECT_EQ(*f.fetch<Goal>(QStringLiteral("g1")), local);
}

struct RekeyCase {
    std::string name;
    // The goal is created locally as "A". A server id of "B" forces a move to a new key, while "A"
    // means the server accepted the id it was given.
    QString serverId;
    // Whether the stored goal was changed after the copy in flight was taken.
    bool editedMeanwhile;
};

class RekeyCreatedGoalTest : public testing::TestWithParam<RekeyCase> {};

// Three versions of one goal take part: the copy that was sent, the row as it stands now, and the
// server's answer. Comparing the first two shows whether the user edited the goal during the
// request, and that decides if the row may become clean.
TEST_P(RekeyCreatedGoalTest, MovesTheGoalAndItsLinks)
{
    const RekeyCase& c = GetParam();
    RowsFixture f;
    Goal sent = test::goal(QStringLiteral("A"));
    sent.isNew = true;
    sent.isDirty = true;
    Goal current = sent;
    if (c.editedMeanwhile)
        current.description = QStringLiteral("Edited while sending");
    // Set in every case, even without an edit, so it shows that a differing closing time alone
    // does not count as one. Unedited, the row becomes clean and takes the server's empty value;
    // with a new description it stays dirty and keeps 1 March.
    current.closedAt = test::utc(2026, 3, 1, 9, 0, 0);
    f.insert(current);
    WendrilTask linked = test::task(QStringLiteral("t1"));
    linked.goalId = QStringLiteral("A");
    f.insert(linked);
    Project project = test::project(QStringLiteral("pr1"), QStringLiteral("A"));
    f.insert(project);
    Goal server = test::goal(c.serverId);
    server.userId = QStringLiteral("u1");
    f.write([&](Database& d) { SyncRows::rekeyCreatedGoal(sent, server, d); });

    // With an unchanged id the row is meant to stay under "A", so its absence can only be demanded
    // when the server chose another one.
    if (c.serverId != QLatin1String("A")) {
        EXPECT_FALSE(f.fetch<Goal>(QStringLiteral("A")));
    }
    const Goal stored = *f.fetch<Goal>(c.serverId);
    EXPECT_FALSE(stored.isNew);
    EXPECT_EQ(stored.isDirty, c.editedMeanwhile);
    // The owner comes from the server's answer even when the goal was edited meanwhile and stays
    // dirty.
    EXPECT_EQ(stored.userId, std::optional<QString>("u1"));
    EXPECT_EQ(stored.closedAt, c.editedMeanwhile ? current.closedAt : std::nullopt);
    // Tasks and projects refer to the goal by id, so both must follow the new key or their links
    // would dangle.
    EXPECT_EQ(f.fetch<WendrilTask>(QStringLiteral("t1"))->goalId, std::optional<QString>(c.serverId));
    EXPECT_EQ(f.fetch<Project>(QStringLiteral("pr1"))->goalId, std::optional<QString>(c.serverId));
}

INSTANTIATE_TEST_SUITE_P(Answers, RekeyCreatedGoalTest,
    testing::Values(RekeyCase{"new_id", "B", false}, RekeyCase{"same_id", "A", false},
        RekeyCase{"new_id_edited_meanwhile", "B", true}),
    test::RowName());

TEST(PulledGoalsTest, NotFoundIsA404OrAQuotedNotFoundCode)
{
    // The predicate takes a std::exception_ptr, the form in which a caught error can be passed
    // around without knowing its type.
    auto of = [](const APIError& error) { return SyncRows::isGoalNotFound(std::make_exception_ptr(error)); };
    EXPECT_TRUE(of(APIError::notFound()));
    EXPECT_TRUE(of(APIError::unprocessable(QStringLiteral(R"({"error":"not_found"})"))));
    // The code counts only with its quotation marks, as a JSON value. The bare word in a message
    // is not enough.
    EXPECT_FALSE(of(APIError::unprocessable(QStringLiteral("not_found"))));
    // An exception of an unrelated type has to yield false instead of escaping from the predicate.
    EXPECT_FALSE(SyncRows::isGoalNotFound(std::make_exception_ptr(std::runtime_error("x"))));
}

// Recognises a create that the server has already carried out, either by status 409 or by the
// quoted code in an unprocessable answer. Other failures, such as 500 or not found, must not be
// mistaken for it.
TEST(PulledGoalsTest, AlreadyCreatedIsA409OrAQuotedAlreadyExistsCode)
{
    auto of = [](const APIError& error) { return SyncRows::isAlreadyCreated(std::make_exception_ptr(error)); };
    EXPECT_TRUE(of(APIError::serverError(409)));
    EXPECT_TRUE(of(APIError::unprocessable(QStringLiteral(R"({"error":"already_exists"})"))));
    EXPECT_FALSE(of(APIError::unprocessable(QStringLiteral("already_exists"))));
    EXPECT_FALSE(of(APIError::serverError(500)));
    EXPECT_FALSE(of(APIError::notFound()));
}

// --- Goal reviews ------------------------------------------------------------------

TEST(PulledGoalReviewsTest, PulledReviewWinsAndAnsweredUnderANewIdReplacesTheRow)
{
    RowsFixture f;
    f.insert(GoalReview{QStringLiteral("r1"), test::utc(2026, 1, 1, 9, 0, 0), true});
    // Unlike a dirty goal, a local review gives way to the pull even with its last member true.
    // The pulled value carries true as well, yet the stored row must end with false, so that
    // member is not copied from the pull.
    f.write([](Database& d) { SyncRows::persistPulledGoalReview({QStringLiteral("r1"), test::utc(2026, 1, 2, 9, 0, 0), true}, d); });
    EXPECT_EQ(*f.fetch<GoalReview>(QStringLiteral("r1")), (GoalReview{QStringLiteral("r1"), test::utc(2026, 1, 2, 9, 0, 0), false}));

    f.insert(GoalReview{QStringLiteral("local"), test::utc(2026, 3, 1, 9, 0, 0), true});
    f.write([](Database& d) {
        // The answer bears another id and a time one second later. The row under the sent id has
        // to go, or the same review would be stored twice, and the server's time wins.
        SyncRows::settleGoalReviewPush({QStringLiteral("local"), test::utc(2026, 3, 1, 9, 0, 0), true},
            GoalReview{QStringLiteral("srv"), test::utc(2026, 3, 1, 9, 0, 1), false}, d);
    });
    EXPECT_FALSE(f.fetch<GoalReview>(QStringLiteral("local")));
    EXPECT_EQ(f.fetch<GoalReview>(QStringLiteral("srv"))->reviewedAt, test::utc(2026, 3, 1, 9, 0, 1));
}

// --- Follow-ups --------------------------------------------------------------------

FollowUp followUp(const QString& id, const QString& taskId = QStringLiteral("t1"))
{
    FollowUp row;
    row.id = id;
    // Defaults to one shared task, so rows with different ids still describe the same person, day
    // and task. That overlap is what the replacement test relies on.
    row.taskId = taskId;
    row.personName = QStringLiteral("Ada");
    row.followUpOn = QStringLiteral("2026-03-17");
    row.createdAt = test::utc(2026, 3, 1, 9, 0, 0);
    return row;
}

// A follow-up opened from a title marker may exist on both sides under different ids. The unsent
// local one gives way to the server's copy so that the task does not show it twice, while the one
// entered by hand stays because it lacks createdByParse.
TEST(PulledFollowUpsTest, ServerCopyReplacesTheUnsentOneOpenedFromAMarker)
{
    RowsFixture f;
    FollowUp parsed = followUp(QStringLiteral("parsed"));
    parsed.isNew = true;
    parsed.createdByParse = true;
    FollowUp byHand = followUp(QStringLiteral("by-hand"));
    byHand.isNew = true;
    f.insert(parsed);
    f.insert(byHand);
    FollowUp pulled = followUp(QStringLiteral("srv"));
    // Set on purpose to show that the pull does not decide this flag: with no local row under
    // "srv" it is stored as false.
    pulled.createdByParse = true;
    f.write([&](Database& d) { SyncRows::persistPulledFollowUp(pulled, d); });
    EXPECT_FALSE(f.fetch<FollowUp>(QStringLiteral("parsed")));
    EXPECT_TRUE(f.fetch<FollowUp>(QStringLiteral("by-hand")));
    EXPECT_FALSE(f.fetch<FollowUp>(QStringLiteral("srv"))->createdByParse);
}

TEST(PulledFollowUpsTest, UnsentLocalRowsStayAndCleanOnesKeepTheirMarkerFlag)
{
    RowsFixture f;
    FollowUp dirtyRow = followUp(QStringLiteral("dirty"));
    dirtyRow.isDirty = true;
    // Placed on another task so that the two rows cannot affect each other when both are pulled in
    // one write.
    FollowUp clean = followUp(QStringLiteral("clean"), QStringLiteral("t2"));
    clean.createdByParse = true;
    f.insert(dirtyRow);
    f.insert(clean);
    FollowUp pulledDirty = followUp(QStringLiteral("dirty"));
    pulledDirty.personName = QStringLiteral("Grace");
    FollowUp pulledClean = followUp(QStringLiteral("clean"), QStringLiteral("t2"));
    pulledClean.personName = QStringLiteral("Grace");
    f.write([&](Database& d) {
        SyncRows::persistPulledFollowUp(pulledDirty, d);
        SyncRows::persistPulledFollowUp(pulledClean, d);
    });
    EXPECT_EQ(f.fetch<FollowUp>(QStringLiteral("dirty"))->personName, QStringLiteral("Ada"));
    const FollowUp stored = *f.fetch<FollowUp>(QStringLiteral("clean"));
    EXPECT_EQ(stored.personName, QStringLiteral("Grace"));
    // The person came from the server, but the flag was kept from the local row, since the pulled
    // copy never set it.
    EXPECT_TRUE(stored.createdByParse);
}

TEST(PulledFollowUpsTest, FollowUpEditedDuringItsPushStaysDirty)
{
    RowsFixture f;
    FollowUp sent = followUp(QStringLiteral("f1"));
    sent.isNew = true;
    sent.isDirty = true;
    FollowUp edited = sent;
    edited.personName = QStringLiteral("Grace");
    f.insert(edited);
    // The push succeeded without a server copy to store. The row no longer matches what was sent,
    // Grace against Ada, so it stops being new but remains dirty and the later edit still goes
    // out.
    f.write([&](Database& d) { SyncRows::settleFollowUpPush(sent, std::nullopt, d); });
    const FollowUp stored = *f.fetch<FollowUp>(QStringLiteral("f1"));
    EXPECT_FALSE(stored.isNew);
    EXPECT_TRUE(stored.isDirty);
}

}  // namespace
