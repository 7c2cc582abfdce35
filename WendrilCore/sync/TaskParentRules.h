#pragma once

#include "models/Goal.h"
#include "models/WendrilTask.h"

#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

namespace wendril {

class Database;

// A task's home as its row holds it: a pillar ("Folder") or a project.
struct TaskParent {
    QString id;
    QString type;

    friend bool operator==(const TaskParent&, const TaskParent&) = default;
};

// The pillars and projects this device created that the backend has not
// seen yet.
struct PendingParentIds {
    QSet<QString> folders;
    QSet<QString> projects;

    friend bool operator==(const PendingParentIds&, const PendingParentIds&) = default;
};

// What the pushes ask about a row's home. The functions that take a
// database run inside their caller's transaction and throw its errors.
namespace TaskParentRules {

// Tasks quarantined while their home could not be created are offered to
// the push again once it exists on the backend.
void releaseHeldTasks(const QString& parentType, const QString& parentId, Database& db);
PendingParentIds pendingParentIds(Database& db);
// The task's home is a pillar or project the backend does not have yet.
bool taskWaitsForParent(const WendrilTask& task, const PendingParentIds& pending);
bool goalWaitsForFolder(const Goal& goal, const QSet<QString>& pendingFolderIds);
// The home a task push reply reports: in its "task" object, else at its top
// level; none unless both id and type are non-empty texts.
std::optional<TaskParent> responseTaskParent(const QJsonObject& reply);
// The reported home the local row takes: only one that differs from what
// was sent, and only while the user has not moved the task since.
std::optional<TaskParent> adoptedTaskParent(
    const std::optional<TaskParent>& server, const WendrilTask& sent, const WendrilTask& current);

}  // namespace TaskParentRules

}  // namespace wendril
