/*
 * Drives the real main window, its router, its stored settings and its window-wide keys over a
 * seeded state, and checks what a person would see, hear from a screen reader or find stored. A
 * case prepares preferences and rows, shows a view, acts through the state or by synthetic mouse
 * and key events, and then reads widgets, preferences and recorded events. Much of the window
 * follows the state on later turns of the event loop, so such results are waited for, while checks
 * made right after a call pin down what has to happen at once. Motion can be switched off through
 * the design fake, and cases about motion switch it on first. Preferences meant to be restored are
 * stored before the view is shown, and a view has to go before the state under it is started
 * again.
 */
#include "window/MainContentRouter.h"
#include "window/MainView.h"
#include "window/PanelCard.h"
#include "window/StorageMirror.h"
#include "window/WindowKeys.h"

#include "app/chrome/ChromeFakes.h"
#include "app/design/DesignFakes.h"
#include "app/design/PointerCursor.h"
#include "app/design/ScreenshotPixels.h"
#include "app/menus/MenuClicks.h"
#include "app/state/AppStateFixture.h"
#include "support/AccessibleEvents.h"
#include "support/AccessibleTree.h"
#include "support/DelayBounds.h"
#include "chrome/Banners.h"
#include "design/Motion.h"
#include "detail/BatchActionsPanel.h"
#include "detail/DetailPanelView.h"
#include "detail/DetailTitleField.h"
#include "brief/DayStateSentence.h"
#include "days/DayNavigation.h"
#include "goals/GoalReviewSchedule.h"
#include "models/ActivityLog.h"
#include "lists/LazyTaskList.h"
#include "lists/ListPage.h"
#include "planmode/BacklogColumnsView.h"
#include "planmode/PlanModeView.h"
#include "rows/TaskRowView.h"
#include "chat/InputArea.h"
#include "daypage/DayPlanPage.h"
#include "daypage/DayFirstPageHero.h"
#include "daypage/DayHeaderView.h"
#include "daypage/DayPromptLine.h"
#include "daypage/PastItsDaySheet.h"
#include "sidebar/PemmoSparkleButton.h"
#include "suggestions/InboxSortCard.h"
#include "sidebar/SidebarRows.h"
#include "sidebar/SidebarView.h"
#include "sidebar/ToolbarView.h"
#include "assistant/SystemPromptCache.h"
#include "coding/KeyList.h"
#include "database/DatabaseManager.h"
#include "models/AIMessage.h"
#include "models/AISession.h"
#include "models/Folder.h"
#include "pemmo/AISessionManager.h"
#include "planning/TodayHeader.h"
#include "services/WhatsNewStore.h"
#include "sql/Database.h"
#include "state/DayChange.h"
#include "viewlogic/FocusGoals.h"
#include "state/DaySettling.h"
#include "state/Drops.h"
#include "state/MenuCommands.h"
#include "state/Reviews.h"
#include "state/SelectionState.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "state/SessionStatus.h"
#include "state/TaskActions.h"
#include "stores/GoalReviewStore.h"
#include "planning/PastItsDayNotice.h"
#include "stores/PastItsDayStore.h"
#include "stores/SidebarViewModel.h"
#include "stores/TodayViewModel.h"
#include "viewlogic/SidebarPage.h"
#include "viewlogic/ToastManager.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <utility>

namespace wendril::test {
namespace {

using window::MainContentRouter;
using window::PanelCard;
using window::StorageMirror;
using window::WindowKeys;
namespace PanelLayout = window::PanelLayout;

// Base of the window cases: a seeded state from its parent and a design whose context the views
// draw with. A view made in a test body is gone before the fixture's members are, so the design
// outlives the views that use it.
class MainWindow : public AppStateFixture {
protected:
    // The view is shown before it is returned, and showing restores the stored selection and
    // choices. Whatever a case wants restored has to be in the preferences before this call. The
    // height is fixed at 800; the width decides how much room the panel gets.
    std::unique_ptr<MainView> makeView(int width = 1280)
    {
        auto view = std::make_unique<MainView>(*state, design.context);
        view->resize(width, 800);
        view->show();
        return view;
    }
    // The text of the last toast in the list, or an empty one while there is none, so a comparison
    // fails plainly where no toast was shown.
    QString lastToast() const
    {
        const auto& toasts = state->toastManager().toasts();
        return toasts.empty() ? QString() : toasts.back().message;
    }

    design::test::Design design;
};

TEST_F(MainWindow, RestoresTheStoredSelectionAndChoicesWhenShown)
{
    // Four choices that differ from an ordinary start, so a value found later in the state must
    // have come from the preferences.
    preferences.setValue(QStringLiteral("sidebar.selection"), QStringLiteral("planner"));
    preferences.setValue(QStringLiteral("sidebar.visible"), false);
    preferences.setValue(QStringLiteral("lastClosedDate"), QStringLiteral("2026-03-09"));
    preferences.setValue(QStringLiteral("settings.powerMode"), true);
    auto view = makeView();
    EXPECT_TRUE(state->sidebar().sidebarSelection().isPage(SidebarPage::Planner));
    EXPECT_EQ(view->router()->page()->objectName(), "PlanModeView");
    EXPECT_FALSE(view->toolbar()->isVisible()) << "no toolbar on the day pages";
    // With the sidebar stored as hidden there is no sidebar widget at all, which is more than an
    // invisible one; callers have to expect null here.
    EXPECT_FALSE(view->sidebarView());
    // The closing date has two readers, the settling state and the Today view model. Both are
    // checked, because copying it into one alone would leave the day page disagreeing with the
    // rest.
    EXPECT_EQ(state->settling().lastClosedDate, QStringLiteral("2026-03-09"));
    EXPECT_EQ(state->todayVM().lastClosedDate(), QStringLiteral("2026-03-09"));
    EXPECT_TRUE(state->session().isPowerMode());

    // A text that names no page leaves the selection alone.
    preferences.setValue(QStringLiteral("sidebar.selection"), QStringLiteral("nowhere"));
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Inbox));
    auto second = makeView();
    EXPECT_TRUE(state->sidebar().sidebarSelection().isPage(SidebarPage::Inbox));
    // With the sidebar hidden the toolbar's content starts 76 in, clear of
    // the window's own buttons; with it shown, at the toolbar's edge.
    EXPECT_EQ(second->toolbarInset(), 76);
    EXPECT_EQ(second->toolbar()->contentsMargins().left(), 76);
    state->sidebar().setSidebarVisible(true);
    EXPECT_EQ(second->toolbarInset(), 0);
    EXPECT_EQ(second->toolbar()->contentsMargins().left(), 0);
    EXPECT_TRUE(second->sidebarView());
}

// The assistant is on until it is switched off: a yes or no stored under its
// key decides, and anything else (nothing, or the word "false") leaves it on.
TEST_F(MainWindow, TheAssistantStaysOnUnlessItsSwitchIsStoredOff)
{
    // One stored value and what it has to lead to. nullopt stands for a key that is absent, which
    // is not the same as a stored false.
    struct Case {
        const char* name;
        std::optional<QVariant> stored;
        bool on;
    };
    const Case cases[] = {
        {"never stored", std::nullopt, true},
        {"the word false", QVariant(QStringLiteral("false")), true},
        {"stored off", QVariant(false), false},
        {"stored on", QVariant(true), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is first set to the opposite of what is expected, so the check cannot pass
        // merely because nothing was copied. The preference is written after this, since a change
        // of the state may itself be written to the same key.
        state->session().setPemmoEnabled(!c.on);
        if (c.stored)
            preferences.setValue(StorageMirror::pemmoEnabledKey, *c.stored);
        else
            preferences.remove(StorageMirror::pemmoEnabledKey);
        auto view = makeView();
        EXPECT_EQ(state->session().isPemmoEnabled(), c.on);
    }
}

// Checks the arithmetic first, without a window, and then that a real panel and its handle arrive
// at the same numbers.
TEST_F(MainWindow, PanelWidthFollowsTheRoomBesideTheSidebar)
{
    // The room A is the window's width, less 240 while the sidebar shows. The panel gets ratio ×
    // A, held between 360 and A − 360. For 1280 with the sidebar, A is 1040: a ratio of 0.5 gives
    // 520, 0 is raised to 360 and 1 is cut to 680. For 1520 without it, 0.3 gives 456.
    struct Case {
        double window;
        bool sidebar;
        double ratio;
        double width;
    };
    for (const Case& c : std::vector<Case>{
             {960, true, 0.5, 360},   // A = 720: never narrower than 360
             {960, false, 0.5, 480},  // A = 960
             {1280, true, 0, 360},
             {1280, true, 1, 1040 - 360},
             {1280, true, 0.5, 520},
             {1520, false, 0.3, 456},
         })
        EXPECT_DOUBLE_EQ(PanelLayout::width(c.window, c.sidebar, c.ratio), c.width)
            << c.window << " " << c.sidebar << " " << c.ratio;
    // Dragging leftwards widens, never past the page's 360.
    EXPECT_DOUBLE_EQ(PanelLayout::ratioAfterDrag(520, -100, 1280, true), 620.0 / 1040);
    // From 520, a drag of −900 asks for 1420 and is held at 680; one of 900 asks for −380 and is
    // held at 360. The share handed back is that of the held width, so dragging far past a limit
    // stores nothing beyond it.
    EXPECT_DOUBLE_EQ(PanelLayout::ratioAfterDrag(520, -900, 1280, true), 680.0 / 1040);
    EXPECT_DOUBLE_EQ(PanelLayout::ratioAfterDrag(520, 900, 1280, true), 360.0 / 1040);

    // With no share stored the panel takes half the room: 1280 − 240 = 1040, and half of that is
    // 520.
    insertTasks({"t-1"});
    auto view = makeView(1280);
    state->selection().selectTask(QStringLiteral("t-1"));
    ASSERT_TRUE(view->isPanelShown());
    EXPECT_EQ(view->panelCard()->width(), 520);
    // The handle writes the share and lays the window out again.
    window::ResizeCursorArea* handle = view->panelCard()->handle();
    ASSERT_TRUE(handle);
    // The handle has no text of its own to draw, so its name for a screen reader is read through
    // the accessibility interface.
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(handle);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->text(QAccessible::Name), "Resize panel");
    // The press is in the middle of the 12-wide handle. Moving to −94 drags it 100 to the left,
    // and leftwards widens the panel, from 520 to 620. The stored share is then 620 / 1040, about
    // 0.596.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(6, 50));
    QTest::mouseMove(handle, QPoint(6 - 100, 50));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(6 - 100, 50));
    EXPECT_NEAR(preferences.value(PanelLayout::ratioKey).toDouble(), 620.0 / 1040, 0.01);
    EXPECT_NEAR(view->panelCard()->width(), 620, 1);
}

// Over the divider's strip, and only there, the pointer shows the left-right
// resize cursor: read at the strip's edges and one point past each, as the
// panel opens, after a drag and after the window is made wider.
TEST_F(MainWindow, ThePanelDividerShowsTheResizeCursorOverItsStripAlone)
{
    insertTasks({"t-1"});
    auto view = makeView(1280);
    state->selection().selectTask(QStringLiteral("t-1"));
    ASSERT_TRUE(view->isPanelShown());
    window::ResizeCursorArea* handle = view->panelCard()->handle();
    ASSERT_TRUE(handle);
    // Reads the strip and the card anew on each call, because both move when the panel is dragged
    // or the window resized. The label goes into the trace, so a failure names the moment it
    // belongs to.
    const auto expectTheCursorOnTheStrip = [&](const char* when) {
        SCOPED_TRACE(when);
        // Carries out pending layout, without which the places read below could still be those
        // from before the last change.
        QApplication::processEvents();
        const QRect strip(handle->mapTo(view.get(), QPoint(0, 0)), handle->size());
        EXPECT_EQ(strip.width(), 12);
        // 12 in from the drawn card's top and bottom, the card 12 inside its own.
        const QRect card(view->panelCard()->mapTo(view.get(), QPoint(0, 0)), view->panelCard()->size());
        // Both bottoms are the last row inside, so the same 24 is taken off at either end: a card
        // over rows 0 to 799 has its strip over 24 to 775.
        EXPECT_EQ(strip.top(), card.top() + 12 + 12);
        EXPECT_EQ(strip.bottom(), card.bottom() - 12 - 12);
        for (const QPoint inside : {strip.topLeft(), strip.topRight(), strip.bottomLeft(), strip.bottomRight(), strip.center()})
            EXPECT_EQ(design::test::cursorShownAt(view.get(), inside), Qt::SizeHorCursor) << inside.x() << "," << inside.y();
        // QRect's corners lie inside it, so one step left, right, up or down from them is the
        // first point outside. Any cursor but the resize one will do there.
        for (const QPoint outside : {strip.topLeft() - QPoint(1, 0), strip.topRight() + QPoint(1, 0),
                 strip.topLeft() - QPoint(0, 1), strip.bottomLeft() + QPoint(0, 1)})
            EXPECT_NE(design::test::cursorShownAt(view.get(), outside), Qt::SizeHorCursor) << outside.x() << "," << outside.y();
    };
    expectTheCursorOnTheStrip("opened");
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(6, 50));
    QTest::mouseMove(handle, QPoint(6 - 100, 50));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(6 - 100, 50));
    // Asserted, not merely expected: had the drag done nothing, the next reading would only repeat
    // the first one at the same place.
    ASSERT_NEAR(view->panelCard()->width(), 620, 1);
    expectTheCursorOnTheStrip("dragged wider");
    view->resize(1500, 900);
    // Waits for the new size to arrive, since a resize of a shown window may be settled by the
    // platform on a later turn.
    ASSERT_TRUE(processEventsUntil([&] { return view->size() == QSize(1500, 900); }));
    expectTheCursorOnTheStrip("the window made wider");
}

