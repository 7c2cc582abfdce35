/*
 * Shows the task list pages one at a time over a signed-in session and checks what a user, the
 * keyboard and a screen reader get from them. A test writes records into the database, turns the
 * event loop until the page has followed, and then reads the list's outline, the order published
 * to the selection state, and sometimes the drawn pixels. Clicks, drags and menu choices go the
 * other way and are checked in the stored records, the undo history and the toasts. The last tests
 * drive the list widget alone with plain items, for its building, reuse, pinning and folding. Rows
 * exist only near the viewport, so a test scrolls to a far row before asking for its widget.
 */
#include "lists/AllView.h"
#include "lists/FolderView.h"
#include "lists/InboxView.h"
#include "lists/LazyTaskList.h"
#include "lists/SimpleListViews.h"
#include "lists/UpcomingView.h"
#include "lists/WaitingView.h"

#include "app/design/DesignFakes.h"
#include "app/design/DrawnTexts.h"
#include "app/menus/MenuClicks.h"
#include "app/design/ScreenshotPixels.h"
#include "app/state/SessionFixture.h"
#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "design/Controls.h"
#include "design/DragPayloads.h"
#include "design/EmptyStateViews.h"
#include "design/SectionHeaderView.h"
#include "models/FollowUp.h"
#include "models/Project.h"
#include "models/TaskSuggestion.h"
#include "models/WendrilTask.h"
#include "rows/CapsuleChip.h"
#include "rows/GhostTaskRow.h"
#include "rows/MarkerFilterBar.h"
#include "rows/TaskRowView.h"
#include "sql/Database.h"
#include "sql/DatabasePool.h"
#include "state/InboxSortSession.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "stores/FollowUpStore.h"
#include "stores/SuggestionStore.h"
#include "stores/TodayViewModel.h"
#include "suggestions/InboxSortCard.h"
#include "support/Printers.h"
#include "support/WriteFixtures.h"
#include "support/AccessibleTree.h"
#include "viewlogic/EmptyState.h"
#include "viewlogic/InboxLetGo.h"
#include "viewlogic/ToastManager.h"
#include "window/ListViewSources.h"
#include "window/SuggestionViewSources.h"
#include "writes/TaskActionHistory.h"

#include <QAccessible>
#include <QPushButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <iostream>

