/*
 * Checks the JSON bodies of bulk sync: BulkSyncRequest, a template over the record type that wraps
 * its records under "records", and SyncResponse, which carries a count under "data.synced". One
 * templated round trip is run for four record types through a parameterized suite, fed by a
 * specialization of sample for each type. The samples are made at +02:00 with milliseconds on
 * purpose, so that the UTC conversion and the lost fraction both show in the encoded text. Further
 * tests pin down which key a DecodingError names when a body is broken.
 */
#include "api/BulkSync.h"
#include "models/AIMemory.h"
#include "models/AIMessage.h"
#include "models/AISession.h"
#include "models/ActivityLog.h"
#include "support/TestValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace wendril;

namespace {

// A moment with milliseconds, given at +02:00: the wire form drops the
// fraction and writes UTC.
QDateTime offsetMoment()
{
    return QDateTime(QDate(2025, 3, 1), QTime(11, 30, 5, 250), QTimeZone(2 * 3600));
}

// Declared without a general body, so using a record type that has no specialization below fails
// at link time instead of testing an empty record.
template <class T>
T sample(int n);

template <>
AIMemory sample<AIMemory>(int n)
{
    AIMemory memory;
    memory.id = QStringLiteral("m%1").arg(n);
    memory.type = AIMemory::MemoryType::planningPreference;
    // Characters outside ASCII make the trip through bytes show any mistake in the UTF-8 handling.
    memory.content = QStringLiteral("Mornings for deep work \u2014 \u00e9t\u00e9");
    memory.createdAt = offsetMoment();
    memory.updatedAt = test::utc(2025, 3, 2, 8, 0, 0);
    memory.isDirty = true;
    return memory;
}

template <>
ActivityLog sample<ActivityLog>(int n)
{
    return ActivityLog::makeLocal(QStringLiteral("task-%1").arg(n), ActivityLog::Action::completed,
        ActivityLog::Actor::ai, ActivityLog::Context::morningPlanning, QStringLiteral(R"({"from":"a"})"),
        offsetMoment());
}

template <>
AISession sample<AISession>(int n)
{
    AISession session;
    session.id = QStringLiteral("s%1").arg(n);
    session.type = AISession::SessionType::task;
    session.taskId = QStringLiteral("task-1");
    session.createdAt = offsetMoment();
    session.updatedAt = offsetMoment().addDays(1);
    return session;
}

template <>
AIMessage sample<AIMessage>(int n)
{
    AIMessage message;
    message.id = QStringLiteral("msg%1").arg(n);
    message.sessionId = QStringLiteral("s1");
    message.role = AIMessage::Role::assistant;
    // The line break and the quotes have to be escaped in JSON and restored on reading.
    message.content = QStringLiteral("Line one\nline \"two\"");
    message.timestamp = offsetMoment();
    // The first sample has no parent and the second points to msg1, so one request covers both the
    // absent and the present form.
    message.parentMessageId = n > 1 ? std::optional<QString>(QStringLiteral("msg1")) : std::nullopt;
    return message;
}

// Two samples of `Record` go out in their wire form and read back.
template <class Record>
void encodesInWireFormAndReadsBack()
{
    const BulkSyncRequest<Record> request{{sample<Record>(1), sample<Record>(2)}};
    const QJsonObject body = request.toJson();
    EXPECT_EQ(body.keys(), QStringList{"records"});
    const QJsonArray records = body.value(QStringLiteral("records")).toArray();
    ASSERT_EQ(records.size(), 2);
    for (qsizetype i = 0; i < records.size(); ++i)
        EXPECT_EQ(records.at(i).toObject(), Coding::toJson(request.records[size_t(i)]));

    // Dates go out in UTC without a fraction, whatever zone they were made in.
    const QString text = QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
    // 11:30:05.250 at +02:00 is 09:30:05 UTC once the fraction is dropped.
    EXPECT_TRUE(text.contains(QStringLiteral("\"2025-03-01T09:30:05Z\""))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral(".250"))) << text.toStdString();

    // Through the bytes and back, the body reads as the same records (to the
    // second, which is all the wire keeps).
    const QJsonDocument parsed = QJsonDocument::fromJson(QJsonDocument(body).toJson(QJsonDocument::Compact));
    const auto decoded = BulkSyncRequest<Record>::fromJson(parsed.object());
    ASSERT_EQ(decoded.records.size(), 2u);
    // Compares the re-encoded bodies, not the records: the decoded ones have lost their 250 ms and
    // would differ from the originals.
    EXPECT_EQ(decoded.toJson(), body);
}

// One row for each synced record type, named after its table.
struct SyncedRecord {
    // A plain function pointer hides the record type, so instances of the template for different
    // types fit in one parameter list.
    const char* name;
    void (*encodesAndReadsBack)();
};

class BulkSyncRequestTest : public ::testing::TestWithParam<SyncedRecord> {};

