#include "services/DayBoundaryMonitor.h"

#include "days/DayNavigation.h"
#include "support/Printers.h"
#include "support/TestValues.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril {
namespace {

struct MonitorFixture {
    Calendar calendar{QTimeZone("Europe/Berlin")};
    // Monday 16 March 2026, 22:00 in Berlin.
    FixedClock clock{test::utc(2026, 3, 16, 21, 0, 0)};
    int changes = 0;
    WakeSource wake;
    DayBoundaryMonitor monitor{clock, [this] { return calendar; }, [this] { ++changes; }};

    void at(int day, int hour, int minute = 0)
    {
        clock.set(QDateTime(QDate(2026, 3, day), QTime(hour, minute), calendar.timeZone()));
    }
};

TEST(DayBoundaryMonitor, FiresOnceAtTheFiveOClockFlip)
{
    MonitorFixture f;
    f.monitor.start(&f.wake);
    f.at(17, 4, 59);
    f.monitor.checkDateChange();
    EXPECT_EQ(f.changes, 0) << "before 05:00 the active day is still Monday";
    f.at(17, 5, 0);
    f.monitor.checkDateChange();
    f.at(17, 5, 1);
    f.monitor.checkDateChange();
    EXPECT_EQ(f.changes, 1);
    EXPECT_EQ(f.monitor.lastKnownDate(), QDateTime(QDate(2026, 3, 17), QTime(0, 0), f.calendar.timeZone()));
}

TEST(DayBoundaryMonitor, AWakeOnALaterDayFiresOnceAndAnEarlyWakeNothing)
{
    MonitorFixture f;
    f.monitor.start(&f.wake);
    f.at(17, 3, 0);  // slept at 23:00, woke before the flip
    Q_EMIT f.wake.didWake();
    EXPECT_EQ(f.changes, 0);
    f.at(18, 8, 0);  // Wednesday morning
    Q_EMIT f.wake.didWake();
    Q_EMIT f.wake.didWake();
    EXPECT_EQ(f.changes, 1);
}

// The calendar is read at each check: after the system's zone moves east,
// the flip comes at 05:00 of the new zone.
TEST(DayBoundaryMonitor, TheFlipFollowsAZoneChangedWhileItRuns)
{
    MonitorFixture f;
    f.monitor.start(&f.wake);
    // Monday 22:00 in Berlin is Tuesday 06:00 in Tokyo.
    f.calendar = Calendar(QTimeZone("Asia/Tokyo"));
    f.monitor.checkDateChange();
    EXPECT_EQ(f.changes, 1);
    EXPECT_EQ(f.monitor.lastKnownDate(), QDateTime(QDate(2026, 3, 17), QTime(0, 0), QTimeZone("Asia/Tokyo")));
    f.monitor.checkDateChange();
    EXPECT_EQ(f.changes, 1);
}

TEST(DayBoundaryMonitor, AnAcknowledgedDayAndAnUnstartedMonitorStaySilent)
{
    MonitorFixture f;
    f.at(17, 9, 0);
    f.monitor.setLastKnownDate(DayNavigation::activeDay(f.clock.now(), f.calendar));
    f.monitor.start(&f.wake);
    Q_EMIT f.wake.didWake();
    EXPECT_EQ(f.changes, 0);

    MonitorFixture idle;
    idle.at(20, 9, 0);
    Q_EMIT idle.wake.didWake();  // never started: not connected
    EXPECT_EQ(idle.changes, 0);
}

}  // namespace
}  // namespace wendril
