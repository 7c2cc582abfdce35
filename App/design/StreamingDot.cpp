/*
 * Draws a round status dot whose size, colour and opacity are worked out from the stored flags at
 * each repaint. setState stores the flags and starts or stops one looping animation, whose ticks
 * only request repaints; dotOpacity turns its current value into the pulse. Showing and hiding the
 * widget also start and stop it, so it runs only while the dot is visible, streaming and motion is
 * not reduced.
 */
#include "design/StreamingDot.h"

#include "design/DesignContext.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

namespace wendril::design {

namespace {

constexpr int cell = 18;
constexpr double dim = 0.3;
// One way of the pulse; it runs 0.3 → 1.0 → 0.3 without end.
constexpr int pulseMilliseconds = 800;

}  // namespace

StreamingDot::StreamingDot(DesignContext& context, bool standalone, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , standalone_(standalone)
    , pulse_(new QVariantAnimation(this))
{
    // Linear time over a whole round trip; the ease-in-out is applied to
    // each way while drawing.
    pulse_->setStartValue(0.0);
    pulse_->setEndValue(1.0);
    pulse_->setDuration(2 * pulseMilliseconds);
    pulse_->setLoopCount(-1);
    connect(pulse_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    if (standalone_)
        setFixedSize(6, 6);
    else
        setFixedSize(cell, cell);
    updateAccessibleName();
}

void StreamingDot::setState(bool streaming, bool unread, bool activeSession)
{
    const bool streamingChanged = streaming != streaming_;
    streaming_ = streaming;
    unread_ = unread;
    activeSession_ = activeSession;
    // A change of unread alone leaves a running pulse undisturbed.
    if (streamingChanged)
        setPulsing(streaming_);
    updateAccessibleName();
    update();
}

void StreamingDot::setPulsing(bool pulsing)
{
    // Kept even when the animation may not start: under reduced motion dotOpacity then gives a
    // steady 1.0, and a hidden dot waits for showEvent to start it.
    pulsing_ = pulsing;
    if (pulsing_ && streaming_ && isVisible() && !context_.reducesMotion())
        pulse_->start();
    else
        pulse_->stop();
    update();
}

double StreamingDot::dotSize() const
{
    return streaming_ || unread_ ? 6 : 4;
}

QColor StreamingDot::dotColor() const
{
    const ThemePalette& palette = context_.palette();
    return streaming_ || unread_ ? context_.color(palette.accentPrimary) : context_.color(palette.textTertiary);
}

bool StreamingDot::isAnimating() const
{
    return pulse_->state() == QAbstractAnimation::Running;
}

double StreamingDot::dotOpacity() const
{
    if (!streaming_)
        return unread_ ? 1.0 : dim;
    if (!isAnimating())
        return pulsing_ ? 1.0 : dim;
    const double t = pulse_->currentValue().toDouble();
    // Folds the round trip into there and back: t = 0.25 and t = 0.75 both give way = 0.5, eased
    // to 0.5, so opacity 0.3 + 0.7 × 0.5 = 0.65.
    const double way = t < 0.5 ? t * 2 : 2 - t * 2;
    return dim + (1.0 - dim) * QEasingCurve(QEasingCurve::InOutSine).valueForProgress(way);
}

QSize StreamingDot::sizeHint() const
{
    return standalone_ ? QSize(6, 6) : QSize(cell, cell);
}

void StreamingDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(dotOpacity());
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor());
    const double size = dotSize();
    // The floating-point centre of an 18-wide cell is 9.0; QRect's integer centre would be 8 and
    // shift the dot.
    const QPointF centre = QRectF(rect()).center();
    painter.drawEllipse(centre, size / 2, size / 2);
}

void StreamingDot::showEvent(QShowEvent*)
{
    // Each time it is put on screen the pulse starts afresh.
    pulsing_ = false;
    if (streaming_)
        setPulsing(true);
}

void StreamingDot::hideEvent(QHideEvent*)
{
    // streaming_ stays set, so showEvent can resume the pulse.
    pulse_->stop();
    pulsing_ = false;
}

void StreamingDot::updateAccessibleName()
{
    if (standalone_)
        return;
    setAccessibleName(streaming_ ? streamingLabel : unread_ ? unreadLabel : idleLabel);
}

}  // namespace wendril::design
