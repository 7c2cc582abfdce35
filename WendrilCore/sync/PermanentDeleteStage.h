#pragma once

#include "api/BackendRPCClient.h"
#include "sync/PermanentDelete.h"
#include "sync/PushStage.h"

#include <QJsonObject>
#include <QStringList>

#include <functional>

namespace wendril {

// Deletes trashed tasks for good: a task the backend never saw locally at
// once, any other on the backend first (a batch of calls side by side) and
// locally after it confirmed. Runs on the user's request, outside the
// cycle.
class PermanentDeleteStage final {
public:
    // How a reply of "delete_task" without "success" is noted (the task
    // push logs such replies once per task).
    using NoteReply = std::function<void(const QString& tool, const QString& taskId, const QJsonObject& reply)>;

    static constexpr int batchSize = 8;

    PermanentDeleteStage(SyncServices services, TaskRemoteWriting& tools, NoteReply noteReply);

    // `onProgress` gets the number of outcomes so far after each batch.
    // Never throws.
    QCoro::Task<PermanentDelete::BatchResult> run(QStringList ids, std::function<void(int done)> onProgress = {});

private:
    SyncServices services_;
    TaskRemoteWriting& tools_;
    NoteReply noteReply_;
};

}  // namespace wendril