namespace wendril::test {
namespace {

using namespace lists;

// A signed-in session over an empty account, its clock standing at
// Tuesday 10 March 2026 09:00 UTC.
class ListPages : public SessionFixture {
protected:
    void SetUp() override
    {
        // The base has to be set up before the session can start. A failed ASSERT in SetUp keeps
        // the test's body from running, so the tests use the session without checking it again.
        SessionFixture::SetUp();
        start();
        ASSERT_TRUE(state);
        settle();
    }
    // Saves all the records in a single write, so pages that are following see one change and not
    // one for each record. The template parameter takes the name Records, which is why the class
    // of that name is written out in full below.
    template <class... Records>
    void insert(const Records&... records)
    {
        state->db().dbWriter().write([&](Database& db) { (wendril::Records::save(db, records), ...); });
    }
    // Reads through the writer, past the pages and their lists, so it shows what is really stored.
    // It gives no value for an unknown id, so the many callers that use the result directly rely
    // on having inserted that task.
    std::optional<WendrilTask> stored(const QString& id)
    {
        return state->db().dbWriter().read(
            [&](Database& db) { return wendril::Records::fetchByKey<WendrilTask>(db, id); });
    }
    QStringList toasts() const
    {
        QStringList messages;
        for (const Toast& toast : state->toastManager().toasts())
            messages.append(toast.message);
        return messages;
    }
    void settle() { design::test::spin(20); }
    // Gives the page a fixed size, shows it and lets events settle, then hands it back to the
    // caller. Showing is needed and not just for looks: a page reads its tasks while it is shown,
    // as the test on hiding and showing checks.
    template <class Page>
    std::unique_ptr<Page> show(std::unique_ptr<Page> page)
    {
        page->resize(700, 600);
        page->show();
        settle();
        return page;
    }
    QDateTime at(int day, int hour = 9, int minute = 0) const { return utc(2026, 3, day, hour, minute, 0); }
    WendrilTask planned(const QString& id, const QDateTime& day)
    {
        WendrilTask t = task(id, QStringLiteral("Task ") + id);
        t.plannedAt = day;
        return t;
    }
    // Clicks a built row with the modifiers held.
    void click(ListPage& page, const QString& id, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A row far down has no widget until the list is scrolled to it. The click goes to the
        // middle of the title, away from the checkbox, whose click would complete the task and not
        // select it.
        page.list()->scrollToKey(id);
        auto* row = qobject_cast<rows::TaskRowView*>(page.list()->widgetFor(id));
        ASSERT_TRUE(row) << id.toStdString();
        QTest::mouseClick(row, Qt::LeftButton, modifiers, row->titleRect().center().toPoint());
    }
    // Drops the task ids on a widget, as a drag would end there.
    bool drop(QWidget* target, const QStringList& ids)
    {
        // The events hold a bare pointer to the data, so it is kept here until both have been
        // handled. The entry comes before the drop as in a real drag, and the result tells whether
        // the target took the drop.
        std::unique_ptr<QMimeData> data(design::DragPayloads::tasks(ids));
        const QPointF point(target->width() / 2.0, target->height() / 2.0);
        QDragEnterEvent enter(point.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent event(point, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        return event.isAccepted();
    }
    // The filter bar as the user sees it after its latest rebuild: every
    // chip and the clear button (while the filter holds anything) stand at
    // their own size, inside the bar, are reported so to assistive
    // technology and are drawn in their fill and ink.
    void expectFilterBarDrawn(QWidget* page, rows::MarkerFilterBar* bar,
        const std::vector<std::pair<QString, TaskMarkers::Kind>>& chips)
    {
        settle();
        ASSERT_TRUE(bar->isVisible());
        const QImage drawn = page->grab().toImage();
        const ThemePalette& palette = design.context.palette();
        // What shows around the chips: the page behind the bar.
        const QColor ground = drawn.pixelColor(bar->mapTo(page, QPoint(2, 2)));
        // The checks go from the widget's state to its pixels. A chip left squeezed or unplaced
        // after a rebuild fails on its size or place, and one that is placed but not painted fails
        // on the colours. Ink gets a wider limit than fill, 60 against 12, since the edges of
        // letters are blended with what lies behind them.
        const auto expectShown = [&](QWidget* widget, const QColor& fill, const QColor& ink, const QString& what) {
            SCOPED_TRACE(what.toStdString());
            ASSERT_TRUE(widget);
            EXPECT_TRUE(widget->isVisible());
            EXPECT_EQ(widget->size(), widget->sizeHint());
            const QRect inBar(widget->mapTo(bar, QPoint()), widget->size());
            EXPECT_TRUE(bar->rect().contains(inBar)) << "inside the bar";
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(widget);
            ASSERT_TRUE(read);
            // Assistive technology is given a place on the screen, so only the size is compared
            // with the widget's.
            EXPECT_EQ(read->rect().size(), widget->size());
            const QRect area(widget->mapTo(page, QPoint()), widget->size());
            EXPECT_LT(wendril::test::distance(wendril::test::closest(drawn, area, fill), fill), 12) << "its fill";
            EXPECT_LT(wendril::test::distance(wendril::test::closest(drawn, area, ink), ink), 60) << "its ink";
        };
        for (const auto& [name, kind] : chips) {
            rows::CapsuleChip* chip = bar->chip(name, kind);
            ASSERT_TRUE(chip) << name.toStdString();
            // A chip's fill can be partly see-through, so the colour to expect is the fill laid
            // over the ground read beside the chips.
            expectShown(chip, wendril::test::over(chip->fill(), ground), chip->foreground(),
                TaskMarkers::sigil(kind) + name);
        }
        if (!bar->filter().isEmpty())
            expectShown(bar->clearButton(), ground,
                design.context.color(palette.textTertiary), QStringLiteral("Clear filters"));
        else
            EXPECT_FALSE(bar->clearButton());
    }
    // Gives the title a user could read now. A gate that has not opened yet counts as nothing
    // shown, and so does a page without a placeholder; both give an empty string, which lets a
    // test wait for the title to appear.
    QString placeholderTitle(ListPage& page)
    {
        QWidget* shown = page.placeholder();
        if (auto* gate = qobject_cast<design::GatedEmptyState*>(shown))
            shown = gate->isOpen() ? gate->shown() : nullptr;
        auto* empty = qobject_cast<design::EmptyStateView*>(shown);
        return empty ? empty->state().title : QString();
    }

    // Pages are given this object's context, so it has to outlive them. Pages are locals of the
    // tests and are gone before it is, and it goes in turn before the session in the base class.
    design::test::Design design;
};

TEST_F(ListPages, AllGroupsOpenTasksByWhenTheyWereAddedWithAgesAndTheOrderForTheKeyboard)
{
    auto page = show(std::make_unique<AllView>(window::listPageSources(*state), design.context));
    EXPECT_EQ(placeholderTitle(*page), "All clear");

    WendrilTask parked = task("parked", "Parked", at(10, 8));
    parked.someday = true;
    WendrilTask note = task("note", "A note", at(10, 8));
    note.taskType = 0;
    // Of the seven tasks, the completed one, the one parked for someday and the note must not
    // appear. The other four fall on the edges of the groups: midnight today, 08:00 today, exactly
    // seven days back, and 12 days back.
    insert(task("today-early", "Early", at(10, 0)), task("today-late", "Late", at(10, 8)),
        task("week", "A week back", at(3, 0)), task("older", "Older", utc(2026, 2, 26, 9, 0, 0)),
        completed(task("done", "Done", at(10, 1)), at(10, 2)), parked, note);
    ASSERT_TRUE(processEventsUntil([&] { return page->isShowingList(); }));
    // Newest comes first within a group, so 08:00 stands before 00:00. The task from 3 March,
    // seven days back, still belongs to this week, and the one from 26 February is older. The
    // headers carry their counts.
    EXPECT_EQ(page->list()->outline(), (QStringList{"Added today (2)", "today-late", "today-early",
                                          "Added this week (1)", "week", "Older (1)", "older"}));
    EXPECT_EQ(state->selection().visibleTaskIds(), (QStringList{"today-late", "today-early", "week", "older"}));
    // From 26 February 09:00 to 10 March 09:00 is 2 days to the end of February and 10 in March,
    // so 12 whole days.
    EXPECT_EQ(AllView::ageText(*stored("older"), clock.now(), calendar), "12d");
    // Whole days only: a minute before the hour it was added, one fewer.
    EXPECT_EQ(AllView::ageText(*stored("older"), utc(2026, 3, 10, 8, 59, 0), calendar), "11d");
    EXPECT_EQ(AllView::ageText(*stored("older"), utc(2026, 3, 10, 9, 0, 0), calendar), "12d");
    auto* olderRow = page->list()->widgetFor("older");
    ASSERT_TRUE(olderRow);
    auto* age = olderRow->findChild<design::ElidedLabel*>("age");
    ASSERT_TRUE(age);
    EXPECT_EQ(age->text(), "12d");

    // A commit from another connection to the same file redraws the page.
    {
        DatabasePool other(databasePath());
        other.write([](Database& db) { wendril::Records::save(db, task("elsewhere", "Elsewhere", utc(2026, 3, 10, 8, 30, 0))); });
    }
    ASSERT_TRUE(processEventsUntil([&] { return state->selection().visibleTaskIds().contains("elsewhere"); }));
    // The new task was added at 08:30, so it goes above the one from 08:00. Only the first two
    // places are compared.
    EXPECT_EQ(state->selection().visibleTaskIds().mid(0, 2), (QStringList{"elsewhere", "today-late"}));
}

// "All clear" fades in, and is announced, when the user's own change ends
// the last open task; a sync that empties the list shows it at once, with
// nothing said of a change the user did not make.
TEST_F(ListPages, AllClearFadesInForTheUsersOwnLastTaskAndShowsAtOnceWhenASyncEmptiesTheList)
{
    auto page = show(std::make_unique<AllView>(window::listPageSources(*state), design.context));
    // Gives nothing while the gate is closed. Waiting for a result therefore waits until the words
    // are on view, not just until the placeholder exists.
    auto shownEmpty = [&]() -> design::EmptyStateView* {
        QWidget* shown = page->placeholder();
        if (auto* gate = qobject_cast<design::GatedEmptyState*>(shown))
            shown = gate->isOpen() ? gate->shown() : nullptr;
        return qobject_cast<design::EmptyStateView*>(shown);
    };

    // A task another device made comes in with a sync, then is completed
    // there and goes with the next.
    backend.collection(QStringLiteral("tasks")).append(wireTask(QStringLiteral("srv-elsewhere"), QStringLiteral("2026-03-10T08:00:00.000Z")));
    runTask(state->syncEngine().syncCycle());
    ASSERT_TRUE(processEventsUntil([&] { return page->isShowingList(); }));
    design.announcements.clear();
    // This is a reference to the record the fake backend holds, so the three changes below are
    // what the next sync cycle brings.
    QJsonObject& elsewhere = backend.collection(QStringLiteral("tasks")).front();
    elsewhere.insert(QStringLiteral("completed"), true);
    elsewhere.insert(QStringLiteral("completed_at"), QStringLiteral("2026-03-10T08:30:00.000Z"));
    elsewhere.insert(QStringLiteral("updated_at"), QStringLiteral("2026-03-10T08:30:00.000Z"));
    runTask(state->syncEngine().syncCycle());
    ASSERT_TRUE(processEventsUntil([&] { return shownEmpty() != nullptr; }));
    EXPECT_EQ(shownEmpty()->state().title, "All clear");
    EXPECT_FALSE(design.announcements.contains(QStringLiteral("All clear"))) << "a sync's emptying is not announced";
    // Read as soon as the words are shown. A fade under way would have an opacity below 1.
    EXPECT_DOUBLE_EQ(shownEmpty()->opacity(), 1.0);

    // The user's own completion of the last task.
    insert(task("mine", "Mine", at(10, 8)));
    ASSERT_TRUE(processEventsUntil([&] { return page->isShowingList(); }));
    design.announcements.clear();
    // Saving under the same id replaces the open task with a completed one. The write goes through
    // the session's own database with no sync cycle, and that is what makes it the user's change.
    insert(completed(task("mine", "Mine", at(10, 8)), at(10, 9)));
    ASSERT_TRUE(processEventsUntil([&] { return shownEmpty() != nullptr; }));
    EXPECT_TRUE(processEventsUntil([&] { return design.announcements.contains(QStringLiteral("All clear")); }))
        << "the user's own emptying fades in and is announced";
}

TEST_F(ListPages, TheMarkerFilterKeepsTasksWithEveryChosenMarker)
{
    insert(task("a", "Call #phone @ana"), task("b", "Write #phone"), task("c", "Plain"));
    auto page = show(std::make_unique<AllView>(window::listPageSources(*state), design.context));
    // The first list holds "#" markers and the second "@" markers. With "phone" alone both a and b
    // stay; with "ana" added only a has both, so a task needs all the chosen markers and not just
    // one.
    page->setMarkerFilter(MarkerFilter({"phone"}, {}));
    EXPECT_EQ(state->selection().visibleTaskIds(), (QStringList{"a", "b"}));
    page->setMarkerFilter(MarkerFilter({"phone"}, {"ana"}));
    EXPECT_EQ(state->selection().visibleTaskIds(), QStringList{"a"});
    // Ana leaves the only task that named her: the filter lets her go.
    state->db().dbWriter().write([](Database& db) {
        // Written with its namespace because the fixture has a member of the same name, which
        // would be found first. This one reads inside the write that is already open.
        WendrilTask changed = test::stored(db, "a");
        changed.title = "Call #phone";
        wendril::Records::save(db, changed);
    });
    // "phone" stays in the filter because both tasks still carry it. Only the marker that no task
    // has any more is dropped, without a call to setMarkerFilter.
    ASSERT_TRUE(processEventsUntil([&] { return page->markerFilter() == MarkerFilter({"phone"}, {}); }));
    // A marker that no task carries can still be set. No task changes here, unlike above, so the
    // filter stays and the page says that nothing matches.
    page->setMarkerFilter(MarkerFilter({}, {"nobody"}));
    EXPECT_EQ(placeholderTitle(*page), "No matching tasks");
    EXPECT_TRUE(page->filterBar()->isVisible()) << "the bar stays so the filter can be cleared";
}

// The bar stays drawn through its rebuilds on screen: after a chip is
// clicked, after the clear button is, and after a task of the page is done
// with nothing chosen; on the All page and on a pillar's page, in both
// schemes.
TEST_F(ListPages, TheFilterBarIsDrawnAfterEveryRebuildOnScreen)
{
    const auto inPillar = [](WendrilTask t) {
        t.parentableType = "Folder";
        t.parentableId = "f-work";
        return t;
    };
    // Only "bank" carries markers and it is never completed, so the same two chips are expected at
    // each step. The four plain tasks are there to be completed, one in each of the four passes
    // below.
    insert(pillar("f-work", "Work"), inPillar(task("bank", "Phone the bank #call @Bob", at(10, 8))),
        inPillar(task("plants", "Water the plants", at(10, 7))), inPillar(task("seeds", "Sow the seeds", at(10, 6))),
        inPillar(task("dishes", "Do the dishes", at(10, 5))), inPillar(task("mail", "Post the mail", at(10, 4))));
    const std::vector<std::pair<QString, TaskMarkers::Kind>> chips{
        {"call", TaskMarkers::Kind::Action}, {"Bob", TaskMarkers::Kind::Person}};
    // One pass makes the bar rebuild three times and checks the drawing before the first and after
    // each: a chip is clicked, the filter is cleared, and a plain task is completed. The steps
    // need this order, since the clear button exists only after the chip's click, and the task to
    // complete is hidden while the filter is on.
    const auto clickThrough = [&](ListPage& page, rows::MarkerFilterBar* bar, const QString& done) {
        ASSERT_TRUE(processEventsUntil([&] { return page.isShowingList(); }));
        expectFilterBarDrawn(&page, bar, chips);
        rows::CapsuleChip* call = bar->chip("call", TaskMarkers::Kind::Action);
        ASSERT_TRUE(call);
        QTest::mouseClick(call, Qt::LeftButton, Qt::NoModifier, call->rect().center());
        ASSERT_TRUE(processEventsUntil([&] { return bar->clearButton() && bar->filter() == MarkerFilter({"call"}, {}); }));
        EXPECT_EQ(state->selection().visibleTaskIds(), QStringList{"bank"});
        expectFilterBarDrawn(&page, bar, chips);
        QAbstractButton* clear = bar->clearButton();
        QTest::mouseClick(clear, Qt::LeftButton, Qt::NoModifier, clear->rect().center());
        ASSERT_TRUE(processEventsUntil([&] { return !bar->clearButton() && bar->filter().isEmpty(); }));
        expectFilterBarDrawn(&page, bar, chips);
        page.list()->scrollToKey(done);
        auto* row = qobject_cast<rows::TaskRowView*>(page.list()->widgetFor(done));
        ASSERT_TRUE(row);
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->leadingRect().center().toPoint());
        // The two waits are separate on purpose: first the completion is stored, then the page
        // follows and drops the row. The bar is looked at after the second, when the page has
        // answered the change.
        ASSERT_TRUE(processEventsUntil([&] { return stored(done)->completed; }));
        ASSERT_TRUE(processEventsUntil([&] { return !state->selection().visibleTaskIds().contains(done); }));
        expectFilterBarDrawn(&page, bar, chips);
    };
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Dark ? "dark" : "light");
        design.context.setScheme(scheme);
        {
            SCOPED_TRACE("All");
            auto page = show(std::make_unique<AllView>(window::listPageSources(*state), design.context));
            // The database is shared by all four passes and a completed task stays completed, so
            // each pass names another one.
            clickThrough(*page, page->filterBar(), scheme == design::ColorScheme::Light ? "plants" : "dishes");
        }
        {
            SCOPED_TRACE("pillar");
            auto page = show(std::make_unique<FolderView>("f-work", window::listPageSources(*state), design.context));
            clickThrough(*page, page->filterBar(), scheme == design::ColorScheme::Light ? "seeds" : "mail");
        }
    }
}

TEST_F(ListPages, ClicksSelectByTheModifiersOverThePublishedOrder)
{
    // The times fall from 04:00 to 01:00 so that newest first gives a, b, c, d. The ranges below
    // depend on that order.
    insert(task("a", "A", at(10, 4)), task("b", "B", at(10, 3)), task("c", "C", at(10, 2)), task("d", "D", at(10, 1)));
    auto page = show(std::make_unique<AllView>(window::listPageSources(*state), design.context));
    ASSERT_EQ(state->selection().visibleTaskIds(), (QStringList{"a", "b", "c", "d"}));
    // A plain click selects b and starts the range. Shift on d then takes b to d, Ctrl on c takes
    // c out of it, and Ctrl with Shift on a adds a alone, leaving a, b and d.
    click(*page, "b");
    EXPECT_EQ(state->selection().selectedTaskId(), "b");
    click(*page, "d", Qt::ShiftModifier);
    EXPECT_EQ(state->selection().selectedTaskIds(), (QSet<QString>{"b", "c", "d"}));
    click(*page, "c", Qt::ControlModifier);
    EXPECT_EQ(state->selection().selectedTaskIds(), (QSet<QString>{"b", "d"}));
    click(*page, "a", Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(state->selection().selectedTaskIds(), (QSet<QString>{"a", "b", "d"})) << "Ctrl is looked at before Shift";
    auto* row = qobject_cast<rows::TaskRowView*>(page->list()->widgetFor("a"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isSelected());
}

// Every slot of the list is exactly its row's height, so rows neither
// overlap nor leave a strip between them; a pointer in any pixel row of a
// row, at the window, hovers that row and a click there selects its task.
TEST_F(ListPages, EachRowFillsItsSlotAndAnswersInEveryPixelRow)
{
    const auto inPillar = [](WendrilTask t) {
        t.parentableType = "Folder";
        t.parentableId = "f-work";
        return t;
    };
    // "loose" is filed in a pillar that is not there, with no name to show;
    // "loose-2" has no home, and reads as being in the Inbox.
    WendrilTask loose = inPillar(task("loose", "Loose", at(10, 3)));
    loose.parentableId = "f-gone";
    insert(pillar("f-work", "Work"), inPillar(task("filed", "Filed", at(10, 4))), loose,
        inPillar(task("filed-2", "Filed too", at(10, 2))), task("loose-2", "Loose too", at(10, 1)));
    auto page = show(std::make_unique<AllView>(window::listPageSources(*state), design.context));
    ASSERT_TRUE(processEventsUntil([&] { return state->selection().visibleTaskIds().size() == 4; }));
    settle();
    LazyTaskList& list = *page->list();
    QWidget* window = page->window();

    // Gives a row's top and height as the list has planned them, to compare with where the widget
    // really is. The index is used without a check, so the key must be in the list.
    const auto slotOf = [&](const QString& key) {
        const int index = *list.indexOf(key);
        return std::pair{list.offsetOf(index), list.items()[size_t(index)].height};
    };
    QStringList order = state->selection().visibleTaskIds();
    for (const QString& id : order) {
        SCOPED_TRACE(id.toStdString());
        auto* row = qobject_cast<rows::TaskRowView*>(list.widgetFor(id));
        ASSERT_TRUE(row);
        const auto [top, height] = slotOf(id);
        EXPECT_EQ(row->height(), height);
        EXPECT_EQ(row->geometry().top(), top);
        // "loose" is the only task of the four with no second line, as its pillar cannot be found,
        // so it is the only small row. The list has to plan each row's height from its own
        // content.
        EXPECT_EQ(height, id == "loose" ? rows::TaskRowText::smallRowHeight : rows::TaskRowText::mediumRowHeight)
            << "a medium row without a second line is a small row";
    }
    // Consecutive rows touch.
    for (int i = 0; i + 1 < order.size(); ++i) {
        const auto [top, height] = slotOf(order[i]);
        EXPECT_EQ(top + height, slotOf(order[i + 1]).first) << order[i].toStdString();
    }

    // Alternating between two rows so no two clicks fall together, from a
    // pointer off the rows (an earlier test may have left it where the first
    // move goes, and a move to where it is moves nothing).
    QTest::mouseMove(window->windowHandle(), QPoint(1, 1));
    // The four rows are taken as two pairs, which is why the test waited for exactly four tasks
    // above.
    for (const auto& [first, second] : {std::pair{order[0], order[1]}, std::pair{order[2], order[3]}}) {
        auto* a = qobject_cast<rows::TaskRowView*>(list.widgetFor(first));
        auto* b = qobject_cast<rows::TaskRowView*>(list.widgetFor(second));
        ASSERT_TRUE(a && b);
        // The loop runs to the taller row's height and leaves out the shorter row once it has
        // ended. A point below its last pixel row would belong to the row after it.
        for (int y = 0; y < std::max(a->height(), b->height()); ++y) {
            for (rows::TaskRowView* row : {a, b}) {
                if (y >= row->height())
                    continue;
                // The point is turned into window coordinates and sent to the window, so Qt
                // decides which widget lies there. Sent to the row directly, a neighbour covering
                // part of it would go unnoticed.
                const QPoint at = row->mapTo(window, QPoint(row->width() / 2, y));
                QTest::mouseMove(window->windowHandle(), at);
                ASSERT_TRUE(row->isHovered()) << row->task().id.toStdString() << " pixel row " << y;
                QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
                ASSERT_EQ(state->selection().selectedTaskId(), row->task().id) << "pixel row " << y;
            }
        }
    }
}

// A suggestion row is at least 40 high and its slot is as tall: it never
// covers the row below it.
TEST_F(ListPages, AnInboxSuggestionRowHasASlotOfItsOwnHeight)
{
    TaskSuggestion ghost;
    ghost.id = "s-1";
    ghost.title = "Call the plumber";
    ghost.reason = "From your chat this morning";
    ghost.source = SuggestionSource::chat().rawValue();
    ghost.createdAt = at(10, 6);
    insert(ghost, task("a", "A", at(9, 1)));
    state->suggestionStore().observeCaptureGhosts(true);
    auto page = show(std::make_unique<InboxView>(
        window::listPageSources(*state), window::inboxSortCardSources(*state), design.context));
    ASSERT_TRUE(processEventsUntil([&] { return page->list()->indexOf("suggestion:s-1").has_value(); }));
    settle();
    LazyTaskList& list = *page->list();
    const int ghostIndex = *list.indexOf("suggestion:s-1");
    QWidget* row = list.widgetFor("suggestion:s-1");
    ASSERT_TRUE(row);
    EXPECT_GE(row->height(), rows::GhostTaskRow::minimumRowHeight);
    EXPECT_EQ(list.items()[size_t(ghostIndex)].height, row->height());
    QWidget* next = list.widgetFor(list.items()[size_t(ghostIndex + 1)].key);
    ASSERT_TRUE(next);
    // A rectangle's bottom is its last pixel row: a row 40 high at 0 has its bottom at 39, and the
    // next one starts at 40. Hence the added one.
    EXPECT_EQ(row->geometry().bottom() + 1, next->geometry().top()) << "the next row starts where it ends";
}

TEST_F(ListPages, APillarListsItsProjectsAndSectionsAndRemembersWhatIsFolded)
{
    Project own = project("p-own", std::nullopt);
    own.folderId = "f-work";
    own.sortIndex = 1;
    Project imported = project("p-imported", std::nullopt);
    imported.folderId = "f-work";
    // A project that comes from a service is left out of the pillar's list, so the header below
    // counts one project though two are filed in this pillar.
    imported.integrationType = "todoist";
    imported.sortIndex = 2;
    const auto inPillar = [](WendrilTask t) {
        t.parentableType = "Folder";
        t.parentableId = "f-work";
        return t;
    };
    WendrilTask parked = inProject(task("parked", "Parked"), "p-own");
    parked.someday = true;
    WendrilTask letGo = inPillar(task("let-go", "Let go"));
    // Let go today, this task counts among the completed ones. The one completed yesterday does
    // not, which is why the outline ends with "Completed (1)" and not 2.
    letGo.canceled = true;
    letGo.canceledAt = at(10, 8);
    insert(pillar("f-work", "Work"), own, imported, inPillar(task("loose", "Loose", at(9))),
        inPillar(planned("today", at(10, 12))), inPillar(planned("later", at(12))),
        inProject(planned("project-later", at(11)), "p-own"), inProject(task("project-open", "Open"), "p-own"), parked,
        letGo, inPillar(completed(task("done-before", "Old"), at(9, 20))));
    auto page = show(std::make_unique<FolderView>("f-work", window::listPageSources(*state), design.context));
    ASSERT_TRUE(processEventsUntil([&] { return page->isShowingList(); }));
    // The folded last section shows its header and count but no rows. Upcoming holds the pillar's
    // own task and its project's together, by day: 11 March before 12 March. The project's undated
    // "project-open" is not listed under Tasks.
    EXPECT_EQ(page->list()->outline(),
        (QStringList{"Projects (1)", "project:p-own", "Tasks (2)", "today", "loose", "Upcoming (2)", "project-later",
            "later", "Someday (1)", "parked", "Completed (1)"}));
    EXPECT_EQ(state->selection().visibleTaskIds(), (QStringList{"today", "loose", "project-later", "later", "parked"}))
        << "folded sections stay out of the keyboard's walk";
    // The three are "project-later", "project-open" and "parked". A parked task still counts as
    // open for its project, though the pillar lists it under Someday.
    EXPECT_EQ(page->projectTaskCounts().at("p-own"), 3);

    page->setCollapsed(FolderView::Section::Completed, false);
    page->setCollapsed(FolderView::Section::Upcoming, true);
    // Unfolding Completed brings in "let-go", and folding Upcoming takes out its two tasks. The
    // published order follows the folds at once, with no wait.
    EXPECT_EQ(state->selection().visibleTaskIds(), (QStringList{"today", "loose", "parked", "let-go"}));
    EXPECT_EQ(preferences.boolean(FolderView::collapseKey("f-work", FolderView::Section::Upcoming)), true);
    // Its checkbox brings a task let go today back open; it never marks it done.
    auto* row = qobject_cast<rows::TaskRowView*>(page->list()->widgetFor("let-go"));
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->leadingRect().center().toPoint());
    // The wait ends on either outcome, so a checkbox that wrongly completed the task would fail in
    // the two checks below and not by running out of time.
    ASSERT_TRUE(processEventsUntil([&] { return !stored("let-go")->canceled || stored("let-go")->completed; }));
    EXPECT_FALSE(stored("let-go")->canceled);
    EXPECT_FALSE(stored("let-go")->completed);

    // The first page is destroyed before the next is made, so the folds the new one shows can come
    // only from the saved preferences.
    page.reset();
    auto again = show(std::make_unique<FolderView>("f-work", window::listPageSources(*state), design.context));
    EXPECT_TRUE(again->isCollapsed(FolderView::Section::Upcoming));
    EXPECT_FALSE(again->isCollapsed(FolderView::Section::Completed));
    // No pillar "f-home" was inserted. Its page shows the defaults, Upcoming open and Completed
    // folded, and calls itself "Folder" because it has no name to show.
    auto other = show(std::make_unique<FolderView>("f-home", window::listPageSources(*state), design.context));
    EXPECT_FALSE(other->isCollapsed(FolderView::Section::Upcoming)) << "each pillar keeps its own";
    EXPECT_TRUE(other->isCollapsed(FolderView::Section::Completed));
    EXPECT_EQ(placeholderTitle(*other), "Nothing in Folder yet");
}

TEST_F(ListPages, DroppingThreeTasksOnAProjectRowMovesThemInOneUndoStep)
{
    Project own = project("p-own", std::nullopt);
    own.folderId = "f-work";
    insert(pillar("f-work", "Work"), own, task("a"), task("b"), task("c"));
    auto page = show(std::make_unique<FolderView>("f-work", window::listPageSources(*state), design.context));
    ProjectRowButton* row = page->projectRow("p-own");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->countText(), "");
    EXPECT_EQ(row->cursor().shape(), Qt::ArrowCursor) << "a plain row, no hover look";
    // The depth is noted before the drop, so that moving three tasks can be seen to add a single
    // step. One undo then takes back the whole drop.
    const int depth = state->undoHistory().depth();
    EXPECT_TRUE(drop(row, {"a", "b", "c"}));
    for (const QString id : {"a", "b", "c"})
        EXPECT_EQ(stored(id)->parentableId, "p-own");
    EXPECT_EQ(state->undoHistory().depth(), depth + 1);
    EXPECT_EQ(toasts().size(), 1);
    // The row is asked for again on each try, since the page may have built a new one for the new
    // count.
    ASSERT_TRUE(processEventsUntil([&] { return page->projectRow("p-own")->countText() == "3"; }));
    // Read by its parts: the name, the service it comes from, the count.
    EXPECT_EQ(accessible(page->projectRow("p-own"))->text(QAccessible::Name), own.name + ", 3");
    Project synced = own;
    synced.integrationType = QStringLiteral("todoist");
    // This row is made directly and not through the page, because a pillar's page does not list
    // projects that come from a service.
    ProjectRowButton imported(design.context, synced, 2);
    EXPECT_EQ(accessible(&imported)->text(QAccessible::Name), own.name + ", Todoist, 2");
    QTest::mouseClick(page->projectRow("p-own"), Qt::LeftButton, Qt::NoModifier, QPoint(200, 20));
    EXPECT_TRUE(processEventsUntil([&] { return state->sidebar().sidebarSelection() == SidebarSelection::project("p-own"); }));
}

TEST_F(ListPages, TheInboxSortsItsSectionsAndLetsTheUntouchedGoInOneStep)
{
    auto page = show(std::make_unique<InboxView>(
        window::listPageSources(*state), window::inboxSortCardSources(*state), design.context));
    EXPECT_EQ(page->layout(), InboxEmptyLayout::InboxZero);
    EXPECT_EQ(placeholderTitle(*page), EmptyState::inbox().title);

    // These days lie about 97 to 99 days before the fixture's clock: from 1 December to 10 March
    // is 30, 31, 28 and 10 days, which makes 99. That is well past the 60 days in the section's
    // name.
    WendrilTask old1 = task("old-1", "Old one", utc(2025, 12, 1, 9, 0, 0));
    WendrilTask old2 = task("old-2", "Old two", utc(2025, 12, 2, 9, 0, 0));
    WendrilTask old3 = task("old-3", "Old three", utc(2025, 12, 3, 9, 0, 0));
    // An untouched note counts in the header but cannot be let go with the rest.
    WendrilTask oldNote = task("old-note", "Old note", utc(2025, 12, 4, 9, 0, 0));
    oldNote.taskType = 0;
    insert(task("fresh", "Fresh", at(9)), planned("dated", at(14)), old1, old2, old3, oldNote,
        completed(task("finished", "Finished", at(9)), at(10, 7)));
    ASSERT_TRUE(processEventsUntil([&] { return page->groups().stale.size() == 4; }));
    EXPECT_EQ(page->list()->outline(), (QStringList{"To sort", "fresh", "Scheduled", "dated",
                                          "Untouched 60+ days (4)", "Finished today (1)"}));
    // The untouched and finished sections start folded, so their five tasks are missing here.
    // Unfolding the finished one below adds its single task at the end.
    EXPECT_EQ(state->selection().visibleTaskIds(), (QStringList{"fresh", "dated"}));
    page->setCompletedCollapsed(false);
    EXPECT_EQ(state->selection().visibleTaskIds(), (QStringList{"fresh", "dated", "finished"}));
    EXPECT_EQ(preferences.boolean(InboxGroups::finishedFoldedKey), false);

    QAbstractButton* pill = page->letGoPill();
    ASSERT_TRUE(pill);
    // The section's header says 4 and the pill says 3, because the note is counted in the section
    // but is not one of the tasks that can be let go.
    EXPECT_EQ(pill->toolTip(), "Let go of all 3");
    EXPECT_EQ(pill->accessibleName(), "Let go of 3 untouched tasks");
    {
        // "Let go" in textSecondary on a bgTertiary capsule.
        EXPECT_EQ(design::test::paintedTexts(pill), QStringList{"Let go"});
        const ThemePalette& palette = design.context.palette();
        const QColor ground = design.context.color(palette.bgPrimary);
        const QColor capsule = design.context.color(palette.bgTertiary);
        ASSERT_GT(wendril::test::distance(ground, capsule), 6) << "the fixture's theme tells them apart";
        const QImage drawn = wendril::test::drawnOver(pill, ground);
        // The capsule is as high as the size hint and stands in the middle of the button, so this
        // is one pixel inside its top edge, above the words. A button 30 high with a hint of 20
        // gives 15 - 10 + 1 = 6.
        EXPECT_LE(wendril::test::distance(drawn.pixelColor(pill->width() / 2, pill->height() / 2 - pill->sizeHint().height() / 2 + 1),
                      capsule), 6)
            << "the capsule";
        // The result is the place in the list of the colour the drawing comes nearest to, so 0
        // means the words are in the secondary text colour and not in one of the other two.
        EXPECT_EQ(wendril::test::drawnIn(drawn, drawn.rect(),
                      {design.context.color(palette.textSecondary), design.context.color(palette.textPrimary),
                          design.context.color(palette.textTertiary)}),
            0)
            << "the words";
    }
    const int depth = state->undoHistory().depth();
    QTest::mouseClick(pill, Qt::LeftButton);
    // Read straight after the click with no wait, so letting go has to be stored before the click
    // returns. The page may follow later, which is why its groups are waited for below.
    for (const QString id : {"old-1", "old-2", "old-3"})
        EXPECT_TRUE(stored(id)->canceled) << id.toStdString();
    EXPECT_EQ(state->undoHistory().depth(), depth + 1);
    EXPECT_EQ(toasts().front(), "Let go of 3 tasks");
    EXPECT_FALSE(stored("old-note")->canceled);
    // Only the note is left untouched: its header stays, with no pill.
    ASSERT_TRUE(processEventsUntil([&] { return page->groups().stale.size() == 1; }));
    EXPECT_TRUE(page->list()->outline().contains("Untouched 60+ days (1)")) << page->list()->outline().join(" | ").toStdString();
    EXPECT_TRUE(!page->letGoPill() || !page->letGoPill()->isVisibleTo(page.get())) << "nothing there can be let go";
}

TEST_F(ListPages, SortingTheInboxDimsTheListAndIgnoresItsClicks)
{
    insert(task("a", "A", at(9, 1)), task("b", "B", at(9, 2)));
    auto page = show(std::make_unique<InboxView>(
        window::listPageSources(*state), window::inboxSortCardSources(*state), design.context));
    // The sort is started by the menu's command and not by the page. The page has to follow the
    // shared state, and it does the same when stopInboxSort ends the sort.
    state->menus().commandSortInbox();
    settle();
    ASSERT_TRUE(state->menus().inboxSort());
    EXPECT_TRUE(page->isListDimmed());
    ASSERT_TRUE(page->sortCard());
    EXPECT_TRUE(page->sortCard()->findChild<suggestions::InboxSortCard*>());
    // With the card up, the list publishes nothing, so the arrow keys cannot move a selection
    // through rows that lie dimmed behind it. The order is back once the sort stops.
    EXPECT_TRUE(state->selection().visibleTaskIds().isEmpty());
    // The mouse passes through the dimmed list by this attribute, which does nothing for a screen
    // reader. That is why the accessibility state is checked apart from it.
    EXPECT_TRUE(page->list()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Out of the accessibility tree too: a screen reader reaches the card only.
    QAccessibleInterface* hidden = QAccessible::queryAccessibleInterface(page->list());
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(hidden->state().invisible);
    EXPECT_EQ(hidden->childCount(), 0);
    // The card's task leaves the list while it is on the card.
    EXPECT_EQ(page->list()->outline().size(), 1);
    state->menus().stopInboxSort();
    settle();
    EXPECT_FALSE(page->isListDimmed());
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(page->list());
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->state().invisible);
    EXPECT_GT(shown->childCount(), 0);
    EXPECT_FALSE(page->sortCard());
    // Newest first: b was added at 02:00 and a at 01:00.
    EXPECT_EQ(state->selection().visibleTaskIds(), (QStringList{"b", "a"}));
}

TEST_F(ListPages, UpcomingShowsAWeekAlwaysThenUsedDaysMonthsAndYears)
{
    auto page = show(std::make_unique<UpcomingView>(window::listPageSources(*state), design.context));
    // With no tasks at all the page still shows seven days, from Wednesday 11 to Tuesday 17 March,
    // the first of them called tomorrow. Days without tasks have their label in capitals, and a
    // day that gets a task changes to ordinary letters, as "Tomorrow" does below.
    EXPECT_EQ(page->list()->outline(), (QStringList{"TOMORROW", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY",
                                          "MONDAY", "TUESDAY"}));
    EXPECT_TRUE(state->selection().visibleTaskIds().isEmpty());
    // An empty day's row draws its label in capitals, whole.
    for (const char* day : {"Tomorrow", "Thursday"}) {
        QWidget* empty = page->list()->widgetFor(QStringLiteral("header:") + QString::fromLatin1(day));
        ASSERT_TRUE(empty) << day;
        EXPECT_EQ(design::test::paintedTexts(empty), QStringList{QString::fromLatin1(day).toUpper()});
    }

    // The four tasks are 1, 12 and 21 days ahead and in the next year. The second lies past the
    // fixed week, so its day has a group only because a task uses it.
    insert(planned("tomorrow", at(11, 15)), planned("day-12", at(22)), planned("month", at(31)),
        planned("next-year", utc(2027, 1, 5, 9, 0, 0)));
    ASSERT_TRUE(processEventsUntil([&] { return state->selection().visibleTaskIds().size() == 4; }));
    const QStringList outline = page->list()->outline();
    EXPECT_EQ(outline.mid(0, 2), (QStringList{"Tomorrow", "tomorrow"}));
    EXPECT_TRUE(outline.contains("22 Sunday")) << outline.join(", ").toStdString();
    // The label is looked for in capitals because that is how an empty day would be written.
    // Saturday 21 March lies past the fixed week and has no task.
    EXPECT_FALSE(outline.contains("21 SATURDAY")) << "an unused later day gets no group";
    EXPECT_TRUE(outline.contains("2027"));
    EXPECT_EQ(state->selection().visibleTaskIds(), (QStringList{"tomorrow", "day-12", "month", "next-year"}));
}

TEST_F(ListPages, AnUpcomingDayShowsItsPlanInSectionOrderThenTheRestByTime)
{
    // Builds a task for tomorrow with a place in the day's plan: the section number, the place
    // within it, which may be missing, and an hour. The hours are chosen against the plan, so
    // ordering by time would give another result.
    const auto pinned = [&](const QString& id, int section, std::optional<double> index, int hour) {
        WendrilTask t = planned(id, at(11, hour));
        t.pinnedType = section;
        t.sortIndexPinned = index;
        return t;
    };
    // Stored in an order that matches neither the sections nor the times.
    insert(planned("loose-early", at(11, 7)), pinned("evening", 2, 0, 8), pinned("other-second", 1, 1, 9),
        pinned("other-unindexed", 1, std::nullopt, 6), pinned("big3", 0, 5, 20), pinned("other-first", 1, 0, 21),
        planned("loose-late", at(11, 8)));
    auto page = show(std::make_unique<UpcomingView>(window::listPageSources(*state), design.context));
    // Section 0 comes first although its task is at 20:00. In section 1 the indexes go 0, 1 and
    // then the missing one, whose 06:00 gains it nothing. Section 2 follows, and the tasks outside
    // the plan come last, 07:00 before 08:00.
    const QStringList expected{"big3", "other-first", "other-second", "other-unindexed", "evening", "loose-early",
        "loose-late"};
    ASSERT_TRUE(processEventsUntil([&] { return state->selection().visibleTaskIds().size() == expected.size(); }));
    EXPECT_EQ(state->selection().visibleTaskIds(), expected);
    const QStringList outline = page->list()->outline();
    ASSERT_GE(outline.size(), expected.size() + 1);
    // The outline's first line is the day's header, so the rows are compared from the second on.
    EXPECT_EQ(outline.mid(1, expected.size()), expected) << "the rows as drawn under Tomorrow";
}

// A drag over a day lights its header with its rows: the header's own
// ground takes the band's tint too, in either scheme.
TEST_F(ListPages, AnUpcomingDaysHeaderLightsWithItsRows)
{
    insert(task("a"), planned("tomorrow", at(11, 9)));
    auto page = show(std::make_unique<UpcomingView>(window::listPageSources(*state), design.context));
    ASSERT_TRUE(processEventsUntil([&] { return page->list()->widgetFor("header:Tomorrow") != nullptr; }));
    for (design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Dark ? "dark" : "light");
        design.context.setScheme(scheme);
        // The header is asked for again in each scheme, so the test does not lean on the widget
        // staying the same when the scheme changes.
        QWidget* header = page->list()->widgetFor("header:Tomorrow");
        ASSERT_TRUE(header);
        const QColor ground = design.context.color(design.context.palette().bgSecondary);
        QColor tint = design.context.color(design.context.palette().accentPrimary);
        tint.setAlphaF(tint.alphaF() * 0.15f);
        const QPoint inside(header->width() - 8, header->height() / 2);
        EXPECT_LE(wendril::test::distance(header->grab().toImage().pixelColor(inside), ground), 3) << "unlit";

        // Over the day's row.
        QWidget* row = page->list()->widgetFor("tomorrow");
        ASSERT_TRUE(row);
        // The drag enters the row, while the colour is read from the header. This shows that the
        // two light together and not just the widget under the pointer.
        std::unique_ptr<QMimeData> data(design::DragPayloads::tasks({"a"}));
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(row, &enter);
        ASSERT_TRUE(page->targetedDay());
        const QColor lit = header->grab().toImage().pixelColor(inside);
        EXPECT_LE(wendril::test::distance(lit, wendril::test::over(tint, ground)), 6) << qUtf8Printable(lit.name());
        // Leaving puts the light out, so the second scheme starts from an unlit header as its
        // first colour check needs.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(row, &leave);
        ASSERT_FALSE(page->targetedDay());
    }
}

