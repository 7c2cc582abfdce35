/*
 * Fills a session with folders, projects and tasks, places seven of the tasks into today's plan,
 * then shows the main window once per colour scheme and grabs it in the middle of a simulated
 * drag. The data is written once and shared by both passes, while the design, the window and the
 * drag payload are rebuilt for each. Each grab is saved as a PNG, and expected colours computed
 * from the palette are compared with its pixels within a tolerance.
 */
#include "planmode/BacklogColumnView.h"
#include "planmode/BacklogColumnsView.h"
#include "planmode/PlanGridView.h"
#include "planmode/PlanModeView.h"
#include "window/MainView.h"
#include "window/MainContentRouter.h"

#include "app/design/DesignFakes.h"
#include "app/design/ScreenshotPixels.h"
#include "app/state/SessionFixture.h"
#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "design/DragPayloads.h"
#include "design/EmptyStateViews.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "models/WendrilTask.h"
#include "planning/DayPlanBuckets.h"
#include "sql/Database.h"
#include "state/SelectionState.h"
#include "stores/PlanModeViewModel.h"
#include "stores/TaskStore.h"
#include "stores/TodayViewModel.h"
#include "support/WriteFixtures.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

namespace wendril::test {
namespace {

// The Planner in the main window, light and dark, on a real X server, with a
// drag over a pillar's header: the picture stays in the build folder to be
// looked at, and a few pixels are checked here (an empty slot's outline, the
// header's highlight, the moon).
class PlannerScreenshots : public SessionFixture {
protected:
    // Returns an empty string when the variable is unset, which the test takes as a request to
    // skip.
    QString shotFolder() const { return qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR"); }
    // Needs the state that start() creates, so it runs after it. The records go to the database
    // first, because the placements below refer to tasks by id.
    void fill()
    {
        Folder health = pillar("health", "Health", 5);
        health.percentage = 30;
        Folder work = pillar("work", "Work", 6);
        work.percentage = 50;
        Project run = project("run", std::nullopt);
        run.name = "Half marathon";
        run.folderId = QStringLiteral("health");
        Project launch = project("launch", std::nullopt);
        launch.name = "Spring launch";
        launch.folderId = QStringLiteral("work");
        // Takes the task by value and returns the changed copy, so the caller's task stays
        // unfiled.
        const auto filed = [](WendrilTask t, const QString& type, const QString& id) {
            t.parentableType = type;
            t.parentableId = id;
            return t;
        };
        // Folders and projects are saved before the tasks that name them as parents.
        state->db().dbWriter().write([&](Database& db) {
            Records::save(db, health);
            Records::save(db, work);
            Records::save(db, run);
            Records::save(db, launch);
            int n = 0;
            // Ids follow call order: the first call makes t0, the second t1. Inserting or
            // reordering calls shifts the ids that the placements, the selection and the drag
            // below rely on. Leaving out the type saves the task without a parent.
            const auto add = [&](const QString& title, const QString& type = {}, const QString& id = {}) {
                WendrilTask t = task(QString("t%1").arg(n++), title);
                Records::save(db, type.isEmpty() ? t : filed(t, type, id));
            };
            add("Write the quarterly brief", "Folder", "work");          // t0
            add("Call the bank about the loan");                         // t1
            add("Book the dentist", "Folder", "health");                 // t2
            add("Renew the passport");                                   // t3
            add("Order printer ink");                                    // t4
            add("Plan the week's meals", "Folder", "health");            // t5
            add("Read before bed", "Folder", "health");                  // t6
            add("Sort the receipts");
            add("Reply to Ana about the trip");
            add("Stretch for ten minutes", "Folder", "health");
            add("Long run on Sunday", "Project", "run");
            add("Buy new running shoes", "Project", "run");
            add("Review the release notes", "Folder", "work");
            add("Draft the launch email", "Project", "launch");
            add("Book the venue", "Project", "launch");
        });
        const QDateTime day = state->todayVM().todayAnchor();
        state->taskStore().place("t0", DayPageSection::big3, day);
        state->taskStore().place("t1", DayPageSection::big3, day);
        // Four tasks here, which the test later checks against the plan's size. From t7 on, the
        // tasks are left unplaced.
        for (const char* id : {"t2", "t3", "t4", "t5"})
            state->taskStore().place(QString::fromLatin1(id), DayPageSection::other, day);
        state->taskStore().place("t6", DayPageSection::evening, day);
    }
};

TEST_F(PlannerScreenshots, ThePlannerWithADragOverAPillarsHeader)
{
    // The offscreen platform is skipped even when a folder is set.
    if (shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    start();
    ASSERT_TRUE(state);
    fill();
    QDir().mkpath(shotFolder());
    for (design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        const QString suffix = scheme == design::ColorScheme::Dark ? "dark" : "light";
        // Declared before the window, which uses its context, so it is destroyed after it at the
        // end of each pass.
        design::test::Design design(true, scheme);
        // The preference and the selection are both set before the window is built.
        preferences.setValue(QStringLiteral("sidebar.selection"), QStringLiteral("planner"));
        state->selection().selectTask("t1");
        MainView view(*state, design.context);
        view.resize(1280, 800);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Gives the exposed window time to process events and settle before its widgets are looked
        // up.
        QTest::qWait(400);
        auto* page = view.findChild<planmode::PlanModeView*>();
        ASSERT_TRUE(page);
        ASSERT_EQ(page->model().dayPlan().other.size(), 4u);
        planmode::BacklogColumnView* health = page->backlog()->columnView("folder:health");
        ASSERT_TRUE(health);

        // A drag over the pillar's header.
        std::unique_ptr<QMimeData> data(design::DragPayloads::tasks({"t3"}));
        // Event positions are in the receiving widget's own coordinates, hence the header's rect
        // rather than a point in the window.
        const QPoint at = health->header()->rect().center();
        // Qt's drag events keep only a plain pointer to the mime data, so the unique_ptr must
        // outlive them. The enter event goes before the move, as in a real drag.
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(health->header(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(health->header(), &move);
        QTest::qWait(100);
        ASSERT_TRUE(page->isDragSessionActive());
        const QImage shot = view.grab().toImage();
        ASSERT_TRUE(shot.save(shotFolder() + QStringLiteral("/planner-%1.png").arg(suffix)));

        const auto& palette = design.context.palette();
        // The translucent colours below are blended over this background to get the opaque colour
        // expected on screen.
        const QColor surface = design.context.color(palette.bgSecondary);
        // The third Big 3 slot is empty: its dashed outline shows the drag.
        planmode::PlanSlot* empty = page->grid()->slotAt(0, 2);
        ASSERT_TRUE(empty->emptySlot());
        const QColor outline = over(design.context.color(palette.borderDefault), surface);
        // A strip one pixel high, from x = 12 to 35 in the slot. A single point could fall in a
        // gap between dashes, so the closest match along the strip is compared.
        const QRect topEdge(empty->mapTo(&view, QPoint(12, 0)), QSize(24, 1));
        EXPECT_LE(distance(closest(shot, topEdge, outline), outline), 16) << suffix.toStdString();
        // The header's 15 % accent, right of its title.
        QColor tint = design.context.color(palette.accentPrimary);
        // Each blended channel is 15 % accent plus 85 % surface: an accent of 100 over a surface
        // of 240 gives 15 + 204 = 219.
        tint.setAlphaF(0.15f);
        const QColor highlight = over(tint, surface);
        // Sampled 40 pixels in from the right edge and 4 down, away from the title's text. The
        // point is used directly as an image pixel, which assumes a device pixel ratio of 1.
        const QPoint inHeader = health->header()->mapTo(&view, QPoint(health->header()->width() - 40, 4));
        EXPECT_LE(distance(shot.pixelColor(inHeader), highlight), 12)
            << suffix.toStdString() << " " << shot.pixelColor(inHeader).name().toStdString();
        // The moon in the tertiary text colour.
        planmode::MoonButton* moon = page->grid()->moonButton();
        const QColor ink = design.context.color(palette.textTertiary);
        // A 12 by 12 box, 4 pixels from the button's left edge and centred vertically: a height of
        // 28 would put its top at 8. The closest pixel in it is compared, since the glyph does not
        // fill the box.
        const QRect icon(moon->mapTo(&view, QPoint(4, (moon->height() - 12) / 2)), QSize(12, 12));
        EXPECT_LE(distance(closest(shot, icon, ink), ink), 24) << suffix.toStdString();

        // Ends the drag while the payload and the window still exist, before the next scheme
        // starts.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(health->header(), &leave);
    }
}

}  // namespace
}  // namespace wendril::test
