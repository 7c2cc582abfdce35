#pragma once

#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "sync/GoalLinkRules.h"
#include "sync/SyncState.h"
#include "sync/TaskParentRules.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

class Database;

// The database side of the task push: which rows go, and how a row settles
// after the backend took it. Each function runs inside its caller's
// transaction and throws the first failing statement's error, so a settle
// lands whole or not at all. Every settle re-reads the row: what the user
// changed while a request ran stays marked for the next push.
namespace TaskPushRows {

// Dirty rows that are not quarantined; rows dirty only in their goal link
// only while the backend has the goals model. Unsorted.
std::vector<WendrilTask> dirtyTasks(Database& db, GoalModelSupport support);
// Local goals the backend has not seen yet.
QSet<QString> unsyncedGoalIds(Database& db);

// After an accepted create: the row moves onto the backend's id with its
// follow-ups, the suggestion it was accepted from and its queued repeat
// operations. What a create does not carry
// (completion, cancellation, Someday, trash, pin) and edits made while it
// ran stay dirty. A row deleted meanwhile comes back trashed, so the next
// push trashes the task the backend now holds.
void settleCreate(Database& db, const WendrilTask& sent, const GoalLinkPush& link,
    const std::optional<TaskParent>& serverParent, const QString& newId, const QDateTime& now);

// After an accepted update of `fields`: clears the bits whose columns still
// hold what was sent, and the goal link when it went out unchanged; takes
// the home the backend reports while the user has not moved the task.
void settleUpdate(Database& db, const WendrilTask& sent, TaskSyncFields fields, const GoalLinkPush& link,
    const std::optional<TaskParent>& serverParent);

// --- Parent repair ----------------------------------------------------------

// The backend no longer has the task: quarantined as "not_found", keeping an
// earlier quarantine time.
void quarantineMissingTask(Database& db, const QString& taskId, const QDateTime& now);
// Replaces the row by the server's copy and files it under the Inbox
// pillar, keeping the row's other unsent edits with their local values. Returns the row to send
// its new home from, or none when the server already files it there (or
// the row is gone).
std::optional<WendrilTask> fileServerCopyUnderInbox(Database& db, const QString& taskId,
    const WendrilTask& serverCopy, const QString& inboxId, const QDateTime& now, const Calendar& calendar);

}  // namespace TaskPushRows

}  // namespace wendril
