/*
 * Pins the JSON shape of tasks, write instructions, the queue file, sync bodies and replies, and
 * the reconcile lists, in both directions. Encoding tests fill in a value, call toJson and compare
 * the key names or the decoded result; decoding tests start from a literal document, drop or
 * replace a key, and expect either a DecodingError or an unset optional. bareTask(),
 * fullInstruction and reply are the starting points, and each test changes its own copy, so no
 * state passes between tests.
 */
#include "things/ThingsWire.h"
#include "things/WriteInstruction.h"

#include "coding/DecodingError.h"
#include "support/TestValues.h"
#include "things/ThingsDates.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <functional>
#include <string>

namespace wendril {
namespace {

// Sorted here and in sorted() below, so a test may list its keys in any order. Comparing whole key
// lists also catches a key too many, which a series of contains() checks would miss.
QStringList keysOf(const QJsonObject& object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Sets only the two texts and leaves the rest at its defaults. Tests that expect a key to be
// absent rely on no optional field being filled in here.
ThingsTask bareTask()
{
    ThingsTask task;
    task.uuid = QStringLiteral("T1");
    task.title = QStringLiteral("Buy tea");
    return task;
}

TEST(ThingsTaskJson, ABareTaskHasExactlyTheSevenKeys)
{
    EXPECT_EQ(keysOf(bareTask().toJson(QTimeZone::utc())),
        sorted({"uuid", "title", "type", "status", "start", "trashed", "userModificationDate"}));
}

TEST(ThingsTaskJson, EveryOptionalFieldKeepsItsMixedCaseKey)
{
    ThingsTask task = bareTask();
    // An empty text still counts as set: the key must be written with "" as its value, while
    // bareTask(), which never sets notes, leaves the key out.
    task.notes = QString();
    task.deadline = ThingsDates::pack(2025, 3, 4);
    task.startDate = ThingsDates::pack(2025, 3, 1);
    task.project = QStringLiteral("P");
    task.area = QStringLiteral("A");
    task.heading = QStringLiteral("H");
    task.stopDate = 12.5;
    task.repeatingTemplate = QStringLiteral("R");
    const QJsonObject object = task.toJson(QTimeZone::utc());
    // Eight fields were set but nine keys join the basic seven, sixteen in all, because the
    // deadline is written twice: as the packed day and as the instant deadlineAt.
    EXPECT_EQ(keysOf(object), sorted({"uuid", "title", "type", "status", "start", "trashed", "userModificationDate",
                                  "notes", "deadline", "deadlineAt", "startDate", "project", "area", "heading",
                                  "stopDate", "repeatingTemplate"}));
    EXPECT_EQ(object.value("notes"), QJsonValue(QString()));
    EXPECT_EQ(object.value("deadline").toInteger(), ThingsDates::pack(2025, 3, 4));
    EXPECT_EQ(object.value("deadlineAt").toString(), QStringLiteral("2025-03-04T00:00:00Z"));
    EXPECT_EQ(ThingsTask::fromJson(object), task);
}

TEST(ThingsTaskJson, TheDeadlineInstantFollowsTheZoneButTheDayDoesNot)
{
    ThingsTask task = bareTask();
    task.deadline = ThingsDates::pack(2025, 1, 15);
    const QJsonObject inUtc = task.toJson(QTimeZone::utc());
    const QJsonObject inBerlin = task.toJson(QTimeZone("Europe/Berlin"));
    EXPECT_EQ(inUtc.value("deadline"), inBerlin.value("deadline"));
    EXPECT_EQ(inUtc.value("deadlineAt").toString(), QStringLiteral("2025-01-15T00:00:00Z"));
    // Midnight of the same day in Berlin, which is 23:00 UTC on 14 January. The packed day must
    // not move with the zone, or the task would be due a day early or late. A January date fixes
    // the offset at +01:00.
    EXPECT_EQ(inBerlin.value("deadlineAt").toString(), QStringLiteral("2025-01-15T00:00:00+01:00"));
}

TEST(ThingsTaskJson, AnImpossibleDeadlineCarriesNoInstant)
{
    // Zero, a day February doesn't have, and a real day in 1990, which a plain calendar check
    // would let through. The packed number is passed on as it is in each case, but no instant is
    // made up for it.
    for (qint64 packed : {qint64(0), ThingsDates::pack(2025, 2, 30), ThingsDates::pack(1990, 1, 1)}) {
        ThingsTask task = bareTask();
        task.deadline = packed;
        const QJsonObject object = task.toJson(QTimeZone::utc());
        EXPECT_TRUE(object.contains("deadline")) << packed;
        EXPECT_FALSE(object.contains("deadlineAt")) << packed;
    }
}

TEST(ThingsTaskJson, DecodingIsStrictOnRequiredKeysOnly)
{
    QJsonObject object = bareTask().toJson(QTimeZone::utc());
    // Text that is no date at all must not disturb decoding, because the day comes from the
    // deadline key. The null put in for notes below reads the same as a missing key.
    object.insert("deadlineAt", "whatever");
    object.insert("notes", QJsonValue::Null);
    EXPECT_EQ(ThingsTask::fromJson(object), bareTask());
    object.remove("userModificationDate");
    EXPECT_THROW(ThingsTask::fromJson(object), DecodingError);
    QJsonObject mistyped = bareTask().toJson(QTimeZone::utc());
    // The digit as text isn't converted: a required key of the wrong type fails just as a missing
    // one does.
    mistyped.insert("status", "3");
    EXPECT_THROW(ThingsTask::fromJson(mistyped), DecodingError);
}

// --- Write instructions -----------------------------------------------------

const char* fullInstruction = R"({"create":[],"complete":["A"],"uncomplete":[],"update":[],"delete":[],
    "update_project":[{"uuid":"P","title":"Renamed"}]})";

TEST(WriteInstructionJson, UpdateProjectMayBeMissingButCompleteMayNot)
{
    QJsonObject object = test::object(fullInstruction);
    object.remove("update_project");
    EXPECT_TRUE(WriteInstruction::fromJson(object).updateProject.empty());
    // update_project is still missing at this point. The expectation above showed that this alone
    // decodes, so the error can only come from the missing complete list.
    object.remove("complete");
    EXPECT_THROW(WriteInstruction::fromJson(object), DecodingError);
}

struct DeadlineRow {
    std::string name;
    const char* update;
    // Tells three cases apart: nullopt for an absent key, empty() for null and on(text) for a
    // string. Folding the first two together would turn "leave the deadline alone" into "clear
    // it", or the reverse.
    std::optional<ThingsDeadline> expected;
};

class WriteInstructionDeadline : public testing::TestWithParam<DeadlineRow> {};

TEST_P(WriteInstructionDeadline, TriStateSurvivesARoundTrip)
{
    const QJsonObject object = test::object(GetParam().update);
    const WriteInstructionUpdate update = WriteInstructionUpdate::fromJson(object);
    EXPECT_EQ(update.deadlineAt, GetParam().expected);
    // Compared with the parsed input, so an encoder that wrote null for an unset deadline would
    // fail the first row, whose object has no deadline_at.
    EXPECT_EQ(update.toJson(), object);
}

// The last row repeats the null inside expected, so the nested object has to keep the same
// distinction: if encoding dropped that null, the two objects would differ.
INSTANTIATE_TEST_SUITE_P(Rows, WriteInstructionDeadline,
    testing::Values(DeadlineRow{"absent_leaves_alone", R"({"uuid":"A","title":"x"})", std::nullopt},
        DeadlineRow{"null_clears", R"({"uuid":"A","deadline_at":null})", ThingsDeadline::empty()},
        DeadlineRow{"text_sets", R"({"uuid":"A","deadline_at":"2025-03-04T00:00:00Z"})",
            ThingsDeadline::on(QStringLiteral("2025-03-04T00:00:00Z"))},
        DeadlineRow{"expected_too",
            R"({"uuid":"A","deadline_at":null,"expected":{"title":"t","notes":"","deadline_at":null,"status":"open"}})",
            ThingsDeadline::empty()}),
    test::RowName());

TEST(WriteInstructionJson, ADeadlineOfAnotherTypeFailsTheUpdate)
{
    // A number is neither read as a missing key nor as null. Either reading would silently change
    // what the update does to the deadline.
    EXPECT_THROW(WriteInstructionUpdate::fromJson(test::object(R"({"uuid":"A","deadline_at":5})")), DecodingError);
}

// The old title and notes are required together, while the old deadline and status may be unknown.
// They then stay nullopt, which ThingsWriter::plan() tells apart from a known empty deadline.
TEST(WriteInstructionJson, ExpectedValuesNeedTitleAndNotes)
{
    EXPECT_THROW(WriteInstructionUpdate::fromJson(test::object(R"({"uuid":"A","expected":{"title":"t"}})")), DecodingError);
    const WriteInstructionUpdate update =
        WriteInstructionUpdate::fromJson(test::object(R"({"uuid":"A","expected":{"title":"t","notes":"n"}})"));
    ASSERT_TRUE(update.expected.has_value());
    EXPECT_EQ(update.expected->deadlineAt, std::nullopt);
    EXPECT_EQ(update.expected->status, std::nullopt);
}

// The payload is base64 in the file and plain bytes in memory. One item with an unknown action
// fails the whole file instead of being dropped by itself.
TEST(WriteQueueFileJson, MissingAcksReadAsNoneAndUnknownActionsFailTheFile)
{
    const WriteQueueFile file = WriteQueueFile::fromJson(test::object(
        R"({"schema_version":1,"items":[{"id":"I","action":"complete","payload":"eyJ1dWlkIjoiQSJ9","timestamp":"2025-03-04T10:00:00Z"}]})"));
    ASSERT_EQ(file.items.size(), 1u);
    EXPECT_EQ(file.items[0].action, WriteQueueItem::Action::Complete);
    EXPECT_EQ(file.items[0].payload, QByteArray(R"({"uuid":"A"})"));
    EXPECT_TRUE(file.acks.isEmpty());
    EXPECT_THROW(WriteQueueFile::fromJson(test::object(
                     R"({"schema_version":1,"items":[{"id":"I","action":"rename","payload":"","timestamp":"t"}]})")),
        DecodingError);
}

// --- Sync bodies and replies --------------------------------------------------

TEST(ThingsSyncBody, WithoutOptionalsItCarriesExactlySixKeys)
{
    ThingsSyncRequestBody body;
    body.sessionId = QStringLiteral("S");
    EXPECT_EQ(keysOf(body.toJson()), sorted({"session_id", "created", "updated", "deleted", "areas", "headings"}));
    // A list that is set but empty is written as [], whereas an unset one leaves its key out, as
    // the six keys above show.
    body.writeBackAcks = QStringList();
    const QJsonObject withAcks = body.toJson();
    EXPECT_EQ(withAcks.value("write_back_acks"), QJsonValue(QJsonArray()));
}

TEST(ThingsSyncBody, TasksKeepMixedCaseInsideASnakeCaseBodyAndRoundTrip)
{
    ThingsSyncRequestBody body;
    body.sessionId = QStringLiteral("S");
    ThingsTask task = bareTask();
    task.startDate = ThingsDates::pack(2025, 3, 1);
    task.stopDate = 5;
    body.updated = {task};
    body.areas = {{QStringLiteral("A"), QStringLiteral("Home")}};
    body.createdMappings = std::vector<ThingsCreatedMapping>{{QStringLiteral("w1"), QStringLiteral("T1")}};
    body.markInitialSyncDone = true;
    const QJsonObject object = body.toJson(QTimeZone::utc());
    // Looks at the encoded object itself, because the round trip below would also pass if encoder
    // and decoder agreed on a wrong spelling such as start_date.
    const QJsonObject sent = object.value("updated").toArray().at(0).toObject();
    EXPECT_TRUE(sent.contains("startDate"));
    EXPECT_TRUE(sent.contains("stopDate"));
    EXPECT_TRUE(sent.contains("userModificationDate"));
    const ThingsSyncRequestBody decoded = ThingsSyncRequestBody::fromJson(object);
    EXPECT_EQ(decoded.updated, body.updated);
    EXPECT_EQ(decoded.areas, body.areas);
    EXPECT_EQ(decoded.createdMappings, body.createdMappings);
    EXPECT_EQ(decoded.markInitialSyncDone, true);
}

const char* reply = R"({"write_to_things":{"create":[],"complete":[],"uncomplete":[],"update":[],"delete":[]},
    "sync_timestamp":"2025-03-04T10:00:00Z","write_back_version":3,"synced_tasks":["a"]})";

