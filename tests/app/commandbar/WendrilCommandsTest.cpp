#include "commandbar/WendrilCommands.h"

#include "app/commandbar/CommandFixture.h"
#include "assistant/SystemPromptCache.h"
#include "database/DatabaseManager.h"
#include "design/Shortcuts.h"
#include "detail/DetailPanelView.h"
#include "editor/NotesNSTextView.h"
#include "feedback/FeedbackSheet.h"
#include "models/WendrilTask.h"
#include "rows/TaskRowView.h"
#include "window/MainContentRouter.h"
#include "window/MainView.h"
#include "sidebar/SidebarRows.h"
#include "sidebar/SidebarView.h"
#include "services/WhatsNewStore.h"
#include "sql/Database.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "state/SessionStatus.h"
#include "stores/FollowUpStore.h"
#include "viewlogic/SidebarPage.h"
#include "viewlogic/TaskMenuAvailability.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include <set>
#include <tuple>

namespace wendril::test {
namespace {

using commandbar::WendrilCommands;
using design::ShortcutId;
using TaskCommand = TaskMenuAvailability::Command;

// A menu's items as shown: titles, "—" for a divider.
QStringList titles(QMenu* menu)
{
    QStringList shown;
    for (QAction* action : menu->actions())
        shown << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return shown;
}

TEST(MenuShortcuts, EveryChordComesFromTheTableAndMatchesTheGoMenu)
{
    QMainWindow window;
    WendrilCommands menus(window.menuBar(), {[] { return nullptr; }, {}, {}});
    std::set<QString> chords;
    for (QAction* action : menus.actionsWithChords()) {
        const auto row = std::find_if(design::Shortcuts::all().begin(), design::Shortcuts::all().end(),
            [&](const design::Shortcut& s) { return s.keys == action->shortcut(); });
        EXPECT_NE(row, design::Shortcuts::all().end()) << action->text().toStdString() << " has a chord of its own";
        EXPECT_TRUE(chords.insert(action->shortcut().toString()).second) << action->text().toStdString();
        EXPECT_FALSE(design::Shortcuts::isReservedByDesktop(action->shortcut())) << action->text().toStdString();
    }
    // The Go menu's digits, with Shift where the core says so.
    for (const auto& section : GoMenu::sections()) {
        for (const GoMenu::Item& item : section) {
            SCOPED_TRACE(item.title.toStdString());
            QAction* action = menus.action(QStringLiteral("go:") + item.title);
            ASSERT_TRUE(action);
            if (!item.shortcut) {
                EXPECT_TRUE(action->shortcut().isEmpty());
                continue;
            }
            Qt::KeyboardModifiers modifiers = Qt::ControlModifier;
            if (item.shortcut->shift)
                modifiers |= Qt::ShiftModifier;
            EXPECT_EQ(action->shortcut(),
                QKeySequence(QKeyCombination(modifiers, Qt::Key(Qt::Key_0 + item.shortcut->key.digitValue()))));
        }
    }
    // The chords this desktop moves or keeps.
    EXPECT_EQ(design::Shortcuts::caps(ShortcutId::MarkComplete), (QStringList{"Ctrl", "Shift", "Space"}));
    EXPECT_EQ(menus.action("task:9")->shortcut(), QKeySequence("Ctrl+Alt+W"));
    EXPECT_EQ(menus.action("task:2")->shortcut(), QKeySequence("Ctrl+Del"));
    EXPECT_EQ(menus.action("selectAllTasks")->shortcut(), QKeySequence("Ctrl+A"));
}

TEST(MenuShortcuts, MenusHoldTheirItemsInOrder)
{
    QMainWindow window;
    WendrilCommands menus(window.menuBar(), {[] { return nullptr; }, {}, {}});
    QStringList bar;
    for (QAction* action : window.menuBar()->actions())
        bar << action->text().remove('&');
    EXPECT_EQ(bar, (QStringList{"Wendril", "File", "Edit", "View", "Go", "Task", "Help"}));
    struct Case {
        const char* menu;
        QStringList items;
    };
    const std::vector<Case> cases = {
        {"Edit", {"Undo", "Redo", "—", "Cut", "Copy", "Paste", "—", "Select All Tasks", "Find…", "Command Bar"}},
        {"View", {"Toggle Sidebar", "—", "Sync Now"}},
        {"Go", {"Inbox", "Sort Inbox", "Today", "Planner", "Past Its Day", "All", "Upcoming", "Someday", "Waiting",
                   "Notes", "Logbook", "Trash", "—", "Goals", "Weekly Review"}},
        {"Task", {"Mark Complete", "Let Go", "Delete", "—", "Add to Today", "When…", "Move…", "Deadline…",
                     "Waiting on…", "—", "Show Ritual", "—", "Toggle Big 3", "Toggle Evening", "Toggle Pemmo"}},
        {"Help", {"What's New", "—", "Send Feedback…"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        ASSERT_TRUE(menus.menu(c.menu));
        EXPECT_EQ(titles(menus.menu(c.menu)), c.items);
    }
    // The program's own item goes on top of the application menu.
    QAction updates("Check for Updates…");
    menus.addApplicationItem(&updates);
    EXPECT_EQ(titles(menus.menu("Wendril")), (QStringList{"Check for Updates…", "—", "Settings…", "—", "Quit Wendril"}));
}

class MenuBar : public CommandFixture {
protected:
    QAction* item(const QString& name) { return menus->action(name); }
    void open(const QString& menu) { Q_EMIT menus->menu(menu)->aboutToShow(); }
    // Opens `menu` on the menu bar and chooses `title` in it, with the
    // pointer, as a person does.
    void choose(const QString& menu, const QString& title)
    {
        QMenuBar* menuBar = window.menuBar();
        QMenu* opened = menus->menu(menu);
        QTest::mouseClick(menuBar, Qt::LeftButton, {}, menuBar->actionGeometry(opened->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return opened->isVisible(); }, 1000));
        QAction* chosen = nullptr;
        for (QAction* candidate : opened->actions())
            if (candidate->text() == title)
                chosen = candidate;
        ASSERT_TRUE(chosen && chosen->isEnabled()) << title.toStdString();
        QTest::mouseClick(opened, Qt::LeftButton, {}, opened->actionGeometry(chosen).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !opened->isVisible(); }, 1000));
    }
};

// A page reached by its key is told by its name once the keyboard is on it
// (its first row); a page that holds the keyboard itself, being empty, by
// its name (the page's own) and then its empty state's title. The fixture's
// day is Tuesday 10 March 2026.
TEST_F(MenuBar, APageByItsKeyIsToldByItsNameThenWhatTheKeyboardCameTo)
{
    ASSERT_TRUE(processEventsUntil([&] { return view->router()->page() && view->router()->page()->isVisible(); }));
    const auto told = [&](const QString& text) {
        return processEventsUntil([&] { return design.announcements.contains(text); }, 5000);
    };
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        SidebarPage page;
        const char* name;
        const char* empty;
    };
    for (const Case& c : {Case{Qt::Key_4, Qt::ControlModifier, SidebarPage::Upcoming, "Upcoming", ""},
             Case{Qt::Key_9, Qt::ControlModifier, SidebarPage::Trash, "Trash", "Trash is empty"},
             Case{Qt::Key_3, Qt::ControlModifier, SidebarPage::All, "All", ""},
             Case{Qt::Key_2, Qt::ControlModifier, SidebarPage::Today, "Today", ""},
             Case{Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier, SidebarPage::Planner, "Planner", ""}}) {
        SCOPED_TRACE(c.name);
        design.announcements.clear();
        press(c.key, c.modifiers);
        ASSERT_TRUE(state->sidebar().sidebarSelection().isPage(c.page));
        if (*c.empty) {
            // The page itself took the keyboard: its focus reads its name,
            // then its empty state is told.
            EXPECT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == view->router()->page(); }));
            QAccessibleInterface* page = QAccessible::queryAccessibleInterface(view->router()->page());
            ASSERT_TRUE(page);
            EXPECT_EQ(page->text(QAccessible::Name), QString(c.name));
            EXPECT_TRUE(told(c.empty)) << design.announcements.join(" | ").toStdString();
        } else {
            EXPECT_TRUE(told(c.name)) << design.announcements.join(" | ").toStdString();
            EXPECT_TRUE(qobject_cast<rows::TaskRowView*>(QApplication::focusWidget()))
                << "the keyboard on the page's first row";
        }
    }
}

