#include "sql/Database.h"

#include "sql/DatabaseChanges.h"
#include "sql/LogOwnership.h"
#include "sql/RememberedValues.h"

#include <QElapsedTimer>
#include <QMutex>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace wendril {

namespace {

// What each connection remembers (see RememberedValues). Kept beside the
// connections rather than in them, and looked at by the update hook only
// while some connection remembers anything.
struct Remembered {
    const void* owner;
    std::vector<QByteArray> tables;
    std::any value;
};

struct ConnectionMemory {
    qint64 dataVersion = -1;
    qint64 schemaVersion = -1;
    // A few values at most, one for each owner: a list is the quickest to
    // look through on every changed row.
    std::vector<Remembered> values;
};

QMutex rememberedMutex;
QHash<const Database*, ConnectionMemory> rememberedByConnection;
std::atomic<int> rememberingConnections{0};

void forgetAll(const Database* db)
{
    if (rememberingConnections.load(std::memory_order_relaxed) == 0)
        return;
    const QMutexLocker lock(&rememberedMutex);
    if (rememberedByConnection.remove(db))
        rememberingConnections.fetch_sub(1, std::memory_order_relaxed);
}

void forgetTable(const Database* db, const char* table)
{
    if (rememberingConnections.load(std::memory_order_relaxed) == 0)
        return;
    const QMutexLocker lock(&rememberedMutex);
    const auto memory = rememberedByConnection.find(db);
    if (memory == rememberedByConnection.end())
        return;
    const auto isTable = [table](const QByteArray& name) { return std::strcmp(name.constData(), table) == 0; };
    std::erase_if(memory->values,
        [&isTable](const Remembered& value) { return std::any_of(value.tables.cbegin(), value.tables.cend(), isTable); });
}

}  // namespace

namespace RememberedValues {

Versions versions(Database& db)
{
    // Two reads of the file header.
    return {db.dataVersion(), db.schemaVersion()};
}

std::optional<std::any> find(Database& db, const void* owner, const Versions& now)
{
    if (rememberingConnections.load(std::memory_order_relaxed) == 0)
        return std::nullopt;
    const QMutexLocker lock(&rememberedMutex);
    const auto memory = rememberedByConnection.find(&db);
    if (memory == rememberedByConnection.end())
        return std::nullopt;
    if (memory->dataVersion != now.data || memory->schemaVersion != now.schema) {
        memory->values.clear();
        return std::nullopt;
    }
    const auto found = std::find_if(memory->values.cbegin(), memory->values.cend(),
        [owner](const Remembered& value) { return value.owner == owner; });
    if (found == memory->values.cend())
        return std::nullopt;
    return found->value;
}

void remember(Database& db, const void* owner, const std::vector<QByteArray>& tables, std::any value,
    const Versions& before)
{
    const QMutexLocker lock(&rememberedMutex);
    auto memory = rememberedByConnection.find(&db);
    if (memory == rememberedByConnection.end()) {
        memory = rememberedByConnection.insert(&db, ConnectionMemory{});
        rememberingConnections.fetch_add(1, std::memory_order_relaxed);
    }
    if (memory->dataVersion != before.data || memory->schemaVersion != before.schema) {
        memory->values.clear();
        memory->dataVersion = before.data;
        memory->schemaVersion = before.schema;
    }
    const auto found = std::find_if(memory->values.begin(), memory->values.end(),
        [owner](const Remembered& value) { return value.owner == owner; });
    if (found == memory->values.end())
        memory->values.push_back(Remembered{owner, tables, std::move(value)});
    else
        *found = Remembered{owner, tables, std::move(value)};
}

}  // namespace RememberedValues

namespace {
// FTS5 keeps its index in shadow tables; a change to one is a change to the
// full-text table that owns it.
QString owningTable(const QString& table)
{
    static const char* const shadowSuffixes[] = {"_data", "_idx", "_content", "_docsize", "_config"};
    for (const char* suffix : shadowSuffixes) {
        const QLatin1String s(suffix);
        if (table.endsWith(s) && table.size() > s.size())
            return table.left(table.size() - s.size());
    }
    return {};
}
}  // namespace

namespace {

// How long a start waits for another program replaying the log of the file.
constexpr qint64 replayWaitMilliseconds = 300000;

// The first read takes up the log; while another program replays one a
// crash left (which holds every connection off until it is done, and a long
// log takes longer than the busy wait), it fails this way only.
void waitForReplayElsewhere(Database& database)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            database.fetchValue<qint64>(QStringLiteral("PRAGMA schema_version"));
            return;
        } catch (const DatabaseError& error) {
            // Anything else is for the caller's first statement to meet.
            if (error.code() != SQLITE_BUSY_RECOVERY || waited.elapsed() > replayWaitMilliseconds)
                return;
        }
    }
}

}  // namespace

