#include "commandbar/CommandBarRow.h"
#include "commandbar/CommandBarView.h"

#include "app/commandbar/CommandFixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>

namespace wendril::test {
namespace {

using commandbar::CommandBarRow;

// The command bar over the main window on a real X server, light and dark
// (the run sets WENDRIL_SCREENSHOT_DIR); the pictures stay in the build
// folder for a person to look at, and a few pixels are checked here.
class CommandBarScreenshots : public CommandFixture, public ::testing::WithParamInterface<design::ColorScheme> {
protected:
    void SetUp() override
    {
        design.context.setScheme(GetParam());
        CommandFixture::SetUp();
    }
    QString shotFolder() const { return qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR"); }
    QString suffix() const { return GetParam() == design::ColorScheme::Dark ? "dark" : "light"; }
};

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor over(QColor top, double alpha, const QColor& bottom)
{
    QImage blend(1, 1, QImage::Format_RGB32);
    blend.fill(bottom);
    top.setAlphaF(float(alpha));
    QPainter(&blend).fillRect(0, 0, 1, 1, top);
    return blend.pixelColor(0, 0);
}

TEST_P(CommandBarScreenshots, CommandBar)
{
    if (shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    const auto& palette = design.context.palette();
    // The window behind, without the bar, for the backdrop's blend.
    QTest::qWait(150);
    const QImage before = view->grab().toImage();

    openBar();
    type("re");
    press(Qt::Key_Down);
    QTest::qWait(150);
    const QImage shot = view->grab().toImage();
    QDir().mkpath(shotFolder());
    ASSERT_TRUE(shot.save(shotFolder() + QStringLiteral("/command-bar-%1.png").arg(suffix())));

    // The backdrop: black at 20 % over the window.
    const QPoint corner(30, view->height() - 30);
    EXPECT_PRED3(near, shot.pixelColor(corner), over(Qt::black, 0.2, before.pixelColor(corner)), 3)
        << shot.pixelColor(corner).name().toStdString();
    // The panel's own background beside the search field.
    QWidget* panel = bar->panel();
    const QPoint inPanel = panel->mapTo(view, QPoint(panel->width() - 8, 24));
    EXPECT_PRED3(near, shot.pixelColor(inPanel), design.context.color(palette.bgSecondary), 4)
        << shot.pixelColor(inPanel).name().toStdString();
    // The results show the panel's background too, below the rows.
    const QPoint belowRows = panel->mapTo(view, QPoint(60, panel->height() - 3));
    EXPECT_PRED3(near, shot.pixelColor(belowRows), design.context.color(palette.bgSecondary), 4)
        << shot.pixelColor(belowRows).name().toStdString();
    // The highlighted row's fill.
    CommandBarRow* highlighted = nullptr;
    for (CommandBarRow* row : bar->rows())
        if (row->isHighlighted())
            highlighted = row;
    ASSERT_TRUE(highlighted);
    const QPoint inRow = highlighted->mapTo(view, QPoint(highlighted->width() / 2 + 40, 3));
    EXPECT_PRED3(near, shot.pixelColor(inRow), design.context.color(palette.bgElevated), 4)
        << shot.pixelColor(inRow).name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Appearances, CommandBarScreenshots,
    ::testing::Values(design::ColorScheme::Light, design::ColorScheme::Dark),
    [](const auto& info) { return info.param == design::ColorScheme::Dark ? std::string("Dark") : std::string("Light"); });

}  // namespace
}  // namespace wendril::test
