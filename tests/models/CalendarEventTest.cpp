/*
 * Checks how calendar events, range replies and stats are read from backend JSON, written back and
 * stored in their tables, and when an event counts as over. Decoding tests run tables of JSON
 * texts, each failing one paired with the key path its DecodingError must report. Round trips
 * compare whole values with operator==, and PrintTo shows events as JSON when such a comparison
 * fails; it sits outside the unnamed namespace, next to CalendarEvent, so that GoogleTest finds it
 * by argument-dependent lookup. Times lose their fraction of a second in JSON but keep
 * milliseconds in rows, so the two trips expect different results.
 */
#include "models/CalendarEvent.h"
#include "models/Stat.h"

#include "coding/Records.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ostream>

namespace wendril {

// Readable failures: the event as the backend would see it.
void PrintTo(const CalendarEvent& event, std::ostream* out)
{
    *out << QJsonDocument(Coding::toJson(event)).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

using test::object;
using test::utc;

// An event object as the backend sends it, every key filled.
const char* const fullEventJson = R"({
    "id": "evt_1", "summary": "Design review", "description": "Bring the mock-ups", "location": "Room 4",
    "status": "confirmed", "transparency": "opaque", "start_at": "2025-03-10T09:30:00.250Z",
    "end_at": "2025-03-10T11:00:00+01:00", "start_date": null, "all_day": false, "event_type": "default",
    "conference_url": "https://meet.example.com/abc", "html_link": "https://calendar.example.com/e/1",
    "attendees_count": 4, "self_response_status": "accepted", "calendar_name": "Work",
    "calendar_color": "#f59e0b", "account_email": "me@example.com"})";

// Only id and all_day are required: for them a missing key fails, and so does a null all_day.
// Other keys may be missing or null but must have the right kind when present.
TEST(CalendarEvent, JsonDecodingFailsOnlyOnRequiredOrWrongKinds)
{
    struct Case {
        const char* json;
        const char* failingKey;  // nullptr when it decodes
    };
    // Numbers are judged by value, not spelling: an attendees_count of 3.0 is a whole number and
    // decodes, 4.5 is not and fails. Times must be in the backend's form with a T and an offset,
    // with or without a fraction, while start_date need only be a string, so a malformed day gets
    // through here and is dealt with later by isOver.
    const Case cases[] = {
        {R"({"id":"e","all_day":false})", nullptr},
        {R"({"id":"e","all_day":true,"summary":null,"start_at":null,"attendees_count":null})", nullptr},
        {R"({"id":"e","all_day":false,"future_key":{"x":1}})", nullptr},  // unknown keys are ignored
        {R"({"id":"e","all_day":false,"attendees_count":3.0})", nullptr},
        {R"({"id":"e","all_day":true,"start_date":"10/03/2025"})", nullptr},  // day text is never checked
        {R"({"id":"e","all_day":false,"start_at":"2025-03-10T09:30:00Z"})", nullptr},
        {R"({"id":"e","all_day":false,"start_at":"2025-03-10T09:30:00.123456-05:00"})", nullptr},
        {R"({"all_day":false})", "id"},
        {R"({"id":"e"})", "all_day"},
        {R"({"id":"e","all_day":null})", "all_day"},
        {R"({"id":"e","all_day":0})", "all_day"},  // backend booleans are true or false
        {R"({"id":7,"all_day":false})", "id"},
        {R"({"id":"e","all_day":false,"attendees_count":"4"})", "attendees_count"},
        {R"({"id":"e","all_day":false,"attendees_count":4.5})", "attendees_count"},
        {R"({"id":"e","all_day":false,"summary":12})", "summary"},
        {R"({"id":"e","all_day":true,"start_date":20250310})", "start_date"},
        {R"({"id":"e","all_day":false,"end_at":"2025-03-10 11:00:00"})", "end_at"},  // the row form is not the backend's
        {R"({"id":"e","all_day":false,"start_at":"tomorrow"})", "start_at"},
    };
    for (const Case& c : cases) {
        try {
            // The result is dropped: this test asks only whether decoding throws and which key it
            // names.
            Coding::fromJson<CalendarEvent>(object(c.json));
            EXPECT_EQ(c.failingKey, nullptr) << c.json << " decoded";
        } catch (const DecodingError& error) {
            ASSERT_NE(c.failingKey, nullptr) << c.json << ": " << error.what();
            EXPECT_EQ(error.key(), QString::fromLatin1(c.failingKey)) << error.what();
        }
    }
}

