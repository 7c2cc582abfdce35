#pragma once

#include "sync/SyncState.h"
#include "sync/TaskParentRules.h"

#include <QSet>
#include <QString>

#include <optional>

namespace wendril {

// What one push reads once before its task step, so that tasks pushed after
// the repeat-rule drain go out under the same rules as the task step.
struct TaskPushContext {
    GoalModelSupport support = GoalModelSupport::Unknown;
    // Local goals the backend has not seen yet.
    QSet<QString> unsyncedGoalIds;
    PendingParentIds pendingParents;
    // Tasks this push handed to the parent repair.
    QSet<QString> parentRepairIds;
};

// One drain of the repeat-rule queue, handed on to the push of the tasks it
// held back.
struct RecurrenceDrainResult {
    // What stopped the drain, else its last passing failure.
    std::optional<QString> failureReason;
    QSet<QString> touchedTaskIds;
};

}  // namespace wendril
