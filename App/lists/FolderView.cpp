/*
 * Shows one folder: its projects, its current tasks, then the collapsible Upcoming, Someday and
 * Completed sections. A single database observation delivers everything to apply, which counts
 * open tasks per project, splits the tasks into sections, renews the marker index and prunes the
 * filter. The rebuild then makes list items from that stored state alone, so a change of filter,
 * collapse state or past-its-day ids can run it again without a new query. Actions that could
 * destroy the widget they came from are queued to the next turn of the event loop.
 */
#include "lists/FolderView.h"

#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/IntegrationIcons.h"
#include "design/Symbols.h"
#include "lists/TaskSections.h"
#include "rows/MarkerFilterBar.h"
#include "rows/TaskDropTarget.h"
#include "stores/PastItsDayStore.h"
#include "stores/StoreSupport.h"
#include "stores/TaskStore.h"
#include "stores/TodayViewModel.h"

#include "database/DatabaseManager.h"
#include "days/DayNavigation.h"
#include "models/ActivityLog.h"
#include "models/IntegrationProvider.h"
#include "models/Project.h"
#include "models/WendrilTask.h"
#include "planning/DayFirstOrder.h"
#include "platform/Calendar.h"
#include "platform/PreferenceStore.h"
#include "sql/Database.h"
#include "state/Drops.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "viewlogic/EmptyState.h"
#include "writes/TaskMoves.h"

#include <QHideEvent>
#include <QPainter>
#include <QShowEvent>

namespace wendril::lists {

using namespace design;

namespace {

// Compared with the parentableType stored on tasks, so these are data values and not wording to
// translate or restyle.
const QString folderType = QStringLiteral("Folder");
const QString projectType = QStringLiteral("Project");

// Decides what a project's count includes. A task that is completed, canceled, archived or in the
// trash is left out.
bool isOpen(const WendrilTask& task)
{
    return !task.completed && !task.canceled && !task.archived && !task.trashedAt;
}

// The row read by its parts, as it shows them: the name, the service it
// comes from, the count.
QString projectRowName(const Project& project, int taskCount)
{
    // A plain project with three open tasks reads as its name, a comma and 3. A service type that
    // is not recognised adds nothing, and neither does a count of zero.
    QStringList parts{project.name};
    if (project.integrationType)
        if (const std::optional<IntegrationProvider> provider = IntegrationProviders::fromRawValue(*project.integrationType))
            parts << IntegrationProviders::displayName(*provider);
    if (taskCount >= 1)
        parts << QString::number(taskCount);
    return parts.join(QStringLiteral(", "));
}

}  // namespace

ProjectRowButton::ProjectRowButton(DesignContext& context, const Project& project, int taskCount, QWidget* parent)
    : QAbstractButton(parent), context_(context), project_(project), taskCount_(taskCount)
{
    // A plain row: the arrow stays and nothing lights up under the pointer.
    setFixedHeight(40);
    // Reached by Tab and ringed while it has the keyboard; a click opens the
    // project without taking it.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(projectRowName(project, taskCount));
    // Colours are looked up while painting, so a repaint is enough to follow a change of
    // appearance.
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

// Called when the list binds a row, possibly one that served another project before. The
// accessible name is stored on the widget, unlike the painted text, so it has to be renewed here
// too.
void ProjectRowButton::setProject(const Project& project, int taskCount)
{
    project_ = project;
    taskCount_ = taskCount;
    setAccessibleName(projectRowName(project, taskCount));
    update();
}

// Empty for zero, which makes the painting skip the number and leave its space to the name.
QString ProjectRowButton::countText() const
{
    return taskCount_ >= 1 ? QString::number(taskCount_) : QString();
}

QString ProjectRowButton::iconSymbol() const
{
    return project_.integrationType ? IntegrationIcon::symbol(project_.integrationType)
                                    : QStringLiteral("rectangle.stack");
}

// Works inwards from both edges and gives the name what remains. In a row 300 wide with a count 20
// wide, the count takes 268 to 288, the right limit moves to 260, and the name is elided to fit
// between 34 and 260.
void ProjectRowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemePalette& palette = context_.palette();
    const QRectF icon(12, (height() - 14) / 2.0, 14, 14);
    Symbols::paint(painter, icon, iconSymbol(), context_.color(palette.textSecondary), 14);
    qreal right = width() - 12;
    const QString count = countText();
    if (!count.isEmpty()) {
        painter.setFont(DSFont::smRegular());
        const qreal countWidth = QFontMetricsF(DSFont::smRegular()).horizontalAdvance(count);
        painter.setPen(context_.color(palette.textTertiary));
        painter.drawText(QRectF(right - countWidth, 0, countWidth, height()), Qt::AlignVCenter | Qt::AlignRight, count);
        right -= countWidth + 8;
    }
    const qreal left = icon.right() + 8;
    painter.setFont(DSFont::baseMedium());
    painter.setPen(context_.color(palette.textPrimary));
    const QString name = QFontMetricsF(DSFont::baseMedium()).elidedText(project_.name, Qt::ElideRight, right - left);
    painter.drawText(QRectF(left, 0, right - left, height()), Qt::AlignVCenter | Qt::AlignLeft, name);
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), context_, 6);
}

