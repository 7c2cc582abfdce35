/*
 * Drives the day planner's page through real Qt events against a session with its own database,
 * and checks both what the page shows and what reaches the store. The fixture fills the database
 * with a small set of tasks, builds the page on demand and gives the tests drags, drops, hovers
 * and waits. A typical test stores and plans tasks, shows the page, acts on a widget, then waits
 * until the change has come back from the database to the page's model and its widgets. That way
 * back takes turns of the event loop, so a check made straight after an action sees the old plan,
 * and some tests count on exactly that. Motion is reduced unless a test turns it on in the shared
 * design object, and analytics, toasts and undo depth are read as side effects of the same
 * actions.
 */
#include "planmode/BacklogColumnView.h"
#include "planmode/BacklogColumnsView.h"
#include "planmode/PlanGridView.h"
#include "planmode/PlanModeView.h"
#include "rows/TaskRowView.h"

#include "app/design/DesignFakes.h"
#include "app/design/DrawnSymbols.h"
#include "app/design/DrawnTexts.h"
#include "app/design/ScreenshotPixels.h"
#include "app/lists/FoldFrames.h"
#include "app/state/SessionFixture.h"
#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "design/Controls.h"
#include "design/DragPayloads.h"
#include "design/EmptyStateViews.h"
#include "design/SectionHeaderView.h"
#include "design/ViewSubtitle.h"
#include "daypage/DayToolbarView.h"
#include "design/Controls.h"
#include "lists/LazyTaskList.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "models/WendrilTask.h"
#include "planning/DayPlanBuckets.h"
#include "services/Analytics.h"
#include "sql/Database.h"
#include "state/DayChange.h"
#include "state/DaySettling.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "stores/FolderStore.h"
#include "stores/PlanModeViewModel.h"
#include "stores/ProjectStore.h"
#include "stores/TaskStore.h"
#include "stores/TodayViewModel.h"
#include "support/FrameAnimationDriver.h"
#include "support/Printers.h"
#include "support/WriteFixtures.h"
#include "sync/ErrorTracker.h"
#include "viewlogic/ToastManager.h"
#include "window/MainContentRouter.h"
#include "window/MainView.h"
#include "window/PanelCard.h"
#include "window/PlanViewSources.h"
#include "writes/TaskActionHistory.h"

#include <QAccessible>
#include <QCursor>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QScrollArea>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QVariantAnimation>

namespace wendril::test {
namespace {

using planmode::PlanModeView;
using planmode::PlanSlot;

// The data the tests start from is one pillar, Health, holding the project Running, and four
// tasks: "loose" has no parent and shows in the Inbox, "walk" lies directly in Health, "stretch"
// and "intervals" in the project. The backlog therefore starts with two columns, "inbox" and
// "folder:health", and many expected counts below rest on this.
class PlannerPage : public SessionFixture {
protected:
    // The analytics pointer is set before start() runs, and the records are written after it
    // because they go through the started state's database. Nothing is planned for the day yet, so
    // the grid starts empty.
    void SetUp() override
    {
        SessionFixture::SetUp();
        analyticsService = std::make_unique<Analytics>(
            Analytics::Configuration{}, preferences, clock, errors, nullptr);
        analytics = analyticsService.get();
        start();
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so the tests
        // can use state without checking it.
        ASSERT_TRUE(state);
        Folder health = pillar("health", "Health", 5);
        health.percentage = 30;
        Project run = project("run", std::nullopt);
        run.name = "Running";
        run.folderId = QStringLiteral("health");
        state->db().dbWriter().write([&](Database& db) {
            Records::save(db, health);
            Records::save(db, run);
            Records::save(db, task("loose", "Sort the receipts"));
            Records::save(db, inProject(filed(task("stretch", "Stretch"), "health"), "run"));
            Records::save(db, filed(task("walk", "Walk the dog"), "health"));
            Records::save(db, inProject(task("intervals", "Intervals"), "run"));
        });
        settle();
    }
    void TearDown() override
    {
        // The page is built over sources taken from the state and has to go while the session
        // still stands, so it is destroyed before the base class takes the session down.
        page.reset();
        SessionFixture::TearDown();
    }
    static WendrilTask filed(WendrilTask t, const QString& pillarId)
    {
        // A task that already has a project as its parent comes back unchanged. To get a project
        // task, file it first and then call inProject on the result, as SetUp does for "stretch".
        if (t.parentableType == QLatin1String("Project"))
            return t;
        t.parentableType = QStringLiteral("Folder");
        t.parentableId = pillarId;
        return t;
    }
    // One short turn of the event loop. It promises nothing about slower work, so a change that
    // must come back from the database is better awaited with waitFor.
    void settle() { design::test::spin(20); }
    // A column's opacity as drawn: 1 while its effect is off.
    static double opacity(QWidget* column)
    {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(column->graphicsEffect());
        return effect && effect->isEnabled() ? effect->opacity() : 1.0;
    }
    // The pointer stands over the column too: a widget moved or resized
    // under a pointer left elsewhere by an earlier test gets its leave.
    static void hoverColumn(QWidget* column)
    {
        // Moves the real pointer and also sends the Enter event by hand, so the hover registers
        // without waiting for the platform to deliver it.
        QCursor::setPos(column->mapToGlobal(column->rect().center()));
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(column, &enter);
    }
    // Settles before each look at the condition, so the condition is not judged before pending
    // events have had a turn. The result has to be asserted by the caller, since a wait that ran
    // out is only reported as false.
    bool waitFor(const std::function<bool()>& condition)
    {
        return processEventsUntil([&] {
            settle();
            return condition();
        });
    }
    // Four more pillars with a task each, in a page too narrow for their
    // columns: the backlog scrolls.
    void showColumnsOutOfSight(planmode::BacklogColumnsView*& backlog, QScrollBar*& bar)
    {
        // The new pillars join the Inbox and Health, which makes six columns. At their least width
        // of 240 they need 1440 points, about twice the 700 the page is given. The results go out
        // through references because GoogleTest's ASSERT macros need a function that returns void;
        // callers wrap the call in ASSERT_NO_FATAL_FAILURE so that a failure here stops them too.
        state->db().dbWriter().write([&](Database& db) {
            for (int i = 0; i < 4; ++i) {
                Records::save(db, pillar(QString("p%1").arg(i), QString("Pillar %1").arg(i), 10 + i));
                Records::save(db, filed(task(QString("in-p%1").arg(i), "Task"), QString("p%1").arg(i)));
            }
        });
        PlanModeView& view = show();
        view.resize(700, 800);
        settle();
        backlog = view.backlog();
        ASSERT_TRUE(waitFor([&] { return backlog->columnViews().size() == 6; }));
        ASSERT_FALSE(backlog->fits());
        bar = backlog->scrollArea()->horizontalScrollBar();
    }
    static void expectInSight(planmode::BacklogColumnsView& backlog, QWidget& column)
    {
        // Measured in the viewport's coordinates, where a column scrolled off to the left has a
        // negative x. Both edges are checked, so a column that is only partly visible fails.
        const int left = column.mapTo(backlog.scrollArea()->viewport(), QPoint(0, 0)).x();
        EXPECT_GE(left, 0);
        EXPECT_LE(left + column.width(), backlog.scrollArea()->viewport()->width());
    }
    QDateTime today() const { return state->todayVM().todayAnchor(); }
    // Replaces the page held by the fixture, so a reference from an earlier call dangles
    // afterwards. The new page is built before the old one is destroyed; a test that needs the old
    // one gone first calls page.reset() itself.
    PlanModeView& show()
    {
        page = std::make_unique<PlanModeView>(window::planModeSources(*state), design.context, daypage::DayChrome{});
        page->resize(1200, 800);
        page->show();
        settle();
        return *page;
    }
    // Places the tasks one at a time in the order given, which is the order the section then shows
    // them in. It goes through the store as the app does, not straight to the database, so take an
    // undo depth to compare with after this call.
    void plan(const QStringList& ids, DayPageSection section)
    {
        for (const QString& id : ids)
            state->taskStore().place(id, section, today());
    }
    // Writes the records in one go without a parent or a section: they are Inbox tasks until a
    // test plans or moves them.
    void insertTasks(const QStringList& ids)
    {
        state->db().dbWriter().write([&](Database& db) {
            for (const QString& id : ids)
                Records::save(db, task(id, "Task " + id));
        });
    }
    // Reads the row from the database itself, so it tells what was saved even while the page still
    // shows something older. The test:: prefix is needed, as the bare name would find this member
    // again.
    WendrilTask stored(const QString& id)
    {
        return state->db().dbWriter().read([&](Database& db) { return test::stored(db, id); });
    }
    // Drags the ids over a widget and drops them there; whether it was taken.
    static bool dragAndDrop(QWidget* target, const QStringList& ids, const std::function<void()>& whileOver = {})
    {
        // The events are sent by hand in the order a real drag gives them: enter, move, drop. They
        // point at the mime data without owning it, so it lives until the function returns. The
        // callback runs between move and drop, the one moment when targets and hints are on. A Qt
        // drop event starts out ignored, so the result is true only if a handler accepted it.
        const QPoint at = target->rect().center();
        std::unique_ptr<QMimeData> data(design::DragPayloads::tasks(ids));
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        if (whileOver)
            whileOver();
        QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }
    // Walks the nine slots column by column, each from top to bottom, and skips the empty ones. In
    // the day view this gives the Big 3 from column 0 first, then Other from columns 1 and 2.
    static QStringList filledIds(planmode::PlanGridView* grid)
    {
        QStringList ids;
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                if (rows::TodayTaskRow* taskRow = grid->slotAt(column, row)->row())
                    ids << taskRow->task().id;
        return ids;
    }
    // Toasts are not cleared between the steps of a test, so the counts checked later in a test
    // include the earlier ones.
    QStringList toastMessages() const
    {
        QStringList messages;
        for (const auto& toast : state->toastManager().toasts())
            messages << toast.message;
        return messages;
    }

