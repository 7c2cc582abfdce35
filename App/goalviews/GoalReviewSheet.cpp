/*
 * Shows a goal review as a three-step dialog: outcomes, focus goals, next steps. The answers live
 * in the view model; the controls write to it, and its signals make the sheet delete the current
 * step's widgets and build them anew. Only the goal being typed, its pillar and a few focus flags
 * are kept here, so that they last across a rebuild. Rebuilds asked for by controls inside the
 * step wait for the next event-loop turn, because they destroy those controls. The buttons ask
 * Reviews to close, dismiss or finish, and the sheet ends when Reviews no longer holds its review.
 */
#include "goalviews/GoalReviewSheet.h"

#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/FocusRing.h"
#include "design/Hover.h"
#include "design/Motion.h"
#include "design/Surfaces.h"
#include "design/Symbols.h"
#include "design/TabOrder.h"
#include "design/RoleColours.h"
#include "goals/GoalRules.h"
#include "goals/GoalTitleHint.h"
#include "goals/HalfYearReview.h"
#include "goalviews/GoalsKit.h"
#include "models/Folder.h"
#include "models/Goal.h"
#include "planning/PastItsDay.h"
#include "state/Reviews.h"
#include "stores/GoalReviewStore.h"
#include "stores/SidebarViewModel.h"
#include "utilities/NextTurn.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace wendril::goals {

using design::colourWidget;
using design::DesignContext;
using design::ElidedLabel;
using design::styleWidget;
using design::SymbolButton;
namespace DSFont = design::DSFont;

namespace {

// The star of a focus row: filled and gold when starred.
class ReviewStar final : public QAbstractButton {
public:
    // The starred state is fixed for the life of the widget; a rebuild replaces the star to show
    // another state.
    ReviewStar(DesignContext& context, bool starred, QWidget* parent)
        : QAbstractButton(parent), context_(context), starred_(starred)
    {
        setFixedSize(20, 32);
        setCheckable(true);
        setChecked(starred);
        // A Tab stop, pressed by Space, ringed while it has the keyboard.
        setFocusPolicy(Qt::TabFocus);
        design::ringWhileFocused(this, context, 4);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Drawn from starred_ and not from isChecked(), because a click flips the checked state at
        // once, before the view model has answered. The picture changes only with the star that
        // the next rebuild makes.
        design::Symbols::paint(painter, QRectF(rect()), starred_ ? QStringLiteral("star.fill") : QStringLiteral("star"),
            starred_ ? context_.color(context_.palette().accentStar) : context_.color(context_.palette().textTertiary), 12);
    }

private:
    DesignContext& context_;
    bool starred_;
};

}  // namespace

