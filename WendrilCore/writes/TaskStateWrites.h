#pragma once

#include "writes/TaskWrites.h"

#include <QStringList>

namespace wendril {

// The writes that change a task's state rather than its content. Each is one
// run of `TaskWrites::write` with its own home field, mutation and history
// action; each returns the change and throws `TaskWrites::WriteError` or a
// database error.
namespace TaskWrites {

// Said when a note is sent to Someday: a note never has a plan day.
inline const QString noteHasNoPlan = QStringLiteral("A note has no day or place in the plan.");

// Completes the task (true) or reopens it (false). Completing takes a let-go
// task back in the same write; a note cannot be completed but can always be
// reopened.
Change setCompleted(Database& db, const QString& id, bool completed, const WriteOrigin& origin);

// Lets the task go (true) or takes it back (false). Letting go reopens a
// completed task in the same write; a note cannot be let go.
Change setCanceled(Database& db, const QString& id, bool canceled, const WriteOrigin& origin);

// Moves the task to Trash; a task already there keeps its first time.
Change trash(Database& db, const QString& id, const WriteOrigin& origin);

// Takes the task out of Trash, in the state it had when it went in.
Change restoreFromTrash(Database& db, const QString& id, const WriteOrigin& origin);

// Parks the task in Someday and takes it out of any day plan. `source` only
// goes into the history row, to tell where the move came from.
Change moveToSomeday(Database& db, const QString& id, const std::optional<QString>& source, const WriteOrigin& origin);

// Links the task to the goal, or unlinks it when `goalId` is absent. A goal
// that cannot take tasks is refused before the task is read: `notFound` for
// no goal or a deleted one, `refused` for a done, dropped or untitled goal.
// The link has its own push mark and keeps no history row, so the origin's
// actor and context have no effect.
Change setGoal(Database& db, const QString& id, const std::optional<QString>& goalId, const WriteOrigin& origin);

// Links the goal only when the task has no effective goal yet (neither its
// own link nor its project's goal is an open, live, titled goal). A goal id
// that cannot be linked, or a task in Trash, changes nothing and is no error.
Change linkGoalIfUnset(
    Database& db, const QString& id, const std::optional<QString>& goalId, const WriteOrigin& origin);

// After an undone delete: how many of the ids are still in Trash or match no
// task row (repeats counted once). Writes nothing.
qsizetype notRestoredCount(Database& db, const QStringList& ids);

}  // namespace TaskWrites

namespace TrashRules {
// A trashed task keeps its row until it is restored or deleted by other
// means; the backend does not delete it for good either.
inline constexpr bool serverDeletesPermanently = false;
}  // namespace TrashRules

}  // namespace wendril
