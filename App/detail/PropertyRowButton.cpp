/*
 * Draws the property rows and add chips of the detail panel and reports their clicks through
 * callbacks handed in at construction. A row's inputs are fixed once it is built, and they decide
 * then whether it gets a goal badge and a clear button as child widgets. From there the hover fade
 * drives the row: its amount sets the fill and the clear button's opacity, and a change of hover
 * also lays the children out again. place() positions the children and paintEvent() fits the text
 * around them, so the two must agree on margins and gaps.
 */
#include "detail/PropertyRowButton.h"

#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Hover.h"
#include "design/Symbols.h"
#include "design/Tooltip.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>

namespace wendril::detail {

using namespace design;

namespace {

constexpr int iconWidth = 20;
constexpr int padding = 4;
constexpr int textGap = 8;
constexpr int clearSize = 20;

// "Goal from project": the project's goal beside the Move row's value.
class GoalBadge : public QWidget {
public:
    GoalBadge(DesignContext& context, const QString& title, QWidget* parent) : QWidget(parent), context_(context), title_(title)
    {
        setAccessibleName(QStringLiteral("Goal from project: ") + title);
        tooltip(this, QStringLiteral("Goal from project"));
    }
    QSize sizeHint() const override
    {
        // Icon, gap and text, rounded up with a pixel to spare: a 50.2 wide title gives 64.2, then
        // 65, then 66. place() treats this as the badge's widest size.
        return {int(std::ceil(10 + 4 + QFontMetricsF(DSFont::smRegular()).horizontalAdvance(title_))) + 1, 20};
    }
    QSize minimumSizeHint() const override { return {0, 20}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor color = context_.color(context_.palette().textTertiary);
        Symbols::paint(painter, QRectF(0, (height() - 10) / 2.0, 10, 10), QStringLiteral("scope"), color, 10);
        painter.setFont(DSFont::smRegular());
        painter.setPen(color);
        // The text starts after the 10 pixel icon and its 4 pixel gap, and is elided to whatever
        // width place() left.
        const QRectF text(14, 0, width() - 14, height());
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetricsF(DSFont::smRegular()).elidedText(title_, Qt::ElideRight, text.width()));
    }

private:
    DesignContext& context_;
    QString title_;
};

}  // namespace

PropertyRowButton::PropertyRowButton(DesignContext& context, Inputs inputs, QWidget* parent)
    : QAbstractButton(parent), context_(context), inputs_(std::move(inputs)), hover_(new HoverFade(this, context))
{
    setCursor(Qt::ArrowCursor);
    // Keeps Tab and clicks from focusing the row. Code can still call setFocus() on it, which is
    // why paintEvent() draws a focus ring.
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(inputs_.hasValue ? inputs_.label + QStringLiteral(": ") + inputs_.value : inputs_.label);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (inputs_.onTap)
            inputs_.onTap();
    });
    if (inputs_.hasValue && inputs_.inheritedGoal)
        badge_ = new GoalBadge(context_, *inputs_.inheritedGoal, this);
    // clear_ and clearOpacity_ are made together or not at all. showClear() uses both without a
    // null check, so it may be called or connected only inside this branch.
    if (inputs_.hasValue && inputs_.onClear) {
        clear_ = new SymbolButton(QStringLiteral("xmark"), 10, context_.roleColor(&ThemePalette::textTertiary), this);
        clear_->setAccessibleName(QStringLiteral("Clear ") + inputs_.label);
        clear_->setFocusPolicy(Qt::NoFocus);
        clearOpacity_ = new QGraphicsOpacityEffect(clear_);
        clear_->setGraphicsEffect(clearOpacity_);
        // Comes after the effect is stored, since showClear() writes to it; it starts the button
        // out hidden.
        showClear(0);
        connect(clear_, &QAbstractButton::clicked, this, [this] {
            if (inputs_.onClear)
                inputs_.onClear();
        });
        connect(hover_, &HoverFade::amountChanged, this, &PropertyRowButton::showClear);
        // A change of hover needs more than the fade's amount: the button's mouse handling and the
        // badge's width both depend on isHovered().
        connect(hover_, &HoverFade::hoveredChanged, this, [this] {
            showClear(hover_->amount());
            place();
            update();
        });
    }
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QString PropertyRowButton::shownText() const
{
    return inputs_.hasValue ? inputs_.value : inputs_.label + QStringLiteral("...");
}

QColor PropertyRowButton::shownTextColor() const
{
    if (!inputs_.hasValue)
        return context_.color(context_.palette().textTertiary);
    // The colour is asked for at each call, so the callback can answer differently after an
    // appearance change repaints the row.
    return inputs_.valueColor ? inputs_.valueColor() : context_.color(context_.palette().textPrimary);
}

QSize PropertyRowButton::sizeHint() const
{
    return {240, rowHeight};
}

bool PropertyRowButton::isHovered() const
{
    return hover_->isHovered();
}

// Shown while the pointer is over the row or it is fading out; it takes a
// click only under the pointer.
void PropertyRowButton::showClear(double amount)
{
    clearOpacity_->setOpacity(amount);
    // While it fades out the button lets the mouse through, so a click there lands on the row and
    // runs onTap instead of clearing.
    clear_->setAttribute(Qt::WA_TransparentForMouseEvents, !hover_->isHovered());
    // Hover alone is enough to show it, as the amount can still be 0 when the pointer has just
    // entered.
    clear_->setVisible(hover_->isHovered() || amount > 0);
}

