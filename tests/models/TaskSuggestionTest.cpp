/*
 * Checks how task suggestions, their sources and statuses, and carry-over actions turn into raw
 * text, JSON and database rows and back, and how a pending suggestion gets decided. Two builders
 * supply starting values, one detailed and one bare, and the tests alter copies of them. Rejected
 * JSON is judged by the key that the DecodingError names. Tests that need rows open their own
 * migrated in-memory database. Deciding returns a changed copy or nothing, and storing that copy
 * takes a separate save.
 */
#include "models/TaskSuggestion.h"

#include "coding/Records.h"
#include "planning/CarryOverAction.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace wendril {

// gtest finds PrintTo by argument-dependent lookup, which does not look into the unnamed namespace
// below, so it has to stand out here. Failed comparisons then show a source as its raw text.
static void PrintTo(const SuggestionSource& source, std::ostream* out)
{
    *out << source.rawValue().toStdString();
}

namespace {

using test::object;
using test::utc;

// A pending suggestion with its optional details filled in. The 125 milliseconds matter: the row
// test expects them to be stored, while the JSON test has to clear them first.
TaskSuggestion carriedOver()
{
    return TaskSuggestion::make(QStringLiteral("S1"), QStringLiteral("2026-03-04"), QStringLiteral("Call the bank"),
        QStringLiteral("Carried from Monday"), SuggestionSource::carryOver(), QStringLiteral("t1"),
        TaskSuggestion::TargetSection::big3, 1, QStringLiteral("p1"), SuggestionStatus::Pending,
        utc(2026, 3, 4, 5, 0, 0, 125), std::nullopt, std::nullopt, QStringLiteral("g1"));
}

// An undated Inbox suggestion with every optional part absent.
TaskSuggestion bareChatSuggestion()
{
    // The status is not set here, so the member's default applies; the JSON test expects it to be
    // written as "pending".
    TaskSuggestion suggestion;
    suggestion.id = QStringLiteral("S2");
    suggestion.title = QStringLiteral("Book flights");
    suggestion.source = QStringLiteral("chat");
    suggestion.createdAt = utc(2026, 3, 4, 9, 30, 0);
    return suggestion;
}

TEST(SuggestionSource, ParsesOnlyTheExactForms)
{
    struct Case {
        const char* raw;
        std::optional<SuggestionSource> expected;
    };
    // Matching is exact and case-sensitive. Everything after the first colon is the connector id,
    // so "connector:a:b" has the id "a:b", and a connector with an empty id is refused.
    const Case cases[] = {
        {"brief", SuggestionSource::brief()},
        {"carry_over", SuggestionSource::carryOver()},
        {"chat", SuggestionSource::chat()},
        {"connector:x", SuggestionSource::connector(QStringLiteral("x"))},
        {"connector:a:b", SuggestionSource::connector(QStringLiteral("a:b"))},  // later colons belong to the id
        {"connector: x ", SuggestionSource::connector(QStringLiteral(" x "))},  // nothing is trimmed
        {"connector:", std::nullopt},
        {"Connector:x", std::nullopt},
        {"connectorx", std::nullopt},
        {"brief ", std::nullopt},
        {" chat", std::nullopt},
        {"Brief", std::nullopt},
        {"carry-over", std::nullopt},
        {"", std::nullopt},
        {"legacy", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SuggestionSource::fromRawValue(QString::fromUtf8(c.raw)), c.expected) << c.raw;
}

TEST(SuggestionSource, RawValuesParseBackAndEqualityTakesTheConnectorIdIntoAccount)
{
    const SuggestionSource sources[] = {SuggestionSource::brief(), SuggestionSource::carryOver(),
        SuggestionSource::chat(), SuggestionSource::connector(QStringLiteral("x")),
        SuggestionSource::connector(QStringLiteral("y"))};
    EXPECT_EQ(SuggestionSource::connector(QStringLiteral("x")).rawValue(), QStringLiteral("connector:x"));
    for (const SuggestionSource& a : sources) {
        EXPECT_EQ(SuggestionSource::fromRawValue(a.rawValue()), a);
        // The values in the list all differ, so two are equal exactly when they are the same
        // element, which the addresses tell. The connectors x and y differ in the id alone and
        // would expose a comparison that skipped it.
        for (const SuggestionSource& b : sources)
            EXPECT_EQ(a == b, &a == &b) << a.rawValue().toStdString() << " vs " << b.rawValue().toStdString();
    }
    // Equal values must hash alike for Qt's hash containers to find them; here one is built
    // directly and the other parsed.
    EXPECT_EQ(qHash(SuggestionSource::connector(QStringLiteral("x"))),
        qHash(*SuggestionSource::fromRawValue(QStringLiteral("connector:x"))));
}

TEST(TaskSuggestion, StatusMustBeOneOfTheFiveRawTexts)
{
    QStringList raws;
    for (SuggestionStatus status : SuggestionStatuses::allCases) {
        raws << SuggestionStatuses::rawValue(status);
        EXPECT_EQ(SuggestionStatuses::fromRawValue(SuggestionStatuses::rawValue(status)), status);
    }
    EXPECT_EQ(raws.join(QLatin1Char(' ')), QStringLiteral("pending accepted declined expired superseded"));

    // JSON: any other text, another kind or no status at all fails the
    // suggestion at "status".
    for (const char* status : {R"("Pending")", R"("archived")", R"("")", "0", "null"}) {
        // The status goes in as raw JSON, which is why the quoted texts above carry their own
        // quotes and 0 and null do not. The other keys are valid, leaving status as the one thing
        // that can fail.
        const QByteArray json = QByteArray(R"({"id":"S1","title":"x","source":"chat","created_at":"2026-03-04T09:30:00Z","status":)")
            + status + "}";
        try {
            Coding::fromJson<TaskSuggestion>(QJsonDocument::fromJson(json).object());
            ADD_FAILURE() << status << " decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.key(), QStringLiteral("status")) << error.what();
        }
    }

    // A row: the read fails rather than guessing a state.
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        Records::save(db, bareChatSuggestion());
        // Plain SQL is needed to get a bad text into the row, since a suggestion holds its status
        // as an enum. "Accepted" differs from the valid text by its capital letter alone.
        db.execute(QStringLiteral("UPDATE task_suggestion SET status = ? WHERE id = ?"),
            {QStringLiteral("Accepted"), QStringLiteral("S2")});
        EXPECT_THROW(Records::fetchByKey<TaskSuggestion>(db, QStringLiteral("S2")), DatabaseError);
    });
}

