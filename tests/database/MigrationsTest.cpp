/*
 * Checks what the database migrations do to rows that were already stored. A typical test builds
 * an in-memory database up to a named step, inserts rows as that schema allowed, runs the
 * remaining steps through finishMigrating and reads the tables back. Others start from a finished
 * database to see that a second run changes nothing, or put an obstacle in the way to see that a
 * failed step leaves no trace. The small insert helpers name only the columns the tests care
 * about, and the read helpers return sets or single values for easy comparison.
 */
#include "database/DatabaseManager.h"
#include "sql/DatabaseQueue.h"
#include "support/TestDatabase.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <set>

namespace wendril {
namespace {

// Older files are built by stopping the migrator early, filled with the rows
// an earlier build would have left, and then brought up to date.

void finishMigrating(DatabaseWriter& writer)
{
    // Hands over the whole list of steps each time; those already noted in schema_migrations are
    // skipped, so only the later ones run.
    DatabaseManager::buildMigrator().migrate(writer);
}

// The rowid follows the order of insertion, so this is the order in which the steps were applied.
// Comparing it with identifiers() checks that none is missing, extra or out of place.
QStringList appliedInOrder(DatabaseWriter& writer)
{
    return writer.read([](Database& db) {
        QStringList ids;
        for (const QString& id :
            db.fetchColumn<QString>(QStringLiteral("SELECT identifier FROM schema_migrations ORDER BY rowid")))
            ids << id;
        return ids;
    });
}

// A set drops the row order and any duplicates. Where the number of rows matters, a test adds a
// count(*) of its own.
std::set<QString> textColumn(DatabaseWriter& writer, const QString& sql, const Arguments& arguments = {})
{
    return writer.read([&](Database& db) {
        const std::vector<QString> values = db.fetchColumn<QString>(sql, arguments);
        return std::set<QString>(values.begin(), values.end());
    });
}

// Gives the first value of the query. The checks on links that were cleared expect an empty
// optional for a NULL column.
template <class T>
std::optional<T> value(DatabaseWriter& writer, const QString& sql, const Arguments& arguments = {})
{
    return writer.read([&](Database& db) { return db.fetchValue<T>(sql, arguments); });
}

// Stored as text and compared as text, so a migration that rewrote a timestamp in another form
// would be noticed.
const QString legacyTime = QStringLiteral("2025-01-06 08:00:00.000");

// Description and parent are left NULL unless given. Type and id of the parent are separate
// columns, so a task can name a parent that does not exist.
void insertTask(Database& db, const QString& id, const QString& title, const std::optional<QString>& description = {},
    const std::optional<QString>& parentableType = {}, const std::optional<QString>& parentableId = {})
{
    db.execute(QStringLiteral("INSERT INTO task (id, title, description, parentable_type, parentable_id, created_at) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
        {id, title, description, parentableType, parentableId, legacyTime});
}

TEST(Migrations, RitualSessionsFoldIntoTheLatestOneAndTakeTheirMessagesAlong)
{
    // The named step is itself applied; the ones after it are still to run.
    auto db = test::memoryDatabaseMigratedUpTo(QStringLiteral("v2_activity_log_ai_sessions"));
    db->write([](Database& db) {
        struct Session {
            const char* id;
            const char* type;
            const char* updatedAt;
        };
        // The task session is the newest of all, but only ritual-like
        // sessions compete; of those the work session is the latest.
        for (const Session& s : {Session{"weekly", "weekly", "2025-01-03 10:00:00.000"},
                 Session{"work", "work", "2025-01-05 10:00:00.000"},
                 Session{"ritual", "ritual", "2025-01-04 10:00:00.000"},
                 Session{"task", "task", "2025-01-09 10:00:00.000"}}) {
            db.execute(QStringLiteral("INSERT INTO ai_session (id, type, created_at, updated_at) VALUES (?, ?, ?, ?)"),
                {s.id, s.type, legacyTime, s.updatedAt});
            for (int i = 1; i <= 2; ++i) {
                // Two messages for each session with ids such as "work-1", so a message shows
                // which session it came from.
                db.execute(QStringLiteral("INSERT INTO ai_message (id, session_id, role, content, timestamp) "
                                          "VALUES (?, ?, 'user', 'hello', ?)"),
                    {QStringLiteral("%1-%2").arg(QString::fromLatin1(s.id)).arg(i), s.id, legacyTime});
            }
        }
    });

    ASSERT_NO_THROW(finishMigrating(*db));

    EXPECT_EQ(appliedInOrder(*db), DatabaseManager::buildMigrator().identifiers());
    // The surviving session keeps its id "work" but takes the type "ritual"; the weekly and the
    // older ritual session are gone.
    EXPECT_EQ(textColumn(*db, QStringLiteral("SELECT id || ':' || type FROM ai_session")),
        (std::set<QString>{QStringLiteral("work:ritual"), QStringLiteral("task:task")}));
    // Of the eight messages written, the four belonging to the dropped sessions disappear with
    // them.
    EXPECT_EQ(textColumn(*db, QStringLiteral("SELECT id FROM ai_message")),
        (std::set<QString>{QStringLiteral("work-1"), QStringLiteral("work-2"), QStringLiteral("task-1"),
            QStringLiteral("task-2")}));
    // Sessions made before sync existed are pushed later; messages start unsynced.
    EXPECT_EQ(value<qint64>(*db, QStringLiteral("SELECT count(*) FROM ai_session WHERE is_dirty = 0")), 0);
    EXPECT_EQ(value<qint64>(*db, QStringLiteral("SELECT count(*) FROM ai_message WHERE is_synced = 1")), 0);
}

TEST(Migrations, EnergyLogsBecomeMemoriesWithValidJSON)
{
    auto db = test::memoryDatabaseMigratedUpTo(QStringLiteral("addDailyEnergyTable"));
    // Holds two double quotes and one backslash, both of which must be escaped inside a JSON
    // string.
    const QString awkwardLevel = QStringLiteral("very \"high\" \\ today");
    // Ends with a quote and a brace, which would close the object too early if the text were
    // simply pasted in.
    const QString awkwardDate = QStringLiteral("2025-01-07\"}");
    db->write([&](Database& db) {
        const QString insert = QStringLiteral("INSERT INTO daily_energy (date, level, timestamp) VALUES (?, ?, ?)");
        db.execute(insert, {QStringLiteral("2025-01-06"), QStringLiteral("low"), legacyTime});
        // This timestamp has no milliseconds, unlike the row above, so a conversion on the way
        // would show.
        db.execute(insert, {awkwardDate, awkwardLevel, QStringLiteral("2025-01-07 21:30:00")});
    });

    ASSERT_NO_THROW(finishMigrating(*db));

    const auto plain = db->read([](Database& db) {
        return db.fetchOne(QStringLiteral("SELECT type, content, created_at, updated_at, is_dirty FROM ai_memory "
                                          "WHERE id = 'daily-energy-2025-01-06'"));
    });
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->get<QString>("type"), QStringLiteral("daily"));
    // Parsed before comparing, so spacing and the order of the keys do not matter.
    const QJsonObject content = QJsonDocument::fromJson(plain->get<QString>("content").toUtf8()).object();
    EXPECT_EQ(content, (QJsonObject{{QStringLiteral("energy"), QStringLiteral("low")},
                           {QStringLiteral("date"), QStringLiteral("2025-01-06")}}));
    EXPECT_EQ(plain->get<QString>("created_at"), legacyTime);
    EXPECT_EQ(plain->get<QString>("updated_at"), legacyTime);
    EXPECT_EQ(plain->get<qint64>("is_dirty"), 1);

    // Quotes and backslashes in the old row must not break the object: SQL's
    // own JSON functions read it back, and the timestamp text is kept as is.
    const auto awkward = db->read([&](Database& db) {
        return db.fetchOne(QStringLiteral("SELECT json_valid(content) AS valid, json_extract(content, '$.energy') AS "
                                          "energy, json_extract(content, '$.date') AS date, created_at FROM ai_memory "
                                          "WHERE id = ?"),
            {QStringLiteral("daily-energy-") + awkwardDate});
    });
    ASSERT_TRUE(awkward);
    EXPECT_EQ(awkward->get<qint64>("valid"), 1);
    EXPECT_EQ(awkward->get<QString>("energy"), awkwardLevel);
    EXPECT_EQ(awkward->get<QString>("date"), awkwardDate);
    EXPECT_EQ(awkward->get<QString>("created_at"), QStringLiteral("2025-01-07 21:30:00"));

    // Once its rows are memories, the old table is dropped.
    EXPECT_FALSE(db->read([](Database& db) { return db.tableExists(QStringLiteral("daily_energy")); }));
}

TEST(Migrations, GoalsModelPicksFocusGoalsAndMarksForeignIdsNew)
{
    auto db = test::memoryDatabaseMigratedUpTo(QStringLiteral("v14_task_updated_at"));
    // These four ids differ only in their last digit, so their order as text is easy to see: 1, 2,
    // 3, 4.
    const QString first = QStringLiteral("0b1e6f2a-3c4d-4e5f-8a9b-000000000001");
    const QString blank = QStringLiteral("0b1e6f2a-3c4d-4e5f-8a9b-000000000002");
    const QString third = QStringLiteral("0b1e6f2a-3c4d-4e5f-8a9b-000000000003");
    const QString fourth = QStringLiteral("0b1e6f2a-3c4d-4e5f-8a9b-000000000004");
    // This id and the uppercase one below do not have the lowercase UUID shape, and that is what
    // marks a goal as new.
    const QString shortId = QStringLiteral("7");
    const QString upperId = QStringLiteral("0B1E6F2A-3C4D-4E5F-8A9B-00000000000A");
    db->write([&](Database& db) {
        const QString insert =
            QStringLiteral("INSERT INTO goal (id, description, created_at, is_dirty) VALUES (?, ?, ?, 0)");
        // Oldest of all, but blank after trimming: never a focus goal.
        db.execute(insert, {blank, QStringLiteral("   "), QStringLiteral("2023-06-01 00:00:00.000")});
        // Created late on New Year's Eve UTC: its year is the UTC year.
        db.execute(insert, {shortId, QStringLiteral("Write a book"), QStringLiteral("2023-12-31 23:30:00.000")});
        // Three goals created at the same moment: the smaller ids win the two
        // places that are left.
        db.execute(insert, {fourth, QStringLiteral("Garden"), QStringLiteral("2024-03-01 10:00:00.000")});
        // Inserted after "fourth", with "first" coming last, so the choice among the three cannot
        // come from the order of insertion.
        db.execute(insert, {third, QStringLiteral("Learn piano"), QStringLiteral("2024-03-01 10:00:00.000")});
        db.execute(insert, {first, QStringLiteral("Run a marathon"), QStringLiteral("2024-03-01 10:00:00.000")});
        db.execute(insert, {upperId, QStringLiteral("Read more"), QStringLiteral("2024-05-01 10:00:00.000")});
    });

    ASSERT_NO_THROW(finishMigrating(*db));

    // There are three places. The blank goal is passed over, the goal of December 2023 takes the
    // first, and of the three equal ones "first" and "third" take the rest. The goal of May 2024
    // comes too late.
    EXPECT_EQ(textColumn(*db, QStringLiteral("SELECT id FROM goal WHERE is_focus = 1")),
        (std::set<QString>{shortId, first, third}));
    EXPECT_EQ(textColumn(*db, QStringLiteral("SELECT id FROM goal WHERE is_new = 1 AND is_dirty = 1")),
        (std::set<QString>{shortId, upperId}));
    // Counts goals with either mark. Together with the set of two above, this shows that no goal
    // has just one of them.
    EXPECT_EQ(value<qint64>(*db, QStringLiteral("SELECT count(*) FROM goal WHERE is_new = 1 OR is_dirty = 1")), 2);
    // 23:30 UTC on 31 December is already 2024 one hour further east, so a local year could give
    // another answer.
    EXPECT_EQ(value<qint64>(*db, QStringLiteral("SELECT year FROM goal WHERE id = ?"), {shortId}), 2023);
    EXPECT_EQ(value<qint64>(*db, QStringLiteral("SELECT year FROM goal WHERE id = ?"), {first}), 2024);
    EXPECT_EQ(value<qint64>(*db, QStringLiteral("SELECT count(*) FROM goal WHERE status <> 'open'")), 0);
}

// Ids of an older file: pillars and projects made before ids followed the
// backend's lowercase shape.
const QString upperFolder = QStringLiteral("8F14E45F-CEEA-467A-9AF0-0123456789AB");
const QString lowerFolder = QStringLiteral("3c59dc04-8a1b-4c1d-9e2f-0123456789ab");
// Lowercasing leaves this id as it is, yet it is no UUID, so the pillar must still be marked new.
const QString numericFolder = QStringLiteral("42");
const QString upperProject = QStringLiteral("C9F0F895-FB98-4B91-99F5-1A2B3C4D5E6F");
const QString lowerProject = QStringLiteral("45c48cce-2e2d-4fbd-8a3c-1a2b3c4d5e6f");
// Also unchanged by lowercasing; its project is tied to a pillar that does not exist.
const QString orphanProject = QStringLiteral("p-7");

// The dirty mark can be set by the caller, so a test can see whether a migration leaves it alone.
void insertFolder(Database& db, const QString& id, const QString& name, bool dirty = false)
{
    db.execute(QStringLiteral("INSERT INTO folder (id, name, created_at, is_dirty) VALUES (?, ?, ?, ?)"),
        {id, name, legacyTime, dirty});
}

// Projects are written dirty, so a cleared mark afterwards is the work of the migration.
void insertProject(Database& db, const QString& id, const std::optional<QString>& folderId)
{
    db.execute(QStringLiteral("INSERT INTO project (id, name, created_at, folder_id, is_dirty) VALUES (?, ?, ?, ?, 1)"),
        {id, QStringLiteral("Project ") + id, legacyTime, folderId});
}

TEST(Migrations, PillarAndProjectIdsAreLowercasedWithEveryReference)
{
    auto db = test::memoryDatabaseMigratedUpTo(QStringLiteral("v20_goals_model_start"));
    const QString folderType = QStringLiteral("Folder");
    const QString projectType = QStringLiteral("Project");
    // Links to pillars that are gone, as older files may hold, can only be
    // written with foreign keys switched off.
    db->writeWithoutTransaction([&](Database& db) {
        db.executeScript(QStringLiteral("PRAGMA foreign_keys = OFF"));
        insertFolder(db, upperFolder, QStringLiteral("Work"));
        // The one pillar that is already in the right shape, written dirty to show that its state
        // is not reset.
        insertFolder(db, lowerFolder, QStringLiteral("Home"), true);
        insertFolder(db, numericFolder, QStringLiteral("Health"));
        insertProject(db, upperProject, upperFolder);
        insertProject(db, lowerProject, lowerFolder);
        insertProject(db, orphanProject, QStringLiteral("gone-folder"));
        const QString goal = QStringLiteral("INSERT INTO goal (id, folder_id, description, created_at) VALUES (?, ?, ?, ?)");
        db.execute(goal, {QStringLiteral("goal-work"), upperFolder, QStringLiteral("Ship it"), legacyTime});
        db.execute(goal, {QStringLiteral("goal-gone"), QStringLiteral("gone-folder"), QStringLiteral("Lost"), legacyTime});

        insertTask(db, QStringLiteral("in-upper-folder"), QStringLiteral("a"), {}, folderType, upperFolder);
        insertTask(db, QStringLiteral("in-upper-project"), QStringLiteral("b"), {}, projectType, upperProject);
        insertTask(db, QStringLiteral("in-lower-folder"), QStringLiteral("c"), {}, folderType, lowerFolder);
        // The parent columns of a task can name something missing; here a project and on the next
        // line a pillar.
        insertTask(db, QStringLiteral("in-missing-project"), QStringLiteral("d"), {}, projectType, QStringLiteral("nope"));
        insertTask(db, QStringLiteral("in-missing-folder"), QStringLiteral("e"), {}, folderType, QStringLiteral("gone-folder"));

        const QString suggestion = QStringLiteral(
            "INSERT INTO task_suggestion (id, title, source, parentable_id, created_at) VALUES (?, 'x', 'brief', ?, ?)");
        // A suggestion is given only a parent id and no type, so the new id has to be found among
        // both pillars and projects.
        db.execute(suggestion, {QStringLiteral("s-folder"), upperFolder, legacyTime});
        db.execute(suggestion, {QStringLiteral("s-project"), upperProject, legacyTime});
        // The setting belongs to the connection, so it is switched back on before the migrations
        // run on it.
        db.executeScript(QStringLiteral("PRAGMA foreign_keys = ON"));
    });

    ASSERT_NO_THROW(finishMigrating(*db));

    const QString newFolder = upperFolder.toLower();
    const QString newProject = upperProject.toLower();
    EXPECT_EQ(textColumn(*db, QStringLiteral("SELECT id FROM folder")),
        (std::set<QString>{newFolder, lowerFolder, numericFolder}));
    // Two kinds become new: the pillar whose id changed and the one whose id never had the UUID
    // shape.
    EXPECT_EQ(textColumn(*db, QStringLiteral("SELECT id FROM folder WHERE is_new = 1")),
        (std::set<QString>{newFolder, numericFolder}));
    // A pillar that already had the backend's shape keeps its own state.
    EXPECT_EQ(value<qint64>(*db, QStringLiteral("SELECT is_dirty FROM folder WHERE id = ?"), {lowerFolder}), 1);

    EXPECT_EQ(textColumn(*db, QStringLiteral("SELECT id FROM project")),
        (std::set<QString>{newProject, lowerProject, orphanProject}));
    EXPECT_EQ(textColumn(*db, QStringLiteral("SELECT id FROM project WHERE is_new = 1")),
        (std::set<QString>{newProject, orphanProject}));
    // All three projects were written dirty and none stays so, not even the one that keeps its id.
    EXPECT_EQ(value<qint64>(*db, QStringLiteral("SELECT count(*) FROM project WHERE is_dirty <> 0")), 0);
    EXPECT_EQ(value<QString>(*db, QStringLiteral("SELECT folder_id FROM project WHERE id = ?"), {newProject}), newFolder);
    EXPECT_EQ(value<QString>(*db, QStringLiteral("SELECT folder_id FROM project WHERE id = ?"), {lowerProject}),
        lowerFolder);
    // The project itself stays; only its link to the missing pillar is cleared.
    EXPECT_EQ(value<QString>(*db, QStringLiteral("SELECT folder_id FROM project WHERE id = ?"), {orphanProject}),
        std::nullopt);
    // The goal follows its pillar to the new id, so the link still resolves after the rename.
    EXPECT_EQ(value<QString>(*db, QStringLiteral("SELECT folder_id FROM goal WHERE id = 'goal-work'")), newFolder);
    EXPECT_EQ(value<QString>(*db, QStringLiteral("SELECT folder_id FROM goal WHERE id = 'goal-gone'")), std::nullopt);

    // In SQL, joining text with NULL gives NULL, so ifnull puts a dash in its place. The two tasks
    // with a missing parent lose type and id together and end up without a home.
    EXPECT_EQ(textColumn(*db, QStringLiteral("SELECT id || ' ' || ifnull(parentable_type, '-') || ' ' || "
                                             "ifnull(parentable_id, '-') FROM task")),
        (std::set<QString>{
            QStringLiteral("in-upper-folder Folder ") + newFolder,
            QStringLiteral("in-upper-project Project ") + newProject,
            QStringLiteral("in-lower-folder Folder ") + lowerFolder,
            QStringLiteral("in-missing-project - -"),
            QStringLiteral("in-missing-folder - -"),
        }));
    // Each suggestion still points at the same pillar or project, now by its lowercase id.
    EXPECT_EQ(textColumn(*db, QStringLiteral("SELECT id || ' ' || parentable_id FROM task_suggestion")),
        (std::set<QString>{QStringLiteral("s-folder ") + newFolder, QStringLiteral("s-project ") + newProject}));
}

TEST(Migrations, PillarIdCollidingWithItsLowercaseFormFailsAndKeepsTheFile)
{
    auto db = test::memoryDatabaseMigratedUpTo(QStringLiteral("v20_goals_model_start"));
    db->write([](Database& db) {
        // Lowercasing the first id gives exactly the second, so the rewrite runs into a row that
        // already exists.
        insertFolder(db, upperFolder, QStringLiteral("Work"));
        insertFolder(db, upperFolder.toLower(), QStringLiteral("Work too"));
    });

    // The step fails with an error rather than merging the two pillars or dropping one.
    EXPECT_THROW(finishMigrating(*db), DatabaseError);

    // The last step applied is still the one the database was built up to.
    EXPECT_EQ(appliedInOrder(*db).last(), QStringLiteral("v20_goals_model_start"));
    EXPECT_EQ(textColumn(*db, QStringLiteral("SELECT id FROM folder")),
        (std::set<QString>{upperFolder, upperFolder.toLower()}));
    // Neither a new column nor a new table may be left from the failed step, or the next attempt
    // would run into them.
    EXPECT_FALSE(db->read([](Database& db) {
        return db.columnNames(QStringLiteral("folder")).contains(QStringLiteral("is_new"))
            || db.tableExists(QStringLiteral("backend_capability"));
    }));
}

TEST(Migrations, ExistingTasksGetFoldedFullTextRows)
{
    auto db = test::memoryDatabaseMigratedUpTo(QStringLiteral("v23_follow_up"));
    db->write([](Database& db) {
        // Holds the letter ё in both title and description, which the full-text rows are to store
        // as е.
        insertTask(db, QStringLiteral("tree"), QStringLiteral("Ёлка и ёжик"), QStringLiteral("Купить ёлку"));
        insertTask(db, QStringLiteral("cafe"), QStringLiteral("Café meeting"));
    });

    ASSERT_NO_THROW(finishMigrating(*db));

    const auto rows = db->read([](Database& db) {
        // A full-text row has the same rowid as its task, and this join is how a hit leads back to
        // the task.
        return db.fetchAll(QStringLiteral("SELECT task.id, task_fts.title, task_fts.description FROM task "
                                          "JOIN task_fts ON task_fts.rowid = task.rowid ORDER BY task.id"));
    });
    ASSERT_EQ(rows.size(), 2u);
    // The accent stays in the stored text; only ё is replaced there.
    EXPECT_EQ(rows[0].get<QString>(1), QStringLiteral("Café meeting"));
    // A missing description stays NULL in the index and does not become an empty text.
    EXPECT_TRUE(rows[0].at(2).isNull());
    EXPECT_EQ(rows[1].get<QString>(1), QStringLiteral("Елка и ежик"));
    EXPECT_EQ(rows[1].get<QString>(2), QStringLiteral("Купить елку"));

    const QString search = QStringLiteral(
        "SELECT task.id FROM task_fts JOIN task ON task.rowid = task_fts.rowid WHERE task_fts MATCH ?");
    // The search word is written with е and finds the task typed with ё.
    EXPECT_EQ(textColumn(*db, search, {QStringLiteral("елку")}), (std::set<QString>{QStringLiteral("tree")}));
    // The stored title keeps its accent, so it is the index that treats "cafe" and "Café" as the
    // same word.
    EXPECT_EQ(textColumn(*db, search, {QStringLiteral("cafe")}), (std::set<QString>{QStringLiteral("cafe")}));
}

TEST(Migrations, TaskSyncRewritesTouchOnlyTheTasksConcerned)
{
    auto db = test::memoryDatabaseMigratedUpTo(QStringLiteral("v11_task_push_quarantine"));
    db->write([](Database& db) {
        insertTask(db, QStringLiteral("dirty"), QStringLiteral("a"));
        insertTask(db, QStringLiteral("clean"), QStringLiteral("b"));
        // A dirty task with a quarantine time and an error, the state that the later steps are to
        // undo.
        db.execute(QStringLiteral("UPDATE task SET is_dirty = 1, sync_quarantined_at = ?, sync_last_error = 'boom' "
                                  "WHERE id = 'dirty'"),
            {legacyTime});
    });

    ASSERT_NO_THROW(finishMigrating(*db));

    // Set aside by an earlier build, the dirty task is released and pushed
    // with every field; the clean task has nothing to push.
    const auto dirty = db->read([](Database& db) {
        return db.fetchOne(
            QStringLiteral("SELECT sync_quarantined_at, sync_last_error, dirty_fields FROM task WHERE id = 'dirty'"));
    });
    ASSERT_TRUE(dirty);
    // The columns are read by their place in the SELECT: 0 is the quarantine time, 1 the error, 2
    // the dirty fields.
    EXPECT_TRUE(dirty->at(0).isNull());
    EXPECT_TRUE(dirty->at(1).isNull());
    // 16383 is 2^14 - 1, so all of the lowest fourteen bits are set.
    EXPECT_EQ(dirty->get<qint64>(2), 16383);
    EXPECT_EQ(value<qint64>(*db, QStringLiteral("SELECT dirty_fields FROM task WHERE id = 'clean'")), 0);
}

TEST(Migrations, FollowUpsAnEarlierBuildMayHaveSentCountAsSentAndEveryRowStays)
{
    auto db = test::memoryDatabaseMigratedUpTo(QStringLiteral("v30_pull_fill"));
    db->write([](Database& db) {
        insertTask(db, QStringLiteral("on-backend"), QStringLiteral("a"));
        insertTask(db, QStringLiteral("unsent"), QStringLiteral("b"));
        // Marks the task itself as new, that is, not yet on the backend; a follow-up of it cannot
        // have been sent.
        db.execute(QStringLiteral("UPDATE task SET is_new = 1 WHERE id = 'unsent'"));
        const QString followUp = QStringLiteral(
            "INSERT INTO follow_up (id, task_id, person_name, follow_up_on, created_at, is_new, deleted_at) "
            "VALUES (?, ?, 'Sam', '2025-01-10', ?, ?, ?)");
        // The empty SqlValue leaves deleted_at NULL, so this follow-up is a live one.
        db.execute(followUp, {QStringLiteral("new"), QStringLiteral("on-backend"), legacyTime, true, SqlValue()});
        db.execute(followUp, {QStringLiteral("new-deleted"), QStringLiteral("on-backend"), legacyTime, true, legacyTime});
        db.execute(followUp, {QStringLiteral("of-unsent-task"), QStringLiteral("unsent"), legacyTime, true, SqlValue()});
        db.execute(followUp, {QStringLiteral("synced"), QStringLiteral("on-backend"), legacyTime, false, SqlValue()});
    });

    ASSERT_NO_THROW(finishMigrating(*db));

    // All four rows are still there, each with its task and its is_new value as before.
    EXPECT_EQ(textColumn(*db, QStringLiteral("SELECT id || ' ' || task_id || ' ' || is_new FROM follow_up")),
        (std::set<QString>{QStringLiteral("new on-backend 1"), QStringLiteral("new-deleted on-backend 1"),
            QStringLiteral("of-unsent-task unsent 1"), QStringLiteral("synced on-backend 0")}));
    // Marked are the new follow-ups whose task is not new, deleted or not, and the time used is
    // their own creation time. The one of the unsent task and the synced one get no mark.
    EXPECT_EQ(textColumn(*db, QStringLiteral("SELECT id FROM follow_up WHERE create_sent_at = created_at")),
        (std::set<QString>{QStringLiteral("new"), QStringLiteral("new-deleted")}));
    // Counts any value at all, so a mark with some other time on the remaining rows would be found
    // too.
    EXPECT_EQ(value<qint64>(*db, QStringLiteral("SELECT count(*) FROM follow_up WHERE create_sent_at IS NOT NULL")), 2);
}

TEST(Migrations, RepeatSetsAnEarlierBuildMayHaveSentCountAsSentAndEveryEditStays)
{
    auto db = test::memoryDatabaseMigratedUpTo(QStringLiteral("v36_file_number"));
    db->write([](Database& db) {
        insertTask(db, QStringLiteral("on-backend"), QStringLiteral("a"));
        insertTask(db, QStringLiteral("unsent"), QStringLiteral("b"));
        db.execute(QStringLiteral("UPDATE task SET is_new = 1 WHERE id = 'unsent'"));
        const QString edit =
            QStringLiteral("INSERT INTO recurrence_op (seq, kind, rule_id, task_id, created_at) VALUES (?, ?, ?, ?, ?)");
        // Three edits cover the cases: a set for a task on the backend, a set for an unsent task,
        // and a stop. Only the first may have been sent as a set.
        db.execute(edit, {1, QStringLiteral("set"), QStringLiteral("local-a"), QStringLiteral("on-backend"), legacyTime});
        db.execute(edit, {2, QStringLiteral("set"), QStringLiteral("local-b"), QStringLiteral("unsent"), legacyTime});
        db.execute(edit, {3, QStringLiteral("stop"), QStringLiteral("local-a"), QStringLiteral("on-backend"), legacyTime});
    });

    ASSERT_NO_THROW(finishMigrating(*db));

    EXPECT_EQ(textColumn(*db, QStringLiteral("SELECT seq || ' ' || kind || ' ' || rule_id FROM recurrence_op")),
        (std::set<QString>{QStringLiteral("1 set local-a"), QStringLiteral("2 set local-b"), QStringLiteral("3 stop local-a")}));
    // The number is read as text, so the expected value is "1". Edit 2 belongs to an unsent task
    // and edit 3 is a stop, so neither is marked.
    EXPECT_EQ(textColumn(*db, QStringLiteral("SELECT op_seq FROM recurrence_op_sent")), std::set<QString>{QStringLiteral("1")});
    // Removes only the edit; the mark lives in another table and must disappear without a
    // statement of its own.
    db->write([](Database& db) { db.execute(QStringLiteral("DELETE FROM recurrence_op WHERE seq = 1")); });
    EXPECT_EQ(value<qint64>(*db, QStringLiteral("SELECT count(*) FROM recurrence_op_sent")), 0) << "the mark goes with its edit";
}

TEST(Migrations, OldTagTablesAreDropped)
{
    auto db = test::memoryDatabaseMigratedUpTo(QStringLiteral("v24_task_fts"));
    db->write([](Database& db) {
        // Put in by hand after the step before the drop. The row in task_tag refers to a row in
        // tag, so the tables have to go even while a reference between them exists.
        db.executeScript(QStringLiteral(
            "CREATE TABLE tag (id TEXT NOT NULL PRIMARY KEY, name TEXT);"
            "CREATE TABLE task_tag (task_id TEXT NOT NULL, tag_id TEXT NOT NULL REFERENCES tag(id));"
            "INSERT INTO tag VALUES ('t1', 'errand');"
            "INSERT INTO task_tag VALUES ('x', 't1');"));
    });

    ASSERT_NO_THROW(finishMigrating(*db));

    EXPECT_FALSE(db->read([](Database& db) {
        return db.tableExists(QStringLiteral("tag")) || db.tableExists(QStringLiteral("task_tag"));
    }));
}

TEST(Migrations, RunningTheListAgainAppliesNothing)
{
    auto db = test::migratedMemoryDatabase();
    // Rows that a second run of the data rewrites would change.
    db->write([](Database& db) {
        insertTask(db, QStringLiteral("dirty"), QStringLiteral("a"));
        // Dirty but with no dirty fields, which is the state the earlier rewrite would fill in if
        // it ran again.
        db.execute(QStringLiteral("UPDATE task SET is_dirty = 1 WHERE id = 'dirty'"));
        insertFolder(db, QStringLiteral("not-a-uuid"), QStringLiteral("Home"));
    });

    ASSERT_NO_THROW(finishMigrating(*db));

    EXPECT_EQ(appliedInOrder(*db), DatabaseManager::buildMigrator().identifiers());
    // Still 0, whereas the rewrite would have given the dirty task every field.
    EXPECT_EQ(value<qint64>(*db, QStringLiteral("SELECT dirty_fields FROM task WHERE id = 'dirty'")), 0);
    // An id outside the UUID shape would have been marked new by a second run.
    EXPECT_EQ(value<qint64>(*db, QStringLiteral("SELECT is_new FROM folder")), 0);
}

TEST(Migrations, AFailingMigrationKeepsTheEarlierOnesAndIsRetried)
{
    auto db = test::memoryDatabaseMigratedUpTo(QStringLiteral("v23_follow_up"));
    db->write([](Database& db) {
        // A table in the way of the full-text index, as a foreign build might
        // have left.
        db.execute(QStringLiteral("CREATE TABLE task_fts (x)"));
        insertTask(db, QStringLiteral("t"), QStringLiteral("Plan the week"));
    });

    // The step cannot create its index under a name that is taken, so the error reaches the
    // caller.
    EXPECT_THROW(finishMigrating(*db), DatabaseError);

    const QStringList all = DatabaseManager::buildMigrator().identifiers();
    // If the failing step stands at position n in the list, the first n steps remain applied, and
    // nothing after it has run.
    EXPECT_EQ(appliedInOrder(*db), all.mid(0, all.indexOf(QStringLiteral("v24_task_fts"))));
    // The failed step leaves no triggers behind, so later writes to tasks do not touch an index
    // that is not there.
    EXPECT_EQ(value<qint64>(*db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'")), 0);

    // With the obstacle gone the same call goes on from the failed step to the end of the list.
    db->write([](Database& db) { db.execute(QStringLiteral("DROP TABLE task_fts")); });
    ASSERT_NO_THROW(finishMigrating(*db));

    EXPECT_EQ(appliedInOrder(*db), all);
    // The task was stored before the index existed, so finding it shows that the index was filled
    // from the rows already there.
    EXPECT_EQ(value<qint64>(*db, QStringLiteral("SELECT count(*) FROM task_fts WHERE task_fts MATCH 'week'")), 1);
}

TEST(Migrations, SearchIndexesCoverTheTasksAlreadyStored)
{
    auto db = test::memoryDatabaseMigratedUpTo(QStringLiteral("v30_pull_fill"));
    db->write([](Database& db) {
        insertTask(db, QStringLiteral("a"), QStringLiteral("Misreported invoice"));
        insertTask(db, QStringLiteral("b"), QStringLiteral("Plan the week"));
    });

    ASSERT_NO_THROW(finishMigrating(*db));

    EXPECT_EQ(value<qint64>(*db, QStringLiteral("SELECT count(*) FROM task")), 2);
    // The text sought lies inside the word "Misreported" and in other letter case, which a search
    // by whole words would not find.
    EXPECT_EQ(value<QString>(*db,
                  QStringLiteral("SELECT task.id FROM task_trigram JOIN task ON task.rowid = task_trigram.rowid "
                                 "WHERE task_trigram.title LIKE '%REPORT%'")),
        QStringLiteral("a"));
    db->write([](Database& db) {
        // This is an FTS5 command in the form of an insert. It raises an error when the index is
        // inconsistent, so running through is itself the check.
        db.execute(QStringLiteral("INSERT INTO task_trigram (task_trigram) VALUES ('integrity-check')"));
    });
}

}  // namespace
TEST(Migrations, InboxCountIndexesHoldTheOpenUnplannedTasksAlreadyStored)
{
    auto db = test::memoryDatabaseMigratedUpTo(QStringLiteral("v32_follow_up_create_sent"));
    db->write([](Database& db) {
        insertTask(db, QStringLiteral("open"), QStringLiteral("a"));
        insertTask(db, QStringLiteral("done"), QStringLiteral("b"));
        insertTask(db, QStringLiteral("planned"), QStringLiteral("c"));
        db.execute(QStringLiteral("UPDATE task SET completed = 1 WHERE id = 'done'"));
        db.execute(QStringLiteral("UPDATE task SET planned_at = created_at WHERE id = 'planned'"));
        // The log entry belongs to the finished task, which shows that the activity index does not
        // depend on the state of the task.
        db.execute(QStringLiteral("INSERT INTO activity_log (id, task_id, action, timestamp) "
                                  "VALUES ('l', 'done', 'completed', '2024-01-02 10:00:00.000')"));
    });

    ASSERT_NO_THROW(finishMigrating(*db));

    EXPECT_EQ(value<qint64>(*db, QStringLiteral("SELECT count(*) FROM task")), 3);
    // INDEXED BY makes the statement fail if the index is missing or cannot serve the query. The
    // conditions repeat what the index covers, so SQLite can use it.
    EXPECT_EQ(value<QString>(*db, QStringLiteral("SELECT group_concat(id) FROM task INDEXED BY idx_task_open_unplanned "
                                                 "WHERE planned_at IS NULL AND completed = 0 AND canceled = 0 "
                                                 "AND trashed_at IS NULL AND someday = 0")),
        QStringLiteral("open"));
    // Compared as text: "2024-01-02 10:00:00.000" sorts after the shorter "2024", so the entry is
    // found.
    EXPECT_EQ(value<QString>(*db, QStringLiteral("SELECT task_id FROM activity_log INDEXED BY "
                                                 "idx_activity_log_timestamp_task WHERE timestamp > '2024'")),
        QStringLiteral("done"));
    // SQLite compares the indexes with their tables here and answers "ok" when it finds nothing
    // wrong.
    EXPECT_EQ(value<QString>(*db, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

// The start's indexes: each holds exactly the tasks its reads ask for, and
// the rows already stored stay as they were.
TEST(Migrations, StartIndexesHoldTheOpenNewAndGoalLinkedTasksAlreadyStored)
{
    auto db = test::memoryDatabaseMigratedUpTo(QStringLiteral("v33_inbox_count_indexes"));
    db->write([](Database& db) {
        insertTask(db, QStringLiteral("open"), QStringLiteral("a"), std::nullopt, QStringLiteral("Project"),
            QStringLiteral("p"));
        insertTask(db, QStringLiteral("done"), QStringLiteral("b"), std::nullopt, QStringLiteral("Project"),
            QStringLiteral("p"));
        insertTask(db, QStringLiteral("trashed"), QStringLiteral("c"));
        // All three tasks get a planned and a due time, so only being finished or trashed can keep
        // a task out of the open indexes.
        db.execute(QStringLiteral("UPDATE task SET planned_at = created_at, due_at = created_at"));
        db.execute(QStringLiteral("UPDATE task SET completed = 1, is_new = 1, goal_id = 'g' WHERE id = 'done'"));
        // An empty goal id stands for no link, so this task must be missing from the goal index
        // although the column is not NULL.
        db.execute(QStringLiteral("UPDATE task SET trashed_at = created_at, goal_id = '' WHERE id = 'trashed'"));
    });

    ASSERT_NO_THROW(finishMigrating(*db));

    EXPECT_EQ(value<qint64>(*db, QStringLiteral("SELECT count(*) FROM task")), 3);
    // The same conditions serve all three open indexes; each must then give the one open task.
    const QString open = QStringLiteral("WHERE completed = 0 AND canceled = 0 AND trashed_at IS NULL");
    for (const char* index : {"idx_task_open_planned", "idx_task_open_due", "idx_task_open_home"}) {
        EXPECT_EQ(value<QString>(*db, QStringLiteral("SELECT group_concat(id) FROM task INDEXED BY %1 %2")
                                          .arg(QString::fromLatin1(index), open)),
            QStringLiteral("open"))
            << index;
    }
    EXPECT_EQ(value<QString>(*db, QStringLiteral("SELECT group_concat(id) FROM task INDEXED BY idx_task_new "
                                                 "WHERE is_new = 1")),
        QStringLiteral("done"));
    // The finished task is found here, so unlike the open indexes this one does not look at the
    // state of the task.
    EXPECT_EQ(value<QString>(*db, QStringLiteral("SELECT group_concat(id) FROM task INDEXED BY idx_task_goal_linked "
                                                 "WHERE goal_id IS NOT NULL AND goal_id != ''")),
        QStringLiteral("done"));
    EXPECT_EQ(value<QString>(*db, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

// The finished tasks' order index holds the done and let-go tasks out of the
// Trash, whatever was stored before it.
TEST(Migrations, DoneOrderIndexHoldsTheFinishedUntrashedTasksAlreadyStored)
{
    auto db = test::memoryDatabaseMigratedUpTo(QStringLiteral("v34_start_indexes"));
    db->write([](Database& db) {
        for (const char* id : {"open", "done", "letgo", "trashed"})
            insertTask(db, QString::fromLatin1(id), QString::fromLatin1(id));
        // The trashed task is also completed, so trashed_at alone has to keep it out of the index.
        db.execute(QStringLiteral("UPDATE task SET completed = 1 WHERE id IN ('done', 'trashed')"));
        db.execute(QStringLiteral("UPDATE task SET canceled = 1 WHERE id = 'letgo'"));
        db.execute(QStringLiteral("UPDATE task SET trashed_at = created_at WHERE id = 'trashed'"));
    });

    ASSERT_NO_THROW(finishMigrating(*db));

    EXPECT_EQ(value<qint64>(*db, QStringLiteral("SELECT count(*) FROM task")), 4);
    // The inner query puts the ids in order, so that the joined text can be compared with a fixed
    // one.
    EXPECT_EQ(value<QString>(*db, QStringLiteral("SELECT group_concat(id, ',') FROM (SELECT id FROM task INDEXED BY "
                                                 "idx_task_done_order WHERE trashed_at IS NULL AND (completed = 1 OR "
                                                 "canceled = 1) ORDER BY id)")),
        QStringLiteral("done,letgo"));
    EXPECT_EQ(value<QString>(*db, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

}  // namespace wendril
