#pragma once

#include "coding/KeyList.h"
#include "sql/Database.h"

#include <optional>
#include <vector>

namespace wendril::Records {

// Generic reads and writes of a record's table, with SQL built from its key
// list. A record names its table (`tableName`) and, when it is not "id", its
// primary key column (`primaryKey`). All run in the caller's transaction.
namespace detail {

template <class Record>
QString primaryKey()
{
    if constexpr (requires { Record::primaryKey; })
        return QString::fromLatin1(Record::primaryKey);
    else
        return QStringLiteral("id");
}

inline QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

template <class Record>
QString quotedColumns()
{
    QStringList quotedNames;
    for (const QString& name : Coding::columns<Record>())
        quotedNames << quoted(name);
    return quotedNames.join(QLatin1String(", "));
}

// Names only the columns the table has, so a file made by an older build
// reads with the newer columns missing (and decoded as missing) rather than
// failing or depending on how SQLite treats an unknown quoted name. Made once
// per connection and tail until the schema changes.
template <class Record>
QString selectSql(Database& db, const QString& tail)
{
    static const char owner = 0;  // one for each record type
    return db.schemaText(&owner, tail, [&] {
        const QString table = QString::fromLatin1(Record::tableName);
        const QSet<QString>& existing = db.existingColumns(table);
        QStringList quotedNames;
        for (const QString& name : Coding::columns<Record>()) {
            if (existing.contains(name))
                quotedNames << quoted(name);
        }
        // No columns at all: no such table, which SQLite then says.
        const QString columns =
            quotedNames.isEmpty() ? quotedColumns<Record>() : quotedNames.join(QLatin1String(", "));
        return QStringLiteral("SELECT %1 FROM %2 %3").arg(columns, quoted(table), tail).trimmed();
    });
}

template <class Record>
Record decodeRow(const Row& row)
{
    try {
        return Coding::fromRow<Record>(row);
    } catch (const DecodingError& error) {
        throw DatabaseError(20 /* SQLITE_MISMATCH */,
            QStringLiteral("could not read a %1 row: %2").arg(QString::fromLatin1(Record::tableName), error.description()));
    }
}

template <class Record>
QString insertSql()
{
    const QStringList names = Coding::columns<Record>();
    QStringList marks;
    for (qsizetype i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoted(QString::fromLatin1(Record::tableName)), quotedColumns<Record>(), marks.join(QLatin1String(", ")));
}

template <class Record>
QString upsertSql()
{
    QStringList assignments;
    const QString key = primaryKey<Record>();
    for (const QString& name : Coding::columns<Record>()) {
        if (name != key)
            assignments << QStringLiteral("%1 = excluded.%1").arg(quoted(name));
    }
    return insertSql<Record>() + QStringLiteral(" ON CONFLICT(%1) DO UPDATE SET %2").arg(quoted(key), assignments.join(QLatin1String(", ")));
}

template <class Record>
QString updateSql()
{
    QStringList assignments;
    const QString key = primaryKey<Record>();
    for (const QString& name : Coding::columns<Record>()) {
        if (name != key)
            assignments << QStringLiteral("%1 = ?").arg(quoted(name));
    }
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
        .arg(quoted(QString::fromLatin1(Record::tableName)), assignments.join(QLatin1String(", ")), quoted(key));
}

}  // namespace detail

// Inserts the record; fails when its primary key exists.
template <class Record>
void insert(Database& db, const Record& record)
{
    static const QString sql = detail::insertSql<Record>();
    db.execute(sql, Coding::rowValues(record));
}

// Inserts the record, or updates every column of the row with its primary
// key. The row is updated in place (not deleted and re-inserted), so its
// rowid, its dependants and its full-text entry stay.
template <class Record>
void save(Database& db, const Record& record)
{
    static const QString sql = detail::upsertSql<Record>();
    db.execute(sql, Coding::rowValues(record));
}

// Updates every column of the row with the record's primary key; false when
// there is no such row.
template <class Record>
bool update(Database& db, const Record& record)
{
    static const QString sql = detail::updateSql<Record>();
    static const QStringList names = Coding::columns<Record>();
    static const qsizetype keyIndex = names.indexOf(detail::primaryKey<Record>());
    Arguments values = Coding::rowValues(record);
    SqlValue key = values[size_t(keyIndex)];
    values.erase(values.begin() + keyIndex);
    values.push_back(std::move(key));
    db.execute(sql, values);
    return db.changes() > 0;
}

// The records of the table; `tail` follows FROM (WHERE, ORDER BY, LIMIT)
// with its values as arguments. A row that does not decode fails the read.
template <class Record>
std::vector<Record> fetchAll(Database& db, const QString& tail = {}, const Arguments& arguments = {})
{
    std::vector<Record> records;
    for (const Row& row : db.fetchAll(detail::selectSql<Record>(db, tail), arguments))
        records.push_back(detail::decodeRow<Record>(row));
    return records;
}

template <class Record>
std::optional<Record> fetchOne(Database& db, const QString& tail = {}, const Arguments& arguments = {})
{
    if (std::optional<Row> row = db.fetchOne(detail::selectSql<Record>(db, tail), arguments))
        return detail::decodeRow<Record>(*row);
    return std::nullopt;
}

template <class Record>
std::optional<Record> fetchByKey(Database& db, const SqlValue& key)
{
    static const QString tail = QStringLiteral("WHERE %1 = ?").arg(detail::quoted(detail::primaryKey<Record>()));
    return fetchOne<Record>(db, tail, {key});
}

// Deletes the row with the primary key; false when there was none.
template <class Record>
bool deleteByKey(Database& db, const SqlValue& key)
{
    static const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                   .arg(detail::quoted(QString::fromLatin1(Record::tableName)),
                                       detail::quoted(detail::primaryKey<Record>()));
    db.execute(sql, {key});
    return db.changes() > 0;
}

}  // namespace wendril::Records