FolderView::FolderView(const QString& folderId, const Sources& sources, DesignContext& context, QWidget* parent)
    : ListPage(sources, context, QStringLiteral("FolderView"), parent)
    , folderId_(folderId)
    , collapse_(sources.preferences, QStringLiteral("folder"), folderId)
{
    setProperty("identity", folderId);
    filterBar_ = new rows::MarkerFilterBar(context, [this](const MarkerFilter& filter) { setMarkerFilter(filter); }, this);
    addTop(filterBar_);
    sources.pastItsDay.keepList();
    // The order of the folder's tasks depends on these ids, so a change to them needs a rebuild
    // though no task has changed.
    connect(&sources.pastItsDay, &stores::PastItsDayStore::idsChanged, this, &FolderView::rebuild);
    showGatedEmptyState(EmptyState::pillar(QStringLiteral("Folder")));
}

// Uses the same prefix and folder id that the constructor gives collapse_; the two have to change
// together.
QString FolderView::collapseKey(const QString& folderId, Section section)
{
    return SectionCollapse::key(QStringLiteral("folder"), folderId, section);
}

void FolderView::setCollapsed(Section section, bool collapsed)
{
    // Rebuilds only when set answers true, so a call that changes nothing leaves the list alone.
    if (collapse_.set(section, collapsed))
        rebuild();
}

void FolderView::loadCollapseState()
{
    if (collapse_.load())
        rebuild();
}

void FolderView::showEvent(QShowEvent* event)
{
    // A spontaneous show comes from the window system, such as a window restored from minimised.
    // The stored collapse state is read again just for shows made by the program itself.
    if (!event->spontaneous())
        loadCollapseState();
    ListPage::showEvent(event);
}

// Gives null when the list has no widget for that key or the widget is of another type. The key
// prefix has to match the one used in the rebuild.
ProjectRowButton* FolderView::projectRow(const QString& projectId) const
{
    return qobject_cast<ProjectRowButton*>(list()->widgetFor(QStringLiteral("project:") + projectId));
}

void FolderView::setMarkerFilter(const MarkerFilter& filter)
{
    if (filter == filter_)
        return;
    filter_ = filter;
    filterBar_->set(index_.available, filter_);
    rebuild();
}

void FolderView::startObserving()
{
    const QDateTime todayStart = sources().today.todayAnchor();
    // The query captures copies of the id and the day's start, not the page, so the read does not
    // touch the widget. The page is passed to the delivery function instead.
    const QString folderId = folderId_;
    observations_.push_back(stores::observeFor<ListPageRequests::PillarPage, FolderView>(
        this, sources().db.dbWriter(),
        [folderId, todayStart](Database& db) { return ListPageRequests::pillarPage(db, folderId, todayStart); },
        [](FolderView& page, const ListPageRequests::PillarPage& result) { page.apply(result); },
        "FolderView observation error"));
}