TEST(CalendarEvent, MinimalEventWritesOnlyItsRequiredKeysAndNullColumns)
{
    const CalendarEvent event = Coding::fromJson<CalendarEvent>(object(R"({"id":"e","all_day":false})"));
    // Absent values are left out of the JSON altogether, not written as null, but all_day is
    // written even when false.
    EXPECT_EQ(Coding::toJson(event), object(R"({"id":"e","all_day":false})"));

    auto queue = test::migratedMemoryDatabase();
    queue->write([&](Database& db) {
        Records::save(db, event);
        // The database is new and holds only this event, so the query needs no WHERE and must find
        // a row to dereference.
        const Row row = *db.fetchOne(QStringLiteral("SELECT * FROM calendarEvent"));
        // One column for each of the 18 keys in fullEventJson. A migration that adds or removes a
        // column has to change this number too.
        ASSERT_EQ(row.count(), 18);
        for (const QString& column : row.columnNames()) {
            // A false all_day is still a stored value; only absent fields become NULL.
            if (column == QLatin1String("id") || column == QLatin1String("all_day"))
                EXPECT_FALSE(row[column].isNull()) << column.toStdString();
            else
                EXPECT_TRUE(row[column].isNull()) << column.toStdString();
        }
        // Compares an optional with an event: a row that is not found is simply unequal and fails
        // the check without a dereference.
        EXPECT_EQ(Records::fetchByKey<CalendarEvent>(db, QStringLiteral("e")), event);
    });
}

TEST(CalendarEvent, RoundTripsThroughJsonAndItsRow)
{
    const CalendarEvent event = Coding::fromJson<CalendarEvent>(object(fullEventJson));
    EXPECT_EQ(event.startAt, utc(2025, 3, 10, 9, 30, 0, 250));
    // The JSON gives 11:00 at +01:00, which is the instant 10:00 UTC; offsets are resolved while
    // decoding.
    EXPECT_EQ(event.endAt, utc(2025, 3, 10, 10, 0, 0));
    EXPECT_EQ(event.attendeesCount, 4);
    EXPECT_EQ(event.calendarColor, QStringLiteral("#f59e0b"));

    // Request bodies carry no fractions of a second; everything else comes back.
    CalendarEvent expected = event;
    // Only the start changes, from 09:30:00.250 to 09:30:00; the end already has whole seconds.
    expected.startAt = utc(2025, 3, 10, 9, 30, 0);
    EXPECT_EQ(Coding::fromJson<CalendarEvent>(Coding::toJson(event)), expected);

    auto queue = test::migratedMemoryDatabase();
    queue->write([&](Database& db) {
        Records::save(db, event);
        EXPECT_EQ(Records::fetchByKey<CalendarEvent>(db, event.id), event);  // rows keep the milliseconds
        // Pins the column's text: UTC, a space instead of the T, three fraction digits and no
        // offset. The query has no WHERE, so it must run while evt_1 is the only row, before the
        // insert further down.
        EXPECT_EQ(db.fetchValue<QString>(QStringLiteral("SELECT start_at FROM calendarEvent")),
            QStringLiteral("2025-03-10 09:30:00.250"));

        // Saving a value that became absent clears its column.
        CalendarEvent changed = event;
        changed.location.reset();
        changed.attendeesCount.reset();
        // The id is unchanged, so this save replaces the stored row. It has to write NULL for the
        // two absent fields; skipping them would leave the old location and count in place.
        Records::save(db, changed);
        EXPECT_EQ(Records::fetchByKey<CalendarEvent>(db, event.id), changed);

        // A row written by SQL itself carries its time without a fraction.
        db.execute(QStringLiteral("INSERT INTO calendarEvent (id, start_at, all_day) VALUES (?, ?, ?)"),
            {QStringLiteral("sql"), QStringLiteral("2025-03-10 09:30:00"), 1});
        // Rows are therefore read with or without a fraction, and an integer 1 in all_day reads as
        // true.
        const auto written = Records::fetchByKey<CalendarEvent>(db, QStringLiteral("sql"));
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(written->startAt, utc(2025, 3, 10, 9, 30, 0));
        EXPECT_TRUE(written->allDay);
    });
}

