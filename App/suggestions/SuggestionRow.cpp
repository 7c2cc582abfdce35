/*
 * Shows one suggestion as a row and turns pointer, keyboard and screen reader input into changes
 * in the stores. New data goes through rebuild(), while hover, keyboard focus and open pickers go
 * through refreshShown(), which swaps the resting tag for the action chips when needed. Chips,
 * checkbox, star, menu edits and accessibility actions all end in the same few operations, such as
 * place(), complete() and answer(). Those write to a store or open a picker and do not edit the
 * suggestion held here; a changed suggestion arrives through setSuggestion(). The pickers work on
 * copies taken when they open, so the row can be updated or destroyed beneath them.
 */
#include "suggestions/SuggestionRow.h"

#include "suggestions/FollowUpChasePicker.h"
#include "suggestions/SuggestionTagView.h"

#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/FocusRing.h"
#include "design/Motion.h"
#include "design/Popover.h"
#include "design/Symbols.h"
#include "design/Tooltip.h"
#include "pickers/DeadlinePickerView.h"
#include "pickers/PickerFrame.h"
#include "pickers/SchedulePickerView.h"
#include "pickers/SharedCalendarView.h"
#include "rows/CapsuleChip.h"
#include "rows/CheckboxView.h"
#include "stores/SuggestionStore.h"
#include "stores/TaskStore.h"

#include "database/FollowUpQueries.h"
#include "models/ActivityLog.h"
#include "models/FollowUp.h"
#include "models/Goal.h"
#include "models/TaskSuggestion.h"
#include "models/WendrilTask.h"
#include "planning/CarryOverAction.h"
#include "planning/DayPlanBuckets.h"
#include "planning/TodayHeaderRows.h"
#include "platform/Clock.h"
#include "state/SelectionState.h"
#include "state/TaskActions.h"
#include "viewlogic/InboxLetGo.h"
#include "viewlogic/ToastManager.h"
#include "viewlogic/WaitingList.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>

namespace wendril::suggestions {

using design::DesignContext;
using Suggestion = TodayHeader::Suggestion;
using TagKind = TodayHeader::Tag::Kind;

namespace {

// Ends the labels of the chips that open a picker. Those labels are also the keys by which
// actionChip() finds the chip to anchor to, so both sides have to build them with this same
// constant.
const QString ellipsis = QString(QChar(0x2026));
// Serves as the symbol's name and as the pill's text. The text itself is not drawn; it is what
// actionLabels() and actionChip() see, while a screen reader gets "Dismiss".
const QString xmarkLabel = QStringLiteral("xmark");

// The star at the row's end: dim at rest, full under the pointer.
class StarButton : public QAbstractButton {
public:
    // `presence` is how far the row's controls are shown (0 at rest, 1 with
    // the pointer on the row or a popover open).
    StarButton(DesignContext& design, std::function<double()> presence, std::function<void(bool)> hovered, QWidget* parent)
        : QAbstractButton(parent), design_(design), presence_(std::move(presence)), hovered_(std::move(hovered))
    {
        // Its action is one of the row's, which holds the keyboard.
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(22, 22);
        setAccessibleName(QStringLiteral("Add to Big 3"));
    }
    bool isHot() const { return hot_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Runs from 0.45 at rest to 1 when fully shown; halfway through the fade it is 0.45 + 0.55
        // × 0.5 = 0.725.
        painter.setOpacity(0.45 + 0.55 * presence_());
        const QColor star = design_.color(design_.palette().accentStar);
        if (hot_) {
            QColor wash = star;
            wash.setAlphaF(0.18);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 6, 6);
            painter.fillPath(shape, wash);
        }
        // Taking 4 off each side of the 22 square leaves 14, the symbol size passed at the end.
        design::Symbols::paint(painter, QRectF(rect()).adjusted(4, 4, -4, -4),
            hot_ ? QStringLiteral("star.fill") : QStringLiteral("star"),
            hot_ ? star : design_.color(design_.palette().textTertiary), 14);
        if (hasFocus()) {
            // Back to full strength, or the ring would be dimmed along with the star.
            painter.setOpacity(1);
            design::paintFocusRing(painter, QRectF(rect()), design_, 6);
        }
    }
    void enterEvent(QEnterEvent*) override { setHot(true); }
    void leaveEvent(QEvent*) override { setHot(false); }

private:
    // hovered_ is called without a check, as presence_ is in paintEvent, so the constructor needs
    // two callbacks that are not empty.
    void setHot(bool hot)
    {
        hot_ = hot;
        hovered_(hot);
        update();
    }

