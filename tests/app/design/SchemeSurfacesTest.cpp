// Every menu, drop-down list, calendar and question the window opens, opened
// as a person opens them, in the scheme's colours, light and dark.

#include "shell/WendrilMainApp.h"
#include "app/design/ScreenshotPixels.h"

#include "api/KeychainHelper.h"
#include "design/DesignContext.h"
#include "design/Surfaces.h"
#include "chat/InputArea.h"
#include "chat/PemmoPanelView.h"
#include "detail/DetailPanelView.h"
#include "detail/DetailPropertiesSection.h"
#include "detail/DetailTitleRow.h"
#include "detail/DetailNotesSection.h"
#include "chrome/ToastViews.h"
#include "design/Controls.h"
#include "state/Reviews.h"
#include "editor/NotesNSTextView.h"
#include "goalviews/WeeklyReviewSheet.h"
#include "goalviews/GoalRowView.h"
#include "pickers/PickerFrame.h"
#include "pickers/RepeatEditorControls.h"
#include "pickers/RepeatPickerView.h"
#include "pickers/SharedCalendarView.h"
#include "platform/MemoryKeychain.h"
#include "platform/MemoryPreferenceStore.h"
#include "rows/TaskRowView.h"
#include "settings/AccountSettingsSection.h"
#include "settings/SettingsView.h"
#include "sidebar/PemmoSparkleButton.h"
#include "sidebar/SidebarRows.h"
#include "sidebar/SidebarView.h"
#include "state/AppState.h"
#include "database/DatabaseManager.h"
#include "sql/Database.h"
#include "stores/TodayViewModel.h"
#include "state/SelectionState.h"
#include "state/SessionStatus.h"
#include "state/SidebarState.h"
#include "support/FakeBackend.h"
#include "support/SyncFixtures.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "app/design/ScreenshotPixels.h"
#include "app/design/DesignFakes.h"
#include "window/MainView.h"
#include "window/PanelCard.h"

#include "design/Popover.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimeZone>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cmath>

