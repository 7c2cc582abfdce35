#pragma once

#include "platform/AppEnvironment.h"
#include "platform/Calendar.h"
#include "sql/DatabaseWriter.h"
#include "sql/Migrator.h"

#include <QDateTime>
#include <QString>

#include <future>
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
    //
    // An existing file is checked for damage first, unless `check` is
    // `Beside` and the file's schema is current (opening it writes nothing):
    // then the check runs on a thread and a connection of its own while the
    // first reads run, every write waits for it, and `awaitFileCheck` says
    // how it went.
    enum class FileCheck { BeforeOpening, Beside };
    DatabaseManager(const std::optional<QString>& path, const std::optional<QString>& goalsModelMigrationDay,
        FileCheck check = FileCheck::BeforeOpening);

    // The application's opening: a file records the active day of `now` in
    // `calendar` as the goals-model day; an in-memory database records none.
    static std::unique_ptr<DatabaseManager> open(const std::optional<QString>& path, const QDateTime& now,
        const Calendar& calendar, FileCheck check = FileCheck::BeforeOpening);

    // Waits for the check of the file opened beside it, if there is one;
    // throws the DatabaseError of a damaged file, as opening it would have.
    // Returns at once once it has passed, or for a file checked at opening.
    void awaitFileCheck() const;
    // Whether the file was opened with its check beside the opening.
    bool checksBeside() const { return fileCheck_.valid(); }
    // Checks the file on a read-only connection of its own: every page of a
    // small file, as much of a large one as the time allows. Throws the
    // DatabaseError of a damaged file (as opening it would have) or of one
    // that cannot be read. Safe on any thread.
    static void checkForDamage(const QString& path);

    // Waits for a check still running: its connection is closed before the
    // file is handed on.
    ~DatabaseManager();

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
    std::shared_future<void> fileCheck_;
};

}  // namespace wendril
