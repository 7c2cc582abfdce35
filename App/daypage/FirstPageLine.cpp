/*
 * Shows a day's first tasks as numbered lines that paint their own number, title, chips and rule,
 * with one shared text field that moves to the first empty line. New rows reach each line as a
 * task and a tag, and the field is placed again after them. Clicks, drags, drops and typed titles
 * go out to the selection, drop and task objects rather than changing the rows here. The container
 * also keeps which line a drag is over, so that one line at a time is lit.
 */
#include "daypage/FirstPageLine.h"

#include "database/FollowUpQueries.h"
#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/DragPayloads.h"
#include "design/Motion.h"
#include "design/RoleColours.h"
#include "menus/TaskContextMenu.h"
#include "models/FollowUp.h"
#include "models/Goal.h"
#include "models/TaskMarkers.h"
#include "models/WendrilTask.h"
#include "planning/DayPlanBuckets.h"
#include "planning/TodayHeaderRows.h"
#include "rows/RowMarks.h"
#include "state/Drops.h"
#include "state/SelectionState.h"
#include "state/TaskActions.h"
#include "stores/FollowUpStore.h"
#include "stores/TaskStore.h"
#include "suggestions/SuggestionTagView.h"
#include "viewlogic/MarkerFilter.h"
#include "viewlogic/WaitingList.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace wendril::daypage {

using namespace design;

namespace {

constexpr int padding = 12;
constexpr int numeralBox = 26;
// The line's items stand 12 apart; before the tag and the remove button a
// flexible space of at least 8 more.
constexpr int spacing = 12;
constexpr int trailingRoom = spacing + 8 + spacing;

QEasingCurve easeOut()
{
    return QEasingCurve(QEasingCurve::OutQuad);
}

// Multiplies the colour's own alpha instead of replacing it: a colour at 0.5 asked for 0.10 ends
// at 0.05.
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

}  // namespace

// --- FirstPageLine ----------------------------------------------------------------

