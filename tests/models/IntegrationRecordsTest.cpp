/*
 * Checks how integration sessions, provider names, request bodies and workflow states are read
 * from JSON or database rows and written back. Most tests walk a local table of cases through one
 * codec and compare the result with an expected optional, where an empty optional means the value
 * names nothing. Two readers with different strictness are covered: the provider codec rejects
 * unlisted text, while the slug codec keeps it and also translates legacy integer codes. Records
 * go through Coding::fromJson and Coding::toJson. Tests that need SQL open their own migrated
 * in-memory database, so no state passes between tests and they can run in any order.
 */
#include "models/IntegrationProvider.h"
#include "models/IntegrationSession.h"
#include "models/WorkflowState.h"
#include "coding/Records.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::object;
using test::utc;

// Compares the provider list with a table by position, so a changed order fails just like a
// changed name. Each provider is also looked up again from its raw text and, where it has one,
// from its legacy code.
TEST(IntegrationProvider, CasesInOrderWithTheirNamesCodesAndWriteBack)
{
    struct Case {
        IntegrationProvider provider;
        const char* raw;
        const char* display;
        // Empty for a provider that has no integer code, as with Google Calendar, which is
        // reachable by its slug alone.
        std::optional<int> legacy;
        bool writeBack;
    };
    const Case cases[] = {
        {IntegrationProvider::Todoist, "todoist", "Todoist", 0, true},
        {IntegrationProvider::TickTick, "ticktick", "TickTick", 1, true},
        {IntegrationProvider::Linear, "linear", "Linear", 2, true},
        {IntegrationProvider::Trello, "trello", "Trello", 3, false},
        {IntegrationProvider::Things, "things", "Things 3", 4, false},
        {IntegrationProvider::GoogleCalendar, "google_calendar", "Google Calendar", std::nullopt, false},
    };
    // An assertion rather than an expectation, because the loop below indexes allCases with
    // positions from this table. With a shorter list, carrying on would read past its end.
    ASSERT_EQ(IntegrationProviders::allCases.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(IntegrationProviders::allCases[i], c.provider) << c.raw;
        EXPECT_EQ(IntegrationProviders::rawValue(c.provider), QString::fromLatin1(c.raw));
        EXPECT_EQ(IntegrationProviders::displayName(c.provider), QString::fromLatin1(c.display));
        EXPECT_EQ(IntegrationProviders::legacyInt(c.provider), c.legacy) << c.raw;
        EXPECT_EQ(IntegrationProviders::supportsWriteBack(c.provider), c.writeBack) << c.raw;
        EXPECT_EQ(IntegrationProviders::fromRawValue(QString::fromLatin1(c.raw)), c.provider);
        // The reverse lookup needs a code to look up, and dereferencing an empty optional is
        // undefined, so providers without one skip it.
        if (c.legacy) {
            EXPECT_EQ(IntegrationProviders::fromLegacyInt(*c.legacy), c.provider);
        }
    }
}

// Lookups do no trimming, case folding or narrowing. The codes tried lie just outside the valid
// range 0 to 4, plus 4294967298, whose low 32 bits are 2. A lookup that cast to int first would
// wrongly return Linear for it.
TEST(IntegrationProvider, OnlyExactSlugsAndKnownCodesName)
{
    // Covers a camel-case spelling, other letter cases, a leading space, a display name and the
    // empty text. None of them may be mapped to the provider it resembles.
    for (const char* raw : {"googleCalendar", "Todoist", "TODOIST", " todoist", "Things 3", ""})
        EXPECT_EQ(IntegrationProviders::fromRawValue(QString::fromUtf8(raw)), std::nullopt) << raw;
    // A code that only matches after truncation to 32 bits names nothing.
    for (qint64 code : {qint64(5), qint64(-1), (qint64(1) << 32) + 2})
        EXPECT_EQ(IntegrationProviders::fromLegacyInt(code), std::nullopt) << code;

    // Decoding a provider value itself is strict: an unknown slug fails.
    EXPECT_EQ(ValueCodec<IntegrationProvider>::read(FieldInput::ofJsonValue(QStringLiteral("linear"), "p")),
        IntegrationProvider::Linear);
    // A well-formed slug that is not in the list throws here, whereas decodeIntegrationTypeSlug
    // hands such text back unchanged.
    EXPECT_THROW(ValueCodec<IntegrationProvider>::read(FieldInput::ofJsonValue(QStringLiteral("asana"), "p")),
        DecodingError);
    // The number 2 is Linear's legacy code, yet this codec does not translate codes. Data that may
    // still hold them has to go through the slug reader.
    EXPECT_THROW(ValueCodec<IntegrationProvider>::read(FieldInput::ofJsonValue(2, "p")), DecodingError);
    EXPECT_EQ(ValueCodec<IntegrationProvider>::writeJson(IntegrationProvider::GoogleCalendar),
        QJsonValue(QStringLiteral("google_calendar")));
}

