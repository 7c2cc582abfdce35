/*
 * Exercises a follow-up record from backend JSON through the database table and back, together
 * with the rules for its due day, person names and name suggestions. Most tests walk a table: each
 * row starts from a fresh copy of a known record, changes one thing and compares the whole result,
 * so a side effect on another field fails too. The JSON and C++ forms of the base record have to
 * stay in step, because the decoding tests compare one with the other. Tests share only constants,
 * and the one that needs a table makes its own in-memory database, so they can run in any order.
 */
#include "models/FollowUp.h"

#include "coding/Records.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace wendril {
namespace {

using test::object;
using test::utc;
using test::merged;

// A fixed zone keeps the day results the same on whatever machine runs the tests. It also serves
// as the default calendar for at() and for the rows of the default-day table.
const Calendar berlin(QTimeZone("Europe/Berlin"));

// A wall-clock time in the calendar's zone, "yyyy-MM-ddTHH:mm:ss".
QDateTime at(const char* localTime, const Calendar& calendar = berlin)
{
    // Parsing text without an offset gives a time in the machine's own zone. Only its date and
    // clock reading are used, and the return line puts them in the calendar's zone; returning the
    // parsed value itself would shift each "now" on a machine outside that zone.
    const QDateTime parsed = QDateTime::fromString(QString::fromLatin1(localTime), Qt::ISODate);
    return QDateTime(parsed.date(), parsed.time(), calendar.timeZone());
}

QString repeated(const char* utf8, int times)
{
    return QString::fromUtf8(utf8).repeated(times);
}

// Must describe the same record as baseFollowUp(). The optional keys, the state and the flags are
// left out on purpose, so decoding it also checks their defaults.
const char* const baseJson = R"({"id":"f1","task_id":"t1","person_name":"Ana","follow_up_on":"2026-03-10",)"
                             R"("created_at":"2026-03-03T09:00:00Z"})";

// Fields not set here keep their member defaults: open, not deleted, all flags false. Decoding
// cases with an empty change rely on exactly that.
FollowUp baseFollowUp()
{
    FollowUp followUp;
    followUp.id = QStringLiteral("f1");
    followUp.taskId = QStringLiteral("t1");
    followUp.personName = QStringLiteral("Ana");
    followUp.followUpOn = QStringLiteral("2026-03-10");
    followUp.createdAt = utc(2026, 3, 3, 9, 0, 0);
    return followUp;
}

// Gives a value other than the default to each field except createSentAt, so a field lost on the
// way to or from storage shows up in a comparison. createSentAt stays empty because JSON never
// carries it and the JSON round trip compares whole records. The fractions .250 and .999 test the
// milliseconds of the table. Designated initializers have to follow the order in which the members
// are declared.
FollowUp fullFollowUp()
{
    return FollowUp{.id = QStringLiteral("f2"),
        .userId = QStringLiteral("u1"),
        .taskId = QStringLiteral("t2"),
        .personName = QStringLiteral("Renée Ørsted"),
        .followUpOn = QStringLiteral("2026-04-01"),
        .state = FollowUpState::Cancelled,
        .note = QStringLiteral("Asked by mail"),
        .createdAt = utc(2026, 3, 3, 9, 0, 0, 250),
        .updatedAt = utc(2026, 3, 4, 10, 0, 0),
        .isDirty = true,
        .isNew = true,
        .deletedAt = utc(2026, 3, 5, 11, 0, 0, 999),
        .createdByParse = true,
        .createSentAt = std::nullopt};
}

// Read by itself, an unknown state is an error. The same text under "state" inside a follow-up is
// tolerated and becomes open, which the next test covers.
TEST(FollowUpState, OnItsOwnOnlyTheThreeExactRawTextsAreStates)
{
    EXPECT_EQ(FollowUpStates::rawValue(FollowUpState::Cancelled), QStringLiteral("cancelled"));
    for (FollowUpState state : FollowUpStates::allCases) {
        const QJsonValue raw = FollowUpStates::rawValue(state);
        EXPECT_EQ(ValueCodec<FollowUpState>::read(FieldInput::ofJsonValue(raw, QStringLiteral("state"))), state);
    }
    // One near miss of each kind: another spelling, another case, another word and no text.
    // fromRawValue() answers these with an empty optional, the codec with an exception.
    for (const char* bad : {"canceled", "Open", "closed", ""}) {
        EXPECT_EQ(FollowUpStates::fromRawValue(QString::fromLatin1(bad)), std::nullopt) << bad;
        EXPECT_THROW(ValueCodec<FollowUpState>::read(
                         FieldInput::ofJsonValue(QJsonValue(QString::fromLatin1(bad)), QStringLiteral("state"))),
            DecodingError)
            << bad;
    }
}

// Only the ids can make a follow-up fail. "id" and "task_id" are required, while "user_id" may be
// absent or null but not of a wrong type. Other unreadable values cost just their own field.
TEST(FollowUp, BackendObjectsDecodeLenientlyExceptForTheirIds)
{
    struct Case {
        const char* changes;
        std::function<void(FollowUp&)> expect;  // applied to `baseFollowUp()`
    };
    // An empty change means that the odd value is ignored and the default stays, as with a state
    // of 2 or a note of 5. The name and the day have a value in the base JSON, so their rows must
    // clear it: an unreadable one becomes empty text. The "deleted_at" row checks the offset:
    // 11:00 at +01:00 is 10:00 UTC.
    const Case cases[] = {
        {R"({"state":"cancelled"})", [](FollowUp& f) { f.state = FollowUpState::Cancelled; }},
        {R"({"state":"done"})", [](FollowUp& f) { f.state = FollowUpState::Done; }},
        {R"({"state":null})", [](FollowUp&) {}},
        {R"({"state":2})", [](FollowUp&) {}},
        {R"({"state":"canceled"})", [](FollowUp&) {}},  // the American spelling is not a state
        {R"({"state":"Done"})", [](FollowUp&) {}},
        {R"({"person_name":null})", [](FollowUp& f) { f.personName.clear(); }},
        {R"({"person_name":7})", [](FollowUp& f) { f.personName.clear(); }},
        {R"({"follow_up_on":20260310})", [](FollowUp& f) { f.followUpOn.clear(); }},
        {R"({"note":5})", [](FollowUp&) {}},
        {R"({"note":" call back "})", [](FollowUp& f) { f.note = QStringLiteral(" call back "); }},
        {R"({"user_id":null})", [](FollowUp&) {}},
        {R"({"updated_at":"yesterday","deleted_at":false})", [](FollowUp&) {}},
        {R"({"deleted_at":"2026-03-05T11:00:00+01:00"})", [](FollowUp& f) { f.deletedAt = utc(2026, 3, 5, 10, 0, 0); }},
        {R"({"is_dirty":"yes","is_new":1,"created_by_parse":"true"})", [](FollowUp&) {}},
        {R"({"is_dirty":true,"is_new":true,"created_by_parse":true})",
            [](FollowUp& f) { f.isDirty = f.isNew = f.createdByParse = true; }},
    };
    for (const Case& c : cases) {
        FollowUp expected = baseFollowUp();
        c.expect(expected);
        // A case that throws is reported with its JSON and the loop goes on; uncaught, the
        // exception would end the test and hide the cases after it.
        try {
            EXPECT_EQ(Coding::fromJson<FollowUp>(merged(object(baseJson), c.changes)), expected) << c.changes;
        } catch (const DecodingError& error) {
            ADD_FAILURE() << c.changes << ": " << error.what();
        }
    }

    struct Failure {
        const char* changes;
        const char* failingKey;
    };
    // "<missing>" stands for a key that is taken out. Were it passed on as ordinary text it would
    // be a readable id, and these rows would decode.
    const Failure failures[] = {
        {R"({"id":"<missing>"})", "id"},
        {R"({"task_id":"<missing>"})", "task_id"},
        {R"({"task_id":null})", "task_id"},
        {R"({"task_id":12})", "task_id"},
        {R"({"user_id":12})", "user_id"},
    };
    for (const Failure& f : failures) {
        try {
            Coding::fromJson<FollowUp>(merged(object(baseJson), f.changes));
            // Reached only when nothing was thrown. Checking the key in the handler below makes
            // sure that the decoding failed for the intended field and not for some other one.
            ADD_FAILURE() << f.changes << " decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.key(), QString::fromLatin1(f.failingKey)) << f.changes << ": " << error.what();
        }
    }
}

TEST(FollowUp, AMissingOrUnreadableCreationTimeIsTheMomentOfDecoding)
{
    for (const char* json : {R"({"id":"f1","task_id":"t1"})", R"({"id":"f1","task_id":"t1","created_at":"soon"})",
             R"({"id":"f1","task_id":"t1","created_at":null,"person_name":"Bo"})"}) {
        // The decoder takes the current time itself, so the exact value can't be predicted.
        // Reading the clock on both sides brackets it, and the bounds are inclusive because all
        // three readings may fall in the same millisecond.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const FollowUp decoded = Coding::fromJson<FollowUp>(object(json));
        const QDateTime after = QDateTime::currentDateTimeUtc();
        EXPECT_GE(decoded.createdAt, before) << json;
        EXPECT_LE(decoded.createdAt, after) << json;
        // None of these objects has a state or a day either: the follow-up is then open and its
        // day is empty text, not an error.
        EXPECT_EQ(decoded.state, FollowUpState::Open);
        EXPECT_EQ(decoded.followUpOn, QString());
        EXPECT_FALSE(decoded.isDirty || decoded.isNew || decoded.createdByParse) << json;
    }
}

TEST(FollowUp, EncodingWritesOptionalKeysOnlyWhenPresent)
{
    // The whole object is compared, so an absent note, user, update time or deletion written as
    // null would fail as well. The three flags and the state are written even at their defaults.
    EXPECT_EQ(Coding::toJson(baseFollowUp()),
        object(R"({"id":"f1","state":"open","task_id":"t1","person_name":"Ana","follow_up_on":"2026-03-10",)"
               R"("created_at":"2026-03-03T09:00:00Z","is_dirty":false,"is_new":false,"created_by_parse":false})"));

    FollowUp full = fullFollowUp();
    // Times are written to JSON in whole seconds. With the fractions of fullFollowUp() left in,
    // the record read back would differ from the one written and the round trip below would fail.
    full.createdAt = utc(2026, 3, 3, 9, 0, 0);
    full.deletedAt = utc(2026, 3, 5, 11, 0, 0);
    const QJsonObject written = Coding::toJson(full);
    EXPECT_EQ(written.value(QStringLiteral("state")), QJsonValue(QStringLiteral("cancelled")));
    EXPECT_EQ(Coding::fromJson<FollowUp>(written), full);
    // When its create left is the device's own record: never sent.
    full.createSentAt = utc(2026, 3, 3, 9, 0, 1);
    EXPECT_FALSE(Coding::toJson(full).contains(QLatin1String("create_sent_at")));
}

// Unlike JSON, the table keeps milliseconds and createSentAt, so records are compared here without
// rounding anything first.
TEST(FollowUp, RowsRoundTripThroughTheMigratedTable)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        // Both rows stay in the table for the steps below: "f1" is saved again with changes and
        // "f2" gets an unknown state.
        for (const FollowUp& followUp : {fullFollowUp(), baseFollowUp()}) {
            Records::save(db, followUp);
            EXPECT_EQ(Records::fetchByKey<FollowUp>(db, followUp.id), followUp);
        }
        FollowUp sent = fullFollowUp();
        sent.id = QStringLiteral("f-sent");
        sent.createSentAt = utc(2026, 3, 3, 9, 0, 1, 500);
        Records::save(db, sent);
        EXPECT_EQ(Records::fetchByKey<FollowUp>(db, sent.id), sent);
        // Has the id "f1" of a row already stored, so this save has to replace that row's values.
        // Finding the new day and the dirty flag under the same key shows that it did.
        FollowUp chased = baseFollowUp();
        chased.followUpOn = QStringLiteral("2026-03-17");
        chased.isDirty = true;
        Records::save(db, chased);
        EXPECT_EQ(Records::fetchByKey<FollowUp>(db, chased.id), chased);
        // Looks at the column directly. Reading through the record would not catch a wrongly
        // spelled state, since unknown text comes back as open.
        EXPECT_EQ(db.fetchValue<QString>(QStringLiteral("SELECT state FROM follow_up WHERE id = ?"), {chased.id}),
            QStringLiteral("open"));

