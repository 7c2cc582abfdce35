/*
 * Lays out a day's plan as up to three sections and turns drags over them into drops on the plan.
 * The owning view builds its frames once, and each new set of inputs refills them, reusing a row
 * when its task is still there. Lists, empty zones and Big 3 slots report where a drag points; the
 * owner keeps that one position and pushes the line, tint and outlines back out to them. A drop
 * goes through the owner or a slot's callback to the shared drops object, wrapped in the host's
 * motion hook if there is one. Nothing here edits the plan directly: changes come back as new
 * inputs.
 */
#include "daypage/DayPlanSectionsView.h"

#include "api/EndpointModels.h"
#include "daypage/FirstPageLine.h"
#include "design/AccessibilityActions.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/DragPayloads.h"
#include "design/Motion.h"
#include "design/SectionHeaderView.h"
#include "design/Symbols.h"
#include "menus/TaskContextMenu.h"
#include "models/WendrilTask.h"
#include "planning/DayPlanBuckets.h"
#include "rows/TodayTaskRow.h"
#include "state/Drops.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace wendril::daypage {

using namespace design;

namespace {

// Theme and scheme changes redraw the view.
void redrawOnAppearance(DesignContext& context, QWidget* view)
{
    // The view is the connection's context object, so the connection ends when the view is
    // destroyed. The overload pick selects the update without arguments, which repaints the whole
    // widget.
    QObject::connect(&context, &DesignContext::appearanceChanged, view, qOverload<>(&QWidget::update));
}

}  // namespace

namespace {

// Hands over the whole text as a single list entry, without splitting it; null data or data
// without text gives an empty list.
QStringList payloadOf(const QMimeData* data)
{
    return data && data->hasText() ? QStringList{data->text()} : QStringList{};
}

}  // namespace

// --- rules ------------------------------------------------------------------------

std::optional<int> PlanDrops::insertionIndex(int y, const std::vector<RowSpan>& rows)
{
    // Maps a pointer height to a position between rows, from 0 (before the first) to the row count
    // (after the last). The spans must run top to bottom in the same coordinates as y. Without
    // rows there is no position, as an empty section takes drops through its zone instead.
    if (rows.empty())
        return std::nullopt;
    for (size_t i = 0; i < rows.size(); ++i) {
        const RowSpan& row = rows[i];
        // Spans are half open: where one row ends at 120 and the next starts there, y 120 belongs
        // to the next row.
        if (y < row.top || y >= row.bottom)
            continue;
        const bool inTop = y < row.top + stripHeight;
        const bool inBottom = y >= row.bottom - stripHeight;
        // On a row too short for two separate strips both can match, so the nearer edge wins. For
        // a row from 100 to 120 in which both match, y 108 is 8 from the top and 12 from the
        // bottom and gives the place before; y 110 is a tie and gives the place after.
        if (inTop && inBottom)
            return int(i) + (y - row.top < row.bottom - y ? 0 : 1);
        if (inTop)
            return int(i);
        if (inBottom)
            return int(i) + 1;
        // Between the two strips the pointer is on the row's body, which is no insertion position.
        return std::nullopt;
    }
    // The tail below the last row gives the same position as that row's bottom strip, so the end
    // of a list is easier to hit.
    const int end = rows.back().bottom;
    if (y >= end && y < end + tailHeight)
        return int(rows.size());
    return std::nullopt;
}

// Moves the mark, not the drop: a hover over a Big 3 that can't take the dragged tasks shows its
// line at the top of Other. Hovers over other sections pass through unchanged.
InsertionPoint PlanDrops::landing(const InsertionPoint& hovered, const DayPlanBuckets& plan, const QStringList& dragged)
{
    if (hovered.section != int(DayPageSection::big3))
        return hovered;
    // Counts the open Big 3 tasks that would stay put. A dragged Big 3 task frees its own place,
    // so with every place taken, dragging one of them along with one outsider leaves one fewer
    // held and the line stays in Big 3.
    int held = 0;
    bool newcomer = false;
    for (const WendrilTask& task : plan.openBig3)
        held += dragged.contains(task.id) ? 0 : 1;
    for (const QString& id : dragged)
        newcomer = newcomer || std::none_of(plan.openBig3.cbegin(), plan.openBig3.cend(),
                                   [&id](const WendrilTask& task) { return task.id == id; });
    // Both conditions are needed: without the newcomer test, a drag made up only of Big 3 tasks
    // could be sent to Other when it merely reorders them.
    if (newcomer && held >= DayPlanBuckets::big3Capacity)
        return InsertionPoint{int(DayPageSection::other), 0};
    return hovered;
}