// The cases sit on either side of each boundary, mostly one second apart, because the boundary
// rules differ. An all-day event, or a timed one with an end, is over at the exact moment it ends;
// a timed event with only a start is not yet over at that start, but is one second later. An event
// with neither a usable day nor a time is never over.
TEST(CalendarEvent, IsOverForAllDayAndTimedEventsAcrossZones)
{
    struct Case {
        const char* event;    // the event's JSON
        // An IANA zone name. It decides where an all-day event's day ends and has no effect on
        // timed events.
        const char* zone;     // the calendar's time zone
        // Carries its own offset, which need not match the zone: 05:59:59-04:00 is 09:59:59 UTC,
        // one second before the timed event ends.
        const char* moment;   // the time asked about
        bool over;
    };
    const char* const allDay = R"({"id":"e","all_day":true,"start_date":"2025-03-10"})";
    const char* const timed = R"({"id":"e","all_day":false,"start_at":"2025-03-10T08:00:00Z","end_at":"2025-03-10T10:00:00Z"})";
    const char* const startOnly = R"({"id":"e","all_day":false,"start_at":"2025-03-10T08:00:00Z"})";
    // In Berlin, 2025-10-26 begins at 00:00+02:00, so adding 24 hours would end it at 23:00+01:00
    // and wrongly make 23:30 over; the end has to be found as the start of the next calendar day.
    // In Sao Paulo the clocks jump from 00:00 to 01:00 on 2018-11-04, so the 3rd ends at
    // 01:00-02:00, one second after 23:59:59-03:00.
    const Case cases[] = {
        // An all-day event ends when the next day begins in the calendar's zone.
        {allDay, "UTC", "2025-03-10T00:00:00Z", false},
        {allDay, "UTC", "2025-03-10T23:59:59Z", false},
        {allDay, "UTC", "2025-03-11T00:00:00Z", true},
        {allDay, "UTC", "2025-04-01T12:00:00Z", true},
        {allDay, "Asia/Tokyo", "2025-03-10T23:59:59+09:00", false},
        {allDay, "Asia/Tokyo", "2025-03-11T00:00:00+09:00", true},
        {allDay, "America/New_York", "2025-03-10T23:59:59-04:00", false},
        {allDay, "America/New_York", "2025-03-11T00:00:00-04:00", true},
        // One instant, two calendars: already the 11th in Tokyo, still the 10th in New York.
        {allDay, "Asia/Tokyo", "2025-03-10T20:00:00Z", true},
        {allDay, "America/New_York", "2025-03-10T20:00:00Z", false},
        // A 25-hour day (clocks go back): the day ends at midnight, not 24 hours after it began.
        {R"({"id":"e","all_day":true,"start_date":"2025-10-26"})", "Europe/Berlin", "2025-10-26T23:30:00+01:00", false},
        {R"({"id":"e","all_day":true,"start_date":"2025-10-26"})", "Europe/Berlin", "2025-10-27T00:00:00+01:00", true},
        // Midnight of the next day does not exist there: the day ends at 01:00.
        {R"({"id":"e","all_day":true,"start_date":"2018-11-03"})", "America/Sao_Paulo", "2018-11-03T23:59:59-03:00", false},
        {R"({"id":"e","all_day":true,"start_date":"2018-11-04"})", "America/Sao_Paulo", "2018-11-04T12:00:00-02:00", false},
        {R"({"id":"e","all_day":true,"start_date":"2018-11-03"})", "America/Sao_Paulo", "2018-11-04T01:00:00-02:00", true},
        // Only the start day counts for an all-day event; without a readable one it never ends.
        {R"({"id":"e","all_day":true,"start_date":"2025-03-10","end_at":"2025-03-10T01:00:00Z"})", "UTC", "2025-03-10T12:00:00Z", false},
        {R"({"id":"e","all_day":true,"start_date":"2025-03-10","end_at":"2025-03-12T00:00:00Z"})", "UTC", "2025-03-11T00:00:00Z", true},
        {R"({"id":"e","all_day":true,"end_at":"2020-01-01T00:00:00Z"})", "UTC", "2030-01-01T00:00:00Z", false},
        {R"({"id":"e","all_day":true,"start_date":"10/03/2025"})", "UTC", "2030-01-01T00:00:00Z", false},
        {R"({"id":"e","all_day":true,"start_date":"2025-02-30"})", "UTC", "2030-01-01T00:00:00Z", false},
        {R"({"id":"e","all_day":true,"start_date":"2025-03-10T00:00:00Z"})", "UTC", "2030-01-01T00:00:00Z", false},
        {R"({"id":"e","all_day":true,"start_date":""})", "UTC", "2030-01-01T00:00:00Z", false},
        // A timed event ends at its end, whatever zone the moment or the calendar is in.
        {timed, "UTC", "2025-03-10T09:59:59Z", false},
        {timed, "UTC", "2025-03-10T10:00:00Z", true},
        {timed, "Asia/Tokyo", "2025-03-10T05:59:59-04:00", false},
        {timed, "Asia/Tokyo", "2025-03-10T11:00:00+01:00", true},
        {timed, "America/New_York", "2025-03-10T09:00:00Z", false},  // started, not ended
        // Without an end, it is over just after it starts.
        {startOnly, "UTC", "2025-03-10T08:00:00Z", false},
        {startOnly, "UTC", "2025-03-10T08:00:01Z", true},
        {startOnly, "Europe/Berlin", "2025-03-10T09:00:01+01:00", true},
        // The day text of a timed event plays no part.
        {R"({"id":"e","all_day":false,"start_date":"2000-01-01"})", "UTC", "2100-01-01T00:00:00Z", false},
    };
    for (const Case& c : cases) {
        const CalendarEvent event = Coding::fromJson<CalendarEvent>(object(c.event));
        const QTimeZone zone(QByteArray(c.zone));
        // Zone rules come from the time zone data available to Qt, and an unknown name gives an
        // invalid QTimeZone. Stopping here keeps a machine without that data from reporting
        // misleading isOver results.
        ASSERT_TRUE(zone.isValid()) << c.zone;
        const std::optional<QDateTime> moment = ApiDates::parse(QString::fromLatin1(c.moment));
        ASSERT_TRUE(moment.has_value()) << c.moment;
        EXPECT_EQ(event.isOver(*moment, Calendar(zone)), c.over) << c.event << " in " << c.zone << " at " << c.moment;
    }
}