GoalReviewSheet::GoalReviewSheet(Reviews& reviews, stores::SidebarViewModel& sidebar, GoalReviewViewModel& review,
    DesignContext& context, QWidget* parent)
    : QDialog(parent)
    , reviews_(reviews)
    , sidebar_(sidebar)
    , review_(&review)
    , context_(context)
{
    setWindowTitle(QStringLiteral("Goal review"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header.
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 20, 24, 12);
    headerRow->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    // The counter, step title and hint start empty; rebuild writes them for the current step.
    counter_ = label(context_, {}, DSFont::xsMedium(), role(context_, &ThemePalette::textTertiary), 1, header);
    title_ = label(context_, review.title(), DSFont::lgSemibold(), role(context_, &ThemePalette::textPrimary), 1, header);
    design::setAccessibleRole(title_, QAccessible::Heading);
    stepTitle_ = label(context_, {}, DSFont::baseMedium(), role(context_, &ThemePalette::textSecondary), 0, header);
    hint_ = label(context_, {}, DSFont::smRegular(), role(context_, &ThemePalette::textTertiary), 0, header);
    texts->addWidget(counter_);
    texts->addWidget(title_);
    texts->addWidget(padded(stepTitle_, 0, 8, 0, 0));
    texts->addWidget(hint_);
    headerRow->addLayout(texts, 1);
    auto* close = new SymbolButton(QStringLiteral("xmark"), 14, role(context_, &ThemePalette::textSecondary), header);
    close->setFixedSize(28, 28);
    close->setAccessibleName(QStringLiteral("Close the review. Your answers are kept"));
    tip(close, QStringLiteral("Close. Your answers are kept"));
    design::iconButtonHover(close, context_);
    connect(close, &QAbstractButton::clicked, this, [this] { closeKeepingAnswers(); });
    close_ = close;
    headerRow->addWidget(close, 0, Qt::AlignTop);
    column->addWidget(header);

    // The steps scroll in a fixed height.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(scrollHeight);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The steps' controls are the stops; the area scrolls to the one Tab
    // reaches and is none itself.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* host = new QWidget(scroll);
    stepHost_ = new QVBoxLayout(host);
    stepHost_->setContentsMargins(stepInset, 0, stepInset, 16);
    stepHost_->setSpacing(0);
    // The stretch stays last for the life of the sheet. rebuild inserts each step at index 0,
    // above it, so a short step sits at the top of the area instead of spreading over it.
    stepHost_->addStretch(1);
    scroll->setWidget(host);
    column->addWidget(scroll);

    // The footer.
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("reviewFooter"));
    footer->setAutoFillBackground(true);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(24, 16, 24, 16);
    footerRow->setSpacing(12);
    leading_ = new QPushButton(footer);
    // Without this a push button in a dialog becomes the default one when it gets the keyboard.
    // updateDefaultButton alone decides what Return presses.
    leading_->setAutoDefault(false);
    connect(leading_, &QPushButton::clicked, this, [this] {
        if (!review_)
            return;
        // One button serves all steps, so its meaning is read at the press: on the first step it
        // dismisses the review, later it goes back one step.
        if (review_->step() == Step::Outcomes)
            reviews_.dismissGoalReviewWindow();
        else
            review_->goBack();
    });
    footerRow->addWidget(leading_);
    footerRow->addStretch(1);
    primary_ = new QPushButton(footer);
    primary_->setAutoDefault(false);
    primary_->setMinimumWidth(56 + 24);
    connect(primary_, &QPushButton::clicked, this, [this] { pressPrimary(); });
    footerRow->addWidget(primary_);
    column->addWidget(footer);

    colourWidget(this, context_, {{QPalette::Window, &ThemePalette::bgPrimary}});
    colourWidget(footer, context_, {{QPalette::Window, &ThemePalette::bgSecondary}});
    styleWidget(primary_, context_,
        QStringLiteral("QPushButton { background: {accentPrimary}; color: {textOnAccent}; border: none; border-radius: 6px; "
                       "padding: 5px 12px; font-weight: 500; }"));
    styleWidget(leading_, context_,
        QStringLiteral("QPushButton { background: {bgElevated}; color: {textPrimary}; border: 1px solid {borderDefault}; "
                       "border-radius: 6px; padding: 4px 12px; }"));
    // These two only schedule a rebuild, while a step change below rebuilds at once because it
    // goes on to place the keyboard.
    connect(&context_, &DesignContext::appearanceChanged, this, &GoalReviewSheet::scheduleRebuild);
    connect(&review, &GoalReviewViewModel::changed, this, &GoalReviewSheet::scheduleRebuild);
    connect(&review, &GoalReviewViewModel::stepChanged, this, &GoalReviewSheet::stepChanged);
    // Folder changes update the pillar names in place; a rebuild is not needed for them.
    connect(&sidebar_, &stores::SidebarViewModel::foldersChanged, this, &GoalReviewSheet::followPillars);
    // The place where the sheet ends after a close, a dismissal or a finish. It also ends if
    // Reviews moves on to a different review, as this sheet shows only the one it was made with.
    connect(&reviews_, &Reviews::goalReviewChanged, this, [this] {
        if (!review_ || reviews_.goalReview() != review_.data())
            done(QDialog::Accepted);
    });
    // The signal covers the whole application, so updateDefaultButton has to check whether the
    // focused widget belongs to this sheet.
    connect(qApp, &QApplication::focusChanged, this, [this] { updateDefaultButton(); });
    rebuild();
    updateDefaultButton();
}

// --- Building -------------------------------------------------------------------

void GoalReviewSheet::scheduleRebuild()
{
    // Deferred because the request can come from the click or key handler of a widget inside the
    // step. rebuild deletes those widgets, and doing so at once would destroy the sender while its
    // signal is still running.
    utilities::onNextTurn(this, rebuildPending_, [this] { rebuild(); });
}

