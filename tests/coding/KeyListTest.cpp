/*
 * Runs one struct, Sample, through JSON decoding, JSON encoding and database rows, all driven by
 * the single key list it declares, then checks the date and integer parsers. The JSON tests feed
 * literal objects in and compare the decoded members, the written object or the key named in the
 * error. The row tests build their own table in a fresh DatabaseQueue and do all their work inside
 * its write callback. Column names in those tables have to match the key list, because rows are
 * read and written by those names.
 */
#include "coding/BulkRecords.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::object;
using test::utc;

// Holds one member for each kind of key the list can declare, so a test can tell the rules apart
// by looking at a single value. Optional members stand for keys that may be missing or null; the
// plain ones need a value unless their key has a fallback.
struct Sample {
    QString id;
    std::optional<QString> note;
    qint64 count = 0;
    bool done = false;
    bool flagged = false;
    std::optional<QDateTime> seenAt;
    std::optional<QDateTime> serverTime;
    std::optional<QString> origin;
    std::optional<std::vector<QString>> tags;
    // Tells a missing "note" from a null one, which the optional alone cannot: both leave note as
    // nullopt, but only a key that is there sets this to true.
    bool hasNoteKey = false;

    static constexpr const char* tableName = "sample";
    // The entry kinds decide where a key takes part. A plain field is in JSON and in rows, and
    // OrFalse lets a missing "flagged" decode as false. The wireOnly key is read from JSON but
    // neither written back nor stored. The aliased key is read from "source" first, then "origin",
    // and written as "origin". The jsonOnly key has no column, and presence only records that
    // "note" was there. The order of the entries is also the order of the columns.
    static auto keys()
    {
        return std::make_tuple(field("id", &Sample::id), field("note", &Sample::note), field("count", &Sample::count),
            field("done", &Sample::done), field<OrFalse>("flagged", &Sample::flagged),
            field("seen_at", &Sample::seenAt), wireOnly<LenientTimestamp>("server_time", &Sample::serverTime),
            aliased("origin", "source", "origin", &Sample::origin), jsonOnly("tags", &Sample::tags),
            presence("note", &Sample::hasNoteKey));
    }
    // The defaulted comparison covers every member, hasNoteKey included, so two samples with equal
    // data still differ when only one was read with a "note" key.
    friend bool operator==(const Sample&, const Sample&) = default;
};

TEST(KeyList, JsonDecodingFollowsEachKeysRule)
{
    // The failing key is the exact text the error must carry. For a bad array element that
    // includes its zero-based index: in ["x",2] the 2 is the second element, so the key is
    // "tags[1]".
    struct Case {
        const char* json;
        const char* failingKey;  // nullptr when it decodes
    };
    const Case cases[] = {
        {R"({"id":"a","count":1,"done":true})", nullptr},
        {R"({"count":1,"done":true})", "id"},                          // required missing
        {R"({"id":null,"count":1,"done":true})", "id"},                // required null
        {R"({"id":"a","count":1.5,"done":true})", "count"},            // wrong kind
        {R"({"id":"a","count":"1","done":true})", "count"},
        {R"({"id":"a","count":2.0,"done":true})", nullptr},            // a whole number is an integer
        {R"({"id":"a","count":1,"done":1})", "done"},                  // JSON booleans are true/false only
        {R"({"id":"a","count":1,"done":true,"note":null})", nullptr},  // optional null
        {R"({"id":"a","count":1,"done":true,"note":5})", "note"},      // optional of the wrong kind
        {R"({"id":"a","count":1,"done":true,"flagged":"yes"})", "flagged"},
        {R"({"id":"a","count":1,"done":true,"seen_at":"yesterday"})", "seen_at"},
        {R"({"id":"a","count":1,"done":true,"server_time":"yesterday"})", nullptr},  // lenient
        {R"({"id":"a","count":1,"done":true,"tags":["x",2]})", "tags[1]"},
    };
    // Both outcomes are checked for each text. One that decodes must have no failing key, and one
    // that throws must name the expected key, so an error about a different key also fails the
    // test.
    for (const Case& c : cases) {
        try {
            Coding::fromJson<Sample>(object(c.json));
            EXPECT_EQ(c.failingKey, nullptr) << c.json << " decoded";
        } catch (const DecodingError& error) {
            // Stops the test before the null pointer could be compared as a key name, and prints
            // the error for a text that was meant to decode.
            ASSERT_NE(c.failingKey, nullptr) << c.json << ": " << error.what();
            EXPECT_EQ(error.key(), QString::fromLatin1(c.failingKey)) << error.what();
        }
    }
}

