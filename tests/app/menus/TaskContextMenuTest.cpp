/*
 * Drives the right-click menus of task rows, first-page lines and multi-selections, and the
 * popover that asks for a name before a share link is made, using real widgets and synthetic
 * events. TaskRowMenus builds its rows over one app state, so the menu that opens depends on the
 * selection set just before the click. The item-by-item tests open a menu, compare the drawn
 * symbol, click the item and wait until the database or the window state shows the effect.
 * ShareIntro first records the sharing capability, then follows a request through the popover to
 * the HTTP calls the backend recorded.
 */
#include "menus/ShareIntroPopover.h"
#include "menus/TaskContextMenu.h"

#include "app/design/DesignFakes.h"
#include "app/menus/MenuClicks.h"
#include "app/menus/TaskMenuCases.h"
#include "app/state/AppStateFixture.h"
#include "database/BackendCapability.h"
#include "database/DatabaseManager.h"
#include "days/DayNavigation.h"
#include "daypage/FirstPageLine.h"
#include "design/Controls.h"
#include "design/Popover.h"
#include "design/Symbols.h"
#include "rows/TodayTaskRow.h"
#include "sql/Database.h"
#include "state/Drops.h"
#include "state/MenuCommands.h"
#include "state/SidebarState.h"
#include "state/SelectionState.h"
#include "sync/ShareRules.h"
#include "sync/TaskSharing.h"
#include "window/DayPageSources.h"
#include "window/RowSources.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace wendril::test {
namespace {

using namespace menus;

// Flattens a menu's top level into its labels, in order, with a dash for a separator. A submenu
// appears only by its title.
QStringList texts(const QMenu* menu)
{
    QStringList shown;
    for (const QAction* action : menu->actions())
        shown << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return shown;
}

// Sends the event straight to the widget, aimed at its centre. sendEvent returns only after the
// handler has run, so a caller can look for the menu at once.
void rightClick(QWidget* widget)
{
    const QPoint at(widget->width() / 2, widget->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
}

// Starts with three stored tasks, visible in this order and none selected. A test that needs a
// selection sets it before the click.
class TaskRowMenus : public AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        insertTasks({"r-1", "r-2", "r-3"});
        // No list view feeds the selection here, so the visible tasks and their order are set by
        // hand.
        state->selection().setVisibleTaskIds({"r-1", "r-2", "r-3"});
        state->selection().deselectTask();
    }
    // The task must already be stored, because its record is read here to build the row. The
    // caller owns the widget; `configure` reaches only the menu provider.
    std::unique_ptr<rows::TodayTaskRow> row(const QString& id, ConfigureMenu configure = {})
    {
        auto made = std::make_unique<rows::TodayTaskRow>(window::rowContext(*state, design.context),
            state->selection(), state->taskStore(), *stored(id), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            MultiSelectContextMenu::provider(*state, design.context, std::move(configure)));
        // No layout sizes the row, so it gets its size here; rightClick computes its centre from
        // it.
        made->resize(480, made->rowHeight());
        made->show();
        return made;
    }
    // Opens the menu, copies its labels and closes it again, so the next opening starts afresh
    // from the selection of that moment. The list is empty if no menu opened.
    QStringList openedOn(rows::TaskRowView* shown)
    {
        rightClick(shown);
        if (!shown->openMenu())
            return {};
        const QStringList result = texts(shown->openMenu());
        shown->openMenu()->close();
        return result;
    }

    design::test::Design design;
};

