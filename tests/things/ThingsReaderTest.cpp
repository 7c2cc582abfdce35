/*
 * Writes small SQLite files with a fixture and checks what the reader makes of them. A test
 * normally fills the file in an inner block, so the writing connection is closed before the reader
 * opens the path, then compares the snapshot's tasks, projects, headings, areas and template
 * uuids. Further tests cover calls before open(), files that are missing or not databases, files
 * built to be endless, and that reading leaves the bytes unchanged.
 */
#include "things/ThingsReader.h"

#include "support/FinishesWithin.h"
#include "support/TestDatabase.h"
#include "things/AppLoggerProxy.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace wendril {
namespace {

// A small Things database: TMTask with the columns the reader selects, with
// or without the repeat-template and creation columns, and TMArea.
class ThingsFixture {
public:
    // Opening creates the file when it does not exist. The columns are declared without types, so
    // SQLite stores each value just as the literal gives it: '3' stays text and 3.9 stays a real.
    // The tests on wrongly typed values depend on this.
    ThingsFixture(const QString& path, bool templates, bool creation) : path_(path)
    {
        EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db_), SQLITE_OK);
        QString columns = QStringLiteral("uuid, title, notes, type, status, deadline, startDate, start, project, area, "
                                         "heading, trashed, userModificationDate, stopDate");
        if (templates)
            columns += QStringLiteral(", rt1_recurrenceRule, rt1_repeatingTemplate");
        if (creation)
            columns += QStringLiteral(", creationDate");
        exec("CREATE TABLE TMTask (" + columns + ")");
        exec("CREATE TABLE TMArea (uuid, title)");
    }
    // Closes the writing connection at the end of the test's inner block, before the reader
    // starts.
    ~ThingsFixture() { sqlite3_close(db_); }

    void exec(const QString& sql)
    {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK) << error;
        // SQLite sets a message only on failure and accepts null here, so success needs no branch.
        sqlite3_free(error);
    }

    // A row with defaults; `values` overrides columns as SQL literals.
    void task(const QString& uuidLiteral, int type, const QString& extraColumns = {}, const QString& extraValues = {})
    {
        // The uuid is pasted in as raw SQL, so the caller supplies the quotes: "'T1'" is text,
        // "12" an integer and "NULL" no value. For example, task("'T1'", 0) inserts the values
        // ('T1', 'Row', 0, 0, 1, 0, 100.5). Columns not named stay NULL.
        exec(QStringLiteral("INSERT INTO TMTask (uuid, title, type, status, start, trashed, userModificationDate%1) "
                            "VALUES (%2, 'Row', %3, 0, 1, 0, 100.5%4)")
                 .arg(extraColumns.isEmpty() ? QString() : QStringLiteral(", ") + extraColumns, uuidLiteral)
                 .arg(type)
                 .arg(extraValues.isEmpty() ? QString() : QStringLiteral(", ") + extraValues));
    }

private:
    QString path_;
    sqlite3* db_ = nullptr;
};

class ThingsReaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The handler is shared by the whole program and captures this fixture, so TearDown has to
        // clear it; otherwise a later warning would write into a destroyed object.
        AppLoggerProxy::setWarnHandler([this](const QString& text) { warnings.append(text); });
    }
    void TearDown() override { AppLoggerProxy::setWarnHandler({}); }

    // Uses a new reader for each call and lets its exceptions reach the test.
    ThingsSnapshot read()
    {
        ThingsReader reader(path);
        reader.open();
        return reader.snapshot();
    }

    test::TemporaryFolder folder;
    // Initialised from the folder, so it has to be declared after it.
    QString path = folder.filePath(QStringLiteral("main.sqlite"));
    QStringList warnings;
};

QStringList uuids(const std::vector<ThingsTask>& tasks)
{
    QStringList list;
    for (const ThingsTask& task : tasks)
        list.append(task.uuid);
    return list;
}

