#pragma once

// Filled and outlined boxes. A fill covers the whole rectangle it is given;
// only an outline, being a stroke, sits inside the edge by half its width, so
// a 1-high box filled is a 1-high line and an outlined box keeps its border
// within its own pixels.

#include <QBrush>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

class QPainter;

namespace wendril::design {

// The rounded rectangle that fills `box` (radius 0: a plain rectangle).
QPainterPath boxShape(const QRectF& box, qreal radius);
// The path an outline of `width` strokes so that it stays inside `box`: the
// rectangle inset by half the width, its corners following the fill's.
QPainterPath outlineShape(const QRectF& box, qreal radius, qreal width = 1);
// Fills the whole box, then strokes its outline inside the edge (none with
// Qt::NoPen). The painter's pen and brush are left as they were.
void paintBox(QPainter& painter, const QRectF& box, qreal radius, const QBrush& fill, const QPen& outline = QPen(Qt::NoPen));
// The same for a circle or ellipse filling `box`.
void paintEllipse(QPainter& painter, const QRectF& box, const QBrush& fill, const QPen& outline = QPen(Qt::NoPen));

}  // namespace wendril::design