TEST(ThingsSyncReply, LenientKeysDropOnlyThemselves)
{
    EXPECT_EQ(ThingsSyncResponse::fromJson(test::object(reply)).writeBackVersion, 3);
    EXPECT_EQ(ThingsSyncResponse::fromJson(test::object(reply)).syncedTasks, QStringList{"a"});
    // A number sent as text and an object in place of a list each cost only their own key: both
    // read as nullopt and the rest of the reply still decodes.
    const ThingsSyncResponse texted =
        ThingsSyncResponse::fromJson(test::merged(test::object(reply), R"({"write_back_version":"3","synced_tasks":{}})"));
    EXPECT_EQ(texted.writeBackVersion, std::nullopt);
    EXPECT_EQ(texted.syncedTasks, std::nullopt);
    EXPECT_TRUE(texted.writeToThings.updateProject.empty());
}

TEST(ThingsSyncReply, RequiredKeysFailTheWholeReply)
{
    QJsonObject noStamp = test::object(reply);
    noStamp.remove("sync_timestamp");
    EXPECT_THROW(ThingsSyncResponse::fromJson(noStamp), DecodingError);
    QJsonObject noDelete = test::object(reply);
    // value() hands out a copy, so removing delete from it leaves noDelete as it was until the
    // changed instruction is inserted again.
    QJsonObject instruction = noDelete.value("write_to_things").toObject();
    instruction.remove("delete");
    noDelete.insert("write_to_things", instruction);
    EXPECT_THROW(ThingsSyncResponse::fromJson(noDelete), DecodingError);
}

// A missing list is an error, not an empty list, since an empty one would read as "nothing is
// missing".
TEST(ThingsReconcile, BothListsAreRequired)
{
    EXPECT_THROW(ThingsReconcileResponse::fromJson(test::object(R"({"missing_task_uuids":[]})")), DecodingError);
    const ThingsReconcileResponse answer = ThingsReconcileResponse::fromJson(
        test::object(R"({"missing_task_uuids":["a"],"missing_project_uuids":["p"]})"));
    EXPECT_EQ(answer.missingTaskUuids, QStringList{"a"});
    EXPECT_EQ(answer.missingProjectUuids, QStringList{"p"});
    const ThingsReconcileRequest request{QStringLiteral("S"), {"a"}, {"p"}};
    EXPECT_EQ(ThingsReconcileRequest::fromJson(request.toJson()).taskUuids, request.taskUuids);
}

}  // namespace
}  // namespace wendril
