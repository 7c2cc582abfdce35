/*
 * Draws the main window and the sign-in screen in a light and a dark scheme, saves pictures of
 * them and compares chosen pixels with the palette's colours. The scheme comes in as the test
 * parameter and goes both into the design context and into the picture's file name. A case first
 * skips itself where no picture can be taken, then stores the page to open, shows the view, waits
 * for it to be exposed and to settle, and grabs last. A grab of the view holds that widget's own
 * drawing; cases with a menu, a popover or a drag grab the whole screen, as those are windows of
 * their own. Colours are compared with a tolerance, since blending and smoothed edges shift the
 * channels a little.
 */
#include "window/LoginView.h"
#include "window/MainView.h"

#include "app/design/DesignFakes.h"
#include "app/state/AppStateFixture.h"
#include "daypage/DayHeaderView.h"
#include "design/Popover.h"
#include "design/Surfaces.h"
#include "detail/BatchActionsPanel.h"
#include "detail/DetailPanelView.h"
#include "lists/InboxView.h"
#include "lists/LazyTaskList.h"
#include "rows/TaskRowView.h"
#include "sidebar/PemmoSparkleButton.h"
#include "sidebar/SidebarRows.h"
#include "sidebar/SidebarView.h"
#include "sidebar/ToolbarView.h"
#include "state/AuthManager.h"
#include "state/DayChange.h"
#include "state/InboxSortSession.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/SessionStatus.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "viewlogic/SidebarPage.h"
#include "window/MainContentRouter.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QDrag>
#include <QKeyEvent>

