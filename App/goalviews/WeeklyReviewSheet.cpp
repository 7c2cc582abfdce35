/*
 * Shows one week's review as a window-modal sheet: a fixed header and footer around a scrolled
 * body built from a WeekReview value. Changes in the review, the appearance or a rename lead to
 * scheduleRebuild, and rebuild then replaces the whole body. What must outlive that, such as a
 * rename's draft or the keyboard's place, is kept in members or read off beforehand and put back.
 * Buttons and menu items act on the stores and state objects in sources_, and the sheet finishes
 * once Reviews no longer holds its model. Its height follows the body's size hint, limited by the
 * parent window.
 */
#include "goalviews/WeeklyReviewSheet.h"

#include "chrome/ToastViews.h"
#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/EmptyStateViews.h"
#include "design/FocusRing.h"
#include "design/Hover.h"
#include "design/InPlaceEdit.h"
#include "design/Symbols.h"
#include "design/RoleColours.h"
#include "design/TabOrder.h"
#include "goals/GoalRules.h"
#include "goalviews/GoalWeekDotsView.h"
#include "goalviews/GoalsKit.h"
#include "models/Goal.h"
#include "planning/PastItsDay.h"
#include "reviews/WeekReview.h"
#include "state/Drops.h"
#include "state/MenuCommands.h"
#include "state/Reviews.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "state/SessionStatus.h"
#include "stores/GoalStore.h"
#include "stores/PastItsDayStore.h"
#include "stores/TodayViewModel.h"
#include "stores/WeeklyReviewViewModel.h"
#include "utilities/NextTurn.h"
#include "viewlogic/EmptyState.h"
#include "viewlogic/ToastManager.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace wendril::goals {

using design::colourWidget;
using design::DesignContext;
using design::ElidedLabel;
using design::styleWidget;
using design::SymbolButton;
using design::SymbolView;
namespace DSFont = design::DSFont;

namespace {

// Turns a tooltip of several lines into running sentences for a screen reader: "Monday\n2 of 3
// done" becomes "Monday. 2 of 3 done". The text is taken by value, so the caller's tooltip keeps
// its line breaks.
QString spoken(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral(". "));
}

// How far the past-its-day row's highlight reaches past the column on each side. The same number
// is the row's inner margin, so the two cancel out and its text lines up with the other blocks.
constexpr int pastItsDayReach = 8;
// How far a pillar row's highlight reaches past the column on each side.
constexpr int pillarRowReach = 4;

// The hover highlight of day columns, pillar rows, focus dots and the
// past-its-day row.
class HoverBox : public QWidget {
public:
    HoverBox(DesignContext& context, QWidget* parent) : QWidget(parent), context_(context)
    {
        // The box stays lit while the pointer is over one of its children, since Qt sends a widget
        // no leave event when the pointer moves onto its child. That lets a row full of labels
        // light up as one.
        setAttribute(Qt::WA_Hover);
    }
    bool isHovered() const { return hovered_; }

protected:
    void enterEvent(QEnterEvent*) override
    {
        hovered_ = true;
        update();
    }
    void leaveEvent(QEvent*) override
    {
        hovered_ = false;
        update();
    }
    // Draws nothing until hovered, so the page behind shows through. A subclass with content of
    // its own calls this first, which puts the highlight beneath what it draws.
    void paintEvent(QPaintEvent*) override
    {
        if (!hovered_)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        QColor fill = context_.color(context_.palette().bgElevated);
        // Scales the theme colour's own alpha instead of replacing it, so a colour that is already
        // translucent stays in proportion: 0.5 becomes 0.15, and 1.0 becomes 0.3.
        fill.setAlphaF(fill.alphaF() * 0.3);
        painter.fillPath(shape, fill);
    }

    DesignContext& context_;

private:
    bool hovered_ = false;
};