namespace wendril::test {
namespace {

// The colour most of the picture is painted with: a surface's fill.
QColor fillOf(const QImage& image)
{
    // The picture is counted pixel by pixel. Alpha is forced to opaque before counting, so one RGB
    // value drawn at different opacities counts as one colour. A 100 × 50 menu with 4200 pixels of
    // card and 800 of text gives the card's colour.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    QRgb most = 0;
    // Starting below zero lets the first colour met take the lead. On a tie the colour met first
    // in the hash's order stays, and that order isn't fixed. An empty picture has no counts and
    // comes out as opaque black, since fromRgb ignores alpha.
    int seen = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > seen) {
            most = it.key();
            seen = it.value();
        }
    return QColor::fromRgb(most);
}

QString name(const QColor& color)
{
    // The form is #rrggbb, which drops alpha, so two colours that differ only in opacity have the
    // same name here.
    return color.name(QColor::HexRgb);
}

// The window system's right-click: a context menu event at the middle.
void rightClick(QWidget* widget)
{
    // The event carries the same spot twice, in the widget's coordinates and in the screen's,
    // since a handler may place its menu by either. sendEvent delivers it at once and returns when
    // the handler does, so the menu has to open without holding the handler, or the caller
    // couldn't look at it.
    const QPoint at(widget->width() / 2, widget->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
}

template <class Widget>
std::vector<Widget*> shown(QWidget& in)
{
    // The search goes down the whole object tree, including windows that are children of `in`, but
    // leaves out `in` itself. isVisible is false for a widget inside a hidden parent, so widgets
    // on pages that aren't showing are dropped. The pointers stay owned by their parents and last
    // as long as the widgets do.
    std::vector<Widget*> found;
    for (Widget* widget : in.findChildren<Widget*>())
        if (widget->isVisible())
            found.push_back(widget);
    return found;
}

// Each TEST_P of this fixture runs once per scheme, with a fresh app on an in-memory keychain,
// in-memory preferences, a fixed clock and a fake backend. The tests open a surface by input,
// fetch it with shownPopup, hand it to expectColours or expectMenu, and close it with closePopups
// before the next one.
class SchemeSurfaces : public ::testing::TestWithParam<design::ColorScheme> {
protected:
    void SetUp() override
    {
        // The store goes in before the token is saved, so the token lands in the memory keychain
        // and the app finds a session when it starts.
        KeychainHelper::setStore(keychain);
        backend.serveEverything();
        KeychainHelper::saveToken(QStringLiteral("Bearer s-1"));
        // The appearance is written before the app is built, so the app starts in the scheme under
        // test instead of switching to it. The scheme check at the end of the set-up confirms
        // this.
        preferences.setValue(WendrilMainApp::appearanceKey,
            GetParam() == design::ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
        // The calendar is fixed to UTC and the clock to one moment, so days and weeks come out the
        // same on every computer.
        WendrilMainApp::Options options{folder.filePath(QStringLiteral("wendril.sqlite3")), backend.baseURL(), preferences,
            clock, [] { return Calendar(QTimeZone::utc()); }};
        options.seedMode = true;
        options.isNetworkUsable = [] { return true; };
        // The model catalogue and the model calls are pointed at the fake backend as well as the
        // app's own API address.
        options.modelCatalog.codexOrigin = backend.baseURL();
        options.modelBaseURL = backend.baseURL();
        app = std::make_unique<WendrilMainApp>(std::move(options));
        app->show();
        // appState() is tested for null first, since the window can be up before the state exists.
        // A fatal failure here or below makes GoogleTest skip the test's body but still run
        // TearDown.
        ASSERT_TRUE(processEventsUntil([&] { return app->appState() != nullptr && !app->isStarting(); }, 10000));
        app->mainWindow().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&app->mainWindow()));
        ASSERT_EQ(app->designContext().scheme(), GetParam());
        design::test::spin(50);
    }
    void TearDown() override
    {
        // Popups go first, while the widgets that opened them still exist. Then the app goes, and
        // the keychain store is taken away last, so that whatever the app does while closing still
        // finds it.
        closePopups();
        app.reset();
        KeychainHelper::setStore(nullptr);
    }

    const design::DesignContext& context() const { return app->designContext(); }
    QColor role(const SchemePair& pair) const { return context().color(pair); }

    static QWidget* shownPopup()
    {
        // The last popup polled is returned even when the wait runs out, so the result can be
        // null. Callers pass it through qobject_cast, which keeps null as null and turns a popup
        // of another type into null, and the check that follows reports it.
        QWidget* popup = nullptr;
        processEventsUntil([&] {
            popup = QApplication::activePopupWidget();
            return popup && popup->isVisible();
        });
        return popup;
    }
    static void closePopups()
    {
        // Closing a submenu can leave its parent menu as the active popup, so the loop takes them
        // one at a time from the top. The limit of five rounds keeps a popup that won't close from
        // hanging the test.
        for (int i = 0; i < 5 && QApplication::activePopupWidget(); ++i) {
            QApplication::activePopupWidget()->close();
            design::test::spin(5);
        }
    }

    // The surface's fill and text are the scheme's.
    void expectColours(QWidget* surface, const QColor& fill, const QString& what)
    {
        // A fatal assertion in a helper leaves the helper, not the test that called it. Callers
        // that go on to use the surface have to check it for null themselves.
        ASSERT_TRUE(surface) << what.toStdString() << " did not open";
        design::test::spin(5);
        // The fill is measured from what the widget paints, while the text below is read from its
        // palette, because antialiased glyphs have no single colour to measure. Both may be off by
        // up to 6 as distance() measures it.
        const QColor painted = fillOf(surface->grab().toImage());
        EXPECT_LE(distance(painted, fill), 6)
            << what.toStdString() << " is painted " << name(painted).toStdString() << ", not " << name(fill).toStdString();
        const QColor text = surface->palette().color(QPalette::WindowText);
        EXPECT_LE(distance(text, role(context().palette().textPrimary)), 6)
            << what.toStdString() << "'s text is " << name(text).toStdString();
        // Counted even if a colour was wrong, since those expectations aren't fatal. A surface
        // that never opened has left the method above and isn't counted.
        ++checked;
        saveScreen(what);
    }
    // Under a real X server, the whole screen as it shows the surface.
    void saveScreen(const QString& what) const
    {
        // Without the variable, or on another platform such as offscreen, nothing is saved and
        // nothing fails.
        const QString folder = qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR");
        if (folder.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        QString file = what.toLower();
        // Each run of other characters becomes one hyphen: "A task's menu" in the dark scheme is
        // saved as surface-dark-a-task-s-menu.png. The scheme in the name keeps the two runs from
        // overwriting each other. The folder must already exist, as saving doesn't create it.
        file.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
        const QString scheme = GetParam() == design::ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QDir(folder).filePath(QStringLiteral("surface-%1-%2.png").arg(scheme, file)));
    }
    // A menu, then each of its submenus as the pointer opens them.
    void expectMenu(QMenu* menu, const QString& what)
    {
        // expectColours reports a null menu as not opened, and the check after it keeps the loop
        // from using the null pointer.
        expectColours(menu, role(context().palette().bgElevated), what);
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            QMenu* sub = action->menu();
            // A hidden or disabled entry can't open its submenu, so it is passed over rather than
            // reported.
            if (!sub || !action->isVisible() || !action->isEnabled())
                continue;
            // The pointer moves to the entry and the entry is made active. If the submenu doesn't
            // show within the wait, the Right key opens it. The expectation below then waits once
            // more and records a failure without stopping, so the remaining submenus are still
            // checked.
            QTest::mouseMove(menu, menu->actionGeometry(action).center());
            menu->setActiveAction(action);
            if (!processEventsUntil([&] { return sub->isVisible(); }))
                QTest::keyClick(menu, Qt::Key_Right);
            EXPECT_TRUE(processEventsUntil([&] { return sub->isVisible(); })) << action->text().toStdString();
            // Submenus go to expectColours and not back to expectMenu, so the walk is one level
            // deep. A submenu nested in another isn't opened.
            if (sub->isVisible())
                expectColours(sub, role(context().palette().bgElevated), what + QStringLiteral(" ▸ ") + action->text());
        }
    }

