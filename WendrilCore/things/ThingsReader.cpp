/*
 * Reads Things' SQLite file over a read-only connection and builds a snapshot of its to-dos,
 * projects, headings and areas. open() must succeed before snapshot(), which refills the step and
 * row budgets and runs the queries inside one transaction; onProgress() and countRow() draw the
 * budgets down and end a read that exceeds them. Rows pass through the lenient column readers, so
 * an odd value costs one field, or the whole row when it is the uuid.
 */
#include "things/ThingsReader.h"

#include "things/AppLoggerProxy.h"

#include <QSet>
#include <QStringDecoder>

#include <sqlite3.h>

#include <cmath>

namespace wendril {

namespace {

// One prepared statement, finalized on every exit path.
class Query {
public:
    Query(sqlite3* db, const QString& sql)
    {
        const QByteArray text = sql.toUtf8();
        // The destructor does not run when this throws, but SQLite leaves the statement null after
        // a failed prepare, so nothing leaks.
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement_, nullptr) != SQLITE_OK)
            throw ThingsReader::DatabaseError(sqlite3_errmsg(db));
        db_ = db;
    }
    ~Query() { sqlite3_finalize(statement_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Steps to the next row, which invalidates raw pointers into the previous one. A stop by the
    // progress handler arrives here as a status that is neither row nor done, and so throws.
    bool next()
    {
        const int status = sqlite3_step(statement_);
        if (status == SQLITE_ROW)
            return true;
        if (status == SQLITE_DONE)
            return false;
        throw ThingsReader::DatabaseError(sqlite3_errmsg(db_));
    }

    // The column index by name, or -1.
    int column(const char* name) const
    {
        for (int i = 0; i < sqlite3_column_count(statement_); ++i) {
            if (qstrcmp(sqlite3_column_name(statement_, i), name) == 0)
                return i;
        }
        return -1;
    }

    sqlite3_stmt* statement() const { return statement_; }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

// The type-tolerant readers: a missing column or a value of another kind
// gives nothing; no text becomes a number or a number text.
std::optional<QString> lenientString(const Query& query, const char* name)
{
    const int index = query.column(name);
    if (index < 0)
        return std::nullopt;
    sqlite3_stmt* statement = query.statement();
    const int type = sqlite3_column_type(statement, index);
    // The stored type is checked first, since SQLite would otherwise convert a number to text on
    // request.
    if (type != SQLITE_TEXT && type != SQLITE_BLOB)
        return std::nullopt;
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, index));
    // SQLite returns null for an empty blob; the result is then an empty string, not none.
    const QByteArray data(bytes ? bytes : "", sqlite3_column_bytes(statement, index));
    // Stateless makes a sequence cut off at the end an error instead of holding it for a next
    // call. decode() does its work on conversion to QString, so hasError() has to be asked
    // afterwards.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<qint64> lenientInt(const Query& query, const char* name)
{
    const int index = query.column(name);
    if (index < 0)
        return std::nullopt;
    sqlite3_stmt* statement = query.statement();
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(statement, index);
    case SQLITE_FLOAT: {
        const double value = sqlite3_column_double(statement, index);
        // Casting a double outside qint64's range is undefined. -2^63 itself fits and 2^63 does
        // not, hence < on one side and >= on the other. Within range 12.9 becomes 12 and -12.9
        // becomes -12.
        if (!std::isfinite(value) || value < -9223372036854775808.0 || value >= 9223372036854775808.0)
            return std::nullopt;
        return qint64(std::trunc(value));
    }
    default: return std::nullopt;
    }
}

std::optional<double> lenientDouble(const Query& query, const char* name)
{
    const int index = query.column(name);
    if (index < 0)
        return std::nullopt;
    sqlite3_stmt* statement = query.statement();
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER: return double(sqlite3_column_int64(statement, index));
    case SQLITE_FLOAT: return sqlite3_column_double(statement, index);
    default: return std::nullopt;
    }
}

