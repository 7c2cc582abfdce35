// Where the keyboard lands after each step a keyboard user takes in the main
// window, read as a screen reader's bridge is told: the focus events sent
// and the focused object the accessibility tree reports.

#include "window/MainView.h"
#include "window/MainContentRouter.h"
#include "window/WindowKeys.h"

#include "app/design/DesignFakes.h"
#include "app/design/FocusRings.h"
#include "app/state/AppStateFixture.h"
#include "support/AccessibleEvents.h"
#include "support/AccessibleTree.h"
#include "chat/InputArea.h"
#include "chat/PemmoPanelView.h"
#include "chrome/ToastViews.h"
#include "commandbar/CommandBarView.h"
#include "commandbar/WendrilCommands.h"
#include "daypage/DayHeaderView.h"
#include "daypage/DayPlanSectionsView.h"
#include "daypage/DayToolbarView.h"
#include "design/DragPayloads.h"
#include "detail/BatchActionsPanel.h"
#include "detail/DetailPanelView.h"
#include "detail/DetailTitleField.h"
#include "detail/DetailTitleRow.h"
#include "detail/DetailPropertiesSection.h"
#include "design/Popover.h"
#include "design/Surfaces.h"
#include "planmode/PlanGridView.h"
#include "pickers/RepeatEditorControls.h"
#include "pickers/RepeatPickerView.h"
#include "models/RecurrenceRule.h"
#include "stores/RecurrenceStore.h"
#include "goalviews/GoalRowView.h"
#include "goalviews/GoalsPanelView.h"
#include "rows/TaskRowView.h"
#include "rows/TodayTaskRow.h"
#include "sidebar/SidebarView.h"
#include "state/MenuCommands.h"
#include "models/FollowUp.h"
#include "models/TaskSuggestion.h"
#include "coding/Records.h"
#include "sql/Database.h"
#include "stores/FollowUpStore.h"
#include "suggestions/SuggestionListView.h"
#include "suggestions/SuggestionRow.h"
#include "stores/TaskStore.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "stores/TodayViewModel.h"
#include "planning/DayPlanBuckets.h"
#include "state/SelectionState.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "viewlogic/SidebarPage.h"
#include "viewlogic/ToastManager.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <algorithm>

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

    // The name a screen reader reads for `widget`.
    static QString nameOf(QWidget* widget)
    {
        QAccessibleInterface* node = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
        return node ? node->text(QAccessible::Name) : QString();
    }
    // Lets the turn run out: whatever the window's rule does to the
    // keyboard on its own, it has done.
    static void settle()
    {
        for (int turn = 0; turn < 4; ++turn) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // One Tab (Shift+Tab backwards) to the window, as the keyboard sends it;
    // the stop it lands on keeps the keyboard once the turn has run.
    QWidget* tab(bool forward = true)
    {
        QTest::keyClick(window->windowHandle(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
            forward ? Qt::NoModifier : Qt::ShiftModifier);
        QWidget* landed = QApplication::focusWidget();
        settle();
        EXPECT_EQ(QApplication::focusWidget(), landed)
            << "Tab landed on " << nameOf(landed).toStdString() << " ("
            << (landed ? landed->metaObject()->className() : "nothing") << "), which the keyboard then left for "
            << described(readAsFocused());
        return QApplication::focusWidget();
    }
    // The widget draws the kit's focus ring: its top edge, one pixel in, in
    // the accent colour.
    bool drawsRing(QWidget* widget) const
    {
        if (!widget || widget->width() < 4)
            return false;
        const QImage image = widget->grab().toImage();
        const QColor accent = design.context.color(design.context.palette().accentPrimary);
        const QColor edge = image.pixelColor(image.width() / 2, int(image.devicePixelRatio()));
        return std::abs(edge.red() - accent.red()) + std::abs(edge.green() - accent.green())
            + std::abs(edge.blue() - accent.blue()) < 60;
    }
    QList<QWidget*> pageStops() const
    {
        QList<QWidget*> stops;
        // The Planner holds the panel inside its page: the panel's stops
        // are the panel's.
        for (QWidget* stop : view->focusOrder())
            if (page()->isAncestorOf(stop) && !view->panelCard()->isAncestorOf(stop))
                stops << stop;
        return stops;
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

// Ctrl+Delete on Today, then Ctrl+Z: the task comes back, its row takes the
// keyboard, read once, and the selection, so that the next command (Mark
// Complete) acts on the task the user has just heard.
TEST_F(KeyboardLanding, AnUndoneTrashGivesTheRowBackSelectedWithTheKeyboard)
{
    openWindow();
    showPage(SidebarPage::Today);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000)) << described(readAsFocused());
    ASSERT_GE(state->selection().visibleTaskIds().size(), 3);
    // The second row, so that the keyboard has rows on both sides to go to.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    ASSERT_TRUE(processEventsUntil([&] { return state->selection().selectedTaskId().has_value() && focusedRow(); }, 10000));
    const QString trashed = *state->selection().selectedTaskId();
    ASSERT_TRUE(readsRow(trashed)) << described(readAsFocused());
    press(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return toasts().contains("Moved to Trash"); }, 10000)) << toasts().join(", ").toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return !rowOf(trashed) && focusedRow(); }, 10000)) << described(readAsFocused());
    settle();
    const QString other = focusedRow()->task().id;
    ASSERT_NE(other, trashed);

    events.clear();
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(processEventsUntil([&] { return readsRow(trashed) && state->selection().selectedTaskId() == trashed; }, 10000))
        << "the keyboard is on " << described(readAsFocused()) << ", the selection on "
        << state->selection().selectedTaskId().value_or(QString()).toStdString() << " (the task back is "
        << trashed.toStdString() << ")";
    settle();
    EXPECT_TRUE(readsRow(trashed)) << "then the keyboard went on to " << described(readAsFocused());
    int heard = 0;
    for (const AccessibleEventLog::Entry& entry : events.entries())
        if (entry.type == QAccessible::Focus)
            if (const auto* row = qobject_cast<rows::TaskRowView*>(entry.object.data()); row && row->task().id == trashed)
                ++heard;
    EXPECT_EQ(heard, 1) << "the row back was read " << heard << " times";

    press(Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(processEventsUntil([&] { return stored(trashed) && stored(trashed)->completed; }, 10000))
        << "Mark Complete did not complete the task back";
    EXPECT_FALSE(stored(other) && stored(other)->completed) << "Mark Complete completed another task";
}

// Mark Complete on the last row waiting: the page shows that nothing waits,
// and the keyboard lands on something named there, told to a screen reader,
// never on an unnamed container of the page.
TEST_F(KeyboardLanding, CompletingTheLastWaitingRowLeavesTheKeyboardOnSomethingNamed)
{
    WendrilTask waited = test::task(QStringLiteral("t-wait"), QStringLiteral("Contract from Ana"));
    FollowUp up;
    up.id = QStringLiteral("f-wait");
    up.taskId = waited.id;
    up.personName = QStringLiteral("Ana");
    up.followUpOn = QStringLiteral("2026-03-12");
    up.createdAt = test::utc(2026, 3, 1, 9, 0, 0);
    insert(waited, up);
    ASSERT_TRUE(processEventsUntil([&] { return !state->followUpStore().entries().empty(); }, 10000));
    openWindow();
    showPage(SidebarPage::Waiting);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000)) << described(readAsFocused());
    press(Qt::Key_Down);
    ASSERT_TRUE(processEventsUntil([&] { return state->selection().selectedTaskId() == waited.id && readsRow(waited.id); }, 10000))
        << described(readAsFocused());
    press(Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(processEventsUntil([&] { return stored(waited.id) && stored(waited.id)->completed; }, 10000));
    ASSERT_TRUE(processEventsUntil([&] { return !rowOf(waited.id) && state->selection().visibleTaskIds().isEmpty(); }, 10000));
    const auto landed = [&] {
        QWidget* focus = QApplication::focusWidget();
        QAccessibleInterface* node = readAsFocused();
        const std::optional<AccessibleEventLog::Entry> told = events.lastFocus();
        return focus && focus->isVisible() && node && !node->text(QAccessible::Name).isEmpty() && node->state().focused
            && told && told->object == node->object();
    };
    EXPECT_TRUE(processEventsUntil(landed, 10000))
        << "the keyboard is on " << described(readAsFocused()) << "; the last focus event named "
        << events.lastFocusName().toStdString();
    settle();
    EXPECT_TRUE(landed()) << "then the keyboard went on to " << described(readAsFocused());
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
// new page's row takes the keyboard and draws its ring too.
TEST_F(KeyboardLanding, AfterAPageChangeByTheKeysTheRowDrawsItsRing)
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
    settle();
    ASSERT_TRUE(focusedRow());
    EXPECT_TRUE(drawsRing(focusedRow())) << focusedRow()->task().title.toStdString();
}