void FolderView::apply(const ListPageRequests::PillarPage& page)
{
    setHasAnswered(true);
    // The folder may be absent from the answer, so its name needs a fallback here and in the empty
    // state.
    folder_ = page.folder;
    setAccessibleName(folder_ ? folder_->name : QStringLiteral("Folder"));
    projects_ = page.projects;
    // Counted afresh from each answer. A project with two open tasks and one completed gets 2; a
    // project with no open task has no entry at all.
    counts_.clear();
    for (const WendrilTask& task : page.tasks)
        if (task.parentableType == projectType && task.parentableId && isOpen(task))
            ++counts_[*task.parentableId];
    // The user's own projects stay listed even when empty, while a project from an outside service
    // shows only as long as it has an open task. projects_ keeps the full list for looking up
    // names.
    visibleProjects_.clear();
    for (const Project& project : projects_) {
        const auto count = counts_.find(project.id);
        if (!project.integrationType || (count != counts_.end() && count->second != 0))
            visibleProjects_.push_back(project);
    }
    const Calendar calendar = sources().calendar();
    // The start of the day after the active one: with 5 March active, the boundary is the start of
    // 6 March. Should the calendar give no answer, it is an invalid date-time.
    const QDateTime boundary =
        calendar.startOfDayAfter(DayNavigation::activeDay(now(), calendar), 1).value_or(QDateTime());
    // The tasks of the pillar's projects only ever show further down.
    TaskSections sections = TaskSections::of(page.tasks, boundary, [this](const WendrilTask& task) {
        // True for tasks filed directly in this folder; a task filed in one of its projects fails
        // it.
        return task.parentableType == folderType && task.parentableId == folderId_;
    });
    folderTasks_ = std::move(sections.active);
    upcomingTasks_ = std::move(sections.upcoming);
    somedayTasks_ = std::move(sections.someday);
    completedTasks_ = std::move(sections.completed);
    // Built from the four sections and not from the raw answer, so the bar offers markers found on
    // tasks this page holds. The sections must be filled first.
    index_ = MarkerIndex(std::vector<std::vector<WendrilTask>>{folderTasks_, upcomingTasks_, somedayTasks_,
                             completedTasks_},
        calendar.locale());
    // Drops what the new index no longer offers, before the bar and the rebuild read the filter.
    // Otherwise a marker that has vanished from the page could go on hiding tasks.
    const MarkerFilter pruned = filter_.pruned(index_.available);
    if (pruned != filter_)
        filter_ = pruned;
    filterBar_->set(index_.available, filter_);
    rebuild();
}

// Filters first and orders what is left, so the result serves both as the rows and as the number
// in the header.
std::vector<WendrilTask> FolderView::orderedFolderTasks() const
{
    const QDateTime day = sources().today.todayAnchor();
    return DayFirstOrder::ordered(
        index_.filter(folderTasks_, filter_), day, sources().pastItsDay.ids(), sources().calendar());
}

