/*
 * Draws the focus goals as a row of chips, lets one chip be swapped for a title field, and sends
 * each answer to the goal store or to Drops. The row builds its widgets from two things it holds,
 * the goals handed to the constructor and the rename under way, so starting or ending a rename is
 * a state change followed by rebuild(). Which goal is armed is not kept here: Drops holds it,
 * toggleArm() asks for a change, and the chips follow its signal through refreshArms(). Chips and
 * the field are watched by one event filter, which handles keys, the context menu and loss of
 * focus. Refused writes show up as toasts.
 */
#include "daypage/FocusGoalsRow.h"

#include "days/DayNavigation.h"
#include "design/AccessibilityActions.h"
#include "design/Boxes.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Hover.h"
#include "design/InPlaceEdit.h"
#include "design/Shortcuts.h"
#include "design/Symbols.h"
#include "design/RoleColours.h"
#include "goals/GoalRules.h"
#include "models/Goal.h"
#include "state/Drops.h"
#include "state/SidebarState.h"
#include "stores/GoalStore.h"
#include "viewlogic/FocusGoals.h"
#include "viewlogic/ToastManager.h"
#include "writes/GoalWrites.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace wendril::daypage {

using namespace design;

namespace {

// Both size hints and paintEvent() work from this, so the space asked for and the space drawn in
// change together.
constexpr int symbolSize = 12;

QColor atOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// `from` turned `amount` of the way to `to`.
QColor mix(const QColor& from, const QColor& to, double amount)
{
    // An amount of 0 gives `from` and 1 gives `to`; a channel going from 0.4 to 0.8 at 0.25 lands
    // on 0.5. Alpha is blended like the rest.
    const auto between = [amount](float a, float b) { return a + (b - a) * float(amount); };
    return QColor::fromRgbF(between(from.redF(), to.redF()), between(from.greenF(), to.greenF()),
        between(from.blueF(), to.blueF()), between(from.alphaF(), to.alphaF()));
}

// The field that stands in for a chip while its goal's title is edited:
// the goal's mark beside it, on the input fill with an accent edge.
class GoalRenameBox : public QWidget {
public:
    GoalRenameBox(DesignContext& context, QLineEdit* field, QWidget* parent)
        : QWidget(parent)
        , context_(context)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 3, 6, 3);
        row->setSpacing(4);
        row->addWidget(new SymbolView(QStringLiteral("scope"), symbolSize,
            context.roleColor(&ThemePalette::textTertiary), this));
        // The box takes the field over from the row, so deleting the box in rebuild() takes the
        // field with it.
        field->setParent(this);
        field->setFrame(false);
        row->addWidget(field, 1);
        design::styleWidget(field, context_, QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; color: {textPrimary}; }"));
        connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBox(painter, QRectF(rect()), 6, context_.color(context_.palette().bgInput),
            QPen(context_.color(context_.palette().accentPrimary), 1));
    }

private:
    DesignContext& context_;
};

}  // namespace

// --- FocusGoalChip ----------------------------------------------------------------

FocusGoalChip::FocusGoalChip(DesignContext& context, const QString& title, QWidget* parent)
    : QAbstractButton(parent)
    , context_(context)
{
    setText(title);
    setFont(DSFont::baseRegular());
    // Focus has to be possible by Tab and by click, because the row's arrow, Return and Escape
    // handling acts on the chip that receives the key.
    setFocusPolicy(Qt::StrongFocus);
    setCheckable(false);
    // A long title gives way at its tail rather than widening the page.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    hover_ = new HoverFade(this, context_);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void FocusGoalChip::setServed(bool served)
{
    served_ = served;
    update();
}

void FocusGoalChip::setArmed(bool armed)
{
    armed_ = armed;
    update();
}

// Armed wins over hover and focus: an armed chip keeps its accent text whatever the pointer does.
QColor FocusGoalChip::textColor() const
{
    const ThemePalette& palette = context_.palette();
    if (armed_)
        return context_.color(palette.accentText);
    return mix(context_.color(palette.textTertiary), context_.color(palette.textSecondary), hoverAmount());
}

// At rest the amount is 0 and the fill fully transparent; halfway through the hover fade it is the
// elevated colour at 0.15.
QColor FocusGoalChip::fill() const
{
    const ThemePalette& palette = context_.palette();
    if (armed_)
        return atOpacity(context_.color(palette.accentPrimary), 0.12);
    return atOpacity(context_.color(palette.bgElevated), 0.3 * hoverAmount());
}

// Padding, symbol, gap and padding come to 6 + 12 + 4 + 6 = 28, so a title 100 wide asks for 128.
// paintEvent() places the symbol and text by the same numbers; change them in both places or
// titles are cut too early.
QSize FocusGoalChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {6 + symbolSize + 4 + metrics.horizontalAdvance(text()) + 6, metrics.height() + 6};
}