// Events are grouped by day text, and a day with no events keeps its key with an empty list.
// Decoding is all or nothing: a single bad event throws, and the good ones beside it are not
// returned.
TEST(CalendarEventRangeResponse, OneBadEventFailsTheWholeReply)
{
    const CalendarEventRangeResponse reply = Coding::fromJson<CalendarEventRangeResponse>(object(R"({
        "start_date": "2025-03-09", "end_date": "2025-03-11",
        "events_by_date": {
            "2025-03-09": [],
            "2025-03-10": [{"id": "a", "all_day": true, "start_date": "2025-03-10"},
                           {"id": "b", "all_day": false, "start_at": "2025-03-10T09:00:00Z"}]}})"));
    EXPECT_EQ(reply.startDate, QStringLiteral("2025-03-09"));
    EXPECT_EQ(reply.endDate, QStringLiteral("2025-03-11"));
    ASSERT_EQ(reply.eventsByDate.size(), 2u);
    EXPECT_TRUE(reply.eventsByDate.at(QStringLiteral("2025-03-09")).empty());
    const std::vector<CalendarEvent>& tenth = reply.eventsByDate.at(QStringLiteral("2025-03-10"));
    // Has to be an ASSERT, since the lines below index into the vector.
    ASSERT_EQ(tenth.size(), 2u);
    EXPECT_EQ(tenth[0].id, QStringLiteral("a"));
    EXPECT_EQ(tenth[1].startAt, utc(2025, 3, 10, 9, 0, 0));

    struct Case {
        const char* json;
        const char* failingKey;
    };
    // The key is a path from the outside in, with list positions counted from zero:
    // events_by_date.2025-03-10[1].attendees_count is the second event of that day. A null day is
    // an error, not an empty list, and a null event is reported by its position alone, as it has
    // no key to name.
    const Case cases[] = {
        {R"({"start_date":"2025-03-09","end_date":"2025-03-11","events_by_date":{"2025-03-10":[)"
         R"({"id":"a","all_day":true},{"id":"b","all_day":false,"attendees_count":"many"}]}})",
            "events_by_date.2025-03-10[1].attendees_count"},
        {R"({"start_date":"2025-03-09","end_date":"2025-03-11","events_by_date":{"2025-03-10":null}})",
            "events_by_date.2025-03-10"},
        {R"({"start_date":"2025-03-09","end_date":"2025-03-11","events_by_date":{"2025-03-10":[null]}})",
            "events_by_date.2025-03-10[0]"},
        {R"({"start_date":"2025-03-09","end_date":"2025-03-11","events_by_date":[]})", "events_by_date"},
        {R"({"start_date":"2025-03-09","end_date":"2025-03-11"})", "events_by_date"},
        {R"({"start_date":"2025-03-09","events_by_date":{}})", "end_date"},
        {R"({"start_date":null,"end_date":"2025-03-11","events_by_date":{}})", "start_date"},
    };
    for (const Case& c : cases) {
        try {
            Coding::fromJson<CalendarEventRangeResponse>(object(c.json));
            // Every case here must throw, so simply reaching this line is the failure.
            ADD_FAILURE() << c.json << " decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.key(), QString::fromLatin1(c.failingKey)) << error.what();
        }
    }
}

