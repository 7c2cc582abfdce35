/*
 * Maps the view model's day plan onto nine slots that are made once and refilled from then on.
 * Changes of plan, names or shown day, and a switch of view, lead to PlanGridView::refresh, which
 * picks each section's visible rows, gives each slot its cell and has it show a task or stand
 * empty. Drops run the other way: a slot's callbacks set the one targeted cell, which the grid
 * spreads over its slots, and hand the payload to the owner's handler. For a dropped task to ease
 * in, easeInNextChange has to be called before the refresh that brings it.
 */
#include "planmode/PlanGridView.h"

#include "planmode/PlanDropTarget.h"

#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/EmptyStateViews.h"
#include "design/Hover.h"
#include "design/Motion.h"
#include "design/SectionHeaderView.h"
#include "design/Symbols.h"
#include "design/Tooltip.h"
#include "menus/TaskContextMenu.h"
#include "rows/TodayTaskRow.h"
#include "state/SelectionState.h"
#include "stores/PlanModeViewModel.h"

#include "models/WendrilTask.h"
#include "planning/DayPlanBuckets.h"
#include "services/Analytics.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace wendril::planmode {

using design::DesignContext;

namespace {

// The switch between the day and evening views.
constexpr design::AnimationToken eveningSwitch{QEasingCurve::InOutQuad, 100};

// Keeps a missing name apart from an empty one: an id without an entry gives no value, while a
// stored empty string is returned as it is.
std::optional<QString> lookup(const QHash<QString, QString>& names, const QString& id)
{
    const auto found = names.constFind(id);
    if (found == names.cend())
        return std::nullopt;
    return *found;
}

}  // namespace

// --- One slot -------------------------------------------------------------------------

InsertionMarker::InsertionMarker(DesignContext& context, QWidget* parent)
    : QWidget(parent), context_(context)
    , fade_(new design::Motion::Glide(this, context, 0, design::DSAnimation::normalAnimation, [this](double opacity) {
        // Runs with the fade's value: at 0 the marker hides itself, so a finished fade-out needs
        // no further call to take the widget away.
        setVisible(opacity > 0);
        update();
    }))
{
    // The marker lies over the top of the row, so without this it would swallow clicks meant for
    // the row beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(6);
}

void InsertionMarker::setShown(bool shown, bool animated)
{
    // Coming, it is there from the fade's first step.
    if (shown)
        show();
    if (animated)
        fade_->to(shown ? 1 : 0);
    else
        fade_->jumpTo(shown ? 1 : 0);
}

double InsertionMarker::opacity() const
{
    return fade_->value();
}

bool InsertionMarker::isFading() const
{
    return fade_->isRunning();
}

void InsertionMarker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(fade_->value());
    const QColor accent = context_.color(context_.palette().accentPrimary);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawEllipse(QRectF(0, 0, 6, 6));
    // The line starts where the 6 pixel dot ends and fills y 2 to 4 of the 6 pixel height, which
    // centres it on the dot.
    painter.fillRect(QRectF(6, 2, width() - 6, 2), accent);
}

PlanSlot::PlanSlot(const PlanModeSources& sources, DesignContext& context, QWidget* parent)
    : QWidget(parent), sources_(sources), context_(context), marker_(new InsertionMarker(context, this))
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    marker_->hide();
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    connect(&context_, &DesignContext::appearanceChanged, marker_, qOverload<>(&QWidget::update));
}

void PlanSlot::showTask(const PlanGridLayout::Cell& cell, const WendrilTask& task,
    const std::optional<QString>& projectName, const std::optional<QString>& folderName, const QDateTime& placementDay)
{
    cell_ = cell;
    delete empty_;
    // A row gets its placement day only when it is built, so a new day needs a new row just as
    // another task does. The QPointer turns null on the delete, which sends the code below into
    // the branch that builds one.
    if (row_ && (row_->task().id != task.id || rowDay_ != placementDay))
        delete row_;
    if (row_) {
        row_->setTask(task);
        row_->setNames(projectName, folderName);
    } else {
        row_ = new rows::TodayTaskRow(sources_.rows(context_), sources_.selection, sources_.tasks,
            task, projectName, folderName, placementDay, std::nullopt,
            menus::MultiSelectContextMenu::provider(sources_.session, context_), this);
        rowDay_ = placementDay;
        row_->setGeometry(rect());
        row_->show();
    }
    // A row built just now is a later child and would be stacked above the marker, hiding the
    // insertion line.
    marker_->raise();
    // Applied again because the marker depends on there being a row: a slot that was empty when
    // the drag came over it gains its insertion line here once it is filled.
    setTargeted(targeted_);
}