TEST(KeyList, JsonRoundTripWritesWhatItKeepsAndLeavesOutTheRest)
{
    // The input differs from the output on purpose: "note" is null, "seen_at" has a fraction,
    // "server_time" has an offset, and both names of the aliased key are present with different
    // values.
    const Sample decoded = Coding::fromJson<Sample>(object(
        R"({"id":"a","note":null,"count":3,"done":false,"seen_at":"2026-03-05T08:30:00.250Z",)"
        R"("server_time":"2026-03-05T09:00:00+01:00","source":"todoist","origin":"things","tags":["x","y"]})"));
    EXPECT_EQ(decoded.note, std::nullopt);
    EXPECT_TRUE(decoded.hasNoteKey);
    EXPECT_FALSE(decoded.flagged);
    EXPECT_EQ(decoded.seenAt, utc(2026, 3, 5, 8, 30, 0, 250));
    // 09:00 at an offset of +01:00 is 08:00 UTC, so the offset is applied and not dropped.
    EXPECT_EQ(decoded.serverTime, utc(2026, 3, 5, 8, 0, 0));
    EXPECT_EQ(decoded.origin, QStringLiteral("todoist"));  // the first alias wins
    EXPECT_EQ(decoded.tags, std::vector<QString>({"x", "y"}));

    const QJsonObject written = Coding::toJson(decoded);
    // Four things change on the way out: the null "note" is left out, "server_time" is not
    // written, "flagged" appears with its fallback, and "seen_at" loses its 250 milliseconds. The
    // value that came from "source" is written under "origin".
    EXPECT_EQ(written, object(R"({"id":"a","count":3,"done":false,"flagged":false,)"
                              R"("seen_at":"2026-03-05T08:30:00Z","origin":"todoist","tags":["x","y"]})"));
    const Sample again = Coding::fromJson<Sample>(written);
    // The null note was left out of the written object, so the second decoding finds no key at
    // all, while the first one did.
    EXPECT_FALSE(again.hasNoteKey);
    EXPECT_EQ(again.origin, decoded.origin);
}

TEST(KeyList, RowsHaveOnlyTheColumnsAndSaveUpdatesInPlace)
{
    // The keys "server_time" and "tags" are absent because they belong to JSON only, and "note" is
    // listed once although two entries of the key list name it.
    EXPECT_EQ(Coding::columns<Sample>(), QStringList({"id", "note", "count", "done", "flagged", "seen_at", "origin"}));
    DatabaseQueue queue;
    queue.write([](Database& db) {
        db.execute(QStringLiteral("CREATE TABLE sample (id TEXT NOT NULL PRIMARY KEY, note TEXT, count INTEGER NOT NULL, "
                                  "done BOOLEAN NOT NULL, flagged BOOLEAN NOT NULL, seen_at DATETIME, origin TEXT)"));
        Sample sample;
        sample.id = QStringLiteral("a");
        sample.note = QStringLiteral("first");
        sample.seenAt = utc(2026, 3, 5, 8, 30, 0, 250);
        Records::insert(db, sample);
        // A row that is deleted and inserted again gets a new rowid in this table, as its primary
        // key is text. Remembering the number shows below that save changed the row where it was.
        const qint64 rowid = *db.fetchValue<qint64>(QStringLiteral("SELECT rowid FROM sample"));

        sample.note.reset();
        sample.count = 7;
        Records::save(db, sample);
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("SELECT rowid FROM sample")), rowid);
        // Rows keep the milliseconds that the JSON form drops, and use a space instead of the "T"
        // and no zone letter. The stored moment can therefore equal the original below.
        EXPECT_EQ(db.fetchValue<QString>(QStringLiteral("SELECT seen_at FROM sample")), QStringLiteral("2026-03-05 08:30:00.250"));

        const auto stored = Records::fetchByKey<Sample>(db, QStringLiteral("a"));
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->note, std::nullopt);  // saving writes absent values as NULL
        EXPECT_TRUE(stored->hasNoteKey);        // a row has the column
        EXPECT_EQ(stored->count, 7);
        EXPECT_EQ(stored->seenAt, sample.seenAt);

        Sample missing = sample;
        missing.id = QStringLiteral("b");
        // An update whose key matches no row returns false and does not throw; unlike save, it is
        // not expected to insert the row.
        EXPECT_FALSE(Records::update(db, missing));
        sample.count = 8;
        EXPECT_TRUE(Records::update(db, sample));
        EXPECT_EQ(Records::fetchByKey<Sample>(db, QStringLiteral("a"))->count, 8);

        // A row that breaks a rule fails the read with the key in the message.
        db.execute(QStringLiteral("UPDATE sample SET seen_at = 'soon'"));
        // SQLite accepts the text 'soon' in a DATETIME column, so the bad value is only noticed on
        // reading. Unlike "server_time" in JSON, "seen_at" is strict and stops the whole fetch.
        try {
            Records::fetchAll<Sample>(db);
            ADD_FAILURE() << "a bad timestamp was read";
        } catch (const DatabaseError& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("seen_at"))) << error.what();
        }
        EXPECT_TRUE(Records::deleteByKey<Sample>(db, QStringLiteral("a")));
        // The second delete finds nothing, which is reported as false and is not an error.
        EXPECT_FALSE(Records::deleteByKey<Sample>(db, QStringLiteral("a")));
    });
}

