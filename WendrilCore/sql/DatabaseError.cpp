/*
 * Builds the exception's what() text once, at construction, and sorts file damage from other
 * errors.
 */
#include "sql/DatabaseError.h"

#include <sqlite3.h>

namespace wendril {

namespace {
std::string describe(int code, const QString& message, const QString& sql)
{
    QString text = QStringLiteral("SQLite error %1: %2").arg(code).arg(message);
    // Filled in separately, so a "%1" inside the message is not replaced.
    if (!sql.isEmpty())
        text += QStringLiteral(" - while executing `%1`").arg(sql);
    return text.toStdString();
}
}  // namespace

DatabaseError::DatabaseError(int code, const QString& message, const QString& sql)
    : std::runtime_error(describe(code, message, sql)), code_(code), message_(message), sql_(sql)
{
}

bool DatabaseError::meansDamagedFile() const
{
    // Extended codes count too: 779 & 0xff is 11, SQLITE_CORRUPT.
    return primaryCode() == SQLITE_CORRUPT || primaryCode() == SQLITE_NOTADB;
}

}  // namespace wendril
