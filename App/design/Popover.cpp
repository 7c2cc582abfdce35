#include "design/Popover.h"

#include "design/DesignContext.h"
#include "design/DesignTokens.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace wendril::design {

Popover::Popover(DesignContext& context, QWidget* content, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), context_(context), content_(content)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(content ? content->accessibleName() : QString());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    if (content)
        layout->addWidget(content);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void Popover::open(QWidget* anchor, Edge edge)
{
    anchor_ = anchor;
    edge_ = edge;
    QMargins margins(1, 1, 1, 1);
    if (edge == Edge::Bottom)
        margins.setTop(arrowHeight + 1);
    else
        margins.setBottom(arrowHeight + 1);
    layout()->setContentsMargins(margins);
    adjustSize();
    const QSize size = sizeHint().expandedTo(minimumSizeHint());
    resize(size);

    const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    QPoint topLeft(anchorRect.center().x() - size.width() / 2,
        edge == Edge::Bottom ? anchorRect.bottom() + 1 : anchorRect.top() - size.height());
    if (const QScreen* screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        topLeft.setX(std::clamp(topLeft.x(), room.left(), std::max(room.left(), room.right() - size.width())));
    }
    move(topLeft);
    arrowX_ = std::clamp(anchorRect.center().x() - topLeft.x(), radius + arrowWidth / 2,
        std::max(radius + arrowWidth / 2, size.width() - radius - arrowWidth / 2));
    show();
    raise();
    activateWindow();
    setFocus(Qt::PopupFocusReason);

    outside_ = EventMonitor::mouseDown([this](QMouseEvent* event, QWidget* window) {
        if (window == this)
            return false;
        const QPoint global = event->globalPosition().toPoint();
        if (anchor_ && QRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size()).contains(global)) {
            // The anchor's own press closes it; its click must not open it again.
            QTimer::singleShot(0, this, &QWidget::hide);
            return true;
        }
        // Later: the monitor cannot go away while it is being called.
        QTimer::singleShot(0, this, &QWidget::hide);
        return false;
    });
}

void Popover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QRectF body = whole;
    if (edge_ == Edge::Bottom)
        body.setTop(body.top() + arrowHeight);
    else
        body.setBottom(body.bottom() - arrowHeight);
    QPainterPath path;
    path.addRoundedRect(body, radius, radius);
    QPainterPath arrow;
    const double half = arrowWidth / 2.0;
    if (edge_ == Edge::Bottom) {
        arrow.moveTo(arrowX_ - half, body.top() + 1);
        arrow.lineTo(arrowX_, whole.top());
        arrow.lineTo(arrowX_ + half, body.top() + 1);
    } else {
        arrow.moveTo(arrowX_ - half, body.bottom() - 1);
        arrow.lineTo(arrowX_, whole.bottom());
        arrow.lineTo(arrowX_ + half, body.bottom() - 1);
    }
    arrow.closeSubpath();
    path = path.united(arrow);
    painter.fillPath(path, context_.color(context_.palette().bgElevated));
    painter.setPen(QPen(context_.color(context_.palette().borderDefault), 1));
    painter.drawPath(path);
}

void Popover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Popover::hideEvent(QHideEvent*)
{
    if (!outside_)
        return;
    outside_.reset();
    // The keys go back to the window it was opened from.
    if (anchor_ && anchor_->window())
        anchor_->window()->activateWindow();
    Q_EMIT closed();
}

}  // namespace wendril::design
