/*
 * Sends pillars and projects created, changed or deleted on this device to the backend and settles
 * the local rows with its answers. The constructor lists the steps in the order pillar writes,
 * project writes, project deletes, pillar deletes; each step handles its rows one at a time and
 * returns the last failure reason, or none. A row first passes the checks that need no request,
 * then goes out, and the answer decides the local write. The steps share the server copies that
 * updates are compared with, the keys of attempts refused for good, and the holds already logged.
 */
#include "sync/FolderProjectPushStage.h"

#include "api/APIError.h"
#include "api/AwaitCall.h"
#include "api/Endpoints.h"
#include "database/DatabaseManager.h"
#include "diagnostics/BestEffort.h"
#include "diagnostics/Logging.h"
#include "platform/Clock.h"
#include "sync/ErrorDetails.h"
#include "sync/ErrorTracker.h"
#include "sync/FolderProjectPushRows.h"
#include "sync/FolderProjectPushRules.h"
#include "sync/PushAccounting.h"
#include "sync/PushFailure.h"
#include "sync/PushLedger.h"
#include "sync/SupportProbes.h"
#include "sync/SyncRows.h"

#include <functional>

namespace wendril {

namespace {

namespace Rules = FolderProjectPushRules;
namespace Rows = FolderProjectPushRows;

// Deletes a pillar or project on the backend; the backend no longer having
// it is as good as deleting it.
QCoro::Task<> deleteOnServer(WendrilAPI& api, Request<EmptyResponse> request, const QObject* guard)
{
    std::exception_ptr error;
    try {
        QCoro::Task<EmptyResponse> call = awaitCall(api, std::move(request), guard);
        co_await call;
    } catch (...) {
        error = std::current_exception();
    }
    // A not-found answer ends normally, so `deleteRow` goes on to remove the row locally. Other
    // errors are thrown on and stop it before that removal.
    if (error && !APIError::isNotFound(error))
        std::rethrow_exception(error);
}

// What a pillar delete and a project delete differ in; the step itself is
// `deleteRow`.
struct DeleteStep {
    FolderProjectTable table;
    QString id;
    // False skips the request altogether and leaves just the local removal.
    bool mayExistOnServer = false;
    Request<EmptyResponse> request;
    // The label `bestEffort` gets when the row is brought back after a protected refusal.
    const char* restoring;
    // Called only after a protected refusal, because the reason in its message comes from that
    // answer.
    Rules::Hold (*refusedHold)(const QString& id, const QString& reason);
    // Projects only: the backend does not yet know the project's owner.
    std::optional<Rules::Hold> staleOwnerHold;
};

// What the stage lends the step.
struct DeleteSupport {
    // Held by reference while the delete is suspended, so the services behind these members must
    // outlive it.
    WendrilAPI& api;
    DatabaseManager& db;
    const QObject* guard;
    std::function<void()> forgetServerCopy;
    std::function<void(const QString& key, const QString& message)> logHold;
    // Gives a reason to report, or none when the failure is final and its key has been remembered.
    std::function<std::optional<QString>(const std::exception_ptr& error)> recordFailure;
};

// One pillar or project delete: on the backend when its create may have
// left the device, then locally. A delete the backend refuses as protected
// brings the row back; any other failure is recorded as the kind's.
QCoro::Task<std::optional<QString>> deleteRow(DeleteStep step, DeleteSupport support)
{
    // The backend is asked first, so a failed request leaves the row here, still waiting for its
    // delete. Removing the row first would lose the local record that a delete is due.
    std::exception_ptr error;
    try {
        if (step.mayExistOnServer) {
            QCoro::Task<> remove = deleteOnServer(support.api, std::move(step.request), support.guard);
            co_await remove;
        }
        support.db.dbWriter().write([&](Database& db) {
            if (step.table == FolderProjectTable::Folder)
                SyncRows::removeLocalFolder(step.id, db);
            else
                SyncRows::removeLocalProject(step.id, db);
        });
        // Comes after the local write: if that throws, the server copy stays along with the row.
        support.forgetServerCopy();
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return std::nullopt;
    // The wait is logged but its key is not remembered, so the row stays deleted here and a later
    // push asks again.
    if (step.staleOwnerHold && Rules::isStaleOwnerRefusal(error)) {
        support.logHold(step.staleOwnerHold->key, step.staleOwnerHold->message);
        co_return std::nullopt;
    }
    // Repeating a protected delete gains nothing, so the row is restored instead of staying a
    // pending delete. None is returned, because there is nothing left to retry.
    if (Rules::isProtectedRefusal(error)) {
        const Rules::Hold hold = step.refusedHold(step.id, PushFailure::terminalReason(error));
        support.logHold(hold.key, hold.message);
        bestEffort(logSync, step.restoring, [&] {
            support.db.dbWriter().write([&](Database& db) { Rows::restoreDeleted(step.table, step.id, db); });
        });
        co_return std::nullopt;
    }
    co_return support.recordFailure(error);
}

using FolderServerCopies::wholeNumber;

// These two are the parent types `taskIdsUnder` is asked for; log lines and reports name the kind
// from `PushKinds` instead.
const QString folderType = QStringLiteral("Folder");
const QString projectType = QStringLiteral("Project");
const QString createAction = QStringLiteral("create");
const QString updateAction = QStringLiteral("update");
const QString deleteAction = QStringLiteral("delete");

// The percentage as the update endpoint takes it: absent leaves it, an empty
// value clears it.
std::optional<std::optional<double>> percentageArgument(const std::optional<std::optional<qint64>>& change)
{
    // Both levels survive the conversion: absent stays absent, an empty change gives a present
    // outer value with nothing inside, and 40 gives 40.0. Returning a bare `std::nullopt` for the
    // empty case would turn a clear into no change.
    if (!change)
        return std::nullopt;
    return *change ? std::optional<double>(double(**change)) : std::optional<double>();
}

// Built from the reply and not from what was sent, so the next comparison is with what the server
// reports. The numbers go through `wholeNumber`, as the local ones do in the push rules.
FolderServerCopy copyOf(const FolderPushResult& reply)
{
    return {reply.name, wholeNumber(reply.percentage), wholeNumber(reply.sortIndex)};
}

}  // namespace

// --- The stage ------------------------------------------------------------------------

FolderProjectPushStage::FolderProjectPushStage(SyncServices services, PushAccounting& accounting, Hooks hooks)
    : services_(services), accounting_(accounting), hooks_(std::move(hooks))
{
    using Step = QCoro::Task<std::optional<QString>> (FolderProjectPushStage::*)(PushContext);
    // The order carries the dependencies. Pillars come first, so that a project can name a pillar
    // created moments earlier; pillar deletes come last, after the deletes of projects that may
    // sit in them. A kind appears twice because its writes and its deletes are separate steps.
    const std::pair<const QString*, Step> steps[] = {
        {&PushKinds::folders, &FolderProjectPushStage::pushFolders},
        {&PushKinds::projects, &FolderProjectPushStage::pushProjects},
        {&PushKinds::projects, &FolderProjectPushStage::pushProjectDeletes},
        {&PushKinds::folders, &FolderProjectPushStage::pushFolderDeletes},
    };
    // Each step calls back through `this`, so the stage must stay alive and at the same address
    // for as long as a step can run.
    for (const auto& [kind, step] : steps)
        steps_.push_back(std::make_unique<PushStep>(*kind, [this, step](PushContext context) { return (this->*step)(context); }));
}

FolderProjectPushStage::~FolderProjectPushStage() = default;

// Replaces both maps whole, so a row missing from the new ones has no server copy to compare with.
// The stale marks belonged to the old copies and go with them.
void FolderProjectPushStage::renewServerCopies(
    QMap<QString, FolderServerCopy> folders, QMap<QString, ProjectServerCopy> projects)
{
    serverFolderCopies_ = std::move(folders);
    serverProjectCopies_ = std::move(projects);
    staleServerCopies_.clear();
}

// --- What the steps share ------------------------------------------------------

void FolderProjectPushStage::logHoldOnce(const QString& key, const QString& message)
{
    // The key decides, not the text, so a hold met again in every push is written to the log once.
    if (loggedHolds_.contains(key))
        return;
    loggedHolds_.insert(key);
    qCInfo(logSync, "%s", qUtf8Printable(message));
}

// Splits failures in two. One that may pass is returned as a reason and its key is not kept, so
// the same attempt can go out in the next push. A final one is reported to the tracker, its key
// goes into `rejected_`, and none is returned. The creates look the key up afterwards to learn
// which it was.
std::optional<QString> FolderProjectPushStage::recordFailure(
    const std::exception_ptr& error, const QString& entity, const QString& action, const QString& rowKey)
{
    qCCritical(logSync, "%s %s push failed (%s): %s", qUtf8Printable(entity), qUtf8Printable(action),
        qUtf8Printable(rowKey), qUtf8Printable(ErrorDetails::of(error).message));
    if (!PushFailure::isTerminal(error))
        return ErrorTracker::reason(error);
    rejected_.insert(rowKey);
    PushFailure::reportTerminal(services_.errorTracker, entity, action, PushFailure::reportedReason(error));
    return std::nullopt;
}

// The copies are marked, not dropped, because `updateFolder` still reads the name in a stale one.
// A single set serves pillar and project ids, and a mark goes away when a reply brings a new copy.
void FolderProjectPushStage::markServerCopiesStale()
{
    for (auto copy = serverFolderCopies_.keyBegin(); copy != serverFolderCopies_.keyEnd(); ++copy)
        staleServerCopies_.insert(*copy);
    for (auto copy = serverProjectCopies_.keyBegin(); copy != serverProjectCopies_.keyEnd(); ++copy)
        staleServerCopies_.insert(*copy);
}

bool FolderProjectPushStage::markCreateSent(FolderProjectTable table, const QString& id)
{
    // Stays false both when the row is no longer new and when the write fails; the caller then
    // sends nothing in either case.
    bool marked = false;
    bestEffort(logSync, "Marking a pillar or project create as sent",
        [&] {
        const QDateTime now = services_.clock.now();
        marked = services_.db.dbWriter().write([&](Database& db) { return Rows::markCreateSent(table, id, now, db); });
    });
    return marked;
}

void FolderProjectPushStage::forgetTerminalFailures(const QString& parentType, const QString& parentId)
{
    // Runs after an accepted create. The read is finished before the accounting is touched, and if
    // it fails the old task failures just stay.
    QStringList ids;
    if (!bestEffort(logSync, "Reading the tasks under a pillar or project", [&] {
            ids = services_.db.dbWriter().read([&](Database& db) { return Rows::taskIdsUnder(parentType, parentId, db); });
        }))
        return;
    for (const QString& id : std::as_const(ids))
        accounting_.clearRowTerminalFailures(id);
}

// --- Pillars ------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> FolderProjectPushStage::pushFolders(PushContext context)
{
    if (context.folderProjectAPISupport != FolderProjectAPISupport::Present)
        co_return std::nullopt;

    // Keeps the last reason and does not stop the loop: if the first of three pillars fails and
    // the others pass, all three were tried and the first one's reason is returned.
    std::optional<QString> failure;
    std::vector<Folder> created;
    bestEffort(logSync, "Reading the new pillars to push", [&] {
        created = services_.db.dbWriter().read([](Database& db) { return Rows::newFolders(db); });
    });
    QSet<QString> blocked;
    for (Folder& folder : created) {
        QCoro::Task<std::optional<QString>> create = createFolder(std::move(folder), &blocked);
        if (std::optional<QString> reason = co_await create)
            failure = std::move(reason);
    }
    // Handed over as a whole after the loop, even when empty, so a pillar that is no longer held
    // drops out.
    accounting_.setHeldCreates(FolderProjectTable::Folder, blocked);

    // Read after the creates, so an edit made while a create ran goes out in
    // this same push.
    std::vector<Folder> changed;
    bestEffort(logSync, "Reading the changed pillars to push", [&] {
        changed = services_.db.dbWriter().read([](Database& db) { return Rows::changedFolders(db); });
    });
    for (Folder& folder : changed) {
        QCoro::Task<std::optional<QString>> update = updateFolder(std::move(folder));
        if (std::optional<QString> reason = co_await update)
            failure = std::move(reason);
    }
    co_return failure;
}

// The folder is taken by value because it is the snapshot the settle compares with after the
// request. `blocked` points into the caller's frame, which stays alive because the caller awaits
// this task.
QCoro::Task<std::optional<QString>> FolderProjectPushStage::createFolder(Folder folder, QSet<QString>* blocked)
{
    const QString id = folder.id;
    if (!Rules::folderCanBeCreated(folder)) {
        const Rules::Hold hold = Rules::folderCreateInvalid(id);
        logHoldOnce(hold.key, hold.message);
        blocked->insert(id);
        accounting_.noteHeldReason(id, Rules::invalidNameReason);
        co_return std::nullopt;
    }
    const QString key = Rules::folderCreateKey(folder);
    // The reason was noted when the refusal came, so only the set needs the id again. The key
    // holds the id, name and percentage; changing the name or percentage lets the create go out
    // once more.
    if (rejected_.contains(key)) {
        blocked->insert(id);
        co_return std::nullopt;
    }
    // The stamp must be stored before the request leaves. When it can't be, or the row was deleted
    // meanwhile, the create is skipped and does not count as a failure.
    if (!markCreateSent(FolderProjectTable::Folder, id))
        co_return std::nullopt;

    std::exception_ptr error;
    try {
        QCoro::Task<DataWrapper<FolderPushResult>> call = awaitCall(services_.api, APIEndpoints::createFolder(folder), services_.guard);
        const FolderPushResult reply = (co_await call).data;
        // The copy is taken before the local write, so it matches the reply even if the settle
        // throws. Such a throw lands in the same catch as a failed request.
        serverFolderCopies_.insert(id, copyOf(reply));
        staleServerCopies_.remove(id);
        services_.db.dbWriter().write([&](Database& db) { Rows::settleFolderCreate(folder, reply, services_.clock.now(), db); });
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        forgetTerminalFailures(folderType, id);
        co_return std::nullopt;
    }
    // A 404 to a create is a refusal like any other: the pillar and what it
    // holds stay here, held, and show as stuck.
    std::optional<QString> reason = recordFailure(error, PushKinds::folders, createAction, key);
    // The key is there only after a final refusal. After a failure that may pass, the pillar is
    // not held and the next push tries it again.
    if (rejected_.contains(key)) {
        blocked->insert(id);
        accounting_.noteHeldReason(id, PushFailure::terminalReason(error));
    }
    co_return reason;
}

QCoro::Task<std::optional<QString>> FolderProjectPushStage::updateFolder(Folder folder)
{
    const QString id = folder.id;
    // Taken even when marked stale, because the name in it can still tell that this pillar is the
    // Inbox.
    const std::optional<FolderServerCopy> server =
        serverFolderCopies_.contains(id) ? std::optional(serverFolderCopies_.value(id)) : std::nullopt;

    // The Inbox is the same on every device: its local edits never go out.
    if (Folder::isReservedInboxName(folder.name) || (server && Folder::isReservedInboxName(server->name))) {
        bestEffort(logSync, "Clearing the Inbox pillar's local changes", [&] {
            services_.db.dbWriter().write([&](Database& db) { Rows::clearFolderChanges(id, db); });
        });
        co_return std::nullopt;
    }
    // A stale copy is passed as none, so dirty values are sent rather than left out for matching
    // something the server may have changed since.
    const FolderUpdateFields fields =
        Rules::folderPushFields(folder, staleServerCopies_.contains(id) ? std::nullopt : server);
    // Happens when an edit was undone: a percentage moved from 20 to 30 and back to 20 leaves the
    // row dirty with nothing different to send. Without the settle the row would be read as
    // changed again in the next push.
    if (fields.isEmpty()) {
        bestEffort(logSync, "Settling a pillar update with nothing to send", [&] {
            services_.db.dbWriter().write([&](Database& db) { Rows::settleFolderUpdate(folder, db); });
        });
        co_return std::nullopt;
    }
    // The key covers just the fields to be sent, so a further edit that alters them counts as a
    // new attempt.
    const QString key = Rules::folderUpdateKey(id, fields);
    if (rejected_.contains(key))
        co_return std::nullopt;

    std::exception_ptr error;
    try {
        QCoro::Task<DataWrapper<FolderPushResult>> call = awaitCall(
            services_.api, APIEndpoints::updateFolder(id, fields.name, percentageArgument(fields.percentage), fields.sortIndex), services_.guard);
        const FolderPushResult reply = (co_await call).data;
        serverFolderCopies_.insert(id, copyOf(reply));
        staleServerCopies_.remove(id);
        services_.db.dbWriter().write([&](Database& db) { Rows::settleFolderUpdate(folder, db); });
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return std::nullopt;
    // In contrast to a create, a 404 here means the pillar is gone from the backend, so the local
    // row is removed as well and nothing is reported.
    if (APIError::isNotFound(error)) {
        bestEffort(logSync, "Removing a pillar the backend no longer has", [&] {
            services_.db.dbWriter().write([&](Database& db) { SyncRows::removeLocalFolder(id, db); });
        });
        co_return std::nullopt;
    }
    if (Rules::isProtectedRefusal(error)) {
        // The edit stays on this device; the row is clean again for the pull.
        const Rules::Hold hold = Rules::folderUpdateRefused(id, PushFailure::terminalReason(error));
        logHoldOnce(hold.key, hold.message);
        bestEffort(logSync, "Clearing a refused pillar update", [&] {
            services_.db.dbWriter().write([&](Database& db) { Rows::clearFolderChanges(id, db); });
        });
        co_return std::nullopt;
    }
    co_return recordFailure(error, PushKinds::folders, updateAction, key);
}

// --- Projects -----------------------------------------------------------------------

QCoro::Task<std::optional<QString>> FolderProjectPushStage::pushProjects(PushContext context)
{
    if (context.folderProjectAPISupport != FolderProjectAPISupport::Present)
        co_return std::nullopt;
    ProjectPlacementFacts facts;
    // The facts are read once and serve every project of this push. Without them no project is
    // handled: with no Inbox known, each project lacking a pillar would be held for the wrong
    // reason.
    if (!bestEffort(logSync, "Reading where the projects to push belong",
            [&] { facts = services_.db.dbWriter().read([](Database& db) { return Rows::projectPlacementFacts(db); }); }))
        co_return std::nullopt;

    std::optional<QString> failure;
    std::vector<Project> created;
    bestEffort(logSync, "Reading the new projects to push", [&] {
        created = services_.db.dbWriter().read([](Database& db) { return Rows::newProjects(db); });
    });
    QSet<QString> blocked;
    for (Project& project : created) {
        QCoro::Task<std::optional<QString>> create = createProject(std::move(project), facts, &blocked);
        if (std::optional<QString> reason = co_await create)
            failure = std::move(reason);
    }
    accounting_.setHeldCreates(FolderProjectTable::Project, blocked);

    std::vector<Project> changed;
    bestEffort(logSync, "Reading the changed projects to push", [&] {
        changed = services_.db.dbWriter().read([](Database& db) { return Rows::changedProjects(db); });
    });
    for (Project& project : changed) {
        QCoro::Task<std::optional<QString>> update = updateProject(std::move(project), facts);
        if (std::optional<QString> reason = co_await update)
            failure = std::move(reason);
    }
    co_return failure;
}

QCoro::Task<std::optional<QString>> FolderProjectPushStage::createProject(
    Project project, ProjectPlacementFacts facts, QSet<QString>* blocked)
{
    const QString id = project.id;
    if (!Rules::projectCanBeCreated(project)) {
        const Rules::Hold hold = Rules::projectCreateInvalid(id);
        logHoldOnce(hold.key, hold.message);
        blocked->insert(id);
        accounting_.noteHeldReason(id, Rules::invalidNameReason);
        co_return std::nullopt;
    }
    // A project whose pillar is not on the backend yet follows it in a later
    // push; that is no hold.
    const std::optional<QString> placement =
        Rules::wirePlacement(project.folderId, facts.inboxFolderId, facts.pendingFolderIds);
    if (!placement) {
        // None has two causes. A project whose own pillar is pending leaves here and is not put in
        // `blocked`; a project without a pillar goes on and is held, because there is no Inbox to
        // take it.
        if (project.folderId && !project.folderId->isEmpty())
            co_return std::nullopt;
        const Rules::Hold hold = Rules::projectCreateNoInbox(id);
        logHoldOnce(hold.key, hold.message);
        blocked->insert(id);
        accounting_.noteHeldReason(id, Rules::noInboxReason);
        co_return std::nullopt;
    }
    // Keyed by the placement that goes on the wire, so a project refused in the Inbox gets a new
    // key once it moves to a pillar.
    const QString key = Rules::projectCreateKey(project, *placement);
    if (rejected_.contains(key)) {
        blocked->insert(id);
        co_return std::nullopt;
    }
    if (!markCreateSent(FolderProjectTable::Project, id))
        co_return std::nullopt;

    std::exception_ptr error;
    try {
        QCoro::Task<DataWrapper<ProjectPushResult>> call =
            awaitCall(services_.api, APIEndpoints::createProject(id, project.name, project.color, placement), services_.guard);
        const ProjectPushResult reply = (co_await call).data;
        serverProjectCopies_.insert(id, ProjectServerCopy{reply.name, reply.folderId});
        staleServerCopies_.remove(id);
        // A project without a pillar was sent under the Inbox id, so the settle is given that id
        // besides the reply.
        services_.db.dbWriter().write(
            [&](Database& db) { Rows::settleProjectCreate(project, reply, facts.inboxFolderId, services_.clock.now(), db); });
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        forgetTerminalFailures(projectType, id);
        co_return std::nullopt;
    }
    // As for pillars, a 404 to a create holds the project with its tasks.
    std::optional<QString> reason = recordFailure(error, PushKinds::projects, createAction, key);
    if (rejected_.contains(key)) {
        blocked->insert(id);
        accounting_.noteHeldReason(id, PushFailure::terminalReason(error));
    }
    co_return reason;
}

QCoro::Task<std::optional<QString>> FolderProjectPushStage::updateProject(Project project, ProjectPlacementFacts facts)
{
    const QString id = project.id;
    // Here a stale copy counts as no copy, so neither name nor placement can pass as already in
    // place on the server.
    const std::optional<ProjectServerCopy> server = serverProjectCopies_.contains(id) && !staleServerCopies_.contains(id)
        ? std::optional(serverProjectCopies_.value(id))
        : std::nullopt;

    // Name and placement are decided apart. Each is sent, settled without being sent, or left
    // alone; a value is never both sent and marked as settled beforehand.
    std::optional<QString> sentName;
    bool settlesName = false;
    if (project.nameDirty) {
        // A rename the provider does not take is dropped from the push.
        if (!Rules::projectRenameIsSent(project) || (server && server->name == project.name))
            settlesName = true;
        else
            sentName = project.name;
    }
    std::optional<QString> sentFolderId;
    bool settlesPlacement = false;
    if (project.placementDirty) {
        // With no target yet (its pillar still new, or no Inbox) the move waits.
        const std::optional<QString> target =
            Rules::wirePlacement(project.folderId, facts.inboxFolderId, facts.pendingFolderIds);
        // Both sides are wire ids, so a project without a pillar matches a server copy that names
        // the Inbox, and the move is settled without a request.
        if (target && server && server->folderId == target)
            settlesPlacement = true;
        else if (target)
            sentFolderId = target;
    }
    // Also reached when the only change is a move that has to wait. Then neither settle flag is
    // set, nothing is written, and the change stays marked for a later push.
    if (!sentName && !sentFolderId) {
        if (settlesName || settlesPlacement) {
            bestEffort(logSync, "Settling a project update with nothing to send", [&] {
                services_.db.dbWriter().write(
                    [&](Database& db) { Rows::settleProjectUpdate(project, settlesName, settlesPlacement, db); });
            });
        }
        co_return std::nullopt;
    }
    const QString key = Rules::projectUpdateKey(id, sentName, sentFolderId);
    if (rejected_.contains(key))
        co_return std::nullopt;

    std::exception_ptr error;
    try {
        QCoro::Task<DataWrapper<ProjectPushResult>> call =
            awaitCall(services_.api, APIEndpoints::updateProject(id, sentName, sentFolderId), services_.guard);
        const ProjectPushResult reply = (co_await call).data;
        serverProjectCopies_.insert(id, ProjectServerCopy{reply.name, reply.folderId});
        staleServerCopies_.remove(id);
        // One write settles what this request carried and what needed no sending. If a rename went
        // out while the move still waits for its pillar, the settle gets true for the name and
        // false for the placement, so the move stays marked.
        services_.db.dbWriter().write([&](Database& db) {
            Rows::settleProjectUpdate(project, settlesName || sentName.has_value(),
                settlesPlacement || sentFolderId.has_value(), db);
        });
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return std::nullopt;
    if (APIError::isNotFound(error)) {
        bestEffort(logSync, "Removing a project the backend no longer has", [&] {
            services_.db.dbWriter().write([&](Database& db) { SyncRows::removeLocalProject(id, db); });
        });
        co_return std::nullopt;
    }
    // Tested before `recordFailure`, which could keep the key and so block the retry this case
    // depends on.
    if (Rules::isStaleOwnerRefusal(error)) {
        // The same update goes again next push, until the backend catches up.
        const Rules::Hold hold = Rules::projectOwnerStale(id);
        logHoldOnce(hold.key, hold.message);
        co_return std::nullopt;
    }
    // Rename codes are looked for only when a name was sent; a refused move alone goes on to
    // `recordFailure`.
    if (sentName) {
        if (const std::optional<IntegrationRenameRefusal> refusal = Rules::renameRefusal(error)) {
            qCInfo(logSync, "Project %s rename refused by the provider: %s", qUtf8Printable(id),
                qUtf8Printable(Rules::rawValue(*refusal)));
            // Empty when there was no copy or only a stale one; the restore is then told that the
            // server's name is not known.
            const std::optional<QString> serverName = server ? std::optional(server->name) : std::nullopt;
            bestEffort(logSync, "Restoring the name of a refused project rename", [&] {
                services_.db.dbWriter().write(
                    [&](Database& db) { Rows::restoreRefusedProjectRename(project, serverName, db); });
            });
            // The hook may be unset, so it is tested before the call. It runs after the restore
            // attempt, and the refusal is neither remembered in `rejected_` nor returned as a
            // failure.
            if (hooks_.renameRefused)
                hooks_.renameRefused(Rules::renameRefusalMessage(*refusal, project.integrationType));
            co_return std::nullopt;
        }
    }
    co_return recordFailure(error, PushKinds::projects, updateAction, key);
}

// --- Deletes --------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> FolderProjectPushStage::pushProjectDeletes(PushContext context)
{
    if (context.folderProjectAPISupport != FolderProjectAPISupport::Present)
        co_return std::nullopt;
    std::vector<Project> pending;
    // If the read fails, the step ends without a reason and sends nothing; the deletes stay
    // pending.
    if (!bestEffort(logSync, "Reading the project deletes to push",
            [&] { pending = services_.db.dbWriter().read([](Database& db) { return Rows::pendingProjectDeletes(db); }); }))
        co_return std::nullopt;
    std::optional<QString> failure;
    for (Project& project : pending) {
        QCoro::Task<std::optional<QString>> remove = deleteProject(std::move(project));
        if (std::optional<QString> reason = co_await remove)
            failure = std::move(reason);
    }
    co_return failure;
}

QCoro::Task<std::optional<QString>> FolderProjectPushStage::deleteProject(Project project)
{
    const QString id = project.id;
    const QString key = Rules::projectDeleteKey(id);
    // The key has just the id in it, so after a final failure no edit of the row can make a new
    // attempt out of the same delete.
    if (rejected_.contains(key))
        co_return std::nullopt;
    // A project whose create never left the device is only removed here.
    DeleteStep step{FolderProjectTable::Project, id, project.mayExistOnServer(), APIEndpoints::deleteProject(id),
        "Restoring a project whose delete was refused", &Rules::projectDeleteRefused,
        Rules::projectOwnerStaleDelete(id)};
    // The callbacks run after `deleteRow` may have suspended, so they copy the id and the key.
    // `this` is a plain pointer: the stage must outlive the task.
    DeleteSupport support{services_.api, services_.db, services_.guard, [this, id] { serverProjectCopies_.remove(id); },
        [this](const QString& holdKey, const QString& message) { logHoldOnce(holdKey, message); },
        [this, key](const std::exception_ptr& error) {
            return recordFailure(error, PushKinds::projects, deleteAction, key);
        }};
    QCoro::Task<std::optional<QString>> remove = deleteRow(std::move(step), std::move(support));
    co_return co_await remove;
}

QCoro::Task<std::optional<QString>> FolderProjectPushStage::pushFolderDeletes(PushContext context)
{
    if (context.folderProjectAPISupport != FolderProjectAPISupport::Present)
        co_return std::nullopt;
    std::vector<Folder> pending;
    if (!bestEffort(logSync, "Reading the pillar deletes to push",
            [&] { pending = services_.db.dbWriter().read([](Database& db) { return Rows::pendingFolderDeletes(db); }); }))
        co_return std::nullopt;
    std::optional<QString> failure;
    // A refused or failed delete does not keep the ones after it from being tried, and the last
    // reason wins as in the other steps.
    for (Folder& folder : pending) {
        QCoro::Task<std::optional<QString>> remove = deleteFolder(std::move(folder));
        if (std::optional<QString> reason = co_await remove)
            failure = std::move(reason);
    }
    co_return failure;
}

QCoro::Task<std::optional<QString>> FolderProjectPushStage::deleteFolder(Folder folder)
{
    const QString id = folder.id;
    const QString key = Rules::folderDeleteKey(id);
    if (rejected_.contains(key))
        co_return std::nullopt;
    // A pillar gets no stale-owner hold, so `deleteRow` skips that test and the answer goes
    // through the protected check and then `recordFailure`.
    DeleteStep step{FolderProjectTable::Folder, id, folder.mayExistOnServer(), APIEndpoints::deleteFolder(id),
        "Restoring a pillar whose delete was refused", &Rules::folderDeleteRefused, std::nullopt};
    DeleteSupport support{services_.api, services_.db, services_.guard, [this, id] { serverFolderCopies_.remove(id); },
        [this](const QString& holdKey, const QString& message) { logHoldOnce(holdKey, message); },
        [this, key](const std::exception_ptr& error) {
            return recordFailure(error, PushKinds::folders, deleteAction, key);
        }};
    // Both structs are moved into the parameters of `deleteRow`, which keeps them in its own frame
    // until the delete is finished.
    QCoro::Task<std::optional<QString>> remove = deleteRow(std::move(step), std::move(support));
    co_return co_await remove;
}

}  // namespace wendril