// The window's least size, 960 by 500, and the panel's and the page's
// least widths, 360 each, each at the limit and one past it: the window
// made smaller, the panel's handle dragged narrower and wider.
TEST_F(MainWindow, TheWindowThePanelAndThePageStopAtTheirLeastSizes)
{
    auto view = makeView(1280);
    // The least size itself is kept as asked, which shows that the limit is not higher; one less
    // each way ends at the same 960 by 500.
    for (const QSize asked : {QSize(960, 500), QSize(959, 499)}) {
        view->resize(asked);
        EXPECT_EQ(view->size(), QSize(960, 500)) << asked.width() << " by " << asked.height();
    }

    insertTasks({"t-1"});
    view->resize(1280, 800);
    state->selection().selectTask(QStringLiteral("t-1"));
    ASSERT_TRUE(view->isPanelShown());
    // The cases below count from this width, so a different start would make their distances
    // meaningless.
    ASSERT_EQ(view->panelCard()->width(), 520);
    window::ResizeCursorArea* handle = view->panelCard()->handle();
    ASSERT_TRUE(handle);
    // Drags the handle by a distance relative to where it stands now. A positive one goes right
    // and makes the panel narrower, a negative one makes it wider.
    const auto drag = [&](int by) {
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(6, 50));
        QTest::mouseMove(handle, QPoint(6 + by, 50));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(6 + by, 50));
        QApplication::processEvents();
    };
    struct Case {
        const char* name;
        int by;     // from the panel's width of the moment
        int panel;  // the panel's width after it
    };
    // Beside the 240-point sidebar the window leaves 1040 points: the panel
    // between 360 and 1040 − 360 = 680.
    const Case cases[] = {
        {"narrower to the limit", 520 - 360, 360},
        {"one past the narrow limit", 1, 360},
        {"wider to the limit", -(680 - 360), 680},
        {"one past the wide limit", -1, 680},
    };
    // The cases build on one another and have to run in this order. 520 less 160 is 360; one more
    // to the right would be 359 and stays 360; 320 to the left gives 680; one more would be 681
    // and stays 680.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drag(c.by);
        EXPECT_EQ(view->panelCard()->width(), c.panel);
        // At the panel's widest, 1040 − 680 leaves the page exactly 360, so this is the case in
        // which the two limits meet.
        EXPECT_GE(view->router()->width(), 360) << "the page keeps its least width";
    }
}

// Follows the panel's identity as the selection grows and as the page and the assistant's switch
// change. The identity decides whether a panel is kept or built again: the task's id for one task,
// "batch-" and the count for several.
TEST_F(MainWindow, TheBatchPanelIsBuiltAfreshForEachCount)
{
    insertTasks({"t-1", "t-2", "t-3"});
    state->selection().setVisibleTaskIds({"t-1", "t-2", "t-3"});
    auto view = makeView();
    EXPECT_FALSE(view->isPanelShown()) << "nothing selected, no panel";
    state->selection().selectTask(QStringLiteral("t-1"));
    EXPECT_EQ(view->panelCard()->identity(), "t-1");
    // A second task turns the single task's panel into the batch panel; the identity changes from
    // the id to the count.
    state->selection().toggleTaskInSelection(QStringLiteral("t-2"));
    EXPECT_EQ(view->panelCard()->identity(), "batch-2");
    // Held weakly: a new panel may be built where the old one was freed.
    QPointer<QWidget> two = view->panelCard()->contentView();
    ASSERT_TRUE(two);
    state->selection().toggleTaskInSelection(QStringLiteral("t-3"));
    EXPECT_EQ(view->panelCard()->identity(), "batch-3");
    // The weak pointer is null once the widget is destroyed. No turn of the loop lies between the
    // change and this check, so the old panel has to go at once and not by a deferred delete.
    EXPECT_FALSE(two) << "the panel of two was kept";
    ASSERT_TRUE(view->panelCard()->contentView());
    EXPECT_EQ(view->panelCard()->contentView()->property("identity").toString(), "batch-3");

    // The planner shows the panel inside its page, at 360, without a handle;
    // the row's third column stays shut.
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Planner));
    state->selection().selectTask(QStringLiteral("t-1"));
    EXPECT_TRUE(view->isPanelShown());
    EXPECT_FALSE(view->panelColumn()->isOpen());
    // Looked up under the planner's page and then compared with the window's own card: it is the
    // same object, moved into the page, and not a second card.
    auto* planner = view->router()->page()->findChild<PanelCard*>();
    ASSERT_TRUE(planner);
    EXPECT_EQ(planner, view->panelCard());
    EXPECT_EQ(planner->width(), 360);
    EXPECT_FALSE(planner->handle());

    // The assistant switched off: "pemmo" mode shows the detail.
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Inbox));
    // The mode text still says "pemmo" here. With the assistant off the window has to read it as
    // the detail, so the identity is the task's id.
    state->session().setPemmoEnabled(false);
    state->sidebar().setPanelModeRaw(QStringLiteral("pemmo"));
    state->selection().selectTask(QStringLiteral("t-2"));
    EXPECT_EQ(view->panelCard()->identity(), "t-2");
}

// The batch panel's close button and the batch menu's Clear, clicked, clear
// the selection and the panel goes with the 0.3-s panel motion, not the
// 0.15 s a panel otherwise comes and goes with.
TEST_F(MainWindow, ClearingTheBatchClosesThePanelWithThePanelMotion)
{
    // Motion is on, since how long the panel takes to go is what is measured.
    design.reduceMotion = false;
    insertTasks({"t-1", "t-2"});
    auto view = makeView(1280);
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Inbox));
    auto* page = qobject_cast<lists::ListPage*>(view->router()->page());
    ASSERT_TRUE(page);
    // The row for t-2 is needed for the right click in the second case, and the list makes its row
    // widgets on later turns.
    ASSERT_TRUE(processEventsUntil([&] { return page->list()->widgetFor("t-2"); }, 10000));
    design::Motion::SlidingColumn* column = view->panelColumn();
    PanelCard* card = view->panelCard();
    // Holds the action as a function, so that both ways of clearing go through the very same
    // checks below.
    struct Case {
        const char* name;
        std::function<void()> clear;
    };
    const Case cases[] = {
        {"close button",
            [&] {
                // An ASSERT in here leaves the lambda alone, not the test; the checks after the
                // call then report the selection that was not cleared.
                auto* panel = qobject_cast<wendril::detail::BatchActionsPanel*>(card->contentView());
                ASSERT_TRUE(panel);
                QTest::mouseClick(panel->closeButton(), Qt::LeftButton, {}, panel->closeButton()->rect().center());
            }},
        {"batch menu's Clear",
            [&] {
                // t-2 is part of the selection, so the right click brings the menu for the batch
                // and leaves the two tasks selected.
                menuclicks::rightClick(page->list()->widgetFor("t-2"));
                QMenu* menu = menuclicks::openMenu();
                ASSERT_TRUE(menu);
                ASSERT_TRUE(menuclicks::choose(menu, "Shortcuts ▸ Clear")) << menuclicks::itemPaths(menu).join(" | ").toStdString();
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->selection().selectTask(QStringLiteral("t-1"));
        state->selection().toggleTaskInSelection(QStringLiteral("t-2"));
        // Waits for the opening to be over. The token read next is then that of the opening, and
        // the closing starts from a panel at its full width and opacity.
        ASSERT_TRUE(processEventsUntil([&] { return !column->isMoving() && card->opacity() == 1; }, 10000));
        EXPECT_EQ(column->token().milliseconds, design::DSAnimation::normalAnimation.milliseconds) << "it opened as ever";
        c.clear();
        EXPECT_TRUE(state->selection().selectedTaskIds().isEmpty());
        EXPECT_EQ(column->token().milliseconds, design::DSAnimation::panelAnimation.milliseconds);
        EXPECT_EQ(column->token().curve, design::DSAnimation::panelAnimation.curve);
        // Read in animation time, which the motion runs on: a loaded machine
        // draws its frames late, but never moves it on faster or slower.
        const auto shut = [&] { return !column->isMoving() && column->width() == 0 && !card->isVisible(); };
        const int motion = design::DSAnimation::panelAnimation.milliseconds;
        // With a motion of 300 the first look ends after 240, when a panel closing in 150 would
        // already be gone and this one must not be. The second adds 225, which makes 465 and is
        // well past the end.
        EXPECT_FALSE(afterAnimationTime(motion * 4 / 5, shut)) << "the panel was gone early";
        EXPECT_TRUE(afterAnimationTime(motion * 3 / 4, shut)) << "the panel was still there";
    }
}

// Goes through coming, changing and leaving with motion on, and then through the same three with
// motion reduced on the same card, where each has to be complete as soon as the call returns.
TEST_F(MainWindow, ThePanelFadesInAndOutAndANewPanelFadesOverTheOld)
{
    design.reduceMotion = false;
    insertTasks({"t-1", "t-2"});
    auto view = makeView();
    PanelCard* card = view->panelCard();
    state->selection().selectTask(QStringLiteral("t-1"));
    EXPECT_TRUE(view->isPanelShown());
    EXPECT_TRUE(card->isVisible());
    // Read before the loop has turned, so the fade has to start from below full opacity in the
    // very call that selects the task.
    EXPECT_LT(card->opacity(), 1) << "it fades in";
    ASSERT_TRUE(processEventsUntil([&] { return card->opacity() == 1; }, 10000));
    // A graphics effect makes the card be drawn through a buffer. It is there for the fade alone
    // and has to be taken off afterwards.
    EXPECT_FALSE(card->graphicsEffect()) << "drawn directly once in place";

    state->selection().selectTask(QStringLiteral("t-2"));
    EXPECT_TRUE(card->findChild<QWidget*>("crossfade")) << "the first task's panel gives way with a fade";

    state->selection().deselectTask();
    // isPanelShown() tells what is wanted, the card's visibility what is still on the screen;
    // during the fade out the two differ.
    EXPECT_FALSE(view->isPanelShown());
    EXPECT_TRUE(card->isVisible()) << "still there while it fades out";
    // The fade between the two tasks ends on its own, late on a busy machine.
    ASSERT_TRUE(processEventsUntil([&] { return !card->isVisible() && !card->findChild<QWidget*>("crossfade"); }, 5000));

    design.reduceMotion = true;
    state->selection().selectTask(QStringLiteral("t-1"));
    EXPECT_EQ(card->opacity(), 1);
    EXPECT_FALSE(card->graphicsEffect());
    state->selection().selectTask(QStringLiteral("t-2"));
    EXPECT_FALSE(card->findChild<QWidget*>("crossfade"));
    state->selection().deselectTask();
    EXPECT_FALSE(card->isVisible());
}

// Follows the column that holds the sidebar through a slide, a reversal in the middle and, with
// motion reduced, a fade. The sidebar widget lives until it is out of sight and is gone after
// that, so view->sidebarView() has to be asked again each time.
TEST_F(MainWindow, TheSidebarSlidesInFromTheLeadingEdgeOrFadesWithMotionReduced)
{
    design.reduceMotion = false;
    auto view = makeView();
    design::test::spin(30);
    design::Motion::SlidingColumn* column = view->sidebarColumn();
    ASSERT_EQ(column->width(), 240) << "a launch shows it in place";
    EXPECT_FALSE(column->isMoving());

    // Hidden: it slides out towards the leading edge and goes once out.
    state->sidebar().setSidebarVisible(false);
    EXPECT_TRUE(view->sidebarView()) << "still there while it slides out";
    // Catches the slide on its way, between shut and nearly full width, so that the reversal below
    // really starts from the middle.
    ASSERT_TRUE(processEventsUntil([&] { return column->width() > 0 && column->width() < 220; }, 10000));
    const sidebar::SidebarView* sliding = view->sidebarView();
    // The sidebar keeps its 240 and is shifted, not squeezed: at a column width of 100 it stands
    // at x = −140, so its trailing edge moves along with the column's.
    EXPECT_EQ(sliding->x(), column->width() - 240) << "pinned to the column's trailing edge";
    // Shown again mid-slide: the same sidebar slides back from there.
    state->sidebar().setSidebarVisible(true);
    // The same widget and a width above 0: the reversal goes on from where the slide was and
    // neither builds a new sidebar nor begins again from nothing.
    EXPECT_EQ(view->sidebarView(), sliding);
    EXPECT_GT(column->width(), 0);
    ASSERT_TRUE(processEventsUntil([&] { return !column->isMoving(); }, 10000));
    EXPECT_EQ(column->width(), 240);
    EXPECT_EQ(view->sidebarView()->x(), 0);
    state->sidebar().setSidebarVisible(false);
    ASSERT_TRUE(processEventsUntil([&] { return !view->sidebarView(); }, 10000));
    EXPECT_EQ(column->width(), 0);

    // Reduced: in place at full width, fading; hidden mid-fade, it fades
    // out from where it stood.
    design.reduceMotion = true;
    state->sidebar().setSidebarVisible(true);
    ASSERT_TRUE(view->sidebarView());
    EXPECT_EQ(column->width(), 240);
    EXPECT_LT(column->contentOpacity(), 1);
    // Lets the fade get past 0.2 before it is reversed. Read right after, the opacity has to be
    // above 0.1, which a fade out starting anew from nothing would not meet.
    ASSERT_TRUE(processEventsUntil([&] { return column->contentOpacity() > 0.2; }, 10000));
    state->sidebar().setSidebarVisible(false);
    EXPECT_GT(column->contentOpacity(), 0.1);
    EXPECT_EQ(column->width(), 240) << "no slide";
    ASSERT_TRUE(processEventsUntil([&] { return !view->sidebarView(); }, 10000));
    EXPECT_EQ(column->width(), 0);
    state->sidebar().setSidebarVisible(true);
    ASSERT_TRUE(processEventsUntil([&] { return !column->isMoving(); }, 10000));
    EXPECT_EQ(column->contentOpacity(), 1);
    EXPECT_FALSE(view->sidebarView()->graphicsEffect()) << "drawn directly once in place";
    EXPECT_EQ(view->toolbarInset(), 0);
}

// Watches the column and the card separately: the column's width is animated and makes the page
// give way, while the card inside keeps its final width and is merely uncovered.
TEST_F(MainWindow, ThePanelColumnOpensAndShutsWithTheRowUnlessMotionIsReduced)
{
    design.reduceMotion = false;
    insertTasks({"t-1"});
    auto view = makeView(1280);
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Inbox));
    design::test::spin(30);
    design::Motion::SlidingColumn* column = view->panelColumn();
    PanelCard* card = view->panelCard();
    EXPECT_EQ(column->width(), 0);

    // The page column makes room as the panel's column opens.
    state->selection().selectTask(QStringLiteral("t-1"));
    // Any width between 20 and 500 of the 520 will do, so a slow machine that skips frames still
    // lands in the middle of the motion.
    ASSERT_TRUE(processEventsUntil([&] { return column->width() > 20 && column->width() < 500; }));
    EXPECT_EQ(card->width(), 520) << "the card keeps its width, pinned to the trailing edge";
    // Deselected mid-way: it shuts from there.
    state->selection().deselectTask();
    // Read straight after the change: the width has not jumped to 0, so the column shuts from
    // where it stood.
    EXPECT_GT(column->width(), 0);
    ASSERT_TRUE(processEventsUntil([&] { return !column->isMoving() && !card->isVisible(); }));
    EXPECT_EQ(column->width(), 0);

    state->selection().selectTask(QStringLiteral("t-1"));
    ASSERT_TRUE(processEventsUntil([&] { return !column->isMoving(); }));
    EXPECT_EQ(column->width(), 520);
    EXPECT_EQ(card->x(), 0);
    // The planner shows the card in its page; the row's third column shuts.
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Planner));
    // The card has gone to the planner's page, but its old column still has to close and does so
    // with the usual motion, not with a jump.
    EXPECT_TRUE(column->isMoving());
    ASSERT_TRUE(processEventsUntil([&] { return !column->isMoving(); }));
    EXPECT_EQ(column->width(), 0);

    // Reduced: the row does not move.
    design.reduceMotion = true;
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Inbox));
    // With motion reduced the width is final when the call returns, both opening and shutting; no
    // turn of the loop is allowed for.
    EXPECT_FALSE(column->isMoving());
    EXPECT_EQ(column->width(), 520);
    state->selection().deselectTask();
    EXPECT_FALSE(column->isMoving());
    EXPECT_EQ(column->width(), 0);
}