// Ctrl+Right and Ctrl+Left: each day stepped to is told by its name, on
// the day page and on the Planner.
TEST_F(MenuBar, EachDaySteppedToIsToldByItsName)
{
    // Whether the keyboard came to the page itself since the key.
    bool focusCameNow = false;
    QObject::connect(qApp, &QApplication::focusChanged, &window, [&](QWidget*, QWidget* now) {
        focusCameNow = now && now == view->router()->page();
    });
    press(Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return qobject_cast<rows::TaskRowView*>(QApplication::focusWidget()); }));
    for (const auto& [key, name] : {std::pair{Qt::Key_Right, "Tomorrow, Wednesday, March 11"},
             std::pair{Qt::Key_Right, "In 2 days, Thursday, March 12"}, std::pair{Qt::Key_Left, "Tomorrow, Wednesday, March 11"},
             std::pair{Qt::Key_Left, "Today"}}) {
        SCOPED_TRACE(name);
        design.announcements.clear();
        focusCameNow = false;
        // A page that held the keyboard already is not read again by a
        // screen reader as it keeps it: the day must be told.
        const bool wasOnThePage = QApplication::focusWidget() == view->router()->page();
        press(key, Qt::ControlModifier);
        // Told, or read by the focus of the day page that took the keyboard.
        EXPECT_TRUE(processEventsUntil([&] {
            return design.announcements.contains(name)
                || (!wasOnThePage && QApplication::focusWidget() == view->router()->page()
                    && QAccessible::queryAccessibleInterface(view->router()->page())->text(QAccessible::Name) == name
                    && focusCameNow);
        }, 5000)) << design.announcements.join(" | ").toStdString();
        EXPECT_EQ(view->router()->page()->accessibleName(), QString(name)) << "the day page's own name";
    }
    press(Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(state->sidebar().sidebarSelection().isPage(SidebarPage::Planner));
    ASSERT_TRUE(processEventsUntil([&] { return design.announcements.contains("Planner"); }, 5000));
    const QString shown = QLocale().toString(state->sidebar().plannerDay().date(), QStringLiteral("dddd, MMMM d"));
    design.announcements.clear();
    window.setFocus();
    press(Qt::Key_Right, Qt::ControlModifier);
    const QString next = QLocale().toString(state->sidebar().plannerDay().date(), QStringLiteral("dddd, MMMM d"));
    ASSERT_NE(next, shown);
    EXPECT_TRUE(processEventsUntil([&] {
        return std::any_of(design.announcements.begin(), design.announcements.end(),
            [&](const QString& text) { return text.endsWith(", " + next); });
    }, 5000)) << design.announcements.join(" | ").toStdString();
}