    // Members are destroyed in reverse order, so what the app was built from is declared above it
    // and outlives it even without the reset in TearDown.
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    MemoryPreferenceStore preferences;
    // Tuesday 10 March 2026, 09:00 UTC. The tests depend on this day: the calendar is expected to
    // show March, and the weekly review's finished task is dated in the week before.
    FixedClock clock{utc(2026, 3, 10, 9, 0, 0)};
    TemporaryFolder folder;
    FakeBackend backend;
    std::unique_ptr<WendrilMainApp> app;
    int checked = 0;
};

// One long walk through a single app, whose steps build on each other. The first task row is used
// again to open the detail panel, the panel is used again after Settings has closed, and each
// popup is closed before the next click, since an open popup would take that click itself.
TEST_P(SchemeSurfaces, EveryMenuListCalendarAndQuestionIsInTheScheme)
{
    QWidget& window = app->mainWindow();

    // The menu bar's menus, each opened by a click on its title.
    QMenuBar* bar = app->mainWindow().menuBar();
    ASSERT_TRUE(bar);
    for (QAction* title : bar->actions()) {
        if (!title->menu() || !title->isVisible())
            continue;
        // The click goes to the middle of the title's own rectangle in the bar, as the titles are
        // actions and not widgets of their own.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
        auto* menu = qobject_cast<QMenu*>(shownPopup());
        expectMenu(menu, QStringLiteral("The menu bar's ") + title->text());
        closePopups();
    }

    // A task's menu, by a right-click on its row.
    const auto rows = shown<wendril::rows::TaskRowView>(window);
    ASSERT_FALSE(rows.empty());
    rightClick(rows.front());
    expectMenu(qobject_cast<QMenu*>(shownPopup()), QStringLiteral("A task's menu"));
    closePopups();

    // The sidebar's pillar and project menus, with Move to Pillar and Goal.
    int sidebarMenus = 0;
    for (wendril::sidebar::SidebarRow* row : shown<wendril::sidebar::SidebarRow>(window)) {
        // Rows that announce no custom context menu are skipped, except pillar folder rows, which
        // are tried whatever their policy says.
        if (row->contextMenuPolicy() != Qt::CustomContextMenu && !qobject_cast<wendril::sidebar::PillarFolderRow*>(row))
            continue;
        rightClick(row);
        // A row that opens no menu isn't a failure by itself; the loop goes on until three menus
        // have been checked. The expectation after the loop asks for at least one, so a sidebar
        // without any menu can't pass unnoticed.
        if (auto* menu = qobject_cast<QMenu*>(shownPopup())) {
            expectMenu(menu, QStringLiteral("The sidebar's menu of ") + row->accessibleName());
            ++sidebarMenus;
        }
        closePopups();
        if (sidebarMenus == 3)
            break;
    }
    EXPECT_GT(sidebarMenus, 0);

    // The goal row's menu in the Goals panel.
    app->appState()->sidebar().openGoals();
    // The panel's rows appear some time after the call, so the test polls for a visible one before
    // taking the first.
    ASSERT_TRUE(processEventsUntil([&] { return !shown<wendril::goals::GoalRowView>(window).empty(); }));
    design::test::spin(30);
    rightClick(shown<wendril::goals::GoalRowView>(window).front());
    expectMenu(qobject_cast<QMenu*>(shownPopup()), QStringLiteral("A goal's menu"));
    closePopups();

    // The custom repeat editor's menus and its end date's calendar.
    app->appState()->selection().selectTask(rows.front()->task().id);
    ASSERT_TRUE(processEventsUntil([&] { return !shown<wendril::detail::DetailPanelView>(window).empty(); }));
    design::test::spin(30);
    wendril::detail::DetailPanelView* panel = shown<wendril::detail::DetailPanelView>(window).front();
    QWidget* repeat = panel->properties()->anchor(wendril::detail::DetailPicker::Repeat);
    ASSERT_TRUE(repeat);
    QTest::mouseClick(repeat, Qt::LeftButton, {}, repeat->rect().center());
    // pickerPopover() can be null until the click has been handled, so it is tested before its
    // visibility.
    ASSERT_TRUE(processEventsUntil([&] { return panel->pickerPopover() && panel->pickerPopover()->isVisible(); }));
    auto* picker = panel->pickerPopover()->findChild<wendril::pickers::RepeatPickerView*>();
    ASSERT_TRUE(picker);
    design::test::spin(30);
    // Kept from before the editor opens, to compare with the popover's height once the editor has
    // been left.
    const int presetsHeight = panel->pickerPopover()->height();
    // The index counts from presetCount, so it has to stay in step with the order of the picker's
    // rows. The wait after the click fails if this is no longer the row that opens the editor.
    QWidget* custom = picker->rows()[wendril::pickers::RepeatPickerView::presetCount + 1];
    QTest::mouseClick(custom, Qt::LeftButton, {}, custom->rect().center());
    ASSERT_TRUE(processEventsUntil([&] { return picker->isShowingCustomEditor(); }));
    design::test::spin(10);
    // The order matters: the ends menu comes last, because choosing "On date" in it is what the
    // calendar step below needs. The casts give both buttons one type, which the braced list
    // requires.
    for (QAbstractButton* pullDown : {static_cast<QAbstractButton*>(picker->unitMenu()), static_cast<QAbstractButton*>(picker->endsMenu())}) {
        QTest::mouseClick(pullDown, Qt::LeftButton, {}, pullDown->rect().center());
        auto* menu = qobject_cast<QMenu*>(shownPopup());
        expectMenu(menu, QStringLiteral("The repeat editor's ") + pullDown->accessibleName() + QStringLiteral(" menu"));
        // expectMenu may have left a submenu or an active entry behind, so the choice is made by a
        // click at the entry's own place in the menu. The loop looks for the exact text; if it is
        // missing, the calendar button never shows and the wait below fails.
        if (menu && pullDown == picker->endsMenu()) {
            for (QAction* action : menu->actions())
                if (action->text() == QStringLiteral("On date"))
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        }
        closePopups();
    }
    ASSERT_TRUE(processEventsUntil([&] { return picker->endCalendarButton()->isVisible(); }));
    QTest::mouseClick(picker->endCalendarButton(), Qt::LeftButton, {}, picker->endCalendarButton()->rect().center());
    // The calendar can be null until its button is clicked, so the pointer is tested on every
    // poll.
    ASSERT_TRUE(processEventsUntil([&] { return picker->endCalendar() && picker->endCalendar()->isVisible(); }));
    // Once it has scrolled to today's month, as the month calendars open.
    processEventsUntil([&] { return picker->endCalendar()->visibleMonth().contains(QStringLiteral("March")); }, 1000);
    // The calendar sits inside a popup window, so its window is what gets measured. Its fill is
    // bgPrimary, where the menus and drop-down lists use bgElevated.
    expectColours(picker->endCalendar()->window(), role(context().palette().bgPrimary), QStringLiteral("The end date's calendar"));
    closePopups();
    // Back from the editor: the popover is the preset page's size again.
    QTest::mouseClick(picker->backButton(), Qt::LeftButton, {}, picker->backButton()->rect().center());
    ASSERT_TRUE(processEventsUntil([&] { return !picker->isShowingCustomEditor(); }));
    design::test::spin(30);
    // A popover that kept the editor's greater height would fail here; one that is smaller than
    // before passes.
    EXPECT_LE(panel->pickerPopover()->height(), presetsHeight);
    saveScreen(QStringLiteral("The repeat popover after the editor"));
    panel->pickerPopover()->hide();
    design::test::spin(10);

    app->showSettings();
    QWidget& settings = app->settingsWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    design::test::spin(30);
    const auto lists = shown<QComboBox>(settings);
    ASSERT_FALSE(lists.empty());
    for (QComboBox* list : lists) {
        QTest::mouseClick(list, Qt::LeftButton, {}, list->rect().center());
        QWidget* popup = shownPopup();
        // Fatal, because the row check below needs the list open to have a row to hover.
        ASSERT_TRUE(popup) << list->accessibleName().toStdString();
        expectColours(popup, role(context().palette().bgElevated), QStringLiteral("The drop-down list ") + list->accessibleName());
        // The hovered row is the accent.
        QAbstractItemView* items = list->view();
        // Row 1 is the second entry, so every list here needs at least two.
        const QRect second = items->visualRect(items->model()->index(1, 0));
        QTest::mouseMove(items->viewport(), second.center());
        design::test::spin(10);
        const QImage picture = items->viewport()->grab().toImage();
        // visualRect is in the viewport's coordinates, and so is the grab. The sample is taken 3
        // pixels in from the row's left edge at mid-height: a row at x 0, y 24 and 24 high is read
        // at (3, 35).
        const QColor hovered = picture.pixelColor(second.left() + 3, second.center().y());
        EXPECT_LE(distance(hovered, context().color(context().palette().accentPrimary)), 6)
            << list->accessibleName().toStdString() << "'s hovered row is " << name(hovered).toStdString();
        closePopups();
    }
    auto* view = settings.findChild<wendril::settings::SettingsView*>();
    ASSERT_TRUE(view);
    QAbstractButton* logOut = view->accountSection()->logOutButton();
    QTest::mouseClick(logOut, Qt::LeftButton, {}, logOut->rect().center());
    // The dialog is null until the click has made it, so both the pointer and its visibility are
    // polled.
    ASSERT_TRUE(processEventsUntil([&] { return view->accountSection()->logoutDialog() && view->accountSection()->logoutDialog()->isVisible(); }));
    expectColours(view->accountSection()->logoutDialog(), role(context().palette().bgPrimary), QStringLiteral("The log-out question"));
    // Rejected and not accepted, since the walk goes on in the same signed-in app.
    view->accountSection()->logoutDialog()->reject();

    // Back in the main window, with Settings closed.
    settings.close();
    // Settings took the focus, so the main window has to be active again before the next clicks
    // and popups.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    design::test::spin(10);

    // The detail panel's actions menu from its button, and the notes' own
    // menu by a right-click into them.
    QAbstractButton* actions = panel->titleRow()->actionsButton();
    QTest::mouseClick(actions, Qt::LeftButton, {}, actions->rect().center());
    expectMenu(qobject_cast<QMenu*>(shownPopup()), QStringLiteral("The detail panel's actions menu"));
    closePopups();
    ASSERT_TRUE(panel->notesEditor());
    // The event goes to the viewport, the child widget that receives the mouse over an editor's
    // text.
    rightClick(panel->notesEditor()->viewport());
    expectMenu(qobject_cast<QMenu*>(shownPopup()), QStringLiteral("The notes' menu"));
    closePopups();

    // The weekly review's focus-row menu: Go ▸ Weekly Review from the menu
    // bar, then a right-click on a focus goal's row. The review is offered
    // once there is a week behind, and its focus block shows for a week with
    // something finished.
    app->appState()->todayVM().setHistoryStartDay(QStringLiteral("2026-02-01"));
    // With today at 10 March, 6 March falls in the week before, whether weeks start on Sunday (1
    // to 7 March) or on Monday (2 to 8). The log entry of 1 February agrees with the history's
    // start day set above.
    app->appState()->db().dbWriter().write([](Database& db) {
        db.execute(QStringLiteral("INSERT INTO activity_log (id, task_id, action, timestamp) "
                                  "VALUES ('al-history', 't-y1', 'created', '2026-02-01 09:00:00.000')"));
        db.execute(QStringLiteral("UPDATE task SET completed = 1, completed_at = '2026-03-06 18:00:00.000' "
                                  "WHERE id = 't-y1'"));
    });
    QAction* goTitle = nullptr;
    // Menu titles can hold a mnemonic mark, so "&Go" is compared as "Go". text() returns a copy,
    // and removing the mark leaves the action as it was.
    for (QAction* title : bar->actions())
        if (title->text().remove(QLatin1Char('&')) == QStringLiteral("Go"))
            goTitle = title;
    ASSERT_TRUE(goTitle);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(goTitle).center());
    auto* goMenu = qobject_cast<QMenu*>(shownPopup());
    ASSERT_TRUE(goMenu);
    QAction* weekly = nullptr;
    for (QAction* action : goMenu->actions())
        if (action->text().startsWith(QStringLiteral("Weekly Review")))
            weekly = action;
    ASSERT_TRUE(weekly);
    QTest::mouseClick(goMenu, Qt::LeftButton, {}, goMenu->actionGeometry(weekly).center());
    auto* pages = qobject_cast<QStackedWidget*>(app->mainWindow().centralWidget());
    auto* main = pages ? qobject_cast<wendril::window::MainView*>(pages->currentWidget()) : nullptr;
    // The sheet belongs to the main view. QPointer turns null if it is deleted, where a plain
    // pointer would dangle.
    QPointer<wendril::goals::WeeklyReviewSheet> review;
    ASSERT_TRUE(processEventsUntil([&] {
        // The sheet is looked up anew on each poll, since it may not exist yet, and its focus rows
        // may come after the sheet is visible. If the main view wasn't found, the wait runs out
        // and the assertion fails.
        review = main ? qobject_cast<wendril::goals::WeeklyReviewSheet*>(main->weeklyReviewSheet()) : nullptr;
        return review && review->isVisible() && !review->focusRows().empty();
    }));
    design::test::spin(30);
    rightClick(review->focusRows().front());
    expectMenu(qobject_cast<QMenu*>(shownPopup()), QStringLiteral("The weekly review's focus-row menu"));
    closePopups();
    review->close();
    design::test::spin(10);

    // The assistant's model menu with its Effort submenu, which Power Mode
    // offers: the sparkle opens the panel, a click on the model pill the menu.
    app->appState()->session().setPowerMode(true);
    const auto sparkles = shown<wendril::sidebar::PemmoSparkleButton>(window);
    ASSERT_FALSE(sparkles.empty());
    QTest::mouseClick(sparkles.front(), Qt::LeftButton, {}, sparkles.front()->rect().center());
    wendril::chat::PemmoPanelView* assistant = nullptr;
    // The panel is looked up on each poll. The wait ends when its model pill is visible, which can
    // be later than the panel itself.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto panels = shown<wendril::chat::PemmoPanelView>(window);
        assistant = panels.empty() ? nullptr : panels.front();
        return assistant && assistant->inputArea()->modelPill()->isVisible();
    }));
    design::test::spin(30);
    QWidget* pill = assistant->inputArea()->modelPill();
    QTest::mouseClick(pill, Qt::LeftButton, {}, pill->rect().center());
    expectMenu(qobject_cast<QMenu*>(shownPopup()), QStringLiteral("The assistant's model menu"));
    closePopups();
    // The task session's menu from the panel's header.
    QAbstractButton* taskActions = assistant->taskActionsButton();
    ASSERT_TRUE(taskActions->isVisible());
    QTest::mouseClick(taskActions, Qt::LeftButton, {}, taskActions->rect().center());
    expectMenu(qobject_cast<QMenu*>(shownPopup()), QStringLiteral("The assistant's task menu"));
    closePopups();

    // Settings' drop-down lists, each opened by a click, and the log-out
    // question.
    // The help tag (a refused item's reason in a menu, truncation help).
    EXPECT_EQ(name(QToolTip::palette().color(QPalette::ToolTipBase)), name(role(context().palette().bgPrimary)));
    EXPECT_EQ(name(QToolTip::palette().color(QPalette::ToolTipText)), name(role(context().palette().textPrimary)));
    // Guards against loops that found nothing to check. The steps outside loops over rows, lists
    // and titles give eleven: the task, goal, unit, ends, actions, notes, focus-row, model and
    // task-session menus, the calendar and the log-out question. One sidebar menu and one
    // drop-down list make thirteen, before the menu bar and the submenus are counted.
    EXPECT_GT(checked, 12);
}