// In the planner the card slides inside the page, without a column that opens. Its offset and its
// opacity run together, and the case reverses them midway, repeats the whole with motion reduced
// and ends by moving the card back.
TEST_F(MainWindow, ThePlannersPanelSlidesInFromTheTrailingEdgeAndBackOut)
{
    design.reduceMotion = false;
    insertTasks({"t-1"});
    auto view = makeView(1280);
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Planner));
    design::test::spin(30);
    state->selection().selectTask(QStringLiteral("t-1"));
    auto* planner = view->router()->page()->findChild<PanelCard*>();
    ASSERT_TRUE(planner);
    EXPECT_TRUE(planner->isVisible());
    EXPECT_GT(planner->slideOffset(), 100) << "it starts out at the trailing edge";
    ASSERT_TRUE(processEventsUntil([&] { return planner->opacity() > 0.3 && planner->opacity() < 0.9; }, 10000));
    // One progress value drives both: the offset is the part still missing, times the card's width
    // of 360. At an opacity of 0.6 the card stands 0.4 × 360 = 144 out.
    EXPECT_NEAR(planner->slideOffset(), (1 - planner->opacity()) * 360, 1);

    // Deselected mid-way: it goes back out from there and stays hidden in
    // its page.
    state->selection().deselectTask();
    // Read at once after the change, so the way out begins from the opacity reached and does not
    // start over from full or drop to nothing.
    EXPECT_GT(planner->opacity(), 0.2);
    EXPECT_TRUE(planner->isVisible());
    ASSERT_TRUE(processEventsUntil([&] { return !planner->isVisible(); }, 10000));

    state->selection().selectTask(QStringLiteral("t-1"));
    // The card that went out of sight stayed in the page and is used again, so pointers to it hold
    // through the pause.
    EXPECT_EQ(view->router()->page()->findChild<PanelCard*>(), planner);
    ASSERT_TRUE(processEventsUntil([&] { return planner->opacity() == 1; }, 10000));
    EXPECT_EQ(planner->slideOffset(), 0);
    EXPECT_FALSE(planner->graphicsEffect());
    EXPECT_EQ(planner->width(), 360);

    // Reduced: at once both ways.
    design.reduceMotion = true;
    state->selection().deselectTask();
    EXPECT_FALSE(planner->isVisible());
    state->selection().selectTask(QStringLiteral("t-1"));
    EXPECT_TRUE(planner->isVisible());
    EXPECT_EQ(planner->opacity(), 1);
    EXPECT_EQ(planner->slideOffset(), 0);
    // Leaving the planner brings the card back to the window's column.
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Inbox));
    // Back on an ordinary page the card sits in the window's column again with the width that goes
    // with it: 520, half of the 1040 beside the sidebar, and no offset left from the slide.
    EXPECT_TRUE(view->panelColumn()->isAncestorOf(planner));
    EXPECT_TRUE(planner->isVisible());
    EXPECT_TRUE(view->isPanelShown());
    EXPECT_EQ(planner->slideOffset(), 0);
    EXPECT_EQ(planner->width(), 520);
}

// Holds on to the card, its detail view and a typed text, and sends them through the planner and
// back twice. A card built anew would show a different pointer or lose the text.
TEST_F(MainWindow, OnePanelMovesToThePlannerAndBackWithItsContent)
{
    insertTasks({"t-1"});
    auto view = makeView(1280);
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Today));
    state->selection().selectTask(QStringLiteral("t-1"));
    design::test::spin(20);
    PanelCard* card = view->panelCard();
    auto* detail = qobject_cast<wendril::detail::DetailPanelView*>(card->contentView());
    ASSERT_TRUE(detail);
    ASSERT_TRUE(detail->titleField());
    QTest::keyClicks(detail->titleField(), "Typed");
    const QString typed = detail->titleField()->toPlainText();
    ASSERT_TRUE(typed.endsWith("Typed"));
    // Counted before the moves and again after each one, so a second card left behind in a page
    // would show up.
    EXPECT_EQ(view->findChildren<PanelCard*>().size(), 1);

    struct Step {
        SidebarPage page;
        bool inPlanner;
    };
    for (const Step& step : {Step{SidebarPage::Planner, true}, Step{SidebarPage::Today, false},
             Step{SidebarPage::Planner, true}, Step{SidebarPage::Inbox, false}}) {
        SCOPED_TRACE(int(step.page));
        state->sidebar().selectSidebarItem(SidebarSelection(step.page));
        design::test::spin(20);
        EXPECT_EQ(view->panelCard(), card);
        EXPECT_EQ(view->findChildren<PanelCard*>().size(), 1) << "the window has one card";
        EXPECT_EQ(card->contentView(), detail) << "its content is not built again";
        EXPECT_EQ(detail->titleField()->toPlainText(), typed);
        EXPECT_EQ(card->identity(), "t-1");
        EXPECT_TRUE(card->isVisible());
        auto* planner = qobject_cast<planmode::PlanModeView*>(view->router()->page());
        if (step.inPlanner) {
            ASSERT_TRUE(planner);
            EXPECT_EQ(planner->sidePanel(), card);
            EXPECT_GE(planner->backlogRow()->indexOf(card), 0) << "beside the backlog";
            // Both widgets lie in the same row, so their geometries can be compared directly: the
            // card begins no further left than where the backlog ends.
            EXPECT_GE(card->geometry().left(), planner->backlog()->geometry().right());
            EXPECT_EQ(card->width(), 360);
            EXPECT_FALSE(card->handle());
            EXPECT_FALSE(view->panelColumn()->isOpen());
        } else {
            EXPECT_TRUE(view->panelColumn()->isAncestorOf(card));
            EXPECT_EQ(card->width(), 520);
            ASSERT_TRUE(card->handle());
            EXPECT_TRUE(card->handle()->isVisible());
            EXPECT_TRUE(view->panelColumn()->isOpen());
            EXPECT_EQ(view->panelColumn()->width(), 520);
        }
    }

    // Deselected on the planner, it stays hidden in the page; the next task
    // shows in the same card there.
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Planner));
    design::test::spin(20);
    ASSERT_TRUE(card->isVisible());
    state->selection().deselectTask();
    // On the planner a deselected card is hidden without being handed back, which is why the same
    // pointer is good for the next task.
    EXPECT_FALSE(card->isVisible());
    state->selection().selectTask(QStringLiteral("t-1"));
    EXPECT_EQ(qobject_cast<planmode::PlanModeView*>(view->router()->page())->sidePanel(), card);
    EXPECT_TRUE(card->isVisible());
    // The window goes while the card is lent: the card goes with it, once.
    QPointer<PanelCard> watched = card;
    // At this moment the card sits in the planner's page and not in the column it came from.
    // Destroying the window has to free it exactly once: the weak pointer shows that it went, and
    // a second delete would crash here.
    view.reset();
    EXPECT_FALSE(watched);
}

TEST_F(MainWindow, TabReachesThePanelAfterThePlannersPage)
{
    insertTasks({"t-1"});
    auto view = makeView(1280);
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Planner));
    state->selection().selectTask(QStringLiteral("t-1"));
    design::test::spin(20);
    const QList<QWidget*> order = view->focusOrder();
    PanelCard* card = view->panelCard();
    // The order is cut at the first stop inside the card. Everything after that has to be in the
    // card as well, and at least one stop before it in the page, which rules out an order that
    // holds the panel alone.
    const auto inCard = [&](QWidget* w) { return card->isAncestorOf(w); };
    const auto firstInCard = std::find_if(order.begin(), order.end(), inCard);
    ASSERT_NE(firstInCard, order.end()) << "the panel has stops";
    EXPECT_TRUE(std::all_of(firstInCard, order.end(), inCard)) << "the panel's stops come last";
    EXPECT_TRUE(std::any_of(order.begin(), firstInCard, [&](QWidget* w) { return view->router()->isAncestorOf(w); }));
}

