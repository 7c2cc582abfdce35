#include "sync/SyncEngine.h"

// The pillar and project pushes; not built yet, they send nothing.

namespace wendril {

QCoro::Task<std::optional<QString>> SyncEngine::pushFolders()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SyncEngine::pushProjects()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SyncEngine::pushProjectDeletes()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SyncEngine::pushFolderDeletes()
{
    co_return std::nullopt;
}

}  // namespace wendril
