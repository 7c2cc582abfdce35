/*
 * Shows one backlog column as a header over a lazily built list. setColumn stores the column, and
 * refresh turns it into the title, the dots and a flat run of list items whose closures make and
 * bind the widgets later. Drops, the plus button and the fold of a project group pass their change
 * to sources_ or model_ and leave column_ alone; new content arrives when the owner calls
 * setColumn or refresh again. Row selection is the exception and follows SelectionState directly.
 */
#include "planmode/BacklogColumnView.h"

#include "planmode/PlanDropTarget.h"

#include "daypage/PillarProgressDots.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/Hover.h"
#include "design/SectionHeaderView.h"
#include "design/Tooltip.h"
#include "lists/LazyTaskList.h"
#include "menus/TaskContextMenu.h"
#include "rows/TaskRowView.h"
#include "rows/TodayTaskRow.h"
#include "stores/PlanModeViewModel.h"
#include "stores/TaskStore.h"

#include "models/ActivityLog.h"
#include "models/WendrilTask.h"
#include "planning/DayFirstOrder.h"
#include "platform/Calendar.h"
#include "state/Drops.h"
#include "state/NewTaskPlace.h"
#include "state/SelectionState.h"
#include "state/TaskActions.h"
#include "writes/TaskMoves.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace wendril::planmode {

using design::DesignContext;
using design::SectionHeaderView;

namespace {

// Task rows and project headers share the list's one key space, where a task uses its bare id. The
// prefix keeps headers apart: project p1 is stored under project:p1, the string projectHeader
// looks up.
const QString projectKeyPrefix = QStringLiteral("project:");

}  // namespace

// Holds the context and the model by reference, so both must outlive the column. The title stays
// blank and the list gets no items until setColumn is called.
BacklogColumnView::BacklogColumnView(const PlanModeSources& sources, DesignContext& context,
    stores::PlanModeViewModel& model, Report report, QWidget* parent)
    : QWidget(parent), sources_(sources), context_(context), model_(model), report_(std::move(report))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(0);

    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("columnHeader"));
    headerRow_ = new QHBoxLayout(header_);
    headerRow_->setContentsMargins(0, 0, 4, 0);
    headerRow_->setSpacing(4);
    title_ = new SectionHeaderView(context_, QString(), header_);
    headerRow_->addWidget(title_, 1);
    plus_ = new design::SymbolButton(QStringLiteral("plus"), 12, context_.roleColor(&ThemePalette::textTertiary), header_);
    design::iconButtonHover(plus_, context_);
    // The button keeps its place, its Tab stop and its accessibility
    // element; it is only drawn while the header is hovered or it has the
    // keyboard focus.
    plusOpacity_ = new QGraphicsOpacityEffect(plus_);
    plus_->setGraphicsEffect(plusOpacity_);
    plus_->installEventFilter(this);
    headerRow_->addWidget(plus_);
    // Both flags start false, so the plus begins at opacity 0. The effect must exist by now, since
    // updatePlusOpacity writes to it unchecked.
    updatePlusOpacity();
    connect(plus_, &QAbstractButton::clicked, this, &BacklogColumnView::createTask);
    header_->setAttribute(Qt::WA_Hover);
    header_->installEventFilter(this);
    // Both callbacks read column_ when they run, so a later setColumn retargets the header without
    // registering it again.
    planDropTarget(
        header_, context_, 0.15, [this](bool targeted) { report_(column_.id(), targeted); },
        [this](const QStringList& payload) { return dropOnHeader(payload); });
    layout->addWidget(header_);

    list_ = new lists::LazyTaskList(this);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setFrameShape(QFrame::NoFrame);
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    layout->addWidget(list_, 1);

    // Only rows that have a widget need the update; a row built later gets its selection in its
    // bind.
    const auto followSelection = [this] {
        for (QWidget* widget : list_->liveWidgets()) {
            if (auto* row = qobject_cast<rows::TaskRowView*>(widget))
                row->setSelected(rows::TodayTaskRow::selects(sources_.selection, row->task().id));
        }
    };
    connect(&sources_.selection, &SelectionState::selectedTaskIdsChanged, this, followSelection);
    connect(&sources_.selection, &SelectionState::selectedTaskIdChanged, this, [this, followSelection] {
        followSelection();
        if (sources_.selection.selectedTaskId())
            list_->scrollToKey(*sources_.selection.selectedTaskId());
    });
}

