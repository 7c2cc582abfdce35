/*
 * Fills an account with tasks and notes, shows it in a full main window and takes pictures of the
 * project page and the Notes page, once per colour scheme. Both tests run the same steps through
 * shoot(): start the session, write the records, store the sidebar's selection, build the window,
 * then wait for the list. One grab of the project page is both saved and probed for colours, so
 * the probes translate widget positions into the window's coordinates. The Notes page is reached
 * afterwards by changing the selection, and its picture is saved without being probed.
 */
#include "projects/ProjectView.h"
#include "window/MainView.h"

#include "app/design/DesignFakes.h"
#include "app/design/ScreenshotPixels.h"
#include "app/state/SessionFixture.h"
#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "design/SectionHeaderView.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "models/WendrilTask.h"
#include "rows/MarkerFilterBar.h"
#include "rows/TaskRowView.h"
#include "sql/Database.h"
#include "state/SelectionState.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "support/WriteFixtures.h"
#include "viewlogic/SidebarPage.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QTest>

namespace wendril::test {
namespace {

// A crowded project page in the main window on a real X server, light and
// dark (the run sets WENDRIL_SCREENSHOT_DIR): active tasks with today's
// first, Upcoming and Someday open, Completed folded, the marker filter on
// top; then the Notes page. The pictures stay in the build folder for a person to look at; a
// row's checkbox, a section header's count and the filter bar are checked.
class ProjectPageScreenshots : public SessionFixture {
protected:
    QString shotFolder() const { return qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR"); }
    // Everything goes in through one write on the running session's database, so start() has to
    // come first.
    void crowd()
    {
        state->db().dbWriter().write([&](Database& db) {
            Project garden = project("p-garden", std::nullopt);
            garden.name = "Garden";
            Records::save(db, garden);
            const QStringList titles = {"Turn the compost", "Order seeds #errand", "Call the nursery about roses @ana",
                "Fix the fence gate", "Prune the apple tree", "Buy mulch #errand", "Sketch the new beds",
                "Water the seedlings", "Repot the basil", "Clean the tools"};
            // The index alone decides a task's group: 0 to 5 stay active, with 0 and 3 planned for
            // the 10th; 6 to 8 are planned for the 18th to the 20th; 9 and 10 are parked; 11 to 13
            // are finished. Ten titles serve fourteen tasks, so t-10 takes titles[0] again.
            for (int i = 0; i < 14; ++i) {
                WendrilTask t = inProject(task(QStringLiteral("t-%1").arg(i, 2, 10, QLatin1Char('0')),
                                              titles[i % titles.size()], utc(2026, 3, 9, 9, i, 0)),
                    "p-garden");
                if (i == 0 || i == 3)
                    t.plannedAt = utc(2026, 3, 10, 15, 0, 0);
                else if (i >= 6 && i < 9)
                    t.plannedAt = utc(2026, 3, 12 + i, 10, 0, 0);
                else if (i >= 9 && i < 11) {
                    t.someday = true;
                    t.somedayAt = utc(2026, 3, 1 + i, 9, 0, 0);
                } else if (i >= 11) {
                    t.completed = true;
                    t.completedAt = utc(2026, 3, 10, 7, i, 0);
                }
                Records::save(db, t);
            }
            Folder home = pillar("f-home", "Home");
            Records::save(db, home);
            const QList<std::pair<QString, QString>> notes = {{"Bean varieties to try", "p-garden"},
                {"Frost dates", "p-garden"}, {"Paint colours for the hall", "f-home"}, {"Ideas", ""},
                {"Book list", ""}};
            // The prefix of the home id picks the parent's type: "p-garden" gives a Project,
            // "f-home" a Folder. An empty home leaves both parent fields unset.
            for (int i = 0; i < notes.size(); ++i) {
                WendrilTask n = task(QStringLiteral("n-%1").arg(i), notes[i].first);
                n.taskType = 0;
                if (!notes[i].second.isEmpty()) {
                    n.parentableType = notes[i].second.startsWith("p-") ? "Project" : "Folder";
                    n.parentableId = notes[i].second;
                }
                Records::save(db, n);
            }
        });
    }
    void shoot(design::ColorScheme scheme)
    {
        // The skip returns from shoot() alone, which is enough because the test bodies do nothing
        // else. It comes before start(), so a skipped run builds no session.
        if (shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
            GTEST_SKIP() << "screenshots are taken on a virtual X server";
        start();
        ASSERT_TRUE(state);
        crowd();
        design::test::Design design(true, scheme);
        // Stored before the main view is built, so that the window opens on the garden project;
        // the search for a ProjectView below depends on it.
        preferences.setValue(QStringLiteral("sidebar.selection"), SidebarSelection::project("p-garden").rawValue());
        MainView view(*state, design.context);
        view.resize(1280, 800);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // The pointer rests off the rows, so none shows its hover.
        QCursor::setPos(view.mapToGlobal(QPoint(view.width() - 4, view.height() - 4)));
        auto* page = view.findChild<projects::ProjectView*>();
        ASSERT_TRUE(page);
        ASSERT_TRUE(processEventsUntil([&] { return page->isShowingList(); }));
        QTest::qWait(1300);
        const QImage shot = view.grab().toImage();
        // QImage::save() creates no folders, so the path has to exist before the first picture is
        // written.
        QDir().mkpath(shotFolder());
        const QString name = scheme == design::ColorScheme::Dark ? "dark" : "light";
        ASSERT_TRUE(shot.save(shotFolder() + QStringLiteral("/project-page-%1.png").arg(name)));

        const auto& palette = design.context.palette();
        const QColor background = design.context.color(palette.bgSecondary);
        // Today's first row shows its checkbox outline.
        auto* row = qobject_cast<rows::TaskRowView*>(page->list()->widgetFor(state->selection().visibleTaskIds().front()));
        ASSERT_TRUE(row);
        // leadingRect() is fractional and relative to the row. toAlignedRect() rounds outwards, so
        // no edge of the outline is cut off, and mapTo() moves the result to where the row stands
        // in the picture.
        const QRect box = row->leadingRect().toAlignedRect().translated(row->mapTo(&view, QPoint(0, 0)));
        const QColor stroke = over(design.context.color(palette.borderStrong), background);
        EXPECT_LE(distance(closest(shot, box, stroke), stroke), 60) << closest(shot, box, stroke).name().toStdString();
        // The Upcoming header draws its title in its own colour.
        auto* upcoming = qobject_cast<design::SectionHeaderView*>(page->list()->widgetFor("header:upcoming"));
        ASSERT_TRUE(upcoming);
        const QRect headerArea = QRect(QPoint(0, 0), upcoming->size()).translated(upcoming->mapTo(&view, QPoint(0, 0)));
        const QColor title = upcoming->titleColor();
        EXPECT_LE(distance(closest(shot, headerArea, title), title), 80)
            << closest(shot, headerArea, title).name().toStdString();
        // The filter bar lets the page show through beside its chips.
        rows::MarkerFilterBar* bar = page->filterBar();
        ASSERT_TRUE(bar->isVisible());
        // A point 4 pixels in from the bar's left edge, at half its height. A bar that filled its
        // own ground would show there, and the limit is tighter than for the outline and the title
        // because a flat colour is expected.
        const QPoint besideChips = bar->widget()->mapTo(&view, QPoint(4, bar->widget()->height() / 2));
        EXPECT_LE(distance(shot.pixelColor(besideChips), background), 12)
            << shot.pixelColor(besideChips).name().toStdString();

        // The Notes page, grouped under the Inbox, a pillar and the project.
        state->sidebar().setSidebarSelection(SidebarPage::Notes);
        // Five is the number of notes crowd() wrote. The project page publishes eleven ids while
        // Completed is folded (six active, three upcoming, two parked), so the old list cannot
        // satisfy this wait.
        ASSERT_TRUE(processEventsUntil([&] { return state->selection().visibleTaskIds().size() == 5; }));
        QTest::qWait(300);
        ASSERT_TRUE(view.grab().toImage().save(shotFolder() + QStringLiteral("/notes-page-%1.png").arg(name)));
    }
};

TEST_F(ProjectPageScreenshots, Light)
{
    shoot(design::ColorScheme::Light);
}

TEST_F(ProjectPageScreenshots, Dark)
{
    shoot(design::ColorScheme::Dark);
}

}  // namespace
}  // namespace wendril::test