// The rows are built before anything is selected and reused throughout, so a menu chosen at
// construction would fail here. The batch menu is recognised by the count in its labels.
TEST_F(TaskRowMenus, ARowInsideAMultiSelectionOpensTheBatchMenu)
{
    auto one = row("r-1");
    // With onDelete null the menu has no Delete item, and the separator that stood before it
    // becomes the last entry.
    auto two = row("r-2", [](ContextMenuActions& actions) { actions.onDelete = nullptr; });
    auto three = row("r-3");

    // Nothing selected: the row's own menu, with its hook applied.
    EXPECT_EQ(openedOn(two.get()).last(), "—") << "the hook took Delete away";
    EXPECT_EQ(openedOn(one.get()).first(), "Complete");

    // One selected task is no batch: the row's own menu.
    selectRows({"r-1"});
    EXPECT_EQ(openedOn(one.get()).first(), "Complete");
    EXPECT_EQ(openedOn(one.get()).last(), "Delete");

    selectRows({"r-1", "r-2"});
    EXPECT_EQ(openedOn(one.get()).first(), "When...");
    EXPECT_EQ(openedOn(two.get()).last(), "Delete 2 tasks") << "the hook is not the batch menu's";
    EXPECT_TRUE(openedOn(one.get()).contains("Complete 2 tasks"));

    // A row outside the selection: its own menu, the selection untouched.
    EXPECT_EQ(openedOn(three.get()).first(), "Complete");
    EXPECT_EQ(state->selection().selectedTaskIds(), (QSet<QString>{"r-1", "r-2"}));

    // The choice is made at each opening.
    selectRows({"r-1", "r-2", "r-3"});
    EXPECT_TRUE(openedOn(three.get()).contains("Delete 3 tasks"));
}

TEST_F(TaskRowMenus, ChoosingAnItemActsOnTheRowsTask)
{
    auto one = row("r-1");
    rightClick(one.get());
    QMenu* menu = one->openMenu();
    ASSERT_TRUE(menu);
    QAction* someday = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == "Someday")
            someday = action;
    }
    ASSERT_TRUE(someday);
    someday->trigger();
    // Read without waiting, so the item's handler has to store the change before trigger()
    // returns.
    EXPECT_TRUE(stored("r-1")->someday);
    menu->close();
}

// Every item of an open task's right-click menu, opened with a right-click
// on its row and clicked where it is drawn: its symbol, then its effect in
// the database or in the window.
TEST_F(TaskRowMenus, EveryItemOfAnOpenTasksMenuClickedDoesWhatItSays)
{
    menuclicks::EveryItem every(QStringLiteral("taskRowMenu"));
    // Held outside the lambda so that the row outlives the call and its menu can still be clicked.
    // Each assignment destroys the row of the case before.
    std::unique_ptr<rows::TodayTaskRow> shown;
    taskmenus::clickEach(every, *state, design.context, taskmenus::rightClickCases(*state), [&](const QString& id) {
        // clickEach makes up a new id for each case (menu-case-1, menu-case-2 and so on), so the
        // task has to be stored before row() reads it.
        insertTasks({id});
        shown = row(id);
        menuclicks::rightClick(shown.get());
        return shown->openMenu();
    });
}

// The same menu on a filled line of the first page, opened with a
// right-click on the line.
TEST_F(TaskRowMenus, EveryItemOfAFirstPageLinesMenuClickedDoesWhatItSays)
{
    std::unique_ptr<daypage::FirstPageLines> lines;
    menuclicks::EveryItem every(QStringLiteral("taskContextMenu"));
    taskmenus::clickEach(every, *state, design.context, taskmenus::rightClickCases(*state), [&](const QString& id) {
        insertTasks({id});
        lines = std::make_unique<daypage::FirstPageLines>(
            *state, window::firstPageLineSources(*state), design.context, clock.now());
        lines->setRows({*stored(id)});
        lines->resize(480, 200);
        lines->show();
        menuclicks::rightClick(lines->line(0));
        return menuclicks::openMenu();
    });
}

