/*
 * Boxes and ellipses are painted as paths handed to fillPath and strokePath, which take their
 * brush or pen as an argument, so the painter's own are never set.
 */
#include "design/Boxes.h"

#include <QPainter>

#include <algorithm>

namespace wendril::design {

QPainterPath boxShape(const QRectF& box, qreal radius)
{
    QPainterPath path;
    if (radius > 0)
        path.addRoundedRect(box, radius, radius);
    else
        path.addRect(box);
    return path;
}

QPainterPath outlineShape(const QRectF& box, qreal radius, qreal width)
{
    const qreal half = width / 2;
    // A box of 20 by 10 with radius 4 and width 2 gives a path of 18 by 8 starting at (1, 1) with
    // radius 3. A radius under half the width becomes 0, which means square corners.
    return boxShape(box.adjusted(half, half, -half, -half), std::max<qreal>(0, radius - half));
}

void paintBox(QPainter& painter, const QRectF& box, qreal radius, const QBrush& fill, const QPen& outline)
{
    if (fill.style() != Qt::NoBrush)
        painter.fillPath(boxShape(box, radius), fill);
    if (outline.style() != Qt::NoPen)
        painter.strokePath(outlineShape(box, radius, outline.widthF()), outline);
}

void paintEllipse(QPainter& painter, const QRectF& box, const QBrush& fill, const QPen& outline)
{
    if (fill.style() != Qt::NoBrush) {
        QPainterPath path;
        path.addEllipse(box);
        painter.fillPath(path, fill);
    }
    if (outline.style() != Qt::NoPen) {
        const qreal half = outline.widthF() / 2;
        QPainterPath path;
        path.addEllipse(box.adjusted(half, half, -half, -half));
        painter.strokePath(path, outline);
    }
}

}  // namespace wendril::design
