#pragma once

#include "sql/Database.h"

namespace wendril::UnsyncedTasks {

// The task rows whose local change still waits to be pushed (every task,
// trashed ones included); signing out warns with this number. Throws the
// database's errors.
qint64 count(Database& db);

}  // namespace wendril::UnsyncedTasks
