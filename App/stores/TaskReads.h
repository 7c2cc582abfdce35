#pragma once

// What the application reads of single tasks outside an observation: one
// task, whether it is waited on, and which ids of a drag payload name tasks.
// A failed read answers the safe value each function names. Main thread.

#include "models/WendrilTask.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace wendril {
class DatabaseManager;
}

namespace wendril::stores {

class TaskReads {
public:
    explicit TaskReads(DatabaseManager& db) : db_(db) {}

    // None when missing or unreadable.
    std::optional<WendrilTask> fetchTask(const QString& id) const;
    // Whether the task has an open follow-up; a failed read counts as yes.
    bool isWaiting(const QString& id) const;
    // The ids of a drag payload that name tasks; none when unreadable.
    QStringList droppedTaskIds(const QStringList& payload) const;

private:
    DatabaseManager& db_;
};

}  // namespace wendril::stores
