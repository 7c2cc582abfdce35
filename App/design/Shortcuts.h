#pragma once

// Every keyboard chord of the main window in one table: the bindings read
// their key sequence from it and the tooltips their key caps, so what a
// tooltip shows is always what the key does. On this desktop the designs'
// Command key is Ctrl and their Control and Option keys are Alt; a chord
// the desktop keeps for itself, or one that would be bound twice, moves to
// Ctrl+Shift with the same key.

#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace wendril::design {

enum class ShortcutId {
    Search,
    ToggleSidebar,
    Settings,
    NewTask,
    OpenPemmo,
    SortInbox,
    Undo,
    Redo,
    CopyTitles,
    OpenTaskTitle,
    DeleteTask,
    MovePicker,
    SchedulePicker,
    DeadlinePicker,
    WaitingPicker,
    PreviousDay,
    NextDay,
    SelectAll,
    Quit,
    // The menu bar's own chords.
    CutText,
    PasteText,
    Find,
    SyncNow,
    GoInbox,
    GoToday,
    GoPlanner,
    GoAll,
    GoUpcoming,
    GoSomeday,
    GoWaiting,
    GoNotes,
    GoLogbook,
    GoTrash,
    GoGoals,
    MarkComplete,
    LetGo,
    TrashSelection,
    AddToToday,
    ShowRitual,
    ToggleBig3,
    ToggleEvening,
    SendFeedback,
    // This desktop's key for the menu bar.
    OpenMenuBar,
    // The detail panel.
    DeselectTask,
    // The settings window (which Escape closes too).
    CloseWindow,
};

struct Shortcut {
    ShortcutId id;
    QString name;  // for messages and tests
    QKeySequence keys;
};

namespace Shortcuts {

const std::vector<Shortcut>& all();
const Shortcut& get(ShortcutId id);
QKeySequence keys(ShortcutId id);

// The key caps of a one-chord sequence, modifiers first in the desktop's
// order: "Ctrl", "Alt", "Shift", then the key ("K", "←", "Return", "\").
QStringList caps(const QKeySequence& keys);
QStringList caps(ShortcutId id);

// Chords a Linux desktop takes before any window sees them: the window
// menu, switching windows, closing, moving and resizing (Alt+Space, Alt+Tab,
// Alt+F4, Alt+F7, Alt+F8) and every chord with the Super key.
bool isReservedByDesktop(const QKeySequence& keys);

}  // namespace Shortcuts

// A tooltip naming the control with the chord's key caps.
QObject* tooltip(QWidget* control, const QString& label, ShortcutId shortcut);

}  // namespace wendril::design