std::optional<QString> PlanDrops::big3CountLabel(const DayPlanBuckets& plan)
{
    return plan.big3Progress();
}

// Counts only open rows and stays silent up to 6; with 7 open the label reads "7 · aim for 6".
std::optional<QString> PlanDrops::otherCountLabel(const DayPlanBuckets& plan)
{
    const size_t open = plan.openRows(DayPageSection::other).size();
    if (open < 7)
        return std::nullopt;
    return QStringLiteral("%1 · aim for 6").arg(open);
}

// --- Big3DropSlot -----------------------------------------------------------------

const QString& Big3DropSlot::accessibilityLabel()
{
    // Held in a static because the function returns a reference, which must outlive the call.
    static const QString label = EmptySlotView::labelForSection(0);
    return label;
}

Big3DropSlot::Big3DropSlot(DesignContext& context, std::function<bool(const QStringList&)> onDrop,
    std::function<void(bool)> onTargeted, QWidget* parent)
    : EmptySlotView(context, accessibilityLabel(), parent)
    , onDrop_(std::move(onDrop))
    , onTargeted_(std::move(onTargeted))
{
    setAcceptDrops(true);
}

// Keeps the slot's own highlight and the owner's record of the targeted slot in step; enter and
// leave both go through here.
void Big3DropSlot::target(bool targeted)
{
    setDropTarget(targeted);
    if (onTargeted_)
        onTargeted_(targeted);
}

void Big3DropSlot::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasText())
        return event->ignore();
    event->acceptProposedAction();
    target(true);
}

void Big3DropSlot::dragLeaveEvent(QDragLeaveEvent*)
{
    target(false);
}

void Big3DropSlot::dropEvent(QDropEvent* event)
{
    // Clears only the highlight and doesn't report through onTargeted_. The drop callback set up
    // in addBig3Slots resets the owner's targeted slot itself.
    setDropTarget(false);
    const bool taken = onDrop_ && onDrop_(payloadOf(event->mimeData()));
    // Acceptance follows the callback's answer, so a refused drop, or a slot without a callback,
    // is reported as ignored.
    if (taken)
        event->acceptProposedAction();
    else
        event->ignore();
}

// --- EveningSectionDivider --------------------------------------------------------

EveningSectionDivider::EveningSectionDivider(DesignContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    setObjectName(QStringLiteral("eveningDivider"));
    setFixedHeight(26);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Decoration: out of the accessibility tree.
    setHiddenFromAccessibility(this, true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    redrawOnAppearance(context, this);
}

QSize EveningSectionDivider::sizeHint() const
{
    return {200, 26};
}

void EveningSectionDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // For a width of 200 the inner area runs from 12 to 188 with its middle at 100 and y 13. The
    // 10 pixel moon and 8 pixels of air on both sides leave rules from 12 to 87 and from 113 to
    // 188.
    const QRectF inner = QRectF(rect()).adjusted(12, 8, -12, -8);
    const double mid = inner.center().y();
    const double glyph = 10;
    const QColor rule = context_.color(context_.palette().borderSubtle);
    const double left = inner.center().x() - glyph / 2 - 8;
    const double right = inner.center().x() + glyph / 2 + 8;
    painter.fillRect(QRectF(inner.left(), mid - 0.5, left - inner.left(), 1), rule);
    painter.fillRect(QRectF(right, mid - 0.5, inner.right() - right, 1), rule);
    Symbols::paint(painter, QRectF(inner.center().x() - glyph / 2, mid - glyph / 2, glyph, glyph),
        QStringLiteral("moon.fill"), context_.color(context_.palette().textTertiary), int(glyph));
}

// --- a section's task list ---------------------------------------------------------

