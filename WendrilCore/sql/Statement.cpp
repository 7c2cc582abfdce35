/*
 * Wraps one prepared SQLite statement from compilation to finalization. The constructor compiles
 * exactly one statement and notes the tables it reads; bind sets all parameters, step advances row
 * by row, and row or column copy out the current result. run does the whole cycle for statements
 * whose rows are not wanted. Errors leave as DatabaseError carrying the SQL text.
 */
#include "sql/Statement.h"

#include "sql/Database.h"

#include <sqlite3.h>

namespace wendril {

Statement::Statement(Database& database, const QString& sql) : database_(database), sql_(sql)
{
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    // These fields live on the database and are shared by every statement it prepares, so
    // leftovers are cleared before compiling and the result is moved out straight after, even when
    // compiling failed.
    database_.preparingReads_.clear();
    database_.preparingDrop_ = false;
    const int rc = sqlite3_prepare_v3(database_.handle(), utf8.constData(), int(utf8.size()),
        SQLITE_PREPARE_PERSISTENT, &handle_, &tail);
    readTables_ = std::exchange(database_.preparingReads_, {});
    if (rc != SQLITE_OK) {
        sqlite3_finalize(handle_);
        handle_ = nullptr;
        database_.check(rc, sql);
    }
    // SQLite reports success with a null handle when the text holds only blanks or comments.
    if (!handle_)
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("empty statement"), sql);
    if (tail && *tail) {
        // A second statement would silently be ignored: refuse instead.
        for (const char* p = tail; *p; ++p) {
            // Blanks and semicolons may follow, so "SELECT 1; ;" passes while "SELECT 1; SELECT 2"
            // is refused. A trailing comment is refused as well.
            if (!QChar::isSpace(uchar(*p)) && *p != ';') {
                // The destructor does not run when a constructor throws, so the handle has to be
                // released here.
                sqlite3_finalize(handle_);
                handle_ = nullptr;
                throw DatabaseError(SQLITE_MISUSE,
                    QStringLiteral("more than one statement; use executeScript"), sql);
            }
        }
    }
}

Statement::~Statement()
{
    // This runs before the members are destroyed, so the bound texts outlive the handle that
    // points at them.
    sqlite3_finalize(handle_);
}

void Statement::bind(const Arguments& arguments)
{
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    reset();
    // Every parameter is bound below, so none keeps a value from before.
    const int expected = sqlite3_bind_parameter_count(handle_);
    if (expected != int(arguments.size())) {
        throw DatabaseError(SQLITE_RANGE,
            QStringLiteral("wrong number of arguments: %1 expected, %2 given").arg(expected).arg(arguments.size()),
            sql_);
    }
    // The texts bound before stay until every parameter has its new value;
    // a failed bind leaves no parameter pointing at freed text.
    std::vector<QByteArray> texts;
    texts.reserve(arguments.size());
    for (int i = 0; i < expected; ++i) {
        const SqlValue& value = arguments[size_t(i)];
        int rc = SQLITE_OK;
        switch (value.type()) {
        case SqlValue::Type::Null: rc = sqlite3_bind_null(handle_, i + 1); break;
        case SqlValue::Type::Integer: rc = sqlite3_bind_int64(handle_, i + 1, value.toInteger()); break;
        case SqlValue::Type::Double: rc = sqlite3_bind_double(handle_, i + 1, value.toDouble()); break;
        case SqlValue::Type::Text: {
            const QByteArray& utf8 = texts.emplace_back(value.toText().toUtf8());
            // SQLITE_STATIC makes SQLite keep the pointer without copying, so the bytes must live
            // as long as the binding; boundTexts_ takes them over at the end. Parameters count
            // from 1, hence i + 1.
            rc = sqlite3_bind_text64(handle_, i + 1, utf8.constData(), sqlite3_uint64(utf8.size()),
                SQLITE_STATIC, SQLITE_UTF8);
            break;
        }
        case SqlValue::Type::Blob: {
            const QByteArray blob = value.toBlob();
            // The local array is gone after this case, so SQLite is told to make its own copy.
            rc = sqlite3_bind_blob64(handle_, i + 1, blob.constData(), sqlite3_uint64(blob.size()),
                SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK)
            sqlite3_clear_bindings(handle_);
        database_.check(rc, sql_);
    }
    boundTexts_.swap(texts);
}

bool Statement::step()
{
    // Noted before stepping, so a query that finds no rows still counts as having read its tables.
    if (database_.trackingReads_)
        database_.trackedReads_.unite(readTables_);
    const int rc = sqlite3_step(handle_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // sqlite3_step's own code is generic with prepare_v3; the connection holds
    // the precise one.
    const int code = sqlite3_extended_errcode(database_.handle());
    // Code and message are taken before the reset, since later calls on the connection may replace
    // them.
    const QString message = QString::fromUtf8(sqlite3_errmsg(database_.handle()));
    sqlite3_reset(handle_);
    throw DatabaseError(code, message, sql_);
}

void Statement::reset()
{
    sqlite3_reset(handle_);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(handle_);
}

SqlValue Statement::column(int index) const
{
    switch (sqlite3_column_type(handle_, index)) {
    case SQLITE_INTEGER: return SqlValue(qint64(sqlite3_column_int64(handle_, index)));
    case SQLITE_FLOAT: return SqlValue(sqlite3_column_double(handle_, index));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle_, index));
        // The length is asked for after the text, so it counts the UTF-8 bytes just returned;
        // passing it keeps text with embedded zero characters whole.
        return SqlValue(QString::fromUtf8(text, sqlite3_column_bytes(handle_, index)));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(handle_, index));
        return SqlValue(QByteArray(data, sqlite3_column_bytes(handle_, index)));
    }
    default: return SqlValue();
    }
}

Row Statement::row() const
{
    const int count = columnCount();
    // The names are built for the first row only and then shared by all rows of this statement,
    // which saves a list per row.
    if (!columnNames_) {
        QStringList names;
        names.reserve(count);
        for (int i = 0; i < count; ++i)
            names << QString::fromUtf8(sqlite3_column_name(handle_, i));
        columnNames_ = std::make_shared<const QStringList>(std::move(names));
    }
    std::vector<SqlValue> values;
    values.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        values.push_back(column(i));
    return Row(columnNames_, std::move(values));
}

void Statement::run(const Arguments& arguments)
{
    bind(arguments);
    // Rows are discarded, but stepping must go on to the end for the statement to do all its work.
    // A failing step has already reset the statement before it throws.
    while (step()) {
    }
    reset();
}

}  // namespace wendril