    DesignContext& design_;
    std::function<double()> presence_;
    std::function<void(bool)> hovered_;
    bool hot_ = false;
};

// The dismiss pill: an "xmark" on the chips' capsule.
class DismissPill : public QAbstractButton {
public:
    DismissPill(DesignContext& design, QWidget* parent) : QAbstractButton(parent), design_(design)
    {
        setFocusPolicy(Qt::NoFocus);
        setText(xmarkLabel);
        setAccessibleName(QStringLiteral("Dismiss"));
    }
    // The symbol is 10 wide with 8 on either side. The height is a line of the chips' font plus 2
    // above and below, the same 8 and 2 that makeCluster() passes to the chips beside it.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(design::DSFont::xsMedium());
        return {10 + 16, metrics.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF capsule(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(design_.color(design_.palette().bgTertiary));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        design::Symbols::paint(painter, capsule, xmarkLabel, design_.color(design_.palette().textTertiary), 10);
        if (hasFocus())
            design::paintFocusRing(painter, capsule, design_, capsule.height() / 2);
    }
    // Keeps the empty corners outside the capsule from counting as the button; a press there is
    // ignored and goes on to the widget behind.
    bool hitButton(const QPoint& pos) const override
    {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        return shape.contains(pos);
    }

private:
    DesignContext& design_;
};

}  // namespace

SuggestionRow::SuggestionRow(Sources sources, DesignContext& design, Suggestion suggestion, QDateTime day, bool canDrop,
    std::optional<SuggestionBringAll> bringAll, QWidget* parent)
    : QWidget(parent)
    , sources_(std::move(sources))
    , design_(design)
    , suggestion_(std::move(suggestion))
    , day_(std::move(day))
    , canDrop_(canDrop)
    , bringAll_(std::move(bringAll))
{
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
    // A Tab stop, ringed: Space or Return does what a click does, and while
    // the keyboard is on the row its controls show. Right and Left move the
    // ring across them (the chips, the dismiss pill, the star) and back to
    // the row; Space or Return then presses the one ringed, which a screen
    // reader follows as the row's focused part.
    setFocusPolicy(Qt::TabFocus);
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(12, 0, 12, 0);
    layout_->setSpacing(12);

    auto* box = new QWidget(this);
    // Holds the checkbox's place. showCheckbox() hides the checkbox at rest, and without a box of
    // fixed width the title would slide left each time.
    box->setFixedWidth(26);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    checkbox_ = new rows::CheckboxView(design, rows::CheckboxState::Unchecked, [this] { complete(); }, {}, box);
    // Starts at 0 to agree with hoverFade_, which also starts at 0. The checkbox takes ownership
    // of the effect.
    checkboxFade_ = new QGraphicsOpacityEffect(checkbox_);
    checkboxFade_->setOpacity(0);
    checkbox_->setGraphicsEffect(checkboxFade_);
    boxLayout->addWidget(checkbox_, 0, Qt::AlignCenter);
    layout_->addWidget(box);
    // Mark done is one of the row's actions instead.
    design::setHiddenFromAccessibility(box, true);

    title_ = new design::ElidedLabel(QString(), design::DSFont::mdRegular(), design.roleColor(&ThemePalette::textSecondary), this);
    title_->setHelpWhenTruncated(true);
    title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The title has the only stretch, so it takes the free width and is shortened first when the
    // chips need room.
    layout_->addWidget(title_, 1);
    layout_->addSpacing(8);

    trailing_ = new QWidget(this);
    auto* trailingLayout = new QHBoxLayout(trailing_);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    trailingLayout->setSpacing(4);
    layout_->addWidget(trailing_, 0, Qt::AlignVCenter);

    // Start and end are both 0 so that hoverAmount() has a value to read before the first fade.
    // The handler below uses star_, which is created after it, so the animation must not run
    // before then.
    hoverFade_ = new QVariantAnimation(this);
    hoverFade_->setStartValue(0.0);
    hoverFade_->setEndValue(0.0);
    connect(hoverFade_, &QVariantAnimation::valueChanged, this, [this] {
        update();
        star_->update();
        showCheckbox();
    });
    // Stays at full strength while a picker is open, even though the pointer has left the row for
    // the popover.
    star_ = new StarButton(
        design, [this] { return datePickerPresented_ || chasePickerPresented_ ? 1.0 : hoverAmount(); },
        [this](bool hot) { starHovered_ = hot; }, this);
    design::tooltip(star_, QStringLiteral("Add to Big 3"));
    connect(star_, &QAbstractButton::clicked, this, [this] { addToBig3(); });
    layout_->addWidget(star_, 0, Qt::AlignVCenter);
    // One element: its name reads the parts, its actions do what they do.
    design::setAccessibleElement(this);
    // Watches the whole application because focus on a child widget counts as focus on the row
    // too. The ring on a part belongs to the row's own focus, so it is cleared as soon as focus is
    // anywhere else, a child included. The connection is kept for the destructor to cut.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != this)
            ringPart(-1);
        const bool keyed = now && (now == this || isAncestorOf(now));
        if (keyed || !window()->isHidden()) {
            setKeyed(keyed);
            return;
        }
        // The window going away took the keyboard: the controls go on the
        // next turn, if the row is still there, never while the window is
        // being taken down round it.
        QTimer::singleShot(0, this, [this] {
            // Asked afresh, since by the next turn the focus may have moved again, even back into
            // the row.
            QWidget* focus = QApplication::focusWidget();
            setKeyed(focus && (focus == this || isAncestorOf(focus)));
        });
    });

    // Has to exist before rebuild() at the end of the constructor, which hands it the task.
    behaviour_ = new TaskBehaviour(this, sources_.selection, sources_.drops, design, std::nullopt, std::nullopt, {});
    // isSelected() reads both the single selection and the set, so both signals have to trigger a
    // repaint, and both update the selected state for screen readers.
    connect(&sources_.selection, &SelectionState::selectedTaskIdChanged, this, qOverload<>(&QWidget::update));
    connect(&sources_.selection, &SelectionState::selectedTaskIdsChanged, this, qOverload<>(&QWidget::update));
    connect(&sources_.selection, &SelectionState::selectedTaskIdChanged, this,
        [this] { design::setAccessibleSelected(this, isSelected()); });
    connect(&sources_.selection, &SelectionState::selectedTaskIdsChanged, this,
        [this] { design::setAccessibleSelected(this, isSelected()); });
    connect(&design_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    // Comes last because it uses the title, star, trailing area and behaviour made above.
    rebuild();
}

