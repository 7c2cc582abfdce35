#include "commandbar/WendrilCommands.h"

#include "coding/KeyList.h"
#include "models/ProjectPlacement.h"
#include "planning/PastItsDay.h"
#include "services/WhatsNewStore.h"
#include "state/AppState.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "state/SessionStatus.h"
#include "stores/FollowUpStore.h"
#include "stores/RecurrenceStore.h"
#include "viewlogic/InboxLetGo.h"
#include "viewlogic/SidebarPage.h"
#include "viewlogic/TaskMenuAvailability.h"

#include "design/Controls.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <tuple>

namespace wendril::commandbar {

using design::ShortcutId;
using TaskCommand = TaskMenuAvailability::Command;

namespace {

bool isTextField(QWidget* widget)
{
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)
        || qobject_cast<QAbstractSpinBox*>(widget);
}

// Chords a text field answers itself while it has the focus: selecting
// all, moving and deleting by words and lines.
bool fieldKeeps(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (modifiers != Qt::ControlModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_A:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Delete:
    case Qt::Key_Backspace: return true;
    default: return false;
    }
}

// Chords the main window's key monitor answers itself (a text field first,
// the pickers through the detail panel): their items show the chord, and
// the key press goes on to the monitor.
bool monitorOwns(ShortcutId id)
{
    switch (id) {
    case ShortcutId::Undo:
    case ShortcutId::Redo:
    case ShortcutId::SchedulePicker:
    case ShortcutId::MovePicker:
    case ShortcutId::DeadlinePicker:
    case ShortcutId::WaitingPicker: return true;
    default: return false;
    }
}

}  // namespace

std::optional<ShortcutId> goShortcut(const GoMenu::Command& command)
{
    using Kind = GoMenu::Command::Kind;
    switch (command.kind) {
    case Kind::SortInbox: return ShortcutId::SortInbox;
    case Kind::Goals: return ShortcutId::GoGoals;
    case Kind::PastItsDay:
    case Kind::WeeklyReview: return std::nullopt;
    case Kind::Page: break;
    }
    switch (command.page) {
    case SidebarPage::Inbox: return ShortcutId::GoInbox;
    case SidebarPage::Today: return ShortcutId::GoToday;
    case SidebarPage::Planner: return ShortcutId::GoPlanner;
    case SidebarPage::All: return ShortcutId::GoAll;
    case SidebarPage::Upcoming: return ShortcutId::GoUpcoming;
    case SidebarPage::Someday: return ShortcutId::GoSomeday;
    case SidebarPage::Waiting: return ShortcutId::GoWaiting;
    case SidebarPage::Notes: return ShortcutId::GoNotes;
    case SidebarPage::Logbook: return ShortcutId::GoLogbook;
    case SidebarPage::Trash: return ShortcutId::GoTrash;
    }
    return std::nullopt;
}

std::optional<ShortcutId> taskShortcut(TaskCommand command)
{
    switch (command) {
    case TaskCommand::Complete: return ShortcutId::MarkComplete;
    case TaskCommand::Cancel: return ShortcutId::LetGo;
    case TaskCommand::Delete: return ShortcutId::TrashSelection;
    case TaskCommand::AddToToday: return ShortcutId::AddToToday;
    case TaskCommand::ToggleBig3: return ShortcutId::ToggleBig3;
    case TaskCommand::ToggleEvening: return ShortcutId::ToggleEvening;
    case TaskCommand::When: return ShortcutId::SchedulePicker;
    case TaskCommand::Move: return ShortcutId::MovePicker;
    case TaskCommand::Deadline: return ShortcutId::DeadlinePicker;
    case TaskCommand::WaitingOn: return ShortcutId::WaitingPicker;
    }
    return std::nullopt;
}