// A day stepped while the day page holds the keyboard, the tasks listed
// changing as the next day's page is built (the day left listed some): the
// keyboard is settled before the page bears the new day's name, and the day
// is told by the name of the day stepped to, never by the day left.
TEST_F(MenuBar, ADayStepIsToldByTheDaySteppedToWhileItsPageIsBuilt)
{
    press(Qt::Key_3, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return state->sidebar().sidebarSelection().isPage(SidebarPage::All); }));
    // Connected before the day page is made: runs between the window's own
    // reading of the step and the page's building for the new day.
    QObject::connect(&state->sidebar(), &SidebarState::viewedDayChanged, &window,
        [&] { state->selection().setVisibleTaskIds({QStringLiteral("listed-by-the-day-left")}); });
    press(Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return qobject_cast<rows::TaskRowView*>(QApplication::focusWidget()); }));
    press(Qt::Key_Right, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == view->router()->page(); }));
    const char* const tomorrow = "Tomorrow, Wednesday, March 11";
    const char* const inTwoDays = "In 2 days, Thursday, March 12";
    for (const auto& [key, name, left] :
        {std::tuple{Qt::Key_Right, inTwoDays, tomorrow}, std::tuple{Qt::Key_Left, tomorrow, inTwoDays}}) {
        SCOPED_TRACE(name);
        QTest::qWait(50);
        design.announcements.clear();
        press(key, Qt::ControlModifier);
        EXPECT_TRUE(processEventsUntil([&] { return design.announcements.contains(name); }, 5000))
            << design.announcements.join(" | ").toStdString();
        EXPECT_FALSE(design.announcements.contains(left)) << design.announcements.join(" | ").toStdString();
    }
}