// Writes the header and footer for the step, notes which control has the keyboard, deletes the old
// step, builds the new one and gives the keyboard back to the matching control. Pointers to step
// widgets taken before a call are not valid after it.
void GoalReviewSheet::rebuild()
{
    if (!review_)
        return;
    const Step step = review_->step();
    const int index = int(step);
    // The steps count from 0, so the second one, with index 1, reads "2 of 3".
    counter_->setText(QStringLiteral("%1 of 3").arg(index + 1));
    stepTitle_->setText(HalfYearReview::stepTitles.value(index));
    QString hint;
    if (step == Step::Focus)
        hint = QStringLiteral("Star up to %1 to focus on.").arg(GoalRules::focusLimit);
    else if (step == Step::NextSteps)
        hint = QStringLiteral("Each step becomes a task in Inbox, linked to its goal. Empty fields are skipped.");
    hint_->setText(hint);
    hint_->setVisible(!hint.isEmpty());
    leading_->setText(step == Step::Outcomes ? QStringLiteral("Not this time") : QStringLiteral("Back"));
    tip(leading_, step == Step::Outcomes ? QStringLiteral("Close this review until the next date") : QString());
    primary_->setText(step == Step::NextSteps ? QStringLiteral("Finish") : QStringLiteral("Next"));

    // Keep the field with the keyboard, if any, across the rebuild.
    QString focusedStep;
    for (const auto& [key, field] : nextStepFields_) {
        if (field->hasFocus())
            focusedStep = key;
    }
    // Noted separately from focusNewGoal_: this is a field that already had the keyboard, the flag
    // asks for one that may not exist yet.
    const bool newGoalHadFocus = newGoalField_ && newGoalField_->hasFocus();
    std::optional<QString> focusedStar;
    for (const auto& [key, button] : stars_) {
        if (button->hasFocus())
            focusedStar = key;
    }
    // The outcome whose button has the keyboard, by its goal's place.
    std::optional<std::pair<size_t, HalfYearReview::Choice>> focusedOutcome;
    for (size_t i = 0; i < choiceBars_.size(); ++i) {
        for (HalfYearReview::Choice choice : HalfYearReview::allChoices) {
            if (QAbstractButton* button = choiceBars_[i]->button(choice); button && button->hasFocus())
                focusedOutcome = std::pair(i, choice);
        }
    }
    // The star-limit sentence on screen now: it fades out in place if the
    // rebuilt step no longer has it.
    const bool hadCapReason = capReason_ != nullptr;
    QPixmap capBefore;
    QRect capArea;
    // All conditions must hold for a fade-out: the sentence is on screen, the view model no longer
    // has it, the step is still Focus, and animations take time. Otherwise the pixmap stays null
    // and nothing is faded at the end.
    if (capReason_ && !review_->capReason() && step == Step::Focus && capReason_->isVisible()
        && context_.duration(design::DSAnimation::normalAnimation.milliseconds) > 0) {
        // Grabbed now, as the label is deleted below with the old step. The area is kept in the
        // coordinates of the scrolled host, which outlives the step.
        capBefore = capReason_->grab();
        capArea = QRect(capReason_->mapTo(stepHost_->parentWidget(), QPoint()), capReason_->size());
    }
    // Drops the pointers into the old step before it is deleted. The builder of the new step sets
    // only those it has widgets for, so the rest stay null or empty and the lookups report
    // nothing.
    choiceBars_.clear();
    stars_.clear();
    removes_.clear();
    addButton_ = nullptr;
    newGoalField_ = nullptr;
    pillarMenu_ = nullptr;
    pillarLabels_.clear();
    titleHint_ = nullptr;
    capReason_ = nullptr;
    emptyLine_ = nullptr;
    nextStepFields_.clear();
    // The sheet takes the keyboard before the focused widget goes. Otherwise Qt would pass it to
    // the next widget in the tab order as the old step disappears.
    if (stepContent_ && stepContent_->isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    delete stepContent_;
    stepContent_ = new QWidget(stepHost_->parentWidget());
    auto* column = new QVBoxLayout(stepContent_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    switch (step) {
    case Step::Outcomes:
        buildOutcomes(column);
        break;
    case Step::Focus:
        buildFocus(column);
        break;
    case Step::NextSteps:
        buildNextSteps(column);
        break;
    }
    stepHost_->insertWidget(0, stepContent_);
    // A child added to a parent that is already visible starts out hidden. Showing it here lets
    // the focus calls and fades below work on visible widgets.
    stepContent_->show();
    // The step is built after the footer: Tab takes the sheet in the order
    // drawn, header, step, footer.
    design::followLayoutOrder(this);
    // The flag brings the keyboard to a field that has just been opened, or to the fresh one after
    // a goal was added with Return.
    if (newGoalField_ && (newGoalHadFocus || focusNewGoal_))
        newGoalField_->setFocus(Qt::OtherFocusReason);
    if (QLineEdit* field = nextStepField(focusedStep))
        field->setFocus(Qt::OtherFocusReason);
    // The star just pressed keeps the keyboard, read again as it now stands.
    if (QAbstractButton* star = focusedStar ? starButton(*focusedStar) : nullptr)
        star->setFocus(Qt::OtherFocusReason);
    // So does the outcome just picked (or the one the arrows stood on).
    if (focusedOutcome && focusedOutcome->first < choiceBars_.size())
        choiceBars_[focusedOutcome->first]->focusChoice(focusedOutcome->second);
    // The request counts for one rebuild; left set, it would pull the keyboard back to the field
    // at a later one.
    focusNewGoal_ = false;
    updateDefaultButton();
    // Fades in only when the sentence is new. One that was there before the rebuild simply stands
    // again, without flickering at each change.
    if (capReason_ && !hadCapReason) {
        capReasonFade_ = design::Motion::fadeIn(capReason_, context_, design::DSAnimation::normalAnimation);
    }
    if (!capBefore.isNull())
        capReasonCrossfade_ = design::Motion::crossfade(
            stepHost_->parentWidget(), capArea, capBefore, context_, design::DSAnimation::normalAnimation);
}

// Keeps the label in emptyLine_ for emptyLineText and returns the padded box around it, which is
// what goes into the layout.
QWidget* GoalReviewSheet::emptyLine(const QString& text)
{
    emptyLine_ = label(context_, text, DSFont::smRegular(), role(context_, &ThemePalette::textTertiary), 0, stepContent_);
    return padded(emptyLine_, 0, 8, 0, 8);
}

// Lays out one row per candidate goal: its description, a line of evidence where there is some,
// and a bar with the outcome chosen so far. Picking an outcome goes straight to the view model.
void GoalReviewSheet::buildOutcomes(QVBoxLayout* column)
{
    if (review_->candidates().empty()) {
        column->addWidget(emptyLine(QStringLiteral("No open goals for this half.")));
        return;
    }
    for (const Goal& goal : review_->candidates()) {
        auto* row = new QWidget(stepContent_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        line->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(label(context_, goal.description, DSFont::baseRegular(), role(context_, &ThemePalette::textPrimary), 2, row));
        // A goal need not have evidence; without an entry the row has just its description.
        if (auto evidence = review_->evidence().find(goal.id); evidence != review_->evidence().end())
            texts->addWidget(label(context_, evidence->second, DSFont::smRegular(), role(context_, &ThemePalette::textTertiary), 1, row));
        line->addLayout(texts, 1);
        // The callback holds a guarded pointer and its own copy of the goal, so it depends neither
        // on the view model still existing nor on the candidate list staying as it is.
        QPointer<GoalReviewViewModel> review = review_;
        auto* bar = new ReviewChoiceBar(context_, goal.description, HalfYearReview::choice(goal, review_->choices),
            [review, goal](HalfYearReview::Choice choice) {
                if (review)
                    review->setChoice(choice, goal);
            },
            row);
        // Pushed in candidate order, which is what lets rebuild find the same goal's bar again by
        // its index.
        choiceBars_.push_back(bar);
        line->addWidget(bar, 0, Qt::AlignVCenter);
        column->addWidget(row);
    }
}

// Gives nothing both for a goal without a pillar and for an id that no current folder has, so
// callers treat a removed pillar like none.
std::optional<QString> GoalReviewSheet::pillarName(const std::optional<QString>& id) const
{
    if (!id)
        return std::nullopt;
    for (const Folder& folder : sidebar_.folders()) {
        if (folder.id == *id)
            return folder.name;
    }
    return std::nullopt;
}

// Refreshes names in the widgets already on screen, so a goal or next step being typed keeps its
// field and the keyboard.
void GoalReviewSheet::followPillars()
{
    for (const auto& [name, id] : pillarLabels_) {
        const std::optional<QString> now = pillarName(id);
        name->setText(now.value_or(QString()));
        // The label is hidden, not removed, and its id stays in the list. If a folder with that id
        // turns up later, the name shows again.
        name->setVisible(now.has_value());
    }
    fillPillarMenu();
}

void GoalReviewSheet::fillPillarMenu()
{
    if (!pillarMenu_)
        return;
    // The choice stays with its pillar; a pillar that went leaves none.
    const QSignalBlocker quiet(pillarMenu_);
    // Clearing and refilling the menu moves its current index. With signals on, the handler from
    // buildFocus would take each move for the user's choice and overwrite newGoalFolderId_ before
    // it is read below.
    pillarMenu_->clear();
    // This entry carries no data, which is how the index handler tells it from a folder.
    pillarMenu_->addItem(QStringLiteral("No pillar"));
    for (const Folder& folder : sidebar_.folders())
        pillarMenu_->addItem(folder.name, folder.id);
    // With two folders, the entries are 0 for no pillar and 1 and 2 for the folders, so choosing
    // the second gives 2. An id that is gone gives -1: the choice is cleared and the max below
    // selects entry 0.
    const int chosen = newGoalFolderId_ ? pillarMenu_->findData(*newGoalFolderId_) : 0;
    if (chosen < 0)
        newGoalFolderId_.reset();
    pillarMenu_->setCurrentIndex(std::max(0, chosen));
}

// Builds a row of the focus step for an existing goal, keyed by its id, or for a goal added in
// this review, keyed by its own key. The star and the remove button act through that key.
QWidget* GoalReviewSheet::focusRow(const QString& key, const QString& title, const std::optional<QString>& pillar, bool removable)
{
    auto* row = new QWidget(stepContent_);
    row->setMinimumHeight(32);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    const bool starred = review_->starred.count(key) > 0;
    auto* star = new ReviewStar(context_, starred, row);
    // An unstarred row shows why it cannot be starred, if the view model has a reason, and
    // otherwise a plain "Focus".
    tip(star, starred ? QStringLiteral("Remove from focus") : review_->starBlockedReason(key).value_or(QStringLiteral("Focus")));
    star->setAccessibleName((starred ? QStringLiteral("Remove from focus: ") : QStringLiteral("Focus: ")) + title);
    // Read as selected while starred, not as a checked box.
    design::setAccessibleSelected(star, starred);
    // Shared by both click handlers, which then do nothing once the view model is gone.
    QPointer<GoalReviewViewModel> review = review_;
    connect(star, &QAbstractButton::clicked, this, [review, key] {
        if (review)
            review->toggleStar(key);
    });
    stars_.emplace_back(key, star);
    line->addWidget(star);
    line->addWidget(label(context_, title, DSFont::baseRegular(), role(context_, &ThemePalette::textPrimary), 2, row), 1);
    // A label is made for any goal with a pillar id, even one whose folder is not found now. It
    // starts hidden, and followPillars shows it when the folder appears.
    if (pillar) {
        design::ElidedLabel* name = label(context_, pillarName(pillar).value_or(QString()), DSFont::smRegular(),
            role(context_, &ThemePalette::textTertiary), 1, row);
        name->setVisible(pillarName(pillar).has_value());
        pillarLabels_.emplace_back(name, *pillar);
        line->addWidget(name);
    }
    if (removable) {
        auto* remove = new SymbolButton(QStringLiteral("xmark"), 10, role(context_, &ThemePalette::textTertiary), row);
        remove->setFixedSize(20, 32);
        remove->setAccessibleName(QStringLiteral("Remove ") + title);
        tip(remove, QStringLiteral("Remove"));
        connect(remove, &QAbstractButton::clicked, this, [review, key] {
            if (review)
                review->removeNewGoal(key);
        });
        removes_.emplace_back(key, remove);
        line->addWidget(remove);
    }
    return row;
}

// Puts the existing goals first, then those added in this review, then the row for adding one.
// That row is either a button or a field with a pillar menu, depending on isAddingGoal_. The title
// hint and the star-limit sentence follow below it.
void GoalReviewSheet::buildFocus(QVBoxLayout* column)
{
    for (const Goal& goal : review_->focusStepGoals())
        column->addWidget(focusRow(goal.id, goal.description, goal.folderId, false));
    for (const HalfYearReview::NewGoal& goal : review_->newGoals)
        column->addWidget(focusRow(goal.key, goal.title, goal.folderId, true));

    // The add-a-goal row.
    auto* line = new QWidget(stepContent_);
    line->setMinimumHeight(32);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(addGoalMark(context_, isAddingGoal_, line));
    if (isAddingGoal_) {
        QLineEdit* field = plainField(context_, GoalTitleHint::fieldPlaceholder, DSFont::baseRegular(), line);
        field->setAccessibleName(QStringLiteral("New goal"));
        // Brings back what was typed before a rebuild. setText does not emit textEdited, so this
        // does not count as typing.
        field->setText(newGoalTitle_);
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
            newGoalTitle_ = text;
            // The hint box is made after this field, so the handler goes through the member and
            // not a captured pointer. Toggling it here spares a rebuild at each keystroke.
            if (titleHint_)
                titleHint_->setVisible(GoalTitleHint::needsHint(text));
        });
        connect(field, &QLineEdit::returnPressed, this, [this] { commitNewGoal(); });
        newGoalField_ = field;
        row->addWidget(field, 1);
        auto* pillars = new design::DropDown(context_, line);
        pillars->setAccessibleName(QStringLiteral("Pillar for the new goal"));
        // Must be set before fillPillarMenu, which returns at once without a menu. The handler is
        // connected only after the fill, so it hears nothing but later changes.
        pillarMenu_ = pillars;
        fillPillarMenu();
        connect(pillars, &QComboBox::currentIndexChanged, this, [this, pillars](int index) {
            const QVariant id = pillars->itemData(index);
            // An entry without data, or no entry at all, gives an invalid variant and so no
            // pillar.
            newGoalFolderId_ = id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt;
        });
        row->addWidget(pillars);
    } else {
        auto* button = new FaceButton(line);
        button->add(label(context_, QStringLiteral("Add a goal"), DSFont::baseRegular(), role(context_, &ThemePalette::accentText), 1, button), 1);
        button->setAccessibleName(QStringLiteral("Add a goal"));
        connect(button, &QAbstractButton::clicked, this, [this] {
            // Only the flags change here; the scheduled rebuild swaps this button for the field
            // and moves the keyboard into it.
            isAddingGoal_ = true;
            focusNewGoal_ = true;
            scheduleRebuild();
        });
        addButton_ = button;
        row->addWidget(button, 1);
    }
    column->addWidget(line);
    auto* hint = label(context_, GoalTitleHint::hint, DSFont::smRegular(), role(context_, &ThemePalette::textTertiary), 0, stepContent_);
    hint->setAccessibleName(GoalTitleHint::hintAccessibilityLabel);
    // The add row's lines stand 2 apart.
    QWidget* hintBox = padded(hint, 28, 2, 0, 0);
    // The box is built whether or not a goal is being added and is merely hidden when not needed.
    // titleHint_ points to the box and not to the label inside, so hiding it takes its padding
    // away too.
    hintBox->setVisible(isAddingGoal_ && GoalTitleHint::needsHint(newGoalTitle_));
    titleHint_ = hintBox;
    column->addWidget(hintBox);
    if (review_->capReason()) {
        capReason_ = label(context_, *review_->capReason(), DSFont::smRegular(), role(context_, &ThemePalette::textSecondary), 0, stepContent_);
        column->addWidget(padded(capReason_, 0, 8, 0, 0));
    }
}

void GoalReviewSheet::styleField(QLineEdit* field)
{
    styleWidget(field, context_,
        QStringLiteral("QLineEdit { background: {bgSecondary}; color: {textPrimary}; border: 1px solid {borderSubtle}; "
                       "border-radius: 6px; padding: 6px 8px; } QLineEdit:focus { border-color: {accentPrimary}; }"));
}

// Makes one titled field per focus goal, in the order of the focus items. Each edit is stored in
// the view model right away, so finishing or going back has nothing left to collect from the
// fields.
void GoalReviewSheet::buildNextSteps(QVBoxLayout* column)
{
    const std::vector<HalfYearReview::FocusItem> items = review_->focusItems();
    if (items.empty()) {
        column->addWidget(emptyLine(QStringLiteral("No focus goals. Go back to star one.")));
        return;
    }
    for (size_t index = 0; index < items.size(); ++index) {
        const HalfYearReview::FocusItem& item = items[index];
        auto* box = new QWidget(stepContent_);
        auto* lines = new QVBoxLayout(box);
        lines->setContentsMargins(0, 8, 0, 8);
        lines->setSpacing(4);
        // The goal title wraps whole above its field, across the step's width.
        auto* title = label(context_, item.title, DSFont::smMedium(), role(context_, &ThemePalette::textSecondary), 0, box);
        // The step is inset on both sides, so the title has the sheet's width less two insets to
        // wrap in.
        title->setWrapWidth(sheetWidth - 2 * stepInset);
        lines->addWidget(title);
        auto* field = new QLineEdit(box);
        field->setFont(DSFont::baseRegular());
        field->setPlaceholderText(QStringLiteral("Next step"));
        field->setAccessibleName(QStringLiteral("Next step for ") + item.title);
        const auto stored = review_->nextSteps.find(item.key);
        // Text stored earlier returns here, after a rebuild or after going back and forth between
        // steps.
        field->setText(stored == review_->nextSteps.end() ? QString() : stored->second);
        styleField(field);
        QPointer<GoalReviewViewModel> review = review_;
        // The key is copied into the handler, since the list of items is local and ends with this
        // call.
        connect(field, &QLineEdit::textEdited, this, [review, key = item.key](const QString& text) {
            if (review)
                review->setNextStep(text, key);
        });
        // The index is the field's place in nextStepFields_. It stays right because a rebuild
        // replaces the fields and their handlers together.
        connect(field, &QLineEdit::returnPressed, this, [this, index] { submitNextStep(index); });
        nextStepFields_.emplace_back(item.key, field);
        lines->addWidget(field);
        column->addWidget(box);
    }
}

// --- Moves ----------------------------------------------------------------------

void GoalReviewSheet::stepChanged()
{
    // Leaving a step closes the add-a-goal field. A title still in it must have been handed over
    // before the step changes, which is why pressPrimary calls addTypedGoal before goNext.
    isAddingGoal_ = false;
    newGoalTitle_.clear();
    // Done at once and not scheduled, because the code below needs to know which fields the new
    // step has.
    rebuild();
    if (review_ && review_->step() == Step::NextSteps && !nextStepFields_.empty()) {
        // The first field as it stands then: a goal added with the same
        // press (Next with a goal typed) changes the review once more, and
        // its rebuild may come first and make the fields afresh.
        QTimer::singleShot(0, this, [this] {
            if (review_ && review_->step() == Step::NextSteps && !nextStepFields_.empty())
                nextStepFields_.front().second->setFocus(Qt::OtherFocusReason);
        });
    } else if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        // The other steps open with the keyboard on the sheet itself, so Return presses the
        // primary button. The keyboard is left alone if it was outside the sheet.
        setFocus(Qt::OtherFocusReason);
    }
}

