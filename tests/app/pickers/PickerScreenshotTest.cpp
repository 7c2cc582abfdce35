/*
 * Opens the schedule picker, its month calendar and the move picker in popovers over a shared
 * anchor window, saves each as a PNG and samples a few pixels against the palette. Setup seeds
 * tasks and an event on fixed March 2026 days, and the pixel checks look up those same days, so
 * the dates in both places must change together. Each test waits for its popover to be exposed,
 * grabs it, then maps calendar cells into popover coordinates before sampling. The test parameter
 * selects the colour scheme, both for the design that draws and for the file names.
 */
#include "pickers/MovePickerView.h"
#include "pickers/PickerFrame.h"
#include "pickers/SchedulePickerView.h"
#include "pickers/SharedCalendarView.h"

#include "app/design/DesignFakes.h"
#include "app/state/AppStateFixture.h"
#include "design/Popover.h"
#include "models/CalendarEvent.h"
#include "models/WendrilTask.h"
#include "stores/SidebarViewModel.h"
#include "window/PickerViewSources.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace wendril::test {
namespace {

using namespace pickers;

// The When picker, the month calendar and the move picker in their popover
// on a real X server, light and dark (the run sets WENDRIL_SCREENSHOT_DIR);
// the pictures stay in the build folder, and a few pixels are checked here.
class PickerScreenshots : public AppStateFixture, public ::testing::WithParamInterface<design::ColorScheme> {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        // Skipping here also keeps the test body from running, so shoot() can count on a folder
        // name; an unset variable reads as empty.
        if (folder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
            GTEST_SKIP() << "screenshots are taken on a virtual X server";
        // Both tests open their picker on this task; its planned day, 12 March, is the cell
        // expected to be filled.
        WendrilTask t = task(QStringLiteral("t1"), QStringLiteral("Pay tax [Finance]"));
        t.plannedAt = utc(2026, 3, 12, 12, 0, 0);
        insert(t);
        // pinnedType 0 is the Big 3 section, which gives 13 March the star-coloured dot.
        for (int i = 0; i < 2; ++i) {
            WendrilTask busy = task(QStringLiteral("busy-%1").arg(i));
            busy.plannedAt = utc(2026, 3, 13, 12, 0, 0);
            busy.pinnedType = 0;
            busy.sortIndexPinned = i;
            insert(busy);
        }
        // 17 March gets a task without a section and an event, nothing in the Big 3, so the month
        // calendar is checked there for accentSuccess instead of the star colour.
        WendrilTask loose = task(QStringLiteral("loose"));
        loose.plannedAt = utc(2026, 3, 17, 12, 0, 0);
        insert(loose);
        CalendarEvent meeting;
        meeting.id = QStringLiteral("standup");
        meeting.startAt = utc(2026, 3, 17, 10, 0, 0);
        insert(meeting);
        anchor.resize(400, 60);
        anchor.move(40, 20);
        anchor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor));
    }
    QString folder() const { return qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR"); }
    QString suffix() const { return GetParam() == design::ColorScheme::Dark ? "dark" : "light"; }
    QImage shoot(QWidget* widget, const QString& name)
    {
        // Runs the event loop for a quarter of a second so pending layout and painting happen
        // before the grab.
        QTest::qWait(250);
        const QImage shot = widget->grab().toImage();
        QDir().mkpath(folder());
        // The suffix keeps the two schemes from overwriting each other, as in
        // when-picker-dark.png. A failed save fails the test but still returns the image, so the
        // pixel checks go on.
        EXPECT_TRUE(shot.save(folder() + QStringLiteral("/%1-%2.png").arg(name, suffix())));
        return shot;
    }
    QColor panel() const { return design.context.color(design.context.palette().bgPrimary); }
    QColor role(const RGBA& color) const { return design.context.color(color); }
    QColor role(const SchemePair& color) const { return design.context.color(color); }
    // Compares each channel separately and ignores alpha: at tolerance 12, reds of 100 and 112
    // match, 100 and 113 do not.
    static bool near(const QColor& a, const QColor& b, int tolerance)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
            && std::abs(a.blue() - b.blue()) <= tolerance;
    }
    // Lets QPainter do the blending, so the expected colour is rounded as painted ones are: white
    // at 0.5 over black gives about 128 per channel. The temporary painter ends with its
    // statement, before the pixel is read.
    static QColor over(QColor top, double alpha, const QColor& bottom)
    {
        QImage blend(1, 1, QImage::Format_RGB32);
        blend.fill(bottom);
        top.setAlphaF(float(alpha));
        QPainter(&blend).fillRect(0, 0, 1, 1, top);
        return blend.pixelColor(0, 0);
    }
    // Whether any pixel of the rectangle is within `tolerance` of the colour.
    static bool holds(const QImage& shot, const QRect& area, const QColor& color, int tolerance)
    {
        // QRect's bottom() and right() are the last row and column inside it, hence <=. Points
        // outside the image are skipped, so an area wholly outside gives false.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (shot.rect().contains(x, y) && near(shot.pixelColor(x, y), color, tolerance))
                    return true;
        return false;
    }

    design::test::Design design{true, GetParam()};
    QWidget anchor;
};

