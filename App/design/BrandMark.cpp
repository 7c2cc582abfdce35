/*
 * Paints the mark from its side length alone, asking the context for both colours at each paint,
 * so the repaint on appearanceChanged is enough to follow a new palette.
 */
#include "design/BrandMark.h"

#include "design/DesignContext.h"

#include <QPainter>
#include <QPainterPath>

namespace wendril::design {

BrandMark::BrandMark(DesignContext& context, int side, QWidget* parent)
    : QWidget(parent), context_(context), side_(side)
{
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("Wendril"));
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void BrandMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = side_;
    QPainterPath square;
    square.addRoundedRect(QRectF(0, 0, s, s), s * 0.24, s * 0.24);
    painter.fillPath(square, context_.color(context_.palette().accentPrimary));
    const QColor ink = context_.color(context_.palette().textOnAccent);
    // Three bars, the first the longest: the day's three things.
    const qreal barHeight = s * 0.11;
    const qreal left = s * 0.24;
    const qreal widths[] = {0.52, 0.40, 0.28};
    // With a side of 100 the bars start at 29, 46 and 63, each 11 high, which leaves gaps of 6.
    // They are 52, 40 and 28 wide from a shared left edge at 24, with opacities of 1, 0.75 and
    // 0.5.
    for (int i = 0; i < 3; ++i) {
        QPainterPath bar;
        const qreal top = s * 0.29 + i * s * 0.17;
        bar.addRoundedRect(QRectF(left, top, s * widths[i], barHeight), barHeight / 2, barHeight / 2);
        QColor shade = ink;
        shade.setAlphaF(float(1.0 - i * 0.25));
        painter.fillPath(bar, shade);
    }
}

}  // namespace wendril::design