    // Reduced motion is on by default, so changes land at once and can be checked without waiting
    // for an animation. A test may switch it on a page that is already shown; the next change
    // follows the new value.
    design::test::Design design;
    ErrorTracker errors;
    // Owns the service that the base class sees through its plain analytics pointer. The error
    // tracker handed to it is declared above, so it is destroyed later than the service that uses
    // it.
    std::unique_ptr<Analytics> analyticsService;
    std::unique_ptr<PlanModeView> page;
};

// Runs one page through growing plans, then looks at the last plan again in the evening view. A
// section's bucket holds its whole list; the grid shows what fits and the header tells the rest.
TEST_F(PlannerPage, GridSlotsAndOverflowForZeroToTwelvePlannedTasks)
{
    PlanModeView& view = show();
    planmode::PlanGridView* grid = view.grid();
    struct Case {
        int big3, other, evening;
        int filledBig3, filledOther;
        QString otherLabel;
    };
    // The day view has three slots for the Big 3 and six for Other. With 8 Other tasks six are
    // shown and 8 - 6 = 2 become "+2 more"; with 12 it is "+6 more". Evening tasks fill no slot
    // here and show only in the moon's count.
    const Case cases[] = {
        {0, 0, 0, 0, 0, ""},
        {2, 3, 0, 2, 3, ""},
        {3, 6, 1, 3, 6, ""},
        {3, 8, 0, 3, 6, "+2 more"},
        {0, 12, 10, 0, 6, "+6 more"},
    };
    // Runs on across the cases, so no id is used twice although the tasks of earlier cases stay in
    // the database. The letter in front tells the section an id was made for, which the filters
    // below rely on.
    int made = 0;
    for (const Case& c : cases) {
        // Takes the tasks of the case before out of their sections, so that only the tasks made
        // next are in the grid.
        state->db().dbWriter().write([](Database& db) { db.execute("UPDATE task SET pinned_type = NULL"); });
        QStringList big3, other, evening;
        for (int i = 0; i < c.big3; ++i)
            big3 << QString("b%1").arg(made++);
        for (int i = 0; i < c.other; ++i)
            other << QString("o%1").arg(made++);
        for (int i = 0; i < c.evening; ++i)
            evening << QString("e%1").arg(made++);
        insertTasks(big3 + other + evening);
        plan(big3, DayPageSection::big3);
        plan(other, DayPageSection::other);
        plan(evening, DayPageSection::evening);
        // The totals of the five cases are 0, 5, 10, 11 and 22. They all differ, so the wait
        // cannot be satisfied by the plan of the case before while the new one is still on its
        // way.
        ASSERT_TRUE(waitFor([&] {
            const DayPlanBuckets& p = view.model().dayPlan();
            return int(p.big3.size() + p.other.size() + p.evening.size()) == c.big3 + c.other + c.evening;
        })) << c.big3 << "/" << c.other;
        const QString label = QString("%1 Big 3, %2 Other, %3 Evening").arg(c.big3).arg(c.other).arg(c.evening);

        const QStringList filled = filledIds(grid);
        EXPECT_EQ(filled.filter("b").size(), c.filledBig3) << label.toStdString();
        EXPECT_EQ(filled.filter("o").size(), c.filledOther) << label.toStdString();
        // The Big 3 come first in the list and in the order they were planned. Cutting both lists
        // to the shown number keeps the check valid when there are none.
        EXPECT_EQ(filled.mid(0, c.filledBig3), big3.mid(0, c.filledBig3)) << label.toStdString();
        // Other fills column 1 top to bottom, then column 2.
        if (c.other >= 4) {
            // Index 3 is the fourth Other task. Three fit in column 1, so it heads column 2. With
            // fewer than four that slot has no row to ask, hence the condition.
            EXPECT_EQ(grid->slotAt(2, 0)->row()->task().id, other[3]) << label.toStdString();
        }
        EXPECT_EQ(grid->big3Header()->countText(), "") << label.toStdString();
        // The label stays empty as long as everything fits, also when the six places are exactly
        // full, as with 3 Big 3 and 6 Other.
        EXPECT_EQ(grid->otherHeader()->countText(), c.otherLabel) << label.toStdString();
        EXPECT_EQ(grid->moonButton()->eveningCount(), c.evening) << label.toStdString();
        EXPECT_EQ(grid->moonButton()->symbol(), "moon");
        // Every slot without a task is an empty drop slot with its name.
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row) {
                // An empty slot still has to be present for a drop and named after its section for
                // a screen reader. Column 0 belongs to the Big 3, the other two to Other.
                PlanSlot* slot = grid->slotAt(column, row);
                if (slot->row())
                    continue;
                ASSERT_TRUE(slot->emptySlot());
                EXPECT_EQ(slot->emptySlot()->accessibleName(), column == 0
                        ? "Empty Big 3 slot, drop a task here"
                        : "Empty Other slot, drop a task here");
            }
        // The page's order starts with the grid in the same column by column walk, so only that
        // front part is compared.
        EXPECT_EQ(view.visibleOrder().mid(0, filled.size()), filled) << label.toStdString();
    }

