#pragma once

#include <functional>
#include <map>
#include <memory>

namespace wendril {

// A cooperative stop signal shared between whoever may cancel an operation
// and the operation itself. Copies share one state. Cancelling runs the
// registered callbacks once (an in-flight network reply aborts itself that
// way); the operation also looks at `isCancelled()` after each await.
// Main-thread only, like the coroutines that use it.
class Cancellation {
public:
    Cancellation() : state_(std::make_shared<State>()) {}

    bool isCancelled() const { return state_->cancelled; }

    void cancel()
    {
        if (state_->cancelled)
            return;
        state_->cancelled = true;
        // Callbacks may unregister themselves (or others) while running.
        auto callbacks = std::move(state_->callbacks);
        state_->callbacks.clear();
        for (auto& [id, callback] : callbacks)
            callback();
    }

    // Runs `callback` on cancel, or at once when already cancelled. The
    // returned handle unregisters it when destroyed.
    class Registration {
    public:
        Registration() = default;
        Registration(std::weak_ptr<void> state, int id, void (*remove)(const std::shared_ptr<void>&, int))
            : state_(std::move(state)), id_(id), remove_(remove)
        {
        }
        Registration(Registration&& other) noexcept { *this = std::move(other); }
        Registration& operator=(Registration&& other) noexcept
        {
            reset();
            state_ = std::move(other.state_);
            id_ = other.id_;
            remove_ = other.remove_;
            other.remove_ = nullptr;
            return *this;
        }
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration() { reset(); }
        void reset()
        {
            if (remove_) {
                if (auto state = state_.lock())
                    remove_(state, id_);
            }
            remove_ = nullptr;
        }

    private:
        std::weak_ptr<void> state_;
        int id_ = 0;
        void (*remove_)(const std::shared_ptr<void>&, int) = nullptr;
    };

    [[nodiscard]] Registration onCancel(std::function<void()> callback) const
    {
        if (state_->cancelled) {
            callback();
            return {};
        }
        const int id = ++state_->nextId;
        state_->callbacks.emplace(id, std::move(callback));
        return Registration(std::static_pointer_cast<void>(state_), id, [](const std::shared_ptr<void>& s, int i) {
            std::static_pointer_cast<State>(s)->callbacks.erase(i);
        });
    }

private:
    struct State {
        bool cancelled = false;
        int nextId = 0;
        std::map<int, std::function<void()>> callbacks;
    };
    std::shared_ptr<State> state_;
};

}  // namespace wendril