SuggestionRow::~SuggestionRow()
{
    // Its controls go after this: their keyboard leaving is no news here.
    disconnect(focusWatch_);
    // The handlers are cut before hiding. Otherwise a closed signal sent by hide() would run
    // setDatePickerPresented() or setChasePickerPresented() on a row that is being destroyed.
    for (design::Popover* open : {datePopover_.data(), chasePopover_.data()})
        if (open) {
            open->disconnect(this);
            open->hide();
        }
}

// Replaces the data and leaves hover, keyboard state and open pickers alone. A picker that is
// already open goes on with the task or entry it was opened with.
void SuggestionRow::setSuggestion(
    Suggestion suggestion, QDateTime day, bool canDrop, std::optional<SuggestionBringAll> bringAll)
{
    suggestion_ = std::move(suggestion);
    day_ = std::move(day);
    canDrop_ = canDrop;
    bringAll_ = std::move(bringAll);
    rebuild();
}

// The behaviour gets a wrapper, so menuEdits() is worked out when a menu is asked for and reflects
// the suggestion of that moment. An empty provider clears the wrapper too, which keeps it from
// calling an empty function.
void SuggestionRow::setMenuProvider(MenuProvider provider)
{
    menuProvider_ = std::move(provider);
    if (!menuProvider_) {
        behaviour_->setMenuProvider({});
        return;
    }
    behaviour_->setMenuProvider([this](QMenu& menu, const WendrilTask& task) { menuProvider_(menu, task, menuEdits()); });
}

void SuggestionRow::rebuild()
{
    title_->setText(suggestion_.title());
    // Must come before rebuildTrailing(), since keyedParts() leaves out a hidden star. Follow-ups
    // have no star, in line with addToBig3(), which returns at once for them.
    star_->setVisible(!isFollowUp());
    const std::optional<WaitingEntry> entry = waitingEntry();
    behaviour_->setTask(suggestion_.task, entry ? std::optional<QString>(entry->followUp.taskId) : std::nullopt);
    setAccessibleName(accessibilityText());
    // Set again on each rebuild because the list depends on the kind, the tag, the day and
    // canDrop_, and its closures hold a copy of the follow-up entry.
    design::setAccessibilityActions(this, QAccessible::Button, accessibilityActions());
    design::setAccessibleSelected(this, isSelected());
    // Done regardless of what is on show: the tag's text or a chip's label may have changed, and
    // refreshShown() rebuilds only when the wrong sort of content is showing.
    rebuildTrailing();
    refreshShown();
}

