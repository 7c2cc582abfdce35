#include "sync/SyncEngine.h"

// The goal, project goal-link and goal review pushes; not built yet, they
// send nothing.

namespace wendril {

QCoro::Task<std::optional<QString>> SyncEngine::pushGoals()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SyncEngine::pushProjectGoalLinks()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SyncEngine::pushGoalReviews()
{
    co_return std::nullopt;
}

}  // namespace wendril