// Holds a piece's place in the column, `top` below the block before it; the
// piece itself, a sibling, is laid over that place and `reach` beyond it on
// both sides, so its highlight reaches past the other blocks while its
// content (inset by `reach`) stays in line with them.
class ReachingSlot final : public QWidget {
public:
    // `piece` must have the same parent as the slot, because place() uses the slot's geometry,
    // which is in the parent's coordinates, for the piece as it stands. The height is fixed here
    // once, so it has to be known when the slot is made.
    ReachingSlot(QWidget* piece, int reach, int top, int height, QWidget* parent)
        : QWidget(parent), piece_(piece), reach_(reach), top_(top)
    {
        setFixedHeight(top + height);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // The piece is in no layout, so it follows the slot by these events alone: each move, resize,
    // show or hide of the slot is passed on. Without them it would stay where it was when the
    // column is laid out again.
    void moveEvent(QMoveEvent*) override { place(); }
    void resizeEvent(QResizeEvent*) override { place(); }
    void showEvent(QShowEvent*) override
    {
        place();
        piece_->show();
    }
    void hideEvent(QHideEvent*) override { piece_->hide(); }

private:
    void place()
    {
        // For a slot at x 24, 400 wide and 36 high, with reach 8 and top 4, the piece starts at x
        // 16, is 416 wide, and is 32 high from 4 below the slot's top.
        piece_->setGeometry(geometry().adjusted(-reach_, top_, reach_, 0));
        piece_->raise();
    }

    QWidget* piece_;
    int reach_;
    int top_;
};

// One day of the Big 3 strip: its letter over one dot per slot.
class DayColumn final : public HoverBox {
public:
    DayColumn(DesignContext& context, const QString& letter, bool counted, std::vector<std::optional<WeekReview::Mark>> marks,
        QWidget* parent)
        : HoverBox(context, parent), letter_(letter), counted_(counted), marks_(std::move(marks))
    {
        // The height mirrors the steps of paintEvent: 4 above, 14 for the letter, 14 for each slot
        // (an 8 dot and a 6 gap) and 6 more. Three slots give 66: the dots start at 24, 38 and 52,
        // the last ends at 60, and 6 stay free below. A change to the spacing has to be made in
        // both places.
        setFixedSize(30, 4 + 14 + int(marks_.size()) * (8 + 6) + 6);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        HoverBox::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto& palette = context_.palette();
        painter.setFont(DSFont::xsMedium());
        painter.setPen(context_.color(counted_ ? palette.textTertiary : palette.textDisabled));
        painter.drawText(QRectF(0, 4, width(), 14), Qt::AlignCenter, letter_);
        double y = 4 + 14 + 6;
        // A slot without a mark draws nothing but still takes its 14 of height, so the dots of
        // neighbouring days stay level. Comparing an empty optional with a mark is simply false,
        // so no separate test is needed.
        for (const std::optional<WeekReview::Mark>& mark : marks_) {
            const QRectF dot((width() - 8) / 2.0, y, 8, 8);
            if (mark == WeekReview::Mark::Done) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(context_.color(palette.textSecondary));
                painter.drawEllipse(dot);
            } else if (mark == WeekReview::Mark::Missed) {
                QColor ring = context_.color(palette.textTertiary);
                ring.setAlphaF(ring.alphaF() * 0.6);
                painter.setPen(QPen(ring, 1.25));
                painter.setBrush(Qt::NoBrush);
                // The pen is 1.25 wide and drawn centred on the outline. Moving the outline in by
                // half of that, 0.625, keeps the ring within the same 8 by 8 as a filled dot.
                painter.drawEllipse(dot.adjusted(0.625, 0.625, -0.625, -0.625));
            } else if (mark == WeekReview::Mark::LetGo) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(context_.color(palette.textTertiary));
                painter.drawRoundedRect(QRectF(dot.left(), dot.center().y() - 0.75, 8, 1.5), 0.75, 0.75);
            }
            y += 8 + 6;
        }
    }

private:
    QString letter_;
    bool counted_;
    std::vector<std::optional<WeekReview::Mark>> marks_;
};

// A pillar's share of the week, with its target as a mark.
class ShareBar final : public QWidget {
public:
    // `share` and `target` are fractions of the bar's width, so 0.25 on a bar 200 wide fills 50.
    // An empty target means no mark is drawn, which differs from a target of 0, whose mark stands
    // at the left end.
    ShareBar(DesignContext& context, double share, std::optional<double> target, QWidget* parent)
        : QWidget(parent), context_(context), share_(share), target_(target)
    {
        setFixedHeight(14);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Left edge of the mark, which is 2 wide and centred on the target, or -1 without a target. On
    // a bar 200 wide, a target of 0.5 gives 99, so the mark covers 99 to 101. The ends are held
    // inside the bar: 0 would give -1 and becomes 0, and 1 would give 199 and becomes 198.
    double markerOffset() const
    {
        const double w = width();
        return target_ ? std::min(w - 2, std::max(0.0, *target_ * w - 1)) : -1;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto& palette = context_.palette();
        const double w = width();
        painter.setPen(Qt::NoPen);
        painter.setBrush(context_.color(palette.bgElevated));
        painter.drawRoundedRect(QRectF(0, 4, w, 6), 3, 3);
        if (share_ > 0) {
            painter.setBrush(context_.color(palette.textSecondary));
            painter.drawRoundedRect(QRectF(0, 4, w * share_, 6), 3, 3);
        }
        if (target_) {
            painter.setBrush(context_.color(palette.textPrimary));
            painter.drawRoundedRect(QRectF(markerOffset(), 0, 2, 14), 1, 1);
        }
    }

private:
    DesignContext& context_;
    double share_;
    std::optional<double> target_;
};

}  // namespace