// Stats have no rule of their own beyond their key list: one row and one
// backend object show that it matches the table and the backend's shape.
TEST(Stat, RoundTripsThroughItsRowAndJson)
{
    // The end time is left unset so that the ended_at check below has a NULL to find.
    Stat stat;
    stat.id = QStringLiteral("s1");
    stat.completedAmount = 25;
    stat.startedAt = utc(2025, 3, 10, 9, 0, 0, 125);
    stat.parentableType = QStringLiteral("Project");
    stat.parentableId = QStringLiteral("p1");

    auto queue = test::migratedMemoryDatabase();
    queue->write([&](Database& db) {
        Records::save(db, stat);
        EXPECT_EQ(Records::fetchByKey<Stat>(db, stat.id), stat);
        // Stats store times in the same text form as calendar events, with milliseconds.
        EXPECT_EQ(db.fetchValue<QString>(QStringLiteral("SELECT started_at FROM stat")),
            QStringLiteral("2025-03-10 09:00:00.125"));
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM stat WHERE ended_at IS NULL")), 1);
    });

    // A null amount is read as absent, so writing the stat again drops the key and leaves only the
    // id.
    const Stat bare = Coding::fromJson<Stat>(object(R"({"id":"s2","completed_amount":null})"));
    EXPECT_EQ(Coding::toJson(bare), object(R"({"id":"s2"})"));
    // The id is the required key here; the next line shows that an optional amount must still be a
    // number, as the text "3" is not converted.
    EXPECT_THROW(Coding::fromJson<Stat>(object(R"({"completed_amount":3})")), DecodingError);
    EXPECT_THROW(Coding::fromJson<Stat>(object(R"({"id":"s3","completed_amount":"3"})")), DecodingError);
}

}  // namespace
}  // namespace wendril
