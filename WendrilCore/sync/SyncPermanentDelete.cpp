/*
 * Both coroutines finish without suspending or using their arguments: one returns a default
 * BatchResult, the other the deleted() outcome.
 */
#include "sync/SyncEngine.h"

namespace wendril {

// TODO(skeleton)
QCoro::Task<PermanentDelete::BatchResult> SyncEngine::permanentlyDeleteTasks(QStringList, std::function<void(int)>)
{
    co_return PermanentDelete::BatchResult{};
}

QCoro::Task<PermanentDelete::Outcome> SyncEngine::permanentlyDeleteTask(QString)
{
    co_return PermanentDelete::Outcome::deleted();
}

}  // namespace wendril