// A note too long to style says so above it, and a toast raised from the
// weekly review shows once, in the sheet; each opened by real input and, on a
// real X server, kept as a grab of the screen.
TEST_P(SchemeSurfaces, ALongNoteSaysSoAndAToastOverTheReviewShowsOnce)
{
    QWidget& window = app->mainWindow();
    // The page lists its rows once its first reads are in.
    std::vector<wendril::rows::TaskRowView*> rows;
    ASSERT_TRUE(processEventsUntil([&] {
        rows = shown<wendril::rows::TaskRowView>(window);
        return !rows.empty();
    }));
    const QString id = rows.front()->task().id;
    // The note is made long before the row is clicked, so the panel opens on it. The phrase has 13
    // characters, and 9000 of them make 117,000.
    app->appState()->db().dbWriter().write([&](Database& db) {
        db.execute(QStringLiteral("UPDATE task SET description = ? WHERE id = ?"),
            {QString(QStringLiteral("A long note. ")).repeated(9000), id});
    });
    QTest::mouseClick(rows.front(), Qt::LeftButton, {}, QPoint(rows.front()->width() / 2, 10));
    wendril::detail::DetailPanelView* panel = nullptr;
    // The panel, its notice line and the line's visibility can each come later than the click, so
    // they are tested in that order on each poll.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto panels = shown<wendril::detail::DetailPanelView>(window);
        panel = panels.empty() ? nullptr : panels.front();
        return panel && panel->notes()->plainNoticeLine() && panel->notes()->plainNoticeLine()->isVisible();
    }));
    design::test::spin(30);
    design::ElidedLabel* notice = panel->notes()->plainNoticeLine();
    EXPECT_EQ(notice->text(), wendril::detail::DetailNotesSection::plainNotice);
    EXPECT_FALSE(notice->isTruncated()) << notice->shownLines().join(QLatin1Char('|')).toStdString();
    // Every line it wraps to has its room.
    EXPECT_GE(notice->height(), notice->heightForWidth(notice->width()));
    saveScreen(QStringLiteral("A note too long to style"));
    QTest::keyClick(&window, Qt::Key_Escape);
    design::test::spin(10);

    // The review, with a week behind and something finished in it.
    app->appState()->todayVM().setHistoryStartDay(QStringLiteral("2026-02-01"));
    app->appState()->db().dbWriter().write([](Database& db) {
        db.execute(QStringLiteral("INSERT INTO activity_log (id, task_id, action, timestamp) "
                                  "VALUES ('al-history', 't-y1', 'created', '2026-02-01 09:00:00.000')"));
        db.execute(QStringLiteral("UPDATE task SET completed = 1, completed_at = '2026-03-06 18:00:00.000' "
                                  "WHERE id = 't-y1'"));
    });
    QTest::keyClick(&window, Qt::Key_Escape);
    app->appState()->reviews().openWeeklyReview();
    auto* pages = qobject_cast<QStackedWidget*>(app->mainWindow().centralWidget());
    auto* main = pages ? qobject_cast<wendril::window::MainView*>(pages->currentWidget()) : nullptr;
    ASSERT_TRUE(main);
    QPointer<wendril::goals::WeeklyReviewSheet> review;
    ASSERT_TRUE(processEventsUntil([&] {
        review = qobject_cast<wendril::goals::WeeklyReviewSheet*>(main->weeklyReviewSheet());
        return review && review->isVisible() && !review->focusRows().empty();
    }));
    design::test::spin(30);
    rightClick(review->focusRows().front());
    auto* menu = qobject_cast<QMenu*>(shownPopup());
    ASSERT_TRUE(menu);
    QAction* done = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Done"))
            done = action;
    ASSERT_TRUE(done);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(done).center());
    // The sheet keeps its own list of toasts. Waiting for exactly one entry there shows that the
    // action was handled and that its toast went to the sheet.
    ASSERT_TRUE(processEventsUntil([&] { return review->toasts() && review->toasts()->items().size() == 1; }));
    design::test::spin(50);
    // Only the sheet's layer shows it (the sheet is a window of its own
    // inside the main window's tree).
    QSet<wendril::design::ToastItemView*> shownToasts;
    // The sheet is both a top-level widget and a descendant of the main window, so the same toast
    // is found twice. The set keeps one entry for it, and a size of 2 would mean two different
    // toasts showing.
    for (QWidget* top : QApplication::topLevelWidgets())
        for (auto* toast : top->findChildren<wendril::design::ToastItemView*>())
            if (toast->isVisible())
                shownToasts.insert(toast);
    ASSERT_EQ(shownToasts.size(), 1);
    // One toast showing isn't enough: it could be the main window's, behind the sheet.
    EXPECT_TRUE(review->isAncestorOf(*shownToasts.begin()));
    saveScreen(QStringLiteral("A toast over the weekly review"));
    review->close();
}

