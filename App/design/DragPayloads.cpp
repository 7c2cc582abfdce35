/*
 * Packs dragged ids into mime data and reads them back on a drop, and paints the picture that
 * follows the pointer and the highlight on a drop target. Writers and readers of pillars and
 * projects share the type and key constants, so the two sides change together. The three previews
 * end in shadowedPlate(), which handles size, shadow, scale and fade and calls back to paint the
 * content in plate coordinates.
 */
#include "design/DragPayloads.h"

#include "design/Boxes.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Symbols.h"
#include "models/TaskDrag.h"

#include <QFontMetricsF>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <functional>
#include <cmath>
#include <vector>

namespace wendril::design {

namespace DragPayloads {

namespace {

// The result has no parent, so the caller owns it until a QDrag takes it over. A pillar "p1"
// becomes {"folderId":"p1"}.
QMimeData* object(const QString& type, const QString& key, const QString& id)
{
    auto* data = new QMimeData;
    data->setData(type, QJsonDocument(QJsonObject{{key, id}}).toJson(QJsonDocument::Compact));
    return data;
}

// An earlier build wrote the id under "id"; a drag from such a copy of the
// program still drops.
std::optional<QString> idOf(const QMimeData* data, const QString& type, const QString& key)
{
    if (!data || !data->hasFormat(type))
        return std::nullopt;
    // Text that does not parse gives a null document whose object is empty, so the checks below
    // also cover broken JSON.
    const QJsonDocument document = QJsonDocument::fromJson(data->data(type));
    const QJsonObject object = document.object();
    // The presence of the key decides: with {"projectId":5,"id":"a"} the number reads as an empty
    // string and the result is none, with no second look at "id".
    const QString id = object.contains(key) ? object.value(key).toString() : object.value(QStringLiteral("id")).toString();
    if (!document.isObject() || id.isEmpty())
        return std::nullopt;
    return id;
}

}  // namespace

QMimeData* tasks(const QStringList& ids)
{
    auto* data = new QMimeData;
    data->setText(TaskDrag::payload(ids));
    return data;
}

QMimeData* pillar(const QString& id)
{
    return object(pillarType, pillarKey, id);
}

QMimeData* project(const QString& id)
{
    return object(projectType, projectKey, id);
}

QStringList taskIds(const QMimeData* data)
{
    if (!data || !data->hasText())
        return {};
    return TaskDrag::ids(QStringList{data->text()});
}

std::optional<QString> pillarId(const QMimeData* data)
{
    return idOf(data, pillarType, pillarKey);
}

std::optional<QString> projectId(const QMimeData* data)
{
    return idOf(data, projectType, projectKey);
}

}  // namespace DragPayloads

namespace {

// A soft shadow: the shape in the shadow's colour, blurred by three box
// passes each way (close to a Gaussian of the style's radius).
QImage blurred(QImage image, int radius)
{
    if (radius <= 0)
        return image;
    // The reach of one pass to each side: radius 6 gives 3, a window of 7 pixels, and three passes
    // spread the shape by up to 9.
    const int box = std::max(1, radius / 2);
    const int w = image.width();
    const int h = image.height();
    std::vector<int> line;
    for (int pass = 0; pass < 3; ++pass) {
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            const int length = horizontal ? w : h;
            const int count = horizontal ? h : w;
            line.assign(size_t(length), 0);
            for (int i = 0; i < count; ++i) {
                // Steps along a row or a column with the same index. The QRgb cast relies on a
                // 32-bit image format.
                auto at = [&](int k) -> QRgb& {
                    return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(i))[k]
                                      : reinterpret_cast<QRgb*>(image.scanLine(k))[i];
                };
                // The pixels are overwritten in place, so the sums work from a copy of the line's
                // alpha.
                for (int k = 0; k < length; ++k)
                    line[size_t(k)] = qAlpha(at(k));
                // Positions outside the line count as its edge pixel: with a box of 3 the first
                // sum takes pixel 0 four times and then pixels 1 to 3.
                int sum = 0;
                for (int k = -box; k <= box; ++k)
                    sum += line[size_t(std::clamp(k, 0, length - 1))];
                for (int k = 0; k < length; ++k) {
                    const int alpha = sum / (2 * box + 1);
                    // Just the alpha survives and the colour becomes black; zero channels are
                    // valid for premultiplied pixels at any alpha.
                    at(k) = qRgba(0, 0, 0, alpha);
                    // Slides the window by one pixel: with a box of 3, leaving k = 5 adds pixel 9
                    // and drops pixel 2.
                    sum += line[size_t(std::min(k + box + 1, length - 1))] - line[size_t(std::max(k - box, 0))];
                }
            }
        }
    }
    return image;
}

