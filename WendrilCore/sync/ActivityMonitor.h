#pragma once

#include "platform/Clock.h"

#include <QDateTime>

#include <functional>

namespace wendril {

// Whether the user is away: the application is in the background and no
// input came for more than ten minutes. One monitor is shared by the
// application's input handling (which records activity) and the sync engine
// (which polls less often while the user is idle). Main thread only.
class ActivityMonitor {
public:
    using IsFrontmost = std::function<bool()>;

    static constexpr qint64 idleThreshold = 600;

    // `clock` (which must outlive the monitor): the time source;
    // `isAppFrontmost`: whether the application is the active one. The last
    // activity starts at the monitor's creation.
    ActivityMonitor(const Clock& clock, IsFrontmost isAppFrontmost);

    // A mouse press, key press or scroll.
    void recordActivity();

    const QDateTime& lastActivity() const { return lastActivity_; }
    bool isIdle() const;

private:
    const Clock& clock_;
    IsFrontmost isAppFrontmost_;
    QDateTime lastActivity_;
};

}  // namespace wendril
