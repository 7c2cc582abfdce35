#pragma once

#include <QTimer>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace wendril {

// One value handed from signal handlers to a suspended coroutine: the first
// value counts, later ones are dropped, and the coroutine resumes from the
// event loop rather than inside the handler. Handlers keep `state()`.
template <class T>
class OneDelivery {
public:
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiting;
    };

    static void deliverTo(const std::shared_ptr<State>& state, T value)
    {
        if (state->value)
            return;
        state->value.emplace(std::move(value));
        if (std::coroutine_handle<> waiting = std::exchange(state->waiting, {}))
            QTimer::singleShot(0, [waiting] { waiting.resume(); });
    }

    const std::shared_ptr<State>& state() const { return state_; }

    bool await_ready() const noexcept { return state_->value.has_value(); }
    void await_suspend(std::coroutine_handle<> waiting) { state_->waiting = waiting; }
    T await_resume() { return std::move(*state_->value); }

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace wendril
