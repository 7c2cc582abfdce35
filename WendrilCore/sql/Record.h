#pragma once

#include "sql/Database.h"
#include "sql/SqlTraits.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <tuple>
#include <vector>

namespace wendril {

// A record declares its columns once, as a key list:
//
//     struct GoalReviewRow {
//         QString id;
//         QDateTime reviewedAt;
//         static constexpr const char* tableName = "goal_review";
//         static auto keys() { return std::make_tuple(key("id", &GoalReviewRow::id),
//                                                     key("reviewed_at", &GoalReviewRow::reviewedAt)); }
//     };
//
// Decoding a row, encoding one and the SQL of the generic reads and writes
// below all derive from that list, so column names only ever come from code.
template <class Record, class Field>
struct Key {
    const char* name;
    Field Record::*member;
};

template <class Record, class Field>
constexpr Key<Record, Field> key(const char* name, Field Record::*member)
{
    return {name, member};
}

namespace Records {

template <class R>
QStringList columnNames()
{
    QStringList names;
    std::apply([&](const auto&... k) { (names << ... << QString::fromLatin1(k.name)); }, R::keys());
    return names;
}

// The column list as SQL: "id", "title", ...
template <class R>
QString quotedColumns()
{
    QStringList quoted;
    for (const QString& name : columnNames<R>())
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    return quoted.join(QLatin1String(", "));
}

template <class R>
R decode(const Row& row)
{
    R record{};
    std::apply(
        [&](const auto&... k) {
            ((record.*(k.member) = row.template get<std::remove_cvref_t<decltype(record.*(k.member))>>(
                  QString::fromLatin1(k.name))),
                ...);
        },
        R::keys());
    return record;
}

template <class R>
Arguments encode(const R& record)
{
    Arguments values;
    std::apply(
        [&](const auto&... k) {
            (values.push_back(SqlTraits<std::remove_cvref_t<decltype(record.*(k.member))>>::encode(record.*(k.member))),
                ...);
        },
        R::keys());
    return values;
}

namespace detail {
template <class R>
QString insertSql(const char* verb)
{
    const int count = int(columnNames<R>().size());
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("%1 INTO \"%2\" (%3) VALUES (%4)")
        .arg(QString::fromLatin1(verb), QString::fromLatin1(R::tableName), quotedColumns<R>(), marks.join(QLatin1String(", ")));
}
}  // namespace detail

// Inserts the record; fails on an existing primary key.
template <class R>
void insert(Database& db, const R& record)
{
    static const QString sql = detail::insertSql<R>("INSERT");
    db.execute(sql, encode(record));
}

// Inserts the record or replaces the row with its primary key.
template <class R>
void save(Database& db, const R& record)
{
    static const QString sql = detail::insertSql<R>("INSERT OR REPLACE");
    db.execute(sql, encode(record));
}

// The records of the table; `tail` is what follows FROM (WHERE, ORDER BY, ...)
// with its values as arguments.
template <class R>
std::vector<R> fetchAll(Database& db, const QString& tail = {}, const Arguments& arguments = {})
{
    const QString sql = QStringLiteral("SELECT %1 FROM \"%2\" %3")
                            .arg(quotedColumns<R>(), QString::fromLatin1(R::tableName), tail);
    std::vector<R> records;
    for (const Row& row : db.fetchAll(sql, arguments))
        records.push_back(decode<R>(row));
    return records;
}

template <class R>
std::optional<R> fetchOne(Database& db, const QString& tail = {}, const Arguments& arguments = {})
{
    const QString sql = QStringLiteral("SELECT %1 FROM \"%2\" %3")
                            .arg(quotedColumns<R>(), QString::fromLatin1(R::tableName), tail);
    if (std::optional<Row> row = db.fetchOne(sql, arguments))
        return decode<R>(*row);
    return std::nullopt;
}

}  // namespace Records

}  // namespace wendril
