/*
 * Drives the project page and the Notes page against a real session and database, and checks what
 * they list, in which order, and what they say when empty. Tests write records, build a page over
 * the session's sources, then compare the list's outline with the ids published to the selection
 * state, which have to agree for keyboard and click selection to work. Changes made after a page
 * is shown arrive through the event loop, so they are waited for. Folds are stored in the
 * preferences and notes in the database, so both must survive the page, and notes a new session
 * too.
 */
#include "projects/NotesView.h"
#include "projects/ProjectPages.h"
#include "projects/ProjectView.h"

#include "app/design/DesignFakes.h"
#include "app/lists/FoldFrames.h"
#include "app/state/SessionFixture.h"
#include "assistant/SystemPromptCache.h"
#include "coding/Records.h"
#include "commandbar/CommandBarView.h"
#include "commandbar/WendrilCommands.h"
#include "database/DatabaseManager.h"
#include "design/EmptyStateViews.h"
#include "design/SectionHeaderView.h"
#include "detail/DetailTitleField.h"
#include "lists/LazyTaskList.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "models/WendrilTask.h"
#include "rows/MarkerFilterBar.h"
#include "rows/TaskRowView.h"
#include "sidebar/ToolbarView.h"
#include "sql/Database.h"
#include "state/DayChange.h"
#include "state/SelectionState.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "state/SessionStatus.h"
#include "stores/PastItsDayStore.h"
#include "stores/TodayViewModel.h"
#include "support/FrameAnimationDriver.h"
#include "support/Printers.h"
#include "support/WriteFixtures.h"
#include "viewlogic/SidebarPage.h"
#include "window/ListViewSources.h"
#include "window/MainContentRouter.h"
#include "window/MainView.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QTest>

namespace wendril::test {
namespace {

using projects::NotesView;
using projects::ProjectView;
using Section = ProjectView::Section;

// A signed-in session over an empty account, its clock standing at
// Tuesday 10 March 2026 09:00 UTC (the active day is the 10th).
class ProjectPages : public SessionFixture {
protected:
    // The session starts before the test writes anything, so pages see an account that has already
    // settled. A fixture that needs another clock or another start has to arrange it before this
    // runs, or bypass it.
    void SetUp() override
    {
        SessionFixture::SetUp();
        start();
        ASSERT_TRUE(state);
        settle();
    }
    // Saves records of mixed types in argument order within one write, so a page never sees half
    // of the set. Saving an id that is already stored updates it: tests insert a changed task or
    // project again to edit it.
    template <class... Records>
    void insert(const Records&... records)
    {
        state->db().dbWriter().write([&](Database& db) { (wendril::Records::save(db, records), ...); });
    }
    void settle() { design::test::spin(20); }
    // Takes the page and hands it back, so the caller owns it and it lives as long as the caller's
    // variable. The fixed size gives the list a viewport to lay its rows out in before they are
    // looked up or clicked.
    template <class Page>
    std::unique_ptr<Page> show(std::unique_ptr<Page> page)
    {
        page->resize(700, 600);
        page->show();
        settle();
        return page;
    }
    QDateTime at(int day, int hour = 9) const { return utc(2026, 3, day, hour, 0, 0); }
    // Tasks made without a date share one creation time, 1 March 09:00, so a test that checks the
    // order of active tasks passes its own dates.
    WendrilTask inGarden(const QString& id, const QDateTime& createdAt = utc(2026, 3, 1, 9, 0, 0))
    {
        return inProject(task(id, QStringLiteral("Task ") + id, createdAt), "p-garden");
    }
    // A task type of 0 is what makes the record a note. With an empty type the note gets no parent
    // at all, and home is ignored.
    WendrilTask note(const QString& id, const QString& title, const QString& type = {}, const QString& home = {})
    {
        WendrilTask t = task(id, title);
        t.taskType = 0;
        if (!type.isEmpty()) {
            t.parentableType = type;
            t.parentableId = home;
        }
        return t;
    }
    Project named(const QString& id, const QString& name, const std::optional<QString>& folderId = std::nullopt)
    {
        Project p = project(id, std::nullopt);
        p.name = name;
        p.folderId = folderId;
        return p;
    }
    // Looks through a gate to the widget behind it. A gate that is still closed counts as showing
    // nothing, so the title and symbol helpers then return an empty string instead of text that is
    // not on screen yet.
    static QWidget* emptyShown(lists::ListPage& page)
    {
        QWidget* shown = page.placeholder();
        if (auto* gate = qobject_cast<design::GatedEmptyState*>(shown))
            shown = gate->isOpen() ? gate->shown() : nullptr;
        return shown;
    }
    // Also empty when the placeholder is some other widget, such as the loading line, so a
    // comparison with a real title fails rather than crashes.
    static QString placeholderTitle(lists::ListPage& page)
    {
        auto* empty = qobject_cast<design::EmptyStateView*>(emptyShown(page));
        return empty ? empty->state().title : QString();
    }
    static QString placeholderSymbol(lists::ListPage& page)
    {
        auto* empty = qobject_cast<design::EmptyStateView*>(emptyShown(page));
        return empty ? empty->state().symbol : QString();
    }
    // Scrolls first, because the list is lazy and a row out of view may have no widget to click.
    // The click lands on the middle of the title, away from the checkbox. A missing row ends this
    // helper only, not the calling test.
    void click(lists::ListPage& page, const QString& id, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        page.list()->scrollToKey(id);
        auto* row = qobject_cast<rows::TaskRowView*>(page.list()->widgetFor(id));
        ASSERT_TRUE(row) << id.toStdString();
        QTest::mouseClick(row, Qt::LeftButton, modifiers, row->titleRect().center().toPoint());
    }
    // Returns null when the section has no header, so callers assert on the result before using
    // it.
    design::SectionHeaderView* header(lists::ListPage& page, const QString& key)
    {
        page.list()->scrollToKey(QStringLiteral("header:") + key);
        return qobject_cast<design::SectionHeaderView*>(page.list()->widgetFor(QStringLiteral("header:") + key));
    }