TEST(TaskSuggestion, JsonRequiresItsCoreKeysAndTheRightKinds)
{
    struct Case {
        const char* json;
        const char* failingKey;
    };
    // Each text has one thing wrong, so the key in the error shows which check fired. The last
    // three cover optional keys: a wrong kind or an unreadable time fails the whole suggestion
    // instead of counting as absent.
    const Case cases[] = {
        {R"({"title":"x","source":"chat","status":"pending","created_at":"2026-03-04T09:30:00Z"})", "id"},
        {R"({"id":"S1","source":"chat","status":"pending","created_at":"2026-03-04T09:30:00Z"})", "title"},
        {R"({"id":"S1","title":"x","status":"pending","created_at":"2026-03-04T09:30:00Z"})", "source"},
        {R"({"id":"S1","title":"x","source":"chat","status":"pending"})", "created_at"},
        {R"({"id":"S1","title":"x","source":"chat","status":"pending","created_at":"2026-03-04"})", "created_at"},
        {R"({"id":"S1","title":"x","source":"chat","status":"pending","created_at":"2026-03-04T09:30:00Z",)"
         R"("suggested_task_type":"0"})",
            "suggested_task_type"},
        {R"({"id":"S1","title":"x","source":"chat","status":"pending","created_at":"2026-03-04T09:30:00Z",)"
         R"("resolved_at":"soon"})",
            "resolved_at"},
        {R"({"id":"S1","title":"x","source":"chat","status":"pending","created_at":"2026-03-04T09:30:00Z","date":20260304})",
            "date"},
    };
    for (const Case& c : cases) {
        try {
            Coding::fromJson<TaskSuggestion>(object(c.json));
            ADD_FAILURE() << c.json << " decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.key(), QString::fromLatin1(c.failingKey)) << c.json << ": " << error.what();
        }
    }

    // Any source text decodes; optional keys that are null are absent.
    const TaskSuggestion legacy = Coding::fromJson<TaskSuggestion>(
        object(R"({"id":"S2","title":"Book flights","source":"legacy","status":"pending",)"
               R"("created_at":"2026-03-04T09:30:00Z","date":null,"reason":null,"goal_id":null})"));
    TaskSuggestion expected = bareChatSuggestion();
    expected.source = QStringLiteral("legacy");
    EXPECT_EQ(legacy, expected);
    // The source is kept as free text, so an unknown one is preserved but maps to no kind.
    EXPECT_EQ(legacy.sourceKind(), std::nullopt);
}

