/*
 * Turns a named SVG resource into a square pixmap of one colour and paints it centred in a
 * rectangle. paint() asks pixmap() for the image at the paint device's ratio, and pixmap() renders
 * each combination of name, colour, size and ratio once, then answers from a cache that lasts as
 * long as the program.
 */
#include "design/Symbols.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace wendril::design::Symbols {

namespace {

QString path(const QString& name)
{
    return QStringLiteral(":/design/symbols/%1.svg").arg(name);
}

}  // namespace

bool exists(const QString& name)
{
    return QFile::exists(path(name));
}

QPixmap pixmap(const QString& name, const QColor& color, int pixelSize, qreal devicePixelRatio)
{
    static QHash<QString, QPixmap> cache;
    // Everything that changes the pixels is in the key, alpha included (HexArgb), so the same
    // symbol at half opacity gets an entry of its own.
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(name, color.name(QColor::HexArgb)).arg(pixelSize).arg(devicePixelRatio);
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;

    QSvgRenderer renderer(path(name));
    if (!renderer.isValid() || pixelSize <= 0)
        return {};
    // Rounded up to whole device pixels: 15 at a ratio of 1.25 is 18.75, so the image is 19 wide.
    const int side = int(std::ceil(pixelSize * devicePixelRatio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the SourceIn fill below colours by the alpha it
    // finds, so the ground must be clear first.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
        // The drawing's shape, filled with the one colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap result = QPixmap::fromImage(image);
    // Makes a 32 pixel image at ratio 2 draw as 16 wide, which paint() counts on when it centres
    // by pixelSize.
    result.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, result);
    return result;
}

void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color, int pixelSize)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QPixmap image = pixmap(name, color, pixelSize, ratio);
    if (image.isNull())
        return;
    const QPointF topLeft(rect.center().x() - pixelSize / 2.0, rect.center().y() - pixelSize / 2.0);
    painter.drawPixmap(topLeft, image);
}

}  // namespace wendril::design::Symbols