QSize FocusGoalChip::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {6 + symbolSize + 4 + metrics.horizontalAdvance(QStringLiteral("\u2026")) + 6, metrics.height() + 6};
}

void FocusGoalChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, fill());
    const QColor ink = textColor();
    // The symbol turns accent for a served goal as well, while the text does so only when armed.
    // That keeps the two states apart: served alone still leaves the text to hover and focus.
    const QColor mark = served_ || armed_ ? context_.color(context_.palette().accentPrimary) : ink;
    Symbols::paint(painter, QRectF(6, (height() - symbolSize) / 2.0, symbolSize, symbolSize), QStringLiteral("scope"),
        mark, symbolSize);
    painter.setFont(font());
    painter.setPen(ink);
    // Takes the same 28 off the width that sizeHint() added, so a chip at its hinted width shows
    // the whole title and a narrower one gets the ellipsis.
    const QRect textRect(6 + symbolSize + 4, 0, width() - (6 + symbolSize + 4) - 6, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetrics(font()).elidedText(text(), Qt::ElideRight, textRect.width()));
}

double FocusGoalChip::hoverAmount() const
{
    // The keyboard's focus shows at once; the pointer's eases in and out.
    return hasFocus() ? 1.0 : hover_->amount();
}

// hoverAmount() jumps to 1 with focus without the fade running, so the repaint is asked for here.
void FocusGoalChip::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    update();
}

void FocusGoalChip::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

// --- FocusGoalsRow ----------------------------------------------------------------

FocusGoalsRow::FocusGoalsRow(GoalStore& goalStore, Drops& drops, SidebarState& sidebar, ToastManager& toasts,
    std::function<Calendar()> calendar, DesignContext& context, const QDateTime& day, std::vector<Goal> goals,
    FocusGoals::ServedLines servedLines, bool hasEmptyLine, std::map<QString, int> daysSinceMoved, QWidget* parent)
    : QWidget(parent)
    , goalStore_(goalStore)
    , drops_(drops)
    , sidebar_(sidebar)
    , toasts_(toasts)
    , calendar_(std::move(calendar))
    , context_(context)
    , day_(day)
    , goals_(std::move(goals))
    , served_(std::move(servedLines))
    , hasEmptyLine_(hasEmptyLine)
    , daysSinceMoved_(std::move(daysSinceMoved))
{
    setObjectName(QStringLiteral("FocusGoalsRow"));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(6);
    rebuild();
    // The arm can change without a click in this row, so the chips follow the signal. The state at
    // construction was already applied by rebuild().
    connect(&drops_, &Drops::focusGoalArmChanged, this, &FocusGoalsRow::refreshArms);
}

FocusGoalsRow::~FocusGoalsRow()
{
    // A title edit under way is kept when the row goes away (the row is not
    // drawn again: only the write and its failure toast).
    if (rename_ && renameField_) {
        // The draft and the edit are copied out before the state is cleared. The store and the
        // toasts are used from here, so both must outlive the row.
        const QString draft = renameField_->text().trimmed();
        const RenameState edit = *rename_;
        rename_.reset();
        saveRename(edit, draft);
    }
}

// The calendar is asked for on each call. The resulting string is what arms are stored and
// compared by, so every arm check in the row goes through here.
QString FocusGoalsRow::dayString() const
{
    return DayNavigation::dayString(day_, calendar_());
}

// Null for an unknown id, and also for the goal being renamed, which has a field in place of a
// chip.
FocusGoalChip* FocusGoalsRow::chip(const QString& goalId) const
{
    const auto found = chips_.find(goalId);
    return found == chips_.end() ? nullptr : found->second;
}

// The pointer leads into goals_ and is good only as long as that vector is left alone. Null for
// the rename field and for chips that an earlier rebuild() has dropped.
const Goal* FocusGoalsRow::goalOf(QObject* chip) const
{
    for (const Goal& goal : goals_) {
        const auto found = chips_.find(goal.id);
        if (found != chips_.end() && found->second == chip)
            return &goal;
    }
    return nullptr;
}