// A link nothing on this computer opens says so, over the window it was
// clicked in; one that opens says nothing.
TEST(LinkOpening, ALinkNothingOpensSaysSo)
{
    // No app is needed here. The link is opened from a child widget, so the test can tell the
    // widget that was clicked from the window the question should belong to.
    QWidget window;
    window.resize(400, 300);
    auto* button = new QWidget(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The box is searched for among the top-level widgets, as openLink returns only whether the
    // link opened. The cast on the null gives both returns one type, which a lambda without a
    // declared return type requires.
    const auto shownQuestion = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
                return box;
        return static_cast<QMessageBox*>(nullptr);
    };
    const QUrl link(QStringLiteral("https://example.com/brief"));
    QList<QUrl> asked;
    // The opener is passed in, so no browser is started. Its return value stands for whether
    // something on the computer took the link.
    EXPECT_TRUE(design::openLink(button, link, [&](const QUrl& url) {
        asked << url;
        return true;
    }));
    design::test::spin(10);
    EXPECT_FALSE(shownQuestion());
    // The call returns false before the question is answered, so the question can't be one that
    // blocks its caller. It is waited for below.
    EXPECT_FALSE(design::openLink(button, link, [&](const QUrl& url) {
        asked << url;
        return false;
    }));
    // The opener was asked once per call, with the link unchanged, and a refusal led to no second
    // try.
    EXPECT_EQ(asked, (QList<QUrl>{link, link}));
    ASSERT_TRUE(processEventsUntil([&] { return shownQuestion() != nullptr; }));
    QMessageBox* box = shownQuestion();
    EXPECT_EQ(box->text(), "Couldn't open the link");
    EXPECT_EQ(box->informativeText(),
        "Nothing on this computer opens https links. Install a web browser, or copy the address: https://example.com/brief");
    // The question belongs to the whole window, though openLink was given the child.
    EXPECT_EQ(box->parentWidget(), &window);
    box->accept();
}

