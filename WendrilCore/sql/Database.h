#pragma once

#include "sql/DatabaseError.h"
#include "sql/Row.h"
#include "sql/SqlTraits.h"
#include "sql/SqlValue.h"
#include "sql/Statement.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace wendril {

// One open SQLite connection. Queries and writes take a `Database&` that is
// already inside the caller's transaction (see DatabaseWriter) and never open
// one themselves, so they compose.
class Database {
public:
    enum class Mode { ReadWrite, ReadOnly };
    // Whether a ReadWrite open of a missing file creates an empty database.
    // A program that never creates the schema must not leave empty files
    // behind a mistyped path.
    enum class Creation { CreateIfMissing, MustExist };

    // Opens (and for ReadWrite, unless told otherwise, creates) the file;
    // ":memory:" gives a private in-memory database. Every connection enforces
    // foreign keys and waits up to five seconds for a lock held by another
    // connection or process.
    static std::unique_ptr<Database> open(const QString& path, Mode mode, Creation creation = Creation::CreateIfMissing);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    static constexpr int busyTimeoutMilliseconds = 5000;

    // One statement with arguments, through the statement cache.
    void execute(const QString& sql, const Arguments& arguments = {});
    // Several statements separated by semicolons, without arguments.
    void executeScript(const QString& sql);

    std::vector<Row> fetchAll(const QString& sql, const Arguments& arguments = {});
    std::optional<Row> fetchOne(const QString& sql, const Arguments& arguments = {});

    // The first column of the first row; absent when there is no row or the
    // value is NULL.
    template <class T>
    std::optional<T> fetchValue(const QString& sql, const Arguments& arguments = {})
    {
        std::optional<Row> row = fetchOne(sql, arguments);
        if (!row || row->count() == 0 || row->at(0).isNull())
            return std::nullopt;
        return row->get<T>(0);
    }

    // The first column of every row.
    template <class T>
    std::vector<T> fetchColumn(const QString& sql, const Arguments& arguments = {})
    {
        std::vector<T> values;
        for (const Row& row : fetchAll(sql, arguments))
            values.push_back(row.get<T>(0));
        return values;
    }

    // A cached prepared statement for the SQL, reset and ready to bind.
    Statement& cachedStatement(const QString& sql);

    qint64 changes() const;
    qint64 lastInsertRowId() const;
    bool isInTransaction() const;
    // Whether the table or view exists, remembered until the schema changes.
    bool tableExists(const QString& table);
    QStringList columnNames(const QString& table);
    // The table's columns, remembered until the schema changes (by any
    // connection, this one or another program's), so that reads can name only
    // the columns an older file has.
    const QSet<QString>& existingColumns(const QString& table);
    // A text made from the schema (a SELECT naming the columns the table
    // has), made once by `make` and remembered until the schema changes. `owner`
    // and `key` name the text: the owner is the address of something that
    // belongs to its maker alone.
    template <class Make>
    QString schemaText(const void* owner, const QString& key, Make&& make)
    {
        refreshSchemaCaches();
        auto found = schemaTexts_.constFind(SchemaTextKey{owner, key});
        if (found == schemaTexts_.constEnd())
            found = schemaTexts_.insert(SchemaTextKey{owner, key}, make());
        return *found;
    }

    enum class TransactionKind { Deferred, Immediate };
    void beginTransaction(TransactionKind kind);
    void commit();
    void rollback();

    // Table tracking for live observations: the tables read by statements
    // run between start and stop, and the tables changed since the last take.
    void startReadTracking();
    QSet<QString> stopReadTracking();
    QSet<QString> takeChangedTables();
    void discardChangedTables();

    sqlite3* handle() const { return handle_; }
    Mode mode() const { return mode_; }

    // "PRAGMA data_version" and "PRAGMA schema_version", each through a
    // statement of its own: asked on every tool call, they skip the cache
    // and the row.
    qint64 dataVersion();
    qint64 schemaVersion();

    // Throws the connection's last error when `resultCode` is not a success.
    void check(int resultCode, const QString& sql = {}) const;

private:
    friend class Statement;
    Database(sqlite3* handle, Mode mode);
    void configure();
    static int authorize(void* self, int action, const char* a, const char* b, const char* c, const char* d);
    static void didUpdate(void* self, int operation, const char* database, const char* table, qint64 rowid);
    // Forgets what was remembered about the schema when it has changed since.
    void refreshSchemaCaches();
    void clearSchemaCaches();
    // The one number a statement without parameters answers, prepared into
    // `statement` at the first call.
    qint64 number(sqlite3_stmt*& statement, const char* sql);

    struct SchemaTextKey {
        const void* owner;
        QString key;
        friend bool operator==(const SchemaTextKey&, const SchemaTextKey&) = default;
        friend size_t qHash(const SchemaTextKey& k, size_t seed = 0) { return qHashMulti(seed, k.owner, k.key); }
    };

    sqlite3* handle_;
    Mode mode_;
    QHash<QString, std::shared_ptr<Statement>> statementCache_;
    QSet<QString> preparingReads_;
    bool preparingDrop_ = false;
    sqlite3_stmt* schemaVersionStatement_ = nullptr;
    sqlite3_stmt* dataVersionStatement_ = nullptr;
    qint64 cachedSchemaVersion_ = -1;
    QHash<QString, QSet<QString>> cachedColumns_;
    QHash<QString, bool> cachedTables_;
    QHash<SchemaTextKey, QString> schemaTexts_;
    QSet<QString> trackedReads_;
    bool trackingReads_ = false;
    QSet<QString> changedTables_;
    // The tables changed since the last take, as the update hook names them,
    // in the order first changed: the first `seenChangedCount_` slots. The
    // slots after hold names from earlier writes, which a write changing the
    // same tables in the same order (an agent creating task after task)
    // takes up again without copying them.
    std::vector<QByteArray> seenChangedTables_;
    std::size_t seenChangedCount_ = 0;
    // What the last take made of its first `lastChangedCount_` slots, good
    // for the next take while no slot took another name.
    QSet<QString> lastChangedTables_;
    std::size_t lastChangedCount_ = 0;
    bool seenChangedRenamed_ = true;
};

}  // namespace wendril
