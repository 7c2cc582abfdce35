/*
 * Shows the goals panel by building its content anew after a change, rather than patching widgets
 * in place. Store signals and user actions set what they need and ask for a rebuild, which deletes
 * content_, makes new widgets and puts the keyboard back. What must outlast a rebuild, such as the
 * rename draft, the title being typed, the focused row's key and the open sections, is therefore
 * held by the panel, while pointers such as addField_ and those in rows_ last only until the next
 * one. Edits go to the goal store, and a refusal comes back as a toast.
 */
#include "goalviews/GoalsPanelView.h"

#include "assistant/BriefRetryPolicy.h"
#include "database/DatabaseManager.h"
#include "design/AccessibilityActions.h"
#include "design/DesignTokens.h"
#include "design/EmptyStateViews.h"
#include "design/Hover.h"
#include "design/InPlaceEdit.h"
#include "design/Motion.h"
#include "goals/GoalIdRedirects.h"
#include "goals/GoalReviewSchedule.h"
#include "goals/GoalRules.h"
#include "goals/GoalTitleHint.h"
#include "goalviews/GoalsKit.h"
#include "models/Folder.h"
#include "models/Goal.h"
#include "planning/PastItsDay.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "services/Analytics.h"
#include "sql/Row.h"
#include "state/Reviews.h"
#include "state/SidebarState.h"
#include "state/SessionStatus.h"
#include "stores/GoalReviewStore.h"
#include "stores/GoalStore.h"
#include "stores/SidebarViewModel.h"
#include "stores/TodayViewModel.h"
#include "sync/SyncState.h"
#include "utilities/NextTurn.h"
#include "viewlogic/EmptyState.h"
#include "viewlogic/ToastManager.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace wendril::goals {

using design::DesignContext;
using design::ElidedLabel;
using design::SymbolButton;
using design::SymbolView;
namespace DSFont = design::DSFont;

namespace {
// How far a goal row's hover background reaches beyond its content.
constexpr int goalRowReach = 4;
}  // namespace

// The header is built once and stays; only what lies in body_ is replaced later. viewModel_ is
// made from sources_, since the parameter has been moved from by then, so sources_ must be
// declared before it. The view model is not started here but in showEvent, so the rebuild at the
// end draws whatever is known before that.
GoalsPanelView::GoalsPanelView(Sources sources, DesignContext& context, design::BannerDialogs& dialogs, QWidget* parent)
    : QWidget(parent)
    , sources_(std::move(sources))
    , context_(context)
    , dialogs_(dialogs)
    , viewModel_(sources_.db, sources_.calendar, sources_.clock.now())
{
    setAccessibleName(QStringLiteral("Goals"));
    // A press on blank room gives the panel the keyboard, so a field being typed in loses it and
    // its text is committed. ClickFocus keeps the panel itself out of the Tab order.
    setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header: the title group and the close button.
    auto* header = new QWidget(this);
    header->setFixedHeight(48);
    auto* headerRow = new QHBoxLayout(header);
    // The row's items centred on each other, the row at the top of the bar.
    headerRow->setContentsMargins(20, 0, 20, 0);
    headerRow->setSpacing(4);
    headerRow->setAlignment(Qt::AlignTop);
    auto* titleGroup = new QWidget(header);
    auto* titleRow = new QHBoxLayout(titleGroup);
    titleRow->setContentsMargins(4, 0, 4, 0);
    titleRow->setSpacing(4);
    titleRow->addWidget(new SymbolView(QStringLiteral("scope"), 14, role(context_, &ThemePalette::accentPrimary), titleGroup));
    titleRow->addWidget(label(context_, QStringLiteral("Goals"), DSFont::mdSemibold(), role(context_, &ThemePalette::textPrimary), 1, titleGroup));
    titleGroup->setAccessibleName(QStringLiteral("Goals"));
    design::setAccessibleRole(titleGroup, QAccessible::Heading);
    design::setAccessibleElement(titleGroup);
    headerRow->addWidget(titleGroup);
    headerRow->addStretch(1);
    auto* close = new SymbolButton(QStringLiteral("xmark"), 14, role(context_, &ThemePalette::textSecondary), header);
    close->setAccessibleName(QStringLiteral("Close Goals"));
    close->setFixedSize(28, 28);
    tip(close, QStringLiteral("Close"));
    design::iconButtonHover(close, context_);
    connect(close, &QAbstractButton::clicked, this, [this] { sources_.sidebar.setGoalsOpen(false); });
    close_ = close;
    headerRow->addWidget(close);
    column->addWidget(header);

    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);
    column->addLayout(body_, 1);

    connect(&viewModel_, &stores::GoalsPanelViewModel::changed, this, [this] {
        // The view model now holds a goal, so the list no longer needs this flag to stay up in
        // place of the empty state.
        if (hasGoals())
            isCreatingFirstGoal_ = false;
        scheduleRebuild();
    });
    connect(&viewModel_, &stores::GoalsPanelViewModel::hasAnsweredChanged, this, &GoalsPanelView::scheduleRebuild);
    connect(&sources_.goalStore, &GoalStore::goalsChanged, this, &GoalsPanelView::scheduleRebuild);
    connect(&sources_.goalStore, &GoalStore::idRedirectsChanged, this, &GoalsPanelView::scheduleRebuild);
    connect(&sources_.reviews.goalReviewStore(), &GoalReviewStore::windowChanged, this, &GoalsPanelView::scheduleRebuild);
    connect(&sources_.reviews.goalReviewStore(), &GoalReviewStore::reviewDatesChanged, this, &GoalsPanelView::scheduleRebuild);
    connect(&sources_.sidebarVM, &stores::SidebarViewModel::foldersChanged, this, &GoalsPanelView::scheduleRebuild);
    connect(&sources_.session, &SessionStatus::isAwaitingFirstPullChanged, this, &GoalsPanelView::scheduleRebuild);
    // A change of day while the panel is hidden is passed over, because showEvent starts the view
    // model with the anchor of that moment.
    connect(&sources_.todayVM, &stores::TodayViewModel::todayAnchorChanged, this, [this] {
        if (isVisible())
            viewModel_.start(sources_.todayVM.todayAnchor());
    });
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    rebuild();
}