// Builds the frame that lasts as long as the sheet: header, scroll area, footer and the
// connections. The body and the header's texts come from rebuild, called directly at the end so
// that the sheet has its content before it is first shown.
WeeklyReviewSheet::WeeklyReviewSheet(
    Sources sources, stores::WeeklyReviewViewModel& model, DesignContext& context, QWidget* parent)
    : QDialog(parent), sources_(std::move(sources)), model_(&model), context_(context)
{
    setWindowTitle(QStringLiteral("Weekly review"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    setAutoFillBackground(true);
    // One card, header to footer, inside a hairline of its own: a sheet
    // that no window manager frames still reads as one piece over the page.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(edge, edge, edge, edge);
    column->setSpacing(0);
    // The dialog takes its size from the layout and can't be resized by hand. The height that
    // updateSizes gives the scroll area therefore decides the height of the whole sheet, and
    // nothing else has to resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);

    // The header.
    header_ = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(24, 20, 24, 12);
    headerRow->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* eyebrow = label(context_, {}, DSFont::editorialEyebrowTracked(), role(context_, &ThemePalette::textTertiary), 1, header_);
    eyebrowLabel_ = eyebrow;
    auto* title = label(context_, {}, DSFont::editorialTitle(), role(context_, &ThemePalette::textPrimary), 1, header_);
    // The eyebrow and the title are read as one heading (the title's name).
    design::setAccessibleRole(title, QAccessible::Heading);
    design::setHiddenFromAccessibility(eyebrow, true);
    titleLabel_ = title;
    texts->addWidget(eyebrow);
    texts->addWidget(title);
    headerRow->addLayout(texts, 1);
    auto* close = new SymbolButton(QStringLiteral("xmark"), 14, role(context_, &ThemePalette::textSecondary), header_);
    close->setFixedSize(28, 28);
    design::iconButtonHover(close, context_);
    // Asks Reviews to close the review and leaves the dialog alone. The dialog finishes in the
    // weeklyReviewChanged handler below, so a review ended elsewhere takes the same way out.
    connect(close, &QAbstractButton::clicked, this, [this] { sources_.reviews.closeWeeklyReview(); });
    close_ = close;
    headerRow->addWidget(close, 0, Qt::AlignTop);
    column->addWidget(header_);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFixedWidth(sheetWidth - 2 * edge);
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_);
    // Toasts raised while the sheet is up show over its content, where
    // their actions can be pressed.
    toasts_ = new design::ToastContainerView(context_, sources_.toastManager, scroll_);

    // The footer, on its own fill.
    footer_ = new QWidget(this);
    footer_->setAutoFillBackground(true);
    auto* footerRow = new QHBoxLayout(footer_);
    footerRow->setContentsMargins(24, 16, 24, 16);
    footerRow->setSpacing(16);
    footerRow->addStretch(1);
    // "Review with Pemmo" shows while the assistant is on, and follows the
    // switch while the sheet is up (Settings sits beside it).
    auto* pemmo = new FaceButton(footer_);
    pemmo->row()->setSpacing(4);
    pemmo->add(new SymbolView(QStringLiteral("sparkle"), 12, role(context_, &ThemePalette::accentText), pemmo));
    pemmo->add(label(context_, QStringLiteral("Review with Pemmo"), DSFont::baseMedium(), role(context_, &ThemePalette::accentText), 1, pemmo));
    pemmo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    pemmo->setAccessibleName(QStringLiteral("Review with Pemmo"));
    connect(pemmo, &QAbstractButton::clicked, this, [this] {
        // The switch is read again at the press, so a click that arrives after the assistant was
        // turned off does nothing, whatever the button still shows.
        if (sources_.session.isPemmoEnabled())
            sources_.reviews.reviewWeekWithPemmo();
    });
    pemmo_ = pemmo;
    footerRow->addWidget(pemmo);
    pemmo->setVisible(sources_.session.isPemmoEnabled());
    connect(&sources_.session, &SessionStatus::isPemmoEnabledChanged, pemmo,
        [this] { pemmo_->setVisible(sources_.session.isPemmoEnabled()); });
    done_ = new QPushButton(QStringLiteral("Done"), footer_);
    // With auto-default off, the button doesn't become the default merely by having the keyboard;
    // updateShortcuts alone decides when Return presses it.
    done_->setAutoDefault(false);
    done_->setMinimumWidth(56 + 24);
    connect(done_, &QPushButton::clicked, this, [this] { sources_.reviews.finishWeeklyReview(); });
    footerRow->addWidget(done_);
    column->addWidget(footer_);

    colourWidget(this, context_, {{QPalette::Window, &ThemePalette::bgPrimary}});
    colourWidget(footer_, context_, {{QPalette::Window, &ThemePalette::bgSecondary}});
    styleWidget(done_, context_,
        QStringLiteral("QPushButton { background: {accentPrimary}; color: {textOnAccent}; border: none; border-radius: 6px; "
                       "padding: 5px 12px; font-weight: 500; }"));
    connect(&context_, &DesignContext::appearanceChanged, this, &WeeklyReviewSheet::scheduleRebuild);
    connect(&model, &stores::WeeklyReviewViewModel::reviewChanged, this, &WeeklyReviewSheet::scheduleRebuild);
    // Finishes the sheet when its model is gone or Reviews holds another one or none. A signal
    // that leaves this sheet's model in place changes nothing.
    connect(&sources_.reviews, &Reviews::weeklyReviewChanged, this, [this] {
        if (!model_ || sources_.reviews.weeklyReview() != model_.data())
            done(QDialog::Accepted);
    });
    connect(&sources_.sidebar, &SidebarState::isPastItsDayPresentedChanged, this, &WeeklyReviewSheet::updatePastItsDaySheet);
    connect(&sources_.todayVM, &stores::TodayViewModel::isWeeklyReviewPendingChanged, this,
        &WeeklyReviewSheet::updateCloseHelp);
    // The parent window's height limits the body, so its resizes are watched in eventFilter.
    // Without a parent, bodyLimit falls back to its minimum.
    if (parent) {
        parentWindow_ = parent->window();
        parentWindow_->installEventFilter(this);
    }
    rebuild();
}

// A rename still open when the sheet goes is saved and not dropped. This has to happen in the
// destructor's body, while sources_ and rename_ still exist.
WeeklyReviewSheet::~WeeklyReviewSheet()
{
    commitRename();
}

// Draws the hairline inside the sheet's own edge. A pen is centred on its path, so the rectangle
// moves in by half the pen's width: an edge of 1 moves it in by 0.5. The layout's margins, also
// `edge` wide, keep the children from covering the line.
void WeeklyReviewSheet::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(context_.color(context_.palette().borderDefault), edge));
    painter.drawRect(QRectF(rect()).adjusted(edge / 2.0, edge / 2.0, -edge / 2.0, -edge / 2.0));
}