namespace {

QString taskTitle(TaskCommand command)
{
    switch (command) {
    case TaskCommand::Complete: return QStringLiteral("Mark Complete");
    case TaskCommand::Cancel: return LetGoWording::menuItem;
    case TaskCommand::Delete: return QStringLiteral("Delete");
    case TaskCommand::AddToToday: return QStringLiteral("Add to Today");
    case TaskCommand::ToggleBig3: return QStringLiteral("Toggle Big 3");
    case TaskCommand::ToggleEvening: return QStringLiteral("Toggle Evening");
    case TaskCommand::When: return QStringLiteral("When…");
    case TaskCommand::Move: return QStringLiteral("Move…");
    case TaskCommand::Deadline: return QStringLiteral("Deadline…");
    case TaskCommand::WaitingOn: return QStringLiteral("Waiting on…");
    }
    return {};
}

bool isAltKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Alt || event->key() == Qt::Key_Meta;
}

// The Alt key's press and release as the menus are to take them while a
// screen reader listens. The accessibility bridge holds every key event
// back until the screen reader has seen it and then hands it in again, no
// longer from the window system, while the menus' mnemonics (Alt+G) act on
// the key at once. A menu opened by Alt+G, or the bar entered by Alt alone,
// is then met by that Alt press and release a moment later, which a menu
// takes as the order to close and the bar as the order to leave. Such a
// late Alt press or release, of a press made before a menu opened or the
// bar took the keys, is dropped; the window system's own events, and every
// other key, pass as they come.
class LateAltKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Sent as the key goes down, ahead of the bridge's hold: a new
            // press of Alt.
            if (isAltKey(static_cast<QKeyEvent*>(event)))
                menusMoved_ = false;
            return false;
        case QEvent::Show:
            if (qobject_cast<QMenu*>(watched))
                menusMoved_ = true;
            return false;
        case QEvent::FocusIn:
            if (qobject_cast<QMenuBar*>(watched))
                menusMoved_ = true;
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return menusMoved_ && !event->spontaneous() && isAltKey(static_cast<QKeyEvent*>(event));
        default:
            return false;
        }
    }

private:
    bool menusMoved_ = false;
};

}  // namespace