// The rows of one section with the drop strips over them. The strips are
// not widgets: the list finds the hovered position from the pointer, so
// clicks and drags still reach the rows.
class PlanSectionList : public QWidget {
public:
    PlanSectionList(DayPlanSectionsView& owner, int section, QWidget* parent)
        : QWidget(parent)
        , owner_(owner)
        , section_(section)
    {
        setObjectName(QStringLiteral("sectionList%1").arg(section));
        setAcceptDrops(true);
        column_ = new QVBoxLayout(this);
        // The bottom margin keeps room for the tail strip inside this widget. Without it, the
        // pointer would leave the list right below the last row and the tail position could not be
        // reached.
        column_->setContentsMargins(0, 0, 0, PlanDrops::tailHeight);
        column_->setSpacing(0);
        // A child outside the layout: it lies over the rows and gets its geometry from
        // refreshLine.
        line_ = new Line(*this, owner.context_);
    }

    // The section's rows, in order. A row already here stays where it
    // is drawn (no hide and show, so the pointer's hover stays with it);
    // one from another section moves in.
    void setRows(const QList<rows::TodayTaskRow*>& rows)
    {
        // Takes the old rows out of the layout without deleting them, so that adding them again
        // sets the new order. Rows left out stay children of this widget until the caller deletes
        // them.
        for (rows::TodayTaskRow* row : std::as_const(rows_))
            column_->removeWidget(row);
        rows_ = rows;
        for (rows::TodayTaskRow* row : rows) {
            if (row->parentWidget() != this)
                row->setParent(this);
            column_->addWidget(row);
            row->show();
            // A screen reader reads the rows in their parent's child order:
            // a kept row moves to its new place there too.
            row->raise();
        }
        // Each row was just raised above its siblings, so the line has to go back on top.
        line_->raise();
    }
    const QList<rows::TodayTaskRow*>& rows() const { return rows_; }
    int section() const { return section_; }

    // Reads the rows' current geometry, so the positions follow the layout. QRect's bottom is the
    // last pixel inside, hence the added 1: a row at 40 with height 36 has bottom 75 and spans 40
    // to 76.
    std::vector<PlanDrops::RowSpan> spans() const
    {
        std::vector<PlanDrops::RowSpan> spans;
        for (const rows::TodayTaskRow* row : rows_)
            spans.push_back({row->geometry().top(), row->geometry().bottom() + 1});
        return spans;
    }

    // The y of the line for a position: a row's top, or the last row's bottom.
    int lineY(int index) const
    {
        if (rows_.isEmpty())
            return 0;
        // An index at or past the row count falls to the last row's bottom, which covers both the
        // append position and a point left over from a longer list.
        if (index < rows_.size())
            return rows_[index]->geometry().top();
        return rows_.back()->geometry().bottom() + 1;
    }

    // Shows the owner's point if it is in this section and fades the line out otherwise. It also
    // runs on resize, since the overlay must cover the list again and the row edges may have
    // moved.
    void refreshLine()
    {
        const std::optional<InsertionPoint>& point = owner_.dragInsertionPoint();
        line_->setGeometry(rect());
        line_->show(point && point->section == section_ ? std::optional(lineY(point->index)) : std::nullopt);
        line_->raise();
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (!event->mimeData()->hasText())
            return event->ignore();
        event->acceptProposedAction();
        hover(event);
    }
    void dragMoveEvent(QDragMoveEvent* event) override { hover(event); }
    void resizeEvent(QResizeEvent*) override { refreshLine(); }
    void dragLeaveEvent(QDragLeaveEvent*) override
    {
        // Withdraws only the point this list posted itself; the owner ignores the call if a newer
        // point has replaced it.
        if (mine_)
            owner_.leaveInsertionPoint(*mine_);
        mine_.reset();
    }
    void dropEvent(QDropEvent* event) override
    {
        // The position is worked out again from the drop's own coordinates. What goes to the owner
        // is this section and index, not the landing point used for the line.
        const std::optional<int> index = PlanDrops::insertionIndex(event->position().toPoint().y(), spans());
        mine_.reset();
        if (!index) {
            owner_.setInsertionPoint(std::nullopt);
            return event->ignore();
        }
        if (owner_.handleDrop(payloadOf(event->mimeData()), section_, *index))
            event->acceptProposedAction();
        else
            event->ignore();
    }

private:
    // The insertion line: it comes and goes with a fade, growing from 0.95
    // of its size about its centre, and leaves where it stood.
    class Line : public QWidget {
    public:
        Line(PlanSectionList& list, DesignContext& context)
            : QWidget(&list)
            , context_(context)
            , appear_(new Motion::Glide(this, context, 0, DSAnimation::normalAnimation, [this](double) { update(); }))
        {
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }

