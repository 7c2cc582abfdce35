#pragma once

#include "models/WendrilTask.h"

#include <QStringList>

namespace wendril {

class Database;

// The save half of every local task write. The write reads the row, changes
// a copy, marks the copy with `WendrilTask::markEdited(row, db)` and then
// saves here only the columns whose stored values differ from the row as
// read. Naming only those columns is what keeps a database that predates
// "dirty_fields" writable: on such a database `markEdited` leaves the bits as
// read, so that column never appears in the UPDATE.
namespace TaskDirtyMarking {

// The columns whose row values differ between the two versions, in key-list
// order; never "id".
QStringList changedColumns(const WendrilTask& before, const WendrilTask& after);

// One UPDATE of the changed columns of the row with `before`'s id; nothing is
// run, and false returned, when no column differs. Database errors pass
// through.
bool saveChangedColumns(Database& db, const WendrilTask& before, const WendrilTask& after);

}  // namespace TaskDirtyMarking

}  // namespace wendril