void BacklogColumnView::setColumn(const BacklogColumn& column)
{
    // The comparison must come before column_ is overwritten, or it would always find no change.
    // Only the accessible name and the tooltip hang on it. The tasks may differ even when kind and
    // title match, so refresh runs on each call.
    const bool kindChanged = !(column.kind == column_.kind) || column.title != column_.title;
    column_ = column;
    setObjectName(column.id());
    if (kindChanged) {
        plus_->setAccessibleName(QStringLiteral("New task in ") + column.title);
        delete plusTooltip_;
        plusTooltip_ = design::tooltip(plus_, QStringLiteral("New task in ") + column.title);
    }
    refresh();
}

void BacklogColumnView::refresh()
{
    rebuildHeader();
    rebuildList();
}

void BacklogColumnView::rebuildHeader()
{
    title_->setTitle(column_.title);
    const int count = column_.taskCount();
    title_->setCount(count > 0 ? std::optional<int>(count) : std::nullopt);

    // Deleting clears the QPointer, so a column with no folder, or whose folder has no progress
    // entry, ends up without dots and with dots_ null.
    delete dots_;
    if (column_.kind.folderId) {
        const auto progress = model_.pillarProgress().constFind(*column_.kind.folderId);
        if (progress != model_.pillarProgress().cend()) {
            dots_ = new daypage::PillarProgressDots(
                context_, progress->progress, progress->name, progress->percentage, header_);
            // Index 1 puts the dots between the title at 0 and the plus, which moves on to 2.
            headerRow_->insertWidget(1, dots_);
        }
    }
}

// Flattens the column into one list: the loose tasks, then each project's header, followed by its
// rows unless it is collapsed. Two loose tasks, a collapsed group of three and an open group of
// two give 2 + 1 + 3 = 6 items.
void BacklogColumnView::rebuildList()
{
    std::vector<lists::LazyTaskList::Item> items;
    const Calendar calendar = sources_.calendar();
    const auto addRow = [&](const WendrilTask& task) {
        // Depends on the model's shown and active day as well as on the task, so a change of day
        // calls for a rebuild even when the tasks stay the same.
        const std::optional<QString> marker =
            DayFirstOrder::marker(task, model_.shownDay(), model_.activeDay(), calendar);
        lists::LazyTaskList::Item item;
        item.key = task.id;
        item.outline = task.id;
        item.height = rows::TaskRowText::smallRowHeight;
        // The column's own margins stand for the list's insets: a narrow
        // column's titles keep that room.
        item.fullWidth = true;
        // The marker is fixed when make builds the row and bind does not change it, so it has to
        // be part of the kind: a row made for one marker must not serve a task with another.
        // Without a marker the kind is just task/.
        item.kind = QStringLiteral("task/") + marker.value_or(QString());
        // One heap copy serves both closures, which may run after column_ has been replaced; a
        // reference into column_ could dangle by then.
        const auto shared = std::make_shared<const WendrilTask>(task);
        item.make = [this, shared, marker](QWidget* parent) -> QWidget* {
            rows::TaskRowView::Inputs inputs;
            inputs.task = *shared;
            inputs.configuration = rows::TaskRowConfiguration{
                rows::TaskRowHeight::Sm, false, false, false, rows::TimelineDirection::Forward};
            inputs.dayMarker = marker;
            return new rows::TaskRowView(sources_.rows(context_), std::move(inputs), parent);
        };
        // Replaces the task together with its callbacks, so a row bound to a new task stops acting
        // on the earlier one.
        item.bind = [this, shared](QWidget* widget) {
            auto* row = static_cast<rows::TaskRowView*>(widget);
            row->setTask(*shared);
            row->setProperty(design::ScrollsSelectionIntoView::taskIdProperty, shared->id);
            row->setSelected(rows::TodayTaskRow::selects(sources_.selection, shared->id));
            const QString id = shared->id;
            row->setOnTap([this, id](Qt::KeyboardModifiers modifiers) {
                rows::TodayTaskRow::handleTap(sources_.selection, id, modifiers);
            });
            row->setOnToggle([this, shared] { sources_.tasks.toggleComplete(*shared, ActivityLog::Actor::user); });
            row->setContextMenuProvider(menus::MultiSelectContextMenu::provider(sources_.session, context_));
        };
        items.push_back(std::move(item));
    };

    for (const WendrilTask& task : column_.folderTasks)
        addRow(task);
    for (const BacklogProjectGroup& group : column_.projectGroups) {
        const QString projectId = group.project.id;
        const bool collapsed = model_.collapsedProjectIDs().contains(projectId);
        const int count = int(group.tasks.size());
        lists::LazyTaskList::Item header;
        header.key = projectKeyPrefix + projectId;
        header.outline = QStringLiteral("%1 (%2)").arg(group.project.name).arg(count);
        header.height = 32;
        // It ends the group above it: a fold looks at its own group's rows.
        header.isHeader = true;
        // Each project header is its own drop target: never handed on.
        const QString name = group.project.name;
        header.make = [this, projectId, name](QWidget* parent) -> QWidget* {
            SectionHeaderView::Options options;
            options.isCollapsible = true;
            // Read from the model again, because the header may be built after the fold has
            // changed since this rebuild.
            options.isCollapsed = model_.collapsedProjectIDs().contains(projectId);
            auto* view = new SectionHeaderView(context_, name, options, parent);
            view->setObjectName(projectKeyPrefix + projectId);
            // The group's rows follow the header's own fold.
            list_->followFold(view, context_);
            connect(view, &SectionHeaderView::collapsedChanged, this, [this, projectId](bool isCollapsed) {
                // toggleProject flips the state, so it may run only when the model disagrees with
                // the header. A user's fold makes them differ and is passed on; a setCollapsed
                // from bind that brings the header to the model's value must not flip the model
                // back.
                if (model_.collapsedProjectIDs().contains(projectId) != isCollapsed)
                    model_.toggleProject(projectId);
            });
            planDropTarget(
                view, context_, 0.15, [this, projectId](bool targeted) { report_(projectId, targeted); },
                [this, projectId](const QStringList& payload) {
                    return sources_.drops.dropTasks(payload, TaskWrites::MoveTarget::project(projectId));
                });
            return view;
        };
        // A kept header takes the project's new name.
        header.bind = [collapsed, count, name](QWidget* widget) {
            auto* view = static_cast<SectionHeaderView*>(widget);
            view->setTitle(name);
            view->setCount(count);
            // Needed when the fold changed in the model and not through this header.
            if (view->isCollapsed() != collapsed)
                view->setCollapsed(collapsed);
        };
        items.push_back(std::move(header));
        if (!collapsed) {
            for (const WendrilTask& task : group.tasks)
                addRow(task);
        }
    }
    list_->setItems(std::move(items));
}

