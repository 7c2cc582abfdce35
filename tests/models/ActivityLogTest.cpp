/*
 * Follows an activity event through its forms (backend JSON, the struct, a row of activity_log)
 * and checks what each step keeps, fills in or refuses. Whole events are compared through rowText,
 * which turns an event into the text of its row, and scheduledEvent supplies one with every field
 * filled. Bad input runs as tables of cases, where a decoding case carries the key its
 * DecodingError must name. The last tests cover what is made locally: new events with their ids,
 * and the details text, which detailsJSON writes whole or not at all.
 */
#include "models/ActivityLog.h"

#include "coding/Records.h"
#include "models/ClientIds.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QUrl>
#include <QVariantList>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace wendril {
namespace {

using test::object;
using test::utc;

// The event as its row holds it. Events have no equality of their own; two
// that write the same row are the same event.
std::string rowText(const ActivityLog& event)
{
    QStringList parts;
    // Column i names value i, so the loop relies on columns and rowValues giving the same fields
    // in the same order.
    const QStringList columns = Coding::columns<ActivityLog>();
    const Arguments values = Coding::rowValues(event);
    for (qsizetype i = 0; i < columns.size(); ++i)
        parts << columns.at(i) + QLatin1Char('=') + (values[size_t(i)].isNull() ? QStringLiteral("NULL") : values[size_t(i)].toText());
    return parts.join(QLatin1String(", ")).toStdString();
}

// The optional fields all differ from what decoding fills in (ai, not user; morning_planning, not
// manual; synced, not unsynced), so one dropped on the way shows up as a difference. The 250 ms
// matter to the row test, since rows keep them and backend JSON does not.
ActivityLog scheduledEvent()
{
    return ActivityLog{.id = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"),
        .taskId = QStringLiteral("t1"),
        .action = ActivityLog::Action::scheduled,
        .actor = ActivityLog::Actor::ai,
        .context = ActivityLog::Context::morningPlanning,
        .details = QStringLiteral(R"({"planned_at":{"from":"nil","to":"2026-03-04T08:00:00Z"}})"),
        .timestamp = utc(2026, 3, 4, 7, 15, 30, 250),
        .isSynced = true};
}

// An optional key reads the same whether it is missing or null and takes its default, but a value
// of the wrong kind is an error even there. A required key fails when missing (task_id, timestamp)
// or null (action), and a timestamp needs a time of day, not just a date.
TEST(ActivityLog, BackendEventsFillInTheDefaultsAndFailOnlyOnRequiredKeys)
{
    // The closing brace is left off so that with can add further keys before it.
    const char* const base = R"({"id":"E1","task_id":"t1","action":"completed","timestamp":"2026-03-04T07:15:30Z")";
    struct Case {
        QByteArray json;
        const char* failingKey;  // nullptr when it decodes to user/manual, no details, not synced
    };
    // The extra text is empty or starts with a comma: passing ,"actor":5 yields the base object
    // with actor as its fifth key.
    const auto with = [&](const char* extra) { return QByteArray(base) + extra + "}"; };
    const Case cases[] = {
        {with(""), nullptr},
        {with(R"(,"actor":null,"context":null,"details":null,"is_synced":null)"), nullptr},
        {with(R"(,"actor":5)"), "actor"},
        {with(R"(,"context":false)"), "context"},
        {with(R"(,"details":{"a":1})"), "details"},  // details travel as text, not as an object
        {with(R"(,"is_synced":"true")"), "is_synced"},
        {R"({"id":"E1","action":"completed","timestamp":"2026-03-04T07:15:30Z"})", "task_id"},
        {R"({"id":"E1","task_id":"t1","action":"completed"})", "timestamp"},
        {R"({"id":"E1","task_id":"t1","action":"completed","timestamp":"2026-03-04"})", "timestamp"},
        {R"({"id":"E1","task_id":"t1","action":null,"timestamp":"2026-03-04T07:15:30Z"})", "action"},
    };
    for (const Case& c : cases) {
        try {
            // QJsonDocument::fromJson does not throw on malformed text but gives an empty object
            // here, so a typo in a case shows up as a missing required key.
            const ActivityLog event = Coding::fromJson<ActivityLog>(QJsonDocument::fromJson(c.json).object());
            EXPECT_EQ(c.failingKey, nullptr) << c.json.constData() << " decoded";
            EXPECT_EQ(event.actor, QStringLiteral("user")) << c.json.constData();
            EXPECT_EQ(event.context, QStringLiteral("manual")) << c.json.constData();
            EXPECT_EQ(event.details, std::nullopt) << c.json.constData();
            EXPECT_FALSE(event.isSynced) << c.json.constData();
            EXPECT_EQ(event.timestamp, utc(2026, 3, 4, 7, 15, 30)) << c.json.constData();
        } catch (const DecodingError& error) {
            // ASSERT returns from the whole test, so an unexpected error leaves the later cases
            // unrun; the EXPECT checks above let the loop go on.
            ASSERT_NE(c.failingKey, nullptr) << c.json.constData() << ": " << error.what();
            EXPECT_EQ(error.key(), QString::fromLatin1(c.failingKey)) << error.what();
        }
    }
}

// Each word is spelled out again as a literal, so changing a constant fails here before it can
// stop matching stored rows and backend data.
TEST(ActivityLog, ActionsActorsAndContextsAreStoredInTheBackendsWords)
{
    const std::pair<QString, const char*> words[] = {
        {ActivityLog::Action::created, "created"},
        {ActivityLog::Action::titleUpdated, "title_updated"},
        {ActivityLog::Action::descriptionUpdated, "description_updated"},
        {ActivityLog::Action::deadlineUpdated, "deadline_updated"},
        {ActivityLog::Action::moved, "moved"},
        {ActivityLog::Action::completed, "completed"},
        {ActivityLog::Action::uncompleted, "uncompleted"},
        {ActivityLog::Action::canceled, "canceled"},
        {ActivityLog::Action::uncanceled, "uncanceled"},
        {ActivityLog::Action::deleted, "deleted"},
        {ActivityLog::Action::restored, "restored"},
        {ActivityLog::Action::somedayToggled, "someday_toggled"},
        {ActivityLog::Action::scheduled, "scheduled"},
        {ActivityLog::Action::pinned, "pinned"},
        {ActivityLog::Action::unpinned, "unpinned"},
        {ActivityLog::Action::archived, "archived"},
        {ActivityLog::Action::unarchived, "unarchived"},
        {ActivityLog::Actor::user, "user"},
        {ActivityLog::Actor::ai, "ai"},
        {ActivityLog::Context::manual, "manual"},
        {ActivityLog::Context::morningPlanning, "morning_planning"},
        {ActivityLog::Context::eveningReview, "evening_review"},
        {ActivityLog::Context::weeklyReview, "weekly_review"},
        {ActivityLog::Context::inboxTriage, "inbox_triage"},
        {ActivityLog::Context::workSession, "work_session"},
    };
    for (const auto& [constant, word] : words)
        EXPECT_EQ(constant, QString::fromUtf8(word));
}

TEST(ActivityLog, JsonWritesEveryKeyButAbsentDetails)
{
    ActivityLog event = scheduledEvent();
    // With the 250 ms kept, the decoded event would come back at 07:15:30 sharp and its row text
    // would differ from the original's.
    event.timestamp = utc(2026, 3, 4, 7, 15, 30);  // the backend form has whole seconds
    const QJsonObject written = Coding::toJson(event);
    // The exact text is pinned because a round trip alone would also pass if writer and reader
    // shared the same wrong format.
    EXPECT_EQ(written.value(QStringLiteral("timestamp")), QJsonValue(QStringLiteral("2026-03-04T07:15:30Z")));
    EXPECT_EQ(rowText(Coding::fromJson<ActivityLog>(written)), rowText(event));

    // Only details disappears from the object when absent; is_synced is written even when false,
    // so the reader never has to fall back on its default.
    event.details.reset();
    event.isSynced = false;
    EXPECT_EQ(Coding::toJson(event),
        object(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","task_id":"t1","action":"scheduled","actor":"ai",)"
               R"("context":"morning_planning","timestamp":"2026-03-04T07:15:30Z","is_synced":false})"));
}

TEST(ActivityLog, RowsRoundTripKeepingFreeTextAndTheIdsCase)
{
    auto queue = test::migratedMemoryDatabase();
    // ASSERT_TRUE leaves only this lambda, not the test, and needs it to return void. It guards
    // the dereferences that follow each fetch.
    queue->write([](Database& db) {
        const ActivityLog full = scheduledEvent();
        Records::save(db, full);
        const std::optional<ActivityLog> readFull = Records::fetchByKey<ActivityLog>(db, full.id);
        ASSERT_TRUE(readFull.has_value());
        EXPECT_EQ(rowText(*readFull), rowText(full));
        // Compares the instants themselves, not just their row text as the line above does.
        EXPECT_EQ(readFull->timestamp, full.timestamp);  // milliseconds survive in rows

        // Kinds this system does not name are kept as written, and absent
        // details are a NULL column.
        const ActivityLog odd{.id = ActivityLog::newId(),
            .taskId = QStringLiteral("t2"),
            .action = QStringLiteral("type_converted"),
            .actor = QStringLiteral("integration"),
            .context = QStringLiteral("carry_over"),
            .details = std::nullopt,
            .timestamp = utc(2026, 3, 5, 21, 0, 0),
            .isSynced = false};
        Records::save(db, odd);
        const std::optional<ActivityLog> readOdd = Records::fetchByKey<ActivityLog>(db, odd.id);
        ASSERT_TRUE(readOdd.has_value());
        EXPECT_EQ(rowText(*readOdd), rowText(odd));
        // Asks the database directly: a stored empty string would give 0 here, while a real NULL
        // gives 1.
        EXPECT_EQ(db.fetchValue<qint64>(
                      QStringLiteral("SELECT details IS NULL FROM activity_log WHERE id = ?"), {odd.id}),
            1);

        // An upper-case id is looked up as it is: nothing lower-cases it.
        EXPECT_EQ(Records::fetchByKey<ActivityLog>(db, odd.id.toLower()).has_value(), false);
    });
}

// Both events get identical arguments, the time included, so the ids can differ only if makeLocal
// draws a fresh one on each call.
TEST(ActivityLog, LocalEventsHaveUpperCaseIdsAndStartUnsynced)
{
    const ActivityLog first = ActivityLog::makeLocal(QStringLiteral("t1"), ActivityLog::Action::created,
        ActivityLog::Actor::user, ActivityLog::Context::manual, std::nullopt, utc(2026, 3, 4, 9, 0, 0));
    const ActivityLog second = ActivityLog::makeLocal(QStringLiteral("t1"), ActivityLog::Action::created,
        ActivityLog::Actor::user, ActivityLog::Context::manual, std::nullopt, utc(2026, 3, 4, 9, 0, 0));
    for (const ActivityLog& event : {first, second}) {
        EXPECT_TRUE(ClientIds::isUUID(event.id)) << event.id.toStdString();
        // Holds only if the id has no lower-case letter; since row lookup is case-sensitive, one
        // spelling must be used throughout.
        EXPECT_EQ(event.id, event.id.toUpper());
        EXPECT_FALSE(event.isSynced);
    }
    EXPECT_NE(first.id, second.id);
}

TEST(ActivityLog, DetailsAreCompactJsonWithSortedKeys)
{
    // An empty map still gives text, which keeps it distinct from the absent result for values
    // that cannot be written.
    EXPECT_EQ(ActivityLog::detailsJSON({}), QStringLiteral("{}"));

    // A nullptr variant is written as null, as is the invalid QVariant() in the list below, so
    // both keep their place in the output.
    const QVariantMap nested{{QStringLiteral("to"), QStringLiteral("2026-03-04T08:00:00Z")},
        {QStringLiteral("from"), QVariant::fromValue(nullptr)}};
    // The keys are listed out of order on purpose. Sorting goes by character code, so Title comes
    // before count because upper-case letters precede lower-case ones. Passed through a double,
    // count would end in 992 instead of 993; max is unsigned but still fits a signed 64-bit
    // integer, so it is written as a number.
    const QVariantMap details{
        {QStringLiteral("zeta"), QVariantList{1, QStringLiteral("two"), true, QVariant(), 2.5}},
        {QStringLiteral("planned_at"), nested},
        {QStringLiteral("count"), qint64(9007199254740993)},  // beyond a double's exact range
        {QStringLiteral("Title"), QStringLiteral("Café \"quoted\"")},
        {QStringLiteral("tags"), QStringList{QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("max"), QVariant::fromValue(qulonglong(std::numeric_limits<qint64>::max()))},
    };
    EXPECT_EQ(ActivityLog::detailsJSON(details),
        QStringLiteral(R"({"Title":"Café \"quoted\"","count":9007199254740993,"max":9223372036854775807,)"
                       R"("planned_at":{"from":null,"to":"2026-03-04T08:00:00Z"},"tags":["a","b"],)"
                       R"("zeta":[1,"two",true,null,2.5]})"));
}

// One bad value makes the whole result absent; the good entry is not written without it.
TEST(ActivityLog, DetailsWithAValueJsonCannotHoldAreAbsent)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // QDateTime, QByteArray and QUrl are refused even though QVariant can convert them to text, so
    // callers must pass such values as strings. The largest qulonglong fails because it exceeds
    // the signed 64-bit range, unlike the max value in the test above.
    const QVariant cases[] = {
        QVariant(nan),
        QVariant(-infinity),
        QVariant(QDateTime(QDate(2026, 3, 4), QTime(8, 0), QTimeZone::utc())),
        QVariant(QByteArray("raw")),
        QVariant(QUrl(QStringLiteral("https://example.com"))),
        QVariant::fromValue(std::numeric_limits<qulonglong>::max()),
        QVariant(QVariantList{1, QVariantMap{{QStringLiteral("deep"), infinity}}}),  // however deep
        QVariant(QJsonValue(nan)),
    };
    for (const QVariant& value : cases) {
        const QVariantMap details{{QStringLiteral("fine"), 1}, {QStringLiteral("bad"), value}};
        // The type name tells which case failed, as the map is otherwise the same each time.
        EXPECT_EQ(ActivityLog::detailsJSON(details), std::nullopt) << value.typeName();
    }
}

}  // namespace
}  // namespace wendril