namespace wendril::test {
namespace {

// The main window and the sign-in screen on a real X server, light and
// dark (the run sets WENDRIL_SCREENSHOT_DIR); the pictures stay in the build
// folder for a person to look at, and a few pixels are checked here.
class MainWindowScreenshots : public AppStateFixture, public ::testing::WithParamInterface<design::ColorScheme> {
protected:
    // Read from the environment at each call. An unset variable gives an empty text, on which the
    // cases skip, so an ordinary run passes without a display or a folder.
    QString shotFolder() const { return qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR"); }
    bool dark() const { return GetParam() == design::ColorScheme::Dark; }
    // Ends the picture's file name, so that the light and the dark run of one case leave two
    // files, such as sign-in-light.png and sign-in-dark.png, and the second run does not overwrite
    // the first.
    QString suffix() const { return dark() ? QStringLiteral("dark") : QStringLiteral("light"); }
};

// Compares red, green and blue one by one and leaves alpha out. The tolerance is inclusive and
// applies to each channel by itself: with 10, a red of 100 matches 110 but not 111. EXPECT_PRED3
// calls it through a pointer, which carries no default argument, so the tolerance is spelled out
// there.
bool near(const QColor& a, const QColor& b, int tolerance = 10)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// A colour at `alpha` over another, as the painter blends it.
QColor over(QColor top, double alpha, const QColor& bottom)
{
    // One pixel is blended by QPainter itself, so the expected value is rounded the way painted
    // widgets are. The format has no alpha channel, which makes the result opaque.
    QImage blend(1, 1, QImage::Format_RGB32);
    blend.fill(bottom);
    // This replaces the alpha the colour came with and does not scale it, so a caller with a
    // translucent colour has to pass that colour's own alpha. At 0.12 a channel of 200 over 40
    // becomes 40 + 0.12 × 160, about 59.
    top.setAlphaF(float(alpha));
    // The painter is a temporary: it ends with this statement, so the drawing is finished before
    // the pixel is read.
    QPainter(&blend).fillRect(0, 0, 1, 1, top);
    return blend.pixelColor(0, 0);
}

// Samples three layers in one grab: the selected sidebar row, the line at the sidebar's edge and
// the page's own background. The stored selection has to be in the preferences before the view is
// shown, because showing is when it is restored.
TEST_P(MainWindowScreenshots, MainWindow)
{
    // Unset folder or offscreen platform: the case reports itself as skipped, not failed, and
    // builds no window.
    if (shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    design::test::Design design(true, GetParam());
    preferences.setValue(QStringLiteral("sidebar.selection"), QStringLiteral("folder:f-work"));
    MainView view(*state, design.context);
    view.resize(1280, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Being exposed says that the window is on the screen, not that its first layout and fades are
    // over; the further wait lets those finish before the pixels count.
    QTest::qWait(200);
    const QImage shot = view.grab().toImage();
    QDir().mkpath(shotFolder());
    ASSERT_TRUE(shot.save(shotFolder() + QStringLiteral("/main-window-%1.png").arg(suffix())));

    const auto& palette = design.context.palette();
    const QColor panel = design.context.color(palette.bgPrimary);
    auto* row = view.sidebarView()->pillarRow(QStringLiteral("f-work"));
    ASSERT_TRUE(row);
    // The selected pillar: the accent wash over the sidebar.
    const QPoint inRow = row->mapTo(&view, QPoint(row->width() - 12, row->height() / 2));
    // The sample lies 12 in from the row's trailing edge at half its height. The expected colour
    // is computed, not taken from the palette: the accent at 12 per cent over the sidebar's fill.
    EXPECT_PRED3(near, shot.pixelColor(inRow), over(design.context.color(palette.accentPrimary), 0.12, panel), 8)
        << shot.pixelColor(inRow).name().toStdString();
    // The line along the sidebar's edge.
    const QPoint onLine(view.sidebarView()->geometry().right(), 400);
    // The border colour may itself be translucent, so its own alpha goes into the blend.
    // QRect::right() is the last column inside the sidebar, which is where the line is drawn.
    const QColor line = design.context.color(palette.borderSubtle);
    EXPECT_PRED3(near, shot.pixelColor(onLine), over(line, line.alphaF(), panel), 3)
        << shot.pixelColor(onLine).name().toStdString();
    // The page column's own background beside it.
    EXPECT_PRED3(near, shot.pixelColor(QPoint(700, 600)), design.context.color(palette.bgSecondary), 4)
        << shot.pixelColor(QPoint(700, 600)).name().toStdString();
}

// The New List popover with the pointer on the first option's symbol (its
// wash, bgElevated at half strength, on the card's bgSecondary); and the
// Trash page's title with its subtitle.
TEST_P(MainWindowScreenshots, TheNewListPopoverAndASubtitle)
{
    if (shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    design::test::Design design(true, GetParam());
    preferences.setValue(QStringLiteral("sidebar.selection"), QStringLiteral("trash"));
    MainView view(*state, design.context);
    view.resize(1100, 760);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(200);
    QDir().mkpath(shotFolder());
    // Only the top 120 rows are saved, the strip with the title and its subtitle, and before the
    // click below opens the popover.
    ASSERT_TRUE(view.grab(QRect(0, 0, view.width(), 120)).save(shotFolder() + QStringLiteral("/trash-title-%1.png").arg(suffix())));
    QTest::mouseClick(view.sidebarView()->newListButton(), Qt::LeftButton);
    QWidget* popover = view.sidebarView()->newListPopover();
    ASSERT_TRUE(popover);
    ASSERT_TRUE(processEventsUntil([&] { return popover->isVisible(); }));
    auto* option = popover->findChild<QAbstractButton*>(QStringLiteral("newPillar"));
    ASSERT_TRUE(option);
    const QPoint symbol(26, 24);
    // The pointer is moved and a matching move event is sent straight to the option, both for the
    // point (26, 24) in its own coordinates, so the option hears of the pointer without waiting
    // for the server to report it.
    QCursor::setPos(option->mapToGlobal(symbol));
    QMouseEvent move(QEvent::MouseMove, symbol, option->mapToGlobal(symbol), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(option, &move);
    QTest::qWait(300);
    ASSERT_TRUE(popover->grab().save(shotFolder() + QStringLiteral("/new-list-popover-%1.png").arg(suffix())));
    // Takes the pointer off the option again, so that no hover is left over for whatever is drawn
    // next on the same display.
    QCursor::setPos(QPoint(5000, 5000));
}

// The Inbox with the task panel open (its title whole in the narrower page
// column) and a row's menu in the page's scheme, grabbed from the screen.
TEST_P(MainWindowScreenshots, InboxWithThePanelAndATasksMenu)
{
    if (shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    design::test::Design design(true, GetParam());
    preferences.setValue(QStringLiteral("sidebar.selection"), QStringLiteral("inbox"));
    MainView view(*state, design.context);
    view.resize(1100, 760);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    lists::InboxView* inbox = nullptr;
    // The page and its rows are built on later turns of the loop. The wait ends once t-i2 has a
    // widget, since the menu further down is opened on that row, while t-i1 is the one selected
    // for the panel.
    ASSERT_TRUE(processEventsUntil([&] {
        inbox = qobject_cast<lists::InboxView*>(view.router()->page());
        return inbox && inbox->list()->widgetFor(QStringLiteral("t-i2"));
    }));
    state->selection().selectTask(QStringLiteral("t-i1"));
    ASSERT_TRUE(processEventsUntil([&] { return view.findChild<::wendril::detail::DetailPanelView*>() != nullptr; }));
    // The title is measured after the panel's column has come to rest; while it is still opening,
    // the page column is wider than it will be and a truncated title could go unnoticed.
    design::test::spin(400);
    EXPECT_EQ(view.toolbar()->titleLabel()->text(), "Inbox");
    EXPECT_FALSE(view.toolbar()->titleLabel()->isTruncated()) << "the title keeps its width beside the panel";
    ASSERT_TRUE(view.grab().toImage().save(shotFolder() + QStringLiteral("/inbox-with-panel-%1.png").arg(suffix())));

    auto* row = qobject_cast<rows::TaskRowView*>(inbox->list()->widgetFor(QStringLiteral("t-i2")));
    ASSERT_TRUE(row);
    const QPoint point(row->width() / 2, row->height() / 2);
    // The event is sent directly to the row and the menu is read on the next line, so the row has
    // to open it without a nested loop: a blocking menu would hold sendEvent until it was closed.
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, row->mapToGlobal(point));
    QApplication::sendEvent(row, &event);
    QMenu* menu = row->openMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    design::test::spin(200);
    // Window 0 is the whole screen. The menu is a window of its own and would be missing from a
    // grab of the view; its geometry is in screen coordinates, which therefore serve as picture
    // coordinates.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_TRUE(screen.save(shotFolder() + QStringLiteral("/task-menu-%1.png").arg(suffix())));
    const QPoint inMenu = menu->geometry().topLeft() + QPoint(4, menu->height() / 2);
    // The menu takes the scheme's elevated fill; the style lightens a
    // menu's fill a little, so its lightness is compared, not its channels.
    EXPECT_NEAR(screen.pixelColor(inMenu).lightness(),
        design.context.color(design.context.palette().bgElevated).lightness(), 24)
        << screen.pixelColor(inMenu).name().toStdString();
    menu->close();
}

// The screens the faults were met on, read from the screen: the
// sparkle's dot on Today and the Planner, the day title's month calendar,
// the batch panel's Schedule… with the window at the screen's foot, and the
// Inbox sort after an undo.
TEST_P(MainWindowScreenshots, TheSparkleTheMonthCalendarTheBatchScheduleAndTheSortAfterAnUndo)
{
    if (shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    design::test::Design design(true, GetParam());
    preferences.setValue(QStringLiteral("sidebar.selection"), QStringLiteral("today"));
    // Both are set before the view is built: with the assistant on the sparkle is there, and a day
    // that has turned gives it the dot in the primary accent that is looked for below.
    state->session().setPemmoEnabled(true);
    state->dayChange().setDayStale(true);
    MainView view(*state, design.context);
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // The window asks for no more than the screen offers, so what is sampled lies inside the
    // screen grab: on a screen 1024 wide it becomes 1024 wide, not 1280.
    view.setGeometry(room.left(), room.top(), std::min(1280, room.width()), std::min(800, room.height()));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QDir().mkpath(shotFolder());
    // Lets motion end, grabs the screen, saves it and hands the picture back for sampling. The
    // save is checked with EXPECT because an ASSERT returns without a value, which a function
    // returning an image cannot do.
    const auto shoot = [&](const QString& name) {
        design::test::spin(300);
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        EXPECT_TRUE(screen.save(shotFolder() + QStringLiteral("/%1-%2.png").arg(name, suffix())));
        return screen;
    };
    const QColor accent = design.context.color(design.context.palette().accentPrimary);
    for (const auto& [page, name] : {std::pair{SidebarPage::Today, QStringLiteral("today-sparkle")},
             std::pair{SidebarPage::Planner, QStringLiteral("planner-sparkle")}}) {
        SCOPED_TRACE(name.toStdString());
        state->sidebar().selectSidebarItem(SidebarSelection(page));
        sidebar::PemmoSparkleButton* sparkle = nullptr;
        // More than one sparkle may exist while pages change, so the one taken must be visible and
        // have a visible badge. The pointer starts out null for each page, so the button of the
        // page before cannot be mistaken for this one's.
        ASSERT_TRUE(processEventsUntil([&] {
            for (auto* candidate : view.findChildren<sidebar::PemmoSparkleButton*>())
                if (candidate->isVisible() && candidate->badge() && candidate->badge()->isVisible())
                    sparkle = candidate;
            return sparkle != nullptr;
        }));
        const QImage screen = shoot(name);
        // The dot's top-trailing quarter, past the button's corner, shows.
        QWidget* badge = sparkle->badge();
        // Two in from the badge's right edge and one below its top: near the edge of a round dot,
        // where its colour mixes with what lies behind. Hence the wide tolerance of 60 a channel.
        const QPoint corner = badge->mapToGlobal(QPoint(badge->width() - 2, 1));
        EXPECT_PRED3(near, screen.pixelColor(corner), accent, 60) << screen.pixelColor(corner).name().toStdString();
    }

    // The day title's month calendar.
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Today));
    daypage::DayHeaderView* header = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        for (auto* candidate : view.findChildren<daypage::DayHeaderView*>())
            if (candidate->isVisible() && candidate->titleElement())
                header = candidate;
        return header != nullptr;
    }));
    QTest::mouseClick(header->titleElement(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return header->isCalendarOpen(); }));
    shoot(QStringLiteral("month-calendar"));
    // Hidden before going on, so that the popover neither covers the window in the next pictures
    // nor takes the clicks that follow.
    header->calendarPopover()->hide();

