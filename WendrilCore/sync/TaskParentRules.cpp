#include "sync/TaskParentRules.h"

#include "sql/Database.h"

namespace wendril::TaskParentRules {

// TODO(skeleton)
void releaseHeldTasks(const QString&, const QString&, Database&) {}
PendingParentIds pendingParentIds(Database&) { return {}; }
bool taskWaitsForParent(const WendrilTask&, const PendingParentIds&) { return false; }
bool goalWaitsForFolder(const Goal&, const QSet<QString>&) { return false; }
std::optional<TaskParent> responseTaskParent(const QJsonObject&) { return std::nullopt; }
std::optional<TaskParent> adoptedTaskParent(const std::optional<TaskParent>&, const WendrilTask&, const WendrilTask&)
{
    return std::nullopt;
}

}  // namespace wendril::TaskParentRules