        // A state written by some other spelling reads as open rather than
        // losing the follow-up.
        db.execute(QStringLiteral("UPDATE follow_up SET state = ? WHERE id = ?"),
            {QStringLiteral("canceled"), QStringLiteral("f2")});
        FollowUp expected = fullFollowUp();
        expected.state = FollowUpState::Open;
        EXPECT_EQ(Records::fetchByKey<FollowUp>(db, QStringLiteral("f2")), expected);
    });
}

// Due means that the given day is the follow-up's day or later, the state is open and there is no
// deletion time.
TEST(FollowUp, DueFromItsDayWhileOpen)
{
    struct Case {
        std::function<void(FollowUp&)> apply;
        const char* day;
        bool due;
    };
    // The first three rows move only the day around 2026-03-10: the day itself is due, the 9th is
    // not, and a day in the next year still is. The last three use 2026-03-20, when the open
    // record would be due, so only the state or the deletion can turn the answer to false.
    const Case cases[] = {
        {[](FollowUp&) {}, "2026-03-10", true},
        {[](FollowUp&) {}, "2026-03-09", false},
        {[](FollowUp&) {}, "2027-01-01", true},
        {[](FollowUp& f) { f.state = FollowUpState::Cancelled; }, "2026-03-20", false},
        {[](FollowUp& f) { f.state = FollowUpState::Done; }, "2026-03-20", false},
        {[](FollowUp& f) { f.deletedAt = utc(2026, 3, 4, 0, 0, 0); }, "2026-03-20", false},
    };
    for (const Case& c : cases) {
        FollowUp followUp = baseFollowUp();
        c.apply(followUp);
        EXPECT_EQ(followUp.isDue(QString::fromLatin1(c.day)), c.due) << c.day;
    }
}