// The plate of `plateSize` with the elevated shadow under it, its content
// painted by `paintContent` in the plate's coordinates; `scale` grows the
// plate about its centre, `opacity` fades plate and shadow together.
DragImage shadowedPlate(const DesignContext& context, const QSizeF& plateSize, qreal devicePixelRatio,
    const std::function<void(QPainter&, const QRectF& plate)>& paintContent, double scale = 1, double opacity = 1)
{
    if (!context.windowsBlend()) {
        // The drag's window would show its transparent pixels opaque (in the
        // platform's base colour): the plate alone, square and whole, fills
        // the picture, with no shadow and no fade.
        QImage image((plateSize * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(devicePixelRatio);
        image.fill(context.color(context.palette().bgTertiary));
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            paintContent(painter, QRectF(QPointF(0, 0), plateSize));
        }
        const QRectF plate(QPointF(0, 0), plateSize);
        return {QPixmap::fromImage(image), QPoint(12, int(plate.center().y())), plate};
    }
    const ShadowStyle& shadow = DSShadow::elevated();
    const QSizeF scaled = plateSize * scale;
    // A radius of 6 and an offset of 4 leave 10 on each side.
    const qreal margin = std::ceil(shadow.radius + std::abs(shadow.y));
    const QSizeF whole = scaled + QSizeF(2 * margin, 2 * margin);
    const QRectF shown(QPointF(margin, margin), scaled);
    QPainterPath body;
    body.addRoundedRect(QRectF(QPointF(0, 0), plateSize), 6, 6);
    // Shadow, plate and content all go through this mapping, so they stay aligned. The translation
    // comes first so that the margin is not scaled.
    const auto toShown = [&](QPainter& painter) {
        painter.translate(shown.topLeft());
        painter.scale(scale, scale);
    };

    // The image keeps a pixel ratio of 1 while the shadow is painted and blurred, because
    // blurred() counts physical pixels; the painter scales by hand. Setting the ratio earlier
    // would scale twice.
    QImage image((whole * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.translate(shadow.x, shadow.y);
        toShown(painter);
        painter.fillPath(body, shadow.color);
    }
    image = blurred(image, int(std::round(shadow.radius * devicePixelRatio)));
    image.setDevicePixelRatio(devicePixelRatio);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        toShown(painter);
        painter.fillPath(body, context.color(context.palette().bgTertiary));
        paintContent(painter, QRectF(QPointF(0, 0), plateSize));
    }
    // Fading the finished picture as one layer keeps the shadow from showing through the plate, as
    // it would if each were painted translucent.
    if (opacity < 1) {
        QImage faded(image.size(), QImage::Format_ARGB32_Premultiplied);
        faded.fill(Qt::transparent);
        faded.setDevicePixelRatio(devicePixelRatio);
        QPainter painter(&faded);
        painter.setOpacity(opacity);
        painter.drawImage(QPointF(0, 0), image);
        painter.end();
        image = faded;
    }
    // The grip point is 12 into the plate and grows with it: at scale 1.02 that is 10 + 12.24, cut
    // to 22.
    return {QPixmap::fromImage(image), QPoint(int(shown.left() + 12 * scale), int(shown.center().y())), shown};
}

// A title on a drag's plate is cut to this width with an ellipsis: a
// preview of a title thousands of characters long would be wider than any
// screen.
constexpr qreal labelPlateTextWidth = 280;

// The label in baseMedium textPrimary on one line, cut to
// `labelPlateTextWidth`, 12 each side and 8 above and below.
DragImage labelPlate(const DesignContext& context, const QString& label, qreal devicePixelRatio, double scale, double opacity)
{
    const QFont& font = DSFont::baseMedium();
    const QFontMetricsF metrics(font);
    const QString text = metrics.elidedText(label, Qt::ElideRight, labelPlateTextWidth);
    // Rounded up so the text is not short of a fraction of a pixel: an advance of 100.3 gives a
    // plate 12 + 101 + 12 = 125 wide.
    const QSizeF plate(12 + std::ceil(metrics.horizontalAdvance(text)) + 12, 8 + std::ceil(metrics.height()) + 8);
    return shadowedPlate(
        context, plate, devicePixelRatio,
        [&](QPainter& painter, const QRectF& body) {
            painter.setFont(font);
            painter.setPen(context.color(context.palette().textPrimary));
            painter.drawText(body.adjusted(12, 8, -12, -8), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
        },
        scale, opacity);
}

}  // namespace

DragImage dragPreview(const DesignContext& context, const QString& label, qreal devicePixelRatio)
{
    return labelPlate(context, label, devicePixelRatio, dragPreviewScale, dragPreviewOpacity);
}

DragImage labelDragPreview(const DesignContext& context, const QString& label, qreal devicePixelRatio)
{
    return labelPlate(context, label, devicePixelRatio, 1, 1);
}

DragImage listDragPreview(const DesignContext& context, const QString& symbol, const QColor& symbolColor,
    const QString& label, const QFont& font, qreal devicePixelRatio)
{
    const QFontMetricsF metrics(font);
    const qreal iconSize = 16;
    const QString text = metrics.elidedText(label, Qt::ElideRight, 240);
    const QSizeF plate(12 + iconSize + 8 + metrics.horizontalAdvance(text) + 12, 8 + std::max(iconSize, metrics.height()) + 8);
    return shadowedPlate(context, plate, devicePixelRatio, [&](QPainter& painter, const QRectF& body) {
        const QRectF icon(body.left() + 12, body.top(), iconSize, body.height());
        Symbols::paint(painter, icon, symbol, symbolColor, int(iconSize));
        painter.setFont(font);
        painter.setPen(context.color(context.palette().textPrimary));
        // The text gets what the icon and paddings leave: on a plate 288 wide the icon ends at 28
        // and the text runs from 36 to 276, the 240 it was cut to.
        painter.drawText(QRectF(icon.right() + 8, body.top(), body.right() - 12 - icon.right() - 8, body.height()),
            Qt::AlignVCenter | Qt::AlignLeft, text);
    });
}

void paintDropHighlight(QPainter& painter, const QRectF& rect, const DesignContext& context, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = context.color(context.palette().accentPrimary);
    // Copied before the fill is made translucent, so the outline keeps the accent's own alpha.
    QColor line = fill;
    fill.setAlphaF(0.15f);
    paintBox(painter, rect, radius, fill, QPen(line, 1));
    painter.restore();
}

}  // namespace wendril::design