    design::test::Design design;
};

TEST_F(ProjectPages, AProjectSplitsItsTasksIntoActiveThenUpcomingSomedayAndCompleted)
{
    // Each record covers one rule. The plans on the 8th, 10th, 11th and 20th fall on either side
    // of the active day, the 10th; the archived, trashed and elsewhere tasks must not appear at
    // all; and the parked task that is also archived must still appear under Someday.
    WendrilTask today = inGarden("today", at(1));
    today.plannedAt = at(10, 14);
    WendrilTask passed = inGarden("passed", at(2));
    passed.plannedAt = at(8);
    WendrilTask later = inGarden("later");
    later.plannedAt = at(20);
    WendrilTask tomorrow = inGarden("tomorrow");
    // Midnight is the very start of the next day, the earliest plan that counts as upcoming.
    tomorrow.plannedAt = at(11, 0);
    WendrilTask parked = inGarden("parked");
    parked.someday = true;
    parked.somedayAt = at(5);
    WendrilTask parkedArchived = inGarden("parked-archived");
    parkedArchived.someday = true;
    parkedArchived.archived = true;
    parkedArchived.somedayAt = at(7);
    WendrilTask archived = inGarden("archived");
    archived.archived = true;
    WendrilTask letGo = inGarden("let-go");
    letGo.canceled = true;
    letGo.canceledAt = at(10, 8);
    WendrilTask trashed = inGarden("trashed");
    trashed.trashedAt = at(9);
    insert(named("p-garden", "Garden"), named("p-other", "Other"), inGarden("new", at(9)), inGarden("old", at(3)),
        today, passed, later, tomorrow, parked, parkedArchived, archived, letGo, trashed,
        completed(inGarden("done-today"), at(10, 6)), completed(inGarden("done-yesterday"), at(9, 20)),
        inProject(task("elsewhere"), "p-other"));

    auto page = show(std::make_unique<ProjectView>("p-garden", window::listPageSources(*state), design.context));
    ASSERT_TRUE(page->isShowingList());
    EXPECT_EQ(page->accessibleName(), "Garden");
    // Today's task first, then the one past its day, then the newest;
    // Completed starts folded.
    ASSERT_TRUE(state->pastItsDay().ids().contains("passed"));
    // The outline gives a section as its title and count, and a row as its id. Upcoming runs from
    // the nearest plan (the 11th before the 20th), Someday from the latest parked (the 7th before
    // the 5th). Completed counts 2: the task let go at 08:00 and the one finished at 06:00 on the
    // 10th, but not the one finished on the 9th.
    EXPECT_EQ(page->list()->outline(),
        (QStringList{"today", "passed", "new", "old", "Upcoming (2)", "tomorrow", "later", "Someday (2)",
            "parked-archived", "parked", "Completed (2)"}));
    // Folded rows are left out here, so the arrow keys and range selection cannot reach a row that
    // is not shown.
    EXPECT_EQ(state->selection().visibleTaskIds(),
        (QStringList{"today", "passed", "new", "old", "tomorrow", "later", "parked-archived", "parked"}));
    auto* todayRow = qobject_cast<rows::TaskRowView*>(page->list()->widgetFor("today"));
    ASSERT_TRUE(todayRow);
    EXPECT_EQ(todayRow->inputs().dayMarker, std::optional<QString>("today"));

    // Unfolding Completed from its header lists the latest finished first
    // and hands the rows to the keyboard at once.
    design::SectionHeaderView* completedHeader = header(*page, "completed");
    ASSERT_TRUE(completedHeader);
    EXPECT_TRUE(completedHeader->isCollapsed());
    QTest::mouseClick(completedHeader, Qt::LeftButton, Qt::NoModifier, QPoint(20, completedHeader->height() / 2));
    ASSERT_TRUE(processEventsUntil([&] { return !page->isCollapsed(Section::Completed); }));
    // The first eight ids are those listed before the unfolding; what follows belongs to
    // Completed, with 08:00 before 06:00.
    EXPECT_EQ(state->selection().visibleTaskIds().mid(8), (QStringList{"let-go", "done-today"}));
    page->setCollapsed(Section::Upcoming, true);
    EXPECT_EQ(state->selection().visibleTaskIds(),
        (QStringList{"today", "passed", "new", "old", "parked-archived", "parked", "let-go", "done-today"}));
    EXPECT_TRUE(page->list()->outline().contains("Upcoming (2)")) << "a folded section keeps its header";
    // Each fold has its own key made of the project id and the section. Unfolding Completed stores
    // an explicit false, which differs from no value because that section starts folded.
    EXPECT_EQ(preferences.boolean("project.p-garden.upcoming.collapsed"), true);
    EXPECT_EQ(preferences.boolean("project.p-garden.completed.collapsed"), false);

}

// Folding a section moves what follows in the header's own ease-in-out of
// 0.15 s: the rows that go fade where they stood, the next section's header
// glides up (and back down when it opens, the rows fading in); with motion
// reduced the list changes at once.
TEST_F(ProjectPages, AFoldMovesTheRowsWithTheHeader)
{
    WendrilTask later = inGarden("later");
    later.plannedAt = at(20);
    WendrilTask tomorrow = inGarden("tomorrow");
    tomorrow.plannedAt = at(11, 0);
    WendrilTask parked = inGarden("parked");
    parked.someday = true;
    parked.somedayAt = at(5);
    // Upcoming holds exactly two rows and Someday comes straight after it, so Someday's header is
    // the one that has to travel when Upcoming folds.
    insert(named("p-garden", "Garden"), inGarden("new", at(9)), later, tomorrow, parked);
    design.reduceMotion = false;
    auto page = show(std::make_unique<ProjectView>("p-garden", window::listPageSources(*state), design.context));
    // Looks the header up again on every press instead of keeping a pointer, since the list may
    // replace its widgets as it changes.
    const auto press = [&] {
        design::SectionHeaderView* upcoming = header(*page, "upcoming");
        ASSERT_TRUE(upcoming);
        QTest::mouseClick(upcoming, Qt::LeftButton, Qt::NoModifier, QPoint(20, upcoming->height() / 2));
    };
    // The order matters: Upcoming starts open, so the first press folds it and the second opens
    // it. It is open again for the press with reduced motion, which has to fold it.
    for (const bool folding : {true, false}) {
        SCOPED_TRACE(folding ? "folding" : "opening");
        const FoldFrames seen = watchFold(*page->list(), "header:someday", press);
        ASSERT_TRUE(seen.started);
        EXPECT_EQ(seen.curve, QEasingCurve::InOutQuad);
        EXPECT_EQ(seen.milliseconds, 150);
        // Folding carries the following header up, to a smaller y; opening carries it down.
        EXPECT_EQ(seen.to < seen.from, folding) << seen.from << " to " << seen.to;
        // 150 ms in frames of 16 ms, the header seen on its way at most of them.
        EXPECT_GE(seen.frames, 150 / FrameAnimationDriver::frameMilliseconds - 2);
        EXPECT_LE(seen.frames, 150 / FrameAnimationDriver::frameMilliseconds + 2);
        EXPECT_GE(int(seen.followerSteps.size()), seen.frames - 3);
        // The two rows leaving are tomorrow and later. On opening no row leaves; the rows coming
        // in fade instead.
        EXPECT_EQ(seen.leavingSeen, folding ? 2 : 0);
        EXPECT_EQ(seen.leavingFaded, folding);
        EXPECT_EQ(seen.enteringFaded, !folding);
        // The fold must end exactly where it aimed and leave no pictures of the rows behind, or
        // they would lie over the live list.
        EXPECT_EQ(page->list()->widgetFor("header:someday")->y(), seen.to);
        EXPECT_TRUE(page->list()->findChildren<QLabel*>("foldLeaving").isEmpty());
        EXPECT_EQ(page->isCollapsed(Section::Upcoming), folding);
    }
    design.reduceMotion = true;
    const FoldFrames still = watchFold(*page->list(), "header:someday", press);
    EXPECT_FALSE(still.started) << "at once";
    EXPECT_TRUE(processEventsUntil([&] { return page->isCollapsed(Section::Upcoming); }));
}

// The main view's ground under a page: the page and its rows draw none.
class PageGround : public QWidget {
public:
    explicit PageGround(const QColor& color) : color_(color) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

// Mid-fold in the dark, the rows that go keep their look while they fade:
// their pictures hold only what the rows draw, over the page's own ground,
// not over the widgets' palette (the system's light one while the scheme
// follows a dark desktop).
TEST_F(ProjectPages, MidFoldInTheDarkTheRowsThatGoKeepTheirContrast)
{
    WendrilTask later = inGarden("later");
    later.plannedAt = at(20);
    WendrilTask tomorrow = inGarden("tomorrow");
    tomorrow.plannedAt = at(11, 0);
    insert(named("p-garden", "Garden"), inGarden("new", at(9)), later, tomorrow);
    design.reduceMotion = false;
    design.context.setScheme(design::ColorScheme::Dark);
    // The test only means something while the palette is light and the page dark: a picture filled
    // from the palette then stands out clearly from the ground.
    ASSERT_GT(QApplication::palette().color(QPalette::Window).lightness(), 128) << "the widgets' palette stays light";
    PageGround ground(design.context.color(design.context.palette().bgSecondary));
    ground.resize(700, 600);
    // The ground owns the page once it is the parent, so nothing deletes the page by hand. It is
    // parented before the ground is shown and so appears together with it.
    auto* page = new ProjectView("p-garden", window::listPageSources(*state), design.context);
    page->setParent(&ground);
    page->resize(ground.size());
    ground.show();
    settle();
    // Taken before the click, as the measure for the same areas mid-fold.
    const QImage resting = ground.grab().toImage();

    design::SectionHeaderView* upcoming = header(*page, "upcoming");
    ASSERT_TRUE(upcoming);
    QTest::mouseClick(upcoming, Qt::LeftButton, Qt::NoModifier, QPoint(20, upcoming->height() / 2));
    ASSERT_TRUE(processEventsUntil([&] { return page->list()->foldAnimation() != nullptr; }, 2000));
    // The animation can be gone by the time the events have run, so it is held weakly and checked
    // for null before its time is read.
    const QPointer<QVariantAnimation> fold = page->list()->foldAnimation();
    // Waits for a third of the 150 ms, far enough for the fade to have begun. The wait also ends
    // if the animation disappears, and the assertion after it tells the two cases apart.
    ASSERT_TRUE(processEventsUntil([&] { return !fold || fold->currentTime() >= 50; }, 2000));
    ASSERT_TRUE(fold) << "still folding";
    const QImage mid = ground.grab().toImage();

    // The ground is the commonest colour of an area; the text's contrast
    // its farthest pixel from it.
    const auto commonest = [](const QImage& image, const QRect& area) {
        QHash<QRgb, int> counts;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                ++counts[image.pixel(x, y)];
        return QColor(std::max_element(counts.keyValueBegin(), counts.keyValueEnd(), [](auto a, auto b) {
            return a.second < b.second;
        })->first);
    };
    // Compares lightness alone, so light text on a dark ground and dark text on a light one
    // measure alike.
    const auto contrast = [&](const QImage& image, const QRect& area) {
        const int base = commonest(image, area).lightness();
        int farthest = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                farthest = std::max(farthest, std::abs(image.pixelColor(x, y).lightness() - base));
        return farthest;
    };
    int seen = 0;
    for (QLabel* picture : page->list()->findChildren<QLabel*>(QStringLiteral("foldLeaving"))) {
        // Both pictures are of the ground, so the label's place is mapped to the ground's
        // coordinates and the same rectangle serves for both.
        const QRect area(picture->mapTo(&ground, QPoint()), picture->size());
        if (area.height() < 8)
            continue;  // covered by the rows gliding over it
        ++seen;
        const double opacity = qobject_cast<QGraphicsOpacityEffect*>(picture->graphicsEffect())->opacity();
        // At a lower opacity the contrast asked for below would be so small that almost anything
        // passed.
        ASSERT_GT(opacity, 0.3);
        const QColor restingGround = commonest(resting, area);
        const QColor midGround = commonest(mid, area);
        EXPECT_LE(std::abs(midGround.lightness() - restingGround.lightness()), 6)
            << "the page's ground, not a picture's: " << midGround.name().toStdString() << " over "
            << restingGround.name().toStdString();
        // The contrast may fall with the opacity and by a fifth more. For example, at an opacity
        // of 0.75 a resting contrast of 200 must still be about 120.
        EXPECT_GE(contrast(mid, area), int(0.8 * opacity * contrast(resting, area)))
            << "the text fades with its row, no more";
    }
    // Without this the test would pass when the loop found no picture, or skipped them all as
    // covered.
    EXPECT_GT(seen, 0) << "a row that goes seen mid-fold";
}

// The same session woken at 03:00 on Wednesday 11 March: the active day is
// still Tuesday the 10th until 05:00.
class ProjectPagesSmallHours : public ProjectPages {
protected:
    void SetUp() override
    {
        // Set before the base class starts the session, because the active day is worked out from
        // the clock and has to be the 10th from the beginning.
        clock.set(utc(2026, 3, 11, 3, 0, 0));
        ProjectPages::SetUp();
    }
};

TEST_F(ProjectPagesSmallHours, TheCalendarDaysTaskStaysUpcomingUntilTheDayFlipsAt5)
{
    // All three plans stand at midnight, so only the day decides the group: the 10th is active,
    // while the 11th, although it is the calendar's date, waits with the 12th.
    WendrilTask active = inGarden("on-10", at(1));
    active.plannedAt = at(10, 0);
    WendrilTask calendarDay = inGarden("on-11", at(2));
    calendarDay.plannedAt = at(11, 0);
    WendrilTask later = inGarden("on-12", at(3));
    later.plannedAt = at(12, 0);
    insert(named("p-garden", "Garden"), active, calendarDay, later);
    ASSERT_EQ(state->todayVM().todayAnchor(), at(10, 0));

    auto page = show(std::make_unique<ProjectView>("p-garden", window::listPageSources(*state), design.context));
    EXPECT_EQ(page->list()->outline(), (QStringList{"on-10", "Upcoming (2)", "on-11", "on-12"}));

    // A change read at 04:59 still sorts against Tuesday.
    clock.set(utc(2026, 3, 11, 4, 59, 59));
    // The write makes the page read its tasks again one second before the flip. The new task has
    // no plan and joins the active ones, while on-11 must stay where it is.
    insert(inGarden("new", at(10, 20)));
    ASSERT_TRUE(processEventsUntil([&] { return page->list()->outline().contains("new"); }));
    EXPECT_EQ(page->list()->outline(), (QStringList{"on-10", "new", "Upcoming (2)", "on-11", "on-12"}));

    // 05:00: Wednesday is the active day and its task comes up.
    clock.set(utc(2026, 3, 11, 5, 0, 0));
    // The test announces the new day itself after moving the clock. Then on-11 leads as today's
    // task, on-10 follows as past its day, new comes after both, and only on-12 is left upcoming.
    state->dayChange().dayDidChange();
    ASSERT_TRUE(processEventsUntil([&] { return !page->list()->outline().contains("Upcoming (2)"); }));
    EXPECT_EQ(page->list()->outline(), (QStringList{"on-11", "on-10", "new", "Upcoming (1)", "on-12"}));
}

TEST_F(ProjectPages, FoldsAreRememberedPerProjectAndAStoredFalseCounts)
{
    WendrilTask later = inGarden("later");
    later.plannedAt = at(20);
    insert(named("p-garden", "Garden"), named("p-empty", "Seeds"), later, completed(inGarden("done"), at(10, 6)));
    // Both values are the opposite of what the section does by default: Completed starts folded
    // and Upcoming open. A page that treated a stored false as no value would fold Completed here.
    preferences.setValue("project.p-garden.completed.collapsed", false);
    preferences.setValue("project.p-garden.upcoming.collapsed", true);
    {
        // The page is destroyed at the end of this block, so the next one can know of the folds
        // only from the preferences.
        auto page = show(std::make_unique<ProjectView>("p-garden", window::listPageSources(*state), design.context));
        EXPECT_TRUE(page->isCollapsed(Section::Upcoming));
        EXPECT_FALSE(page->isCollapsed(Section::Someday));
        EXPECT_FALSE(page->isCollapsed(Section::Completed));
        // Someday has no tasks and so no header, yet its fold can still be set and is remembered.
        EXPECT_EQ(page->list()->outline(), (QStringList{"Upcoming (1)", "Completed (1)", "done"}));
        page->setCollapsed(Section::Someday, true);
    }
    auto again = show(std::make_unique<ProjectView>("p-garden", window::listPageSources(*state), design.context));
    EXPECT_TRUE(again->isCollapsed(Section::Someday));
    // This project has no tasks, so the placeholder names it by its title, Seeds, and there are no
    // markers to offer in the filter bar.
    auto other = show(std::make_unique<ProjectView>("p-empty", window::listPageSources(*state), design.context));
    EXPECT_FALSE(other->isCollapsed(Section::Upcoming)) << "each project keeps its own";
    EXPECT_TRUE(other->isCollapsed(Section::Completed));
    EXPECT_EQ(placeholderTitle(*other), "Nothing in Seeds yet");
    EXPECT_EQ(placeholderSymbol(*other), "rectangle.stack");
    EXPECT_FALSE(other->filterBar()->isVisible());
}

TEST_F(ProjectPages, TheFilterNarrowsEveryGroupAndSaysWhenNothingMatches)
{
    WendrilTask later = inGarden("later");
    later.title = "Order seeds #errand";
    later.plannedAt = at(20);
    WendrilTask call = inGarden("call");
    call.title = "Call the nursery #phone @ana";
    insert(named("p-garden", "Garden"), call, later, inGarden("plain"));
    auto page = show(std::make_unique<ProjectView>("p-garden", window::listPageSources(*state), design.context));
    // Only the upcoming task carries the tag. The active group empties, and the section's count is
    // that of the matching tasks.
    page->setMarkerFilter(MarkerFilter({"errand"}, {}));
    EXPECT_EQ(page->list()->outline(), (QStringList{"Upcoming (1)", "later"}));
    EXPECT_EQ(state->selection().visibleTaskIds(), QStringList{"later"});
    // A tag and a person must both match the same task. One task has #errand without @ana, the
    // other @ana without #errand, so nothing is left.
    page->setMarkerFilter(MarkerFilter({"errand"}, {"ana"}));
    EXPECT_EQ(placeholderTitle(*page), "No matching tasks");
    EXPECT_EQ(placeholderSymbol(*page), "line.3.horizontal.decrease");
    EXPECT_TRUE(page->filterBar()->isVisible()) << "the bar stays so the filter can be cleared";
    EXPECT_TRUE(state->selection().visibleTaskIds().isEmpty());

    // Ana leaves the only task that named her: the filter lets her go.
    call.title = "Call the nursery #phone";
    insert(call);
    // A person nobody mentions any more could not be unpicked in the bar, so the filter drops the
    // name by itself; the tag stays and its task shows again.
    ASSERT_TRUE(processEventsUntil([&] { return page->markerFilter() == MarkerFilter({"errand"}, {}); }));
    EXPECT_EQ(state->selection().visibleTaskIds(), QStringList{"later"});
}

TEST_F(ProjectPages, ADeletedProjectIsNamedProjectAndAnotherIdBuildsAFreshPage)
{
    Project gone = named("p-gone", "Gone");
    // The record is still stored but marked deleted, so the page has an id without a project and
    // falls back to the plain word.
    gone.deletedAt = at(9);
    insert(gone, named("p-garden", "Garden"), inGarden("a"));
    auto page = show(std::make_unique<ProjectView>("p-gone", window::listPageSources(*state), design.context));
    EXPECT_FALSE(page->project());
    EXPECT_EQ(placeholderTitle(*page), "Nothing in Project yet");

    window::MainContentRouter router(*state, design.context);
    state->sidebar().setSidebarSelection(SidebarSelection::project("p-garden"));
    // Held weakly to see the old page go. No events are run between the selection and the check,
    // so the router has to replace the page within the call itself.
    QPointer<QWidget> garden = router.page();
    ASSERT_TRUE(qobject_cast<ProjectView*>(garden.data()));
    EXPECT_EQ(garden->property("identity").toString(), "p-garden");
    state->sidebar().setSidebarSelection(SidebarSelection::project("p-gone"));
    EXPECT_FALSE(garden) << "another project builds its page afresh";
    state->sidebar().setSidebarSelection(SidebarPage::Notes);
    EXPECT_TRUE(qobject_cast<NotesView*>(router.page()));
    EXPECT_EQ(router.page()->accessibleName(), "Notes");
}

TEST_F(ProjectPages, NotesGroupUnderTheInboxFirstThenEveryHomeByTitle)
{
    Folder inbox = pillar("f-inbox", "Inbox");
    Folder alpha = pillar("f-alpha", "Alpha");
    // Of these three only the finished note is listed: completing a note does not remove it from
    // the page, while archiving or trashing it does.
    WendrilTask archived = note("n-archived", "Archived", "Folder", "f-admin");
    archived.archived = true;
    WendrilTask trashed = note("n-trashed", "Trashed");
    trashed.trashedAt = at(9);
    WendrilTask finished = completed(note("n-finished", "Finished", "Folder", "f-beta"), at(2));
    // The Inbox gets three notes by three routes: one without a home, one filed in the Inbox
    // folder, and one whose project does not exist. Alpha holds only a project and no note of its
    // own, so it gets no header.
    insert(inbox, alpha, pillar("f-admin", "Admin"), pillar("f-beta", "Beta"), named("p-zeta", "Zeta", "f-alpha"),
        note("n-homeless", "Homeless"), note("n-in-inbox", "Filed in the Inbox", "Folder", "f-inbox"),
        note("n-lost", "Lost", "Project", "p-missing"), note("n-cherry", "cherry", "Folder", "f-admin"),
        note("n-apple", "apple", "Folder", "f-admin"), note("n-banana", "Banana", "Folder", "f-admin"),
        note("n-plan1", "Plan", "Project", "p-zeta"), note("n-plan2", "plan", "Project", "p-zeta"), finished,
        archived, trashed, task("a-task", "Not a note"));

    auto page = show(std::make_unique<NotesView>(window::listPageSources(*state), design.context));
    ASSERT_TRUE(page->isShowingList());
    const QStringList outline = page->list()->outline();
    // The Inbox leads although Admin sorts first; Zeta sorts by its own
    // title, not its pillar's; equal titles keep their order.
    const QStringList headers = outline.filter("(");
    EXPECT_EQ(headers, (QStringList{"Inbox (3)", "Admin (3)", "Beta (1)", "Zeta (2)"}));
    // Index 4 comes after the Inbox header and its three notes. Case is ignored in the sort: by
    // character codes Banana would come before apple.
    EXPECT_EQ(outline.mid(4, 4), (QStringList{"Admin (3)", "n-apple", "n-banana", "n-cherry"}));
    std::vector<QString> groupIds;
    for (const NotesView::NoteGroup& group : page->groups())
        groupIds.push_back(group.id);
    EXPECT_EQ(groupIds, (std::vector<QString>{"inbox", "folder:f-admin", "folder:f-beta", "project:p-zeta"}));
    QStringList rows = outline;
    rows.removeIf([](const QString& line) { return line.contains('('); });
    EXPECT_EQ(state->selection().visibleTaskIds(), rows);
    // A note's placement is its group's id and title, the same pair that puts it under a header.
    EXPECT_EQ(page->placement(*std::find_if(page->notes().begin(), page->notes().end(),
                  [](const WendrilTask& n) { return n.id == "n-plan1"; })),
        std::make_pair(QString("project:p-zeta"), QString("Zeta")));

    // A renamed project takes its notes to its new place in the order.
    Project renamed = named("p-zeta", "Aardvark", "f-alpha");
    insert(renamed);
    // Aardvark sorts before Admin but still after the Inbox, so it takes position 1. value() gives
    // an empty string if the list is shorter, which keeps the wait going instead of failing on a
    // bad index.
    ASSERT_TRUE(processEventsUntil([&] { return page->list()->outline().filter("(").value(1) == "Aardvark (2)"; }));
    EXPECT_EQ(state->selection().visibleTaskIds().mid(3, 2), (QStringList{"n-plan1", "n-plan2"}));

    // A note turned back into a task leaves the page.
    state->db().dbWriter().write([](Database& db) {
        WendrilTask changed = test::stored(db, "n-homeless");
        changed.taskType.reset();
        wendril::Records::save(db, changed);
    });
    ASSERT_TRUE(processEventsUntil([&] { return !state->selection().visibleTaskIds().contains("n-homeless"); }));

    // Clicks select by the modifiers, over the published order.
    click(*page, "n-apple");
    EXPECT_EQ(state->selection().selectedTaskId(), std::optional<QString>("n-apple"));
    // Shift selects the run from the last clicked row to this one in the order shown, which brings
    // in n-banana between them.
    click(*page, "n-cherry", Qt::ShiftModifier);
    EXPECT_EQ(state->selection().selectedTaskIds(), (QSet<QString>{"n-apple", "n-banana", "n-cherry"}));
    // With Control held as well, the click toggles just this row instead of extending the run:
    // n-banana is selected, so it drops out.
    click(*page, "n-banana", Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(state->selection().selectedTaskIds(), (QSet<QString>{"n-apple", "n-cherry"}));
}

// An account that starts empty: its pages wait for the first pull.
class ProjectPagesFirstPull : public ProjectPages {
protected:
    // Skips ProjectPages::SetUp(), which would start the session and finish the first pull before
    // the test could look.
    void SetUp() override { SessionFixture::SetUp(); }
};

TEST_F(ProjectPagesFirstPull, EmptyPagesSayTheyAreGettingTasksUntilTheFirstPullEnds)
{
    // Declared outside the callback so that the pages outlive it and can be checked again, as the
    // same objects, once the pull has ended.
    std::unique_ptr<NotesView> notes;
    std::unique_ptr<ProjectView> project;
    QStringList whilePulling;
    // The state is handed over before the first pull runs.
    start(false, [&](AppState& published) {
        ASSERT_TRUE(published.session().isAwaitingFirstPull());
        notes = std::make_unique<NotesView>(window::listPageSources(published), design.context);
        project = std::make_unique<ProjectView>("p-garden", window::listPageSources(published), design.context);
        for (lists::ListPage* page : std::initializer_list<lists::ListPage*>{notes.get(), project.get()}) {
            page->resize(700, 600);
            page->show();
            // The gate's content is read without asking whether it is open, because no time has
            // passed for it to open while the callback runs.
            auto* gate = qobject_cast<design::GatedEmptyState*>(page->placeholder());
            auto* loading = gate ? qobject_cast<design::LoadingLineView*>(gate->shown()) : nullptr;
            whilePulling << QStringLiteral("%1 answered %2: %3")
                                .arg(page->objectName())
                                .arg(page->hasAnswered())
                                .arg(loading ? loading->text() : QStringLiteral("no loading line"));
        }
    });
    ASSERT_TRUE(state);
    const QString loading = QString::fromUtf8("Getting your tasks\xE2\x80\xA6");
    // The 1 says that the database has already answered, with nothing. The loading line is
    // therefore due to the pull still being awaited, not to a query still running.
    EXPECT_EQ(whilePulling, (QStringList{"NotesView answered 1: " + loading, "ProjectView answered 1: " + loading}));
    ASSERT_TRUE(processEventsUntil([&] { return !state->session().isAwaitingFirstPull(); }, 5000));
    settle();
    EXPECT_EQ(placeholderTitle(*notes), "No notes yet");
    EXPECT_EQ(placeholderSymbol(*notes), "note.text");
    // No project was ever stored under this id, so the page uses the same plain word as for a
    // deleted one.
    EXPECT_EQ(placeholderTitle(*project), "Nothing in Project yet");
    notes.reset();
    project.reset();
}

// The Notes page in the window: reached from the command bar, a new note
// made from the toolbar by the keyboard, written in two lines, and still
// there after the program starts again.
TEST_F(ProjectPages, ANewNoteWrittenFromTheKeyboardStaysAfterARestart)
{
    {
        QMainWindow window;
        window.resize(1280, 800);
        auto* view = new MainView(*state, design.context);
        window.setCentralWidget(view);
        // The command hands out the state through a function, so it is looked up when a command
        // runs rather than when the menu is made.
        new commandbar::WendrilCommands(window.menuBar(), {[this]() -> AppState* { return state.get(); }, [] {}, {}},
            window.menuBar());
        window.show();
        QApplication::setActiveWindow(&window);
        window.activateWindow();
        // Without an active window no widget has the keyboard focus, and the keys below would go
        // astray.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Sends the key to whichever widget has the focus at that moment, as a real keyboard does,
        // and to the window when none has.
        const auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
            QTest::keyClick(to, Qt::Key(key), modifiers);
        };
        press(Qt::Key_K, Qt::ControlModifier);
        auto* bar = view->findChild<commandbar::CommandBarView*>();
        ASSERT_TRUE(bar);
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->searchField()->hasFocus(); }, 1000));
        QTest::keyClicks(bar->searchField(), "Notes");
        press(Qt::Key_Return);
        ASSERT_TRUE(processEventsUntil([&] { return view->findChild<NotesView*>() != nullptr; }));
        auto* notes = view->findChild<NotesView*>();
        EXPECT_TRUE(processEventsUntil([&] { return placeholderTitle(*notes) == "No notes yet"; }));

