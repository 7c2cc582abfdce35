/*
 * Places the backlog's columns side by side in a strip that scrolls sideways when they do not fit,
 * and lets the hovered one widen while the others dim. The event filter on the columns sets
 * hoveredColumnId_, focusedColumnId masks it during a drag, and targetWidths and targetOpacities
 * turn the result into goals. glide_ blends from the captured start values towards those goals,
 * and relayout applies the blend held in shownWidths_ and shownOpacities_. A change of columns or
 * of size skips the blend and jumps to the goals.
 */
#include "planmode/BacklogColumnsView.h"

#include "planmode/BacklogColumnView.h"
#include "planmode/PlanDropTarget.h"

#include "design/DesignContext.h"
#include "state/Drops.h"
#include "state/SelectionState.h"
#include "stores/PlanModeViewModel.h"

#include <QEvent>
#include <QResizeEvent>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace wendril::planmode {

using design::DesignContext;

BacklogColumnsView::BacklogColumnsView(const PlanModeSources& sources, DesignContext& context,
    stores::PlanModeViewModel& model, Unpin onUnpin, QWidget* parent)
    : QWidget(parent), sources_(sources), context_(context), model_(model), onUnpin_(std::move(onUnpin))
{
    setObjectName(QStringLiteral("backlog"));
    setAccessibleName(QStringLiteral("Backlog"));
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    // The strip scrolls under the pointer and to the selected task's column;
    // it is no stop in the Tab walk.
    scroll_->setFocusPolicy(Qt::NoFocus);
    content_ = new QWidget();
    // The scroll area takes ownership of content_, which is why that was made without a parent.
    // Since the area does not resize its widget, relayout has to set the size.
    scroll_->setWidget(content_);
    // The strip draws the page's surface and the drop tint behind it.
    content_->setAutoFillBackground(false);

    // The area under the headers: a drop here takes tasks out of the plan.
    planDropTarget(
        this, context_, 0.05, [this](bool targeted) { setAreaTargeted(targeted); },
        [this](const QStringList& payload) { return sources_.drops.dropTasksToUnplace(payload, onUnpin_); });

    glide_ = new QVariantAnimation(this);
    glide_->setStartValue(0.0);
    glide_->setEndValue(1.0);
    glide_->setEasingCurve(backlogGlide.curve);
    connect(glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const std::vector<double> targets = targetWidths();
        // A start list of the wrong length is replaced by the targets: the loop below indexes all
        // lists by column, and equal start and target values simply show the target.
        if (fromWidths_.size() != targets.size())
            fromWidths_ = targets;
        const std::vector<double> opacities = targetOpacities();
        if (fromOpacities_.size() != opacities.size())
            fromOpacities_ = opacities;
        const double t = value.toDouble();
        shownWidths_.resize(targets.size());
        shownOpacities_.resize(opacities.size());
        for (size_t i = 0; i < targets.size(); ++i) {
            // The value is the fraction of the way covered. From 200 to a target of 320, a quarter
            // of the way gives 200 + 120 * 0.25 = 230.
            shownWidths_[i] = fromWidths_[i] + (targets[i] - fromWidths_[i]) * t;
            shownOpacities_[i] = fromOpacities_[i] + (opacities[i] - fromOpacities_[i]) * t;
        }
        relayout();
    });

    connect(&model_, &stores::PlanModeViewModel::columnsChanged, this, &BacklogColumnsView::applyColumns);
    connect(&model_, &stores::PlanModeViewModel::collapsedProjectIDsChanged, this, &BacklogColumnsView::refreshColumns);
    connect(&model_, &stores::PlanModeViewModel::pillarProgressChanged, this, &BacklogColumnsView::refreshColumns);
    connect(&model_, &stores::PlanModeViewModel::shownDayChanged, this, &BacklogColumnsView::refreshColumns);
    // The selected task's column can change by the selection moving or by
    // the task moving to another column; either reveals it.
    connect(
        &sources_.selection, &SelectionState::selectedTaskIdChanged, this, &BacklogColumnsView::revealSelectedColumn);
    // Connected after applyColumns, and Qt runs slots in connection order, so columns_ already
    // matches the model when the reveal asks whether the columns fit.
    connect(&model_, &stores::PlanModeViewModel::columnsChanged, this, &BacklogColumnsView::revealSelectedColumn);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    // Comes last because it stops glide_ and lays out through scroll_ and content_, which must
    // exist by then.
    applyColumns();
}

std::vector<BacklogColumnView*> BacklogColumnsView::columnViews() const
{
    return columns_;
}

BacklogColumnView* BacklogColumnsView::columnView(const QString& columnId) const
{
    for (BacklogColumnView* view : columns_) {
        if (view->column().id() == columnId)
            return view;
    }
    return nullptr;
}

