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
    QPainterPath path(QPointF(rect.right(), rect.top()));
    path.lineTo(rect.left(), rect.bottom());
    return path;
}

void paintCheckbox(QPainter& painter, const QRectF& rect, CheckboxState state, double hover, double fill,
    const CheckboxStyle& style, const DesignContext& context)
{
    const ThemePalette& palette = context.palette();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr double radius = 4;
    if (fill > 0.001) {
        QColor accent = context.color(palette.accentPrimary);
        // The glow: a soft ring of the accent around the filled box.
        const double glow = style.glowRadius * fill;
        for (int ring = 1; ring <= 4; ++ring) {
            QColor halo = accent;
            halo.setAlphaF(float(style.glowOpacity * fill * (5 - ring) / 10.0));
            QPainterPath path;
            const double grow = glow * ring / 4.0;
            path.addRoundedRect(rect.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
            painter.fillPath(path, halo);
        }
        const QPointF centre = rect.center();
        const QSizeF size = rect.size() * fill;
        QPainterPath box;
        box.addRoundedRect(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size), radius * fill,
            radius * fill);
        painter.fillPath(box, accent);
    }
    const double half = style.borderWidth / 2;
    const QRectF inside = rect.adjusted(half, half, -half, -half);
    QPen pen(Qt::NoPen);
    switch (state) {
    case CheckboxState::Unchecked:
        pen = QPen(hoverMix(context.color(palette.borderStrong), context.color(palette.accentPrimary), hover),
            style.borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        break;
    case CheckboxState::Checked:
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
        painter.drawRoundedRect(inside, radius - half, radius - half);
    }
    if (state == CheckboxState::Checked && fill > 0.5)
        Symbols::paint(painter, rect, QStringLiteral("checkmark"), context.color(palette.textOnAccent), 9);
    if (state == CheckboxState::Canceled) {
        painter.setPen(QPen(context.color(palette.textTertiary), 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawPath(diagonalLine(rect.adjusted(3.5, 3.5, -3.5, -3.5)));
    }
    painter.restore();
}

CheckboxView::CheckboxView(
    DesignContext& context, CheckboxState state, std::function<void()> onToggle, CheckboxStyle style, QWidget* parent)
    : QAbstractButton(parent)
    , context_(context)
    , state_(state)
    , style_(style)
    , onToggle_(std::move(onToggle))
    , hover_(new HoverFade(this, context))
    , fill_(state == CheckboxState::Checked ? 1 : 0)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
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
    return QSize(int(style_.size), int(style_.size)) + 2 * QSize(glowMargin(), glowMargin());
}

void CheckboxView::setState(CheckboxState state)
{
    if (state == state_)
        return;
    state_ = state;
    // The fill grows from the centre, or shrinks back into it.
    Motion::animate(this, context_, fill_, state == CheckboxState::Checked ? 1.0 : 0.0,
        DSAnimation::fastAnimation.milliseconds, QEasingCurve(QEasingCurve::OutQuad), [this](const QVariant& value) {
            fill_ = value.toDouble();
            update();
        });
    update();
}

void CheckboxView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintCheckbox(painter, QRectF(boxRect()), state_, hover_->amount(), fill_, style_, context_);
}

}  // namespace wendril::rows