TEST(TaskSuggestion, JsonLeavesOutAbsentPartsAndRoundTrips)
{
    // Whole objects are compared, so an absent part must have no key at all; writing it as null
    // would fail.
    EXPECT_EQ(Coding::toJson(bareChatSuggestion()),
        object(R"({"id":"S2","title":"Book flights","source":"chat","status":"pending",)"
               R"("created_at":"2026-03-04T09:30:00Z"})"));

    TaskSuggestion full = *carriedOver().resolving(SuggestionStatus::Accepted, utc(2026, 3, 4, 8, 0, 0),
        QStringLiteral("t9"));
    full.createdAt = utc(2026, 3, 4, 5, 0, 0);  // the backend form has whole seconds
    const QJsonObject written = Coding::toJson(full);
    // Fixed texts are checked besides the round trip, which would still pass if writing and
    // reading shared the same wrong spelling.
    EXPECT_EQ(written.value(QStringLiteral("status")), QJsonValue(QStringLiteral("accepted")));
    EXPECT_EQ(written.value(QStringLiteral("source")), QJsonValue(QStringLiteral("carry_over")));
    EXPECT_EQ(written.value(QStringLiteral("resolved_at")), QJsonValue(QStringLiteral("2026-03-04T08:00:00Z")));
    EXPECT_EQ(Coding::fromJson<TaskSuggestion>(written), full);
}

TEST(TaskSuggestion, RowsRoundTripWhateverTheSourceText)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        TaskSuggestion legacy = bareChatSuggestion();
        legacy.source = QStringLiteral("legacy");
        TaskSuggestion connector = carriedOver();
        connector.id = QStringLiteral("S3");
        connector.source = SuggestionSource::connector(QStringLiteral("gh:issues")).rawValue();
        // Saving replaces a row with the same id. The legacy copy shares S2 with the bare
        // suggestion, so each is read back right after its own save, and S2 holds the legacy text
        // from then on. The connector has its own id, S3, which leaves S1 in place.
        for (const TaskSuggestion& suggestion : {carriedOver(), bareChatSuggestion(), legacy, connector}) {
            Records::save(db, suggestion);
            EXPECT_EQ(Records::fetchByKey<TaskSuggestion>(db, suggestion.id), suggestion);
        }
        EXPECT_EQ(Records::fetchByKey<TaskSuggestion>(db, legacy.id)->sourceKind(), std::nullopt);
        EXPECT_EQ(Records::fetchByKey<TaskSuggestion>(db, connector.id)->sourceKind(),
            SuggestionSource::connector(QStringLiteral("gh:issues")));
        // Rows store the time as text with a space and milliseconds, unlike the JSON form with its
        // T, Z and whole seconds.
        EXPECT_EQ(db.fetchValue<QString>(QStringLiteral("SELECT created_at FROM task_suggestion WHERE id = ?"),
                      {QStringLiteral("S1")}),
            QStringLiteral("2026-03-04 05:00:00.125"));

        // Saving a resolved copy overwrites the row, including cleared parts.
        const TaskSuggestion declined =
            *carriedOver().resolving(SuggestionStatus::Declined, utc(2026, 3, 4, 21, 0, 0), std::nullopt);
        Records::save(db, declined);
        EXPECT_EQ(Records::fetchByKey<TaskSuggestion>(db, declined.id), declined);

        // A row written by SQL with the column defaults and SQLite's own time.
        db.execute(QStringLiteral("INSERT INTO task_suggestion (id, title, source, created_at) "
                                  "VALUES (?, ?, ?, datetime('now'))"),
            {QStringLiteral("S4"), QStringLiteral("Water plants"), QStringLiteral("brief")});
        // The insert leaves out the status, so the column default has to read as pending. SQLite's
        // datetime gives whole seconds without a fraction, so reading must accept that form
        // besides the one with milliseconds.
        const std::optional<TaskSuggestion> defaults = Records::fetchByKey<TaskSuggestion>(db, QStringLiteral("S4"));
        ASSERT_TRUE(defaults.has_value());
        EXPECT_EQ(defaults->status, SuggestionStatus::Pending);
        EXPECT_TRUE(defaults->createdAt.isValid());
    });
}