// Every item of the batch menu, opened with a right-click on a row of a
// selection of two and clicked where it is drawn (a submenu's items after a
// click on the submenu): its symbol, then its effect on both tasks.
TEST_F(TaskRowMenus, EveryItemOfTheBatchMenuClickedDoesWhatItSays)
{
    // The day the app counts as current for the fixture's clock and calendar; "Add to Today" is
    // measured against its date.
    const QDateTime today = DayNavigation::activeDay(clock.now(), calendar);
    // Turns a test of one task into a check on all ids: one missing task, or one that fails, makes
    // it false. `holds` is copied into the inner lambda, which outlives this call.
    const auto both = [this](const std::function<bool(const WendrilTask&)>& holds) {
        return [this, holds](const QStringList& ids) {
            for (const QString& id : ids)
                if (!stored(id) || !holds(*stored(id)))
                    return false;
            return true;
        };
    };
    // The picker items change no task. They count as done when the matching request is posted, so
    // the ids are ignored.
    const auto asked = [this](MenuCommands::BatchPicker picker) {
        return [this, picker](const QStringList&) { return state->menus().batchPickerRequest() == picker; };
    };
    struct Case {
        // The labels from the top level down, joined by ▸.
        const char* path;
        const char* symbol;
        std::function<bool(const QStringList& ids)> done;
        bool planned = false;  // the tasks start on a day
    };
    // Several labels carry the count, so these paths fit only a selection of exactly two tasks.
    const Case cases[] = {
        {"When...", "calendar", asked(MenuCommands::BatchPicker::When)},
        {"Move...", "folder", asked(MenuCommands::BatchPicker::Move)},
        {"Deadline...", "flag", asked(MenuCommands::BatchPicker::Deadline)},
        {"Complete 2 tasks ▸ Mark as Completed", "checkmark.circle", both([](const WendrilTask& t) { return t.completed; })},
        {"Complete 2 tasks ▸ Let Go", "xmark.circle", both([](const WendrilTask& t) { return t.canceled; })},
        {"Shortcuts ▸ Add to Today", "star.fill",
            both([&](const WendrilTask& t) { return t.plannedAt && t.plannedAt->date() == today.date() && !t.isEvening(); })},
        {"Shortcuts ▸ This Evening", "moon.fill", both([](const WendrilTask& t) { return t.isEvening(); })},
        {"Shortcuts ▸ Someday", "archivebox", both([](const WendrilTask& t) { return t.someday; })},
        {"Shortcuts ▸ Clear", "xmark",
            [&, unplanned = both([](const WendrilTask& t) { return !t.plannedAt && !t.someday; })](const QStringList& ids) {
                // Clear must also empty the selection. Its tasks start with a day, because on
                // unplanned tasks the first half would hold before the click.
                return unplanned(ids) && state->selection().selectedTaskIds().isEmpty();
            },
            true},
        {"Delete 2 tasks", "trash", both([](const WendrilTask& t) { return t.trashedAt.has_value(); })},
    };
    QStringList uncovered;
    int made = 0;
    for (const Case& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        SCOPED_TRACE(c.path);
        // A braced list is evaluated left to right, so the first case gets b-1 and b-2, the second
        // b-3 and b-4. New tasks keep one case's effect out of the next.
        const QStringList ids = {QStringLiteral("b-%1").arg(++made), QStringLiteral("b-%1").arg(++made)};
        insertTasks(ids);
        if (c.planned) {
            for (const QString& id : ids)
                state->taskStore().addToToday(id);
            ASSERT_TRUE(stored(ids[0])->plannedAt);
        }
        // Drops a request left by an earlier picker case, so that this case can pass only through
        // its own click.
        state->menus().setBatchPickerRequest(std::nullopt);
        selectRows(ids);
        auto shown = row(ids[1]);
        menuclicks::rightClick(shown.get());
        QMenu* menu = menuclicks::named(shown->openMenu(), "taskRowMenu");
        ASSERT_TRUE(menu);
        // `made` is 2 only in the first pass, so the menu's items are listed once. Each pass then
        // strikes out its own path, and what is left at the end has no case.
        if (made == 2)
            uncovered = menuclicks::itemPaths(menu);
        QAction* item = menuclicks::actionAt(menu, path);
        ASSERT_TRUE(item) << menuclicks::itemPaths(menu).join(" | ").toStdString();
        // "Delete 2 tasks" matches, while "Deadline..." already differs at the third letter and
        // keeps the text colour.
        const bool destructive = path.startsWith(QStringLiteral("Delete"));
        const QColor colour = design.context.color(
            destructive ? design.context.palette().dangerText : design.context.palette().textPrimary);
        // The expected symbol is rendered at the menu's own pixel ratio; at another ratio the two
        // images would differ in size.
        EXPECT_EQ(menuclicks::drawnSymbol(item),
            menuclicks::symbolImage(QString::fromUtf8(c.symbol), colour, menu->devicePixelRatioF()))
            << "the item shows " << c.symbol;
        EXPECT_TRUE(item->shortcut().isEmpty()) << "the batch menu shows no key caps";
        // Without this check a case whose effect already held would pass even if the click did
        // nothing.
        ASSERT_FALSE(c.done(ids)) << "done before the click";
        ASSERT_TRUE(menuclicks::choose(menu, path));
        EXPECT_TRUE(processEventsUntil([&] { return c.done(ids); }));
        EXPECT_TRUE(processEventsUntil([] { return !QApplication::activePopupWidget(); })) << "the menus close";
        uncovered.removeAll(path);
    }
    EXPECT_EQ(uncovered, QStringList{}) << "items of the menu without a row";
}

