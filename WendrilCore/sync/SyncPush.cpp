#include "sync/SyncEngine.h"

namespace wendril {

// TODO(skeleton)
QCoro::Task<> SyncEngine::pushDirty()
{
    co_return;
}

QCoro::Task<> SyncEngine::repairParentFromServer(QString)
{
    co_return;
}

QCoro::Task<> SyncEngine::pushTaskUpdate(WendrilTask, std::optional<TaskSyncFields>, GoalModelSupport, QSet<QString>)
{
    co_return;
}

QCoro::Task<std::optional<QString>> SyncEngine::pushTaskUpdateIsolated(
    WendrilTask, std::optional<TaskSyncFields>, GoalModelSupport, QSet<QString>)
{
    co_return std::nullopt;
}

QCoro::Task<> SyncEngine::pushTask(
    WendrilTask, const TaskPushContext&, const RecurrenceOpQueue::Holds&, QSet<QString>&, PushLedger&)
{
    co_return;
}

QCoro::Task<> SyncEngine::createTask(WendrilTask, const TaskPushContext&, PushLedger&)
{
    co_return;
}

QJsonObject SyncEngine::taskUpdateParams(const WendrilTask&, TaskSyncFields)
{
    return {};
}

QJsonValue SyncEngine::isoString(const std::optional<QDateTime>&)
{
    return QJsonValue::Null;
}

}  // namespace wendril