// A drag held over a day through a change of theme: the band takes the new
// theme's accent, as it lights in a drag begun in that theme.
TEST_F(ListPages, AnUpcomingDaysBandFollowsAChangeOfThemeWhileADragIsOver)
{
    insert(task("a"), planned("tomorrow", at(11, 9)));
    auto page = show(std::make_unique<UpcomingView>(window::listPageSources(*state), design.context));
    ASSERT_TRUE(processEventsUntil([&] { return page->list()->widgetFor("header:Tomorrow") != nullptr; }));
    // Both directions are tried, so each theme is once the one the drag began in and once the one
    // it ends in.
    for (const auto& [from, to] : {std::pair{Theme::Minimal, Theme::Classic}, std::pair{Theme::Classic, Theme::Minimal}}) {
        SCOPED_TRACE(Themes::rawValue(to).toStdString());
        design.themes.setTheme(from);
        QWidget* row = page->list()->widgetFor("tomorrow");
        ASSERT_TRUE(row);
        std::unique_ptr<QMimeData> data(design::DragPayloads::tasks({"a"}));
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(row, &enter);
        ASSERT_TRUE(page->targetedDay());
        // The theme changes with no leave or new entry in between, so the band has to repaint in
        // the new accent by itself. The header is looked up again afterwards, in case the change
        // built a new one.
        design.themes.setTheme(to);
        design::test::spin(30);
        QWidget* header = page->list()->widgetFor("header:Tomorrow");
        ASSERT_TRUE(header);
        const QColor ground = design.context.color(design.context.palette().bgSecondary);
        QColor tint = design.context.color(Themes::palette(to).accentPrimary);
        tint.setAlphaF(tint.alphaF() * 0.15f);
        QColor before = design.context.color(Themes::palette(from).accentPrimary);
        before.setAlphaF(before.alphaF() * 0.15f);
        // This keeps the final check honest. If the two tints were within 2 of each other, a band
        // still in the old accent would pass; since they are further apart, only the new accent
        // can come that close.
        ASSERT_GT(wendril::test::distance(wendril::test::over(tint, ground), wendril::test::over(before, ground)), 2)
            << "the two themes' accents tell apart";
        const QColor lit = header->grab().toImage().pixelColor(header->width() - 8, header->height() / 2);
        EXPECT_LE(wendril::test::distance(lit, wendril::test::over(tint, ground)), 2) << qUtf8Printable(lit.name());
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(row, &leave);
        ASSERT_FALSE(page->targetedDay());
    }
}