// The Planner's evening button, the stop before the row the keyboard lands
// on, draws the kit's ring while it has the keyboard and none once Tab has
// moved on.
TEST_F(KeyboardLanding, ThePlannersEveningButtonIsRingedWhileItHasTheKeyboard)
{
    openWindow();
    press(Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(processEventsUntil([&] {
        return state->sidebar().sidebarSelection().isPage(SidebarPage::Planner) && focusedRow();
    }, 10000)) << "the keyboard is on " << described(readAsFocused());
    settle();
    QWidget* moon = nullptr;
    for (int step = 0; step < 10 && !moon; ++step)
        if (QWidget* at = tab(false); at && nameOf(at) == QStringLiteral("Show evening plan"))
            moon = at;
    ASSERT_TRUE(moon) << "Shift+Tab never reaches the evening button";
    const QImage focused = pictureAround(moon);
    ASSERT_NE(tab(), moon);
    EXPECT_EQ(ringSides(focused, pictureAround(moon), design.context.color(design.context.palette().accentPrimary)), 4);
    // Back to a page that holds no panel of its own before the window goes.
    press(Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return state->sidebar().sidebarSelection().isPage(SidebarPage::Today); }, 10000));
    settle();
}

// The window closed while the Planner holds the panel and the keyboard is on
// its page goes quietly, as on any other page.
TEST_F(KeyboardLanding, AWindowClosedOnThePlannerWithTheKeyboardOnItsPageGoesQuietly)
{
    openWindow();
    press(Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(processEventsUntil([&] {
        return state->sidebar().sidebarSelection().isPage(SidebarPage::Planner) && focusedRow();
    }, 10000)) << "the keyboard is on " << described(readAsFocused());
    settle();
    tab(false);
    ASSERT_TRUE(QApplication::focusWidget() && view->isAncestorOf(QApplication::focusWidget()));
    window->close();
    window.reset();
    design::test::spin(10);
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

// Today and the Planner with a task open in the panel: Tab from the window's
// first stop goes through every stop of the page in the order drawn (the day
// header's buttons, then each row), then into the panel's title, and no
// stop it lands on gives the keyboard away by itself. Shift+Tab goes back
// the same way. (The Planner never steps back before the active day: its
// Previous day is disabled there.)
TEST_F(KeyboardLanding, TabGoesThroughThePageInTheOrderDrawnIntoThePanel)
{
    openWindow();
    for (const SidebarPage shown : {SidebarPage::Today, SidebarPage::Planner}) {
        SCOPED_TRACE(shown == SidebarPage::Today ? "Today" : "Planner");
        showPage(shown);
        ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000)) << described(readAsFocused());
        press(Qt::Key_Return);
        ASSERT_TRUE(processEventsUntil([&] {
            auto* details = view->findChild<wendril::detail::DetailPanelView*>();
            return state->selection().selectedTaskId() && details && details->titleField() && details->titleField()->isVisible();
        }, 10000));
        QWidget* title = view->findChild<wendril::detail::DetailPanelView*>()->titleField();
        const QList<QWidget*> order = view->focusOrder();
        ASSERT_FALSE(order.isEmpty());
        order.first()->setFocus(Qt::TabFocusReason);
        settle();

        QList<QWidget*> visited;
        for (int step = 0; step < 400 && QApplication::focusWidget() != title; ++step)
            visited << tab();
        ASSERT_EQ(QApplication::focusWidget(), title) << "Tab never reached the panel's title";
        QList<QWidget*> onPage;
        for (QWidget* stop : visited)
            if (page()->isAncestorOf(stop) && !view->panelCard()->isAncestorOf(stop))
                onPage << stop;
        const auto namesOf = [](const QList<QWidget*>& stops) {
            QStringList names;
            for (QWidget* stop : stops)
                names << nameOf(stop) + QLatin1Char('/') + QLatin1String(stop->metaObject()->className());
            return names.join(QStringLiteral(" | ")).toStdString();
        };
        EXPECT_TRUE(onPage == pageStops()) << "Tab skipped a stop of the page or went out of order:\n  went "
                                           << namesOf(onPage) << "\n  drawn " << namesOf(pageStops());
        QStringList names;
        for (QWidget* stop : onPage)
            names << nameOf(stop);
        for (const char* button : {"Previous day", "Next day", "Add task on this day"}) {
            if (QString::fromUtf8(button) != QLatin1String("Previous day") || shown == SidebarPage::Today) {
                EXPECT_TRUE(names.contains(QString::fromUtf8(button)))
                    << button << " is never reached: " << names.join(" | ").toStdString();
            }
        }
        // The day toolbar's stops from left to right as drawn; Today's rows
        // from top to bottom.
        auto* toolbar = page()->findChild<daypage::DayToolbarView*>();
        ASSERT_TRUE(toolbar);
        int left = -1;
        int top = -1;
        for (QWidget* stop : onPage) {
            const QPoint at = stop->mapTo(window.get(), QPoint(0, 0));
            if (toolbar->isAncestorOf(stop)) {
                EXPECT_GT(at.x(), left) << nameOf(stop).toStdString() << " comes after a stop drawn right of it";
                left = at.x();
            } else if (shown == SidebarPage::Today && qobject_cast<rows::TaskRowView*>(stop)) {
                EXPECT_GT(at.y(), top) << nameOf(stop).toStdString() << " comes after a row drawn below it";
                top = at.y();
            }
        }
        // Every row shown is reached.
        QList<QWidget*> rowsReached;
        for (QWidget* stop : onPage)
            if (auto* row = qobject_cast<rows::TaskRowView*>(stop))
                rowsReached << row;
        for (rows::TaskRowView* row : page()->findChildren<rows::TaskRowView*>()) {
            if (row->isVisible() && !view->panelCard()->isAncestorOf(row)) {
                EXPECT_TRUE(rowsReached.contains(row)) << row->task().title.toStdString() << " is never reached";
            }
        }
        for (QWidget* stop : onPage)
            EXPECT_FALSE(nameOf(stop).isEmpty()) << "an unnamed stop: " << stop->metaObject()->className();

        // Back from the page's first row: the stop drawn before it.
        ASSERT_FALSE(rowsReached.isEmpty());
        rowsReached.first()->setFocus(Qt::TabFocusReason);
        settle();
        QWidget* back = tab(false);
        EXPECT_EQ(back, onPage.at(onPage.indexOf(rowsReached.first()) - 1))
            << "Shift+Tab from the first row went to " << described(readAsFocused());
        press(Qt::Key_Escape);
        ASSERT_TRUE(processEventsUntil([&] { return !state->selection().selectedTaskId(); }, 5000));
    }    // The window closes on Today: the panel the Planner borrows is home.
    showPage(SidebarPage::Today);
}

// Tomorrow's page (Ctrl+Right from Today): Tab reaches each of its stops in
// turn and leaves it, and never falls back into it.
TEST_F(KeyboardLanding, TabGoesThroughTomorrowsPageAndOnOutOfIt)
{
    openWindow();
    showPage(SidebarPage::Today);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000));
    press(Qt::Key_Right, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        return state->sidebar().viewedDay().has_value() && focus && (focus == page() || page()->isAncestorOf(focus));
    }, 10000))
        << "the keyboard is on " << described(readAsFocused());
    settle();
    const QList<QWidget*> stops = pageStops();
    ASSERT_GE(stops.size(), 3) << "tomorrow's page has its header's buttons at least";
    // A row's controls show only while the keyboard is on it: once it has
    // gone on they may be gone.
    QList<QPointer<QWidget>> visited;
    // Tab until every stop drawn was reached and the keyboard has left the
    // page (the rows' own controls join the way as the keyboard reaches
    // each row).
    const auto done = [&] {
        for (QWidget* stop : stops)
            if (!visited.contains(stop))
                return false;
        return visited.last() && !page()->isAncestorOf(visited.last());
    };
    for (int step = 0; step < 8 * stops.size() + 2; ++step) {
        visited << tab();
        if (done())
            break;
    }
    QStringList went;
    for (QWidget* stop : visited)
        went << nameOf(stop) + QLatin1Char('/') + QLatin1String(stop ? stop->metaObject()->className() : "nothing");
    for (QWidget* stop : stops)
        EXPECT_TRUE(visited.contains(stop)) << nameOf(stop).toStdString() << " is never reached; Tab went "
                                            << went.join(QStringLiteral(" | ")).toStdString();
    bool left = false;
    for (QWidget* stop : visited)
        left = left || (stop && !page()->isAncestorOf(stop));
    EXPECT_TRUE(left) << "Tab never leaves tomorrow's page";
}