// The tag at rest, the action cluster while the actions show.
void SuggestionRow::rebuildTrailing()
{
    // The ring stays on the part in the same place, built again.
    const int ringedAt = ringedPart_ ? int(keyedParts().indexOf(ringedPart_.data())) : -1;
    QLayout* layout = trailing_->layout();
    while (QLayoutItem* item = layout->takeAt(0))
        delete item;
    // At most one of the two exists. Deletion is put off because a click on one of these chips may
    // be what led here, with its handler still running.
    for (QWidget* old : {static_cast<QWidget*>(tag_), cluster_})
        if (old) {
            old->hide();
            old->deleteLater();
        }
    tag_ = nullptr;
    cluster_ = nullptr;
    // makeCluster() may return null, in which case the trailing area stays empty even though the
    // actions show.
    if (showsActions()) {
        cluster_ = makeCluster();
        if (cluster_)
            layout->addWidget(cluster_);
    } else if (suggestion_.tag) {
        tag_ = new SuggestionTagView(design_, *suggestion_.tag, trailing_);
        layout->addWidget(tag_);
    }
    trailing_->updateGeometry();
    listParts();
    // Clamps the old position to the new parts. With Add, date, pill and star the star is at 3; if
    // the pill goes, min(3, 2) = 2 is the star again. No ring (-1) stays -1, and an empty list
    // also gives -1.
    ringPart(std::min(ringedAt, int(keyedParts().size()) - 1));
}