// The coding and record functions of one record type, declared `extern` in
// its header and instantiated once in its source file: the long key lists of
// the most-used records are then compiled once for the whole program instead
// of in every file that reads or writes them.
#define WENDRIL_CODING_FUNCTIONS(qualifier, Record)                                         \
    qualifier template Record wendril::Coding::fromRow<Record>(const wendril::Row&);        \
    qualifier template Record wendril::Coding::fromJson<Record>(const QJsonObject&);        \
    qualifier template Record wendril::Coding::fromJson<Record>(const QJsonValue&);         \
    qualifier template QJsonObject wendril::Coding::toJson<Record>(const Record&);          \
    qualifier template QStringList wendril::Coding::columns<Record>();                      \
    qualifier template wendril::Arguments wendril::Coding::rowValues<Record>(const Record&)

#define WENDRIL_RECORD_FUNCTIONS(qualifier, Record)                                                              \
    WENDRIL_CODING_FUNCTIONS(qualifier, Record);                                                                 \
    qualifier template void wendril::Records::insert<Record>(wendril::Database&, const Record&);                 \
    qualifier template void wendril::Records::save<Record>(wendril::Database&, const Record&);                   \
    qualifier template bool wendril::Records::update<Record>(wendril::Database&, const Record&);                 \
    qualifier template std::vector<Record> wendril::Records::fetchAll<Record>(                                   \
        wendril::Database&, const QString&, const wendril::Arguments&);                                          \
    qualifier template std::optional<Record> wendril::Records::fetchOne<Record>(                                 \
        wendril::Database&, const QString&, const wendril::Arguments&);                                          \
    qualifier template std::optional<Record> wendril::Records::fetchByKey<Record>(                               \
        wendril::Database&, const wendril::SqlValue&);                                                           \
    qualifier template bool wendril::Records::deleteByKey<Record>(wendril::Database&, const wendril::SqlValue&)

// In a record's header, after the record: the functions are compiled elsewhere.
#define WENDRIL_EXTERN_RECORD_FUNCTIONS(Record) WENDRIL_RECORD_FUNCTIONS(extern, Record)
// In the record's source file: compiles them.
#define WENDRIL_INSTANTIATE_RECORD_FUNCTIONS(Record) WENDRIL_RECORD_FUNCTIONS(, Record)