TEST_P(BulkSyncRequestTest, EncodesEachRecordInItsWireFormAndReadsBack)
{
    GetParam().encodesAndReadsBack();
}

INSTANTIATE_TEST_SUITE_P(Records, BulkSyncRequestTest,
    ::testing::Values(SyncedRecord{AIMemory::tableName, &encodesInWireFormAndReadsBack<AIMemory>},
        SyncedRecord{ActivityLog::tableName, &encodesInWireFormAndReadsBack<ActivityLog>},
        SyncedRecord{AISession::tableName, &encodesInWireFormAndReadsBack<AISession>},
        SyncedRecord{AIMessage::tableName, &encodesInWireFormAndReadsBack<AIMessage>}),
    test::RowName());

}  // namespace

TEST(BulkSyncRequestEncodingTest, KeepsRecordContentAndOrder)
{
    AIMemory first = sample<AIMemory>(1);
    AIMemory second = sample<AIMemory>(2);
    // A whole second in UTC, so this date can come back unchanged, while the first record's date
    // keeps its 250 ms until it is encoded.
    second.createdAt = test::utc(2025, 3, 1, 9, 30, 5);
    const auto decoded = BulkSyncRequest<AIMemory>::fromJson(BulkSyncRequest<AIMemory>{{first, second}}.toJson());
    ASSERT_EQ(decoded.records.size(), 2u);
    EXPECT_EQ(decoded.records[0].id, QStringLiteral("m1"));
    EXPECT_EQ(decoded.records[1].id, QStringLiteral("m2"));
    EXPECT_EQ(decoded.records[1].content, second.content);
    EXPECT_EQ(decoded.records[1].createdAt, second.createdAt);
    EXPECT_EQ(decoded.records[0].createdAt, test::utc(2025, 3, 1, 9, 30, 5));  // the fraction is gone

    // With no records the key is still written, holding an empty array.
    EXPECT_EQ(BulkSyncRequest<AIMessage>{}.toJson(), test::object(R"({"records": []})"));
}

TEST(BulkSyncRequestEncodingTest, ReadingBackNamesTheBrokenRecord)
{
    QJsonObject body = BulkSyncRequest<AISession>{{sample<AISession>(1), sample<AISession>(2)}}.toJson();
    QJsonArray records = body.value(QStringLiteral("records")).toArray();
    QJsonObject broken = records.at(1).toObject();
    broken.remove(QStringLiteral("type"));
    // Qt's JSON classes hand out copies, so the edited record has to be put back into the array
    // and the array back into the body; otherwise the body would stay intact.
    records.replace(1, broken);
    body.insert(QStringLiteral("records"), records);
    try {
        BulkSyncRequest<AISession>::fromJson(body);
        FAIL() << "decoded a session without a type";
    } catch (const DecodingError& error) {
        // The path counts from zero and reaches down to the missing member, so [1] is the second
        // session.
        EXPECT_EQ(error.key(), QStringLiteral("records[1].type"));
    }
}

TEST(SyncResponseTest, DecodesTheNestedCount)
{
    EXPECT_EQ(SyncResponse::fromJson(test::object(R"({"data": {"synced": 3}})")).synced, 3);
    EXPECT_EQ(SyncResponse::fromJson(test::object(R"({"data": {"synced": 0, "skipped": 2}, "ok": true})")).synced, 0);
    // 64-bit counts survive exactly, past the range a double holds exactly.
    EXPECT_EQ(SyncResponse::fromJson(test::object(R"({"data": {"synced": 9007199254740993}})")).synced,
        9007199254740993LL);

    struct Case {
        const char* json;
        const char* key;
    };
    // The key tells how far decoding got: a missing, null or non-object data fails at "data", and
    // a bad count inside it at "data.synced". The count is not converted, so the string "3" and
    // the fraction 2.5 are refused.
    const std::vector<Case> cases = {
        {R"({"synced": 3})", "data"},
        {R"({"data": null})", "data"},
        {R"({"data": 3})", "data"},
        {R"({"data": {}})", "data.synced"},
        {R"({"data": {"synced": null}})", "data.synced"},
        {R"({"data": {"synced": "3"}})", "data.synced"},
        {R"({"data": {"synced": 2.5}})", "data.synced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            SyncResponse::fromJson(test::object(c.json));
            // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the
            // test.
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.key(), QString::fromLatin1(c.key));
        }
    }
    try {
        SyncResponse::fromJson(QJsonArray{});
        ADD_FAILURE() << "decoded an array";
    } catch (const DecodingError& error) {
        // The failure is at the top level, where there is no member to name, so the key is empty.
        EXPECT_EQ(error.key(), QString());
    }
}

TEST(SyncResponseTest, EncodesInTheSameNestedShape)
{
    const SyncResponse response{42};
    EXPECT_EQ(response.toJson(), test::object(R"({"data": {"synced": 42}})"));
    EXPECT_EQ(SyncResponse::fromJson(response.toJson()), response);
}