// Matches views to the model's columns by id and takes the model's order, so a column that stays
// keeps its widget and only receives new content.
void BacklogColumnsView::applyColumns()
{
    std::vector<BacklogColumnView*> kept;
    std::vector<BacklogColumnView*> old = columns_;
    for (const BacklogColumn& column : model_.columns()) {
        const QString id = column.id();
        auto found = std::find_if(old.begin(), old.end(), [&](BacklogColumnView* v) { return v->column().id() == id; });
        BacklogColumnView* view = nullptr;
        if (found != old.end()) {
            view = *found;
            // Whatever is left in old after the loop has no column any more and is deleted. Taking
            // the match out also keeps two columns from sharing one view.
            old.erase(found);
        } else {
            view = new BacklogColumnView(
                sources_, context_, model_, [this](const QString& target, bool on) { report(target, on); }, content_);
            view->setAttribute(Qt::WA_Hover);
            view->installEventFilter(this);
            view->setGraphicsEffect(new QGraphicsOpacityEffect(view));
            // A child created under a parent that is already visible stays hidden until it is
            // shown.
            view->show();
        }
        view->setColumn(column);
        kept.push_back(view);
    }
    for (BacklogColumnView* gone : old)
        delete gone;
    columns_ = kept;
    // columnView searches columns_, so this test must follow the assignment above.
    if (hoveredColumnId_ && !columnView(*hoveredColumnId_))
        hoveredColumnId_.reset();
    // The start values belong to the former columns by index, so a running glide cannot go on with
    // the new ones.
    glide_->stop();
    jumpToTargets();
    relayout();
}

void BacklogColumnsView::refreshColumns()
{
    for (BacklogColumnView* view : columns_)
        view->refresh();
}

double BacklogColumnsView::availableWidth() const
{
    // A widget narrower than its two insets would give a negative width; 0 is used instead.
    return std::max(0, width() - 2 * sideInset);
}

bool BacklogColumnsView::fits() const
{
    return ColumnFocusLayout::fits(int(columns_.size()), availableWidth());
}

std::optional<QString> BacklogColumnsView::focusedColumnId() const
{
    // During a drag no column counts as focused, so hovering does not shift the widths under the
    // dragged task.
    if (dragActive_ || !hoveredColumnId_ || !columnView(*hoveredColumnId_))
        return std::nullopt;
    return hoveredColumnId_;
}

std::vector<double> BacklogColumnsView::targetWidths() const
{
    std::optional<int> focused;
    if (const std::optional<QString> id = focusedColumnId()) {
        for (size_t i = 0; i < columns_.size(); ++i) {
            if (columns_[i]->column().id() == *id)
                focused = int(i);
        }
    }
    return ColumnFocusLayout::widths(int(columns_.size()), availableWidth(), focused);
}

std::vector<double> BacklogColumnsView::targetOpacities() const
{
    const std::optional<QString> focused = focusedColumnId();
    std::vector<double> opacities;
    for (BacklogColumnView* view : columns_)
        opacities.push_back(focused && view->column().id() != *focused ? dimmedOpacity : 1.0);
    return opacities;
}

void BacklogColumnsView::jumpToTargets()
{
    shownWidths_ = targetWidths();
    shownOpacities_ = targetOpacities();
}

void BacklogColumnsView::relayout()
{
    scroll_->setGeometry(rect());
    const bool fit = fits();
    scroll_->setHorizontalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    const double thickness = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
    const int rowHeight = int(ColumnFocusLayout::rowHeight(height(), fit, true, thickness));
    // The loops below index both lists by column, so their lengths must match columns_ first.
    if (shownWidths_.size() != columns_.size() || shownOpacities_.size() != columns_.size())
        jumpToTargets();
    double total = 0;
    for (double w : shownWidths_)
        total += w;
    // Rounding up leaves room for the last column's fraction: a total of 900.4 counts as 901
    // before the insets are added. The viewport's width is the lower limit, so the strip fills the
    // area even with few columns.
    const int contentWidth = std::max(int(std::ceil(total)) + 2 * sideInset, scroll_->viewport()->width());
    content_->resize(contentWidth, rowHeight);
    double x = sideInset;
    for (size_t i = 0; i < columns_.size(); ++i) {
        BacklogColumnView* view = columns_[i];
        // Both edges are rounded from the running sum, so each column starts where the one before
        // it ends and rounding errors do not add up. Three widths of 100.4 starting at 0 put the
        // edges at 0, 100, 201 and 301, which makes the columns 100, 101 and 100 wide.
        const int left = int(std::round(x));
        x += shownWidths_[i];
        view->setGeometry(left, 0, int(std::round(x)) - left, rowHeight);
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect())) {
            // The other columns dim as the focused one widens, on the same glide.
            effect->setOpacity(shownOpacities_[i]);
            // A full-opacity effect would only cost a picture per paint.
            effect->setEnabled(shownOpacities_[i] < 1.0);
        }
    }
}