        auto* toolbar = view->findChild<sidebar::ToolbarView*>();
        ASSERT_TRUE(toolbar);
        QAbstractButton* newNote = toolbar->newItemButton();
        EXPECT_EQ(newNote->accessibleName(), "New note");
        EXPECT_NE(newNote->focusPolicy() & Qt::TabFocus, 0);
        newNote->setFocus(Qt::TabFocusReason);
        QTest::keyClick(newNote, Qt::Key_Space);
        // Nothing was inserted in this test, so the single visible id can only be that of the new
        // note.
        ASSERT_TRUE(processEventsUntil([&] { return state->selection().visibleTaskIds().size() == 1; }));
        const QString id = state->selection().visibleTaskIds().front();
        EXPECT_EQ(state->selection().selectedTaskId(), std::optional<QString>(id));
        // The title field takes the focus some time after the note is made. Typing before that
        // would send the text to another widget.
        ASSERT_TRUE(processEventsUntil([] {
            return QApplication::focusWidget() && qobject_cast<wendril::detail::DetailTitleField*>(QApplication::focusWidget());
        }, 3000));
        QTest::keyClicks(QApplication::focusWidget(), "Seed order");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
        // The focus is read anew, because Return has moved it from the title to the description.
        QTest::keyClicks(QApplication::focusWidget(), "Tomatoes and beans");
        // The panel saves after a short pause.
        ASSERT_TRUE(processEventsUntil([&] {
            return state->db().dbWriter().read([&](Database& db) {
                const WendrilTask stored = test::stored(db, id);
                return stored.title == "Seed order" && stored.description == std::optional<QString>("Tomatoes and beans");
            });
        }, 3000));
        ASSERT_TRUE(processEventsUntil([&] { return notes->list()->outline() == QStringList({"Inbox (1)", id}); }));
    }
    // Starts a second session in the same test. The page below is built from nothing but what was
    // stored, so the texts it shows prove that the note was saved.
    start();
    ASSERT_TRUE(state);
    state->sidebar().setSidebarSelection(SidebarPage::Notes);
    auto page = show(std::make_unique<NotesView>(window::listPageSources(*state), design.context));
    ASSERT_EQ(page->notes().size(), 1u);
    EXPECT_EQ(page->notes().front().title, "Seed order");
    EXPECT_EQ(page->notes().front().description, std::optional<QString>("Tomatoes and beans"));
}

}  // namespace
}  // namespace wendril::test