// Walks the whole window with Tab and records each stop as it is reached, then checks order,
// names, roles and focus rings on the record, and at last opens rows by key. The window has to be
// active, or the key events would not move the focus.
TEST_F(MainWindow, TabWalksTheSidebarThenTheToolbarAndKeysOpenRows)
{
    auto view = makeView();
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Inbox));
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    sidebar::SidebarView* sidebar = view->sidebarView();
    ASSERT_TRUE(sidebar);
    design::test::spin(20);

    // The widget is held weakly because the window may rebuild parts while the walk or the later
    // checks run; name and role are copied at once, as they could not be read from a widget that
    // has gone.
    struct Stop {
        QPointer<QWidget> widget;
        QString name;
        QAccessible::Role role;
    };
    std::vector<Stop> walk;
    sidebar->searchButton()->setFocus(Qt::TabFocusReason);
    // The walk ends when Tab comes back to the search button. The limit of 120 only stops a chain
    // that never closes; the check after the loop then fails.
    for (int step = 0; step < 120; ++step) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_TRUE(at);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(at);
        walk.push_back({at, accessible ? accessible->text(QAccessible::Name) : QString(),
            accessible ? accessible->role() : QAccessible::NoRole});
        QTest::keyClick(at, Qt::Key_Tab);
        if (QApplication::focusWidget() == sidebar->searchButton())
            break;
    }
    ASSERT_EQ(QApplication::focusWidget(), sidebar->searchButton()) << "Tab comes round again";

    // Header, every row top to bottom (a pillar's collapse button after
    // it), footer; then the toolbar.
    QList<QWidget*> rows;
    for (QWidget* row : sidebar->listContent()->findChildren<sidebar::SidebarRow*>())
        if (row->isVisible())
            rows << row;
    // findChildren gives no order on the screen, so the rows are sorted by their height in the
    // sidebar before they are compared with the order Tab took.
    std::sort(rows.begin(), rows.end(), [&](QWidget* a, QWidget* b) {
        return a->mapTo(sidebar, QPoint()).y() < b->mapTo(sidebar, QPoint()).y();
    });
    QList<QWidget*> rowStops;
    QStringList names;
    for (const Stop& stop : walk) {
        names << stop.name;
        if (qobject_cast<sidebar::SidebarRow*>(stop.widget))
            rowStops << stop.widget;
        EXPECT_FALSE(stop.name.isEmpty()) << "an unnamed stop after " << names.join(" | ").toStdString();
        // A page row and a task row are each one of several, heard
        // "selected" when chosen.
        const bool chosenAmongSeveral = qobject_cast<sidebar::SidebarRow*>(stop.widget) || qobject_cast<rows::TaskRowView*>(stop.widget);
        // Roles are what a screen reader announces: one of several choices for page and task rows,
        // a plain button for the other stops. A stop with no interface at all has no role and
        // fails here.
        EXPECT_EQ(stop.role, chosenAmongSeveral ? QAccessible::RadioButton : QAccessible::Button)
            << stop.name.toStdString();
    }
    EXPECT_EQ(rowStops, rows) << names.join(" | ").toStdString();
    ASSERT_GE(walk.size(), 6u);
    EXPECT_EQ(walk[0].name, "Search");
    EXPECT_EQ(walk[1].name, "Toggle sidebar");
    EXPECT_EQ(walk[2].widget, sidebar->pageRow(SidebarPage::Inbox));
    const auto footer = std::find_if(walk.begin(), walk.end(), [](const Stop& s) { return s.name == "New List"; });
    ASSERT_NE(footer, walk.end());
    EXPECT_EQ(std::next(footer)->name, "Settings");
    // The sidebar, then the toolbar, then the rest of the window.
    auto group = [&](const Stop& stop) { return sidebar->isAncestorOf(stop.widget) ? 0 : view->toolbar()->isAncestorOf(stop.widget) ? 1 : 2; };
    // The groups are numbered 0 for the sidebar, 1 for the toolbar and 2 for the rest, and may not
    // fall along the walk: 0 0 1 1 2 passes, 0 1 0 does not.
    for (size_t i = 1; i < walk.size(); ++i)
        EXPECT_LE(group(walk[i - 1]), group(walk[i])) << names.join(" | ").toStdString();
    EXPECT_EQ(group(*std::next(footer, 2)), 1) << "the toolbar follows the sidebar";
    EXPECT_NE(std::find_if(walk.begin(), walk.end(), [](const Stop& s) { return s.name == "New task"; }), walk.end());
    const Folder work = state->sidebarVM().folders().front();
    const auto collapse = std::find_if(walk.begin(), walk.end(), [&](const Stop& s) { return s.name == "Collapse " + work.name; });
    ASSERT_NE(collapse, walk.end());
    // A pillar's row and its collapse button are two stops next to each other, the row first, so
    // the button's name follows that of the thing it folds.
    EXPECT_EQ(std::prev(collapse)->widget, sidebar->pillarRow(work.id));

    // Every toolbar stop shows where the keyboard is with a ring: with the
    // focus its edge is drawn otherwise than without.
    const auto ringPixels = [](QWidget* widget) {
        // Counts the pixels in the outer 3 that differ with and without the focus. A ring one
        // pixel thick round a button of 28 by 28 changes 108, and width plus height, 56, is asked
        // for, so a small change in one corner is not taken for a ring.
        widget->clearFocus();
        const QImage resting = widget->grab().toImage();
        widget->setFocus(Qt::TabFocusReason);
        const QImage focused = widget->grab().toImage();
        int count = 0;
        for (int y = 0; y < focused.height(); ++y)
            for (int x = 0; x < focused.width(); ++x) {
                const bool band = x < 3 || y < 3 || x >= focused.width() - 3 || y >= focused.height() - 3;
                if (band && focused.pixel(x, y) != resting.pixel(x, y))
                    ++count;
            }
        return count;
    };
    QStringList ringless;
    QStringList toolbarStops;
    for (const Stop& stop : walk) {
        // Stops whose widget has gone since the walk are passed over, as are those outside the
        // toolbar.
        if (!stop.widget || group(stop) != 1)
            continue;
        toolbarStops << stop.name;
        if (ringPixels(stop.widget) < stop.widget->width() + stop.widget->height())
            ringless << stop.name;
    }
    // Makes sure the ring check had the expected buttons before it: with no toolbar stop recorded,
    // the list of ringless ones would be empty as well.
    EXPECT_TRUE(toolbarStops.contains("Sort one by one") && toolbarStops.contains("Pemmo"))
        << toolbarStops.join(" | ").toStdString();
    EXPECT_EQ(ringless, QStringList{}) << "toolbar stops drawn without a ring";

    // Return and Space open the row with the focus, which keeps it.
    sidebar->pageRow(SidebarPage::Someday)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(state->sidebar().sidebarSelection().isPage(SidebarPage::Someday));
    // The rows are rebuilt on the next turns; a loaded machine may take a while.
    EXPECT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == sidebar->pageRow(SidebarPage::Someday); }, 10000))
        << "the rebuilt row has the focus";
    // The row is asked for anew by its id, because opening a page rebuilds the rows and an earlier
    // pointer would not survive that.
    sidebar->pillarRow(work.id)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(state->sidebar().sidebarSelection(), SidebarSelection::folder(work.id));
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == sidebar->pillarRow(work.id); }, 10000))
        << "the rebuilt pillar row has the focus";
    // The collapse button is a control of its own inside the row: Space on it folds the pillar,
    // where Space on the row opened it.
    QTest::keyClick(sidebar->pillarRow(work.id)->collapseButton(), Qt::Key_Space);
    EXPECT_TRUE(state->sidebar().collapsedFolderIDs().contains(work.id));
}

TEST_F(MainWindow, BannersGiveWayInOrder)
{
    {
        // This view lives in a block of its own so that it is destroyed before start() below
        // replaces the state it refers to.
        auto view = makeView();
        EXPECT_FALSE(view->isSystemBannerShowing());
        // A past-its-day notice with no tasks shows no banner.
        EXPECT_FALSE(view->isPastItsDayBannerVisible());
        EXPECT_FALSE(view->pastItsDayBanner()->isVisibleTo(view.get()));
        EXPECT_EQ(view->whatsNewBanner()->isVisibleTo(view.get()), state->whatsNew().hasUnseen());
    }

    // An earlier user with a task past its day: the notice waits.
    WendrilTask late = task("late", "Return the library books");
    // Planned for 9 March, the day before the fixture's today, and therefore past its day.
    late.plannedAt = utc(2026, 3, 9, 12, 0, 0);
    insert(late);
    // The mark that the notice was dealt with is removed before the state is started over the same
    // data, so that this start finds the notice still to be shown.
    preferences.remove(PastItsDayNotice::doneDefaultsKey);
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    ASSERT_TRUE(state->pastItsDay().isNoticePending());
    // Declared before the view that is given a pointer to it, and so destroyed after that view.
    design::test::FakeUpdater updater;
    MainView::Options options;
    options.updates = &updater;
    MainView view(*state, design.context, options);
    view.resize(1280, 800);
    view.show();
    ASSERT_TRUE(processEventsUntil([&] { return state->pastItsDay().count() > 0; }));

    // The conditions of one step and which of the lower two banners may then show. The update
    // banner's own visibility follows updateReady directly and is checked apart.
    struct Row {
        const char* name;
        bool updateReady;
        bool whatsNewUnseen;
        bool whatsNewShows;
        bool pastItsDayShows;
    };
    // The order of precedence is update, What's New, notice, and one banner shows at a time. The
    // last row goes back to the first state, which shows that the notice was merely held back and
    // not used up by waiting.
    const Row rows[] = {
        {"the notice alone", false, false, false, true},
        {"What's New comes first", false, true, true, false},
        {"a waiting update hides both", true, true, false, false},
        {"a waiting update hides the notice", true, false, false, false},
        {"the update installed, the notice again", false, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Setting the flag tells the window nothing by itself; the announcement after it makes the
        // window ask again. The flag has to come first.
        updater.ready = row.updateReady;
        updater.announce();
        state->whatsNew().setHasUnseen(row.whatsNewUnseen);
        // Both banners are read in one condition, since one may still be leaving while the other
        // comes in.
        EXPECT_TRUE(processEventsUntil([&] {
            return view.whatsNewBanner()->isVisibleTo(&view) == row.whatsNewShows
                && view.pastItsDayBanner()->isVisibleTo(&view) == row.pastItsDayShows;
        })) << "What's New shows: " << view.whatsNewBanner()->isVisibleTo(&view)
            << ", the notice shows: " << view.pastItsDayBanner()->isVisibleTo(&view);
        EXPECT_EQ(view.updateReadyBanner()->isVisibleTo(&view), row.updateReady);
    }
}

// The past-its-day banner of an earlier user, closed with its cross: the
// notice is stored as done, the banner goes, and the next start shows it no
// more.
TEST_F(MainWindow, ThePastItsDayBannersCrossStoresTheNoticeAsDone)
{
    WendrilTask late = task("late", "Return the library books");
    late.plannedAt = utc(2026, 3, 9, 12, 0, 0);
    insert(late);
    // Started again over the same file: an install that already had data.
    preferences.remove(PastItsDayNotice::doneDefaultsKey);
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    ASSERT_TRUE(state->pastItsDay().isNoticePending());
    auto view = makeView();
    design::PastItsDayBanner* banner = view->pastItsDayBanner();
    // A banner unfolds as it appears. Its button is clicked once the unfolding is complete, when
    // it stands at its final place.
    ASSERT_TRUE(processEventsUntil([&] { return banner->isVisibleTo(view.get()) && banner->reveal() == 1.0; }));
    QTest::mouseClick(banner->dismissButton(), Qt::LeftButton);
    // The done mark is checked in the preferences as well as in the running state: the state alone
    // would forget it at the next start.
    EXPECT_TRUE(PastItsDayNotice::isDone(preferences));
    EXPECT_FALSE(state->pastItsDay().isNoticePending());
    EXPECT_TRUE(processEventsUntil([&] { return !banner->isVisibleTo(view.get()); }));

    // The old view has to go before start() puts a new state in the place of the one it draws
    // from.
    view.reset();
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->pastItsDay().isNoticePending());
    auto again = makeView();
    // Gives a banner time to appear, as its absence proves nothing before the window has had its
    // first turns of the loop.
    design::test::spin(20);
    EXPECT_FALSE(again->pastItsDayBanner()->isVisibleTo(again.get()));
}

// Opening the review from the banner starts it afresh: no task selected, no
// Inbox sort left running under it, and the notice done so that the banner
// does not come back.
TEST_F(MainWindow, ThePastItsDayBannerOpensTheReviewOverNothingSelectedOrSorting)
{
    WendrilTask late = task("late", "Return the library books");
    late.plannedAt = utc(2026, 3, 9, 12, 0, 0);
    insert(late, task("loose", "Sort the receipts"));
    preferences.remove(PastItsDayNotice::doneDefaultsKey);
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    auto view = makeView();
    design::PastItsDayBanner* banner = view->pastItsDayBanner();
    ASSERT_TRUE(processEventsUntil([&] { return banner->isVisibleTo(view.get()) && banner->reveal() == 1.0; }));
    // A running sort and a selected task are set up on purpose and asserted, so that the checks
    // after the click show them being ended and not merely absent.
    state->menus().commandSortInbox();
    ASSERT_TRUE(state->menus().inboxSort());
    state->selection().selectTask(QStringLiteral("loose"));
    ASSERT_TRUE(state->selection().selectedTaskId());

    QTest::mouseClick(banner->openButton(), Qt::LeftButton);
    EXPECT_FALSE(state->selection().selectedTaskId());
    EXPECT_FALSE(state->menus().inboxSort()) << "the sort pass ended";
    EXPECT_TRUE(PastItsDayNotice::isDone(preferences));
    EXPECT_TRUE(state->sidebar().isPastItsDayPresented());
    // The sheet is opened by the window in answer to the state's flag, on a later turn, and is
    // therefore waited for; the flag itself is read at once.
    EXPECT_TRUE(processEventsUntil([&] { return qobject_cast<daypage::PastItsDaySheet*>(view->openSheet()); }));
    EXPECT_TRUE(processEventsUntil([&] { return !banner->isVisibleTo(view.get()); }));
}

// Without release notes there is nothing to open: the banner's button leaves
// it up and opens no sheet.
TEST_F(MainWindow, WhatsNewWithoutNotesOpensNothing)
{
    // A condition of the case, not a result: with entries to show, the button would rightly open a
    // sheet.
    ASSERT_TRUE(state->whatsNew().entries().empty());
    state->whatsNew().setHasUnseen(true);
    auto view = makeView();
    design::WhatsNewBanner* banner = view->whatsNewBanner();
    ASSERT_TRUE(processEventsUntil([&] { return banner->isVisibleTo(view.get()) && banner->reveal() == 1.0; }));
    QTest::mouseClick(banner->openButton(), Qt::LeftButton);
    // A few turns of the loop, so a sheet opened late would be there to be found by the checks
    // that nothing happened.
    design::test::spin(5);
    EXPECT_TRUE(state->whatsNew().hasUnseen());
    EXPECT_FALSE(state->sidebar().showWhatsNew());
    EXPECT_FALSE(view->openSheet());
    EXPECT_TRUE(banner->isVisibleTo(view.get()));
}

TEST_F(MainWindow, AToastIsReadOutThroughTheWindow)
{
    auto view = makeView();
    state->toastManager().show(QStringLiteral("Moved to Someday"));
    // The design fake records what is to be read aloud. The toast has to reach it within the
    // show() call, as nothing is waited for here.
    EXPECT_TRUE(design.announcements.contains(QStringLiteral("Moved to Someday")));
}

