/*
 * Tests the two tools that record and take back whom a task is waiting on, from argument checks to
 * stored rows. The first three tests call the input and output helpers directly, with no database.
 * The rest use a fixture, and most of them send a tool name and JSON arguments through
 * LocalMCPTools::run, then compare the answer text and read the follow-up rows back. The clock is
 * fixed, so times in the answers can be written as literals, while the id of a new follow-up is
 * taken from the stored row.
 */
#include "writetools/WaitingTools.h"

#include "coding/Records.h"
#include "models/ActivityLog.h"
#include "sql/DatabaseQueue.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writetools/LocalMCPTools.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace wendril {
namespace {

using test::utc;
using PemmoWaitingToolInput::InputError;
using PemmoWaitingToolInput::SetInput;

// The 400 milliseconds must not appear in an answer: created_at is expected as 08:15:00Z.
const QDateTime now = utc(2026, 9, 23, 8, 15, 0, 400);

// Builds the text by joining, with the keys in the sorted order the tools write. Nothing is
// escaped here, so the message and code must hold no quotes, backslashes or control characters.
QString failure(const QString& message, const QString& code, bool retryable = false)
{
    return QStringLiteral("{\"code\":\"") + code + QStringLiteral("\",\"error\":\"") + message
        + QStringLiteral("\",\"retryable\":") + (retryable ? QStringLiteral("true") : QStringLiteral("false"))
        + QStringLiteral("}");
}

// Undefined leaves a key out, while Null puts it in as JSON null, so a test can tell a missing
// argument from one sent as null.
QJsonObject setArguments(const QJsonValue& taskId, const QJsonValue& personName, const QJsonValue& followUpOn)
{
    QJsonObject arguments;
    for (const auto& [key, value] : {std::pair{QStringLiteral("task_id"), taskId},
             std::pair{QStringLiteral("person_name"), personName},
             std::pair{QStringLiteral("follow_up_on"), followUpOn}}) {
        if (!value.isUndefined())
            arguments.insert(key, value);
    }
    return arguments;
}

// Each test gets a new fixture object, and with it a fresh in-memory database that holds the open
// task t1. Nothing written by one test is seen by the next.
class WaitingToolsTest : public ::testing::Test {
protected:
    // Must be declared before context, whose initialiser dereferences it; members are initialised
    // in the order they are declared. The same goes for clock.
    std::unique_ptr<DatabaseQueue> db = test::migratedMemoryDatabase();
    FixedClock clock{now};
    ToolContext context{*db, clock, utc(2026, 9, 23, 0, 0, 0), QStringLiteral("user-7"), QTimeZone::utc()};