TEST_F(TaskRowMenus, DeleteIsDrawnInTheDangerColour)
{
    auto one = row("r-1");
    rightClick(one.get());
    QMenu* menu = one->openMenu();
    ASSERT_TRUE(menu);
    QAction* remove = menu->actions().last();
    ASSERT_EQ(remove->text(), "Delete");
    EXPECT_EQ(remove->shortcut(), design::Shortcuts::keys(design::ShortcutId::TrashSelection));
    const QImage picture = menu->grab().toImage();
    // Counts clearly red pixels: (200, 60, 60) counts, while a grey of (160, 160, 160) does not,
    // because its green and blue are too high.
    const auto reddish = [&](const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 110 && c.blue() < 110)
                    ++count;
            }
        }
        return count;
    };
    const qreal ratio = picture.devicePixelRatio();
    // The grabbed picture is measured in device pixels, action geometry in logical ones. At a
    // ratio of 2, a rectangle at (10, 20) sized 100 by 24 becomes (20, 40) sized 200 by 48.
    const auto scaled = [ratio](QRect r) {
        return QRect(int(r.x() * ratio), int(r.y() * ratio), int(r.width() * ratio), int(r.height() * ratio));
    };
    // Past the symbol's column: the label itself.
    const QRect label = menu->actionGeometry(remove).adjusted(32, 0, 0, 0);
    EXPECT_GT(reddish(scaled(label)), 10);
    // The first item is the control: no red at all there shows that ordinary text and background
    // stay below the thresholds.
    EXPECT_EQ(reddish(scaled(menu->actionGeometry(menu->actions().first()))), 0);
    menu->close();
}

TEST_F(TaskRowMenus, TheFirstPagesFilledLinesCarryTheMenu)
{
    daypage::FirstPageLines lines(*state, window::firstPageLineSources(*state), design.context, clock.now());
    lines.setRows({*stored("r-1")});
    lines.resize(480, 200);
    lines.show();
    rightClick(lines.line(0));
    QMenu* menu = MultiSelectContextMenu::openMenu(lines.line(0));
    ASSERT_TRUE(menu);
    EXPECT_EQ(texts(menu).first(), "Complete");
    menu->close();
    rightClick(lines.line(1));
    EXPECT_FALSE(MultiSelectContextMenu::openMenu(lines.line(1))) << "an empty line has no task menu";
}

class ShareIntro : public AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        insertTasks({"s-1"});
        state->db().dbWriter().write([&](Database& db) {
            BackendCapabilities::record(BackendCapability::TaskSharing, true, db, clock.now());
        });
        // The capability is written to the database and may reach the sharing service only through
        // the event loop. The tests ask for a link right away, so SetUp waits for it.
        QTRY_VERIFY(state->sharing().isCapable());
        anchor.resize(300, 40);
        anchor.show();
        host = std::make_unique<ShareIntroHost>(state->sharing(), design.context, &anchor);
        host->setTask(stored("s-1"));
    }
    // The request does not go through the host. The popover opens because the host responds to the
    // sharing state, which is the link these tests cover.
    void askForALink() { state->drops().performShare(ShareMenu::Entry::ShareLink, *stored("s-1")); }

    design::test::Design design;
    QWidget anchor;
    // Declared after the design and the anchor, so it is destroyed before them and never outlives
    // the widget it points to.
    std::unique_ptr<ShareIntroHost> host;
};