// Handles Return in the new-goal field. A blank title closes the field. Otherwise the goal is
// added and the field stays open and empty for the next one, as isAddingGoal_ is not changed.
void GoalReviewSheet::commitNewGoal()
{
    const QString title = newGoalTitle_.trimmed();
    if (title.isEmpty()) {
        // The rebuild takes the keyboard from the closing field, after this
        // Return is done with: the sheet taking it now would make Next the
        // default button, and the same key would press it.
        isAddingGoal_ = false;
        scheduleRebuild();
        return;
    }
    // Cleared before the goal is added, so that any rebuild this causes makes an empty field and
    // not one with the old title. The goal itself uses the local copy.
    newGoalTitle_.clear();
    focusNewGoal_ = true;
    if (review_)
        review_->addGoal(title, newGoalFolderId_);
}

// Takes in a goal that was typed but not confirmed with Return, so that Next and closing do not
// lose it. Does nothing when the field is closed or blank.
void GoalReviewSheet::addTypedGoal()
{
    if (!review_ || !isAddingGoal_ || newGoalTitle_.trimmed().isEmpty())
        return;
    review_->addGoal(newGoalTitle_, newGoalFolderId_);
    // Cleared once handed over, so a second call does not add the same goal again.
    newGoalTitle_.clear();
}

