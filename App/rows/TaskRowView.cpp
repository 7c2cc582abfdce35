/*
 * Draws a task as one row and answers the pointer, the keyboard, drags, menus and screen readers
 * on it. layout() works out the place of the parts from the inputs, the width and the hover;
 * painting, hit testing, tooltips and the placing of child widgets call it afresh, so they agree
 * on the geometry. The setters change inputs_ and then bring height, children and picture in line
 * with it. Hover goes through setHovered(), whose fade drives hoverAmount_, the strength of both
 * the background and the accessory. Taps, toggles and restores leave through callbacks held in the
 * inputs.
 */
#include "rows/TaskRowView.h"

#include "rows/NoteIconView.h"
#include "rows/RowMarks.h"

#include "coding/Graphemes.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/DragPayloads.h"
#include "design/Hover.h"
#include "design/IntegrationIcons.h"
#include "design/Motion.h"
#include "design/Symbols.h"
#include "design/Tooltip.h"
#include "stores/FollowUpStore.h"

#include "days/DayFormats.h"
#include "days/DayNavigation.h"
#include "models/AIMessage.h"
#include "models/FollowUp.h"
#include "models/TaskDrag.h"
#include "models/TaskMarkers.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "sql/Row.h"
#include "state/Drops.h"
#include "state/TaskActions.h"
#include "viewlogic/InboxLetGo.h"
#include "viewlogic/WaitingList.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QTimer>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVariantAnimation>

namespace wendril::rows {

using namespace design;

namespace {

constexpr double padding = 12;
constexpr double leadingSize = 16;
constexpr double leadingGap = 8;
constexpr double spacing = 4;
// The title group's own spacing; the chips and the goal mark take 4 more
// before them.
constexpr double glyphSpacing = 3;
constexpr double markGap = glyphSpacing + 4;
constexpr double glyphSize = 12;
constexpr double flagSymbolSize = 14;
// The least room a title keeps before a deadline's words give way to the
// flag alone, in a narrow column.
constexpr double titleFloor = 64;
constexpr double radius = 6;

// Scales the alpha the colour already has instead of replacing it, so a translucent palette colour
// stays in proportion: 0.5 with a factor of 0.12 gives 0.06.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

// Rounded up to whole pixels so that a rectangle of this width holds the whole text: 41.2 becomes
// 42.
double textWidth(const QFont& font, const QString& text)
{
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

// The painted check box as an element of its own, so that assistive
// technology finds it and checks the task with its Press action, as a click
// on the box does.
class TaskRowCheckboxAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit TaskRowCheckboxAccessible(TaskRowView* row) : row_(row) {}

    // The weak pointer turns null when the row is destroyed, and a recycled row can take a note,
    // which has no box. A screen reader may hold this element through either, so both make it
    // invalid.
    bool isValid() const override { return row_ && row_->hasCheckbox(); }
    // No QObject stands behind the painted box; toldStateChanged() picks it out from the row's
    // child widgets by that.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return row_ ? row_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(row_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && row_ ? TaskRowText::checkboxLabel(row_->task()) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!row_)
            return {};
        // Rounds outwards, so the reported area still covers the box when the layout gives
        // fractions of a pixel. Only the corner is mapped to the screen, the size stays as it is.
        const QRect local = row_->leadingRect().toAlignedRect();
        return QRect(row_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.checkable = true;
        s.checked = row_ && TaskRowText::checkboxState(row_->task()) == CheckboxState::Checked;
        s.invisible = !row_ || !row_->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && row_)
            row_->pressCheckbox();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TaskRowView> row_;
};

// One accessible element per row: a pressable choice, selected or not (a
// radio button, the one role a screen reader speaks as selected), named by
// the row's description, with the row's named actions, and its check box.
class TaskRowAccessible : public QAccessibleWidget {
public:
    explicit TaskRowAccessible(TaskRowView* row) : QAccessibleWidget(row, QAccessible::RadioButton) {}
    // The box has no QObject whose end would drop its interface from the toolkit's register, so
    // the row's interface takes it out along with itself.
    ~TaskRowAccessible() override
    {
        if (checkboxId_)
            QAccessible::deleteAccessibleInterface(checkboxId_);
    }

    // The box comes after the real child widgets, at the index that equals the base class's count:
    // with two child widgets it is child 2 of 3. child() and indexOfChild() keep to the same rule.
    int childCount() const override { return QAccessibleWidget::childCount() + (row()->hasCheckbox() ? 1 : 0); }
    QAccessibleInterface* child(int index) const override
    {
        if (index == QAccessibleWidget::childCount() && row()->hasCheckbox())
            return checkbox();
        return QAccessibleWidget::child(index);
    }
    // Looks the box up without creating it: while no id exists, the box was never handed out, so
    // the child asked about cannot be it.
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (checkboxId_ && child == QAccessible::accessibleInterface(checkboxId_))
            return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }

