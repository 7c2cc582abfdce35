/*
 * Checks what is read from the database about containers and the tasks filed in them. A shared
 * seed sets up pillars and projects in various states, and each test adds the tasks it needs. The
 * tests cover the list of containers, the history of filed tasks with its limit, and a stamp that
 * changes when the filing does. The last ones check whether a container id and type still point to
 * something live.
 */
#include "viewlogic/ContainerHistory.h"

#include "coding/Records.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "support/TestDatabase.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::utc;
using Kind = SuggestionContainer::Kind;

// A pillar is stored as a Folder. Deleting it sets a time and keeps the row, so queries have to
// filter it out.
Folder pillar(const QString& id, const QString& name, double sortIndex, bool deleted = false)
{
    Folder folder;
    folder.id = id;
    folder.name = name;
    folder.sortIndex = sortIndex;
    folder.createdAt = utc(2026, 1, 1, 9, 0, 0);
    if (deleted)
        folder.deletedAt = utc(2026, 2, 1, 9, 0, 0);
    return folder;
}

// The folder id may be missing, for a project outside any pillar, and nothing here checks that it
// names an existing one.
Project project(const QString& id, const std::optional<QString>& folderId, double sortIndex)
{
    Project p = test::project(id, std::nullopt);
    p.folderId = folderId;
    p.sortIndex = sortIndex;
    return p;
}

// The creation time serves as the filing time unless a test also sets updatedAt.
WendrilTask filedIn(const QString& id, const QString& type, const QString& home, const QDateTime& created)
{
    WendrilTask task = test::task(id);
    task.title = QStringLiteral("Task ") + id;
    task.parentableType = type;
    task.parentableId = home;
    task.createdAt = created;
    return task;
}

// Pillars Work, Home, "inbox" (an ordinary pillar) and the Inbox, one deleted
// pillar, and projects in every kind of place.
void seedContainers(Database& db)
{
    // The pillars go in out of order, so a list in insertion order would not match the one by sort
    // index.
    for (const Folder& folder : {pillar("home", "Home", 2), pillar("work", "Work", 1), pillar("lower", "inbox", 3),
             pillar("inbox", "Inbox", 0), pillar("gone", "Gone", 4, true)})
        Records::insert(db, folder);
    // Index 0 would put this project and the next two ahead of the open ones if they weren't
    // filtered out.
    Project completed = project("completed", QStringLiteral("work"), 0);
    completed.completed = true;
    Project archived = project("archived", QStringLiteral("work"), 0);
    archived.archived = true;
    Project deleted = project("deleted", QStringLiteral("work"), 0);
    deleted.deletedAt = utc(2026, 2, 1, 9, 0, 0);
    for (const Project& p : {project("writing", QStringLiteral("home"), 3), project("loose", std::nullopt, 1),
             project("in-inbox", QStringLiteral("inbox"), 2), project("in-gone", QStringLiteral("gone"), 4), completed,
             archived, deleted})
        Records::save(db, p);
}

TEST(ContainerHistory, ContainersArePillarsButTheInboxThenOpenProjects)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write(seedContainers);
    // Pillars come first by sort index, then projects by theirs, whatever pillar they belong to.
    // That puts "in-inbox" with 2 between "loose" with 1 and "writing" with 3.
    const std::vector<SuggestionContainer> expected = {
        {"work", Kind::Folder, "Work", std::nullopt, std::nullopt},
        {"home", Kind::Folder, "Home", std::nullopt, std::nullopt},
        {"lower", Kind::Folder, "inbox", std::nullopt, std::nullopt},
        {"loose", Kind::Project, "Project loose", std::nullopt, std::nullopt},
        // Neither the Inbox nor a deleted pillar is named as a project's pillar.
        {"in-inbox", Kind::Project, "Project in-inbox", std::nullopt, std::nullopt},
        {"writing", Kind::Project, "Project writing", QStringLiteral("home"), QStringLiteral("Home")},
        {"in-gone", Kind::Project, "Project in-gone", std::nullopt, std::nullopt},
    };
    EXPECT_EQ(queue->read([](Database& db) { return ContainerHistory::containers(db); }), expected);
}

TEST(ContainerHistory, IndexSignature)
{
    // The signature joins kind, id, name and pillar id. The pillar's name isn't part of it, so
    // renaming a pillar leaves the signatures of its projects alone. Without a pillar the last
    // part stays empty and the colon remains.
    EXPECT_EQ((SuggestionContainer{"p1", Kind::Project, "Writing", QStringLiteral("f1"), QStringLiteral("Home")})
                  .indexSignature(),
        "project:p1:Writing:f1");
    EXPECT_EQ((SuggestionContainer{"f1", Kind::Folder, "Home", std::nullopt, std::nullopt}).indexSignature(),
        "folder:f1:Home:");
}

