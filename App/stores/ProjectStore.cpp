#include "stores/ProjectStore.h"

#include "coding/Records.h"
#include "database/BackendCapability.h"
#include "database/FolderQueries.h"

namespace wendril::stores {

ProjectStore::Snapshot ProjectStore::fetch(Database& db)
{
    Snapshot snapshot;
    snapshot.projects = FolderQueries::openProjectsInOrder(db);
    snapshot.backendSupportsDeletes = BackendCapabilities::isPresent(BackendCapability::FolderProjectAPI, db);
    return snapshot;
}

ProjectStore::ProjectStore(
    DatabaseManager& db, TaskActionHistory* undoHistory, const Clock& clock, Analytics* analytics, QObject* parent)
    : QObject(parent), db_(db), clock_(clock), undoHistory_(undoHistory), analytics_(analytics)
{
    startObservation();
}

void ProjectStore::startObservation()
{
    observation_ = observeFor<Snapshot, ProjectStore>(
        this, db_.dbWriter(), &ProjectStore::fetch,
        [](ProjectStore& store, const Snapshot& snapshot) { store.apply(snapshot); }, "ProjectStore observation error");
}

void ProjectStore::apply(const Snapshot& snapshot)
{
    publish(this, projects_, snapshot.projects, &ProjectStore::projectsChanged);
    if (policy_.backendSupportsDeletes != snapshot.backendSupportsDeletes)
        publish(this, policy_, FolderProjectEditPolicy::standard(snapshot.backendSupportsDeletes),
            &ProjectStore::policyChanged);
}

std::variant<QString, ProjectStore::WriteError> ProjectStore::create(
    const QString& name, const std::optional<QString>& folderId)
{
    const QDateTime now = clock_.now();
    auto result = writeOrError(db_.dbWriter(), "ProjectStore create error", WriteError::failed(),
        [&](Database& db) { return FolderProjectWrites::createProject(db, name, folderId, now).id; });
    if (auto error = folderProjectWriteError(result))
        return *error;
    if (analytics_) {
        analytics_->track(QStringLiteral("project_created"),
            {{QStringLiteral("folder_id"), folderId.value_or(QStringLiteral("unassigned"))}});
    }
    return std::get<QString>(result);
}

std::optional<ProjectStore::WriteError> ProjectStore::renameProject(const QString& id, const QString& name)
{
    return folderProjectWriteError(writeOrError(db_.dbWriter(), "ProjectStore rename error", WriteError::failed(),
        [&](Database& db) { return FolderProjectWrites::renameProject(db, id, name); }));
}

std::variant<bool, ProjectStore::WriteError> ProjectStore::move(const QString& id, const ProjectPlacement::Target& to)
{
    auto result = writeOrError(db_.dbWriter(), "ProjectStore move error", WriteError::failed(),
        [&](Database& db) { return FolderProjectWrites::moveProject(db, id, to); });
    if (auto error = folderProjectWriteError(result))
        return *error;
    const std::optional<ProjectPlacement::Move>& made = std::get<0>(result);
    if (made && undoHistory_)
        undoHistory_->recordProjectMove(*made);
    return made.has_value();
}

std::optional<ProjectStore::WriteError> ProjectStore::deleteProject(const QString& id)
{
    const QDateTime now = clock_.now();
    return folderProjectWriteError(writeOrError(db_.dbWriter(), "ProjectStore delete error", WriteError::failed(),
        [&](Database& db) {
            FolderProjectWrites::deleteProject(db, id, now);
            return true;
        }));
}

void ProjectStore::setGoal(const QString& id, const std::optional<QString>& goalId)
{
    const std::optional<QString> wanted = goalId && !goalId->isEmpty() ? goalId : std::nullopt;
    try {
        db_.dbWriter().write([&](Database& db) {
            std::optional<Project> project = Records::fetchByKey<Project>(db, id);
            if (!project || project->goalId == wanted)
                return;
            project->goalId = wanted;
            project->goalIdDirty = true;
            Records::update(db, *project);
        });
    } catch (...) {
        logStoreError("ProjectStore setGoal error", std::current_exception());
    }
}

}  // namespace wendril::stores