void GoalReviewSheet::submitNextStep(size_t index)
{
    // With three fields, Return in field 0 moves to field 1, and in field 2 it finishes, as 2 + 1
    // >= 3. Adding to the index avoids subtracting from an unsigned size that may be 0.
    if (index + 1 >= nextStepFields_.size()) {
        reviews_.finishGoalReview();
        return;
    }
    nextStepFields_[index + 1].second->setFocus(Qt::OtherFocusReason);
}

// Finishes the review on the last step and goes on to the next step on the others.
void GoalReviewSheet::pressPrimary()
{
    if (!review_)
        return;
    if (review_->step() == Step::NextSteps) {
        reviews_.finishGoalReview();
        return;
    }
    // Must come before goNext, since the step change clears the typed title.
    if (review_->step() == Step::Focus)
        addTypedGoal();
    // Tested again because adding a goal runs code beyond the sheet, and the pointer may have
    // become null meanwhile.
    if (review_)
        review_->goNext();
}

// Only asks Reviews to close. The sheet itself goes when goalReviewChanged reports that its review
// is no longer the current one.
void GoalReviewSheet::closeKeepingAnswers()
{
    if (review_ && review_->step() == Step::Focus)
        addTypedGoal();
    reviews_.closeGoalReview();
}

void GoalReviewSheet::reject()
{
    // Escape and the window's close keep the answers, as the close button does.
    if (review_ && reviews_.goalReview() == review_.data()) {
        closeKeepingAnswers();
        return;
    }
    // Reached only when the review is gone or is not the one Reviews holds, so there are no
    // answers left to keep and the dialog may close directly.
    QDialog::reject();
}