void PlanSlot::showEmpty(const PlanGridLayout::Cell& cell)
{
    cell_ = cell;
    delete row_;
    if (!empty_) {
        empty_ = new design::EmptySlotView(context_, design::EmptySlotView::labelForSection(cell.pinnedType), this);
        empty_->setGeometry(rect());
        empty_->show();
    }
    empty_->setAccessibleName(design::EmptySlotView::labelForSection(cell.pinnedType));
    empty_->setDropTarget(targeted_);
    empty_->setDragActive(dragActive_);
    // The insertion line belongs to filled slots, so it goes at once here and does not fade out
    // over the empty look.
    marker_->setShown(false, false);
}

void PlanSlot::setTargeted(bool targeted)
{
    targeted_ = targeted;
    if (empty_)
        empty_->setDropTarget(targeted);
    // It fades in as the drag comes and out as it leaves or drops.
    marker_->setShown(targeted && row_);
    update();
}

void PlanSlot::setDragActive(bool active)
{
    // Kept as well as passed on, so that showEmpty can give the state to an empty view built in
    // the middle of a drag.
    dragActive_ = active;
    if (empty_)
        empty_->setDragActive(active);
}

std::optional<QString> PlanSlot::taskId() const
{
    return row_ ? std::optional<QString>(row_->task().id) : std::nullopt;
}

// The effect and the animation are made on first use and then kept. A call while an earlier ease
// still runs starts over from nothing with the new duration; a duration of 0 or less leaves the
// slot as it stands.
void PlanSlot::easeIn(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    if (!fade_) {
        fade_ = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(fade_);
    }
    if (!easing_) {
        easing_ = new QVariantAnimation(this);
        easing_->setStartValue(0.0);
        easing_->setEndValue(1.0);
        easing_->setEasingCurve(QEasingCurve::OutCubic);
        connect(easing_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            if (fade_)
                fade_->setOpacity(value.toDouble());
        });
        // At rest the slot draws without the effect's extra picture.
        connect(easing_, &QVariantAnimation::finished, this, [this] {
            if (fade_)
                fade_->setEnabled(false);
        });
    }
    easing_->stop();
    easing_->setDuration(milliseconds);
    // Set to 0 before the effect is enabled: the last run left it at full opacity, and the new
    // content could otherwise show whole before fading in.
    fade_->setOpacity(0);
    fade_->setEnabled(true);
    easing_->start();
}

bool PlanSlot::isEasingIn() const
{
    return easing_ && easing_->state() == QAbstractAnimation::Running;
}

void PlanSlot::resizeEvent(QResizeEvent*)
{
    if (row_)
        row_->setGeometry(rect());
    if (empty_)
        empty_->setGeometry(rect());
    // Inset by 8 on both sides, so a slot 200 wide has a marker of 184. The lower bound keeps the
    // width from going negative in a slot narrower than 16.
    marker_->setGeometry(8, 0, std::max(0, width() - 16), 6);
}

void PlanSlot::paintEvent(QPaintEvent*)
{
    // An empty slot draws its own drop look.
    if (!targeted_ || !row_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    // The grid makes the slot's drop target with a fill opacity of 0, so the tint of a filled slot
    // comes from here. It lies behind the row, which is a child widget and is painted afterwards.
    QColor fill = context_.color(context_.palette().accentPrimary);
    fill.setAlphaF(0.10f);
    painter.fillPath(shape, fill);
}

// --- The moon -------------------------------------------------------------------------

MoonButton::MoonButton(DesignContext& context, QWidget* parent) : QAbstractButton(parent), context_(context)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    design::iconButtonHover(this, context_);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    setState(false, 0);
}

