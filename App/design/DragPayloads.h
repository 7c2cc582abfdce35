#pragma once

// What the views' drags carry. Tasks travel as plain text, one id a line
// (`TaskDrag::payload`), so they also drop into other programs; pillars and
// projects travel as a small JSON object under a type of their own and
// carry no text, so neither is ever read as a task id, and task text is
// never read as a pillar or a project.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;
class QPainter;

namespace wendril::design {

class DesignContext;

namespace DragPayloads {

inline const QString pillarType = QStringLiteral("application/vnd.wendril.pillar+json");
inline const QString projectType = QStringLiteral("application/vnd.wendril.project+json");
// Each object holds one key: the id under its kind's name.
inline const QString pillarKey = QStringLiteral("folderId");
inline const QString projectKey = QStringLiteral("projectId");

QMimeData* tasks(const QStringList& ids);
QMimeData* pillar(const QString& id);
QMimeData* project(const QString& id);

// The task ids of a drop's text (none when it has no text).
QStringList taskIds(const QMimeData* data);
// Read only from their own type; a malformed object or an empty id is none.
std::optional<QString> pillarId(const QMimeData* data);
std::optional<QString> projectId(const QMimeData* data);

}  // namespace DragPayloads

// The image under the pointer while something is dragged: a rounded
// bgTertiary plate with the elevated shadow; the picture leaves room around
// the plate for the shadow. Where windows do not blend (an X display without
// a compositing manager) the picture is the plate alone, square and opaque.
struct DragImage {
    QPixmap pixmap;
    // Where the pointer holds it: the plate's leading middle.
    QPoint hotSpot;
    // The plate inside the picture.
    QRectF plate;
};

// A task's drag: the label on one line in baseMedium textPrimary, 12 each
// side and 8 above and below, on a plate of radius 6, the whole picture
// scaled to 1.02 about its centre and drawn at 0.9 opacity.
DragImage dragPreview(const DesignContext& context, const QString& label, qreal devicePixelRatio = 1);
inline constexpr double dragPreviewScale = 1.02;
inline constexpr double dragPreviewOpacity = 0.9;

// A first-page line's or a suggestion row's drag: the label whole on one line in baseMedium
// textPrimary, 12 each side and 8 above and below, on the plate of radius 6,
// at its own size and fully opaque.
DragImage labelDragPreview(const DesignContext& context, const QString& label, qreal devicePixelRatio = 1);

// A pillar's or a project's drag: its symbol and name on the plate.
DragImage listDragPreview(const DesignContext& context, const QString& symbol, const QColor& symbolColor,
    const QString& label, const QFont& font, qreal devicePixelRatio = 1);

// The highlight of a drop target while a drag hovers it: the accent at low
// opacity with an accent outline.
void paintDropHighlight(QPainter& painter, const QRectF& rect, const DesignContext& context, qreal radius = 6);

}  // namespace wendril::design