SectionHeaderView* BacklogColumnView::projectHeader(const QString& projectId) const
{
    return qobject_cast<SectionHeaderView*>(list_->widgetFor(projectKeyPrefix + projectId));
}

bool BacklogColumnView::dropOnHeader(const QStringList& payload)
{
    // A column without a folder id stands for the Inbox, here as in createTask.
    const TaskWrites::MoveTarget target = column_.kind.folderId
        ? TaskWrites::MoveTarget::pillar(*column_.kind.folderId)
        : TaskWrites::MoveTarget::inbox();
    return sources_.drops.dropTasks(payload, target);
}

void BacklogColumnView::createTask()
{
    const NewTaskPlace place =
        column_.kind.folderId ? NewTaskPlace::folder(*column_.kind.folderId) : NewTaskPlace::inbox();
    sources_.taskActions.createTask(QString(), place, QStringLiteral("plan_column_plus"));
}

void BacklogColumnView::setHeaderHovered(bool hovered)
{
    // One pointer move can deliver both Enter and HoverEnter; the second stops here.
    if (headerHovered_ == hovered)
        return;
    headerHovered_ = hovered;
    updatePlusOpacity();
}

void BacklogColumnView::updatePlusOpacity()
{
    // Either reason is enough, so the keyboard focus keeps the plus drawn after the pointer has
    // left the header.
    plusOpacity_->setOpacity(headerHovered_ || plusFocused_ ? 1.0 : 0.0);
}

double BacklogColumnView::newTaskButtonOpacity() const
{
    return plusOpacity_->opacity();
}

bool BacklogColumnView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == header_) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter)
            setHeaderHovered(true);
        else if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave)
            setHeaderHovered(false);
    } else if (watched == plus_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        plusFocused_ = event->type() == QEvent::FocusIn;
        updatePlusOpacity();
    }
    // The base filter returns false, so the watched events still reach the header and the button.
    return QWidget::eventFilter(watched, event);
}

}  // namespace wendril::planmode