TEST_F(MainWindow, RouterBuildsEachSelectionsPage)
{
    const std::vector<std::pair<SidebarSelection, QString>> table = {
        {SidebarSelection::folder("f-work"), "FolderView"}, {SidebarSelection::project("p-1"), "ProjectView"},
        {SidebarPage::Inbox, "InboxView"}, {SidebarPage::Today, "DayView"}, {SidebarPage::Planner, "PlanModeView"},
        {SidebarPage::All, "AllView"}, {SidebarPage::Upcoming, "UpcomingView"}, {SidebarPage::Someday, "SomedayView"},
        {SidebarPage::Waiting, "WaitingView"}, {SidebarPage::Notes, "NotesView"}, {SidebarPage::Logbook, "LogbookView"},
        {SidebarPage::Trash, "TrashView"}};
    // A router on its own, without the window round it. It follows the state's selection, and its
    // page is compared right after each change, so the page is swapped within that call.
    MainContentRouter router(*state, design.context);
    for (const auto& [selection, type] : table) {
        state->sidebar().setSidebarSelection(selection);
        EXPECT_EQ(router.page()->objectName(), type) << selection.rawValue().toStdString();
    }
    state->sidebar().setSidebarSelection(SidebarSelection::folder("f-work"));
    // Two pillars share a page type, so the type alone does not tell them apart. The weak pointer
    // shows that the first page was destroyed, and the identity property that the new one belongs
    // to the other pillar.
    QPointer<QWidget> work = router.page();
    state->sidebar().setSidebarSelection(SidebarSelection::folder("f-health"));
    EXPECT_FALSE(work) << "another pillar builds its page afresh";
    EXPECT_EQ(router.page()->property("identity").toString(), "f-health");
}

// Exercises the piece that keeps preferences and state in step, without a window: first the copy
// in, then the changes going out. What has to hold is that a value copied in is not taken for
// something the person just did.
TEST_F(MainWindow, MirrorsWriteBackWithoutLoopsAndRecordEachRitualOnce)
{
    preferences.setValue(StorageMirror::lastClosedDateKey, QStringLiteral("2026-03-08"));
    StorageMirror mirror(*state, preferences);
    int closedChanges = 0;
    QObject::connect(&state.get()->settling(), &DaySettling::lastClosedDateChanged, [&] { ++closedChanges; });
    // Copying comes before attaching. The copy changes the state and announces it, and a mirror
    // already listening would take that for an evening just closed and record an event.
    mirror.copyIntoState();
    mirror.attach();
    EXPECT_EQ(closedChanges, 1) << "the copy tells the views";
    EXPECT_EQ(state->pastItsDay().lastClosedDate(), QStringLiteral("2026-03-08"));
    EXPECT_TRUE(events(QStringLiteral("evening_close_confirmed")).isEmpty()) << "the copy at launch is no completion";

    // Each new mark plays the completion feedback once, as it records its event.
    int plays = 0;
    // The completion feedback is swapped for a counter, and the function it replaces is kept to be
    // put back further down.
    const std::function<void()> kept = std::exchange(state->taskActions().playCompletion, [&] { ++plays; });
    // The same day is set twice. The second call changes nothing and may neither record a second
    // event nor play the feedback again.
    state->settling().setLastClosedDate(QStringLiteral("2026-03-10"));
    state->settling().setLastClosedDate(QStringLiteral("2026-03-10"));
    EXPECT_EQ(events(QStringLiteral("evening_close_confirmed")).size(), 1);
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(preferences.string(StorageMirror::lastClosedDateKey), QStringLiteral("2026-03-10"));
    EXPECT_EQ(state->todayVM().lastClosedDate(), QStringLiteral("2026-03-10"));

    state->settling().setLastClosedDate(std::nullopt);
    EXPECT_EQ(events(QStringLiteral("evening_close_confirmed")).size(), 1) << "clearing a mark records nothing";
    EXPECT_EQ(plays, 1) << "and plays nothing";
    EXPECT_EQ(preferences.string(StorageMirror::lastClosedDateKey), QString());

    // The morning mark goes through the same rules with an event and a key of its own; the count
    // of feedbacks goes from 1 to 2, one for each ritual.
    state->settling().setLastMorningPlanDate(QStringLiteral("2026-03-10"));
    EXPECT_EQ(events(QStringLiteral("morning_start_confirmed")).size(), 1);
    EXPECT_EQ(plays, 2);
    state->taskActions().playCompletion = kept;
    EXPECT_EQ(preferences.string(StorageMirror::lastMorningPlanDateKey), QStringLiteral("2026-03-10"));

    int pemmoChanges = 0;
    QObject::connect(&state->session(), &SessionStatus::isPemmoEnabledChanged, [&] { ++pemmoChanges; });
    // One change, one signal: if writing the preference came back as a new change of the state,
    // the count would be higher.
    state->session().setPemmoEnabled(false);
    EXPECT_EQ(preferences.boolean(StorageMirror::pemmoEnabledKey), false);
    EXPECT_EQ(pemmoChanges, 1);
    state->sidebar().setSidebarSelection(SidebarSelection::folder(""));
    EXPECT_EQ(preferences.string(QStringLiteral("sidebar.selection")), QStringLiteral("folder:"));
}

// A settled Today with a week of history behind it, in the real window.
class TheDayInTheWindow : public MainWindow {
protected:
    // Runs the parent's setup first and then gives the day a past and settles it. The log entry
    // names the task "first", so that task is inserted before it. Settling today's anchor is what
    // makes the day page show its settled stage.
    void SetUp() override
    {
        MainWindow::SetUp();
        ActivityLog log;
        log.id = QStringLiteral("log-history");
        log.taskId = QStringLiteral("first");
        log.action = ActivityLog::Action::created;
        log.timestamp = utc(2026, 2, 1, 9, 0, 0);
        insertTasks({QStringLiteral("first")});
        insert(log);
        state->todayVM().setHistoryStartDay(QStringLiteral("2026-02-01"));
        state->settling().settleDay(state->todayVM().todayAnchor());
    }
    // Null while another page is open or the day page is not built yet, so it is asked for again
    // inside each wait.
    daypage::DayPlanPage* dayPage(const MainView& view) const { return view.findChild<daypage::DayPlanPage*>(); }
    // Empty both when there is no day page and when the page has no prompt. A check that some
    // label is not shown would therefore pass too early, and the cases wait for the page's stage
    // before they make one.
    QString promptText(const MainView& view) const
    {
        daypage::DayPlanPage* page = dayPage(view);
        return page && page->promptLine() ? page->promptLine()->text() : QString();
    }
    // Taken from the fixture's clock and calendar, not from the machine's, so it agrees with the
    // day the window believes in.
    QString today() const { return DayNavigation::dayString(clock.now(), state->calendar()); }
};

TEST_F(TheDayInTheWindow, AWeeklyReviewDoneTodayIsNotDueWhenTheWindowOpens)
{
    preferences.setValue(StorageMirror::lastWeeklyReviewDateKey, today());
    auto view = makeView();
    // The settled page has to be up before the label's absence means anything, since without a
    // page the prompt's text is empty as well.
    ASSERT_TRUE(processEventsUntil([&] {
        return dayPage(*view) && dayPage(*view)->stage() == TodayHeader::Stage::Settled;
    }));
    design::test::spin(20);
    EXPECT_NE(promptText(*view), DayStateSentence::weeklyReviewLabel);
}

// Reviewed on Monday, the default day: nothing is due on Tuesday until the
// review day moves to Tuesday in Settings, and the day's sentence then
// offers the review without the page being opened again.
TEST_F(TheDayInTheWindow, TheDaysSentenceFollowsTheReviewDayChosenInSettings)
{
    // 9 March is the Monday before the fixture's Tuesday. With Monday as the review day the review
    // is done; once the day is moved to Tuesday, the last review lies before it and the review is
    // due again.
    preferences.setValue(StorageMirror::lastWeeklyReviewDateKey, QStringLiteral("2026-03-09"));
    auto view = makeView();
    ASSERT_TRUE(processEventsUntil([&] {
        return dayPage(*view) && dayPage(*view)->stage() == TodayHeader::Stage::Settled;
    }));
    design::test::spin(20);
    ASSERT_NE(promptText(*view), DayStateSentence::weeklyReviewLabel);
    // Written to the preferences while the window is open, the way a settings page would do it.
    // Nothing else is touched, so the window has to notice the change of the key by itself.
    preferences.setValue(QStringLiteral("settings.weeklyReviewDay"), 3);  // Tuesday, as Settings writes it
    EXPECT_TRUE(processEventsUntil([&] { return promptText(*view) == DayStateSentence::weeklyReviewLabel; }))
        << promptText(*view).toStdString();
    preferences.setValue(QStringLiteral("settings.weeklyReviewDay"), 2);
    EXPECT_TRUE(processEventsUntil([&] { return promptText(*view) != DayStateSentence::weeklyReviewLabel; }));
}

// Follows one completion through the places that show or keep it: the prompt, the sparkle's dot,
// the state, the preferences and the recorded event.
TEST_F(TheDayInTheWindow, TheAssistantsWeeklyReviewReachesThePromptTheSparkleAndTheEvent)
{
    // Last reviewed the week before last: this week's review is due.
    preferences.setValue(StorageMirror::lastWeeklyReviewDateKey, QStringLiteral("2026-03-01"));
    auto view = makeView();
    ASSERT_TRUE(processEventsUntil([&] { return promptText(*view) == DayStateSentence::weeklyReviewLabel; }));
    auto* sparkle = view->findChild<sidebar::PemmoSparkleButton*>();
    ASSERT_TRUE(sparkle);
    EXPECT_EQ(sparkle->dot(), sidebar::SparkleDot::WeeklyReview);
    // The dot as drawn: the warning accent for the review; a day that turned
    // meanwhile outranks it in the primary accent until it is acknowledged.
    const auto dotColour = [&] {
        // Draws the badge alone and reads its middle. The picture is in device pixels, so the
        // point is multiplied by the ratio: the middle of a badge of 10 at a ratio of 2 is at 10,
        // not 5.
        QWidget* badge = sparkle->badge();
        const QImage drawn = badge->grab().toImage();
        return drawn.pixelColor(QPoint(badge->width() / 2, badge->height() / 2) * int(drawn.devicePixelRatio()));
    };
    const ThemePalette& palette = design.context.palette();
    EXPECT_EQ(dotColour(), design.context.color(palette.accentWarning));
    // The dot is read directly after each change, so the colour has to follow the state without a
    // turn of the loop. Acknowledging the turned day uncovers the review's colour again, as the
    // review is still due.
    state->dayChange().setDayStale(true);
    EXPECT_EQ(dotColour(), design.context.color(palette.accentPrimary));
    state->dayChange().acknowledgeDayStale();
    EXPECT_EQ(dotColour(), design.context.color(palette.accentWarning));

    // The assistant marks the review done through its tool.
    const QString answer = runTask(state->aiSessionManager().toolExecutor().executeTool(
        QStringLiteral("mark_ritual_complete"), QJsonObject{{"ritual", "weekly_review"}}, std::nullopt));
    // The tool answers with text in JSON, and the success mark is looked for in it, with the whole
    // answer printed on failure.
    EXPECT_TRUE(answer.contains(QStringLiteral("\"success\": true"))) << answer.toStdString();
    // State and preference are both read: the tool changes the state, and the window's mirror has
    // to have written it through.
    EXPECT_EQ(state->settling().lastWeeklyReviewDate, today());
    EXPECT_EQ(preferences.string(StorageMirror::lastWeeklyReviewDateKey), today());
    ASSERT_TRUE(processEventsUntil([&] { return promptText(*view) != DayStateSentence::weeklyReviewLabel; }));
    EXPECT_EQ(sparkle->dot(), sidebar::SparkleDot::None);
    // Marked elsewhere than on screen: the week is read first, then sent.
    ASSERT_TRUE(processEventsUntil([&] { return events(QStringLiteral("weekly_review_completed")).size() == 1; }));
    EXPECT_TRUE(events(QStringLiteral("weekly_review_completed")).front().contains(QStringLiteral("source=pemmo")));
    EXPECT_TRUE(events(QStringLiteral("weekly_review_completed")).front().contains(QStringLiteral("big3_rows=")));

    // The evening's close reaches the past-its-day list the same way.
    runTask(state->aiSessionManager().toolExecutor().executeTool(
        QStringLiteral("mark_ritual_complete"), QJsonObject{{"ritual", "evening_review"}}, std::nullopt));
    // The closing date reaches the past-its-day list through the same mark, and the event is there
    // as soon as the tool has finished.
    EXPECT_EQ(state->pastItsDay().lastClosedDate(), today());
    EXPECT_EQ(events(QStringLiteral("evening_close_confirmed")).size(), 1);
}

