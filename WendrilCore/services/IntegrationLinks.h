#pragma once

// The link that opens an imported task in the outside application it came
// from (the detail panel's source link, the context menu's open command).

#include "models/WendrilTask.h"
#include "viewlogic/IntegrationTaskURL.h"

#include <QUrl>

#include <optional>

namespace wendril {

class DatabaseWriter;

namespace IntegrationLinks {

// Only TickTick links need the parent project's outside id, and only when
// the task's own data names no project: then it is read from the database.
std::optional<QUrl> taskURL(const WendrilTask& task, DatabaseWriter& db,
    const IntegrationTaskURL::Hosts& hosts = IntegrationTaskURL::Hosts());

}  // namespace IntegrationLinks

}  // namespace wendril
