/*
 * Shows the task a sorting pass has in front and turns clicks and key presses into calls on the
 * session. The session's signals all lead to refresh(), which reads the current task again and
 * updates the title, notes, answer chips and popover from it. Answers travel the other way through
 * answer(), which first saves an open title edit. The methods reach the pass through live(), so a
 * pass that has ended leaves an empty card. The id of the task being edited links the title field,
 * the refresh and the key handling. The key monitor starts in showEvent() and stops in hideEvent()
 * or when the pass is no longer live.
 */
#include "suggestions/InboxSortCard.h"

#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Hover.h"
#include "design/InPlaceEdit.h"
#include "design/Symbols.h"
#include "design/Tooltip.h"
#include "design/RoleColours.h"
#include "pickers/MovePickerView.h"
#include "pickers/PickerFrame.h"
#include "pickers/SchedulePickerView.h"
#include "pickers/SharedCalendarView.h"
#include "rows/ChipFlow.h"
#include "rows/WaitingPickerView.h"
#include "stores/TaskStore.h"

#include "models/ActivityLog.h"
#include "models/ProjectPlacement.h"
#include "models/WendrilTask.h"
#include "state/InboxSortSession.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "viewlogic/TaskMenuAvailability.h"
#include "writes/DayPlanWrites.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace wendril::suggestions {

using design::DesignContext;
using design::DSFont::smMedium;
using Picker = InboxSortSession::Picker;

namespace {

constexpr int symbolSize = 12;
constexpr int keyGap = 2;
const QSize chipPadding(12, 4);

// The title in display form: the whole block clicks into the edit.
class TitleButton : public QAbstractButton {
public:
    // The button takes the label as its child and lets mouse events fall through it; otherwise the
    // label would receive the press and the button would never be clicked. Without a focus policy,
    // a click does not move the keyboard to the button.
    TitleButton(design::ElidedLabel* label, QWidget* parent) : QAbstractButton(parent), label_(label)
    {
        label->setParent(this);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(label);
        setCursor(Qt::IBeamCursor);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override { return label_->sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return label_->heightForWidth(width); }

protected:
    // QAbstractButton leaves painting to its subclasses, so an override is required. It stays
    // empty because the child label draws the title itself.
    void paintEvent(QPaintEvent*) override {}

private:
    design::ElidedLabel* label_;
};

// Blends each channel in a straight line, alpha included. Amount 0 gives `from` and 1 gives `to`;
// a channel going from 0.2 to 0.6 at amount 0.5 comes out as 0.4.
QColor mix(const QColor& from, const QColor& to, double amount)
{
    const auto lerp = [amount](double a, double b) { return a + (b - a) * amount; };
    return QColor::fromRgbF(float(lerp(from.redF(), to.redF())), float(lerp(from.greenF(), to.greenF())),
        float(lerp(from.blueF(), to.blueF())), float(lerp(from.alphaF(), to.alphaF())));
}

InboxSortQueue::Action actionOf(Picker picker)
{
    switch (picker) {
    case Picker::Schedule:
        return InboxSortQueue::Action::Schedule;
    case Picker::Move:
        return InboxSortQueue::Action::Move;
    case Picker::Waiting:
        return InboxSortQueue::Action::Waiting;
    }
    // Skip has no answer chip, so a picker value outside the switch finds no anchor in chip() and
    // presentPicker() opens nothing.
    return InboxSortQueue::Action::Skip;
}

bool offers(const WendrilTask& task, InboxSortQueue::Action action)
{
    const std::vector<InboxSortQueue::Action> offered = InboxSortQueue::actions(task);
    return std::find(offered.begin(), offered.end(), action) != offered.end();
}

// Missing notes and notes made only of whitespace both come out empty, which is how refresh()
// decides to hide the preview.
QString notesText(const WendrilTask& task)
{
    return task.description.value_or(QString()).trimmed();
}

// The notes' own line breaks, kept in the wrapped preview.
QString withLineBreaks(QString text)
{
    return text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

}  // namespace

// --- SortChip --------------------------------------------------------------------------

SortChip::SortChip(DesignContext& context, const std::optional<QString>& symbol, const QString& label,
    const QString& key, const QString& hint, QWidget* parent)
    : QAbstractButton(parent), context_(context), symbol_(symbol), key_(key)
{
    setText(label);
    setAccessibleName(label);
    setAccessibleDescription(hint);
    // A click on a chip does not move the keyboard focus, so focus loss alone cannot be relied on
    // to end a title edit. answer() commits the edit itself for that reason.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover);
    fade_ = new QVariantAnimation(this);
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    // The animation only moves amount_; paintEvent() reads it to blend the ink and the outline
    // between their resting and hovered colours.
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        amount_ = value.toDouble();
        update();
    });
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

// Must add up the same pieces as paintEvent(). With a label 40 wide and a key 8 wide, the content
// is 40 + 4 + 2 + 8 = 54, and the padding of 12 on both sides makes 78. A symbol adds 12 + 4, for
// 94. Change a gap here and the drawing must change with it, or the key is cut off.
QSize SortChip::sizeHint() const
{
    const QFontMetrics labelMetrics(smMedium());
    const QFontMetrics keyMetrics(design::DSFont::xsRegular());
    int width = labelMetrics.horizontalAdvance(text()) + 4 + keyGap + keyMetrics.horizontalAdvance(key_);
    if (symbol_)
        width += symbolSize + 4;
    const int height = std::max(labelMetrics.height(), symbolSize);
    return {width + 2 * chipPadding.width(), height + 2 * chipPadding.height()};
}

void SortChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& palette = context_.palette();
    const QColor ink = mix(context_.color(palette.textSecondary), context_.color(palette.textPrimary), amount_);
    // A one-pixel pen is centred on its path, so the half-pixel inset keeps the whole outline
    // inside the widget and on pixel boundaries.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(mix(context_.color(palette.borderSubtle), context_.color(palette.borderDefault), amount_), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);