TEST(ContainerHistory, FiledTasksLeaveOutTheInboxTrashAndHomelessTasks)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        seedContainers(db);
        WendrilTask inPillar = filedIn("in-pillar", "Folder", "home", utc(2026, 3, 1, 9, 0, 0));
        inPillar.description = QStringLiteral("notes");
        WendrilTask updated = filedIn("updated", "Project", "writing", utc(2026, 1, 1, 9, 0, 0));
        updated.updatedAt = utc(2026, 3, 4, 9, 0, 0);  // files at its update, not its creation
        // Finished work still counts as history: this task is done and so is its project, yet it
        // is listed.
        WendrilTask doneInCompleted = filedIn("in-completed", "Project", "completed", utc(2026, 3, 2, 9, 0, 0));
        doneInCompleted.completed = true;
        WendrilTask trashed = filedIn("trashed", "Folder", "home", utc(2026, 3, 5, 9, 0, 0));
        trashed.trashedAt = utc(2026, 3, 6, 9, 0, 0);
        WendrilTask homeless = test::task(QStringLiteral("homeless"));
        // An empty parent id counts as no home, the same as a missing one.
        WendrilTask emptyHome = filedIn("empty-home", "Folder", "", utc(2026, 3, 5, 9, 0, 0));
        for (const WendrilTask& task : {inPillar, updated, doneInCompleted, trashed, homeless, emptyHome,
                 filedIn("in-inbox-pillar", "Folder", "inbox", utc(2026, 3, 5, 9, 0, 0)),
                 filedIn("in-lower-inbox", "Folder", "lower", utc(2026, 2, 1, 9, 0, 0)),
                 filedIn("in-loose", "Project", "loose", utc(2026, 2, 2, 9, 0, 0))})
            Records::insert(db, task);
    });
    // The latest filing comes first. "updated" was created on 1 January, before the others, and
    // leads thanks to its update on 4 March. The fourth value is the pillar of the task's project,
    // and is empty for tasks filed straight into a pillar.
    const std::vector<FiledTask> expected = {
        {"Task updated", std::nullopt, "writing", QStringLiteral("home"), utc(2026, 3, 4, 9, 0, 0)},
        {"Task in-completed", std::nullopt, "completed", QStringLiteral("work"), utc(2026, 3, 2, 9, 0, 0)},
        {"Task in-pillar", QStringLiteral("notes"), "home", std::nullopt, utc(2026, 3, 1, 9, 0, 0)},
        {"Task in-loose", std::nullopt, "loose", std::nullopt, utc(2026, 2, 2, 9, 0, 0)},
        {"Task in-lower-inbox", std::nullopt, "lower", std::nullopt, utc(2026, 2, 1, 9, 0, 0)},
    };
    EXPECT_EQ(queue->read([](Database& db) { return ContainerHistory::filedTasks(db, ContainerHistory::maxHistory); }),
        expected);
    // The trashed, homeless-by-empty-id and Inbox tasks are dated 5 March, later than all the
    // expected ones. A limit applied before they are filtered out would return too few.
    EXPECT_EQ(queue->read([](Database& db) { return ContainerHistory::filedTasks(db, 2); }),
        std::vector<FiledTask>(expected.begin(), expected.begin() + 2));
}

TEST(ContainerHistory, FiledTasksKeepTheLatestFilingsUpToTheLimit)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        seedContainers(db);
        // Inserted newest first, so row order alone would pick the wrong ones.
        const QDateTime start = utc(2026, 1, 1, 0, 0, 0);
        // Each task is filed a minute after the one with the next lower number. The limit of 5000
        // out of 6000 therefore keeps t5999 down to t1000.
        for (int i = 5999; i >= 0; --i)
            Records::insert(db, filedIn(QStringLiteral("t%1").arg(i), "Folder", "home", start.addSecs(60 * i)));
    });
    const std::vector<FiledTask> filed =
        queue->read([](Database& db) { return ContainerHistory::filedTasks(db, ContainerHistory::maxHistory); });
    ASSERT_EQ(filed.size(), 5000u);
    EXPECT_EQ(filed.front().title, "Task t5999");
    EXPECT_EQ(filed.back().title, "Task t1000");
}

// The checksum term worked out independently: the first eight characters of
// the container id, each times 31^(i-1) mod 1000003, summed mod 1000003.
qint64 parentTerm(const QString& id)
{
    qint64 sum = 0;
    qint64 multiplier = 1;
    // Code points are counted, not UTF-16 units, so a character outside the basic plane is one
    // step.
    const QList<uint> characters = id.toUcs4();
    // Just the first eight characters matter: "writing-long-id" is read as "writing-". A shorter
    // id adds nothing for the missing places.
    for (int i = 0; i < 8; ++i) {
        if (i < characters.size())
            sum += qint64(characters[i]) * multiplier;
        // Reducing at each step keeps the factor below 1000003, so the sum stays far within 64
        // bits.
        multiplier = multiplier * 31 % 1000003;
    }
    // For "inbox" the parts are 105, 110 * 31, 98 * 961, 111 * 29791 and 120 * 923521. They add up
    // to 114227014, which leaves 226672.
    return sum % 1000003;
}

TEST(ContainerHistory, StampOfAnEmptyTaskTable)
{
    auto queue = test::migratedMemoryDatabase();
    // Without tasks there is no newest time, which is different from a time of zero, and the
    // checksum is a plain 0 rather than null.
    EXPECT_EQ(queue->read([](Database& db) { return ContainerHistory::historyStamp(db); }),
        (ContainerHistory::HistoryStamp{0, std::nullopt, 0, QString()}));
}