    // Two tasks selected, the window at the screen's foot, Schedule….
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Inbox));
    lists::InboxView* inbox = nullptr;
    // The groups fill on later turns of the loop; the indexes 0 and 1 used below exist once this
    // wait has ended.
    ASSERT_TRUE(processEventsUntil([&] {
        inbox = qobject_cast<lists::InboxView*>(view.router()->page());
        return inbox && inbox->groups().toTriage.size() >= 3;
    }));
    state->selection().selectTask(inbox->groups().toTriage[0].id);
    state->selection().toggleTaskInSelection(inbox->groups().toTriage[1].id);
    // QRect::bottom() is the last row inside, so one is added to reach the edge. With an available
    // area from 0 to 1079 the window starts at 1080 − 640 = 440 and ends exactly on row 1079,
    // which leaves no room below it for the popover.
    view.setGeometry(room.left(), room.bottom() + 1 - std::min(640, room.height()), std::min(1100, room.width()),
        std::min(640, room.height()));
    ::wendril::detail::BatchActionsPanel* batch = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        batch = view.findChild<::wendril::detail::BatchActionsPanel*>();
        return batch && batch->isVisible() && batch->button(QStringLiteral("Schedule..."));
    }));
    design::test::spin(300);
    QTest::mouseClick(batch->button(QStringLiteral("Schedule...")), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return batch->popover() && batch->popover()->isVisible(); }));
    shoot(QStringLiteral("batch-schedule-at-the-foot"));
    // cardRect() is in the popover's own coordinates; moved by the popover's position it can be
    // compared with the available screen area. The card has to lie in it whole, although the
    // window touches the foot.
    const QRect card = batch->popover()->cardRect().translated(batch->popover()->pos());
    EXPECT_TRUE(room.contains(card));
    batch->popover()->hide();

    // The Inbox sort: Someday, Today, then Ctrl+Z.
    state->selection().clearSelection();
    state->menus().commandSortInbox();
    ASSERT_TRUE(processEventsUntil([&] { return state->menus().inboxSort() && inbox->sortCard(); }));
    // Each action is followed by a wait for another current task, because the next action applies
    // to whichever task is current then. No current task reads as an empty id, which also differs
    // from the one before and ends the wait.
    for (const InboxSortQueue::Action action : {InboxSortQueue::Action::Someday, InboxSortQueue::Action::Today}) {
        const QString before = state->menus().inboxSort()->currentTask().value_or(WendrilTask()).id;
        state->menus().inboxSort()->perform(action);
        ASSERT_TRUE(processEventsUntil([&] {
            return state->menus().inboxSort() && state->menus().inboxSort()->currentTask().value_or(WendrilTask()).id != before;
        }));
    }
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    design::test::spin(500);
    shoot(QStringLiteral("inbox-sort-after-undo"));
}