GoalsPanelView::~GoalsPanelView()
{
    // A panel destroyed without being hidden first still has to save an open rename or a typed
    // goal. Both commits clear their state before they write, so what was saved on hiding is not
    // saved again here.
    disappear();
}

void GoalsPanelView::showEvent(QShowEvent* event)
{
    viewModel_.start(sources_.todayVM.todayAnchor());
    QWidget::showEvent(event);
    // Opened by its key or from elsewhere, the keyboard stays where it was:
    // the panel that came is announced.
    context_.announce(this, QStringLiteral("Goals panel"));
}

void GoalsPanelView::hideEvent(QHideEvent* event)
{
    disappear();
    QWidget::hideEvent(event);
}

// The order matters. The commits come first because commitNewGoal still reads the sections and the
// current year from the view model, and because commitRename may set focusedRowKey_ to the renamed
// row, which the reset below must then undo.
void GoalsPanelView::disappear()
{
    commitRename();
    commitNewGoal();
    viewModel_.stop();
    focusedRowKey_.reset();
    sources_.sidebar.setGoalRowKeyFocused(false);
}

void GoalsPanelView::paintEvent(QPaintEvent*) {}

void GoalsPanelView::scheduleRebuild()
{
    // The rebuild is put off because some callers are handlers of widgets inside content_. Run at
    // once, it would delete the button or field whose signal is still being handled.
    utilities::onNextTurn(this, rebuildPending_, [this] { rebuild(); });
}

// --- Building -------------------------------------------------------------------