TEST(FollowUp, ReturnRowTitleKeepsBothPartsAsTheyAre)
{
    FollowUp followUp = baseFollowUp();
    followUp.personName = QStringLiteral(" Ana ");
    // The doubled spaces are one from the wording and one from the name or the task title. Nothing
    // is trimmed when the title is built, so trimming has to happen earlier if it is wanted.
    EXPECT_EQ(followUp.returnRowTitle(QStringLiteral(" Send the contract ")),
        QStringLiteral("Follow up with  Ana :  Send the contract "));
}

TEST(FollowUp, PushedContentIsWhatThePushSendsPlusTheDeletion)
{
    struct Case {
        const char* change;
        std::function<void(FollowUp&)> apply;
        bool same;
    };
    // Each row changes a single field of fullFollowUp(). Because that record has them all filled,
    // reset() and setting a flag to false are real changes. Ids, user, times and flags may differ
    // without counting, while even a change of letter case in the name counts.
    const Case cases[] = {
        {"id", [](FollowUp& f) { f.id = QStringLiteral("server-id"); }, true},
        {"userId", [](FollowUp& f) { f.userId.reset(); }, true},
        {"createdAt", [](FollowUp& f) { f.createdAt = f.createdAt.addSecs(1); }, true},
        {"updatedAt", [](FollowUp& f) { f.updatedAt.reset(); }, true},
        {"isDirty", [](FollowUp& f) { f.isDirty = false; }, true},
        {"isNew", [](FollowUp& f) { f.isNew = false; }, true},
        {"createdByParse", [](FollowUp& f) { f.createdByParse = false; }, true},
        {"taskId", [](FollowUp& f) { f.taskId = QStringLiteral("t9"); }, false},
        {"personName", [](FollowUp& f) { f.personName = f.personName.toLower(); }, false},
        {"followUpOn", [](FollowUp& f) { f.followUpOn = QStringLiteral("2026-04-02"); }, false},
        {"state", [](FollowUp& f) { f.state = FollowUpState::Done; }, false},
        {"note", [](FollowUp& f) { f.note.reset(); }, false},
        {"deletedAt", [](FollowUp& f) { f.deletedAt.reset(); }, false},
    };
    const FollowUp sent = fullFollowUp();
    for (const Case& c : cases) {
        FollowUp stored = sent;
        c.apply(stored);
        // Asked in both directions, because a comparison that looked only at the fields one side
        // has would pass one way and fail the other.
        EXPECT_EQ(stored.hasSamePushedContent(sent), c.same) << c.change;
        EXPECT_EQ(sent.hasSamePushedContent(stored), c.same) << c.change;
    }
}

