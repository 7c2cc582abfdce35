/*
 * Ties three observed dates, the view model and the child views together. Day signals meet in
 * daysMayHaveMoved(), which rebuilds the toolbar and strip for a new shown day even while hidden,
 * but restarts the model only while visible; showEvent() and hideEvent() start and stop it. The
 * grid and backlog call back into handleGridDrop() and handleUnpin(), whose writes return as model
 * changes. Hover from the page, grid and backlog meets in dragStateChanged(), and changes to the
 * rows end in updateVisibleTaskIds().
 */
#include "planmode/PlanModeView.h"

#include "planmode/BacklogColumnsView.h"
#include "planmode/PlanGridView.h"

#include "daypage/CalendarStripView.h"
#include "design/DesignContext.h"
#include "stores/PlanModeViewModel.h"
#include "stores/TaskStore.h"
#include "stores/TodayViewModel.h"

#include "database/DatabaseManager.h"
#include "models/WendrilTask.h"
#include "planning/DayPlanBuckets.h"
#include "planning/PlanGridLayout.h"
#include "planning/PlannerDay.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "state/DaySettling.h"
#include "state/Drops.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "viewlogic/ToastManager.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

namespace wendril::planmode {

using design::DesignContext;

PlanModeView::PlanModeView(
    const PlanModeSources& sources, DesignContext& context, daypage::DayChrome chrome, QWidget* parent)
    : QWidget(parent), sources_(sources), context_(context), chrome_(std::move(chrome))
{
    setObjectName(QStringLiteral("PlanModeView"));
    setAccessibleName(QStringLiteral("Planner"));
    // The grid and backlog below take this model by reference, so it has to exist before them.
    model_ = new stores::PlanModeViewModel(
        sources_.db, sources_.preferences, sources_.calendar, sources_.clock.now(), this);

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, topInset, 0, 0);
    layout_->setSpacing(0);

    stripHolder_ = new QWidget(this);
    auto* stripRow = new QHBoxLayout(stripHolder_);
    stripRow->setContentsMargins(12, 0, 12, 0);
    stripRow->setSpacing(0);
    // The toolbar is inserted at index 0 of layout_ and the strip goes into the layout of
    // stripHolder_, so both layouts must exist by now. The holder, added next, then lands below
    // the toolbar.
    rebuildDayChrome();
    layout_->addWidget(stripHolder_);

    grid_ = new PlanGridView(sources_, context_, *model_,
        [this](const QStringList& payload, const PlanGridLayout::Cell& cell) { return handleGridDrop(payload, cell); },
        this);
    layout_->addWidget(grid_);

    backlogRow_ = new QHBoxLayout();
    backlogRow_->setSpacing(0);
    backlog_ = new BacklogColumnsView(
        sources_, context_, *model_, [this](const QString& id) { return handleUnpin(id); }, this);
    backlogRow_->addWidget(backlog_, 1);
    layout_->addLayout(backlogRow_, 1);

    // The page notices a drag anywhere over it, only to show the hints.
    setAcceptDrops(true);
    // Drag events sent to the page are handled in eventFilter(), with the page filtering itself,
    // instead of in the separate drag event handlers.
    installEventFilter(this);

    connect(grid_, &PlanGridView::targetedCellChanged, this, &PlanModeView::dragStateChanged);
    connect(backlog_, &BacklogColumnsView::targetedHeaderIdChanged, this, &PlanModeView::dragStateChanged);
    connect(backlog_, &BacklogColumnsView::areaTargetedChanged, this, &PlanModeView::dragStateChanged);

    connect(grid_, &PlanGridView::eveningModeChanged, this, &PlanModeView::updateVisibleTaskIds);
    connect(model_, &stores::PlanModeViewModel::columnsChanged, this, &PlanModeView::updateVisibleTaskIds);
    connect(model_, &stores::PlanModeViewModel::collapsedProjectIDsChanged, this, &PlanModeView::updateVisibleTaskIds);
    connect(model_, &stores::PlanModeViewModel::dayPlanChanged, this, &PlanModeView::updateVisibleTaskIds);
    // visibleOrder() passes the selected id to shownRows(), so the order is worked out again when
    // the selection moves.
    connect(&sources_.selection, &SelectionState::selectedTaskIdChanged, this, &PlanModeView::updateVisibleTaskIds);