// Tomorrow's title opens its month calendar by Return; Tab and Shift+Tab in
// it, which holds one stop, close it and go on from the title, as they go
// from the title itself.
TEST_F(KeyboardLanding, TabInTheTitlesMonthCalendarGoesOnFromTheTitle)
{
    openWindow();
    showPage(SidebarPage::Today);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000));
    press(Qt::Key_Right, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return state->sidebar().viewedDay().has_value(); }, 10000));
    settle();
    daypage::DayHeaderView* header = nullptr;
    for (auto* candidate : page()->findChildren<daypage::DayHeaderView*>())
        if (candidate->isVisible() && candidate->titleElement()->focusPolicy() != Qt::NoFocus)
            header = candidate;
    ASSERT_TRUE(header);
    QWidget* title = header->titleElement();
    for (int i = 0; i < 60 && QApplication::focusWidget() != title; ++i)
        tab();
    ASSERT_EQ(QApplication::focusWidget(), title);
    QWidget* after = tab();
    QWidget* back = tab(false);
    ASSERT_EQ(back, title);
    QWidget* before = tab(false);
    ASSERT_EQ(tab(), title);
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "Tab" : "Shift+Tab");
        press(Qt::Key_Return);
        ASSERT_TRUE(processEventsUntil([&] { return header->isCalendarOpen(); }));
        design::Popover* popover = header->calendarPopover();
        // What the window system does when the popover asks for the keys.
        QApplication::setActiveWindow(popover);
        ASSERT_TRUE(processEventsUntil([&] { return popover->isAncestorOf(QApplication::focusWidget()); }));
        QTest::keyClick(popover->windowHandle(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
            forward ? Qt::NoModifier : Qt::ShiftModifier);
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(processEventsUntil([&] { return !header->isCalendarOpen(); })) << "Tab did not leave the calendar";
        EXPECT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == (forward ? after : before); }))
            << "the keyboard is on " << described(readAsFocused());
        QAccessibleInterface* node = readAsFocused();
        EXPECT_TRUE(node && !node->text(QAccessible::Name).isEmpty());
        title->setFocus(Qt::TabFocusReason);
        settle();
    }
}

// Tomorrow's candidates by the keys: a candidate row is a named stop with
// its ring, whose Space opens its task as a click does; Skip is a stop too.
TEST_F(KeyboardLanding, TomorrowsCandidatesTheirControlsAndSkipAreStops)
{
    openWindow();
    showPage(SidebarPage::Today);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000));
    press(Qt::Key_Right, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        return state->sidebar().viewedDay().has_value() && focus && (focus == page() || page()->isAncestorOf(focus));
    }, 10000));
    settle();
    suggestions::SuggestionRow* candidate = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        for (auto* row : page()->findChildren<suggestions::SuggestionRow*>())
            if (row->isVisible() && row->taskId() && !row->isFollowUp() && !candidate)
                candidate = row;
        return candidate != nullptr;
    }, 5000)) << "tomorrow's page lists no candidate with a task";
    const QString id = *candidate->taskId();
    const QColor accent = design.context.color(design.context.palette().accentPrimary);
    const QImage plain = pictureAround(candidate);
    QStringList went;
    for (int step = 0; step < 80 && QApplication::focusWidget() != candidate; ++step)
        went << nameOf(tab());
    ASSERT_EQ(QApplication::focusWidget(), candidate) << "Tab never reached the candidate; it went "
                                                    << went.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(nameOf(candidate).isEmpty());
    design::test::spin(250);
    EXPECT_EQ(ringSides(pictureAround(candidate), plain, accent), 4) << "no ring round the candidate";
    // Tab goes on out of the row: its controls are the row's named actions.
    QWidget* next = tab();
    EXPECT_TRUE(next && !candidate->isAncestorOf(next) && !nameOf(next).isEmpty()) << described(readAsFocused());
    // Skip (or "Start with …") is reached on the way on.
    bool settleReached = false;
    for (int step = 0; step < 40 && !settleReached; ++step) {
        const QString name = nameOf(tab());
        settleReached = name == QStringLiteral("Skip") || name.startsWith(QStringLiteral("Start with"));
    }
    EXPECT_TRUE(settleReached) << "Tab never reached Skip";
    // Back to the row by Shift+Tab; Space does what a click does: the task opens.
    for (int step = 0; step < 40 && QApplication::focusWidget() != candidate; ++step)
        tab(false);
    ASSERT_EQ(QApplication::focusWidget(), candidate) << described(readAsFocused());
    press(Qt::Key_Space);
    EXPECT_TRUE(processEventsUntil([&] { return state->selection().selectedTaskId() == id; }, 5000))
        << "Space on the candidate did not open its task";
}

// A candidate of tomorrow's page by the keys: with the keyboard on the row,
// Right rings its controls in turn as drawn ("Add", the date chip, the
// dismiss pill where there is one, the star last), each drawn with its ring,
// listed under the row and read as the row's focused part; Left goes back to
// the row. Return on the date chip opens its picker; Space on the star puts
// the task into tomorrow's Big 3.
TEST_F(KeyboardLanding, ACandidatesArrowsRingItsControlsAndSpacePressesTheOneRinged)
{
    openWindow();
    showPage(SidebarPage::Today);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000));
    press(Qt::Key_Right, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        return state->sidebar().viewedDay().has_value() && focus && (focus == page() || page()->isAncestorOf(focus));
    }, 10000));
    settle();
    QPointer<suggestions::SuggestionRow> candidate;
    ASSERT_TRUE(processEventsUntil([&] {
        for (auto* row : page()->findChildren<suggestions::SuggestionRow*>())
            if (row->isVisible() && row->taskId() && !row->isFollowUp() && !candidate)
                candidate = row;
        return candidate != nullptr;
    }, 5000)) << "tomorrow's page lists no candidate with a task";
    const QString id = *candidate->taskId();
    for (int step = 0; step < 80 && QApplication::focusWidget() != candidate; ++step)
        tab();
    ASSERT_EQ(QApplication::focusWidget(), candidate.data());
    design::test::spin(250);
    const QColor accent = design.context.color(design.context.palette().accentPrimary);
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(candidate.data());
    ASSERT_TRUE(row);

    // The part read as focused, as the last focus event named it, listed
    // under the row; null when the row itself is.
    const auto followedPart = [&]() -> QWidget* {
        QAccessibleInterface* part = row->focusChild();
        const std::optional<AccessibleEventLog::Entry> told = events.lastFocus();
        if (!part || part->object() == candidate || !told || told->object != part->object())
            return nullptr;
        EXPECT_EQ(part->role(), QAccessible::Button) << part->text(QAccessible::Name).toStdString();
        EXPECT_TRUE(part->state().focused) << part->text(QAccessible::Name).toStdString();
        EXPECT_GE(row->indexOfChild(part), 0) << part->text(QAccessible::Name).toStdString() << " is not listed under the row";
        EXPECT_TRUE(part->parent() && part->parent()->object() == candidate)
            << part->text(QAccessible::Name).toStdString() << " reads another parent than the row";
        return qobject_cast<QWidget*>(part->object());
    };
    ASSERT_EQ(followedPart(), nullptr);

    QStringList names;
    QList<QPointer<QWidget>> parts;
    for (int step = 0; step < 8; ++step) {
        QWidget* before = parts.isEmpty() ? nullptr : parts.last().data();
        press(Qt::Key_Right);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), candidate.data()) << "Right took the keyboard off the row";
        QWidget* part = followedPart();
        ASSERT_TRUE(part) << "Right rang no part the screen reader follows; the last focus event named "
                          << events.lastFocusName().toStdString();
        if (part == before)
            break;
        parts << part;
        names << nameOf(part);
        EXPECT_FALSE(nameOf(part).isEmpty()) << "an unnamed part: " << part->metaObject()->className();
    }
    const std::string went = names.join(QStringLiteral(" | ")).toStdString();
    ASSERT_GE(names.size(), 3) << went;
    EXPECT_EQ(names.first(), QStringLiteral("Add")) << went;
    EXPECT_TRUE(names.at(1) == QStringLiteral("Another day…") || names.at(1) == QStringLiteral("New deadline…")) << went;
    EXPECT_EQ(names.last(), QStringLiteral("Add to Big 3")) << went;
    for (int at = 2; at < names.size() - 1; ++at)
        EXPECT_EQ(names.at(at), QStringLiteral("Dismiss")) << went;

    // Each part rung shows its ring, which it has not while the row holds
    // the ring.
    for (const QPointer<QWidget>& part : parts) {
        ASSERT_TRUE(part);
        while (followedPart())
            press(Qt::Key_Left);
        settle();
        const QImage without = pictureAround(part);
        for (int step = 0; step < 8 && followedPart() != part; ++step)
            press(Qt::Key_Right);
        ASSERT_EQ(followedPart(), part.data());
        EXPECT_EQ(ringSides(pictureAround(part), without, accent), 4) << "no ring round " << nameOf(part).toStdString();
    }
    // Left all the way: the row itself again, told as focused.
    for (int step = 0; step < 8 && followedPart(); ++step)
        press(Qt::Key_Left);
    settle();
    EXPECT_EQ(followedPart(), nullptr);
    EXPECT_TRUE(events.lastFocus() && events.lastFocus()->object == candidate) << events.lastFocusName().toStdString();

    // Return on the date chip opens its picker, which takes the keyboard.
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    settle();
    ASSERT_EQ(nameOf(followedPart()), names.at(1));
    press(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        return candidate && candidate->datePopover() && candidate->datePopover()->isVisible() && focus
            && candidate->datePopover()->isAncestorOf(focus);
    }, 5000)) << "Return on the date chip opened no picker holding the keyboard: " << described(readAsFocused());
    press(Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return candidate && !candidate->datePopover(); }, 5000));
    settle();
    // Closed by Escape, it hands the keyboard back to the row, ringed.
    ASSERT_EQ(QApplication::focusWidget(), candidate.data()) << described(readAsFocused());
    EXPECT_EQ(followedPart(), nullptr);

    // Space on the star: the task goes into tomorrow's Big 3.
    for (int step = 0; step < 8; ++step)
        press(Qt::Key_Right);
    settle();
    ASSERT_EQ(nameOf(followedPart()), QStringLiteral("Add to Big 3"));
    press(Qt::Key_Space);
    EXPECT_TRUE(processEventsUntil([&] {
        const std::optional<WendrilTask> task = stored(id);
        return task && task->pinnedType == 0 && task->plannedAt;
    }, 5000)) << "the task is not in the Big 3";
}

