/*
 * Tests the date window for which calendar events are cached and the mapping from an event to its
 * local day. The range tests fix the boundaries for a given moment and calendar, and the day tests
 * check which local midnight an event belongs to. The fixture tests run a whole store against an
 * in-memory database seeded with older rows and compare what is left. Moments are fixed dates in
 * named zones, so the expected values do not move with the current date.
 */
#include "planning/CalendarEventWindow.h"

#include "coding/Records.h"
#include "database/CalendarEventRequests.h"
#include "sql/DatabaseQueue.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace wendril {
namespace {

// On 5 March 2026 Berlin is at UTC+1, so its midnight is 23:00 UTC on the 4th, and mixing up the
// two zones shows as a wrong date.
const Calendar berlin(QTimeZone("Europe/Berlin"));

// Reads the parts as wall-clock time in the calendar's own zone. Without hour and minute the
// result is that zone's midnight.
QDateTime at(const Calendar& calendar, int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), calendar.timeZone());
}

// The id doubles as the summary, so a row read back shows which event it came from unless a test
// changes the summary.
CalendarEvent timed(const QString& id, const QDateTime& start)
{
    CalendarEvent event;
    event.id = id;
    event.summary = id;
    event.startAt = start;
    return event;
}

// startDate is the day as text, and startAt the moment used when that text is missing or
// unreadable. With neither, the event has no day.
CalendarEvent allDay(const QString& id, const std::optional<QString>& startDate,
    const std::optional<QDateTime>& startAt = std::nullopt)
{
    CalendarEvent event;
    event.id = id;
    event.summary = id;
    event.allDay = true;
    event.startDate = startDate;
    event.startAt = startAt;
    return event;
}

TEST(CalendarEventWindow, RangeRunsFromTheDayBeforeToFifteenDaysAhead)
{
    // Seen from 5 March, the fetch runs over the day strings 4 to 20 March. The replaced days
    // begin at midnight on the 5th and end at midnight on the 20th, which is 5 + 15. Pruning stops
    // at 26 February, seven days back over a February of 28 days.
    const CalendarEventWindow::Range expected{QStringLiteral("2026-03-04"), QStringLiteral("2026-03-20"),
        at(berlin, 2026, 3, 5), at(berlin, 2026, 3, 20), at(berlin, 2026, 2, 26)};
    EXPECT_EQ(CalendarEventWindow::range(at(berlin, 2026, 3, 5), berlin), expected);
    // The time of day makes no difference: the boundaries depend on the day that the moment falls
    // on.
    EXPECT_EQ(CalendarEventWindow::range(at(berlin, 2026, 3, 5, 16, 30), berlin), expected);
}

TEST(CalendarEventWindow, RangeCountsCalendarDaysAcrossTheClockChange)
{
    // New York moves its clocks forward on 8 March 2026: the window still
    // ends at midnight, not an hour after it.
    const Calendar newYork(QTimeZone("America/New_York"));
    const CalendarEventWindow::Range range = CalendarEventWindow::range(at(newYork, 2026, 3, 1, 9), newYork);
    // 1 March plus 15 days is the 16th. The day of the change has 23 hours, so adding 360 hours to
    // midnight would land at 01:00.
    EXPECT_EQ(range.replaceEnd, at(newYork, 2026, 3, 16));
    EXPECT_EQ(range.fetchEnd, QStringLiteral("2026-03-16"));
    EXPECT_EQ(range.pruneBefore, at(newYork, 2026, 2, 22));
    EXPECT_EQ(range.fetchStart, QStringLiteral("2026-02-28"));
}

