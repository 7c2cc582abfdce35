#include "coding/Records.h"
#include "sql/DatabasePool.h"
#include "sql/DatabaseQueue.h"
#include "sql/LogOwnership.h"
#include "sql/RememberedValues.h"
#include "support/FinishesWithin.h"
#include "support/SpoiledFiles.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTimeZone>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <atomic>
#include <stdexcept>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace wendril {
namespace {

struct Note {
    QString id;
    QString title;
    std::optional<QString> body;
    bool pinned = false;
    std::optional<qint64> rank;
    double weight = 0;
    QDateTime createdAt;

    static constexpr const char* tableName = "note";
    static auto keys()
    {
        return std::make_tuple(field("id", &Note::id), field("title", &Note::title), field("body", &Note::body),
            field("pinned", &Note::pinned), field("rank", &Note::rank), field("weight", &Note::weight),
            field("created_at", &Note::createdAt));
    }
    friend bool operator==(const Note&, const Note&) = default;
};

const QString createNotes = QStringLiteral(
    "CREATE TABLE note (id TEXT NOT NULL PRIMARY KEY, title TEXT NOT NULL, body TEXT, pinned BOOLEAN NOT NULL "
    "DEFAULT 0, rank INTEGER, weight DOUBLE NOT NULL DEFAULT 0, created_at DATETIME NOT NULL)");

using test::utc;

TEST(Database, ValuesRoundTripThroughBoundArguments)
{
    DatabaseQueue queue;
    const QByteArray blob("\x00\x01\xff", 3);
    const auto row = queue.write([&](Database& db) {
        db.execute(QStringLiteral("CREATE TABLE t (a, b, c, d, e)"));
        db.execute(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?, ?)"),
            {SqlValue(), qint64(1) << 40, 2.5, QStringLiteral("Grüße ё 🙂 '; DROP TABLE t; --"), blob});
        return *db.fetchOne(QStringLiteral("SELECT a, b, c, d, e FROM t"));
    });
    EXPECT_TRUE(row.at(0).isNull());
    EXPECT_EQ(row.get<qint64>(1), qint64(1) << 40);
    EXPECT_EQ(row.get<double>("c"), 2.5);
    EXPECT_EQ(row.get<QString>("d"), QStringLiteral("Grüße ё 🙂 '; DROP TABLE t; --"));
    EXPECT_EQ(row.get<QByteArray>("e"), blob);
    EXPECT_EQ(row.get<std::optional<QString>>("a"), std::nullopt);
}

// SQLite reads bound texts where they are kept until the statement's next
// bind: each run sees its own arguments, made and gone before it, and a bind
// that fails part way leaves no parameter naming text that is gone.
TEST(Database, BoundTextsLastUntilTheNextBindEvenOneThatFails)
{
    std::unique_ptr<Database> db =
        Database::open(QStringLiteral(":memory:"), Database::Mode::ReadWrite, Database::Creation::CreateIfMissing);
    db->execute(QStringLiteral("CREATE TABLE t (a TEXT, b TEXT)"));
    sqlite3_limit(db->handle(), SQLITE_LIMIT_LENGTH, 100);
    const QString insert = QStringLiteral("INSERT INTO t VALUES (?, ?)");
    const auto insertMade = [&](const char* a, int bLength) {
        db->execute(insert, {QString::fromUtf8(a), QString(bLength, u'x')});
    };
    insertMade("first", 10);
    try {
        insertMade("second", 200);
        ADD_FAILURE() << "a text past the length limit was bound";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.primaryCode(), SQLITE_TOOBIG) << error.what();
    }
    insertMade("third é 🙂", 20);
    EXPECT_EQ(db->fetchValue<QString>(QStringLiteral("SELECT group_concat(a || ':' || length(b), ',') FROM t")),
        QStringLiteral("first:10,third é 🙂:20"));
    EXPECT_EQ(db->fetchValue<QString>(QStringLiteral("SELECT group_concat(a) FROM t WHERE a = ?"),
                  {QStringLiteral("third é 🙂")}),
        QStringLiteral("third é 🙂"));
}

TEST(Database, ErrorsCarryCodeMessageAndSql)
{
    DatabaseQueue queue;
    struct Case {
        QString sql;
        Arguments arguments;
        int primaryCode;
    };
    const Case cases[] = {
        {QStringLiteral("SELEKT 1"), {}, SQLITE_ERROR},
        {QStringLiteral("SELECT ?"), {}, SQLITE_RANGE},
        {QStringLiteral("SELECT ?"), {1, 2}, SQLITE_RANGE},
        {QStringLiteral("SELECT 1; SELECT 2"), {}, SQLITE_MISUSE},
        {QStringLiteral("INSERT INTO missing VALUES (1)"), {}, SQLITE_ERROR},
    };
    for (const Case& c : cases) {
        try {
            queue.write([&](Database& db) { db.execute(c.sql, c.arguments); });
            ADD_FAILURE() << "no error for " << c.sql.toStdString();
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.primaryCode(), c.primaryCode) << error.what();
            EXPECT_EQ(error.sql(), c.sql);
        }
    }
    // A required column that is NULL fails the decoding with the column's name.
    try {
        queue.read([](Database& db) { return db.fetchOne(QStringLiteral("SELECT NULL AS title"))->get<QString>("title"); });
        ADD_FAILURE() << "NULL decoded as text";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("title"))) << error.what();
    }
}

TEST(Database, WriteRollsBackOnAnyExceptionAndReturnsValues)
{
    DatabaseQueue queue;
    queue.write([](Database& db) { db.execute(QStringLiteral("CREATE TABLE t (x INTEGER)")); });
    EXPECT_THROW(queue.write([](Database& db) {
        db.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
        throw std::runtime_error("caller gave up");
    }),
        std::runtime_error);
    EXPECT_THROW(queue.write([](Database& db) {
        db.execute(QStringLiteral("INSERT INTO t VALUES (2)"));
        db.execute(QStringLiteral("INSERT INTO nowhere VALUES (2)"));
    }),
        DatabaseError);
    const qint64 count = queue.write([](Database& db) {
        db.execute(QStringLiteral("INSERT INTO t VALUES (3)"));
        return *db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM t"));
    });
    EXPECT_EQ(count, 1);
    // A write started inside a write on the same thread is refused, not a deadlock.
    EXPECT_THROW(queue.write([&](Database&) { queue.write([](Database&) {}); }), DatabaseError);
    EXPECT_THROW(queue.write([&](Database&) { queue.read([](Database&) {}); }), DatabaseError);
}