// WCAG's contrast of two opaque colours.
double contrast(const QColor& a, const QColor& b)
{
    // Each sRGB channel is made linear before it is weighted: small values by a plain division,
    // the others by the power curve. A channel of 0.5 becomes about 0.214, so half the stored
    // value is far less than half the light. The weights add up to 1, which gives white a
    // luminance of 1.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour is put on top, so the order of the arguments doesn't matter. White and
    // black give 1.05 / 0.05 = 21, and equal colours give 1. The 0.05 also keeps black from
    // dividing by zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The Settings window's scroll bar, opened by its keys: the handle stands
// out from its track by the kit's 3:1 in either scheme, at rest and under
// the pointer.
// A task's menu open through a change of scheme takes the new scheme
// whole (card, texts, shortcuts, icons, the red Delete): switched, it draws
// as the same menu opened in that scheme.
TEST_P(SchemeSurfaces, ATasksMenuOpenThroughASwitchTakesTheNewScheme)
{
    const bool dark = GetParam() == design::ColorScheme::Dark;
    const QString own = dark ? QStringLiteral("dark") : QStringLiteral("light");
    const QString other = dark ? QStringLiteral("light") : QStringLiteral("dark");
    // An expectation and a null return are used here because a fatal assertion can't stand in a
    // function that returns a value. The callers assert on the result.
    const auto openMenu = [&] {
        const auto rows = shown<wendril::rows::TaskRowView>(app->mainWindow());
        EXPECT_FALSE(rows.empty());
        if (rows.empty())
            return static_cast<QMenu*>(nullptr);
        rightClick(rows.front());
        auto* menu = qobject_cast<QMenu*>(shownPopup());
        design::test::spin(5);
        return menu;
    };
    // The reference comes first: the app is put in the other scheme, and the menu is opened there,
    // grabbed and closed.
    app->setAppearance(other);
    design::test::spin(20);
    QMenu* menu = openMenu();
    ASSERT_TRUE(menu);
    const QImage started = menu->grab().toImage();
    closePopups();

    // Now the case itself: back in the fixture's scheme, the menu is opened and the scheme changed
    // while it stays open.
    app->setAppearance(own);
    design::test::spin(20);
    menu = openMenu();
    ASSERT_TRUE(menu);
    app->setAppearance(other);
    design::test::spin(20);
    // A menu that closed at the switch could still be grabbed, so it has to be seen open before
    // its picture counts.
    ASSERT_TRUE(menu->isVisible());
    const QImage switched = menu->grab().toImage();
    // context() already gives the other scheme's values at this point. This check names the colour
    // that is wrong, where the comparison of pictures below can only say that they differ.
    EXPECT_LE(distance(fillOf(switched), role(context().palette().bgElevated)), 6)
        << "the open menu is painted " << name(fillOf(switched)).toStdString();
    // Compared pixel for pixel, with no tolerance, so the menus must also agree in size, entries
    // and highlight.
    EXPECT_TRUE(switched == started) << "the menu switched to " << other.toStdString()
                                     << " differs from the menu opened in it";
}

TEST_P(SchemeSurfaces, TheScrollBarsHandleStandsOutFromItsTrack)
{
    QTest::keyClick(&app->mainWindow(), Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return app->settingsWindow().isVisible(); }));
    QWidget& settings = app->settingsWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    // The height is cut to 420 so that the page is taller than its window and has something to
    // scroll.
    settings.resize(settings.width(), 420);
    design::test::spin(50);
    QScrollBar* bar = nullptr;
    // A maximum of 0 means there is nothing to scroll. If several bars fit, the last one found is
    // used.
    for (QScrollBar* candidate : settings.findChildren<QScrollBar*>())
        if (candidate->isVisible() && candidate->orientation() == Qt::Vertical && candidate->maximum() > 0)
            bar = candidate;
    ASSERT_TRUE(bar) << "the settings page scrolls at this height";
    // The option is filled by hand because QScrollBar's own initStyleOption is protected. The
    // range, position and page step must match the bar's, as the style works out the handle's
    // place and length from them.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    option.upsideDown = bar->invertedAppearance();
    const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    ASSERT_FALSE(handle.isEmpty());
    // The track is sampled 10 pixels below the handle, so there must be room for it: with the
    // handle ending at y 200, the sample is at 210 and the bar must be more than 220 high.
    ASSERT_LT(handle.bottom() + 20, bar->height()) << "track below the handle";
    const auto colours = [&] {
        // The whole window is grabbed, not the bar alone, so that whatever shows through a
        // translucent handle or track is part of the colour. The handle's rectangle stays right
        // for both calls, since nothing scrolls before the drag below.
        const QImage shot = settings.grab().toImage();
        const QPoint origin = bar->mapTo(&settings, QPoint(0, 0));
        return std::pair{shot.pixelColor(origin + QPoint(bar->width() / 2, handle.center().y())),
            shot.pixelColor(origin + QPoint(bar->width() / 2, handle.bottom() + 10))};
    };
    const auto [rest, track] = colours();
    EXPECT_GE(contrast(rest, track), 3.0) << name(rest).toStdString() << " on " << name(track).toStdString();
    // The pointer is put on the handle and given time to take effect, then both colours are read
    // again, as hovering may change either.
    QTest::mouseMove(bar, handle.center());
    design::test::spin(30);
    const auto [hovered, under] = colours();
    EXPECT_GE(contrast(hovered, under), 3.0) << name(hovered).toStdString();
    // Dragging the handle still scrolls.
    const int before = bar->value();
    // The drag is 40 pixels down from the handle's middle. The test asks that the value grows, not
    // by how much, since that depends on the page's length.
    QTest::mousePress(bar, Qt::LeftButton, {}, handle.center());
    QTest::mouseMove(bar, handle.center() + QPoint(0, 40));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, handle.center() + QPoint(0, 40));
    EXPECT_GT(bar->value(), before);
}