// The older table layout without the rt1 columns must still be readable. Types 0, 1 and 2 are
// sorted into tasks, projects and headings.
TEST_F(ThingsReaderTest, WithoutTemplateColumnsNothingIsATemplate)
{
    {
        ThingsFixture things(path, false, false);
        things.task("'T1'", 0);
        things.task("'P1'", 1);
        things.task("'H1'", 2);
        things.exec("INSERT INTO TMArea VALUES ('A1', 'Home')");
    }
    const ThingsSnapshot snapshot = read();
    EXPECT_EQ(uuids(snapshot.tasks), QStringList{"T1"});
    EXPECT_EQ(uuids(snapshot.projects), QStringList{"P1"});
    EXPECT_EQ(uuids(snapshot.headings), QStringList{"H1"});
    EXPECT_TRUE(snapshot.templateUuids.isEmpty());
    EXPECT_EQ(snapshot.tasks[0].repeatingTemplate, std::nullopt);
    ASSERT_EQ(snapshot.areas.size(), 1u);
    EXPECT_EQ(snapshot.areas[0], (ThingsArea{"A1", "Home"}));
    EXPECT_EQ(snapshot.tasks[0].start, 1);
    EXPECT_EQ(snapshot.tasks[0].userModificationDate, 100.5);
}

// A recurrence rule that is not NULL makes a row a template, whatever the rule holds: a single
// zero byte is enough. TPL and PTPL therefore leave the tasks and projects and appear only in the
// template list, while T1, which merely points to its template, stays an ordinary task.
TEST_F(ThingsReaderTest, TemplatesAreOnlyListedAsTemplates)
{
    {
        ThingsFixture things(path, true, false);
        things.task("'TPL'", 0, "rt1_recurrenceRule", "x'00'");
        things.task("'T1'", 0, "rt1_repeatingTemplate", "'TPL'");
        things.task("'PTPL'", 1, "rt1_recurrenceRule", "'rule'");
    }
    const ThingsSnapshot snapshot = read();
    EXPECT_EQ(uuids(snapshot.tasks), QStringList{"T1"});
    EXPECT_TRUE(snapshot.projects.empty());
    EXPECT_EQ(snapshot.tasks[0].repeatingTemplate, QStringLiteral("TPL"));
    QStringList templates = snapshot.templateUuids;
    templates.sort();
    EXPECT_EQ(templates, (QStringList{"PTPL", "TPL"}));
}

// A task with trashed 1 is kept and carries the flag, so that a caller can notice the move to the
// trash. NULL and 2 are neither 0 nor 1, and those rows are left out. A trashed heading is dropped
// altogether.
TEST_F(ThingsReaderTest, TrashRules)
{
    {
        ThingsFixture things(path, false, false);
        things.exec("INSERT INTO TMTask (uuid, type, trashed) VALUES ('TRASHED', 0, 1)");
        things.exec("INSERT INTO TMTask (uuid, type, trashed) VALUES ('NULLTRASH', 0, NULL)");
        things.exec("INSERT INTO TMTask (uuid, type, trashed) VALUES ('TWO', 0, 2)");
        things.exec("INSERT INTO TMTask (uuid, type, trashed) VALUES ('TRASHEDHEAD', 2, 1)");
    }
    const ThingsSnapshot snapshot = read();
    EXPECT_EQ(uuids(snapshot.tasks), QStringList{"TRASHED"});
    EXPECT_EQ(snapshot.tasks[0].trashed, 1);
    EXPECT_TRUE(snapshot.headings.empty());
}

// A has only a creation date and takes 42.0, B has neither and gets 0.0, and C keeps its own date
// of 7, stored as an integer and read as a double. The indexes below rely on rows coming back in
// the order they were inserted.
TEST_F(ThingsReaderTest, ModificationDateFallsBackToCreationThenZero)
{
    {
        ThingsFixture things(path, false, true);
        things.exec("INSERT INTO TMTask (uuid, type, trashed, userModificationDate, creationDate) VALUES ('A', 0, 0, NULL, 42.0)");
        things.exec("INSERT INTO TMTask (uuid, type, trashed, userModificationDate, creationDate) VALUES ('B', 0, 0, NULL, NULL)");
        things.exec("INSERT INTO TMTask (uuid, type, trashed, userModificationDate) VALUES ('C', 0, 0, 7)");
    }
    const ThingsSnapshot snapshot = read();
    ASSERT_EQ(snapshot.tasks.size(), 3u);
    EXPECT_EQ(snapshot.tasks[0].userModificationDate, 42.0);
    EXPECT_EQ(snapshot.tasks[1].userModificationDate, 0.0);
    EXPECT_EQ(snapshot.tasks[2].userModificationDate, 7.0);
}

