#pragma once

#include <functional>
#include <memory>

namespace wendril {

// One armed one-shot timer.
class PollTimer {
public:
    virtual ~PollTimer() = default;
    // Disarms it; it never fires after this.
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
    virtual double interval() const = 0;
};

// Arms the sync engine's one-shot poll timers; injected so tests can see the
// chosen interval and fire a timer without waiting for it.
class PollScheduler {
public:
    virtual ~PollScheduler() = default;
    // A timer that calls `fire` once on the main thread after `seconds`,
    // unless it is invalidated or released first.
    virtual std::shared_ptr<PollTimer> arm(double seconds, std::function<void()> fire) = 0;

    // Timers of the main thread's event loop.
    static PollScheduler& mainLoop();
};

}  // namespace wendril
