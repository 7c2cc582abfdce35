#pragma once

#include "commandbar/CommandBarView.h"
#include "commandbar/WendrilCommands.h"
#include "window/MainView.h"

#include "app/design/DesignFakes.h"
#include "app/state/AppStateFixture.h"
#include "assistant/SystemPromptCache.h"
#include "database/DatabaseManager.h"
#include "models/WendrilTask.h"
#include "sql/Database.h"
#include "state/MenuCommands.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

namespace wendril::test {

// The main window as the program builds it: the menu bar over the main
// view with its command bar, shown and in front, over the sample-data
// session and a few tasks of the test's own.
class CommandFixture : public AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        state->db().dbWriter().write([](Database& db) {
            Records::save(db, task(QStringLiteral("z-open"), QStringLiteral("Zebra report draft")));
            WendrilTask done = task(QStringLiteral("z-done"), QStringLiteral("Zebra report final"));
            done.completed = true;
            done.completedAt = utc(2026, 3, 2, 9, 0, 0);
            Records::save(db, done);
        });
        window.resize(1100, 760);
        view = new MainView(*state, design.context);
        window.setCentralWidget(view);
        menus = new commandbar::WendrilCommands(window.menuBar(),
            {[this]() -> AppState* { return focused ? state.get() : nullptr; }, [this] { ++settingsOpened; }, {}},
            window.menuBar());
        window.show();
        QApplication::setActiveWindow(&window);
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        bar = view->findChild<commandbar::CommandBarView*>();
        EXPECT_TRUE(bar);
        bar->pointerPosition = [this] { return pointer; };
    }
    void TearDown() override
    {
        window.close();
        // The views hold the state: they go before it does.
        delete menus;
        menus = nullptr;
        bar = nullptr;
        view = nullptr;
        delete window.takeCentralWidget();
        AppStateFixture::TearDown();
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(to, Qt::Key(key), modifiers);
    }
    // Opens the bar with Ctrl+K and waits for its field to take the keys.
    void openBar()
    {
        press(Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(state->menus().isCommandBarOpen());
        ASSERT_TRUE(QTest::qWaitFor([this] { return bar->searchField()->hasFocus(); }, 1000));
    }
    void type(const QString& text) { QTest::keyClicks(bar->searchField(), text); }

    design::test::Design design;
    QMainWindow window;
    MainView* view = nullptr;
    commandbar::WendrilCommands* menus = nullptr;
    commandbar::CommandBarView* bar = nullptr;
    bool focused = true;
    int settingsOpened = 0;
    QPoint pointer{5, 5};
};

}  // namespace wendril::test
