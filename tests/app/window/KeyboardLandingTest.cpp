// Where the keyboard lands after each step a keyboard user takes in the main
// window, read as a screen reader's bridge is told: the focus events sent
// and the focused object the accessibility tree reports.

#include "window/MainView.h"
#include "window/MainContentRouter.h"
#include "window/WindowKeys.h"

#include "app/design/DesignFakes.h"
#include "app/state/AppStateFixture.h"
#include "support/AccessibleEvents.h"
#include "support/AccessibleTree.h"
#include "chrome/ToastViews.h"
#include "commandbar/CommandBarView.h"
#include "commandbar/WendrilCommands.h"
#include "daypage/DayPlanSectionsView.h"
#include "design/DragPayloads.h"
#include "detail/BatchActionsPanel.h"
#include "detail/DetailTitleField.h"
#include "design/Popover.h"
#include "rows/TaskRowView.h"
#include "rows/TodayTaskRow.h"
#include "sidebar/SidebarView.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "viewlogic/SidebarPage.h"
#include "viewlogic/ToastManager.h"

#include <QAccessible>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace wendril::test {
namespace {

class KeyboardLanding : public AppStateFixture {
protected:
    // The program's window: the view under the menu bar whose items carry
    // the chords.
    void openWindow()
    {
        window = std::make_unique<QMainWindow>();
        window->resize(1280, 800);
        view = new MainView(*state, design.context);
        window->setCentralWidget(view);
        new commandbar::WendrilCommands(window->menuBar(), {[this]() -> AppState* { return state.get(); }, [] {}, {}},
            window->menuBar());
        window->show();
        QApplication::setActiveWindow(window.get());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        AppStateFixture::TearDown();
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(to, Qt::Key(key), modifiers);
    }

    QWidget* page() const { return view->router()->page(); }
    rows::TaskRowView* rowOf(const QString& id) const
    {
        for (rows::TaskRowView* row : page()->findChildren<rows::TaskRowView*>())
            if (row->isVisible() && row->task().id == id)
                return row;
        return nullptr;
    }
    // The focused object of the tree, from the widget with the keyboard.
    QAccessibleInterface* readAsFocused() const
    {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focusedObject(focus) : nullptr;
    }
    static std::string described(QAccessibleInterface* node)
    {
        if (!node)
            return "nothing";
        return node->text(QAccessible::Name).toStdString() + " (" + (node->object() ? node->object()->metaObject()->className() : "?") + ")";
    }
    // The page's row of `id` reads as focused, and the last focus event
    // named it.
    bool readsRow(const QString& id) const
    {
        QAccessibleInterface* node = readAsFocused();
        rows::TaskRowView* row = rowOf(id);
        const std::optional<AccessibleEventLog::Entry> told = events.lastFocus();
        return node && row && node->object() == row && node->state().focused && told && told->object == row;
    }
    // Some row of the page reads as focused, as the last focus event said.
    rows::TaskRowView* focusedRow() const
    {
        QAccessibleInterface* node = readAsFocused();
        auto* row = node ? qobject_cast<rows::TaskRowView*>(node->object()) : nullptr;
        const std::optional<AccessibleEventLog::Entry> told = events.lastFocus();
        if (!row || !page()->isAncestorOf(row) || !row->isVisible() || !told || told->object != row)
            return nullptr;
        return row;
    }
    void showPage(SidebarPage shown)
    {
        state->sidebar().selectSidebarItem(SidebarSelection(shown));
        ASSERT_TRUE(processEventsUntil([&] {
            const QStringList ids = state->selection().visibleTaskIds();
            return !ids.isEmpty() && rowOf(ids.first());
        }, 10000));
    }