// updatePastItsDaySheet does nothing while the sheet is hidden, so a request for the list made
// before this moment is caught up on here.
void WeeklyReviewSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    updateSizes();
    updatePastItsDaySheet();
}

// --- Building -------------------------------------------------------------------

void WeeklyReviewSheet::scheduleRebuild()
{
    // The rebuild is put off because many callers run inside a widget or menu that it deletes,
    // such as the rename field on Return. They must return before their row goes.
    utilities::onNextTurn(this, rebuildPending_, [this] { rebuild(); });
}

// Replaces the body and keeps the keyboard in place. The order matters: a rename already left is
// settled first, then the keyboard's place is read from the old rows, then the lists are cleared
// and filled again, and focus is restored last. Without a review it returns early and the body
// stays as it is.
void WeeklyReviewSheet::rebuild()
{
    if (!model_ || !model_->review())
        return;
    // A rename whose field the user has left ends here: the field's save
    // waits for the next turn and would find it gone, and the new field
    // would take the keyboard back from where the user put it.
    if (rename_ && rename_->fieldFocused && renameField_ && !renameField_->hasFocus())
        commitRename();
    // Taken after the commitRename above, so that no reference into the model's review is held
    // across an update of the store.
    const WeekReview& week = *model_->review();
    // While this is set, the rename field's loss of focus starts no save and commitRename
    // schedules no further rebuild: widgets lose focus here because they are replaced, not because
    // the user moved on.
    rebuilding_ = true;
    eyebrow_ = week.eyebrow();
    title_ = week.title();
    static_cast<ElidedLabel*>(eyebrowLabel_)->setText(eyebrow_.toUpper());
    static_cast<ElidedLabel*>(titleLabel_)->setText(title_);
    titleLabel_->setAccessibleName(eyebrow_.isEmpty() ? title_ : eyebrow_ + QStringLiteral(", ") + title_);
    updateCloseHelp();

    blockTitles_.clear();
    pillarNames_.clear();
    dayColumns_.clear();
    pillarBars_.clear();
    // Where the keyboard is in the content that goes: on a focus goal's row
    // (or its rename field), or elsewhere in it.
    QWidget* keys = focusWidget();
    // Must be read before the lists below are cleared and the old content goes. The keyboard may
    // be on a row itself or on something inside it, such as the rename field; both count as that
    // row.
    const bool keysInContent = content_ && keys && content_->isAncestorOf(keys);
    std::optional<size_t> keysRow;
    for (size_t i = 0; keysInContent && i < focusRows_.size(); ++i)
        if (focusRows_[i] == keys || focusRows_[i]->isAncestorOf(keys))
            keysRow = i;
    const QString keysGoal = keysRow ? focusGoalIds_[*keysRow] : QString();
    const bool keysOnPastItsDay = keysInContent && keys == pastItsDay_;
    focusRows_.clear();
    focusGoalIds_.clear();
    pastItsDay_ = nullptr;
    renameField_ = nullptr;
    receipt_.clear();
    showsEmpty_ = false;
    // From here content_ is the new body, and the block builders use it as parent. The old one
    // still belongs to the scroll area until setWidget deletes it.
    content_ = new QWidget;
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(24, 0, 24, 16);
    column->setSpacing(12);
    buildContent(column, week);
    column->addStretch(1);
    scroll_->setWidget(content_);  // the old content goes
    // The content is built after the footer: Tab goes down the sheet as
    // drawn, the content's stops before the footer's.
    design::followLayoutOrder(this);
    rebuilding_ = false;
    // An open rename takes the keyboard wherever it was before. Focus is set one turn later
    // through a QPointer, since another rebuild may have replaced the field by then.
    if (renameField_) {
        QPointer<QLineEdit> field = renameField_;
        QTimer::singleShot(0, this, [field] {
            if (field)
                field->setFocus(Qt::OtherFocusReason);
        });
    } else if (keysInContent) {
        // The keyboard stays on the control it was on, built anew; with its
        // goal gone, on the goal now in its place, else on the first of the
        // footer's buttons.
        QWidget* to = nullptr;
        for (size_t i = 0; i < focusRows_.size() && !to; ++i)
            if (focusGoalIds_[i] == keysGoal)
                to = focusRows_[i];
        if (!to && keysOnPastItsDay)
            to = pastItsDay_;
        // With three rows and the keyboard on the last (index 2), removing that goal leaves two
        // rows, and min(2, 1) picks the new last one. Had the middle goal gone, index 1 would now
        // be the row that followed it.
        if (!to && keysRow && !focusRows_.empty())
            to = focusRows_[std::min(*keysRow, focusRows_.size() - 1)];
        // isVisibleTo asks whether the button would show along with the sheet, so the choice is
        // also right while the sheet itself is hidden.
        if (!to)
            to = pemmo_->isVisibleTo(this) ? static_cast<QWidget*>(pemmo_) : done_;
        to->setFocus(Qt::OtherFocusReason);
    }
    updateShortcuts();
    updateSizes();
}