    // The last case in the evening view: nine of ten, "+1 more", the filled moon.
    grid->setEveningMode(true);
    // The evening has all nine slots to itself. Of its ten tasks nine are shown, which leaves the
    // one in "+1 more", while the moon goes on counting all ten.
    EXPECT_EQ(filledIds(grid).size(), 9);
    // Positions count from zero down the columns: position 3 is column 3 / 3 = 1, row 3 % 3 = 0,
    // so both lookups must find the same task.
    EXPECT_EQ(grid->slotAt(1, 0)->row()->task().id, grid->slotFor({2, 3})->row()->task().id);
    EXPECT_EQ(grid->eveningHeader()->countText(), "+1 more");
    EXPECT_TRUE(grid->eveningHeader()->isVisibleTo(grid));
    EXPECT_FALSE(grid->otherHeader()->isVisibleTo(grid));
    EXPECT_EQ(grid->moonButton()->symbol(), "moon.fill");
    EXPECT_EQ(grid->moonButton()->eveningCount(), 10);
    EXPECT_EQ(view.visibleOrder().mid(0, 9), filledIds(grid));
    // The selection keeps its own list of visible tasks, and it has to follow the switch along
    // with the page.
    EXPECT_EQ(state->selection().visibleTaskIds().mid(0, 9), filledIds(grid));
}

// Four clicks in all: on and off with motion reduced, then on and off with motion. The analytics
// counts and the count of observation starts are checked against that sum.
TEST_F(PlannerPage, TheMoonSwitchesToTheEveningAndBack)
{
    insertTasks({"e1"});
    plan({"e1"}, DayPageSection::evening);
    PlanModeView& view = show();
    planmode::MoonButton* moon = view.grid()->moonButton();
    EXPECT_EQ(moon->accessibleName(), "Show evening plan");
    EXPECT_EQ(moon->tooltipLabel(), "Evening");
    EXPECT_EQ(moon->color(), design.context.color(design.context.palette().textTertiary));
    EXPECT_EQ(design::test::paintedTexts(moon), QStringList{"1"}) << "the one evening task's count beside the moon";
    // Taken before the first click and compared after the last, so a restart caused by any of the
    // toggles would show.
    const int starts = view.observationStarts();
    // The header row is the day's two sections, or the evening alone, as a
    // screen reader reads the headers that are shown.
    const auto shownHeaders = [&] {
        // Asks the accessibility interface for the names instead of the header's title, so the
        // check covers what is read out as well as which headers are shown.
        QStringList names;
        for (design::SectionHeaderView* header :
            {view.grid()->big3Header(), view.grid()->otherHeader(), view.grid()->eveningHeader()})
            if (header->isVisibleTo(view.grid()))
                names << QAccessible::queryAccessibleInterface(header)->text(QAccessible::Name);
        return names;
    };
    EXPECT_EQ(shownHeaders(), (QStringList{"Daily Big 3", "Other"}));

    // The capture starts here and stays open to the end of the test, so the later counts include
    // these first clicks.
    LogCapture log("com.wendril.deskapp.Analytics");
    QTest::mouseClick(moon, Qt::LeftButton);
    EXPECT_TRUE(view.grid()->isEveningMode());
    EXPECT_EQ(moon->accessibleName(), "Show day plan");
    EXPECT_EQ(moon->tooltipLabel(), "Back to the day");
    EXPECT_EQ(moon->color(), design.context.color(design.context.palette().accentText));
    EXPECT_EQ(view.grid()->slotAt(0, 0)->row()->task().id, "e1");
    EXPECT_EQ(view.grid()->slotAt(0, 1)->emptySlot()->accessibleName(), "Empty Evening slot, drop a task here");
    EXPECT_EQ(shownHeaders(), QStringList{"In the evening"});
    EXPECT_FALSE(view.grid()->eveningCrossfade()) << "motion reduced: at once";
    QTest::mouseClick(moon, Qt::LeftButton);
    EXPECT_FALSE(view.grid()->isEveningMode());
    EXPECT_EQ(log.matching("evening_toggled").size(), 2);
    // With motion, the old view's picture fades over the new one and goes.
    design.reduceMotion = false;
    QTest::mouseClick(moon, Qt::LeftButton);
    EXPECT_TRUE(view.grid()->isEveningMode());
    // The crossfade has to exist right after the click, before the event loop has run. The grid
    // itself is already in the evening at that moment; only the picture of the old view lingers.
    ASSERT_TRUE(view.grid()->eveningCrossfade());
    EXPECT_TRUE(view.grid()->eveningCrossfade()->isVisible());
    // Waits until the grid no longer holds the picture, since an overlay left behind would go on
    // covering the slots.
    ASSERT_TRUE(design::test::processEventsUntil([&] { return !view.grid()->eveningCrossfade(); }, 10000));
    QTest::mouseClick(moon, Qt::LeftButton);
    EXPECT_EQ(log.matching("evening_toggled [direction=on]").size(), 2);
    EXPECT_EQ(log.matching("evening_toggled [direction=off]").size(), 2);
    // The evening view is the page's own: the observation is not restarted.
    EXPECT_EQ(view.observationStarts(), starts);
}

// Follows a task from the backlog into an empty slot, then a second one into the slot now filled,
// then an unknown id. Hover states are checked inside the callback because they are gone once the
// drop is done.
TEST_F(PlannerPage, ABacklogTaskDroppedOnAnEmptyBig3SlotIsPlannedThere)
{
    PlanModeView& view = show();
    PlanSlot* slot = view.grid()->slotAt(0, 0);
    ASSERT_TRUE(slot->emptySlot());
    EXPECT_FALSE(slot->emptySlot()->showsOutline()) << "no drag, nothing drawn";
    // Only the slot under the drag is the target, but the whole grid answers: another empty slot
    // shows its hint at the same time.
    EXPECT_TRUE(dragAndDrop(slot, {"walk"}, [&] {
        EXPECT_EQ(view.grid()->targetedCell(), (PlanGridLayout::Cell{0, 0}));
        EXPECT_TRUE(view.isDragSessionActive());
        EXPECT_TRUE(slot->emptySlot()->isDropTarget());
        EXPECT_TRUE(view.grid()->slotAt(1, 0)->emptySlot()->showsDropHere());
    }));
    EXPECT_FALSE(view.grid()->targetedCell());
    ASSERT_TRUE(waitFor([&] { return slot->row() && slot->row()->task().id == "walk"; }));
    // A pinned type of 0 is the stored form of the Big 3 section; a task in no section has no
    // value here at all.
    EXPECT_TRUE(stored("walk").pinnedType == qint64(0));
    const BacklogColumn* health = nullptr;
    for (const BacklogColumn& column : view.model().columns())
        if (column.id() == "folder:health")
            health = &column;
    ASSERT_TRUE(health);
    // A planned task leaves the backlog. The model's column and the list drawn from it are both
    // asked, since the widget could lag behind the model.
    EXPECT_FALSE(health->contains("walk"));
    EXPECT_FALSE(view.backlog()->columnView("folder:health")->list()->indexOf("walk"));

    // A filled slot takes the drop before its task. Reduce motion (on
    // here) shows its marker at once.
    EXPECT_TRUE(dragAndDrop(slot, {"loose"}, [&] {
        EXPECT_TRUE(slot->insertionMarker()->isVisible());
        EXPECT_EQ(slot->insertionMarker()->opacity(), 1);
        // The slot behind its task is tinted with the accent at a tenth, and
        // the marker's dot and line are the accent itself.
        const QColor accent = design.context.color(design.context.palette().accentPrimary);
        QColor tint = accent;
        tint.setAlphaF(0.10f);
        QImage behind(slot->size(), QImage::Format_RGB32);
        behind.fill(Qt::white);
        {
            QPainter painter(&behind);
            // The empty render flags leave out the children and the window background. What lands
            // on the white image is the slot's own painting alone, without the task row in front
            // of it, so the pixel in the middle shows the tint.
            slot->render(&painter, QPoint(), QRegion(), {});
        }
        const QColor tinted = test::over(tint, Qt::white);
        const QPoint middle = slot->rect().center();
        // The expected colour is worked out by laying the same tenth of accent over white. The
        // small distance leaves room for rounding in the blend.
        EXPECT_LE(test::distance(behind.pixelColor(middle), tinted), 6) << behind.pixelColor(middle).name().toStdString();
        const QImage marker = test::drawnOver(slot->insertionMarker(), Qt::white);
        EXPECT_LE(test::distance(test::closest(marker, marker.rect(), accent), accent), 6);
    }));
    ASSERT_TRUE(waitFor([&] { return view.model().dayPlan().big3.size() == 2; }));
    // The dropped task went in ahead of the one the slot was showing, so "walk" has moved to the
    // second place.
    EXPECT_EQ(ids(view.model().dayPlan().big3), (QStringList{"loose", "walk"}));

    // An id that names no task is ignored.
    EXPECT_FALSE(dragAndDrop(view.grid()->slotAt(0, 2), {"no-such-task"}));
    EXPECT_FALSE(view.grid()->targetedCell());
    // Gives a wrongly started write time to reach the page, so that the count of two below means
    // something.
    settle();
    EXPECT_EQ(view.model().dayPlan().big3.size(), 2u);
}

// With motion, a filled slot's insertion marker fades in as a drag comes
// over it and out as the drag leaves.
TEST_F(PlannerPage, TheInsertionMarkerFadesInAndOut)
{
    // The marker can only be caught half way with motion on. The drag's events are sent one by one
    // here instead of through dragAndDrop, because this drag has to rest over the slot and then
    // leave without a drop.
    design.reduceMotion = false;
    insertTasks({"walk", "loose"});
    plan({"walk"}, DayPageSection::big3);
    PlanModeView& view = show();
    planmode::PlanSlot* slot = view.grid()->slotAt(0, 0);
    ASSERT_TRUE(waitFor([&] { return slot->row() && slot->row()->task().id == "walk"; }));
    planmode::InsertionMarker* marker = slot->insertionMarker();
    const QPoint at = slot->rect().center();
    std::unique_ptr<QMimeData> data(design::DragPayloads::tasks({"loose"}));
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slot, &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slot, &move);
    EXPECT_TRUE(marker->isVisible());
    EXPECT_TRUE(marker->isFading());
    // Read right after the events, before any turn of the loop could carry the fade to its end.
    EXPECT_LT(marker->opacity(), 1) << "fades in";
    // Waiting for full opacity first makes the fade out start from 1, so the check after the leave
    // is not looking at the rest of the fade in.
    ASSERT_TRUE(waitFor([&] { return marker->opacity() == 1; }));
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(slot, &leave);
    // The marker must stay visible while it fades and is hidden only at the end; hiding it on the
    // leave would cut the fade off.
    EXPECT_TRUE(marker->isVisible()) << "fades out";
    EXPECT_TRUE(marker->isFading());
    ASSERT_TRUE(waitFor([&] { return !marker->isVisible(); }));
    EXPECT_EQ(marker->opacity(), 0);
}

// A drop on the backlog as a whole, not on a header, takes tasks out of the day's sections. Three
// tasks make one toast and one undo step, and a single undo must bring all three back.
TEST_F(PlannerPage, PlannedTasksDroppedOnTheBacklogLeaveThePlanInOneUndoStep)
{
    insertTasks({"a", "b", "c"});
    plan({"a", "b", "c"}, DayPageSection::other);
    PlanModeView& view = show();
    ASSERT_EQ(view.model().dayPlan().other.size(), 3u);
    // Read after the planning above, so the steps that it may have added are not counted as the
    // drop's.
    const int depth = state->undoHistory().depth();

    EXPECT_TRUE(dragAndDrop(view.backlog(), {"a", "b", "c"}, [&] {
        EXPECT_TRUE(view.backlog()->isAreaTargeted());
        EXPECT_TRUE(view.isDragSessionActive());
    }));
    EXPECT_FALSE(view.backlog()->isAreaTargeted());
    ASSERT_TRUE(waitFor([&] { return view.model().dayPlan().other.empty(); }));
    EXPECT_EQ(toastMessages(), QStringList{"Took 3 tasks out of the plan"});
    EXPECT_EQ(state->undoHistory().depth(), depth + 1);
    // Still planned for the day, only out of its section.
    EXPECT_FALSE(stored("a").pinnedType.has_value());
    EXPECT_TRUE(stored("a").plannedAt.has_value());

    // A backlog task and an unknown id: nothing to take out, nothing said.
    EXPECT_FALSE(dragAndDrop(view.backlog(), {"walk"}));
    EXPECT_FALSE(dragAndDrop(view.backlog(), {"no-such-task"}));
    // One toast from the first drop and still one now: the two refused drops added neither a
    // message nor an undo step.
    EXPECT_EQ(toastMessages().size(), 1);
    EXPECT_EQ(state->undoHistory().depth(), depth + 1);

    // The menu's undo works on the app's windows, so the bare page stands in as main window and
    // key window for the command. The sidebar's main window is cleared again at the end because
    // the page is destroyed before the session.
    state->sidebar().setMainWindow(&view);
    state->menus().keyWindow = [&view] { return &view; };
    state->menus().commandUndo();
    ASSERT_TRUE(waitFor([&] { return view.model().dayPlan().other.size() == 3; }));
    state->sidebar().setMainWindow(nullptr);
}