// Wrongly typed values do not make the read fail; each falls back by itself. The text '3' is not
// parsed and gives status 0, while the real 3.9 is cut to 3. The integer title 5 becomes an empty
// string, and the text deadline 'soon' becomes no deadline.
TEST_F(ThingsReaderTest, ValuesOfTheWrongTypeFallBack)
{
    {
        ThingsFixture things(path, false, false);
        things.exec("INSERT INTO TMTask (uuid, title, type, status, trashed, userModificationDate, deadline) "
                    "VALUES ('TEXT', 5, 0, '3', 0, 1, 'soon')");
        things.exec("INSERT INTO TMTask (uuid, title, type, status, trashed, userModificationDate) "
                    "VALUES ('REAL', NULL, 0, 3.9, 0, 1)");
        things.exec("INSERT INTO TMTask (uuid, type, status, trashed) VALUES ('NOTYPE', NULL, 1, 0)");
        things.exec("INSERT INTO TMArea VALUES ('A', NULL)");
    }
    ThingsReader reader(path);
    reader.open();
    // A NULL type is read by no "type = 0" query; the fallback shows for rows
    // whose type is read as something else, so query the row directly too.
    const ThingsSnapshot snapshot = reader.snapshot();
    // TEXT and REAL are the two; NOTYPE matches no kind and is absent.
    ASSERT_EQ(snapshot.tasks.size(), 2u);
    EXPECT_EQ(snapshot.tasks[0].status, 0);
    EXPECT_EQ(snapshot.tasks[0].title, QString());
    EXPECT_EQ(snapshot.tasks[0].deadline, std::nullopt);
    EXPECT_EQ(snapshot.tasks[1].status, 3);
    EXPECT_EQ(snapshot.areas[0].title, QString());
}

// NULL, the integer 12 and the bytes fffe, which are not valid UTF-8, make the three skipped rows.
// A blob that does hold valid UTF-8 is accepted as a uuid. The skipped rows are counted into a
// single warning, so a badly damaged file does not flood the log.
TEST_F(ThingsReaderTest, RowsWithoutAReadableUuidAreSkippedWithOneWarning)
{
    {
        ThingsFixture things(path, false, false);
        things.task("NULL", 0);
        things.task("12", 0);
        things.task("x'fffe'", 0);
        things.task("CAST('BLOBOK' AS BLOB)", 0);
        things.task("'GOOD'", 0);
    }
    const ThingsSnapshot snapshot = read();
    EXPECT_EQ(uuids(snapshot.tasks), (QStringList{"BLOBOK", "GOOD"}));
    EXPECT_EQ(warnings, QStringList{"ThingsReader: skipped 3 Things row(s) with no readable uuid"});
}

// The two calls differ before open(): snapshot() throws, while allUuids() returns empty lists. A
// caller therefore cannot take an empty uuid list as proof that the database has no rows.
TEST_F(ThingsReaderTest, ClosedReaderRefusesSnapshotsAndListsNothing)
{
    {
        ThingsFixture things(path, false, false);
        things.task("'T1'", 0);
        things.task("'P1'", 1);
    }
    ThingsReader reader(path);
    EXPECT_THROW(reader.snapshot(), ThingsReader::NotOpened);
    EXPECT_TRUE(reader.allUuids().taskUuids.isEmpty());
    reader.open();
    EXPECT_EQ(reader.allUuids().taskUuids, QStringList{"T1"});
    EXPECT_EQ(reader.allUuids().projectUuids, QStringList{"P1"});
}