// Only the uuid is indispensable; other columns fall back to none, 0, an empty title or, for the
// type, the one queried.
std::optional<ThingsTask> taskFrom(const Query& query, int type)
{
    const std::optional<QString> uuid = lenientString(query, "uuid");
    if (!uuid)
        return std::nullopt;
    ThingsTask task;
    task.uuid = *uuid;
    task.title = lenientString(query, "title").value_or(QString());
    task.notes = lenientString(query, "notes");
    task.type = lenientInt(query, "type").value_or(type);
    task.status = lenientInt(query, "status").value_or(0);
    task.deadline = lenientInt(query, "deadline");
    task.startDate = lenientInt(query, "startDate");
    task.start = lenientInt(query, "start").value_or(0);
    task.project = lenientString(query, "project");
    task.area = lenientString(query, "area");
    task.heading = lenientString(query, "heading");
    task.trashed = lenientInt(query, "trashed").value_or(0);
    std::optional<double> modified = lenientDouble(query, "userModificationDate");
    if (!modified)
        modified = lenientDouble(query, "creationDate");
    task.userModificationDate = modified.value_or(0);
    task.stopDate = lenientDouble(query, "stopDate");
    task.repeatingTemplate = lenientString(query, "rt1_repeatingTemplate");
    return task;
}

// Reads run inside one transaction, so a snapshot sees one state of the file.
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3* db) : db_(db)
    {
        // A plain BEGIN takes no lock yet; the first SELECT after it fixes the state that later
        // ones see. The closing ROLLBACK discards nothing, as only reads run in between.
        if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw ThingsReader::DatabaseError(sqlite3_errmsg(db_));
    }
    ~ReadTransaction() { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    sqlite3* db_;
};

}  // namespace

namespace {

// The progress handler runs once per this many instructions.
constexpr int stepsPerProgress = 1000;
// The longest text or blob a value may hold.
constexpr int longestValue = 64 * 1024 * 1024;

const QStringList readTables{QStringLiteral("TMTask"), QStringLiteral("TMArea")};

}  // namespace

ThingsReader::ThingsReader(QString dbPath, ThingsReadLimits limits)
    : dbPath_(std::move(dbPath))
    , limits_(limits)
{
}

ThingsReader::~ThingsReader()
{
    close();
}

// db_ changes only after the whole setup has succeeded, so a failed open leaves an earlier
// connection in use.
void ThingsReader::open()
{
    sqlite3* db = nullptr;
    const QByteArray path = dbPath_.toUtf8();
    const int status = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (status != SQLITE_OK) {
        // SQLite usually hands back a connection even on failure, and it must still be closed. The
        // message is copied first because it belongs to that connection.
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(status);
        sqlite3_close(db);
        throw DatabaseError(message);
    }
    // Opening is lazy; reading the schema proves the file is a database.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw DatabaseError(message);
    }
    // From here on a lock held by another connection is waited for, up to 2 seconds, before a read
    // fails.
    sqlite3_busy_timeout(db, 2000);
    // The file's schema is not ours: nothing in it runs functions of ours,
    // and no value grows past a sane size.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, longestValue);
    // The handler keeps `this`, so the reader must stay at its address while the connection is
    // open.
    sqlite3_progress_handler(db, stepsPerProgress, &ThingsReader::onProgress, this);
    close();
    db_ = db;
}