void GoalsPanelView::rebuild()
{
    // A rename whose field the user has left ends here: the field's own save
    // waits for the next turn and would go with the old row, and the new
    // field would take the keyboard back from where the user put it.
    if (rename_ && rename_->fieldShown) {
        // This has to happen before rows_ is cleared, since commitRename looks up the row and its
        // field to decide where the keyboard goes. fieldShown spares a rename that has only just
        // begun: its row has no field until this rebuild makes one.
        const GoalRowView* renamed = row(rename_->key);
        if (!renamed || !renamed->renameField() || !renamed->renameField()->hasFocus())
            commitRename();
    }
    // Taking the old widgets down moves the focus about. The flag keeps eventFilter and the rows'
    // commitRename action from reading that as the user leaving a field.
    rebuilding_ = true;
    const bool addFieldHadFocus = addField_ && addField_->hasFocus();
    // Where the keyboard stood in the panel's content, for it to stay there
    // when what held it goes (a goal added, or marked done into the folded
    // list).
    // The window's own: it keeps its focus while a menu of the panel is up.
    const bool heldKeyboard = content_ && content_->isAncestorOf(window()->focusWidget());
    // shownKeys_ still has the order of the last rebuild, so this is where the focused row stood;
    // -1 means no row had the focus or its key was not shown.
    const qsizetype heldAt = focusedRowKey_ ? shownKeys_.indexOf(*focusedRowKey_) : -1;
    // A section's line pressed by the keys (it opens or folds) keeps them.
    QWidget* const focusBefore = window()->focusWidget();
    // The flag's address is kept rather than the line's widget, because the widget is about to be
    // deleted while the flag also identifies the new line.
    const bool* heldLine = focusBefore && focusBefore == laterLine_ ? &isLaterExpanded_
        : focusBefore && focusBefore == closedLine_                 ? &isClosedExpanded_
                                                                    : nullptr;
    // These point into content_, so they are cleared before the focus moves and the widgets go.
    // With addField_ null and rows_ empty, an event sent on the way finds no view that is being
    // destroyed.
    rows_.clear();
    addButton_ = nullptr;
    addField_ = nullptr;
    addHint_ = nullptr;
    emptyAction_ = nullptr;
    emptyText_ = nullptr;
    focusHint_ = nullptr;
    footerLabel_ = nullptr;
    startReview_ = nullptr;
    laterLine_ = nullptr;
    closedLine_ = nullptr;
    sectionTitles_.clear();
    // The old rows go with their focus: no field of theirs commits on it.
    if (heldKeyboard)
        setFocus(Qt::OtherFocusReason);
    delete content_;
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The list also stands without goals while one is being typed, and between the making of the
    // first goal and the view model's report of it. Otherwise the empty state would flash up in
    // between.
    if (hasGoals() || isAddingGoal_ || isCreatingFirstGoal_) {
        auto* scroll = new QScrollArea(content_);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Only the rows are keyboard stops, never the unnamed list.
        scroll->setFocusPolicy(Qt::NoFocus);
        auto* list = new QWidget(scroll);
        scroll->viewport()->setAutoFillBackground(false);
        auto* sections = new QVBoxLayout(list);
        // A goal row's hover reaches 4 beyond its content on either side:
        // the rows take the column's whole width, everything else stands 4
        // inside it.
        sections->setContentsMargins(16 - goalRowReach, 0, 16 - goalRowReach, 16);
        sections->setSpacing(16);
        buildSections(sections);
        sections->addStretch(1);
        scroll->setWidget(list);
        // setWidget turns the fill back on; the panel's ground shows through.
        list->setAutoFillBackground(false);
        column->addWidget(scroll, 1);
        if (hasGoals()) {
            // The footer: when the next review is, and a way to start one.
            auto* footer = new QWidget(content_);
            auto* row = new QHBoxLayout(footer);
            row->setContentsMargins(20, 12, 20, 12);
            row->setSpacing(0);
            // The footer's text is worked out only here, which is why windowChanged and
            // reviewDatesChanged each ask for a rebuild.
            const GoalReviewStore& reviews = sources_.reviews.goalReviewStore();
            const Calendar calendar = sources_.calendar();
            const QString review = reviews.window()
                ? GoalReviewSchedule::reviewOpenLabel
                : GoalReviewSchedule::nextReviewLabel(
                      GoalReviewSchedule::nextReviewDate(viewModel_.activeDay(), reviews.reviewDates(), calendar),
                      calendar, calendar.locale());
            auto* text = label(context_, review + QStringLiteral(" · "), DSFont::smRegular(),
                role(context_, &ThemePalette::textTertiary), 1, footer);
            footerLabel_ = text;
            row->addWidget(text);
            auto* start = new design::TextButton(GoalReviewSchedule::startReviewLabel, DSFont::smRegular(),
                role(context_, &ThemePalette::accentText), footer);
            connect(start, &QAbstractButton::clicked, this, [this] { sources_.reviews.startGoalReview(); });
            startReview_ = start;
            row->addWidget(start);
            row->addStretch(1);
            column->addWidget(footer);
        }
    } else if (!viewModel_.hasAnswered() || sources_.session.isAwaitingFirstPull()) {
        // Before the view model has answered, or while the first pull is awaited, having no goals
        // proves nothing yet, so a loading line stands where the empty state would.
        auto* loading = new design::LoadingLineView(context_, EmptyStateCopy::gettingTasks, content_);
        emptyText_ = loading;
        column->addSpacing(24);
        column->addWidget(loading, 0, Qt::AlignHCenter);
        column->addStretch(1);
    } else {
        // The empty state: centred, 48 clear below it.
        design::EmptyStateView::Options options;
        options.action = [this] { beginAddingGoal(); };
        options.fillsSpace = true;
        options.bottomInset = 48;
        auto* empty = new design::EmptyStateView(context_, EmptyState::goals(), options, content_);
        emptyText_ = empty;
        emptyAction_ = empty->actionButton();
        column->addWidget(empty, 1);
    }
    body_->addWidget(content_);
    // The layout would show a new child of a visible panel only later. Shown now, its widgets can
    // take the keyboard straight away in the steps below.
    content_->show();
    hadGoals_ = hasGoals();

    // Keyboard focus follows the row's key, the rename its field, the add
    // field itself.
    if (rename_) {
        // The order of these branches decides who gets the keyboard: a rename first, then the
        // section line that was just pressed, then the focused row, and last the add field.
        if (GoalRowView* view = row(rename_->key); view && view->renameField()) {
            view->renameField()->setFocus(Qt::OtherFocusReason);
            // From here on, a rebuild that finds this field without the keyboard takes the rename
            // as ended and commits it.
            rename_->fieldShown = true;
        }
    } else if (QAbstractButton* line = heldLine == &isLaterExpanded_ ? laterLine_
                   : heldLine == &isClosedExpanded_                 ? closedLine_
                                                                    : nullptr) {
        line->setFocus(Qt::OtherFocusReason);
    } else if (focusedRowKey_) {
        if (GoalRowView* view = row(*focusedRowKey_))
            view->setFocus(Qt::OtherFocusReason);
        else
            focusedRowKey_.reset();
    } else if (addField_ && (addFieldHadFocus || focusAddField_)) {
        addField_->setFocus(Qt::OtherFocusReason);
    }
    // This order serves twice: below, to find the row now standing where the old one was, and in
    // the next rebuild, to tell where its focused row stood.
    shownKeys_ = keyOrder();
    QWidget* const focus = window()->focusWidget();
    if (addField_) {
        // A refused goal brings the field back after Return, so the keyboard's claim on "Add a
        // goal" is dropped rather than left for a later rebuild.
        addedByKeys_ = false;
    } else if (addedByKeys_ && addButton_ && (!focus || focus == this)) {
        addedByKeys_ = false;
        addButton_->setFocus(Qt::OtherFocusReason);
    } else if (heldKeyboard && (!focus || focus == this)) {
        // The row now where the one that left stood, else the row before
        // it; after an add (or with no row left), "Add a goal".
        QWidget* landing = nullptr;
        // With rows A, B and C and the keyboard on B, B's leaving makes index 1 point at C. If C
        // leaves instead, its index 2 is clamped to 1 and B gets the keyboard.
        if (heldAt >= 0 && !shownKeys_.isEmpty())
            landing = row(shownKeys_[std::clamp<qsizetype>(heldAt, 0, shownKeys_.size() - 1)]);
        if (!landing)
            landing = addButton_ ? addButton_ : emptyAction_;
        if (landing)
            landing->setFocus(Qt::OtherFocusReason);
    }
    // Both of these serve a single rebuild. collapsedLine normally uses turning_ up, but if the
    // pressed section has become empty its line is not made and the mark would linger.
    focusAddField_ = false;
    turning_ = nullptr;
    if (!turnBefore_.isNull()) {
        // The press handler took this picture while the old content was still up. It is dropped
        // after use, so a rebuild for another reason does not fade.
        rowsCrossfade_ = design::Motion::crossfade(
            this, turnArea_, turnBefore_, context_, design::DSAnimation::normalAnimation);
        turnBefore_ = QPixmap();
    }
    rebuilding_ = false;
}

