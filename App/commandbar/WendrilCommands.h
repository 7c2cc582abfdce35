#pragma once

// The main window's menu bar: every command a user reaches from the menus
// and their chords. Each item is one call into the focused window's
// `AppState` (or one flag set on it); titles, chords and enabled states are
// all the menu decides. The chords come from the kit's shortcut table, and
// titles and enabled states are read again whenever a menu opens, the state's
// menu validation tick moves or a chord is about to fire.

#include "design/Shortcuts.h"
#include "viewlogic/SidebarPage.h"
#include "viewlogic/TaskMenuAvailability.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace wendril {

class AppState;

namespace commandbar {

// The table's chord of a Go menu command; none for the items without one.
std::optional<design::ShortcutId> goShortcut(const GoMenu::Command& command);
// The task menu's chords, by command; none for the items without one.
std::optional<design::ShortcutId> taskShortcut(TaskMenuAvailability::Command command);

class WendrilCommands : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // The state of the focused main window; null while another window
        // is in front or no session exists.
        std::function<AppState*()> focusedAppState;
        // Opens the settings window; works without a session.
        std::function<void()> openSettings;
        std::function<void()> quit;
    };

    static inline const QString undoTitle = QStringLiteral("Undo");
    static inline const QString redoTitle = QStringLiteral("Redo");

    WendrilCommands(QMenuBar* bar, Hooks hooks, QObject* parent = nullptr);
    ~WendrilCommands() override;

    // Reads every title and enabled state again from the focused state.
    void refresh();

    // Puts an item of the program's own at the top of the application menu.
    void addApplicationItem(QAction* action);

    QMenu* menu(const QString& title) const;
    // An item by its object name: "settings", "newTask", "undo", "redo",
    // "cut", "copy", "paste", "selectAllTasks", "find", "commandBar", "toggleSidebar", "syncNow",
    // "go:<title>", "task:<index>" (0 to 9 in the task menu's command
    // order), "showRitual", "togglePemmo", "whatsNew", "sendFeedback", "quit".
    QAction* action(const QString& name) const;
    // Every item with a chord, in menu order.
    QList<QAction*> actionsWithChords() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether an item may run on the focused state.
    using EnabledRule = std::function<bool(const AppState&)>;

    QAction* add(QMenu* menu, const QString& name, const QString& title, std::optional<design::ShortcutId> chord,
        std::function<void(AppState&)> perform, EnabledRule enabled);
    void watch(AppState* state);
    void noteFocusBeforeMenu();
    void giveFocusBackAfterMenu();

    QMenuBar* bar_;
    // Where the keyboard was before a menu of the bar opened.
    QPointer<QWidget> focusBeforeMenu_;
    // Where the keyboard was when the bar took it for its own keys (Alt):
    // the place a menu opened from there goes back to.
    QPointer<QWidget> focusBeforeBar_;
    Hooks hooks_;
    QMenu* applicationMenu_ = nullptr;
    QAction* applicationTop_ = nullptr;
    QList<QAction*> actions_;
    // Cut, Copy and Paste: enabled while a text field has the keyboard.
    QList<QAction*> textItems_;
    QPointer<QWidget> textField_;
    QHash<QAction*, EnabledRule> rules_;
    // What the Task items act on, as `refresh` last read it.
    TaskMenuAvailability::Selection taskSelection_;
    QPointer<AppState> watched_;
    std::vector<QMetaObject::Connection> watches_;
};

}  // namespace commandbar
}  // namespace wendril