// A leftover carried onto Today by the keys: Right rings its parts up to
// its dismiss pill, read as "Dismiss"; Space on it declines the leftover,
// which is suggested no more.
TEST_F(KeyboardLanding, SpaceOnALeftoversRingedDismissPillDeclinesIt)
{
    openWindow();
    showPage(SidebarPage::Today);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000));
    // A settled day folds its suggestions under one line: Space opens it.
    const auto settledLine = [&]() -> QWidget* {
        for (auto* line : page()->findChildren<suggestions::SettledSuggestionsLine*>())
            if (line->isVisible())
                return line;
        return nullptr;
    };
    ASSERT_TRUE(settledLine()) << "Today's suggestions are not folded under their line";
    {
        QStringList went;
        for (int step = 0; step < 80 && QApplication::focusWidget() != settledLine(); ++step)
            went << nameOf(tab());
        ASSERT_EQ(QApplication::focusWidget(), settledLine())
            << "Tab never reached the folded suggestions; it went " << went.join(QStringLiteral(" | ")).toStdString();
        // Its ring: the picture with the keyboard on it against the one
        // after the keyboard went on.
        const QImage ringed = pictureAround(settledLine());
        tab();
        EXPECT_EQ(ringSides(ringed, pictureAround(settledLine()), design.context.color(design.context.palette().accentPrimary)), 4)
            << "no ring round the folded suggestions";
        tab(false);
        ASSERT_EQ(QApplication::focusWidget(), settledLine());
        press(Qt::Key_Space);
    }
    QPointer<suggestions::SuggestionRow> leftover;
    ASSERT_TRUE(processEventsUntil([&] {
        // One a screen reader can dismiss (carried no more than two days,
        // not due).
        for (auto* row : page()->findChildren<suggestions::SuggestionRow*>()) {
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(row);
            if (row->isVisible() && row->carrySuggestion() && !leftover && node && node->actionInterface()
                && node->actionInterface()->actionNames().contains(QStringLiteral("Dismiss")))
                leftover = row;
        }
        return leftover != nullptr;
    }, 5000)) << "Today lists no leftover that can be dismissed";
    const QString carried = leftover->carrySuggestion()->id;
    for (int step = 0; step < 80 && QApplication::focusWidget() != leftover; ++step)
        tab();
    ASSERT_EQ(QApplication::focusWidget(), leftover.data()) << "Tab never reached the leftover";
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(leftover.data());
    ASSERT_TRUE(row);
    QStringList went;
    for (int step = 0; step < 8 && !went.contains(QStringLiteral("Dismiss")); ++step) {
        press(Qt::Key_Right);
        settle();
        QAccessibleInterface* part = row->focusChild();
        went << (part ? part->text(QAccessible::Name) : QStringLiteral("nothing"));
    }
    ASSERT_EQ(went.last(), QStringLiteral("Dismiss")) << went.join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(events.lastFocus() && events.lastFocus()->name == QStringLiteral("Dismiss")) << events.lastFocusName().toStdString();
    press(Qt::Key_Space);
    EXPECT_TRUE(processEventsUntil([&] {
        const std::optional<TaskSuggestion> stored = state->db().dbWriter().read(
            [&](Database& db) { return Records::fetchByKey<TaskSuggestion>(db, carried); });
        return stored && stored->status == SuggestionStatus::Declined;
    }, 5000)) << "the leftover was not declined";
}

// The Deadline picker closed (by Escape, as after a day is chosen) hands the
// keyboard to its property row; Tab and Shift+Tab from there go on in the
// panel's own cycle (title, Move, When, Deadline, Repeat, Goal, notes),
// never out to a row of the page.
TEST_F(KeyboardLanding, TabFromAPropertyRowGoesOnInThePanelsCycle)
{
    openWindow();
    showPage(SidebarPage::Today);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000));
    press(Qt::Key_Return);
    wendril::detail::DetailPanelView* details = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        details = view->findChild<wendril::detail::DetailPanelView*>();
        return details && details->titleField() && details->titleField()->isVisible();
    }, 10000));
    const struct {
        const char* name;
        bool forward;
        const char* opened;
    } cases[] = {{"Tab", true, "wendril::pickers::RepeatPickerView"}, {"Shift+Tab", false, "wendril::pickers::SchedulePickerView"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(processEventsUntil([&] { return details->pickerPopover() && details->pickerPopover()->isVisible(); }, 5000));
        press(Qt::Key_Escape);
        ASSERT_TRUE(processEventsUntil([&] {
            return !details->pickerPopover() && QApplication::focusWidget()
                && nameOf(QApplication::focusWidget()).startsWith("Deadline");
        }, 5000)) << "the keyboard is on " << described(readAsFocused());
        QTest::keyClick(window->windowHandle(), c.forward ? Qt::Key_Tab : Qt::Key_Backtab,
            c.forward ? Qt::NoModifier : Qt::ShiftModifier);
        EXPECT_TRUE(processEventsUntil([&] {
            design::Popover* open = details->pickerPopover();
            if (!open || !open->isVisible())
                return false;
            for (QWidget* inside : open->findChildren<QWidget*>())
                if (QLatin1String(inside->metaObject()->className()) == QLatin1String(c.opened))
                    return true;
            return false;
        }, 5000)) << "after " << c.name << " the keyboard is on " << described(readAsFocused());
        press(Qt::Key_Escape);
        ASSERT_TRUE(processEventsUntil([&] { return !details->pickerPopover(); }, 5000));
    }
}