TEST_F(ShareIntro, ReturnHandsTheTypedNameOnAndCloses)
{
    EXPECT_FALSE(host->popover());
    askForALink();
    ASSERT_EQ(state->sharing().introTaskId(), "s-1");
    ASSERT_TRUE(host->popover());
    ShareIntroPopover* content = host->content();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->nameField()->text(), state->sharing().introName());
    EXPECT_EQ(content->width(), ShareIntroPopover::popoverWidth);
    QTRY_VERIFY(content->nameField()->hasFocus());

    content->nameField()->setText("  Ann Example ");
    QTest::keyClick(content->nameField(), Qt::Key_Return);
    // Checked before the event loop runs again, so Return itself must close the popover, without
    // waiting for a reply.
    EXPECT_FALSE(host->popover()) << "closed before the link is made";
    EXPECT_EQ(state->sharing().introTaskId(), std::nullopt);
    QTRY_VERIFY(requestsTo("PATCH", "/api/v1/users/profile") == 1);
    QString sent;
    // Exactly one profile request was counted above, so the loop finds that one. The spaces typed
    // around the name must be gone from its body.
    for (const RecordedRequest& request : backend.requests()) {
        if (request.path == "/api/v1/users/profile")
            sent = QJsonDocument::fromJson(request.body).object().value("name").toString();
    }
    EXPECT_EQ(sent, "Ann Example") << "the service trims what was typed";
    QTRY_VERIFY(requestsTo("POST", "/api/v1/tasks/s-1/share") == 1);
}

// "Copy Link" is the default action: Return copies with the keyboard on
// the button too.
TEST_F(ShareIntro, ReturnOnTheButtonCopiesTheLink)
{
    askForALink();
    ASSERT_TRUE(host->popover());
    ShareIntroPopover* content = host->content();
    QTRY_VERIFY(content->nameField()->hasFocus());
    // Keys go to whatever holds the focus, so this also fixes the tab order: one Tab from the name
    // field reaches the copy button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(content->copyButton()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(host->popover());
    QTRY_VERIFY(requestsTo("POST", "/api/v1/tasks/s-1/share") == 1);
}

TEST_F(ShareIntro, ClosingItAnotherWayMakesNoLink)
{
    askForALink();
    ASSERT_TRUE(host->popover());
    // Hiding the popover counts as declining: the pending task id is cleared and no name is sent.
    host->popover()->hide();
    EXPECT_EQ(state->sharing().introTaskId(), std::nullopt);
    // Gives anything queued by the close a chance to run; otherwise the zero counts below could be
    // read too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(requestsTo("PATCH", "/api/v1/users/profile"), 0);
    EXPECT_EQ(requestsTo("POST", "/api/v1/tasks/s-1/share"), 0);

    // The next request asks again, with the button this time.
    askForALink();
    ASSERT_TRUE(host->popover());
    host->content()->copyButton()->click();
    EXPECT_FALSE(host->popover());
    QTRY_VERIFY(requestsTo("POST", "/api/v1/tasks/s-1/share") == 1);
}

TEST_F(ShareIntro, AnotherTaskShownClosesIt)
{
    insertTasks({"s-2"});
    askForALink();
    ASSERT_TRUE(host->popover());
    // Unlike hide() in the test above, a change of task closes the popover but leaves the request
    // for s-1 pending.
    host->setTask(stored("s-2"));
    EXPECT_FALSE(host->popover());
    EXPECT_EQ(state->sharing().introTaskId(), "s-1") << "the host closed it, not the user";
}

}  // namespace
}  // namespace wendril::test
