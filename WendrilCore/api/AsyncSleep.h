#pragma once

#include "api/Cancellation.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cmath>
#include <coroutine>
#include <memory>

namespace wendril {

// Suspends for `seconds` on the event loop, or until the cancellation fires,
// whichever comes first; the awaiting side tells them apart with
// `isCancelled()`. Negative and not-a-number durations sleep for 0. The
// resumption is always posted through the event loop, never nested inside
// the code that cancelled.
class CancellableSleep {
public:
    CancellableSleep(double seconds, Cancellation cancellation)
        : seconds_(seconds), cancellation_(std::move(cancellation))
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        auto state = std::make_shared<State>();
        state->awaiting = awaiting;
        state->timer = new QTimer();
        state->timer->setSingleShot(true);
        state->timer->setTimerType(Qt::PreciseTimer);
        const double clamped = (std::isnan(seconds_) || seconds_ < 0) ? 0.0 : seconds_;
        state->timer->setInterval(std::chrono::milliseconds(qint64(std::llround(clamped * 1000.0))));
        QObject::connect(state->timer, &QTimer::timeout, [state] { finish(state); });
        state->registration = cancellation_.onCancel([state] {
            QTimer::singleShot(0, [state] { finish(state); });
        });
        if (!state->done)
            state->timer->start();
    }

    void await_resume() const noexcept {}

private:
    struct State {
        std::coroutine_handle<> awaiting;
        QTimer* timer = nullptr;
        Cancellation::Registration registration;
        bool done = false;
    };

    static void finish(const std::shared_ptr<State>& state)
    {
        if (state->done)
            return;
        state->done = true;
        state->timer->stop();
        state->timer->deleteLater();
        state->registration = {};
        state->awaiting.resume();
    }

    double seconds_;
    Cancellation cancellation_;
};

// The sleeper the one-shot clients wait with between rate-limited attempts;
// tests inject one that records the waits instead.
using Sleeper = std::function<QCoro::Task<>(double seconds, Cancellation cancellation)>;

inline QCoro::Task<> sleepFor(double seconds, Cancellation cancellation)
{
    CancellableSleep sleep(seconds, std::move(cancellation));
    co_await sleep;
}

}  // namespace wendril
