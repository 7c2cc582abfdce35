#include "sync/SyncEngine.h"

// The repeat-rule queue's push; not built yet: nothing is drained and no
// task is held back.

namespace wendril {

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