void BacklogColumnsView::focusChanged()
{
    // Starting from what is shown now lets a new hover take over in the middle of a glide without
    // a jump.
    fromWidths_ = shownWidths_;
    fromOpacities_ = shownOpacities_;
    glide_->stop();
    const int duration = context_.duration(backlogGlide.milliseconds);
    if (duration <= 0 || fromWidths_.size() != columns_.size()) {
        jumpToTargets();
        relayout();
        return;
    }
    glide_->setDuration(duration);
    glide_->start();
}

void BacklogColumnsView::setHoveredColumnId(const std::optional<QString>& id)
{
    if (hoveredColumnId_ == id)
        return;
    // The focus is compared, not the hover: a hover that changes during a drag leaves the focus
    // empty and needs no glide.
    const std::optional<QString> before = focusedColumnId();
    hoveredColumnId_ = id;
    if (focusedColumnId() != before)
        focusChanged();
}

void BacklogColumnsView::setDragSessionActive(bool active)
{
    if (dragActive_ == active)
        return;
    const std::optional<QString> before = focusedColumnId();
    dragActive_ = active;
    if (active)
        hoveredColumnId_.reset();
    if (focusedColumnId() != before)
        focusChanged();
}

void BacklogColumnsView::setAreaTargeted(bool targeted)
{
    if (areaTargeted_ == targeted)
        return;
    areaTargeted_ = targeted;
    update();
    Q_EMIT areaTargetedChanged();
}

void BacklogColumnsView::report(const QString& id, bool targeted)
{
    if (targeted) {
        if (targetedHeaderId_ == id)
            return;
        targetedHeaderId_ = id;
    } else {
        // Entering the next header before leaving this one keeps the new id.
        if (targetedHeaderId_ != id)
            return;
        // Leaving one header before entering the next clears the id in between and signals twice.
        // Entering the next one first signals once, with the new id, and the late leave is
        // ignored.
        targetedHeaderId_.reset();
    }
    Q_EMIT targetedHeaderIdChanged();
}

void BacklogColumnsView::revealSelectedColumn()
{
    const std::optional<QString> id =
        BacklogColumn::idContaining(sources_.selection.selectedTaskId(), model_.columns());
    // Selecting another task in the same column does not scroll the strip again.
    if (id == revealedColumnId_)
        return;
    // Recorded before the tests below, so a column that needs no scrolling, or is held back by a
    // drag, also counts as revealed until the column or the width changes.
    revealedColumnId_ = id;
    if (fits() || dragActive_ || !id)
        return;
    // On the next turn: the selection may have moved on, or a drag begun.
    QPointer<BacklogColumnsView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || self->dragActive_)
            return;
        const std::optional<QString> now =
            BacklogColumn::idContaining(self->sources_.selection.selectedTaskId(), self->model_.columns());
        BacklogColumnView* view = now ? self->columnView(*now) : nullptr;
        if (!view)
            return;
        // ensureWidgetVisible moves the bar at once, so it serves to find the goal. With the bar
        // at 0 and a column that needs 340, the bar goes to 340, is put back to 0 and then slides
        // to 340.
        QScrollBar* bar = self->scroll_->horizontalScrollBar();
        const int from = bar->value();
        self->scroll_->ensureWidgetVisible(view, 0, 0);
        const int to = bar->value();
        const int duration = self->context_.duration(200);
        if (duration <= 0 || from == to)
            return;
        bar->setValue(from);
        auto* slide = new QVariantAnimation(self);
        slide->setStartValue(from);
        slide->setEndValue(to);
        slide->setDuration(duration);
        slide->setEasingCurve(QEasingCurve::InOutQuad);
        connect(slide, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void BacklogColumnsView::resizeEvent(QResizeEvent* event)
{
    const bool widthChanged = event->oldSize().width() != event->size().width();
    glide_->stop();
    jumpToTargets();
    relayout();
    if (widthChanged) {
        // A new visible width shows the selected task's column again.
        revealedColumnId_.reset();
        // relayout has already run, so the fit and the scroll range belong to the new width. With
        // no selected column both ids are empty and the call returns at once.
        revealSelectedColumn();
    }
}

void BacklogColumnsView::paintEvent(QPaintEvent*)
{
    // The 5 % accent of a drag over the area is painted by its drop target.
}

bool BacklogColumnsView::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* view = qobject_cast<BacklogColumnView*>(watched)) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter) {
            if (!dragActive_)
                setHoveredColumnId(view->column().id());
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave) {
            // A column clears only its own hover. If entering B is seen before leaving A, the late
            // leave finds B recorded and changes nothing.
            if (hoveredColumnId_ == view->column().id())
                setHoveredColumnId(std::nullopt);
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace wendril::planmode
