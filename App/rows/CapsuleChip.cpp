/*
 * Draws a button as centred text on a rounded fill and sizes it from the text's metrics plus
 * padding. The size policy is fixed, so a layout keeps to sizeHint, and both colour functions are
 * called anew in each paint.
 */
#include "rows/CapsuleChip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace wendril::rows {

CapsuleChip::CapsuleChip(const QString& text, const QFont& font, design::ColorFn foreground, design::ColorFn fill,
    QSize padding, QWidget* parent)
    : QAbstractButton(parent), foreground_(std::move(foreground)), fill_(std::move(fill)), padding_(padding)
{
    setText(text);
    setFont(font);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CapsuleChip::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up so that fractional text widths are not cut: 30.2 with a padding of 8 gives 31 +
    // 16 = 47.
    return {int(std::ceil(metrics.horizontalAdvance(text()))) + 2 * padding_.width(),
        int(std::ceil(metrics.height())) + 2 * padding_.height()};
}

void CapsuleChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const QRectF box(rect());
    // A radius of half the height makes the ends semicircles.
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, fill_());
    painter.setPen(foreground_());
    painter.drawText(box, Qt::AlignCenter, text());
}

}  // namespace wendril::rows