TEST(Database, SchemaStatementsTakeEffect)
{
    // The connection's authorizer must never turn a DROP into a no-op.
    DatabaseQueue queue;
    queue.write([](Database& db) {
        db.executeScript(QStringLiteral("CREATE TABLE a (x); CREATE TABLE b (x); CREATE VIRTUAL TABLE c USING fts5(x);"
                                        "INSERT INTO a VALUES (1), (2)"));
        db.execute(QStringLiteral("DELETE FROM a"));
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM a")), 0);
        db.execute(QStringLiteral("DROP TABLE a"));
        db.executeScript(QStringLiteral("DROP TABLE b; DROP TABLE c"));
        EXPECT_FALSE(db.tableExists(QStringLiteral("a")));
        EXPECT_FALSE(db.tableExists(QStringLiteral("b")));
        EXPECT_FALSE(db.tableExists(QStringLiteral("c")));
    });
}

TEST(Database, RecordsCodeRowsThroughTheirKeyList)
{
    DatabaseQueue queue;
    const Note first{QStringLiteral("n1"), QStringLiteral("Plan"), std::nullopt, true, 3, 0.5,
        utc(2026, 3, 5, 8, 30, 0, 125)};
    Note second{QStringLiteral("n2"), QStringLiteral("Rest"), QStringLiteral("body"), false, std::nullopt, 2,
        utc(2026, 3, 6, 9, 0, 0)};
    const auto notes = queue.write([&](Database& db) {
        db.execute(createNotes);
        Records::insert(db, first);
        Records::insert(db, second);
        second.title = QStringLiteral("Rest well");
        Records::save(db, second);
        EXPECT_THROW(Records::insert(db, first), DatabaseError);
        return Records::fetchAll<Note>(db, QStringLiteral("ORDER BY id"));
    });
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], first);
    EXPECT_EQ(notes[1], second);
    EXPECT_EQ(Coding::columns<Note>(),
        QStringList({"id", "title", "body", "pinned", "rank", "weight", "created_at"}));
    const auto stored = queue.read([](Database& db) {
        return *db.fetchValue<QString>(QStringLiteral("SELECT created_at FROM note WHERE id = 'n1'"));
    });
    EXPECT_EQ(stored, QStringLiteral("2026-03-05 08:30:00.125"));
    const auto one = queue.read(
        [](Database& db) { return Records::fetchOne<Note>(db, QStringLiteral("WHERE id = ?"), {QStringLiteral("n2")}); });
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->title, QStringLiteral("Rest well"));
}

TEST(Database, RowTimestampsReadBothFormsAndRefuseOthers)
{
    EXPECT_EQ(RowTimestamp::parse(QStringLiteral("2026-03-05 08:30:00.125")), utc(2026, 3, 5, 8, 30, 0, 125));
    EXPECT_EQ(RowTimestamp::parse(QStringLiteral("2026-03-05 08:30:00")), utc(2026, 3, 5, 8, 30, 0));
    for (const char* text : {"2026-03-05T08:30:00", "2026-03-05", "2026-02-30 08:30:00", "", "2026-03-05 25:00:00"})
        EXPECT_FALSE(RowTimestamp::parse(QString::fromLatin1(text)).has_value()) << text;
    const QDateTime berlin(QDate(2026, 7, 1), QTime(12, 0), QTimeZone("Europe/Berlin"));
    EXPECT_EQ(RowTimestamp::format(berlin), QStringLiteral("2026-07-01 10:00:00.000"));
}