// The detail panel's title row icons by the keys: Tab from the title goes
// to Pemmo, More Actions and Close in the order drawn, each named and
// ringed, then on to the first picker; Space on More Actions opens the
// task's menu, and the keys choose Convert to Note in it.
TEST_F(KeyboardLanding, ThePanelsTitleIconsAreStopsAndTheirMenuIsChosenByTheKeys)
{
    openWindow();
    showPage(SidebarPage::Today);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000));
    const QString id = focusedRow()->task().id;
    press(Qt::Key_Return);
    wendril::detail::DetailPanelView* details = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        details = view->findChild<wendril::detail::DetailPanelView*>();
        return details && details->titleField() && details->titleField()->isVisible();
    }, 10000));
    for (int step = 0; step < 60 && QApplication::focusWidget() != details->titleField(); ++step)
        tab();
    ASSERT_EQ(QApplication::focusWidget(), details->titleField()) << "Tab never reached the panel's title";
    const QColor accent = design.context.color(design.context.palette().accentPrimary);
    QList<QAbstractButton*> icons;
    for (QAbstractButton* icon : {details->titleRow()->pemmoButton(), details->titleRow()->actionsButton(),
             details->titleRow()->closeButton()})
        if (icon->isVisible())
            icons << icon;
    ASSERT_GE(icons.size(), 2);
    QList<QImage> plain;
    for (QAbstractButton* icon : icons)
        plain << pictureAround(icon);
    QStringList reached;
    for (int i = 0; i < icons.size(); ++i) {
        QWidget* landed = tab();
        reached << described(readAsFocused()).c_str();
        EXPECT_EQ(landed, icons[i]) << "Tab went to " << described(readAsFocused());
        if (landed == icons[i]) {
            EXPECT_EQ(ringSides(pictureAround(icons[i]), plain[i], accent), 4) << "no ring round " << nameOf(icons[i]).toStdString();
        }
    }
    const QStringList names = {QStringLiteral("Switch to Pemmo AI"), QStringLiteral("Task actions menu"),
        QStringLiteral("Deselect task")};
    for (QAbstractButton* icon : icons)
        EXPECT_TRUE(names.contains(nameOf(icon))) << nameOf(icon).toStdString();
    tab();
    EXPECT_EQ(details->presentedPicker(), wendril::detail::DetailPicker::Move) << "after Close, Tab went to "
                                                                              << described(readAsFocused());
    press(Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return !details->pickerPopover(); }, 5000));
    // Back to More Actions by Shift+Tab; Space opens its menu.
    for (int step = 0; step < 12 && QApplication::focusWidget() != details->titleRow()->actionsButton(); ++step)
        tab(false);
    ASSERT_EQ(QApplication::focusWidget(), details->titleRow()->actionsButton()) << described(readAsFocused());
    press(Qt::Key_Space);
    QMenu* menu = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    }, 5000));
    for (int step = 0; step < 40 && !(menu->activeAction() && menu->activeAction()->text() == QStringLiteral("Convert to Note")); ++step)
        QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_TRUE(menu->activeAction() && menu->activeAction()->text() == QStringLiteral("Convert to Note"));
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_TRUE(processEventsUntil([&] { return stored(id) && stored(id)->isNote(); }, 5000))
        << "the task is not a note in the database";
}

// On Today, Space on the panel's completion box completes the task as a
// click does; the selection goes on to the next task, whose panel takes the
// place of the finished one's, and the keyboard goes to that task's row on
// the page, read as focused: never nowhere, nor on the panel that went.
TEST_F(KeyboardLanding, SpaceOnThePanelsBoxOnTodayCompletesAndTheKeyboardGoesToTheNextRow)
{
    openWindow();
    showPage(SidebarPage::Today);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000));
    const QString id = focusedRow()->task().id;
    ASSERT_FALSE(focusedRow()->task().completed);
    press(Qt::Key_Return);
    wendril::detail::DetailPanelView* details = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        details = view->findChild<wendril::detail::DetailPanelView*>();
        return details && details->taskId() == id && details->titleField() && details->titleField()->isVisible();
    }, 10000));
    for (int step = 0; step < 60 && QApplication::focusWidget() != details->titleField(); ++step)
        tab();
    ASSERT_EQ(QApplication::focusWidget(), details->titleField()) << "Tab never reached the panel's title";
    tab(false);
    ASSERT_TRUE(readAsFocused());
    EXPECT_EQ(readAsFocused()->text(QAccessible::Name), QStringLiteral("Mark as done")) << described(readAsFocused());
    EXPECT_EQ(readAsFocused()->role(), QAccessible::Button);
    press(Qt::Key_Space);
    EXPECT_TRUE(processEventsUntil([&] { return stored(id) && stored(id)->completed; }, 5000)) << "Space did not complete it";
    ASSERT_TRUE(processEventsUntil([&] {
        const std::optional<QString> now = state->selection().selectedTaskId();
        return now && *now != id;
    }, 5000)) << "the selection stayed on the finished task";
    const QString next = *state->selection().selectedTaskId();
    EXPECT_TRUE(processEventsUntil([&] { return readsRow(next); }, 5000))
        << "the keyboard is on " << described(readAsFocused()) << ", not on the next task's row";
}

// Repeat ▸ Custom… as a keyboard user reaches it, by the panel's Tab cycle
// and Return: the editor's controls have the keyboard, the arrows choose in
// them, Tab and Shift+Tab walk them without leaving the editor, and Return
// on Done saves the rule.
TEST_F(KeyboardLanding, TheCustomRepeatEditorReachedByTabTakesTheKeys)
{
    openWindow();
    showPage(SidebarPage::Today);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000));
    const QString id = focusedRow()->task().id;
    press(Qt::Key_Return);
    wendril::detail::DetailPanelView* details = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        details = view->findChild<wendril::detail::DetailPanelView*>();
        return details && details->titleField() && details->titleField()->isVisible();
    }, 10000));
    for (int step = 0; step < 60 && QApplication::focusWidget() != details->titleField(); ++step)
        tab();
    ASSERT_EQ(QApplication::focusWidget(), details->titleField());
    for (int step = 0; step < 30 && details->presentedPicker() != wendril::detail::DetailPicker::Repeat; ++step) {
        press(Qt::Key_Tab);
        settle();
    }
    ASSERT_EQ(details->presentedPicker(), wendril::detail::DetailPicker::Repeat);
    auto* picker = details->pickerPopover()->findChild<pickers::RepeatPickerView*>();
    ASSERT_TRUE(picker);
    for (int i = 0; i < pickers::RepeatPickerView::presetCount + 1; ++i)
        press(Qt::Key_Down);
    press(Qt::Key_Return);
    settle();
    ASSERT_TRUE(picker->isShowingCustomEditor());
    const auto inEditor = [&] {
        QWidget* focus = QApplication::focusWidget();
        return details->pickerPopover() && picker->isShowingCustomEditor() && focus && picker->isAncestorOf(focus)
            && focus != picker && focus->isVisible();
    };
    ASSERT_TRUE(inEditor()) << "the editor opened with the keyboard on " << described(readAsFocused());
    // The keyboard is on the form's kind of repeat, heard as a choice.
    QAccessibleInterface* heard = readAsFocused();
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->role(), QAccessible::RadioButton) << described(heard);
    const bool wasSchedule = heard->text(QAccessible::Name) == QStringLiteral("Schedule");
    // The arrows choose the other kind.
    press(wasSchedule ? Qt::Key_Right : Qt::Key_Left);
    settle();
    heard = readAsFocused();
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->text(QAccessible::Name), wasSchedule ? QStringLiteral("After completion") : QStringLiteral("Schedule"));
    EXPECT_TRUE(heard->state().checked);
    // Tab and Shift+Tab stay in the editor, each stop named, round to Done.
    QStringList walked;
    for (int step = 0; step < 20 && !(QApplication::focusWidget() == picker->doneButton()); ++step) {
        press(Qt::Key_Tab);
        settle();
        ASSERT_TRUE(inEditor()) << "Tab left the editor for " << described(readAsFocused()) << " after "
                                << walked.join(QStringLiteral(" | ")).toStdString();
        walked << nameOf(QApplication::focusWidget());
        EXPECT_FALSE(walked.last().isEmpty()) << "an unnamed stop: " << QApplication::focusWidget()->metaObject()->className();
    }
    ASSERT_EQ(QApplication::focusWidget(), picker->doneButton()) << walked.join(QStringLiteral(" | ")).toStdString();
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    settle();
    EXPECT_TRUE(inEditor()) << "Shift+Tab left the editor for " << described(readAsFocused());
    press(Qt::Key_Tab);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), picker->doneButton());
    press(Qt::Key_Return);
    const RecurrenceMode expected = wasSchedule ? RecurrenceMode::AfterCompletion : RecurrenceMode::FixedSchedule;
    EXPECT_TRUE(processEventsUntil([&] {
        const std::optional<WendrilTask> task = stored(id);
        if (!task || !task->recurrenceRuleId)
            return false;
        const auto& rules = state->recurrenceStore().rulesById();
        const auto rule = rules.find(*task->recurrenceRuleId);
        return rule != rules.end() && rule->second.mode == expected;
    }, 5000)) << "Return on Done saved no rule of the kind chosen";
}