// Space on a row of a selection of several leaves that row the one chosen:
// a screen reader, told nothing of the row itself (it was chosen all
// along), hears it chosen by its label, once, and no count.
TEST_F(MenuBar, SpaceOnARowOfSeveralChosenTellsItTheOneChosenOnce)
{
    const auto focusedRow = [] {
        auto* row = qobject_cast<rows::TaskRowView*>(QApplication::focusWidget());
        return row && row->isVisible() ? row : nullptr;
    };
    press(Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return state->selection().visibleTaskIds().size() >= 2 && focusedRow(); }));
    press(Qt::Key_Down);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() && focusedRow()->isSelected(); }));
    press(Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return state->selection().selectedTaskIds().size() >= 2; }));
    rows::TaskRowView* row = focusedRow();
    ASSERT_TRUE(row);
    const QString id = row->task().id;
    const QString chosen = row->accessibilityDescription() + ", selected";
    QTest::qWait(50);
    design.announcements.clear();

    press(Qt::Key_Space);
    ASSERT_TRUE(processEventsUntil([&] {
        return state->selection().selectedTaskIds().size() < 2 && state->selection().selectedTaskId() == id;
    })) << "the row alone chosen";
    EXPECT_TRUE(processEventsUntil([&] { return design.announcements.contains(chosen); }, 5000))
        << design.announcements.join(" | ").toStdString();
    QTest::qWait(100);
    EXPECT_EQ(design.announcements.count(chosen), 1) << design.announcements.join(" | ").toStdString();
    for (const QString& told : std::as_const(design.announcements))
        EXPECT_FALSE(told.contains("tasks selected")) << told.toStdString();
}

// Ctrl+3 while the detail panel holds the keyboard: the page that came takes
// it, and is told; the Goals panel closing is told as its opening is.
TEST_F(MenuBar, APageByItsKeyTakesTheKeyboardFromThePanelAndTheGoalsPanelClosingIsTold)
{
    press(Qt::Key_2, Qt::ControlModifier);
    state->selection().selectTask("z-open");
    auto* details = view->findChild<wendril::detail::DetailPanelView*>();
    ASSERT_TRUE(processEventsUntil([&] {
        details = view->findChild<wendril::detail::DetailPanelView*>();
        return details && details->isVisible() && details->firstStop();
    }));
    details->firstStop()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(processEventsUntil([&] { return details->isAncestorOf(QApplication::focusWidget()); }));
    design.announcements.clear();
    press(Qt::Key_3, Qt::ControlModifier);
    ASSERT_TRUE(state->sidebar().sidebarSelection().isPage(SidebarPage::All));
    EXPECT_TRUE(processEventsUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && view->router()->page()->isAncestorOf(focus);
    })) << "the keyboard left in the panel";
    EXPECT_TRUE(processEventsUntil([&] { return design.announcements.contains("All"); }, 5000))
        << design.announcements.join(" | ").toStdString();

    press(Qt::Key_0, Qt::ControlModifier);
    ASSERT_TRUE(state->sidebar().isGoalsOpen());
    design.announcements.clear();
    press(Qt::Key_0, Qt::ControlModifier);
    ASSERT_FALSE(state->sidebar().isGoalsOpen());
    EXPECT_TRUE(processEventsUntil([&] { return design.announcements.contains("Goals panel closed"); }, 5000))
        << design.announcements.join(" | ").toStdString();
}

