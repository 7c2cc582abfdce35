#pragma once

// The symbol images, bundled as SVG under ":/design/symbols/<name>.svg" and
// named as the views name them ("xmark", "cloud.slash", …). Each is drawn in
// one colour at the size of the font it stands in.

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace wendril::design::Symbols {

bool exists(const QString& name);
// The symbol in `color`, `pixelSize` square, for a screen of that ratio;
// an unknown name gives an empty pixmap.
QPixmap pixmap(const QString& name, const QColor& color, int pixelSize, qreal devicePixelRatio = 1);
// Draws it centred in `rect`, `pixelSize` square.
void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color, int pixelSize);

}  // namespace wendril::design::Symbols