// The Planner at the window's least size, with the goals panel beside it
// and without, read from the screen.
TEST_P(MainWindowScreenshots, ThePlannerAtTheLeastSizeWithAndWithoutTheGoals)
{
    if (shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    design::test::Design design(true, GetParam());
    design::SurfaceScheme surfaces(design.context);
    preferences.setValue(QStringLiteral("sidebar.selection"), QStringLiteral("planner"));
    MainView view(*state, design.context);
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    view.setGeometry(room.left(), room.top(), 960, 500);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QDir().mkpath(shotFolder());
    const auto shoot = [&](const QString& name) {
        design::test::spin(400);
        // The screen is cropped to the window's geometry, so the picture holds the window as it is
        // shown together with whatever lies over it. No pixel is checked in this case; the
        // pictures only have to save.
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(view.geometry());
        EXPECT_TRUE(screen.save(shotFolder() + QStringLiteral("/%1-%2.png").arg(name, suffix())));
        return screen;
    };
    shoot(QStringLiteral("planner-least-size"));
    state->sidebar().openGoals();
    ASSERT_TRUE(processEventsUntil([&] { return state->sidebar().isGoalsVisible(); }));
    shoot(QStringLiteral("planner-least-size-goals"));
    // The goals panel is left open while the page changes, so the third picture shows the Inbox
    // beside it at the same least size.
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Inbox));
    shoot(QStringLiteral("inbox-least-size-goals"));
}