void GoalReviewSheet::updateDefaultButton()
{
    // Return presses the primary button only while no text field has the keyboard.
    QWidget* focused = QApplication::focusWidget();
    // QLineEdit lets Return travel on to the dialog after emitting returnPressed. A default button
    // would then be pressed by the same key that added a goal or moved to the next field.
    const bool inField = qobject_cast<QLineEdit*>(focused) && isAncestorOf(focused);
    if (primary_)
        primary_->setDefault(!inField);
}

// --- Lookups --------------------------------------------------------------------

QString GoalReviewSheet::counterText() const
{
    return counter_->text();
}

QString GoalReviewSheet::stepTitleText() const
{
    return stepTitle_->text();
}

QString GoalReviewSheet::hintText() const
{
    // isVisibleTo asks whether the hint would show if the sheet were open, so the answer is also
    // right before the sheet is shown.
    return hint_->isVisibleTo(this) ? hint_->text() : QString();
}

// Gives null when the current step has no row for the key. The button is valid only until the next
// rebuild, so look it up again instead of keeping it; the same holds for the other widget lookups
// here.
QAbstractButton* GoalReviewSheet::starButton(const QString& key) const
{
    for (const auto& [k, button] : stars_) {
        if (k == key)
            return button;
    }
    return nullptr;
}

QAbstractButton* GoalReviewSheet::removeButton(const QString& key) const
{
    for (const auto& [k, button] : removes_) {
        if (k == key)
            return button;
    }
    return nullptr;
}

QString GoalReviewSheet::capReasonText() const
{
    return capReason_ ? capReason_->text() : QString();
}

QString GoalReviewSheet::emptyLineText() const
{
    return emptyLine_ ? emptyLine_->text() : QString();
}

QLineEdit* GoalReviewSheet::nextStepField(const QString& key) const
{
    for (const auto& [k, field] : nextStepFields_) {
        if (k == key)
            return field;
    }
    return nullptr;
}

// In the order of the focus items, and empty on the other steps.
std::vector<QLineEdit*> GoalReviewSheet::nextStepFields() const
{
    std::vector<QLineEdit*> fields;
    for (const auto& [key, field] : nextStepFields_)
        fields.push_back(field);
    return fields;
}

}  // namespace wendril::goals