// The exact form is read by hand; whatever it takes or refuses must be what
// Qt's general parser takes or refuses.
TEST(Database, RowTimestampsReadByHandAgreeWithQtsParser)
{
    const auto qtReading = [](const QString& text) -> std::optional<QDateTime> {
        if ((text.size() != 23 && text.size() != 19) || text.at(10) != QLatin1Char(' '))
            return std::nullopt;
        const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        const QTime time = QTime::fromString(
            text.mid(11), text.size() == 23 ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
        if (!date.isValid() || !time.isValid())
            return std::nullopt;
        return QDateTime(date, time, QTimeZone::utc());
    };
    for (const char* text : {"2026-03-05 08:30:00.125", "2026-03-05 08:30:00", "2024-02-29 23:59:59.999",
             "2025-02-29 10:00:00", "0999-01-01 00:00:00.000", "0000-01-01 00:00:00", "2026-13-05 08:30:00",
             "2026-03-05 24:00:00", "2026-03-05 08:60:00", "2026-03-05 08:30:60", "2026-03-05 08:30:00,125",
             "2026/03/05 08:30:00", "2026-03-05 08:30:0x", "2026-03-05 +8:30:00", "2026-03-05 08:30:00.12 ",
             "2026-3-5  08:30:00.125", "\u0662026-03-05 08:30:00"}) {
        const QString value = QString::fromUtf8(text);
        EXPECT_EQ(RowTimestamp::parse(value), qtReading(value)) << text;
    }
}

TEST(Database, RowTimestampsAreWrittenInUtcWithMilliseconds)
{
    const QDateTime tokyo(QDate(2026, 1, 1), QTime(3, 4, 5, 67), QTimeZone("Asia/Tokyo"));
    EXPECT_EQ(RowTimestamp::format(tokyo), QStringLiteral("2025-12-31 18:04:05.067"));
    EXPECT_EQ(RowTimestamp::format(utc(2026, 3, 5, 8, 30, 0, 5)), QStringLiteral("2026-03-05 08:30:00.005"));
    // Years the hand-written form does not cover are Qt's to write.
    const QDateTime early(QDate(999, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
    EXPECT_EQ(RowTimestamp::format(early), early.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    EXPECT_EQ(RowTimestamp::format(QDateTime()), QDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

// What a connection remembers of the schema (tables, columns, the SELECT of
// a record) must follow a change made by another program.
TEST(Database, RememberedSchemaFollowsAnotherConnectionsChanges)
{
    test::TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("schema.sqlite3"));
    DatabasePool pool(path);
    pool.write([](Database& db) {
        // The notes table of an older build: no body yet.
        db.execute(QStringLiteral("CREATE TABLE note (id TEXT NOT NULL PRIMARY KEY, title TEXT NOT NULL, pinned "
                                  "BOOLEAN NOT NULL DEFAULT 0, rank INTEGER, weight DOUBLE NOT NULL DEFAULT 0, "
                                  "created_at DATETIME NOT NULL)"));
        db.execute(QStringLiteral("INSERT INTO note (id, title, created_at) VALUES ('n1', 'Old', '2026-03-05 08:30:00')"));
    });
    const auto readNote = [&] {
        return pool.write([](Database& db) { return Records::fetchByKey<Note>(db, QStringLiteral("n1")); });
    };
    ASSERT_TRUE(readNote().has_value());
    EXPECT_EQ(readNote()->body, std::nullopt);
    EXPECT_FALSE(pool.write([](Database& db) { return db.tableExists(QStringLiteral("later")); }));

    {
        std::unique_ptr<Database> other = Database::open(path, Database::Mode::ReadWrite);
        other->executeScript(QStringLiteral("ALTER TABLE note ADD COLUMN body TEXT; "
                                            "UPDATE note SET body = 'Now there' WHERE id = 'n1'; "
                                            "CREATE TABLE later (x)"));
    }
    EXPECT_EQ(readNote()->body, QStringLiteral("Now there"));
    EXPECT_TRUE(pool.write([](Database& db) { return db.tableExists(QStringLiteral("later")); }));
    EXPECT_TRUE(pool.read([](Database& db) { return db.tableExists(QStringLiteral("later")); }));
}

// A table created in a write that then fails is gone again for the reads
// that follow on the same connection.
TEST(Database, RememberedSchemaForgetsAChangeRolledBack)
{
    DatabaseQueue queue;
    EXPECT_THROW(queue.write([](Database& db) {
        db.execute(QStringLiteral("CREATE TABLE brief (x)"));
        EXPECT_TRUE(db.tableExists(QStringLiteral("brief")));
        throw std::runtime_error("undo");
    }),
        std::runtime_error);
    EXPECT_FALSE(queue.read([](Database& db) { return db.tableExists(QStringLiteral("brief")); }));
}

// A remembered value is read again exactly when it may have changed: a
// change to one of its tables here, any commit elsewhere, a rollback.
TEST(Database, RememberedValuesAreReadAgainOnlyWhenTheirTablesMayHaveChanged)
{
    test::TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("remembered.sqlite3"));
    DatabasePool pool(path);
    pool.write([](Database& db) {
        db.executeScript(QStringLiteral("CREATE TABLE shelf (name TEXT); CREATE TABLE other (x); "
                                        "INSERT INTO shelf VALUES ('first')"));
    });
    static const char owner = 0;
    int reads = 0;
    const auto value = [&] {
        return pool.write([&](Database& db) {
            return RememberedValues::value<QString>(db, &owner, {"shelf"}, [&] {
                ++reads;
                return db.fetchValue<QString>(QStringLiteral("SELECT group_concat(name) FROM shelf")).value_or(QString());
            });
        });
    };
    const auto write = [&](const char* sql) { pool.write([&](Database& db) { db.executeScript(QString::fromLatin1(sql)); }); };

    EXPECT_EQ(value(), QStringLiteral("first"));
    EXPECT_EQ(value(), QStringLiteral("first"));
    EXPECT_EQ(reads, 1);

    write("INSERT INTO other VALUES (1)");  // another table: still remembered
    EXPECT_EQ(value(), QStringLiteral("first"));
    EXPECT_EQ(reads, 1);

    // A value of another owner, from the other table, is kept beside it and
    // forgotten alone.
    static const char otherOwner = 0;
    int otherReads = 0;
    const auto otherValue = [&] {
        return pool.write([&](Database& db) {
            return RememberedValues::value<qint64>(db, &otherOwner, {"other"}, [&] {
                ++otherReads;
                return db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM other")).value_or(-1);
            });
        });
    };
    EXPECT_EQ(otherValue(), 1);
    EXPECT_EQ(otherValue(), 1);
    write("INSERT INTO other VALUES (2)");
    EXPECT_EQ(otherValue(), 2);
    EXPECT_EQ(value(), QStringLiteral("first"));
    EXPECT_EQ(otherReads, 2);
    EXPECT_EQ(reads, 1);

    write("UPDATE shelf SET name = 'renamed'");
    EXPECT_EQ(value(), QStringLiteral("renamed"));
    EXPECT_EQ(reads, 2);

    {
        // Another program's commit, whatever it touched.
        std::unique_ptr<Database> other = Database::open(path, Database::Mode::ReadWrite);
        other->executeScript(QStringLiteral("INSERT INTO shelf VALUES ('elsewhere')"));
    }
    EXPECT_EQ(value(), QStringLiteral("renamed,elsewhere"));
    EXPECT_EQ(reads, 3);

    // Read inside a write that is then undone: the value named a row that is gone.
    EXPECT_THROW(pool.write([&](Database& db) {
        db.execute(QStringLiteral("INSERT INTO shelf VALUES ('undone')"));
        EXPECT_EQ(RememberedValues::value<QString>(db, &owner, {"shelf"}, [&] {
            ++reads;
            return db.fetchValue<QString>(QStringLiteral("SELECT group_concat(name) FROM shelf")).value_or(QString());
        }),
            QStringLiteral("renamed,elsewhere,undone"));
        throw std::runtime_error("undo");
    }),
        std::runtime_error);
    EXPECT_EQ(value(), QStringLiteral("renamed,elsewhere"));
    EXPECT_EQ(reads, 5);
}

// What each write changed, told to observations: the plain tables by name,
// and a full-text table whenever its index (its own tables) changed. The
// same write again names the same tables; another write only its own.
TEST(Database, ChangedTablesAreTheTablesOfEachWriteAlone)
{
    std::unique_ptr<Database> db =
        Database::open(QStringLiteral(":memory:"), Database::Mode::ReadWrite, Database::Creation::CreateIfMissing);
    db->executeScript(QStringLiteral("CREATE TABLE shelf (name TEXT); CREATE TABLE other (x); "
                                     "CREATE VIRTUAL TABLE words USING fts5(text)"));
    db->takeChangedTables();
    const auto changed = [&](const char* sql) {
        db->executeScript(QString::fromLatin1(sql));
        return db->takeChangedTables();
    };
    using Tables = QSet<QString>;
    EXPECT_EQ(changed("INSERT INTO shelf VALUES ('a')"), Tables{QStringLiteral("shelf")});
    EXPECT_EQ(changed("INSERT INTO shelf VALUES ('b')"), Tables{QStringLiteral("shelf")});
    EXPECT_EQ(changed("INSERT INTO other VALUES (1); INSERT INTO shelf VALUES ('c')"),
        (Tables{QStringLiteral("other"), QStringLiteral("shelf")}));
    const Tables indexed = changed("INSERT INTO words VALUES ('full text'); INSERT INTO shelf VALUES ('d')");
    EXPECT_TRUE(indexed.contains(QStringLiteral("words")));
    EXPECT_TRUE(indexed.contains(QStringLiteral("words_data")));
    EXPECT_TRUE(indexed.contains(QStringLiteral("shelf")));
    EXPECT_FALSE(indexed.contains(QStringLiteral("other")));
    EXPECT_EQ(changed("SELECT count(*) FROM shelf"), Tables{});
    EXPECT_EQ(changed("UPDATE other SET x = 2"), Tables{QStringLiteral("other")});

    db->executeScript(QStringLiteral("INSERT INTO shelf VALUES ('dropped')"));
    db->discardChangedTables();
    EXPECT_EQ(db->takeChangedTables(), Tables{});
}

TEST(DatabasePool, OpensInWalModeWithForeignKeysOnEveryConnection)
{
    test::TemporaryFolder folder;
    DatabasePool pool(folder.filePath(QStringLiteral("pool.sqlite3")));
    pool.write([](Database& db) {
        EXPECT_EQ(db.fetchValue<QString>(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("PRAGMA synchronous")), 1);  // NORMAL
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("PRAGMA foreign_keys")), 1);
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("PRAGMA busy_timeout")), 5000);
        db.execute(QStringLiteral("CREATE TABLE t (x)"));
    });
    pool.read([](Database& db) {
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("PRAGMA foreign_keys")), 1);
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("PRAGMA busy_timeout")), 5000);
        // Readers are read-only connections.
        EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO t VALUES (1)")), DatabaseError);
    });
}

