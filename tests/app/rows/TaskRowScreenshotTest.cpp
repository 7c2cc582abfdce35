/*
 * Builds one window holding a task row for each of many states, along with the suggestion,
 * past-day, calendar and filter-bar widgets, and saves a picture of it once per colour scheme. The
 * tasks and follow-ups go into the application state first, because the row context made from that
 * state is what the rows are built with. The window is then shown, made active and given a focused
 * row, and only after that is it grabbed. The last checks look for palette colours in small areas
 * of that same image, using the geometry the rows report.
 */
#include "rows/CalendarEventRowView.h"
#include "rows/GhostTaskRow.h"
#include "rows/MarkerFilterBar.h"
#include "rows/PastItsDayRow.h"
#include "rows/TaskRowView.h"

#include "app/design/DesignFakes.h"
#include "app/state/AppStateFixture.h"
#include "models/CalendarEvent.h"
#include "models/TaskSuggestion.h"
#include "models/WendrilTask.h"
#include "planning/CarryOverAction.h"
#include "planning/PastItsDay.h"
#include "platform/Clock.h"
#include "stores/FollowUpStore.h"
#include "viewlogic/EmptyState.h"
#include "window/PickerViewSources.h"
#include "window/RowSources.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

namespace wendril::test {
namespace {

using namespace rows;

// A gallery of row states on a real X server, light and dark (the run sets
// WENDRIL_SCREENSHOT_DIR); the pictures stay in the build folder for a
// person to look at, and a few pixels are checked here.
class TaskRowScreenshots : public AppStateFixture, public ::testing::WithParamInterface<design::ColorScheme> {
protected:
    // Empty when the variable is unset, and the gallery then skips itself instead of writing to an
    // unintended place.
    QString shotFolder() const { return qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR"); }
    // Becomes part of the file name, so the light and the dark run do not overwrite each other's
    // picture.
    QString suffix() const { return GetParam() == design::ColorScheme::Dark ? "dark" : "light"; }
};

// Whether some pixel of `area` is within `tolerance` of `color`.
bool holds(const QImage& image, const QRect& area, const QColor& color, int tolerance = 24)
{
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops. An empty area scans nothing and gives false.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            // Each channel is compared on its own: with a tolerance of 8, a red of 100 accepts 92
            // to 108, and green and blue must pass at the same pixel.
            if (std::abs(p.red() - color.red()) <= tolerance && std::abs(p.green() - color.green()) <= tolerance
                && std::abs(p.blue() - color.blue()) <= tolerance)
                return true;
        }
    }
    return false;
}

TEST_P(TaskRowScreenshots, Gallery)
{
    if (shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    design::test::Design design(true, GetParam());
    const auto& palette = design.context.palette();

    WendrilTask plain = task("g-plain", "Book the dentist");
    WendrilTask selected = task("g-selected", "Renew the passport");
    WendrilTask marked = task("g-marked", "Ring the plumber about the leak #call @Ann");
    WendrilTask late = task("g-late", "Send the invoice");
    late.dueAt = utc(2026, 3, 8, 12, 0, 0);
    WendrilTask soon = inProject(task("g-soon", "Plan the spring trip"), "p-home");
    soon.dueAt = utc(2026, 3, 14, 12, 0, 0);
    soon.description = QStringLiteral("Flights, then the hotel");
    soon.recurrenceRuleId = QStringLiteral("r-1");
    soon.plannedAt = utc(2026, 3, 12, 9, 0, 0);
    WendrilTask chase = task("g-chase", "Hear back on the quote");
    WendrilTask waits = task("g-waits", "Contract signed #waiting");
    WendrilTask done = completed(task("g-done", "Pay the rent"), utc(2026, 3, 10, 8, 0, 0));
    WendrilTask later = task("g-later", "Learn the cello");
    later.someday = true;
    WendrilTask gone = task("g-gone", "Repaint the shed");
    gone.canceled = true;
    WendrilTask note = task("g-note", "Ideas for the garden");
    // Type 0 makes this a note, whose row has no checkbox.
    note.taskType = 0;
    WendrilTask past = inProject(task("g-past", "Return the library books"), "p-home");
    past.plannedAt = utc(2026, 3, 6, 9, 0, 0);
    insert(plain, selected, marked, late, soon, chase, waits, done, later, gone, note, past);
    stores::FollowUpStore& followUps = state->followUpStore();
    followUps.setWaiting("g-chase", "Sam", "2026-03-10");
    followUps.setWaiting("g-waits", "Kim", "2026-03-20");
    // The open follow-ups show up in the store some time after setWaiting returns. Building the
    // rows before both are there would draw the two waiting tasks without their chips.
    ASSERT_TRUE(processEventsUntil([&] { return followUps.openByTaskId().size() >= 2; }));

    QWidget gallery;
    gallery.setAutoFillBackground(true);
    QPalette background = gallery.palette();
    background.setColor(QPalette::Window, design.context.color(palette.bgPrimary));
    gallery.setPalette(background);
    auto* column = new QVBoxLayout(&gallery);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(2);
    const RowContext context = window::rowContext(*state, design.context);
    // The gallery is the parent and deletes the row, so the returned pointer is only for reading
    // geometry later. The order of the calls is the order of the rows from top to bottom.
    const auto add = [&](TaskRowView::Inputs inputs) {
        auto* row = new TaskRowView(context, std::move(inputs), &gallery);
        column->addWidget(row);
        return row;
    };
    const auto inputs = [](const WendrilTask& task) {
        TaskRowView::Inputs in;
        in.task = task;
        return in;
    };
    add(inputs(plain));
    // The row the keyboard was handed to, ringed.
    TaskRowView* keyRow = add(inputs(task("g-key", "Water the plants")));
    auto selectedInputs = inputs(selected);
    selectedInputs.isSelected = true;
    selectedInputs.dayMarker = QStringLiteral("Mon");
    add(selectedInputs);
    auto markedInputs = inputs(marked);
    markedInputs.focusGoalTitle = QStringLiteral("Fix up the house");
    TaskRowView* markedRow = add(markedInputs);
    TaskRowView* lateRow = add(inputs(late));
    auto soonInputs = inputs(soon);
    // The taller row is what gives the project and folder names a second line to stand on.
    soonInputs.configuration.height = TaskRowHeight::Md;
    soonInputs.projectName = QStringLiteral("Home");
    soonInputs.folderName = QStringLiteral("Life");
    add(soonInputs);
    add(inputs(chase));
    add(inputs(waits));
    TaskRowView* doneRow = add(inputs(done));
    add(inputs(later));
    add(inputs(gone));
    add(inputs(note));
    // The same completed task again, now with a restore handler, which puts the restore mark where
    // the checkbox stood.
    auto restore = inputs(done);
    restore.onRestore = [] {};
    add(restore);

    TaskSuggestion ghost;
    ghost.id = "s-1";
    ghost.title = QStringLiteral("Book the car service");
    ghost.reason = QStringLiteral("You mentioned it on Monday");
    auto* ghostRow = new GhostTaskRow(design.context, ghost, GhostTaskRow::Style::Capture, std::nullopt, true,
        QStringLiteral("Keep the car running"), [](CarryOverAction) {}, [] {}, &gallery);
    column->addWidget(ghostRow);
    auto* pastRow = new PastItsDayRow(window::rowContext(*state, design.context),
        window::datePickerSources(*state), past, QStringLiteral("Home"), std::nullopt, false, {}, 1, &gallery);
    pastRow->setPickerPresented(true);  // keeps its chips on screen
    column->addWidget(pastRow);
    CalendarEvent event;
    event.id = "e-1";
    event.summary = QStringLiteral("Design review");
    event.startAt = utc(2026, 3, 10, 8, 30, 0);
    event.endAt = utc(2026, 3, 10, 9, 30, 0);
    event.calendarColor = QStringLiteral("#0B8043");
    column->addWidget(new CalendarEventRowView(design.context, state->clock(), [this] { return state->calendar(); }, event, &gallery));
    auto* bar = new MarkerFilterBar(design.context, [](const MarkerFilter&) {}, &gallery);
    bar->set({{"call", "buy", "errand"}, {"Ann", "Sam"}}, MarkerFilter({"call"}, {}));
    // Built last but inserted at index 0, so the bar stands above the rows.
    column->insertWidget(0, bar);

    // The width is fixed and the height comes from the layout, so the last row is not cut off in
    // the picture.
    gallery.resize(640, gallery.sizeHint().height());
    gallery.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gallery));
    gallery.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&gallery));
    // Focus is given only once the window is active, since a widget in an inactive window does not
    // hold the keyboard and the ring checked below depends on it.
    keyRow->setFocus();
    QTest::qWait(150);
    const QImage shot = gallery.grab().toImage();
    // Creates missing parent folders too; QImage::save does not, and would return false.
    QDir().mkpath(shotFolder());
    ASSERT_TRUE(shot.save(shotFolder() + QStringLiteral("/task-rows-%1.png").arg(suffix())));

    // Rows report rectangles in their own coordinates while the image covers the whole gallery, so
    // the corner is mapped and the size kept. The result is used directly as pixel positions,
    // which presumes one image pixel per widget unit.
    const auto inGallery = [&](QWidget* row, const QRectF& rect) {
        return QRect(row->mapTo(&gallery, rect.topLeft().toPoint()), rect.size().toSize());
    };
    EXPECT_TRUE(holds(shot, inGallery(doneRow, doneRow->leadingRect()), design.context.color(palette.accentPrimary), 8))
        << "a filled checkbox";
    // Only the first 14 units are searched: that is the flag itself, without the words after it.
    const QRectF flag = lateRow->flagRect();
    EXPECT_TRUE(holds(shot, inGallery(lateRow, QRectF(flag.topLeft(), QSizeF(14, flag.height()))),
        design.context.color(palette.accentDanger), 16))
        << "a red flag";
    EXPECT_TRUE(holds(shot, inGallery(markedRow, markedRow->chipRect(0)), design.context.color(palette.bgTertiary), 4))
        << "an action chip";
    // A strip 2 wide and 1 high at the left edge, half-way down, where the focus ring runs and no
    // text or checkbox lies.
    EXPECT_TRUE(holds(shot, inGallery(keyRow, QRectF(0, keyRow->height() / 2, 2, 1)), design.context.color(palette.accentPrimary), 16))
        << "the ring of the row with the keyboard";
}

// Runs the gallery twice, with Light and Dark as the readable ends of the test names.
INSTANTIATE_TEST_SUITE_P(Appearances, TaskRowScreenshots,
    ::testing::Values(design::ColorScheme::Light, design::ColorScheme::Dark),
    [](const auto& info) { return info.param == design::ColorScheme::Dark ? std::string("Dark") : std::string("Light"); });

}  // namespace
}  // namespace wendril::test