    // x walks from left to right over the symbol, label and key. In a chip 78 wide with no symbol
    // and a label of 40, the key starts at 12 + 40 + 6 = 58, leaving 20: the key's own 8 and the
    // right padding of 12.
    qreal x = chipPadding.width();
    if (symbol_) {
        design::Symbols::paint(painter, QRectF(x, (height() - symbolSize) / 2.0, symbolSize, symbolSize), *symbol_,
            ink, symbolSize);
        x += symbolSize + 4;
    }
    const QFontMetricsF labelMetrics(smMedium());
    painter.setFont(smMedium());
    painter.setPen(ink);
    painter.drawText(QRectF(x, 0, labelMetrics.horizontalAdvance(text()) + 1, height()), Qt::AlignVCenter, text());
    x += labelMetrics.horizontalAdvance(text()) + 4 + keyGap;
    painter.setFont(design::DSFont::xsRegular());
    painter.setPen(context_.color(palette.textTertiary));
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter, key_);
}

void SortChip::enterEvent(QEnterEvent*)
{
    setHovered(true);
}

void SortChip::leaveEvent(QEvent*)
{
    setHovered(false);
}

void SortChip::setHovered(bool hovered)
{
    hovered_ = hovered;
    const int duration = context_.duration(100);
    // With no animation time the end state is set directly. The running fade is stopped first, so
    // that it cannot overwrite amount_ afterwards.
    if (duration == 0) {
        fade_->stop();
        amount_ = hovered ? 1 : 0;
        update();
        return;
    }
    fade_->stop();
    fade_->setDuration(duration);
    // The fade starts from the current amount, not from 0 or 1. A pointer that leaves when amount_
    // is 0.4 fades from 0.4 back to 0, without a jump.
    fade_->setStartValue(amount_);
    fade_->setEndValue(hovered ? 1.0 : 0.0);
    fade_->start();
}

// --- The card --------------------------------------------------------------------------

