/*
 * Keeps count of failing pushes and turns what the push cannot send into a list the user can act
 * on. Failure counts, streaks and held creates live in memory, while a quarantine is written to
 * the task row, where collectStuckItems later reads it. refresh runs that collection and hands the
 * result to setStuckItems, which notifies the owner on a change. A new quarantine or held create
 * therefore shows up only after the next refresh; discardLocalChange runs one itself.
 */
#include "sync/PushAccounting.h"

#include "api/APIError.h"
#include "api/AwaitCall.h"
#include "api/Endpoints.h"
#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "diagnostics/Logging.h"
#include "platform/Clock.h"
#include "sql/Database.h"
#include "sql/SqlText.h"
#include "sql/SqlTraits.h"
#include "sync/ErrorDetails.h"
#include "sync/ErrorTracker.h"
#include "sync/FolderProjectPushRows.h"
#include "sync/StuckSyncReason.h"
#include "sync/SyncRows.h"
#include "writes/FolderProjectWrites.h"

namespace wendril {

// The notify functions are called without a check for empty, and an empty std::function throws
// when called, so the owner must set all three. The calendar is passed as a function so that a
// discard asks for the current one.
PushAccounting::PushAccounting(SyncServices services, CalendarSource calendar, Notify notify)
    : services_(services), calendar_(std::move(calendar)), notify_(std::move(notify))
{
}

// --- Task rows ------------------------------------------------------------------


QCoro::Task<> PushAccounting::recordTerminalRowFailure(QString taskId, TerminalFailure failure)
{
    // Reported on each terminal failure, before the threshold is looked at, so the first two also
    // reach the tracker.
    PushFailure::reportTerminal(services_.errorTracker, PushKinds::tasks, std::nullopt, failure.reported);

    const int count = rowTerminalFailures_.value(taskId, 0) + 1;
    rowTerminalFailures_.insert(taskId, count);
    notify_.rowFailuresChanged();
    // With a threshold of 3, failures one and two stop here and the third goes on to the write.
    // Testing for "less than" rather than equality matters when that write fails: the count stays
    // at 3, the next failure makes it 4, and the quarantine is tried again.
    if (count < rowQuarantineThreshold)
        co_return;

    try {
        const QDateTime now = services_.clock.now();
        services_.db.dbWriter().write([&](Database& db) {
            // The time marks the row as quarantined and orders it in the stuck list; the reason
            // becomes the item's code there.
            db.execute(QStringLiteral("UPDATE task SET sync_quarantined_at = ?, sync_last_error = ? WHERE id = ?"),
                {SqlTraits<QDateTime>::encode(now), failure.reason, taskId});
        });
    } catch (...) {
        // The count stays, so the next terminal failure tries again.
        qCCritical(logSync, "Failed to quarantine task %s: %s", qUtf8Printable(taskId),
            qUtf8Printable(ErrorDetails::of(std::current_exception()).message));
        co_return;
    }
    // The quarantine now lives in the row, so the count is dropped. Once released, the task again
    // has three failures before it is set aside.
    clearRowTerminalFailures(taskId);
}

void PushAccounting::recordPushCycle(const PushLedger& ledger)
{
    bool warn = false;
    // Walks all known kinds, not just the failed ones, because a kind missing from failedKinds
    // must have its streak reset. Cycles of fail, fail, success, fail give 1, 2, 0, 1, and no
    // warning.
    for (const QString& kind : PushKinds::all()) {
        if (!ledger.failedKinds.contains(kind)) {
            consecutivePushFailureCycles_.insert(kind, 0);
            continue;
        }
        const int streak = consecutivePushFailureCycles_.value(kind, 0) + 1;
        consecutivePushFailureCycles_.insert(kind, streak);
        // A streak is reported once, when it reaches the threshold.
        if (streak == pushFailureThreshold) {
            services_.errorTracker.trackError(QStringLiteral("sync_push"), nullptr,
                {{QStringLiteral("entity"), kind}, {QStringLiteral("consecutive_cycles"), QString::number(streak)},
                    {QStringLiteral("reason"), ledger.reasons.value(kind, QStringLiteral("unknown"))},
                    {QStringLiteral("class"), QStringLiteral("retryable")}});
        }
    }
    // The warning is worked out anew from all streaks, so it stays while at least one kind is at 3
    // or more and goes away in the first cycle where none is.
    for (const int streak : std::as_const(consecutivePushFailureCycles_))
        warn = warn || streak >= pushFailureThreshold;
    setPushFailureWarning(warn ? std::optional<QString>(pushFailureWarningText) : std::nullopt);
}

void PushAccounting::clearRowTerminalFailures(const QString& taskId)
{
    // QMap::remove returns how many entries it took out, so a task without a count causes no
    // notification.
    if (rowTerminalFailures_.remove(taskId) > 0)
        notify_.rowFailuresChanged();
}

int PushAccounting::releaseQuarantined()
{
    int released = 0;
    try {
        released = services_.db.dbWriter().write([](Database& db) {
            db.execute(QStringLiteral("UPDATE task\nSET sync_quarantined_at = NULL, sync_last_error = NULL\n"
                                      "WHERE sync_quarantined_at IS NOT NULL"));
            // Must be read right after the UPDATE, in the same write, since it counts the rows of
            // the latest statement. The WHERE clause keeps rows that were not quarantined out of
            // that number.
            return int(db.changes());
        });
    } catch (...) {
        qCWarning(logSync, "Releasing quarantined tasks failed: %s",
            qUtf8Printable(ErrorDetails::of(std::current_exception()).message));
    }
    // Also forgets tasks that had failed once or twice without reaching quarantine.
    if (!rowTerminalFailures_.isEmpty()) {
        rowTerminalFailures_.clear();
        notify_.rowFailuresChanged();
    }
    return released;
}

void PushAccounting::setPushFailureWarning(const std::optional<QString>& warning)
{
    // recordPushCycle calls this after every cycle, so an unchanged warning must not notify again.
    if (pushFailureWarning_ == warning)
        return;
    pushFailureWarning_ = warning;
    notify_.warningChanged();
}

// --- Held pillar and project creates ----------------------------------------------

void PushAccounting::setHeldCreates(FolderProjectTable table, QSet<QString> ids)
{
    (table == FolderProjectTable::Folder ? blockedFolderCreateIds_ : blockedProjectCreateIds_) = std::move(ids);
}

// --- The stuck list --------------------------------------------------------

namespace {

// These are the values stored in parentable_type. The query for waiting tasks spells the same
// words out in its SQL, so the two places must change together.
const QString folderType = QStringLiteral("Folder");
const QString projectType = QStringLiteral("Project");

// A never-synced blank task shows up only after this many seconds: until
// then its editor is likely still open.
constexpr qint64 untitledGraceSeconds = 300;

// A set of ids as one bound JSON array, for "IN (SELECT value FROM json_each(?))".
QString jsonIds(const QSet<QString>& ids)
{
    // A QSet has no fixed order; sorting makes equal sets give the same bound text.
    QStringList sorted(ids.begin(), ids.end());
    sorted.sort();
    return SqlText::jsonArray(sorted);
}

// What the list shows for a task: its trimmed title, or "Untitled task".
QString shownTitle(const std::optional<QString>& title)
{
    // A null title, an empty one and one of blanks alone all end up as the placeholder.
    const QString trimmed = title.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Untitled task") : trimmed;
}

bool flag(const Row& row, int index)
{
    return row.get<std::optional<qint64>>(index).value_or(0) != 0;
}

// The held pillars (or projects) that are still live, oldest first, with how
// many of their tasks are out of the trash.
void appendHeldContainers(std::vector<StuckSyncItem>& items, Database& db, StuckSyncItem::Kind kind,
    const QSet<QString>& held, const QMap<QString, QString>& reasons,
    QString (*reasonFor)(const std::optional<QString>&, StuckSyncItem::Kind))
{
    if (held.isEmpty())
        return;
    // The kind picks both the table read here and the parentable_type counted below. The table
    // name is joined into the SQL because a name cannot be a bound parameter; the ids are bound.
    const bool folders = kind == StuckSyncItem::Kind::Folder;
    const std::vector<Row> rows = db.fetchAll(
        QStringLiteral("SELECT id, name FROM ") + (folders ? QStringLiteral("folder") : QStringLiteral("project"))
            + QStringLiteral("\nWHERE deleted_at IS NULL AND id IN (SELECT value FROM json_each(?))\n"
                             "ORDER BY created_at ASC, id ASC"),
        {jsonIds(held)});
    for (const Row& row : rows) {
        StuckSyncItem item;
        item.id = row.get<QString>(0);
        item.kind = kind;
        item.title = row.get<std::optional<QString>>(1).value_or(QString());
        // Without the contains check, a missing reason would become an empty string instead of no
        // code.
        item.code = reasons.contains(item.id) ? std::optional(reasons.value(item.id)) : std::nullopt;
        item.reason = reasonFor(item.code, kind);
        item.neverSynced = true;
        item.childTaskCount = db.fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM task\n"
                                                                   "WHERE parentable_type = ? AND parentable_id = ? "
                                                                   "AND trashed_at IS NULL"),
                                  {folders ? folderType : projectType, item.id})
                                  .value_or(0);
        items.push_back(std::move(item));
    }
}

