#pragma once

#include <QString>

#include <optional>

namespace wendril {

// What the backend is known to support, learnt by the pulls and read by the
// pushes. Each engine starts with every one unknown.
enum class GoalModelSupport { Unknown, Absent, Present };
enum class FolderProjectAPISupport { Unknown, Absent, Present };
enum class FollowUpAPISupport { Unknown, Absent, Present };

// The server's last known values of one pillar.
struct FolderServerCopy {
    QString name;
    std::optional<qint64> percentage;
    std::optional<qint64> sortIndex;

    friend bool operator==(const FolderServerCopy&, const FolderServerCopy&) = default;
};

// The server's last known values of one project.
struct ProjectServerCopy {
    QString name;
    std::optional<QString> folderId;

    friend bool operator==(const ProjectServerCopy&, const ProjectServerCopy&) = default;
};

// One row that cannot reach the backend on its own, as the stuck-items list
// shows it.
struct StuckSyncItem {
    enum class Kind { Task, Project, Folder };

    QString id;
    Kind kind = Kind::Task;
    QString title;
    QString reason;
    std::optional<QString> code;
    bool neverSynced = false;
    qint64 childTaskCount = 0;

    friend bool operator==(const StuckSyncItem&, const StuckSyncItem&) = default;
};

}  // namespace wendril