// Also notes the title in blockTitles_, which rebuild clears first, so the list holds the titles
// of the current body in the order drawn. The header is made as a child of content_, which must
// already be the new body.
QWidget* WeeklyReviewSheet::sectionTitle(const QString& text)
{
    blockTitles_ << text;
    auto* header = new design::SectionHeader(context_, text, content_);
    return header;
}

// Adds the blocks from top to bottom. The placeholder takes the place of the Big 3 and the pillars
// alone: the past-its-day line and the focus goals are tested on their own and can stand beneath
// it.
void WeeklyReviewSheet::buildContent(QVBoxLayout* column, const WeekReview& week)
{
    if (week.isEmpty()) {
        showsEmpty_ = true;
        // The kit's placeholder, inset 32 above and below.
        auto* empty = new QWidget(content_);
        auto* lines = new QVBoxLayout(empty);
        lines->setContentsMargins(0, 32, 0, 32);
        lines->setSpacing(0);
        design::EmptyStateView::Options options;
        options.bottomInset = 48;
        EmptyState nothing;
        nothing.symbol = QStringLiteral("moon.zzz");
        nothing.title = QStringLiteral("Nothing planned");
        nothing.style = EmptyState::Style::Page;
        lines->addWidget(new design::EmptyStateView(context_, nothing, options, empty));
        column->addWidget(empty);
    } else {
        if (week.showsBig3())
            column->addWidget(big3Block(week));
        if (week.showsPillars())
            column->addWidget(pillarsBlock(week));
    }
    if (const std::optional<QString> line = week.pastItsDayLine())
        column->addWidget(pastItsDayRow(*line, week.pastItsDayCount));
    if (week.showsFocus())
        column->addWidget(focusBlock(week));
}

// Puts the week's count on the left and one column of dots per day on the right. The count is
// aligned to the bottom of the strip, so it stays down there however many slots the days have.
QWidget* WeeklyReviewSheet::big3Block(const WeekReview& week)
{
    auto* block = new QWidget(content_);
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    lines->addWidget(sectionTitle(QStringLiteral("Big 3")));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* receipt = new QWidget(block);
    receipt->setFixedWidth(116);
    auto* receiptRow = new QHBoxLayout(receipt);
    receiptRow->setContentsMargins(0, 0, 0, 2);
    receiptRow->setSpacing(4);
    // The count and its total stand on one baseline.
    const QFontMetricsF numeral(DSFont::editorialNumeral());
    const QFontMetricsF total(DSFont::baseRegular());
    // Distance from a label's top to its baseline, with the height rounded up to whole pixels and
    // the rest split above and below. A height of 30.4 and ascent of 24 give 24.3; a height of
    // 17.2 and ascent of 14 give 14.4. The smaller text is then pushed down by 9.9, rounded to 10.
    const auto firstBaseline = [](const QFontMetricsF& metrics) {
        return (std::ceil(metrics.height()) - metrics.height()) / 2 + metrics.ascent();
    };
    const int drop = int(std::lround(firstBaseline(numeral) - firstBaseline(total)));
    ElidedLabel* done = label(context_, QString::number(week.big3Done()), DSFont::editorialNumeral(), role(context_, &ThemePalette::textPrimary), 1, receipt);
    ElidedLabel* counted = label(context_, QStringLiteral("of %1 done").arg(week.big3Counted()), DSFont::baseRegular(), role(context_, &ThemePalette::textSecondary), 1, receipt);
    done->setEqualWidthDigits(true);
    counted->setEqualWidthDigits(true);
    receiptRow->addWidget(done, 0, Qt::AlignTop);
    receiptRow->addWidget(padded(counted, 0, drop, 0, 0), 0, Qt::AlignTop);
    receiptRow->addStretch(1);
    receipt_ = QStringLiteral("%1 of %2 done").arg(week.big3Done()).arg(week.big3Counted());
    tip(receipt, week.receiptTooltip());
    receipt->setAccessibleName(spoken(week.receiptTooltip()));
    row->addWidget(receipt, 0, Qt::AlignBottom);
    auto* strip = new QHBoxLayout;
    strip->setSpacing(4);
    const int slots = week.big3Slots();
    for (const WeekReview::Day& day : week.days) {
        std::vector<std::optional<WeekReview::Mark>> marks;
        // Each day gets the same number of marks, so the columns are equally high. With three
        // slots, a day with one entry gets its mark and two empty places; entries beyond the slots
        // are left out.
        for (int i = 0; i < slots; ++i)
            marks.push_back(i < int(day.big3.size()) ? std::optional(day.big3[size_t(i)].mark) : std::nullopt);
        auto* column = new DayColumn(context_, week.dayLetter(day), day.isCounted, std::move(marks), block);
        tip(column, week.dayTooltip(day));
        column->setAccessibleName(spoken(week.dayTooltip(day)));
        dayColumns_.push_back(column);
        strip->addWidget(column);
    }
    row->addLayout(strip);
    row->addStretch(1);
    lines->addLayout(row);
    return block;
}