void FolderView::rebuild()
{
    // Tests the unfiltered lists, so this placeholder means the folder itself has nothing to show.
    // One visible project is enough to pass.
    if (visibleProjects_.empty() && folderTasks_.empty() && upcomingTasks_.empty() && somedayTasks_.empty()
        && completedTasks_.empty()) {
        showGatedEmptyState(EmptyState::pillar(folder_ ? folder_->name : QStringLiteral("Folder")));
        publishVisible({});
        return;
    }
    const std::vector<std::vector<WendrilTask>> sections{folderTasks_, upcomingTasks_, somedayTasks_, completedTasks_};
    // Decided by tasks and filter alone. Projects carry no weight here, so when nothing matches,
    // their rows are left out as well.
    if (index_.showsNothing(sections, filter_)) {
        showEmptyState(EmptyState::noMatchingTasks());
        publishVisible({});
        return;
    }
    const QDateTime day = sources().today.todayAnchor();
    const Calendar calendar = sources().calendar();
    std::vector<LazyTaskList::Item> items;
    QStringList visible;

    if (!visibleProjects_.empty()) {
        // The marker filter does not narrow the projects, so this number can stay the same while
        // the task sections shrink.
        items.push_back(headerItem(QStringLiteral("projects"), QStringLiteral("Projects"),
            SectionHeaderView::Options{int(visibleProjects_.size()), {}, {}, {}, false, false}));
        for (const Project& project : visibleProjects_) {
            const auto found = counts_.find(project.id);
            // A listed project without open tasks is missing from the counts; it gets 0, and its
            // row paints no number.
            const int count = found == counts_.end() ? 0 : found->second;
            LazyTaskList::Item item;
            item.key = QStringLiteral("project:") + project.id;
            item.outline = item.key;
            item.kind = QStringLiteral("project");
            item.height = 40;
            const QString projectId = project.id;
            // The list may call this after the loop has ended, so the project and count are
            // captured as copies.
            item.make = [this, project, count](QWidget* parent) {
                auto* row = new ProjectRowButton(design(), project, count, parent);
                // The row's project is read at the click and the drop, so a
                // reused row serves its new project.
                // On the next turn: the new selection replaces this page, the
                // row's click included.
                connect(row, &QAbstractButton::clicked, this, [this, row] {
                    // The id is taken now because the row may be gone when the queued call runs.
                    // With the page as context, Qt drops the call if the page is destroyed first.
                    const QString id = row->project().id;
                    QMetaObject::invokeMethod(
                        this, [this, id] { sources().sidebar.selectSidebarItem(SidebarSelection::project(id)); },
                        Qt::QueuedConnection);
                });
                // Tasks dropped on the row move into its project. The answer of the drop handler
                // is passed back to the drop target.
                rows::taskDropTarget(row, design(), [this, row](const QStringList& texts) {
                    return sources().drops.dropTasks(texts, TaskWrites::MoveTarget::project(row->project().id));
                });
                return row;
            };
            // The unchecked cast holds because items of the kind "project" are made only by the
            // function above, which returns this type.
            item.bind = [project, count](QWidget* widget) { static_cast<ProjectRowButton*>(widget)->setProject(project, count); };
            items.push_back(std::move(item));
        }
    }

    const std::vector<WendrilTask> ordered = orderedFolderTasks();
    // With no current tasks left after filtering, the header is omitted too; projects or later
    // sections may still fill the page.
    if (!ordered.empty()) {
        items.push_back(headerItem(QStringLiteral("tasks"), QStringLiteral("Tasks"),
            SectionHeaderView::Options{int(ordered.size()), {}, {}, {}, false, false}));
        const rows::TaskRowConfiguration small{rows::TaskRowHeight::Sm, false, false, false,
            rows::TimelineDirection::Forward};
        for (const WendrilTask& task : ordered) {
            RowOptions options;
            options.dayMarker = DayFirstOrder::marker(task, day, day, calendar);
            items.push_back(taskItem(task, small, options));
            visible << task.id;
        }
    }

    const rows::TaskRowConfiguration medium{rows::TaskRowHeight::Md, false, true, false,
        rows::TimelineDirection::Forward};
    const auto projectName = [this](const WendrilTask& task) -> std::optional<QString> {
        if (task.parentableType != projectType || !task.parentableId)
            return std::nullopt;
        // Searches all projects, not just the visible ones. A service's project whose last open
        // task was completed loses its row, yet its completed task can still show the project's
        // name.
        for (const Project& project : projects_)
            if (project.id == *task.parentableId)
                return project.name;
        return std::nullopt;
    };
    // Shared by the three collapsible sections. It captures by reference because it runs only
    // within this call; the handlers it creates outlive the call and so capture by value.
    const auto section = [&](Section which, const QString& key, const QString& title,
                             const std::vector<WendrilTask>& tasks) {
        const std::vector<WendrilTask> shown = index_.filter(tasks, filter_);
        if (shown.empty())
            return;
        const bool collapsed = isCollapsed(which);
        // Added before the collapse check, so a closed section keeps its header and its filtered
        // count and can be opened again.
        items.push_back(headerItem(key, title, SectionHeaderView::Options{int(shown.size()), {}, {}, {}, true, collapsed},
            [this, which](bool isCollapsed) {
                // After the header's own turn, so the header is not rebuilt under it.
                QMetaObject::invokeMethod(
                    this, [this, which, isCollapsed] { setCollapsed(which, isCollapsed); }, Qt::QueuedConnection);
            }));
        // Rows of a closed section are neither built nor added to the visible ids, so those ids
        // match what the list holds.
        if (collapsed)
            return;
        for (const WendrilTask& task : shown) {
            RowOptions options;
            options.projectName = projectName(task);
            // A task let go today comes back open from its checkbox; it is
            // never marked done from here.
            if (which == Section::Completed)
                options.onToggle = [this](const WendrilTask& shown) {
                    // Only a task that was canceled without being completed takes this path. One
                    // that carries both marks goes through the ordinary toggle.
                    if (shown.canceled && !shown.completed)
                        sources().tasks.uncancelTask(shown.id, ActivityLog::Actor::user);
                    else
                        toggleComplete(shown);
                };
            items.push_back(taskItem(task, medium, options));
            visible << task.id;
        }
    };
    // The order of these calls is the order on the page, and also the order of the ids in visible.
    section(Section::Upcoming, QStringLiteral("upcoming"), QStringLiteral("Upcoming"), upcomingTasks_);
    section(Section::Someday, QStringLiteral("someday"), QStringLiteral("Someday"), somedayTasks_);
    section(Section::Completed, QStringLiteral("completed"), QStringLiteral("Completed"), completedTasks_);

    list()->setItems(std::move(items));
    showList();
    // Holds task ids in display order; project rows and headers are not part of it.
    publishVisible(visible);
}

}  // namespace wendril::lists