WendrilCommands::WendrilCommands(QMenuBar* bar, Hooks hooks, QObject* parent)
    : QObject(parent), bar_(bar), hooks_(std::move(hooks))
{
    if (qApp)
        qApp->installEventFilter(new LateAltKeys(this));

    auto always = [](const AppState&) { return true; };

    applicationMenu_ = bar_->addMenu(QStringLiteral("&Wendril"));
    QAction* settings = add(applicationMenu_, QStringLiteral("settings"), QStringLiteral("Settings…"),
        ShortcutId::Settings, nullptr, nullptr);
    settings->setMenuRole(QAction::PreferencesRole);
    connect(settings, &QAction::triggered, this, [this] {
        if (hooks_.openSettings)
            hooks_.openSettings();
    });
    applicationTop_ = settings;
    applicationMenu_->addSeparator();
    QAction* quit = add(applicationMenu_, QStringLiteral("quit"), QStringLiteral("Quit Wendril"), ShortcutId::Quit, nullptr, nullptr);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, [this] {
        if (hooks_.quit)
            hooks_.quit();
    });

    QMenu* file = bar_->addMenu(QStringLiteral("&File"));
    add(file, QStringLiteral("newTask"), QStringLiteral("New Task"), ShortcutId::NewTask,
                [](AppState& s) { s.menus().commandCreateNewTask(); }, always);

    QMenu* edit = bar_->addMenu(QStringLiteral("&Edit"));
    add(edit, QStringLiteral("undo"), undoTitle, ShortcutId::Undo, [](AppState& s) { s.menus().commandUndo(); }, [](const AppState& s) { return s.menus().undoMenuEnabled(); });
    add(edit, QStringLiteral("redo"), redoTitle, ShortcutId::Redo, [](AppState& s) { s.menus().commandRedo(); }, [](const AppState& s) { return s.menus().redoMenuEnabled(); });
    edit->addSeparator();
    // The text field with the keyboard: each item calls the field's slot of
    // the same name; the field answers the chords itself, so here they are
    // only shown.
    for (const auto& [slot, title, chord] : {std::tuple{"cut", "Cut", ShortcutId::CutText},
             std::tuple{"copy", "Copy", ShortcutId::CopyTitles}, std::tuple{"paste", "Paste", ShortcutId::PasteText}}) {
        QAction* item = add(edit, QLatin1String(slot), QLatin1String(title), chord, nullptr, nullptr);
        item->setShortcutContext(Qt::WidgetShortcut);
        connect(item, &QAction::triggered, this, [this, slot] {
            if (textField_)
                QMetaObject::invokeMethod(textField_, slot);
        });
        textItems_.append(item);
    }
    edit->addSeparator();
    add(edit, QStringLiteral("selectAllTasks"), QStringLiteral("Select All Tasks"), ShortcutId::SelectAll,
                [](AppState& s) { s.selection().selectAll(); }, always);
    add(edit, QStringLiteral("find"), QStringLiteral("Find…"), ShortcutId::Find,
                [](AppState& s) { s.menus().commandOpenCommandBar(); }, always);
    add(edit, QStringLiteral("commandBar"), QStringLiteral("Command Bar"), ShortcutId::Search,
                [](AppState& s) { s.menus().commandToggleCommandBar(); }, always);

    QMenu* view = bar_->addMenu(QStringLiteral("&View"));
    add(view, QStringLiteral("toggleSidebar"), QStringLiteral("Toggle Sidebar"), ShortcutId::ToggleSidebar,
                [](AppState& s) { s.sidebar().toggleSidebar(); }, always);
    view->addSeparator();
    add(view, QStringLiteral("syncNow"), QStringLiteral("Sync Now"), ShortcutId::SyncNow,
                [](AppState& s) { s.menus().commandSyncNow(); }, always);

    QMenu* go = bar_->addMenu(QStringLiteral("&Go"));
    bool firstSection = true;
    for (const std::vector<GoMenu::Item>& section : GoMenu::sections()) {
        if (!firstSection)
            go->addSeparator();
        firstSection = false;
        for (const GoMenu::Item& item : section) {
            const GoMenu::Command command = item.command;
            add(go, QStringLiteral("go:") + item.title, item.title, goShortcut(command),
                        [command](AppState& s) { s.menus().commandGo(command); }, [command](const AppState& s) { return s.menus().isGoCommandEnabled(command); });
        }
    }

    QMenu* task = bar_->addMenu(QStringLiteral("&Task"));
    auto addTask = [&](TaskCommand command, std::function<void(AppState&)> perform) {
        const int index = int(std::find(TaskMenuAvailability::allCommands.begin(),
                                  TaskMenuAvailability::allCommands.end(), command)
            - TaskMenuAvailability::allCommands.begin());
        add(task, QStringLiteral("task:%1").arg(index), taskTitle(command), taskShortcut(command),
                    std::move(perform), [this, command](const AppState&) {
                        return TaskMenuAvailability::isEnabled(command, taskSelection_);
                    });
    };
    addTask(TaskCommand::Complete, [](AppState& s) { s.menus().commandToggleComplete(); });
    addTask(TaskCommand::Cancel, [](AppState& s) { s.menus().commandToggleCanceled(); });
    addTask(TaskCommand::Delete, [](AppState& s) { s.menus().commandDeleteTask(); });
    task->addSeparator();
    addTask(TaskCommand::AddToToday, [](AppState& s) { s.menus().commandScheduleToday(); });
    addTask(TaskCommand::When, [](AppState& s) { s.menus().setTriggerSchedulePicker(true); });
    addTask(TaskCommand::Move, [](AppState& s) { s.menus().setTriggerMovePicker(true); });
    addTask(TaskCommand::Deadline, [](AppState& s) { s.menus().setTriggerDeadlinePicker(true); });
    addTask(TaskCommand::WaitingOn, [](AppState& s) { s.menus().setTriggerWaitingPicker(true); });
    task->addSeparator();
    auto pemmoOn = [](const AppState& s) { return s.session().isPemmoEnabled(); };
    add(task, QStringLiteral("showRitual"), QStringLiteral("Show Ritual"), ShortcutId::ShowRitual,
                [](AppState& s) { s.menus().commandSwitchToRitualView(); }, pemmoOn);
    task->addSeparator();
    addTask(TaskCommand::ToggleBig3, [](AppState& s) { s.menus().commandToggleDayPin(); });
    addTask(TaskCommand::ToggleEvening, [](AppState& s) { s.menus().commandToggleEveningPin(); });
    add(task, QStringLiteral("togglePemmo"), QStringLiteral("Toggle Pemmo"), ShortcutId::OpenPemmo,
                [](AppState& s) { s.menus().commandTogglePemmo(); }, pemmoOn);

    QMenu* help = bar_->addMenu(QStringLiteral("&Help"));
    add(help, QStringLiteral("whatsNew"), QStringLiteral("What's New"), std::nullopt,
                [](AppState& s) { s.menus().commandShowWhatsNew(); }, [](const AppState& s) { return !s.whatsNew().entries().empty(); });
    help->addSeparator();
    add(help, QStringLiteral("sendFeedback"), QStringLiteral("Send Feedback…"), ShortcutId::SendFeedback,
                [](AppState& s) { s.sidebar().setShowFeedbackSheet(true); }, always);

    // F10 opens the first menu, from which the arrows go through the bar.
    auto* openBar = new QAction(this);
    openBar->setObjectName(QStringLiteral("openMenuBar"));
    openBar->setShortcut(design::Shortcuts::keys(ShortcutId::OpenMenuBar));
    openBar->setShortcutContext(Qt::WindowShortcut);
    connect(openBar, &QAction::triggered, bar_, [bar = bar_] {
        if (bar->actions().isEmpty())
            return;
        QAction* first = bar->actions().first();
        // The bar holds the keyboard while its menus are open, as after Alt:
        // going from menu to menu leaves it there rather than on the page
        // (which a screen reader would read between the two), and a menu
        // closed gives it back to where it was.
        bar->setFocus(Qt::MenuBarFocusReason);
        bar->setActiveAction(first);
        // As a menu the keys opened: on its first item, heard so.
        if (QMenu* menu = first->menu(); menu && menu->isVisible())
            design::startAtFirstItem(menu);
    });
    if (QWidget* window = bar_->window(); window && window != bar_)
        window->addAction(openBar);

    for (QMenu* menu : bar_->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        connect(menu, &QMenu::aboutToShow, this, &WendrilCommands::refresh);
        connect(menu, &QMenu::aboutToShow, this, &WendrilCommands::noteFocusBeforeMenu);
        connect(menu, &QMenu::aboutToHide, this, &WendrilCommands::giveFocusBackAfterMenu);
    }
    qApp->installEventFilter(this);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, [this](QWidget* before, QWidget* now) {
            if (now == bar_ && before && before != bar_ && !qobject_cast<QMenu*>(before->window()))
                focusBeforeBar_ = before;
        });
    refresh();
}