TEST(CalendarEventWindow, LocalDayOfAnAllDayEventIsTheSameDateInEveryZone)
{
    // The list reaches from UTC+14 to UTC-11. Midnight UTC on the 5th is still 19:00 on the 4th in
    // New York, so converting an all-day start to local time would move the event to the wrong
    // date there.
    const char* zones[] = {"UTC", "Pacific/Kiritimati", "Pacific/Pago_Pago", "America/New_York", "Asia/Tokyo"};
    const QDateTime midnightUtc = test::utc(2026, 3, 5, 0, 0, 0);
    for (const char* zone : zones) {
        const Calendar calendar{QTimeZone(zone)};
        // An id unknown to the time zone database gives an invalid QTimeZone, and the date checks
        // below would then mean nothing.
        ASSERT_TRUE(calendar.timeZone().isValid()) << zone;
        const QDateTime fifth = calendar.startOfDay(QDate(2026, 3, 5));

        EXPECT_EQ(CalendarEventDays::localDay(allDay("by-date", QStringLiteral("2026-03-05")), calendar), fifth) << zone;
        EXPECT_EQ(CalendarEventDays::localDay(allDay("by-start", std::nullopt, midnightUtc), calendar), fifth) << zone;
        // A start date that is no day string falls back to the start time.
        EXPECT_EQ(CalendarEventDays::localDay(allDay("bad-date", QStringLiteral("2026-3-5"), midnightUtc), calendar), fifth)
            << zone;
        EXPECT_EQ(CalendarEventDays::localDay(allDay("no-start", std::nullopt), calendar), std::nullopt) << zone;
        // A date in the wrong format and no start time leave nothing to fall back on.
        EXPECT_EQ(CalendarEventDays::localDay(allDay("bad-no-start", QStringLiteral("05.03.2026")), calendar), std::nullopt)
            << zone;

        // Stored through the window and read back by its day, it is on the
        // 5th and on no neighbouring day.
        auto queue = test::migratedMemoryDatabase();
        // The event's day is the very first moment of the replaced range, so this also checks that
        // the lower bound is inclusive.
        const CalendarEventWindow::Range range = CalendarEventWindow::range(fifth, calendar);
        queue->write([&](Database& db) {
            CalendarEventWindow::store({allDay("by-date", QStringLiteral("2026-03-05"))}, range, calendar, db);
        });
        queue->read([&](Database& db) {
            // The lookup is given noon, so it has to widen a moment to its whole local day.
            for (int day : {4, 5, 6}) {
                const std::vector<CalendarEvent> found =
                    CalendarEventRequests::on(at(calendar, 2026, 3, day, 12), calendar).fetchAll(db);
                EXPECT_EQ(found.size(), day == 5 ? 1u : 0u) << zone << " on the " << day;
            }
        });
    }
}

TEST(CalendarEventWindow, LocalDayOfATimedEventFollowsTheCallersZone)
{
    const QDateTime midnightUtc = test::utc(2026, 3, 5, 0, 0, 0);
    const Calendar pagoPago(QTimeZone("Pacific/Pago_Pago"));
    const Calendar kiritimati(QTimeZone("Pacific/Kiritimati"));
    // One moment, two local days: midnight UTC on the 5th is 13:00 on the 4th in Pago Pago and
    // 14:00 on the 5th in Kiritimati.
    EXPECT_EQ(CalendarEventDays::localDay(timed("t", midnightUtc), pagoPago), pagoPago.startOfDay(QDate(2026, 3, 4)));
    EXPECT_EQ(CalendarEventDays::localDay(timed("t", midnightUtc), kiritimati), kiritimati.startOfDay(QDate(2026, 3, 5)));
    // Here startAt holds a value, but an invalid QDateTime. It counts as no start, just like the
    // empty optional below.
    EXPECT_EQ(CalendarEventDays::localDay(timed("no-start", QDateTime()), berlin), std::nullopt);
    CalendarEvent withoutStart = timed("none", midnightUtc);
    withoutStart.startAt.reset();
    withoutStart.startDate = QStringLiteral("2026-03-05");  // read only for all-day events
    EXPECT_EQ(CalendarEventDays::localDay(withoutStart, berlin), std::nullopt);
}

TEST(CalendarEventWindow, CountsByLocalDay)
{
    const std::vector<CalendarEvent> events = {
        timed("a", at(berlin, 2026, 3, 5, 9)),
        timed("b", at(berlin, 2026, 3, 5, 23, 30)),
        allDay("c", QStringLiteral("2026-03-05")),
        allDay("d", QStringLiteral("2026-03-06")),
        allDay("no-day", std::nullopt),
    };
    // Keys are local midnights. 09:00, 23:30 and the all-day event make 3 for the 5th; the event
    // without a day is in no count.
    const std::map<QDateTime, int> expected = {{at(berlin, 2026, 3, 5), 3}, {at(berlin, 2026, 3, 6), 1}};
    EXPECT_EQ(CalendarEventDays::countsByLocalDay(events, berlin), expected);
}

// The ids and titles of the cache, sorted by id.
std::vector<std::pair<QString, QString>> cached(DatabaseQueue& queue)
{
    std::vector<std::pair<QString, QString>> rows;
    queue.read([&](Database& db) {
        // Sorting by id makes the result independent of the order of the writes, so tests can
        // compare whole lists.
        for (const CalendarEvent& event : Records::fetchAll<CalendarEvent>(db, QStringLiteral("ORDER BY id")))
            rows.emplace_back(event.id, event.summary.value_or(QString()));
    });
    return rows;
}

using Rows = std::vector<std::pair<QString, QString>>;

