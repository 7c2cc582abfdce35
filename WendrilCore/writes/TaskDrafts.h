#pragma once

#include "models/WendrilTask.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace wendril {

class Database;

// Task rows that must not reach the backend as they stand: blank drafts the
// user left behind, never-sent tasks left in the trash, and rows without a
// home; and the Inbox pillar they are filed under. Every function runs inside
// the caller's transaction and throws its database errors. Each pair of
// deletes removes the follow-ups first, then the tasks.
namespace TaskDrafts {

// A never-sent task may stay in the trash this long (seconds), for undo.
inline constexpr qint64 deadLitterAge = 600;

// Deletes every abandoned blank draft made before `createdBefore`, with its
// follow-ups; returns how many tasks went. A draft is abandoned when it never
// reached the backend, its title and notes are blank, it has no goal,
// deadline, Someday or repeat rule, it sits in no home or in an Inbox pillar,
// and no open follow-up waits on it; a day and section it was placed on when
// it was made keep nothing there.
qint64 discardAbandonedDrafts(Database& db, const QDateTime& createdBefore);

// Deletes the one draft when it is abandoned and on no day, or else when it
// is still just as it was made (`asMade`, the copy kept when it was created):
// a draft the user placed while creating it goes too if nothing changed
// since. Returns whether the row went.
bool discardIfAbandonedDraft(Database& db, const QString& id, const std::optional<WendrilTask>& asMade);

// Deletes the never-sent tasks trashed more than `deadLitterAge` before `now`.
void purgeDeadLitter(Database& db, const QDateTime& now);

// Synced dirty or quarantined rows whose home id is blank, or absent while
// quarantined: the backend knows their home, so the parent repair asks it.
QStringList blankParentRowsOnServer(Database& db);

// Files the other homeless dirty or quarantined rows under the Inbox pillar
// as an unsent change and lifts their quarantine; returns their ids. Without
// an Inbox pillar nothing changes.
QStringList fileBlankParentsUnderInbox(Database& db);

// The Inbox pillar: the first live pillar the backend has, named like the
// Inbox, by sort index and then creation time; absent when there is none.
std::optional<QString> inboxFolderId(Database& db);

}  // namespace TaskDrafts

}  // namespace wendril
