#include "design/DragPayloads.h"

#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "models/TaskDrag.h"

#include <QFontMetricsF>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace wendril::design {

namespace DragPayloads {

namespace {

QMimeData* object(const QString& type, const QString& id)
{
    auto* data = new QMimeData;
    data->setData(type, QJsonDocument(QJsonObject{{QStringLiteral("id"), id}}).toJson(QJsonDocument::Compact));
    return data;
}

std::optional<QString> idOf(const QMimeData* data, const QString& type)
{
    if (!data || !data->hasFormat(type))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(data->data(type));
    const QString id = document.object().value(QStringLiteral("id")).toString();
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
    return object(pillarType, id);
}

QMimeData* project(const QString& id)
{
    return object(projectType, id);
}

QStringList taskIds(const QMimeData* data)
{
    if (!data || !data->hasText())
        return {};
    return TaskDrag::ids(QStringList{data->text()});
}

std::optional<QString> pillarId(const QMimeData* data)
{
    return idOf(data, pillarType);
}

std::optional<QString> projectId(const QMimeData* data)
{
    return idOf(data, projectType);
}

}  // namespace DragPayloads

QPixmap dragPreview(const DesignContext& context, const QString& label, qreal devicePixelRatio)
{
    const QFont& font = DSFont::mdMedium();
    const QFontMetricsF metrics(font);
    const QString text = metrics.elidedText(label, Qt::ElideRight, 280);
    const QSizeF size(metrics.horizontalAdvance(text) + 24, 28);
    QPixmap pixmap((size * devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(QPointF(0.5, 0.5), size - QSizeF(1, 1)), 8, 8);
    painter.fillPath(pill, context.color(context.palette().bgElevated));
    painter.setPen(QPen(context.color(context.palette().borderDefault), 1));
    painter.drawPath(pill);
    painter.setFont(font);
    painter.setPen(context.color(context.palette().textPrimary));
    painter.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter, text);
    return pixmap;
}

void paintDropHighlight(QPainter& painter, const QRectF& rect, const DesignContext& context, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = context.color(context.palette().accentPrimary);
    QColor line = fill;
    fill.setAlphaF(0.15f);
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, fill);
    painter.setPen(QPen(line, 1));
    painter.drawPath(path);
    painter.restore();
}

}  // namespace wendril::design
