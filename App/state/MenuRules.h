#pragma once

#include "viewlogic/TaskMenuAvailability.h"

#include <QSet>
#include <QString>

#include <optional>

namespace wendril {

// Who answers the Edit menu's Undo and Redo, in this order: a text field
// being edited (its own undo), the past-its-day sheet (only its own steps),
// a running Inbox sort pass in the main window, the task history in the
// main window; anything else owns nothing.
enum class UndoOwner { TextField, TaskSheet, SortPass, History, None };

namespace UndoMenu {

struct Situation {
    bool textFieldCanAct = false;  // the focused text field has something to undo (redo)
    bool isTaskSheetKey = false;
    bool isMainWindowKey = false;
    bool isSortPassRunning = false;
};

UndoOwner owner(const Situation& situation);

// "Undo Complete" with a step name when the item is enabled, else "Undo";
// `verb` is "Undo" or "Redo".
QString title(const QString& verb, bool enabled, const std::optional<QString>& stepName);

inline const QString undo = QStringLiteral("Undo");
inline const QString redo = QStringLiteral("Redo");

}  // namespace UndoMenu

// The selection as the task menu's rule sees it.
TaskMenuAvailability::Selection taskMenuSelection(
    const std::optional<QString>& selectedTaskId, const QSet<QString>& selectedTaskIds, bool selectionIncludesNote);

// "1 task", "2 tasks": counted tasks in toasts, the number in plain digits.
QString countedTasks(qsizetype count);

}  // namespace wendril