InboxSortCard::InboxSortCard(InboxSortSession& session, Sources sources, DesignContext& design, QWidget* parent)
    : QWidget(parent)
    , session_(&session)
    , sources_(std::move(sources))
    , design_(design)
{
    setAccessibleName(accessibleTitle);
    setAttribute(Qt::WA_StyledBackground, false);
    // The Maximum policy makes the size hint the upper limit for the height. Together with the
    // zero hint in sizeHint(), the card takes no room while it has no task.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    const auto& palette = design.palette();
    (void)palette;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: progress, Back, Skip, close.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 20, 24, 12);
    header->setSpacing(8);
    progress_ = new QLabel(this);
    progress_->setFont(design::DSFont::xsMedium());
    header->addWidget(progress_);
    header->addStretch(1);
    back_ = new SortChip(design, std::nullopt, QStringLiteral("Back"), QStringLiteral("←"),
        QStringLiteral("Key Left Arrow, or Ctrl+Z"), this);
    // The pass is looked up at each click, not captured when the card is built, because it can end
    // while the card still exists.
    connect(back_, &QAbstractButton::clicked, this, [this] {
        if (InboxSortSession* pass = live())
            pass->back();
    });
    header->addWidget(back_);
    skip_ = new SortChip(design, std::nullopt, InboxSortQueue::label(Action::Skip), QStringLiteral("→"),
        QStringLiteral("Key Right Arrow"), this);
    connect(skip_, &QAbstractButton::clicked, this, [this] { answer(Action::Skip); });
    header->addWidget(skip_);
    auto* close = new design::SymbolButton(QStringLiteral("xmark"), 14, design.roleColor(&ThemePalette::textSecondary), this);
    close->setAccessibleName(QStringLiteral("Stop sorting"));
    design::tooltip(close, QStringLiteral("Stop sorting (Esc)"));
    design::iconButtonHover(close, design);
    connect(close, &QAbstractButton::clicked, this, [this] { sources_.menus.stopInboxSort(); });
    close_ = close;
    header->addWidget(close_);
    column->addLayout(header);

    // Task block: the title and the start of the notes.
    taskBlock_ = new QWidget(this);
    // The minimum height and the stretch at the end of the block keep the answers from moving up
    // when a task has a short title and no notes.
    taskBlock_->setMinimumHeight(104);
    taskLayout_ = new QVBoxLayout(taskBlock_);
    taskLayout_->setContentsMargins(24, 0, 24, 0);
    taskLayout_->setSpacing(8);
    titleText_ = new design::ElidedLabel(QString(), design::DSFont::lgSemibold(), [this] {
        const auto task = currentTask();
        const bool empty = !task || task->title.isEmpty();
        return design_.color(empty ? design_.palette().textTertiary : design_.palette().textPrimary);
    });
    titleText_->setMaxLines(2);
    titleButton_ = new TitleButton(titleText_, taskBlock_);
    titleButton_->setAccessibleDescription(QStringLiteral("Edits the title. Key Return"));
    design::tooltip(titleButton_, QStringLiteral("Click or press Return to edit"));
    connect(titleButton_, &QAbstractButton::clicked, this, [this] { beginTitleEdit(); });
    taskLayout_->addWidget(titleButton_);
    titleField_ = new QLineEdit(taskBlock_);
    titleField_->setPlaceholderText(QStringLiteral("Title"));
    titleField_->setAccessibleName(QStringLiteral("Title"));
    titleField_->setAccessibleDescription(QStringLiteral("Return saves, Escape cancels"));
    titleField_->setFont(design::DSFont::lgSemibold());
    titleField_->setFrame(false);
    titleField_->hide();
    design::endsOnPressOutside(titleField_);
    // Return and losing the keyboard both end the edit with a commit.
    connect(titleField_, &QLineEdit::editingFinished, this, [this] { commitTitleEdit(); });
    taskLayout_->addWidget(titleField_);
    notes_ = new design::ElidedLabel(QString(), design::DSFont::smRegular(), design.roleColor(&ThemePalette::textSecondary), taskBlock_);
    notes_->setMaxLines(3);
    taskLayout_->addWidget(notes_);
    taskLayout_->addStretch(1);
    column->addWidget(taskBlock_);

    // The answers.
    auto* answersPadding = new QVBoxLayout;
    answersPadding->setContentsMargins(24, 16, 24, 20);
    answersBox_ = new QWidget(this);
    answersFlow_ = new rows::ChipFlow(8, answersBox_);
    answersPadding->addWidget(answersBox_);
    column->addLayout(answersPadding);

    // These signals share one full refresh(). It reads everything afresh and keeps what has not
    // changed, so several signals for one change do no harm.
    connect(&session, &InboxSortSession::queueChanged, this, &InboxSortCard::refresh);
    connect(&session, &InboxSortSession::toSortChanged, this, &InboxSortCard::refresh);
    connect(&session, &InboxSortSession::pickerChanged, this, &InboxSortCard::refresh);
    connect(&sources_.move.selection, &SelectionState::taskIdRedirectsChanged, this, &InboxSortCard::refresh);
    // When the menus let go of this pass, live() turns null at once, even if the session object
    // still exists. The key monitor goes first, then refresh() empties the card and closes its
    // picker.
    connect(&sources_.menus, &MenuCommands::inboxSortChanged, this, [this] {
        if (!live())
            stopKeyMonitor();
        refresh();
    });
    connect(&design_, &DesignContext::appearanceChanged, this, [this] {
        refresh();
        update();
    });
    refresh();
}