// Lays the sections out in the order that keyOrder repeats: focus, also this year, later, closed.
// If the two differed, Up and Down would jump about and a lost row's neighbour would be looked for
// in the wrong place. Without any goals only the second section is made, with its add line.
void GoalsPanelView::buildSections(QVBoxLayout* column)
{
    const GoalSections& sections = viewModel_.sections();
    auto section = [this, column] {
        auto* box = new QWidget(column->parentWidget());
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        column->addWidget(box);
        return layout;
    };
    if (hasGoals()) {
        QVBoxLayout* focus = section();
        focus->addWidget(sectionTitle(QStringLiteral("Focus")));
        if (sections.focus.empty()) {
            auto* hint = new design::QuietLine(context_, EmptyStateCopy::focusGoalsHint(), content_);
            focusHint_ = hint;
            // The left room of 4 + 4, on top of the list's margin of 12, starts the hint 20 from
            // the panel's edge, in line with the section title above it.
            focus->addWidget(padded(hint, goalRowReach + 4, 0, goalRowReach, 0));
        }
        for (const Row& row : rowsOf(sections.focus))
            focus->addWidget(goalRow(row, GoalRowView::Style::Focus));
    }
    QVBoxLayout* year = section();
    year->addWidget(sectionTitle(QStringLiteral("Also this year")));
    for (const Row& row : rowsOf(sections.alsoThisYear))
        year->addWidget(goalRow(row, GoalRowView::Style::Open));
    year->addWidget(addGoalRow());
    if (!sections.later.empty() || !sections.closed.empty()) {
        QVBoxLayout* rest = section();
        if (!sections.later.empty()) {
            laterLine_ = collapsedLine(QStringLiteral("Later"), sections.later.size(), isLaterExpanded_, &isLaterExpanded_);
            rest->addWidget(padded(laterLine_, goalRowReach, 0, goalRowReach, 0));
            // A folded section makes no rows, so row() returns null for the keys of its goals.
            if (isLaterExpanded_) {
                for (const Row& row : rowsOf(sections.later))
                    rest->addWidget(goalRow(row, GoalRowView::Style::Open));
            }
        }
        if (!sections.closed.empty()) {
            closedLine_ = collapsedLine(QStringLiteral("Closed"), sections.closed.size(), isClosedExpanded_, &isClosedExpanded_);
            rest->addWidget(padded(closedLine_, goalRowReach, 0, goalRowReach, 0));
            if (isClosedExpanded_) {
                for (const Row& row : rowsOf(sections.closed))
                    rest->addWidget(goalRow(row, GoalRowView::Style::Closed));
            }
        }
    }
}

QWidget* GoalsPanelView::sectionTitle(const QString& title)
{
    sectionTitles_ << title;
    auto* header = new design::SectionHeader(context_, title, content_);
    // The title stands at the bottom edge of its 32-point box.
    header->setFixedHeight(QFontMetrics(header->font()).height());
    auto* box = new QWidget(content_);
    box->setFixedHeight(32);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(4, 0, 0, 0);
    stack->setSpacing(0);
    stack->addStretch(1);
    header->setParent(box);
    stack->addWidget(header);
    return padded(box, goalRowReach, 0, goalRowReach, 4);
}

