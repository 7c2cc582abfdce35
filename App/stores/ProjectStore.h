#pragma once

// The views' projects: every live project that is neither completed nor
// archived, in the user's order, and the edit rules of the moment, kept live
// by one observation; and the project changes the sidebar makes. A move is
// recorded for undo; a creation is counted as a usage event. Main thread;
// one store for the signed-in life of the application.

#include "stores/FolderStore.h"
#include "stores/StoreSupport.h"

#include "database/DatabaseManager.h"
#include "models/FolderProjectEditPolicy.h"
#include "models/Project.h"
#include "models/ProjectPlacement.h"
#include "platform/Clock.h"
#include "services/Analytics.h"
#include "writes/FolderProjectWrites.h"
#include "writes/TaskActionHistory.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace wendril::stores {

class ProjectStore : public QObject {
    Q_OBJECT

public:
    using WriteError = FolderProjectWrites::WriteError;

    struct Snapshot {
        std::vector<Project> projects;
        bool backendSupportsDeletes = false;

        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    // The live open projects by `sort_index`, and whether the backend takes
    // pillar and project deletions.
    static Snapshot fetch(Database& db);

    // Without a history no move is recorded for undo; without analytics no
    // usage event is sent. Starts observing at once.
    ProjectStore(DatabaseManager& db, TaskActionHistory* undoHistory, const Clock& clock,
        Analytics* analytics = nullptr, QObject* parent = nullptr);

    const std::vector<Project>& projects() const { return projects_; }
    const FolderProjectEditPolicy& policy() const { return policy_; }
    TaskActionHistory* undoHistory() const { return undoHistory_; }

    // The new project's id; an absent pillar makes a project of no pillar.
    std::variant<QString, WriteError> create(const QString& name, const std::optional<QString>& folderId);
    std::optional<WriteError> renameProject(const QString& id, const QString& name);
    // True when the project moved, false when it already stood there.
    std::variant<bool, WriteError> move(const QString& id, const ProjectPlacement::Target& to);
    std::optional<WriteError> deleteProject(const QString& id);
    // Links the project to the goal (none or empty unlinks). Reports nothing:
    // a missing project is left alone, a failure is only logged.
    void setGoal(const QString& id, const std::optional<QString>& goalId);

Q_SIGNALS:
    void projectsChanged();
    void policyChanged();

private:
    void startObservation();
    void apply(const Snapshot& snapshot);

    DatabaseManager& db_;
    const Clock& clock_;
    TaskActionHistory* undoHistory_;
    QPointer<Analytics> analytics_;
    std::vector<Project> projects_;
    FolderProjectEditPolicy policy_ = FolderProjectEditPolicy::standard(false);
    std::optional<Observation> observation_;
};

}  // namespace wendril::stores