FirstPageLine::FirstPageLine(
    Sources sources, DesignContext& context, int number, std::optional<QString> motion, QWidget* parent)
    : QWidget(parent)
    , sources_(std::move(sources))
    , context_(context)
    , number_(number)
    , motion_(std::move(motion))
{
    setObjectName(QStringLiteral("FirstPageLine%1").arg(number));
    setFixedHeight(lineHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAcceptDrops(true);
    // Moves arrive with no button held too, so the drag code checks the buttons itself.
    setMouseTracking(true);

    remove_ = new SymbolButton(QStringLiteral("xmark"), 10, context.roleColor(&ThemePalette::textTertiary), this);
    remove_->setObjectName(QStringLiteral("takeItOff"));
    remove_->setFixedSize(18, 18);
    remove_->setToolTip(QStringLiteral("Take it off"));
    remove_->setFocusPolicy(Qt::NoFocus);
    // The line offers the same action to assistive technology.
    design::setHiddenFromAccessibility(remove_, true);
    removeShade_ = new QGraphicsOpacityEffect(remove_);
    remove_->setGraphicsEffect(removeShade_);
    connect(remove_, &QAbstractButton::clicked, this, [this] {
        if (task_)
            sources_.tasks.unplace(task_->id);
    });
    // Needs both the button and its opacity effect, so it comes after they are made.
    setHovered(false);

    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    connect(&sources_.selection, &SelectionState::selectedTaskIdsChanged, this, qOverload<>(&QWidget::update));
    connect(&sources_.selection, &SelectionState::selectedTaskIdChanged, this, qOverload<>(&QWidget::update));
    connect(
        &sources_.followUps, &stores::FollowUpStore::openByTaskIdChanged, this, &FirstPageLine::refreshAccessibility);
    refreshAccessibility();
}

// Takes over the line's task, or empties the line on nullopt. The landing animation runs only when
// an empty line gets a task after the first fill; swapping one task for another just repaints.
void FirstPageLine::setTask(const std::optional<WendrilTask>& task, bool initial)
{
    // Must be read before task_ is overwritten on the next line.
    const bool arrives = !task_ && task;
    task_ = task;
    // The name joins the motion name, a slash, the prefix and the task id, so it follows the task
    // when it moves to another line. An invalid QVariant removes the property again.
    if (task_ && motion_)
        setProperty("sharedFrame", *motion_ + QLatin1Char('/') + frameIdPrefix + task_->id);
    else
        setProperty("sharedFrame", QVariant());
    if (!task_)
        setHovered(false);
    setCursor(task_ ? Qt::ArrowCursor : Qt::IBeamCursor);
    remove_->setVisible(bool(task_));
    if (tagView_)
        tagView_->setVisible(bool(task_));
    refreshAccessibility();
    layoutChildren();
    update();
    if (arrives && !initial)
        land();
}

void FirstPageLine::setTag(const std::optional<TodayHeader::Tag>& tag)
{
    // The second test compares the view with the tag, so a matching value is skipped only when the
    // view's presence matches as well.
    if (tag_ == tag && bool(tagView_) == bool(tag))
        return;
    tag_ = tag;
    delete tagView_;
    tagView_ = nullptr;
    if (tag_) {
        tagView_ = new suggestions::SuggestionTagView(context_, *tag_, this);
        tagView_->setObjectName(QStringLiteral("lineTag"));
        // Clicks on the tag are the line's.
        tagView_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The line's name reads what the tag says.
        design::setHiddenFromAccessibility(tagView_, true);
        // A tag may be set while the line is empty; it then stays hidden until setTask shows it.
        tagView_->setVisible(bool(task_));
    }
    layoutChildren();
    update();
}

void FirstPageLine::setTargeted(bool targeted)
{
    if (targeted_ == targeted)
        return;
    targeted_ = targeted;
    update();
}

void FirstPageLine::setEditing(bool editing)
{
    if (editing_ == editing)
        return;
    editing_ = editing;
    update();
}

// Null only makes the line forget the field. It neither hides nor reparents it; that is left to
// FirstPageLines::placeField.
void FirstPageLine::setField(QWidget* field)
{
    field_ = field;
    if (field_) {
        field_->setParent(this);
        // Qt hides a widget when its parent changes, so it has to be shown again.
        field_->show();
    }
    layoutChildren();
}

bool FirstPageLine::isSelected() const
{
    return task_
        && (sources_.selection.selectedTaskIds().contains(task_->id)
            || sources_.selection.selectedTaskId() == task_->id);
}

bool FirstPageLine::isDone() const
{
    return task_ && (task_->completed || task_->canceled);
}

QString FirstPageLine::shownTitle() const
{
    if (!task_)
        return {};
    const QString display = TaskMarkers::displayTitle(task_->title, TaskMarkers::parse(task_->title));
    // A title made of markers alone would leave nothing to show, so it appears as it was typed.
    return display.isEmpty() ? task_->title : display;
}

// Computed from the title and the follow-up store on each call, so painting and the accessible
// text draw on the same rules.
std::vector<MarkerChip> FirstPageLine::markerChips() const
{
    if (!task_)
        return {};
    const auto& open = sources_.followUps.openByTaskId();
    const auto follow = open.find(task_->id);
    const std::optional<QString> waitingOn
        = follow == open.end() ? std::nullopt : std::optional<QString>(follow->second.personName);
    const bool due = sources_.followUps.dueEntry(task_->id).has_value();
    return MarkerChip::chips(TaskMarkers::parse(task_->title), waitingOn, due);
}

// Builds the spoken name in a fixed order: line label, title, chips, then the done state. A
// finished task titled Report with an action chip named call ends in ": Report, #call, done".
QString FirstPageLine::accessibilityText() const
{
    const QString label = TodayHeader::lineLabel(number_);
    if (!task_)
        return label + QStringLiteral(", empty");
    QString text = label + QStringLiteral(": ") + shownTitle();
    for (const MarkerChip& chip : markerChips()) {
        switch (chip.kind) {
        case MarkerChip::Kind::Waiting: text += QStringLiteral(", waiting on ") + chip.name; break;
        case MarkerChip::Kind::FollowUp:
            text += QStringLiteral(", follow up with ") + chip.name + QStringLiteral(" today");
            break;
        case MarkerChip::Kind::Action: text += QStringLiteral(", #") + chip.name; break;
        case MarkerChip::Kind::Person: text += QStringLiteral(", @") + chip.name; break;
        }
    }
    if (isDone())
        text += QStringLiteral(", done");
    return text;
}

void FirstPageLine::refreshAccessibility()
{
    setAccessibleName(accessibilityText());
    // A filled line is one element; an empty one keeps its field reachable.
    design::setAccessibleElement(this, bool(task_));
    design::AccessibilityActionList actions;
    if (task_) {
        // The actions capture the id and the follow-up entry by value, so each acts on the task it
        // was listed for even if the line has since been given another.
        const QString id = task_->id;
        actions.emplace_back(QStringLiteral("Take it off"), [this, id] { sources_.tasks.unplace(id); });
        if (const std::optional<WaitingEntry> entry = sources_.followUps.dueEntry(id)) {
            for (FollowUpRowAction action : FollowUpRowActions::allCases) {
                actions.emplace_back(FollowUpRowActions::label(action),
                    [this, action, entry] { sources_.actions.answerFollowUp(action, *entry, std::nullopt); });
            }
        }
    }
    design::setAccessibilityActions(this, QAccessible::ListItem, std::move(actions));
}

QColor FirstPageLine::numeralColor() const
{
    const ThemePalette& palette = context_.palette();
    // A drag over the line outranks its filled or empty colour.
    if (targeted_)
        return context_.color(palette.accentPrimary);
    return task_ ? context_.color(palette.textPrimary) : context_.color(palette.textDisabled);
}

QColor FirstPageLine::ruleColor() const
{
    return editing_ ? context_.color(context_.palette().textTertiary) : context_.color(context_.palette().borderDefault);
}

std::optional<QColor> FirstPageLine::backgroundColor() const
{
    const QColor accent = context_.color(context_.palette().accentPrimary);
    // The drag highlight wins over the selection, so a selected line under a drag gets the 0.10
    // fill and not the 0.12 one.
    if (targeted_)
        return withOpacity(accent, 0.10);
    if (isSelected())
        return withOpacity(accent, 0.12);
    return std::nullopt;
}

// Plays the arrival of a task. Normally the rule grows from the left over 620 ms while the number
// swells to 1.22 and settles back, 196 + 364 = 560 ms in all. With reduced motion the title and
// chips fade in over 250 ms instead.
void FirstPageLine::land()
{
    if (context_.reducesMotion()) {
        contentOpacity_ = 0;
        update();
        // The kit jumps with motion reduced; the fade is the one movement kept.
        auto* fade = new QVariantAnimation(this);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setDuration(250);
        fade->setEasingCurve(easeOut());
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            contentOpacity_ = value.toDouble();
            update();
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    // Set at once and not by the animation, so the full rule is not painted before it starts to
    // grow.
    ruleScale_ = 0;
    update();
    Motion::after(this, 0, [this] { animateField(ruleScale_, ruleMove_, 1.0, 620, Motion::emphasized()); });
    animateField(numeralScale_, scaleMove_, 1.22, 196, easeOut());
    animateField(numeralAccent_, accentMove_, 1.0, 196, easeOut());
    Motion::after(this, 196, [this] {
        animateField(numeralScale_, scaleMove_, 1.0, 364, easeOut());
        animateField(numeralAccent_, accentMove_, 0.0, 364, easeOut());
    });
}

void FirstPageLine::pulse()
{
    if (context_.reducesMotion())
        return;
    const int delay = (number_ - 1) * 110;
    Motion::after(this, delay, [this] {
        animateField(numeralLift_, liftMove_, 2.0, 189, easeOut());
        animateField(numeralAccent_, accentMove_, 1.0, 189, easeOut());
    });
    Motion::after(this, delay + 189, [this] {
        animateField(numeralLift_, liftMove_, 0.0, 231, easeOut());
        animateField(numeralAccent_, accentMove_, 0.0, 231, easeOut());
    });
}

// Moves one painted value towards a target and repaints on each change. The field is held by
// reference and written on later ticks, so pass only members of this line, never a local.
void FirstPageLine::animateField(
    double& field, QPointer<QVariantAnimation>& running, double to, int milliseconds, const QEasingCurve& curve)
{
    // A later step takes over from one still running on the same value, so
    // the last step written wins even when the loop runs late.
    if (running)
        running->stop();
    running = Motion::animate(this, context_, field, to, milliseconds, curve, [this, &field](const QVariant& value) {
        field = value.toDouble();
        update();
    });
}

void FirstPageLine::setHovered(bool hovered)
{
    // An empty line never counts as hovered, so its remove button can't appear.
    hovered_ = hovered && task_;
    // The button keeps its place while hidden, so the title never moves.
    removeShade_->setOpacity(hovered_ ? 1.0 : 0.0);
    // A fully transparent button would still take clicks; this lets them through to the line until
    // the button is seen.
    remove_->setAttribute(Qt::WA_TransparentForMouseEvents, !hovered_);
}

void FirstPageLine::layoutChildren()
{
    const int x = padding + numeralBox + padding;
    remove_->move(width() - padding - remove_->width(), (lineHeight - remove_->height()) / 2);
    if (tagView_) {
        // The tag keeps its natural width, just before the remove button.
        const QSize size = tagView_->sizeHint();
        tagView_->setGeometry(remove_->x() - spacing - size.width(), (lineHeight - size.height()) / 2, size.width(), size.height());
    }
    // Starts where the title would and leaves 8 above and below. The width stops at zero on a line
    // too narrow for it.
    if (field_)
        field_->setGeometry(x, 8, std::max(0, width() - x - padding), lineHeight - 16);
}

void FirstPageLine::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

void FirstPageLine::enterEvent(QEnterEvent*)
{
    setHovered(true);
}

void FirstPageLine::leaveEvent(QEvent*)
{
    setHovered(false);
}

void FirstPageLine::mousePressEvent(QMouseEvent* event)
{
    // A press on an empty line goes to the field, whichever button it was. On a filled line only
    // the left button counts, and nothing is selected yet, because the press may still become a
    // drag.
    if (!task_ || event->button() != Qt::LeftButton) {
        if (!task_ && field_)
            field_->setFocus(Qt::MouseFocusReason);
        return;
    }
    pressAt_ = event->position().toPoint();
}

void FirstPageLine::mouseMoveEvent(QMouseEvent* event)
{
    if (!task_ || !pressAt_ || !(event->buttons() & Qt::LeftButton))
        return;
    // Small hand movements under the platform's drag distance still count as a click.
    if ((event->position().toPoint() - *pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Forgotten before the drag starts, so that a release after it is not taken for a click and
    // doesn't change the selection.
    pressAt_.reset();
    // The payload holds one id per line and may name more tasks than the one pressed.
    const QStringList ids = sources_.drops.dragPayload(task_->id).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    auto* drag = new QDrag(this);
    drag->setMimeData(DragPayloads::tasks(ids));
    const DragImage preview =
        labelDragPreview(context_, sources_.drops.dragLabel(task_->id, task_->title), devicePixelRatioF());
    drag->setPixmap(preview.pixmap);
    drag->setHotSpot(preview.hotSpot);
    runDrag(*drag);
}

// Completes a click: a follow-up chip opens its menu, and the rest of the line selects. Without a
// recorded press, as after a drag, it does nothing.
void FirstPageLine::mouseReleaseEvent(QMouseEvent* event)
{
    if (!task_ || !pressAt_ || event->button() != Qt::LeftButton)
        return;
    pressAt_.reset();
    // A due follow-up's chip offers its answers.
    for (size_t i = 0; i < chipRects_.size() && i < shownChips_.size(); ++i) {
        if (shownChips_[i].kind != MarkerChip::Kind::FollowUp || !chipRects_[i].contains(event->position()))
            continue;
        // Looked up again at click time. If the entry is no longer due, no menu opens and the
        // click goes on to select the task.
        if (const std::optional<WaitingEntry> entry = sources_.followUps.dueEntry(task_->id)) {
            // The menu's answer comes later, so it gets its own copy of the entry.
            const WaitingEntry answered = *entry;
            followUpMenu_ = rows::openFollowUpMenu(this, chipRects_[i], [this, answered](FollowUpRowAction action) {
                sources_.actions.answerFollowUp(action, answered, std::nullopt);
            });
            return;
        }
    }
    // Ctrl before Shift.
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // With both keys held, the task is toggled and no range is selected.
    if (modifiers & Qt::ControlModifier)
        sources_.selection.toggleTaskInSelection(task_->id);
    else if (modifiers & Qt::ShiftModifier)
        sources_.selection.selectRange(task_->id);
    else
        sources_.selection.selectTask(task_->id);
}

void FirstPageLine::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepts text of whatever kind for now; the task ids are read only on the drop, which can
    // still be refused.
    if (!event->mimeData()->hasText())
        return;
    event->acceptProposedAction();
    if (onTargeted)
        onTargeted(true);
}

void FirstPageLine::dragLeaveEvent(QDragLeaveEvent*)
{
    if (onTargeted)
        onTargeted(false);
}

void FirstPageLine::dropEvent(QDropEvent* event)
{
    // Qt sends a drop in place of a leave, so the highlight has to be cleared here as well.
    if (onTargeted)
        onTargeted(false);
    const QStringList ids = DragPayloads::taskIds(event->mimeData());
    // The callback's answer decides: without one, or if it returns false, the drag's source learns
    // that the drop was not taken.
    if (onDrop && onDrop(ids))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Paints from the back forwards: highlight, number, title with chips, rule. It also records where
// the chips landed, which mouseReleaseEvent needs to find the one clicked.
void FirstPageLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemePalette& palette = context_.palette();
    const QRectF whole = QRectF(rect());

    // The highlight sits flat on the rule: rounded on top only.
    if (const std::optional<QColor> fill = backgroundColor()) {
        QPainterPath path;
        const double r = 8;
        path.moveTo(whole.left(), whole.bottom());
        path.lineTo(whole.left(), whole.top() + r);
        path.quadTo(whole.topLeft(), QPointF(whole.left() + r, whole.top()));
        path.lineTo(whole.right() - r, whole.top());
        path.quadTo(whole.topRight(), QPointF(whole.right(), whole.top() + r));
        path.lineTo(whole.right(), whole.bottom());
        path.closeSubpath();
        painter.fillPath(path, *fill);
    }

    // The numeral, with its accent copy over it.
    painter.save();
    const QRectF box(padding, 0, numeralBox, lineHeight);
    // Moves the origin to the box's centre before scaling and back after it, so the number grows
    // in place. The lift is subtracted because y runs downwards: a lift of 2 draws it 2 higher.
    painter.translate(box.center() + QPointF(0, -numeralLift_));
    painter.scale(numeralScale_, numeralScale_);
    painter.translate(-box.center());
    painter.setFont(DSFont::editorialNumeral());
    const QString digits = QString::number(number_);
    painter.setPen(numeralColor());
    painter.drawText(box, Qt::AlignCenter, digits);
    // Blends the accent by drawing the digits a second time at partial opacity; at 0 the copy is
    // skipped.
    if (numeralAccent_ > 0) {
        painter.setPen(withOpacity(context_.color(palette.accentText), numeralAccent_));
        painter.drawText(box, Qt::AlignCenter, digits);
    }
    painter.restore();

    // The title and its tag.
    const int x = padding + numeralBox + padding;
    int right = remove_->x() - trailingRoom;
    if (task_) {
        if (tagView_)
            right = tagView_->x() - trailingRoom;
        QFont font = DSFont::lineTitle();
        font.setStrikeOut(isDone());
        painter.setFont(font);
        painter.setPen(withOpacity(isDone() ? context_.color(palette.textTertiary) : context_.color(palette.textPrimary),
            contentOpacity_));
        // The chips follow the title and keep their room; the title elides.
        shownChips_ = markerChips();
        const rows::ChipsLayout chips = rows::layoutChips(shownChips_);
        // Rounded up so the chips are never short of room. Chips 60.4 wide take 61 + 12 = 73, and
        // of the 288 above the title keeps 215.
        const int chipsRoom = shownChips_.empty() ? 0 : int(std::ceil(chips.width)) + spacing;
        const QFontMetrics metrics(font);
        const int titleRoom = std::max(0, right - x - chipsRoom);
        const QString title = metrics.elidedText(shownTitle(), Qt::ElideRight, titleRoom);
        const QRect titleRect(x, 0, titleRoom, lineHeight);
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
        chipRects_.clear();
        if (!shownChips_.empty()) {
            // The chips stand right after the drawn text and not at the right edge: a title 90
            // wide puts them at 50 + 90 + 12 = 152. An elided title holds them within the room set
            // aside.
            const QPointF origin(x + std::min(titleRoom, metrics.horizontalAdvance(title)) + spacing, lineHeight / 2.0);
            painter.save();
            painter.setOpacity(contentOpacity_);
            rows::paintChips(painter, origin, shownChips_, context_);
            painter.restore();
            // The layout counts from zero, so each rectangle is shifted to where its chip was
            // painted.
            for (const QRectF& chip : chips.chips)
                chipRects_.push_back(chip.translated(origin));
        }
    } else {
        chipRects_.clear();
        shownChips_.clear();
    }

    // The rule: a base hairline, and the stronger accent drawn from the left.
    const double ruleWidth = std::max(0, width() - ruleInset - padding);
    const QRectF base(ruleInset, lineHeight - 1, ruleWidth, 1);
    painter.fillRect(base, ruleColor());
    // Painted over the base, so while the scale is below 1 the rest of the base still shows to the
    // right.
    if (task_ && ruleScale_ > 0)
        painter.fillRect(QRectF(ruleInset, lineHeight - 1, ruleWidth * ruleScale_, 1), context_.color(palette.borderStrong));
}

// --- FirstPageLines ---------------------------------------------------------------

namespace {

// The armed goal's placeholder, in the accent colour, over the empty field.
class ArmedPlaceholder : public QWidget {
public:
    ArmedPlaceholder(DesignContext& context, QWidget* parent)
        : QWidget(parent)
        , context_(context)
    {
        // Lies over the field, so clicks have to pass through for the field to get the cursor.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QString text;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(DSFont::lineInput());
        painter.setPen(context_.color(context_.palette().accentText));
        // The text is inset by 2 on the left, and the elided width is shortened by the same 2.
        painter.drawText(rect().adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetrics(DSFont::lineInput()).elidedText(text, Qt::ElideRight, width() - 2));
    }

private:
    DesignContext& context_;
};

}  // namespace

FirstPageLines::FirstPageLines(AppState& menus, FirstPageLine::Sources sources, DesignContext& context,
    const QDateTime& day, std::optional<QString> motion, QWidget* parent)
    : QWidget(parent)
    , menus_(menus)
    , sources_(std::move(sources))
    , context_(context)
    , day_(day)
{
    setObjectName(QStringLiteral("FirstPageLines"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < TodayHeader::lineCount; ++i) {
        auto* line = new FirstPageLine(sources_, context_, i + 1, motion, this);
        // A leave clears the target only if that line still holds it, so a late leave can't wipe
        // the mark of the line just entered. With no target, the comparison fails for each line
        // and all go dark.
        line->onTargeted = [this, i](bool over) {
            if (over)
                targetedLine_ = i;
            else if (targetedLine_ == i)
                targetedLine_.reset();
            for (int j = 0; j < int(lines_.size()); ++j)
                lines_[size_t(j)]->setTargeted(targetedLine_ == j);
        };
        line->onDrop = [this, i](const QStringList& ids) {
            targetedLine_.reset();
            // Onto a filled line: at its place; onto an empty one: at the end.
            const std::optional<int> index = lines_[size_t(i)]->task() ? std::optional<int>(i) : std::nullopt;
            return sources_.drops.dropTasks(ids, DayPageSection::big3, day_, index);
        };
        // Passed as a function, so the menu can ask for the line's present task; at this point the
        // line has none.
        menus::MultiSelectContextMenu::attach(line, [line] { return line->task(); }, menus_, context_);
        lines_.push_back(line);
        column->addWidget(line);
    }

    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("lineField"));
    field_->setFrame(false);
    field_->setFont(DSFont::lineInput());
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->installEventFilter(this);
    connect(field_, &QLineEdit::returnPressed, this, &FirstPageLines::submit);
    connect(field_, &QLineEdit::textChanged, this, [this] { armedOverlay_->setVisible(armed_ && field_->text().isEmpty()); });
    // A child of the field, so it moves and hides along with it. It is made before setPlaceholder
    // and placeField run below, as both use it.
    auto* overlay = new ArmedPlaceholder(context_, field_);
    armedOverlay_ = overlay;
    armedOverlay_->hide();

    design::colourWidget(field_, context_,
        {{QPalette::Base, design::Role::clear()}, {QPalette::Text, &ThemePalette::textPrimary},
            {QPalette::PlaceholderText, &ThemePalette::textSecondary}});
    setPlaceholder(TodayHeader::linePlaceholder(false, false), false);
    placeField();
}

// Rows fill the lines from the top, so the count is also the index of the first empty line: one
// row gives 1, the second line. No value means that the lines are full.
std::optional<int> FirstPageLines::openLine() const
{
    const int filled = int(rows_.size());
    return filled < TodayHeader::lineCount ? std::optional<int>(filled) : std::nullopt;
}

// Hands each line its task and tag, then moves the field to the new open line. Rows beyond the
// number of lines are kept in rows_ but not shown.
void FirstPageLines::setRows(const std::vector<WendrilTask>& rows)
{
    // Asks whether rows were ever set, not whether there were any. A page first filled with an
    // empty list still animates the task that comes next.
    const bool initial = !hasRows_;
    const size_t before = rows_.size();
    rows_ = rows;
    hasRows_ = true;
    for (int i = 0; i < int(lines_.size()); ++i) {
        const std::optional<WendrilTask> task
            = i < int(rows_.size()) ? std::optional<WendrilTask>(rows_[size_t(i)]) : std::nullopt;
        lines_[size_t(i)]->setTask(task, initial);
        lines_[size_t(i)]->setTag(task && tag_ ? tag_(*task) : std::nullopt);
    }
    placeField();
    // The flag set by submit waits for a change in the row count, so a refresh with the same count
    // doesn't use it up. It is cleared even when three rows leave the focus alone.
    if (!initial && rows_.size() != before && refocusAfterSubmit_) {
        refocusAfterSubmit_ = false;
        if (rows_.size() <= 2)
            focusFieldSoon();
    }
}

void FirstPageLines::setPlaceholder(const QString& placeholder, bool armed)
{
    // Only the step from unarmed to armed asks for the focus; a new text while armed leaves the
    // keyboard where it is.
    const bool arming = armed && !armed_;
    placeholder_ = placeholder;
    armed_ = armed;
    // The field's own placeholder is emptied while the overlay draws the armed text, or both would
    // show at once. The accessible description carries the wording in its place.
    field_->setPlaceholderText(armed ? QString() : placeholder);
    field_->setAccessibleDescription(armed ? placeholder : QString());
    // The cast relies on the constructor having stored an ArmedPlaceholder here.
    static_cast<ArmedPlaceholder*>(armedOverlay_)->text = placeholder;
    armedOverlay_->setVisible(armed && field_->text().isEmpty());
    armedOverlay_->update();
    if (arming && rows_.size() <= 2)
        focusFieldSoon();
}

void FirstPageLines::setTagFunction(std::function<std::optional<TodayHeader::Tag>(const WendrilTask&)> tag)
{
    tag_ = std::move(tag);
    // Only the tags change: the rows' first arrival is still to come.
    for (FirstPageLine* line : lines_)
        line->setTag(line->task() && tag_ ? tag_(*line->task()) : std::nullopt);
}

void FirstPageLines::setPulseTrigger(int trigger)
{
    // Only a change of the number matters, not its size or direction; repeating a value does
    // nothing.
    if (trigger == pulseTrigger_)
        return;
    pulseTrigger_ = trigger;
    for (FirstPageLine* line : lines_)
        line->pulse();
}

// Puts the one field into the first empty line, or hides it when there is none. Call it after
// rows_ and the lines' tasks are set, since the open line follows from the row count.
void FirstPageLines::placeField()
{
    const std::optional<int> open = openLine();
    for (int i = 0; i < int(lines_.size()); ++i) {
        // The other lines forget the field first, so that a later resize of theirs can't move it.
        // With no open line, this covers them all.
        if (i != open)
            lines_[size_t(i)]->setField(nullptr);
    }
    if (!open) {
        // Focus is given up before hiding, as Qt would otherwise pass it on to another widget. The
        // FocusOut also ends the lines' editing look through the event filter.
        if (field_->hasFocus())
            field_->clearFocus();
        field_->setParent(this);
        field_->hide();
        return;
    }
    // Read before the move, because changing the parent hides the field and costs it the focus.
    const bool hadFocus = field_->hasFocus();
    lines_[size_t(*open)]->setField(field_);
    field_->setAccessibleName(TodayHeader::lineLabel(*open + 1));
    armedOverlay_->setGeometry(field_->rect());
    if (hadFocus)
        field_->setFocus();
    for (int i = 0; i < int(lines_.size()); ++i)
        lines_[size_t(i)]->setEditing(i == open && field_->hasFocus());
}

void FirstPageLines::focusFieldSoon()
{
    // After the view has caught up with the new rows. Lines built into a
    // page that is not on screen yet (a page being put up while a goal is
    // armed) take the focus as they come on screen.
    QPointer<QLineEdit> field = field_;
    QTimer::singleShot(0, this, [this, field] {
        if (!field)
            return;
        if (field->isVisible())
            field->setFocus(Qt::OtherFocusReason);
        else
            focusWhenShown_ = !isVisible();
    });
}

// Creates a task from the typed text at the end of this day's section; text of spaces alone is
// ignored and stays in the field.
void FirstPageLines::submit()
{
    const QString title = field_->text().trimmed();
    if (title.isEmpty())
        return;
    // Taken before the task is created, as creating it may already change the rows.
    const size_t filledBefore = rows_.size();
    sources_.tasks.createUndoably(title, std::nullopt, std::nullopt, std::nullopt,
        stores::TaskStore::Placing{DayPageSection::big3, day_}, source);
    field_->clear();
    // With none or one filled before, the keyboard is wanted again on the next line, which setRows
    // sees to. With two or more filled, typing ends here.
    if (filledBefore > 1)
        field_->clearFocus();
    else
        refocusAfterSubmit_ = true;
}

void FirstPageLines::escape()
{
    field_->clear();
    field_->clearFocus();
    if (armed_)
        sources_.drops.setFocusGoalArm(std::nullopt);
}

// Watches the shared field without replacing its behaviour. Escape alone is swallowed; the other
// events go on to the field.
bool FirstPageLines::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            escape();
            return true;
        }
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            const std::optional<int> open = openLine();
            const bool focused = event->type() == QEvent::FocusIn;
            for (int i = 0; i < int(lines_.size()); ++i)
                lines_[size_t(i)]->setEditing(focused && i == open);
        }
        // No layout manages the overlay, so it is resized by hand.
        if (event->type() == QEvent::Resize)
            armedOverlay_->setGeometry(field_->rect());
        // The exchange clears the request as it is read, so one wait gives the focus once.
        if (event->type() == QEvent::Show && std::exchange(focusWhenShown_, false))
            focusFieldSoon();
    }
    return false;
}

}  // namespace wendril::daypage
