/*
 * Draws the main window on its Today page in each colour scheme and saves three pictures per
 * scheme: the empty page, the written page and the picture of a dragged line. The fixture's
 * session state feeds both the window and its stores, so the test writes a record, runs the event
 * loop until the page shows it, and only then grabs the window. The steps build on each other: the
 * empty picture must come before the tasks and events are written, and the drag needs a first line
 * that is already filled. Expected colours come from the same design context that the window draws
 * with.
 */
#include "daypage/CalendarStripView.h"
#include "daypage/FirstPageLine.h"
#include "daypage/TodayView.h"
#include "window/MainView.h"

#include "app/design/DesignFakes.h"
#include "app/design/ScreenshotPixels.h"
#include "app/state/SessionFixture.h"
#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "models/CalendarEvent.h"
#include "models/Goal.h"
#include "planning/DayPlanBuckets.h"
#include "sql/Database.h"
#include "stores/GoalStore.h"
#include "stores/TaskStore.h"
#include "stores/TodayViewModel.h"
#include "support/WriteFixtures.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QTest>

namespace wendril::test {
namespace {

// The Today first page in the main window on a real X server, light and
// dark (the run sets WENDRIL_SCREENSHOT_DIR): empty, then with two lines
// written. The pictures stay in the build folder for a person to look at;
// a few pixels are checked here.
class FirstPageScreenshots : public SessionFixture, public ::testing::WithParamInterface<design::ColorScheme> {
protected:
    QString shotFolder() const { return qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR"); }
    QString suffix() const { return GetParam() == design::ColorScheme::Dark ? "dark" : "light"; }
};

TEST_P(FirstPageScreenshots, EmptyAndWritten)
{
    // An unset variable reads as an empty string, and the file paths below would then start at the
    // root, as in "/first-page-light.png".
    if (shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    start();
    ASSERT_TRUE(state);
    Goal release = wendril::test::goal("g-1", GoalStatus::Open, true);
    release.description = QStringLiteral("Ship the spring release");
    state->db().dbWriter().write([&](Database& db) { wendril::Records::save(db, release); });
    ASSERT_TRUE(processEventsUntil([&] { return !state->goalStore().goals().empty(); }));
    // Reduced motion turns animation durations into 0, so a grab does not catch one halfway.
    design::test::Design design(true, GetParam());
    // Set before the window is built, so the choice is already stored when MainView is
    // constructed.
    preferences.setValue(QStringLiteral("sidebar.selection"), QStringLiteral("today"));
    MainView view(*state, design.context);
    view.resize(1280, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(300);
    auto* today = view.findChild<daypage::TodayView*>();
    ASSERT_TRUE(today);
    daypage::FirstPageLines* lines = today->page()->lines();
    ASSERT_TRUE(lines);
    QDir().mkpath(shotFolder());
    const auto& palette = design.context.palette();
    const QColor page = design.context.color(palette.bgSecondary);
    const auto ruleAt = [&](daypage::FirstPageLine* line) {
        return line->mapTo(&view, QPoint(line->width() / 2, line->height() - 1));
    };

    const QImage empty = view.grab().toImage();
    ASSERT_TRUE(empty.save(shotFolder() + QStringLiteral("/first-page-%1.png").arg(suffix())));
    EXPECT_LE(distance(empty.pixelColor(ruleAt(lines->line(0))), over(design.context.color(palette.borderDefault), page)), 12)
        << empty.pixelColor(ruleAt(lines->line(0))).name().toStdString();

    for (const QString& title : {QStringLiteral("Write the quarterly brief"), QStringLiteral("Call the bank about the loan")})
        state->taskStore().createUndoably(title, std::nullopt, std::nullopt, std::nullopt,
            stores::TaskStore::Placing{DayPageSection::big3, state->todayVM().todayAnchor()}, "first_page_line");
    // The day's calendar band comes in above the question.
    CalendarEvent standup;
    standup.id = QStringLiteral("standup");
    standup.summary = QStringLiteral("Standup");
    // Both events must fall on the day the page shows, since the wait below needs exactly two
    // pills.
    standup.startAt = utc(2026, 3, 10, 8, 30, 0);
    standup.endAt = utc(2026, 3, 10, 9, 30, 0);
    CalendarEvent lunch = standup;
    lunch.id = QStringLiteral("lunch");
    lunch.summary = QStringLiteral("Lunch with Sam");
    lunch.startAt = utc(2026, 3, 10, 12, 0, 0);
    lunch.endAt = utc(2026, 3, 10, 13, 0, 0);
    state->db().dbWriter().write([&](Database& db) {
        wendril::Records::save(db, standup);
        wendril::Records::save(db, lunch);
    });
    ASSERT_TRUE(processEventsUntil([&] { return !lines->line(1)->task() ? false : true; }));
    // The hero and its strip are looked up afresh on each pass and may still be null.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto* hero = today->page()->hero();
        return hero && hero->strip() && hero->strip()->pills().size() == 2;
    }));
    QTest::qWait(1200);
    const QImage written = view.grab().toImage();
    ASSERT_TRUE(written.save(shotFolder() + QStringLiteral("/first-page-written-%1.png").arg(suffix())));
    // A filled line: the strong rule across, the numeral in the primary text colour.
    const QPoint rule = ruleAt(lines->line(0));
    // Three layers make up the expected colour: the page, the faint rule, then the strong rule
    // over both.
    const QColor baseRule = over(design.context.color(palette.borderDefault), page);
    EXPECT_LE(distance(written.pixelColor(rule), over(design.context.color(palette.borderStrong), baseRule)), 12)
        << written.pixelColor(rule).name().toStdString();
    // The box covers x 12 to 37 and y 8 to 39 of the line. The pixel nearest the ink is compared,
    // so the numeral's exact shape does not matter.
    const QRect numeral(lines->line(0)->mapTo(&view, QPoint(12, 8)), QSize(26, 32));
    const QColor ink = design.context.color(palette.textPrimary);
    EXPECT_LE(distance(closest(written, numeral, ink), ink), 40) << closest(written, numeral, ink).name().toStdString();
    // The band sits on the page's own surface.
    daypage::CalendarStripView* band = today->page()->hero()->strip();
    EXPECT_LE(distance(written.pixelColor(band->mapTo(&view, QPoint(4, band->height() / 2))), page), 6);
    // The empty third line keeps its faint rule.
    EXPECT_LE(distance(written.pixelColor(ruleAt(lines->line(2))), over(design.context.color(palette.borderDefault), page)), 12);

