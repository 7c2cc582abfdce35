/*
 * Checks the JSON that records a change of a task's planned date, in both directions: parse()
 * turns it into a from side and a to side, and json() writes it. A side is a date, cleared (the
 * text "nil") or not recorded, and the last two must not be mixed up. Several tests feed what
 * json() wrote back into parse(), so a change to one format has to be matched in the other.
 */
#include "models/ScheduleChangeDetails.h"
#include "support/TestValues.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::utc;

// Means that the details say nothing usable about this side, while cleared below means they say
// outright that there was no date.
const auto notRecorded = RecordedScheduleValue::notRecorded();
const auto cleared = RecordedScheduleValue::cleared();
RecordedScheduleValue date(const QDateTime& moment)
{
    return RecordedScheduleValue::date(moment);
}

// A side that is missing falls back to not recorded without touching the other: a record with just
// a "from" date still yields that date.
TEST(ScheduleChangeDetails, ParseReadsEachSideOnItsOwn)
{
    // The instant that the offset rows must also reach: 00:00 on 5 March at +01:00 is one hour
    // earlier in UTC, and 20:30 on 4 March at -02:30 is two and a half hours later, both 23:00 on
    // 4 March.
    const QDateTime march4 = utc(2025, 3, 4, 23, 0, 0);
    struct Case {
        // nullopt stands for a change stored without details; it must read the same as an empty
        // text.
        std::optional<QString> details;
        RecordedScheduleValue from;
        RecordedScheduleValue to;
    };
    // A date reads in one form only: full date, capital T, time with seconds, then Z or an offset
    // with a colon, and no spaces around it. Input outside that form gives notRecorded, not an
    // error, whether one value is wrong or the whole text is not the expected object.
    const Case cases[] = {
        {R"({"planned_at":{"from":"nil","to":"nil"}})", cleared, cleared},
        {R"({"planned_at":{"from":"2025-03-04T23:00:00Z","to":"nil"}})", date(march4), cleared},
        {R"({"planned_at":{"from":"2025-03-04T23:00:00Z"}})", date(march4), notRecorded},
        {R"({"planned_at":{"to":"nil"}})", notRecorded, cleared},
        {R"({"planned_at":{}})", notRecorded, notRecorded},
        // A zone other than Z names the same instant.
        {R"({"planned_at":{"from":"2025-03-05T00:00:00+01:00","to":"2025-03-04T20:30:00-02:30"}})", date(march4),
            date(march4)},
        // null is not "nil"; fractional seconds do not read.
        {R"({"planned_at":{"from":null,"to":"2025-03-04T23:00:00.500Z"}})", notRecorded, notRecorded},
        // Other forms that are not the details' date form.
        {R"({"planned_at":{"from":"2025-03-04","to":"2025-03-04T23:00:00"}})", notRecorded, notRecorded},
        {R"({"planned_at":{"from":"2025-03-04 23:00:00Z","to":"2025-03-04t23:00:00z"}})", notRecorded, notRecorded},
        {R"({"planned_at":{"from":"2025-02-30T23:00:00Z","to":"2025-03-04T24:00:00Z"}})", notRecorded, notRecorded},
        {R"({"planned_at":{"from":"2025-03-04T23:00Z","to":"2025-03-04T23:00:00+0100"}})", notRecorded, notRecorded},
        {R"({"planned_at":{"from":" 2025-03-04T23:00:00Z","to":"2025-03-04T23:00:00Z "}})", notRecorded, notRecorded},
        {R"({"planned_at":{"from":"Nil","to":"null"}})", notRecorded, notRecorded},
        {R"({"planned_at":{"from":1741129200,"to":{"date":"2025-03-04T23:00:00Z"}}})", notRecorded, notRecorded},
        {R"({"planned_at":{"from":["nil"],"to":true}})", notRecorded, notRecorded},
        // Extra keys around the record change nothing.
        {R"({"source":"drag","planned_at":{"from":"nil","to":"2025-03-04T23:00:00Z","why":1},"target":"inbox"})",
            cleared, date(march4)},
        // Nothing usable at all.
        {std::nullopt, notRecorded, notRecorded},
        {"", notRecorded, notRecorded},
        {"not json", notRecorded, notRecorded},
        {R"({"planned_at":{"from":"nil","to":"nil"})", notRecorded, notRecorded},   // cut short
        {R"({"planned_at":{"from":"nil","to":"nil"}} x)", notRecorded, notRecorded},  // trailing text
        {R"([{"planned_at":{"from":"nil","to":"nil"}}])", notRecorded, notRecorded},
        {R"("nil")", notRecorded, notRecorded},
        {R"({"planned_at":"nil"})", notRecorded, notRecorded},
        {R"({"planned_at":null})", notRecorded, notRecorded},
        {R"({"planned_at":[{"from":"nil","to":"nil"}]})", notRecorded, notRecorded},
        {R"({"from":"nil","to":"nil"})", notRecorded, notRecorded},
    };
    for (const Case& c : cases) {
        const RecordedScheduleChange parsed = ScheduleChangeDetails::parse(c.details);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(parsed, (RecordedScheduleChange{c.from, c.to})) << c.details.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST(ScheduleChangeDetails, WritesUtcToTheSecondAndReadsBackWhatItWrote)
{
    // A missing moment is written as "nil" rather than left out, because a side that is left out
    // would read back as not recorded instead of cleared.
    EXPECT_EQ(ScheduleChangeDetails::json(std::nullopt, std::nullopt),
        QStringLiteral(R"({"planned_at":{"from":"nil","to":"nil"}})"));
    EXPECT_EQ(ScheduleChangeDetails::json(utc(2025, 3, 4, 23, 0, 0), std::nullopt),
        QStringLiteral(R"({"planned_at":{"from":"2025-03-04T23:00:00Z","to":"nil"}})"));

    // Another zone is written in UTC; a fraction is dropped, not rounded.
    const QDateTime tokyo(QDate(2025, 3, 5), QTime(8, 0, 0, 999), QTimeZone("Asia/Tokyo"));
    // 08:00:00.999 on 5 March in Tokyo, nine hours ahead, is 23:00:00.999 on 4 March in UTC.
    // Rounding would have given 23:00:01.
    const QString written = ScheduleChangeDetails::json(std::nullopt, tokyo);
    EXPECT_EQ(written, QStringLiteral(R"({"planned_at":{"from":"nil","to":"2025-03-04T23:00:00Z"}})"));
    // The comparison uses the whole second, since the 999 milliseconds are gone once the moment is
    // written.
    EXPECT_EQ(ScheduleChangeDetails::parse(written), (RecordedScheduleChange{cleared, date(utc(2025, 3, 4, 23, 0, 0))}));

    // A moment that is not valid is written so that it reads as not recorded,
    // never as a made-up day or as "no plan day".
    EXPECT_EQ(ScheduleChangeDetails::parse(ScheduleChangeDetails::json(QDateTime(), utc(2025, 1, 1, 0, 0, 0))),
        (RecordedScheduleChange{notRecorded, date(utc(2025, 1, 1, 0, 0, 0))}));
}

TEST(ScheduleChangeDetails, ExtraKeysAreSortedAroundTheRecordAndNeverChangeWhatIsRead)
{
    const QDateTime day = utc(2025, 3, 4, 23, 0, 0);
    // The keys are given out of order, and one of them is "planned_at" itself, to show that the
    // real record replaces an extra of that name.
    const QJsonObject placement{{"source", "drag"}, {"pinned_type", "morning"}, {"sort_index_pinned", 2},
        {"overflow", false}, {"planned_at", "overwritten"}};
    const QString written = ScheduleChangeDetails::json(std::nullopt, day, placement);
    // Keys come out in alphabetical order, so the record stands between "pinned_type" and
    // "sort_index_pinned". The number and the boolean keep their JSON types.
    EXPECT_EQ(written, QStringLiteral(R"({"overflow":false,"pinned_type":"morning",)"
                                      R"("planned_at":{"from":"nil","to":"2025-03-04T23:00:00Z"},)"
                                      R"("sort_index_pinned":2,"source":"drag"})"));
    EXPECT_EQ(ScheduleChangeDetails::parse(written), (RecordedScheduleChange{cleared, date(day)}));

    // An empty set of extras adds nothing, and equal sides are still both written out.
    EXPECT_EQ(ScheduleChangeDetails::json(day, day, QJsonObject()),
        QStringLiteral(R"({"planned_at":{"from":"2025-03-04T23:00:00Z","to":"2025-03-04T23:00:00Z"}})"));
    // Texts in the extras are escaped as JSON.
    const QString quoted = ScheduleChangeDetails::json(day, std::nullopt, {{"target", "say \"hi\"\n"}});
    // In this raw string the backslashes are real characters of the JSON; in the literal passed in
    // above they stand for a quote and a line break.
    EXPECT_EQ(quoted, QStringLiteral(R"({"planned_at":{"from":"2025-03-04T23:00:00Z","to":"nil"},"target":"say \"hi\"\n"})"));
    EXPECT_EQ(ScheduleChangeDetails::parse(quoted), (RecordedScheduleChange{date(day), cleared}));
}

}  // namespace
}  // namespace wendril
