#pragma once

#include "sql/Database.h"

namespace wendril::FolderProjectMigration {

// Prepares the pillars and projects of an older database for upload: adds
// their upload columns and the backend capability table, brings UUID ids to
// the backend's lowercase form together with every reference to them, marks
// every pillar and project whose id the backend could not have made as new,
// clears the projects' dirty flags and cuts links to pillars and projects
// that do not exist. Runs inside its migration's transaction, with foreign
// keys checked only when the migration ends; throws the first SQL error (a
// lowercase id that another row already has fails on the primary key).
void migrate(Database& db);

}  // namespace wendril::FolderProjectMigration