// Order matters: the arrow keys walk this list, and a rebuild restores the ring by index. The
// chips come in the order makeCluster() created them, then the star.
QList<QWidget*> SuggestionRow::keyedParts() const
{
    QList<QWidget*> parts;
    if (cluster_)
        for (auto* button : cluster_->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
            parts << button;
    // isHidden() and not !isVisible(): a star that was never hidden itself would still count as
    // not visible while its window is off screen.
    if (!star_->isHidden())
        parts << star_;
    return parts;
}

void SuggestionRow::listParts()
{
    // Only while the keys can ring them: to the pointer and at rest the row
    // is the one element.
    design::setAccessibleElementParts(this, keyed_ ? keyedParts() : QList<QWidget*>());
}

// An index of -1, or one past the end, takes the ring back to the row. Keyboard focus itself does
// not move: it stays on the row, which draws the ring and tells screen readers which part is
// meant.
void SuggestionRow::ringPart(int index)
{
    QWidget* part = nullptr;
    if (index >= 0) {
        const QList<QWidget*> parts = keyedParts();
        part = index < parts.size() ? parts.at(index) : nullptr;
    }
    if (part == ringedPart_)
        return;
    ringedPart_ = part;
    design::setAccessibleFocusChild(this, part);
    update();
}

QWidget* SuggestionRow::makeCluster()
{
    const auto makeChip = [this](const QString& label, QWidget* parent) {
        auto* chip = new rows::CapsuleChip(label, design::DSFont::xsMedium(), design_.roleColor(&ThemePalette::textSecondary),
            design_.roleColor(&ThemePalette::bgTertiary), QSize(8, 2), parent);
        return chip;
    };
    // A follow-up gets its answers and a task gets placing and dates. With neither there is
    // nothing to act on, and callers have to cope with null.
    const std::optional<WaitingEntry> entry = waitingEntry();
    if (!entry && !suggestion_.task)
        return nullptr;
    auto* cluster = new QWidget(trailing_);
    auto* row = new QHBoxLayout(cluster);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (entry) {
        // The closures keep the entry the chips were built for, not whatever the row holds later.
        const WaitingEntry answered = *entry;
        auto* chase = makeChip(QStringLiteral("Chase again") + ellipsis, cluster);
        connect(chase, &QAbstractButton::clicked, this, [this] { chaseAgain(); });
        row->addWidget(chase);
        // Done has no chip here because the checkbox covers it: complete() answers a follow-up
        // with Done.
        for (FollowUpRowAction action : {FollowUpRowAction::TakeItBack, FollowUpRowAction::Drop}) {
            auto* chip = makeChip(FollowUpRowActions::label(action), cluster);
            connect(chip, &QAbstractButton::clicked, this, [this, action, answered] { answer(action, answered); });
            row->addWidget(chip);
        }
        return cluster;
    }
    auto* add = makeChip(QStringLiteral("Add"), cluster);
    add->setToolTip(addHelp);
    // The chip places the task in the other section; the star is the way into Big 3.
    connect(add, &QAbstractButton::clicked, this, [this] { place(DayPageSection::other); });
    row->addWidget(add);
    auto* date = makeChip(dateLabel(), cluster);
    connect(date, &QAbstractButton::clicked, this, [this] { setDatePickerPresented(true); });
    row->addWidget(date);
    // The same test decides whether accessibilityActions() offers Dismiss, so the two have to stay
    // alike.
    if (TodayHeader::canDismiss(suggestion_, day_, sources_.dates.days.calendar())) {
        auto* pill = new DismissPill(design_, cluster);
        pill->setToolTip(dismissHelp);
        connect(pill, &QAbstractButton::clicked, this, [this] { dismiss(); });
        row->addWidget(pill);
    }
    return cluster;
}

void SuggestionRow::refreshShown()
{
    const bool actions = showsActions();
    showCheckbox();
    // Rebuilds only on a mismatch: chips wanted but absent, chips present but unwanted, or, at
    // rest, a tag that should or should not be there. When the pointer arrives, cluster_ is null
    // and actions is true, so it rebuilds; a resting row with no tag and no chips is left alone.
    if ((cluster_ != nullptr) != actions || (!actions && (tag_ != nullptr) != suggestion_.tag.has_value())) {
        // The chips and the tag trade places under the old picture, fading
        // over the fast animation; at once with motion reduced.
        const bool animated = trailing_->isVisible() && design_.duration(design::DSAnimation::fastAnimation.milliseconds) > 0;
        // Taken before rebuildTrailing() removes the old widgets. An area with no width gives no
        // picture and so no crossfade.
        const QPixmap before = animated && trailing_->width() > 0 ? trailing_->grab() : QPixmap();
        rebuildTrailing();
        if (!before.isNull())
            trailingFade_ = design::Motion::crossfade(trailing_, QRect(QPoint(), before.deviceIndependentSize().toSize()),
                before, design_, design::DSAnimation::fastAnimation);
        // Null when the row goes back to rest without a tag; then the old picture just fades away.
        QWidget* coming = cluster_ ? cluster_ : static_cast<QWidget*>(tag_);
        if (animated && coming) {
            trailingFadeIn_ = design::Motion::fadeIn(coming, design_, design::DSAnimation::fastAnimation);
        }
    }
    star_->update();
    update();
}

double SuggestionRow::checkboxOpacity() const
{
    return datePickerPresented_ || chasePickerPresented_ ? 1.0 : hoverAmount();
}

// Runs on each step of the hover fade and also from refreshShown(), which covers a picker opening
// or closing while the fade stands still.
void SuggestionRow::showCheckbox()
{
    const double shown = checkboxOpacity();
    checkboxFade_->setOpacity(shown);
    // Drawn while it fades out, but the clicks reach the row then.
    checkbox_->setVisible(showsActions() || shown > 0);
    checkbox_->setAttribute(Qt::WA_TransparentForMouseEvents, !showsActions());
}

// --- Derived state -------------------------------------------------------------------------

std::optional<TaskSuggestion> SuggestionRow::carrySuggestion() const
{
    return suggestion_.carryRow();
}

std::optional<WaitingEntry> SuggestionRow::waitingEntry() const
{
    if (const auto* followUp = std::get_if<Suggestion::FollowUpKind>(&suggestion_.kind))
        return followUp->entry;
    return std::nullopt;
}

bool SuggestionRow::isFollowUp() const
{
    return std::holds_alternative<Suggestion::FollowUpKind>(suggestion_.kind);
}

// A follow-up may come without a loaded task, so its entry's task id stands in; this lets such a
// row show as selected too.
std::optional<QString> SuggestionRow::taskId() const
{
    if (suggestion_.task)
        return suggestion_.task->id;
    if (const std::optional<WaitingEntry> entry = waitingEntry())
        return entry->followUp.taskId;
    return std::nullopt;
}

// Counts as selected through either the multiple selection or the single one. A row without a task
// id cannot be selected.
bool SuggestionRow::isSelected() const
{
    const std::optional<QString> id = taskId();
    if (!id)
        return false;
    return sources_.selection.selectedTaskIds().contains(*id) || sources_.selection.selectedTaskId() == *id;
}

// Uses the same Due test as setDatePickerPresented(), so "New deadline…" opens the deadline picker
// and "Another day…" the schedule picker. The chip is also found again by this text.
QString SuggestionRow::dateLabel() const
{
    const bool due = suggestion_.tag && suggestion_.tag->kind == TagKind::Due;
    return (due ? QStringLiteral("New deadline") : QStringLiteral("Another day")) + ellipsis;
}

// A suggestion "Call the bank" with a Since tag reading "Monday" becomes "Suggested: Call the
// bank, from Monday". Due and follow-up tags add a fixed word and leave out the tag's text.
QString SuggestionRow::accessibilityText() const
{
    QStringList parts{QStringLiteral("Suggested: ") + suggestion_.title()};
    if (suggestion_.tag) {
        switch (suggestion_.tag->kind) {
        case TagKind::Since:
            parts << QStringLiteral("from ") + suggestion_.tag->text;
            break;
        case TagKind::Goal:
            parts << QStringLiteral("serves ") + suggestion_.tag->text;
            break;
        case TagKind::Due:
            parts << QStringLiteral("due");
            break;
        case TagKind::FollowUp:
            parts << QStringLiteral("follow up");
            break;
        }
    }
    return parts.join(QStringLiteral(", "));
}

// Holds more than the chips do: Someday and letting go have no chip, and Mark done stands in for
// the checkbox, which is hidden from screen readers. A follow-up returns early with its answers
// alone. Names double as keys in runAccessibilityAction(), where the first match wins.
std::vector<std::pair<QString, std::function<void()>>> SuggestionRow::accessibilityActions()
{
    std::vector<std::pair<QString, std::function<void()>>> list;
    if (const std::optional<WaitingEntry> entry = waitingEntry()) {
        for (FollowUpRowAction action : FollowUpRowActions::allCases) {
            const WaitingEntry answered = *entry;
            list.emplace_back(FollowUpRowActions::label(action), [this, action, answered] { answer(action, answered); });
        }
        return list;
    }
    const bool leftover = std::holds_alternative<Suggestion::LeftoverKind>(suggestion_.kind);
    list.emplace_back(QStringLiteral("Add to Big 3"), [this] { addToBig3(); });
    list.emplace_back(QStringLiteral("Add to Other"), [this] { place(DayPageSection::other); });
    list.emplace_back(dateLabel(), [this] { setDatePickerPresented(true); });
    if (leftover) {
        list.emplace_back(QStringLiteral("Someday"), [this] { someday(); });
        if (canDrop_)
            list.emplace_back(LetGoWording::menuItem, [this] { letGo(); });
    }
    if (TodayHeader::canDismiss(suggestion_, day_, sources_.dates.days.calendar()))
        list.emplace_back(QStringLiteral("Dismiss"), [this] { dismiss(); });
    list.emplace_back(QStringLiteral("Mark done"), [this] { complete(); });
    return list;
}

QStringList SuggestionRow::accessibilityActionNames() const
{
    QStringList names;
    // The cast is needed because the closures hold a row they may change. Building the list
    // changes nothing, and none of them is run here.
    for (const auto& [name, run] : const_cast<SuggestionRow*>(this)->accessibilityActions())
        names << name;
    return names;
}

// The list is a temporary built for this call, so an action that makes the row rebuild its own
// actions does not pull it away while running. An unknown name returns false and does nothing.
bool SuggestionRow::runAccessibilityAction(const QString& name)
{
    for (auto& [named, run] : accessibilityActions())
        if (named == name) {
            run();
            return true;
        }
    return false;
}

// Kinds other than leftovers get the default edits, with changesMenu not set here. For a leftover
// that cannot be dropped, onDropLeftover is left unset.
SuggestionMenuEdits SuggestionRow::menuEdits() const
{
    SuggestionMenuEdits edits;
    if (!std::holds_alternative<Suggestion::LeftoverKind>(suggestion_.kind))
        return edits;
    edits.changesMenu = true;
    if (bringAll_) {
        edits.bringAllLabel = bringAll_->label;
        edits.onBringAll = bringAll_->action;
    }
    // The menu may outlive the row, so the callbacks hold a guarded pointer and do nothing once
    // the row is gone.
    QPointer<SuggestionRow> self(const_cast<SuggestionRow*>(this));
    edits.onSomeday = [self] {
        if (self)
            self->someday();
    };
    if (canDrop_)
        edits.onDropLeftover = [self] {
            if (self)
                self->letGo();
        };
    return edits;
}

QStringList SuggestionRow::actionLabels() const
{
    QStringList labels;
    if (!cluster_)
        return labels;
    for (auto* button : cluster_->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        labels << button->text();
    return labels;
}

// Null while the chips are not shown, so the pickers fall back to the row itself as their anchor.
QAbstractButton* SuggestionRow::actionChip(const QString& label) const
{
    if (!cluster_)
        return nullptr;
    for (auto* button : cluster_->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        if (button->text() == label)
            return button;
    return nullptr;
}

double SuggestionRow::hoverAmount() const
{
    return hoverFade_->currentValue().toDouble();
}

// Selection wins over hover, and the two are not mixed. For an opaque palette colour, halfway
// through the fade the hover fill has an alpha of 1 × 0.3 × 0.5 = 0.15.
QColor SuggestionRow::backgroundColor() const
{
    if (isSelected()) {
        QColor fill = design_.color(design_.palette().accentPrimary);
        fill.setAlphaF(0.12);
        return fill;
    }
    if (const double amount = hoverAmount(); amount > 0) {
        QColor fill = design_.color(design_.palette().bgElevated);
        fill.setAlphaF(float(fill.alphaF() * 0.3 * amount));
        return fill;
    }
    return Qt::transparent;
}

// --- Operations -------------------------------------------------------------------------------

stores::TaskStore::PlaceResult SuggestionRow::place(DayPageSection section)
{
    // A suggestion with a carry row goes through the suggestion store, other tasks straight to the
    // task store. With neither, the result is Failed and nothing is written.
    if (const std::optional<TaskSuggestion> carry = carrySuggestion())
        return sources_.suggestions.accept(*carry, section, day_);
    if (!suggestion_.task)
        return stores::TaskStore::PlaceResult::Failed;
    return sources_.dates.tasks.place(suggestion_.task->id, section, day_);
}

void SuggestionRow::addToBig3()
{
    if (isFollowUp())
        return;
    // Only an overflow is reported to the user from here; other results, Failed included, pass
    // without a message.
    const auto result = place(DayPageSection::big3);
    if (result == stores::TaskStore::PlaceResult::Overflowed)
        sources_.dates.toasts.show(big3FullMessage);
}

void SuggestionRow::complete()
{
    // Tested first, so a follow-up that also carries a task is answered as a follow-up and its
    // task is not toggled.
    if (const std::optional<WaitingEntry> entry = waitingEntry()) {
        answer(FollowUpRowAction::Done, *entry);
        return;
    }
    if (const std::optional<TaskSuggestion> carry = carrySuggestion()) {
        // Emitted before the store call because the store's change may rebuild the list straight
        // away, and the list has to hold the token by then. The carry row is a local copy, and
        // nothing of the row is read after the call.
        Q_EMIT actionAnimating(actionAnimation);
        sources_.suggestions.accept(*carry, CarryOverAction::Done);
        return;
    }
    if (suggestion_.task) {
        Q_EMIT actionAnimating(actionAnimation);
        sources_.dates.tasks.toggleComplete(*suggestion_.task, ActivityLog::Actor::user);
    }
}

// Does nothing for a suggestion without a carry row.
void SuggestionRow::dismiss()
{
    if (const std::optional<TaskSuggestion> carry = carrySuggestion()) {
        Q_EMIT actionAnimating(actionAnimation);
        sources_.suggestions.decline(*carry);
    }
}

// Common end for the chips, the accessibility actions and complete().
void SuggestionRow::answer(FollowUpRowAction action, const WaitingEntry& entry)
{
    Q_EMIT actionAnimating(actionAnimation);
    sources_.actions.answerFollowUp(action, entry, std::nullopt);
}

// Unlike complete() and dismiss(), this and letGo() emit no actionAnimating, so the list moves
// with its own default motion.
void SuggestionRow::someday()
{
    if (const std::optional<TaskSuggestion> carry = carrySuggestion())
        sources_.suggestions.accept(*carry, CarryOverAction::Someday);
}

void SuggestionRow::letGo()
{
    if (const std::optional<TaskSuggestion> carry = carrySuggestion())
        sources_.suggestions.accept(*carry, CarryOverAction::Drop);
}

void SuggestionRow::setDatePickerPresented(bool presented)
{
    // Also ends the loop between popover and row: the closed handler calls back with false, which
    // returns here if the row did the closing itself.
    if (datePickerPresented_ == presented)
        return;
    if (presented && !suggestion_.task)
        return;
    // Set before refreshShown(), which reads it through checkboxOpacity(). The anchor is looked up
    // only after that call, because refreshing can replace the chips.
    datePickerPresented_ = presented;
    refreshShown();
    if (!presented) {
        if (design::Popover* open = datePopover_) {
            // Cleared before hiding, so that a closed signal arriving during hide() finds no
            // popover left to close.
            datePopover_ = nullptr;
            open->hide();
        }
        return;
    }
    // The chip may not exist, for instance if the trailing area has no cluster; the picker then
    // hangs from the row.
    QWidget* anchor = actionChip(dateLabel());
    const pickers::DatePickerSources dates = sources_.dates;
    DesignContext* design = &design_;
    const WendrilTask task = *suggestion_.task;
    const bool due = suggestion_.tag && suggestion_.tag->kind == TagKind::Due;
    // Captures locals by copy and not the row, so the picker keeps the task as it was on opening,
    // whatever setSuggestion() brings meanwhile.
    datePopover_ = pickers::presentPicker(design_, anchor ? anchor : this, [=](std::function<void()> dismiss) -> QWidget* {
        if (due)
            return new pickers::DeadlinePickerView(dates, *design, task, std::move(dismiss));
        return new pickers::SchedulePickerView(dates, *design, task, std::move(dismiss));
    });
    // Covers a popover that closes by itself. The pointer is cleared first, so the call with false
    // only resets the flag and refreshes the row.
    connect(datePopover_, &design::Popover::closed, this, [this] {
        datePopover_ = nullptr;
        setDatePickerPresented(false);
    });
}

void SuggestionRow::chaseAgain()
{
    const std::optional<WaitingEntry> entry = waitingEntry();
    if (!entry)
        return;
    // Worked out before presenting, because setChasePickerPresented() copies chaseDay_ as the
    // picker's starting day. Each new "Chase again" therefore starts from the follow-up's own date
    // and the clock, not from the day picked last time.
    chaseDay_ = FollowUpRules::chaseDay(
        entry->followUp.followUpOn, std::nullopt, sources_.dates.days.clock.now(), sources_.dates.days.calendar());
    setChasePickerPresented(true);
}

void SuggestionRow::setChasePickerPresented(bool presented)
{
    const std::optional<WaitingEntry> entry = waitingEntry();
    // An entry is needed to open but not to close, so a row that has since been given another kind
    // of suggestion can still shut its picker.
    if (chasePickerPresented_ == presented || (presented && !entry))
        return;
    chasePickerPresented_ = presented;
    refreshShown();
    if (!presented) {
        if (design::Popover* open = chasePopover_) {
            chasePopover_ = nullptr;
            open->hide();
        }
        return;
    }
    QWidget* anchor = actionChip(QStringLiteral("Chase again") + ellipsis);
    // Held as a pointer because the lambda captures by value: capturing a reference that way would
    // try to copy the store itself.
    stores::FollowUpStore* followUps = &sources_.followUps;
    const pickers::CalendarSources days = sources_.dates.days;
    DesignContext* design = &design_;
    const WaitingEntry chased = *entry;
    // The picker reports the chosen day back into chaseDay_ through this guarded pointer, which
    // turns null if the row goes first.
    QPointer<SuggestionRow> self(this);
    const QString startDay = chaseDay_;
    chasePopover_ = pickers::presentPicker(design_, anchor ? anchor : this,
        [followUps, days, design, chased, startDay, self](std::function<void()> dismiss) -> QWidget* {
            return new FollowUpChasePicker(
                chased, *followUps, days.db, days.clock, days.calendar, *design, startDay,
                [self](const QString& day) {
                    if (self)
                        self->chaseDay_ = day;
                },
                std::move(dismiss));
        });
    connect(chasePopover_, &design::Popover::closed, this, [this] {
        chasePopover_ = nullptr;
        setChasePickerPresented(false);
    });
}

// --- Pointer and drawing ---------------------------------------------------------------------

void SuggestionRow::setHovered(bool hovered)
{
    // A repeated value returns early, so the fade is not started again.
    if (hovered_ == hovered)
        return;
    hovered_ = hovered;
    fadePresence();
}

void SuggestionRow::setKeyed(bool keyed)
{
    if (keyed_ == keyed)
        return;
    keyed_ = keyed;
    fadePresence();
    // Comes after fadePresence(), which may build new chips; listing earlier would name parts
    // about to be deleted.
    listParts();
}

void SuggestionRow::fadePresence()
{
    // The pointer and the keyboard each hold the controls open, so the pointer leaving a row that
    // has the keyboard keeps the target at 1.
    design::fadeTo(hoverFade_, hovered_ || keyed_ ? 1.0 : 0.0, design_.duration(design::DSAnimation::fastAnimation.milliseconds));
    refreshShown();
}

void SuggestionRow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (event->modifiers() == Qt::NoModifier && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // A ringed part is pressed as by a click, with all its handlers; without one the key acts
        // on the row.
        if (auto* part = qobject_cast<QAbstractButton*>(ringedPart_.data()))
            part->click();
        else
            behaviour_->click(Qt::NoModifier);
        return;
    }
    if (event->modifiers() == Qt::NoModifier && (key == Qt::Key_Right || key == Qt::Key_Left)) {
        const QList<QWidget*> parts = keyedParts();
        const int at = int(parts.indexOf(ringedPart_.data()));
        // at is -1 while the ring is on the row. With four parts, Right goes from -1 to 0 and
        // stops at 3, since min(4, 3) = 3; Left from 0 gives -1, back to the row. Left with
        // nothing ringed, or a row without parts, falls through to the base class, so a parent may
        // handle the key.
        if (!parts.isEmpty() && (key == Qt::Key_Right || at >= 0)) {
            ringPart(key == Qt::Key_Right ? std::min(at + 1, int(parts.size()) - 1) : at - 1);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void SuggestionRow::enterEvent(QEnterEvent*)
{
    setHovered(true);
}

void SuggestionRow::leaveEvent(QEvent*)
{
    setHovered(false);
}

void SuggestionRow::paintEvent(QPaintEvent*)
{
    const QColor fill = backgroundColor();
    // At rest there is neither fill nor ring, so most repaints need no painter.
    if (fill.alpha() == 0 && !hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    if (fill.alpha() > 0)
        painter.fillPath(shape, fill);
    if (!hasFocus())
        return;
    if (QWidget* part = ringedPart_) {
        // Round the part, clear of its edge: the part paints over the row.
        const QRectF at(part->mapTo(this, QPoint(0, 0)), part->size());
        const double outset = design::focusRingOutset;
        design::paintFocusRing(painter, at.adjusted(-outset, -outset, outset, outset), design_, at.height() / 2 + outset);
    } else {
        design::paintFocusRing(painter, QRectF(rect()), design_, 6);
    }
}

}  // namespace wendril::suggestions