        // Without a y the last height is kept, so the line fades out where it stood instead of
        // jumping.
        void show(std::optional<int> y)
        {
            if (y)
                drawnAt_ = *y;
            shown_ = y;
            appear_->to(y ? 1 : 0);
            update();
        }
        const std::optional<int>& shown() const { return shown_; }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            const double amount = appear_->value();
            if (amount <= 0)
                return;
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setOpacity(amount);
            // Keeps the 6 pixel dot whole at the list's edges: a line for position 0 at y 0 is
            // drawn at y 3.
            const double y = std::clamp(double(drawnAt_), 3.0, height() - 3.0);
            const double scale = 0.95 + 0.05 * amount;
            // Moving the origin to the line's centre before scaling and back afterwards makes it
            // grow from its middle; at an amount of 0.5 the scale is 0.975.
            painter.translate(width() / 2.0, y);
            painter.scale(scale, scale);
            painter.translate(-width() / 2.0, -y);
            const QColor accent = context_.color(context_.palette().accentPrimary);
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent);
            painter.drawEllipse(QRectF(8, y - 3, 6, 6));
            painter.fillRect(QRectF(14, y - 1, width() - 8 - 14, 2), accent);
        }

    private:
        DesignContext& context_;
        Motion::Glide* appear_;
        std::optional<int> shown_;
        int drawnAt_ = 0;
    };

    void hover(QDragMoveEvent* event)
    {
        // Shared by enter and move. Off any position it withdraws this list's point and ignores
        // the event; otherwise it accepts and posts where the line should appear, which can be in
        // another section's list or zone.
        const std::optional<int> index = PlanDrops::insertionIndex(event->position().toPoint().y(), spans());
        if (!index) {
            if (mine_)
                owner_.leaveInsertionPoint(*mine_);
            mine_.reset();
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        const InsertionPoint point = PlanDrops::landing(
            InsertionPoint{section_, *index}, owner_.inputs().plan, design::DragPayloads::taskIds(event->mimeData()));
        // Moves within the same strip give the same point, so the owner is told only when it
        // changes.
        if (mine_ != point) {
            mine_ = point;
            owner_.setInsertionPoint(point);
        }
    }

    DayPlanSectionsView& owner_;
    int section_;
    QVBoxLayout* column_;
    QList<rows::TodayTaskRow*> rows_;
    Line* line_;
    // The point this list last posted, after landing; empty when it has none. It may name section
    // 1 while the list itself is section 0.
    std::optional<InsertionPoint> mine_;
};

// The drop area of a section without rows.
class SectionDropZone : public EmptySlotView {
public:
    SectionDropZone(DayPlanSectionsView& owner, int section, QWidget* parent)
        : EmptySlotView(owner.context_, EmptySlotView::labelForSection(section), parent)
        , owner_(owner)
        , section_(section)
    {
        // Softer than an empty slot's while the drag is elsewhere.
        setRestingOutlineOpacity(0.3);
        setObjectName(QStringLiteral("dropZone%1").arg(section));
        setFixedHeight(PlanDrops::zoneHeight);
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (!event->mimeData()->hasText())
            return event->ignore();
        event->acceptProposedAction();
        // An empty section has a single position, so the index is 0 wherever the pointer is.
        owner_.setInsertionPoint(InsertionPoint{section_, 0});
    }
    void dragLeaveEvent(QDragLeaveEvent*) override
    {
        // The owner may already hold another section's point by the time this leave arrives, so
        // only a point in this section is cleared.
        if (owner_.insertion_ && owner_.insertion_->section == section_)
            owner_.setInsertionPoint(std::nullopt);
    }
    void dropEvent(QDropEvent* event) override
    {
        if (owner_.handleDrop(payloadOf(event->mimeData()), section_, 0))
            event->acceptProposedAction();
        else
            event->ignore();
    }

private:
    DayPlanSectionsView& owner_;
    int section_;
};

// A section's frame: tinted while a drag aims at it with no rows yet.
class SectionFrame : public QWidget {
public:
    SectionFrame(DesignContext& context, QWidget* parent)
        : QWidget(parent)
        , context_(context)
    {
    }
    // Set by refreshDragMarks, which must also call update, as changing the flag alone repaints
    // nothing.
    bool tinted = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!tinted)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = context_.color(context_.palette().accentPrimary);
        fill.setAlphaF(0.1);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(path, fill);
    }