InboxSortCard::~InboxSortCard()
{
    // The monitor's callback captures this card, so it is released before the rest of the card is
    // taken apart.
    keyMonitor_.reset();
    if (popover_)
        popover_->deleteLater();
}

std::optional<QString> InboxSortCard::symbol(Action action)
{
    switch (action) {
    case Action::Today:
        return QStringLiteral("star.fill");
    case Action::Schedule:
        return QStringLiteral("calendar");
    case Action::Move:
        return QStringLiteral("folder");
    case Action::Someday:
        return QStringLiteral("archivebox");
    case Action::Waiting:
        return QStringLiteral("person.badge.clock");
    case Action::Done:
        return QStringLiteral("checkmark.circle");
    case Action::Drop:
        return QStringLiteral("xmark.circle");
    case Action::Skip:
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<InboxSortCard::Action> InboxSortCard::answers(const WendrilTask& task)
{
    std::vector<Action> shown;
    for (Action action : InboxSortQueue::actions(task))
        if (action != Action::Skip)
            shown.push_back(action);
    return shown;
}

QString InboxSortCard::progressText() const
{
    const std::optional<WendrilTask> task = currentTask();
    // Without a live pass there is no progress, and the text stays empty.
    QString text = progress().value_or(QString());
    if (task && task->isNote())
        text += QStringLiteral(" · Note");
    return text;
}

// For a task without a title in second place of five, this gives "Untitled, 2 of 5".
std::optional<QString> InboxSortCard::announcement() const
{
    const std::optional<WendrilTask> task = currentTask();
    const std::optional<QString> position = progress();
    if (!task || !position)
        return std::nullopt;
    return (task->title.isEmpty() ? untitled : task->title) + QStringLiteral(", ") + *position;
}

QWidget* InboxSortCard::notesPreview() const
{
    return notes_;
}

QList<SortChip*> InboxSortCard::answerChips() const
{
    QList<SortChip*> list;
    // shownAnswers_ gives the order on screen, while the map is sorted by enum value. at() throws
    // for a missing action, so rebuildAnswers() must keep the list and the map in step.
    for (Action action : shownAnswers_)
        list << chips_.at(action);
    return list;
}

SortChip* InboxSortCard::chip(Action action) const
{
    const auto found = chips_.find(action);
    return found == chips_.end() ? nullptr : found->second;
}

// Null once the session is deleted, and also when the menus hold another pass or none. Callers
// must check the result, unless currentTask() has just returned a task, which proves the pass is
// live.
InboxSortSession* InboxSortCard::live() const
{
    // A pass that was stopped or ended is gone from the state at once and
    // deleted soon after: the card then shows nothing and takes no keys.
    return session_ && sources_.menus.inboxSort() == session_ ? session_.data() : nullptr;
}

std::optional<WendrilTask> InboxSortCard::currentTask() const
{
    InboxSortSession* pass = live();
    return pass ? pass->currentTask() : std::nullopt;
}

std::optional<QString> InboxSortCard::progress() const
{
    InboxSortSession* pass = live();
    return pass ? pass->queue().progressLabel(pass->openIds()) : std::nullopt;
}

// Follows the redirects from replaced task ids, so that an id remembered earlier can still be
// compared with the current one and written to.
QString InboxSortCard::resolved(const QString& id) const
{
    return sources_.move.selection.taskIdRedirects().resolve(id);
}

// --- Drawing and refreshing ------------------------------------------------------------

QSize InboxSortCard::sizeHint() const
{
    if (!shownTaskId_)
        return {0, 0};
    return QWidget::sizeHint();
}

// The wrapped title, notes and chips take the height they need at this
// width.
void InboxSortCard::fitHeights()
{
    // The 48 is the left and right margin of 24 around both the task block and the answers: a card
    // 400 wide leaves 352 for the text. The lower bound of 0 covers a card narrower than its
    // margins.
    const int inner = std::max(0, width() - 48);
    titleButton_->setFixedHeight(std::max(titleText_->heightForWidth(inner), 1));
    notes_->setFixedHeight(std::max(notes_->heightForWidth(inner), 1));
    answersBox_->setFixedHeight(answersFlow_->heightForWidth(inner));
}

void InboxSortCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitHeights();
}

void InboxSortCard::paintEvent(QPaintEvent*)
{
    if (!shownTaskId_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(design_.color(design_.palette().bgPrimary));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

void InboxSortCard::refresh()
{
    const std::optional<WendrilTask> task = currentTask();
    const std::optional<QString> previous = shownTaskId_;
    const std::optional<QString> now = task ? std::optional<QString>(task->id) : std::nullopt;
    if (previous != now) {
        // Stored before the commit below. That commit writes to the task store, and a refresh
        // arriving during the write must already find the new task as the one shown.
        shownTaskId_ = now;
        // If the card showed id "a", the task in front is now "b", and the redirects lead from "a"
        // to "b", it is still the same task. Its edit stays open and nothing is announced.
        const bool rekeyed = previous && now && resolved(*previous) == *now;
        if (rekeyed) {
            // Sync replaced the id of the same task: the edit follows it.
            if (editingTaskId_ == previous)
                editingTaskId_ = now;
        } else {
            // A different task has come to the front while the old title was being edited. The
            // commit uses the remembered editing id, so the draft goes to the task that left, not
            // to the new one.
            if (editingTaskId_ && editingTaskId_ == previous)
                commitTitleEdit();
            // A hidden card stays silent here; showEvent() announces the task when the card
            // appears.
            if (now && isVisible())
                announce();
        }
    }
    const bool shown = task.has_value();
    for (QWidget* part : {static_cast<QWidget*>(progress_), static_cast<QWidget*>(skip_), static_cast<QWidget*>(close_),
             taskBlock_, answersBox_})
        part->setVisible(shown);
    if (!task) {
        // Back is left out of the loop above because having a task is not enough to show it: the
        // queue must also have a step to return to.
        back_->setVisible(false);
        updateGeometry();
        update();
        // With no task in front, presentPicker() wants no picker and closes one that is still
        // open.
        presentPicker();
        return;
    }

    progress_->setText(progressText());
    design::colourWidget(progress_, design_, {{QPalette::WindowText, &ThemePalette::textTertiary}});
    progress_->setAccessibleName((task->isNote() ? QStringLiteral("Note ") : QStringLiteral("Task "))
        + progress().value_or(QString()));
    back_->setVisible(live() && live()->queue().canGoBack());

    showTitle(*task);
    const QString notes = notesText(*task);
    notes_->setText(withLineBreaks(notes));
    notes_->setVisible(!notes.isEmpty());
    // A screen reader gets the full trimmed notes, not just the three lines of the preview.
    notes_->setAccessibleName(QStringLiteral("Notes: ") + notes);

    // The order matters: the chips must exist before their heights are fitted, and the popover
    // needs the chip of its action as an anchor.
    rebuildAnswers(*task);
    fitHeights();
    presentPicker();
    updateGeometry();
    update();
}

void InboxSortCard::showTitle(const WendrilTask& task)
{
    // The editing id is resolved first, so an edit begun under an id that was since replaced still
    // counts as an edit of this task.
    const bool editing = editingTaskId_ && resolved(*editingTaskId_) == task.id;
    const QString shown = task.title.isEmpty() ? untitled : task.title;
    titleText_->setText(shown);
    titleButton_->setAccessibleName(shown);
    // A screen reader names the card, which holds the keyboard, by its task.
    setAccessibleName(accessibleTitle + QStringLiteral(": ") + shown);
    // The closing field gives the keyboard back to the card, not to
    // whatever the window finds next.
    if (!editing && titleField_->hasFocus())
        setFocus(Qt::OtherFocusReason);
    // The button and the field take turns in the same place, with one of them visible at a time.
    titleButton_->setVisible(!editing);
    titleField_->setVisible(editing);
    design::colourWidget(titleField_, design_, {{QPalette::Text, &ThemePalette::textPrimary}, {QPalette::Base, design::Role::clear()}});
}

void InboxSortCard::rebuildAnswers(const WendrilTask& task)
{
    const std::vector<Action> wanted = answers(task);
    // The same answers in the same order keep their chips. This preserves a hover fade in progress
    // and the chip an open popover is anchored to.
    if (wanted == shownAnswers_)
        return;
    for (auto& [action, chip] : chips_) {
        // The chips vanish at once but are deleted later from the event loop, because this can run
        // inside the click of one of them: the click answers, the session moves on, and its signal
        // leads back here.
        chip->hide();
        chip->deleteLater();
    }
    chips_.clear();
    QLayout* flow = answersFlow_;
    // takeAt() hands over the layout item, which must be deleted here. Deleting the item does not
    // delete its chip.
    while (QLayoutItem* item = flow->takeAt(0))
        delete item;
    for (Action action : wanted) {
        auto* chip = new SortChip(design_, symbol(action), InboxSortQueue::label(action), InboxSortQueue::keyLabel(action),
            QStringLiteral("Key ") + InboxSortQueue::keyLabel(action), answersBox_);
        connect(chip, &QAbstractButton::clicked, this, [this, action] { answer(action); });
        flow->addWidget(chip);
        // A child added to a parent that is already visible stays hidden until it is shown.
        chip->show();
        chips_.emplace(action, chip);
    }
    shownAnswers_ = wanted;
}

void InboxSortCard::answer(Action action)
{
    // The title is saved before the answer, since performing the answer can bring the next task to
    // the front.
    commitTitleEdit();
    if (InboxSortSession* pass = live())
        pass->perform(action);
}

// The open picker follows the session: shown below its chip while the
// session has it open, gone when it closes.
void InboxSortCard::presentPicker()
{
    // A current task implies a live pass, so live() can be used here without its own check.
    const std::optional<Picker> wanted = currentTask() ? live()->picker() : std::nullopt;
    if (popover_ && popoverKind_ == wanted)
        return;
    if (popover_) {
        // The members are cleared before the popover hides, so code that runs during the hide
        // finds no open picker on the card.
        design::Popover* open = popover_;
        popover_ = nullptr;
        popoverKind_.reset();
        open->hide();
    }
    if (!wanted)
        return;
    SortChip* anchor = chip(actionOf(*wanted));
    // The task the picker was opened for takes precedence; the task in front is used only when the
    // session names none.
    const std::optional<WendrilTask> task = live() && live()->pickerTask() ? live()->pickerTask() : currentTask();
    // A picker wanted while the card is hidden is not opened now. showEvent() calls this method
    // again once the card is on screen.
    if (!anchor || !task || !isVisible())
        return;
    // All that the content function uses is copied into locals, so it captures no pointer to the
    // card. The session is held by a QPointer because the closing callback may run after the pass
    // is deleted.
    const Sources sources = sources_;
    DesignContext* design = &design_;
    const Picker kind = *wanted;
    const WendrilTask shown = *task;
    QPointer<InboxSortSession> session(session_);
    popover_ = pickers::presentPicker(design_, anchor, [=](std::function<void()>) -> QWidget* {
        auto closed = [session] {
            if (session)
                session->pickerClosed();
        };
        switch (kind) {
        case Picker::Schedule:
            return new pickers::SchedulePickerView(
                {sources.days, sources.move.tasks, sources.move.toasts}, *design, shown, closed);
        case Picker::Move:
            return new pickers::MovePickerView(sources.move, *design, shown, closed);
        case Picker::Waiting:
            return new rows::WaitingPickerView(
                sources.followUps, sources.actions, sources.days, *design, shown, closed);
        }
        return nullptr;
    });
    popoverKind_ = kind;
    // Closed from outside (a click elsewhere, Escape): the session hears it
    // once, unless the picker already closed itself.
    connect(popover_, &design::Popover::closed, this, [this, kind, session] {
        // Cleared before the session is told, because its change of picker leads back to
        // presentPicker(), which must not find the closed popover.
        popover_ = nullptr;
        popoverKind_.reset();
        if (session && session->picker() == kind)
            session->pickerClosed();
        // The card takes the keyboard back only if no other widget in the window has it.
        takeKeyboard(false);
    });
}

// --- Title editing -----------------------------------------------------------------------

void InboxSortCard::beginTitleEdit()
{
    const std::optional<WendrilTask> task = currentTask();
    if (!task)
        return;
    titleField_->setText(task->title);
    // The title as it was at the start of the edit. commitTitleEdit() weighs the draft against it,
    // not against the title the task may have gained since.
    editingOriginalTitle_ = task->title;
    // Set before showTitle(), which uses this id to decide between the button and the field.
    editingTaskId_ = task->id;
    showTitle(*task);
    QPointer<QLineEdit> field(titleField_);
    // Taken as a field taken by a key is: its focus is told first, heard
    // by its name and hint, and its text selected whole right after.
    QTimer::singleShot(0, this, [field] {
        // The edit may already have ended by the time this runs, so a hidden field is not given
        // the keyboard.
        if (field && field->isVisible())
            field->setFocus(Qt::ShortcutFocusReason);
    });
}

void InboxSortCard::commitTitleEdit()
{
    if (!editingTaskId_)
        return;
    const QString id = resolved(*editingTaskId_);
    // Cleared before anything else happens, so each edit is committed once. Return and the focus
    // loss that follows can both report the end of editing, and the second call then returns at
    // once.
    editingTaskId_.reset();
    const QString draft = titleField_->text();
    const TitleCommit::Outcome outcome = TitleCommit::resolve(draft, editingOriginalTitle_);
    // Only a Save outcome writes; with any other outcome the stored title stays as it is and the
    // field just closes.
    if (const auto* save = std::get_if<TitleCommit::Save>(&outcome))
        sources_.move.tasks.updateTitle(id, save->title, ActivityLog::Actor::user);
    if (const std::optional<WendrilTask> task = currentTask())
        showTitle(*task);
}

void InboxSortCard::cancelTitleEdit()
{
    if (!editingTaskId_)
        return;
    // Must come before showTitle(), which moves the focus out of the field. That ends the editing
    // and calls commitTitleEdit(); with no editing id left it does nothing, and the draft is
    // dropped.
    editingTaskId_.reset();
    if (const std::optional<WendrilTask> task = currentTask())
        showTitle(*task);
}

// --- Keys ----------------------------------------------------------------------------------

void InboxSortCard::startKeyMonitor()
{
    // Starting twice keeps the first monitor, so one key press is not answered twice.
    if (keyMonitor_)
        return;
    keyMonitor_ = design::EventMonitor::keyDown([this](QKeyEvent* event, QWidget* window) { return handleKey(event, window); });
}

void InboxSortCard::stopKeyMonitor()
{
    keyMonitor_.reset();
}

void InboxSortCard::takeKeyboard(bool always)
{
    QWidget* main = sources_.sidebar.mainWindow();
    // The keyboard is taken only when the card is visible inside the main window.
    if (!main || !isVisible() || main->window() != window())
        return;
    QWidget* focus = window()->focusWidget();
    if (always || !focus || focus == window())
        setFocus(Qt::OtherFocusReason);
}

QWidget* InboxSortCard::keyboardFocus() const
{
    // The menus can supply their own function for finding the focused widget; without one, the
    // application's focus widget is used.
    return sources_.menus.focusWidget ? sources_.menus.focusWidget() : QApplication::focusWidget();
}

bool InboxSortCard::handleKey(QKeyEvent* event, QWidget* window)
{
    const std::optional<WendrilTask> task = currentTask();
    if (!task)
        return false;
    QWidget* main = sources_.sidebar.mainWindow();
    if (!main || window != main->window())
        return false;
    // A task in front means live() is not null, here and in the rest of this method.
    if (live()->picker() || sources_.menus.isCommandBarOpen())
        return false;
    if (sources_.move.selection.selectedTaskId() || sources_.move.selection.selectedTaskIds().size() > 1)
        return false;
    // During an edit the field gets every key except Escape. Return reaches it too and commits
    // through the field's own signal.
    if (editingTaskId_) {
        if (event->key() != Qt::Key_Escape)
            return false;
        cancelTitleEdit();
        return true;
    }
    // With no focused widget all these casts give null, and the card goes on to handle the key.
    QWidget* focus = keyboardFocus();
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus)
        || qobject_cast<QAbstractSpinBox*>(focus))
        return false;

    // Only these four modifiers count. Enter on the number pad also carries the keypad modifier,
    // which is masked out here, so it starts an edit just like Return.
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held == Qt::NoModifier || held == Qt::ShiftModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            beginTitleEdit();
            return true;
        case Qt::Key_Escape:
            sources_.menus.stopInboxSort();
            return true;
        case Qt::Key_Left:
            live()->back();
            return true;
        case Qt::Key_Right:
            answer(Action::Skip);
            return true;
        default:
            break;
        }
        // The lookup gets both the typed text and the physical key's scan code, so it does not
        // depend on the text alone.
        const std::optional<Action> action =
            InboxSortQueue::actionForKey(event->text(), std::uint16_t(event->nativeScanCode()));
        // Skip is left to the Right arrow above. A key for an answer this task does not allow is
        // reported as unused and travels on.
        if (!action || *action == Action::Skip || !offers(*task, *action))
            return false;
        answer(*action);
        return true;
    }
    // Ctrl+Alt+W: Waiting on…, as in the menus.
    if (held == (Qt::ControlModifier | Qt::AltModifier)) {
        const auto& physical = InboxSortQueue::physicalKeys();
        const auto key = physical.find(std::uint16_t(event->nativeScanCode()));
        // Matches the letter W or the physical key mapped to Waiting, so the shortcut also works
        // when the keyboard layout puts another letter on that key.
        const bool isW = event->key() == Qt::Key_W || (key != physical.end() && key->second == Action::Waiting);
        if (isW && offers(*task, Action::Waiting)) {
            answer(Action::Waiting);
            return true;
        }
    }
    // Ctrl+Z and the rest go on to the menus (Undo steps the pass back).
    return false;
}

void InboxSortCard::announce()
{
    if (const std::optional<QString> text = announcement())
        design_.announce(this, *text);
}

// --- On and off screen ---------------------------------------------------------------------

void InboxSortCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The monitor starts at once, while the rest waits for the next turn of the event loop, after
    // the show has been handled. The guarded pointer covers a card deleted in between.
    startKeyMonitor();
    QPointer<InboxSortCard> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // No text field keeps the keyboard from the card: the card takes
        // it, so that a screen reader follows the task in front.
        self->takeKeyboard(true);
        self->announce();
        // Opens a picker the session already wanted while the card was hidden, when
        // presentPicker() had turned it down.
        self->presentPicker();
    });
}

void InboxSortCard::hideEvent(QHideEvent* event)
{
    // Leaving the screen saves the draft as losing the focus does; only Escape discards it.
    commitTitleEdit();
    stopKeyMonitor();
    QWidget::hideEvent(event);
}

}  // namespace wendril::suggestions