// The sentence for a held pillar or project create.
QString blockedReason(const std::optional<QString>& code, StuckSyncItem::Kind kind)
{
    // A missing code equals none of these literals and falls through to plainWords, as does any
    // other wording from the backend.
    if (code == QLatin1String("no_inbox"))
        return StuckSyncReason::noInbox;
    if (code == QLatin1String("invalid_name"))
        return StuckSyncReason::invalidName;
    if (code == QLatin1String("waiting_for_pillar"))
        return StuckSyncReason::pillarNotOnServer;
    return StuckSyncReason::plainWords(code, kind);
}

// Deletes one task row and its follow-ups, inside the caller's write.
void deleteLocalTask(const QString& id, Database& db)
{
    // Follow-ups go first, so that between the two statements none refers to a deleted task.
    db.execute(QStringLiteral("DELETE FROM follow_up WHERE task_id = ?"), {id});
    Records::deleteByKey<WendrilTask>(db, id);
}

}  // namespace

std::vector<StuckSyncItem> PushAccounting::collectStuckItems(const QSet<QString>& folderIds,
    const QSet<QString>& projectIds, const QMap<QString, QString>& blockedReasons, const QDateTime& now, Database& db)
{
    std::vector<StuckSyncItem> items;
    // Ids of tasks already shown. The order of the passes decides which reason a task gets: an old
    // untitled task inside a held project is listed as waiting for the project, and the untitled
    // pass then skips it.
    QSet<QString> listed;

    // 1, 2: pillars and projects whose create the push holds back.
    appendHeldContainers(items, db, StuckSyncItem::Kind::Folder, folderIds, blockedReasons, &blockedReason);
    appendHeldContainers(items, db, StuckSyncItem::Kind::Project, projectIds, blockedReasons, &blockedReason);

    // 3: tasks that wait for a held pillar or project.
    if (!folderIds.isEmpty() || !projectIds.isEmpty()) {
        // The folder ids must be bound before the project ids, in the order of the two
        // placeholders. Quarantined tasks are left to the next pass, which shows the server's
        // reason instead.
        const std::vector<Row> waiting = db.fetchAll(
            QStringLiteral("SELECT id, title, parentable_type, is_new FROM task\n"
                           "WHERE sync_quarantined_at IS NULL AND trashed_at IS NULL\n"
                           "  AND ((parentable_type = 'Folder' AND parentable_id IN (SELECT value FROM json_each(?)))\n"
                           "    OR (parentable_type = 'Project' AND parentable_id IN (SELECT value FROM json_each(?))))\n"
                           "ORDER BY created_at ASC, id ASC"),
            {jsonIds(folderIds), jsonIds(projectIds)});
        for (const Row& row : waiting) {
            StuckSyncItem item;
            item.id = row.get<QString>(0);
            item.title = shownTitle(row.get<std::optional<QString>>(1));
            // The WHERE clause lets through just the two parent types, so whatever is not a folder
            // is a project.
            item.reason = row.get<std::optional<QString>>(2) == folderType ? StuckSyncReason::pillarNotOnServer
                                                                           : StuckSyncReason::projectNotOnServer;
            item.neverSynced = flag(row, 3);
            listed.insert(item.id);
            items.push_back(std::move(item));
        }
    }

    // 4: quarantined tasks, in the trash too, with the server's reason.
    for (const Row& row : db.fetchAll(QStringLiteral("SELECT id, title, sync_last_error, is_new FROM task\n"
                                                     "WHERE sync_quarantined_at IS NOT NULL\n"
                                                     "ORDER BY sync_quarantined_at ASC, id ASC"))) {
        StuckSyncItem item;
        item.id = row.get<QString>(0);
        if (listed.contains(item.id))
            continue;
        item.title = shownTitle(row.get<std::optional<QString>>(1));
        item.code = row.get<std::optional<QString>>(2);
        item.reason = StuckSyncReason::plainWords(item.code, StuckSyncItem::Kind::Task);
        item.neverSynced = flag(row, 3);
        listed.insert(item.id);
        items.push_back(std::move(item));
    }

    // 5: never-synced tasks left without a title, which the push holds back.
    for (const Row& row : db.fetchAll(QStringLiteral("SELECT id, title FROM task\n"
                                                     "WHERE is_new = 1 AND trashed_at IS NULL "
                                                     "AND sync_quarantined_at IS NULL AND created_at < ?\n"
                                                     "ORDER BY created_at ASC, id ASC"),
             {RowTimestamp::bound(now.addSecs(-untitledGraceSeconds))})) {
        // The query bounds the age: at 12:05:00 it takes tasks created before 12:00:00. Whether
        // the title is blank is tested here with the same trimming as shownTitle, so a title of
        // blanks alone counts as missing.
        StuckSyncItem item;
        item.id = row.get<QString>(0);
        if (listed.contains(item.id) || !row.get<std::optional<QString>>(1).value_or(QString()).trimmed().isEmpty())
            continue;
        item.title = shownTitle(std::nullopt);
        item.reason = StuckSyncReason::noTitle;
        item.neverSynced = true;
        listed.insert(item.id);
        items.push_back(std::move(item));
    }
    return items;
}