std::unique_ptr<Database> Database::open(const QString& path, Mode mode, Creation creation)
{
    int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (mode == Mode::ReadWrite && creation == Creation::CreateIfMissing)
        flags |= SQLITE_OPEN_CREATE;
    flags |= SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle))
                                       : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(handle);
        throw DatabaseError(rc, QStringLiteral("cannot open %1: %2").arg(path, message));
    }
    std::unique_ptr<Database> database(new Database(handle, mode));
    if (path != QLatin1String(":memory:"))
        LogOwnership::admit(handle, path);
    database->configure();
    if (path != QLatin1String(":memory:"))
        waitForReplayElsewhere(*database);
    return database;
}

namespace {
void forgetRows(const Database* database);
void stopTrackingRows(const Database* database);
}  // namespace

Database::Database(sqlite3* handle, Mode mode) : handle_(handle), mode_(mode) {}

Database::~Database()
{
    forgetAll(this);
    stopTrackingRows(this);
    statementCache_.clear();
    sqlite3_finalize(schemaVersionStatement_);
    sqlite3_finalize(dataVersionStatement_);
    sqlite3_close_v2(handle_);
    LogOwnership::closed(handle_);
}

void Database::configure()
{
    sqlite3_extended_result_codes(handle_, 1);
    sqlite3_busy_timeout(handle_, busyTimeoutMilliseconds);
    sqlite3_set_authorizer(handle_, &Database::authorize, this);
    if (mode_ == Mode::ReadWrite)
        sqlite3_update_hook(handle_, &Database::didUpdate, this);
    // Any rollback, asked for or forced by an error: a value remembered
    // inside the transaction may name rows that are gone now.
    sqlite3_rollback_hook(handle_, [](void* self) { forgetAll(static_cast<Database*>(self)); }, this);
    executeScript(QStringLiteral("PRAGMA foreign_keys = ON"));
}

int Database::authorize(void* self, int action, const char* a, const char*, const char*, const char*)
{
    auto* database = static_cast<Database*>(self);
    switch (action) {
    case SQLITE_READ:
        // Also reported, with an empty column, for a table read only by count(*).
        if (a)
            database->preparingReads_.insert(QString::fromUtf8(a));
        break;
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_VTABLE:
        database->preparingDrop_ = true;
        break;
    case SQLITE_DELETE:
        // Ignoring a DELETE keeps it but turns off the truncate optimisation,
        // which would empty a table without telling the update hook. A DROP
        // asks for a DELETE too, and ignoring that one would cancel the drop.
        if (!database->preparingDrop_ && a && qstrncmp(a, "sqlite_", 7) != 0)
            return SQLITE_IGNORE;
        break;
    default: break;
    }
    return SQLITE_OK;
}

namespace {

// The rows each connection changed since its last take, kept beside the
// connection: at most `DatabaseChanges::rowLimit` of them. The names of the
// tables stay from one take to the next (a connection changes the same few
// tables again and again), and so does the room for the rows.
struct RowTracking {
    struct Table {
        QByteArray utf8;  // as the update hook names it
        QString name;
    };
    struct Seen {
        std::size_t table;  // in `tables`
        ChangedRow::Kind kind;
        qint64 rowid;
    };
    std::vector<Table> tables;
    std::vector<Seen> rows;
    bool tooMany = false;
};

QMutex rowTrackingMutex;
QHash<const Database*, RowTracking> rowTracking;

void trackRow(const Database* database, int operation, const char* table, qint64 rowid)
{
    QMutexLocker lock(&rowTrackingMutex);
    RowTracking& tracking = rowTracking[database];
    if (tracking.tooMany)
        return;
    if (tracking.rows.size() == DatabaseChanges::rowLimit) {
        tracking.tooMany = true;
        tracking.rows.clear();
        return;
    }
    const ChangedRow::Kind kind = operation == SQLITE_INSERT ? ChangedRow::Kind::Inserted
        : operation == SQLITE_DELETE                         ? ChangedRow::Kind::Deleted
                                                             : ChangedRow::Kind::Updated;
    std::size_t index = 0;
    while (index < tracking.tables.size() && std::strcmp(tracking.tables[index].utf8.constData(), table) != 0)
        ++index;
    if (index == tracking.tables.size())
        tracking.tables.push_back({QByteArray(table), QString::fromUtf8(table)});
    tracking.rows.push_back({index, kind, rowid});
}

// Whether the table is one of the tables FTS5 keeps its index in (see
// owningTable), told from its name without making a string.
bool isShadowTable(const char* table)
{
    static const char* const shadowSuffixes[] = {"_data", "_idx", "_content", "_docsize", "_config"};
    const std::size_t length = std::strlen(table);
    for (const char* suffix : shadowSuffixes) {
        const std::size_t suffixLength = std::strlen(suffix);
        if (length > suffixLength && std::memcmp(table + length - suffixLength, suffix, suffixLength) == 0)
            return true;
    }
    return false;
}

// Drops the rows changed since the last take; the names stay.
void forgetRows(const Database* database)
{
    QMutexLocker lock(&rowTrackingMutex);
    const auto found = rowTracking.find(database);
    if (found == rowTracking.end())
        return;
    found->rows.clear();
    found->tooMany = false;
}

void stopTrackingRows(const Database* database)
{
    QMutexLocker lock(&rowTrackingMutex);
    rowTracking.remove(database);
}

}  // namespace