    // A filled line's drag picture: its title whole on the plate.
    QImage dragged;
    // The hook keeps the picture as an image of its own, which outlives the drag object.
    lines->line(0)->runDrag = [&](QDrag& drag) { dragged = drag.pixmap().toImage(); };
    const QPoint from(120, daypage::FirstPageLine::lineHeight / 2);
    QTest::mousePress(lines->line(0), Qt::LeftButton, {}, from);
    // The move carries the left button as held and goes from x 120 to 144, well past Qt's default
    // drag distance of 10 pixels.
    QMouseEvent move(QEvent::MouseMove, from + QPoint(24, 0), lines->line(0)->mapToGlobal(from + QPoint(24, 0)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(lines->line(0), &move);
    QTest::mouseRelease(lines->line(0), Qt::LeftButton, {}, from + QPoint(24, 0));
    // Still null if the move started no drag.
    ASSERT_FALSE(dragged.isNull());
    ASSERT_TRUE(dragged.save(shotFolder() + QStringLiteral("/first-page-line-drag-%1.png").arg(suffix())));
}

INSTANTIATE_TEST_SUITE_P(Appearances, FirstPageScreenshots,
    ::testing::Values(design::ColorScheme::Light, design::ColorScheme::Dark),
    [](const auto& info) { return info.param == design::ColorScheme::Dark ? std::string("Dark") : std::string("Light"); });

}  // namespace
}  // namespace wendril::test