void MoonButton::setState(bool evening, int eveningCount)
{
    // No tooltip yet means this is the constructor's call. Its values equal the members' defaults,
    // so without this test the early return would leave the button with neither a tooltip nor an
    // accessible name.
    const bool first = !tooltip_;
    if (!first && evening == evening_ && eveningCount == count_)
        return;
    const bool modeChanged = first || evening != evening_;
    evening_ = evening;
    count_ = eveningCount;
    setAccessibleName(evening ? QStringLiteral("Show day plan") : QStringLiteral("Show evening plan"));
    // The tooltip's text depends on the mode alone, so a change of count leaves the present one in
    // place.
    if (modeChanged) {
        delete tooltip_;
        tooltip_ = design::tooltip(this, tooltipLabel());
    }
    // The size hint grows with the count's digits, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QString MoonButton::tooltipLabel() const
{
    return evening_ ? QStringLiteral("Back to the day") : QStringLiteral("Evening");
}

QString MoonButton::symbol() const
{
    return evening_ ? QStringLiteral("moon.fill") : QStringLiteral("moon");
}

QColor MoonButton::color() const
{
    return evening_ ? context_.color(context_.palette().accentText) : context_.color(context_.palette().textTertiary);
}

QSize MoonButton::sizeHint() const
{
    // Icon of 12 with 4 on either side makes 20. A count adds a gap of 2 and its text: with text 7
    // wide the hint is 29, and paintEvent draws that text from x 18 to 25, leaving 4 at the right.
    int width = 4 + 12 + 4;
    if (count_ > 0)
        width += 2 + QFontMetrics(design::DSFont::xsRegular()).horizontalAdvance(QString::number(count_));
    return {width, 24};
}

void MoonButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = color();
    const QRectF icon(4, (height() - 12) / 2.0, 12, 12);
    design::Symbols::paint(painter, icon, symbol(), ink, 12);
    if (count_ > 0) {
        painter.setFont(design::DSFont::xsRegular());
        painter.setPen(ink);
        painter.drawText(QRectF(icon.right() + 2, 0, width() - icon.right() - 2, height()),
            Qt::AlignLeft | Qt::AlignVCenter, QString::number(count_));
    }
    if (hasFocus())
        design::paintFocusRing(painter, QRectF(rect()), context_, 4);
}

// --- The grid -------------------------------------------------------------------------