void Database::didUpdate(void* self, int operation, const char*, const char* table, qint64 rowid)
{
    auto* database = static_cast<Database*>(self);
    // Most rows a task write changes are the full-text index's own: nothing
    // is remembered from them and no reader follows them, so they are not
    // worth the locks.
    if (!isShadowTable(table)) {
        forgetTable(database, table);
        trackRow(database, operation, table, rowid);
    }
    // Called for every changed row: a short scan of the few tables already
    // seen in this transaction, kept as bytes until they are taken.
    std::vector<QByteArray>& seen = database->seenChangedTables_;
    const std::size_t count = database->seenChangedCount_;
    for (std::size_t i = 0; i < count; ++i) {
        if (std::strcmp(seen[i].constData(), table) == 0)
            return;
    }
    if (count == seen.size()) {
        seen.emplace_back(table);
        database->seenChangedRenamed_ = true;
    } else if (std::strcmp(seen[count].constData(), table) != 0) {
        seen[count] = QByteArray(table);
        database->seenChangedRenamed_ = true;
    }
    database->seenChangedCount_ = count + 1;
}

void Database::check(int resultCode, const QString& sql) const
{
    if (resultCode == SQLITE_OK || resultCode == SQLITE_ROW || resultCode == SQLITE_DONE)
        return;
    const int code = sqlite3_extended_errcode(handle_);
    const QString message = QString::fromUtf8(sqlite3_errmsg(handle_));
    throw DatabaseError(code ? code : resultCode, message, sql);
}

Statement& Database::cachedStatement(const QString& sql)
{
    auto found = statementCache_.constFind(sql);
    if (found != statementCache_.constEnd()) {
        (*found)->reset();
        return **found;
    }
    auto statement = std::make_shared<Statement>(*this, sql);
    Statement& result = *statement;
    statementCache_.insert(sql, std::move(statement));
    return result;
}

void Database::execute(const QString& sql, const Arguments& arguments)
{
    cachedStatement(sql).run(arguments);
}

void Database::executeScript(const QString& sql)
{
    const QByteArray utf8 = sql.toUtf8();
    const char* cursor = utf8.constData();
    const char* end = cursor + utf8.size();
    while (cursor < end) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        preparingReads_.clear();
        preparingDrop_ = false;
        const int rc = sqlite3_prepare_v2(handle_, cursor, int(end - cursor), &raw, &tail);
        if (trackingReads_)
            trackedReads_.unite(preparingReads_);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(raw);
            check(rc, sql);
        }
        cursor = tail;
        if (!raw)
            continue;  // white space or a comment
        int step;
        while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        }
        const int code = sqlite3_extended_errcode(handle_);
        const QString message = QString::fromUtf8(sqlite3_errmsg(handle_));
        const QString failing = QString::fromUtf8(sqlite3_sql(raw));
        sqlite3_finalize(raw);
        if (step != SQLITE_DONE)
            throw DatabaseError(code, message, failing);
    }
}

std::vector<Row> Database::fetchAll(const QString& sql, const Arguments& arguments)
{
    Statement& statement = cachedStatement(sql);
    statement.bind(arguments);
    std::vector<Row> rows;
    while (statement.step())
        rows.push_back(statement.row());
    statement.reset();
    return rows;
}

std::optional<Row> Database::fetchOne(const QString& sql, const Arguments& arguments)
{
    Statement& statement = cachedStatement(sql);
    statement.bind(arguments);
    std::optional<Row> row;
    if (statement.step())
        row = statement.row();
    statement.reset();
    return row;
}

qint64 Database::changes() const
{
    return sqlite3_changes64(handle_);
}

qint64 Database::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(handle_);
}

bool Database::isInTransaction() const
{
    return sqlite3_get_autocommit(handle_) == 0;
}

bool Database::tableExists(const QString& table)
{
    refreshSchemaCaches();
    auto found = cachedTables_.constFind(table);
    if (found == cachedTables_.constEnd()) {
        const bool exists =
            fetchOne(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?"), {table})
                .has_value();
        found = cachedTables_.insert(table, exists);
    }
    return *found;
}

QStringList Database::columnNames(const QString& table)
{
    QStringList names;
    for (const Row& row : fetchAll(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}))
        names << row.get<QString>(0);
    return names;
}

