#include "sync/SyncEngine.h"

// The push stages of record kinds whose push is not built yet: each sends
// nothing and reports no failure, so the push order stays whole around them.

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

QCoro::Task<std::optional<QString>> SyncEngine::pushFollowUps()
{
    co_return std::nullopt;
}

QCoro::Task<RecurrenceDrainResult> SyncEngine::pushRecurrenceOps(TaskPushContext, QDateTime)
{
    co_return RecurrenceDrainResult{};
}

QCoro::Task<std::optional<QString>> SyncEngine::pushTasksHeldForRepeats(
    QSet<QString>, RecurrenceDrainResult, TaskPushContext)
{
    co_return std::nullopt;
}

}  // namespace wendril