    AccessibleEventLog events;
    design::test::Design design;
    std::unique_ptr<QMainWindow> window;
    MainView* view = nullptr;
};

// Ctrl+Delete on the selected row: the row goes, the toolkit hands the
// keyboard to the next Tab stop (the toast's Undo); the window's rule takes
// it to the page's row instead, and a Space then undoes nothing.
TEST_F(KeyboardLanding, ADeleteByTheKeysLeavesTheKeyboardOnThePagesRowNeverOnTheToast)
{
    openWindow();
    // Ctrl+1, Return, Ctrl+Delete, as a keyboard user meets the first page.
    press(Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] {
        const QStringList ids = state->selection().visibleTaskIds();
        return ids.size() >= 3 && focusedRow();
    }, 10000)) << "the keyboard is on " << described(readAsFocused());
    press(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return state->selection().selectedTaskId().has_value(); }, 10000));
    const QString deleted = *state->selection().selectedTaskId();
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000)) << described(readAsFocused());

    press(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return toasts().contains("Moved to Trash"); }, 10000)) << toasts().join(", ").toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return !state->selection().visibleTaskIds().contains(deleted); }, 10000));
    // The page has settled once the toast is drawn with its Undo and the
    // deleted row has left the page: the toolkit has moved the keyboard on.
    ASSERT_TRUE(processEventsUntil([&] {
        bool drawn = false;
        for (design::ToastItemView* item : view->toasts()->items())
            drawn = drawn
                || (item->isVisible() && item->message()->text() == "Moved to Trash" && item->actionButton()
                    && item->actionButton()->isVisible());
        return drawn && !rowOf(deleted);
    }, 10000)) << "the toast is not drawn, or the deleted row is still on the page";
    EXPECT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000))
        << "the keyboard is on " << described(readAsFocused()) << "; the last focus event named "
        << events.lastFocusName().toStdString();
    for (QWidget* button : view->toasts()->findChildren<QAbstractButton*>())
        EXPECT_EQ(button->focusPolicy() & Qt::TabFocus, 0) << "a toast's button is out of the key loop";

    press(Qt::Key_Space);
    QTest::qWait(0);
    EXPECT_TRUE(stored(deleted) && stored(deleted)->trashedAt) << "the Space undid the delete";
}

// At the window's first show the page shown takes the keyboard, as after a
// page change, before any key is pressed.
TEST_F(KeyboardLanding, TheFirstShowGivesTheKeyboardToThePageShown)
{
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Inbox));
    openWindow();
    EXPECT_TRUE(processEventsUntil([&] {
        const QStringList ids = state->selection().visibleTaskIds();
        return !ids.isEmpty() && readsRow(ids.first());
    }, 10000)) << "the keyboard is on " << described(readAsFocused()) << "; the last focus event named "
               << events.lastFocusName().toStdString();
}

// A task the page does not list, opened from the command bar: the keyboard
// goes to the task opened, the panel's title, so a Space never opens
// another row's task in its place.
TEST_F(KeyboardLanding, ATaskTheCommandBarOpensTakesTheKeyboardWhereThePageDoesNotListIt)
{
    openWindow();
    showPage(SidebarPage::Inbox);
    ASSERT_FALSE(state->selection().visibleTaskIds().contains("t-o3"));
    press(Qt::Key_K, Qt::ControlModifier);
    auto* bar = view->findChild<commandbar::CommandBarView*>();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->searchField()->hasFocus(); }, 2000));
    QTest::keyClicks(bar->searchField(), "dentist");
    ASSERT_TRUE(processEventsUntil([&] {
        return !bar->items().empty() && bar->items().front().kind == commandbar::CommandBarItem::Kind::Task
            && bar->items().front().task->id == "t-o3";
    }, 5000));
    press(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return state->selection().selectedTaskId() == QString("t-o3"); }, 5000));
    EXPECT_TRUE(processEventsUntil([&] {
        auto* title = qobject_cast<wendril::detail::DetailTitleField*>(QApplication::focusWidget());
        const std::optional<AccessibleEventLog::Entry> told = events.lastFocus();
        return title && view->panelCard()->isAncestorOf(title) && told && told->object == title;
    }, 10000)) << "the keyboard is on " << described(readAsFocused()) << "; the last focus event named "
               << events.lastFocusName().toStdString();
    EXPECT_EQ(state->selection().selectedTaskId(), QString("t-o3"));
}