void PropertyRowButton::resizeEvent(QResizeEvent* event)
{
    place();
    QAbstractButton::resizeEvent(event);
}

void PropertyRowButton::place()
{
    const int right = width() - padding;
    if (clear_)
        clear_->setGeometry(right - clearSize, (height() - clearSize) / 2, clearSize, clearSize);
    if (badge_) {
        // The value keeps its width; the badge takes what is left.
        const QFontMetricsF metrics(DSFont::mdRegular());
        // In a 240 wide row a 120 wide value ends at 4 + 20 + 8 + 120 = 152, so the badge starts
        // at 160. It may reach 236, or 216 while the clear button needs its place, so a badge
        // wanting 66 gets 66 and then 56.
        const int valueEnd = padding + iconWidth + textGap + int(std::ceil(metrics.horizontalAdvance(inputs_.value)));
        const int start = valueEnd + textGap;
        // Room for the clear button only while it shows; a narrow badge is
        // cut at its tail.
        const int end = right - (clear_ && hover_->isHovered() ? clearSize : 0);
        // A long value can push start past end; the negative room becomes 0 and the badge is
        // hidden.
        const int w = std::max(0, std::min(badge_->sizeHint().width(), end - start));
        badge_->setGeometry(start, (height() - 20) / 2, w, 20);
        badge_->setVisible(w > 0);
    }
}

void PropertyRowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const double shown = hover_->amount(); shown > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 4, 4);
        QColor fill = context_.color(context_.palette().bgElevated);
        // Scales the palette colour's own alpha, so a translucent fill fades in to its normal
        // strength and not to full opacity.
        fill.setAlphaF(float(fill.alphaF() * shown));
        painter.fillPath(path, fill);
    }
    const QColor iconColor = inputs_.iconColor ? inputs_.iconColor() : context_.color(context_.palette().textSecondary);
    Symbols::paint(painter, QRectF(padding, (height() - 14) / 2.0, iconWidth, 14), inputs_.icon, iconColor, 14);
    const QFont& font = inputs_.hasValue ? DSFont::mdRegular() : DSFont::baseRegular();
    painter.setFont(font);
    painter.setPen(shownTextColor());
    const double left = padding + iconWidth + textGap;
    // Tests visibility, not hover, so the text keeps clear of the button until it has finished
    // fading out.
    double right = width() - padding - (clear_ && clear_->isVisible() ? clearSize : 0);
    if (badge_ && badge_->isVisible())
        right = std::min(right, double(badge_->x() - textGap));
    // With a badge at 160 the text runs from 32 to 152, exactly the 120 pixels place() kept for
    // the value, so the value is drawn whole. In a very narrow row the width stops at 0.
    const QRectF textRect(left, 0, std::max(0.0, right - left), height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(font).elidedText(shownText(), Qt::ElideRight, textRect.width()));
    // Given the keyboard back when its picker closes.
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), context_, 4);
}

PropertyAddChip::PropertyAddChip(DesignContext& context, const QString& icon, const QString& label,
    std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), context_(context), icon_(icon), label_(label), hover_(new HoverFade(this, context))
{
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Add ") + label.toLower());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The action is moved into the connection, which is its only holder; the chip has no member
    // for it.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QSize PropertyAddChip::sizeHint() const
{
    const QFontMetricsF metrics(DSFont::smRegular());
    // Side margin, icon, gap, text, side margin: a 30.5 wide label gives 60.5, rounded up to 61.
    // paintEvent() repeats these numbers, with its text starting at 22 = 8 + 10 + 4.
    return {int(std::ceil(8 + 10 + 4 + metrics.horizontalAdvance(label_) + 8)), int(std::ceil(metrics.height() + 4))};
}

bool PropertyAddChip::hitButton(const QPoint& pos) const
{
    // The capsule, not its corners.
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    // Tests the pixel's centre. In a 20 high chip the pixel at 0, 0 has its centre about 13.4 from
    // the centre of the rounded end, beyond the radius of 10, so a click there misses.
    return capsule.contains(QPointF(pos) + QPointF(0.5, 0.5));
}

bool PropertyAddChip::isHovered() const
{
    return hover_->isHovered();
}

void PropertyAddChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& palette = context_.palette();
    // Half a pixel in on each side, so the one pixel border falls on whole pixels inside the
    // widget and is not cut at its edge.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double shown = hover_->amount();
    painter.setPen(QPen(hoverMix(context_.color(palette.borderSubtle), context_.color(palette.borderDefault), shown), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    const QColor color = hoverMix(context_.color(palette.textTertiary), context_.color(palette.textSecondary), shown);
    Symbols::paint(painter, QRectF(8, (height() - 10) / 2.0, 10, 10), icon_, color, 10);
    painter.setFont(DSFont::smRegular());
    painter.setPen(color);
    painter.drawText(QRectF(22, 0, width() - 22 - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), context_, height() / 2.0);
}

}  // namespace wendril::detail
