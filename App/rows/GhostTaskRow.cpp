/*
 * Builds a suggestion row whose look and answers follow from its style and from whether a
 * carried-day count is present. The static functions work out height, chips and box action without
 * a widget, so a list can size a slot before the row exists; the constructor asks the same
 * functions and so stays in step with them. Clicks on the box, the chips and the dismiss button
 * end in the two callbacks given at construction. Hovering drives the rest: setHovered() fades the
 * answer strip through its opacity effect and hides it once a fade out has ended.
 */
#include "rows/GhostTaskRow.h"

#include "rows/CapsuleChip.h"

#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"

#include "planning/LongCarry.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace wendril::rows {

using namespace design;

namespace {

// The empty dashed box of a suggestion: 16 square, radius 4, dashes of
// 3 on and 2 off in borderStrong.
class DashedBox : public QAbstractButton {
public:
    DashedBox(DesignContext& context, QWidget* parent) : QAbstractButton(parent), context_(context)
    {
        setFixedSize(16, 16);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(context_.color(context_.palette().borderStrong), 1.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Dash lengths are in units of the pen width: 3 / 1.5 gives 2 widths, which is 3 pixels,
        // and 2 / 1.5 gives the 2-pixel gap. The flat cap matters too, since a round or square one
        // would lengthen each dash into the gap.
        pen.setDashPattern({3 / 1.5, 2 / 1.5});
        pen.setMiterLimit(10);
        painter.setPen(pen);
        // Half of the 1.5 stroke falls outside the path, so the 0.75 inset keeps the outline
        // within the 16-pixel square, and a path radius of 3.25 plus 0.75 gives the outer radius
        // of 4.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 3.25, 3.25);
    }
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    DesignContext& context_;
};

// The carried-day label outranks the suggestion's own reason. A Carry row without a day count,
// like the other styles, falls back to the reason, and an empty reason counts as none so that it
// adds no blank line.
std::optional<QString> receiptOf(const TaskSuggestion& suggestion, GhostTaskRow::Style style, std::optional<int> carriedDays)
{
    if (style == GhostTaskRow::Style::Carry && carriedDays)
        return LongCarry::label(*carriedDays);
    if (suggestion.reason && !suggestion.reason->isEmpty())
        return suggestion.reason;
    return std::nullopt;
}

// Both values feed rowHeight() and the constructor's layout, which keeps the computed height and
// the laid-out content in step.
constexpr int verticalPadding = 4;
constexpr int lineGap = 2;

}  // namespace

// Sums rounded-up line heights. A 19.2 title and a 14.1 second line give 20 + 2 + 15 = 37, plus 8
// of padding = 45, which beats the minimum of 40; the title alone gives 28 and so 40. Receipt and
// goal share one line, so having both adds no further height.
int GhostTaskRow::rowHeight(const TaskSuggestion& suggestion, Style style, std::optional<int> carriedDays,
    const std::optional<QString>& goalTitle)
{
    int text = int(std::ceil(QFontMetricsF(DSFont::mdRegular()).height()));
    if (receiptOf(suggestion, style, carriedDays) || goalTitle)
        text += lineGap + int(std::ceil(QFontMetricsF(DSFont::xsRegular()).height()));
    return std::max(minimumRowHeight, text + 2 * verticalPadding);
}

// BringToday doubles as the accepting answer for Brief and Capture, so the action alone does not
// tell those styles apart; the owner has to know which row it built. canDrop matters only for
// Carry.
std::vector<GhostTaskRow::Answer> GhostTaskRow::answers(Style style, bool longCarry, bool canDrop)
{
    std::vector<Answer> list;
    switch (style) {
    case Style::Carry:
        if (longCarry) {
            for (CarryOverAction action : LongCarry::answers(canDrop))
                list.push_back({LongCarry::answerLabel(action), action});
            break;
        }
        list = {{QStringLiteral("Bring today"), CarryOverAction::BringToday},
            {QStringLiteral("This evening"), CarryOverAction::ThisEvening},
            {QStringLiteral("Someday"), CarryOverAction::Someday}, {QStringLiteral("Done"), CarryOverAction::Done}};
        if (canDrop)
            list.push_back({QStringLiteral("Drop"), CarryOverAction::Drop});
        break;
    case Style::Brief:
        list = {{QStringLiteral("Accept"), CarryOverAction::BringToday}};
        break;
    case Style::Capture:
        list = {{QStringLiteral("Add to inbox"), CarryOverAction::BringToday}};
        break;
    }
    return list;
}

// An empty result makes the constructor build an inert box, which leaves a long carry to be
// answered by its named choices.
std::optional<CarryOverAction> GhostTaskRow::boxAction(Style style, bool longCarry)
{
    if (style == Style::Carry)
        return longCarry ? std::nullopt : std::optional(CarryOverAction::Done);
    return CarryOverAction::BringToday;
}

QString GhostTaskRow::boxLabel(Style style, bool longCarry)
{
    switch (style) {
    case Style::Carry:
        return longCarry ? QString() : QStringLiteral("Mark done");
    case Style::Brief:
        return QStringLiteral("Accept suggestion");
    case Style::Capture:
        return QStringLiteral("Add to inbox");
    }
    return QString();
}

// The context is kept by reference and must outlive the row. Both callbacks are called unchecked,
// so the caller has to supply them.
GhostTaskRow::GhostTaskRow(DesignContext& context, const TaskSuggestion& suggestion, Style style,
    std::optional<int> carriedDays, bool canDrop, std::optional<QString> goalTitle,
    std::function<void(CarryOverAction)> onAccept, std::function<void()> onDecline, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , suggestion_(suggestion)
    , style_(style)
    , carriedDays_(carriedDays)
    , goalTitle_(std::move(goalTitle))
    , onAccept_(std::move(onAccept))
    , onDecline_(std::move(onDecline))
{
    const bool longCarry = isLongCarry();
    setFixedHeight(rowHeight(suggestion_, style_, carriedDays_, goalTitle_));
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, verticalPadding, 12, verticalPadding);
    row->setSpacing(8);

    box_ = new DashedBox(context_, this);
    const auto boxAnswer = boxAction(style_, longCarry);
    if (boxAnswer) {
        box_->setCursor(Qt::PointingHandCursor);
        box_->setAccessibleName(boxLabel(style_, longCarry));
        connect(box_, &QAbstractButton::clicked, this, [this, action = *boxAnswer] { onAccept_(action); });
    } else {
        // Mouse events pass through to the row beneath. The box is also disabled and hidden from
        // assistive technology, because here it is only decoration.
        box_->setAttribute(Qt::WA_TransparentForMouseEvents);
        box_->setEnabled(false);
        design::setHiddenFromAccessibility(box_, true);
    }
    row->addWidget(box_);

    if (style_ != Style::Carry)
        row->addWidget(new SymbolView(QStringLiteral("sparkle"), 12, context_.roleColor(&ThemePalette::accentPrimary), this));

    auto* text = new QVBoxLayout;
    text->setSpacing(lineGap);
    text->setContentsMargins(0, 0, 0, 0);
    auto* title = new ElidedLabel(suggestion_.title, DSFont::mdRegular(), context_.roleColor(&ThemePalette::textSecondary), this);
    text->addWidget(title);
    const std::optional<QString> shownReceipt = receipt();
    if (shownReceipt || goalTitle_) {
        auto* second = new QHBoxLayout;
        second->setSpacing(8);
        if (shownReceipt) {
            auto* receiptLabel = new ElidedLabel(*shownReceipt, DSFont::xsRegular(),
                longCarry ? context_.roleColor(&ThemePalette::textSecondary) : context_.roleColor(&ThemePalette::textTertiary),
                this);
            second->addWidget(receiptLabel);
        }
        if (goalTitle_) {
            auto* tag = new QHBoxLayout;
            tag->setSpacing(4);
            tag->addWidget(new SymbolView(QStringLiteral("scope"), 10, context_.roleColor(&ThemePalette::textTertiary), this));
            auto* goal = new ElidedLabel(*goalTitle_, DSFont::xsRegular(), context_.roleColor(&ThemePalette::textTertiary), this);
            // The layout may not squeeze the goal below its full hint width, so on a tight line
            // the receipt has to give way first.
            goal->setMinimumWidth(goal->sizeHint().width());
            tag->addWidget(goal);
            second->addLayout(tag);
        }
        second->addStretch(1);
        text->addLayout(second);
    }
    row->addLayout(text, 1);
    row->addSpacing(8 - row->spacing() > 0 ? 8 - row->spacing() : 0);

    answers_ = new QWidget(this);
    auto* strip = new QHBoxLayout(answers_);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(4);
    for (const Answer& answer : answers(style_, longCarry, canDrop)) {
        auto* chip = new CapsuleChip(answer.label, DSFont::xsMedium(), context_.roleColor(&ThemePalette::textSecondary),
            context_.roleColor(&ThemePalette::bgTertiary), QSize(8, 2), answers_);
        connect(chip, &QAbstractButton::clicked, this, [this, action = answer.action] { onAccept_(action); });
        strip->addWidget(chip);
    }
    if (!longCarry) {
        auto* dismiss = new SymbolButton(QStringLiteral("xmark"), 10, context_.roleColor(&ThemePalette::textTertiary), answers_);
        dismiss->setFixedSize(18, 18);
        dismiss->setAccessibleName(QStringLiteral("Dismiss suggestion"));
        dismiss->setToolTip(QStringLiteral("Dismiss \u2014 won't be suggested again"));
        connect(dismiss, &QAbstractButton::clicked, this, [this] { onDecline_(); });
        strip->addWidget(dismiss);
        dismiss_ = dismiss;
    }
    auto* effect = new QGraphicsOpacityEffect(answers_);
    effect->setOpacity(0);
    answers_->setGraphicsEffect(effect);
    // An explicitly hidden child stays hidden when the row is shown, and a hidden widget takes no
    // room in the layout, so the text column has the full width until the row is hovered.
    answers_->setVisible(false);
    row->addWidget(answers_);

    setAccessibleName(accessibilityText());
    if (longCarry) {
        setFocusPolicy(Qt::TabFocus);
        // The chips appear only on hover, so the same answers are also offered as accessibility
        // actions on the row, which can take the focus by Tab.
        for (const Answer& answer : answers(style_, true, canDrop))
            addAccessibilityAction(this, QAccessible::Grouping, answer.label, [this, action = answer.action] { onAccept_(action); });
    }
    connect(&context_, &DesignContext::appearanceChanged, this, [this] {
        // The search is recursive, so it also reaches the chips inside the strip, not just the
        // row's direct children.
        for (QWidget* child : findChildren<QWidget*>())
            child->update();
    });
}

bool GhostTaskRow::isLongCarry() const
{
    return style_ == Style::Carry && carriedDays_.has_value();
}

std::optional<QString> GhostTaskRow::receipt() const
{
    return receiptOf(suggestion_, style_, carriedDays_);
}

QString GhostTaskRow::accessibilityText() const
{
    QString text = QStringLiteral("Suggested: ") + suggestion_.title + QStringLiteral(". ") + receipt().value_or(QString());
    if (goalTitle_)
        text += QStringLiteral(" Serves goal: ") + *goalTitle_ + QStringLiteral(".");
    return text;
}

QList<QAbstractButton*> GhostTaskRow::chipButtons() const
{
    QList<QAbstractButton*> chips;
    // Searching by chip type leaves out the dismiss button, which sits in the same strip.
    for (auto* chip : answers_->findChildren<CapsuleChip*>())
        chips << chip;
    return chips;
}

double GhostTaskRow::answersOpacity() const
{
    // A strip inside a row that is not on screen counts as not visible too, so this gives 0 there
    // whatever the effect holds.
    if (!answers_->isVisible())
        return 0;
    return static_cast<QGraphicsOpacityEffect*>(answers_->graphicsEffect())->opacity();
}

void GhostTaskRow::setHovered(bool hovered)
{
    if (hovered_ == hovered)
        return;
    hovered_ = hovered;
    auto* effect = static_cast<QGraphicsOpacityEffect*>(answers_->graphicsEffect());
    // Two fades must not drive the same effect at once. Stopping one before its end does not emit
    // finished, so the old fade cannot change the strip's visibility afterwards.
    if (fade_)
        fade_->stop();
    // Showing comes before the fade in, as a hidden strip would paint nothing; hiding waits for
    // the end of the fade out.
    if (hovered)
        answers_->setVisible(true);
    const int duration = context_.duration(DSAnimation::fastAnimation.milliseconds);
    // A zero duration means no animation, so the final opacity and visibility are set at once.
    if (duration == 0) {
        effect->setOpacity(hovered ? 1 : 0);
        answers_->setVisible(hovered);
        return;
    }
    auto* fade = new QVariantAnimation(this);
    // Starting from the present opacity avoids a jump when the pointer turns back midway: a fade
    // in stopped at 0.4 fades out from 0.4.
    fade->setStartValue(effect->opacity());
    fade->setEndValue(hovered ? 1.0 : 0.0);
    fade->setDuration(duration);
    fade->setEasingCurve(QEasingCurve::OutQuad);
    connect(fade, &QVariantAnimation::valueChanged, this, [effect](const QVariant& value) { effect->setOpacity(value.toDouble()); });
    connect(fade, &QVariantAnimation::finished, this, [this] { answers_->setVisible(hovered_); });
    fade_ = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void GhostTaskRow::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void GhostTaskRow::leaveEvent(QEvent* event)
{
    // Moving onto a chip does not count as leaving, since Qt sends no leave event to a parent when
    // the pointer enters its child.
    setHovered(false);
    QWidget::leaveEvent(event);
}

}  // namespace wendril::rows
