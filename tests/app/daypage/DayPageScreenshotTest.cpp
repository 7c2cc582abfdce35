/*
 * Renders the day page and the past-its-day sheet in the light and the dark scheme, saves each
 * picture as a PNG and checks a few pixels against the palette. The fixture seeds tasks and
 * calendar events and settles the day. The test then grabs the main window while a drag hovers
 * over a list, ends the drag, and opens the sheet in that same window, so the steps depend on
 * their order. Without WENDRIL_SCREENSHOT_DIR, or on the offscreen platform, the test skips
 * itself.
 */
#include "daypage/CalendarStripView.h"
#include "daypage/DayView.h"
#include "daypage/PastItsDaySheet.h"
#include "daypage/TodayView.h"
#include "rows/TodayTaskRow.h"
#include "window/MainView.h"

#include "app/design/DesignFakes.h"
#include "app/design/ScreenshotPixels.h"
#include "app/state/SessionFixture.h"
#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "design/DragPayloads.h"
#include "models/CalendarEvent.h"
#include "models/WendrilTask.h"
#include "planning/DayPlanBuckets.h"
#include "planning/TodayHeader.h"
#include "sql/Database.h"
#include "state/DaySettling.h"
#include "state/SidebarState.h"
#include "stores/PastItsDayStore.h"
#include "stores/TaskStore.h"
#include "stores/TodayViewModel.h"
#include "support/WriteFixtures.h"

#include <QDir>
#include <QDragMoveEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

