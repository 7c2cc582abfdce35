#pragma once

#include "sql/Migrator.h"

namespace wendril::Migrations {

// Registers the database's migrations, in their fixed order, on the migrator.
void registerAll(Migrator& migrator);

}  // namespace wendril::Migrations