// Tells three outcomes of a drop on the backlog apart: changed, failed, and nothing to change.
// Only the first two are reported to the user, and only the first is accepted.
TEST_F(PlannerPage, AFailedUnplanSaysWhyOnceAndAStaleDropSaysNothing)
{
    insertTasks({"a", "b", "c", "d"});
    plan({"a", "b", "c", "d"}, DayPageSection::other);
    PlanModeView& view = show();
    ASSERT_EQ(view.model().dayPlan().other.size(), 4u);
    state->db().dbWriter().write([](Database& db) {
        // The trigger makes SQLite abort any update of the rows "a" and "b", so their writes fail
        // for real while "c" and "d" can still be changed.
        db.execute("CREATE TRIGGER refuse_ab BEFORE UPDATE ON task WHEN OLD.id IN ('a', 'b') "
                   "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    });
    const int depth = state->undoHistory().depth();
    LogCapture log("wendril.app.DB");

    // Two refused, one taken out: the count is of what changed, and the
    // failure is told once for the drop.
    EXPECT_TRUE(dragAndDrop(view.backlog(), {"a", "b", "c"}));
    // Two writes failed, yet there is one error toast beside the success toast. The log keeps a
    // line for each failure, so it counts two.
    EXPECT_EQ(toastMessages(), (QStringList{"Couldn't save the change.", "Took 1 task out of the plan"}));
    EXPECT_EQ(state->undoHistory().depth(), depth + 1);
    EXPECT_EQ(log.matching("TaskStore day plan write error").size(), 2);
    // Of the four planned tasks only "c" has left, which leaves "a", "b" and "d".
    ASSERT_TRUE(waitFor([&] { return view.model().dayPlan().other.size() == 3; }));
    EXPECT_TRUE(stored("a").pinnedType.has_value());

    // One refused task alone: its error, and the drop is not taken.
    EXPECT_FALSE(dragAndDrop(view.backlog(), {"a"}));
    // Still refused by the trigger. The toasts now number two from the first drop plus this one,
    // three in all.
    EXPECT_EQ(toastMessages().value(0), "Couldn't save the change.");
    EXPECT_EQ(toastMessages().size(), 3);

    // Out of its section already while the page still shows it planned: the
    // write changes nothing, which is no failure.
    state->taskStore().unplace("d");
    // No turn of the event loop may come between the direct change and the drop below. With one,
    // the page would learn that "d" has left its section and the stale case would no longer be
    // tested.
    ASSERT_EQ(view.model().dayPlan().other.size(), 3u) << "the page has not seen the change yet";
    EXPECT_FALSE(dragAndDrop(view.backlog(), {"d"}));
    EXPECT_EQ(toastMessages().size(), 3);
    // One step came from taking out "c" and one from the direct unplace of "d". The failed write
    // and the stale drop added none.
    EXPECT_EQ(state->undoHistory().depth(), depth + 2);
}

// Only slots changed by a drop ease in; a plan changed from elsewhere appears at once. The easing
// may be over by the time a wait returns, so it is recorded from inside the change signal.
TEST_F(PlannerPage, ADropEasesTheSlotsItChangesInUnlessMotionIsReduced)
{
    insertTasks({"p"});
    PlanModeView& view = show();
    planmode::PlanGridView* grid = view.grid();
    // What each slot was doing the moment the grid took the plan's change.
    QList<bool> easing;
    // Qt calls directly connected slots in the order they were connected. This one is added after
    // the page was built, so what the page connected to the signal has already run when the nine
    // slots are read. If the signal comes more than once, the last reading stays.
    QObject::connect(&view.model(), &stores::PlanModeViewModel::dayPlanChanged, &view, [&] {
        easing.clear();
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                easing << grid->slotAt(column, row)->isEasingIn();
    });
    const auto easedSlots = [&] { return int(easing.count(true)); };

    struct Case {
        const char* name;
        bool reduceMotion;
        std::function<void()> change;
        QString firstSlotTask;
        int eased;
    };
    // The cases build on each other and cannot be reordered: each starts from the plan the one
    // before left. After the fourth the slots hold "loose" and "walk", the fifth empties both, and
    // the last one finds an empty grid.
    const Case cases[] = {
        {"a drop, motion reduced", true, [&] { dragAndDrop(grid->slotAt(0, 0), {"walk"}); }, "walk", 0},
        {"unplanned by a drop, motion reduced", true, [&] { dragAndDrop(view.backlog(), {"walk"}); }, "", 0},
        {"a drop", false, [&] { dragAndDrop(grid->slotAt(0, 0), {"walk"}); }, "walk", 1},
        // The new task goes in first: both filled slots change.
        {"a drop before a task", false, [&] { dragAndDrop(grid->slotAt(0, 0), {"loose"}); }, "loose", 2},
        {"unplanned by a drop", false, [&] { dragAndDrop(view.backlog(), {"loose", "walk"}); }, "", 2},
        {"placed elsewhere, no drop", false, [&] { plan({"p"}, DayPageSection::big3); }, "p", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        design.reduceMotion = c.reduceMotion;
        // Cleared before the change, so the wait below ends on a signal from this case and not on
        // the reading of the one before.
        easing.clear();
        c.change();
        ASSERT_TRUE(waitFor([&] { return !easing.isEmpty(); }));
        PlanSlot* first = grid->slotAt(0, 0);
        EXPECT_EQ(first->row() ? first->row()->task().id : QString(), c.firstSlotTask);
        EXPECT_EQ(easedSlots(), c.eased);
        if (c.eased > 0) {
            // The changes all reach the first slot, so it must be among the eased ones; waiting
            // for it to finish also gives the next case a grid at rest.
            EXPECT_TRUE(easing.value(0));
            ASSERT_TRUE(waitFor([&] { return !first->isEasingIn(); }));
        }
        EXPECT_TRUE(!first->graphicsEffect() || !first->graphicsEffect()->isEnabled()) << "at rest, drawn directly";
    }
}

// Where a task lands depends on the header it is dropped on: a pillar's header files it in the
// folder, a project's in the project, and the Inbox header takes it back out. The target and the
// stored parent are both checked.
TEST_F(PlannerPage, DropsOnHeadersMoveTheTasks)
{
    PlanModeView& view = show();
    planmode::BacklogColumnView* health = view.backlog()->columnView("folder:health");
    planmode::BacklogColumnView* inbox = view.backlog()->columnView("inbox");
    ASSERT_TRUE(health && inbox);
    // A column's header counts its tasks, and an empty one shows no count.
    const auto heard = [](planmode::BacklogColumnView* column) {
        return QAccessible::queryAccessibleInterface(column->titleHeader())->text(QAccessible::Name);
    };
    // The one task is "loose". It is moved to Health next, and the Inbox then has to drop the
    // count altogether instead of saying zero.
    EXPECT_EQ(heard(inbox), "Inbox (1)");

    EXPECT_TRUE(dragAndDrop(health->header(), {"loose"}, [&] {
        // The target is known by the column's id here, prefix included, while a project header
        // below is known by the bare project id.
        EXPECT_EQ(view.backlog()->targetedHeaderId(), QString("folder:health"));
        EXPECT_TRUE(view.isDragSessionActive());
    }));
    EXPECT_FALSE(view.backlog()->targetedHeaderId());
    // The parent is read from the database, so the wait ends when the move is saved, whatever the
    // page shows.
    ASSERT_TRUE(waitFor([&] { return stored("loose").parentableId == QString("health"); }));
    EXPECT_EQ(stored("loose").parentableType, QString("Folder"));
    EXPECT_TRUE(waitFor([&] { return heard(inbox) == "Inbox"; })) << heard(inbox).toStdString();
    EXPECT_EQ(inbox->titleHeader()->countText(), QString());

    ASSERT_TRUE(waitFor([&] { return health->projectHeader("run") != nullptr; }));
    EXPECT_TRUE(dragAndDrop(health->projectHeader("run"), {"walk"}, [&] {
        EXPECT_EQ(view.backlog()->targetedHeaderId(), QString("run"));
    }));
    ASSERT_TRUE(waitFor([&] { return stored("walk").parentableId == QString("run"); }));
    EXPECT_EQ(stored("walk").parentableType, QString("Project"));

    EXPECT_TRUE(dragAndDrop(inbox->header(), {"intervals"}));
    ASSERT_TRUE(waitFor([&] { return inbox->column().contains("intervals"); }));
    EXPECT_FALSE(dragAndDrop(inbox->header(), {"no-such-task"}));
}

// The button is hidden by opacity alone, so that keyboard and screen reader users can reach it at
// any time and nothing shifts when it appears. The second half checks what a click on it creates.
TEST_F(PlannerPage, APlusCreatesATaskInItsColumn)
{
    PlanModeView& view = show();
    // Qt gives keyboard focus only within the active window, so without this the focus checks
    // below could not hold.
    QApplication::setActiveWindow(&view);
    planmode::BacklogColumnView* health = view.backlog()->columnView("folder:health");
    ASSERT_TRUE(health);
    design::SymbolButton* plus = health->newTaskButton();
    EXPECT_EQ(plus->accessibleName(), "New task in Health");
    // Always in its place, in the Tab walk and the accessibility tree; drawn
    // only while the header is hovered or it has the keyboard focus.
    EXPECT_TRUE(plus->isVisible());
    EXPECT_TRUE(plus->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(health->newTaskButtonOpacity(), 0.0);
    // Kept from before the hover and compared during it, to show that the button neither moves nor
    // grows.
    const QRect place = plus->geometry();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(health->header(), &enter);
    EXPECT_EQ(health->newTaskButtonOpacity(), 1.0);
    EXPECT_EQ(plus->geometry(), place);
    {
        // The plus in the tertiary text colour.
        const ThemePalette& palette = design.context.palette();
        const QImage drawn = test::drawnOver(plus, design.context.color(palette.bgSecondary));
        // The symbol's colour is reported as an index into the list of candidates. The tertiary
        // text colour comes first, so 0 means that it matched best, ahead of the accent and the
        // primary text colour.
        EXPECT_EQ(test::drawnSymbol(drawn, drawn.rect(), QStringLiteral("plus"), 12,
                      {design.context.color(palette.textTertiary), design.context.color(palette.accentPrimary),
                          design.context.color(palette.textPrimary)})
                      .colour,
            0);
    }
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(health->header(), &leave);
    EXPECT_EQ(health->newTaskButtonOpacity(), 0.0);
    // The pointer has left by now, so only the focus can be what brings the button back.
    plus->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(plus->hasFocus());
    EXPECT_EQ(health->newTaskButtonOpacity(), 1.0);
    plus->clearFocus();
    EXPECT_EQ(health->newTaskButtonOpacity(), 0.0);

    // Hovers again so that the button is drawn when it is clicked, as it would be for a user with
    // a mouse.
    QCoreApplication::sendEvent(health->header(), &enter);
    LogCapture log("com.wendril.deskapp.Analytics");
    QTest::mouseClick(plus, Qt::LeftButton);
    ASSERT_TRUE(state->selection().selectedTaskId());
    // The new task becomes the selected one, and that is how the test learns its id. Its title is
    // empty and it is already filed in the column's pillar.
    const WendrilTask made = stored(*state->selection().selectedTaskId());
    EXPECT_EQ(made.title, "");
    EXPECT_EQ(made.parentableId, QString("health"));
    EXPECT_EQ(log.matching("task_created [source=plan_column_plus]").size(), 1);
    EXPECT_EQ(view.backlog()->columnView("inbox")->newTaskButton()->accessibleName(), "New task in Inbox");
}

// The renames go through the stores, not the page, so the page has to notice them in the database
// and refresh its headers, their spoken names and the button's name.
TEST_F(PlannerPage, RenamedPillarsAndProjectsShowTheirNewNames)
{
    PlanModeView& view = show();
    planmode::BacklogColumnView* health = view.backlog()->columnView("folder:health");
    ASSERT_TRUE(health);
    ASSERT_TRUE(waitFor([&] { return health->projectHeader("run") != nullptr; }));
    EXPECT_EQ(health->projectHeader("run")->title(), "Running");

    // The rename functions return something that counts as true when they fail, so false is the
    // good outcome here.
    ASSERT_FALSE(state->projectStore().renameProject("run", "Long runs"));
    ASSERT_FALSE(state->folderStore().renameFolder("health", "Fitness"));
    ASSERT_TRUE(waitFor([&] {
        // Looked up anew at each try and checked for null, because the header may be replaced
        // while the column takes the change.
        const design::SectionHeaderView* header = health->projectHeader("run");
        return header && header->title() == "Long runs" && health->titleHeader()->title() == "Fitness";
    }));
    EXPECT_EQ(health->projectHeader("run")->accessibleName(), "Long runs (2)") << "the new title with its count";
    EXPECT_TRUE(health->titleHeader()->accessibleName().startsWith("Fitness"));
    EXPECT_EQ(health->newTaskButton()->accessibleName(), "New task in Fitness");
}

// The collapsed state lives in the preferences and not in the widgets. The test closes a group,
// checks what was written, then builds a second page that must read it back.
TEST_F(PlannerPage, ACollapsedProjectGroupStaysCollapsedWhenThePageIsBuiltAgain)
{
    PlanModeView& view = show();
    planmode::BacklogColumnView* health = view.backlog()->columnView("folder:health");
    ASSERT_TRUE(health);
    ASSERT_TRUE(waitFor([&] { return health->projectHeader("run") != nullptr; }));
    EXPECT_TRUE(health->list()->indexOf("intervals"));
    EXPECT_TRUE(state->selection().visibleTaskIds().contains("intervals"));

    QTest::mouseClick(health->projectHeader("run"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !health->list()->indexOf("intervals"); }));
    EXPECT_TRUE(health->projectHeader("run")->isCollapsed());
    // Collapsing hides the rows but not the number: "stretch" and "intervals" still count.
    EXPECT_EQ(health->projectHeader("run")->countText(), "(2)");
    // Hidden rows must leave the selection's list too, or moving through the tasks could land on
    // one that is not shown.
    EXPECT_FALSE(state->selection().visibleTaskIds().contains("intervals"));
    // The preference is a JSON list of project ids, here with the single entry "run".
    EXPECT_EQ(preferences.string(stores::PlanModeViewModel::collapsedKey), QString("[\"run\"]"));

    // The first page is destroyed before the second is built, so nothing can be carried over
    // between them except through the session and the preferences. The references into it must not
    // be used from here on.
    page.reset();
    PlanModeView& again = show();
    planmode::BacklogColumnView* rebuilt = again.backlog()->columnView("folder:health");
    ASSERT_TRUE(rebuilt);
    ASSERT_TRUE(rebuilt->projectHeader("run"));
    EXPECT_TRUE(rebuilt->projectHeader("run")->isCollapsed());
    EXPECT_FALSE(rebuilt->list()->indexOf("intervals"));
    EXPECT_FALSE(state->selection().visibleTaskIds().contains("intervals"));
}

// A project group folds in its header's own animation, as every section
// does: its rows fade where they stood, and fade in when it opens.
TEST_F(PlannerPage, AProjectGroupFoldsInItsHeadersAnimation)
{
    design.reduceMotion = false;
    PlanModeView& view = show();
    planmode::BacklogColumnView* health = view.backlog()->columnView("folder:health");
    ASSERT_TRUE(health);
    ASSERT_TRUE(waitFor([&] { return health->projectHeader("run") != nullptr; }));
    // The first click closes the group and the second opens it, so the second pass depends on the
    // first.
    for (const bool folding : {true, false}) {
        SCOPED_TRACE(folding ? "folding" : "opening");
        const FoldFrames seen = watchFold(
            *health->list(), {}, [&] { QTest::mouseClick(health->projectHeader("run"), Qt::LeftButton); });
        ASSERT_TRUE(seen.started);
        EXPECT_EQ(seen.curve, QEasingCurve::InOutQuad);
        EXPECT_EQ(seen.milliseconds, 150);
        // The number of frames follows from the length of the fold. With a frame of 16 ms, for
        // example, 150 / 16 gives 9 in whole numbers and 7 to 11 would pass; the two frames either
        // way allow for a timer that is early or late.
        EXPECT_GE(seen.frames, 150 / FrameAnimationDriver::frameMilliseconds - 2);
        EXPECT_LE(seen.frames, 150 / FrameAnimationDriver::frameMilliseconds + 2);
        // The group's two rows leave when it closes. When it opens no row leaves, so none may be
        // seen fading out.
        EXPECT_EQ(seen.leavingSeen, folding ? 2 : 0);
        EXPECT_EQ(seen.leavingFaded, folding);
        EXPECT_EQ(seen.enteringFaded, !folding);
        EXPECT_EQ(health->projectHeader("run")->isCollapsed(), folding);
        EXPECT_EQ(!health->list()->indexOf("intervals"), folding);
    }
}

// The page itself listens to drags only to show where a task could go. A drop on its background is
// refused, and the drag session has to end all the same.
TEST_F(PlannerPage, DraggingOverThePageShowsTheHintsButItsBackgroundTakesNothing)
{
    PlanModeView& view = show();
    EXPECT_FALSE(dragAndDrop(&view, {"walk"}, [&] {
        EXPECT_TRUE(view.isPageTargeted());
        EXPECT_TRUE(view.grid()->slotAt(0, 0)->emptySlot()->showsDropHere());
        EXPECT_FALSE(view.grid()->targetedCell());
    }));
    EXPECT_FALSE(view.isDragSessionActive());
    EXPECT_FALSE(view.grid()->slotAt(0, 0)->emptySlot()->showsOutline());
    // Lets any write that was started by mistake finish before the stored task is checked.
    settle();
    EXPECT_FALSE(stored("walk").pinnedType.has_value());
}

// The Planner's own toolbar goes forward only: on the active day its back
// chevron is off and takes no click, one day on it steps back; its title
// opens no calendar on any day, and is no button a screen reader presses.
TEST_F(PlannerPage, ThePlannersToolbarGoesForwardOnlyAndItsTitleOpensNoCalendar)
{
    PlanModeView& view = show();
    // Fetched through a function at each use and never kept, so that the checks after a step to
    // another day look at the header shown then.
    const auto header = [&] { return view.toolbar()->header(); };
    const auto titleClickOpensNothing = [&] {
        QTest::mouseClick(header()->titleElement(), Qt::LeftButton);
        settle();
        EXPECT_FALSE(header()->isCalendarOpen());
        EXPECT_FALSE(header()->calendarPopover());
        EXPECT_NE(QAccessible::queryAccessibleInterface(header()->titleElement())->role(), QAccessible::Button);
    };
    ASSERT_EQ(view.toolbar()->shownDay(), today());
    EXPECT_FALSE(header()->previousButton()->isEnabled()) << "no way back from the active day";
    // A click on the disabled button must leave the day alone; the day is read from the sidebar,
    // which holds it for the Planner.
    QTest::mouseClick(header()->previousButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(state->sidebar().plannerDay(), today());
    titleClickOpensNothing();

    QTest::mouseClick(header()->nextButton(), Qt::LeftButton);
    settle();
    // The calendar works out the next day's start. Adding 24 hours would miss it on a day when the
    // clocks change.
    const QDateTime tomorrow = *calendar.startOfDayAfter(today(), 1);
    ASSERT_EQ(view.toolbar()->shownDay(), tomorrow);
    EXPECT_TRUE(header()->previousButton()->isEnabled());
    titleClickOpensNothing();
    QTest::mouseClick(header()->previousButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(state->sidebar().plannerDay(), today());
    EXPECT_FALSE(header()->previousButton()->isEnabled());
}

// The page watches the database for one day at a time, so a step to another day needs a new
// observation. More than one start would be wasted work, none would leave the old day's plan on
// screen.
TEST_F(PlannerPage, MovingTheShownDayRestartsTheObservationOnce)
{
    insertTasks({"later"});
    state->taskStore().place("later", DayPageSection::big3, *calendar.startOfDayAfter(today(), 1));
    PlanModeView& view = show();
    const int starts = view.observationStarts();
    // The task is planned for tomorrow, so today's Big 3 are empty and the step forward has
    // something to reveal.
    EXPECT_TRUE(view.model().dayPlan().big3.empty());
    state->sidebar().navigateDay(1);
    settle();
    EXPECT_EQ(view.observationStarts(), starts + 1);
    EXPECT_EQ(view.model().shownDay(), *calendar.startOfDayAfter(today(), 1));
    EXPECT_EQ(ids(view.model().dayPlan().big3), QStringList{"later"});
    EXPECT_EQ(view.toolbar()->shownDay(), *calendar.startOfDayAfter(today(), 1));
    ASSERT_TRUE(view.toolbar()->subtitle());

    page->hide();
    // A hidden page stops watching the database.
    EXPECT_FALSE(view.model().isObserving());
}

// The title group stands on the last text baseline: the foot of the date
// title's last line and of the subtitle's "D" ("Drag tasks into today's
// plan.") end on the same row, also when the title wraps onto two lines.
TEST_F(PlannerPage, TheDayTitleAndTheSubtitleShareTheLastBaseline)
{
    // Without the stored key this counts as the first visit, when the subtitle is drawn at full
    // opacity. On a later visit it would start out invisible and leave no ink to measure.
    preferences.remove(design::ViewSubtitle::key);
    PlanModeView& view = show();
    daypage::DayToolbarView* toolbar = view.toolbar();
    ASSERT_TRUE(toolbar->subtitle());
    ASSERT_EQ(toolbar->subtitle()->opacity(), 1.0);
    auto* title = toolbar->findChild<design::ElidedLabel*>(QStringLiteral("title"));
    ASSERT_TRUE(title);
    // The wide page leaves the title on one line and the narrow one makes it wrap, so the last
    // line and not the first has to be the reference.
    for (const int width : {1200, 330}) {
        SCOPED_TRACE(width);
        page->resize(width, page->height());
        settle();
        // The lowest row with ink under the label's first letter, each label
        // drawn on its own (the bar paints its ground behind them).
        const auto foot = [&](QWidget* label, const QString& letter) {
            QImage drawn(label->size(), QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::transparent);
            // Drawing without the window background on a transparent image leaves only the text's
            // own pixels opaque, so the alpha value tells ink from ground.
            label->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
            // Looks only at the left half of the first letter. Letters further along may reach
            // below the baseline, as a "y" does, and would give a false foot.
            const int stem = int(QFontMetricsF(label->font()).horizontalAdvance(letter) / 2);
            int lowest = -1;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x <= stem; ++x)
                    if (drawn.pixelColor(x, y).alpha() > 128)
                        lowest = y;
            // The rows were scanned downwards, so the last hit is the lowest. It is mapped to the
            // toolbar so that the two labels can be compared; -1 stands for no ink at all and is
            // caught by the checks below.
            return lowest < 0 ? -1 : label->mapTo(toolbar, QPoint(0, lowest)).y();
        };
        const int titleFoot = foot(title, title->shownLines().constLast().left(1));
        const int subtitleFoot = foot(toolbar->subtitle(), QStringLiteral("D"));
        ASSERT_GE(titleFoot, 0);
        ASSERT_GE(subtitleFoot, 0);
        // Where each draws its line, whatever the font's descent.
        const QFontMetricsF own(toolbar->subtitle()->font());
        const double titleBaseline = title->mapTo(toolbar, QPoint()).y() + title->lastBaseline();
        // The subtitle's line is centred in its label. In a label 20 high with a line of 16 and an
        // ascent of 12 the baseline would lie at (20 - 16) / 2 + 12 = 14 below the label's top.
        const double subtitleBaseline = toolbar->subtitle()->mapTo(toolbar, QPoint()).y()
            + (toolbar->subtitle()->height() - own.height()) / 2 + own.ascent();
        EXPECT_NEAR(subtitleBaseline, titleBaseline, 1);
        // The ink is compared as well as the computed baselines, so an error in the arithmetic
        // above cannot hide a visible step between the two labels.
        EXPECT_NEAR(subtitleFoot, titleFoot, 1) << "the title ends on row " << titleFoot << ", the subtitle on "
                                                << subtitleFoot << " (" << title->shownLines().size() << " lines)";
    }
}

// The subtitle belongs to the Planner screen, not to its day: on a first
// visit it stays shown through steps to other days and a turn of the day,
// and a later visit starts it hidden.
TEST_F(PlannerPage, OnAFirstVisitTheSubtitleStaysShownWhileThePlannerIs)
{
    preferences.remove(design::ViewSubtitle::key);
    PlanModeView& view = show();
    const auto shown = [&] {
        design::ViewSubtitle* subtitle = view.toolbar()->subtitle();
        return subtitle && subtitle->isFirstVisit() && subtitle->opacity() == 1.0;
    };
    ASSERT_TRUE(shown());
    // The three moves run one after the other on the same page. A turn of the day takes both
    // parts: the clock alone changes nothing on the page until the day change is announced.
    const std::vector<std::pair<const char*, std::function<void()>>> moves = {
        {"the next day", [&] { state->sidebar().navigateDay(1); }},
        {"back to the active day", [&] { state->sidebar().navigateDay(-1); }},
        {"the day turns", [&] { clock.advance(24 * 3600); state->dayChange().dayDidChange(); }},
    };
    for (const auto& [name, move] : moves) {
        // A QPointer turns null when its object is destroyed. That shows that each move really
        // built a new subtitle, which still had to come up as a first visit's.
        const QPointer<design::ViewSubtitle> before = view.toolbar()->subtitle();
        move();
        settle();
        EXPECT_FALSE(before) << name << ": a new subtitle";
        EXPECT_TRUE(shown()) << name;
    }
    EXPECT_EQ(preferences.string(design::ViewSubtitle::key), QStringLiteral("planner"));

    // Builds the second page without touching the key, which now names the planner, so this one
    // counts as a return. The earlier reference is dead from here on.
    PlanModeView& again = show();
    ASSERT_TRUE(again.toolbar()->subtitle());
    EXPECT_FALSE(again.toolbar()->subtitle()->isFirstVisit());
    EXPECT_EQ(again.toolbar()->subtitle()->opacity(), 0.0);
}

TEST_F(PlannerPage, MovingTheActiveDayRestartsTheObservationOnce)
{
    PlanModeView& view = show();
    const QDateTime firstDay = today();
    struct Case {
        const char* name;
        std::function<void()> move;
        int restarts;
    };
    // The cases share one page and run from where the last one ended. The second and the fourth
    // repeat the move before them, and since nothing changes they must not start the observation
    // again.
    const Case cases[] = {
        {"the day turns", [&] { clock.advance(24 * 3600); state->dayChange().dayDidChange(); }, 1},
        {"the day is told again, unturned", [&] { state->dayChange().dayDidChange(); }, 0},
        {"the evening is closed", [&] { state->settling().setLastClosedDate(QStringLiteral("2026-03-10")); }, 1},
        {"the same evening again", [&] { state->settling().setLastClosedDate(QStringLiteral("2026-03-10")); }, 0},
        // The shown day was tomorrow and becomes the active day: one start
        // for the step to it, one for the turn of the day.
        {"the day turns onto the shown day",
            [&] {
                // The page settles between the step and the turn of the day, so the two starts are
                // separate and can be counted.
                state->sidebar().navigateDay(1);
                settle();
                clock.advance(24 * 3600);
                state->dayChange().dayDidChange();
            },
            2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int starts = view.observationStarts();
        c.move();
        settle();
        EXPECT_EQ(view.observationStarts(), starts + c.restarts);
        // The model must agree with the session on the active day and with the sidebar on the
        // shown one, whichever of the two has moved.
        EXPECT_EQ(view.model().activeDay(), today());
        EXPECT_EQ(view.model().shownDay(), state->sidebar().plannerDay());
    }
    // Over the whole table the active day has moved on by two days, and the Planner's shown day
    // has ended up on it.
    EXPECT_EQ(today(), *calendar.startOfDayAfter(firstDay, 2));
    EXPECT_EQ(state->sidebar().plannerDay(), today());
}

// The hover changes both the widths and the opacities, and a drag over the page undoes both, so
// the columns hold still while a task is carried over them.
TEST_F(PlannerPage, TheHoveredColumnWidensAndTheOthersDimUnlessADragIsUnderWay)
{
    PlanModeView& view = show();
    planmode::BacklogColumnsView* backlog = view.backlog();
    ASSERT_TRUE(backlog->fits());
    const std::vector<planmode::BacklogColumnView*> columns = backlog->columnViews();
    ASSERT_EQ(columns.size(), 2u);  // the Inbox and Health
    EXPECT_EQ(columns[0]->width(), columns[1]->width());

    hoverColumn(columns[1]);
    settle();
    EXPECT_EQ(backlog->focusedColumnId(), QString("folder:health"));
    // The focused column gets a quarter more than another. Of 900 points, two columns would take
    // 500 and 400; the tolerance of 2 covers rounding to whole pixels.
    EXPECT_NEAR(columns[1]->width(), 1.25 * columns[0]->width(), 2);
    EXPECT_EQ(opacity(columns[1]), 1.0);
    EXPECT_EQ(opacity(columns[0]), planmode::BacklogColumnsView::dimmedOpacity);

    // A drag over the page: no column is focused and the hover is forgotten.
    std::unique_ptr<QMimeData> data(design::DragPayloads::tasks({"walk"}));
    // Sent to the page near its corner, away from the columns. It must end the hover even so,
    // because it is the drag session that counts and not the place of the drag.
    QDragEnterEvent drag(QPoint(5, 5), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &drag);
    settle();
    EXPECT_FALSE(backlog->focusedColumnId());
    // Forgetting the hover and not just the focus means that no column widens again by itself on
    // the old hover when the drag is over.
    EXPECT_FALSE(backlog->hoveredColumnId());
    EXPECT_EQ(columns[0]->width(), columns[1]->width());
    EXPECT_EQ(opacity(columns[0]), 1.0);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&view, &leave);
}

TEST_F(PlannerPage, TheOtherColumnsDimOnTheGlideAndAFoldingGroupFadesItsRows)
{
    design.reduceMotion = false;
    PlanModeView& view = show();
    planmode::BacklogColumnsView* backlog = view.backlog();
    const std::vector<planmode::BacklogColumnView*> columns = backlog->columnViews();
    ASSERT_EQ(columns.size(), 2u);
    hoverColumn(columns[1]);
    QVariantAnimation* glide = nullptr;
    // The backlog may own more than one animation, so the glide is found as the one that is
    // running right after the hover.
    for (auto* animation : backlog->findChildren<QVariantAnimation*>(Qt::FindDirectChildrenOnly))
        if (animation->state() == QAbstractAnimation::Running)
            glide = animation;
    ASSERT_TRUE(glide);
    EXPECT_EQ(glide->duration(), planmode::backlogGlide.milliseconds);
    // Pausing the glide and setting its time by hand makes the half way point exact, however slow
    // the machine is.
    glide->pause();
    glide->setCurrentTime(glide->duration() / 2);
    EXPECT_GT(opacity(columns[0]), planmode::BacklogColumnsView::dimmedOpacity + 0.1) << "half way, half dimmed";
    EXPECT_LT(opacity(columns[0]), 0.9);
    EXPECT_GT(columns[1]->width(), columns[0]->width());
    glide->setCurrentTime(glide->duration());
    EXPECT_NEAR(opacity(columns[0]), planmode::BacklogColumnsView::dimmedOpacity, 1e-6);

    planmode::BacklogColumnView* health = columns[1];
    ASSERT_TRUE(waitFor([&] { return health->projectHeader("run") != nullptr; }));
    QTest::mouseClick(health->projectHeader("run"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !health->list()->indexOf("intervals"); }));
    // Checked as soon as the row has left the list, while the labels that stand in for the leaving
    // rows are still fading.
    EXPECT_FALSE(health->list()->findChildren<QLabel*>(QStringLiteral("foldLeaving")).isEmpty())
        << "the rows that fold away fade where they stood";
}

TEST_F(PlannerPage, SelectingATaskOutOfSightScrollsItsColumnIntoView)
{
    planmode::BacklogColumnsView* backlog = nullptr;
    QScrollBar* bar = nullptr;
    ASSERT_NO_FATAL_FAILURE(showColumnsOutOfSight(backlog, bar));
    EXPECT_EQ(bar->value(), 0);

    // "in-p3" lies in the last of the six columns, far outside the 700 points of the page. The
    // selection is set in the session and not by a click, so the page has to do the scrolling on
    // its own.
    state->selection().selectTask("in-p3");
    settle();
    planmode::BacklogColumnView* last = backlog->columnView("folder:p3");
    ASSERT_TRUE(last);
    EXPECT_GT(bar->value(), 0);
    expectInSight(*backlog, *last);
}

// The scroll has to follow the task as well as the selection. It is due when the selected task
// changes its column, and not at every change of the columns, which would pull the view away from
// where the user put it.
TEST_F(PlannerPage, TheSelectedTaskMovingToAColumnOutOfSightScrollsItIntoView)
{
    planmode::BacklogColumnsView* backlog = nullptr;
    QScrollBar* bar = nullptr;
    ASSERT_NO_FATAL_FAILURE(showColumnsOutOfSight(backlog, bar));
    state->selection().selectTask("loose");
    settle();
    EXPECT_EQ(bar->value(), 0) << "the Inbox is in sight";

    // The selection stays; its task moves to the last column.
    ASSERT_TRUE(std::holds_alternative<TaskWrites::Change>(state->taskStore().updateFolder("loose", "p3")));
    ASSERT_TRUE(waitFor([&] { return backlog->columnView("folder:p3")->column().contains("loose"); }));
    ASSERT_TRUE(waitFor([&] { return bar->value() > 0; }));
    planmode::BacklogColumnView* last = backlog->columnView("folder:p3");
    expectInSight(*backlog, *last);

    // The columns change again but the task stays in its column: no scroll.
    bar->setValue(0);
    insertTasks({"another"});
    ASSERT_TRUE(waitFor([&] { return backlog->columnView("inbox")->column().contains("another"); }));
    settle();
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(PlannerPage, TheWindowsPanelSitsBesideTheBacklogWhoseColumnsKeepTheirWidthAndScroll)
{
    // Four backlog columns, as in the sample data.
    state->db().dbWriter().write([&](Database& db) {
        for (int i = 0; i < 2; ++i) {
            Records::save(db, pillar(QString("p%1").arg(i), QString("Pillar %1").arg(i), 10 + i));
            Records::save(db, filed(task(QString("in-p%1").arg(i), "Task"), QString("p%1").arg(i)));
        }
    });
    // Both the open page and the selected task are set before the window is built, so it comes up
    // on the Planner with its task panel open.
    preferences.setValue(QStringLiteral("sidebar.selection"), QStringLiteral("planner"));
    state->selection().selectTask("walk");
    MainView window(*state, design.context);
    window.resize(1280, 800);
    window.show();
    settle();
    // The window's router builds the page, so the fixture's own page stays empty here. The cast
    // gives null if another page came up.
    auto* planner = qobject_cast<PlanModeView*>(window.router()->page());
    ASSERT_TRUE(planner);
    auto* panel = planner->findChild<window::PanelCard*>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel, window.panelCard()) << "the window's one card, lent to the page";
    EXPECT_EQ(planner->sidePanel(), panel);
    EXPECT_EQ(panel->parentWidget(), planner);
    EXPECT_GE(planner->backlogRow()->indexOf(panel), 0);
    ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }));
    EXPECT_GE(panel->geometry().left(), planner->backlog()->geometry().right());
    EXPECT_GT(panel->geometry().top(), planner->grid()->geometry().top());

    // Four columns do not fit left of the panel: every one is 240 wide, the
    // one under the pointer 300, and the row scrolls sideways.
    planmode::BacklogColumnsView* backlog = planner->backlog();
    ASSERT_TRUE(waitFor([&] { return backlog->columnViews().size() == 4; }));
    // The pointer over a column, then off the backlog.
    planmode::BacklogColumnView* first = backlog->columnViews().front();
    // Hovering a column and leaving it again puts the backlog in a known state, whatever the
    // pointer did before. The widths below hold only while no column is focused.
    QTest::mouseMove(&window, first->mapTo(&window, first->rect().center()));
    ASSERT_TRUE(waitFor([&] { return backlog->focusedColumnId() == first->column().id(); }));
    QTest::mouseMove(&window, QPoint(window.width() / 2, 4));
    ASSERT_TRUE(waitFor([&] { return !backlog->focusedColumnId(); }));
    EXPECT_FALSE(backlog->fits());
    EXPECT_GT(backlog->scrollArea()->horizontalScrollBar()->maximum(), 0) << "the row scrolls";
    for (planmode::BacklogColumnView* column : backlog->columnViews())
        EXPECT_EQ(column->width(), int(ColumnFocusLayout::minWidth));
    QTest::mouseMove(&window, first->mapTo(&window, first->rect().center()));
    ASSERT_TRUE(waitFor([&] { return backlog->focusedColumnId() == first->column().id(); }));
    // 300 is the least width of 240 widened by a quarter. The neighbour stays at 240, so the extra
    // width goes to the scrolled row and not at the cost of another column.
    ASSERT_TRUE(waitFor([&] { return first->width() == 300; })) << "the column under the pointer";
    EXPECT_EQ(backlog->columnViews()[1]->width(), int(ColumnFocusLayout::minWidth));
    QTest::mouseMove(&window, QPoint(window.width() / 2, 4));

    // Without the panel the four share the whole width and fit.
    state->selection().deselectTask();
    // With no task selected the panel goes, and the backlog gets its width back. That is a second
    // wait, since the columns are laid out after the panel has gone.
    ASSERT_TRUE(waitFor([&] { return !panel->isVisible(); }));
    ASSERT_TRUE(waitFor([&] { return backlog->fits() && backlog->columnViews().back()->width() > 240; }));
    QCursor::setPos(QPoint(5000, 5000));  // out of the way of later tests
}

// At the window's least size with the goals panel open, a backlog row's
// title keeps what its column leaves it and its deadline flag keeps a room
// of its own beside it.
TEST_F(PlannerPage, BesideTheGoalsAtTheLeastSizeATitleKeepsItsRoomAndTheFlagItsOwn)
{
    state->db().dbWriter().write([&](Database& db) {
        for (int i = 0; i < 2; ++i)
            Records::save(db, pillar(QString("p%1").arg(i), QString("Pillar %1").arg(i), 10 + i));
        WendrilTask late = filed(task("late", "Overdue: Submit the expense report"), "health");
        // A deadline in the past puts the flag in this row. The second task has no deadline, so
        // the same check also covers a row without one.
        late.dueAt = utc(2026, 3, 7, 12, 0, 0);
        Records::save(db, late);
        Records::save(db, task("long", "Look into the new CI pipeline for the release"));
    });
    preferences.setValue(QStringLiteral("sidebar.selection"), QStringLiteral("planner"));
    MainView window(*state, design.context);
    window.resize(960, 500);
    window.show();
    settle();
    state->sidebar().openGoals();
    ASSERT_TRUE(waitFor([&] { return state->sidebar().isGoalsVisible(); }));
    auto* planner = qobject_cast<PlanModeView*>(window.router()->page());
    ASSERT_TRUE(planner);
    settle();
    design::test::spin(100);
    // Returns null while the column or the row is not there yet, so the wait below can ask again
    // until both rows have been built.
    const auto rowOf = [&](const QString& column, const QString& id) -> rows::TaskRowView* {
        planmode::BacklogColumnView* view = planner->backlog()->columnView(column);
        return view ? qobject_cast<rows::TaskRowView*>(view->list()->widgetFor(id)) : nullptr;
    };
    rows::TaskRowView* late = nullptr;
    rows::TaskRowView* plain = nullptr;
    ASSERT_TRUE(waitFor([&] {
        late = rowOf("folder:health", "late");
        plain = rowOf("inbox", "long");
        return late && plain;
    }));
    for (rows::TaskRowView* row : {late, plain}) {
        SCOPED_TRACE(row->task().title.toStdString());
        // Climbs from the row to its column, whose width is the measure for the title.
        QWidget* column = row->parentWidget();
        while (column && !qobject_cast<planmode::BacklogColumnView*>(column))
            column = column->parentWidget();
        ASSERT_TRUE(column);
        // The title's right edge must reach at least the column's width less 28, and less the flag
        // and 8 more where there is one. In a column 240 wide that is 212 without a flag and 240 -
        // 28 - 48 = 164 beside a flag of 40.
        const QRectF title = row->titleRect();
        // Cut with the ellipsis, as far as the column lets it reach.
        EXPECT_GE(row->mapTo(column, title.topRight().toPoint()).x(),
            column->width() - 28 - (row->flagRect().isEmpty() ? 0 : int(row->flagRect().width()) + 8));
        if (!row->flagRect().isEmpty()) {
            EXPECT_GE(row->flagRect().left() - title.right(), 4.0) << "the flag keeps a room of its own";
        }
    }
}

// The backlog's columns fit side by side down to 240 points each: at the
// limit every column is whole without a sideways scroll bar; a point less
// and they scroll.
TEST_F(PlannerPage, TheBacklogColumnsFitDownToTheirLeastWidth)
{
    PlanModeView& view = show();
    planmode::BacklogColumnsView* backlog = view.backlog();
    ASSERT_TRUE(waitFor([&] { return backlog->columnViews().size() >= 2; }));
    const int count = int(backlog->columnViews().size());
    const int insets = 2 * planmode::BacklogColumnsView::sideInset;
    const int least = int(ColumnFocusLayout::minWidth);
    for (const int room : {least, least - 1}) {
        SCOPED_TRACE(room);
        // With two columns the backlog gets 2 * 240 = 480 points plus its insets, which fits, then
        // 478, which does not. The insets are added because the columns do not use them.
        backlog->resize(count * room + insets, backlog->height());
        QApplication::processEvents();
        EXPECT_EQ(backlog->fits(), room == least);
        if (room == least) {
            // A column under the pointer may take more than its share;
            // together they fill the room exactly.
            int together = 0;
            for (planmode::BacklogColumnView* column : backlog->columnViews())
                together += column->width();
            // The sum is checked instead of each width, so the result does not depend on where the
            // pointer happens to be.
            EXPECT_EQ(together, count * least);
            EXPECT_FALSE(backlog->scrollArea()->horizontalScrollBar()->isVisible());
        }
    }
}

// The page borrows the panel. It may place it and take it as a child for the time being, but has
// to hand it back without a parent and undamaged when released, when another is lent, and when the
// page itself goes.
TEST_F(PlannerPage, ALentSidePanelSitsBesideTheBacklogAndIsGivenBackWhole)
{
    PlanModeView& view = show();
    QWidget owner;
    // The QPointer would turn null if the page deleted the panel, and the end of the test relies
    // on that. The owner is never shown, so the panel has not been hidden on purpose and must
    // appear once lent.
    QPointer<QWidget> panel = new QWidget(&owner);
    panel->setFixedWidth(300);
    auto* inside = new QLabel(QStringLiteral("kept"), panel);

    view.setSidePanel(panel);
    EXPECT_EQ(view.sidePanel(), panel);
    EXPECT_EQ(panel->parentWidget(), &view);
    EXPECT_GE(view.backlogRow()->indexOf(panel), 0);
    EXPECT_TRUE(panel->isVisible()) << "shown as its owner left it";
    settle();
    EXPECT_GE(panel->geometry().left(), view.backlog()->geometry().right());
    EXPECT_GE(panel->geometry().top(), view.grid()->geometry().bottom());
    // A widget added to the page's column later is no side panel.
    auto* later = new QWidget(&view);
    // Being a child of the page must not be enough to count as the side panel; only a widget lent
    // through setSidePanel does.
    view.layout()->addWidget(later);
    EXPECT_LT(view.backlogRow()->indexOf(later), 0);
    EXPECT_EQ(view.sidePanel(), panel);

    // Given back hidden and without a parent, its children intact; lending
    // another gives the first back the same way.
    EXPECT_EQ(view.releaseSidePanel(), panel);
    EXPECT_FALSE(view.sidePanel());
    EXPECT_FALSE(panel->parentWidget());
    EXPECT_LT(view.backlogRow()->indexOf(panel), 0);
    EXPECT_EQ(inside->parentWidget(), panel);
    EXPECT_FALSE(view.releaseSidePanel()) << "nothing lent";
    // A released panel has no parent, so nobody would delete it. The test gives it back to its
    // owner after each release it goes on from.
    panel->setParent(&owner);
    panel->hide();
    view.setSidePanel(panel);
    EXPECT_FALSE(panel->isVisible()) << "a hidden panel stays hidden";
    QWidget other;
    // Lending a second panel releases the first on its own, and lending null releases the second
    // without putting another in its place.
    view.setSidePanel(&other);
    EXPECT_FALSE(panel->parentWidget());
    view.setSidePanel(nullptr);
    EXPECT_FALSE(other.parentWidget());

    // The page gives back what it holds before it goes.
    panel->setParent(&owner);
    view.setSidePanel(panel);
    // As a child of the page the panel would be deleted with it. It survives only because the page
    // lets go of it before its children are destroyed.
    page.reset();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->parentWidget());
    EXPECT_EQ(inside->text(), "kept");
    panel->setParent(&owner);
}

TEST_F(PlannerPage, EveryStopOfTheTabWalkHasAName)
{
    insertTasks({"a", "b", "c"});
    PlanModeView& planner = show();
    QStringList unnamed;
    // Goes through every descendant, keeps those that are visible and reachable by Tab, and
    // collects the ones without a spoken name, so that a single run lists them all by class and
    // object name.
    for (QWidget* widget : planner.findChildren<QWidget*>()) {
        if (!widget->isVisible() || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
        if (!element || element->text(QAccessible::Name).isEmpty())
            unnamed << QString::fromLatin1(widget->metaObject()->className()) + " " + widget->objectName();
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
}

}  // namespace
}  // namespace wendril::test