// Gives each test its own database and the range for the afternoon of 5 March 2026: replacing from
// the 5th up to the 20th, pruning before 26 February.
class CalendarEventStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cache as earlier pulls left it, seen on 5 March.
        CalendarEvent noStart = timed("no-start", QDateTime());
        // Leaves a row with neither a start nor a date. The expected lists below show that a store
        // removes such a row.
        noStart.startAt.reset();
        // The first four rows stand on both sides of the prune limit: 23:59 on the 25th goes,
        // 00:00 on the 26th stays, and the all-day pair splits the same way by date. The next two
        // split at the active day. far-ahead lies beyond the replaced range and is removed all the
        // same, so the clearing has no upper limit.
        write({
            timed("pruned-timed", at(berlin, 2026, 2, 25, 23, 59)),
            allDay("pruned-all-day", QStringLiteral("2026-02-25")),
            timed("kept-first-moment", at(berlin, 2026, 2, 26)),
            allDay("kept-all-day", QStringLiteral("2026-02-26")),
            timed("yesterday-late", at(berlin, 2026, 3, 4, 23, 30)),
            timed("today-morning", at(berlin, 2026, 3, 5, 8)),
            allDay("all-day-ahead", QStringLiteral("2026-03-10")),
            timed("far-ahead", at(berlin, 2026, 4, 30, 9)),
            noStart,
        });
    }

    // Saves rows directly, past the window's rules, so a test can seed days that a store would
    // skip or remove.
    void write(const std::vector<CalendarEvent>& events)
    {
        queue->write([&](Database& db) {
            for (const CalendarEvent& event : events)
                Records::save(db, event);
        });
    }

    void store(const std::vector<CalendarEvent>& fetched)
    {
        queue->write([&](Database& db) { CalendarEventWindow::store(fetched, range, berlin, db); });
    }

    // Members are initialised when the fixture object is built, before SetUp runs, so the seeding
    // there already has a database.
    std::unique_ptr<DatabaseQueue> queue = test::migratedMemoryDatabase();
    const CalendarEventWindow::Range range = CalendarEventWindow::range(at(berlin, 2026, 3, 5, 16, 30), berlin);
};

TEST_F(CalendarEventStore, ReplacesFromTheActiveDayAndPrunesBeforeTheKeptDays)
{
    // Has the id of a seeded row but a new summary. If the store wrote it, the cache would show
    // the new text.
    CalendarEvent renamed = timed("yesterday-late", at(berlin, 2026, 3, 4, 23, 30));
    renamed.summary = QStringLiteral("fetched again");
    // The end is exclusive: the 19th is the last day written, and both events that begin with the
    // 20th are dropped.
    store({
        renamed,                                                       // the day before: never written
        timed("new-today", at(berlin, 2026, 3, 5, 0)),
        timed("twice", at(berlin, 2026, 3, 6, 9)),
        allDay("last-day", QStringLiteral("2026-03-19")),
        allDay("past-the-end", QStringLiteral("2026-03-20")),
        timed("past-the-end-timed", at(berlin, 2026, 3, 20, 0)),
        timed("twenty-days-ahead", at(berlin, 2026, 3, 25, 9)),
        allDay("no-day", std::nullopt),
        [] {
            // When an id comes twice in one fetch, the later save overwrites the earlier, which
            // leaves one row.
            CalendarEvent later = timed("twice", at(berlin, 2026, 3, 7, 9));
            later.summary = QStringLiteral("the later one");
            return later;
        }(),
    });
    // Everything at or after the active day's start went, fetched again or
    // not; the kept days stay as an earlier pull wrote them.
    EXPECT_EQ(cached(*queue), (Rows{
                                  {"kept-all-day", "kept-all-day"},
                                  {"kept-first-moment", "kept-first-moment"},
                                  {"last-day", "last-day"},
                                  {"new-today", "new-today"},
                                  {"twice", "the later one"},
                                  {"yesterday-late", "yesterday-late"},
                              }));
}

TEST_F(CalendarEventStore, AnEmptyFetchLeavesOnlyTheKeptDays)
{
    // An empty fetch does not skip the clearing: rows from the active day on and rows before the
    // prune limit both go.
    store({});
    EXPECT_EQ(cached(*queue), (Rows{
                                  {"kept-all-day", "kept-all-day"},
                                  {"kept-first-moment", "kept-first-moment"},
                                  {"yesterday-late", "yesterday-late"},
                              }));
}

TEST_F(CalendarEventStore, AFailedSaveRaisesAndTheRollbackKeepsTheCache)
{
    const Rows before = cached(*queue);
    // The trigger refuses one id, while the event listed before it is acceptable, so the store can
    // fail with part of its changes already made.
    queue->write([](Database& db) {
        db.executeScript(QStringLiteral(
            "CREATE TRIGGER refuse_bad BEFORE INSERT ON calendarEvent WHEN NEW.id = 'bad' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    EXPECT_THROW(store({timed("good", at(berlin, 2026, 3, 6, 9)), timed("bad", at(berlin, 2026, 3, 7, 9))}), DatabaseError);
    // Equality with the full earlier list means that neither the deletions nor the saved "good"
    // row remained.
    EXPECT_EQ(cached(*queue), before);
}

}  // namespace
}  // namespace wendril