void FocusGoalsRow::rebuild()
{
    // takeAt() hands over only the layout item, so the widget needs its own deletion. It is
    // deferred because a rebuild can start inside a signal of the very widget being dropped, such
    // as Return in the field or a chip's Rename action. The closing stretch has no widget.
    while (QLayoutItem* item = row_->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // Emptied at once, while the old chips still await deletion: events that reach them until then
    // match no goal and are ignored.
    chips_.clear();
    for (const Goal& goal : goals_) {
        const QString title = FocusGoals::title(goal);
        if (rename_ && rename_->goalId == goal.id) {
            renameField_ = new QLineEdit(rename_->original, this);
            renameField_->setObjectName(QStringLiteral("goalTitle"));
            renameField_->setAccessibleName(QStringLiteral("Goal title"));
            renameField_->setMaximumWidth(220);
            renameField_->setFont(DSFont::baseRegular());
            renameField_->installEventFilter(this);
            design::endsOnPressOutside(renameField_);
            connect(renameField_, &QLineEdit::returnPressed, this, &FocusGoalsRow::commitRename);
            // Before the chips give way, the field keeps its width.
            auto* box = new GoalRenameBox(context_, renameField_, this);
            box->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
            row_->addWidget(box);
            QPointer<QLineEdit> field = renameField_;
            // The focus waits one turn of the event loop. A commit or cancel may have removed the
            // field by then, hence the guarded pointer.
            QTimer::singleShot(0, this, [field] {
                if (field)
                    field->setFocus(Qt::OtherFocusReason);
            });
            continue;
        }
        const std::vector<int> lines = served_.count(goal.id) ? served_.at(goal.id) : std::vector<int>{};
        // A missing entry is passed on as no value, so a goal that never moved is not mistaken for
        // one that moved 0 days ago.
        const std::optional<int> stalled = daysSinceMoved_.count(goal.id)
            ? std::optional<int>(daysSinceMoved_.at(goal.id))
            : std::nullopt;
        auto* chip = new FocusGoalChip(context_, title, this);
        chip->setServed(!lines.empty());
        chip->setToolTip(FocusGoals::tooltip(title, lines, stalled));
        chip->setAccessibleName(FocusGoals::accessibilityLabel(title, lines, stalled));
        chip->installEventFilter(this);
        const QString id = goal.id;
        // Wraps an action so that it carries the goal's id and looks the goal up when it fires,
        // instead of holding a reference to the loop's element. If no goal has the id any more,
        // nothing happens.
        const auto withGoal = [this, id](auto&& act) {
            return [this, id, act] {
                for (const Goal& g : goals_)
                    if (g.id == id)
                        return act(g);
            };
        };
        connect(chip, &QAbstractButton::clicked, this, withGoal([this](const Goal& g) { toggleArm(g); }));
        addAccessibilityAction(chip, QAccessible::Button, QStringLiteral("Rename"),
            withGoal([this](const Goal& g) { beginRename(g); }));
        addAccessibilityAction(chip, QAccessible::Button, QStringLiteral("Remove from focus"),
            withGoal([this](const Goal& g) { removeFromFocus(g); }));
        addAccessibilityAction(chip, QAccessible::Button, QStringLiteral("Done"),
            withGoal([this](const Goal& g) { drops_.completeGoal(g); }));
        addAccessibilityAction(
            chip, QAccessible::Button, QStringLiteral("Open Goals"), [this] { sidebar_.openGoals(); });
        chips_[goal.id] = chip;
        row_->addWidget(chip);
    }
    row_->addStretch(1);
    // New chips start unarmed, so the current arm has to be put on them again after each rebuild.
    refreshArms();
}

void FocusGoalsRow::refreshArms()
{
    const std::optional<FocusGoalArm>& arm = drops_.focusGoalArm();
    for (const auto& [id, chip] : chips_) {
        // The day must match as well as the goal: a goal in focus on two days lights up only on
        // the day it was armed for.
        const bool armed = arm && arm->day == dayString() && arm->goalId == id;
        chip->setArmed(armed);
        design::setAccessibleSelected(chip, armed);
    }
}

// No chip is changed here; the new look arrives through the focusGoalArmChanged signal.
void FocusGoalsRow::toggleArm(const Goal& goal)
{
    drops_.setFocusGoalArm(FocusGoalArm::toggle(drops_.focusGoalArm(), goal.id, dayString(), hasEmptyLine_));
}

// An edit already open is committed first, so at most one goal is being renamed. The title kept as
// `original` both fills the field and later decides whether anything changed.
void FocusGoalsRow::beginRename(const Goal& goal)
{
    commitRename();
    rename_ = RenameState{goal.id, FocusGoals::title(goal)};
    rebuild();
}

void FocusGoalsRow::commitRename()
{
    // Commits can arrive twice for one edit: Return commits directly, and the field losing focus
    // may queue another. The second finds no rename and stops here.
    if (!rename_)
        return;
    const RenameState edit = *rename_;
    const QString draft = renameField_ ? renameField_->text().trimmed() : QString();
    // Cleared before rebuild(), which would otherwise draw the field again. It also stops the
    // departing field's loss of focus from queuing a further commit.
    rename_.reset();
    renameField_ = nullptr;
    rebuild();
    saveRename(edit, draft);
}

void FocusGoalsRow::saveRename(const RenameState& edit, const QString& draft)
{
    // The draft arrives trimmed, so turning "Run" into "Run " counts as unchanged and writes
    // nothing.
    if (draft.isEmpty() || draft == edit.original)
        return;
    GoalChange change;
    change.description = draft;
    const GoalStore::Result result = goalStore_.update(edit.goalId, change);
    if (const auto* failure = std::get_if<GoalStore::Failure>(&result))
        toasts_.show(failure->reason);
}

// Drops the draft without a write. With the rename cleared before the rebuild, a commit still
// queued from a loss of focus does nothing.
void FocusGoalsRow::cancelRename()
{
    if (!rename_)
        return;
    rename_.reset();
    renameField_ = nullptr;
    rebuild();
}

void FocusGoalsRow::removeFromFocus(const Goal& goal)
{
    if (const std::optional<GoalStore::Failure> failure = goalStore_.setFocus(goal.id, false))
        toasts_.show(failure->reason);
}

void FocusGoalsRow::showMenu(const Goal& goal, const QPoint& at)
{
    // Not the row's child, and not run in a loop of its own: an answer
    // changes the goals, which can build the hero, and this row, again
    // while the menu is still up.
    auto* menu = new QMenu(window());
    menu->setObjectName(QStringLiteral("focusGoalMenu"));
    // The window is the parent, so without this each closed menu would stay in memory until the
    // window itself went.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The actions may fire long after this call returns, so they hold their own copy of the goal.
    // The row is their context object: if it is destroyed first, its actions are disconnected.
    const Goal copy = goal;
    menu->addAction(QStringLiteral("Rename"), this, [this, copy] { beginRename(copy); });
    menu->addAction(QStringLiteral("Remove from focus"), this, [this, copy] { removeFromFocus(copy); });
    menu->addAction(QStringLiteral("Done"), this, [this, copy] { drops_.completeGoal(copy); });
    menu->addSeparator();
    QAction* open = menu->addAction(QStringLiteral("Open Goals"), this, [this] { sidebar_.openGoals(); });
    open->setShortcut(design::Shortcuts::keys(design::ShortcutId::GoGoals));
    menu->popup(at);
}

bool FocusGoalsRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == renameField_) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Put off by a turn, since cancelling rebuilds the row and drops the field whose key
            // press is still being handled.
            QTimer::singleShot(0, this, &FocusGoalsRow::cancelRename);
            return true;
        }
        // The reason for losing focus is not looked at, so moving to another window commits just
        // as a click elsewhere does. The event itself goes on to the field.
        if (event->type() == QEvent::FocusOut && rename_)
            QTimer::singleShot(0, this, &FocusGoalsRow::commitRename);
        return false;
    }
    const Goal* goal = goalOf(watched);
    if (!goal)
        return false;
    if (event->type() == QEvent::ContextMenu) {
        showMenu(*goal, static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Space is left to the button and comes back as clicked. Return is handled and taken here, so
    // one press toggles once.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        toggleArm(*goal);
        return true;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // Always taken, even at either end.
        const int offset = key == Qt::Key_Left ? -1 : 1;
        // With three goals, Right on index 1 moves to 2, and Right on index 2 gives 3, which is
        // out of range, so the focus stays put.
        for (int i = 0; i < int(goals_.size()); ++i) {
            if (goals_[size_t(i)].id == goal->id) {
                const int next = i + offset;
                if (next >= 0 && next < int(goals_.size()))
                    chip(goals_[size_t(next)].id)->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
        return true;
    }
    // Disarms whichever goal is armed for this day, even if another chip has the focus. With
    // nothing armed here, Escape is passed on.
    if (key == Qt::Key_Escape) {
        const std::optional<FocusGoalArm>& arm = drops_.focusGoalArm();
        if (arm && arm->day == dayString()) {
            drops_.setFocusGoalArm(std::nullopt);
            return true;
        }
    }
    return false;
}

}  // namespace wendril::daypage
