/*
 * Replaces Qt's default animation driver with one that a repeating timer steps by a fixed amount.
 */
#include "support/FrameAnimationDriver.h"

#include <QTimerEvent>

namespace wendril::test {

FrameAnimationDriver::FrameAnimationDriver(QObject* parent)
    : QAnimationDriver(parent)
{
    install();
}

void FrameAnimationDriver::start()
{
    // Qt's animation timer counts from the driver's start.
    elapsed_ = 0;
    QAnimationDriver::start();
    frames_.start(frameMilliseconds, Qt::PreciseTimer, this);
}

void FrameAnimationDriver::stop()
{
    frames_.stop();
    QAnimationDriver::stop();
}

void FrameAnimationDriver::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != frames_.timerId())
        return QAnimationDriver::timerEvent(event);
    // The time must grow before advance(), because the animations read it through elapsed(); three
    // ticks make it 48.
    elapsed_ += frameMilliseconds;
    advance();
}

}  // namespace wendril::test