// A row ringed by Escape on one page: after a page change by the keys the
// new page's row takes the keyboard without a ring.
TEST_F(KeyboardLanding, AfterAPageChangeByTheKeysTheRowHasNoRing)
{
    openWindow();
    press(Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(processEventsUntil([&] {
        return state->sidebar().sidebarSelection().isPage(SidebarPage::Planner) && focusedRow();
    }, 10000)) << "the keyboard is on " << described(readAsFocused());
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    ASSERT_TRUE(state->selection().selectedTaskId());
    press(Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return !state->selection().selectedTaskId() && focusedRow(); }, 10000));
    const QPointer<rows::TaskRowView> ringed = focusedRow();
    ASSERT_TRUE(ringed->isRinged());
    press(Qt::Key_2, Qt::ControlModifier);
    // The page change has settled once the ringed row of the page left is
    // destroyed and what its going sent on has been handled, and a row of
    // the new page has the keyboard.
    ASSERT_TRUE(processEventsUntil([&] {
        return state->sidebar().sidebarSelection().isPage(SidebarPage::Today) && ringed.isNull() && focusedRow();
    }, 10000)) << "the keyboard is on " << described(readAsFocused());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(focusedRow());
    EXPECT_FALSE(focusedRow()->isRinged()) << focusedRow()->task().title.toStdString();
}

// A task row dragged down a section of Today below the page's first and
// dropped at the section's end: the keyboard goes with the task moved, not
// to the page's first row.
TEST_F(KeyboardLanding, AfterADragOnThePageTheKeyboardIsOnTheRowMoved)
{
    openWindow();
    showPage(SidebarPage::Today);
    auto* sections = page()->findChild<daypage::DayPlanSectionsView*>();
    ASSERT_TRUE(sections);
    int section = -1;
    ASSERT_TRUE(processEventsUntil([&] {
        for (int number = 1; number < 3 && section < 0; ++number)
            if (sections->rowsOf(number).size() >= 3 && sections->listOf(number) && sections->listOf(number)->isVisible())
                section = number;
        return section >= 0;
    }, 10000)) << "a section with two rows";
    QWidget* list = sections->listOf(section);
    rows::TaskRowView* moved = sections->rowsOf(section).at(1);
    const QString id = moved->task().id;
    const QString last = sections->rowsOf(section).last()->task().id;
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000)) << described(readAsFocused());

    // The drag runs as the toolkit runs it: over the list, then the drop
    // below its last row.
    moved->runDrag = [&](QDrag& drag) {
        const QPoint at(list->width() / 2, list->height() - 2);
        QDragEnterEvent enter(at, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &enter);
        QDragMoveEvent over(at, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &over);
        QDropEvent drop(QPointF(at), Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &drop);
        ASSERT_TRUE(drop.isAccepted());
    };
    const QPoint from = moved->titleRect().center().toPoint();
    QTest::mousePress(moved, Qt::LeftButton, {}, from);
    QTest::mouseMove(moved, from + QPoint(QApplication::startDragDistance() + 10, 0));
    QTest::mouseRelease(moved, Qt::LeftButton, {}, from + QPoint(QApplication::startDragDistance() + 10, 0));
    ASSERT_TRUE(processEventsUntil([&] {
        const QStringList ids = state->selection().visibleTaskIds();
        return ids.indexOf(id) > ids.indexOf(last);
    }, 10000)) << "the task moved down";
    EXPECT_TRUE(processEventsUntil([&] { return readsRow(id); }, 10000))
        << "the keyboard is on " << described(readAsFocused()) << "; the last focus event named "
        << events.lastFocusName().toStdString();
}

