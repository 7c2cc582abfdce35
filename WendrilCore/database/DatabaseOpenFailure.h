#pragma once

#include "sql/DatabaseError.h"

#include <exception>

namespace wendril {

// A planner database that records a migration this build does not know: a
// newer version of the program made or last opened it.
class NewerDatabaseError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// A folder stands where the planner's database file should be: SQLite would
// only say it cannot open the path.
class FolderInPlaceError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// Why the planner's database could not be opened, as the person using the
// program is told: SQLite's own words are for the log. `Unreachable` is every
// cause without a sentence of its own (a folder that cannot be written, a
// missing one that cannot be made).
enum class DatabaseOpenFailure { Unreachable, Damaged, FromANewerVersion, FolderInPlace, DiskFull };

DatabaseOpenFailure databaseOpenFailureOf(const std::exception& error);

}  // namespace wendril