TEST(DatabasePool, ReadsSeeTheLastCommitWhileAWriteRuns)
{
    test::TemporaryFolder folder;
    DatabasePool pool(folder.filePath(QStringLiteral("pool.sqlite3")));
    pool.write([](Database& db) {
        db.execute(QStringLiteral("CREATE TABLE t (x)"));
        db.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
    });
    std::atomic<bool> inserted = false, readDone = false;
    std::thread writer([&] {
        pool.write([&](Database& db) {
            db.execute(QStringLiteral("INSERT INTO t VALUES (2)"));
            inserted = true;
            while (!readDone)
                std::this_thread::yield();
        });
    });
    while (!inserted)
        std::this_thread::yield();
    // Several concurrent reads, more than there are reader connections.
    std::vector<std::thread> readers;
    std::atomic<int> sawOne = 0;
    for (int i = 0; i < 8; ++i) {
        readers.emplace_back([&] {
            if (pool.read([](Database& db) { return *db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM t")); }) == 1)
                ++sawOne;
        });
    }
    for (auto& reader : readers)
        reader.join();
    readDone = true;
    writer.join();
    EXPECT_EQ(sawOne, 8);
    EXPECT_EQ(pool.read([](Database& db) { return *db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM t")); }), 2);
}

TEST(DatabasePool, OpeningSomethingThatIsNotADatabaseFails)
{
    test::TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("not-a-database"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    EXPECT_THROW(DatabasePool pool(path), DatabaseError);
    EXPECT_THROW(DatabasePool pool(folder.filePath(QStringLiteral("missing/folder/db.sqlite3"))), DatabaseError);
}

TEST(DatabasePool, AMissingFileIsCreatedOnlyWhenAskedTo)
{
    test::TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("absent.sqlite3"));
    EXPECT_THROW(DatabasePool pool(path, Database::Creation::MustExist), DatabaseError);
    EXPECT_FALSE(QFile::exists(path));

    { DatabasePool created(path); }
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_NO_THROW(DatabasePool pool(path, Database::Creation::MustExist));
}

// The file renamed while the pool holds it: what was committed goes with
// it, a later write is refused rather than lost, and nothing of it stays at
// the path for a file put there next.
TEST(DatabasePool, AFileMovedAwayTakesItsLogAlongAndRefusesLaterWrites)
{
    test::TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("moving.sqlite3"));
    const QString moved = folder.filePath(QStringLiteral("moved.sqlite3"));
    {
        DatabasePool pool(path);
        pool.write([](Database& db) {
            db.executeScript(QStringLiteral("CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('kept')"));
        });
        EXPECT_FALSE(pool.isDisplaced());
        ASSERT_TRUE(QFile::rename(path, moved));
        EXPECT_TRUE(pool.isDisplaced());
        EXPECT_THROW(pool.write([](Database& db) { db.execute(QStringLiteral("INSERT INTO t VALUES ('lost')")); }),
            DatabaseError);
    }
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_FALSE(QFile::exists(path + QLatin1String(suffix))) << suffix;
    std::unique_ptr<Database> db = Database::open(moved, Database::Mode::ReadOnly);
    EXPECT_EQ(db->fetchValue<QString>(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(db->fetchValue<QString>(QStringLiteral("SELECT group_concat(x) FROM t")), QStringLiteral("kept"));
}

// A backup renamed onto the path while a pool holds the old file: the old
// file's log, still beside the path, is never read as the backup's, and the
// old pool, going, takes only what it opened and leaves the new log alone.
TEST(DatabasePool, ALogLeftBesideThePathIsNeverReadAsAnotherFilesLog)
{
    test::TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("served.sqlite3"));
    const QString backup = folder.filePath(QStringLiteral("backup.sqlite3"));
    {
        std::unique_ptr<Database> db = Database::open(backup, Database::Mode::ReadWrite);
        db->executeScript(QStringLiteral("CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('backup')"));
    }
    const auto rows = [](DatabasePool& pool) {
        return pool.read([](Database& db) { return db.fetchValue<QString>(QStringLiteral("SELECT group_concat(x) FROM t")); });
    };
    // No checkpoint: everything the old pool writes stays in its log.
    auto old = std::make_unique<DatabasePool>(path, Database::Creation::CreateIfMissing, CheckpointPolicy{100000, 200000});
    old->write([](Database& db) { db.executeScript(QStringLiteral("CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('old')")); });
    ASSERT_TRUE(QFile::exists(path + QStringLiteral("-wal")));
    ASSERT_EQ(std::rename(backup.toUtf8().constData(), path.toUtf8().constData()), 0);

    {
        DatabasePool restored(path);
        EXPECT_EQ(rows(restored), QStringLiteral("backup"));
        restored.write([](Database& db) { db.execute(QStringLiteral("INSERT INTO t VALUES ('new')")); });
        EXPECT_TRUE(old->isDisplaced());
        EXPECT_THROW(old->write([](Database& db) { db.execute(QStringLiteral("INSERT INTO t VALUES ('lost')")); }), DatabaseError);
        old.reset();
        EXPECT_EQ(rows(restored), QStringLiteral("backup,new"));
        restored.write([](Database& db) { db.execute(QStringLiteral("INSERT INTO t VALUES ('newer')")); });
    }
    std::unique_ptr<Database> db = Database::open(path, Database::Mode::ReadOnly);
    EXPECT_EQ(db->fetchValue<QString>(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(db->fetchValue<QString>(QStringLiteral("SELECT group_concat(x) FROM t")), QStringLiteral("backup,new,newer"));
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.set-aside-*")}), QStringList());
}

// The header a write finds against the one the write before it found.
TEST(DatabasePool, AFileRewrittenInPlaceIsToldFromCommitsAndCheckpoints)
{
    const auto header = [](quint32 counter, quint32 pages, char pageSizeHigh = 0x10) {
        QByteArray bytes(100, '\0');
        bytes.replace(0, 16, QByteArray("SQLite format 3\0", 16));
        bytes[16] = pageSizeHigh;
        qToBigEndian(counter, bytes.data() + 24);
        qToBigEndian(pages, bytes.data() + 28);
        return bytes;
    };
    using State = DatabasePool::DiskState;
    const State seen{header(7, 40), 40 * 4096};
    struct Case {
        const char* name;
        State now;
        bool rewritten;
    };
    const std::vector<Case> cases{
        {"unchanged", seen, false},
        {"a checkpoint grew the file", {header(7, 60), 60 * 4096}, false},
        {"another connection wrote", {header(8, 40), 40 * 4096}, false},
        {"another connection shrank it after writing", {header(9, 20), 20 * 4096}, false},
        {"an older copy", {header(5, 40), 40 * 4096}, true},
        {"fewer pages under the same counter", {header(7, 30), 30 * 4096}, true},
        {"cut short under the same header", {header(7, 40), 20 * 4096}, true},
        {"another page size", {header(7, 40, 0x20), 40 * 4096}, true},
        {"emptied", {QByteArray(), 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DatabasePool::looksRewritten(seen, c.now), c.rewritten) << c.name;
    EXPECT_FALSE(DatabasePool::looksRewritten(State{}, State{header(1, 2), 8192})) << "a new file";
}

// The file's content against the log's progress between two looks: only a
// checkpoint writes a file in write-ahead-log mode, and each one moves the
// log's index before it writes. The file's times tell nothing.
TEST(DatabasePool, AFileWrittenWhileItsLogShowsNoCheckpointWasWrittenByAnotherHand)
{
    using LogOwnership::LogProgress;
    using LogOwnership::Sighting;
    const LogProgress settled{QByteArray("saltsalt"), 40, 40};
    const QByteArray header(100, 'h');
    QByteArray otherHeader = header;
    otherHeader[40] = 'x';  // the schema cookie of a compacted copy
    const Sighting before{settled, header, 8192};
    struct Case {
        const char* name;
        Sighting after;
        bool written;
    };
    const std::vector<Case> cases{
        {"nothing moved (nor by a touch, chmod or link)", before, false},
        {"another header", {settled, otherHeader, 8192}, true},
        {"its size moved", {settled, header, 12288}, true},
        {"a checkpoint copied more", {{settled.salts, 60, 60}, otherHeader, 12288}, false},
        {"a checkpoint under way", {{settled.salts, 40, 60}, otherHeader, 8192}, false},
        {"the log started afresh", {{QByteArray("newsalts"), 0, 0}, otherHeader, 8192}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogOwnership::writtenOutsideTheLog(before, c.after), c.written) << c.name;
    // A copy broken off may still be writing: nothing tells it from another hand.
    const Sighting brokenOff{{settled.salts, 40, 60}, header, 8192};
    EXPECT_FALSE(LogOwnership::writtenOutsideTheLog(brokenOff, {brokenOff.log, otherHeader, 8192}));
}

// Only a checkpoint writes the file while its log is in use, and every one
// moves the log's index first: a checkpoint of another connection's between
// two writes is never taken for a file rewritten in place.
TEST(DatabasePool, OtherConnectionsCheckpointsBetweenWritesAreNotRewrites)
{
    test::TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("busy.sqlite3"));
    DatabasePool pool(path, Database::Creation::CreateIfMissing, CheckpointPolicy{100000, 200000});
    pool.write([](Database& db) { db.execute(QStringLiteral("CREATE TABLE t (x TEXT)")); });
    std::unique_ptr<Database> other = Database::open(path, Database::Mode::ReadWrite);
    const QString checkpoints[] = {QStringLiteral("PRAGMA wal_checkpoint"), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"),
        QStringLiteral("PRAGMA wal_checkpoint(RESTART)")};
    for (int i = 0; i < 30; ++i) {
        ASSERT_NO_THROW(pool.write([&](Database& db) { db.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {QString(3000, u'x')}); }))
            << i;
        other->fetchAll(checkpoints[i % 3]);
    }
    EXPECT_FALSE(pool.isDisplaced());
    EXPECT_EQ(pool.read([](Database& db) { return *db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM t")); }), 30);
}

// A compacted backup that a program has opened once bears the header of a
// file with no free page, change counter and page count alike: copied over
// the file in place, it is told all the same, the write after it is refused,
// and the old file's log never goes into it.
TEST(DatabasePool, ABackupCopiedInPlaceIsToldEvenUnderTheFilesOwnHeader)
{
    test::TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("served.sqlite3"));
    const QString backup = folder.filePath(QStringLiteral("backup.sqlite3"));
    const auto header = [](const QString& file) { return test::fileBytes(file).first(100); };
    {
        DatabasePool pool(path, Database::Creation::CreateIfMissing, CheckpointPolicy{100000, 200000});
        pool.write([](Database& db) { db.executeScript(QStringLiteral("CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('kept')")); });
        pool.writeWithoutTransaction([](Database& db) { db.fetchAll(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); });
        Database::open(path, Database::Mode::ReadOnly)->execute(QStringLiteral("VACUUM INTO ?"), {backup});
        { DatabasePool lookedAt(backup); }
        // The page size, log mode, change counter and page count.
        ASSERT_EQ(header(path).sliced(16, 16).toHex(), header(backup).sliced(16, 16).toHex());
        ASSERT_EQ(QFileInfo(path).size(), QFileInfo(backup).size());
        // Stays in the log, which belongs to the file copied over.
        pool.write([](Database& db) { db.execute(QStringLiteral("INSERT INTO t VALUES ('gone with the old file')")); });

        QFile target(path);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write(test::fileBytes(backup));
        target.close();
        EXPECT_THROW(pool.write([](Database& db) { db.execute(QStringLiteral("INSERT INTO t VALUES ('refused')")); }),
            DatabaseError);
        EXPECT_TRUE(pool.isDisplaced());
    }
    std::unique_ptr<Database> db = Database::open(path, Database::Mode::ReadOnly);
    EXPECT_EQ(db->fetchValue<QString>(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(db->fetchValue<QString>(QStringLiteral("SELECT group_concat(x) FROM t")), QStringLiteral("kept"));
}

// A commit never copies the log into the file: the pool's own thread does,
// and the log stays bounded however long a stream of writes lasts.
TEST(DatabasePool, CheckpointsRunOffTheWriterAndKeepTheLogBounded)
{
    test::TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("log.sqlite3"));
    const CheckpointPolicy policy{8, 40};
    DatabasePool pool(path, Database::Creation::CreateIfMissing, policy);
    EXPECT_EQ(pool.writeWithoutTransaction(
                  [](Database& db) { return db.fetchValue<qint64>(QStringLiteral("PRAGMA wal_autocheckpoint")); }),
        0);
    const qint64 pageSize = pool.write([](Database& db) {
        db.execute(QStringLiteral("CREATE TABLE t (x TEXT)"));
        return *db.fetchValue<qint64>(QStringLiteral("PRAGMA page_size"));
    });
    const QString wal = path + QStringLiteral("-wal");
    qint64 largestLog = 0;
    for (int i = 0; i < 600; ++i) {
        // About four pages a commit.
        pool.write([&](Database& db) { db.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {QString(5000, QChar(u'a' + i % 26))}); });
        largestLog = std::max(largestLog, QFileInfo(wal).size());
    }
    // Every write that finds the log past the catch-up size waits for one
    // copy and then starts the log afresh: it never holds much more.
    const qint64 frame = pageSize + 24;
    EXPECT_LE(largestLog, 32 + frame * (policy.catchUpPages + policy.startPages + 10)) << largestLog / frame << " pages";
    EXPECT_EQ(pool.read([](Database& db) { return *db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM t")); }), 600);
}

// A copy that could not take the whole log (commits came in while it ran; a
// reader held the start of it here) leaves the rest for the next write,
// which copies it and starts the log afresh rather than let it run on until
// another copy is asked for.
TEST(DatabasePool, TheWriteAfterACopyCopiesWhatCameInMeanwhileAndStartsTheLogAfresh)
{
    test::TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("rest.sqlite3"));
    const CheckpointPolicy policy{8, 100000};
    DatabasePool pool(path, Database::Creation::CreateIfMissing, policy);
    const qint64 pageSize = pool.write([](Database& db) {
        db.execute(QStringLiteral("CREATE TABLE t (x TEXT)"));
        return *db.fetchValue<qint64>(QStringLiteral("PRAGMA page_size"));
    });
    const QString wal = path + QStringLiteral("-wal");
    // The log has not started afresh yet, so its file holds just its pages.
    const auto logPages = [&] { return (QFileInfo(wal).size() - 32) / (pageSize + 24); };

    std::unique_ptr<Database> reader = Database::open(path, Database::Mode::ReadOnly);
    reader->beginTransaction(Database::TransactionKind::Deferred);
    ASSERT_EQ(reader->fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM t")), 0);
    const qint64 readerSees = logPages();
    const std::optional<LogOwnership::LogProgress> before = LogOwnership::logProgress(reader->handle());
    ASSERT_TRUE(before);

    // Up to the size that asks for a copy, and no further.
    int rows = 0;
    while (logPages() < policy.startPages) {
        pool.write([&](Database& db) { db.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {QString(3000, QChar(u'a'))}); });
        ++rows;
    }
    const qint64 asked = logPages();
    ASSERT_LT(asked, 2 * policy.startPages);
    // The copy takes what the reader holds, and no more.
    test::finishesWithin(std::chrono::seconds(30), "the copy", [&] {
        while (LogOwnership::logProgress(reader->handle()).value_or(*before).copied < quint32(readerSees))
            std::this_thread::yield();
    });
    reader->rollback();

    // Small rows, a page each: short of what would ask for another copy.
    bool startedAfresh = false;
    while (!startedAfresh && logPages() + 1 < asked + policy.startPages) {
        pool.write([&](Database& db) { db.execute(QStringLiteral("INSERT INTO t VALUES ('b')")); });
        ++rows;
        startedAfresh = LogOwnership::logProgress(reader->handle()).value_or(*before).salts != before->salts;
    }
    EXPECT_TRUE(startedAfresh) << logPages() << " pages in the log";
    EXPECT_EQ(pool.read([](Database& db) { return *db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM t")); }), rows);
    std::unique_ptr<Database> check = Database::open(path, Database::Mode::ReadOnly);
    EXPECT_EQ(check->fetchValue<QString>(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}


// Writes to the file at `path` as a program that is then killed: a child of
// this process whose pool leaves its commits in the log beside the path, with
// the index and the marks it made.
void writeAndDie(const QString& path, const QStringList& rows, bool inPlace)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* pool = new DatabasePool(path);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            pool->write([&](Database& db) {
                if (inPlace)
                    db.execute(QStringLiteral("UPDATE t SET x = ? WHERE rowid = ?"), {rows[i], i + 1});
                else
                    db.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {rows[i]});
            });
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

QStringList rowsIn(const QString& path)
{
    std::unique_ptr<Database> db = Database::open(path, Database::Mode::ReadOnly);
    EXPECT_EQ(db->fetchValue<QString>(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    QStringList rows;
    for (const Row& row : db->fetchAll(QStringLiteral("SELECT x FROM t ORDER BY rowid")))
        rows << row.get<QString>(0);
    return rows;
}

// What becomes of the log a killed program left.
enum class LeftLogFate { Taken, SetAside, Refused };

struct LeftLogRow {
    std::string name;
    // Whether the file system keeps the marks on the log.
    bool marked;
    // Whether the last commits change rows in place, which never writes
    // page 1 (the file does not grow), rather than add rows.
    bool inPlace;
    // What takes the place of the file after the program died: nothing, or
    // a backup taken before its last commits, moved onto the path or copied
    // over the file in place.
    std::function<void(const QString& path, const QString& backup)> restore;
    LeftLogFate fate;
    // The backup is another file made the same way (the same rows, pages
    // and header but for the file's number), not a copy of this one.
    bool sibling = false;

    friend void PrintTo(const LeftLogRow& row, std::ostream* out) { *out << row.name; }
};

class LeftLog : public ::testing::TestWithParam<LeftLogRow> {
protected:
    void SetUp() override { LogOwnership::setMarksAvailable(GetParam().marked); }
    void TearDown() override { LogOwnership::setMarksAvailable(true); }
};

// A log a killed program left is taken for the file it was written on, and
// never for a backup put in its place: the backup opens as it was (the log
// kept aside for the user) or, when nothing tells (no mark, on a file system
// without user attributes), the open is refused and both are left as they are.
TEST_P(LeftLog, IsTakenOnlyForItsOwnFile)
{
    const LeftLogRow& row = GetParam();
    test::TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("left.sqlite3"));
    const QString backup = folder.filePath(QStringLiteral("backup.sqlite3"));
    // Made as the planner makes its files, each with its own number.
    const auto make = [](const QString& file) {
        DatabasePool pool(file);
        pool.write([](Database& db) {
            LogOwnership::stamp(db);
            db.execute(QStringLiteral("CREATE TABLE t (x TEXT)"));
            for (int i = 0; i < 20; ++i)
                db.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {QStringLiteral("first %1 ").arg(i) + QString(300, u'f')});
        });
    };
    make(path);
    if (row.sibling)
        make(backup);
    else
        Database::open(path, Database::Mode::ReadOnly)->execute(QStringLiteral("VACUUM INTO ?"), {backup});
    const QStringList before = rowsIn(path);
    QStringList later;
    for (int i = 0; i < (row.inPlace ? 20 : 30); ++i)
        later << QStringLiteral("later %1 ").arg(i, 2) + QString(299, u'l');
    writeAndDie(path, later, row.inPlace);
    const QStringList written = row.inPlace ? later : before + later;
    const QString log = path + QStringLiteral("-wal");
    const QByteArray logBytes = test::fileBytes(log);
    ASSERT_FALSE(logBytes.isEmpty());
    row.restore(path, backup);
    const QByteArray fileBytes = test::fileBytes(path);

    const auto setAside = [&] { return QDir(folder.path()).entryList({QStringLiteral("*.set-aside-*")}); };
    switch (row.fate) {
    case LeftLogFate::Taken:
        { DatabasePool reopened(path); }
        EXPECT_EQ(rowsIn(path), written);
        EXPECT_EQ(setAside(), QStringList());
        break;
    case LeftLogFate::SetAside:
        { DatabasePool reopened(path); }
        EXPECT_EQ(rowsIn(path), before);
        EXPECT_EQ(setAside().filter(QStringLiteral("-wal.")).size(), 1) << setAside().join(u' ').toStdString();
        break;
    case LeftLogFate::Refused:
        try {
            DatabasePool reopened(path);
            ADD_FAILURE() << "a log that tells nothing of the file was taken";
        } catch (const DatabaseError& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("replaced"))) << error.what();
        }
        EXPECT_TRUE(test::fileBytes(path) == fileBytes);
        EXPECT_TRUE(test::fileBytes(log) == logBytes);
        EXPECT_EQ(setAside(), QStringList());
        break;
    }
}

const auto nothingRestored = [](const QString&, const QString&) {};
const auto backupMovedOntoThePath = [](const QString& path, const QString& backup) {
    ASSERT_EQ(std::rename(backup.toUtf8().constData(), path.toUtf8().constData()), 0);
};
const auto backupCopiedInPlace = [](const QString& path, const QString& backup) {
    QFile target(path);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write(test::fileBytes(backup));
};

INSTANTIATE_TEST_SUITE_P(Restores, LeftLog,
    ::testing::Values(LeftLogRow{"NothingRestored", true, false, nothingRestored, LeftLogFate::Taken},
        LeftLogRow{"NothingRestoredUnmarked", false, false, nothingRestored, LeftLogFate::Taken},
        LeftLogRow{"ChangedInPlaceNothingRestored", true, true, nothingRestored, LeftLogFate::Taken},
        LeftLogRow{"BackupMovedOntoThePath", true, false, backupMovedOntoThePath, LeftLogFate::SetAside},
        LeftLogRow{"BackupMovedOntoThePathUnmarked", false, false, backupMovedOntoThePath, LeftLogFate::SetAside},
        LeftLogRow{"BackupCopiedInPlace", true, false, backupCopiedInPlace, LeftLogFate::SetAside},
        LeftLogRow{"BackupCopiedInPlaceUnmarked", false, false, backupCopiedInPlace, LeftLogFate::SetAside},
        LeftLogRow{"ChangedInPlaceBackupCopiedInPlace", true, true, backupCopiedInPlace, LeftLogFate::SetAside},
        // No write of page 1 since the log started: nothing tells the file
        // the log was written on from a backup.
        LeftLogRow{"ChangedInPlaceBackupCopiedInPlaceUnmarked", false, true, backupCopiedInPlace, LeftLogFate::Refused},
        // Its number tells the other file apart, with or without the marks.
        LeftLogRow{"AnotherFileCopiedInPlace", true, false, backupCopiedInPlace, LeftLogFate::SetAside, true},
        LeftLogRow{"AnotherFileCopiedInPlaceUnmarked", false, false, backupCopiedInPlace, LeftLogFate::SetAside, true},
        LeftLogRow{"ChangedInPlaceAnotherFileCopiedInPlace", true, true, backupCopiedInPlace, LeftLogFate::SetAside, true}),
    test::RowName());

// A program killed after a checkpoint that a read held back: the copy stops
// short of page 1's last copy in the log and so copies page 1 not at all.
// The file's page 1 is still the one the log started from, however far the
// index says the log was copied, and the log is its file's.
TEST(DatabasePool, ALogWhoseCheckpointSkippedPageOneIsStillItsFiles)
{
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "marked" : "unmarked");
        LogOwnership::setMarksAvailable(marked);
        test::TemporaryFolder folder;
        const QString path = folder.filePath(QStringLiteral("held.sqlite3"));
        { DatabasePool(path).write([](Database& db) { db.execute(QStringLiteral("CREATE TABLE t (x TEXT)")); }); }
        const auto add = [](DatabasePool& pool, const QString& prefix) {
            for (int i = 0; i < 10; ++i)
                pool.write([&](Database& db) { db.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {prefix + QString(2000, u'x')}); });
        };
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto* pool = new DatabasePool(path, Database::Creation::MustExist, CheckpointPolicy{100000, 200000});
            add(*pool, QStringLiteral("read "));
            auto* reader = Database::open(path, Database::Mode::ReadOnly).release();
            reader->executeScript(QStringLiteral("BEGIN; SELECT count(*) FROM t"));
            add(*pool, QStringLiteral("after "));
            Database::open(path, Database::Mode::ReadWrite)->fetchAll(QStringLiteral("PRAGMA wal_checkpoint"));
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        { DatabasePool reopened(path); }
        EXPECT_EQ(rowsIn(path).size(), 20);
        EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.set-aside-*")}), QStringList());
    }
    LogOwnership::setMarksAvailable(true);
}

// Several programs writing the same file at once, each answering calls with
// a write and a read: a passive copy never catches up with the others'
// writes, so whichever gets to the catch-up size first empties the log, and
// it stays bounded. Each program notes the largest log it saw after a write.
TEST(DatabasePool, TheLogStaysBoundedUnderSeveralWritingPrograms)
{
    test::TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("shared.sqlite3"));
    const CheckpointPolicy policy{8, 40};
    constexpr int writers = 4;
    constexpr int writes = 1000;
    { DatabasePool(path).write([](Database& db) { db.execute(QStringLiteral("CREATE TABLE t (x TEXT)")); }); }
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto* pool = new DatabasePool(path, Database::Creation::MustExist, policy);
            qint64 largest = 0;
            for (int i = 0; i < writes; ++i) {
                pool->write([&](Database& db) {
                    db.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {QString(5000, QChar(u'a' + (w + i) % 26))});
                });
                pool->read([](Database& db) { db.fetchValue<qint64>(QStringLiteral("SELECT max(rowid) FROM t")); });
                largest = std::max(largest, QFileInfo(path + QStringLiteral("-wal")).size());
            }
            QFile noted(folder.filePath(QStringLiteral("largest-%1").arg(w)));
            const bool written = noted.open(QIODevice::WriteOnly) && noted.write(QByteArray::number(largest)) > 0;
            noted.close();
            ::_exit(written ? 0 : 1);
        }
        children.push_back(child);
    }
    qint64 largestLog = 0;
    for (int w = 0; w < writers; ++w) {
        int status = 0;
        ASSERT_EQ(::waitpid(children[size_t(w)], &status, 0), children[size_t(w)]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        largestLog = std::max(largestLog, test::fileBytes(folder.filePath(QStringLiteral("largest-%1").arg(w))).toLongLong());
    }
    // Each program may add a few commits past the catch-up size before one
    // of them empties the log.
    const qint64 frame = 4096 + 24;
    EXPECT_LE(largestLog, 32 + frame * (policy.catchUpPages + policy.startPages + writers * 10)) << largestLog / frame << " pages";
    std::unique_ptr<Database> db = Database::open(path, Database::Mode::ReadOnly);
    EXPECT_EQ(db->fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM t")), writers * writes);
}

}  // namespace
}  // namespace wendril