TEST(TaskSuggestion, ResolvingDecidesOnceAndOnlyOutOfPending)
{
    const QDateTime decidedAt = utc(2026, 3, 4, 10, 0, 0);
    struct Case {
        SuggestionStatus from;
        SuggestionStatus to;
        std::optional<QString> acceptedTaskId;
        bool resolves;
    };
    // A decision needs a pending start and a target other than pending. Pending to Pending is
    // refused for its target, the last three rows for their start, even where a task id is given.
    const Case cases[] = {
        {SuggestionStatus::Pending, SuggestionStatus::Accepted, QStringLiteral("t9"), true},
        {SuggestionStatus::Pending, SuggestionStatus::Declined, std::nullopt, true},
        {SuggestionStatus::Pending, SuggestionStatus::Expired, std::nullopt, true},
        {SuggestionStatus::Pending, SuggestionStatus::Superseded, std::nullopt, true},
        {SuggestionStatus::Pending, SuggestionStatus::Pending, std::nullopt, false},
        {SuggestionStatus::Expired, SuggestionStatus::Declined, std::nullopt, false},
        {SuggestionStatus::Accepted, SuggestionStatus::Declined, std::nullopt, false},
        {SuggestionStatus::Declined, SuggestionStatus::Accepted, QStringLiteral("t9"), false},
    };
    for (const Case& c : cases) {
        TaskSuggestion suggestion = carriedOver();
        suggestion.status = c.from;
        // A stale accepted task id from an undone decision must not survive
        // a new decision without one.
        suggestion.acceptedTaskId = QStringLiteral("stale");
        const std::optional<TaskSuggestion> resolved = suggestion.resolving(c.to, decidedAt, c.acceptedTaskId);
        const std::string label =
            (SuggestionStatuses::rawValue(c.from) + QStringLiteral(" -> ") + SuggestionStatuses::rawValue(c.to)).toStdString();
        ASSERT_EQ(resolved.has_value(), c.resolves) << label;
        if (!resolved)
            continue;
        // Starting from the input makes the comparison cover the other fields too: apart from
        // status, time and task id, nothing may change. Where the row gives no id, "stale" must be
        // gone.
        TaskSuggestion expected = suggestion;
        expected.status = c.to;
        expected.resolvedAt = decidedAt;
        expected.acceptedTaskId = c.acceptedTaskId;
        EXPECT_EQ(*resolved, expected) << label;
    }
}

TEST(CarryOverAction, RawTextsAreExactAndInOfferOrder)
{
    QStringList raws;
    for (CarryOverAction action : CarryOverActions::allCases) {
        raws << CarryOverActions::rawValue(action);
        EXPECT_EQ(CarryOverActions::fromRawValue(CarryOverActions::rawValue(action)), action);
    }
    // The joined text fixes the order along with the spelling, so a reordered allCases fails here.
    EXPECT_EQ(raws.join(QLatin1Char(' ')), QStringLiteral("bring_today this_evening someday done drop"));
    for (const char* raw : {"Bring_today", "bring-today", "done ", ""})
        EXPECT_EQ(CarryOverActions::fromRawValue(QString::fromLatin1(raw)), std::nullopt) << raw;
}

}  // namespace
}  // namespace wendril