TEST_F(TheDayInTheWindow, TheDaysSentenceIsTheSettledPagesAndAnOpenGoalReviewComesFirst)
{
    // A day not yet planned: no Big 3, not settled.
    state->db().dbWriter().write([](Database& db) { db.execute("UPDATE task SET pinned_type = NULL"); });
    // The setup has settled today already; that is undone here so that the page opens on its first
    // stage.
    state->settling().setSettledDays({});
    // The day's rows reach the view model on the next turns of the loop.
    ASSERT_TRUE(processEventsUntil([&] { return state->todayVM().plan().big3.empty(); }));
    auto view = makeView();
    ASSERT_TRUE(processEventsUntil([&] { return dayPage(*view) != nullptr; }));
    design::test::spin(20);
    ASSERT_EQ(dayPage(*view)->stage(), TodayHeader::Stage::FirstPage);
    EXPECT_FALSE(dayPage(*view)->promptLine()) << "the first page asks its own question";

    // The review window opens on its date: the settled page offers it.
    preferences.setValue(GoalReviewSchedule::firstDateKey, ReviewMonthDay::create(3, 10)->storageValue());
    // The review's first date, 10 March, is the fixture's today. The day is settled, an open goal
    // is put in, and the store is refreshed last, as it has to find both the date and the goal to
    // open the review window.
    state->settling().settleDay(state->todayVM().todayAnchor());
    insert(goal(QStringLiteral("g-open")));
    state->reviews().goalReviewStore().refresh(state->todayVM().todayAnchor());
    ASSERT_TRUE(processEventsUntil([&] { return dayPage(*view)->stage() == TodayHeader::Stage::Settled; }));
    // Asserted before the prompt is read, so a failure tells whether the window never opened or
    // the sentence did not follow it.
    ASSERT_TRUE(state->reviews().goalReviewStore().window() && state->reviews().goalReviewStore().window()->showsDaySentence)
        << "the review date opens the review window";
    EXPECT_TRUE(processEventsUntil([&] { return promptText(*view) == DayStateSentence::goalReviewLabel; }));
}

// Escape in the detail panel closes the task there and hands the keyboard to
// its row in the list, ringed, not to the review's link beside it: Return
// opens the task again, and Down from the ringed row selects the next row,
// which takes the keyboard, as the next one does from there.
TEST_F(TheDayInTheWindow, EscapeInThePanelHandsTheKeyboardToTheClosedTasksRow)
{
    // A review that is due puts its link on the page beside the rows. That is the other place the
    // keyboard could wrongly land on after Escape.
    preferences.setValue(StorageMirror::lastWeeklyReviewDateKey, QStringLiteral("2026-03-01"));
    auto view = makeView();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ASSERT_TRUE(processEventsUntil([&] { return promptText(*view) == DayStateSentence::weeklyReviewLabel; }));
    // The rows as a person sees them: visible ones from top to bottom. It is worked out anew on
    // every call, because the page may rebuild its rows at any turn.
    const auto shownRows = [&] {
        std::vector<rows::TaskRowView*> shown;
        for (rows::TaskRowView* row : view->router()->page()->findChildren<rows::TaskRowView*>())
            if (row->isVisible())
                shown.push_back(row);
        std::sort(shown.begin(), shown.end(),
            [&](QWidget* a, QWidget* b) { return a->mapTo(view.get(), QPoint()).y() < b->mapTo(view.get(), QPoint()).y(); });
        return shown;
    };
    // Goes by the task's id, since a row widget may be replaced while its task stays. Null when no
    // visible row shows the task.
    const auto rowOf = [&](const QString& id) -> rows::TaskRowView* {
        for (rows::TaskRowView* row : shownRows())
            if (row->task().id == id)
                return row;
        return nullptr;
    };
    ASSERT_TRUE(processEventsUntil([&] { return shownRows().size() >= 3; }));
    // Ids are kept and not row pointers, for the same reason.
    const QString first = shownRows()[0]->task().id;
    const QString second = shownRows()[1]->task().id;
    const QString third = shownRows()[2]->task().id;
    const auto focusedRow = [] { return qobject_cast<wendril::rows::TaskRowView*>(QApplication::focusWidget()); };
    const QColor ring = design.context.color(design.context.palette().accentPrimary);
    // Reads one pixel at the row's leading edge, half way down, where the ring would run. The
    // differences of the three channels are added up and have to stay below 24 in total.
    const auto ringed = [&](wendril::rows::TaskRowView* row) {
        const QImage image = row->grab().toImage();
        const QColor edge = image.pixelColor(1, image.height() / 2);
        return std::abs(edge.red() - ring.red()) + std::abs(edge.green() - ring.green()) + std::abs(edge.blue() - ring.blue()) < 24;
    };
    // Selects the row by a click on its title, waits for the detail's title field, puts the
    // keyboard in it and presses Escape. An ASSERT in here ends the lambda alone; the waits after
    // the call then fail too.
    const auto escapeFromTheTitle = [&](const QString& id) {
        QTest::mouseClick(rowOf(id), Qt::LeftButton, {}, rowOf(id)->titleRect().center().toPoint());
        ASSERT_EQ(state->selection().selectedTaskId(), id);
        wendril::detail::DetailPanelView* panel = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            panel = qobject_cast<wendril::detail::DetailPanelView*>(view->panelCard()->contentView());
            return panel && panel->titleField() && panel->titleField()->isVisible();
        }));
        QTest::mouseClick(panel->titleField()->viewport(), Qt::LeftButton);
        ASSERT_TRUE(panel->titleField()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(state->selection().selectedTaskId());
    };

    escapeFromTheTitle(first);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() && focusedRow()->task().id == first; }))
        << "the keyboard is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    // The page may build its rows again as the day's data comes in; the
    // keyboard follows the task's new row, and ends there.
    design::test::spin(20);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() && focusedRow()->task().id == first; }))
        << "it stays there, not on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
        << " " << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : "");
    EXPECT_TRUE(ringed(focusedRow())) << "the ring shows where the keyboard is";
    EXPECT_FALSE(ringed(rowOf(second))) << "no other row is ringed";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(state->selection().selectedTaskId(), first);

    // Deselecting leaves the keyboard on the first row. Down then has no selection to start from
    // and goes by the ringed row, so it takes the second and not the first.
    state->selection().deselectTask();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(state->selection().selectedTaskId(), second);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() && focusedRow()->task().id == second; }));
    // With a task selected, the ring goes along with the selection.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(state->selection().selectedTaskId(), third);
    ASSERT_TRUE(processEventsUntil([&] { return focusedRow() && focusedRow()->task().id == third; }));
}

// Goes from a conversation by way of the task's thread to the planning thread and out of the
// panel, one Escape for each step, in the whole window and not just its key handler.
TEST_F(MainWindow, EscapeStepsBackFromATasksThreadToThePlanningThread)
{
    insertTasks({"t-1"});
    auto view = makeView();
    QApplication::setActiveWindow(view.get());
    state->selection().selectTask(QStringLiteral("t-1"));
    state->sidebar().openPemmo();
    AISessionManager& sessions = state->aiSessionManager();
    // The task needs a thread of its own first, for that is where Escape from the conversation is
    // to lead.
    sessions.loadOrCreateTaskSession(QStringLiteral("t-1"));
    ASSERT_TRUE(sessions.currentSession());
    ASSERT_EQ(sessions.currentSession()->type, AISession::SessionType::task);
    // Takes the focus off whatever holds it and sends the key to the window, so that no field can
    // use it up.
    auto escape = [&] {
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        QTest::keyClick(view.get(), Qt::Key_Escape);
    };

    // A conversation steps back to the selected task's thread first, also
    // from the composer, which has no use for Escape.
    sessions.createConversationSession();
    ASSERT_EQ(sessions.currentSession()->type, AISession::SessionType::conversation);
    chat::ComposerEdit* composer = nullptr;
    // The composer is made on a later turn, and its visibility is part of the condition because a
    // hidden one could not take the focus.
    ASSERT_TRUE(processEventsUntil([&] {
        composer = view->findChild<chat::ComposerEdit*>();
        return composer && composer->isVisible();
    }));
    composer->setFocus();
    ASSERT_TRUE(processEventsUntil([&] { return composer->hasFocus(); }));
    QTest::keyClick(composer, Qt::Key_Escape);
    ASSERT_TRUE(sessions.currentSession());
    EXPECT_EQ(sessions.currentSession()->type, AISession::SessionType::task);
    EXPECT_EQ(state->selection().selectedTaskId(), QStringLiteral("t-1"));

    // The task's thread steps back to the planning thread, and lets the task go.
    escape();
    // The step to the planning thread and the letting go of the task belong together; the panel
    // stays open, for closing it is the next step.
    EXPECT_EQ(sessions.currentSession()->type, AISession::SessionType::ritual);
    EXPECT_FALSE(state->selection().selectedTaskId());
    EXPECT_TRUE(state->sidebar().isPemmoOpen());

    // On the planning thread there is nothing to step back to: the panel shuts.
    escape();
    EXPECT_FALSE(state->sidebar().isPemmoOpen());
}

// What a screen reader reads as focused, as it follows the keyboard: after a
// page change by the sidebar the page's current row (or the page itself when
// it shows none), and as the arrows move the selection the selected row,
// which draws no ring (the selection marks it).
TEST_F(MainWindow, ThePageShownAndTheArrowsLeaveTheKeyboardWhereAScreenReaderReadsIt)
{
    // The window is made active first. Focus, and with it what a screen reader follows, is given
    // to widgets of an active window alone.
    auto view = makeView();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    sidebar::SidebarView* sidebar = view->sidebarView();
    ASSERT_TRUE(sidebar);
    const auto rowOf = [&](const QString& id) -> rows::TaskRowView* {
        for (rows::TaskRowView* row : view->router()->page()->findChildren<rows::TaskRowView*>())
            if (row->isVisible() && row->task().id == id)
                return row;
        return nullptr;
    };
    // Asks for the object read as focused, which need not be the focus widget itself: a widget may
    // pass the reading on to something inside it. Null when nothing has the focus.
    const auto readAsFocused = [] {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focusedObject(focus) : nullptr;
    };
    const auto described = [](QAccessibleInterface* node) {
        return node ? node->text(QAccessible::Name).toStdString() : std::string("nothing");
    };
    // The row of `id` is the focused object, announced as focused: a
    // pressable choice, heard "selected" (checked) while it is selected.
    const auto readsRow = [&](const QString& id) {
        // The checked state is compared with the row's own selection and not with true, so it
        // serves both for a row that just has the keyboard and for one that is selected.
        QAccessibleInterface* node = readAsFocused();
        rows::TaskRowView* row = rowOf(id);
        return node && row && node->object() == row && node->role() == QAccessible::RadioButton && node->state().focused
            && node->state().checked == row->isSelected();
    };
    // The selection's changes as the bridge is told them: the rows whose
    // checked state was said to change, and to what.
    wendril::test::AccessibleEventLog events(wendril::test::AccessibleEventLog::Also::StateChanges);
    // Collects the checked states in the order in which they were told, so a state told twice
    // would show as two entries. Entries are matched to the row that shows the task now.
    const auto toldChecked = [&](const QString& id) {
        std::vector<bool> told;
        for (const auto& entry : events.entries())
            if (entry.type == QAccessible::StateChanged && entry.changed.checked && entry.object && entry.object == rowOf(id))
                told.push_back(entry.checkedState);
        return told;
    };
    const QColor ring = design.context.color(design.context.palette().accentPrimary);
    const auto ringed = [&](rows::TaskRowView* row) {
        const QImage image = row->grab().toImage();
        const QColor edge = image.pixelColor(1, image.height() / 2);
        return std::abs(edge.red() - ring.red()) + std::abs(edge.green() - ring.green()) + std::abs(edge.blue() - ring.blue()) < 24;
    };
    const auto clickPage = [&](SidebarPage page) {
        QWidget* item = sidebar->pageRow(page);
        QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
        ASSERT_TRUE(state->sidebar().sidebarSelection().isPage(page));
    };

    clickPage(SidebarPage::Inbox);
    ASSERT_TRUE(processEventsUntil([&] {
        const QStringList shown = state->selection().visibleTaskIds();
        return shown.size() >= 2 && rowOf(shown[0]);
    }, 10000));
    const QString first = state->selection().visibleTaskIds()[0];
    const QString second = state->selection().visibleTaskIds()[1];
    ASSERT_TRUE(processEventsUntil([&] { return readsRow(first); }, 10000))
        << "the Inbox's first row, not " << described(readAsFocused());
    // Drops what was told during the page change, so that the lists below hold the effects of the
    // arrow keys alone.
    events.clear();
    // The keyboard came to the row a while ago, as before a person's key.
    QCoreApplication::processEvents();
    QTest::keyClick(view.get(), Qt::Key_Down);
    // With nothing selected, Down takes the row that has the keyboard and does not skip to the
    // second.
    EXPECT_EQ(state->selection().selectedTaskId(), first);
    ASSERT_TRUE(processEventsUntil([&] { return readsRow(first); }, 10000))
        << "the selected row, not " << described(readAsFocused());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(rowOf(first))->state().checked);
    EXPECT_EQ(toldChecked(first), std::vector<bool>{true}) << "the first Down's selection is told";
    // The row keeps the keyboard, where a screen reader speaks no state
    // change: the choice is announced, by the row's label.
    const QString firstChosen = rowOf(first)->accessibilityDescription() + ", selected";
    EXPECT_TRUE(processEventsUntil([&] { return design.announcements.contains(firstChosen); }, 10000))
        << design.announcements.join(" | ").toStdString();
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(state->selection().selectedTaskId(), second);
    ASSERT_TRUE(processEventsUntil([&] { return readsRow(second); }, 10000))
        << "the row the arrow selected, not " << described(readAsFocused());
    // Moving on tells two changes: the first row is no longer checked, the second is. The first
    // row's list therefore reads true, then false.
    EXPECT_EQ(toldChecked(first), (std::vector<bool>{true, false}));
    EXPECT_EQ(toldChecked(second), std::vector<bool>{true});
    // The focus coming to the row speaks its state: nothing more is said.
    QCoreApplication::processEvents();
    // Still one announcement after the second Down, and none for the second row: there the focus
    // moved, and a screen reader reads the state with the new focus, so saying it too would repeat
    // it.
    EXPECT_EQ(design.announcements.count(firstChosen), 1);
    EXPECT_FALSE(design.announcements.contains(rowOf(second)->accessibilityDescription() + ", selected"));
    EXPECT_TRUE(ringed(rowOf(second))) << "the row with the keyboard draws its ring";
    QTest::keyClick(view.get(), Qt::Key_Up);
    ASSERT_TRUE(processEventsUntil([&] { return readsRow(first); }, 10000))
        << "Up: the row above, not " << described(readAsFocused());

    // A page with no rows holds the keyboard itself, read by its title.
    clickPage(SidebarPage::Trash);
    // The page itself holds the keyboard, so its node has to be the page's and bear the page's
    // title. Were nothing focused, a screen reader would fall silent.
    ASSERT_TRUE(processEventsUntil([&] {
        QAccessibleInterface* node = readAsFocused();
        return node && node->object() == view->router()->page() && node->text(QAccessible::Name) == "Trash";
    }, 10000)) << "the Trash page, not " << described(readAsFocused());

    // The day page's rows, the same.
    clickPage(SidebarPage::Today);
    ASSERT_TRUE(processEventsUntil([&] {
        const QStringList shown = state->selection().visibleTaskIds();
        return shown.size() >= 2 && rowOf(shown[0]) && rowOf(shown[1]);
    }, 10000));
    // Starts from no selection, so two Downs lead to the first and then to the second row.
    state->selection().deselectTask();
    QTest::keyClick(view.get(), Qt::Key_Down);
    QTest::keyClick(view.get(), Qt::Key_Down);
    const QString selected = state->selection().visibleTaskIds()[1];
    EXPECT_EQ(state->selection().selectedTaskId(), selected);
    ASSERT_TRUE(processEventsUntil([&] { return readsRow(selected); }, 10000))
        << "the day's selected row, not " << described(readAsFocused());
    EXPECT_TRUE(ringed(rowOf(selected)));
}