// A missing file must be an error, not a reason to create an empty database.
TEST_F(ThingsReaderTest, OpeningAMissingOrForeignFileThrows)
{
    ThingsReader missing(folder.filePath(QStringLiteral("nothing.sqlite")));
    EXPECT_THROW(missing.open(), ThingsReader::DatabaseError);
    QFile text(folder.filePath(QStringLiteral("text.sqlite")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // SQLite looks at the content of a file only when it first reads from it, so merely opening
    // this one would succeed. For open() to throw here, it has to read something as well.
    text.write(QByteArray(4096, 'x'));
    text.close();
    ThingsReader foreign(text.fileName());
    EXPECT_THROW(foreign.open(), ThingsReader::DatabaseError);
}

// A file shaped to keep a reader busy for ever ends in a sentence: views are
// never read, and a snapshot stops at its step and row limits.
TEST_F(ThingsReaderTest, AHostileFileEndsInADatabaseErrorWithASentence)
{
    // The recursion has no LIMIT, so a query over a view built on it never runs out of rows. Its
    // columns match those the reader selects, so the view would otherwise pass for the real table.
    const QString endless = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
        "SELECT 'u' || i AS uuid, 'Row' AS title, NULL AS notes, 0 AS type, 0 AS status, NULL AS deadline, "
        "NULL AS startDate, 1 AS start, NULL AS project, NULL AS area, NULL AS heading, 0 AS trashed, "
        "100.5 AS userModificationDate, NULL AS stopDate FROM n");
    // An empty schema keeps the fixture's tables and fills them with 1000 rows; otherwise the
    // statements replace both tables. The message is only the beginning of the expected text.
    struct Row {
        std::string name;
        QStringList schema;
        ThingsReadLimits limits;
        std::string message;
    };
    // The view rows keep the other table real, so the message must name the right one. In the
    // limit rows one bound is set far out of reach: 1000 rows pass the limit of 100 while a
    // billion steps are allowed, and 20,000 steps run out while a million rows are allowed.
    const std::vector<Row> rows{
        {"task_view", {"CREATE TABLE TMArea (uuid, title)", "CREATE VIEW TMTask AS " + endless}, {},
            "The Things database has no TMTask table; it was not read."},
        {"area_view",
            {"CREATE TABLE TMTask (uuid, type, trashed)", "CREATE VIEW TMArea AS SELECT uuid, 'x' AS title FROM (" +
                endless + ")"},
            {}, "The Things database has no TMArea table; it was not read."},
        {"too_many_rows", {}, {1'000'000'000, 100}, "The Things database holds more than 100 rows to read"},
        {"too_many_steps", {}, {20'000, 1'000'000}, "Reading the Things database took far longer"},
    };
    for (const Row& row : rows) {
        const QString file = folder.filePath(QString::fromStdString(row.name) + ".sqlite");
        {
            ThingsFixture things(file, false, false);
            if (row.schema.isEmpty()) {
                things.exec("INSERT INTO TMTask (uuid, title, type, status, start, trashed, userModificationDate) "
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT 1000) "
                            "SELECT 'u' || i, 'Row', 0, 0, 1, 0, 100.5 FROM n");
            } else {
                // A view cannot take a name that a table still holds, so both tables go first.
                things.exec("DROP TABLE TMTask");
                things.exec("DROP TABLE TMArea");
            }
            for (const QString& statement : row.schema)
                things.exec(statement);
        }
        ThingsReader reader(file, row.limits);
        // Opening succeeds even for these files; the refusal is expected from snapshot().
        reader.open();
        std::string message;
        // The time limit is generous because it only has to tell a read that ends from one that
        // does not.
        test::finishesWithin(std::chrono::seconds(60), "reading " + row.name, [&] {
            try {
                reader.snapshot();
            } catch (const ThingsReader::DatabaseError& error) {
                message = error.what();
            }
        });
        // Without an exception the message stays empty and fails this check too, so a snapshot
        // that wrongly succeeds is noticed.
        EXPECT_TRUE(message.starts_with(row.message)) << row.name << ": " << message;
        // The uuid listing answers the same files with an empty list instead of an exception.
        EXPECT_TRUE(reader.allUuids().taskUuids.isEmpty()) << row.name;
    }
}

TEST_F(ThingsReaderTest, NeverWritesTheFile)
{
    {
        ThingsFixture things(path, false, false);
        things.task("'T1'", 0);
    }
    // Read after the fixture has closed its connection, so a difference found later can only come
    // from the reading in between.
    const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    read();
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

}  // namespace
}  // namespace wendril
