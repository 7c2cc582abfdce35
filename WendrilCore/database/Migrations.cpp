#include "database/Migrations.h"

namespace wendril::Migrations {

void registerAll(Migrator&)
{
}

}  // namespace wendril::Migrations