// A task dragged out of the Inbox, read from the screen while the drag
// runs, on a display without a compositing manager.
TEST_P(MainWindowScreenshots, ADraggedTasksPreviewLiesOnTheWindowBehindIt)
{
    // This case asks for the xcb platform by name, where the others merely rule out the offscreen
    // one, since it reads how the server shows the drag's own window.
    if (shotFolder().isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    design::test::Design design(true, GetParam());
    preferences.setValue(QStringLiteral("sidebar.selection"), QStringLiteral("inbox"));
    MainView view(*state, design.context);
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    view.setGeometry(room.left(), room.top(), 1100, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    lists::InboxView* inbox = nullptr;
    rows::TaskRowView* row = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        inbox = qobject_cast<lists::InboxView*>(view.router()->page());
        row = inbox ? qobject_cast<rows::TaskRowView*>(inbox->list()->widgetFor(QStringLiteral("t-i2"))) : nullptr;
        return row && row->isVisible();
    }));
    design::test::spin(300);
    // Kept as the reference for the pixels just outside the preview, which the drag must leave as
    // they were.
    const QImage before = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    QImage during;
    QRect preview;
    QPoint hotSpot;
    // The row hands its drag to this hook, which has to run it. exec() stays in a loop of its own
    // until the drag ends, so the grab and the Escape that cancels the drag are put on a timer
    // beforehand. The preview's place is the pointer less the hot spot, in device-independent
    // size: a pixmap 600 wide at a ratio of 2 covers 300.
    row->runDrag = [&](QDrag& drag) {
        const QSize size = drag.pixmap().deviceIndependentSize().toSize();
        preview = QRect(QCursor::pos() - drag.hotSpot(), size);
        hotSpot = preview.topLeft() + drag.hotSpot();
        QTimer::singleShot(400, [&] {
            during = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&view, &escape);
        });
        drag.exec(Qt::MoveAction);
    };
    const QPoint from(row->width() / 3, row->height() / 2);
    // The pointer is first put where the drag will begin, since the hook reads QCursor::pos(). The
    // press and the move that follow are 24 apart, more than Qt's default start distance of 10, so
    // the row takes them for a drag and not a click.
    QCursor::setPos(row->mapToGlobal(from + QPoint(24, 0)));
    design::test::spin(50);
    QTest::mousePress(row, Qt::LeftButton, {}, from);
    QTest::mouseMove(row, from + QPoint(24, 0));
    ASSERT_TRUE(processEventsUntil([&] { return !during.isNull(); }, 3000)) << "the drag ran";
    ASSERT_FALSE(preview.isEmpty());
    EXPECT_TRUE(during.copy(preview.adjusted(-40, -40, 40, 40))
                    .save(shotFolder() + QStringLiteral("/drag-preview-%1.png").arg(suffix())));
    // Xvfb blends no windows: the picture is the plate, whole to its corners,
    // in the scheme's tertiary fill (no square of another colour round it),
    // and just past it the window shows.
    const QColor plate = design.context.color(design.context.palette().bgTertiary);
    // QRect's corners are the outermost pixels inside it, so they belong to the plate; a rounded
    // or shadowed corner would show here. The fifth point, 6 to the left of the pointer, samples
    // the plate's inside.
    for (const QPoint corner : {preview.topLeft(), preview.topRight(), preview.bottomLeft(), preview.bottomRight(),
             hotSpot - QPoint(6, 0)}) {
        const QColor seen = during.pixelColor(corner);
        EXPECT_PRED3(near, seen, plate, 24) << corner.x() << "," << corner.y() << " " << seen.name().toStdString();
    }
    // Three past the corner both ways, compared with the picture taken before the drag and not
    // with a palette colour, as any part of the window may lie there.
    for (const QPoint outside : {preview.topLeft() - QPoint(3, 3), preview.bottomRight() + QPoint(3, 3)}) {
        const QColor seen = during.pixelColor(outside);
        EXPECT_PRED3(near, seen, before.pixelColor(outside), 24)
            << outside.x() << "," << outside.y() << " " << seen.name().toStdString();
    }
}

