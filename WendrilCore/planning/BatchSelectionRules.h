#pragma once

#include "sql/Database.h"

#include <QSet>
#include <QString>

// What the batch panel needs to know about several selected tasks (whether
// they hold notes) and the toast it shows after a batch action.
namespace wendril::BatchSelectionRules {

// The batch panel's pickers.
enum class Picker { When, Deadline, Move };

inline const QString alreadyOnThatDay = QStringLiteral("Already on that day");
inline const QString notesHaveNoDay = QStringLiteral("Notes have no day");
inline const QString alreadyDueThatDay = QStringLiteral("Already due that day");
inline const QString notesHaveNoDeadline = QStringLiteral("Notes have no deadline");
inline const QString alreadyThere = QStringLiteral("Already there");

// True when at least one of the ids names a note, whatever its state; ids
// of no task are ignored. An empty set reads nothing. Inside the caller's
// read; database errors go to the caller.
bool includesNote(Database& db, const QSet<QString>& ids);

// True when every id names an existing task and all of them are notes; an
// empty set gives false. Inside the caller's read; database errors go to the
// caller.
bool allNotes(Database& db, const QSet<QString>& ids);

// The toast after a batch action that changed `changed` tasks: "Scheduled 3
// tasks" and the like, or why nothing changed when none did.
QString pickerToast(Picker picker, qint64 changed, bool allNotes);

}  // namespace wendril::BatchSelectionRules