// Many rows go in a statement: every count, across the statements' sizes,
// keeps every row and the given order.
TEST(KeyList, InsertAllKeepsEveryRowInOrder)
{
    // The counts sit on both sides of 256 and 512, and also cover an empty list, a single row and
    // long lists with an uneven remainder. Each count gets its own database, so the tables and ids
    // do not clash.
    for (const int count : {0, 1, 2, 255, 256, 257, 511, 512, 513, 700, 1100}) {
        DatabaseQueue queue;
        queue.write([&](Database& db) {
            db.execute(QStringLiteral("CREATE TABLE sample (id TEXT NOT NULL PRIMARY KEY, note TEXT, count INTEGER NOT "
                                      "NULL, done BOOLEAN NOT NULL, flagged BOOLEAN NOT NULL, seen_at DATETIME, origin "
                                      "TEXT)"));
            std::vector<Sample> samples;
            for (int i = 0; i < count; ++i) {
                Sample sample;
                // Ids run downwards while count runs upwards: for three rows they are s0003,
                // s0002, s0001 with counts 0, 1, 2. Rows sorted by id would thus come back
                // reversed and fail the comparison.
                sample.id = QStringLiteral("s%1").arg(count - i, 4, 10, QLatin1Char('0'));
                sample.count = i;
                samples.push_back(sample);
            }
            Records::insertAll(db, samples);
            const std::vector<Sample> stored = Records::fetchAll<Sample>(db, QStringLiteral("ORDER BY rowid"));
            // The loop below indexes both vectors, so the sizes must agree before it starts.
            ASSERT_EQ(stored.size(), samples.size()) << count;
            for (std::size_t i = 0; i < stored.size(); ++i) {
                EXPECT_EQ(stored[i].id, samples[i].id) << count;
                EXPECT_EQ(stored[i].count, samples[i].count) << count;
            }
            // A key that is there fails the insert, as a single insert does.
            if (count > 0) {
                // Needs at least one row, since back() must not be called on an empty vector.
                EXPECT_THROW(Records::insertAll(db, std::vector<Sample>{samples.back()}), DatabaseError);
            }
        });
    }
}

// A key whose column is missing from the table reads as absent if its member is optional. The
// column list must also follow changes made to the table on the same connection.
TEST(KeyList, ReadsFromAnOlderTableNameOnlyItsColumns)
{
    DatabaseQueue queue;
    queue.write([](Database& db) {
        // A table from before "note" and "origin" existed.
        db.execute(QStringLiteral("CREATE TABLE sample (id TEXT NOT NULL PRIMARY KEY, count INTEGER NOT NULL, "
                                  "done BOOLEAN NOT NULL, flagged BOOLEAN NOT NULL, seen_at DATETIME)"));
        db.execute(QStringLiteral("INSERT INTO sample VALUES ('a', 2, 1, 0, NULL)"));
        const auto sample = Records::fetchByKey<Sample>(db, QStringLiteral("a"));
        ASSERT_TRUE(sample.has_value());
        EXPECT_EQ(sample->note, std::nullopt);
        EXPECT_FALSE(sample->hasNoteKey);  // the row has no such column
        EXPECT_EQ(sample->origin, std::nullopt);
        EXPECT_EQ(sample->count, 2);

        // The schema changes under the cached column list: the new column is read.
        db.execute(QStringLiteral("ALTER TABLE sample ADD COLUMN note TEXT"));
        db.execute(QStringLiteral("UPDATE sample SET note = 'later'"));
        // The same fetch ran before the column was added, so a column list remembered from that
        // first read would give nullopt here.
        EXPECT_EQ(Records::fetchByKey<Sample>(db, QStringLiteral("a"))->note, QStringLiteral("later"));

        db.execute(QStringLiteral("DROP TABLE sample"));
        EXPECT_THROW(Records::fetchAll<Sample>(db), DatabaseError);  // no such table
    });
}

