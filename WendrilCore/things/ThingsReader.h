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

// Reads Things 3's own SQLite database, read-only, leniently: optional
// columns are discovered per read, values of an unexpected type fall back to
// defaults, and rows without a readable uuid are skipped and counted.
class ThingsReader : public ThingsBridgeReader {
public:
    // A database error: opening or reading failed. The text is SQLite's.
    class DatabaseError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    // A snapshot was asked for while no connection is open.
    class NotOpened : public std::runtime_error {
    public:
        NotOpened() : std::runtime_error("The Things database is not open.") {}
    };

    explicit ThingsReader(QString dbPath);
    ~ThingsReader() override;
    ThingsReader(const ThingsReader&) = delete;
    ThingsReader& operator=(const ThingsReader&) = delete;

    const QString& dbPath() const { return dbPath_; }
    bool isOpen() const { return db_ != nullptr; }

    // Opens the file read-only; throws DatabaseError (missing file, no
    // permission, not a database) and keeps any earlier connection then.
    void open();
    void close();

    // Throws NotOpened, or DatabaseError for a failed read.
    ThingsSnapshot snapshot() override;
    // Two empty lists when closed or when the read fails.
    ThingsUuids allUuids() override;

private:
    struct Columns;
    std::vector<ThingsTask> fetchTasks(int type, const QString& filter, const QString& extraColumns, int& skipped);

    QString dbPath_;
    sqlite3* db_ = nullptr;
};

}  // namespace wendril