    TaskRowView* row() const { return static_cast<TaskRowView*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return row()->accessibilityDescription();
        case QAccessible::Help:
        case QAccessible::Description:
            return row()->accessibilityHint();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override
    {
        // The row is presented as a radio button, whose choice is read from the checked state, so
        // the selection is reported as checked as well as selected. setSelected() sends its change
        // under the checked flag for the same reason.
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = row()->isSelected();
        s.checkable = true;
        s.checked = row()->isSelected();
        return s;
    }
    // A button: its press is the click's, then the row's named actions.
    QStringList actionNames() const override
    {
        QStringList names = row()->accessibilityActionNames();
        if (row()->isPressable())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            row()->press();
        else
            row()->runAccessibilityAction(name);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Registered on the first request and found by its id from then on, so that a screen reader
    // meets the same element each time it walks the row. The id is mutable because child() is
    // const.
    QAccessibleInterface* checkbox() const
    {
        if (!checkboxId_)
            checkboxId_ = QAccessible::registerAccessibleInterface(new TaskRowCheckboxAccessible(row()));
        return QAccessible::accessibleInterface(checkboxId_);
    }

    mutable QAccessible::Id checkboxId_ = 0;
};

// Null for other kinds of object leaves them to the factories the toolkit asks next.
QAccessibleInterface* rowAccessibleFactory(const QString&, QObject* object)
{
    if (auto* row = qobject_cast<TaskRowView*>(object))
        return new TaskRowAccessible(row);
    return nullptr;
}

}  // namespace

// --- Texts -------------------------------------------------------------------

namespace TaskRowText {

// The length in UTF-16 units is tested first because it is cheap: a visible character takes at
// least one unit, so a title with no more units than the limit cannot be too long. Only a longer
// one is counted by characters, where emoji and accents made of several units count once. The
// ellipsis comes on top of the limit.
QString shownTitlePart(const QString& title)
{
    if (title.size() <= shownTitleLength || !Graphemes::longerThan(title, shownTitleLength))
        return title;
    return Graphemes::leading(title, shownTitleLength) + QChar(0x2026);
}

// Markers are looked for in the shortened title, as markerChips() does, so a marker taken out of
// the text is one that has a chip's source in the same part. A title made of markers alone would
// leave nothing to read and is shown as written.
QString displayTitle(const QString& fullTitle)
{
    const QString title = shownTitlePart(fullTitle);
    const TaskMarkers markers = TaskMarkers::parse(title);
    if (markers.isEmpty())
        return title;
    const QString shown = TaskMarkers::displayTitle(title, markers);
    return shown.isEmpty() ? title : shown;
}

// The medium height needs both the Md setting and something to write on the second line; an Md row
// without names is as low as a small one.
int rowHeight(const TaskRowConfiguration& configuration, const std::optional<QString>& projectName,
    const std::optional<QString>& folderName)
{
    const bool secondLineShown = configuration.height == TaskRowHeight::Md
        && !secondLine(configuration.mdShowProjectOnly, projectName, folderName).isEmpty();
    return secondLineShown ? mediumRowHeight : smallRowHeight;
}

// Project "Home" in folder "Life" gives "Home / Life". An absent or empty name drops out together
// with its separator, and with projectOnly the folder is left out even when there is no project.
QString secondLine(bool projectOnly, const std::optional<QString>& projectName, const std::optional<QString>& folderName)
{
    if (projectOnly)
        return projectName.value_or(QString());
    QStringList names;
    for (const auto& name : {projectName, folderName}) {
        if (name && !name->isEmpty())
            names << *name;
    }
    return names.join(QStringLiteral(" / "));
}

// Counts in days from the active day, not from midnight of the calendar day. Up to 14 days either
// way it gives the distance, such as "3 days left" or "14 days ago"; from 15 on it gives a date,
// with day and month in the current year and month and year in another. The distance wins across a
// change of year.
QString deadline(const QDateTime& due, const QDateTime& now, const Calendar& calendar)
{
    const int n = DayNavigation::daysFromActiveDay(due, now, calendar);
    if (n == 0)
        return QStringLiteral("today");
    if (n == 1)
        return QStringLiteral("1 day left");
    if (n >= 2 && n <= 14)
        return QStringLiteral("%1 days left").arg(n);
    if (n == -1)
        return QStringLiteral("1 day ago");
    if (n <= -2 && n >= -14)
        return QStringLiteral("%1 days ago").arg(-n);
    const QDate day = calendar.day(due);
    const QString pattern = day.year() == calendar.day(now).year() ? QStringLiteral("d MMM") : QStringLiteral("MMM yyyy");
    return calendar.locale().toString(day, pattern);
}

// The order decides when several flags are set: completed beats canceled, and canceled beats
// someday. accessibilityDescription() names the state in the same order, so the box and the spoken
// text agree.
CheckboxState checkboxState(const WendrilTask& task)
{
    if (task.completed)
        return CheckboxState::Checked;
    if (task.canceled)
        return CheckboxState::Canceled;
    if (task.someday)
        return CheckboxState::Someday;
    return CheckboxState::Unchecked;
}

QString checkboxLabel(const WendrilTask& task)
{
    switch (checkboxState(task)) {
    case CheckboxState::Checked:
        return QStringLiteral("Completed, tap to uncomplete");
    case CheckboxState::Canceled:
        return LetGoWording::state;
    case CheckboxState::Someday:
        return QStringLiteral("Someday task");
    case CheckboxState::Unchecked:
        break;
    }
    return QStringLiteral("Mark as complete");
}

}  // namespace TaskRowText

// --- Layout ------------------------------------------------------------------

struct TaskRowView::Layout {
    double lineY = 0;  // centre of the first line
    QRectF leading;
    // The place of the day marker's text, which the row paints itself, or else of the badge
    // widget; a day marker excludes the badge.
    QRectF badge;
    QRectF title;
    // The title as drawn, already shortened to its room. displayTitle() gives the full one for the
    // tooltip.
    QString titleText;
    bool titleTruncated = false;
    // layoutChips() works around x 0 and y 0, and this point carries its result into the row. The
    // rectangles in chips are already moved; paintChips() takes the point instead.
    QPointF chipsOrigin;
    std::vector<QRectF> chips;
    QRectF goal;
    std::vector<std::pair<QRectF, QString>> glyphs;  // symbol names
    // Set whenever there is an accessory, also while it is hidden.
    QRectF accessory;
    // Cut down to the symbol's width when the title needs the room of the words; paintEvent()
    // reads from the width whether to write them.
    QRectF flag;
    QRectF secondLine;
};

// inputs_ is filled before checkbox_, which reads the task's state from it, so the members have to
// stay declared in that order. The badge and the accessory are set up before placeChildren() at
// the end gives them their places.
TaskRowView::TaskRowView(RowContext context, Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , context_(std::move(context))
    , inputs_(std::move(inputs))
    , checkbox_(this, context_.design, TaskRowText::checkboxState(inputs_.task))
{
    // The static's initialiser runs once, with the first row, so the factory is installed a single
    // time however many rows follow.
    static const bool installed = [] {
        QAccessible::installFactory(rowAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    runDrag = [](QDrag& drag) { drag.exec(Qt::MoveAction); };
    // Without tracking, moves are reported only while a button is held, and the leading mark would
    // not light up under a plain hover.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // A Tab stop of its page; a click selects the row and the keyboard
    // follows the selection there.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    checkboxGlide_ = new Motion::Glide(this, context_.design, 0, DSAnimation::fastAnimation, [this](double value) {
        checkboxHover_ = value;
        update();
    });
    // inputs_ already holds this very widget, so the setter finds nothing to replace and deletes
    // nothing; it only takes the accessory over as a child and gives it its opacity effect.
    setHoverAccessory(inputs_.hoverAccessory);
    refreshBadge();
    setFixedHeight(rowHeight());
    connect(&context_.design, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    // A repaint is enough for these changes: paintEvent() lays the chips out anew, and the places
    // of the badge and the accessory do not depend on the chips.
    if (context_.followUps) {
        connect(context_.followUps, &stores::FollowUpStore::openByTaskIdChanged, this, qOverload<>(&QWidget::update));
        connect(context_.followUps, &stores::FollowUpStore::entriesChanged, this, qOverload<>(&QWidget::update));
        connect(context_.followUps, &stores::FollowUpStore::activeDayChanged, this, qOverload<>(&QWidget::update));
    }
    placeChildren();
}

TaskRowView::~TaskRowView() = default;

void TaskRowView::setTask(const WendrilTask& task)
{
    // A recycled row that takes another task shows its box as it is; only
    // the same task's new state eases there.
    const bool sameTask = task.id == inputs_.task.id;
    // Both are taken before the task is replaced, since the description is built from inputs_ and
    // would otherwise already tell the new state.
    const CheckboxState before = TaskRowText::checkboxState(inputs_.task);
    const QString heardBefore = accessibilityDescription();
    inputs_.task = task;
    if (sameTask)
        checkbox_.setState(TaskRowText::checkboxState(task));
    else
        checkbox_.jumpTo(TaskRowText::checkboxState(task));
    refreshBadge();
    setFixedHeight(rowHeight());
    placeChildren();
    if (sameTask && TaskRowText::checkboxState(task) != before)
        toldStateChanged(heardBefore);
    update();
}

void TaskRowView::toldStateChanged(const QString& heardBefore)
{
    // The box's new state, and the row's name, which says it.
    if (QAccessibleInterface* row = QAccessible::queryAccessibleInterface(this)) {
        for (int i = 0; i < row->childCount(); ++i) {
            QAccessibleInterface* child = row->child(i);
            if (child && child->role() == QAccessible::CheckBox && !child->object()) {
                // The flag names which state changed, not its new value; the screen reader asks
                // the element's state() for that.
                QAccessible::State changed;
                changed.checked = true;
                QAccessibleStateChangeEvent event(child, changed);
                QAccessible::updateAccessibility(&event);
            }
        }
    }
    const QString heard = accessibilityDescription();
    if (heard == heardBefore)
        return;
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
    // Done (or brought back) where the keyboard is, or was until the
    // selection moved it on to the next row: the row may leave the page at
    // once, before a screen reader reads its new name, so the change is
    // announced by it.
    if (hasFocus() || (keyboardLeftLast() == this && qobject_cast<TaskRowView*>(QApplication::focusWidget())))
        context_.design.announce(this, heard);
}

// One pointer shared by all rows. event() sets it on the row that loses the focus to another row,
// and toldStateChanged() compares with it. Being weak, it turns null with its row, so a new row
// that happens to get the same address is not mistaken for the old one.
QPointer<TaskRowView>& TaskRowView::keyboardLeftLast()
{
    static QPointer<TaskRowView> row;
    return row;
}

void TaskRowView::setSelected(bool selected)
{
    // Whether the row was chosen together with others (a drag would carry
    // them all) as the selection last stood, and is now.
    static const char* const withOthersKey = "wendrilChosenWithOthers";
    const bool withOthersBefore = property(withOthersKey).toBool();
    // The payload lists task ids with a newline between them, so a newline means at least two: "a"
    // is the row alone, "a" and "b" on two lines is the row with another.
    const bool withOthers
        = selected && context_.drops && context_.drops->dragPayload(task().id).contains(QLatin1Char('\n'));
    setProperty(withOthersKey, withOthers);
    // The row that holds the keyboard chosen where it stands (the first
    // arrow on a page): a screen reader speaks a focused choice's state
    // only as the focus comes to it, so the choice is announced. Once the
    // key has done all it does: a row the keyboard came to meanwhile was
    // heard so, and a multi-selection speaks its count instead.
    const auto tellChosenSoon = [this] {
        if (focusArriving_)
            return;
        // Selection, focus and payload are read again when the timer fires, as they may have
        // changed since it was set. With the row as its context the timer does nothing once the
        // row is destroyed.
        QTimer::singleShot(0, this, [this] {
            const bool alone = !context_.drops || !context_.drops->dragPayload(task().id).contains(QLatin1Char('\n'));
            if (isSelected() && hasFocus() && !focusArriving_ && alone)
                context_.design.announce(this, accessibilityDescription() + QStringLiteral(", selected"));
        });
    };
    if (inputs_.isSelected == selected) {
        // The row that holds the keyboard left the one chosen of several
        // (Space on it): chosen all along, it tells a screen reader nothing
        // of itself, so its being the one chosen now is told.
        if (selected && withOthersBefore && !withOthers && hasFocus())
            tellChosenSoon();
        return;
    }
    inputs_.isSelected = selected;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    if (selected && hasFocus())
        tellChosenSoon();
    update();
}

void TaskRowView::setKeepsAccessoryVisible(bool keep)
{
    inputs_.keepsAccessoryVisible = keep;
    placeChildren();
}

// The row takes the accessory over as its child. A replaced one goes through deleteLater(), which
// lets it finish an event it may be handling. Passing the same widget keeps it and renews its
// effect, and null takes the accessory away.
void TaskRowView::setHoverAccessory(QWidget* accessory)
{
    if (inputs_.hoverAccessory && inputs_.hoverAccessory != accessory)
        inputs_.hoverAccessory->deleteLater();
    inputs_.hoverAccessory = accessory;
    if (accessory) {
        accessory->setParent(this);
        accessory->setGraphicsEffect(new QGraphicsOpacityEffect(accessory));
    }
    placeChildren();
}

// The names can bring in or remove the second line, and the height with it. placeChildren() is
// still called by hand, because a height that stays the same brings no resize event.
void TaskRowView::setNames(const std::optional<QString>& projectName, const std::optional<QString>& folderName)
{
    inputs_.projectName = projectName;
    inputs_.folderName = folderName;
    setFixedHeight(rowHeight());
    placeChildren();
    update();
}

void TaskRowView::setFocusGoalTitle(const std::optional<QString>& title)
{
    if (inputs_.focusGoalTitle == title)
        return;
    inputs_.focusGoalTitle = title;
    setFixedHeight(rowHeight());
    placeChildren();
    update();
}

// Hides the badge while a day marker takes its place. Otherwise the badge is created for the first
// task that has an indicator and kept from then on: a later task without one is handed to it all
// the same, and layout() gives no room to a badge whose size hint has no width.
void TaskRowView::refreshBadge()
{
    if (inputs_.dayMarker) {
        if (badge_)
            badge_->hide();
        return;
    }
    const pickers::ScheduleBadgeInputs badge{inputs_.task, inputs_.configuration.mdHideDate,
        inputs_.configuration.timelineDirection, inputs_.placementDay};
    // Most rows show no badge: they get no widget for it.
    if (!badge_) {
        if (pickers::resolveIndicator(badge, context_.clock.now(), context_.calendar()).kind
            == pickers::BadgeIndicator::Kind::None)
            return;
        badge_ = new pickers::ScheduleBadgeView(context_.design, context_.clock, context_.calendar, this);
    }
    badge_->setInputs(badge);
    badge_->show();
}

// --- Derived values ----------------------------------------------------------

QString TaskRowView::displayTitle() const
{
    return TaskRowText::displayTitle(inputs_.task.title);
}

QString TaskRowView::secondLineText() const
{
    return TaskRowText::secondLine(inputs_.configuration.mdShowProjectOnly, inputs_.projectName, inputs_.folderName);
}

bool TaskRowView::isMdHeight() const
{
    return rowHeight() == TaskRowText::mediumRowHeight;
}

int TaskRowView::rowHeight() const
{
    return TaskRowText::rowHeight(inputs_.configuration, inputs_.projectName, inputs_.folderName);
}

// Built anew at each call from the title and the follow-up store. Callers match this list by index
// with the rectangles from layout(), so nothing that changes the title or the store may run
// between the two calls.
std::vector<MarkerChip> TaskRowView::markerChips() const
{
    const TaskMarkers markers = TaskMarkers::parse(TaskRowText::shownTitlePart(inputs_.task.title));
    std::optional<QString> person;
    bool due = false;
    if (context_.followUps) {
        const auto& open = context_.followUps->openByTaskId();
        if (const auto found = open.find(inputs_.task.id); found != open.end())
            person = found->second.personName;
        due = context_.followUps->dueEntry(inputs_.task.id).has_value();
    }
    return MarkerChip::chips(markers, person, due);
}

// Empty unless the task has a due follow-up and there is someone to take the answer, so callers
// also use it as the test for whether the row offers the answers. The function does not refer to
// the row: it keeps the entry as it was found and holds the actions weakly, so an open menu can
// still call it after the row has been rebuilt.
std::function<void(FollowUpRowAction)> TaskRowView::followUpAnswer() const
{
    if (!context_.followUps || !context_.taskActions)
        return {};
    const auto entry = context_.followUps->dueEntry(inputs_.task.id);
    if (!entry)
        return {};
    QPointer<TaskActions> actions(context_.taskActions);
    return [actions, entry = *entry](FollowUpRowAction action) {
        if (actions)
            actions->answerFollowUp(action, entry, std::nullopt);
    };
}

// No flag without a due date, nor once the task is completed. The words and the overdue mark are
// worked out from one and the same moment, so they cannot fall on two sides of a day's turn.
std::optional<TaskRowView::DeadlineFlag> TaskRowView::deadlineFlag() const
{
    const WendrilTask& task = inputs_.task;
    if (!task.dueAt || task.completed)
        return std::nullopt;
    const QDateTime now = context_.clock.now();
    const Calendar calendar = context_.calendar();
    return DeadlineFlag{TaskRowText::deadline(*task.dueAt, now, calendar), task.isOverdue(now, calendar)};
}

// A description of spaces or line breaks alone does not count and brings no glyph.
bool TaskRowView::hasDescription() const
{
    return inputs_.task.description && !inputs_.task.description->trimmed().isEmpty();
}

// Joins, in this order, the title, the chips, the goal, the state, the schedule, the deadline and
// the place. A task due in two days might read "Send report, follow up with Ann today, due in 2
// days, in Office". setTask() compares the text before and after a change to decide whether there
// is something new to say.
QString TaskRowView::accessibilityDescription() const
{
    const WendrilTask& task = inputs_.task;
    QStringList parts{displayTitle()};
    for (const MarkerChip& chip : markerChips()) {
        switch (chip.kind) {
        case MarkerChip::Kind::Waiting:
            parts << QStringLiteral("waiting on ") + chip.name;
            break;
        case MarkerChip::Kind::FollowUp:
            parts << QStringLiteral("follow up with ") + chip.name + QStringLiteral(" today");
            break;
        case MarkerChip::Kind::Action:
            parts << QStringLiteral("#") + chip.name;
            break;
        case MarkerChip::Kind::Person:
            parts << QStringLiteral("@") + chip.name;
            break;
        }
    }
    if (inputs_.focusGoalTitle)
        parts << QStringLiteral("serves ") + *inputs_.focusGoalTitle;
    if (task.completed)
        parts << QStringLiteral("completed");
    else if (task.canceled)
        parts << LetGoWording::state.toLower();
    else if (task.someday)
        parts << QStringLiteral("someday");
    const QDateTime now = context_.clock.now();
    const Calendar calendar = context_.calendar();
    if (task.plannedAt) {
        const QDate today = calendar.day(DayNavigation::activeDay(now, calendar));
        parts << QStringLiteral("scheduled ") + DayFormats::relativePhrase(calendar.day(*task.plannedAt), today);
    }
    if (task.dueAt && !task.completed) {
        const int n = DayNavigation::daysFromActiveDay(*task.dueAt, now, calendar);
        if (task.isOverdue(now, calendar))
            parts << QStringLiteral("overdue");
        else if (n == 0)
            parts << QStringLiteral("due today");
        else if (n > 0)
            parts << QStringLiteral("due in %1 day%2").arg(n).arg(n == 1 ? QString() : QStringLiteral("s"));
    }
    // One place is enough to hear: the folder is named only when there is no project name.
    if (inputs_.projectName && !inputs_.projectName->isEmpty())
        parts << QStringLiteral("in ") + *inputs_.projectName;
    else if (inputs_.folderName && !inputs_.folderName->isEmpty())
        parts << QStringLiteral("in ") + *inputs_.folderName;
    return parts.join(QStringLiteral(", "));
}

QString TaskRowView::accessibilityHint() const
{
    return inputs_.task.completed || inputs_.task.canceled ? QString() : TaskRowText::openHint;
}

QStringList TaskRowView::accessibilityActionNames() const
{
    QStringList names;
    if (inputs_.onRestore)
        names << restoreHelp;
    if (followUpAnswer()) {
        for (FollowUpRowAction action : FollowUpRowActions::allCases)
            names << FollowUpRowActions::label(action);
    }
    for (const auto& action : extraActions_)
        names << action.first;
    return names;
}

void TaskRowView::press()
{
    if (inputs_.onTap)
        inputs_.onTap(Qt::NoModifier);
}

// Finds the action by the label that accessibilityActionNames() listed, and searches in the same
// order, so the first wins when two share a label. Each branch returns straight after its call, as
// a callback may rebuild the page. False means that no action has this name.
bool TaskRowView::runAccessibilityAction(const QString& name)
{
    if (name == restoreHelp && inputs_.onRestore) {
        inputs_.onRestore();
        return true;
    }
    if (const auto answer = followUpAnswer()) {
        for (FollowUpRowAction action : FollowUpRowActions::allCases) {
            if (FollowUpRowActions::label(action) == name) {
                answer(action);
                return true;
            }
        }
    }
    for (const auto& action : extraActions_) {
        if (action.first == name) {
            action.second();
            return true;
        }
    }
    return false;
}

// The first match decides, so a completed task that is also archived shows the check mark.
std::optional<QString> TaskRowView::restingSymbol() const
{
    if (inputs_.task.completed)
        return QStringLiteral("checkmark");
    if (inputs_.task.canceled)
        return QStringLiteral("xmark");
    if (inputs_.task.archived)
        return QStringLiteral("archivebox");
    return std::nullopt;
}

// Serves the check box and the restore mark, which share the leading square. A restore handler
// takes precedence, and the toggle is then not called.
void TaskRowView::pressCheckbox()
{
    if (inputs_.onRestore)
        inputs_.onRestore();
    else if (inputs_.onToggle)
        inputs_.onToggle();
}

// The restore mark or the note icon takes the square in the other cases. The accessible box, the
// hit test and the painting rest on the same two conditions.
bool TaskRowView::hasCheckbox() const
{
    return !inputs_.onRestore && !inputs_.task.isNote();
}

bool TaskRowView::isAccessoryShown() const
{
    return inputs_.hoverAccessory && (hovered_ || inputs_.keepsAccessoryVisible);
}

// --- Geometry ----------------------------------------------------------------

TaskRowView::Layout TaskRowView::layout() const
{
    // The parts of fixed size claim their room first, from both edges inward, and the title gets
    // what is left. The chips, the goal and the glyphs then follow directly after the end of the
    // title, wherever that falls.
    Layout l;
    const double h = rowHeight();
    const bool md = isMdHeight();
    // The two lines of a medium row form a block 36 high, centred in the row: 20 for the first
    // line, whose centre lies 10 down, and 16 for the second. A height of 48 would give (48 - 36)
    // / 2 + 10 = 16.
    l.lineY = md ? (h - 36) / 2 + 10 : h / 2;
    double x = padding;
    l.leading = QRectF(x, l.lineY - leadingSize / 2, leadingSize, leadingSize);
    x += leadingSize + leadingGap;
    // 12 + 16 + 8 = 36 from the left edge. Kept aside because x moves on, while the second line
    // starts here again, below the badge or the title.
    const double contentLeft = x;
    double right = width() - padding;

    if (const auto flag = deadlineFlag()) {
        const double w = flagSymbolSize + 2 + textWidth(DSFont::smRegular(), flag->text);
        l.flag = QRectF(right - w, l.lineY - 10, w, 20);
        right -= w + spacing;
    }
    // The place is worked out even while the accessory is hidden, so it fades in where it belongs.
    // It takes room from the title only while it counts as shown; when the pointer leaves, the
    // title has that room back at once, during the fade.
    if (inputs_.hoverAccessory) {
        const QSize size = inputs_.hoverAccessory->sizeHint();
        l.accessory = QRectF(right - size.width(), l.lineY - size.height() / 2.0, size.width(), size.height());
        if (isAccessoryShown())
            right -= size.width() + spacing;
    }
    // The flexible gap between the title group and the trailing parts.
    right -= spacing;

    if (inputs_.dayMarker) {
        const double w = textWidth(DSFont::smRegular(), *inputs_.dayMarker);
        l.badge = QRectF(x, l.lineY - 10, w, 20);
        x += w + spacing;
    } else if (badge_) {
        // A badge without width takes no spacing either, so the title starts where it would
        // without a badge.
        const QSize size = badge_->sizeHint();
        if (size.width() > 0) {
            l.badge = QRectF(x, l.lineY - size.height() / 2.0, size.width(), size.height());
            x += size.width() + spacing;
        }
    }

    const std::vector<MarkerChip> chips = markerChips();
    const ChipsLayout chipsLayout = layoutChips(chips);
    std::vector<QString> glyphs;
    if (hasDescription())
        glyphs.push_back(QStringLiteral("doc.text"));
    if (inputs_.task.recurrenceRuleId || inputs_.task.integrationRecurring)
        glyphs.push_back(QStringLiteral("repeat"));
    if (inputs_.configuration.showIntegrationIcon && inputs_.task.integrationType)
        glyphs.push_back(IntegrationIcon::symbol(inputs_.task.integrationType));
    // What the marks behind the title need, summed before the title is measured so that the title
    // shrinks and not they. A goal and two glyphs need 7 + 12 + 2 * (3 + 12) = 49.
    double fixed = 0;
    if (!chips.empty())
        fixed += markGap + chipsLayout.width;
    if (inputs_.focusGoalTitle)
        fixed += markGap + glyphSize;
    fixed += double(glyphs.size()) * (glyphSpacing + glyphSize);

    const QString title = displayTitle();
    const double full = QFontMetricsF(DSFont::mdMedium()).horizontalAdvance(title);
    // Not clamped before the flag's words give their room back: a row too
    // narrow for the whole flag gets that room less what it lacked, so the
    // title never runs under the flag.
    double room = right - x - fixed;
    // With a room of 40 and a flag 66 wide, the words go and the title gets 40 + 66 - 14 = 92. Not
    // while the accessory is shown: it already stands to the left of the whole flag, so the room
    // set free lies beyond it and the title would run under it.
    if (room < titleFloor && l.flag.width() > flagSymbolSize && !isAccessoryShown()) {
        room += l.flag.width() - flagSymbolSize;
        l.flag.setLeft(l.flag.right() - flagSymbolSize);
    }
    room = std::max(0.0, room);
    const double titleWidth = std::min(std::ceil(full), room);
    l.titleTruncated = TruncationHelp::isCutOff(full, room);
    l.titleText = TruncationHelp::line(title, DSFont::mdMedium(), room);
    l.title = QRectF(x, l.lineY - 10.5, titleWidth, 20);
    x += titleWidth;
    if (!chips.empty()) {
        l.chipsOrigin = QPointF(x + markGap, l.lineY);
        // The chips come centred on y 0, so moving them by the origin also centres them on the
        // line.
        for (const QRectF& chip : chipsLayout.chips)
            l.chips.push_back(chip.translated(l.chipsOrigin));
        x += markGap + chipsLayout.width;
    }
    if (inputs_.focusGoalTitle) {
        l.goal = QRectF(x + markGap, l.lineY - glyphSize / 2, glyphSize, glyphSize);
        x += markGap + glyphSize;
    }
    for (const QString& glyph : glyphs) {
        l.glyphs.emplace_back(QRectF(x + glyphSpacing, l.lineY - glyphSize / 2, glyphSize, glyphSize), glyph);
        x += glyphSpacing + glyphSize;
    }
    // Runs on to the right padding, as the flag and the accessory belong to the first line. It
    // stays empty in a small row, and paintEvent() then draws no second line.
    if (md)
        l.secondLine = QRectF(contentLeft, l.lineY + 10, width() - padding - contentLeft, 16);
    return l;
}

QRectF TaskRowView::leadingRect() const
{
    return layout().leading;
}

// Only the chips that are drawn have a rectangle; a negative index or one past them gives an empty
// one.
QRectF TaskRowView::chipRect(qsizetype index) const
{
    const Layout l = layout();
    return index >= 0 && index < qsizetype(l.chips.size()) ? l.chips[size_t(index)] : QRectF();
}

QRectF TaskRowView::goalRect() const
{
    return layout().goal;
}

QRectF TaskRowView::flagRect() const
{
    return layout().flag;
}

QRectF TaskRowView::titleRect() const
{
    return layout().title;
}

QSize TaskRowView::sizeHint() const
{
    return {400, rowHeight()};
}

QSize TaskRowView::minimumSizeHint() const
{
    return {120, rowHeight()};
}

// Besides the places, this carries the hover fade: each step of the animation calls it to pass
// hoverAmount_ on as the accessory's opacity.
void TaskRowView::placeChildren()
{
    const Layout l = layout();
    if (badge_) {
        badge_->setGeometry(l.badge.toRect());
    }
    if (QWidget* accessory = inputs_.hoverAccessory) {
        accessory->setGeometry(l.accessory.toRect());
        const double opacity = inputs_.keepsAccessoryVisible ? 1.0 : hoverAmount_;
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(accessory->graphicsEffect()))
            effect->setOpacity(opacity);
        // The second test keeps a fading accessory in view: hovered_ is already false while the
        // opacity still runs down. Once it is gone the widget is hidden, so it takes no clicks
        // from the row.
        accessory->setVisible(isAccessoryShown() || opacity > 0.001);
    }
}

void TaskRowView::resizeEvent(QResizeEvent* event)
{
    placeChildren();
    QWidget::resizeEvent(event);
}

// --- Painting ----------------------------------------------------------------

void TaskRowView::paintEvent(QPaintEvent*)
{
    const DesignContext& design = context_.design;
    const ThemePalette& palette = design.palette();
    const Layout l = layout();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    // The selection replaces the hover background, so a selected row does not change its fill
    // under the pointer.
    if (inputs_.isSelected) {
        painter.fillPath(shape, withAlpha(design.color(palette.accentPrimary), 0.12));
        if (palette.selectionStrokeOpacity > 0) {
            QPainterPath inner;
            // Moved in by half the pen's width, so that the stroke of 1 lies wholly inside the row
            // instead of being cut in half at its edge. The radius shrinks by as much to keep the
            // curve parallel to the fill's.
            inner.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
            QPen pen(withAlpha(design.color(palette.accentPrimary), palette.selectionStrokeOpacity), 1, Qt::SolidLine,
                Qt::FlatCap, Qt::MiterJoin);
            pen.setMiterLimit(10);
            painter.strokePath(inner, pen);
        }
    } else if (hoverAmount_ > 0) {
        // Follows the fade: halfway through, 0.3 * 0.5 leaves 0.15 of the colour's alpha.
        painter.fillPath(shape, withAlpha(design.color(palette.bgElevated), 0.3 * hoverAmount_));
    }

    if (inputs_.onRestore)
        paintRestoreMark(painter, l.leading, restingSymbol(), hovered_, leadingHovered_, design);
    else if (inputs_.task.isNote())
        paintNoteIcon(painter, l.leading, design);
    else
        checkbox_.paint(painter, l.leading, checkboxHover_, {});

    if (inputs_.dayMarker) {
        painter.setFont(DSFont::smRegular());
        painter.setPen(design.color(palette.textTertiary));
        painter.drawText(l.badge, Qt::AlignVCenter | Qt::AlignLeft, *inputs_.dayMarker);
    }

    const WendrilTask& task = inputs_.task;
    const bool ended = task.completed || task.canceled;
    QFont titleFont = DSFont::mdMedium();
    titleFont.setStrikeOut(ended);
    painter.setFont(titleFont);
    painter.setPen(titleColor());
    // The text is clipped at its rectangle, so 1 more in width leaves room for a last letter that
    // reaches a little past its measured advance.
    painter.drawText(l.title.adjusted(0, 0, 1, 0), Qt::AlignVCenter | Qt::AlignLeft, l.titleText);

    if (!l.chips.empty())
        paintChips(painter, l.chipsOrigin, markerChips(), design);
    if (!l.goal.isEmpty())
        paintGoalMark(painter, l.goal, design);
    for (const auto& [glyph, symbol] : l.glyphs)
        Symbols::paint(painter, glyph, symbol, design.color(palette.textTertiary), int(glyphSize));

    if (const auto flag = deadlineFlag()) {
        const QColor calm = design.color(inputs_.faint ? palette.textTertiary : palette.textSecondary);
        const QColor symbolColor = flag->overdue ? design.color(palette.accentDanger) : calm;
        const QColor textColor = flag->overdue ? design.color(palette.dangerText) : calm;
        const QRectF symbol(l.flag.left(), l.lineY - flagSymbolSize / 2, flagSymbolSize, flagSymbolSize);
        Symbols::paint(painter, symbol, QStringLiteral("flag.fill"), symbolColor, int(flagSymbolSize));
        painter.setFont(DSFont::smRegular());
        painter.setPen(textColor);
        if (l.flag.width() > flagSymbolSize)
            painter.drawText(l.flag.adjusted(flagSymbolSize + 2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, flag->text);
    }

    if (!l.secondLine.isEmpty()) {
        painter.setFont(DSFont::smRegular());
        painter.setPen(design.color(palette.textTertiary));
        const QString text
            = QFontMetricsF(DSFont::smRegular()).elidedText(secondLineText(), Qt::ElideRight, l.secondLine.width());
        painter.drawText(l.secondLine, Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    // Last, so that the ring lies over the background and the selection stroke.
    if (isRinged())
        design::paintFocusRing(painter, QRectF(rect()), design, radius);
}

void TaskRowView::takeKeyboard()
{
    // Asked for here as well, because setFocus() on a row that already has the keyboard sends no
    // focus event, and so brings no repaint.
    update();
    setFocus(Qt::OtherFocusReason);
}

void TaskRowView::keyPressEvent(QKeyEvent* event)
{
    // Return and Space open the row, which draws its ring while it has the
    // keyboard.
    const bool opens = event->modifiers() == Qt::NoModifier
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space);
    if (opens && inputs_.onTap) {
        // Opening may rebuild the page, so only the event is touched after this call.
        inputs_.onTap(Qt::NoModifier);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TaskRowView::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void TaskRowView::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

QColor TaskRowView::titleColor() const
{
    const WendrilTask& task = inputs_.task;
    const ThemePalette& palette = context_.design.palette();
    // Being archived makes a note faint, but not a task: a task turns faint when it is completed,
    // canceled or marked so by the inputs.
    const bool faint = inputs_.faint || task.completed || task.canceled || (task.isNote() && task.archived);
    return context_.design.color(faint ? palette.textTertiary : palette.textPrimary);
}

// --- Pointer -----------------------------------------------------------------

void TaskRowView::watchMoves(bool watch)
{
    // The list is kept because the row may have been given another parent since, and a walk up
    // from here would then pass the old ancestors by. The pointers are weak, as an ancestor can be
    // destroyed meanwhile.
    for (const QPointer<QWidget>& ancestor : std::as_const(watchedAncestors_))
        if (ancestor)
            ancestor->removeEventFilter(this);
    watchedAncestors_.clear();
    if (!watch)
        return;
    // Any container between the row and the window may be the one that moves when a list scrolls,
    // so each gets the filter; the window itself gets none. Only a hovered row listens.
    for (QWidget* ancestor = parentWidget(); ancestor && !ancestor->isWindow(); ancestor = ancestor->parentWidget()) {
        ancestor->installEventFilter(this);
        watchedAncestors_ << ancestor;
    }
}

bool TaskRowView::eventFilter(QObject* watched, QEvent* event)
{
    // The row moved with a list that moved or changed size around it.
    if (hovered_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched != this)
        followPointerAfterMove();
    // The ancestors' events are only listened to: the base class returns false, so they still
    // reach their widget.
    return QWidget::eventFilter(watched, event);
}

void TaskRowView::followPointerAfterMove()
{
    // What now lies under the pointer hears it there; this row, once its
    // place has settled, lets go of the hover when the pointer is no longer
    // on it (the toolkit tells a widget that moves away nothing).
    // Once a turn, however many moves a layout makes.
    if (pointerCheckPending_)
        return;
    pointerCheckPending_ = true;
    design::followRestingPointer(this);
    QTimer::singleShot(0, this, [this] {
        pointerCheckPending_ = false;
        if (!hovered_ || QApplication::mouseButtons() != Qt::NoButton)
            return;
        const QPoint global = QCursor::pos(screen());
        QWidget* under = QApplication::widgetAt(global);
        // The row's rectangle alone does not settle it: a row scrolled out of its view, or covered
        // by something, still contains the point while another widget lies under the pointer. A
        // child such as the accessory counts as the row.
        if (rect().contains(mapFromGlobal(global)) && (under == this || isAncestorOf(under)))
            return;
        // Goes through leaveEvent() and not straight to pointerLeft(), so that an open menu still
        // holds the hover.
        QEvent leave(QEvent::Leave);
        leaveEvent(&leave);
    });
}

void TaskRowView::setHovered(bool hovered)
{
    if (hovered_ == hovered)
        return;
    // Changes at once and decides the room in the layout, while hoverAmount_ follows over the
    // length of the fade.
    hovered_ = hovered;
    watchMoves(hovered);
    // A running fade is stopped where it stands, and the new one starts from the amount reached: a
    // pointer that leaves at 0.6 fades from 0.6 to 0, without a jump.
    if (hoverFade_)
        hoverFade_->stop();
    const int duration = context_.design.duration(DSAnimation::fastAnimation.milliseconds);
    // With no time to animate in, the end value is set in one step, and the children and the
    // picture follow it here instead of in the animation's callback.
    if (duration == 0) {
        hoverAmount_ = hovered ? 1 : 0;
        placeChildren();
        update();
        return;
    }
    auto* fade = new QVariantAnimation(this);
    fade->setStartValue(hoverAmount_);
    fade->setEndValue(hovered ? 1.0 : 0.0);
    fade->setDuration(duration);
    fade->setEasingCurve(QEasingCurve::OutQuad);
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        hoverAmount_ = value.toDouble();
        placeChildren();
        update();
    });
    hoverFade_ = fade;
    // Before the first step of the animation, so that the accessory is in its place and, on
    // entering, already visible at the opacity the fade starts from.
    placeChildren();
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

bool TaskRowView::isCheckboxHoverAnimating() const
{
    return checkboxGlide_->isRunning();
}

void TaskRowView::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void TaskRowView::leaveEvent(QEvent* event)
{
    // An open menu takes the pointer away from the row, which would count as leaving. The hover
    // stays, and the handler set in holdHoverWhileOpen() settles it when the menu hides.
    if (!menuHoldsHover_)
        pointerLeft();
    QWidget::leaveEvent(event);
}

void TaskRowView::pointerLeft()
{
    setHovered(false);
    if (leadingHovered_) {
        leadingHovered_ = false;
        checkboxGlide_->to(0);
        update();
    }
}

void TaskRowView::holdHoverWhileOpen(QMenu* menu)
{
    menuHoldsHover_ = true;
    // A menu opened from the keyboard may belong to a row the pointer is not on; that row is lit
    // too while its menu is open.
    setHovered(true);
    connect(menu, &QMenu::aboutToHide, this, [this] {
        menuHoldsHover_ = false;
        // The menu took the pointer's events while it was open: the row may
        // have heard no leave of a pointer long gone.
        if (design::pointerIsOver(this))
            setHovered(true);
        else
            pointerLeft();
    });
}

// Tells what a click at the point would do. The leading square counts only when it holds something
// to press, so a click on a note's icon falls through to the row and opens the note. A follow-up
// chip counts only while there is an answer to give; the other chips are part of the row.
TaskRowView::Part TaskRowView::partAt(const QPointF& point) const
{
    if (!rect().contains(point.toPoint()))
        return Part::None;
    const Layout l = layout();
    if (l.leading.contains(point) && (inputs_.onRestore || hasCheckbox()))
        return Part::Leading;
    if (followUpAnswer()) {
        const std::vector<MarkerChip> chips = markerChips();
        // Bounded by the rectangles, since chips may hold more entries than the few that are
        // drawn. Entry and rectangle share their index.
        for (size_t i = 0; i < l.chips.size(); ++i) {
            if (chips[i].kind == MarkerChip::Kind::FollowUp && l.chips[i].contains(point))
                return Part::FollowUpChip;
        }
    }
    return Part::Row;
}

void TaskRowView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressAt_ = event->position().toPoint();
    pressed_ = true;
    // Accepting the press makes the toolkit send the moves and the release here too, even when the
    // pointer has left the row by then.
    event->accept();
}

void TaskRowView::mouseMoveEvent(QMouseEvent* event)
{
    const bool overLeading = partAt(event->position()) == Part::Leading;
    if (overLeading != leadingHovered_) {
        leadingHovered_ = overLeading;
        checkboxGlide_->to(overLeading ? 1 : 0);
        update();
    }
    // A drag has to pass the platform's start distance and to have begun on the plain row: the
    // place of the press is tested, not the present one, so a press on the box or a follow-up chip
    // does not turn into a drag.
    if (pressed_ && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()
        && partAt(pressAt_) == Part::Row) {
        // Cleared before the drag runs, so that a release which follows it does not count as a
        // click.
        pressed_ = false;
        startDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void TaskRowView::mouseReleaseEvent(QMouseEvent* event)
{
    // A release whose press is no longer pending, as after a drag, does nothing here.
    if (event->button() != Qt::LeftButton || !pressed_)
        return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    const Part part = partAt(event->position());
    // The callbacks may rebuild the page, and this row with it.
    QPointer<TaskRowView> self(this);
    switch (part) {
    case Part::None:
        // Let go outside the row, which calls the press off.
        return;
    case Part::Leading:
        pressCheckbox();
        return;
    case Part::FollowUpChip: {
        const Layout l = layout();
        const std::vector<MarkerChip> chips = markerChips();
        for (size_t i = 0; i < l.chips.size(); ++i) {
            if (chips[i].kind == MarkerChip::Kind::FollowUp && l.chips[i].contains(event->position())) {
                menu_ = openFollowUpMenu(this, l.chips[i], followUpAnswer());
                if (menu_)
                    holdHoverWhileOpen(menu_);
                return;
            }
        }
        return;
    }
    case Part::Row:
        if (inputs_.onTap)
            inputs_.onTap(event->modifiers());
        return;
    }
}

void TaskRowView::contextMenuEvent(QContextMenuEvent* event)
{
    // The base class ignores the event, which passes it on to the parent widget.
    if (!menuProvider_)
        return QWidget::contextMenuEvent(event);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("taskRowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menuProvider_(*menu, inputs_.task);
    // A menu without entries is not opened, so it would not be closed either, and the attribute
    // above would not delete it.
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu_ = menu;
    // Has to come before the popup, so that leaveEvent() already holds back when the menu draws
    // the pointer away.
    holdHoverWhileOpen(menu);
    design::popupContextMenu(menu, event);
}

bool TaskRowView::event(QEvent* event)
{
    // A row that moves out from under a resting pointer hears no leave from
    // the toolkit: the pointer is asked again where it rests.
    if (event->type() == QEvent::Move && hovered_)
        followPointerAfterMove();
    if (event->type() == QEvent::FocusIn) {
        // Stays true until the event loop turns again, so a selection made in the course of the
        // same focus move finds it set and announces nothing: the screen reader speaks the row on
        // focus anyway.
        focusArriving_ = true;
        QTimer::singleShot(0, this, [this] { focusArriving_ = false; });
    }
    // The keyboard went on to another row (the selection moved on).
    if (event->type() == QEvent::FocusOut && qobject_cast<TaskRowView*>(QApplication::focusWidget()))
        keyboardLeftLast() = this;
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPointF at = help->pos();
        const Layout l = layout();
        QString text;
        if (inputs_.onRestore && l.leading.contains(at))
            text = restoreHelp;
        else if (partAt(at) == Part::FollowUpChip)
            text = followUpMenuHelp;
        else if (inputs_.focusGoalTitle && l.goal.contains(at))
            text = goalMarkText(*inputs_.focusGoalTitle);
        else if (l.titleTruncated && l.title.contains(at))
            text = displayTitle();
        // Between the parts that have a help text there is none, and a tip still open from one of
        // them is taken away.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        // Handled in either case, so that the base class does not go on to show a tip of its own.
        return true;
    }
    return QWidget::event(event);
}

// --- Dragging ----------------------------------------------------------------

QStringList TaskRowView::dragIds() const
{
    // Without the drops state a row carries its own task alone. Otherwise the payload is one id
    // per line, and empty lines drop out: "a" and "b" on two lines give two ids.
    if (!context_.drops)
        return {inputs_.task.id};
    return context_.drops->dragPayload(inputs_.task.id).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString TaskRowView::dragLabel() const
{
    if (inputs_.isSelected && context_.drops)
        return context_.drops->dragLabel(inputs_.task.id, displayTitle());
    return displayTitle();
}

void TaskRowView::startDrag()
{
    auto* drag = new QDrag(this);
    drag->setMimeData(DragPayloads::tasks(dragIds()));
    const DragImage preview = dragPreview(context_.design, dragLabel(), devicePixelRatioF());
    drag->setPixmap(preview.pixmap);
    drag->setHotSpot(preview.hotSpot);
    // The data, the picture and the hot spot have to be set before this: by default it is
    // QDrag::exec(), which returns only when the drag has ended.
    runDrag(*drag);
}

}  // namespace wendril::rows