void WendrilCommands::noteFocusBeforeMenu()
{
    // Going from one menu to the next keeps the first place; opened with
    // nothing focused, there is no place to go back to.
    // Opened from the bar's own keys (Alt, then Down), the place is where
    // the keyboard was before Alt.
    QWidget* focus = QApplication::focusWidget();
    if (focus == bar_ && !focusBeforeMenu_)
        focus = focusBeforeBar_;
    if (!focus)
        focusBeforeMenu_.clear();
    else if (focus != bar_ && !qobject_cast<QMenu*>(focus->window()))
        focusBeforeMenu_ = focus;
}

void WendrilCommands::giveFocusBackAfterMenu()
{
    // A menu closed with Escape leaves the bar holding the keyboard for its
    // own arrow keys, while the window's keys act on the page and a screen
    // reader hears the bar: the keyboard goes back to where it was.
    QTimer::singleShot(0, this, [this] {
        QWidget* popup = QApplication::activePopupWidget();
        if (qobject_cast<QMenu*>(popup))
            return;
        // However it closed, the place is this session's alone: a later menu
        // opened with nothing focused must not send the keys back here.
        QWidget* back = focusBeforeMenu_;
        focusBeforeMenu_.clear();
        if (popup || QApplication::focusWidget() != bar_)
            return;
        if (back && back->isVisible() && back->window() == bar_->window())
            back->setFocus(Qt::MenuBarFocusReason);
        else
            bar_->clearFocus();
    });
}