TEST_P(PickerScreenshots, WhenPickerAndMonthCalendar)
{
    SchedulePickerView* picker = nullptr;
    design::Popover* popover = presentPicker(design.context, &anchor, [&](std::function<void()> dismiss) {
        picker = new SchedulePickerView(
            window::datePickerSources(*state), design.context, *stored("t1"), std::move(dismiss));
        return picker;
    });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    const QImage shot = shoot(popover, QStringLiteral("when-picker"));
    InlineCalendarView* calendar = picker->inlineCalendar();
    // Cell rectangles are in the calendar's coordinates, the picture in the popover's.
    auto inShot = [&](const QRect& cell) { return QRect(calendar->mapTo(popover, cell.topLeft()), cell.size()); };

    // Today's outline: accent at half strength along the cell's edge.
    const QRect today = inShot(calendar->cellRect(QDate(2026, 3, 10)));
    // Three pixels across the left edge at mid-height: for a left of 40, x runs from 39 to 41,
    // which absorbs a one-pixel shift of the outline.
    EXPECT_TRUE(holds(shot, QRect(today.left() - 1, today.center().y(), 3, 1),
        over(role(design.context.palette().accentPrimary), 0.5, panel()), 24));
    // The planned day is filled with the accent.
    const QRect selected = inShot(calendar->cellRect(QDate(2026, 3, 12)));
    EXPECT_PRED3(near, shot.pixelColor(selected.left() + 4, selected.top() + 4),
        role(design.context.palette().accentPrimary), 12);
    // A day with Big 3 tasks shows the star-coloured dot under its number.
    const QRect busy = inShot(calendar->cellRect(QDate(2026, 3, 13)));
    // Only the lower half is searched: in a cell 32 high, the bottom 16 rows.
    EXPECT_TRUE(holds(shot, busy.adjusted(0, busy.height() / 2, 0, 0), role(design.context.palette().accentStar), 40));

    picker->setShowFullCalendar(true);
    popover->adjustSize();
    // A scroll value above 0 means the opening scroll has moved the grid. The result is not
    // asserted: after 3 seconds the test simply goes on.
    design::test::processEventsUntil(
        [&] { return picker->monthCalendar()->scrollArea()->verticalScrollBar()->value() > 0; }, 3000);
    QTest::qWait(700);  // the month label fades out
    const QImage month = shoot(popover, QStringLiteral("month-calendar"));
    SharedCalendarView* full = picker->monthCalendar();
    auto inMonth = [&](const QDate& day) {
        const QRect cell = full->cellRect(day);
        // Cells are placed on the scrolled grid, so mapping from the grid takes in the current
        // scroll offset; the grid must not move between the grab and this call.
        return QRect(full->grid()->mapTo(popover, cell.topLeft()), cell.size());
    };
    const QRect monthSelected = inMonth(QDate(2026, 3, 12));
    EXPECT_PRED3(near, month.pixelColor(monthSelected.left() + 4, monthSelected.top() + 4),
        role(design.context.palette().accentPrimary), 12);
    const QRect monthBusy = inMonth(QDate(2026, 3, 17));
    EXPECT_TRUE(holds(
        month, monthBusy.adjusted(0, monthBusy.height() / 2, 0, 0), role(design.context.palette().accentSuccess), 40));
    popover->hide();
}

TEST_P(PickerScreenshots, MovePicker)
{
    // The sample pillars and projects.
    ASSERT_TRUE(processEventsUntil([&] { return !state->sidebarVM().folders().empty(); }));
    MovePickerView* picker = nullptr;
    design::Popover* popover = presentPicker(design.context, &anchor, [&](std::function<void()> dismiss) {
        picker = new MovePickerView(
            window::movePickerSources(*state), design.context, *stored("t1"), std::move(dismiss));
        return picker;
    });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    const QImage shot = shoot(popover, QStringLiteral("move-picker"));
    EXPECT_GT(picker->rows().size(), 4u) << picker->shownLines().join(", ").toStdString();
    EXPECT_GT(popover->height(), 200);
    // Samples the middle of the strip near the bottom edge, which must show bare panel: at 300 by
    // 400, the point (150, 388).
    EXPECT_PRED3(near, shot.pixelColor(popover->width() / 2, popover->height() - 12), panel(), 6);
    popover->hide();
}

// The name function ends test names in Light or Dark instead of an index; the names must stay
// unique within the suite.
INSTANTIATE_TEST_SUITE_P(Appearances, PickerScreenshots,
    ::testing::Values(design::ColorScheme::Light, design::ColorScheme::Dark),
    [](const auto& info) { return info.param == design::ColorScheme::Dark ? "Dark" : "Light"; });

}  // namespace
}  // namespace wendril::test