void ThingsReader::close()
{
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

// A nonzero return makes SQLite abort the running statement. With 2000 steps allowed, the calls
// leave 1000, 0 and -1000, so the third one stops it. The negative rest stays behind for
// snapshot() to recognise.
int ThingsReader::onProgress(void* reader)
{
    auto* self = static_cast<ThingsReader*>(reader);
    self->stepsLeft_ -= stepsPerProgress;
    return self->stepsLeft_ < 0 ? 1 : 0;
}

// The budget is shared by the row-reading queries of one snapshot, and skipped rows count too.
// With 2 rows allowed the count goes 1, 0, -1, so the third row throws.
void ThingsReader::countRow()
{
    if (--rowsLeft_ < 0)
        throw DatabaseError(QStringLiteral("The Things database holds more than %L1 rows to read, more than Things "
                                           "keeps; it was not read.")
                                .arg(limits_.rows)
                                .toStdString());
}

// `filter` and `extraColumns` are pasted into the SQL as they are: the filter must not be empty,
// and extra columns must start with a comma.
std::vector<ThingsTask> ThingsReader::fetchTasks(int type, const QString& filter, const QString& extraColumns, int& skipped)
{
    Query query(db_, QStringLiteral("SELECT uuid, title, notes, type, status, deadline, startDate, start, project, area, "
                                    "heading, trashed, userModificationDate, stopDate%1 FROM TMTask WHERE type = %2 AND %3")
                         .arg(extraColumns)
                         .arg(type)
                         .arg(filter));
    std::vector<ThingsTask> tasks;
    while (query.next()) {
        countRow();
        if (std::optional<ThingsTask> task = taskFrom(query, type))
            tasks.push_back(std::move(*task));
        else
            ++skipped;
    }
    return tasks;
}

ThingsSnapshot ThingsReader::snapshot()
{
    if (!db_)
        throw NotOpened();
    stepsLeft_ = limits_.steps;
    rowsLeft_ = limits_.rows;
    try {
        return readSnapshot();
    } catch (const DatabaseError&) {
        // An aborted statement reports only a general interruption, so the spent budget tells that
        // case apart and gives it a clearer message. Other errors pass through unchanged.
        if (stepsLeft_ < 0)
            throw DatabaseError("Reading the Things database took far longer than Things' own file ever needs; "
                                "it was stopped.");
        throw;
    }
}

ThingsSnapshot ThingsReader::readSnapshot()
{
    const ReadTransaction reading(db_);
    // A view could run any query, even one that never ends: only tables are read.
    for (const QString& table : readTables) {
        Query query(db_, QStringLiteral("SELECT type FROM sqlite_master WHERE name = '%1'").arg(table));
        // With no such entry `type` is none, which also compares unequal to "table" and is
        // refused.
        const std::optional<QString> type = query.next() ? lenientString(query, "type") : std::nullopt;
        if (type != QStringLiteral("table"))
            throw DatabaseError(QStringLiteral("The Things database has no %1 table; it was not read.")
                                    .arg(table)
                                    .toStdString());
    }
    // Naming a column the table lacks would make the whole SELECT fail to prepare, so optional
    // columns are looked up first.
    QSet<QString> columns;
    {
        Query query(db_, QStringLiteral("SELECT name FROM pragma_table_info('TMTask')"));
        while (query.next()) {
            if (const std::optional<QString> name = lenientString(query, "name"))
                columns.insert(*name);
        }
    }
    const bool hasTemplates = columns.contains(QStringLiteral("rt1_recurrenceRule"));
    const bool hasCreation = columns.contains(QStringLiteral("creationDate"));
    // The parentheses keep the OR together once more conditions are joined with AND. Trashed rows
    // are read on purpose, so that ThingsDiffer can see the flag change; a null flag matches
    // neither side and drops the row.
    QString filter = QStringLiteral("(trashed = 0 OR trashed = 1) ");
    if (hasTemplates)
        filter += QStringLiteral("AND rt1_recurrenceRule IS NULL");
    const QString creationPart = hasCreation ? QStringLiteral(", creationDate") : QString();
    const QString extra = (hasTemplates ? QStringLiteral(", rt1_repeatingTemplate") : QString()) + creationPart;

    int skipped = 0;
    ThingsSnapshot snapshot;
    snapshot.tasks = fetchTasks(0, filter, extra, skipped);
    snapshot.projects = fetchTasks(1, filter, extra, skipped);
    if (hasTemplates) {
        // Templates are listed whether trashed or not, and only by uuid.
        Query query(db_, QStringLiteral("SELECT uuid FROM TMTask WHERE rt1_recurrenceRule IS NOT NULL"));
        while (query.next()) {
            countRow();
            if (const std::optional<QString> uuid = lenientString(query, "uuid"))
                snapshot.templateUuids.append(*uuid);
        }
    }
    // Headings are read without the template column, so their repeatingTemplate stays none.
    snapshot.headings = fetchTasks(2, QStringLiteral("trashed = 0"), creationPart, skipped);
    {
        Query query(db_, QStringLiteral("SELECT uuid, title FROM TMArea"));
        while (query.next()) {
            countRow();
            const std::optional<QString> uuid = lenientString(query, "uuid");
            if (!uuid) {
                ++skipped;
                continue;
            }
            snapshot.areas.push_back({*uuid, lenientString(query, "title").value_or(QString())});
        }
    }
    if (skipped > 0)
        AppLoggerProxy::warn(QStringLiteral("ThingsReader: skipped %1 Things row(s) with no readable uuid").arg(skipped));
    return snapshot;
}

ThingsUuids ThingsReader::allUuids()
{
    try {
        // Runs a full snapshot, so trashed rows are included while headings and repeat templates
        // are not. A failure looks the same as an empty database, so empty lists do not prove that
        // the rows are gone.
        const ThingsSnapshot read = snapshot();
        ThingsUuids uuids;
        for (const ThingsTask& task : read.tasks)
            uuids.taskUuids.append(task.uuid);
        for (const ThingsTask& project : read.projects)
            uuids.projectUuids.append(project.uuid);
        return uuids;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace wendril