// Two tasks batch-selected by Ctrl-clicks, the batch panel's "Schedule..."
// clicked: whether its calendar is left with Escape or a day is chosen with
// Return, the keyboard goes to a row of the page, never to the panel's
// unnamed scroll area.
TEST_F(KeyboardLanding, LeavingTheBatchPanelsCalendarGivesTheKeyboardToAPageRow)
{
    openWindow();
    showPage(SidebarPage::Inbox);
    const struct {
        const char* name;
        Qt::Key key;
    } cases[] = {{"left with Escape", Qt::Key_Escape}, {"a day chosen", Qt::Key_Return}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList ids = state->selection().visibleTaskIds();
        ASSERT_GE(ids.size(), 2);
        for (const QString& id : {ids.at(0), ids.at(1)}) {
            rows::TaskRowView* row = rowOf(id);
            ASSERT_TRUE(row);
            QTest::mouseClick(row, Qt::LeftButton, Qt::ControlModifier, row->titleRect().center().toPoint());
        }
        ASSERT_TRUE(processEventsUntil([&] { return state->selection().selectedTaskIds().size() == 2; }, 5000));
        QPointer<::wendril::detail::BatchActionsPanel> batch;
        ASSERT_TRUE(processEventsUntil([&] {
            batch = view->findChild<::wendril::detail::BatchActionsPanel*>();
            return batch && batch->isVisible() && batch->button("Schedule...") && batch->button("Schedule...")->isVisible();
        }, 10000));
        QAbstractButton* schedule = batch->button("Schedule...");
        QTest::mouseClick(schedule, Qt::LeftButton, {}, schedule->rect().center());
        ASSERT_TRUE(processEventsUntil([&] { return batch->popover() && batch->popover()->isVisible()
                                                && batch->popover()->isAncestorOf(QApplication::focusWidget()); }, 5000));
        press(c.key);
        ASSERT_TRUE(processEventsUntil([&] { return !batch || !batch->popover(); }, 5000));
        EXPECT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000))
            << "the keyboard is on " << described(readAsFocused()) << "; the last focus event named "
            << events.lastFocusName().toStdString();
        press(Qt::Key_Escape);
        ASSERT_TRUE(processEventsUntil([&] { return state->selection().selectedTaskIds().isEmpty(); }, 5000));
    }
}

// Go > Past Its Day opened with clicks on the menu bar while the keyboard is
// in the detail panel's title, the sheet then closed with Escape: the
// keyboard goes back to the page, never to the menu bar alone.
TEST_F(KeyboardLanding, ThePastItsDaySheetClosedGivesTheKeyboardBackToThePage)
{
    openWindow();
    showPage(SidebarPage::Today);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000)) << described(readAsFocused());
    press(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return state->selection().selectedTaskId().has_value(); }, 5000));
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] {
        return qobject_cast<wendril::detail::DetailTitleField*>(QApplication::focusWidget()) != nullptr;
    }, 5000)) << described(readAsFocused());

    QMenuBar* bar = window->menuBar();
    QAction* go = nullptr;
    for (QAction* action : bar->actions())
        if (action->text().remove(QLatin1Char('&')) == QLatin1String("Go"))
            go = action;
    ASSERT_TRUE(go && go->menu());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(go).center());
    ASSERT_TRUE(processEventsUntil([&] { return go->menu()->isVisible(); }, 5000));
    QAction* past = nullptr;
    for (QAction* action : go->menu()->actions())
        if (action->text() == QLatin1String("Past Its Day"))
            past = action;
    ASSERT_TRUE(past && past->isEnabled());
    QTest::mouseClick(go->menu(), Qt::LeftButton, {}, go->menu()->actionGeometry(past).center());
    ASSERT_TRUE(processEventsUntil([&] { return state->sidebar().isPastItsDayPresented(); }, 5000));
    ASSERT_TRUE(processEventsUntil([&] {
        QWidget* sheet = QApplication::activeWindow();
        return sheet && sheet != window.get() && sheet->isVisible();
    }, 5000));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow(), Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return !state->sidebar().isPastItsDayPresented(); }, 5000));
    EXPECT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000))
        << "the keyboard is on " << described(readAsFocused()) << "; the last focus event named "
        << events.lastFocusName().toStdString();
}

}  // namespace
}  // namespace wendril::test