const QSet<QString>& Database::existingColumns(const QString& table)
{
    refreshSchemaCaches();
    auto found = cachedColumns_.find(table);
    if (found == cachedColumns_.end()) {
        QSet<QString> columns;
        for (const QString& name : columnNames(table))
            columns.insert(name);
        found = cachedColumns_.insert(table, columns);
    }
    return *found;
}

void Database::refreshSchemaCaches()
{
    // Asked before every use: another program may have changed the schema
    // since, and the cookie is one read of the file's header page.
    const qint64 version = schemaVersion();
    if (version != cachedSchemaVersion_) {
        clearSchemaCaches();
        cachedSchemaVersion_ = version;
    }
}

qint64 Database::number(sqlite3_stmt*& statement, const char* sql)
{
    if (!statement)
        check(sqlite3_prepare_v3(handle_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr),
            QString::fromLatin1(sql));
    const int rc = sqlite3_step(statement);
    const qint64 value = rc == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_reset(statement);
    if (rc != SQLITE_ROW)
        check(rc == SQLITE_DONE ? SQLITE_ERROR : rc, QString::fromLatin1(sql));
    return value;
}

qint64 Database::dataVersion()
{
    return number(dataVersionStatement_, "PRAGMA data_version");
}

qint64 Database::schemaVersion()
{
    return number(schemaVersionStatement_, "PRAGMA schema_version");
}

void Database::clearSchemaCaches()
{
    cachedSchemaVersion_ = -1;
    cachedColumns_.clear();
    cachedTables_.clear();
    schemaTexts_.clear();
}

void Database::beginTransaction(TransactionKind kind)
{
    // Prepared once: every call of every tool begins and commits.
    execute(kind == TransactionKind::Immediate ? QStringLiteral("BEGIN IMMEDIATE TRANSACTION")
                                               : QStringLiteral("BEGIN DEFERRED TRANSACTION"));
}

void Database::commit()
{
    execute(QStringLiteral("COMMIT TRANSACTION"));
}

void Database::rollback()
{
    // A failed statement may already have ended the transaction.
    if (isInTransaction())
        sqlite3_exec(handle_, "ROLLBACK TRANSACTION", nullptr, nullptr, nullptr);
    discardChangedTables();
    // A schema change undone takes the schema back to an earlier version,
    // which another program's change could reach again.
    clearSchemaCaches();
}

void Database::startReadTracking()
{
    trackedReads_.clear();
    trackingReads_ = true;
}

QSet<QString> Database::stopReadTracking()
{
    trackingReads_ = false;
    return std::exchange(trackedReads_, {});
}

QSet<QString> Database::takeChangedTables()
{
    // A stream of the same write (an agent creating tasks in a loop) changes
    // the same tables each time: their names are made once for it.
    if (seenChangedRenamed_ || seenChangedCount_ != lastChangedCount_) {
        QSet<QString> tables;
        for (std::size_t i = 0; i < seenChangedCount_; ++i) {
            const QString name = QString::fromUtf8(seenChangedTables_[i]);
            const QString owner = owningTable(name);
            if (!owner.isEmpty())
                tables.insert(owner);
            tables.insert(name);
        }
        lastChangedTables_ = std::move(tables);
        lastChangedCount_ = seenChangedCount_;
        seenChangedRenamed_ = false;
    }
    seenChangedCount_ = 0;
    return lastChangedTables_;
}

void Database::discardChangedTables()
{
    forgetRows(this);
    seenChangedCount_ = 0;
    changedTables_.clear();
}

void DatabaseChanges::add(const DatabaseChanges& later)
{
    tables.unite(later.tables);
    complete = complete && later.complete && rows.size() + later.rows.size() <= rowLimit;
    if (complete)
        rows.insert(rows.end(), later.rows.begin(), later.rows.end());
    else
        rows.clear();
}

namespace DatabaseChangeTracking {

DatabaseChanges take(Database& db)
{
    DatabaseChanges changes;
    changes.tables = db.takeChangedTables();
    QMutexLocker lock(&rowTrackingMutex);
    const auto found = rowTracking.find(&db);
    if (found == rowTracking.end())
        return changes;
    RowTracking& tracking = *found;
    changes.complete = !tracking.tooMany;
    changes.rows.reserve(tracking.rows.size());
    for (const RowTracking::Seen& row : tracking.rows)
        changes.rows.push_back({tracking.tables[row.table].name, row.kind, row.rowid});
    tracking.rows.clear();
    tracking.tooMany = false;
    // Many names means a connection that makes and drops tables: they are
    // not kept for it.
    if (tracking.tables.size() > DatabaseChanges::rowLimit)
        tracking.tables.clear();
    return changes;
}

}  // namespace DatabaseChangeTracking

}  // namespace wendril
