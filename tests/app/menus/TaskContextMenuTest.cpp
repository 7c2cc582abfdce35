#include "menus/ShareIntroPopover.h"
#include "menus/TaskContextMenu.h"

#include "app/design/DesignFakes.h"
#include "app/state/AppStateFixture.h"
#include "database/BackendCapability.h"
#include "database/DatabaseManager.h"
#include "daypage/FirstPageLine.h"
#include "design/Controls.h"
#include "design/Popover.h"
#include "rows/TodayTaskRow.h"
#include "sql/Database.h"
#include "state/Drops.h"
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

QStringList texts(const QMenu* menu)
{
    QStringList shown;
    for (const QAction* action : menu->actions())
        shown << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return shown;
}

void rightClick(QWidget* widget)
{
    const QPoint at(widget->width() / 2, widget->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
}

class TaskRowMenus : public AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        insertTasks({"r-1", "r-2", "r-3"});
        state->selection().setVisibleTaskIds({"r-1", "r-2", "r-3"});
        state->selection().deselectTask();
    }
    std::unique_ptr<rows::TodayTaskRow> row(const QString& id, ConfigureMenu configure = {})
    {
        auto made = std::make_unique<rows::TodayTaskRow>(window::rowContext(*state, design.context),
            state->selection(), state->taskStore(), *stored(id), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            MultiSelectContextMenu::provider(*state, design.context, std::move(configure)));
        made->resize(480, made->rowHeight());
        made->show();
        return made;
    }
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

TEST_F(TaskRowMenus, ARowInsideAMultiSelectionOpensTheBatchMenu)
{
    auto one = row("r-1");
    auto two = row("r-2", [](ContextMenuActions& actions) { actions.onDelete = nullptr; });
    auto three = row("r-3");

    // Nothing selected: the row's own menu, with its hook applied.
    EXPECT_EQ(openedOn(two.get()).last(), "—") << "the hook took Delete away";
    EXPECT_EQ(openedOn(one.get()).first(), "Complete");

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
    EXPECT_TRUE(stored("r-1")->someday);
    menu->close();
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
    const auto scaled = [ratio](QRect r) {
        return QRect(int(r.x() * ratio), int(r.y() * ratio), int(r.width() * ratio), int(r.height() * ratio));
    };
    // Past the symbol's column: the label itself.
    const QRect label = menu->actionGeometry(remove).adjusted(32, 0, 0, 0);
    EXPECT_GT(reddish(scaled(label)), 10);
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
        QTRY_VERIFY(state->sharing().isCapable());
        anchor.resize(300, 40);
        anchor.show();
        host = std::make_unique<ShareIntroHost>(state->sharing(), design.context, &anchor);
        host->setTask(stored("s-1"));
    }
    void askForALink() { state->drops().performShare(ShareMenu::Entry::ShareLink, *stored("s-1")); }

    design::test::Design design;
    QWidget anchor;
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
    EXPECT_FALSE(host->popover()) << "closed before the link is made";
    EXPECT_EQ(state->sharing().introTaskId(), std::nullopt);
    QTRY_VERIFY(requestsTo("PATCH", "/api/v1/users/profile") == 1);
    QString sent;
    for (const RecordedRequest& request : backend.requests()) {
        if (request.path == "/api/v1/users/profile")
            sent = QJsonDocument::fromJson(request.body).object().value("name").toString();
    }
    EXPECT_EQ(sent, "Ann Example") << "the service trims what was typed";
    QTRY_VERIFY(requestsTo("POST", "/api/v1/tasks/s-1/share") == 1);
}

TEST_F(ShareIntro, ClosingItAnotherWayMakesNoLink)
{
    askForALink();
    ASSERT_TRUE(host->popover());
    host->popover()->hide();
    EXPECT_EQ(state->sharing().introTaskId(), std::nullopt);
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
    host->setTask(stored("s-2"));
    EXPECT_FALSE(host->popover());
    EXPECT_EQ(state->sharing().introTaskId(), "s-1") << "the host closed it, not the user";
}

}  // namespace
}  // namespace wendril::test