// Needs no signed-in window: the view is built straight on an AuthManager with a database file
// name of its own in the fixture's folder. The address is filled in before the grab, so the button
// is sampled as it looks with an address entered.
TEST_P(MainWindowScreenshots, SignIn)
{
    if (shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    design::test::Design design(true, GetParam());
    AuthManager auth(api, preferences, clock, AuthManager::Options{folder.filePath("other.sqlite3"), false, {}});
    LoginView view(auth, design.context);
    view.resize(1280, 800);
    view.show();
    view.emailField()->setText(QStringLiteral("ann@example.com"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(100);
    const QImage shot = view.grab().toImage();
    ASSERT_TRUE(shot.save(shotFolder() + QStringLiteral("/sign-in-%1.png").arg(suffix())));
    // The accent button.
    QPushButton* send = view.sendButton();
    // Eight in from the button's leading edge at half its height, mapped to the view because the
    // grab covers the whole view.
    const QPoint inButton = send->mapTo(&view, QPoint(8, send->height() / 2));
    EXPECT_PRED3(near, shot.pixelColor(inButton), design.context.color(design.context.palette().accentPrimary), 12)
        << shot.pixelColor(inButton).name().toStdString();
    EXPECT_PRED3(near, shot.pixelColor(QPoint(20, 20)), design.context.color(design.context.palette().bgSecondary), 4);
}

// The last argument names the two runs, giving for example
// Appearances/MainWindowScreenshots.SignIn/Dark. Without it they would be numbered. The names have
// to differ and may hold letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Appearances, MainWindowScreenshots,
    ::testing::Values(design::ColorScheme::Light, design::ColorScheme::Dark),
    [](const auto& info) { return info.param == design::ColorScheme::Dark ? std::string("Dark") : std::string("Light"); });

}  // namespace
}  // namespace wendril::test
