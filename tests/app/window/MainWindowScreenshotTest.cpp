#include "window/LoginView.h"
#include "window/MainView.h"

#include "app/design/DesignFakes.h"
#include "app/state/AppStateFixture.h"
#include "detail/DetailPanelView.h"
#include "lists/InboxView.h"
#include "lists/LazyTaskList.h"
#include "rows/TaskRowView.h"
#include "sidebar/SidebarRows.h"
#include "sidebar/SidebarView.h"
#include "sidebar/ToolbarView.h"
#include "state/AuthManager.h"
#include "state/SelectionState.h"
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

namespace wendril::test {
namespace {

// The main window and the sign-in screen on a real X server, light and
// dark (the run sets WENDRIL_SCREENSHOT_DIR); the pictures stay in the build
// folder for a person to look at, and a few pixels are checked here.
class MainWindowScreenshots : public AppStateFixture, public ::testing::WithParamInterface<design::ColorScheme> {
protected:
    QString shotFolder() const { return qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR"); }
    bool dark() const { return GetParam() == design::ColorScheme::Dark; }
    QString suffix() const { return dark() ? QStringLiteral("dark") : QStringLiteral("light"); }
};

bool near(const QColor& a, const QColor& b, int tolerance = 10)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// A colour at `alpha` over another, as the painter blends it.
QColor over(QColor top, double alpha, const QColor& bottom)
{
    QImage blend(1, 1, QImage::Format_RGB32);
    blend.fill(bottom);
    top.setAlphaF(float(alpha));
    QPainter(&blend).fillRect(0, 0, 1, 1, top);
    return blend.pixelColor(0, 0);
}

TEST_P(MainWindowScreenshots, MainWindow)
{
    if (shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken under xvfb-run";
    design::test::Design design(true, GetParam());
    preferences.setValue(QStringLiteral("sidebar.selection"), QStringLiteral("folder:f-work"));
    MainView view(*state, design.context);
    view.resize(1280, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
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
    EXPECT_PRED3(near, shot.pixelColor(inRow), over(design.context.color(palette.accentPrimary), 0.12, panel), 8)
        << shot.pixelColor(inRow).name().toStdString();
    // The line along the sidebar's edge.
    const QPoint onLine(view.sidebarView()->geometry().right(), 400);
    const QColor line = design.context.color(palette.borderSubtle);
    EXPECT_PRED3(near, shot.pixelColor(onLine), over(line, line.alphaF(), panel), 3)
        << shot.pixelColor(onLine).name().toStdString();
    // The page column's own background beside it.
    EXPECT_PRED3(near, shot.pixelColor(QPoint(700, 600)), design.context.color(palette.bgSecondary), 4)
        << shot.pixelColor(QPoint(700, 600)).name().toStdString();
}

// The Inbox with the task panel open (its title whole in the narrower page
// column) and a row's menu in the page's scheme, grabbed from the screen.
TEST_P(MainWindowScreenshots, InboxWithThePanelAndATasksMenu)
{
    if (shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken under xvfb-run";
    design::test::Design design(true, GetParam());
    preferences.setValue(QStringLiteral("sidebar.selection"), QStringLiteral("inbox"));
    MainView view(*state, design.context);
    view.resize(1100, 760);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    lists::InboxView* inbox = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        inbox = qobject_cast<lists::InboxView*>(view.router()->page());
        return inbox && inbox->list()->widgetFor(QStringLiteral("t-i2"));
    }));
    state->selection().selectTask(QStringLiteral("t-i1"));
    ASSERT_TRUE(processEventsUntil([&] { return view.findChild<::wendril::detail::DetailPanelView*>() != nullptr; }));
    design::test::spin(400);
    EXPECT_EQ(view.toolbar()->titleLabel()->text(), "Inbox");
    EXPECT_FALSE(view.toolbar()->titleLabel()->isTruncated()) << "the title keeps its width beside the panel";
    ASSERT_TRUE(view.grab().toImage().save(shotFolder() + QStringLiteral("/inbox-with-panel-%1.png").arg(suffix())));

    auto* row = qobject_cast<rows::TaskRowView*>(inbox->list()->widgetFor(QStringLiteral("t-i2")));
    ASSERT_TRUE(row);
    const QPoint point(row->width() / 2, row->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, row->mapToGlobal(point));
    QApplication::sendEvent(row, &event);
    QMenu* menu = row->openMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    design::test::spin(200);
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

TEST_P(MainWindowScreenshots, SignIn)
{
    if (shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken under xvfb-run";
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
    const QPoint inButton = send->mapTo(&view, QPoint(8, send->height() / 2));
    EXPECT_PRED3(near, shot.pixelColor(inButton), design.context.color(design.context.palette().accentPrimary), 12)
        << shot.pixelColor(inButton).name().toStdString();
    EXPECT_PRED3(near, shot.pixelColor(QPoint(20, 20)), design.context.color(design.context.palette().bgSecondary), 4);
}

INSTANTIATE_TEST_SUITE_P(Appearances, MainWindowScreenshots,
    ::testing::Values(design::ColorScheme::Light, design::ColorScheme::Dark),
    [](const auto& info) { return info.param == design::ColorScheme::Dark ? std::string("Dark") : std::string("Light"); });

}  // namespace
}  // namespace wendril::test