// The rows are built into a block outside the column's layout, and the slot that holds its place
// is returned instead. The block and the slot are both children of content_, as ReachingSlot
// needs.
QWidget* WeeklyReviewSheet::pillarsBlock(const WeekReview& week)
{
    auto* block = new QWidget(content_);
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    // The rows span the block, which reaches past the column; their content
    // and the title keep in line with the other blocks.
    auto* titleLine = new QHBoxLayout;
    titleLine->setContentsMargins(pillarRowReach, 0, pillarRowReach, 0);
    titleLine->addWidget(sectionTitle(QStringLiteral("Pillars")));
    lines->addLayout(titleLine);
    // Builds one row: name, `middle`, count. `middle` arrives without a parent and is handed to
    // the row, which then owns it. The fixed widths of name and count make the middles of all rows
    // start and end at the same places.
    auto pillarRow = [&](const QString& name, int count, bool isNoPillar, QWidget* middle, const QString& help) {
        auto* row = new HoverBox(context_, block);
        row->setObjectName(QStringLiteral("pillarRow"));
        row->setFixedHeight(26);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(pillarRowReach, 0, pillarRowReach, 0);
        line->setSpacing(12);
        auto* nameLabel = label(context_, name, DSFont::baseRegular(),
            isNoPillar ? role(context_, &ThemePalette::textTertiary) : role(context_, &ThemePalette::textPrimary), 1, row);
        nameLabel->setFixedWidth(116);
        line->addWidget(nameLabel);
        middle->setParent(row);
        line->addWidget(middle, 1);
        auto* countLabel = label(context_, QString::number(count), DSFont::smRegular(), role(context_, &ThemePalette::textTertiary), 1, row);
        countLabel->setFixedWidth(30);
        countLabel->setTextAlignment(Qt::AlignRight);
        countLabel->setEqualWidthDigits(true);
        line->addWidget(countLabel);
        tip(row, help);
        row->setAccessibleName(help);
        pillarNames_ << name;
        lines->addWidget(row);
    };
    for (const WeekReview::Pillar& pillar : week.pillars) {
        auto* bar = new ShareBar(context_, pillar.share, pillar.target, nullptr);
        pillarBars_.push_back(bar);
        pillarRow(pillar.name, pillar.count, false, bar, week.pillarTooltip(pillar));
    }
    // Entries without a pillar get a row with an empty stretch where the bar would be, which keeps
    // the count in its column. A count of 0 shows no row.
    if (week.noPillarCount >= 1) {
        auto* blank = new QWidget;
        blank->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        pillarRow(WeekReview::noPillarTitle, week.noPillarCount, true, blank, week.noPillarTooltip());
    }
    block->setObjectName(QStringLiteral("pillarRows"));
    // The size hint is read after the last row is added, since the slot's height is fixed from it.
    // Rows are 26 high without gaps, so three of them add 78 to the title's height.
    return new ReachingSlot(block, pillarRowReach, 0, lines->sizeHint().height(), content_);
}

// `line` is the text shown, while the tooltip and the spoken name come from `count`. The slot is
// 36 high: 4 above, then the 32 of the row. The button is kept in pastItsDay_ so that rebuild can
// give it back the keyboard.
QWidget* WeeklyReviewSheet::pastItsDayRow(const QString& line, int count)
{
    auto* fill = new HoverBox(context_, content_);
    fill->setObjectName(QStringLiteral("pastItsDayFill"));
    auto* inside = new QHBoxLayout(fill);
    inside->setContentsMargins(pastItsDayReach, 0, pastItsDayReach, 0);
    inside->setSpacing(0);
    auto* button = new FaceButton(fill);
    button->row()->setContentsMargins(0, 0, 0, 0);
    button->row()->setSpacing(8);
    button->add(new SymbolView(QStringLiteral("calendar.badge.exclamationmark"), 14, role(context_, &ThemePalette::textTertiary), button));
    button->add(label(context_, line, DSFont::baseRegular(), role(context_, &ThemePalette::textPrimary), 1, button), 1);
    button->add(new SymbolView(QStringLiteral("chevron.right"), 10, role(context_, &ThemePalette::textTertiary), button));
    const QString summary = PastItsDay::summary(count);
    tip(button, summary);
    button->setAccessibleName(summary);
    button->setAccessibleDescription(QStringLiteral("Opens the Past its day list"));
    connect(button, &QAbstractButton::clicked, this, [this] { openPastItsDay(); });
    inside->addWidget(button);
    pastItsDay_ = button;
    return new ReachingSlot(fill, pastItsDayReach, 4, 32, content_);
}

