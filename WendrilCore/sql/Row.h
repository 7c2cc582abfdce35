/*
 * Holds one result row as a list of values plus a shared list of column names, matched by
 * position. Typed reads go through decodeAt, which lets SqlTraits convert the value and adds the
 * column's name to any decoding error.
 */
#pragma once

#include "sql/SqlTraits.h"
#include "sql/SqlValue.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace wendril {

// One fetched row: its values in column order, readable by index or name.
class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const QStringList> columnNames, std::vector<SqlValue> values)
        : names_(std::move(columnNames)), values_(std::move(values))
    {
    }

    int count() const { return int(values_.size()); }
    const QStringList& columnNames() const;
    bool hasColumn(const QString& name) const { return indexOf(name) >= 0; }

    const SqlValue& at(int index) const;
    const SqlValue& operator[](const QString& column) const;
    // The column's value, or null when the row has no such column.
    const SqlValue* find(const QString& column) const
    {
        const int index = indexOf(column);
        // The index comes from the name list and is used on the values unchecked, so both lists
        // must have the same length.
        return index < 0 ? nullptr : &values_[size_t(index)];
    }

    template <class T>
    T get(int index) const
    {
        return decodeAt<T>(index);
    }
    template <class T>
    T get(const QString& column) const
    {
        return decodeAt<T>(requireIndex(column));
    }

private:
    int indexOf(const QString& name) const;
    int requireIndex(const QString& name) const;
    template <class T>
    T decodeAt(int index) const
    {
        try {
            return SqlTraits<T>::decode(at(index));
        } catch (const DatabaseError& error) {
            // The error code is kept and only the message gains the column name. For an index out
            // of range, value() gives an empty name instead of failing.
            throw DatabaseError(error.code(),
                QStringLiteral("column %1: %2").arg(columnNames().value(index), error.message()));
        }
    }

    std::shared_ptr<const QStringList> names_;
    std::vector<SqlValue> values_;
};

}  // namespace wendril
