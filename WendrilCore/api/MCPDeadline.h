#pragma once

#include "api/AsyncSleep.h"
#include "api/Cancellation.h"

#include <QTimer>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace wendril {

// Puts a time limit on an asynchronous operation: the operation and a timer
// run side by side as two detached tasks on the event loop, and the caller
// gets whichever finishes first. When the timer wins, the caller gets
// `MCPDeadline::Exceeded`, then the hook runs once, then the operation's
// cancellation fires (cooperative: the operation notices when it next looks,
// and whatever it produces later is dropped).
namespace MCPDeadline {

struct Exceeded : std::exception {
    const char* what() const noexcept override { return "The deadline passed before the operation finished."; }
    friend bool operator==(const Exceeded&, const Exceeded&) { return true; }
};

namespace detail {

// The first outcome of the race, and the caller parked on it. Only one
// outcome is ever recorded; the waiter is resumed through the event loop.
template <class T>
class FirstResult {
public:
    // Exactly one of the two is set.
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
    };

    bool resolve(Outcome outcome)
    {
        if (result_)
            return false;
        result_.emplace(std::move(outcome));
        if (waiter_) {
            const std::coroutine_handle<> waiter = std::exchange(waiter_, {});
            QTimer::singleShot(0, [waiter] { waiter.resume(); });
        }
        return true;
    }

    struct Wait {
        FirstResult* first;
        bool await_ready() const noexcept { return first->result_.has_value(); }
        void await_suspend(std::coroutine_handle<> awaiting) { first->waiter_ = awaiting; }
        Outcome await_resume() { return std::move(*first->result_); }
    };
    Wait wait() { return Wait{this}; }

private:
    std::optional<Outcome> result_;
    std::coroutine_handle<> waiter_;
};

template <class T>
QCoro::Task<> runOperation(std::shared_ptr<FirstResult<T>> first, std::function<QCoro::Task<T>(Cancellation)> operation,
    Cancellation cancellation)
{
    try {
        QCoro::Task<T> task = operation(cancellation);
        T value = co_await task;
        first->resolve(typename FirstResult<T>::Outcome{std::move(value), nullptr});
    } catch (...) {
        first->resolve(typename FirstResult<T>::Outcome{std::nullopt, std::current_exception()});
    }
}

template <class T>
QCoro::Task<> runTimer(std::shared_ptr<FirstResult<T>> first, double seconds, std::function<QCoro::Task<>()> onTimeout,
    Cancellation timerCancellation, Cancellation operationCancellation)
{
    try {
        CancellableSleep sleep(seconds, timerCancellation);
        co_await sleep;
        if (timerCancellation.isCancelled())
            co_return;
        if (!first->resolve(typename FirstResult<T>::Outcome{std::nullopt, std::make_exception_ptr(Exceeded{})}))
            co_return;
        if (onTimeout) {
            QCoro::Task<> hook = onTimeout();
            co_await hook;
        }
    } catch (...) {
        // The hook cannot fail; an exception from it is dropped.
    }
    operationCancellation.cancel();
}

}  // namespace detail

// The operation receives the cancellation the race fires when the deadline
// passed. Throws the operation's own error unchanged, or Exceeded.
template <class T>
QCoro::Task<T> run(double seconds, std::function<QCoro::Task<>()> onTimeout,
    std::function<QCoro::Task<T>(Cancellation)> operation)
{
    auto first = std::make_shared<detail::FirstResult<T>>();
    Cancellation operationCancellation;
    Cancellation timerCancellation;
    // Started first, and left to run on their own (never awaited).
    {
        QCoro::Task<> operationTask = detail::runOperation<T>(first, std::move(operation), operationCancellation);
        QCoro::Task<> timerTask
            = detail::runTimer<T>(first, seconds, std::move(onTimeout), timerCancellation, operationCancellation);
    }
    auto wait = first->wait();
    typename detail::FirstResult<T>::Outcome outcome = co_await wait;
    timerCancellation.cancel();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

// A hook that does nothing, for callers with nothing to tear down.
inline std::function<QCoro::Task<>()> noHook()
{
    return [] () -> QCoro::Task<> { co_return; };
}

}  // namespace MCPDeadline

}  // namespace wendril