// Builds one row per focus goal, with a text field in place of the title for the goal being
// renamed. focusRows_ and focusGoalIds_ are filled side by side, and rebuild relies on equal
// positions meaning the same goal.
QWidget* WeeklyReviewSheet::focusBlock(const WeekReview& week)
{
    auto* block = new QWidget(content_);
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    lines->addWidget(sectionTitle(QStringLiteral("Focus")));
    for (const WeekReview::FocusGoal& goal : week.focus) {
        auto* row = new QWidget(block);
        row->setFixedHeight(26);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        row->setAccessibleName(goal.title);
        // A Tab stop with the ring, whose menu the Menu key opens as a
        // right-click does.
        row->setFocusPolicy(Qt::TabFocus);
        design::ringWhileFocused(row, context_, 6);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* star = new SymbolView(QStringLiteral("star.fill"), 12, role(context_, &ThemePalette::accentStar), row);
        design::setHiddenFromAccessibility(star, true);
        line->addWidget(star);
        if (rename_ && rename_->goalId == goal.id) {
            QLineEdit* field = plainField(context_, {}, DSFont::baseRegular(), row);
            // The field starts from the draft, not the goal's title, and each edit is written back
            // to it. A rebuild in the middle of typing, after a change in the review for example,
            // thus loses no text.
            field->setText(rename_->draft);
            field->setAccessibleName(QStringLiteral("Goal title"));
            field->installEventFilter(this);
            design::endsOnPressOutside(field);
            connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
                if (rename_)
                    rename_->draft = text;
            });
            connect(field, &QLineEdit::returnPressed, this, [this] { commitRename(); });
            renameField_ = field;
            line->addWidget(field, 1);
        } else {
            line->addWidget(label(context_, goal.title, DSFont::baseRegular(), role(context_, &ThemePalette::textPrimary), 1, row), 1);
        }
        line->addSpacing(8);
        auto* dotsBox = new HoverBox(context_, row);
        auto* dotsLine = new QHBoxLayout(dotsBox);
        dotsLine->setContentsMargins(4, 2, 4, 2);
        auto* dots = new GoalWeekDotsView(context_, goal.dots, goal.title, week.focusTooltip(goal), goal.title,
            week.uncountedDays(), dotsBox);
        dotsLine->addWidget(dots);
        tip(dotsBox, week.focusTooltip(goal));
        line->addWidget(dotsBox);
        // Takes back the box's right margin of 4, so the dots end flush with the row while the
        // box's highlight keeps its margin around them.
        line->addSpacing(-4);
        // The goal is captured by value, because the week it came from may be replaced while the
        // menu is open. popup returns at once, so the menu deletes itself when it closes.
        connect(row, &QWidget::customContextMenuRequested, this, [this, row, goal](const QPoint& at) {
            QMenu* menu = buildFocusMenu(goal, row);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(row->mapToGlobal(at));
        });
        // The menu's items are the row's actions, each run through a menu
        // built at that moment (of no row: the action may rebuild the rows),
        // as a click on the item would.
        design::AccessibilityActionList actions;
        // This menu is built for its item texts and deleted with the loop's scope. At run time an
        // item is found again by its text and the first match is triggered, so no two items of the
        // menu may share a text.
        const std::unique_ptr<QMenu> names(buildFocusMenu(goal, nullptr));
        for (QAction* item : names->actions()) {
            if (item->isSeparator())
                continue;
            const QString text = item->text();
            actions.emplace_back(text, [this, goal, text] {
                const std::unique_ptr<QMenu> menu(buildFocusMenu(goal, nullptr));
                for (QAction* candidate : menu->actions()) {
                    if (candidate->text() == text) {
                        candidate->trigger();
                        break;
                    }
                }
            });
        }
        design::setAccessibilityActions(row, QAccessible::ListItem, std::move(actions));
        focusRows_.push_back(row);
        focusGoalIds_.push_back(goal.id);
        lines->addWidget(row);
    }
    return block;
}

// Serves both the right-click menu and the row's accessibility actions. The handlers hold the
// sheet through a QPointer and copies of the goal or its id, so they depend neither on the row nor
// on the review they were built from.
QMenu* WeeklyReviewSheet::buildFocusMenu(const WeekReview::FocusGoal& goal, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("reviewFocusGoalMenu"));
    QPointer<WeeklyReviewSheet> self(this);
    connect(menu->addAction(QStringLiteral("Rename")), &QAction::triggered, menu, [self, goal] {
        if (self)
            self->beginRename(goal);
    });
    connect(menu->addAction(QStringLiteral("Remove from focus")), &QAction::triggered, menu, [self, id = goal.id] {
        if (!self)
            return;
        if (const std::optional<GoalStore::Failure> failure = self->sources_.goalStore.setFocus(id, false))
            self->sources_.toastManager.show(failure->reason);
    });
    connect(menu->addAction(QStringLiteral("Done")), &QAction::triggered, menu, [self, goal] {
        if (self)
            self->complete(goal);
    });
    return menu;
}

// --- Actions --------------------------------------------------------------------

void WeeklyReviewSheet::beginRename(const WeekReview::FocusGoal& goal)
{
    // Saves a rename that is open on another goal before rename_ is overwritten. The new one
    // starts with draft and original both equal to the title, so ending it unchanged writes
    // nothing; the field itself appears with the next rebuild.
    commitRename();
    rename_ = Rename{goal.id, goal.title, goal.title};
    scheduleRebuild();
}

// Ends the rename and saves the title if it changed. The state is copied and cleared before the
// store is called, so a second call, from a late loss of focus for example, finds nothing to do.
// On failure the reason is shown as a toast and the rename stays ended.
void WeeklyReviewSheet::commitRename()
{
    if (!rename_)
        return;
    const Rename ended = *rename_;
    rename_.reset();
    if (!rebuilding_)
        scheduleRebuild();
    // Spaces around the text don't count: " Run 5k " against "Run 5k" is no change. An empty draft
    // keeps the old title.
    const QString title = ended.draft.trimmed();
    if (title.isEmpty() || title == ended.original)
        return;
    GoalChange change;
    change.description = title;
    const GoalStore::Result result = sources_.goalStore.update(ended.goalId, change);
    if (const auto* failure = std::get_if<GoalStore::Failure>(&result))
        sources_.toastManager.show(failure->reason);
}