namespace wendril::test {
namespace {

// The settled day page (sections, a drag's insertion line, a finished Big 3
// task, the calendar band) and the past-its-day sheet, light and dark, on a
// real X server. The pictures stay in the build folder to be looked at; a
// few pixels are checked here.
class DayPageScreenshots : public SessionFixture, public ::testing::WithParamInterface<design::ColorScheme> {
protected:
    // Empty when the variable is unset, which the test reads as a reason to skip.
    QString shotFolder() const { return qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR"); }
    QString suffix() const { return GetParam() == design::ColorScheme::Dark ? "dark" : "light"; }
    void fill()
    {
        // Ids are numbered through the joined lists: t0 and t1 are the Big 3, t2 to t4 Other, t5
        // the electricity bill. The place calls below rely on this, so a title added to one list
        // shifts the ids after it.
        const QStringList big3{"Write the quarterly brief", "Call the bank about the loan"};
        const QStringList other{"Book the dentist", "Renew the passport", "Order printer ink"};
        state->db().dbWriter().write([&](Database& db) {
            int n = 0;
            for (const QString& title : big3 + other + QStringList{"Pay the electricity bill"})
                wendril::Records::save(db, task(QString("t%1").arg(n++), title));
            for (const char* id : {"p1", "p2", "p3"}) {
                WendrilTask t = task(QString::fromLatin1(id), QString("Passed task ") + id);
                // Two days before the events below and placed in no section: these three are the
                // rows the sheet is expected to list.
                t.plannedAt = utc(2026, 3, 8, 9, 0, 0);
                wendril::Records::save(db, t);
            }
            CalendarEvent standup;
            standup.id = "e1";
            standup.summary = "Team standup";
            standup.startAt = utc(2026, 3, 10, 8, 30, 0);
            standup.endAt = utc(2026, 3, 10, 9, 30, 0);
            standup.calendarColor = "#0B8043";
            wendril::Records::save(db, standup);
            // A copy of the standup with each field set above written over, the id included, so
            // that it is saved as a second event.
            CalendarEvent lunch = standup;
            lunch.id = "e2";
            lunch.summary = "Lunch with Ana";
            lunch.startAt = utc(2026, 3, 10, 12, 0, 0);
            lunch.endAt = utc(2026, 3, 10, 13, 0, 0);
            lunch.calendarColor = "#F59E0B";
            wendril::Records::save(db, lunch);
        });
        const QDateTime day = state->todayVM().todayAnchor();
        state->taskStore().place("t0", DayPageSection::big3, day);
        state->taskStore().place("t1", DayPageSection::big3, day);
        for (const char* id : {"t2", "t3", "t4"})
            state->taskStore().place(QString::fromLatin1(id), DayPageSection::other, day);
        state->taskStore().place("t5", DayPageSection::evening, day);
        // Completed after it was placed, since a finished task would not be put on the page.
        state->taskStore().toggleCompleteById("t1");
        // Two Big 3 tasks do not settle a day by themselves, and the test asserts the Settled
        // stage.
        state->settling().settleDay(day);
    }
};

TEST_P(DayPageScreenshots, SettledPageAndPastItsDaySheet)
{
    if (shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    start();
    ASSERT_TRUE(state);
    fill();
    // The writes reach the plan through the event loop. Other counts three because t5 went to the
    // evening.
    ASSERT_TRUE(processEventsUntil([&] { return state->todayVM().plan().other.size() == 3; }));
    design::test::Design design(true, GetParam());
    preferences.setValue(QStringLiteral("sidebar.selection"), QStringLiteral("today"));
    MainView view(*state, design.context);
    view.resize(1280, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(400);
    auto* today = view.findChild<daypage::TodayView*>();
    ASSERT_TRUE(today);
    daypage::DayPlanPage* page = today->page();
    ASSERT_EQ(page->stage(), TodayHeader::Stage::Settled);
    daypage::DayPlanSectionsView* sections = page->sections();
    ASSERT_TRUE(sections);
    QDir().mkpath(shotFolder());
    const auto& palette = design.context.palette();
    const QColor accent = design.context.color(palette.accentPrimary);

    // A drag hovering the second row of Other: the line along its top.
    QWidget* list = sections->listOf(1);
    ASSERT_TRUE(list);
    const QList<rows::TodayTaskRow*> rows = sections->rowsOf(1);
    ASSERT_EQ(rows.size(), 3);
    // The drag events only point at the mime data, so it has to live until the leave event has
    // been sent.
    std::unique_ptr<QMimeData> data(design::DragPayloads::tasks({"t5"}));
    // Four points below the second row's top, in its upper part, so the insertion line belongs
    // above that row.
    const QPoint over(list->width() / 2, rows[1]->geometry().top() + 4);
    QDragEnterEvent enter(over, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &enter);
    QDragMoveEvent move(over, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &move);
    QTest::qWait(100);
    const QImage shot = view.grab().toImage();
    ASSERT_TRUE(shot.save(shotFolder() + QStringLiteral("/day-page-%1.png").arg(suffix())));
    // The picture is of the whole window, so the point is mapped out of the list's coordinates
    // first.
    const QPoint line = list->mapTo(&view, QPoint(list->width() / 2, rows[1]->geometry().top()));
    EXPECT_LE(distance(shot.pixelColor(line), accent), 12) << shot.pixelColor(line).name().toStdString();
    // The finished Big 3 task's box is filled with the accent.
    const QList<rows::TodayTaskRow*> big3 = sections->rowsOf(0);
    ASSERT_EQ(big3.size(), 2);
    // The row draws its box at its leading end.
    const QRect boxArea(big3[1]->mapTo(&view, QPoint(0, 0)), QSize(48, big3[1]->height()));
    EXPECT_LE(distance(closest(shot, boxArea, accent), accent), 12);
    // A later event's dot in its calendar colour (the current one breathes).
    ASSERT_TRUE(page->strip());
    ASSERT_EQ(page->strip()->pills().size(), 2);
    daypage::CalendarEventPill* pill = page->strip()->pills()[1];
    EXPECT_EQ(pill->state(), daypage::EventPillState::Future);
    // An 8 by 8 square at the pill's left edge, centred on its height: in a pill 24 high it covers
    // y 8 to 15.
    const QRect dot(pill->mapTo(&view, QPoint(0, pill->height() / 2 - 4)), QSize(8, 8));
    EXPECT_LE(distance(closest(shot, dot, QColor("#F59E0B")), QColor("#F59E0B")), 12);
    // Ends the hover on the same list that got the enter, before the sheet comes up.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(list, &leave);

    // The sheet over the window, the first row selected.
    state->sidebar().setPastItsDayPresented(true);
    ASSERT_TRUE(processEventsUntil([&] { return view.findChild<daypage::PastItsDaySheet*>() != nullptr; }));
    auto* sheet = view.findChild<daypage::PastItsDaySheet*>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    ASSERT_TRUE(processEventsUntil([&] { return sheet->rows().size() == 3; }));
    sheet->tap(state->pastItsDay().orderedIds().front(), {});
    QTest::qWait(200);
    const QImage sheetShot = sheet->grab().toImage();
    ASSERT_TRUE(sheetShot.save(shotFolder() + QStringLiteral("/past-its-day-%1.png").arg(suffix())));
    // The grab is in device pixels: at a ratio of 2 it is twice the sheet's size, and the division
    // brings it back.
    EXPECT_EQ(sheetShot.size() / sheetShot.devicePixelRatio(), daypage::PastItsDaySheet::sheetSize);
}

// Runs the test once for each scheme, with Light or Dark at the end of the test's name.
INSTANTIATE_TEST_SUITE_P(Appearances, DayPageScreenshots,
    ::testing::Values(design::ColorScheme::Light, design::ColorScheme::Dark),
    [](const auto& info) { return info.param == design::ColorScheme::Dark ? std::string("Dark") : std::string("Light"); });

}  // namespace
}  // namespace wendril::test
