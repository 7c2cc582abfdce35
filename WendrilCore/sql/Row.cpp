/*
 * Finds the values of a fetched row by position or by column name; required names are turned into
 * an index first, so both ways end in the range check of at.
 */
#include "sql/Row.h"

#include <sqlite3.h>

namespace wendril {

const QStringList& Row::columnNames() const
{
    // A default-constructed row has no name list, so it hands out this shared empty one.
    static const QStringList none;
    return names_ ? *names_ : none;
}

int Row::indexOf(const QString& name) const
{
    const QStringList& names = columnNames();
    for (int i = 0; i < names.size(); ++i) {
        // The comparison is case-sensitive, and the first of several equal names wins.
        if (names.at(i) == name)
            return i;
    }
    return -1;
}

int Row::requireIndex(const QString& name) const
{
    const int index = indexOf(name);
    if (index < 0)
        throw DatabaseError(SQLITE_RANGE, QStringLiteral("no column named %1 in row").arg(name));
    return index;
}

const SqlValue& Row::at(int index) const
{
    if (index < 0 || index >= count())
        throw DatabaseError(SQLITE_RANGE, QStringLiteral("no column at index %1 in row").arg(index));
    return values_[size_t(index)];
}

const SqlValue& Row::operator[](const QString& column) const
{
    return at(requireIndex(column));
}

}  // namespace wendril