    void SetUp() override { insert(test::task(QStringLiteral("t1"))); }
    void insert(const WendrilTask& task)
    {
        db->write([&](Database& d) { Records::insert(d, task); });
    }
    std::vector<FollowUp> followUps()
    {
        return db->read([](Database& d) { return Records::fetchAll<FollowUp>(d, QStringLiteral("ORDER BY rowid")); });
    }
    QString call(const char* tool, const QJsonObject& input)
    {
        // Dereferenced without a check, so tool must be a name that run gives an answer for.
        return *LocalMCPTools::run(QString::fromUtf8(tool), input, context);
    }
    QString set(const char* person, const char* day)
    {
        return call("set_waiting_on", setArguments(QStringLiteral("t1"), QString::fromUtf8(person), QString::fromUtf8(day)));
    }
};

TEST(PemmoWaitingToolInput, SetInputChecksInOrderAndKeepsTheDayAsPassed)
{
    const QString name100(100, QLatin1Char('n'));
    const QJsonValue none(QJsonValue::Undefined);
    const InputError taskIdMissing{QStringLiteral("required_parameter_missing"),
        QStringLiteral("task_id is required: the id of one of your own tasks.")};
    const InputError nameMissing{QStringLiteral("required_parameter_missing"),
        QStringLiteral("person_name is required: who the task is waiting on.")};
    // One message serves two codes: a name of blanks counts as missing, one of 101 characters as
    // invalid.
    const QString lengthMessage = QStringLiteral("person_name must be 1 to 100 characters after trimming.");
    const InputError dayMissing{QStringLiteral("required_parameter_missing"),
        QStringLiteral("follow_up_on is required: the day to chase them, as YYYY-MM-DD.")};
    // 2026-02-30 has the right form but is no real day, and 2026-9-3 lacks the zero padding. A
    // leading space also makes the day invalid, since it is not trimmed, though a day of blanks
    // alone counts as missing.
    const InputError dayInvalid{QStringLiteral("invalid_parameter"),
        QStringLiteral("follow_up_on must be a real day written as YYYY-MM-DD, such as 2026-09-23.")};
    struct Case {
        QJsonObject arguments;
        InputError error;
    };
    // Arguments are checked in the order task, person, day, and the first wrong one is reported:
    // the first row lacks all three and gets the task id error. A value of the wrong JSON type,
    // such as 12 for the task id, counts as missing.
    const std::vector<Case> cases = {
        {setArguments(none, none, none), taskIdMissing},
        {setArguments(QJsonValue(12), QStringLiteral("Ana"), QStringLiteral("2026-09-30")), taskIdMissing},
        {setArguments(QStringLiteral(""), QStringLiteral("Ana"), QStringLiteral("2026-09-30")), taskIdMissing},
        {setArguments(QStringLiteral("t1"), QJsonValue::Null, QStringLiteral("2026-09-30")), nameMissing},
        {setArguments(QStringLiteral("t1"), QStringLiteral(" \n "), QStringLiteral("2026-09-30")),
            {QStringLiteral("required_parameter_missing"), lengthMessage}},
        {setArguments(QStringLiteral("t1"), name100 + QStringLiteral("n"), QStringLiteral("2026-09-30")),
            {QStringLiteral("invalid_parameter"), lengthMessage}},
        {setArguments(QStringLiteral("t1"), QStringLiteral("Ana"), none), dayMissing},
        {setArguments(QStringLiteral("t1"), QStringLiteral("Ana"), QStringLiteral("  ")), dayMissing},
        {setArguments(QStringLiteral("t1"), QStringLiteral("Ana"), QStringLiteral(" 2026-09-30")), dayInvalid},
        {setArguments(QStringLiteral("t1"), QStringLiteral("Ana"), QStringLiteral("2026-02-30")), dayInvalid},
        {setArguments(QStringLiteral("t1"), QStringLiteral("Ana"), QStringLiteral("2026-9-3")), dayInvalid},
    };
    for (const Case& c : cases) {
        const auto result = PemmoWaitingToolInput::setInput(c.arguments);
        ASSERT_TRUE(std::holds_alternative<InputError>(result)) << c.error.message.toStdString();
        EXPECT_EQ(std::get<InputError>(result), c.error) << c.error.message.toStdString();
    }

    // The name is 103 characters as sent and 100 once trimmed, so the limit applies after
    // trimming. The task id keeps its spaces.
    const auto trimmed = PemmoWaitingToolInput::setInput(
        setArguments(QStringLiteral(" t1 "), QStringLiteral("  ") + name100 + QStringLiteral("\n"),
            QStringLiteral("2026-09-30")));
    EXPECT_EQ(std::get<SetInput>(trimmed), (SetInput{QStringLiteral(" t1 "), name100, QStringLiteral("2026-09-30")}));
}

TEST(PemmoWaitingToolInput, ClearNeedsATextTaskId)
{
    const InputError missing{QStringLiteral("required_parameter_missing"),
        QStringLiteral("task_id is required: the id of the task to take back.")};
    EXPECT_EQ(std::get<InputError>(PemmoWaitingToolInput::clearTaskId(test::object(R"({"task_id":5})"))), missing);
    EXPECT_EQ(std::get<InputError>(PemmoWaitingToolInput::clearTaskId(test::object(R"({"task_id":""})"))), missing);
    EXPECT_EQ(std::get<QString>(PemmoWaitingToolInput::clearTaskId(test::object(R"({"task_id":"t1"})"))),
        QStringLiteral("t1"));
}

TEST(PemmoWaitingToolOutput, RendersWholeSecondUtcTimesAndTheWaitingOnMember)
{
    FollowUp followUp;
    followUp.id = QStringLiteral("f1");
    followUp.taskId = QStringLiteral("t1");
    followUp.personName = QStringLiteral("Ana");
    followUp.followUpOn = QStringLiteral("2026-09-30");
    followUp.state = FollowUpState::Cancelled;
    // 10:15:00.999 in Berlin in summer is 08:15:00.999 UTC; the fraction is cut, so the expected
    // time is 08:15:00 and not 08:15:01.
    followUp.createdAt = QDateTime(QDate(2026, 9, 23), QTime(10, 15, 0, 999), QTimeZone("Europe/Berlin"));
    EXPECT_EQ(PemmoWaitingToolOutput::dictionary(followUp),
        test::object(R"({"id":"f1","task_id":"t1","person_name":"Ana","follow_up_on":"2026-09-30",
            "state":"cancelled","created_at":"2026-09-23T08:15:00Z","updated_at":null})"));
    followUp.updatedAt = utc(2026, 9, 24, 7, 0, 0);
    EXPECT_EQ(PemmoWaitingToolOutput::dictionary(followUp).value(QStringLiteral("updated_at")),
        QJsonValue(QStringLiteral("2026-09-24T07:00:00Z")));

    // The result is a single member without braces, to be placed inside a larger object. With no
    // follow-up it still writes the key, with null.
    EXPECT_EQ(PemmoWaitingToolOutput::taskContextJSON(std::nullopt), QStringLiteral("\"waiting_on\":null"));
    // followUp is cancelled here and is written all the same: the function does not turn it down
    // for its state, so choosing an open one is left to its caller.
    EXPECT_EQ(PemmoWaitingToolOutput::taskContextJSON(followUp),
        QStringLiteral("\"waiting_on\":{\"follow_up_on\":\"2026-09-30\",\"id\":\"f1\",\"person_name\":\"Ana\"}"));
}

TEST_F(WaitingToolsTest, AnswersOnlyItsOwnTools)
{
    EXPECT_TRUE(test::routedTo(QStringLiteral("set_waiting_on"), &WaitingTools::setWaitingOn));
    EXPECT_TRUE(test::routedTo(QStringLiteral("clear_waiting_on"), &WaitingTools::clearWaitingOn));
    EXPECT_FALSE(test::routedTo(QStringLiteral("pin_task"), &WaitingTools::setWaitingOn));
}

TEST_F(WaitingToolsTest, SetOpensOneFollowUpAndARepeatChangesNothing)
{
    const QString first = set("  Ana Lima \n", "2026-09-30");
    const std::vector<FollowUp> stored = followUps();
    ASSERT_EQ(stored.size(), 1u);
    const FollowUp& made = stored[0];
    EXPECT_EQ(made.id, made.id.toLower());
    EXPECT_EQ(made.userId, QStringLiteral("user-7"));
    EXPECT_EQ(made.personName, QStringLiteral("Ana Lima"));
    EXPECT_EQ(made.state, FollowUpState::Open);
    EXPECT_TRUE(made.isDirty);
    EXPECT_TRUE(made.isNew);
    EXPECT_FALSE(made.createdByParse);
    const QString dictionary = QStringLiteral("{\"created_at\":\"2026-09-23T08:15:00Z\",\"follow_up_on\":\"2026-09-30\","
                                              "\"id\":\"")
        + made.id
        + QStringLiteral("\",\"person_name\":\"Ana Lima\",\"state\":\"open\",\"task_id\":\"t1\",\"updated_at\":null}");
    EXPECT_EQ(first,
        QStringLiteral("{\"changed\":true,\"follow_up\":") + dictionary
            + QStringLiteral(",\"message\":\"Waiting on Ana Lima until 2026-09-30\",\"success\":true}"));

    // Sent without the extra blanks, the name matches the trimmed one in the row, so the repeat
    // counts as no change.
    EXPECT_EQ(set("Ana Lima", "2026-09-30"),
        QStringLiteral("{\"changed\":false,\"follow_up\":") + dictionary
            + QStringLiteral(",\"message\":\"Nothing changed: the follow-up was already like that.\",\"success\":true,"
                             "\"unchanged\":true}"));
    EXPECT_EQ(followUps(), stored);
    EXPECT_TRUE(db->read([](Database& d) { return test::history(d); }).empty());
}

TEST_F(WaitingToolsTest, SetWithANewDayUpdatesTheOpenFollowUpInPlaceAndANewPersonIsAChange)
{
    set("Ana", "2026-09-30");
    const FollowUp before = followUps()[0];
    const QString answer = set("Ana", "2026-10-02");
    EXPECT_NE(answer.indexOf(QStringLiteral("\"changed\":true")), -1);
    EXPECT_NE(answer.indexOf(QStringLiteral("\"message\":\"Waiting on Ana until 2026-10-02\"")), -1);
    const std::vector<FollowUp> after = followUps();
    ASSERT_EQ(after.size(), 1u);
    // The same id and a single row show that the day was changed in place, not by closing one
    // follow-up and opening another.
    EXPECT_EQ(after[0].id, before.id);
    EXPECT_EQ(after[0].followUpOn, QStringLiteral("2026-10-02"));

    // Another person on the same day is a change too.
    const QString other = set("Bea", "2026-10-02");
    EXPECT_NE(other.indexOf(QStringLiteral("\"changed\":true")), -1) << other.toStdString();
    EXPECT_EQ(other.indexOf(QStringLiteral("\"unchanged\"")), -1) << other.toStdString();
    EXPECT_NE(other.indexOf(QStringLiteral("\"message\":\"Waiting on Bea until 2026-10-02\"")), -1);
}

TEST_F(WaitingToolsTest, ClearCancelsAndASecondClearFindsNothing)
{
    set("Ana", "2026-09-30");
    const QString cleared = call("clear_waiting_on", test::object(R"({"task_id":"t1"})"));
    EXPECT_NE(cleared.indexOf(QStringLiteral("\"changed\":true")), -1);
    EXPECT_NE(cleared.indexOf(QStringLiteral("\"message\":\"No longer waiting on Ana\"")), -1);
    EXPECT_NE(cleared.indexOf(QStringLiteral("\"state\":\"cancelled\"")), -1);
    // The row stays in the table in the cancelled state; clearing does not delete it.
    EXPECT_FALSE(followUps()[0].isOpen());

    // One answer for two cases: t1, whose follow-up is already cancelled, and an id that has no
    // task. Setting, in contrast, reports an unknown task under its own code.
    const QString nobody = failure(QStringLiteral("That task is not waiting on anyone."), QStringLiteral("no_open_follow_up"));
    EXPECT_EQ(call("clear_waiting_on", test::object(R"({"task_id":"t1"})")), nobody);
    EXPECT_EQ(call("clear_waiting_on", test::object(R"({"task_id":"nobody"})")), nobody);
    EXPECT_EQ(call("clear_waiting_on", test::object(R"({"task_id":3})")),
        failure(QStringLiteral("task_id is required: the id of the task to take back."),
            QStringLiteral("required_parameter_missing")));
}

TEST_F(WaitingToolsTest, SetRefusesBadArgumentsMissingAndClosedTasksWithoutWriting)
{
    // The two tasks added here differ from t1, apart from their ids, in one field each: completed,
    // or task type 0, which marks a note.
    WendrilTask done = test::task(QStringLiteral("done"));
    done.completed = true;
    insert(done);
    WendrilTask note = test::task(QStringLiteral("note"));
    note.taskType = 0;
    insert(note);
    const QString notOpen = failure(
        QStringLiteral("Only an open task can wait on someone. This one is done, let go, in Trash or a note."),
        QStringLiteral("invalid_parameter"));

    EXPECT_EQ(call("set_waiting_on", setArguments(QStringLiteral("done"), QStringLiteral("Ana"), QStringLiteral("2026-09-30"))),
        notOpen);
    EXPECT_EQ(call("set_waiting_on", setArguments(QStringLiteral("note"), QStringLiteral("Ana"), QStringLiteral("2026-09-30"))),
        notOpen);
    EXPECT_EQ(call("set_waiting_on", setArguments(QStringLiteral("nobody"), QStringLiteral("Ana"), QStringLiteral("2026-09-30"))),
        failure(QStringLiteral("No task found with that id."), QStringLiteral("task_id_not_found")));
    EXPECT_EQ(set("Ana", "2026-02-30"),
        failure(QStringLiteral("follow_up_on must be a real day written as YYYY-MM-DD, such as 2026-09-23."),
            QStringLiteral("invalid_parameter")));
    EXPECT_TRUE(followUps().empty());
}

TEST_F(WaitingToolsTest, ADatabaseFailureIsRetryableAndWritesNothing)
{
    // The trigger makes SQLite abort each insert into follow_up, while reads and the argument
    // checks still work. The call thus gets as far as the write and fails there.
    db->write([](Database& d) {
        d.execute(QStringLiteral(
            "CREATE TRIGGER refuse_follow_up BEFORE INSERT ON follow_up BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
    });
    // The text raised by the trigger stays out of the answer, and retryable is true, unlike in the
    // refusals above.
    EXPECT_EQ(set("Ana", "2026-09-30"),
        failure(QStringLiteral("Couldn't save the change."), QStringLiteral("database"), true));
    EXPECT_TRUE(followUps().empty());
}

}  // namespace
}  // namespace wendril