// The assistant panel open beside Today. Its message field lets Tab,
// Ctrl+Tab and Shift+Tab go on to the stops around it (no tab typed, the
// typed text kept), and Tab from a row of the page goes round every region
// of the window (sidebar, toolbar, every row, the panel and back), each
// stop named and keeping the keyboard once the turn has run.
TEST_F(KeyboardLanding, TabLeavesTheAssistantsFieldAndGoesRoundEveryRegion)
{
    openWindow();
    showPage(SidebarPage::Today);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000));
    QPointer<rows::TaskRowView> start = focusedRow();
    press(Qt::Key_T, Qt::ControlModifier);
    chat::ComposerEdit* field = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        field = view->findChild<chat::ComposerEdit*>();
        return field && field->isVisible() && field->hasFocus();
    }, 10000)) << "the keyboard is on " << described(readAsFocused());
    QTest::keyClicks(field, QStringLiteral("Plan my day"));
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } const cases[] = {{"Tab", Qt::Key_Tab, Qt::NoModifier}, {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->setFocus(Qt::OtherFocusReason);
        settle();
        QTest::keyClick(field, c.key, c.modifiers);
        settle();
        QWidget* now = QApplication::focusWidget();
        EXPECT_TRUE(now && now != field && now->isVisible() && !nameOf(now).isEmpty())
            << c.name << " left the keyboard on " << described(readAsFocused());
        EXPECT_EQ(field->toPlainText(), QStringLiteral("Plan my day"));
    }

    ASSERT_TRUE(start);
    start->setFocus(Qt::TabFocusReason);
    settle();
    auto* sidebar = view->findChild<sidebar::SidebarView*>();
    auto* toolbar = page()->findChild<daypage::DayToolbarView*>();
    auto* panel = view->findChild<chat::PemmoPanelView*>();
    ASSERT_TRUE(sidebar && toolbar && panel);
    QList<QWidget*> visited;
    for (int step = 0; step < 400; ++step) {
        QWidget* landed = tab();
        if (landed == start)
            break;
        visited << landed;
    }
    ASSERT_EQ(QApplication::focusWidget(), start.data()) << "Tab never came round to the row it left";
    const auto reached = [&](QWidget* region) {
        return std::any_of(visited.begin(), visited.end(), [&](QWidget* stop) { return stop && region->isAncestorOf(stop); });
    };
    EXPECT_TRUE(reached(sidebar)) << "Tab never reached the sidebar";
    EXPECT_TRUE(reached(toolbar)) << "Tab never reached the toolbar";
    EXPECT_TRUE(reached(panel)) << "Tab never reached the assistant panel";
    EXPECT_TRUE(visited.contains(field)) << "Tab never reached the message field";
    for (rows::TaskRowView* row : page()->findChildren<rows::TaskRowView*>()) {
        if (row->isVisible() && row != start && !view->panelCard()->isAncestorOf(row)) {
            EXPECT_TRUE(visited.contains(row)) << row->task().title.toStdString() << " is never reached";
        }
    }
    for (QWidget* stop : visited)
        EXPECT_FALSE(nameOf(stop).isEmpty()) << "an unnamed stop: " << (stop ? stop->metaObject()->className() : "nothing");
}

// Escape from each of the panel's pickers, opened by the panel's Tab cycle
// or by its chord, gives the keyboard back to the property row that opened
// it; Tab and Shift+Tab from there go on in the panel's cycle.
TEST_F(KeyboardLanding, EscapeFromEveryPickerGivesTheKeyboardBackToItsPropertyRow)
{
    using wendril::detail::DetailPicker;
    openWindow();
    showPage(SidebarPage::Today);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000));
    press(Qt::Key_Return);
    wendril::detail::DetailPanelView* details = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        details = view->findChild<wendril::detail::DetailPanelView*>();
        return details && details->titleField() && details->titleField()->isVisible();
    }, 10000));
    const struct {
        const char* name;
        DetailPicker picker;
        int chord;  // with Ctrl+Shift; 0: by the Tab cycle
    } cases[] = {{"Move by Tab", DetailPicker::Move, 0}, {"When by Tab", DetailPicker::When, 0},
        {"Deadline by Tab", DetailPicker::Deadline, 0}, {"Repeat by Tab", DetailPicker::Repeat, 0},
        {"Goal by Tab", DetailPicker::Goal, 0}, {"Move by its chord", DetailPicker::Move, Qt::Key_M},
        {"When by its chord", DetailPicker::When, Qt::Key_S}, {"Deadline by its chord", DetailPicker::Deadline, Qt::Key_D}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* row = details->properties()->anchor(c.picker);
        if (!row)
            continue;  // a property this task does not offer
        if (c.chord) {
            press(c.chord, Qt::ControlModifier | Qt::ShiftModifier);
        } else {
            details->titleField()->setFocus(Qt::OtherFocusReason);
            settle();
            for (int step = 0; step < 30 && details->presentedPicker() != c.picker; ++step) {
                press(Qt::Key_Tab);
                settle();
            }
        }
        ASSERT_TRUE(processEventsUntil([&] {
            return details->presentedPicker() == c.picker && details->pickerPopover() && details->pickerPopover()->isVisible();
        }, 5000));
        settle();
        press(Qt::Key_Escape);
        ASSERT_TRUE(processEventsUntil([&] { return !details->pickerPopover(); }, 5000));
        settle();
        EXPECT_EQ(QApplication::focusWidget(), row) << "the keyboard went to " << described(readAsFocused());
        EXPECT_FALSE(nameOf(row).isEmpty());
        if (QApplication::focusWidget() != row)
            continue;
        // On in the cycle: the next stop is the panel's, never a page row.
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        settle();
        QWidget* focus = QApplication::focusWidget();
        const bool onInPanel = details->pickerPopover() || (focus && details->isAncestorOf(focus));
        EXPECT_TRUE(onInPanel) << "Tab from the row went to " << described(readAsFocused());
        if (details->pickerPopover()) {
            press(Qt::Key_Escape);
            ASSERT_TRUE(processEventsUntil([&] { return !details->pickerPopover(); }, 5000));
            settle();
        }
    }
}

// A task the Inbox does not list whose title cannot be edited here (an
// integration's), opened from the command bar: the keyboard goes to the
// task opened, its read-only title in the panel, and a Space then opens no
// other task.
TEST_F(KeyboardLanding, ATaskWithAReadOnlyTitleTheCommandBarOpensTakesTheKeyboard)
{
    openWindow();
    showPage(SidebarPage::Inbox);
    ASSERT_FALSE(state->selection().visibleTaskIds().contains("t-int1"));
    press(Qt::Key_K, Qt::ControlModifier);
    auto* bar = view->findChild<commandbar::CommandBarView*>();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->searchField()->hasFocus(); }, 2000));
    QTest::keyClicks(bar->searchField(), "Things: water ");
    ASSERT_TRUE(processEventsUntil([&] {
        return !bar->items().empty() && bar->items().front().kind == commandbar::CommandBarItem::Kind::Task
            && bar->items().front().task->id == "t-int1";
    }, 5000));
    press(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return state->selection().selectedTaskId() == QString("t-int1"); }, 5000));
    EXPECT_TRUE(processEventsUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        const std::optional<AccessibleEventLog::Entry> told = events.lastFocus();
        return focus && view->panelCard()->isAncestorOf(focus) && nameOf(focus).startsWith("Things: water")
            && told && told->object == focus;
    }, 10000)) << "the keyboard is on " << described(readAsFocused());
    EXPECT_TRUE(drawsRing(QApplication::focusWidget())) << "the read-only title shows no ring";
    press(Qt::Key_Space);
    settle();
    EXPECT_EQ(state->selection().selectedTaskId(), QString("t-int1"));
}