private:
    DesignContext& context_;
};

// --- DayPlanSectionsView ------------------------------------------------------------

DayPlanSectionsView::DayPlanSectionsView(Sources sources, DesignContext& context, Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , sources_(std::move(sources))
    , context_(context)
    , inputs_(std::move(inputs))
{
    setObjectName(QStringLiteral("DayPlanSectionsView"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(16);
    // Big 3 sits in a group of its own so that setAboveBig3 can put content over it later. Without
    // the group, big3Group_ and section 0's frame stay unset, and the code below tests for that.
    if (inputs_.showsBig3) {
        auto* group = new QWidget(this);
        group->setObjectName(QStringLiteral("big3Group"));
        big3Group_ = new QVBoxLayout(group);
        big3Group_->setContentsMargins(0, 0, 0, 0);
        big3Group_->setSpacing(0);
        big3Group_->addWidget(section(0));
        column_->addWidget(group);
    }
    column_->addWidget(section(1));
    column_->addWidget(section(2));
    // Comes last because it fills the frames, headers and lists that the section calls have just
    // created.
    fill();
}

void DayPlanSectionsView::setInputs(Inputs inputs)
{
    // The Big 3 frame is built or left out once, in the constructor, so later inputs can't switch
    // it.
    inputs.showsBig3 = inputs_.showsBig3;
    // Rows placed on another day are no rows of this one.
    if (inputs.day != inputs_.day) {
        for (PlanSectionList* list : std::as_const(lists_)) {
            // A row gets its day when it is made and fill reuses rows by task id, so a kept row
            // would carry the old day. The copy is needed because setRows empties the list's own
            // record before the rows are deleted.
            const QList<rows::TodayTaskRow*> gone = list->rows();
            list->setRows({});
            qDeleteAll(gone);
        }
    }
    inputs_ = std::move(inputs);
    fill();
}

rows::TodayTaskRow* DayPlanSectionsView::makeRow(const WendrilTask& task, QWidget* parent)
{
    // A task missing from the map gives no value, which stays distinct from a name that is present
    // but empty.
    const auto lookup = [&task](const QHash<QString, QString>& names) {
        return names.contains(task.id) ? std::optional(names.value(task.id)) : std::nullopt;
    };
    const rows::RowContext rowContext{
        context_, sources_.clock, sources_.calendar, &sources_.followUps, &sources_.actions, &sources_.drops};
    auto* row = new rows::TodayTaskRow(rowContext, sources_.selection, sources_.tasks, task,
        lookup(inputs_.projectNames), lookup(inputs_.folderNames), inputs_.day,
        inputs_.focusGoalTitle ? inputs_.focusGoalTitle(task) : std::nullopt,
        menus::MultiSelectContextMenu::provider(sources_.menus, context_), parent);
    row->setProperty(ScrollsSelectionIntoView::taskIdProperty, task.id);
    return row;
}

// Rebuilds the sections from the inputs: collect the drawn rows by task id, hand them out again
// across all sections, create the missing ones and delete what is left. A task moved from Other to
// Evening therefore keeps its row widget.
void DayPlanSectionsView::fill()
{
    // The rows drawn now, by task: the plan's rows take them up.
    QHash<QString, rows::TodayTaskRow*> shown;
    for (const Section& part : sections_)
        if (part.list)
            for (rows::TodayTaskRow* row : part.list->rows())
                shown.insert(row->task().id, row);
    // These maps hold only the lists and zones showing now, and are refilled below; the widgets
    // themselves belong to the sections. The slots are different: they are deleted and made anew
    // on every fill.
    lists_.clear();
    zones_.clear();
    qDeleteAll(slots_);
    slots_.clear();
    const std::vector<WendrilTask>* plans[] = {&inputs_.plan.big3, &inputs_.plan.other, &inputs_.plan.evening};
    for (int number = 0; number < 3; ++number) {
        Section& part = sections_[number];
        if (!part.frame)
            continue;
        part.header->setCountLabel(number == 0 ? PlanDrops::big3CountLabel(inputs_.plan)
                : number == 1                  ? PlanDrops::otherCountLabel(inputs_.plan)
                                               : std::nullopt);
        QList<rows::TodayTaskRow*> rows;
        for (const WendrilTask& task : *plans[number]) {
            // Taking the row out of the hash means it can be placed only once; whatever remains in
            // the hash at the end has no task in the plan.
            rows::TodayTaskRow* row = shown.take(task.id);
            if (row) {
                const auto lookup = [&task](const QHash<QString, QString>& names) {
                    return names.contains(task.id) ? std::optional(names.value(task.id)) : std::nullopt;
                };
                row->setTask(task);
                row->setNames(lookup(inputs_.projectNames), lookup(inputs_.folderNames));
                row->setFocusGoalTitle(inputs_.focusGoalTitle ? inputs_.focusGoalTitle(task) : std::nullopt);
            } else {
                row = makeRow(task, part.list);
            }
            // A Big 3 row joins the host's motion (the settle glide).
            row->setProperty("sharedFrame", number == 0 && inputs_.rowNamespace
                    ? QVariant(*inputs_.rowNamespace + QLatin1Char('/') + FirstPageLine::frameIdPrefix + task.id)
                    : QVariant());
            rows.append(row);
        }
        // A row claimed from a later section is moved here first; that section drops its old
        // pointer when its own setRows runs.
        part.list->setRows(rows);
        part.list->setVisible(!rows.isEmpty());
        if (!rows.isEmpty())
            lists_.insert(number, part.list);
        if (part.zone) {
            part.zone->setVisible(rows.isEmpty());
            if (rows.isEmpty())
                zones_.insert(number, part.zone);
        }
        if (number == 0)
            addBig3Slots(int(rows.size()));
    }
    // The rows of tasks that left the page.
    qDeleteAll(shown);
    // The zones, lists and slots may have changed during a drag, so the current marks are applied
    // to the new set.
    refreshDragMarks();
}

// Builds one frame with header, list and, for sections other than Big 3, an empty zone. List and
// zone start hidden, and fill decides which one shows.
QWidget* DayPlanSectionsView::section(int number)
{
    auto* frame = new SectionFrame(context_, this);
    frame->setObjectName(QStringLiteral("section%1").arg(number));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    SectionHeaderView::Options options;
    QString title;
    switch (number) {
    case 0:
        title = QStringLiteral("DAILY BIG 3");
        options.countLabel = PlanDrops::big3CountLabel(inputs_.plan);
        break;
    case 1:
        title = QStringLiteral("OTHER");
        options.countLabel = PlanDrops::otherCountLabel(inputs_.plan);
        break;
    default:
        title = QStringLiteral("EVENING");
        options.leadingSymbol = QStringLiteral("moon");
        break;
    }
    Section& part = sections_[number];
    part.frame = frame;
    part.header = new SectionHeaderView(context_, title, options, frame);
    column->addWidget(part.header);
    // The list shows while the section has rows, the zone while it has none.
    part.list = new PlanSectionList(*this, number, frame);
    part.list->hide();
    column->addWidget(part.list);
    // Big 3 gets no zone, since its free places are shown as separate slots.
    if (number != 0) {
        part.zone = new SectionDropZone(*this, number, frame);
        part.zone->hide();
        column->addWidget(part.zone);
    }
    return frame;
}

// Adds one slot per free place below the rows and numbers them on from the rows: with 2 rows and 1
// placeholder, the slot is number 2.
void DayPlanSectionsView::addBig3Slots(int rowsNow)
{
    QWidget* frame = sections_[0].frame;
    for (int i = 0; i < inputs_.plan.big3PlaceholderCount(); ++i) {
        const int slot = rowsNow + i;
        auto* drop = new Big3DropSlot(
            context_, [this](const QStringList& payload) {
                // The slot sends no untarget report on a drop, so the record is cleared here,
                // before the write, and the drag marks go with it.
                targetedSlot_.reset();
                refreshDragMarks();
                return withDropMotion(
                    [&] { return sources_.drops.dropTasks(payload, DayPageSection::big3, inputs_.day); });
            },
            [this, slot](bool targeted) {
                // If the drag enters slot 2 before slot 1 reports its leave, the record already
                // says 2 and the late report from slot 1 changes nothing.
                if (targeted)
                    targetedSlot_ = slot;
                else if (targetedSlot_ == slot)
                    targetedSlot_.reset();
                refreshDragMarks();
            },
            frame);
        drop->setObjectName(QStringLiteral("big3Slot%1").arg(slot));
        slots_.append(drop);
        frame->layout()->addWidget(drop);
        drop->show();
    }
}

// Takes ownership and deletes the previous content first, so pass a new widget or null, not the
// one already held. Without a Big 3 group the content is kept but hidden.
void DayPlanSectionsView::setAboveBig3(QWidget* content)
{
    delete above_;
    above_ = content;
    if (content && big3Group_) {
        content->setParent(big3Group_->parentWidget());
        big3Group_->insertWidget(0, content);
    } else if (content) {
        content->hide();
    }
}

// Owns its content in the same way. Adding to the end of the column puts it below Evening, because
// the constructor has already added the sections.
void DayPlanSectionsView::setAfterEvening(QWidget* content)
{
    delete after_;
    after_ = content;
    if (content) {
        content->setParent(this);
        column_->addWidget(content);
    }
}

void DayPlanSectionsView::setPageDropTargeted(bool targeted)
{
    pageTargeted_ = targeted;
    refreshDragMarks();
}

bool DayPlanSectionsView::isDragSessionActive() const
{
    // A drag counts as active while it is over the page, a list or zone position, or a Big 3 slot;
    // these are tracked separately, so one ending doesn't hide the others.
    return pageTargeted_ || insertion_ || targetedSlot_;
}

QList<rows::TodayTaskRow*> DayPlanSectionsView::rowsOf(int section) const
{
    // Only sections with rows are in the map, so an empty or unknown section gives null here and
    // an empty list to the caller.
    PlanSectionList* list = lists_.value(section);
    return list ? list->rows() : QList<rows::TodayTaskRow*>{};
}

QWidget* DayPlanSectionsView::listOf(int section) const
{
    return lists_.value(section);
}

EmptySlotView* DayPlanSectionsView::dropZoneOf(int section) const
{
    return zones_.value(section);
}

// Lists and zones both end up here. The number is checked before it is cast to a section, and the
// insertion point is cleared whether the drop is taken or not, so no line or tint outlasts it.
bool DayPlanSectionsView::handleDrop(const QStringList& payload, int section, std::optional<int> index)
{
    if (section < 0 || section > 2) {
        setInsertionPoint(std::nullopt);
        return false;
    }
    const bool taken = withDropMotion(
        [&] { return sources_.drops.dropTasks(payload, DayPageSection(section), inputs_.day, index); });
    setInsertionPoint(std::nullopt);
    return taken;
}

bool DayPlanSectionsView::withDropMotion(const std::function<bool()>& drop) const
{
    // The host's hook receives the write and has to run it, as its result is returned as the
    // drop's; without a hook the write runs directly.
    return inputs_.withDropMotion ? inputs_.withDropMotion(drop) : drop();
}

void DayPlanSectionsView::setInsertionPoint(std::optional<InsertionPoint> point)
{
    // An unchanged point skips the refresh of the slots, zones and lists.
    if (insertion_ == point)
        return;
    insertion_ = point;
    refreshDragMarks();
}

void DayPlanSectionsView::leaveInsertionPoint(const InsertionPoint& point)
{
    // A leave that comes after the neighbour's enter keeps the newer point.
    if (insertion_ == point)
        setInsertionPoint(std::nullopt);
}

// Pushes the shared drag state to what is visible. Slots and zones learn whether a drag is active,
// a zone and its frame light up only for a point in their section, and each list decides for
// itself whether to draw the line.
void DayPlanSectionsView::refreshDragMarks()
{
    const bool active = isDragSessionActive();
    for (Big3DropSlot* slot : std::as_const(slots_))
        slot->setDragActive(active);
    for (auto it = zones_.cbegin(); it != zones_.cend(); ++it) {
        const bool targeted = insertion_ && insertion_->section == it.key();
        it.value()->setDropTarget(targeted);
        it.value()->setDragActive(active);
        if (auto* frame = dynamic_cast<SectionFrame*>(it.value()->parentWidget())) {
            frame->tinted = targeted;
            frame->update();
        }
    }
    for (PlanSectionList* list : std::as_const(lists_))
        list->refreshLine();
}

}  // namespace wendril::daypage
