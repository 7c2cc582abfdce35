/*
 * Shows one project's tasks in four sections fed by a single database observation. Each result
 * passes through `apply`, which splits the tasks, indexes their markers, prunes the filter and
 * then calls `rebuild`. Changes to the filter, the folds or the past-day ids need no new query:
 * they run `rebuild` on the stored sections. `rebuild` relies on `index_` and `filter_` matching
 * those sections, so both are updated before it is called.
 */
#include "projects/ProjectView.h"

#include "lists/TaskSections.h"
#include "rows/MarkerFilterBar.h"
#include "stores/PastItsDayStore.h"
#include "stores/StoreSupport.h"
#include "stores/TodayViewModel.h"

#include "database/DatabaseManager.h"
#include "database/ProjectAndNotesPages.h"
#include "days/DayNavigation.h"
#include "models/WendrilTask.h"
#include "planning/DayFirstOrder.h"
#include "platform/Calendar.h"
#include "platform/PreferenceStore.h"
#include "sql/Database.h"
#include "viewlogic/EmptyState.h"

#include <QShowEvent>

namespace wendril::projects {

using namespace design;
using lists::LazyTaskList;

ProjectView::ProjectView(const QString& projectId, const Sources& sources, DesignContext& context, QWidget* parent)
    : ListPage(sources, context, QStringLiteral("ProjectView"), parent)
    , projectId_(projectId)
    , collapse_(sources.preferences, QStringLiteral("project"), projectId)
{
    setProperty("identity", projectId);
    filterBar_ = new rows::MarkerFilterBar(context, [this](const MarkerFilter& filter) { setMarkerFilter(filter); }, this);
    addTop(filterBar_);
    sources.pastItsDay.keepList();
    // These ids help order the active section, so a change rebuilds the list from the tasks
    // already held.
    connect(&sources.pastItsDay, &stores::PastItsDayStore::idsChanged, this, &ProjectView::rebuild);
    showGatedEmptyState(EmptyState::project(QStringLiteral("Project")));
}

QString ProjectView::collapseKey(const QString& projectId, Section section)
{
    return lists::SectionCollapse::key(QStringLiteral("project"), projectId, section);
}

void ProjectView::setCollapsed(Section section, bool collapsed)
{
    if (collapse_.set(section, collapsed))
        rebuild();
}

void ProjectView::loadCollapseState()
{
    if (collapse_.load())
        rebuild();
}

void ProjectView::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, such as a restored window. The folds
    // are read again only when the application itself shows the page.
    if (!event->spontaneous())
        loadCollapseState();
    ListPage::showEvent(event);
}

void ProjectView::setMarkerFilter(const MarkerFilter& filter)
{
    if (filter == filter_)
        return;
    // Assigned before the bar is told, so if the bar reported the same filter back, the comparison
    // above would end it.
    filter_ = filter;
    filterBar_->set(index_.available, filter_);
    rebuild();
}

void ProjectView::startObserving()
{
    const QDateTime todayStart = sources().today.todayAnchor();
    // A local copy for the query to capture by value: the closure outlives this call and holds no
    // reference to the page.
    const QString projectId = projectId_;
    observations_.push_back(stores::observeFor<ListPageRequests::ProjectPage, ProjectView>(
        this, sources().db.dbWriter(),
        [projectId, todayStart](Database& db) { return ListPageRequests::projectPage(db, projectId, todayStart); },
        [](ProjectView& page, const ListPageRequests::ProjectPage& result) { page.apply(result); },
        "ProjectView observation error"));
}

