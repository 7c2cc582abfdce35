#pragma once

#include "models/Folder.h"
#include "sync/FolderProjectPushRows.h"
#include "sync/PushStage.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace wendril {

class PushAccounting;

// The pillar and project push: creates and changes of pillars, then of
// projects, then the deletes of both, one request at a time and only to a
// backend known to have the pillar API. Pillars and projects keep the ids
// this device gave them, so a create never re-keys a row. A refusal for good
// is remembered by its attempt key, so the identical attempt is not sent
// again until its values change or the user retries stuck items; the
// creates held back go to the accounting's stuck list.
//
// Its four steps file their failures under different kinds (pillars or
// projects), so the push runs each as a stage of its own (`steps`).
class FolderProjectPushStage {
public:
    struct Hooks {
        // A project rename the provider refused, in the user's words.
        std::function<void(const QString& message)> renameRefused;
    };

    FolderProjectPushStage(SyncServices services, PushAccounting& accounting, Hooks hooks);
    ~FolderProjectPushStage();

    // Pillar creates and updates; project creates and updates; project
    // deletes; pillar deletes. Each never throws and returns the reason of
    // the last failure a later push may cure.
    QCoro::Task<std::optional<QString>> pushFolders(PushContext context);
    QCoro::Task<std::optional<QString>> pushProjects(PushContext context);
    QCoro::Task<std::optional<QString>> pushProjectDeletes(PushContext context);
    QCoro::Task<std::optional<QString>> pushFolderDeletes(PushContext context);
    // The four above as stages, in push order.
    const std::vector<std::unique_ptr<PushStage>>& steps() const { return steps_; }

    // A hold (a row that cannot go yet and is no failure) logged once per key.
    void logHoldOnce(const QString& key, const QString& message);
    // Forgets every refused attempt, so each goes once more.
    void forgetRefusals() { rejected_.clear(); }

    // The backend's copies of pillars and projects as the last complete
    // pillar pull (or a push reply) left them; the pull marks them stale
    // when it starts and renews them when its walk completes.
    void markServerCopiesStale();
    void renewServerCopies(QMap<QString, FolderServerCopy> folders, QMap<QString, ProjectServerCopy> projects);
    const QMap<QString, FolderServerCopy>& serverFolderCopies() const { return serverFolderCopies_; }
    const QMap<QString, ProjectServerCopy>& serverProjectCopies() const { return serverProjectCopies_; }
    const QSet<QString>& rejected() const { return rejected_; }
    const QSet<QString>& loggedHolds() const { return loggedHolds_; }

private:
    std::optional<QString> recordFailure(
        const std::exception_ptr& error, const QString& entity, const QString& action, const QString& rowKey);
    // Stamps a first create; false: do not send.
    bool markCreateSent(FolderProjectTable table, const QString& id);
    // The failure counts of the tasks under a pillar or project that has
    // just reached the backend go.
    void forgetTerminalFailures(const QString& parentType, const QString& parentId);
    QCoro::Task<std::optional<QString>> createFolder(Folder folder, QSet<QString>* blocked);
    QCoro::Task<std::optional<QString>> updateFolder(Folder folder);
    QCoro::Task<std::optional<QString>> createProject(
        Project project, ProjectPlacementFacts facts, QSet<QString>* blocked);
    QCoro::Task<std::optional<QString>> updateProject(Project project, ProjectPlacementFacts facts);
    QCoro::Task<std::optional<QString>> deleteProject(Project project);
    QCoro::Task<std::optional<QString>> deleteFolder(Folder folder);

    SyncServices services_;
    PushAccounting& accounting_;
    Hooks hooks_;
    std::vector<std::unique_ptr<PushStage>> steps_;
    QMap<QString, FolderServerCopy> serverFolderCopies_;
    QMap<QString, ProjectServerCopy> serverProjectCopies_;
    // Copies a failed pillar pull could not renew: another device may have
    // changed those records since, so they no longer excuse a field from
    // being sent.
    QSet<QString> staleServerCopies_;
    QSet<QString> rejected_;
    QSet<QString> loggedHolds_;
};

}  // namespace wendril
