#pragma once

#include "platform/AppEnvironment.h"
#include "platform/Calendar.h"
#include "sql/DatabaseWriter.h"
#include "sql/Migrator.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace wendril {

// Owns the planner's one database: opens the file (or a private in-memory
// database), brings it to the current schema and keeps the connection that
// every store, engine and write uses. A manager is either fully migrated or
// not made at all.
class DatabaseManager {
public:
    // Opens and migrates. When the goals-model migration is new to this
    // database and a day is given, records that day as the day the goals
    // model began. Throws DatabaseError.
    DatabaseManager(const std::optional<QString>& path, const std::optional<QString>& goalsModelMigrationDay);

    // The application's opening: a file records the active day of `now` in
    // `calendar` as the goals-model day; an in-memory database records none.
    static std::unique_ptr<DatabaseManager> open(
        const std::optional<QString>& path, const QDateTime& now, const Calendar& calendar);

    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

    DatabaseWriter& dbWriter() const { return *writer_; }
    // Whether the file refuses every write: opened for reading only (a
    // read-only or immutable file). Asked with a write that changes nothing;
    // a lock held by another program does not count.
    bool refusesWrites() const;

    // The application's database file in the user's data folder, in a folder
    // per environment ("WendrilApp", "WendrilApp-staging", "WendrilApp-dev"),
    // which this creates (owner-only) when missing.
    static QString defaultPath(AppEnvironment environment = AppEnvironments::current());

    // Whether the file at `path` is the planner's: it holds the task table and
    // records the first migration. Reads the file without changing a byte of
    // it, so a program that must not migrate can refuse another program's
    // database (or an empty file) before switching it to write-ahead logging.
    // False for a file SQLite cannot read.
    static bool holdsPlannerTables(const QString& path);

    // The migrator with every migration, in order.
    static Migrator buildMigrator();

    static constexpr const char* goalsModelMigration = "v15_goals_model";

private:
    std::unique_ptr<DatabaseWriter> writer_;
};

}  // namespace wendril
