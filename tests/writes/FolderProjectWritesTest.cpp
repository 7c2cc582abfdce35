/*
 * Runs the folder and project writes against an in-memory database and reads the rows back to see
 * what really changed. Tests seed pillars, projects, tasks or goals, call a write inside the
 * fixture's write(), then compare the returned value, the error and the stored row. Refusals leave
 * the write block as WriteError exceptions, which errorOf turns into optionals that can be
 * compared. Separate dirty flags for content, order, name and placement are checked as closely as
 * the values. The delete tests use a derived fixture whose pillar already has content, and
 * server-known rows there need allowDeletes() before they can be deleted.
 */
#include "writes/FolderProjectWrites.h"

#include "coding/Records.h"
#include "database/BackendCapability.h"
#include "models/ClientIds.h"
#include "models/Goal.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace wendril {
namespace {

using test::pillar;
using Refusal = FolderProjectEditPolicy::Refusal;
using Kind = FolderProjectWrites::WriteError::Kind;
using Target = ProjectPlacement::Target;

// Fixed time handed to the writes, so a test can expect deletedAt to equal it exactly instead of
// allowing for a running clock.
const QDateTime now = test::utc(2026, 5, 4, 10, 30, 0);

// Without a folderId the project sits under no pillar. The dirty and isNew flags keep their
// defaults, so a flag found set later was set by the write under test.
Project project(const QString& id, const QString& name, std::optional<QString> folderId = std::nullopt)
{
    Project p;
    p.id = id;
    p.name = name;
    p.folderId = folderId;
    p.createdAt = test::utc(2026, 1, 1, 8, 0, 0);
    return p;
}

Project integrationProject(const QString& id, const QString& type)
{
    Project p = project(id, QStringLiteral("Imported"));
    p.integrationType = type;
    p.integrationId = QStringLiteral("ext-") + id;
    return p;
}

// The type and id only mean something as a pair: "Folder" with "work" puts the task directly in a
// pillar, "Project" with "launch" puts it in a project.
WendrilTask task(const QString& id, const QString& parentableType, const QString& parentableId)
{
    WendrilTask t = test::task(id, QStringLiteral("Task ") + id, test::utc(2026, 1, 2, 8, 0, 0));
    t.parentableType = parentableType;
    t.parentableId = parentableId;
    return t;
}

// The goal starts attached to a folder and with its dirty flag at the default, so the delete tests
// can tell a goal that was merely detached from one that was also marked dirty.
Goal goal(const QString& id, const QString& folderId)
{
    Goal g;
    g.id = id;
    g.folderId = folderId;
    g.description = QStringLiteral("Run a marathon");
    g.createdAt = test::utc(2026, 1, 3, 8, 0, 0);
    return g;
}

// The write error the body throws; absent when it throws none.
std::optional<FolderProjectWrites::WriteError> errorOf(const std::function<void()>& body)
{
    // Only WriteError is caught. Any other exception passes through and fails the test, so an
    // unexpected database error can't be mistaken for a refusal.
    try {
        body();
    } catch (const FolderProjectWrites::WriteError& error) {
        return error;
    }
    return std::nullopt;
}

// Owns one database per test and wraps the reads and writes, so each helper call is its own write
// block and sees what earlier blocks stored.
class FolderProjectWritesTest : public testing::Test {
protected:
    // Replaces the queue with an empty migrated database. Table-driven tests call it again for
    // each case, which drops the rows of the case before.
    void SetUp() override { queue = test::migratedMemoryDatabase(); }