// The review holds only a summary of the goal, so the stored one is looked up by id; if it is
// gone, nothing happens. The loop returns straight after the call, which may change the very list
// it walks.
void WeeklyReviewSheet::complete(const WeekReview::FocusGoal& goal)
{
    for (const Goal& stored : sources_.goalStore.goals()) {
        if (stored.id == goal.id) {
            sources_.drops.completeGoal(stored);
            return;
        }
    }
}

// Doesn't open the list itself. Setting the sidebar's flag comes last, and its change signal leads
// to updatePastItsDaySheet, which opens the dialog with the other steps already done.
void WeeklyReviewSheet::openPastItsDay()
{
    sources_.pastItsDay.markNoticeDone();
    sources_.selection.deselectTask();
    sources_.menus.stopInboxSort();
    sources_.sidebar.setPastItsDayPresented(true);
}

// Brings the list's dialog in line with the sidebar's flag and can be called at any time: if the
// two already agree, nothing happens. The other direction runs through `finished`, which clears
// the flag when the user closes the list.
void WeeklyReviewSheet::updatePastItsDaySheet()
{
    if (!isVisible())
        return;
    const bool wanted = sources_.sidebar.isPastItsDayPresented();
    if (wanted && !pastItsDaySheet_) {
        // The past-its-day list opens over the review, parented to it.
        QDialog* sheet = sources_.pastItsDaySheet(context_, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(sheet, &QDialog::finished, this, [this] { sources_.sidebar.setPastItsDayPresented(false); });
        pastItsDaySheet_ = sheet;
        sheet->open();
    } else if (!wanted && pastItsDaySheet_) {
        pastItsDaySheet_->close();
    }
}

// Reached by Escape and, through QDialog, by closing the window. It takes one step at a time:
// first an open rename is dropped, then Reviews is asked to close the review, which ends the sheet
// by signal. The plain reject is left for a sheet whose review has already gone.
void WeeklyReviewSheet::reject()
{
    // Escape during a rename only drops the rename.
    if (rename_) {
        rename_.reset();
        scheduleRebuild();
        return;
    }
    if (model_ && sources_.reviews.weeklyReview() == model_.data()) {
        sources_.reviews.closeWeeklyReview();
        return;
    }
    QDialog::reject();
}

bool WeeklyReviewSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWindow_ && event->type() == QEvent::Resize)
        updateSizes();
    if (watched == renameField_ && renameField_) {
        // Notes that the field has had the keyboard. rebuild needs this to tell a field the user
        // has left from one so new that its focus hasn't been set yet; the latter must not be
        // committed.
        if (event->type() == QEvent::FocusIn && rename_)
            rename_->fieldFocused = true;
        // Handled here, and the event is swallowed, so that Escape drops the rename without also
        // reaching the dialog's own Escape handling.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            rename_.reset();
            scheduleRebuild();
            return true;
        }
        // The save waits one turn and then looks again: if the field has the keyboard back, the
        // rename goes on, and if the field was deleted in between, nothing is saved from here.
        if (event->type() == QEvent::FocusOut && !rebuilding_) {
            QPointer<QLineEdit> field = renameField_;
            QTimer::singleShot(0, this, [this, field] {
                if (field && !field->hasFocus())
                    commitRename();
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- Sizes and keys -------------------------------------------------------------

int WeeklyReviewSheet::bodyLimit() const
{
    // What is left of the parent's height after header, footer and 64 of free space. A parent 800
    // high with a header of 70 and a footer of 60 allows 606. A small or absent parent would give
    // too little or a negative number, so minimumBody is the floor.
    const int parentHeight = parentWindow_ ? parentWindow_->height() : 0;
    return std::max(parentHeight - header_->sizeHint().height() - footer_->sizeHint().height() - 64, minimumBody);
}

int WeeklyReviewSheet::scrollHeight() const
{
    return scroll_->height();
}

// Gives the body its full height if that fits and lets it scroll otherwise: with a limit of 606,
// content of 400 gets 400 and content of 900 gets 606. Needed after each rebuild and each resize
// of the parent window.
void WeeklyReviewSheet::updateSizes()
{
    const int contentHeight = content_ ? content_->sizeHint().height() : minimumBody;
    scroll_->setFixedHeight(std::min(contentHeight, bodyLimit()));
}

// The button shows a symbol without text, so the same words serve as its tooltip and its spoken
// name. They change with the pending state, which is why its signal leads here too.
void WeeklyReviewSheet::updateCloseHelp()
{
    const QString help = sources_.todayVM.isWeeklyReviewPending() ? QStringLiteral("Close. The review stays due")
                                                                  : QStringLiteral("Close");
    tip(close_, help);
    close_->setAccessibleName(help);
}

// Runs at the end of rebuild, which is where a rename's field appears or goes, so the default
// button changes together with what is on screen.
void WeeklyReviewSheet::updateShortcuts()
{
    // While a rename runs, Return and Escape belong to its field.
    done_->setDefault(!rename_);
}

}  // namespace wendril::goals