// `flag` is both the switch a click flips and the mark by which turning_ and rebuild recognise
// this line. The click handler keeps the pointer, so it must be a member of the panel and not a
// local.
QAbstractButton* GoalsPanelView::collapsedLine(const QString& title, size_t count, bool expanded, bool* flag)
{
    auto* button = new FaceButton(content_);
    button->row()->setContentsMargins(4, 0, 0, 0);
    button->row()->setSpacing(4);
    button->setMinimumHeight(32);
    button->add(label(context_, title, DSFont::smMedium(), role(context_, &ThemePalette::textSecondary), 1, button));
    button->add(label(context_, QString::number(count), DSFont::smRegular(), role(context_, &ThemePalette::textTertiary), 1, button));
    auto* chevron = new SymbolView(QStringLiteral("chevron.right"), 10, role(context_, &ThemePalette::textTertiary), button);
    // The chevron is made at its final angle, so it is right even when no turn is played. Only the
    // line whose press led to this rebuild matches turning_; on opening, its chevron runs from 0
    // to 90, and on folding from 90 back to 0.
    chevron->setRotation(expanded ? 90 : 0);
    if (flag == turning_) {
        // The line just opened or folded: its chevron turns from where it was.
        turning_ = nullptr;
        chevronTurn_ = design::Motion::animate(chevron, context_, expanded ? 0.0 : 90.0, expanded ? 90.0 : 0.0,
            design::DSAnimation::normalAnimation,
            [chevron](const QVariant& degrees) { chevron->setRotation(degrees.toDouble()); });
    }
    button->add(chevron);
    button->row()->addStretch(1);
    button->setAccessibleName(title + QStringLiteral(", ") + QString::number(count) + QStringLiteral(" goals"));
    design::setAccessibleExpanded(button, expanded);
    design::setAccessibleValue(button, expanded ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
    connect(button, &QAbstractButton::clicked, this, [this, flag, button] {
        // What lies below the line gives way under its old picture, fading on
        // the normal animation as the chevron turns; at once with motion
        // reduced.
        turning_ = flag;
        turnBefore_ = QPixmap();
        if (context_.duration(design::DSAnimation::normalAnimation.milliseconds) > 0 && content_) {
            // The area is measured in the panel's coordinates, which both grab and the later fade
            // use. A QRect made from two corners includes them both, hence width() - 1: a panel
            // 300 wide ends at 299.
            const int top = button->mapTo(this, QPoint(0, button->height())).y();
            turnArea_ = QRect(QPoint(0, top), QPoint(width() - 1, content_->geometry().bottom()));
            if (!turnArea_.isEmpty())
                turnBefore_ = grab(turnArea_);
        }
        *flag = !*flag;
        scheduleRebuild();
    });
    return button;
}

// Makes a button or a text field, depending on isAddingGoal_. Switching between them means
// changing that flag and asking for a rebuild.
QWidget* GoalsPanelView::addGoalRow()
{
    auto* box = new QWidget(content_);
    auto* column = new QVBoxLayout(box);
    // No padding of its own: its mark stands where the rows' stars do.
    column->setContentsMargins(goalRowReach, 0, goalRowReach, 0);
    column->setSpacing(2);
    auto* line = new QWidget(box);
    line->setMinimumHeight(32);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(addGoalMark(context_, isAddingGoal_, line));
    if (isAddingGoal_) {
        QLineEdit* field = plainField(context_, GoalTitleHint::fieldPlaceholder, DSFont::baseRegular(), line);
        field->setAccessibleName(QStringLiteral("New goal"));
        // This brings back what was typed before a rebuild. textEdited below answers only to the
        // user's typing, not to setText, so refilling the field does not read the hint out again.
        field->setText(newGoalTitle_);
        field->installEventFilter(this);
        design::endsOnPressOutside(field);
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
            newGoalTitle_ = text;
            if (addHint_) {
                // The hint that comes while typing is read out, once.
                const bool shows = GoalTitleHint::needsHint(text);
                // isHidden still has the state from before this keystroke, so the hint is read out
                // only as it goes from hidden to shown; setVisible has to come after.
                if (shows && addHint_->isHidden() && addField_)
                    context_.announce(addField_, GoalTitleHint::hintAccessibilityLabel);
                addHint_->setVisible(shows);
            }
        });
        connect(field, &QLineEdit::returnPressed, this, [this] {
            // Added by the keys, the keyboard goes back to "Add a goal".
            addedByKeys_ = true;
            commitNewGoal();
        });
        addField_ = field;
        row->addWidget(field, 1);
    } else {
        auto* button = new FaceButton(line);
        button->add(label(context_, QStringLiteral("Add a goal"), DSFont::baseRegular(), role(context_, &ThemePalette::accentText), 1, button), 1);
        button->setAccessibleName(QStringLiteral("Add a goal"));
        connect(button, &QAbstractButton::clicked, this, [this] { beginAddingGoal(); });
        addButton_ = button;
        row->addWidget(button, 1);
    }
    column->addWidget(line);
    auto* hint = label(context_, GoalTitleHint::hint, DSFont::smRegular(), role(context_, &ThemePalette::textTertiary), 0, box);
    hint->setAccessibleName(GoalTitleHint::hintAccessibilityLabel);
    // 28 is the mark's column of 20 plus the line's gap of 8, which puts the hint under the text.
    // The box rather than the label is kept as addHint_, so its bottom margin goes when the hint
    // is hidden.
    QWidget* hintBox = padded(hint, 28, 0, 0, 4);
    hintBox->setVisible(isAddingGoal_ && GoalTitleHint::needsHint(newGoalTitle_));
    addHint_ = hintBox;
    column->addWidget(hintBox);
    return box;
}