// A drag over a day's header, as the window system brings it to the window:
// the header takes it, the day's header and rows light as one band, the
// band follows the pointer to the next day, and a drop on the header plans
// the task on that day.
TEST_F(ListPages, AnUpcomingDaysHeaderTakesADragAndADrop)
{
    insert(task("a"), planned("tomorrow", at(11, 9)));
    auto page = show(std::make_unique<UpcomingView>(window::listPageSources(*state), design.context));
    ASSERT_TRUE(processEventsUntil([&] { return page->list()->widgetFor("header:Tomorrow") != nullptr; }));
    // These are the first two days after today's anchor, 11 and 12 March, and they are compared
    // with the day the page says is under the drag.
    const QDateTime tomorrow = *calendar.startOfDayAfter(state->todayVM().todayAnchor(), 1);
    const QDateTime thursday = *calendar.startOfDayAfter(state->todayVM().todayAnchor(), 2);
    QWidget* header = page->list()->widgetFor("header:Tomorrow");
    QWidget* row = page->list()->widgetFor("tomorrow");
    QWidget* next = page->list()->widgetFor("header:Thursday");
    ASSERT_TRUE(header && row && next);
    ASSERT_FALSE(header->isEnabled()) << "a day's header is no button";
    QWindow* window = page->window()->windowHandle();
    ASSERT_TRUE(window);
    std::unique_ptr<QMimeData> data(design::DragPayloads::tasks({"a"}));
    // Gives a point near the right end of a widget, halfway down, in the window's coordinates. The
    // later events are sent to the window and have to carry such points.
    const auto over = [&](QWidget* widget) {
        return widget->mapTo(page->window(), QPoint(widget->width() - 8, widget->height() / 2));
    };
    // The window system's drag: an entry, then moves to where the pointer is.
    const auto moveTo = [&](QWidget* widget) {
        QDragMoveEvent move(over(widget), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        return move.isAccepted();
    };
    // Taken before the drag starts, so the corners can be compared with how the page looked unlit
    // at exactly the same points.
    const QImage unlit = page->grab().toImage();
    QDragEnterEvent enter(over(header), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    EXPECT_TRUE(moveTo(header)) << "the header takes the drag";
    EXPECT_EQ(page->targetedDay(), tomorrow);
    // The band's rectangle runs from the header's top to the end of its one row. Both widgets'
    // places are in the same coordinates, so joining them gives the expected band.
    EXPECT_EQ(page->list()->bandRect(), header->geometry().united(row->geometry())) << "the header and the rows";
    const QColor ground = design.context.color(design.context.palette().bgSecondary);
    QColor tint = design.context.color(design.context.palette().accentPrimary);
    tint.setAlphaF(tint.alphaF() * 0.15f);
    const QColor lit = header->grab().toImage().pixelColor(header->width() - 8, header->height() / 2);
    EXPECT_LE(wendril::test::distance(lit, wendril::test::over(tint, ground)), 6) << qUtf8Printable(lit.name());
    // The header and the rows light as two rounded shapes: where they meet,
    // each has its corners, on the screen as drawn.
    {
        const QImage drawn = page->grab().toImage();
        const auto on = [&](QPoint at) { return page->list()->widget()->mapTo(page.get(), at); };
        // A rectangle's bottom is its last pixel row, so "meet" is still the header's and "meet +
        // 1" is the first of the row below. In the same way the right edge takes one off the width
        // to land on the last pixel column.
        const int meet = header->geometry().bottom();
        const int left = LazyTaskList::sideInset;
        const int right = page->list()->widget()->width() - LazyTaskList::sideInset - 1;
        // The outermost pixels on both sides of the meeting line must look as before the drag. One
        // rounded shape over both widgets would have tinted them, since it has no corners there.
        for (const QPoint corner : {QPoint(left, meet), QPoint(right, meet), QPoint(left, meet + 1), QPoint(right, meet + 1)}) {
            const QColor seen = drawn.pixelColor(on(corner));
            EXPECT_LE(wendril::test::distance(seen, unlit.pixelColor(on(corner))), 6)
                << corner.x() << "," << corner.y() << " " << qUtf8Printable(seen.name());
        }
        // Eight pixels in from the edge, the same two pixel rows are tinted, so the untinted
        // corners come from the rounding and not from a gap between the header and its rows.
        for (const QPoint inside : {QPoint(left + 8, meet), QPoint(left + 8, meet + 1)}) {
            const QColor seen = drawn.pixelColor(on(inside));
            EXPECT_LE(wendril::test::distance(seen, wendril::test::over(tint, unlit.pixelColor(on(inside)))), 6)
                << inside.x() << "," << inside.y() << " " << qUtf8Printable(seen.name());
        }
    }

    EXPECT_TRUE(moveTo(row));
    EXPECT_EQ(page->targetedDay(), tomorrow) << "the day's row keeps the day lit";
    EXPECT_TRUE(moveTo(next));
    EXPECT_EQ(page->targetedDay(), thursday) << "the next day takes the band";
    EXPECT_TRUE(moveTo(header));
    EXPECT_EQ(page->targetedDay(), tomorrow);

    QDropEvent drop(QPointF(over(header)), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(page->targetedDay());
    ASSERT_TRUE(stored("a")->plannedAt);
    // Days are compared and not times, since the time of day that the drop gives the task is not
    // what is tested.
    EXPECT_EQ(calendar.day(*stored("a")->plannedAt), calendar.day(tomorrow));
}

TEST_F(ListPages, AnUpcomingDayTakesDroppedTasksInOneStepAndAMonthRefuses)
{
    // 25 April is 46 days ahead, which puts it in a month's group and not a day's, for the refusal
    // at the end.
    insert(task("a"), task("b"), task("c"), planned("month", utc(2026, 4, 25, 9, 0, 0)));
    auto page = show(std::make_unique<UpcomingView>(window::listPageSources(*state), design.context));
    const QDateTime friday = *calendar.startOfDayAfter(state->todayVM().todayAnchor(), 3);
    QWidget* fridayRow = page->list()->widgetFor("header:Friday");
    ASSERT_TRUE(fridayRow);
    const int depth = state->undoHistory().depth();
    // Over the day: its band lights up.
    std::unique_ptr<QMimeData> data(design::DragPayloads::tasks({"a"}));
    // This entry is sent by hand so the lit band can be seen before anything is dropped. The drop
    // helper then sends an entry of its own to the same row.
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(fridayRow, &enter);
    EXPECT_EQ(page->targetedDay(), friday);
    EXPECT_TRUE(page->list()->bandRect().has_value());
    EXPECT_TRUE(drop(fridayRow, {"a", "b", "c"}));
    EXPECT_FALSE(page->targetedDay());
    // Three tasks make one undo step and one toast, so a drop counts as a single action however
    // many tasks it carries.
    EXPECT_EQ(state->undoHistory().depth(), depth + 1);
    EXPECT_EQ(toasts(), QStringList{"Scheduled 3 tasks"});
    for (const QString id : {"a", "b", "c"})
        EXPECT_EQ(calendar.day(*stored(id)->plannedAt), calendar.day(friday)) << id.toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return state->selection().visibleTaskIds().size() == 4; }));

    // The last group is the one furthest ahead, here the month with the April task. Its header is
    // found by the label the page gave it, so the test does not spell it out.
    const QString monthKey = page->groups().back().label;
    QWidget* month = page->list()->widgetFor("header:" + monthKey);
    ASSERT_TRUE(month);
    EXPECT_FALSE(month->acceptDrops()) << "a month is no day to plan on";
}

