#pragma once

#include "things/ThingsBridgeInterfaces.h"
#include "things/ThingsModel.h"

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace wendril {

// How much one snapshot may read before it gives up: the file is someone
// else's, and a view or a damaged file could otherwise keep a read going
// for ever.
struct ThingsReadLimits {
    qint64 steps = 100'000'000;  // SQLite's virtual machine instructions; Things' own file needs a few per row
    qint64 rows = 1'000'000;
};

// Reads Things 3's own SQLite database, read-only, leniently: optional
// columns are discovered per read, values of an unexpected type fall back to
// defaults, and rows without a readable uuid are skipped and counted. Only
// real tables are read, within the limits.
class ThingsReader : public ThingsBridgeReader {
public:
    // A database error: opening or reading failed. The text is SQLite's, or a
    // sentence of ours for a file that is not shaped like Things' own or
    // that reads past the limits.
    class DatabaseError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    // A snapshot was asked for while no connection is open.
    class NotOpened : public std::runtime_error {
    public:
        NotOpened() : std::runtime_error("The Things database is not open.") {}
    };

    explicit ThingsReader(QString dbPath, ThingsReadLimits limits = {});
    ~ThingsReader() override;
    ThingsReader(const ThingsReader&) = delete;
    ThingsReader& operator=(const ThingsReader&) = delete;

    const QString& dbPath() const { return dbPath_; }
    bool isOpen() const { return db_ != nullptr; }

    // Opens the file read-only; throws DatabaseError (missing file, no
    // permission, not a database) and keeps any earlier connection then.
    void open();
    void close();

    // Throws NotOpened, or DatabaseError for a failed read, for a TMTask or
    // TMArea that is not a table, and past the limits.
    ThingsSnapshot snapshot() override;
    // Two empty lists when closed or when the read fails.
    ThingsUuids allUuids() override;

private:
    struct Columns;
    std::vector<ThingsTask> fetchTasks(int type, const QString& filter, const QString& extraColumns, int& skipped);
    ThingsSnapshot readSnapshot();
    void countRow();
    static int onProgress(void* reader);

    QString dbPath_;
    ThingsReadLimits limits_;
    sqlite3* db_ = nullptr;
    qint64 stepsLeft_ = 0;
    qint64 rowsLeft_ = 0;
};

}  // namespace wendril