WendrilCommands::~WendrilCommands()
{
    if (auto* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

QAction* WendrilCommands::add(QMenu* menu, const QString& name, const QString& title,
    std::optional<ShortcutId> chord, std::function<void(AppState&)> perform, EnabledRule enabled)
{
    QAction* action = menu->addAction(title);
    action->setObjectName(name);
    if (chord) {
        action->setShortcut(design::Shortcuts::keys(*chord));
        // The menu shows the chord either way; only the window's own chords
        // fire from here.
        action->setShortcutContext(monitorOwns(*chord) ? Qt::WidgetShortcut : Qt::WindowShortcut);
    }
    if (perform) {
        connect(action, &QAction::triggered, this, [this, perform = std::move(perform)] {
            // The focused window may have changed since the menu was built.
            if (AppState* state = hooks_.focusedAppState ? hooks_.focusedAppState() : nullptr)
                perform(*state);
        });
    }
    actions_.append(action);
    if (enabled)
        rules_.insert(action, std::move(enabled));
    return action;
}

void WendrilCommands::addApplicationItem(QAction* action)
{
    applicationMenu_->insertAction(applicationTop_, action);
    applicationMenu_->insertSeparator(applicationTop_);
    applicationTop_ = action;
}

void WendrilCommands::refresh()
{
    AppState* state = hooks_.focusedAppState ? hooks_.focusedAppState() : nullptr;
    watch(state);
    // Read once for all the Task items.
    taskSelection_ = state ? state->menus().taskCommandSelection() : TaskMenuAvailability::Selection{};
    for (QAction* action : std::as_const(actions_)) {
        if (const auto rule = rules_.constFind(action); rule != rules_.constEnd())
            action->setEnabled(state && (*rule)(*state));
    }
    // The field the Edit items act on: the one with the keyboard as the menu
    // opens (an open menu holds the keyboard itself).
    if (!QApplication::activePopupWidget()) {
        QWidget* focus = QApplication::focusWidget();
        textField_ = isTextField(focus) ? focus : nullptr;
    }
    for (QAction* item : std::as_const(textItems_))
        item->setEnabled(!textField_.isNull());
    action(QStringLiteral("undo"))->setText(state ? state->menus().undoMenuTitle() : undoTitle);
    action(QStringLiteral("redo"))->setText(state ? state->menus().redoMenuTitle() : redoTitle);
}

void WendrilCommands::watch(AppState* state)
{
    if (watched_ == state)
        return;
    for (const QMetaObject::Connection& connection : watches_)
        disconnect(connection);
    watches_.clear();
    watched_ = state;
    if (!state)
        return;
    // What the titles and enabled states read, besides the opening of a menu
    // and the chords themselves.
    for (auto signal : {&MenuCommands::menuValidationTickChanged, &MenuCommands::inboxSortChanged})
        watches_.push_back(connect(&state->menus(), signal, this, &WendrilCommands::refresh));
    for (auto signal : {&SelectionState::selectedTaskIdChanged, &SelectionState::selectedTaskIdsChanged,
             &SelectionState::selectionIncludesNoteChanged})
        watches_.push_back(connect(&state->selection(), signal, this, &WendrilCommands::refresh));
    watches_.push_back(connect(&state->session(), &SessionStatus::isPemmoEnabledChanged, this, &WendrilCommands::refresh));
    watches_.push_back(connect(&state->followUpStore(), &stores::FollowUpStore::entriesChanged, this,
        &WendrilCommands::refresh));
}

QMenu* WendrilCommands::menu(const QString& title) const
{
    for (QMenu* menu : bar_->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        QString plain = menu->title();
        plain.remove(QLatin1Char('&'));
        if (plain == title)
            return menu;
    }
    return nullptr;
}

QAction* WendrilCommands::action(const QString& name) const
{
    for (QAction* action : actions_)
        if (action->objectName() == name)
            return action;
    return nullptr;
}

QList<QAction*> WendrilCommands::actionsWithChords() const
{
    QList<QAction*> result;
    for (QAction* action : actions_)
        if (!action->shortcut().isEmpty())
            result.append(action);
    return result;
}

bool WendrilCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // A text field keeps its own editing chords.
    if (isTextField(static_cast<QWidget*>(watched)) && fieldKeeps(key)) {
        event->accept();
        return true;
    }
    // A chord is about to be matched against the items: their enabled
    // states must be the state's now.
    refresh();
    return false;
}

}  // namespace wendril::commandbar