    connect(&sources_.today, &stores::TodayViewModel::todayAnchorChanged, this, &PlanModeView::daysMayHaveMoved);
    connect(&sources_.sidebar, &SidebarState::viewedDayChanged, this, &PlanModeView::daysMayHaveMoved);
    connect(&sources_.settling, &DaySettling::lastClosedDateChanged, this, &PlanModeView::daysMayHaveMoved);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

PlanModeView::~PlanModeView()
{
    // A lent panel is not the page's to delete.
    releaseSidePanel();
    // The rows and drop targets below go before the model they read.
    delete grid_;
    // Left to Qt, children are destroyed in the order they were added, and the model was created
    // before both views.
    delete backlog_;
}

void PlanModeView::setSidePanel(QWidget* panel)
{
    // The pointer clears itself when the owner destroys the panel, so a destroyed panel counts as
    // none lent.
    if (panel == sidePanel_)
        return;
    releaseSidePanel();
    if (!panel)
        return;
    // Taking a new parent hides a widget; the panel keeps what its owner
    // chose.
    const bool hidden = panel->isHidden();
    panel->setParent(this);
    backlogRow_->addWidget(panel);
    // Goes by isHidden() and not isVisible(): a panel inside a window not yet shown is invisible
    // without having been hidden.
    panel->setVisible(!hidden);
    sidePanel_ = panel;
}

QWidget* PlanModeView::releaseSidePanel()
{
    QWidget* panel = sidePanel_;
    sidePanel_ = nullptr;
    if (!panel)
        return nullptr;
    // Does nothing if the layout no longer holds the panel, as when its owner has moved it
    // elsewhere.
    backlogRow_->removeWidget(panel);
    // One its owner already took back keeps the parent it was given.
    if (panel->parentWidget() == this)
        panel->setParent(nullptr);
    return panel;
}

PlanModeView::ObservedDays PlanModeView::observedDays() const
{
    return ObservedDays{sources_.today.todayAnchor(), sources_.sidebar.plannerDay(), sources_.settling.lastClosedDate};
}

void PlanModeView::startObserving()
{
    // The days are stored before the model starts, so a day signal raised during the start finds
    // them already observed and does not start it a second time.
    const ObservedDays days = observedDays();
    observed_ = days;
    ++starts_;
    model_->start(days.activeDay, days.shownDay, days.lastClosedDate);
}

// The chrome depends on the shown day and on whether that is the active day, so a move of either
// can rebuild it. A change of lastClosedDate alone leaves the chrome standing and only restarts
// the observation.
void PlanModeView::daysMayHaveMoved()
{
    const ObservedDays days = observedDays();
    if (days.shownDay != chromeDay_ || (observed_ && days.activeDay != observed_->activeDay))
        rebuildDayChrome();
    // One move may arrive through several signals; the first restart stores the new days and the
    // later signals match them.
    if (!isVisible() || (observed_ && *observed_ == days))
        return;
    startObserving();
}

void PlanModeView::rebuildDayChrome()
{
    const ObservedDays days = observedDays();
    chromeDay_ = days.shownDay;
    const Calendar calendar = sources_.calendar();
    // Compared by start of day, so two different times on one day count as the same day.
    const bool isActiveDay = calendar.startOfDay(days.shownDay) == calendar.startOfDay(days.activeDay);

    daypage::DayToolbarView::Options options;
    // No day is passed when the shown day is the active one; the strip below gets the same
    // treatment.
    options.day = isActiveDay ? std::nullopt : std::optional<QDateTime>(days.shownDay);
    options.isForwardOnly = true;
    options.subtitle = PlannerDay::subtitle(days.shownDay, days.activeDay, calendar);
    // Has to be read from the old toolbar before it is deleted below. On the first call there is
    // none and this is false.
    options.continuesFirstVisit = toolbar_ && toolbar_->subtitle() && toolbar_->subtitle()->isFirstVisit();
    auto* toolbar = new daypage::DayToolbarView(sources_.toolbar, context_, chrome_, options, this);
    if (toolbar_) {
        layout_->replaceWidget(toolbar_, toolbar);
        delete toolbar_;
    } else {
        layout_->insertWidget(0, toolbar);
    }
    toolbar_ = toolbar;

    daypage::CalendarStripView::Inputs inputs;
    inputs.day = isActiveDay ? std::nullopt : std::optional<QDateTime>(days.shownDay);
    auto* strip = new daypage::CalendarStripView(
        sources_.db, sources_.clock, sources_.calendar, context_, inputs, stripHolder_);
    // The old strip goes before the new one is added, so the row never holds two. On the first
    // call the pointer is null and the delete does nothing.
    delete strip_;
    stripHolder_->layout()->addWidget(strip);
    strip_ = strip;
}

// Moving from the page onto a grid slot clears pageTargeted_, so the targets of the grid and
// backlog have to count as well.
bool PlanModeView::isDragSessionActive() const
{
    return pageTargeted_ || backlog_->isAreaTargeted() || grid_->targetedCell().has_value()
        || backlog_->targetedHeaderId().has_value();
}

void PlanModeView::dragStateChanged()
{
    const bool active = isDragSessionActive();
    // Only a change of the joined flag is passed on: while it stays true, moving between targets
    // tells the views nothing.
    if (active == lastDragActive_)
        return;
    lastDragActive_ = active;
    grid_->setDragSessionActive(active);
    backlog_->setDragSessionActive(active);
}

bool PlanModeView::handleGridDrop(const QStringList& payload, const PlanGridLayout::Cell& cell)
{
    // A cell whose type maps to no section refuses the drop before anything is written.
    const std::optional<DayPageSection> section = pinnedSection(cell.pinnedType);
    if (!section)
        return false;
    const int index = model_->dayPlan().insertionIndex(cell.position, *section);
    // Asked for before the write, because the changed plan may reach the grid while the drop is
    // still running.
    grid_->easeInNextChange();
    const bool taken = sources_.drops.dropTasks(payload, *section, model_->shownDay(), index);
    // Cleared whether or not the drop was taken; otherwise the cell would keep the drag session
    // active.
    grid_->setTargetedCell(std::nullopt);
    return taken;
}

stores::TaskStore::UnplaceResult PlanModeView::handleUnpin(const QString& taskId)
{
    // A task dragged from the backlog and dropped back there is not in the plan, so it gets an
    // empty result and no write.
    const std::vector<WendrilTask> planned = model_->dayPlan().rows();
    const bool inPlan =
        std::any_of(planned.begin(), planned.end(), [&](const WendrilTask& task) { return task.id == taskId; });
    if (!inPlan)
        return {};
    // What the write did goes back to the drop, which counts the changes and
    // shows a failure once for all the tasks dropped.
    grid_->easeInNextChange();
    stores::TaskStore::UnplaceResult result = sources_.tasks.unplace(taskId);
    backlog_->setAreaTargeted(false);
    return result;
}

QStringList PlanModeView::visibleOrder() const
{
    QStringList ids;
    const DayPlanBuckets& plan = model_->dayPlan();
    // As the grid shows them: the task open in the panel in sight.
    const std::optional<QString> kept = sources_.selection.selectedTaskId();
    // Appends the ids of one section's shown rows, under the given limit and with the selected
    // task passed along.
    const auto take = [&ids, &kept](const std::vector<WendrilTask>& tasks, size_t limit) {
        for (const WendrilTask& task : PlanGridLayout::shownRows(tasks, limit, kept))
            ids.append(task.id);
    };
    // Evening mode replaces both day sections with the evening one, limited to nine. Otherwise
    // big3 goes in with its own size as the limit, so it is not cut, and other follows with six: 2
    // big3 rows and 8 others give limits of 2 and 6.
    if (grid_->isEveningMode()) {
        take(plan.openRows(DayPageSection::evening), 9);
    } else {
        const std::vector<WendrilTask> big3 = plan.openRows(DayPageSection::big3);
        take(big3, big3.size());
        take(plan.openRows(DayPageSection::other), 6);
    }
    ids.append(BacklogColumnBuilder::visibleTaskIds(model_->columns(), model_->collapsedProjectIDs()));
    return ids;
}

void PlanModeView::updateVisibleTaskIds()
{
    // The selection state is shared, so a hidden page leaves its list alone; showEvent() publishes
    // the order again.
    if (!isVisible())
        return;
    sources_.selection.setVisibleTaskIds(visibleOrder());
}

void PlanModeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Brings the chrome in step before the model starts, so the toolbar and the plan agree on the
    // day.
    if (observedDays().shownDay != chromeDay_)
        rebuildDayChrome();
    // Started even if the days are the same as before, since hideEvent() stopped the model and
    // forgot them.
    startObserving();
    // Qt marks a widget visible before it sends the show event, so the isVisible() guard lets this
    // call through.
    updateVisibleTaskIds();
}

void PlanModeView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    model_->stop();
    // Empty means that nothing is being observed, so daysMayHaveMoved() cannot match against days
    // from before the page was hidden.
    observed_.reset();
}

void PlanModeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), context_.color(context_.palette().bgSecondary));
}

bool PlanModeView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != this)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        // A drag without text is left to the default handling and never sets the page flag.
        if (!drag->mimeData() || !drag->mimeData()->hasText())
            return false;
        // Taken so the moves keep coming, though nothing drops here.
        drag->acceptProposedAction();
        pageTargeted_ = true;
        dragStateChanged();
        return true;
    }
    case QEvent::DragMove:
        // The enter was accepted, but each move is ignored, which tells the drag that a release
        // here drops nothing.
        static_cast<QDragMoveEvent*>(event)->ignore();
        return true;
    case QEvent::DragLeave:
        pageTargeted_ = false;
        dragStateChanged();
        return true;
    case QEvent::Drop:
        // A drop ends the drag without a leave event, so the flag has to be cleared here too.
        static_cast<QDropEvent*>(event)->ignore();
        pageTargeted_ = false;
        dragStateChanged();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

}  // namespace wendril::planmode