    // Passes on whatever the body returns, by value. Exceptions aren't handled here, so a
    // WriteError reaches the errorOf around the call.
    template <class F>
    auto write(F&& body)
    {
        return queue->write(std::forward<F>(body));
    }
    // Saving an id that is already stored has to overwrite its row. The percentage test relies on
    // this to reset the same pillar between cases without a new database.
    void save(const Folder& folder)
    {
        write([&](Database& db) { Records::save(db, folder); });
    }
    void save(const Project& p)
    {
        write([&](Database& db) { Records::save(db, p); });
    }
    // Records that the backend takes folder and project deletes. Until this has run, deleting a
    // row the server knows is refused with backendNotReady.
    void allowDeletes()
    {
        write([](Database& db) { BackendCapabilities::record(BackendCapability::FolderProjectAPI, true, db, now); });
    }
    // Soft-deleted rows are returned too, with deletedAt set. An absent result therefore means the
    // row itself is gone, which is how the tests tell the two kinds of delete apart.
    std::optional<Folder> storedFolder(const QString& id)
    {
        return write([&](Database& db) { return Records::fetchByKey<Folder>(db, id); });
    }
    std::optional<Project> storedProject(const QString& id)
    {
        return write([&](Database& db) { return Records::fetchByKey<Project>(db, id); });
    }
    // The live pillars' ids in their stored order.
    QStringList pillarOrder()
    {
        // Reads the order straight from sort_index, so a move is judged by what was stored and not
        // by anything the write returned.
        return write([](Database& db) {
            QStringList ids;
            for (const QString& id : db.fetchColumn<QString>(
                     QStringLiteral("SELECT id FROM folder WHERE deleted_at IS NULL ORDER BY sort_index")))
                ids << id;
            return ids;
        });
    }
    std::unique_ptr<DatabaseQueue> queue;
};

TEST_F(FolderProjectWritesTest, CreateFolderSortsAboveEveryLivePillar)
{
    struct Case {
        std::vector<std::optional<double>> existing;
        double expected;
    };
    // A new pillar gets the lowest live index rounded down, minus one: 2.5 becomes 2 and gives 1,
    // while -3.2 becomes -4 and gives -5. With no pillars, or only one without an index, the count
    // starts from 0 and gives -1.
    const std::vector<Case> cases = {{{}, -1}, {{std::nullopt}, -1}, {{2.5, 7}, 1}, {{-3.2}, -5}};
    for (const Case& c : cases) {
        // Each case needs an empty database. Otherwise the pillar created at -1 by the first case
        // would still be the lowest one in the third, and 1 could not come out.
        SetUp();
        int n = 0;
        for (const std::optional<double>& index : c.existing)
            save(pillar(QStringLiteral("p%1").arg(n++), QStringLiteral("Pillar"), index));
        // A deleted pillar's index does not count.
        Folder gone = pillar(QStringLiteral("gone"), QStringLiteral("Gone"), -50);
        // If this row counted, its -50 would win every case and the result would be -51.
        gone.deletedAt = now;
        save(gone);

        const Folder created =
            write([](Database& db) { return FolderProjectWrites::createFolder(db, QStringLiteral("  Health \n"), 40, now); });
        EXPECT_EQ(created.sortIndex, c.expected);
        EXPECT_EQ(created.name, "Health");
        EXPECT_EQ(created.percentage, 40.0);
        // A created pillar is marked new but not dirty; the dirty flag is left for edits to a
        // stored row.
        EXPECT_TRUE(created.isNew);
        EXPECT_FALSE(created.isDirty);
        EXPECT_TRUE(ClientIds::isServerShaped(created.id));
        // Compares whole rows, so the returned folder has to match what was stored in every
        // compared field, not just the ones checked above.
        EXPECT_EQ(storedFolder(created.id), created);
    }
}

TEST_F(FolderProjectWritesTest, NameRulesRefuseCreatesWithTheirSentences)
{
    // Names are trimmed before they are judged: a space and a newline count as blank, and the
    // padded lower-case "inbox" is still reserved. 256 characters is already too long.
    const std::vector<std::pair<QString, Refusal>> cases = {
        {QStringLiteral(" \n "), Refusal::blankName()},
        {QString(256, QLatin1Char('x')), Refusal::nameTooLong()},
        {QStringLiteral("  inbox "), Refusal::inboxName()},
    };
    for (const auto& [name, refusal] : cases) {
        const auto error = errorOf([&] {
            write([&](Database& db) { FolderProjectWrites::createFolder(db, name, std::nullopt, now); });
        });
        // Stops here when nothing was thrown, because the next lines dereference the optional.
        ASSERT_TRUE(error) << name.toStdString();
        EXPECT_EQ(*error, FolderProjectWrites::WriteError::refused(refusal));
        EXPECT_EQ(error->reason(), refusal.reason());
    }
    EXPECT_EQ(FolderProjectWrites::WriteError::refused(Refusal::inboxName()).reason(),
        "\"Inbox\" is reserved for your Inbox.");
    // A refused create must not leave a row behind, not even a partly filled one.
    EXPECT_EQ(write([](Database& db) { return db.fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM folder")); }), 0);

    // Only the pillar name is reserved.
    const Project created = write([](Database& db) {
        return FolderProjectWrites::createProject(db, QStringLiteral("  inbox "), std::nullopt, now);
    });
    // Trimming is the only change made to the name; its lower case is kept.
    EXPECT_EQ(created.name, "inbox");
    EXPECT_TRUE(created.isNew);
    EXPECT_TRUE(created.hasGoalIdKey);
    EXPECT_EQ(storedProject(created.id), created);
    // The blank rule does hold for projects, unlike the reserved name.
    const auto blank = errorOf(
        [&] { write([](Database& db) { FolderProjectWrites::createProject(db, QStringLiteral(" "), std::nullopt, now); }); });
    EXPECT_EQ(blank, FolderProjectWrites::WriteError::refused(Refusal::blankName()));
}

TEST_F(FolderProjectWritesTest, CreateProjectUnderAPillarNeedsALiveOne)
{
    save(pillar(QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000a"), QStringLiteral("Work")));
    Folder gone = pillar(QStringLiteral("gone"), QStringLiteral("Gone"));
    gone.deletedAt = now;
    save(gone);

    const Project underWork = write([](Database& db) {
        // The pillar is passed in upper case although it is stored in lower case, so the lookup
        // has to try the other spelling of the UUID.
        return FolderProjectWrites::createProject(
            db, QStringLiteral("Launch"), QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000A"), now);
    });
    // The project must carry the folder's stored id, not the spelling the caller used. With the
    // upper-case form, a plain comparison against folder.id would no longer match.
    EXPECT_EQ(underWork.folderId, "0a1b2c3d-0000-4000-8000-00000000000a");
    // The optional is filled here, but with a null string. That counts as no pillar and not as a
    // pillar that can't be found.
    const Project loose = write(
        [](Database& db) { return FolderProjectWrites::createProject(db, QStringLiteral("Loose"), QString(), now); });
    EXPECT_EQ(loose.folderId, std::nullopt);

    // A soft-deleted pillar is reported just like one that never existed, so nothing new can be
    // filed under it.
    const auto error = errorOf([&] {
        write([](Database& db) { FolderProjectWrites::createProject(db, QStringLiteral("X"), QStringLiteral("gone"), now); });
    });
    EXPECT_EQ(error, FolderProjectWrites::WriteError::notFound());
    EXPECT_EQ(error->reason(), "Not found.");
}

TEST_F(FolderProjectWritesTest, InboxAndThingsAreasRefuseEditsAndChangeNothing)
{
    // With deletes allowed, the refusals below can only come from the Inbox and area rules.
    // Without this call, the delete cases could fail with backendNotReady instead.
    allowDeletes();
    const Folder inbox = pillar(QStringLiteral("inbox"), QStringLiteral("Inbox"), 0);
    Folder area = pillar(QStringLiteral("area"), QStringLiteral("Errands"), 1);
    // This metadata key is what makes the pillar a Things area; its name and id play no part.
    area.integrationMeta = JsonMap{{QStringLiteral("things_area_uuid"), AnyCodable(QStringLiteral("T-1"))}};
    save(inbox);
    save(area);
    save(pillar(QStringLiteral("work"), QStringLiteral("Work"), 2));

    using Body = std::function<void(Database&)>;
    // The Inbox is refused on both sides of a move. Dragging "work" onto it would push it out of
    // first place just as surely as dragging the Inbox away.
    const std::vector<std::pair<Body, Refusal>> cases = {
        {[](Database& db) { FolderProjectWrites::renameFolder(db, QStringLiteral("inbox"), QStringLiteral("Home")); },
            Refusal::inboxFolder()},
        {[](Database& db) { FolderProjectWrites::setFolderPercentage(db, QStringLiteral("inbox"), 10); },
            Refusal::inboxFolder()},
        {[](Database& db) { FolderProjectWrites::deleteFolder(db, QStringLiteral("inbox"), now); },
            Refusal::inboxFolder()},
        {[](Database& db) { FolderProjectWrites::movePillar(db, QStringLiteral("inbox"), QStringLiteral("work")); },
            Refusal::inboxOrder()},
        {[](Database& db) { FolderProjectWrites::movePillar(db, QStringLiteral("work"), QStringLiteral("inbox")); },
            Refusal::inboxOrder()},
        {[](Database& db) { FolderProjectWrites::renameFolder(db, QStringLiteral("area"), QStringLiteral("Chores")); },
            Refusal::thingsArea()},
        {[](Database& db) { FolderProjectWrites::deleteFolder(db, QStringLiteral("area"), now); }, Refusal::thingsArea()},
    };
    for (const auto& [body, refusal] : cases) {
        const auto error = errorOf([&] { write(body); });
        ASSERT_TRUE(error) << refusal.reason().toStdString();
        EXPECT_EQ(*error, FolderProjectWrites::WriteError::refused(refusal));
        EXPECT_EQ(error->reason(), refusal.reason());
    }
    // Whole-row comparison also covers the dirty flags, so a refused edit can't leave a row marked
    // as changed.
    EXPECT_EQ(storedFolder(QStringLiteral("inbox")), inbox);
    EXPECT_EQ(storedFolder(QStringLiteral("area")), area);
    // "work" took part in both refused moves, so its order flag shows that the check came before
    // any index was written.
    EXPECT_EQ(storedFolder(QStringLiteral("work"))->sortDirty, false);
    EXPECT_EQ(FolderProjectWrites::WriteError::refused(Refusal::inboxOrder()).reason(), "The Inbox always stays first.");

    // Keeping its own name is no rename, so it is not refused either.
    EXPECT_FALSE(write(
        [](Database& db) { return FolderProjectWrites::renameFolder(db, QStringLiteral("area"), QStringLiteral(" Errands ")); }));
}

TEST_F(FolderProjectWritesTest, RenameFolderStoresTheTrimmedNameAndMarksItDirty)
{
    save(pillar(QStringLiteral("work"), QStringLiteral("Work")));
    // The new name is trimmed before it is compared with the stored one, so "  Work\n" is no
    // change: the call returns false and the row stays clean.
    EXPECT_FALSE(write(
        [](Database& db) { return FolderProjectWrites::renameFolder(db, QStringLiteral("work"), QStringLiteral("  Work\n")); }));
    EXPECT_FALSE(storedFolder(QStringLiteral("work"))->isDirty);

    // The reserved name is refused in any case for renames as well, so a pillar can't become a
    // second Inbox this way.
    const auto reserved = errorOf([&] {
        write([](Database& db) { FolderProjectWrites::renameFolder(db, QStringLiteral("work"), QStringLiteral("INBOX")); });
    });
    EXPECT_EQ(reserved, FolderProjectWrites::WriteError::refused(Refusal::inboxName()));

    EXPECT_TRUE(write(
        [](Database& db) { return FolderProjectWrites::renameFolder(db, QStringLiteral("work"), QStringLiteral(" Career ")); }));
    const Folder renamed = *storedFolder(QStringLiteral("work"));
    EXPECT_EQ(renamed.name, "Career");
    EXPECT_TRUE(renamed.isDirty);
    // Renaming sets only the general flag. Order has its own flag, so a new name doesn't mark the
    // pillar's position as changed too.
    EXPECT_FALSE(renamed.sortDirty);

    const auto missing = errorOf([&] {
        write([](Database& db) { FolderProjectWrites::renameFolder(db, QStringLiteral("nope"), QStringLiteral("X")); });
    });
    EXPECT_EQ(missing, FolderProjectWrites::WriteError::notFound());
}

TEST_F(FolderProjectWritesTest, PercentageChangesOnlyWhenTheValueDoes)
{
    struct Case {
        std::optional<double> stored;
        std::optional<int> given;
        bool changes;
    };
    // No percentage and 0 are different values: going from none to 0 is a change, and so is
    // clearing 40 to none. Equal values, including none to none, change nothing.
    const std::vector<Case> cases = {
        {40, 40, false}, {std::nullopt, std::nullopt, false}, {std::nullopt, 0, true}, {40, std::nullopt, true}, {40, 41, true}};
    for (const Case& c : cases) {
        Folder folder = pillar(QStringLiteral("work"), QStringLiteral("Work"));
        folder.percentage = c.stored;
        // The Folder is built anew for each case, so this save also clears the dirty flag that an
        // earlier case may have set.
        save(folder);
        const bool changed =
            write([&](Database& db) { return FolderProjectWrites::setFolderPercentage(db, QStringLiteral("work"), c.given); });
        EXPECT_EQ(changed, c.changes);
        const Folder after = *storedFolder(QStringLiteral("work"));
        EXPECT_EQ(after.isDirty, c.changes);
        // When something changed, the stored value must be the given one, including none when the
        // percentage was cleared. Otherwise the old value must still be there.
        EXPECT_EQ(after.percentage, c.changes ? (c.given ? std::optional<double>(*c.given) : std::nullopt) : c.stored);
    }
}

TEST_F(FolderProjectWritesTest, LookupsFindLiveRowsByEitherCaseOfAUuid)
{
    const QString lower = QStringLiteral("9f0e8d7c-1111-4222-8333-444455556666");
    save(pillar(lower, QStringLiteral("Work")));
    save(pillar(QStringLiteral("Legacy-ID"), QStringLiteral("Old")));
    Folder gone = pillar(QStringLiteral("gone"), QStringLiteral("Gone"));
    gone.deletedAt = now;
    save(gone);
    save(project(QStringLiteral("proj"), QStringLiteral("Launch")));

    write([&](Database& db) {
        using FolderProjectWrites::ContainerKind;
        // The caller gets the row with its stored id, whichever case was passed in.
        EXPECT_EQ(FolderProjectWrites::liveFolder(db, lower.toUpper()).id, lower);
        EXPECT_EQ(FolderProjectWrites::liveFolder(db, QStringLiteral("Legacy-ID")).id, "Legacy-ID");
        // Not a UUID: looked up only as passed.
        EXPECT_FALSE(FolderProjectWrites::containerExists(db, ContainerKind::Folder, QStringLiteral("legacy-id")));
        // Soft-deleted rows don't exist as far as the lookups are concerned, although
        // Records::fetchByKey still returns them.
        EXPECT_FALSE(FolderProjectWrites::containerExists(db, ContainerKind::Folder, QStringLiteral("gone")));
        EXPECT_TRUE(FolderProjectWrites::containerExists(db, ContainerKind::Project, QStringLiteral("proj")));
        // The kind decides where to look: a live folder's id is no match when a project is asked
        // for.
        EXPECT_FALSE(FolderProjectWrites::containerExists(db, ContainerKind::Project, lower));
    });
}

TEST_F(FolderProjectWritesTest, InboxIdsAndPolicyComeFromTheDatabase)
{
    // Only a live pillar named exactly "Inbox" counts. This is stricter than the naming rule,
    // which refuses "inbox" in any case for a new pillar.
    save(pillar(QStringLiteral("i1"), QStringLiteral("Inbox")));
    save(pillar(QStringLiteral("i2"), QStringLiteral("inbox")));  // not Inbox-like: the name is compared exactly
    Folder deleted = pillar(QStringLiteral("i3"), QStringLiteral("Inbox"));
    deleted.deletedAt = now;
    save(deleted);
    write([](Database& db) {
        EXPECT_EQ(FolderProjectWrites::inboxFolderIds(db), QSet<QString>{QStringLiteral("i1")});
        EXPECT_EQ(FolderProjectWrites::policy(db), FolderProjectEditPolicy::standard(false));
    });
    // The policy is built from the database on each call, so a newly recorded capability shows up
    // in the next one.
    allowDeletes();
    write([](Database& db) { EXPECT_TRUE(FolderProjectWrites::policy(db).backendSupportsDeletes); });
}

TEST_F(FolderProjectWritesTest, MovePillarTakesTheTargetsPlace)
{
    struct Case {
        QString moving;
        QString onto;
        QStringList order;
        QStringList dirty;
    };
    // The moved pillar takes the target's position, so the side depends on the direction. Moving
    // "a" down onto "c" puts it after "c", between 3000 and 4000; moving "d" up onto "b" puts it
    // before "b", between 1000 and 2000. Moving a pillar onto itself changes nothing.
    const std::vector<Case> cases = {
        {"a", "c", {"b", "c", "a", "d"}, {"a"}},
        {"d", "b", {"a", "d", "b", "c"}, {"d"}},
        {"b", "b", {"a", "b", "c", "d"}, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        // The Inbox is given the lowest index, so it must still come first after every move.
        save(pillar(QStringLiteral("inbox"), QStringLiteral("Inbox"), -5000));
        save(pillar(QStringLiteral("a"), QStringLiteral("A"), 1000));
        save(pillar(QStringLiteral("b"), QStringLiteral("B"), 2000));
        save(pillar(QStringLiteral("c"), QStringLiteral("C"), 3000));
        save(pillar(QStringLiteral("d"), QStringLiteral("D"), 4000));
        write([&](Database& db) { FolderProjectWrites::movePillar(db, c.moving, c.onto); });
        EXPECT_EQ(pillarOrder(), QStringList{"inbox"} + c.order);
        // While there is a gap, only the moved pillar gets a new index and the order flag. Its
        // neighbours must stay clean, or every move would mark the whole list.
        const QStringList dirty = write([](Database& db) {
            QStringList ids;
            for (const QString& id :
                db.fetchColumn<QString>(QStringLiteral("SELECT id FROM folder WHERE sort_dirty = ? ORDER BY id"), {true}))
                ids << id;
            return ids;
        });
        EXPECT_EQ(dirty, c.dirty);
    }
}

TEST_F(FolderProjectWritesTest, MovePillarRenumbersWhenThereIsNoRoom)
{
    save(pillar(QStringLiteral("a"), QStringLiteral("A"), 1000));
    save(pillar(QStringLiteral("b"), QStringLiteral("B"), 2000));
    save(pillar(QStringLiteral("c"), QStringLiteral("C"), 2001));
    // "a" belongs between "b" at 2000 and "c" at 2001, and a gap of 1 counts as too small.
    write([](Database& db) { FolderProjectWrites::movePillar(db, QStringLiteral("a"), QStringLiteral("b")); });
    // The whole list is then numbered again in steps of 1000 in its new order b, a, c. Even "c",
    // which kept its place, goes from 2001 to 3000.
    EXPECT_EQ(storedFolder(QStringLiteral("b"))->sortIndex, 1000.0);
    EXPECT_EQ(storedFolder(QStringLiteral("a"))->sortIndex, 2000.0);
    EXPECT_EQ(storedFolder(QStringLiteral("c"))->sortIndex, 3000.0);
    // All three indexes changed, so all three pillars need the order flag, not just the one that
    // was moved.
    for (const char* id : {"a", "b", "c"})
        EXPECT_TRUE(storedFolder(QString::fromLatin1(id))->sortDirty) << id;

    const auto missing = errorOf(
        [&] { write([](Database& db) { FolderProjectWrites::movePillar(db, QStringLiteral("a"), QStringLiteral("zz")); }); });
    EXPECT_EQ(missing, FolderProjectWrites::WriteError::notFound());
}

// Starts with a small tree: pillar "work" holds project "launch", task t1, goal g1 and suggestion
// s1, while "launch" holds task t2 and suggestion s2. Deleting either container shows which
// content moves and which stays.
class DeleteTest : public FolderProjectWritesTest {
protected:
    void SetUp() override
    {
        // The base has to run first, because it creates the queue that the saves below write to.
        FolderProjectWritesTest::SetUp();
        save(pillar(QStringLiteral("work"), QStringLiteral("Work")));
        save(project(QStringLiteral("launch"), QStringLiteral("Launch"), QStringLiteral("work")));
        write([](Database& db) {
            Records::save(db, task(QStringLiteral("t1"), QStringLiteral("Folder"), QStringLiteral("work")));
            Records::save(db, task(QStringLiteral("t2"), QStringLiteral("Project"), QStringLiteral("launch")));
            Records::save(db, goal(QStringLiteral("g1"), QStringLiteral("work")));
            // Both suggestions go in with one statement, so the ten bound values must follow the
            // column order twice. The time is encoded by SqlTraits to match the format used for
            // stored dates.
            db.execute(QStringLiteral("INSERT INTO task_suggestion (id, title, source, created_at, parentable_id) "
                                      "VALUES (?, ?, ?, ?, ?), (?, ?, ?, ?, ?)"),
                {QStringLiteral("s1"), QStringLiteral("Stretch"), QStringLiteral("brief"),
                    SqlTraits<QDateTime>::encode(now), QStringLiteral("work"), QStringLiteral("s2"),
                    QStringLiteral("Plan"), QStringLiteral("brief"), SqlTraits<QDateTime>::encode(now),
                    QStringLiteral("launch")});
        });
    }
    // The task's (parentable_type, parentable_id), "-" for NULL.
    std::pair<QString, QString> home(const QString& taskId)
    {
        return write([&](Database& db) {
            // The row is dereferenced without a check, so the task must exist. The tests only ask
            // for t1 and t2, which no delete removes.
            const Row row = *db.fetchOne(
                QStringLiteral("SELECT parentable_type, parentable_id FROM task WHERE id = ?"), {taskId});
            return std::make_pair(row.at(0).isNull() ? QStringLiteral("-") : row.get<QString>(0),
                row.at(1).isNull() ? QStringLiteral("-") : row.get<QString>(1));
        });
    }
    std::optional<QString> suggestionHome(const QString& id)
    {
        return write([&](Database& db) {
            return db.fetchValue<QString>(QStringLiteral("SELECT parentable_id FROM task_suggestion WHERE id = ?"), {id});
        });
    }
    std::optional<Goal> storedGoal(const QString& id)
    {
        return write([&](Database& db) { return Records::fetchByKey<Goal>(db, id); });
    }
};

TEST_F(DeleteTest, DeletesWaitForABackendThatTakesThem)
{
    // allowDeletes() is deliberately not called here, and "work" and "launch" are rows the server
    // knows, so both deletes must be refused.
    const auto folderError = errorOf(
        [&] { write([](Database& db) { FolderProjectWrites::deleteFolder(db, QStringLiteral("work"), now); }); });
    EXPECT_EQ(folderError, FolderProjectWrites::WriteError::refused(Refusal::backendNotReady()));
    EXPECT_EQ(folderError->reason(), "Delete is available once Wendril is connected to the updated server.");
    const auto projectError = errorOf(
        [&] { write([](Database& db) { FolderProjectWrites::deleteProject(db, QStringLiteral("launch"), now); }); });
    EXPECT_EQ(projectError, FolderProjectWrites::WriteError::refused(Refusal::backendNotReady()));

    // The refusal must come before any content is moved: the pillar is live, the project is still
    // in it and the task keeps its home.
    EXPECT_EQ(storedFolder(QStringLiteral("work"))->deletedAt, std::nullopt);
    EXPECT_EQ(storedProject(QStringLiteral("launch"))->folderId, "work");
    EXPECT_EQ(home(QStringLiteral("t1")), std::make_pair(QStringLiteral("Folder"), QStringLiteral("work")));
}

TEST_F(DeleteTest, DeletingAServerPillarSoftDeletesItAndRehomesItsContent)
{
    allowDeletes();
    // Two Inboxes the server knows with the same age: the smaller id wins; a
    // newer one and a local one never do.
    Folder inboxB = pillar(QStringLiteral("inbox-b"), QStringLiteral("Inbox"));
    Folder inboxA = pillar(QStringLiteral("inbox-a"), QStringLiteral("Inbox"));
    Folder inboxLater = pillar(QStringLiteral("inbox-0"), QStringLiteral("Inbox"));
    // "inbox-0" sorts before "inbox-a", so it would win if ids were compared first. Being a day
    // younger rules it out, which shows that age comes before id.
    inboxLater.createdAt = inboxLater.createdAt.addDays(1);
    Folder inboxLocal = pillar(QStringLiteral("inbox-"), QStringLiteral("Inbox"));
    // "inbox-" has the smallest id of all and the same age as the two candidates. Only its isNew
    // flag keeps it from being chosen.
    inboxLocal.isNew = true;
    for (const Folder& f : {inboxB, inboxA, inboxLater, inboxLocal})
        save(f);

    write([](Database& db) { FolderProjectWrites::deleteFolder(db, QStringLiteral("work"), now); });

    // The row stays, stamped with the passed time, but the lookups no longer find it.
    EXPECT_EQ(storedFolder(QStringLiteral("work"))->deletedAt, now);
    EXPECT_FALSE(write([](Database& db) {
        return FolderProjectWrites::containerExists(db, FolderProjectWrites::ContainerKind::Folder, QStringLiteral("work"));
    }));
    const Project launch = *storedProject(QStringLiteral("launch"));
    EXPECT_EQ(launch.folderId, std::nullopt);
    // The project loses its pillar without being marked as moved, so this counts as a result of
    // the delete and not as an edit of its own.
    EXPECT_FALSE(launch.placementDirty);
    EXPECT_EQ(home(QStringLiteral("t1")), std::make_pair(QStringLiteral("Folder"), QStringLiteral("inbox-a")));
    // The project survives, so its task stays with it. Only content directly in the pillar is
    // rehomed.
    EXPECT_EQ(home(QStringLiteral("t2")), std::make_pair(QStringLiteral("Project"), QStringLiteral("launch")));
    // Suggestions don't follow the tasks to the Inbox; they simply lose their parent.
    EXPECT_EQ(suggestionHome(QStringLiteral("s1")), std::nullopt);
    EXPECT_EQ(suggestionHome(QStringLiteral("s2")), "launch");
    const Goal g = *storedGoal(QStringLiteral("g1"));
    EXPECT_EQ(g.folderId, std::nullopt);
    // The goal of a pillar the server knows is detached but stays clean, unlike the goals of a
    // pillar that is still marked new.
    EXPECT_FALSE(g.isDirty);
}

TEST_F(DeleteTest, ALocalPillarNeverSentIsRemovedAndItsGoalsMarkedDirty)
{
    // No capability needed, and no server Inbox: the tasks lose their home.
    write([](Database& db) { db.execute(QStringLiteral("UPDATE folder SET is_new = ? WHERE id = ?"), {true, QStringLiteral("work")}); });
    write([](Database& db) { FolderProjectWrites::deleteFolder(db, QStringLiteral("work"), now); });

    // The pillar is new and has no create_sent_at, so its row is removed outright instead of being
    // stamped as deleted.
    EXPECT_EQ(storedFolder(QStringLiteral("work")), std::nullopt);
    // Both columns are cleared together, so no type is left behind without an id.
    EXPECT_EQ(home(QStringLiteral("t1")), std::make_pair(QStringLiteral("-"), QStringLiteral("-")));
    const Goal g = *storedGoal(QStringLiteral("g1"));
    EXPECT_EQ(g.folderId, std::nullopt);
    EXPECT_TRUE(g.isDirty);
}

TEST_F(DeleteTest, ALocalPillarAlreadySentIsSoftDeleted)
{
    allowDeletes();
    write([&](Database& db) {
        // The pillar is still marked new, but create_sent_at says its creation was already sent.
        // That is enough to need a soft delete, which keeps the row.
        db.execute(QStringLiteral("UPDATE folder SET is_new = ?, create_sent_at = ? WHERE id = ?"),
            {true, SqlTraits<QDateTime>::encode(now), QStringLiteral("work")});
    });
    write([](Database& db) { FolderProjectWrites::deleteFolder(db, QStringLiteral("work"), now); });
    EXPECT_EQ(storedFolder(QStringLiteral("work"))->deletedAt, now);
    // Goals are marked dirty for any pillar still flagged new, whether or not its creation was
    // sent.
    EXPECT_TRUE(storedGoal(QStringLiteral("g1"))->isDirty);
}

TEST_F(DeleteTest, DeletingAProjectRehomesItsTasksAndLeavesGoalsAlone)
{
    allowDeletes();
    // Gives the tasks somewhere to go. Without an Inbox the server knows, t2 would end up with no
    // home at all.
    save(pillar(QStringLiteral("inbox"), QStringLiteral("Inbox")));
    write([](Database& db) { FolderProjectWrites::deleteProject(db, QStringLiteral("launch"), now); });
    EXPECT_EQ(storedProject(QStringLiteral("launch"))->deletedAt, now);
    EXPECT_EQ(home(QStringLiteral("t2")), std::make_pair(QStringLiteral("Folder"), QStringLiteral("inbox")));
    // Content directly in "work" isn't touched when one of its projects is deleted; the same holds
    // for s1 below.
    EXPECT_EQ(home(QStringLiteral("t1")), std::make_pair(QStringLiteral("Folder"), QStringLiteral("work")));
    EXPECT_EQ(suggestionHome(QStringLiteral("s2")), std::nullopt);
    EXPECT_EQ(suggestionHome(QStringLiteral("s1")), "work");

    // A project made here and never sent goes at once, capability or not.
    const Project local = write(
        [](Database& db) { return FolderProjectWrites::createProject(db, QStringLiteral("Draft"), std::nullopt, now); });
    write([&](Database& db) { FolderProjectWrites::deleteProject(db, local.id, now); });
    // The draft's row is gone entirely, whereas "launch" above was kept with a deletion time.
    EXPECT_EQ(storedProject(local.id), std::nullopt);
}

TEST_F(FolderProjectWritesTest, IntegrationProjectsRefuseWhatTheirAppOwns)
{
    // Deletes are allowed, so a refusal below comes from the integration's own rule and not from
    // the backend check.
    allowDeletes();
    save(integrationProject(QStringLiteral("todo"), QStringLiteral("todoist")));
    save(integrationProject(QStringLiteral("lin"), QStringLiteral("Linear")));
    save(integrationProject(QStringLiteral("odd"), QStringLiteral("asana")));

    struct Case {
        QString id;
        std::optional<QString> renameRefusal;
        QString deleteRefusal;
    };
    const std::vector<Case> cases = {
        {"todo", std::nullopt, "This project comes from Todoist. Delete it in Todoist, and Wendril follows after its next sync."},
        {"lin", QStringLiteral("Rename it in Linear. Your whole workspace shares this team."),
            "This project is a Linear team, which your whole workspace shares. Wendril can't delete it."},
        {"odd", QStringLiteral("Rename it in Asana."),
            "This project comes from Asana. Delete it in Asana, and Wendril follows after its next sync."},
    };
    for (const Case& c : cases) {
        const auto deleteError =
            errorOf([&] { write([&](Database& db) { FolderProjectWrites::deleteProject(db, c.id, now); }); });
        ASSERT_TRUE(deleteError) << c.id.toStdString();
        EXPECT_EQ(deleteError->kind(), Kind::Refused);
        EXPECT_EQ(deleteError->reason(), c.deleteRefusal);
        EXPECT_EQ(storedProject(c.id)->deletedAt, std::nullopt);

        // Its own name with spaces around it is no rename, locked or not.
        EXPECT_FALSE(write([&](Database& db) { return FolderProjectWrites::renameProject(db, c.id, QStringLiteral(" Imported ")); }));
        const auto renameError = errorOf(
            [&] { write([&](Database& db) { FolderProjectWrites::renameProject(db, c.id, QStringLiteral("Renamed")); }); });
        if (c.renameRefusal) {
            ASSERT_TRUE(renameError) << c.id.toStdString();
            EXPECT_EQ(renameError->reason(), *c.renameRefusal);
            EXPECT_EQ(storedProject(c.id)->name, "Imported");
        } else {
            EXPECT_FALSE(renameError);
            EXPECT_EQ(storedProject(c.id)->name, "Renamed");
            // Renaming an integration project sets only the name flag and leaves the general one
            // alone, so the change is recorded as narrowly as possible.
            EXPECT_TRUE(storedProject(c.id)->nameDirty);
            EXPECT_FALSE(storedProject(c.id)->isDirty);
        }
    }
}

TEST_F(FolderProjectWritesTest, MoveProjectMarksThePlacementDirty)
{
    save(pillar(QStringLiteral("work"), QStringLiteral("Work")));
    save(pillar(QStringLiteral("home"), QStringLiteral("Home")));
    save(project(QStringLiteral("launch"), QStringLiteral("Launch"), QStringLiteral("work")));

    // The explicit optional selects the overload that returns whether anything changed; the one
    // taking a Target returns the move itself. Staying in the same pillar gives false and sets no
    // flag.
    EXPECT_FALSE(write([](Database& db) {
        return FolderProjectWrites::moveProject(db, QStringLiteral("launch"), std::optional<QString>(QStringLiteral("work")));
    }));
    EXPECT_FALSE(storedProject(QStringLiteral("launch"))->placementDirty);

    EXPECT_TRUE(write([](Database& db) {
        return FolderProjectWrites::moveProject(db, QStringLiteral("launch"), std::optional<QString>(QStringLiteral("home")));
    }));
    Project moved = *storedProject(QStringLiteral("launch"));
    EXPECT_EQ(moved.folderId, "home");
    EXPECT_TRUE(moved.placementDirty);
    // Placement and name are flagged separately, so a move must not mark the name as edited.
    EXPECT_FALSE(moved.nameDirty);

    // A filled optional holding a null string takes the project out of its pillar, just as it does
    // when creating one.
    EXPECT_TRUE(write([](Database& db) {
        return FolderProjectWrites::moveProject(db, QStringLiteral("launch"), std::optional<QString>(QString()));
    }));
    EXPECT_EQ(storedProject(QStringLiteral("launch"))->folderId, std::nullopt);

    // The project exists, so notFound here is about the target pillar.
    const auto missing = errorOf([&] {
        write([](Database& db) {
            FolderProjectWrites::moveProject(db, QStringLiteral("launch"), std::optional<QString>(QStringLiteral("zz")));
        });
    });
    EXPECT_EQ(missing, FolderProjectWrites::WriteError::notFound());
}

TEST_F(FolderProjectWritesTest, MoveProjectToATargetReportsTheMove)
{
    save(pillar(QStringLiteral("inbox"), QStringLiteral("Inbox")));
    save(pillar(QStringLiteral("work"), QStringLiteral("Work")));
    save(project(QStringLiteral("loose"), QStringLiteral("Loose")));
    // This project is stored under the Inbox, which the Target overload reports as no pillar.
    save(project(QStringLiteral("filed"), QStringLiteral("Filed"), QStringLiteral("inbox")));
    Project thingsProject = integrationProject(QStringLiteral("things"), QStringLiteral("things"));
    // The area id in the metadata ties the project to its Things area, so its place can't be
    // changed here.
    thingsProject.integrationMeta = JsonMap{{QStringLiteral("things_area_uuid"), AnyCodable(QStringLiteral("A-1"))}};
    save(thingsProject);

    write([](Database& db) {
        // The Inbox counts as no pillar.
        EXPECT_EQ(FolderProjectWrites::moveProject(db, QStringLiteral("loose"), Target::pillar(QStringLiteral("inbox"))),
            std::nullopt);
    });
    const auto unknown = errorOf([&] {
        // "WORK" is no UUID, so it is looked up exactly as passed and does not find "work".
        write([](Database& db) { FolderProjectWrites::moveProject(db, QStringLiteral("loose"), Target::pillar(QStringLiteral("WORK"))); });
    });
    EXPECT_EQ(unknown, FolderProjectWrites::WriteError::notFound());
    EXPECT_EQ(storedProject(QStringLiteral("loose"))->placementDirty, false);

    const auto move = write(
        [](Database& db) { return FolderProjectWrites::moveProject(db, QStringLiteral("filed"), Target::pillar(QStringLiteral("work"))); });
    // The reported start is noPillar although the stored folderId was "inbox". Start and
    // destination are both returned, so a caller has what it needs to describe or reverse the
    // move.
    EXPECT_EQ(move, (ProjectPlacement::Move{QStringLiteral("filed"), Target::noPillar(), Target::pillar(QStringLiteral("work"))}));
    EXPECT_TRUE(storedProject(QStringLiteral("filed"))->placementDirty);

    const auto back = write(
        [](Database& db) { return FolderProjectWrites::moveProject(db, QStringLiteral("filed"), Target::noPillar()); });
    EXPECT_EQ(back, (ProjectPlacement::Move{QStringLiteral("filed"), Target::pillar(QStringLiteral("work")), Target::noPillar()}));

    const auto refused = errorOf([&] {
        write([](Database& db) { FolderProjectWrites::moveProject(db, QStringLiteral("things"), Target::pillar(QStringLiteral("work"))); });
    });
    EXPECT_EQ(refused, FolderProjectWrites::WriteError::refused(Refusal::thingsAreaProject()));
    EXPECT_EQ(refused->reason(), "Moves with its Things area. Change the area in Things.");
    // The optional overload has to apply the same rule, or the lock could be avoided by choosing
    // the other signature.
    const auto error = errorOf([&] {
        write([](Database& db) {
            FolderProjectWrites::moveProject(db, QStringLiteral("things"), std::optional<QString>(QStringLiteral("work")));
        });
    });
    EXPECT_EQ(error, FolderProjectWrites::WriteError::refused(Refusal::thingsAreaProject()));
    // Neither refused call may have filed the project under "work".
    EXPECT_EQ(storedProject(QStringLiteral("things"))->folderId, std::nullopt);
}

}  // namespace
}  // namespace wendril