// Rows are keyed by the original id from the store's redirects rather than by goal.id, so the
// focus and a running rename stay with their row when a goal's id is replaced.
std::vector<GoalsPanelView::Row> GoalsPanelView::rowsOf(const std::vector<Goal>& goals) const
{
    std::vector<Row> rows;
    const GoalIdRedirects& redirects = sources_.goalStore.idRedirects();
    for (const Goal& goal : goals)
        rows.push_back({redirects.originalId(goal.id), goal});
    return rows;
}

// The result is also empty when the goal names a folder the sidebar does not list. foldersChanged
// asks for a rebuild, so the name appears once the folder does.
std::optional<QString> GoalsPanelView::pillarName(const Goal& goal) const
{
    if (!goal.folderId)
        return std::nullopt;
    for (const Folder& folder : sources_.sidebarVM.folders()) {
        if (folder.id == *goal.folderId)
            return folder.name;
    }
    return std::nullopt;
}

// Gathers what one row shows and can do. The callbacks copy the goal and key, because `row` lives
// only as long as the caller's loop; they go on working with the goal as it was at this rebuild,
// and a changed goal gets a new row.
QWidget* GoalsPanelView::goalRow(const Row& row, GoalRowView::Style style)
{
    const Goal goal = row.goal;
    const QString key = row.key;
    GoalRowView::Input input;
    input.goal = goal;
    input.style = style;
    if (auto dots = viewModel_.dotsByGoal().find(goal.id); dots != viewModel_.dotsByGoal().end())
        input.dots = dots->second;
    if (auto line = viewModel_.lastMovedByGoal().find(goal.id); line != viewModel_.lastMovedByGoal().end())
        input.lastMoved = line->second;
    input.pillarName = pillarName(goal);
    for (const Folder& folder : sources_.sidebarVM.folders())
        input.pillars.emplace_back(folder.id, folder.name);
    input.offersMoveToLater = GoalSections::offersMoveToLater(goal, viewModel_.currentYear());
    if (rename_ && rename_->key == key) {
        input.renameDraft = rename_->draft;
        // Each keystroke is stored in the panel, so a rebuild during the rename can fill the new
        // field with the draft. The check covers text that arrives once the rename has ended.
        input.editDraft = [this](const QString& text) {
            if (rename_)
                rename_->draft = text;
        };
    }
    // The reason is worked out only for a goal that could be put into focus, so one already there
    // can still be taken out. It is checked against all goals of the store, and goalsChanged leads
    // to a new check.
    if (goal.status == GoalStatus::Open && !goal.isFocus) {
        if (const std::optional<GoalRuleError> refusal = GoalRules::focusRejection(goal, sources_.goalStore.goals()))
            input.focusBlockedReason = GoalRules::reason(*refusal);
    }
    input.isKeyFocused = focusedRowKey_ == key;

    GoalStore& store = sources_.goalStore;
    // Capturing `store` by reference binds to the goal store itself and not to the local name, so
    // the lambda may outlive this call. The id is copied for the same reason.
    auto update = [this, &store, id = goal.id](const GoalChange& change) {
        const GoalStore::Result result = store.update(id, change);
        if (const auto* failure = std::get_if<GoalStore::Failure>(&result))
            showFailure(failure->reason);
    };
    GoalRowView::Actions& actions = input.actions;
    // The wanted state is the opposite of what this row was built with. Two quick presses before a
    // rebuild therefore ask for the same state twice and do not cancel out.
    actions.toggleFocus = [this, &store, goal] {
        if (const std::optional<GoalStore::Failure> failure = store.setFocus(goal.id, !goal.isFocus))
            showFailure(failure->reason);
    };
    actions.beginRename = [this, goal, key] { beginRename(goal, key); };
    // A field that loses the keyboard because a rebuild removes it must not end the rename, and a
    // late commit from one row must not end the rename of another.
    actions.commitRename = [this, key] {
        if (!rebuilding_ && rename_ && rename_->key == key)
            commitRename();
    };
    actions.cancelRename = [this, key] {
        if (rename_ && rename_->key == key) {
            // The draft is dropped without a call to the store. Naming the row as focused makes
            // the rebuild give it the keyboard when the field goes.
            rename_.reset();
            focusedRowKey_ = key;
            scheduleRebuild();
        }
    };
    actions.setPillar = [update](const std::optional<QString>& id) {
        GoalChange change;
        change.folderId = id;
        update(change);
    };
    actions.setStatus = [update](GoalStatus status) {
        GoalChange change;
        change.status = status;
        update(change);
    };
    actions.moveToLater = [update] { update(GoalSections::moveToLater); };
    actions.moveToThisYear = [this, update] { update(GoalSections::moveToThisYear(viewModel_.currentYear())); };
    actions.remove = [this, goal] { requestDelete(goal); };

    auto* view = new GoalRowView(context_, std::move(input), content_);
    // eventFilter tells by this property which row an event belongs to, so it is set before the
    // filter is installed.
    view->setProperty("goalKey", key);
    view->installEventFilter(this);
    rows_.emplace_back(key, view);
    return view;
}

