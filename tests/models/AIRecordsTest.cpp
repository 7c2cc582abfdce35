/*
 * Checks how AI sessions, messages and memories are turned into JSON and database rows and back,
 * and which memories the summary queries return. The JSON tests work on plain values, while each
 * row test opens its own migrated in-memory database and does its work inside one write callback.
 * The two forms treat time differently: JSON carries whole seconds in UTC, rows keep milliseconds.
 * The memory tests give rows chosen creation times and compare lists of ids, so both the selection
 * and its order are checked.
 */
#include "models/AIMemory.h"
#include "models/AIMessage.h"
#include "models/AISession.h"

#include "coding/Records.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace wendril {
namespace {

using test::object;
using test::utc;

// The key that failed decoding, or "" when the object decoded.
template <class Record>
QString failingKey(const char* json)
{
    // Only DecodingError is turned into a key. Another kind of exception leaves the helper and
    // fails the test that called it.
    try {
        Coding::fromJson<Record>(object(json));
        return QString();
    } catch (const DecodingError& error) {
        return error.key();
    }
}

TEST(AIRecords, KindsAndRolesAreStoredInTheirOwnWords)
{
    // These words are what rows and JSON contain, so changing a constant would stop it matching
    // data already stored. Some words, such as "user" and "weekly", belong to more than one group
    // and are checked for each.
    const std::pair<QString, const char*> words[] = {
        {AISession::SessionType::task, "task"},
        {AISession::SessionType::ritual, "ritual"},
        {AISession::SessionType::conversation, "conversation"},
        {AISession::SessionType::weekly, "weekly"},
        {AISession::SessionType::work, "work"},
        {AIMessage::Role::user, "user"},
        {AIMessage::Role::assistant, "assistant"},
        {AIMessage::Role::system, "system"},
        {AIMemory::MemoryType::user, "user"},
        {AIMemory::MemoryType::global, "global"},
        {AIMemory::MemoryType::daily, "daily"},
        {AIMemory::MemoryType::weekly, "weekly"},
        {AIMemory::MemoryType::sessionSummary, "session_summary"},
        {AIMemory::MemoryType::planningPreference, "planning_preference"},
    };
    for (const auto& [constant, word] : words)
        EXPECT_EQ(constant, QString::fromUtf8(word));
}

TEST(AIRecords, PulledObjectsFailOnlyOnTheirRequiredKeys)
{
    struct Case {
        // The three record types need different template calls; wrapping each in a function lets
        // them share one table. Decoding happens in the loop below, not while the table is built.
        std::function<QString()> decode;
        const char* failingKey;  // "" when it decodes
        // Printed when the case fails, since the JSON itself does not appear in the message.
        const char* what;
    };
    // Each failing object has exactly one bad key, so the expected key does not depend on the
    // order in which keys are decoded. Optional keys may be missing or null, but a present value
    // of the wrong kind still fails, as is_dirty "yes" and archived_at "soon" show.
    const Case cases[] = {
        {[] { return failingKey<AISession>(R"({"id":"s","type":"task","created_at":"2026-01-05T10:00:00Z","updated_at":"2026-01-05T10:00:00Z"})"); }, "", "session without is_dirty"},
        {[] { return failingKey<AISession>(R"({"id":"s","type":"task","created_at":"2026-01-05T10:00:00Z","updated_at":"2026-01-05T10:00:00Z","is_dirty":null,"name":null})"); }, "", "session with nulls"},
        {[] { return failingKey<AISession>(R"({"id":"s","type":"task","created_at":"2026-01-05T10:00:00Z","updated_at":"2026-01-05T10:00:00Z","is_dirty":"yes"})"); }, "is_dirty", "a boolean of the wrong kind"},
        {[] { return failingKey<AISession>(R"({"id":"s","created_at":"2026-01-05T10:00:00Z","updated_at":"2026-01-05T10:00:00Z"})"); }, "type", "session without type"},
        {[] { return failingKey<AISession>(R"({"id":"s","type":"task","created_at":"2026-01-05 10:00:00","updated_at":"2026-01-05T10:00:00Z"})"); }, "created_at", "a row timestamp in JSON"},
        {[] { return failingKey<AIMessage>(R"({"id":"m","session_id":"s","role":"user","content":"hi","timestamp":"2026-01-05T10:00:00.250Z"})"); }, "", "message with only its required keys"},
        {[] { return failingKey<AIMessage>(R"({"id":"m","session_id":"s","role":"user","content":null,"timestamp":"2026-01-05T10:00:00Z"})"); }, "content", "message with null content"},
        {[] { return failingKey<AIMessage>(R"({"id":"m","role":"user","content":"hi","timestamp":"2026-01-05T10:00:00Z"})"); }, "session_id", "message without session"},
        {[] { return failingKey<AIMessage>(R"({"id":"m","session_id":"s","role":"user","content":"hi","timestamp":"2026-01-05T10:00:00Z","is_partial":null,"is_synced":null,"parent_message_id":null,"archived_at":null})"); }, "", "message with nulls"},
        {[] { return failingKey<AIMessage>(R"({"id":"m","session_id":"s","role":"user","content":"hi","timestamp":"2026-01-05T10:00:00Z","archived_at":"soon"})"); }, "archived_at", "an unreadable archive time"},
        {[] { return failingKey<AIMemory>(R"({"id":"x","type":"daily","content":"{}","created_at":"2026-01-05T10:00:00Z","updated_at":"2026-01-05T10:00:00+01:00"})"); }, "", "memory without is_dirty"},
        {[] { return failingKey<AIMemory>(R"({"id":"x","type":"daily","content":"{}","created_at":"2026-01-05T10:00:00Z"})"); }, "updated_at", "memory without updated_at"},
        {[] { return failingKey<AIMemory>(R"({"id":"x","type":7,"content":"{}","created_at":"2026-01-05T10:00:00Z","updated_at":"2026-01-05T10:00:00Z"})"); }, "type", "a kind that is not text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.decode(), QString::fromLatin1(c.failingKey)) << c.what;

    // "brainstorm" is not one of the session constants, yet it has to come through unchanged.
    const auto session = Coding::fromJson<AISession>(object(
        R"({"id":"s","type":"brainstorm","created_at":"2026-01-05T10:00:00Z","updated_at":"2026-01-05T10:00:00Z","is_dirty":null})"));
    EXPECT_EQ(session.type, QStringLiteral("brainstorm"));  // kinds are labels, never checked
    // The table above shows only that a null is_dirty decodes; this shows that it becomes false.
    EXPECT_FALSE(session.isDirty);
}

TEST(AIRecords, PushedObjectsUseTheBackendForms)
{
    // A moment with milliseconds, in another zone: sent in UTC, whole seconds.
    const QDateTime berlinMorning(QDate(2026, 3, 5), QTime(9, 30, 15, 750), QTimeZone("Europe/Berlin"));
    // 09:30:15.750 in Berlin is 08:30:15.750 in UTC in early March. The expected text ends in
    // :15Z, so the fraction is cut off; rounding would give :16Z.
    const AIMessage reply{.id = QStringLiteral("m1"),
        .sessionId = QStringLiteral("s1"),
        .role = AIMessage::Role::assistant,
        .content = QStringLiteral("Done."),
        .timestamp = berlinMorning,
        .isPartial = false,
        .isSynced = false,
        .parentMessageId = std::nullopt,
        .archivedAt = std::nullopt};
    // Compares whole objects, so the two unset optionals have to be left out entirely. Sending
    // them as null would add keys and break the equality.
    EXPECT_EQ(Coding::toJson(reply), object(R"({"id":"m1","session_id":"s1","role":"assistant","content":"Done.",)"
                                            R"("timestamp":"2026-03-05T08:30:15Z","is_partial":false,"is_synced":false})"));

    // The same message with its optionals filled in, to show that their keys appear once there is
    // a value.
    AIMessage actions = reply;
    actions.role = AIMessage::Role::system;
    actions.parentMessageId = QStringLiteral("m1");
    actions.archivedAt = utc(2026, 3, 6, 7, 0, 0);
    const QJsonObject sent = Coding::toJson(actions);
    EXPECT_EQ(sent.value(QStringLiteral("parent_message_id")), QStringLiteral("m1"));
    EXPECT_EQ(sent.value(QStringLiteral("archived_at")), QStringLiteral("2026-03-06T07:00:00Z"));

    // The creation time carries one millisecond, which must not show up in the JSON. The unset
    // name and week start must be absent, as with the message above.
    const AISession session{.id = QStringLiteral("s1"),
        .type = AISession::SessionType::task,
        .name = std::nullopt,
        .taskId = QStringLiteral("t9"),
        .weekStart = std::nullopt,
        .createdAt = utc(2026, 3, 5, 8, 0, 0, 1),
        .updatedAt = utc(2026, 3, 5, 8, 1, 0),
        .isDirty = true};
    EXPECT_EQ(Coding::toJson(session), object(R"({"id":"s1","type":"task","task_id":"t9",)"
                                              R"("created_at":"2026-03-05T08:00:00Z","updated_at":"2026-03-05T08:01:00Z","is_dirty":true})"));

    // Both times are whole seconds on purpose: JSON drops fractions, so a time with milliseconds
    // would not compare equal after the round trip.
    const AIMemory memory{.id = QStringLiteral("loop-pref-0"),
        .type = AIMemory::MemoryType::planningPreference,
        .content = QStringLiteral("Mornings for deep work"),
        .createdAt = utc(2026, 3, 5, 8, 0, 0),
        .updatedAt = utc(2026, 3, 5, 8, 0, 0),
        .isDirty = false};
    // Encodes and decodes in one step, so the two directions have to agree on key names and on the
    // time format.
    const AIMemory pulledBack = Coding::fromJson<AIMemory>(Coding::toJson(memory));
    EXPECT_EQ(pulledBack.type, QStringLiteral("planning_preference"));
    EXPECT_EQ(pulledBack.content, memory.content);
    EXPECT_EQ(pulledBack.createdAt, memory.createdAt);
    EXPECT_FALSE(pulledBack.isDirty);
}

TEST(AIRecords, RowsRoundTripThroughTheMigratedTables)
{
    auto queue = test::migratedMemoryDatabase();
    // An ASSERT inside the callback returns from the callback only. That is enough here, as
    // nothing follows it in the test.
    queue->write([](Database& db) {
        // Name and week start are set and the task id is not, so one row covers both filled and
        // empty optional columns.
        const AISession session{.id = QStringLiteral("s1"),
            .type = AISession::SessionType::weekly,
            .name = QStringLiteral("Week 10"),
            .taskId = std::nullopt,
            .weekStart = QStringLiteral("2026-03-02"),
            .createdAt = utc(2026, 3, 2, 7, 0, 0, 125),
            .updatedAt = utc(2026, 3, 2, 7, 5, 0),
            .isDirty = true};
        // Saved ahead of the messages because both of them carry this session's id.
        Records::save(db, session);
        // With 999 milliseconds, either rounding or cutting to whole seconds would change the
        // stored time.
        const AIMessage question{.id = QStringLiteral("m1"),
            .sessionId = QStringLiteral("s1"),
            .role = AIMessage::Role::user,
            .content = QStringLiteral("Plan my week"),
            .timestamp = utc(2026, 3, 2, 7, 1, 0, 999),
            .isPartial = false,
            .isSynced = false,
            .parentMessageId = std::nullopt,
            .archivedAt = std::nullopt};
        Records::save(db, question);
        // The opposite of the question: both flags are true and both optionals are set. Its role
        // is not one of the three constants, so a lookup limited to known roles would lose it.
        const AIMessage answer{.id = QStringLiteral("m2"),
            .sessionId = QStringLiteral("s1"),
            .role = QStringLiteral("tool"),
            .content = QStringLiteral("…"),
            .timestamp = utc(2026, 3, 2, 7, 2, 0),
            .isPartial = true,
            .isSynced = true,
            .parentMessageId = QStringLiteral("m1"),
            .archivedAt = utc(2026, 3, 3, 0, 0, 0)};
        Records::save(db, answer);

        const auto storedSession = Records::fetchByKey<AISession>(db, QStringLiteral("s1"));
        // The checks below dereference the result, so a missing row has to stop the callback here.
        ASSERT_TRUE(storedSession);
        EXPECT_EQ(storedSession->type, QStringLiteral("weekly"));  // saved after the migrations: kept as it is
        EXPECT_EQ(storedSession->name, session.name);
        EXPECT_EQ(storedSession->taskId, std::nullopt);
        EXPECT_EQ(storedSession->weekStart, session.weekStart);
        // The 125 milliseconds have to survive, unlike in JSON.
        EXPECT_EQ(storedSession->createdAt, session.createdAt);
        EXPECT_TRUE(storedSession->isDirty);

        // Asks the table directly whether the unset optionals were stored as real NULLs. The count
        // is 1 only if both columns are NULL; empty text in either would make it 0, a difference
        // that reading the record back might not reveal.
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM ai_message WHERE id = ? AND "
                                                       "parent_message_id IS NULL AND archived_at IS NULL"),
                      {QStringLiteral("m1")}),
            1);
        const auto storedQuestion = Records::fetchByKey<AIMessage>(db, QStringLiteral("m1"));
        ASSERT_TRUE(storedQuestion);
        EXPECT_EQ(storedQuestion->timestamp, question.timestamp);  // milliseconds kept in rows
        EXPECT_EQ(storedQuestion->parentMessageId, std::nullopt);

        // A time written by SQL itself (whole seconds) reads like any other.
        db.execute(QStringLiteral("UPDATE ai_message SET archived_at = ? WHERE id = ?"),
            {QStringLiteral("2026-03-04 06:07:08"), QStringLiteral("m2")});
        // Read after the update, so the archive time expected below is the 4 March value written
        // by SQL and not the 3 March one saved with the record.
        const auto storedAnswer = Records::fetchByKey<AIMessage>(db, QStringLiteral("m2"));
        ASSERT_TRUE(storedAnswer);
        EXPECT_EQ(storedAnswer->role, QStringLiteral("tool"));
        EXPECT_EQ(storedAnswer->parentMessageId, QStringLiteral("m1"));
        EXPECT_EQ(storedAnswer->archivedAt, utc(2026, 3, 4, 6, 7, 8));
        EXPECT_TRUE(storedAnswer->isPartial);
        EXPECT_TRUE(storedAnswer->isSynced);
    });
}

