#pragma once

#include "coding/Records.h"

#include <array>
#include <iterator>
#include <vector>

namespace wendril::Records {

namespace detail {

// The most rows one statement of `insertAll` inserts: a power of two up to
// 512, with at most SQLite's default limit of bound values (32,766) in all.
// Each statement costs a statement journal and a flush of the full-text
// tables its triggers write, so fewer, larger statements write faster.
template <class Record>
std::size_t maxInsertRows()
{
    static const std::size_t rows = [] {
        const std::size_t columns = std::size_t(Coding::columns<Record>().size());
        std::size_t most = 512;
        while (most > 1 && most * columns > 32766)
            most /= 2;
        return most;
    }();
    return rows;
}

// INSERT of `rows` rows, `rows` a power of two up to `maxInsertRows`; all
// made at the first call.
template <class Record>
const QString& insertRowsSql(std::size_t rows)
{
    static const std::array<QString, 10> made = [] {
        const QString row = QLatin1Char('(')
            + QStringList(Coding::columns<Record>().size(), QStringLiteral("?")).join(QLatin1String(", "))
            + QLatin1Char(')');
        const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                                 .arg(quoted(QString::fromLatin1(Record::tableName)), quotedColumns<Record>());
        std::array<QString, 10> statements;
        for (std::size_t power = 0; (std::size_t(1) << power) <= maxInsertRows<Record>(); ++power)
            statements.at(power) = head + QStringList(qsizetype(1) << power, row).join(QLatin1String(", "));
        return statements;
    }();
    std::size_t power = 0;
    while ((std::size_t(1) << power) < rows)
        ++power;
    return made.at(power);
}

}  // namespace detail

// Inserts the records in their order, many rows a statement. SQLite keeps
// the full-text indexes that a table's triggers write once a statement: a
// statement a row would write a new index segment for every row. Fails as
// `insert` does, in the caller's transaction.
template <class Record>
void insertAll(Database& db, const std::vector<Record>& records)
{
    std::size_t done = 0;
    while (done < records.size()) {
        // The largest power of two that fits, so a few statements serve
        // every count.
        std::size_t rows = detail::maxInsertRows<Record>();
        while (rows > records.size() - done)
            rows /= 2;
        Arguments values;
        for (std::size_t i = done; i < done + rows; ++i) {
            Arguments row = Coding::rowValues(records[i]);
            values.insert(values.end(), std::make_move_iterator(row.begin()), std::make_move_iterator(row.end()));
        }
        db.execute(detail::insertRowsSql<Record>(rows), values);
        done += rows;
    }
}

}  // namespace wendril::Records