TEST_F(ListPages, WaitingGroupsByPersonWithTheDayToFollowUp)
{
    WendrilTask waitingA = task("t-a", "Contract");
    WendrilTask waitingB = task("t-b", "Invoice");
    FollowUp a;
    a.id = "f-a";
    a.taskId = "t-a";
    // One follow-up says "ana" and the other "Ana". Both must come under one header with a count
    // of 2, so people are matched without regard to capitals.
    a.personName = "ana";
    a.followUpOn = "2026-03-10";
    a.createdAt = at(1);
    FollowUp b = a;
    b.id = "f-b";
    b.taskId = "t-b";
    b.personName = "Ana";
    b.followUpOn = "2026-03-11";
    insert(waitingA, waitingB, a, b);
    // The store is waited for first. The page is made after that and has its rows as soon as it is
    // shown, so the outline needs no wait of its own.
    ASSERT_TRUE(processEventsUntil([&] { return state->followUpStore().entries().size() == 2; }));
    auto page = show(std::make_unique<WaitingView>(window::listPageSources(*state), design.context));
    EXPECT_EQ(page->list()->outline(), (QStringList{"ANA (2)", "t-b", "t-a"}));
    auto* row = qobject_cast<rows::TaskRowView*>(page->list()->widgetFor("t-a"));
    ASSERT_TRUE(row);
    auto* label = row->findChild<design::ElidedLabel*>("followUpDay");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "today");
    EXPECT_EQ(label->accessibleName(), "follow up today");
    page->chaseAgain(state->followUpStore().entries().front());
    EXPECT_TRUE(page->chasingId().has_value());
}

