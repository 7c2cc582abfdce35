/*
 * Implements the poll timers on Qt's event loop: the shared scheduler hands out one single-shot
 * `QTimer` wrapper per `arm`, and releasing that wrapper stops its timer.
 */
#include "sync/PollScheduler.h"

#include <QTimer>

#include <chrono>

namespace wendril {

namespace {

class LoopTimer final : public PollTimer {
public:
    LoopTimer(double seconds, std::function<void()> fire) : interval_(seconds)
    {
        timer_.setSingleShot(true);
        // The timer counts as spent before `fire` runs, so a callback that asks `isValid` already
        // gets false.
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this, fire = std::move(fire)] {
            valid_ = false;
            fire();
        });
        // Fractions below a millisecond are cut off: 2.5 seconds become 2500.
        timer_.start(std::chrono::milliseconds(qint64(seconds * 1000)));
    }

    void invalidate() override
    {
        timer_.stop();
        valid_ = false;
    }
    bool isValid() const override { return valid_; }
    double interval() const override { return interval_; }

private:
    QTimer timer_;
    double interval_;
    bool valid_ = true;
};

class LoopScheduler final : public PollScheduler {
public:
    std::shared_ptr<PollTimer> arm(double seconds, std::function<void()> fire) override
    {
        return std::make_shared<LoopTimer>(seconds, std::move(fire));
    }
};

}  // namespace

PollScheduler& PollScheduler::mainLoop()
{
    static LoopScheduler scheduler;
    return scheduler;
}

}  // namespace wendril
