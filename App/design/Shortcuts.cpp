/*
 * Holds the application's keyboard shortcuts in one table and answers questions about them. `get`
 * looks up a row by id, `keys` takes its chord, and `caps` splits a chord into the key names that
 * `tooltip` shows, so a hint follows the table when a chord changes. `isReservedByDesktop` judges
 * a sequence by itself and does not consult the table. Nothing changes after the table is built.
 */
#include "design/Shortcuts.h"

#include "design/Tooltip.h"

#include <algorithm>

namespace wendril::design {

namespace Shortcuts {

namespace {

// Makes a sequence of a single key press, the form `caps` and `isReservedByDesktop` read in full.
QKeySequence chord(Qt::KeyboardModifiers modifiers, Qt::Key key)
{
    return QKeySequence(QKeyCombination(modifiers, key));
}

}  // namespace

// A row ties an id to a title and a chord. Each chord stands here once, so look through the whole
// table before giving one to a new row: Ctrl+2 and Ctrl+Shift+2, for one, are both taken. A
// shifted chord is written with the unshifted key plus ShiftModifier, as in Shift with Key_2.
const std::vector<Shortcut>& all()
{
    using enum ShortcutId;
    // Built on the first call and kept until the program ends, which is why `all` and `get` can
    // hand out references.
    static const std::vector<Shortcut> table = {
        {Search, QStringLiteral("Search"), chord(Qt::ControlModifier, Qt::Key_K)},
        {ToggleSidebar, QStringLiteral("Toggle Sidebar"), chord(Qt::ControlModifier, Qt::Key_Backslash)},
        {Settings, QStringLiteral("Settings"), chord(Qt::ControlModifier, Qt::Key_Comma)},
        {NewTask, QStringLiteral("New Task"), chord(Qt::ControlModifier, Qt::Key_N)},
        {OpenPemmo, QStringLiteral("Pemmo"), chord(Qt::ControlModifier, Qt::Key_T)},
        {SortInbox, QStringLiteral("Sort One by One"), chord(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_1)},
        {Undo, QStringLiteral("Undo"), chord(Qt::ControlModifier, Qt::Key_Z)},
        {Redo, QStringLiteral("Redo"), chord(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)},
        {CopyTitles, QStringLiteral("Copy"), chord(Qt::ControlModifier, Qt::Key_C)},
        {OpenTaskTitle, QStringLiteral("Edit Title"), chord(Qt::ControlModifier, Qt::Key_Return)},
        {DeleteTask, QStringLiteral("Delete"), chord(Qt::ControlModifier, Qt::Key_Backspace)},
        {MovePicker, QStringLiteral("Move"), chord(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_M)},
        {SchedulePicker, QStringLiteral("Schedule"), chord(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S)},
        {DeadlinePicker, QStringLiteral("Deadline"), chord(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_D)},
        {WaitingPicker, QStringLiteral("Waiting On"), chord(Qt::ControlModifier | Qt::AltModifier, Qt::Key_W)},
        {PreviousDay, QStringLiteral("Previous Day"), chord(Qt::ControlModifier, Qt::Key_Left)},
        {NextDay, QStringLiteral("Next Day"), chord(Qt::ControlModifier, Qt::Key_Right)},
        {SelectAll, QStringLiteral("Select All"), chord(Qt::ControlModifier, Qt::Key_A)},
        {Quit, QStringLiteral("Quit"), chord(Qt::ControlModifier, Qt::Key_Q)},
        // The menu bar's own chords. Mark Complete's Alt+Space belongs to the
        // window manager, so it moves to Ctrl+Shift+Space.
        {CutText, QStringLiteral("Cut"), chord(Qt::ControlModifier, Qt::Key_X)},
        {PasteText, QStringLiteral("Paste"), chord(Qt::ControlModifier, Qt::Key_V)},
        {Find, QStringLiteral("Find"), chord(Qt::ControlModifier, Qt::Key_F)},
        {SyncNow, QStringLiteral("Sync Now"), chord(Qt::ControlModifier, Qt::Key_R)},
        {GoInbox, QStringLiteral("Inbox"), chord(Qt::ControlModifier, Qt::Key_1)},
        {GoToday, QStringLiteral("Today"), chord(Qt::ControlModifier, Qt::Key_2)},
        {GoPlanner, QStringLiteral("Planner"), chord(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_2)},
        {GoAll, QStringLiteral("All"), chord(Qt::ControlModifier, Qt::Key_3)},
        {GoUpcoming, QStringLiteral("Upcoming"), chord(Qt::ControlModifier, Qt::Key_4)},
        {GoSomeday, QStringLiteral("Someday"), chord(Qt::ControlModifier, Qt::Key_5)},
        {GoWaiting, QStringLiteral("Waiting"), chord(Qt::ControlModifier, Qt::Key_6)},
        {GoNotes, QStringLiteral("Notes"), chord(Qt::ControlModifier, Qt::Key_7)},
        {GoLogbook, QStringLiteral("Logbook"), chord(Qt::ControlModifier, Qt::Key_8)},
        {GoTrash, QStringLiteral("Trash"), chord(Qt::ControlModifier, Qt::Key_9)},
        {GoGoals, QStringLiteral("Goals"), chord(Qt::ControlModifier, Qt::Key_0)},
        {MarkComplete, QStringLiteral("Mark Complete"), chord(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Space)},
        {LetGo, QStringLiteral("Let Go"), chord(Qt::ControlModifier, Qt::Key_Period)},
        {TrashSelection, QStringLiteral("Move to Trash"), chord(Qt::ControlModifier, Qt::Key_Delete)},
        {AddToToday, QStringLiteral("Add to Today"), chord(Qt::ControlModifier, Qt::Key_Up)},
        {ShowRitual, QStringLiteral("Show Ritual"), chord(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_R)},
        {ToggleBig3, QStringLiteral("Toggle Big 3"), chord(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_P)},
        {ToggleEvening, QStringLiteral("Toggle Evening"), chord(Qt::ControlModifier | Qt::AltModifier, Qt::Key_E)},
        {SendFeedback, QStringLiteral("Send Feedback"), chord(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Slash)},
        // F10 opens the menu bar's first menu, as elsewhere on this desktop.
        {OpenMenuBar, QStringLiteral("Menu Bar"), chord(Qt::NoModifier, Qt::Key_F10)},
        // The detail panel.
        {DeselectTask, QStringLiteral("Close"), chord(Qt::NoModifier, Qt::Key_Escape)},
        // The settings window.
        {CloseWindow, QStringLiteral("Close Window"), chord(Qt::ControlModifier, Qt::Key_W)},
    };
    return table;
}

// Finds the first row with the id by going through the table, so a second row for the same id
// would never be reached.
const Shortcut& get(ShortcutId id)
{
    const auto& table = all();
    const auto found = std::find_if(table.begin(), table.end(), [id](const Shortcut& s) { return s.id == id; });
    // The id must have a row. The assertion checks this in debug builds only, so a new
    // `ShortcutId` needs its row in the same change.
    Q_ASSERT(found != table.end());
    return *found;
}

QKeySequence keys(ShortcutId id)
{
    return get(id).keys;
}

// Gives one string for each key cap, modifiers first: Ctrl+Shift+M becomes "Ctrl", "Shift", "M",
// and F10 alone gives just "F10". An empty sequence gives an empty list.
QStringList caps(const QKeySequence& keys)
{
    if (keys.isEmpty())
        return {};
    // Only the first press of a sequence is read; in one such as Ctrl+K, Ctrl+C the second would
    // not appear.
    const QKeyCombination combination = keys[0];
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    QStringList result;
    // The order of these tests is the order of the caps. The modifiers are bit flags without an
    // order of their own, so Shift+Ctrl+Z and Ctrl+Shift+Z both read "Ctrl", "Shift", "Z".
    if (modifiers & Qt::MetaModifier)
        result << QStringLiteral("Super");
    if (modifiers & Qt::ControlModifier)
        result << QStringLiteral("Ctrl");
    if (modifiers & Qt::AltModifier)
        result << QStringLiteral("Alt");
    if (modifiers & Qt::ShiftModifier)
        result << QStringLiteral("Shift");
    // Keys named here get the cap's own wording; Return and the keypad's Enter share one. The rest
    // take Qt's portable name, which is not translated: Escape gives "Esc", Delete gives "Del" and
    // the comma ",".
    switch (combination.key()) {
    case Qt::Key_Left: result << QStringLiteral("←"); break;
    case Qt::Key_Right: result << QStringLiteral("→"); break;
    case Qt::Key_Up: result << QStringLiteral("↑"); break;
    case Qt::Key_Down: result << QStringLiteral("↓"); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: result << QStringLiteral("Return"); break;
    case Qt::Key_Backspace: result << QStringLiteral("Backspace"); break;
    // The key is passed without its modifiers, which already have caps of their own and would
    // otherwise be repeated in this one.
    default: result << QKeySequence(combination.key()).toString(QKeySequence::PortableText); break;
    }
    return result;
}

// Reads the chord from the table at each call, so callers need not keep a copy of the keys.
QStringList caps(ShortcutId id)
{
    return caps(keys(id));
}

// True for a chord the desktop is expected to keep for itself, so that the application would not
// reliably receive it. An empty sequence is not reserved, and only the first press is judged.
bool isReservedByDesktop(const QKeySequence& keys)
{
    if (keys.isEmpty())
        return false;
    const QKeyCombination combination = keys[0];
    // A bit test: Super counts with or without other modifiers, so Super+Shift+K is reserved as
    // well as Super+K, whatever the key.
    if (combination.keyboardModifiers() & Qt::MetaModifier)
        return true;
    // An exact comparison: Alt must be the only modifier. Alt+Tab goes on to the list below, while
    // Ctrl+Alt+Tab and plain Tab end here as free.
    if (combination.keyboardModifiers() != Qt::AltModifier)
        return false;
    // With Alt alone only these keys are held back; Alt+F and other letters stay usable, for
    // instance as menu mnemonics.
    switch (combination.key()) {
    case Qt::Key_Space:
    case Qt::Key_Tab:
    case Qt::Key_F4:
    case Qt::Key_F7:
    case Qt::Key_F8: return true;
    default: return false;
    }
}

}  // namespace Shortcuts

// Turns the id into its caps and passes them to the overload that takes a list, returning that
// call's object. The caps are worked out once, at this call, which is enough because the table is
// constant.
QObject* tooltip(QWidget* control, const QString& label, ShortcutId shortcut)
{
    return tooltip(control, label, Shortcuts::caps(shortcut));
}

}  // namespace wendril::design