// A waiting row's menu lets its task go (never a note's), and chases it
// again in a popover on that row; the page follows the waiting list and,
// with nobody left to wait on, says "Nothing waiting".
TEST_F(ListPages, AWaitingRowsMenuLetsGoOrChasesAndAnEmptyPageSaysNothingWaiting)
{
    // The follow-up's id is made from the task's, so "t-b" gives "f-t-b". The popover check below
    // depends on this.
    const auto waitingOn = [&](const QString& taskId, const QString& person) {
        FollowUp up;
        up.id = QStringLiteral("f-") + taskId;
        up.taskId = taskId;
        up.personName = person;
        up.followUpOn = QStringLiteral("2026-03-12");
        up.createdAt = at(1);
        return up;
    };
    WendrilTask note = task("t-note", "Meeting notes");
    note.taskType = 0;
    insert(task("t-a", "Contract"), task("t-b", "Invoice"), note, waitingOn("t-a", "Ana"), waitingOn("t-b", "Ben"),
        waitingOn("t-note", "Cy"));
    ASSERT_TRUE(processEventsUntil([&] { return state->followUpStore().entries().size() == 3; }));
    auto page = show(std::make_unique<WaitingView>(window::listPageSources(*state), design.context));
    ASSERT_EQ(page->list()->outline(), (QStringList{"ANA (1)", "t-a", "BEN (1)", "t-b", "CY (1)", "t-note"}));

    // The note gets a follow-up like the two tasks, so its row is in the list and its menu opens.
    // Only the offer to let go must be missing from it.
    menuclicks::rightClick(page->list()->widgetFor("t-note"));
    QMenu* menu = menuclicks::openMenu();
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menuclicks::itemPaths(menu).contains("Let Go")) << "a note is never let go";
    menu->close();

    menuclicks::rightClick(page->list()->widgetFor("t-a"));
    menu = menuclicks::openMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menuclicks::choose(menu, "Let Go")) << menuclicks::itemPaths(menu).join(", ").toStdString();
    EXPECT_TRUE(processEventsUntil([&] { return stored("t-a")->canceled; }));
    // Letting the task go also ends the wait for its person, so the row leaves the page without a
    // second action.
    EXPECT_TRUE(processEventsUntil([&] { return !page->list()->outline().contains("t-a"); }))
        << page->list()->outline().join(" | ").toStdString();

    menuclicks::rightClick(page->list()->widgetFor("t-b"));
    menu = menuclicks::openMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menuclicks::choose(menu, QStringLiteral("Chase again…"))) << menuclicks::itemPaths(menu).join(", ").toStdString();
    EXPECT_TRUE(processEventsUntil([&] { return page->chasePopover() && page->chasePopover()->isVisible(); }));
    // What is remembered is the follow-up being chased and not its task, so the id is "f-t-b" and
    // not "t-b".
    EXPECT_EQ(page->chasingId(), QStringLiteral("f-t-b"));
    page->chasePopover()->close();

    // The rows are deleted with plain SQL, past the stores, so the page can empty only by
    // following the database.
    state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("DELETE FROM follow_up")); });
    EXPECT_TRUE(processEventsUntil([&] { return placeholderTitle(*page) == QStringLiteral("Nothing waiting"); }))
        << placeholderTitle(*page).toStdString();
    EXPECT_TRUE(state->selection().visibleTaskIds().isEmpty());
}

// The day to follow up, drawn quiet while it is still ahead and in the
// danger colour from its day on.
TEST_F(ListPages, TheFollowUpDayTurnsRedOnItsDay)
{
    struct Case {
        const char* day;
        const char* text;
        bool danger;
    };
    const Case cases[] = {{"2026-03-09", "yesterday", true}, {"2026-03-10", "today", true}, {"2026-03-11", "tomorrow", false}};
    for (const Case& c : cases) {
        const QString id = QStringLiteral("t-%1").arg(QString::fromLatin1(c.day));
        FollowUp up;
        up.id = QStringLiteral("f-") + id;
        up.taskId = id;
        up.personName = QStringLiteral("Ana");
        up.followUpOn = QString::fromLatin1(c.day);
        up.createdAt = at(1);
        insert(task(id, "Contract"), up);
    }
    ASSERT_TRUE(processEventsUntil([&] { return state->followUpStore().entries().size() == std::size(cases); }));
    auto page = show(std::make_unique<WaitingView>(window::listPageSources(*state), design.context));
    const ThemePalette& palette = design.context.palette();
    // The order of the two colours gives the numbers below their meaning: 0 for the danger colour
    // and 1 for the quiet one.
    const std::vector<QColor> colours{design.context.color(palette.dangerText), design.context.color(palette.textTertiary)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        QWidget* row = page->list()->widgetFor(QStringLiteral("t-%1").arg(QString::fromLatin1(c.day)));
        ASSERT_TRUE(row);
        auto* label = row->findChild<design::ElidedLabel*>("followUpDay");
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), c.text);
        const QImage drawn = label->grab().toImage();
        EXPECT_EQ(drawnIn(drawn, drawn.rect(), colours), c.danger ? 0 : 1) << "0: danger, 1: quiet";
    }
}

