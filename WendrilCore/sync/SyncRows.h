#pragma once

#include "models/AIMemory.h"
#include "models/AIMessage.h"
#include "models/AISession.h"
#include "models/ActivityLog.h"
#include "models/Folder.h"
#include "models/FollowUp.h"
#include "models/Goal.h"
#include "models/Project.h"
#include "models/RecurrenceRule.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace wendril {

class Database;

// The database side of the sync engine: how pulled rows land in the local
// tables without losing edits that are not on the backend yet, and how a
// push settles or re-keys a row. Every function runs inside a write (or read)
// transaction its caller opened and throws the first failing statement's
// error, so the caller's rollback leaves a page set or a settle unapplied as
// a whole.
namespace SyncRows {

// --- Tasks ------------------------------------------------------------------

// Persists the pulled tasks in list order, then places newly arrived repeat
// occurrences into their day plans.
void persistPulledTasks(const std::vector<WendrilTask>& tasks, Database& db, const QDateTime& now,
    const Calendar& calendar);
// One pulled task: inserted when new (true), else merged into the local row
// (false, whether or not a column changed). A row with unsent edits keeps
// them; only a server finish, a server trash time and the goal link can still
// win. A clean row takes the server's copy.
bool persistPulledTask(const WendrilTask& pulled, Database& db, const QDateTime& now, const Calendar& calendar);

// --- Pillars and projects ---------------------------------------------------

// Whether the pulled pillar already carries what the dirty local row would
// send (an Inbox is always settled).
bool pulledFolderSettlesDirtyRow(const Folder& local, const Folder& server);
void persistPulledFolder(const Folder& pulled, Database& db);
// The project without its nested tasks and states.
void persistPulledProject(const Project& pulled, Database& db);
// False for no pillars, or for a list that lacks the known Inbox.
bool folderListIsTrustworthyForPruning(const QSet<QString>& pulledIds, const std::optional<QString>& knownInboxId);
void removeFoldersMissingFromServer(const QSet<QString>& pulledIds, Database& db);
void archiveProjectsMissingFromServer(const QSet<QString>& pulledIds, Database& db, const QDateTime& now);
// Removes the row and re-homes what it held (tasks to the Inbox pillar).
void removeLocalFolder(const QString& id, Database& db);
void removeLocalProject(const QString& id, Database& db);
// Rows filed under a pillar or project deleted here move out of it: tasks
// to the Inbox pillar (or no home), projects and goals to no pillar.
void applyPendingLocalDeletes(Database& db);

// --- Goals, goal reviews, follow-ups ---------------------------------------

void persistPulledGoal(const Goal& pulled, Database& db);
void removeGoalsMissingFromServer(const QSet<QString>& pulledIds, Database& db);
void persistPulledGoalReview(const GoalReview& pulled, Database& db);
void persistPulledFollowUp(const FollowUp& pulled, Database& db);
void removeFollowUpsMissingFromServer(const QSet<QString>& pulledIds, Database& db);

// After an accepted create: the goal moves to the backend's id with every
// link to it. Edits made while the request ran keep it dirty.
void rekeyCreatedGoal(const Goal& snapshot, const Goal& server, Database& db);
void settleFollowUpPush(const FollowUp& snapshot, const std::optional<FollowUp>& server, Database& db);
void settleGoalReviewPush(const GoalReview& local, const std::optional<GoalReview>& server, Database& db);

// A 404, or a 422 whose body holds the JSON string "not_found".
bool isGoalNotFound(const std::exception_ptr& error);
inline bool isFollowUpNotFound(const std::exception_ptr& error) { return isGoalNotFound(error); }
// The backend already has a record under the id a create sent (it took an
// earlier create whose answer was lost): a 409, or a 422 whose body holds
// the JSON string "already_exists".
bool isAlreadyCreated(const std::exception_ptr& error);
// The follow-up's task has not been created on the backend yet.
bool followUpWaitsForTask(const FollowUp& followUp, const QSet<QString>& pendingTaskIds);

// --- Repeat rules and the assistant's records -------------------------------

// Deleted rules go, the others are written whole. Only after a walk that
// reached its last page (`complete`) are local rules the list lacks removed.
void persistPulledRules(const std::vector<RecurrenceRule>& rules, bool complete, Database& db);
// A dirty local memory keeps its edit until pushed.
void persistPulledMemories(const std::vector<AIMemory>& memories, Database& db);
void persistPulledActivityLogs(const std::vector<ActivityLog>& logs, Database& db);
// A dirty local session keeps its edit until pushed.
void persistPulledSessions(const std::vector<AISession>& sessions, Database& db);
// Messages are stored after the message they answer whatever order they came
// in; an answer to a message that is nowhere is stored without the link.
void persistPulledMessages(const std::vector<AIMessage>& messages, Database& db);

// One-time fills of history from the backend, recorded as done only when a
// fill ended completely, so an unfinished one is tried again.
namespace Fills {
inline const QString activityLogs = QStringLiteral("activity_logs");
inline const QString sessions = QStringLiteral("ai_sessions");
QString messages(const QString& sessionId);  // "ai_messages:<id>"

bool isDone(const QString& fill, Database& db);
// Marks a fill as owed: listed by `pending` until done.
void owe(const QString& fill, Database& db);
void markDone(const QString& fill, Database& db, const QDateTime& now);
// The session ids whose message fill is owed and not done, oldest first.
QStringList sessionsOwingMessages(Database& db);
}  // namespace Fills

// The database's count of rows changed so far on this connection.
qint64 totalChanges(Database& db);

}  // namespace SyncRows

}  // namespace wendril