// --- Actions --------------------------------------------------------------------

void GoalsPanelView::showFailure(const QString& reason)
{
    sources_.toastManager.show(reason);
}

void GoalsPanelView::beginAddingGoal()
{
    isAddingGoal_ = true;
    // The field does not exist yet; this asks the rebuild that makes it to give it the keyboard.
    focusAddField_ = true;
    scheduleRebuild();
}

// Several paths may end the same entry: Return, the field's loss of the keyboard, and hiding the
// panel. Lowering isAddingGoal_ before the store is called makes a second call return at once, so
// one entry does not become two goals. A title of blanks only closes the field.
void GoalsPanelView::commitNewGoal()
{
    if (!isAddingGoal_)
        return;
    const QString title = newGoalTitle_.trimmed();
    isAddingGoal_ = false;
    newGoalTitle_.clear();
    scheduleRebuild();
    if (title.isEmpty())
        return;
    // This is set before the store is called: should the view model report the goal during that
    // call, its handler can lower the flag again, whereas a flag set afterwards would stay up.
    if (viewModel_.sections().isEmpty())
        isCreatingFirstGoal_ = true;
    const auto created = sources_.goalStore.createGoal(title, std::nullopt, GoalStatus::Open, viewModel_.currentYear(), false);
    if (const auto* failure = std::get_if<GoalStore::Failure>(&created)) {
        isCreatingFirstGoal_ = false;
        // The rebuild asked for above has not run yet, so putting the title and the flag back is
        // enough for it to show the field again with the text in it.
        newGoalTitle_ = title;
        isAddingGoal_ = true;
        showFailure(failure->reason);
        return;
    }
    // The keyboard goes on to "Add a goal": the goal it made is read out.
    context_.announce(this, QStringLiteral("Goal added: %1").arg(title));
    if (Analytics* analytics = sources_.analytics())
        analytics->track(QStringLiteral("goal_created"));
}

void GoalsPanelView::beginRename(const Goal& goal, const QString& key)
{
    if (rename_ && rename_->key == key)
        return;
    // There is one rename_ for the whole panel, so a draft open on another row is saved before it
    // is overwritten.
    commitRename();
    // The draft and the original start out equal; typing changes only the draft, and commitRename
    // compares the two.
    rename_ = RenameState{key, goal.id, goal.description, goal.description};
    scheduleRebuild();
}

void GoalsPanelView::commitRename()
{
    if (!rename_)
        return;
    // The state is copied and cleared before anything else, so a further call caused by the focus
    // change or the store's update finds no rename and returns.
    const RenameState ended = *rename_;
    rename_.reset();
    // Return ends the rename with the keyboard on its row; a click into
    // another field leaves the keyboard where the user put it.
    const GoalRowView* renamed = row(ended.key);
    if (renamed && renamed->renameField() && renamed->renameField()->hasFocus()) {
        focusedRowKey_ = ended.key;
    } else if (!qobject_cast<GoalRowView*>(QApplication::focusWidget())) {
        // Here the keyboard is on something other than a goal row. If it is on another row, that
        // row's FocusIn has already stored its key, which must be kept.
        focusedRowKey_.reset();
        sources_.sidebar.setGoalRowKeyFocused(false);
    }
    scheduleRebuild();
    const QString title = ended.draft.trimmed();
    // Changing "Run" to "Run " trims back to the original and writes nothing, and neither does an
    // emptied title. The rebuild asked for above then draws the old title again.
    if (title.isEmpty() || title == ended.original)
        return;
    GoalChange change;
    change.description = title;
    const GoalStore::Result result = sources_.goalStore.update(ended.goalId, change);
    if (const auto* failure = std::get_if<GoalStore::Failure>(&result))
        showFailure(failure->reason);
}

void GoalsPanelView::requestDelete(const Goal& goal)
{
    const StuckSyncItem::Confirmation texts{QStringLiteral("Delete Goal?"),
        QStringLiteral("“%1” will be removed. Its tasks stay, without a goal.").arg(goal.description),
        QStringLiteral("Delete")};
    // The answer may come after the panel is gone. The QPointer then reads null and the answer is
    // dropped, where a captured `this` would dangle.
    QPointer<GoalsPanelView> self(this);
    dialogs_.confirm(window(), texts, [self, id = goal.id](bool confirmed) {
        if (!self || !confirmed)
            return;
        const auto deleted = self->sources_.goalStore.deleteGoal(id);
        if (const auto* failure = std::get_if<GoalStore::Failure>(&deleted))
            self->showFailure(failure->reason);
    });
}

// --- Keys and lookups -----------------------------------------------------------