// Names are trimmed first and then limited to 100 visible characters. A name that is blank or too
// long gives an empty optional; it is not cut short.
TEST(FollowUpRules, PersonNamesAreTrimmedAndCountedAsTheUserSeesThem)
{
    struct Case {
        QString raw;
        std::optional<QString> normalized;
    };
    const QString hundredAccents = repeated("e\u0301", 100);           // 200 UTF-16 units
    const QString hundredEmoji = repeated("👩🏽‍💻", 100);              // skin tone and joiner: 700 units
    // A flag is a pair of regional indicators of two UTF-16 units each, so this is 400 units but
    // 100 characters.
    const QString hundredFlags = repeated("🇵🇹", 100);
    // The rows sit on both sides of the limit: 100 pass, 101 do not. Two spaces, 100 letters and a
    // newline are 103 units but pass, which shows that trimming comes before counting. The family
    // emoji joins several code points into one character, so 99 letters and the family make
    // exactly 100. The accents come back in their decomposed form, as they were given.
    const Case cases[] = {
        {QStringLiteral("  Ana María \n"), QStringLiteral("Ana María")},
        {QString::fromUtf8("\u00a0Bo\u2028"), QStringLiteral("Bo")},
        {QStringLiteral("ANA  de\tSouza"), QStringLiteral("ANA  de\tSouza")},  // case and inner spaces stay
        {QStringLiteral(" \t\r\n "), std::nullopt},
        {QString(), std::nullopt},
        {repeated("a", 100), repeated("a", 100)},
        {repeated("a", 101), std::nullopt},
        {QStringLiteral("  ") + repeated("a", 100) + QStringLiteral("\n"), repeated("a", 100)},
        {hundredAccents, hundredAccents},
        {hundredAccents + QStringLiteral("e"), std::nullopt},
        {hundredEmoji, hundredEmoji},
        {hundredEmoji + QString::fromUtf8("👍🏽"), std::nullopt},
        {hundredFlags, hundredFlags},
        {repeated("a", 99) + QString::fromUtf8("👨‍👩‍👧‍👦"), repeated("a", 99) + QString::fromUtf8("👨‍👩‍👧‍👦")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FollowUpRules::normalizedPersonName(c.raw), c.normalized) << c.raw.toStdString();
}

TEST(FollowUpRules, ValidDaysAreCanonicalAsciiGregorianDays)
{
    // February 29 needs a leap year: 2000 is one because it divides by 400, and by the same
    // arithmetic so is year 0. The text check accepts year 0 although QDate has no such year, so a
    // valid day may still not convert to a date.
    for (const char* day : {"2024-02-29", "2000-02-29", "2026-01-31", "2026-12-31", "2026-04-30", "0000-02-29",
             "2026-03-31", "2026-05-31", "2026-06-30", "2026-07-31", "2026-08-31", "2026-09-30", "2026-10-31",
             "2026-11-30"})
        EXPECT_TRUE(FollowUpRules::isValidDay(QString::fromUtf8(day))) << day;
    // 1900 divides by 100 but not by 400, so it has no February 29. Several of the malformed
    // texts, such as "2026-1-011", "+026-03-05" and the ones in other digits, are ten characters
    // long, so a check of the length alone would let them through. The digits must be ASCII; a
    // test for any Unicode digit would accept the last two.
    for (const char* day : {"2026-02-29", "1900-02-29", "2026-04-31", "2026-06-31", "2026-09-31", "2026-11-31",
             "2024-02-30", "2026-13-01", "2026-00-10", "2026-01-00",
             "2026-1-011", " 2026-03-05", "2026-03-05\n", "2026/03/05", "+026-03-05", "2026-03-0a", "",
             "٢٠٢٦-٠٣-٠٥", "２０２６-０３-０５"}) {
        EXPECT_FALSE(FollowUpRules::isValidDay(QString::fromUtf8(day))) << day;
    }
}

TEST(FollowUpRules, DefaultDayCountsFromTheActiveDay)
{
    const Calendar santiago(QTimeZone("America/Santiago"));
    struct Case {
        const char* now;
        int daysOut;
        const char* day;
        // Held by reference, so a calendar named in a row must outlive the table. That is why
        // santiago is declared before it.
        const Calendar& calendar = berlin;
    };
    // The active day begins at 05:00, and whole calendar days are added to it. At 02:00 on March
    // 10 it is still the 9th, and 9 + 7 gives the 16th; at 05:00 it is the 10th, which gives the
    // 17th. At 03:00 on 2026-03-01 the count starts from February 28 and ends on March 7.
    const Case cases[] = {
        {"2026-03-10T02:00:00", 7, "2026-03-16"},  // before 05:00 it is still the 9th
        {"2026-03-10T04:59:59", 7, "2026-03-16"},
        {"2026-03-10T05:00:00", 7, "2026-03-17"},
        {"2026-03-10T23:59:59", 7, "2026-03-17"},
        {"2026-01-28T12:00:00", 7, "2026-02-04"},  // across a month end
        {"2026-03-01T03:00:00", 7, "2026-03-07"},  // the small hours of the 1st belong to February
        {"2028-02-26T09:00:00", 3, "2028-02-29"},
        {"2026-12-30T09:00:00", 3, "2027-01-02"},
        {"2026-03-26T09:00:00", 7, "2026-04-02"},  // across the change to summer time
        {"2026-03-10T09:00:00", 0, "2026-03-10"},
        // Chile's summer time begins at midnight, so the target day has no
        // 00:00; it is still that day.
        {"2024-09-01T10:00:00", 7, "2024-09-08", santiago},
        {"2024-09-08T10:00:00", 7, "2024-09-15", santiago},
    };
    for (const Case& c : cases) {
        // The same calendar builds the time and is given to the rule. With two different zones the
        // 05:00 boundary would be tested at the wrong moment.
        EXPECT_EQ(FollowUpRules::defaultDay(at(c.now, c.calendar), c.daysOut, c.calendar), QString::fromLatin1(c.day))
            << c.now << " +" << c.daysOut;
    }
}

TEST(FollowUpRules, ChasingNeverCountsFromThePast)
{
    struct Case {
        const char* now;
        const char* day;
        const char* expected;
    };
    // The count starts from the later of the stored day and the active day. On March 10 a stored
    // 1st gives 10 + 7 = 17, while a stored 28th is kept as the start and gives April 4. Text that
    // can't be turned into a date is treated as no day at all, so the count starts from the active
    // day.
    const Case cases[] = {
        {"2026-03-10T12:00:00", "2026-03-01", "2026-03-17"},  // past: from today
        {"2026-03-10T12:00:00", "2026-03-10", "2026-03-17"},
        {"2026-03-10T12:00:00", "2026-03-20", "2026-03-27"},  // future: from that day
        {"2026-03-10T12:00:00", "2026-03-28", "2026-04-04"},
        {"2026-03-11T03:00:00", "2026-03-10", "2026-03-17"},  // before 05:00 today is the 10th
        {"2026-03-11T03:00:00", "2026-03-01", "2026-03-17"},
        {"2026-03-10T12:00:00", "2026-02-30", "2026-03-17"},  // invalid: the default day
        {"2026-03-10T12:00:00", "2026-3-20", "2026-03-17"},
        {"2026-03-10T12:00:00", "", "2026-03-17"},
        {"2026-03-10T12:00:00", "0000-01-01", "2026-03-17"},  // valid text, but no such date
    };
    for (const Case& c : cases) {
        const QString day = QString::fromLatin1(c.day);
        EXPECT_EQ(FollowUpRules::dayAfter(day, 7, at(c.now), berlin), QString::fromLatin1(c.expected))
            << c.now << " " << c.day;
        // Without a picked day, chaseDay() has to agree with dayAfter() for seven days, so both
        // share the expected column.
        EXPECT_EQ(FollowUpRules::chaseDay(day, std::nullopt, at(c.now), berlin), QString::fromLatin1(c.expected))
            << c.now << " " << c.day;
    }
    EXPECT_EQ(FollowUpRules::dayAfter(QStringLiteral("2026-03-20"), 3, at("2026-03-10T12:00:00"), berlin),
        QStringLiteral("2026-03-23"));

    // A picked day is the user's choice: given back as it is.
    for (const char* picked : {"2026-03-12", "next week", ""}) {
        // An empty text is still a pick, unlike std::nullopt above. The pick is not checked, so
        // the result of chaseDay() need not be a valid day.
        EXPECT_EQ(FollowUpRules::chaseDay(QStringLiteral("2026-03-01"), QString::fromLatin1(picked),
                      at("2026-03-10T12:00:00"), berlin),
            QString::fromLatin1(picked));
    }
}

TEST(FollowUpPeople, HistoryIsTheNewestSpellingOfEachNameIgnoringCase)
{
    // Builds follow-ups that differ only in id, name and the day in March 2026 on which they were
    // created, the things the history goes by.
    const auto followUp = [](const char* id, const char* name, int day) {
        FollowUp f = baseFollowUp();
        f.id = QString::fromLatin1(id);
        f.personName = QString::fromUtf8(name);
        f.createdAt = utc(2026, 3, day, 9, 0, 0);
        return f;
    };
    // Given oldest first: the order comes from the creation times.
    const std::vector<FollowUp> followUps = {followUp("f1", "Bo", 1), followUp("f2", "ana ", 2),
        followUp("f3", "Ana", 3)};
    // "ana " and "Ana" are the same name once trimmed and compared without case, and the spelling
    // from the 3rd wins over the one from the 2nd. The limit counts names, not follow-ups: with 1
    // only "Ana" is left.
    EXPECT_EQ(FollowUpPeople::history(followUps, 8), QStringList({"Ana", "Bo"}));
    EXPECT_EQ(FollowUpPeople::history(followUps, 1), QStringList({"Ana"}));
    EXPECT_EQ(FollowUpPeople::history(followUps, 0), QStringList());

    // The two newest entries are blank and 101 characters long, so they give no name and take no
    // place. "b" beats "a" at the same time by its id, which gives "JO". The three spellings of
    // Élodie fold together across the accented capital, and the one from the 4th wins, trimmed.
    const std::vector<FollowUp> mixed = {
        followUp("a", "jo", 5),
        followUp("b", "JO", 5),  // same time: the larger id is newer
        followUp("c", " \n ", 6),
        followUp("d", repeated("x", 101).toUtf8().constData(), 6),
        followUp("e", " Élodie\t", 4),
        followUp("f", "ÉLODIE", 3),
        followUp("g", "élodie", 2),
    };
    EXPECT_EQ(FollowUpPeople::history(mixed, 8), QStringList({"JO", QString::fromUtf8("Élodie")}));
}

// The query is trimmed and compared without case, and the names come back in their own spelling.
TEST(FollowUpPeople, MatchesListPrefixesFirstThenContainment)
{
    const QStringList names = {"Dan", "Ana", "Bob"};
    // "Ana" starts with the query and moves ahead of "Dan", which only contains it, although "Dan"
    // comes first in the list. "Bob" has no match and is dropped.
    EXPECT_EQ(FollowUpPeople::matches(QStringLiteral("an"), names), QStringList({"Ana", "Dan"}));
    EXPECT_EQ(FollowUpPeople::matches(QStringLiteral(" AN\n"), names), QStringList({"Ana", "Dan"}));
    // A blank query filters nothing and leaves the order of the list alone.
    EXPECT_EQ(FollowUpPeople::matches(QStringLiteral("   "), names), names);
    EXPECT_EQ(FollowUpPeople::matches(QStringLiteral("zed"), names), QStringList());
    // Equal names are not merged, and a name that both starts with the query and contains it again
    // is listed once: two in, two out.
    EXPECT_EQ(FollowUpPeople::matches(QStringLiteral("a"), QStringList({"Ana", "Ana"})), QStringList({"Ana", "Ana"}));
    // Ignoring case has to work beyond ASCII: "É" is found at the start of "élodie" and inside
    // "Renée".
    EXPECT_EQ(FollowUpPeople::matches(QString::fromUtf8("É"), QStringList({QString::fromUtf8("Renée"), QString::fromUtf8("élodie")})),
        QStringList({QString::fromUtf8("élodie"), QString::fromUtf8("Renée")}));
}

}  // namespace
}  // namespace wendril