TEST_F(ListPages, TheLogbookGrowsAtItsEndAndRestores)
{
    // One more than the 200 the page takes at first. The tasks are completed a minute apart, from
    // 08:59 back to 05:39, so all of them belong to today and their order is fixed.
    state->db().dbWriter().write([&](Database& db) {
        for (int i = 0; i < 201; ++i)
            wendril::Records::save(db, completed(task(QStringLiteral("done-%1").arg(i, 3, 10, QLatin1Char('0'))),
                                           clock.now().addSecs(-60 * (i + 1))));
    });
    auto page = show(std::make_unique<LogbookView>(window::listPageSources(*state), design.context));
    EXPECT_EQ(page->tasks().size(), 200u);
    EXPECT_TRUE(page->hasMore());
    EXPECT_EQ(page->list()->outline().front(), "Today");
    EXPECT_LT(page->list()->builtCount(), 40) << "rows only near the viewport";
    page->list()->verticalScrollBar()->setValue(page->list()->verticalScrollBar()->maximum());
    ASSERT_TRUE(processEventsUntil([&] { return page->tasks().size() == 201u; }));
    // The limit goes from 200 to 400 when the end is reached. With 201 tasks, fewer than the new
    // limit, the page knows there is nothing more to ask for.
    EXPECT_EQ(page->limit(), 400);
    EXPECT_FALSE(page->hasMore());

    // The grown page may lay its rows out once more on a later turn: scrolled
    // to, the last row is there once that has passed.
    rows::TaskRowView* row = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        page->list()->scrollToKey("done-000");
        row = qobject_cast<rows::TaskRowView*>(page->list()->widgetFor("done-000"));
        return row != nullptr;
    }));
    // Calls what the row's own control would call, so this tests the restoring and not the click.
    // The task is then open again and the logbook goes back to 200.
    row->inputs().onRestore();
    ASSERT_TRUE(processEventsUntil([&] { return page->tasks().size() == 200u; }));
    EXPECT_FALSE(stored("done-000")->completed);
}