TEST(AIMemories, LoopPreferenceRowsKeepTheFirstThreeNonBlankLines)
{
    const QDateTime now = utc(2026, 3, 5, 8, 0, 0);
    // Six lines go in. "a" loses its surrounding spaces, the empty line and the bare newline are
    // dropped without using up a place, "b" and "c" fill the remaining two, and "d" is one too
    // many.
    const auto rows = AIMemories::makeLoopPreferenceRows(
        {QStringLiteral("  a  "), QString(), QStringLiteral("\n"), QStringLiteral("b"), QStringLiteral("c"),
            QStringLiteral("d")},
        now, true);
    // Has to stop the test on a mismatch, because the loop indexes a three-element array by row
    // number.
    ASSERT_EQ(rows.size(), 3u);
    const char* const contents[] = {"a", "b", "c"};
    for (size_t i = 0; i < rows.size(); ++i) {
        // Ids count the kept lines, not the input lines: "b" is at index 3 in the input but
        // becomes loop-pref-1.
        EXPECT_EQ(rows[i].id, AIMemories::loopPreferenceID(int(i)));
        EXPECT_EQ(rows[i].type, AIMemory::MemoryType::planningPreference);
        EXPECT_EQ(rows[i].content, QString::fromLatin1(contents[i]));
        EXPECT_EQ(rows[i].createdAt, now);
        EXPECT_EQ(rows[i].updatedAt, now);
        // Follows the last argument of the call, which was true.
        EXPECT_TRUE(rows[i].isDirty);
    }
    EXPECT_EQ(AIMemories::loopPreferenceID(0), QStringLiteral("loop-pref-0"));
    // The id function itself has no limit of three and does not pad its number.
    EXPECT_EQ(AIMemories::loopPreferenceID(12), QStringLiteral("loop-pref-12"));
    // Spaces, tabs and line breaks alone count as blank, and with nothing left the result is
    // empty, not a row with empty content.
    EXPECT_TRUE(AIMemories::makeLoopPreferenceRows({QString(), QStringLiteral(" \t"), QStringLiteral("\r\n")}, now,
        false).empty());
}