TEST(ApiDates, ReadInternetDateTimesWithOrWithoutFractions)
{
    // A nullopt moment means the text must be refused. Between one and nine fraction digits are
    // accepted and cut to milliseconds, so .123456789 gives 123, while ten digits or a bare point
    // are refused. An offset is subtracted to get UTC: 00:15 at -02:30 becomes 02:45.
    struct Case {
        const char* text;
        std::optional<QDateTime> moment;
    };
    const Case cases[] = {
        {"2025-01-31T09:15:00Z", utc(2025, 1, 31, 9, 15, 0)},
        {"2025-01-31T09:15:00.5Z", utc(2025, 1, 31, 9, 15, 0, 500)},
        {"2025-01-31T09:15:00.123456Z", utc(2025, 1, 31, 9, 15, 0, 123)},
        {"2025-01-31T10:15:00+01:00", utc(2025, 1, 31, 9, 15, 0)},
        {"2025-01-31T00:15:00-02:30", utc(2025, 1, 31, 2, 45, 0)},
        {"2025-01-31 09:15:00Z", std::nullopt},
        {"2025-01-31T09:15:00", std::nullopt},
        {"2025-01-31", std::nullopt},
        {"2025-02-30T09:15:00Z", std::nullopt},
        {"2025-01-31T24:00:00Z", std::nullopt},
        {"", std::nullopt},
        {"2025-01-31t09:15:00.250z", utc(2025, 1, 31, 9, 15, 0, 250)},
        {"2025-01-31T09:15:00.123456789Z", utc(2025, 1, 31, 9, 15, 0, 123)},
        {"2025-01-31T09:15:00.1234567890Z", std::nullopt},
        {"2025-01-31T09:15:00.Z", std::nullopt},
        {"2025-01-31T09:15:00.5", std::nullopt},
        {"2025-01-31T09:15:00+0100", std::nullopt},
        {"2025-01-31T09:15:00+01:00:00", std::nullopt},
        {"2025-01-31T09:15:00+24:00", std::nullopt},
        {"2025-01-31T09:15:00-01:60", std::nullopt},
        {"2025-01-31T09:15:00ZZ", std::nullopt},
        {"2025-01-31T09:15:00Z\n", std::nullopt},
        {"2025-01-31T09:15:60Z", std::nullopt},
        {"2025-1-31T09:15:00Z", std::nullopt},
        {"+025-01-31T09:15:00Z", std::nullopt},
        {"\u0662025-01-31T09:15:00Z", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApiDates::parse(QString::fromUtf8(c.text)), c.moment) << c.text;
    // Berlin is two hours ahead of UTC in July, so 12:00 is written as 10:00. The 750 milliseconds
    // are cut off, not rounded up to the next second.
    const QDateTime berlin(QDate(2025, 7, 1), QTime(12, 0, 0, 750), QTimeZone("Europe/Berlin"));
    EXPECT_EQ(ApiDates::format(berlin), QStringLiteral("2025-07-01T10:00:00Z"));
}

TEST(Kinds, DecimalIntegersAreWholeTextsWithinRange)
{
    EXPECT_EQ(Kinds::decimalInteger(QStringLiteral("42")), 42);
    EXPECT_EQ(Kinds::decimalInteger(QStringLiteral("+4")), 4);
    EXPECT_EQ(Kinds::decimalInteger(QStringLiteral("-7")), -7);
    EXPECT_EQ(Kinds::decimalInteger(QStringLiteral("9223372036854775807")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(Kinds::decimalInteger(QStringLiteral("-9223372036854775808")), std::numeric_limits<qint64>::min());
    // The long number is one above the largest 64-bit value, so it must be refused and not wrap
    // round. The last entry is a digit from another script, which does not count as decimal here.
    for (const char* text : {"", "+", "-", " 4", "4 ", "4.0", "1e3", "9223372036854775808", "0x10", "٣"})
        EXPECT_EQ(Kinds::decimalInteger(QString::fromUtf8(text)), std::nullopt) << text;
}

}  // namespace
}  // namespace wendril
