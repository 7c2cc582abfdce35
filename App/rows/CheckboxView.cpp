/*
 * Paints a check box in four states and eases it from one to the next. CheckboxMotion holds the
 * state, the one being left, the progress of the change and the fill; its animation writes these
 * and asks the owner to repaint, and paint hands them to the free painting functions. Those draw
 * the fill and glow first, then border and mark on top. CheckboxView wraps one motion in a button:
 * a click only calls onToggle, and the box changes when the caller answers with setState.
 */
#include "rows/CheckboxView.h"

#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Hover.h"
#include "design/Motion.h"
#include "design/Symbols.h"

#include <QPainter>
#include <QPen>

#include <cmath>

namespace wendril::rows {

using namespace design;

QPainterPath diagonalLine(const QRectF& rect)
{
    // QRectF edges are exact, with right() at x plus width, so the line meets the true corners.
    QPainterPath path(QPointF(rect.right(), rect.top()));
    path.lineTo(rect.left(), rect.bottom());
    return path;
}

namespace {

constexpr double cornerRadius = 4;

// The fill, grown from the centre by `fill`, with its glow.
void paintFill(QPainter& painter, const QRectF& rect, double fill, const CheckboxStyle& style, const DesignContext& context)
{
    // An empty box gets neither fill nor glow.
    if (fill <= 0.001)
        return;
    const QColor accent = context.color(context.palette().accentPrimary);
    // The glow: a soft ring of the accent around the filled box.
    const double glow = style.glowRadius * fill;
    for (int ring = 1; ring <= 4; ++ring) {
        QColor halo = accent;
        // The rings are filled whole and overlap, so the colour builds up towards the box. Their
        // weights 4, 3, 2 and 1 over 10 add up to 1: with an opacity of 0.25 and a full fill the
        // innermost gets 0.1 and the outermost 0.025.
        halo.setAlphaF(float(style.glowOpacity * fill * (5 - ring) / 10.0));
        QPainterPath path;
        // Ring 4 reaches the full glow radius; with a radius of 4 and a full fill the rings stand
        // 1, 2, 3 and 4 outside the box.
        const double grow = glow * ring / 4.0;
        path.addRoundedRect(rect.adjusted(-grow, -grow, grow, grow), cornerRadius + grow, cornerRadius + grow);
        painter.fillPath(path, halo);
    }
    const QPointF centre = rect.center();
    const QSizeF size = rect.size() * fill;
    QPainterPath box;
    // The corner radius shrinks with the box, so a half-grown fill keeps the same shape at half
    // size.
    box.addRoundedRect(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size), cornerRadius * fill,
        cornerRadius * fill);
    painter.fillPath(box, accent);
}

// The state's border and mark (the checkmark only with `checkmark`).
void paintMarks(QPainter& painter, const QRectF& rect, CheckboxState state, double hover, bool checkmark,
    const CheckboxStyle& style, const DesignContext& context)
{
    const ThemePalette& palette = context.palette();
    const double half = style.borderWidth / 2;
    // A stroke straddles its path, so the path moves in by half the width to keep the border
    // inside the rectangle. The radius drops by the same half: with a width of 1.5 the path has
    // 3.25 and the outer edge keeps 4.
    const QRectF inside = rect.adjusted(half, half, -half, -half);
    QPen pen(Qt::NoPen);
    switch (state) {
    case CheckboxState::Unchecked:
        pen = QPen(hoverMix(context.color(palette.borderStrong), context.color(palette.accentPrimary), hover),
            style.borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        break;
    case CheckboxState::Checked:
        // The pen stays NoPen: the accent fill is the whole box, and no border is drawn over it.
        break;
    case CheckboxState::Canceled:
        pen = QPen(context.color(palette.textTertiary), style.borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        break;
    case CheckboxState::Someday:
        pen = QPen(context.color(palette.borderStrong), style.borderWidth, Qt::CustomDashLine, Qt::FlatCap,
            Qt::MiterJoin);
        // Dash lengths count in line widths: 3 on, 2 off.
        pen.setDashPattern({3 / style.borderWidth, 2 / style.borderWidth});
        pen.setDashOffset(0);
        break;
    }
    if (pen.style() != Qt::NoPen) {
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inside, cornerRadius - half, cornerRadius - half);
    }
    if (state == CheckboxState::Checked && checkmark)
        Symbols::paint(painter, rect, QStringLiteral("checkmark"), context.color(palette.textOnAccent), 9);
    if (state == CheckboxState::Canceled) {
        painter.setPen(QPen(context.color(palette.textTertiary), 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        // In a 16 box the slash runs from (12.5, 3.5) to (3.5, 12.5), clear of the border.
        painter.drawPath(diagonalLine(rect.adjusted(3.5, 3.5, -3.5, -3.5)));
    }
}

}  // namespace

void paintCheckbox(QPainter& painter, const QRectF& rect, CheckboxState state, double hover, double fill,
    const CheckboxStyle& style, const DesignContext& context)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintFill(painter, rect, fill, style, context);
    // The checkmark waits until the fill has passed half size, so it does not stand on a box too
    // small to carry it.
    paintMarks(painter, rect, state, hover, fill > 0.5, style, context);
    painter.restore();
}

void paintCheckboxChange(QPainter& painter, const QRectF& rect, CheckboxState from, CheckboxState to, double change,
    double hover, double fill, const CheckboxStyle& style, const DesignContext& context)
{
    // A settled box takes the plain path, which also avoids blending a state with itself.
    if (change >= 1 || from == to) {
        paintCheckbox(painter, rect, to, hover, fill, style, context);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted before the opacity is touched: the fill shows the change by its size, not by fading.
    paintFill(painter, rect, fill, style, context);
    // The old look gives way to the new one over the same ease as the fill.
    painter.setOpacity(1 - change);
    // The checkmark is asked for whatever the fill, since opacity brings it in or out here. At a
    // change of 0.3 the old marks stand at 0.7 and the new at 0.3.
    paintMarks(painter, rect, from, hover, true, style, context);
    painter.setOpacity(change);
    paintMarks(painter, rect, to, hover, true, style, context);
    painter.restore();
}

// Starts settled: previous and current state are equal and change_ begins at 1, so the first paint
// shows no transition.
CheckboxMotion::CheckboxMotion(QWidget* owner, DesignContext& context, CheckboxState state)
    : owner_(owner)
    , context_(context)
    , state_(state)
    , previous_(state)
    , fill_(state == CheckboxState::Checked ? 1 : 0)
{
}

void CheckboxMotion::setState(CheckboxState state)
{
    // A repeated state returns here, so a caller may set it on every refresh without restarting an
    // ease under way.
    if (state == state_)
        return;
    // A change that comes mid-way starts from the state it was heading to.
    previous_ = state_;
    state_ = state;
    change_ = 0;
    // Everything the state brings moves on one 0.1 s ease-out: the fill
    // grows from the centre (or shrinks back into it) while the old border
    // and mark give way to the new ones.
    if (animation_)
        animation_->stop();
    // Taken from the fill as it stands, not from the old state's end value: unchecking at 0.6 runs
    // from 0.6 to 0, with 0.3 at the halfway point, and the size does not jump.
    const double from = fill_;
    const double to = state == CheckboxState::Checked ? 1.0 : 0.0;
    // Reduce motion stills only the hover: a new state eases all the same.
    animation_ = Motion::fade(owner_, 0.0, 1.0, DSAnimation::fastAnimation.milliseconds,
        QEasingCurve(DSAnimation::fastAnimation.curve), [this, from, to](const QVariant& value) {
            // The callback holds this, so a motion must stay at its address while the ease runs.
            change_ = value.toDouble();
            fill_ = from + (to - from) * change_;
            owner_->update();
        });
    owner_->update();
}

void CheckboxMotion::jumpTo(CheckboxState state)
{
    // Stopped first, or a later tick would overwrite the values set below.
    if (animation_)
        animation_->stop();
    state_ = state;
    previous_ = state;
    change_ = 1;
    fill_ = state == CheckboxState::Checked ? 1 : 0;
    owner_->update();
}

void CheckboxMotion::paint(QPainter& painter, const QRectF& rect, double hover, const CheckboxStyle& style) const
{
    paintCheckboxChange(painter, rect, previous_, state_, change_, hover, fill_, style, context_);
}

CheckboxView::CheckboxView(
    DesignContext& context, CheckboxState state, std::function<void()> onToggle, CheckboxStyle style, QWidget* parent)
    : QAbstractButton(parent)
    , context_(context)
    , style_(style)
    , onToggle_(std::move(onToggle))
    , hover_(new HoverFade(this, context))
    , motion_(this, context, state)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // The style has to be in place by now, as the size comes from it; it is not read again for the
    // size later.
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onToggle_)
            onToggle_();
    });
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

bool CheckboxView::isHovered() const
{
    return hover_->isHovered();
}

// Rounded up so that a fractional radius still fits: 3.2 gives 4.
int CheckboxView::glowMargin() const
{
    return int(std::ceil(style_.glowRadius));
}

QRect CheckboxView::boxRect() const
{
    return QRect(glowMargin(), glowMargin(), int(style_.size), int(style_.size));
}

QSize CheckboxView::sizeHint() const
{
    // With the default style the view is 16 + 2 * 4 = 24 square, and boxRect starts at (4, 4).
    return QSize(int(style_.size), int(style_.size)) + 2 * QSize(glowMargin(), glowMargin());
}

void CheckboxView::setState(CheckboxState state)
{
    motion_.setState(state);
}

void CheckboxView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    motion_.paint(painter, QRectF(boxRect()), hover_->amount(), style_);
}

}  // namespace wendril::rows