QStringList GoalsPanelView::keyOrder() const
{
    // Goals of a folded section are left out, so the arrow keys do not stop at a row that has no
    // view.
    const GoalSections& sections = viewModel_.sections();
    std::vector<Goal> shown = sections.focus;
    shown.insert(shown.end(), sections.alsoThisYear.begin(), sections.alsoThisYear.end());
    if (isLaterExpanded_)
        shown.insert(shown.end(), sections.later.begin(), sections.later.end());
    if (isClosedExpanded_)
        shown.insert(shown.end(), sections.closed.begin(), sections.closed.end());
    QStringList keys;
    for (const Row& row : rowsOf(shown))
        keys << row.key;
    return keys;
}

// Moves the keyboard by `step` rows without wrapping round: with three rows, Down on index 2 gives
// 3, which is out of range, and nothing changes. A key that is no longer shown is ignored too.
void GoalsPanelView::moveKeyFocus(const QString& from, int step)
{
    const QStringList keys = keyOrder();
    const qsizetype at = keys.indexOf(from);
    if (at < 0)
        return;
    const qsizetype next = at + step;
    if (next < 0 || next >= keys.size())
        return;
    // FocusIn would store the same key, but the view model may already list a goal whose row is
    // not built yet. The key set here lets the next rebuild focus that row.
    focusedRowKey_ = keys[next];
    if (GoalRowView* view = row(keys[next]))
        view->setFocus(Qt::OtherFocusReason);
}

bool GoalsPanelView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == addField_ && addField_) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // The title and the flag are cleared before the field goes, so the loss of the
            // keyboard that follows has nothing to commit.
            newGoalTitle_.clear();
            isAddingGoal_ = false;
            scheduleRebuild();
            return true;
        }
        // The check waits a turn for the focus to settle, since the field may have it back by then
        // or a rebuild may have put a new one in its place. With `this` as the timer's context,
        // the call is dropped if the panel is destroyed.
        if (event->type() == QEvent::FocusOut && !rebuilding_)
            QTimer::singleShot(0, this, [this] {
                if (!rebuilding_ && !(addField_ && addField_->hasFocus()))
                    commitNewGoal();
            });
        return false;
    }
    auto* view = qobject_cast<GoalRowView*>(watched);
    if (!view)
        return QWidget::eventFilter(watched, event);
    const QString key = view->property("goalKey").toString();
    switch (event->type()) {
    case QEvent::FocusIn:
        // No rebuild is needed to show this, because a row's isHighlighted also looks at its own
        // hasFocus.
        focusedRowKey_ = key;
        sources_.sidebar.setGoalRowKeyFocused(true);
        break;
    case QEvent::FocusOut:
        // A menu of the row (its context menu) keeps the row's place: the
        // keyboard comes back to it, or to where it stood.
        if (!rebuilding_ && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            // When the keyboard goes from one row to the next, this event comes before the other
            // row's FocusIn. Waiting a turn keeps the sidebar's flag from dropping in between.
            // During a rename the field inside the row has the keyboard, so the row's key is kept.
            QTimer::singleShot(0, this, [this] {
                if (!qobject_cast<GoalRowView*>(QApplication::focusWidget()) && !rename_) {
                    focusedRowKey_.reset();
                    sources_.sidebar.setGoalRowKeyFocused(false);
                }
            });
        }
        break;
    case QEvent::KeyPress: {
        auto* key_event = static_cast<QKeyEvent*>(event);
        if (key_event->modifiers() & Qt::ShiftModifier)
            break;
        if (key_event->key() == Qt::Key_Up || key_event->key() == Qt::Key_Down) {
            // The key is used up even at either end of the list, where nothing moves; passed on,
            // it would reach the scroll area and scroll the rows.
            moveKeyFocus(key, key_event->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
        if ((key_event->key() == Qt::Key_Return || key_event->key() == Qt::Key_Enter)
            && view->goal().status == GoalStatus::Open && !rename_) {
            beginRename(view->goal(), key);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

std::vector<GoalRowView*> GoalsPanelView::rows() const
{
    std::vector<GoalRowView*> views;
    for (const auto& [key, view] : rows_)
        views.push_back(view);
    return views;
}

// Returns null for a key without a view: a goal that is gone, one in a folded section, or any key
// while a rebuild has rows_ empty. Callers have to check for it.
GoalRowView* GoalsPanelView::row(const QString& key) const
{
    for (const auto& [rowKey, view] : rows_) {
        if (rowKey == key)
            return view;
    }
    return nullptr;
}

QString GoalsPanelView::emptyStateText() const
{
    // emptyText_ holds either of two kinds of view, and qobject_cast tells them apart. It also
    // accepts null, so with the list showing both casts fail and the result is an empty string.
    if (const auto* empty = qobject_cast<design::EmptyStateView*>(emptyText_))
        return empty->state().title;
    if (const auto* loading = qobject_cast<design::LoadingLineView*>(emptyText_))
        return loading->text();
    return {};
}

QString GoalsPanelView::footerText() const
{
    // The cast holds because rebuild sets footerLabel_ only from label(), which returns an
    // ElidedLabel. Putting another kind of widget there means changing this line too.
    return footerLabel_ ? static_cast<ElidedLabel*>(footerLabel_)->text() : QString();
}

QStringList GoalsPanelView::sectionTitles() const
{
    return sectionTitles_;
}

}  // namespace wendril::goals