// Ctrl+Z and Ctrl+Shift+Z: the task the step brought back takes the
// keyboard on its row, as a screen reader then reads what changed; a step
// that takes a task out of the page leaves the keyboard on a row there.
TEST_F(MainWindow, UndoAndRedoHandTheKeyboardToTheTaskTheyChanged)
{
    auto view = makeView();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    sidebar::SidebarView* sidebar = view->sidebarView();
    ASSERT_TRUE(sidebar);
    // The id of the task whose visible row has the keyboard, or an empty text when the keyboard is
    // elsewhere. Going by the id holds when the row is rebuilt.
    const auto focusedRowTask = [] {
        auto* row = qobject_cast<rows::TaskRowView*>(QApplication::focusWidget());
        return row && row->isVisible() ? row->task().id : QString();
    };
    QWidget* inbox = sidebar->pageRow(SidebarPage::Inbox);
    QTest::mouseClick(inbox, Qt::LeftButton, {}, inbox->rect().center());
    // At least three rows, so that the page still has rows for the keyboard once one task is
    // completed.
    ASSERT_TRUE(processEventsUntil([&] { return state->selection().visibleTaskIds().size() >= 3 && !focusedRowTask().isEmpty(); }, 10000));
    QTest::keyClick(view.get(), Qt::Key_Down);
    QTest::keyClick(view.get(), Qt::Key_Down);
    // After two Downs the second row is the selected one. Its id is kept, because the list no
    // longer has it after the completion.
    const QString done = state->selection().visibleTaskIds()[1];
    ASSERT_TRUE(processEventsUntil([&] { return focusedRowTask() == done; }, 10000));
    state->menus().commandToggleComplete();
    // Completing takes the row away from under the keyboard, which has to come to another row of
    // the page and not be lost.
    ASSERT_TRUE(processEventsUntil([&] { return !state->selection().visibleTaskIds().contains(done) && !focusedRowTask().isEmpty(); }, 10000));

    // Elsewhere on the page, then the undo.
    state->selection().deselectTask();
    const QString elsewhere = state->selection().visibleTaskIds().last();
    ASSERT_NE(elsewhere, done);
    // Moves on within the page first. The completed task has no row there now, so the keyboard can
    // be found on it afterwards only if the undo brought it there.
    QTest::keyClick(view.get(), Qt::Key_Up);
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(processEventsUntil([&] { return focusedRowTask() == done; }, 10000))
        << "the task brought back, not " << focusedRowTask().toStdString();
    // Redo takes the task off the page again. Which row gets the keyboard is left open, as long as
    // it is a visible one.
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(processEventsUntil([&] { return !state->selection().visibleTaskIds().contains(done) && !focusedRowTask().isEmpty(); }, 10000))
        << "a row of the page, not " << focusedRowTask().toStdString();
}

// The Goals panel opened (Ctrl+0, "Open goals") while the keyboard stays
// where it was is announced as it comes.
TEST_F(MainWindow, TheGoalsPanelThatOpensIsAnnounced)
{
    auto view = makeView();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // Shows that the announcement was not made when the window opened, so the one found below
    // belongs to the panel.
    EXPECT_FALSE(design.announcements.contains("Goals panel"));
    state->sidebar().openGoals();
    EXPECT_TRUE(processEventsUntil([&] { return design.announcements.contains("Goals panel"); }, 10000))
        << design.announcements.join(" | ").toStdString();
    // Counted as well as looked for: a panel that announces itself again on a later layout would
    // be read out twice.
    EXPECT_EQ(design.announcements.count("Goals panel"), 1);
}

// The Inbox's sort card holds the keyboard while it shows; left with Escape,
// it hands it to the Inbox's list, on its current row.
TEST_F(MainWindow, TheSortCardLeftWithEscapeHandsTheKeyboardToTheInboxsRow)
{
    auto view = makeView();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QWidget* item = view->sidebarView()->pageRow(SidebarPage::Inbox);
    QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
    QAbstractButton* sort = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        // The button is found by its text among the visible ones, as a toolbar may hold buttons of
        // other pages that are not shown.
        for (QAbstractButton* button : view->toolbar()->findChildren<QAbstractButton*>())
            if (button->isVisible() && button->text() == "Sort one by one")
                sort = button;
        return sort != nullptr;
    }, 10000));
    QTest::mouseClick(sort, Qt::LeftButton, {}, sort->rect().center());
    suggestions::InboxSortCard* card = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        // Being there is not enough: the card has to be visible and have the focus, since the
        // Escape below is sent to whichever widget has it.
        card = view->findChild<suggestions::InboxSortCard*>();
        return card && card->isVisible() && card->hasFocus();
    }, 10000)) << "the card takes the keyboard";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(state->menus().inboxSort()) << "Escape ends the pass";
    // The row read as focused has to be a visible one inside the current page and the first of the
    // list. value(0) gives an empty id for an empty list where an index would run past its end.
    const auto readsARow = [&] {
        QWidget* focus = QApplication::focusWidget();
        QAccessibleInterface* node = focus ? focusedObject(focus) : nullptr;
        auto* row = node ? qobject_cast<rows::TaskRowView*>(node->object()) : nullptr;
        return row && view->router()->page()->isAncestorOf(row) && row->isVisible() && node->state().focused
            && state->selection().visibleTaskIds().value(0) == row->task().id;
    };
    // QTest's wait also deletes what was left to the loop, as the card is.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // The card's leaving and the row's focus are checked together, since a row read while the
        // card still shows could lose the keyboard again.
        QPointer<suggestions::InboxSortCard> gone = view->findChild<suggestions::InboxSortCard*>();
        return (!gone || !gone->isVisible()) && readsARow();
    }, 10000)) << "the keyboard is on "
               << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
}

// Puts the key handler on a small window of its own, with one text field in it and three tasks
// whose page order differs from the order of their ids. Pickers asked for are collected in a list.
// The main window is not built, so what a key does comes from the handler and the state.
class WindowKeysTest : public MainWindow {
protected:
    void SetUp() override
    {
        MainWindow::SetUp();
        insertTasks({"t-1", "t-2", "t-3"});
        // Gives the tasks different titles, so that the text copied later shows the order it was
        // put together in.
        state->db().dbWriter().write([](Database& db) {
            for (auto [id, title] : {std::pair{"t-1", "Write"}, {"t-2", "Call"}, {"t-3", "Plan"}})
                db.execute("UPDATE task SET title = ? WHERE id = ?", {QString::fromLatin1(title), QString::fromLatin1(id)});
        });
        // The page shows t-3, t-1, t-2. Keys that go by position have to follow this and not the
        // ids.
        state->selection().setVisibleTaskIds({"t-3", "t-1", "t-2"});
        // Each trigger is listened to by its own signal. The signal comes when the trigger is
        // raised and when it is lowered, so the lambda counts only those where it reads as raised.
        // The key is captured under a new name, as a structured binding may not be captured
        // directly before C++20.
        for (auto [signal, key] : {std::pair{&MenuCommands::triggerMovePickerChanged, 'm'},
                 std::pair{&MenuCommands::triggerSchedulePickerChanged, 's'},
                 std::pair{&MenuCommands::triggerDeadlinePickerChanged, 'd'},
                 std::pair{&MenuCommands::triggerWaitingPickerChanged, 'w'}})
            QObject::connect(&state->menus(), signal, [this, key = key] {
                if (raised(key))
                    pickers << QChar(key);
            });
        host.resize(400, 300);
        // The field belongs to the host window, which deletes it; the pointer here is just for
        // use.
        field = new QLineEdit(&host);
        host.show();
        keys = std::make_unique<WindowKeys>(*state);
        // The handler is told its window before it starts, for it passes on the keys of other
        // windows.
        keys->setHostWindow(&host);
        keys->start();
    }
    // Sends the key to the host itself unless a widget is named; cases about text fields name the
    // field, as a real key would go to the focused widget.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWidget* to = nullptr)
    {
        QTest::keyClick(to ? to : &host, Qt::Key(key), modifiers);
    }

    // The last branch stands for 'w' and takes any other letter as well; only the four letters
    // from the setup are passed in.
    bool raised(char key) const
    {
        switch (key) {
        case 'm': return state->menus().triggerMovePicker();
        case 's': return state->menus().triggerSchedulePicker();
        case 'd': return state->menus().triggerDeadlinePicker();
        default: return state->menus().triggerWaitingPicker();
        }
    }

    QWidget host;
    QLineEdit* field;
    // Declared after the window it watches and so destroyed before it.
    std::unique_ptr<WindowKeys> keys;
    QList<QChar> pickers;
};

TEST_F(WindowKeysTest, CtrlCCopiesTitlesInPageOrder)
{
    // Selected in the order of the ids, while the page order is t-3, t-1, t-2. The copied text has
    // to read Plan, Write, Call, one title to a line.
    state->selection().selectTask(QStringLiteral("t-1"));
    state->selection().toggleTaskInSelection(QStringLiteral("t-2"));
    state->selection().toggleTaskInSelection(QStringLiteral("t-3"));
    host.setFocus();
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Plan\nWrite\nCall");
    EXPECT_EQ(lastToast(), "Copied 3 task titles");

    // One task: silently its title.
    state->selection().selectTask(QStringLiteral("t-2"));
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Call");

    // In a text field the field copies.
    field->setText("typed");
    field->selectAll();
    field->setFocus();
    // Makes the field's focus count as the application's focus, which the handler needs to see
    // that a text field is in use and leave the key to it.
    QApplication::setActiveWindow(&host);
    press(Qt::Key_C, Qt::ControlModifier, field);
    EXPECT_EQ(QApplication::clipboard()->text(), "typed");
}

TEST_F(WindowKeysTest, ArrowsMoveTheSelection)
{
    host.setFocus();
    press(Qt::Key_Down);
    EXPECT_EQ(state->selection().selectedTaskId(), QStringLiteral("t-3")) << "Down with none selected takes the first row";
    press(Qt::Key_Down);
    EXPECT_EQ(state->selection().selectedTaskId(), QStringLiteral("t-1"));
    // Shift with Down extends the selection from t-1 by the next row, t-2, and keeps both.
    press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(state->selection().selectedTaskIds().size(), 2);
    // While a goal row has the keyboard the arrows are that row's, so the same Down leaves the
    // selected task as it is.
    state->sidebar().setGoalRowKeyFocused(true);
    state->selection().selectTask(QStringLiteral("t-1"));
    press(Qt::Key_Down);
    EXPECT_EQ(state->selection().selectedTaskId(), QStringLiteral("t-1")) << "a focused goal row keeps the arrows";
}

