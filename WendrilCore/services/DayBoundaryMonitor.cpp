/*
 * Detects a new active day by polling: a one-minute timer and a wake signal lead to the same
 * check, which compares the day computed now with the stored one. The default wake source is
 * itself a 10-second timer that compares two clocks. Nothing is checked on its own until start()
 * makes these connections.
 */
#include "services/DayBoundaryMonitor.h"

#include "days/DayNavigation.h"

namespace wendril {

namespace {

class ClockGapWakeSource final : public WakeSource {
public:
    ClockGapWakeSource(const Clock& wallClock, QObject* parent) : WakeSource(parent), wallClock_(wallClock)
    {
        monotonic_.start();
        wall_ = wallClock_.now().toMSecsSinceEpoch();
        connect(&tick_, &QTimer::timeout, this, [this] {
            const qint64 wall = wallClock_.now().toMSecsSinceEpoch();
            // Both readings span the same interval, so a tick that is merely late cancels out: 40
            // s on each clock gives 0, while 610 s of wall time against 10 s of monotonic time
            // gives 600 s slept.
            const qint64 slept = (wall - wall_) - monotonic_.restart();
            wall_ = wall;
            if (slept >= 30'000)
                Q_EMIT didWake();
        });
        tick_.start(std::chrono::seconds(10));
    }

private:
    const Clock& wallClock_;
    QTimer tick_;
    QElapsedTimer monotonic_;
    qint64 wall_ = 0;
};

}  // namespace

WakeSource* WakeSource::system(const Clock& wallClock, QObject* parent)
{
    return new ClockGapWakeSource(wallClock, parent);
}

DayBoundaryMonitor::DayBoundaryMonitor(
    const Clock& clock, std::function<Calendar()> calendar, std::function<void()> onDayChanged, QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , calendar_(std::move(calendar))
    , onDayChanged_(std::move(onDayChanged))
    , lastKnownDate_(DayNavigation::activeDay(clock.now(), calendar_()))
{
}

void DayBoundaryMonitor::start(WakeSource* wake)
{
    timer_.setInterval(checkInterval);
    connect(&timer_, &QTimer::timeout, this, &DayBoundaryMonitor::checkDateChange);
    timer_.start();
    wake_ = wake ? wake : WakeSource::system(clock_, this);
    connect(wake_, &WakeSource::didWake, this, &DayBoundaryMonitor::checkDateChange);
}

void DayBoundaryMonitor::checkDateChange()
{
    const Calendar calendar = calendar_();
    const QDateTime active = DayNavigation::activeDay(clock_.now(), calendar);
    if (active == calendar.startOfDay(lastKnownDate_))
        return;
    // Stored before the callback runs, so the callback already sees the new day and a day it sets
    // itself is not overwritten.
    lastKnownDate_ = active;
    if (onDayChanged_)
        onDayChanged_();
}

}  // namespace wendril