PlanGridView::PlanGridView(const PlanModeSources& sources, DesignContext& context, stores::PlanModeViewModel& model,
    DropHandler onDrop, QWidget* parent)
    : QWidget(parent), sources_(sources), context_(context), model_(model), onDrop_(std::move(onDrop))
{
    setObjectName(QStringLiteral("planGrid"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 8);
    layout->setSpacing(4);

    headerRow_ = new QHBoxLayout();
    headerRow_->setSpacing(16);
    big3Header_ = new design::SectionHeaderView(context_, QStringLiteral("Daily Big 3"), this);
    otherHeader_ = new design::SectionHeaderView(context_, QStringLiteral("Other"), this);
    eveningHeader_ = new design::SectionHeaderView(context_, QStringLiteral("In the evening"), this);
    // Ignored drops the titles' own widths from the sum, so the stretch factors share out the row.
    // In the day view two headers and the moon's cell, each with stretch 1 and gaps of 16, then
    // line up with the three columns below.
    for (design::SectionHeaderView* header : {big3Header_, otherHeader_, eveningHeader_})
        header->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    moonCell_ = new QWidget(this);
    moonCell_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* moonRow = new QHBoxLayout(moonCell_);
    moonRow->setContentsMargins(0, 0, 0, 0);
    moonRow->addStretch(1);
    moon_ = new MoonButton(context_, moonCell_);
    moonRow->addWidget(moon_);
    headerRow_->addWidget(big3Header_, 1);
    headerRow_->addWidget(otherHeader_, 1);
    headerRow_->addWidget(eveningHeader_, 1);
    headerRow_->addWidget(moonCell_, 1);
    layout->addLayout(headerRow_);

    auto* grid = new QHBoxLayout();
    grid->setSpacing(16);
    for (int column = 0; column < PlanGridLayout::columns; ++column) {
        auto* stack = new QVBoxLayout();
        stack->setSpacing(4);
        for (int row = 0; row < PlanGridLayout::rows; ++row) {
            auto* slot = new PlanSlot(sources_, context_, this);
            // Slots are stored column by column, in the order slotAt reads them: column 1, row 2
            // is index 5.
            slots_[size_t(column * 3 + row)] = slot;
            stack->addWidget(slot);
            // The slot's cell is read at the moment of the event: the mode
            // may have changed since the slot was made.
            planDropTarget(
                slot, context_, 0,
                [this, slot](bool targeted) {
                    // A leave clears the target only while it still names this slot's cell, so one
                    // that arrives after another slot was targeted can't wipe out the newer
                    // target.
                    if (targeted)
                        setTargetedCell(slot->cell());
                    else if (targeted_ == slot->cell())
                        setTargetedCell(std::nullopt);
                },
                [this, slot](const QStringList& payload) {
                    // Copied before the handler runs, because the handler may change the plan and
                    // so cause a refresh that gives the slot its cell anew.
                    const PlanGridLayout::Cell cell = slot->cell();
                    const bool taken = onDrop_ && onDrop_(payload, cell);
                    setTargetedCell(std::nullopt);
                    return taken;
                });
        }
        grid->addLayout(stack, 1);
    }
    layout->addLayout(grid);

    connect(moon_, &QAbstractButton::clicked, this, &PlanGridView::toggleEvening);
    for (auto signal : {&stores::PlanModeViewModel::dayPlanChanged, &stores::PlanModeViewModel::projectNamesChanged,
             &stores::PlanModeViewModel::folderNamesChanged, &stores::PlanModeViewModel::shownDayChanged})
        connect(&model_, signal, this, &PlanGridView::refresh);
    // The task the panel shows comes into sight and goes back.
    connect(&sources_.selection, &SelectionState::selectedTaskIdChanged, this, [this] {
        const std::optional<QString> selected = sources_.selection.selectedTaskId();
        bool beyond = false;
        if (selected) {
            const DayPlanBuckets& plan = model_.dayPlan();
            for (int type = 0; type < 3 && !beyond; ++type) {
                const std::vector<WendrilTask> open = plan.openRows(DayPageSection(type));
                const size_t cells = size_t(std::max(0, PlanGridLayout::capacity(type, evening_)));
                // Looks only at rows past the section's cells. With six cells and eight open rows,
                // selecting the row at index 6 or 7 calls for a refresh, while index 5 is on show
                // already.
                for (size_t i = cells; i < open.size() && !beyond; ++i)
                    beyond = open[i].id == *selected;
            }
        }
        // The second case is the way back: a task that had been pulled into sight gives its cell
        // up again when the selection moves on.
        if (beyond || keptInSight_)
            refresh();
    });
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    // Comes last because it uses the headers, the moon and all nine slots, and it gives the slots
    // their first cells.
    refresh();
}

// Searches by the cells the slots hold now, which refresh hands out anew for each mode, so the
// answer is null when no slot holds the cell at present.
PlanSlot* PlanGridView::slotFor(const PlanGridLayout::Cell& cell) const
{
    for (PlanSlot* slot : slots_) {
        if (slot->cell() == cell)
            return slot;
    }
    return nullptr;
}

void PlanGridView::setEveningMode(bool evening)
{
    if (evening_ == evening)
        return;
    evening_ = evening;
    // Refreshed before the signal, so that listeners find the slots already in the new mode.
    refresh();
    Q_EMIT eveningModeChanged(evening);
}

void PlanGridView::toggleEvening()
{
    // The day and evening views give way to each other on a short
    // ease-in-out fade; with motion reduced the switch stands at once.
    const QPixmap before = isVisible() ? grab() : QPixmap();
    setEveningMode(!evening_);
    if (!before.isNull())
        eveningFade_ = design::Motion::crossfade(this, rect(), before, context_, eveningSwitch);
    // The mode is read after the switch, so "on" means the evening view was just entered. Calling
    // setEveningMode directly records nothing.
    if (Analytics* analytics = sources_.analytics())
        analytics->track(QStringLiteral("evening_toggled"),
            {{QStringLiteral("direction"), evening_ ? QStringLiteral("on") : QStringLiteral("off")}});
}

void PlanGridView::setTargetedCell(const std::optional<PlanGridLayout::Cell>& cell)
{
    // Setting the same cell again ends here, so the signal goes out only for a real change.
    if (targeted_ == cell)
        return;
    targeted_ = cell;
    for (PlanSlot* slot : slots_)
        slot->setTargeted(cell && slot->cell() == *cell);
    Q_EMIT targetedCellChanged();
}

void PlanGridView::setDragSessionActive(bool active)
{
    dragActive_ = active;
    for (PlanSlot* slot : slots_)
        slot->setDragActive(active);
}

void PlanGridView::easeInNextChange()
{
    // With motion reduced, a window left from an earlier drop is closed too, so that it can't
    // apply to this one.
    if (context_.duration(design::DSAnimation::normalAnimation.milliseconds) <= 0) {
        easeUntil_.reset();
        return;
    }
    easeUntil_ = QDeadlineTimer(easeWindowMs);
}

void PlanGridView::refresh()
{
    // What each slot showed, to tell which ones a drop's change reached.
    std::array<std::optional<QString>, 9> before;
    if (easeUntil_) {
        for (size_t i = 0; i < slots_.size(); ++i)
            before[i] = slots_[i]->taskId();
    }

    const DayPlanBuckets& plan = model_.dayPlan();
    const std::array<std::vector<WendrilTask>, 3> open{
        plan.openRows(DayPageSection::big3), plan.openRows(DayPageSection::other), plan.openRows(DayPageSection::evening)};
    // The cells' tasks: the task open in the panel stays in sight.
    const std::optional<QString> kept = sources_.selection.selectedTaskId();
    std::array<std::vector<WendrilTask>, 3> shown;
    keptInSight_ = false;
    for (int type = 0; type < 3; ++type) {
        // The lower bound matters because a negative capacity cast to size_t would become a huge
        // number of cells.
        const size_t cells = size_t(std::max(0, PlanGridLayout::capacity(type, evening_)));
        shown[size_t(type)] = PlanGridLayout::shownRows(open[size_t(type)], cells, kept);
        // The section overflows and its last shown row is not the one that would normally stand
        // there, so the selected task has taken that place. With six cells, the normal last row is
        // index 5. The test for cells above 0 guards both back() and the index cells - 1.
        if (open[size_t(type)].size() > cells && cells > 0 && shown[size_t(type)].back().id != open[size_t(type)][cells - 1].id)
            keptInSight_ = true;
    }

    big3Header_->setVisible(!evening_);
    otherHeader_->setVisible(!evening_);
    eveningHeader_->setVisible(evening_);
    // In the evening view the moon shrinks to its own width and the single header takes the rest
    // of the row; in the day view its cell is a full third again.
    headerRow_->setStretchFactor(moonCell_, evening_ ? 0 : 1);
    moonCell_->setSizePolicy(evening_ ? QSizePolicy::Fixed : QSizePolicy::Ignored, QSizePolicy::Preferred);
    otherHeader_->setCountLabel(PlanGridLayout::overflowLabel(int(open[1].size()), 1, false));
    eveningHeader_->setCountLabel(PlanGridLayout::overflowLabel(int(open[2].size()), 2, true));
    moon_->setState(evening_, int(open[2].size()));

    for (int column = 0; column < PlanGridLayout::columns; ++column) {
        for (int row = 0; row < PlanGridLayout::rows; ++row) {
            const PlanGridLayout::Cell cell = PlanGridLayout::cell(column, row, evening_);
            PlanSlot* slot = slotAt(column, row);
            // The section number indexes the array of three, so a cell outside 0 to 2 gets no rows
            // and falls through to the empty slot.
            const bool known = cell.pinnedType >= 0 && cell.pinnedType <= 2;
            const std::vector<WendrilTask>* rows = known ? &shown[size_t(cell.pinnedType)] : nullptr;
            // Positions past the section's rows stay empty: with two rows shown, positions 0 and 1
            // are filled and position 2 is not.
            if (rows && cell.position < int(rows->size())) {
                const WendrilTask& task = rows->at(size_t(cell.position));
                slot->showTask(cell, task, lookup(model_.projectNames(), task.id),
                    lookup(model_.folderNames(), task.id), model_.shownDay());
            } else {
                slot->showEmpty(cell);
            }
            // The target is a cell and not a slot, so the highlight is worked out again after the
            // slots have received their cells.
            slot->setTargeted(targeted_ && *targeted_ == cell);
        }
    }

    if (!easeUntil_)
        return;
    // The window is closed without easing when the change came too late, so a later, unrelated
    // change of plan appears at once.
    if (easeUntil_->hasExpired()) {
        easeUntil_.reset();
        return;
    }
    // A drop's change: the slots whose task came or went ease in, ease-out
    // over 0.15 s; with motion reduced the change stands at once.
    const int duration = context_.duration(design::DSAnimation::normalAnimation.milliseconds);
    bool changed = false;
    for (size_t i = 0; i < slots_.size(); ++i) {
        // Only the task's id counts, so an edited title or a new project name doesn't make the
        // slot fade.
        if (slots_[i]->taskId() == before[i])
            continue;
        changed = true;
        slots_[i]->easeIn(duration);
    }
    // A refresh that moved no task, such as one for names, leaves the window open. If it comes 200
    // ms after the drop and the plan's change at 900 ms, that change still eases in and then
    // closes the window.
    if (changed)
        easeUntil_.reset();
}

void PlanGridView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), context_.color(context_.palette().bgSecondary));
}

}  // namespace wendril::planmode
