#pragma once

#include "sql/Row.h"
#include "sql/SqlValue.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace wendril {

class Database;

// A prepared statement. Values always enter through bound arguments. The
// statement remembers the tables it reads, which live observations use to
// know when to fetch again.
class Statement {
public:
    Statement(Database& database, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    const QString& sql() const { return sql_; }
    const QSet<QString>& readTables() const { return readTables_; }

    // Resets the statement and binds the arguments, one per parameter.
    void bind(const Arguments& arguments);
    // Advances; true while there is a row.
    bool step();
    void reset();

    int columnCount() const;
    SqlValue column(int index) const;
    Row row() const;

    // Runs to completion, discarding rows.
    void run(const Arguments& arguments = {});

private:
    Database& database_;
    sqlite3_stmt* handle_ = nullptr;
    QString sql_;
    QSet<QString> readTables_;
    mutable std::shared_ptr<const QStringList> columnNames_;
    // The UTF-8 of the bound texts, which SQLite reads in place until the
    // next bind instead of copying each.
    std::vector<QByteArray> boundTexts_;
};

}  // namespace wendril