TEST_F(WindowKeysTest, PickerChords)
{
    host.setFocus();
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(pickers.isEmpty()) << "no task, no picker";

    // The assistant's mode is set for both chords that follow, because they treat it differently:
    // the schedule picker opens over it, the waiting picker needs the task's details.
    state->selection().selectTask(QStringLiteral("t-1"));
    state->sidebar().setPanelModeRaw(QStringLiteral("pemmo"));
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pickers, QList<QChar>{'s'});
    EXPECT_EQ(state->sidebar().panelModeRaw(), "pemmo") << "the schedule picker leaves the assistant";

    // The panel turns to the details at once, but the picker's request comes later, so the count
    // is still 1 here. Asked for at once, the request would go to a panel that is not there yet.
    press(Qt::Key_W, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(state->sidebar().panelModeRaw(), "detail");
    EXPECT_EQ(pickers.size(), 1) << "the waiting picker waits for the panel";
    ASSERT_TRUE(processEventsUntil([&] { return pickers.size() == 2; }, 10000));
    EXPECT_EQ(pickers.last(), 'w');

    // With the details already showing there is nothing to turn to first, and the move picker is
    // asked for within the key press.
    state->sidebar().setPanelModeRaw(QStringLiteral("detail"));
    press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pickers.last(), 'm');
}

// From the assistant the panel first turns to the task's details; what the
// chord asks for follows a beat later, neither at once nor twice as late.
TEST_F(WindowKeysTest, FromTheAssistantTheChordsRequestFollowsThePanelSwitchByABeat)
{
    // One chord, and the question whether its request has been raised. The two look at different
    // places: the picker list and the title trigger.
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool()> asked;
    };
    const std::vector<Case> cases{
        {"Ctrl+Alt+W, the waiting picker", Qt::Key_W, Qt::ControlModifier | Qt::AltModifier,
            [&] { return pickers.contains('w'); }},
        {"Ctrl+Return, the title", Qt::Key_Return, Qt::ControlModifier,
            [&] { return state->sidebar().triggerFocusDetailTitle(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lowers both triggers and empties the list before each case. A trigger still raised from
        // the case before would count as asked for right away.
        pickers.clear();
        state->menus().setTriggerWaitingPicker(false);
        state->sidebar().setTriggerFocusDetailTitle(false);
        state->selection().selectTask(QStringLiteral("t-1"));
        state->sidebar().setPanelModeRaw(QStringLiteral("pemmo"));
        host.setFocus();
        press(c.key, c.modifiers);
        EXPECT_EQ(state->sidebar().panelModeRaw(), "detail");
        // Watches for the request round about 150 ms and tells whether it had come by an early and
        // by a late moment. It has to be missing at the first and there at the second.
        const DelayWindow beat = happensAfterAbout(150, c.asked);
        EXPECT_FALSE(beat.byEarly) << "asked before the panel had turned";
        EXPECT_TRUE(beat.byLate) << "still not asked well after the panel turned";
    }
}

TEST_F(WindowKeysTest, CtrlArrowsStepTheDayOnlyWhileNoTextFieldHasFocus)
{
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Today));
    host.setFocus();
    // The first step sets the viewed day, and that day is the mark the rest of the case compares
    // with: any later step would move away from it.
    press(Qt::Key_Right, Qt::ControlModifier);
    ASSERT_TRUE(state->sidebar().viewedDay().has_value());
    const QDateTime tomorrow = *state->sidebar().viewedDay();
    field->setText("word word");
    field->setFocus();
    QApplication::setActiveWindow(&host);
    // Puts the caret behind the last of the 9 characters, so that a move by a word to the left can
    // be seen as a smaller position.
    field->setCursorPosition(9);
    press(Qt::Key_Left, Qt::ControlModifier, field);
    EXPECT_EQ(state->sidebar().viewedDay(), tomorrow) << "the field moved its caret instead";
    EXPECT_LT(field->cursorPosition(), 9);

    // Nor from a field with nothing in it yet, or only what an input method
    // is still composing: the chord stays the field's.
    auto* typedInto = new QWidget(&host);
    // A plain widget that accepts an input method without being a text field, to show that
    // composing by itself is enough to keep the chord away from the day.
    typedInto->setAttribute(Qt::WA_InputMethodEnabled);
    typedInto->setFocusPolicy(Qt::StrongFocus);
    typedInto->show();
    struct Case {
        const char* name;
        QWidget* widget;
        QString composing;
    };
    const std::vector<Case> cases{
        {"an empty field", field, {}},
        {"an empty field while an input method composes", field, QStringLiteral("ni")},
        {"a widget an input method composes in", typedInto, QStringLiteral("ni")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->clear();
        c.widget->setFocus();
        QApplication::setActiveWindow(&host);
        ASSERT_TRUE(c.widget->hasFocus());
        // The event carries text that is being composed and not yet entered, so the field's own
        // text stays empty while it is in use.
        if (!c.composing.isEmpty()) {
            QInputMethodEvent composing(c.composing, {});
            QApplication::sendEvent(c.widget, &composing);
        }
        // One step left and two right would leave the day one further on if the handler took them.
        // An equal number each way would cancel out and hide the mistake.
        press(Qt::Key_Left, Qt::ControlModifier, c.widget);
        press(Qt::Key_Right, Qt::ControlModifier, c.widget);
        press(Qt::Key_Right, Qt::ControlModifier, c.widget);
        EXPECT_EQ(state->sidebar().viewedDay(), tomorrow) << "the day stepped from a focused field";
        // An event without any text ends the composing, so it does not reach into the next case.
        QInputMethodEvent done;
        QApplication::sendEvent(c.widget, &done);
    }

    // Elsewhere than the day pages nothing happens.
    host.setFocus();
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Inbox));
    // Asked directly, because the return value matters here: false passes the key on to whichever
    // widget wants it.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_FALSE(keys->handleKey(&right, &host));
}

TEST_F(WindowKeysTest, EscapeTakesOneStepAtATime)
{
    // Several things that Escape can close are opened together. Each press may take one of them,
    // in the order command bar, armed focus goal, selection.
    state->menus().setCommandBarOpen(true);
    state->drops().setFocusGoalArm(FocusGoalArm{QStringLiteral("g-1"), QStringLiteral("2026-03-10")});
    state->selection().selectTask(QStringLiteral("t-1"));
    state->selection().toggleTaskInSelection(QStringLiteral("t-2"));
    host.setFocus();
    press(Qt::Key_Escape);
    EXPECT_FALSE(state->menus().isCommandBarOpen());
    EXPECT_TRUE(state->drops().focusGoalArm()) << "one step: the command bar alone";
    EXPECT_EQ(state->selection().selectedTaskIds().size(), 2);
    press(Qt::Key_Escape);
    EXPECT_FALSE(state->drops().focusGoalArm()) << "then the armed focus goal";
    EXPECT_EQ(state->selection().selectedTaskIds().size(), 2) << "and nothing more";
    // The third press reaches the selection. How far it shrinks is left open; it has to be fewer
    // than the two tasks.
    press(Qt::Key_Escape);
    EXPECT_LT(state->selection().selectedTaskIds().size(), 2);

    // The assistant steps back: from a conversation to the selected task's
    // thread, the task kept; from there to the planning thread, the task
    // let go.
    state->selection().selectTask(QStringLiteral("t-1"));
    AISessionManager& sessions = state->aiSessionManager();
    // Starts a conversation while t-1 is selected, so that there is a task's thread to step back
    // to.
    sessions.createConversationSession();
    ASSERT_TRUE(sessions.currentSession() && sessions.currentSession()->type == AISession::SessionType::conversation);
    press(Qt::Key_Escape);
    ASSERT_TRUE(sessions.currentSession());
    EXPECT_EQ(sessions.currentSession()->type, AISession::SessionType::task);
    EXPECT_EQ(state->selection().selectedTaskId(), QStringLiteral("t-1")) << "the task's thread keeps its task";
    press(Qt::Key_Escape);
    ASSERT_TRUE(sessions.currentSession());
    EXPECT_EQ(sessions.currentSession()->type, AISession::SessionType::ritual);
    EXPECT_FALSE(state->selection().selectedTaskId()) << "the planning thread has no task";

    // The last three each stand alone: a selected task, the assistant's panel, the goals panel.
    // One press is enough for each once nothing else is in front of it.
    state->selection().selectTask(QStringLiteral("t-1"));
    press(Qt::Key_Escape);
    EXPECT_FALSE(state->selection().selectedTaskId());
    state->sidebar().setPemmoOpen(true);
    press(Qt::Key_Escape);
    EXPECT_FALSE(state->sidebar().isPemmoOpen());
    state->sidebar().setGoalsOpen(true);
    press(Qt::Key_Escape);
    EXPECT_FALSE(state->sidebar().isGoalsOpen());

    // Ctrl+Backspace is swallowed with the command bar open and deletes nothing.
    state->selection().selectTask(QStringLiteral("t-3"));
    state->menus().setCommandBarOpen(true);
    // The key counts as handled, so no widget gets it, and yet the task stays: the database is
    // asked for a row of t-3 with a trash date and has to count 0. The −1 would tell that the
    // query gave no value.
    QKeyEvent remove(QEvent::KeyPress, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_TRUE(keys->handleKey(&remove, &host));
    const int trashed = state->db().dbWriter().read([](Database& db) {
        return db.fetchValue<int>("SELECT count(*) FROM task WHERE id = 't-3' AND trashed_at IS NOT NULL").value_or(-1);
    });
    EXPECT_EQ(trashed, 0);
}

TEST_F(WindowKeysTest, AnotherWindowsKeysPassOn)
{
    QWidget other;
    other.show();
    state->selection().selectTask(QStringLiteral("t-1"));
    QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    // The same handler is given keys aimed at another window. It has to pass on both a chord and a
    // plain arrow, although a task is selected and it would act on them in its own window.
    EXPECT_FALSE(keys->handleKey(&undo, &other));
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    EXPECT_FALSE(keys->handleKey(&down, &other));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    // In its own window, with one task selected, Ctrl+Return is taken and asks for the title. The
    // panel already shows the details, so the request is there without a delay.
    EXPECT_TRUE(keys->handleKey(&enter, &host));
    EXPECT_TRUE(state->sidebar().triggerFocusDetailTitle());
    state->selection().toggleTaskInSelection(QStringLiteral("t-2"));
    EXPECT_FALSE(keys->handleKey(&enter, &host)) << "two selected: Ctrl+Return passes on";
}

// At the window's usual width with the assistant open, a later day's first
// page fits its column: the date gives way to the day arrows (none of its
// ink lies under or past the previous arrow), and the arrows, the pill and
// the indicators are not pushed under the panel.
TEST_F(MainWindow, ALaterDaysDateOnItsFirstPageLeavesTheArrowsClear)
{
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Today));
    state->sidebar().setPemmoOpen(true);
    auto view = makeView(1280);
    const QColor ink = design.context.color(design.context.palette().textPrimary);
    // Goes from the header up two parents to the page's hero, which has the indicators; it relies
    // on the header being nested exactly that deep.
    const auto hero = [](QWidget* header) { return qobject_cast<daypage::DayFirstPageHero*>(header->parentWidget()->parentWidget()); };
    // Tomorrow, with its eyebrow and pill, and the longest date of the year.
    for (const int offset : {1, 204}) {
        // Counted from the fixture's 10 March: 1 is the next day, and 204 leads to Wednesday, 30
        // September.
        const QDateTime day = *state->calendar().startOfDayAfter(state->todayVM().todayAnchor(), offset);
        state->sidebar().setViewedDay(day);
        daypage::DayHeaderView* header = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            // The page is recognised by its title for the wanted day, as the page of the day
            // before may still be visible while the new one is being built.
            for (auto* page : view->findChildren<daypage::DayPlanPage*>())
                if (page->isVisible() && page->hero()
                    && page->hero()->header()->titleText() == DayNavigation::editorialTitle(day, state->calendar()))
                    header = page->hero()->header();
            return header != nullptr;
        }));
        SCOPED_TRACE(header->titleText().toStdString());
        // A layout that changes a widget's size may ask its parent for another one. Four rounds
        // carry the requests up through the nested layouts before anything is measured.
        for (int level = 0; level < 4; ++level)
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QWidget* title = header->titleElement();
        QWidget* line = title->parentWidget();
        const QImage shot = line->grab().toImage();
        const QRect arrow = header->previousButton()->geometry();
        // Goes through the columns from left to right and remembers the last one with a pixel
        // close to the text's colour; the inner loop stops at the first such pixel of a column. It
        // stays −1 if nothing is drawn.
        int inkRight = -1;
        for (int x = 0; x < shot.width(); ++x)
            for (int y = 0; y < shot.height() && inkRight < x; ++y)
                if (distance(shot.pixelColor(x, y), ink) <= 24)
                    inkRight = x;
        // Without this a date that was not drawn at all would pass the next check, since −1 lies
        // left of any arrow.
        ASSERT_GE(inkRight, title->geometry().left()) << "the date is drawn";
        EXPECT_LT(inkRight, arrow.left()) << "the date's ink ends at " << inkRight << ", the arrow starts at " << arrow.left();
        // The arrows, the pill and the indicators stay in the page's column,
        // out from under the panel.
        QWidget* column = view->findChild<QWidget*>(QStringLiteral("pageColumn"));
        ASSERT_TRUE(column);
        // The pill for going back to today may be absent, so it is added only where there is one.
        QList<QWidget*> controls{header->previousButton(), header->nextButton(), hero(header)->indicators()};
        if (header->todayPill())
            controls << header->todayPill();
        // The right edge of each control is mapped into the page's column and may not lie past the
        // column's width, where the assistant's panel begins.
        for (QWidget* control : controls)
            EXPECT_LE(control->mapTo(column, QPoint(control->width(), 0)).x(), column->width())
                << control->metaObject()->className();
    }
}

}  // namespace
}  // namespace wendril::test
