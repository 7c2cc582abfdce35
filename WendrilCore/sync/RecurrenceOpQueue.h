#pragma once

#include "models/TaskSyncFields.h"
#include "models/WendrilTask.h"

#include <QMap>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

class Database;

// The queue of repeat-rule edits not yet on the backend (tables
// "recurrence_op" and "recurrence_op_task"). Every function runs inside its
// caller's transaction and throws the database's errors. A missing table
// counts as an empty queue.
namespace RecurrenceOpQueue {

// The queued operations as the task push sees them: each with the task
// fields that were already pending when it was queued.
struct Holds {
    struct Op {
        qint64 seq = 0;
        QString ruleId;
        std::optional<QString> taskId;
        QMap<QString, TaskSyncFields> before;

        friend bool operator==(const Op&, const Op&) = default;
    };

    std::vector<Op> ops;  // ascending seq

    const Op* op(qint64 seq) const;
    // The dirty fields of the task that may be pushed now: none (no
    // restriction) when no queued operation holds it; otherwise what the
    // first holding operation recorded (possibly nothing yet).
    std::optional<TaskSyncFields> allowed(const WendrilTask& task) const;

    friend bool operator==(const Holds&, const Holds&) = default;
};

Holds holds(Database& db);
// A created task moved onto the backend's id: its queued operations follow.
void rekeyTask(Database& db, const QString& from, const QString& to);

}  // namespace RecurrenceOpQueue

}  // namespace wendril
