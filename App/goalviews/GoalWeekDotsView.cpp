/*
 * Draws a strip of small day dots and sizes itself to fit it exactly. The dots and blank days are
 * handed over at construction and have no setter, so a different week needs a new view, while a
 * change of appearance only repaints this one. sizeHint and dotCentre both count in steps of one
 * dot and one gap, and painting places its circles by dotCentre, so the three must change
 * together.
 */
#include "goalviews/GoalWeekDotsView.h"

#include "design/AccessibilityActions.h"
#include "design/DesignContext.h"

#include <QPainter>

namespace wendril::goals {

using design::DesignContext;

GoalWeekDotsView::GoalWeekDotsView(DesignContext& context, std::vector<GoalDot> dots, const QString& goalTitle,
    const std::optional<QString>& summary, const std::optional<QString>& label, const QSet<QString>& blankDays,
    QWidget* parent)
    : QWidget(parent), context_(context), dots_(std::move(dots)), blankDays_(blankDays)
{
    summary_ = summary ? *summary : GoalProgress::dotsSummary(dots_, Calendar::current(), QLocale());
    setToolTip(summary_);
    setAccessibleName(label ? *label : QStringLiteral("Last 7 days for ") + goalTitle);
    design::setAccessibleValue(this, summary_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QSize GoalWeekDotsView::sizeHint() const
{
    const int count = int(dots_.size());
    // Gaps stand only between dots: seven dots take 7 * 5 + 6 * 4 = 59. Without the zero case an
    // empty strip would get a width of -4.
    const int width = count == 0 ? 0 : count * dotSize + (count - 1) * spacing;
    return {width, dotSize + 2 * verticalPadding};
}

QPointF GoalWeekDotsView::dotCentre(int index) const
{
    return {index * (dotSize + spacing) + dotSize / 2.0, height() / 2.0};
}

void GoalWeekDotsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = context_.color(context_.palette().textTertiary);
    for (int i = 0; i < int(dots_.size()); ++i) {
        const GoalDot& dot = dots_[size_t(i)];
        // The index still moves on, so the days after a blank one keep their places.
        if (blankDays_.contains(dot.day))
            continue;
        const QPointF centre = dotCentre(i);
        const QRectF circle(centre.x() - dotSize / 2.0, centre.y() - dotSize / 2.0, dotSize, dotSize);
        if (dot.isFilled()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawEllipse(circle);
        } else {
            QColor ring = ink;
            ring.setAlphaF(ring.alphaF() * 0.6);
            painter.setPen(QPen(ring, 1));
            painter.setBrush(Qt::NoBrush);
            // A pen 1 wide straddles its path, so half a unit inwards keeps the ring's outer edge
            // on the same circle a filled dot covers.
            painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
}

}  // namespace wendril::goals