// Memories created at 2026-03-01 00:00 plus `minute` minutes.
void addMemory(Database& db, const QString& id, const QString& type, int minute)
{
    // Minutes become seconds: minute 10 gives 00:10 on 1 March.
    const QDateTime created = utc(2026, 3, 1, 0, 0, 0).addSecs(60 * minute);
    // Creation and update time are equal, so these rows sort the same way by either one.
    Records::save(db,
        AIMemory{.id = id, .type = type, .content = QStringLiteral("content of ") + id, .createdAt = created,
            .updatedAt = created, .isDirty = false});
}

// Keeps the order of the records, so comparing the result checks the sorting as well as the
// selection.
QStringList ids(const std::vector<AIMemory>& memories)
{
    QStringList list;
    for (const AIMemory& memory : memories)
        list << memory.id;
    return list;
}

TEST(AIMemories, CompactedSummariesAreTheNewestOldestFirstThenThePreferences)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        using Type = AIMemory::MemoryType;
        // Five candidates of the two kinds that count as compacted summaries, session and weekly,
        // at minutes 1 to 5.
        addMemory(db, QStringLiteral("sum1"), Type::sessionSummary, 1);
        addMemory(db, QStringLiteral("sum2"), Type::sessionSummary, 2);
        addMemory(db, QStringLiteral("week3"), Type::weekly, 3);
        addMemory(db, QStringLiteral("sum4"), Type::sessionSummary, 4);
        addMemory(db, QStringLiteral("sum5"), Type::sessionSummary, 5);
        // Newer than every summary, so a loose filter would pick them.
        addMemory(db, QStringLiteral("daily-energy-2026-03-01"), Type::daily, 10);
        addMemory(db, QStringLiteral("custom"), Type::user, 11);
        addMemory(db, QStringLiteral("global"), Type::global, 12);
        // Preferences at minutes 1 to 4 overlap the summaries in time, so a list merged by date
        // would look different from one with the preferences placed last.
        for (int minute = 1; minute <= 4; ++minute)
            addMemory(db, QStringLiteral("pref%1").arg(minute), Type::planningPreference, minute);

        // The newest three of the five summaries are those of minutes 3, 4 and 5, returned oldest
        // first. After them come the newest three of the four preferences, also oldest first:
        // pref3 follows sum5 although it is older.
        EXPECT_EQ(ids(AIMemories::fetchNewestCompactedSummaries(db, 3)),
            QStringList({"week3", "sum4", "sum5", "pref2", "pref3", "pref4"}));
        // The limit applies to the summaries alone. With 0 none of them is returned, yet the three
        // preferences still are.
        EXPECT_EQ(ids(AIMemories::fetchNewestCompactedSummaries(db, 0)), QStringList({"pref2", "pref3", "pref4"}));
        // Here the limit does apply to the preferences: the newest two are chosen first and then
        // put in ascending order.
        EXPECT_EQ(ids(AIMemories::fetchPlanningPreferences(db, 2)), QStringList({"pref3", "pref4"}));
        // A limit above the number of rows simply returns them all.
        EXPECT_EQ(ids(AIMemories::fetchPlanningPreferences(db, 10)), QStringList({"pref1", "pref2", "pref3", "pref4"}));
    });
}

TEST(AIMemories, AnUnreadablePreferenceFailsTheWholeSummaryRead)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        // A readable summary, so that a result without the broken preference would have been
        // possible.
        addMemory(db, QStringLiteral("sum1"), AIMemory::MemoryType::sessionSummary, 1);
        addMemory(db, QStringLiteral("pref1"), AIMemory::MemoryType::planningPreference, 1);
        // Written with SQL because the record type holds a real date and could not store this text
        // as its update time.
        db.execute(QStringLiteral("UPDATE ai_memory SET updated_at = ? WHERE id = ?"),
            {QStringLiteral("later"), QStringLiteral("pref1")});
        // The read has to throw; returning sum1 alone would hide the damaged preference from the
        // caller.
        EXPECT_THROW(AIMemories::fetchNewestCompactedSummaries(db, 3), DatabaseError);
    });
}

}  // namespace
}  // namespace wendril