// A task made from the command bar and taken back by Ctrl+Z: its panel goes
// and the keyboard lands on something named, never on the emptied panel.
TEST_F(KeyboardLanding, UndoingATaskTheCommandBarMadeLeavesTheKeyboardOnSomethingNamed)
{
    openWindow();
    showPage(SidebarPage::Today);
    press(Qt::Key_K, Qt::ControlModifier);
    auto* bar = view->findChild<commandbar::CommandBarView*>();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->searchField()->hasFocus(); }, 2000));
    QTest::keyClicks(bar->searchField(), "zqxwvkj");
    ASSERT_TRUE(processEventsUntil([&] {
        return !bar->items().empty() && bar->items().front().kind == commandbar::CommandBarItem::Kind::CreateWithTitle;
    }, 5000));
    press(Qt::Key_Return);
    std::optional<QString> made;
    ASSERT_TRUE(processEventsUntil([&] {
        made = state->selection().selectedTaskId();
        return made && qobject_cast<wendril::detail::DetailTitleField*>(QApplication::focusWidget());
    }, 10000)) << "the keyboard is on " << described(readAsFocused());
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(processEventsUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        QAccessibleInterface* node = readAsFocused();
        return focus && focus->isVisible() && node && !node->text(QAccessible::Name).isEmpty()
            && !view->panelCard()->isAncestorOf(focus);
    }, 10000)) << "the keyboard is on " << described(readAsFocused()) << " in "
               << (QApplication::focusWidget() && QApplication::focusWidget()->parentWidget()
                          ? QApplication::focusWidget()->parentWidget()->metaObject()->className()
                          : "nothing");
    EXPECT_NE(state->selection().selectedTaskId(), made);
}

// A message typed for the assistant and not sent: Tab reaches the Send
// button after the field; Tab on to the sidebar and Up or Down there gives a
// task's row the keyboard and its panel the place, and the message is still
// there when the assistant comes back (Escape on the row).
TEST_F(KeyboardLanding, WhatWasTypedForTheAssistantSurvivesAnotherPanelTakingItsPlace)
{
    for (const Qt::Key arrow : {Qt::Key_Down, Qt::Key_Up}) {
        SCOPED_TRACE(arrow == Qt::Key_Down ? "Down" : "Up");
        state->sidebar().setPemmoOpen(false);
        state->selection().deselectTask();
        openWindow();
        showPage(SidebarPage::Today);
        press(Qt::Key_T, Qt::ControlModifier);
        chat::ComposerEdit* field = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            field = view->findChild<chat::ComposerEdit*>();
            return field && field->isVisible() && field->hasFocus();
        }, 10000)) << "the keyboard is on " << described(readAsFocused());
        QTest::keyClicks(field, QStringLiteral("Plan my day"));
        QWidget* send = tab();
        EXPECT_EQ(nameOf(send), QStringLiteral("Send message"));
        EXPECT_TRUE(qobject_cast<chat::SendButton*>(send));
        QWidget* sidebarStop = tab();
        auto* sidebar = view->findChild<sidebar::SidebarView*>();
        ASSERT_TRUE(sidebar && sidebar->isAncestorOf(sidebarStop)) << "Tab went to " << described(readAsFocused());
        press(arrow);
        ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000))
            << "the keyboard is on " << described(readAsFocused());
        ASSERT_TRUE(processEventsUntil([&] { return !view->findChild<chat::ComposerEdit*>() || !field->isVisible(); }))
            << "the assistant's panel is still shown";
        press(Qt::Key_Escape);
        ASSERT_TRUE(processEventsUntil([&] {
            field = view->findChild<chat::ComposerEdit*>();
            return field && field->isVisible();
        }, 10000)) << "the assistant did not come back";
        EXPECT_EQ(field->toPlainText(), QStringLiteral("Plan my day"));
        window.reset();
        settle();
    }
}

// The command bar with text typed: Tab goes from the field to Clear search
// and back, never behind the bar; Return there empties the field, which has
// the keyboard again, and the bar stays open.
TEST_F(KeyboardLanding, TabGoesBetweenTheCommandBarsFieldAndItsClearButton)
{
    openWindow();
    showPage(SidebarPage::Today);
    press(Qt::Key_K, Qt::ControlModifier);
    auto* bar = view->findChild<commandbar::CommandBarView*>();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->searchField()->hasFocus(); }, 2000));
    QTest::keyClicks(bar->searchField(), "zqxwvkj");
    ASSERT_TRUE(processEventsUntil([&] { return bar->clearButton()->isVisible(); }));
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "Tab" : "Shift+Tab");
        QWidget* landed = tab(forward);
        ASSERT_EQ(landed, bar->clearButton()) << "the keyboard is on " << described(readAsFocused());
        QAccessibleInterface* node = readAsFocused();
        ASSERT_TRUE(node);
        EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Clear search"));
        EXPECT_TRUE(node->state().focused);
        EXPECT_EQ(tab(forward), bar->searchField()) << "the keyboard is on " << described(readAsFocused());
    }
    tab();
    press(Qt::Key_Return);
    settle();
    EXPECT_TRUE(bar->searchField()->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), bar->searchField());
    EXPECT_TRUE(state->menus().isCommandBarOpen());
}

// Wherever the window hands a row the keyboard (the first show, a menu
// closed, a task closed after it left the page), the row draws its ring,
// and Space opens that row and no other.
TEST_F(KeyboardLanding, ARowHandedTheKeyboardDrawsItsRingAndOnlyItActs)
{
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Today));
    openWindow();
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000)) << described(readAsFocused());
    settle();
    EXPECT_TRUE(drawsRing(focusedRow())) << "at the first show";

    // The Go menu opened and closed by the pointer.
    QMenuBar* bar = window->menuBar();
    QAction* go = nullptr;
    for (QAction* action : bar->actions())
        if (action->text().remove(QLatin1Char('&')) == QLatin1String("Go"))
            go = action;
    ASSERT_TRUE(go && go->menu());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(go).center());
    ASSERT_TRUE(processEventsUntil([&] { return go->menu()->isVisible(); }, 5000));
    // Its Today chosen with the pointer: the page shown again.
    QAction* today = nullptr;
    for (QAction* action : go->menu()->actions())
        if (action->text().remove(QLatin1Char('&')) == QLatin1String("Today"))
            today = action;
    ASSERT_TRUE(today);
    QTest::mouseClick(go->menu(), Qt::LeftButton, {}, go->menu()->actionGeometry(today).center());
    ASSERT_TRUE(processEventsUntil([&] { return !go->menu()->isVisible(); }, 5000));
    // The offscreen platform leaves the closed menu active; the X server
    // gives the window back its keys.
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 5000))
        << described(readAsFocused());
    settle();
    EXPECT_TRUE(drawsRing(focusedRow())) << "after a menu closed";

    // A task moved to tomorrow from its panel, the panel closed: the row
    // that has the keyboard then is ringed, and Space opens it.
    press(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return state->selection().selectedTaskId().has_value(); }, 5000));
    const QString moved = *state->selection().selectedTaskId();
    state->taskStore().place(moved, DayPageSection::other, state->todayVM().todayAnchor().addDays(1));
    ASSERT_TRUE(processEventsUntil([&] { return !state->selection().visibleTaskIds().contains(moved); }, 5000));
    press(Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return !state->selection().selectedTaskId() && focusedRow(); }, 5000))
        << described(readAsFocused());
    settle();
    rows::TaskRowView* ringed = focusedRow();
    ASSERT_TRUE(ringed);
    EXPECT_TRUE(drawsRing(ringed)) << "after a task that left the page closed";
    const QString shown = ringed->task().id;
    for (rows::TaskRowView* row : page()->findChildren<rows::TaskRowView*>()) {
        if (row != ringed && row->isVisible()) {
            EXPECT_FALSE(drawsRing(row)) << row->task().title.toStdString() << " draws a ring too";
        }
    }
    press(Qt::Key_Space);
    EXPECT_TRUE(processEventsUntil([&] { return state->selection().selectedTaskId() == shown; }, 5000));
}

// Alt puts the menu bar in keyboard mode with its first title drawn active,
// and Down then opens that menu: no task is selected, no panel opens.
TEST_F(KeyboardLanding, AltThenDownOpensTheFirstMenuNotATask)
{
    openWindow();
    showPage(SidebarPage::Today);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000));
    // The program's style and palettes, which draw the menu bar.
    design::SurfaceScheme scheme(design.context);
    QMenuBar* bar = window->menuBar();
    const QImage idle = bar->grab(bar->actionGeometry(bar->actions().first())).toImage();
    QTest::keyClick(window->windowHandle(), Qt::Key_Alt, Qt::AltModifier);
    ASSERT_TRUE(processEventsUntil([&] { return bar->hasFocus() && bar->activeAction(); }, 5000))
        << "Alt left the keyboard on " << described(readAsFocused());
    QAction* first = bar->activeAction();
    const QRect title = bar->actionGeometry(first);
    // Drawn active: most of the title's box changes from how it stood idle.
    ASSERT_EQ(first, bar->actions().first());
    const QImage drawn = bar->grab(title).toImage();
    ASSERT_EQ(drawn.size(), idle.size());
    int changed = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            changed += drawn.pixelColor(x, y) != idle.pixelColor(x, y);
    EXPECT_GT(changed, drawn.width() * drawn.height() / 2) << "the active title is not drawn as active";
    QTest::keyClick(window->windowHandle(), Qt::Key_Down);
    EXPECT_TRUE(processEventsUntil([&] { return first->menu() && first->menu()->isVisible(); }, 5000));
    EXPECT_FALSE(state->selection().selectedTaskId().has_value()) << "Down selected a task";
    if (first->menu() && first->menu()->isVisible()) {
        QTest::keyClick(first->menu(), Qt::Key_Escape);
        QTest::keyClick(bar, Qt::Key_Escape);
    }
}