void ProjectView::apply(const ListPageRequests::ProjectPage& page)
{
    setHasAnswered(true);
    project_ = page.project;
    setAccessibleName(project_ ? project_->name : QStringLiteral("Project"));
    // Tomorrow from the clock at each result: the day flips at 05:00.
    const Calendar calendar = sources().calendar();
    // At 03:00 on the 10th the active day is still the 9th, so tomorrow is the 10th; at 06:00 it
    // is the 11th. If the calendar finds no such day, an invalid date is passed on.
    const QDateTime tomorrow =
        calendar.startOfDayAfter(DayNavigation::activeDay(now(), calendar), 1).value_or(QDateTime());
    lists::TaskSections sections =
        lists::TaskSections::of(page.tasks, tomorrow, [](const WendrilTask&) { return true; });
    activeTasks_ = std::move(sections.active);
    upcomingTasks_ = std::move(sections.upcoming);
    somedayTasks_ = std::move(sections.someday);
    completedTasks_ = std::move(sections.completed);
    // Built from all tasks, not the filtered ones, so the markers on offer do not shrink as the
    // filter narrows the list.
    index_ = MarkerIndex(
        std::vector<std::vector<WendrilTask>>{activeTasks_, upcomingTasks_, somedayTasks_, completedTasks_},
        calendar.locale());
    // Once the last task with a chosen marker has left the page, the filter would go on hiding
    // tasks by a marker the bar no longer offers.
    const MarkerFilter pruned = filter_.pruned(index_.available);
    if (pruned != filter_)
        filter_ = pruned;
    filterBar_->set(index_.available, filter_);
    rebuild();
}

void ProjectView::rebuild()
{
    if (activeTasks_.empty() && upcomingTasks_.empty() && somedayTasks_.empty() && completedTasks_.empty()) {
        showGatedEmptyState(EmptyState::project(project_ ? project_->name : QStringLiteral("Project")));
        publishVisible({});
        return;
    }
    const std::vector<std::vector<WendrilTask>> sections{activeTasks_, upcomingTasks_, somedayTasks_, completedTasks_};
    // Tasks exist but the filter hides them all, which calls for a different message from an empty
    // project. The state needs no gate here: having tasks means a result has arrived.
    if (index_.showsNothing(sections, filter_)) {
        showEmptyState(EmptyState::noMatchingTasks());
        publishVisible({});
        return;
    }
    const QDateTime day = sources().today.todayAnchor();
    const Calendar calendar = sources().calendar();
    const rows::TaskRowConfiguration small{rows::TaskRowHeight::Sm, false, false, false,
        rows::TimelineDirection::Forward};
    std::vector<LazyTaskList::Item> items;
    QStringList visible;

    // Filtered first, then ordered; the other three sections keep the order they have in the
    // stored lists.
    const std::vector<WendrilTask> active =
        DayFirstOrder::ordered(index_.filter(activeTasks_, filter_), day, sources().pastItsDay.ids(), calendar);
    for (const WendrilTask& task : active) {
        RowOptions options;
        options.dayMarker = DayFirstOrder::marker(task, day, day, calendar);
        items.push_back(taskItem(task, small, options));
        visible << task.id;
    }
    // Adds one foldable section. With five completed tasks of which two match the filter, the
    // header counts 2; with none matching, the header is left out too.
    const auto section = [&](Section which, const QString& key, const QString& title,
                             const std::vector<WendrilTask>& tasks) {
        const std::vector<WendrilTask> shown = index_.filter(tasks, filter_);
        if (shown.empty())
            return;
        const bool collapsed = isCollapsed(which);
        // The handler copies `which` because it runs long after this call has returned. The queued
        // call is bound to the page and is dropped if the page goes first.
        items.push_back(headerItem(key, title, SectionHeaderView::Options{int(shown.size()), {}, {}, {}, true, collapsed},
            [this, which](bool isCollapsed) {
                // After the header's own turn, so the header is not rebuilt under it.
                QMetaObject::invokeMethod(
                    this, [this, which, isCollapsed] { setCollapsed(which, isCollapsed); }, Qt::QueuedConnection);
            }));
        // A folded section keeps its header and count, but its tasks get no rows and their ids are
        // not published as visible.
        if (collapsed)
            return;
        for (const WendrilTask& task : shown) {
            items.push_back(taskItem(task, small));
            visible << task.id;
        }
    };
    // The order of these calls is the order on screen, below the active tasks, which have no
    // header.
    section(Section::Upcoming, QStringLiteral("upcoming"), QStringLiteral("Upcoming"), upcomingTasks_);
    section(Section::Someday, QStringLiteral("someday"), QStringLiteral("Someday"), somedayTasks_);
    section(Section::Completed, QStringLiteral("completed"), QStringLiteral("Completed"), completedTasks_);

    list()->setItems(std::move(items));
    showList();
    publishVisible(visible);
}

}  // namespace wendril::projects