// A section that names the day (today, yesterday, up to a week back) leaves
// its rows without a date; the month and year sections' rows show theirs.
// Read from what each row draws, at the week's edge: 7 days back is still a
// day, 8 is the month's.
TEST_F(ListPages, LogbookRowsShowTheirDateOnlyWhereTheSectionDoesNotNameTheDay)
{
    insert(completed(task("today", "Water the plants"), at(10, 8)), completed(task("yesterday", "Call Sam"), at(9)),
        completed(task("week", "Pay rent"), at(3)), completed(task("eighth", "Book flights"), at(2)),
        completed(task("february", "File taxes"), utc(2026, 2, 20, 9, 0, 0)));
    auto page = show(std::make_unique<LogbookView>(window::listPageSources(*state), design.context));
    ASSERT_EQ(page->tasks().size(), 5u);
    // With the clock on 10 March, the 3rd is seven days back and keeps a day of its own. The 2nd
    // falls in what is left of the month, "March 1-2", and February has one section for the whole
    // month.
    EXPECT_EQ(page->list()->outline(),
        (QStringList{"Today", "today", "Yesterday 9", "yesterday", "Tuesday 3", "week", "March 1-2", "eighth",
            "February", "february"}));
    struct Case {
        const char* id;
        const char* title;
        QStringList drawn;  // beside the title
    };
    // Each row names its pillar, the Inbox, under its title.
    const Case cases[] = {
        {"today", "Water the plants", {"Inbox"}},
        {"yesterday", "Call Sam", {"Inbox"}},
        {"week", "Pay rent", {"Inbox"}},
        {"eighth", "Book flights", {"Inbox", "2 Mar"}},
        {"february", "File taxes", {"Inbox", "20 Feb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        page->list()->scrollToKey(c.id);
        auto* row = qobject_cast<rows::TaskRowView*>(page->list()->widgetFor(c.id));
        ASSERT_TRUE(row);
        QStringList drawn = design::test::paintedTexts(row);
        // The title is taken out first, and what remains must match exactly. A date drawn where
        // none belongs fails just as a missing one does.
        EXPECT_TRUE(drawn.removeOne(QString::fromUtf8(c.title))) << drawn.join(" | ").toStdString();
        EXPECT_EQ(drawn, c.drawn);
    }
}

TEST_F(ListPages, TrashAndSomedayListTheirTasksAndSayWhenEmpty)
{
    auto trash = show(std::make_unique<TrashView>(window::listPageSources(*state), design.context));
    EXPECT_EQ(placeholderTitle(*trash), "Trash is empty");
    EXPECT_FALSE(TrashView::offersPermanentDelete());
    WendrilTask first = task("first");
    first.trashedAt = at(9);
    WendrilTask second = task("second");
    second.trashedAt = at(10);
    insert(first, second);
    ASSERT_TRUE(processEventsUntil([&] { return trash->tasks().size() == 2; }));
    // The task trashed last comes first: "second" went on the 10th and "first" on the 9th.
    EXPECT_EQ(state->selection().visibleTaskIds(), (QStringList{"second", "first"}));
    auto* row = qobject_cast<rows::TaskRowView*>(trash->list()->widgetFor("second"));
    ASSERT_TRUE(row);
    // Faint words, not a see-through row: the row's own fills keep their strength.
    EXPECT_EQ(row->titleColor(), design.context.color(design.context.palette().textTertiary));
    {
        // As drawn: of the three text roles over the ground, the title's ink
        // is nearest to the tertiary one.
        const ThemePalette palette = design.context.palette();
        const QColor ground = design.context.color(palette.bgSecondary);
        const QImage drawn = wendril::test::drawnOver(row, ground);
        // A result of 0 means the title's pixels come nearest to the first colour, the tertiary
        // one. Each colour is laid over the ground first, since the row is drawn over that ground
        // and the colours may be see-through.
        EXPECT_EQ(wendril::test::drawnIn(drawn, row->titleRect().toAlignedRect(),
                      {wendril::test::over(design.context.color(palette.textTertiary), ground),
                          wendril::test::over(design.context.color(palette.textSecondary), ground),
                          wendril::test::over(design.context.color(palette.textPrimary), ground)}),
            0);
    }
    EXPECT_FALSE(row->graphicsEffect());
    row->inputs().onRestore();
    ASSERT_TRUE(processEventsUntil([&] { return trash->tasks().size() == 1; }));
    EXPECT_FALSE(stored("second")->trashedAt);
    trash.reset();

    auto someday = show(std::make_unique<SomedayView>(window::listPageSources(*state), design.context));
    EXPECT_EQ(placeholderTitle(*someday), "Nothing parked");
    WendrilTask parked = inProject(task("parked"), "p-1");
    parked.someday = true;
    parked.somedayAt = at(9);
    Project named = project("p-1", std::nullopt);
    named.folderId = "f-1";
    insert(pillar("f-1", "Home"), named, parked);
    ASSERT_TRUE(processEventsUntil([&] { return someday->tasks().size() == 1; }));
    auto* parkedRow = qobject_cast<rows::TaskRowView*>(someday->list()->widgetFor("parked"));
    ASSERT_TRUE(parkedRow);
    // The second line names the project and then the pillar it is filed in, found through the
    // project's folder id. The task itself knows only its project.
    EXPECT_EQ(parkedRow->secondLineText(), "Project p-1 / Home");
}

TEST_F(ListPages, APageStopsObservingWhenHiddenAndStartsAgainWhenShown)
{
    auto page = show(std::make_unique<SomedayView>(window::listPageSources(*state), design.context));
    EXPECT_TRUE(page->isObserving());
    page->hide();
    EXPECT_FALSE(page->isObserving());
    WendrilTask parked = task("parked");
    parked.someday = true;
    parked.somedayAt = at(9);
    // The write happens while the page is hidden, and the settling after it gives a page that was
    // still following the time to show it.
    insert(parked);
    settle();
    EXPECT_TRUE(page->tasks().empty()) << "nothing is read while hidden";
    page->show();
    // Checked straight after showing, with no events turned in between, so the page reads its
    // first value inside the call to show.
    EXPECT_EQ(page->tasks().size(), 1u) << "the first value comes at once";
}

TEST_F(ListPages, RowMenusFitTheirPage)
{
    // Sends the menu event to the row itself, with the same point in the row's and the screen's
    // coordinates, and then asks the row for the menu it opened. It expects a task row and does
    // not check for another kind of widget.
    const auto openedOn = [](QWidget* row) -> QMenu* {
        const QPoint point(row->width() / 2, row->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, row->mapToGlobal(point));
        QApplication::sendEvent(row, &event);
        return qobject_cast<rows::TaskRowView*>(row)->openMenu();
    };
    const auto texts = [](const QMenu* menu) {
        QStringList shown;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                shown << action->text();
        return shown;
    };
    WendrilTask trashed = task("trashed");
    trashed.trashedAt = at(9);
    insert(trashed, completed(task("done"), at(10, 8)));
    {
        auto trash = show(std::make_unique<TrashView>(window::listPageSources(*state), design.context));
        // The one item shows its symbol, and the menu is drawn in the page's scheme.
        for (const design::ColorScheme scheme : {design::ColorScheme::Dark, design::ColorScheme::Light}) {
            // The scheme is set before the menu is opened, so each of the two menus takes its
            // colours from the scheme it was opened in.
            design.context.setScheme(scheme);
            QMenu* menu = openedOn(trash->list()->widgetFor("trashed"));
            ASSERT_TRUE(menu);
            EXPECT_EQ(texts(menu), QStringList{"Restore"}) << "no way to delete for good";
            const QColor text = design.context.color(design.context.palette().textPrimary);
            // The symbol is compared as a picture, drawn in the text colour at the menu's own
            // pixel ratio. Another ratio would give a picture of another size.
            EXPECT_EQ(menuclicks::drawnSymbol(menu->actions().first()),
                menuclicks::symbolImage("arrow.uturn.backward", text, menu->devicePixelRatioF()));
            EXPECT_EQ(menu->palette().color(QPalette::Window), design.context.color(design.context.palette().bgElevated));
            EXPECT_EQ(menu->palette().color(QPalette::WindowText), text);
            menu->close();
        }
    }
    auto logbook = show(std::make_unique<LogbookView>(window::listPageSources(*state), design.context));
    QMenu* menu = openedOn(logbook->list()->widgetFor("done"));
    ASSERT_TRUE(menu);
    // The way back sits in the Complete submenu and restores the task.
    QAction* back = nullptr;
    for (QAction* action : menu->actions())
        if (action->menu())
            for (QAction* inner : action->menu()->actions())
                if (inner->text() == "Uncomplete")
                    back = inner;
    ASSERT_TRUE(back) << texts(menu).join(", ").toStdString();
    back->trigger();
    menu->close();
    ASSERT_TRUE(processEventsUntil([&] { return !stored("done")->completed; }));
}

// Not a timed test: the figure is printed (and recorded) for the reader,
// with no limit a loaded machine could break.
TEST_F(ListPages, BenchmarkAllPageOver10000TasksFirstResultToFirstPaint)
{
    state->db().dbWriter().write([&](Database& db) {
        // Ten minutes lie between one task and the next, so the last is about 69 days old and the
        // tasks spread over all the age groups. The 40 tags and 25 names repeat, which gives the
        // filter bar some work too.
        for (int i = 0; i < 10000; ++i)
            wendril::Records::save(db, task(QStringLiteral("bulk-%1").arg(i), QStringLiteral("Bulk task #tag%1 @p%2").arg(i % 40).arg(i % 25),
                                           clock.now().addSecs(-600 * i)));
    });
    // The stores' own answers to the insert are over before the clock starts.
    design::test::spin(1500);
    QElapsedTimer timer;
    timer.start();
    // The page is shown by hand and not with the helper, whose resting time would be counted in
    // the figures.
    auto page = std::make_unique<AllView>(window::listPageSources(*state), design.context);
    page->resize(700, 600);
    page->show();
    const qint64 firstResult = timer.elapsed();
    // repaint draws before it returns, while an ordinary update would wait for the event loop. The
    // time read next therefore includes the painting.
    page->repaint();
    const qint64 firstPaint = timer.elapsed();
    // All 10,000 tasks are published for the keyboard, though fewer than 40 have a widget.
    EXPECT_EQ(state->selection().visibleTaskIds().size(), 10000);
    EXPECT_LT(page->list()->builtCount(), 40);
    std::cout << "[ figure ] All page over 10,000 tasks: first result " << firstResult << " ms, first paint "
              << firstPaint << " ms" << std::endl;
    RecordProperty("firstPaintMs", int(firstPaint));
}

// The list itself, over plain items.
TEST(LazyTaskListTest, BuildsOnlyRowsNearTheViewportReusesThemAndPinsTheHeader)
{
    design::test::Design design;
    LazyTaskList list;
    list.resize(400, 300);
    list.setPinsHeaders(true);
    int made = 0;
    std::vector<LazyTaskList::Item> items;
    for (int section = 0; section < 3; ++section) {
        LazyTaskList::Item header;
        header.key = QStringLiteral("h%1").arg(section);
        header.isHeader = true;
        header.make = [](QWidget* parent) { return new QWidget(parent); };
        items.push_back(header);
        for (int i = 0; i < 200; ++i) {
            LazyTaskList::Item row;
            row.key = QStringLiteral("r%1-%2").arg(section).arg(i);
            row.kind = "row";
            // Counts the widgets made, while bind gives each widget the key of the item it stands
            // for at the moment. The shared kind marks the rows as alike, so one that scrolls out
            // can be bound to another item instead of making a new widget.
            row.make = [&made](QWidget* parent) {
                ++made;
                return new QWidget(parent);
            };
            row.bind = [key = row.key](QWidget* widget) { widget->setObjectName(key); };
            items.push_back(row);
        }
    }
    list.setItems(items);
    list.show();
    design::test::spin(10);
    EXPECT_LT(list.builtCount(), 40);
    const int madeAtFirst = made;
    list.scrollToKey("r1-100");
    design::test::spin(10);
    ASSERT_TRUE(list.widgetFor("r1-100"));
    EXPECT_EQ(list.widgetFor("r1-100")->objectName(), "r1-100");
    // Scrolling to "r1-100" shows a whole screen of other rows. Fewer than ten new widgets means
    // that most were taken from those that scrolled out.
    EXPECT_LT(made - madeAtFirst, 10) << "rows scrolled out are reused";
    ASSERT_TRUE(list.pinnedHeader());
    EXPECT_EQ(list.pinnedHeader(), list.widgetFor("h1"));
    // Positions inside the list count from the top of its content, so a header held at the top of
    // the viewport has a y equal to the scroll value.
    EXPECT_EQ(list.pinnedHeader()->y(), list.verticalScrollBar()->value());
    int ends = 0;
    QObject::connect(&list, &LazyTaskList::reachedEnd, [&] { ++ends; });
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    design::test::spin(10);
    // Reaching the end gives one signal. Going back 50 pixels and down again brings no second one,
    // because the items have not changed; otherwise a page that loads more would ask again for the
    // same end.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum() - 50);
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    design::test::spin(10);
    EXPECT_EQ(ends, 1);
}

// A screen reader walks the list in the order drawn, top to bottom,
// whatever order its widgets were built, pooled and stacked in (rows
// scrolled out and back are rebound out of order; a pinned header is
// raised above the rows), and only the items shown.
TEST(LazyTaskListTest, TheTreeListsTheShownItemsInTheOrderDrawn)
{
    design::test::Design design;
    LazyTaskList list;
    list.resize(400, 300);
    list.setPinsHeaders(true);
    std::vector<LazyTaskList::Item> items;
    for (int section = 0; section < 3; ++section) {
        LazyTaskList::Item header;
        header.key = QStringLiteral("h%1").arg(section);
        header.isHeader = true;
        header.make = [key = header.key](QWidget* parent) {
            auto* widget = new QPushButton(key, parent);
            widget->setAccessibleName(key);
            return widget;
        };
        items.push_back(header);
        for (int i = 0; i < 30; ++i) {
            LazyTaskList::Item row;
            row.key = QStringLiteral("r%1-%2").arg(section).arg(i);
            row.kind = "row";
            row.make = [](QWidget* parent) { return new QPushButton(parent); };
            row.bind = [key = row.key](QWidget* widget) { widget->setAccessibleName(key); };
            items.push_back(row);
        }
    }
    list.setItems(items);
    list.show();
    design::test::spin(10);
    // The jumps go near the end, back near the start and then to the middle. By then the widgets
    // have changed items several times, so the order they were made in no longer says anything
    // about where they stand.
    list.scrollToKey("r2-20");
    design::test::spin(10);
    list.scrollToKey("r0-3");
    design::test::spin(10);
    list.scrollToKey("r1-10");
    design::test::spin(10);

    QAccessibleInterface* content = QAccessible::queryAccessibleInterface(list.widget());
    ASSERT_TRUE(content);
    QStringList read;
    QStringList drawn;
    std::vector<std::pair<int, QString>> shown;
    for (int i = 0; i < content->childCount(); ++i) {
        auto* widget = qobject_cast<QWidget*>(content->child(i)->object());
        ASSERT_TRUE(widget);
        read << widget->accessibleName();
        EXPECT_TRUE(widget->isVisibleTo(list.widget())) << widget->accessibleName().toStdString();
        // The two ways of asking must agree: the child at place i has to report i as its own
        // place, or a screen reader stepping from one item to the next would lose its way.
        EXPECT_EQ(content->indexOfChild(content->child(i)), i);
    }
    // Each shown item in the order of the list's items.
    for (const LazyTaskList::Item& item : list.items())
        if (QWidget* widget = list.widgetFor(item.key); widget && widget->isVisibleTo(list.widget()))
            drawn << widget->accessibleName();
    EXPECT_EQ(read, drawn);
    // Two empty lists would also be equal, so a least number of items is asked for.
    EXPECT_GE(read.size(), 5);
}

// A header's fold animates the items that change its own section, whenever
// they come, and nothing else the list is handed.
TEST(LazyTaskListTest, AFoldFollowsOnlyTheItemsUnderItsHeader)
{
    design::test::Design design(false);
    LazyTaskList list;
    list.resize(400, 300);
    // Makes the whole list anew with the given number of rows under headers a and b. The keys stay
    // the same from call to call, so the list can tell which rows came and which went.
    const auto items = [&](int rowsA, int rowsB) {
        std::vector<LazyTaskList::Item> items;
        for (const auto& [section, rows] : {std::pair{QStringLiteral("a"), rowsA}, std::pair{QStringLiteral("b"), rowsB}}) {
            LazyTaskList::Item header;
            header.key = QStringLiteral("header:") + section;
            header.isHeader = true;
            // The section's name is copied in, because the list calls this later, when the loop's
            // variable is gone. The design and the list are taken by reference and outlive the
            // items.
            header.make = [&, section](QWidget* parent) {
                design::SectionHeaderView::Options options;
                options.isCollapsible = true;
                auto* view = new design::SectionHeaderView(design.context, section, options, parent);
                list.followFold(view, design.context);
                return view;
            };
            items.push_back(header);
            for (int i = 0; i < rows; ++i) {
                LazyTaskList::Item row;
                row.key = QStringLiteral("%1-%2").arg(section).arg(i);
                row.make = [](QWidget* parent) { return new QWidget(parent); };
                items.push_back(row);
            }
        }
        return items;
    };
    const auto clickHeaderA = [&] {
        QWidget* header = list.widgetFor("header:a");
        ASSERT_TRUE(header);
        QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, QPoint(20, header->height() / 2));
    };
    list.setItems(items(3, 3));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    clickHeaderA();
    // The click on header a waits for a change in its own section. This hand-over adds a row under
    // b, so it is not animated, and it also uses up the click: the next one takes a's rows away
    // and still does not animate.
    list.setItems(items(3, 4));
    EXPECT_EQ(list.foldAnimation(), nullptr) << "a row come under another header";
    list.setItems(items(0, 4));
    EXPECT_EQ(list.foldAnimation(), nullptr) << "the items after the click ended its fold";

    clickHeaderA();
    // Some turns of the event loop pass with no items handed over. The click must still be
    // remembered after them, as a page may get its new rows from the database a little later.
    for (int turn = 0; turn < 3; ++turn)
        design::test::spin();
    list.setItems(items(3, 4));
    EXPECT_NE(list.foldAnimation(), nullptr) << "its own rows, some turns later";
}

// A project row shows and says its count only from one open task on: with
// none, the row is its name (and service) alone.
TEST_F(ListPages, AProjectRowWithNoOpenTaskShowsAndSaysNoCount)
{
    Project own = project("p-own", std::nullopt);
    own.name = QStringLiteral("Site");
    Project synced = own;
    synced.integrationType = QStringLiteral("todoist");
    const struct {
        const char* name;
        const Project& project;
        int count;
        const char* shown;
        const char* spoken;
    } cases[] = {
        {"none", own, 0, "", "Site"},
        {"one", own, 1, "1", "Site, 1"},
        {"none, synced", synced, 0, "", "Site, Todoist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectRowButton row(design.context, c.project, c.count);
        EXPECT_EQ(row.countText(), c.shown);
        EXPECT_EQ(accessible(&row)->text(QAccessible::Name), c.spoken);
    }
}

}  // namespace
}  // namespace wendril::test
