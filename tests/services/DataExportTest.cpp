/*
 * Checks the JSON document that the export builds from a database and a preference store, and the
 * file it writes. Most tests start from one fixture, which holds a migrated database, the
 * preferences and a fixed moment; they fill in rows or preferences first and then ask the fixture
 * for the bytes. Those bytes are compared whole with a stored golden file, or parsed back to look
 * at single sections and at the list of what was left out. Date reading, the default file name and
 * the failure line are checked without a database.
 */
#include "services/DataExport.h"

#include "platform/MemoryPreferenceStore.h"
#include "services/ExportPrinters.h"
#include "sql/Database.h"
#include "sql/DatabaseQueue.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace wendril {
namespace {

const QString file1 = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString file2 = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");

// A few rows that exercise every conversion: labels, renames, JSON columns,
// dates, booleans, doubles, blobs, omitted and sync columns.
void fillFixture(Database& db)
{
    // Task t1 links the same file twice, once in upper case, and t2 links it again after another
    // file, so ids repeat across case and across tasks. Two values are bad on purpose: 'not json'
    // in a JSON column and 'soon' in a date column. The daily brief and a2 store their time as a
    // number where the other rows store text. A changed row here changes the golden file too.
    db.executeScript(QStringLiteral(R"sql(
INSERT INTO folder (id, name, percentage, sort_index, created_at, integration_meta, is_dirty)
  VALUES ('p1', 'Health', 40, 1, '2026-03-01 08:00:00.000', '{"b":1,"a":[true,null]}', 1);
INSERT INTO project (id, name, folder_id, created_at, integration_type, integration_id, completed, sort_index)
  VALUES ('pr1', 'Garden', 'p1', '2026-03-01', 'linear', 'LIN-1', 0, 2.5);
INSERT INTO task (id, title, description, created_at, pinned_type, task_type, completed, integration_meta, due_at,
    is_dirty, sort_index)
  VALUES ('t1', 'Plan "beds"', '![beds](wendrilapp://file/0F8FAD5B-D9CB-469F-A165-70867728950E) and again [x](wendrilapp://file/0f8fad5b-d9cb-469f-a165-70867728950e)',
    '2026-03-02 09:00:00.000', 1, NULL, 1, 'not json', 'soon', 1, 3);
INSERT INTO task (id, title, description, created_at, pinned_type, task_type, planned_at)
  VALUES ('t2', 'A note', '[plan.pdf](wendrilapp://file/7c9e6679-7425-40de-944b-e07fc1f90ae7) [beds again](wendrilapp://file/0f8fad5b-d9cb-469f-a165-70867728950e)',
    '2026-03-03 10:00:00.000', 7, 0, '2026-03-05');
INSERT INTO activity_log (id, task_id, action, timestamp, details)
  VALUES ('a1', 't1', 'planned', '2026-03-02 09:30:00.000', '{"to":"2026-03-05","from":null}');
INSERT INTO mcp_connector (id, name, transport, command, env_vars, enabled, tool_permissions, created_at, updated_at)
  VALUES ('c1', 'Files', 'stdio', '/usr/bin/secret', 'TOKEN=abc', 1, '{"read":"always"}', '2026-03-01 00:00:00.000',
    '2026-03-01 00:00:00.000');
INSERT INTO daily_brief (date, content, generated_at, status) VALUES ('2026-03-05', '"just text"', 1772697600, 'ready');
INSERT INTO activity_log (id, task_id, action, timestamp, context) VALUES ('a2', 't2', 'created', 1772697600.5, X'00FF10');
INSERT INTO thingsSnapshot (snapshotData, createdAt) VALUES (X'01', '2026-03-01 00:00:00.000');
)sql"));
}

QString golden(const QString& name)
{
    // The macro is joined to "/" while compiling, so the build has to define it as a quoted string
    // literal.
    return QStringLiteral(WENDRIL_SERVICES_GOLDEN_DIR "/") + name;
}

// The database can be replaced after construction, as the older-schema test does; the preferences
// and the moment stay as they are.
struct ExportFixture {
    std::unique_ptr<DatabaseQueue> database = test::migratedMemoryDatabase();
    MemoryPreferenceStore defaults;
    // The 250 milliseconds are there to be seen: the export has to print them, as in
    // 08:30:00.250Z.
    QDateTime now = test::utc(2026, 3, 5, 8, 30, 0, 250);

    QByteArray exported()
    {
        // Builds the export anew from the present rows and preferences on each call. As the moment
        // is fixed, two calls without a change between them can be compared byte for byte, which
        // the atomic write test does.
        return DataExport::data(*database, DataExport::settings(defaults), QStringLiteral("1.4 (210)"), now);
    }
};

TEST(DataExport, MatchesTheGoldenFile)
{
    ExportFixture f;
    f.database->write([](Database& db) { fillFixture(db); });
    f.defaults.setValue(QStringLiteral("settings.shareAnalytics"), true);
    f.defaults.setValue(QStringLiteral("theme"), QStringLiteral("classic"));
    f.defaults.setValue(QStringLiteral("settings.wrapUpHour"), 21);
    f.defaults.setValue(QStringLiteral("settings.skillSources"), QStringList{"a", "b"});
    f.defaults.setValue(QStringLiteral("sidebar.visible"), true);  // not a choice: never exported

    const QByteArray bytes = f.exported();
    QFile expected(golden(QStringLiteral("export.json")));
    // Setting the variable to any value, even an empty one, rewrites the golden file from the
    // present output. The skip then leaves the test, so such a run compares nothing and the new
    // file has to be read by eye.
    if (qEnvironmentVariableIsSet("WENDRIL_UPDATE_GOLDEN")) {
        ASSERT_TRUE(expected.open(QIODevice::WriteOnly));
        expected.write(bytes);
        GTEST_SKIP() << "golden file written";
    }
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << "run with WENDRIL_UPDATE_GOLDEN=1 to create it";
    // Compares raw bytes, so a change in key order, indentation or the last line feed fails here
    // even where the parsed JSON would be equal.
    EXPECT_EQ(bytes.toStdString(), expected.readAll().toStdString());
}

QJsonObject parsed(const QByteArray& bytes)
{
    // QJsonObject keeps its keys sorted, so a test that goes through this helper can't see the
    // order in which the export wrote them; the golden file covers that.
    return test::object(QString::fromUtf8(bytes));
}

// Turns each left-out entry into one string that is easy to compare: {"what": "zz_later", "rows":
// 2} becomes "zz_later #2". An entry without a row count stays bare, so a table with zero rows
// ("stat #0") differs from a note that has no count at all.
QStringList whats(const QJsonObject& file)
{
    QStringList result;
    for (const QJsonValue& entry : file.value(QStringLiteral("left_out")).toArray())
        result << entry.toObject().value(QStringLiteral("what")).toString()
                + (entry.toObject().contains(QStringLiteral("rows"))
                          ? QStringLiteral(" #%1").arg(entry.toObject().value(QStringLiteral("rows")).toInt())
                          : QString());
    return result;
}

TEST(DataExport, AFreshDatabaseHasEmptySectionsAndTheFixedNotes)
{
    ExportFixture f;
    const QByteArray bytes = f.exported();
    ASSERT_TRUE(bytes.endsWith("}\n"));
    const QJsonObject file = parsed(bytes);
    EXPECT_EQ(file.value(QStringLiteral("format")).toString(), QStringLiteral("wendril-export"));
    EXPECT_EQ(file.value(QStringLiteral("exported_at")).toString(), QStringLiteral("2026-03-05T08:30:00.250Z"));
    const QJsonObject data = file.value(QStringLiteral("data")).toObject();
    for (const DataExport::Section& section : DataExport::sections())
        EXPECT_EQ(data.value(section.key).toArray(), QJsonArray()) << section.key.toStdString();
    EXPECT_EQ(data.value(QStringLiteral("files")).toArray(), QJsonArray());
    EXPECT_EQ(data.value(QStringLiteral("settings")).toObject(), QJsonObject());
    // The list is compared in order: tables with their row counts first, then the notes on
    // columns, connectors, Keychain and other preferences, which carry no count.
    EXPECT_EQ(whats(file),
        (QStringList{"calendarEvent #0", "thingsSnapshot #0", "task_fts #0", "task_trigram #0", "recurrence_op #0",
            "recurrence_op_task #0", "recurrence_op_sent #0", "stat #0", "workflowState #0", "share #0", "backend_capability #0",
            "goals_model_start #0", "pull_fill #0", "schema_migrations #" + QString::number(
                f.database->read([](Database& db) { return db.fetchValue<int>("SELECT count(*) FROM schema_migrations").value_or(0); })),
            "is_dirty, is_new, is_synced, dirty_fields, goal_id_dirty, sort_dirty, name_dirty, placement_dirty, "
            "create_sent_at, sync_quarantined_at, sync_last_error",
            "user_id", "connectors: command, args, url, env_vars", "Keychain", "other preferences"}));
}

TEST(DataExport, NewTablesAndColumnsAreNamedButNotExported)
{
    ExportFixture f;
    f.database->write([](Database& db) {
        // Three kinds of new column are tried. example_column is unknown, sync_last_error_extra
        // only begins like a known sync column, and folder.is_synced has exactly the name of one.
        db.executeScript(QStringLiteral("ALTER TABLE task ADD COLUMN example_column TEXT;"
                                        "ALTER TABLE task ADD COLUMN sync_last_error_extra TEXT;"
                                        "ALTER TABLE folder ADD COLUMN is_synced BOOLEAN;"
                                        "CREATE TABLE zz_later (id TEXT); INSERT INTO zz_later VALUES ('1'), ('2');"
                                        "INSERT INTO task (id, title, created_at, example_column) "
                                        "VALUES ('t', 'T', '2026-03-01', 'secret')"));
    });
    const QJsonObject file = parsed(f.exported());
    const QStringList left = whats(file);
    // The number is the count of rows inserted above, '1' and '2'.
    EXPECT_TRUE(left.contains(QStringLiteral("zz_later #2")));
    EXPECT_TRUE(left.contains(QStringLiteral("task.example_column")));
    // Known sync columns are matched by their whole name, so a longer name with the same beginning
    // is still reported under its table.
    EXPECT_TRUE(left.contains(QStringLiteral("task.sync_last_error_extra")));
    // A column with a known sync name is covered by the fixed note, so it gets no entry of its own
    // even on a table that has just gained it.
    EXPECT_FALSE(left.contains(QStringLiteral("folder.is_synced")));
    // SQLite keeps the parts of a full-text table in further tables named after it with an
    // underscore. These must not show up as left-out tables; the full-text table itself has its
    // own fixed note.
    for (const QString& what : left)
        EXPECT_FALSE(what.startsWith(QStringLiteral("task_fts_"))) << what.toStdString();
    // The test inserted a single task, so the first entry is the one with the value in the new
    // column.
    const QJsonObject task = file.value("data").toObject().value("tasks").toArray().first().toObject();
    EXPECT_FALSE(task.contains(QStringLiteral("example_column")));
    EXPECT_FALSE(file.value("data").toObject().contains(QStringLiteral("zz_later")));
}

TEST(DataExport, TasksAreListedByCreationTimeThenId)
{
    ExportFixture f;
    // Inserted in no order of either: ids alone, or times alone with the
    // insertion order, would list them otherwise.
    f.database->write([](Database& db) {
        db.executeScript(QStringLiteral("INSERT INTO task (id, title, created_at) VALUES "
                                        "('c', 'C', '2026-03-02 09:00:00.000'), "
                                        "('d', 'D', '2026-03-01 09:00:00.000'), "
                                        "('a', 'A', '2026-03-03 09:00:00.000'), "
                                        "('b', 'B', '2026-03-01 09:00:00.000')"));
    });
    QStringList listed;
    for (const QJsonValue& task : parsed(f.exported()).value("data").toObject().value("tasks").toArray())
        listed << task.toObject().value(QStringLiteral("id")).toString();
    // b and d share the earliest time and are ordered by id, then come c (2 March) and a (3
    // March). Ids alone would give a, b, c, d, and times with insertion order d, b, c, a.
    EXPECT_EQ(listed, (QStringList{"b", "d", "c", "a"}));
}

TEST(DataExport, AnOlderSchemaWithoutATableExportsItEmpty)
{
    ExportFixture f;
    // Replaces the fully migrated database with one whose migrations stop early, before the
    // follow-up table exists.
    f.database = test::memoryDatabaseMigratedUpTo(QStringLiteral("v22_folder_sort_dirty"));
    const QJsonObject file = parsed(f.exported());
    const QJsonObject data = file.value(QStringLiteral("data")).toObject();
    // The section stays in the export as an empty array, and the loop below checks that the absent
    // table isn't reported as left out either.
    EXPECT_EQ(data.value(QStringLiteral("follow_ups")).toArray(), QJsonArray());
    for (const QString& what : whats(file))
        EXPECT_FALSE(what.startsWith(QStringLiteral("follow_up"))) << what.toStdString();
}

TEST(DataExport, StoredDatesAreReadInUtc)
{
    EXPECT_EQ(DataExport::readDate("2026-03-05 08:30:00.000"), test::utc(2026, 3, 5, 8, 30, 0));
    // A date without a time is midnight UTC.
    EXPECT_EQ(DataExport::readDate("2026-03-05"), test::utc(2026, 3, 5, 0, 0, 0));
    EXPECT_EQ(DataExport::readDate("2026-03-05T08:30"), test::utc(2026, 3, 5, 8, 30, 0));
    // Digits past the milliseconds are cut off: .123456 is read as 123 ms.
    EXPECT_EQ(DataExport::readDate("2026-03-05 08:30:01.123456"), test::utc(2026, 3, 5, 8, 30, 1, 123));
    // A month of 13 is refused and not carried over into the next year.
    EXPECT_EQ(DataExport::readDate("2026-13-05"), std::nullopt);
    EXPECT_EQ(DataExport::readDate("soon"), std::nullopt);
    // Text with an offset is refused, not converted: stored dates are taken as UTC and carry no
    // zone.
    EXPECT_EQ(DataExport::readDate("2026-03-05 08:30:00+01:00"), std::nullopt);
}

TEST(DataExport, FileNameAndFailureLine)
{
    // 20:00 UTC on 4 March is 05:00 on 5 March in Tokyo, nine hours ahead, so the name has to take
    // its day from the calendar's zone.
    const Calendar tokyo(QTimeZone("Asia/Tokyo"));
    EXPECT_EQ(DataExport::defaultFileName(test::utc(2026, 3, 4, 20, 0, 0), tokyo),
        QStringLiteral("Wendril export 2026-03-05.json"));
    EXPECT_EQ(DataExport::failureLine(std::runtime_error("disk full")), QStringLiteral("Couldn't export. disk full"));
}

TEST(DataExport, WritesAtomicallyAndLeavesNothingOnFailure)
{
    ExportFixture f;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("out.json"));
    // An earlier file stands at the target, so the write has to replace its contents and not
    // merely create a file. It is closed first so that its bytes are on disk.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    DataExport::write(path, *f.database, DataExport::settings(f.defaults), QStringLiteral("1.4 (210)"), f.now);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), f.exported());

    // The parent folders don't exist, which makes the write fail before there is a target file.
    const QString missing = folder.filePath(QStringLiteral("no/such/folder/out.json"));
    EXPECT_THROW(DataExport::write(missing, *f.database, DataExport::settings(f.defaults), QStringLiteral("x"), f.now),
        std::runtime_error);
    EXPECT_FALSE(QFile::exists(missing));
    // Checked after one good and one failed write: the folder lists the finished export and no
    // temporary file beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.json")});
}

}  // namespace
}  // namespace wendril
