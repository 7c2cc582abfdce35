/*
 * Checks which stored calendar events each request selects around 10 March 2026, with days cut in
 * New York time. Before each test the fixture writes the same ten events to a new in-memory
 * database, and some tests add longer events of their own. The requests are run sorted by id, so
 * the expected lists stand in alphabetical order.
 */
#include "database/CalendarEventRequests.h"

#include "coding/Records.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

// The days used, 9 to 20 March, all come after New York's change to summer time on 8 March 2026,
// so each of them has 24 hours.
const Calendar newYork(QTimeZone("America/New_York"));

QDateTime at(int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), newYork.timeZone());
}

// No end is set, so such an event counts on the day of its start alone; tests that need a longer
// one set endAt themselves.
CalendarEvent timed(const QString& id, const QDateTime& start)
{
    CalendarEvent event;
    event.id = id;
    event.startAt = start;
    return event;
}

// Holds a plain date and no start time, so a request has to match it by day and not by moment.
CalendarEvent allDay(const QString& id, const QString& startDate)
{
    CalendarEvent event;
    event.id = id;
    event.allDay = true;
    event.startDate = startDate;
    return event;
}

class CalendarEventRequestsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both cancelled and transparent, so a request that began to filter on either would lose
        // this id from the lists below.
        CalendarEvent cancelled = timed("cancelled-noon", at(10, 12));
        cancelled.status = QStringLiteral("cancelled");
        cancelled.transparency = QStringLiteral("transparent");
        // In the ids, d is 10 March. The two events at 14:59 and 15:00 on the 12th stand on either
        // side of the end that the span tests use.
        const std::vector<CalendarEvent> events = {
            timed("d-minus-1-late", at(9, 23, 59)),
            timed("d-midnight", at(10, 0)),
            cancelled,
            timed("d-plus-2-early", at(12, 14, 59)),
            timed("d-plus-2-end", at(12, 15)),
            timed("d-plus-3", at(13, 9)),
            allDay("all-day-d-minus-1", QStringLiteral("2026-03-09")),
            allDay("all-day-d", QStringLiteral("2026-03-10")),
            allDay("all-day-d-plus-1", QStringLiteral("2026-03-11")),
            allDay("all-day-d-plus-2", QStringLiteral("2026-03-12")),
        };
        queue->write([&](Database& db) {
            for (const CalendarEvent& event : events)
                Records::save(db, event);
        });
    }

    QStringList ids(const CalendarEventRequest& request)
    {
        QStringList found;
        queue->read([&](Database& db) {
            for (const CalendarEvent& event : request.orderedBy(QStringLiteral("id")).fetchAll(db))
                found << event.id;
        });
        return found;
    }

    // GoogleTest builds a new fixture object for each test, so events one test adds are not seen
    // by the next.
    std::unique_ptr<DatabaseQueue> queue = test::migratedMemoryDatabase();
};

// The end is exclusive: on the 12th, 14:59 is in and 15:00 is out. All-day events stop before the
// end's day, so that of the 12th is left out although the span runs 15 hours into it.
TEST_F(CalendarEventRequestsTest, BetweenCutsTimedEventsAtTheEndAndAllDayEventsAtItsDay)
{
    // The span starts at the midnight of its first day, not at 10:00.
    EXPECT_EQ(ids(CalendarEventRequests::between(at(10, 10), at(12, 15), newYork)),
        (QStringList{"all-day-d", "all-day-d-plus-1", "cancelled-noon", "d-midnight", "d-plus-2-early"}));
}

TEST_F(CalendarEventRequestsTest, OnIsOneDayWhateverTheEventsStatus)
{
    // The moment only picks its day: 18:00 still finds the events at midnight and noon.
    EXPECT_EQ(ids(CalendarEventRequests::on(at(10, 18), newYork)),
        (QStringList{"all-day-d", "cancelled-noon", "d-midnight"}));
    EXPECT_EQ(ids(CalendarEventRequests::on(at(9, 6), newYork)), (QStringList{"all-day-d-minus-1", "d-minus-1-late"}));
    queue->read([&](Database& db) {
        EXPECT_EQ(CalendarEventRequests::on(at(12), newYork).fetchCount(db), 3);
        EXPECT_EQ(CalendarEventRequests::on(at(20), newYork).fetchCount(db), 0);
    });
}

TEST_F(CalendarEventRequestsTest, OnShowsAnEventOnEveryDayItCovers)
{
    // Runs from 22:00 on the 10th to 02:00 on the 12th, so it must show on three days, the 11th
    // among them, on which it neither starts nor ends.
    CalendarEvent overnight = timed("overnight", at(10, 22));
    overnight.endAt = at(12, 2);
    CalendarEvent toMidnight = timed("to-midnight", at(10, 23));
    toMidnight.endAt = at(11, 0);
    queue->write([&](Database& db) {
        Records::save(db, overnight);
        Records::save(db, toMidnight);
    });
    EXPECT_EQ(ids(CalendarEventRequests::on(at(10), newYork)),
        (QStringList{"all-day-d", "cancelled-noon", "d-midnight", "overnight", "to-midnight"}));
    EXPECT_EQ(ids(CalendarEventRequests::on(at(11), newYork)), (QStringList{"all-day-d-plus-1", "overnight"}))
        << "an event ending at the day's first moment stays on its own day";
    EXPECT_EQ(ids(CalendarEventRequests::on(at(12), newYork)),
        (QStringList{"all-day-d-plus-2", "d-plus-2-early", "d-plus-2-end", "overnight"}));
    EXPECT_EQ(ids(CalendarEventRequests::on(at(13), newYork)), (QStringList{"d-plus-3"}));
}

TEST_F(CalendarEventRequestsTest, CoveringAlsoTakesWhatBeganBeforeTheSpanAndRunsIntoIt)
{
    CalendarEvent overnight = timed("overnight", at(9, 22));
    overnight.endAt = at(10, 2);
    CalendarEvent toMidnight = timed("to-midnight", at(9, 20));
    toMidnight.endAt = at(10, 0);
    queue->write([&](Database& db) {
        Records::save(db, overnight);
        Records::save(db, toMidnight);
    });
    // The same span as in the test of between, and only the overnight event is added. It ends at
    // 02:00, before the given 10:00, and still counts because the span is taken from midnight.
    EXPECT_EQ(ids(CalendarEventRequests::covering(at(10, 10), at(12, 15), newYork)),
        (QStringList{"all-day-d", "all-day-d-plus-1", "cancelled-noon", "d-midnight", "d-plus-2-early", "overnight"}))
        << "an event ending at the span's first moment is not in it";
}

TEST_F(CalendarEventRequestsTest, OnOrAfterHasNoEnd)
{
    // Here too the start is its whole day: the all-day event of the 11th is in, though 20:00 was
    // given.
    EXPECT_EQ(ids(CalendarEventRequests::onOrAfter(at(11, 20), newYork)),
        (QStringList{"all-day-d-plus-1", "all-day-d-plus-2", "d-plus-2-early", "d-plus-2-end", "d-plus-3"}));
}

TEST_F(CalendarEventRequestsTest, CallersOrderTheRequest)
{
    QStringList found;
    queue->read([&](Database& db) {
        for (const CalendarEvent& event :
            CalendarEventRequests::on(at(12), newYork).orderedBy(QStringLiteral("start_at ASC")).fetchAll(db))
            found << event.id;
    });
    // SQLite puts the all-day event (no start time) first.
    EXPECT_EQ(found, (QStringList{"all-day-d-plus-2", "d-plus-2-early", "d-plus-2-end"}));
}

}  // namespace
}  // namespace wendril