// Text that parses completely as a 64-bit integer is treated as a code, and other text is kept as
// it stands. So "004" becomes 4 and then "things", while "5" parses but names no provider and
// gives nothing. Values that are neither text nor a number also give nothing instead of throwing.
TEST(IntegrationTypeSlug, JsonTextStaysUnlessItIsALegacyCode)
{
    struct Case {
        const char* json;  // the object holding "t"
        std::optional<QString> expected;
    };
    // The same code is tried quoted and unquoted, since both forms must give the same slug.
    // Out-of-range input differs by kind: twenty digits as text are kept as text, but the number
    // 1e30 gives nothing, as does the fractional 2.5.
    const Case cases[] = {
        {R"({"t":"todoist"})", QStringLiteral("todoist")},
        {R"({"t":"abc"})", QStringLiteral("abc")},  // no listed app: kept
        {R"({"t":"Todoist"})", QStringLiteral("Todoist")},
        {R"({"t":""})", QString()},                 // empty text, not absent
        {R"({"t":" 1"})", QStringLiteral(" 1")},    // not entirely digits
        {R"({"t":"1.0"})", QStringLiteral("1.0")},
        {R"({"t":"99999999999999999999"})", QStringLiteral("99999999999999999999")},  // beyond 64 bits
        {R"({"t":"2"})", QStringLiteral("linear")},
        {R"({"t":"004"})", QStringLiteral("things")},
        {R"({"t":"+1"})", QStringLiteral("ticktick")},
        {R"({"t":"-0"})", QStringLiteral("todoist")},
        {R"({"t":"5"})", std::nullopt},
        {R"({"t":"-1"})", std::nullopt},
        {R"({"t":2})", QStringLiteral("linear")},
        {R"({"t":4})", QStringLiteral("things")},
        {R"({"t":5})", std::nullopt},
        {R"({"t":-1})", std::nullopt},
        {R"({"t":2.5})", std::nullopt},
        {R"({"t":1e30})", std::nullopt},
        {R"({"t":true})", std::nullopt},
        {R"({"t":null})", std::nullopt},
        {R"({"t":["todoist"]})", std::nullopt},
        {R"({"t":{"slug":"todoist"}})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QString> slug = decodeIntegrationTypeSlug(object(c.json), QStringLiteral("t"));
        EXPECT_EQ(slug, c.expected) << c.json;
        // The empty text must stay distinguishable from absent.
        if (c.expected) {
            EXPECT_TRUE(slug.has_value()) << c.json;
        }
    }
    // No legacy code names Google Calendar.
    for (qint64 code = -2; code < 10; ++code) {
        // The range -2 to 9 reaches past both ends of the known codes 0 to 4. Codes outside them
        // give an empty optional, which also compares unequal to the slug.
        EXPECT_NE(decodeIntegrationTypeSlug(QJsonObject{{QStringLiteral("t"), code}}, QStringLiteral("t")),
            QStringLiteral("google_calendar"));
    }
}

// Applies the slug rule to database values, where the kind comes from SQLite's storage class
// instead of the JSON type.
TEST(IntegrationTypeSlug, RowValuesFollowTheSameRule)
{
    auto database = test::migratedMemoryDatabase();
    // A SELECT of literals without a FROM clause yields exactly one row, so the fetched optional
    // can be dereferenced and no table has to be filled. It supplies text, integer, real, null and
    // blob values at once.
    const Row row = database->read([](Database& db) {
        return *db.fetchOne(QStringLiteral(
            "SELECT 'linear' AS slug, '3' AS code_text, 3 AS code, 9 AS bad_code, 2.0 AS real_code, "
            "NULL AS null_value, x'00' AS blob, '' AS empty"));
    });
    struct Case {
        const char* column;
        std::optional<QString> expected;
    };
    // The real 2.0 counts as code 2 because it has no fraction, giving "linear". The column
    // "missing" is not in the SELECT at all and reads as absent, just like a null, instead of
    // raising an error.
    const Case cases[] = {
        {"slug", QStringLiteral("linear")}, {"code_text", QStringLiteral("trello")}, {"code", QStringLiteral("trello")},
        {"bad_code", std::nullopt}, {"real_code", QStringLiteral("linear")}, {"null_value", std::nullopt},
        {"blob", std::nullopt}, {"empty", QString()}, {"missing", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IntegrationTypeSlugCodec::read(FieldInput::ofRow(row, QString::fromLatin1(c.column))), c.expected)
            << c.column;
    }
    // Written back as plain optional text.
    EXPECT_EQ(IntegrationTypeSlugCodec::writeRow(std::nullopt), SqlValue());
    // Absent produces no JSON value whatsoever, while the empty text is still written as text. The
    // difference that reading preserves therefore survives writing too.
    EXPECT_EQ(IntegrationTypeSlugCodec::writeJson(std::nullopt), std::nullopt);
    EXPECT_EQ(IntegrationTypeSlugCodec::writeJson(QString()), QJsonValue(QString()));
}

// Three pairs of keys are tried in a fixed order: provider before integration_type, created_at
// before connected_at, and integration_email before account_email. The second key counts only if
// the first is missing or null. A first key holding the wrong kind of value fails the decode even
// when the second is valid.
TEST(IntegrationSession, OlderKeysAreReadOnlyWhenTheNewerOnesAreMissingOrNull)
{
    struct Case {
        const char* json;
        const char* failingKey;  // nullptr when it decodes
        const char* provider;
        std::optional<QDateTime> connectedAt;
        std::optional<QString> accountEmail;
    };
    // The input gives 10:15 at an offset of +01:00, which is 09:15 in UTC. A reader that ignored
    // the offset would be an hour out.
    const QDateTime created = utc(2025, 1, 31, 9, 15, 0);
    // The 250 milliseconds must survive reading, and the differing date shows which of the two
    // keys supplied the value.
    const QDateTime connected = utc(2024, 6, 1, 8, 0, 0, 250);
    // When both provider keys are missing or null, the error names "provider", the first one
    // tried. An error inside a calendar carries the whole path with its array index, as in
    // "integration_calendars[0].selected".
    const Case cases[] = {
        {R"({"id":"s","integration_type":"ticktick","status":"connected"})", nullptr, "ticktick", {}, {}},
        {R"({"id":"s","provider":"todoist","integration_type":"ticktick","status":"x"})", nullptr, "todoist", {}, {}},
        {R"({"id":"s","provider":null,"integration_type":"linear","status":"x"})", nullptr, "linear", {}, {}},
        {R"({"id":"s","provider":"asana","status":"x"})", nullptr, "asana", {}, {}},
        {R"({"id":"s","provider":"todoist","status":"x","created_at":"2025-01-31T10:15:00+01:00",)"
         R"("connected_at":"2024-06-01T08:00:00.250Z"})", nullptr, "todoist", created, {}},
        {R"({"id":"s","provider":"todoist","status":"x","connected_at":"2024-06-01T08:00:00.250Z"})", nullptr,
            "todoist", connected, {}},
        {R"({"id":"s","provider":"todoist","status":"x","created_at":null,"connected_at":"2024-06-01T08:00:00.250Z"})",
            nullptr, "todoist", connected, {}},
        {R"({"id":"s","provider":"t","status":"x","integration_email":"a@x.org","account_email":"b@x.org"})", nullptr,
            "t", {}, QStringLiteral("a@x.org")},
        {R"({"id":"s","provider":"t","status":"x","account_email":"b@x.org"})", nullptr, "t", {},
            QStringLiteral("b@x.org")},
        // Failures: the second key never rescues a value of the wrong kind.
        {R"({"id":"s","provider":7,"integration_type":"ticktick","status":"x"})", "provider", nullptr, {}, {}},
        {R"({"id":"s","status":"x"})", "provider", nullptr, {}, {}},
        {R"({"id":"s","provider":null,"integration_type":null,"status":"x"})", "provider", nullptr, {}, {}},
        {R"({"id":"s","provider":"t","status":"x","created_at":"yesterday","connected_at":"2024-06-01T08:00:00Z"})",
            "created_at", nullptr, {}, {}},
        {R"({"id":"s","provider":"t","status":"x","integration_email":false,"account_email":"b@x.org"})",
            "integration_email", nullptr, {}, {}},
        {R"({"provider":"t","status":"x"})", "id", nullptr, {}, {}},
        {R"({"id":"s","provider":"t"})", "status", nullptr, {}, {}},
        {R"({"id":"s","provider":"t","status":"x","integration_calendars":[{"id":"c","selected":"yes"}]})",
            "integration_calendars[0].selected", nullptr, {}, {}},
    };
    for (const Case& c : cases) {
        try {
            const auto session = Coding::fromJson<IntegrationSession>(object(c.json));
            // Fails a row that decoded although an error was expected; the catch branch checks the
            // opposite. Either assertion returns from the test, so the rows after it are not run.
            ASSERT_EQ(c.failingKey, nullptr) << c.json << " decoded";
            EXPECT_EQ(session.provider, QString::fromLatin1(c.provider)) << c.json;
            EXPECT_EQ(session.connectedAt, c.connectedAt) << c.json;
            EXPECT_EQ(session.accountEmail, c.accountEmail) << c.json;
        } catch (const DecodingError& error) {
            ASSERT_NE(c.failingKey, nullptr) << c.json << ": " << error.what();
            // The key is compared, not just the exception type, so a decode that fails for some
            // unrelated reason does not pass.
            EXPECT_EQ(error.key(), QString::fromLatin1(c.failingKey)) << error.what();
        }
    }
}

// The input uses provider, connected_at and account_email, and the output must use
// integration_type, created_at and integration_email instead. Reading the output again shows that
// both sets of keys lead to the same session.
TEST(IntegrationSession, WritesUnderTheNewerKeysAndReadsItsOwnEncodingBack)
{
    const auto session = Coding::fromJson<IntegrationSession>(object(
        R"({"id":"s1","provider":"google_calendar","status":"connected","connected_at":"2024-06-01T08:00:00Z",)"
        R"("account_email":"me@x.org","integration_calendars":[{"id":"c1"},)"
        R"({"id":"c2","summary":"Work","selected":true,"background_color":"#fff","primary":false,"access_role":"owner"}]})"));
    // This and the size check are assertions because the lines below dereference the optional and
    // index its first two elements.
    ASSERT_TRUE(session.integrationCalendars);
    ASSERT_EQ(session.integrationCalendars->size(), 2u);
    // A calendar with only an id has every other field absent, not false.
    IntegrationSession::IntegrationCalendar onlyId;
    onlyId.id = QStringLiteral("c1");
    EXPECT_EQ(session.integrationCalendars->at(0), onlyId);
    // An explicit false has to stay false here, since the field also has an absent state that
    // means something else.
    EXPECT_EQ(session.integrationCalendars->at(1).primary, false);

    const QJsonObject written = Coding::toJson(session);
    // QJsonObject::keys returns the names sorted, so the expected list is alphabetical. Comparing
    // the complete list also proves that provider, connected_at and account_email are not written
    // alongside their replacements.
    EXPECT_EQ(written.keys(), (QStringList{QStringLiteral("created_at"), QStringLiteral("id"),
                                  QStringLiteral("integration_calendars"), QStringLiteral("integration_email"),
                                  QStringLiteral("integration_type"), QStringLiteral("status")}));
    // A time on a whole second is written without a fraction.
    EXPECT_EQ(written.value(QStringLiteral("created_at")), QJsonValue(QStringLiteral("2024-06-01T08:00:00Z")));
    // Absent calendar fields are left out of the object, not written as null.
    EXPECT_EQ(written.value(QStringLiteral("integration_calendars")).toArray().at(0).toObject(),
        object(R"({"id":"c1"})"));

    // Only integration_type is present in the written object, so this decode depends on the
    // fallback from provider.
    const auto back = Coding::fromJson<IntegrationSession>(written);
    EXPECT_EQ(back.id, session.id);
    EXPECT_EQ(back.provider, session.provider);
    EXPECT_EQ(back.status, session.status);
    EXPECT_EQ(back.connectedAt, session.connectedAt);
    EXPECT_EQ(back.accountEmail, session.accountEmail);
    EXPECT_EQ(back.integrationCalendars, session.integrationCalendars);

    // Without the optional parts only the three required keys are written.
    const auto bare = Coding::fromJson<IntegrationSession>(object(R"({"id":"s","provider":"linear","status":"broken"})"));
    EXPECT_EQ(Coding::toJson(bare), object(R"({"id":"s","integration_type":"linear","status":"broken"})"));
}

TEST(IntegrationRequests, BodiesHoldExactlyTheirKeysInBackendForms)
{
    // Expiry in another zone and with milliseconds goes out in UTC without them.
    const TickTickSessionCreateRequest tickTick{QStringLiteral("token"), QStringLiteral("{\"platform\":\"web\"}"),
        QDateTime(QDate(2025, 1, 31), QTime(10, 15, 0, 500), QTimeZone(3600))};
    // The expiry 10:15:00.500 at one hour east of UTC becomes 09:15:00Z: the half second is
    // dropped, not rounded up. The device description stays a string that contains JSON text and
    // is not expanded into a nested object.
    EXPECT_EQ(Coding::toJson(tickTick),
        object(R"({"access_token":"token","x_device":"{\"platform\":\"web\"}","expired_at":"2025-01-31T09:15:00Z"})"));

    // Equality and hashing take in the selected flag as well as the id. Of the three entries, the
    // two identical ones collapse and the one with false remains, which leaves two.
    EXPECT_EQ(QSet<GoogleCalendarSelection>({{QStringLiteral("a"), true}, {QStringLiteral("a"), true},
                  {QStringLiteral("a"), false}})
                  .size(),
        2);

    const GoogleCalendarSelectionRequest selection{
        {{QStringLiteral("primary@x.org"), true}, {QStringLiteral("team"), false}}};
    const QJsonObject body = Coding::toJson(selection);
    EXPECT_EQ(body, object(R"({"calendars":[{"id":"primary@x.org","selected":true},{"id":"team","selected":false}]})"));
    EXPECT_EQ(Coding::fromJson<GoogleCalendarSelectionRequest>(body), selection);
    // An empty selection still sends the key with an empty array.
    EXPECT_EQ(Coding::toJson(GoogleCalendarSelectionRequest{}), object(R"({"calendars":[]})"));

    // Every key of these bodies is required.
    EXPECT_THROW(Coding::fromJson<GoogleCalendarSelection>(object(R"({"id":"a"})")), DecodingError);
    // The object lacks expired_at, and a missing expiry is an error instead of being filled with a
    // default.
    EXPECT_THROW(Coding::fromJson<TickTickSessionCreateRequest>(object(R"({"access_token":"a","x_device":"b"})")),
        DecodingError);
}

// Takes one state with every optional field set and one with none through JSON, a hash set and the
// database, so that both present and absent values are covered on each path.
TEST(WorkflowState, RoundTripsThroughJsonAndItsRow)
{
    const WorkflowState full{QStringLiteral("st1"), QStringLiteral("In Progress"), QStringLiteral("#f2c94c"), 2.5,
        QStringLiteral("started")};
    const WorkflowState bare{QStringLiteral("st2"), QStringLiteral("Backlog"), {}, {}, {}};

    // Inserting the full state twice must leave one copy, which requires equal states to have
    // equal hashes.
    EXPECT_EQ(QSet<WorkflowState>({full, bare, full}).size(), 2);
    for (const WorkflowState& state : {full, bare})
        EXPECT_EQ(Coding::fromJson<WorkflowState>(Coding::toJson(state)), state) << state.id.toStdString();
    EXPECT_EQ(Coding::toJson(bare), object(R"({"id":"st2","name":"Backlog"})"));
    // An explicit null reads the same as a missing key, although the writer leaves the key out.
    EXPECT_EQ(Coding::fromJson<WorkflowState>(object(R"({"id":"st2","name":"Backlog","color":null})")), bare);
    EXPECT_THROW(Coding::fromJson<WorkflowState>(object(R"({"id":"st2"})")), DecodingError);
    // Numeric text is not converted: "1" in sort_index fails the decode even though the field is
    // optional.
    EXPECT_THROW(Coding::fromJson<WorkflowState>(object(R"({"id":"st2","name":"B","sort_index":"1"})")), DecodingError);

    auto database = test::migratedMemoryDatabase();
    database->write([&](Database& db) {
        Records::save(db, full);
        Records::save(db, bare);
        EXPECT_EQ(Records::fetchByKey<WorkflowState>(db, full.id), full);
        EXPECT_EQ(Records::fetchByKey<WorkflowState>(db, bare.id), bare);
        // Only the bare state has no color, so a count of one shows that absent is stored as SQL
        // NULL and not as empty text.
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM workflowState WHERE color IS NULL")), 1);
    });
}

}  // namespace
}  // namespace wendril
