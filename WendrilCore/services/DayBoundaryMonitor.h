#pragma once

// Notices that the planner's active day changed while the application runs:
// at the 05:00 flip (checked every minute) and after the computer wakes on a
// later day. Calls its callback once per change; main thread only.

#include "platform/Calendar.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

namespace wendril {

// Tells when the computer woke from sleep. This platform has no wake
// notification for applications, so the default source compares the wall
// clock, which runs on while the computer sleeps, with the monotonic clock,
// which stops: a gap between two of its ticks is a sleep.
class WakeSource : public QObject {
    Q_OBJECT

public:
    explicit WakeSource(QObject* parent = nullptr) : QObject(parent) {}
    // The system's: a tick every 10 seconds, a gap of 30 seconds or more
    // between `wallClock` and the monotonic clock counts. `wallClock` must
    // outlive the source.
    static WakeSource* system(const Clock& wallClock, QObject* parent);

Q_SIGNALS:
    void didWake();
};

class DayBoundaryMonitor : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds checkInterval{60};

    // Remembers today's active day; checks nothing until `start()`. The
    // calendar is asked at every check, so a change of the system's zone
    // moves the 05:00 flip with it.
    DayBoundaryMonitor(const Clock& clock, std::function<Calendar()> calendar, std::function<void()> onDayChanged,
        QObject* parent = nullptr);

    // Checks every minute and on every wake of `wake` (the system's when none).
    void start(WakeSource* wake = nullptr);

    // The start of the active day last seen; its owner moves it when the user
    // has acknowledged a new day, so the next check compares with that.
    QDateTime lastKnownDate() const { return lastKnownDate_; }
    void setLastKnownDate(const QDateTime& day) { lastKnownDate_ = day; }

    // One check, as the timer and a wake run it.
    void checkDateChange();

private:
    const Clock& clock_;
    std::function<Calendar()> calendar_;
    std::function<void()> onDayChanged_;
    QDateTime lastKnownDate_;
    QTimer timer_;
    QPointer<WakeSource> wake_;
};

}  // namespace wendril