// Alt, Down (the first menu opens), Escape: the keyboard goes back to the
// row it was on before Alt, read there, not to the page's first row nor to
// the menu bar; so too after Right has gone on to the next menu, and so too
// for the first menu opened by F10.
TEST_F(KeyboardLanding, AMenuOpenedFromAltAndClosedWithEscapeGivesTheKeyboardBack)
{
    openWindow();
    showPage(SidebarPage::Today);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000));
    ASSERT_GE(state->selection().visibleTaskIds().size(), 4);
    QMenuBar* bar = window->menuBar();
    for (const auto& [byF10, nextMenu] : {std::pair{false, false}, std::pair{false, true}, std::pair{true, true}}) {
        SCOPED_TRACE(byF10 ? "F10, Right, Escape" : nextMenu ? "Alt, Down, Right, Escape" : "Alt, Down, Escape");
        // The keyboard on a row further down, selected by the arrows.
        state->selection().deselectTask();
        const QString first = state->selection().visibleTaskIds().first();
        rowOf(first)->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        ASSERT_TRUE(processEventsUntil([&] { return focusedRow() && focusedRow()->task().id != first; }, 10000));
        settle();
        const QString held = focusedRow()->task().id;
        if (byF10) {
            QTest::keyClick(window->windowHandle(), Qt::Key_F10);
        } else {
            QTest::keyClick(window->windowHandle(), Qt::Key_Alt, Qt::AltModifier);
            ASSERT_TRUE(processEventsUntil([&] { return bar->hasFocus() && bar->activeAction(); }, 5000));
            QTest::keyClick(window->windowHandle(), Qt::Key_Down);
        }
        QMenu* menu = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        }, 5000));
        if (nextMenu) {
            events.clear();
            QTest::keyClick(menu, Qt::Key_Right);
            ASSERT_TRUE(processEventsUntil([&] {
                auto* now = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return now && now != menu && now->isVisible();
            }, 5000));
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // Going on, the keyboard stayed off the page: no row was told
            // focused between the two menus.
            for (const AccessibleEventLog::Entry& told : events.entries())
                EXPECT_FALSE(told.type == QAccessible::Focus && qobject_cast<rows::TaskRowView*>(told.object))
                    << "a row was told focused on the way to the next menu";
        }
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_TRUE(processEventsUntil([&] { return !QApplication::activePopupWidget() && readsRow(held); }, 5000))
            << "the keyboard is on " << described(readAsFocused());
        settle();
        EXPECT_TRUE(readsRow(held)) << "then the keyboard went on to " << described(readAsFocused());
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(bar)->state().focused) << "the menu bar is heard focused";
        // Down goes on from there.
        const QStringList shown = state->selection().visibleTaskIds();
        press(Qt::Key_Down);
        EXPECT_EQ(state->selection().selectedTaskId(), shown.value(shown.indexOf(held) + 1));
    }
}

// The Menu key on a row opens its context menu with the first item active,
// which is what a screen reader reads.
TEST_F(KeyboardLanding, TheMenuKeyOpensARowsMenuWithItsFirstItemActive)
{
    openWindow();
    showPage(SidebarPage::Today);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000));
    // The Menu key as the X platform delivers it: a context menu event
    // from the keyboard to the widget with the keyboard.
    QWidget* focus = QApplication::focusWidget();
    const QPoint at = focus->rect().center();
    QContextMenuEvent key(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at));
    QApplication::sendEvent(focus, &key);
    QMenu* menu = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    }, 5000));
    QAction* first = nullptr;
    for (QAction* action : menu->actions())
        if (!first && action->isVisible() && action->isEnabled() && !action->isSeparator())
            first = action;
    EXPECT_TRUE(processEventsUntil([&] { return menu->activeAction() == first; }, 2000));
    const std::optional<AccessibleEventLog::Entry> told = events.lastFocus();
    EXPECT_TRUE(told && first && told->name == first->text().remove(QLatin1Char('&'))) << events.lastFocusName().toStdString();
    menu->close();
}

// The Planner: Add to Today (Ctrl+Up) on a backlog task while Other's six
// cells are full keeps the task in sight in the grid, with the keyboard on
// it, while the panel shows it.
TEST_F(KeyboardLanding, AddToTodayInThePlannerKeepsTheTaskInSightWithTheKeyboard)
{
    openWindow();
    showPage(SidebarPage::Planner);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() != nullptr; }, 10000));
    // Fill Other past its six cells.
    for (int i = 0; i < 8; ++i) {
        const QString id = QStringLiteral("k-fill-%1").arg(i);
        insertTasks({id});
        state->taskStore().addToToday(id);
    }
    auto* grid = page()->findChild<wendril::planmode::PlanGridView*>();
    ASSERT_TRUE(grid);
    // A backlog task: a shown row outside the grid.
    rows::TaskRowView* backlog = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        for (rows::TaskRowView* row : page()->findChildren<rows::TaskRowView*>())
            if (row->isVisible() && !grid->isAncestorOf(row) && !row->task().plannedAt)
                backlog = row;
        return backlog != nullptr;
    }, 10000));
    const QString id = backlog->task().id;
    QTest::mouseClick(backlog, Qt::LeftButton, {}, backlog->titleRect().center().toPoint());
    ASSERT_TRUE(processEventsUntil([&] { return state->selection().selectedTaskId() == id; }, 5000));
    ASSERT_TRUE(processEventsUntil([&] { return readsRow(id); }, 5000)) << described(readAsFocused());
    press(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_TRUE(processEventsUntil([&] {
        rows::TaskRowView* row = rowOf(id);
        return row && grid->isAncestorOf(row) && readsRow(id);
    }, 10000)) << "the keyboard is on " << described(readAsFocused());
    EXPECT_EQ(state->selection().selectedTaskId(), id);
    EXPECT_TRUE(state->selection().visibleTaskIds().contains(id));    press(Qt::Key_Escape);
    showPage(SidebarPage::Today);
}

// The Goals panel beside Today: Tab from the page's last row goes into the
// panel, through its close button, each goal row and "Start review", and
// on out of it to the window's first stop.
TEST_F(KeyboardLanding, TabGoesThroughTheGoalsPanelAfterThePage)
{
    openWindow();
    showPage(SidebarPage::Today);
    state->sidebar().setGoalsOpen(true);
    goals::GoalsPanelView* goalsPanel = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        goalsPanel = view->findChild<goals::GoalsPanelView*>();
        return goalsPanel && goalsPanel->isVisible() && goalsPanel->findChild<goals::GoalRowView*>();
    }, 5000));
    settle();
    // From the page's last stop (the line under its rows that folds the
    // day's suggestions).
    ASSERT_FALSE(pageStops().isEmpty());
    QWidget* last = pageStops().last();
    last->setFocus(Qt::TabFocusReason);
    settle();
    QList<QWidget*> inside;
    QWidget* at = nullptr;
    for (int step = 0; step < 40; ++step) {
        at = tab();
        if (!goalsPanel->isAncestorOf(at))
            break;
        inside << at;
    }
    QStringList names;
    for (QWidget* stop : inside)
        names << nameOf(stop);
    for (goals::GoalRowView* row : goalsPanel->findChildren<goals::GoalRowView*>()) {
        if (row->isVisible()) {
            EXPECT_TRUE(inside.contains(row)) << nameOf(row).toStdString() << " is never reached: "
                                              << names.join(" | ").toStdString();
        }
    }
    EXPECT_TRUE(names.contains("Start review")) << names.join(" | ").toStdString();
    EXPECT_EQ(at, view->focusOrder().first()) << "after the panel Tab went to " << described(readAsFocused());
    state->sidebar().setGoalsOpen(false);
}

}  // namespace
}  // namespace wendril::test
