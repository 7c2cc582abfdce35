/*
 * Paints a row of small circles from the dot states it was given and builds the sentence that
 * describes them. The constructor stores the progress, uses the sentence as tooltip and accessible
 * name, and fixes the size. Nothing here changes the progress afterwards, so a new appearance
 * needs only a repaint, which reads the colour afresh.
 */
#include "daypage/PillarProgressDots.h"

#include "design/DesignContext.h"

#include <QPainter>

#include <cmath>

namespace wendril::daypage {

QString PillarProgressDots::summary(const PillarProgress& progress, const QString& pillarName, double percentage)
{
    // Halves round away from zero.
    const long long rounded = std::llround(percentage);
    // The counts are added, so planned must not already include done: 3 planned and 2 done of 7
    // read "5 of 7 this week (2 done)". The percentage comes from the caller, not from these
    // counts.
    return pillarName + QStringLiteral(" \u00B7 ") + QString::number(rounded) + QStringLiteral("% \u00B7 ")
        + QString::number(progress.planned + progress.done) + QStringLiteral(" of ") + QString::number(progress.target)
        + QStringLiteral(" this week (") + QString::number(progress.done) + QStringLiteral(" done)");
}

PillarProgressDots::PillarProgressDots(design::DesignContext& context, PillarProgress progress,
    const QString& pillarName, double percentage, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , progress_(std::move(progress))
{
    // Uses the member, because the parameter has been moved from.
    const QString text = summary(progress_, pillarName, percentage);
    setToolTip(text);
    setAccessibleName(text);
    setFixedSize(sizeHint());
    connect(&context_, &design::DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QRectF PillarProgressDots::dotRect(int index) const
{
    const double y = (height() - dotSize) / 2.0;
    return QRectF(leading + index * (dotSize + spacing), y, dotSize, dotSize);
}

QSize PillarProgressDots::sizeHint() const
{
    const int count = int(progress_.dots.size());
    // Seven dots give 4 + 35 + 24 = 63 by 11 pixels. The max keeps an empty row at 4 instead of
    // subtracting a gap.
    return {leading + count * dotSize + std::max(0, count - 1) * spacing, dotSize + 6};
}

void PillarProgressDots::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = context_.color(context_.palette().textTertiary);
    for (int i = 0; i < int(progress_.dots.size()); ++i) {
        const QRectF dot = dotRect(i);
        QColor color = ink;
        switch (progress_.dots[size_t(i)]) {
        case PillarDotState::Done:
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(dot);
            break;
        case PillarDotState::Planned:
            // Scales the ink's own alpha, so a translucent ink stays proportionally fainter.
            color.setAlphaF(color.alphaF() * 0.4f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(dot);
            break;
        case PillarDotState::Empty:
            // The ring sits inside the dot's edge.
            color.setAlphaF(color.alphaF() * 0.5f);
            painter.setPen(QPen(color, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
            break;
        }
    }
}

}  // namespace wendril::daypage