TEST_F(MenuBar, WithoutAFocusedWindowOnlySettingsWorks)
{
    focused = false;
    state->selection().selectTask(QStringLiteral("z-open"));
    open("Task");
    open("Edit");
    for (const char* name : {"newTask", "undo", "redo", "selectAllTasks", "find", "commandBar", "toggleSidebar",
             "syncNow", "go:Inbox", "task:0", "task:6", "showRitual", "sendFeedback"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;
    EXPECT_EQ(item("undo")->text(), "Undo");
    EXPECT_EQ(item("redo")->text(), "Redo");
    EXPECT_TRUE(item("settings")->isEnabled());
    item("settings")->trigger();
    EXPECT_EQ(settingsOpened, 1);
    // An item run without a focused state does nothing.
    item("go:Trash")->trigger();
    EXPECT_FALSE(state->sidebar().sidebarSelection().isPage(SidebarPage::Trash));
}

TEST_F(MenuBar, TaskItemsFollowTheSelection)
{
    WendrilTask note = task(QStringLiteral("z-note"), QStringLiteral("A note"));
    note.taskType = 0;
    insert(note);
    struct Case {
        const char* name;
        std::function<void()> select;
        std::set<int> enabled;  // task menu indexes
    };
    const std::vector<Case> cases = {
        {"nothing", [this] { state->selection().deselectTask(); }, {}},
        {"one task in the panel", [this] { state->selection().selectTask("z-open"); }, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"two tasks with a note", [this] { selectRows({"z-open", "z-note"}); }, {2, 3, 4, 5}},
        {"one id without a shown task",
            [this] {
                state->selection().deselectTask();
                state->selection().setSelectedTaskIds({"z-open"});
            },
            {}},
        {"one id whose task is gone", [this] { state->selection().selectTask("z-gone"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.select();
        open("Task");
        std::set<int> enabled;
        for (int i = 0; i < 10; ++i)
            if (item(QStringLiteral("task:%1").arg(i))->isEnabled())
                enabled.insert(i);
        EXPECT_EQ(enabled, c.enabled);
    }
    // The assistant's items need it switched on, whatever the selection.
    state->selection().selectTask("z-open");
    state->session().setPemmoEnabled(false);
    open("Task");
    EXPECT_FALSE(item("showRitual")->isEnabled());
    EXPECT_FALSE(item("togglePemmo")->isEnabled());
    // Waiting needs a follow-up; What's New a release note.
    open("Go");
    EXPECT_EQ(item("go:Waiting")->isEnabled(), !state->followUpStore().entries().empty());
    open("Help");
    EXPECT_EQ(item("whatsNew")->isEnabled(), !state->whatsNew().entries().empty());
}

// Ctrl+Shift+Space on an Inbox row: the task goes to the folded "Finished
// today", so no row is left to say it is done. The completion is announced
// once, by the task's title, and the keyboard goes on to a row of the page,
// not to the section's header; brought back by Ctrl+Z, its row says it.
TEST_F(MenuBar, ATaskDoneByTheKeysThatThePageFoldsAwayIsAnnounced)
{
    const auto focusedRow = [] {
        auto* row = qobject_cast<rows::TaskRowView*>(QApplication::focusWidget());
        return row && row->isVisible() ? row : nullptr;
    };
    QWidget* inbox = view->sidebarView()->pageRow(SidebarPage::Inbox);
    QTest::mouseClick(inbox, Qt::LeftButton, {}, inbox->rect().center());
    ASSERT_TRUE(processEventsUntil([&] { return state->selection().visibleTaskIds().size() >= 3 && focusedRow(); }, 10000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_TRUE(processEventsUntil([&] {
        return focusedRow() && state->selection().selectedTaskId() == focusedRow()->task().id;
    }, 10000));
    const QString done = focusedRow()->task().id;
    const QString title = focusedRow()->task().title;
    design.announcements.clear();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(processEventsUntil([&] { return !state->selection().visibleTaskIds().contains(done); }, 10000))
        << "the done task is folded away";
    EXPECT_TRUE(processEventsUntil([&] { return design.announcements.contains(title + ", completed"); }, 10000))
        << design.announcements.join(" | ").toStdString();
    EXPECT_EQ(design.announcements.count(title + ", completed"), 1);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000))
        << "the keyboard is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    EXPECT_NE(focusedRow()->task().id, done);

    design.announcements.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() && focusedRow()->task().id == done; }, 10000));
    EXPECT_FALSE(design.announcements.contains(title + ", completed"));
    EXPECT_FALSE(design.announcements.contains(title + ", not completed")) << "the row that takes the keyboard says it";
}

TEST_F(MenuBar, UndoNamesTheStepAfterAChordCompletesATask)
{
    state->selection().selectTask(QStringLiteral("z-open"));
    window.setFocus();
    press(Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(stored("z-open")->completed) << "Ctrl+Shift+Space marks the task complete";
    open("Edit");
    EXPECT_TRUE(item("undo")->text().startsWith("Undo ")) << item("undo")->text().toStdString();
    EXPECT_EQ(item("undo")->text(), state->menus().undoMenuTitle());
    EXPECT_TRUE(item("undo")->isEnabled());
    item("undo")->trigger();
    EXPECT_FALSE(stored("z-open")->completed);
    open("Edit");
    EXPECT_EQ(item("redo")->text(), state->menus().redoMenuTitle());
    EXPECT_TRUE(item("redo")->text().startsWith("Redo "));
}

TEST_F(MenuBar, CtrlAInATextFieldSelectsItsTextElsewhereEveryTask)
{
    auto* field = new QLineEdit(QStringLiteral("Zebra title"), view);
    field->move(400, 300);
    field->show();
    state->selection().setVisibleTaskIds({"z-open", "z-done"});
    field->setFocus();
    field->deselect();
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), "Zebra title");
    EXPECT_TRUE(state->selection().selectedTaskIds().isEmpty());

    window.setFocus();
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(state->selection().selectedTaskIds(), (QSet<QString>{"z-open", "z-done"}));

    // Ctrl+Backspace and Ctrl+Delete: the field deletes a word; on the list
    // the selection goes to the Trash.
    struct Chord {
        Qt::Key key;
        int caret;
        QString left;
    };
    for (const Chord& chord : {Chord{Qt::Key_Backspace, 11, "Zebra "}, Chord{Qt::Key_Delete, 0, "title"}}) {
        SCOPED_TRACE(QKeySequence(chord.key).toString().toStdString());
        state->db().dbWriter().write([](Database& db) {
            db.execute("UPDATE task SET trashed_at = NULL WHERE id = 'z-open'");
        });
        state->selection().selectTask("z-open");
        field->setText(QStringLiteral("Zebra title"));
        field->setFocus();
        field->setCursorPosition(chord.caret);
        press(chord.key, Qt::ControlModifier);
        EXPECT_EQ(field->text(), chord.left);
        EXPECT_FALSE(stored("z-open")->trashedAt) << "a chord typed in a field deleted the selected task";
        window.setFocus();
        press(chord.key, Qt::ControlModifier);
        EXPECT_TRUE(stored("z-open")->trashedAt);
    }
}

TEST_F(MenuBar, CutCopyAndPasteEditTheFieldThatHasTheKeyboard)
{
    auto* field = new QLineEdit(QStringLiteral("Zebra title"), view);
    field->move(400, 300);
    field->show();
    field->setFocus();
    field->setSelection(0, 5);
    // From the menu bar with the mouse, as a person does.
    const auto choose = [&](const QString& title) { MenuBar::choose(QStringLiteral("Edit"), title); };
    choose(QStringLiteral("Cut"));
    EXPECT_EQ(field->text(), " title");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Zebra");
    field->setCursorPosition(int(field->text().size()));
    choose(QStringLiteral("Paste"));
    EXPECT_EQ(field->text(), " titleZebra");
    field->setSelection(1, 5);
    choose(QStringLiteral("Copy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "title");
    // The chords are shown; the field answers them itself.
    EXPECT_EQ(item("cut")->shortcut(), QKeySequence("Ctrl+X"));
    EXPECT_EQ(item("copy")->shortcut(), QKeySequence("Ctrl+C"));
    EXPECT_EQ(item("paste")->shortcut(), QKeySequence("Ctrl+V"));
    // Without a text field they are off.
    window.setFocus();
    open("Edit");
    for (const char* name : {"cut", "copy", "paste"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;
}

// A task's notes keep their own history: Ctrl+Z and Ctrl+Shift+Z, and Edit
// ▸ Undo and Redo, step it while the notes have the keyboard, and the note
// saved afterwards is the one on the screen.
TEST_F(MenuBar, UndoAndRedoStepTheNotesOwnHistory)
{
    state->selection().selectTask(QStringLiteral("z-open"));
    ::wendril::detail::DetailPanelView* panel = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        for (auto* candidate : view->findChildren<::wendril::detail::DetailPanelView*>())
            if (candidate->isVisible() && candidate->notesEditor() && candidate->notesEditor()->isVisible())
                panel = candidate;
        return panel != nullptr;
    }));
    ::wendril::editor::NotesNSTextView* notes = panel->notesEditor();
    QTest::mouseClick(notes->viewport(), Qt::LeftButton, {}, QPoint(12, 8));
    ASSERT_TRUE(processEventsUntil([&] { return notes->hasFocus(); }));
    QTest::keyClicks(notes, QStringLiteral("Call Ana"));
    ASSERT_EQ(notes->text(), "Call Ana");
    open("Edit");
    EXPECT_TRUE(item("undo")->isEnabled()) << "Undo is the notes' while they have the keyboard";

    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(notes->text(), "");
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(notes->text(), "Call Ana");

    // All selected and erased, then back from the menu bar.
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_Backspace);
    ASSERT_EQ(notes->text(), "");
    choose(QStringLiteral("Edit"), QStringLiteral("Undo"));
    EXPECT_EQ(notes->text(), "Call Ana");
    EXPECT_TRUE(notes->hasFocus());
    choose(QStringLiteral("Edit"), QStringLiteral("Redo"));
    EXPECT_EQ(notes->text(), "");
    choose(QStringLiteral("Edit"), QStringLiteral("Undo"));
    EXPECT_EQ(notes->text(), "Call Ana");
    const auto storedNotes = [&] {
        return state->db().dbWriter().read([](Database& db) {
            return Records::fetchByKey<WendrilTask>(db, QStringLiteral("z-open")).value_or(WendrilTask()).description;
        });
    };
    EXPECT_TRUE(processEventsUntil([&] { return storedNotes() == QStringLiteral("Call Ana"); }))
        << storedNotes().value_or(QStringLiteral("(none)")).toStdString();
}

TEST_F(MenuBar, GoChordsSwitchPagesAndPanels)
{
    window.setFocus();
    press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(state->sidebar().sidebarSelection().isPage(SidebarPage::Inbox));
    press(Qt::Key_9, Qt::ControlModifier);
    EXPECT_TRUE(state->sidebar().sidebarSelection().isPage(SidebarPage::Trash));
    if (state->followUpStore().entries().empty()) {
        press(Qt::Key_6, Qt::ControlModifier);
        EXPECT_TRUE(state->sidebar().sidebarSelection().isPage(SidebarPage::Trash)) << "no follow-up: Waiting stays shut";
    }
    press(Qt::Key_0, Qt::ControlModifier);
    EXPECT_TRUE(state->sidebar().isGoalsOpen());
    press(Qt::Key_0, Qt::ControlModifier);
    EXPECT_FALSE(state->sidebar().isGoalsOpen());
    // A picker item raises its flag, and the task's detail panel on screen
    // takes it (lowering it again before anyone else hears of it).
    state->selection().selectTask("z-open");
    int notices = 0;
    QObject::connect(&state.get()->menus(), &MenuCommands::triggerSchedulePickerChanged, [&] { ++notices; });
    open("Task");
    item("task:6")->trigger();
    EXPECT_GE(notices, 1);
    EXPECT_TRUE(processEventsUntil([&] { return !state->menus().triggerSchedulePicker(); }));
}

TEST_F(MenuBar, FindOpensAndCommandBarToggles)
{
    window.setFocus();
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(state->menus().isCommandBarOpen());
    open("Edit");
    item("find")->trigger();
    EXPECT_TRUE(state->menus().isCommandBarOpen());
    item("commandBar")->trigger();
    EXPECT_FALSE(state->menus().isCommandBarOpen());
}

TEST_F(MenuBar, HelpSendFeedbackOpensTheFeedbackSheetOverTheWindow)
{
    // Help on the menu bar, then its last item, with the pointer.
    QMenu* help = menus->menu("Help");
    QMenuBar* bar = window.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(help->menuAction()).center());
    ASSERT_TRUE(processEventsUntil([&] { return help->isVisible(); }));
    QTest::mouseClick(help, Qt::LeftButton, {}, help->actionGeometry(item("sendFeedback")).center());
    ASSERT_TRUE(processEventsUntil([&] { return view->openSheet() && view->openSheet()->isVisible(); }));
    auto* sheet = qobject_cast<feedback::FeedbackSheet*>(view->openSheet());
    ASSERT_TRUE(sheet) << "the real feedback form, not an empty box";
    EXPECT_TRUE(state->sidebar().showFeedbackSheet());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), view);
    QTest::keyClicks(sheet->editor(), QStringLiteral("The planner froze"));
    EXPECT_TRUE(sheet->sendButton()->isEnabled());

    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !state->sidebar().showFeedbackSheet(); }));
    EXPECT_FALSE(view->openSheet());
}

}  // namespace
}  // namespace wendril::test