// The whole program at the window's least size: the content keeps its
// 960 × 500 under the menu bar, and the sidebar's footer, with "New List",
// is whole.
TEST_P(SchemeSurfaces, AtTheLeastSizeTheSidebarsFooterIsWhole)
{
    // Far below the least size on purpose: the window's own minimum has to stop it, and the checks
    // below measure where it stopped.
    app->mainWindow().resize(200, 200);
    design::test::spin(300);
    auto* view = app->mainWindow().findChild<window::MainView*>();
    ASSERT_TRUE(view);
    EXPECT_EQ(app->mainWindow().width(), window::MainView::minimumWidth);
    EXPECT_GE(view->height(), window::MainView::minimumHeight);
    // The view's lower edge, in the window's coordinates, must not lie below the window's. A view
    // that kept its minimum height but was pushed down by the menu bar would pass the check above
    // and fail this one.
    EXPECT_LE(view->mapTo(&app->mainWindow(), QPoint(0, view->height())).y(), app->mainWindow().height());
    QAbstractButton* newList = view->sidebarView()->newListButton();
    ASSERT_TRUE(newList && newList->isVisible());
    // The hint is the width the button asks for to show its contents, so a narrower one would cut
    // its text.
    EXPECT_GE(newList->width(), newList->sizeHint().width());
    // The visible region leaves out what parents clip. If its bounds equal the button's rectangle,
    // no edge of the button is cut off.
    EXPECT_EQ(newList->visibleRegion().boundingRect(), newList->rect());
    const QString folder = qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR");
    if (!folder.isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb")) {
        // The screen is grabbed and cut to the window's frame, so the picture includes the title
        // bar if the window manager draws one.
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(
            app->mainWindow().frameGeometry());
        screen.save(folder + QStringLiteral("/least-size-%1.png").arg(GetParam() == design::ColorScheme::Dark ? "dark" : "light"));
    }
}

// Without this the TEST_P bodies would have no scheme to run with. The last argument names each
// run, so one ends in /Dark or /Light instead of /0 or /1; the names must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(BothSchemes, SchemeSurfaces,
    ::testing::Values(design::ColorScheme::Light, design::ColorScheme::Dark),
    [](const ::testing::TestParamInfo<design::ColorScheme>& info) {
        return info.param == design::ColorScheme::Dark ? "Dark" : "Light";
    });

}  // namespace
}  // namespace wendril::test