TEST(ContainerHistory, StampCountsFiledUntrashedTasksAndChangesWhenATaskMoves)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        seedContainers(db);
        // No container has this id, and the task still counts, because the stamp looks at the
        // task's own fields. The id is longer than eight characters to test the cut in the
        // checksum.
        WendrilTask updated = filedIn("b", "Project", "writing-long-id", utc(2026, 3, 1, 9, 0, 0));
        updated.updatedAt = utc(2026, 3, 7, 9, 0, 0);
        // Filed later than the others, as is "d" with its empty parent, so counting either would
        // show in the newest time as well as in the count.
        WendrilTask trashed = filedIn("c", "Folder", "home", utc(2026, 3, 9, 9, 0, 0));
        trashed.trashedAt = utc(2026, 3, 9, 10, 0, 0);
        // Inbox tasks count here; trashed and homeless ones do not.
        for (const WendrilTask& task : {filedIn("a", "Folder", "inbox", utc(2026, 3, 5, 9, 0, 0)), updated, trashed,
                 filedIn("d", "Folder", "", utc(2026, 3, 9, 9, 0, 0)), test::task(QStringLiteral("e"))})
            Records::insert(db, task);
    });
    auto stamp = [&] { return queue->read([](Database& db) { return ContainerHistory::historyStamp(db); }); };
    // The rowids are read back instead of assumed, because the expected checksum depends on them.
    auto rowids = queue->read([](Database& db) {
        return std::make_pair(*db.fetchValue<qint64>(QStringLiteral("SELECT rowid FROM task WHERE id = 'a'")),
            *db.fetchValue<qint64>(QStringLiteral("SELECT rowid FROM task WHERE id = 'b'")));
    });
    const ContainerHistory::HistoryStamp before = stamp();
    // Each term is weighted by its task's rowid, so two tasks that swap containers can change the
    // sum. The added 1 keeps the weight from being 0, as it would be for rowid 1009.
    EXPECT_EQ(before,
        (ContainerHistory::HistoryStamp{2, utc(2026, 3, 7, 9, 0, 0),
            parentTerm("inbox") * (rowids.first % 1009 + 1) + parentTerm("writing-long-id") * (rowids.second % 1009 + 1),
            QString()}));

    // Same count, same times, another container: the checksum alone tells.
    queue->write([](Database& db) {
        // Plain SQL changes the parent and leaves the times alone, which a change of updatedAt
        // would spoil. The term for "a" goes from 226672 for "inbox" to 117176 for "home", with
        // the same weight.
        db.execute(QStringLiteral("UPDATE task SET parentable_id = 'home', parentable_type = 'Folder' WHERE id = 'a'"));
    });
    const ContainerHistory::HistoryStamp after = stamp();
    EXPECT_EQ(after.count, before.count);
    EXPECT_EQ(after.newest, before.newest);
    EXPECT_NE(after.placementChecksum, before.placementChecksum);
}

TEST(ContainerHistory, LiveContainerByExactType)
{
    auto queue = test::migratedMemoryDatabase();
    // The id is stored in lower case and looked up in upper case below, which must still find it.
    // The type gets no such leeway: "folder" fails.
    const QString uuid = QStringLiteral("6f1c2a4e-8b3d-4e5f-9a7b-1c2d3e4f5a6b");
    queue->write([&](Database& db) {
        seedContainers(db);
        Records::insert(db, pillar(uuid, "Health", 5));
    });
    struct Case {
        QString id;
        const char* type;
        bool live;
    };
    // A completed project counts as live here although containers() leaves it out, while deleted
    // pillars and projects don't. An id must also be found under its own type, so "home" as a
    // "Project" is false.
    const Case cases[] = {
        {"home", "Folder", true},
        {uuid.toUpper(), "Folder", true},
        {"writing", "Project", true},
        {"completed", "Project", true},
        {"home", "folder", false},
        {"home", "Project", false},
        {"writing", "Folder", false},
        {"gone", "Folder", false},
        {"deleted", "Project", false},
        {"missing", "Project", false},
        {"", "Folder", false},
        {"home", "", false},
    };
    queue->read([&](Database& db) {
        for (const Case& c : cases)
            EXPECT_EQ(ContainerHistory::isLiveContainer(db, c.id, QString::fromLatin1(c.type)), c.live)
                << c.id.toStdString() << " " << c.type;
    });
}

TEST(ContainerHistory, LiveContainerIsFalseWhenTheLookupFails)
{
    auto queue = test::migratedMemoryDatabase();
    // Without its table the project lookup fails in SQL. The answer must then be false, and an
    // exception that got out would fail the test.
    queue->write([](Database& db) { db.execute(QStringLiteral("DROP TABLE project")); });
    queue->read([](Database& db) { EXPECT_FALSE(ContainerHistory::isLiveContainer(db, "p1", "Project")); });
}

}  // namespace
}  // namespace wendril
