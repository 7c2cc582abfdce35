#pragma once

// What commits changed, down to the rows while there are few enough of
// them, for an observation's fetch that reads again only what a change can
// have moved (see DatabaseWriter::observe).

#include <QSet>
#include <QString>

#include <cstddef>
#include <vector>

namespace wendril {

class Database;

// A row a write changed, as SQLite's update hook tells it.
struct ChangedRow {
    enum class Kind { Inserted, Updated, Deleted };
    QString table;
    Kind kind;
    qint64 rowid;
    friend bool operator==(const ChangedRow&, const ChangedRow&) = default;
};

// The tables one or more commits changed and, while there are few enough of
// them, the rows. A row deleted to make room for a REPLACE is not among the
// rows (SQLite does not report it): a reader that follows rows looks again
// at the rows it holds instead of trusting a missing delete. Rows of the
// tables a full-text index keeps itself in are not among them either (their
// full-text table is among the tables).
struct DatabaseChanges {
    static constexpr std::size_t rowLimit = 64;

    QSet<QString> tables;
    std::vector<ChangedRow> rows;
    // Whether `tables` and `rows` are all that changed: false past
    // `rowLimit` rows and for changes that came from elsewhere.
    bool complete = true;

    // Everything unknown: nothing may be taken as unchanged.
    static DatabaseChanges unknown() { return DatabaseChanges{{}, {}, false}; }
    // Adds the changes of a later commit.
    void add(const DatabaseChanges& later);

    // Inside an observation's fetch, on its thread: everything committed
    // through the observed writer since that observation's previous fetch
    // began. Unknown at its first fetch, after another connection's commit,
    // after a failed fetch, and outside a fetch.
    static const DatabaseChanges& sinceLastFetch();
};

namespace DatabaseChangeTracking {

// The rows the connection changed since the last take, with the tables of
// `Database::takeChangedTables` taken at the same moment. Called by the
// writer after a write, on the writing thread.
DatabaseChanges take(Database& db);

}  // namespace DatabaseChangeTracking

}  // namespace wendril
