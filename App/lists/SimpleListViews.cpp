/*
 * Feeds three list pages from database observations: an answer replaces the tasks a page holds,
 * publishes their order and rebuilds the rows, or falls back to the gated empty state when there
 * are none. Someday and the Logbook also observe names; the two reads can answer in either order,
 * so each answer rebuilds from whatever is held by then. The Logbook reads a window that grows
 * when the list's end is reached, and keeps that observation in a field of its own so that it can
 * be replaced alone.
 */
#include "lists/SimpleListViews.h"

#include "stores/StoreSupport.h"
#include "stores/TaskStore.h"
#include "stores/TodayViewModel.h"

#include "database/DatabaseManager.h"
#include "menus/MenuItems.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "sql/Database.h"
#include "sql/DatabaseWriter.h"
#include "viewlogic/EmptyState.h"
#include "writes/TaskStateWrites.h"

#include <QMenu>
#include <QPointer>

namespace wendril::lists {

using namespace design;

namespace {

// Shared by the Trash and Someday; the Logbook builds its configuration per group, because one
// flag there depends on the group.
const rows::TaskRowConfiguration mediumRow{
    rows::TaskRowHeight::Md, true, false, false, rows::TimelineDirection::Forward};

// Keeps the order of the tasks, since the published ids set the order that the keyboard and a
// Shift selection follow.
QStringList idsOf(const std::vector<WendrilTask>& tasks)
{
    QStringList ids;
    ids.reserve(qsizetype(tasks.size()));
    for (const WendrilTask& task : tasks)
        ids << task.id;
    return ids;
}

}  // namespace

// The Trash.

TrashView::TrashView(const Sources& sources, DesignContext& context, QWidget* parent)
    : ListPage(sources, context, QStringLiteral("TrashView"), parent)
{
    // Nothing has been read yet, so the gate shows the loading line first.
    showGatedEmptyState(EmptyState::trash());
}

bool TrashView::offersPermanentDelete()
{
    return TrashRules::serverDeletesPermanently;
}

void TrashView::startObserving()
{
    observations_.push_back(stores::observeFor<std::vector<WendrilTask>, TrashView>(
        this, sources().db.dbWriter(), [](Database& db) { return ListPageRequests::trashed().fetchAll(db); },
        [](TrashView& page, const std::vector<WendrilTask>& tasks) { page.apply(tasks); },
        "TrashView observation error"));
}

void TrashView::restore(const WendrilTask& task)
{
    sources().tasks.restoreFromTrash(task.id);
}

void TrashView::apply(const std::vector<WendrilTask>& tasks)
{
    tasks_ = tasks;
    // Comes before the empty check: with no answer on record, the gate would keep an empty Trash
    // on the loading line.
    setHasAnswered(true);
    publishVisible(idsOf(tasks_));
    if (tasks_.empty()) {
        showGatedEmptyState(EmptyState::trash());
        return;
    }
    std::vector<LazyTaskList::Item> items;
    for (const WendrilTask& task : tasks_) {
        RowOptions options;
        options.onRestore = [this](const WendrilTask& shown) { restore(shown); };
        options.dimmed = true;
        // One item: this row's task back out of the Trash, whatever else is
        // selected.
        options.menu = [this](QMenu& menu, const WendrilTask& shown) {
            // The action may run after the page is gone, so it holds a guarded pointer and its own
            // copy of the task, and then does nothing.
            QPointer<TrashView> page(this);
            menus::MenuItems::fill(menu,
                {menus::MenuItem::button(QStringLiteral("Restore"), QStringLiteral("arrow.uturn.backward"),
                    [page, shown] {
                        if (page)
                            page->restore(shown);
                    })},
                &design());
        };
        items.push_back(taskItem(task, mediumRow, options));
    }
    list()->setItems(std::move(items));
    showList();
}

// Someday.

SomedayView::SomedayView(const Sources& sources, DesignContext& context, QWidget* parent)
    : ListPage(sources, context, QStringLiteral("SomedayView"), parent)
{
    showGatedEmptyState(EmptyState::someday());
}

void SomedayView::startObserving()
{
    DatabaseWriter& writer = sources().db.dbWriter();
    observations_.push_back(stores::observeFor<std::vector<WendrilTask>, SomedayView>(
        this, writer, [](Database& db) { return ListPageRequests::someday().fetchAll(db); },
        [](SomedayView& page, const std::vector<WendrilTask>& tasks) {
            page.tasks_ = tasks;
            page.setHasAnswered(true);
            page.publishVisible(idsOf(tasks));
            page.rebuild();
        },
        "SomedayView observation error"));
    // Names only fill in words on the rows. If they answer before the tasks, `tasks_` is still
    // empty and the rebuild ends at the gated state.
    observations_.push_back(stores::observeFor<ListPageRequests::Names, SomedayView>(
        this, writer, [](Database& db) { return ListPageRequests::names(db); },
        [](SomedayView& page, const ListPageRequests::Names& names) {
            page.names_ = names;
            page.rebuild();
        },
        "SomedayView meta observation error"));
}

void SomedayView::rebuild()
{
    if (tasks_.empty()) {
        showGatedEmptyState(EmptyState::someday());
        return;
    }
    std::vector<LazyTaskList::Item> items;
    for (const WendrilTask& task : tasks_) {
        RowOptions options;
        options.projectName = names_.projectName(task);
        options.folderName = names_.folderName(task);
        items.push_back(taskItem(task, mediumRow, options));
    }
    list()->setItems(std::move(items));
    showList();
}

// The Logbook.

LogbookView::LogbookView(const Sources& sources, DesignContext& context, QWidget* parent)
    : ListPage(sources, context, QStringLiteral("LogbookView"), parent)
{
    list()->setPinsHeaders(true);
    connect(list(), &LazyTaskList::reachedEnd, this, &LogbookView::grow);
    showGatedEmptyState(EmptyState::logbook());
}

void LogbookView::startObserving()
{
    observeWindow();
    observations_.push_back(stores::observeFor<ListPageRequests::Names, LogbookView>(
        this, sources().db.dbWriter(), [](Database& db) { return ListPageRequests::names(db); },
        [](LogbookView& page, const ListPageRequests::Names& names) {
            page.names_ = names;
            page.rebuild();
        },
        "LogbookView meta observation error"));
}

void LogbookView::observeWindow()
{
    // The old observation ends first, so that its smaller window can no longer answer over the new
    // one.
    window_.cancel();
    // Copied for the read, which then does not touch the page's field when `grow` changes it.
    const int limit = limit_;
    window_ = stores::observeFor<LogbookWindow::Page, LogbookView>(
        this, sources().db.dbWriter(), [limit](Database& db) { return LogbookWindow::fetch(db, limit); },
        [](LogbookView& page, const LogbookWindow::Page& window) {
            // Compared before `tasks_` is overwritten. An answer with equal tasks skips the
            // publishing but still rebuilds, as `hasMore_` may differ.
            const bool changed = window.tasks != page.tasks_;
            page.tasks_ = window.tasks;
            page.groups_ = LogbookTimeline::groups(page.tasks_, page.now(), page.sources().calendar());
            page.hasMore_ = window.hasMore;
            page.setHasAnswered(true);
            if (changed)
                page.publishVisible(idsOf(page.tasks_));
            page.rebuild();
        },
        "LogbookView task observation error");
}

void LogbookView::stopObserving()
{
    // This observation is not in `observations_`, so it has to be ended here as well as the ones
    // the base holds.
    window_.cancel();
    ListPage::stopObserving();
}

void LogbookView::grow()
{
    // The end can be reached with nothing left to read, or again while a larger window is still
    // being read; both stop here.
    if (!hasMore_)
        return;
    limit_ = LogbookWindow::next(limit_);
    // Once per reach of the end, until the larger window answers.
    hasMore_ = false;
    observeWindow();
}

// Does not restart the observations: the window is bounded by a limit, not by a date, so the tasks
// held stay valid and only their grouping changes.
void LogbookView::dayChanged()
{
    // "Today" and "Yesterday" move on without a new read.
    groups_ = LogbookTimeline::groups(tasks_, now(), sources().calendar());
    rebuild();
}

void LogbookView::rebuild()
{
    if (tasks_.empty()) {
        showGatedEmptyState(EmptyState::logbook());
        return;
    }
    std::vector<LazyTaskList::Item> items;
    for (const LogbookTimeline::Group& group : groups_) {
        items.push_back(headerItem(group.label, group.label, SectionHeaderView::Options{}, {}, true));
        const rows::TaskRowConfiguration configuration{
            rows::TaskRowHeight::Md, true, false, group.isDayGroup, rows::TimelineDirection::Backward};
        for (const WendrilTask& task : group.tasks) {
            RowOptions options;
            options.projectName = names_.projectName(task);
            options.folderName = names_.folderName(task);
            options.onRestore = [this](const WendrilTask& shown) {
                // The anchor is read at the click, so a row built before the day moved restores
                // with the current one.
                sources().tasks.restoreFromLogbook(shown, sources().today.todayAnchor());
            };
            // The menu's ways back all restore, each only where it is offered.
            options.configure = [this, task](menus::ContextMenuActions& actions) {
                // Copies the task, because the action can outlive both this loop and the groups it
                // reads from.
                const auto restore = [this, task] {
                    sources().tasks.restoreFromLogbook(task, sources().today.todayAnchor());
                };
                // An empty action marks a menu entry that is not offered. If only `onUncancel` is
                // set, it alone is replaced and the other two stay empty.
                for (menus::MenuAction* action : {&actions.onUncomplete, &actions.onUncancel, &actions.onUnarchive})
                    if (*action)
                        *action = restore;
            };
            items.push_back(taskItem(task, configuration, options));
        }
    }
    // A blank last item that gives the list something below the final task while more can be read.
    // The rebuild after the last window leaves it out.
    if (hasMore_) {
        LazyTaskList::Item more;
        more.key = QStringLiteral("more");
        more.outline = more.key;
        more.height = 4;
        more.make = [](QWidget* parent) { return new QWidget(parent); };
        items.push_back(std::move(more));
    }
    list()->setItems(std::move(items));
    showList();
}

}  // namespace wendril::lists