QCoro::Task<> PushAccounting::refresh(QDateTime now)
{
    const QSet<QString> folderIds = blockedFolderCreateIds_;
    const QSet<QString> projectIds = blockedProjectCreateIds_;
    const QMap<QString, QString> reasons = blockedCreateReasons_;
    std::vector<StuckSyncItem> items;
    try {
        // All five passes run inside one read callback and work on the copies taken above.
        items = services_.db.dbWriter().read(
            [&](Database& db) { return collectStuckItems(folderIds, projectIds, reasons, now, db); });
    } catch (...) {
        // The previous list stands until a refresh succeeds.
        co_return;
    }
    // The notice has to be made before the next line moves the items away.
    const std::optional<QString> notice = StuckSyncItem::notice(items);
    setStuckItems(std::move(items), notice);
}

void PushAccounting::setStuckItems(std::vector<StuckSyncItem> items, const std::optional<QString>& notice)
{
    // The list and the notice are compared together and both are stored before the one
    // notification, so a listener sees them match.
    if (stuckItems_ == items && quarantineWarning_ == notice)
        return;
    stuckItems_ = std::move(items);
    quarantineWarning_ = notice;
    notify_.stuckItemsChanged();
}

QCoro::Task<DiscardOutcome> PushAccounting::discardLocalChange(StuckSyncItem item)
{
    const QString id = item.id;
    // Failures are carried in this variable, not handled on the spot, because co_await is not
    // allowed in a catch block and every path must still reach the refresh at the end.
    std::exception_ptr error;
    switch (item.kind) {
    case StuckSyncItem::Kind::Task: {
        std::optional<WendrilTask> row;
        try {
            // The row is read again because the item may be out of date: the task may have been
            // deleted or synced since the list was built.
            row = services_.db.dbWriter().read([&](Database& db) { return Records::fetchByKey<WendrilTask>(db, id); });
        } catch (...) {
            error = std::current_exception();
        }
        // A row gone meanwhile leaves nothing to discard.
        if (error || !row)
            break;
        // A row that was never synced has no server copy to return to, so it is deleted without a
        // request.
        if (row->isNew) {
            try {
                services_.db.dbWriter().write([&](Database& db) { deleteLocalTask(id, db); });
            } catch (...) {
                error = std::current_exception();
            }
            break;
        }
        // A synced task goes back to the server's copy.
        std::optional<WendrilTask> serverCopy;
        std::exception_ptr fetchError;
        try {
            QCoro::Task<DataWrapper<WendrilTask>> call = awaitCall(services_.api, APIEndpoints::fetchTask(id), services_.guard);
            serverCopy = (co_await call).data;
        } catch (...) {
            fetchError = std::current_exception();
        }
        // Not found is an answer, not a failure: serverCopy stays empty and the local row is
        // deleted below. Other errors leave the row and its unsent edits untouched.
        if (fetchError && !APIError::isNotFound(fetchError)) {
            error = fetchError;
            break;
        }
        try {
            if (!serverCopy) {
                // The server no longer has the task.
                services_.db.dbWriter().write([&](Database& db) { deleteLocalTask(id, db); });
            } else {
                const QDateTime now = services_.clock.now();
                const Calendar userCalendar = calendar_();
                services_.db.dbWriter().write([&](Database& db) {
                    // The flags must be cleared before persistPulledTask, which reads the row
                    // again. On a row still dirty it would merge over the local edits and keep
                    // them: with an unsent title "B" and the server's "A", "B" would stay. A set
                    // goal_id_dirty would likewise keep the local goal link.
                    db.execute(QStringLiteral("UPDATE task SET is_dirty = 0, dirty_fields = 0, goal_id_dirty = 0,\n"
                                              "    sync_quarantined_at = NULL, sync_last_error = NULL\nWHERE id = ?"),
                        {id});
                    SyncRows::persistPulledTask(*serverCopy, db, now, userCalendar);
                });
            }
        } catch (...) {
            error = std::current_exception();
        }
        break;
    }
    case StuckSyncItem::Kind::Project:
    case StuckSyncItem::Kind::Folder: {
        const bool project = item.kind == StuckSyncItem::Kind::Project;
        const QDateTime now = services_.clock.now();
        try {
            services_.db.dbWriter().write([&](Database& db) {
                if (project)
                    FolderProjectWrites::deleteProject(db, id, now);
                else
                    FolderProjectWrites::deleteFolder(db, id, now);
            });
        } catch (const FolderProjectWrites::WriteError& writeError) {
            // Not found: the row is already gone, which is what was asked.
            if (writeError.kind() != FolderProjectWrites::WriteError::Kind::NotFound)
                error = std::current_exception();
        } catch (...) {
            error = std::current_exception();
        }
        // The pass for waiting tasks matches on these ids without looking at deleted_at, so an id
        // left in the set could still list tasks as waiting for a container that is gone.
        if (!error)
            (project ? blockedProjectCreateIds_ : blockedFolderCreateIds_).remove(id);
        break;
    }
    }

    if (error) {
        qCCritical(logSync, "Discard of %s %s failed: %s", qUtf8Printable(StuckSyncItem::rawValue(item.kind)),
            qUtf8Printable(id), qUtf8Printable(ErrorDetails::of(error).message));
    }
    // Runs after a failed discard too, so the list shows what the database now holds. A refresh
    // that fails keeps the old list and does not change the outcome returned.
    QCoro::Task<> refreshing = refresh(services_.clock.now());
    co_await refreshing;
    // Whatever happened, the row starts a fresh count of terminal failures.
    clearRowTerminalFailures(id);
    co_return error ? DiscardOutcome::failed(discardFailedText) : DiscardOutcome::discarded();
}

}  // namespace wendril
