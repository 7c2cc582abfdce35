#pragma once

#include <QCoreApplication>
#include <QVariantAnimation>
#include <QThread>
#include <QTimer>

#include <functional>
#include <optional>

namespace wendril::test {

// When something a delay brings about happens, measured against two timers of
// the test's own event loop rather than the wall clock. The timers start with
// the call (right after the key, click or change that starts the delay) and
// each reads `happened` as it fires. A loaded machine runs every timer of the
// loop late alike and fires them in the order they fall due, so the readings
// hold however slow the machine is: a delay cut short shows at the early
// timer, one made twice as long is still missing at the late one.
struct DelayWindow {
    bool byEarly = false;  // it had happened when the early timer fired
    bool byLate = false;   // it had happened when the late timer fired

    bool inWindow() const { return !byEarly && byLate; }
};

inline DelayWindow happensBetween(int earlyMilliseconds, int lateMilliseconds, const std::function<bool()>& happened)
{
    DelayWindow window;
    std::optional<bool> early;
    std::optional<bool> late;
    QTimer earlyTimer;
    QTimer lateTimer;
    for (QTimer* timer : {&earlyTimer, &lateTimer}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    QObject::connect(&earlyTimer, &QTimer::timeout, [&] { early = happened(); });
    QObject::connect(&lateTimer, &QTimer::timeout, [&] { late = happened(); });
    earlyTimer.start(earlyMilliseconds);
    lateTimer.start(lateMilliseconds);
    while (!late) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    window.byEarly = early.value_or(true);
    window.byLate = *late;
    return window;
}

// The usual window for a named delay: from four fifths of it to three
// quarters as long again. Twice the delay falls outside; a timer's own slack
// (a coarse timer may fire a twentieth early or late) falls inside, and what
// the timer starts (a save, the store's reload) has the rest to finish.
inline DelayWindow happensAfterAbout(int delayMilliseconds, const std::function<bool()>& happened)
{
    return happensBetween(delayMilliseconds * 4 / 5, delayMilliseconds * 7 / 4, happened);
}

// What `read` gives once `milliseconds` of animation time have passed, by an
// animation of the test's own started with the call. The suite drives every
// animation by frames, so a running animation of the view has moved on by
// the same time, however slow the machine.
template <class Read>
auto afterAnimationTime(int milliseconds, Read&& read)
{
    QVariantAnimation clock;
    clock.setStartValue(0);
    clock.setEndValue(1);
    clock.setDuration(milliseconds);
    std::optional<decltype(read())> value;
    QObject::connect(&clock, &QAbstractAnimation::finished, [&] { value = read(); });
    clock.start();
    while (!value) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return *value;
}

}  // namespace wendril::test
