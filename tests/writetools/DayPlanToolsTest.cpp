/*
 * Checks the tools that schedule, pin and unpin a task, from the reading of their JSON input to
 * the stored row and the activity log. The first tests call the input and output helpers directly,
 * without a database. The DayPlanToolsTest fixture then sends whole calls through
 * LocalMCPTools::run against a fresh in-memory database with a fixed clock, and compares the JSON
 * answer, the task row and the log. Refused or pointless calls must leave both row and log
 * untouched.
 */
#include "writetools/DayPlanTools.h"

#include "coding/Records.h"
#include "models/ActivityLog.h"
#include "sql/DatabaseQueue.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writetools/LocalMCPTools.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTimeZone>

namespace wendril {
namespace {

using test::history;
using test::stored;
using test::utc;
using PemmoDayPlanToolInput::InputError;
using PemmoDayPlanToolInput::Placement;

// A zone off UTC: 23 September starts at 22:00 UTC the evening before.
const QTimeZone berlin("Europe/Berlin");
// This is 14:00 in Berlin, which is two hours ahead of UTC in September. The current moment and
// the start of the day are separate values, so a test can tell which of them a tool stored.
const QDateTime now = utc(2026, 9, 23, 12, 0, 0);
const QDateTime today = utc(2026, 9, 22, 22, 0, 0);       // 23 September in Berlin
const QDateTime nextDay = utc(2026, 9, 23, 22, 0, 0);     // 24 September in Berlin
// Noon in Berlin, on purpose not the start of the day: a kept planned time can then be told apart
// from one written anew from a day text, which is midnight.
const QDateTime middayToday = utc(2026, 9, 23, 10, 0, 0);

// The answers are compared as whole strings, so key order matters. QJsonObject keeps its keys
// sorted, which is why "code" comes before "error" and "retryable" here and in the other expected
// texts.
QString badDay(const QString& field)
{
    return QStringLiteral("{\"code\":\"validation\",\"error\":\"") + field
        + QStringLiteral(" must be a day written as YYYY-MM-DD, such as 2026-09-23.\",\"retryable\":false}");
}

const QString notFound =
    QStringLiteral("{\"code\":\"not_found\",\"error\":\"No task found with that id.\",\"retryable\":false}");

class DayPlanToolsTest : public ::testing::Test {
protected:
    // The database has to be declared before the context, because members are initialised in
    // declaration order and the context dereferences this pointer. GoogleTest builds a new fixture
    // for each test, so no rows carry over.
    std::unique_ptr<DatabaseQueue> db = test::migratedMemoryDatabase();
    FixedClock clock{now};
    ToolContext context{*db, clock, today, std::nullopt, berlin};

    void insert(const WendrilTask& task)
    {
        db->write([&](Database& d) { Records::insert(d, task); });
    }
    WendrilTask row(const char* id)
    {
        return db->read([&](Database& d) { return stored(d, QString::fromUtf8(id)); });
    }
    std::vector<ActivityLog> rows()
    {
        return db->read([](Database& d) { return history(d); });
    }
    QString call(const char* tool, const char* input)
    {
        // The result is dereferenced unchecked, so this helper is only for tool names that are
        // answered. An unknown name yields nullopt and has to be tested through run itself.
        return *LocalMCPTools::run(QString::fromUtf8(tool), test::object(input), context);
    }
    // A task placed in `section` of today.
    WendrilTask placed(const char* id, qint64 section, double order = 0)
    {
        WendrilTask t = test::task(QString::fromUtf8(id));
        t.plannedAt = middayToday;
        t.pinnedType = section;
        t.sortIndexPinned = order;
        // Earlier than the fixed clock, so a pin time that was kept differs from one set by a tool
        // during the test.
        t.pinnedAt = utc(2026, 9, 23, 7, 0, 0);
        return t;
    }
};

TEST(PemmoDayPlanToolInput, DayReadsTheDateOrItsFirstTenCharactersInTheCallersZone)
{
    struct Case {
        QJsonValue value;
        std::optional<QDateTime> day;
    };
    // A successful result can still hold no day: missing, null, numeric and blank values mean "no
    // day given" and are not errors. In the last case 23:30 UTC is already 01:30 on 24 September
    // in Berlin, yet the answer is the 23rd, because the time and offset after the tenth character
    // are ignored.
    const std::vector<Case> cases = {
        {QJsonValue(QJsonValue::Undefined), std::nullopt},
        {QJsonValue(QJsonValue::Null), std::nullopt},
        {QJsonValue(20260923), std::nullopt},
        {QJsonValue(QStringLiteral("")), std::nullopt},
        {QJsonValue(QStringLiteral(" \n\t")), std::nullopt},
        {QJsonValue(QStringLiteral("2026-09-23")), today},
        {QJsonValue(QStringLiteral("  2026-09-23\n")), today},
        {QJsonValue(QStringLiteral("2026-09-23T18:30:00+02:00")), today},
        {QJsonValue(QStringLiteral("2026-09-23T23:30:00Z")), today},
    };
    for (const Case& c : cases) {
        const auto result = PemmoDayPlanToolInput::day(c.value, QStringLiteral("planned_at"), berlin);
        // This must be an ASSERT: std::get on the next line would throw if the result held an
        // InputError.
        ASSERT_TRUE(std::holds_alternative<std::optional<QDateTime>>(result)) << c.value.toString().toStdString();
        EXPECT_EQ(std::get<std::optional<QDateTime>>(result), c.day) << c.value.toString().toStdString();
    }
    // The same day text starts at another instant further west.
    const auto inNewYork =
        PemmoDayPlanToolInput::day(QStringLiteral("2026-09-23"), QStringLiteral("date"), QTimeZone("America/New_York"));
    // Midnight in New York is 04:00 UTC on that date, as the city is four hours behind in
    // September.
    EXPECT_EQ(std::get<std::optional<QDateTime>>(inNewYork), utc(2026, 9, 23, 4, 0, 0));
}

TEST(PemmoDayPlanToolInput, DayRefusesTextsThatAreNoDayNamingTheField)
{
    // These fail for different reasons: another notation, a day February lacks, missing zeros, a
    // word, and a text whose first ten characters name a thirteenth month. A text that is present
    // but wrong is an error, unlike a blank one.
    for (const char* text : {"23/09/2026", "2026-02-30", "2026-9-3", "tomorrow", "2026-13-01T00:00"}) {
        const auto result = PemmoDayPlanToolInput::day(QString::fromUtf8(text), QStringLiteral("planned_at"), berlin);
        ASSERT_TRUE(std::holds_alternative<InputError>(result)) << text;
        EXPECT_EQ(std::get<InputError>(result),
            (InputError{QStringLiteral("validation"),
                QStringLiteral("planned_at must be a day written as YYYY-MM-DD, such as 2026-09-23.")}))
            << text;
    }
}

TEST(PemmoDayPlanToolInput, PlacementMapsOnlyExactNamesAndDefaultsToToday)
{
    struct Case {
        QJsonValue section;
        DayPageSection expected;
    };
    // Names are matched exactly, including case. Whatever does not match, a number included, falls
    // back to other without an error, so a misspelt section still places the task.
    const std::vector<Case> cases = {
        {QStringLiteral("big3"), DayPageSection::big3},
        {QStringLiteral("evening"), DayPageSection::evening},
        {QStringLiteral("other"), DayPageSection::other},
        {QStringLiteral("Big3"), DayPageSection::other},
        {QStringLiteral("BIG3"), DayPageSection::other},
        {QStringLiteral("top"), DayPageSection::other},
        {QStringLiteral(""), DayPageSection::other},
        {QJsonValue(2), DayPageSection::other},
        {QJsonValue(QJsonValue::Undefined), DayPageSection::other},
    };
    for (const Case& c : cases) {
        // With no date given, the day passed as today is used unchanged.
        const auto result = PemmoDayPlanToolInput::placement(c.section, QJsonValue::Undefined, today, berlin);
        EXPECT_EQ(std::get<Placement>(result), (Placement{c.expected, today})) << c.section.toString().toStdString();
    }
    EXPECT_EQ(std::get<Placement>(PemmoDayPlanToolInput::placement(
                  QStringLiteral("big3"), QStringLiteral("2026-09-24"), today, berlin)),
        (Placement{DayPageSection::big3, nextDay}));
    // A bad date fails the whole placement even though the section is valid. The message says
    // "date", a field name that placement supplies itself, as the caller passes none.
    const auto bad = PemmoDayPlanToolInput::placement(QStringLiteral("big3"), QStringLiteral("24.9."), today, berlin);
    EXPECT_EQ(std::get<InputError>(bad).message,
        QStringLiteral("date must be a day written as YYYY-MM-DD, such as 2026-09-23."));
}

TEST(PemmoDayPlanToolOutput, BatchStatusLooksAtChangedBeforeOverflow)
{
    // One object is changed step by step, so the order of these lines matters. Overflow alone
    // gives "unchanged"; only together with changed does it give "big3_full".
    DayPlanWrites::Change change;
    EXPECT_EQ(PemmoDayPlanToolOutput::batchStatus(std::nullopt), QStringLiteral("not_found"));
    change.overflowed = true;
    EXPECT_EQ(PemmoDayPlanToolOutput::batchStatus(change), QStringLiteral("unchanged"));
    change.changed = true;
    EXPECT_EQ(PemmoDayPlanToolOutput::batchStatus(change), QStringLiteral("big3_full"));
    change.overflowed = false;
    EXPECT_EQ(PemmoDayPlanToolOutput::batchStatus(change), QStringLiteral("ok"));
}

TEST(PemmoDayPlanToolOutput, RendersDaysInTheCallersZoneAndSkipsWithAReason)
{
    DayPlanWrites::Change change;
    change.after.plannedAt = utc(2026, 9, 23, 22, 30, 0);  // 24 September in Berlin, still 23rd in UTC
    change.after.pinnedType = 2;
    change.changed = true;
    EXPECT_EQ(PemmoDayPlanToolOutput::json(PemmoDayPlanToolOutput::schedule(change, berlin)),
        QStringLiteral("{\"changed\":true,\"placed\":true,\"planned_at\":\"2026-09-24\",\"section\":\"evening\","
                       "\"success\":true}"));
    // The same instant, 22:30 UTC, is now rendered in UTC and gives the 23rd where Berlin gave the
    // 24th. Pin also names its day "date", while schedule calls it "planned_at".
    EXPECT_EQ(PemmoDayPlanToolOutput::json(PemmoDayPlanToolOutput::pin(change, QTimeZone::utc())),
        QStringLiteral("{\"changed\":true,\"date\":\"2026-09-23\",\"section\":\"evening\",\"success\":true}"));

    DayPlanWrites::Change skipped;
    skipped.skipped = DayPlanWrites::Skip::note;
    // With a skip reason set, success turns false and the reason text is added; the date is null
    // because this change has no planned day.
    EXPECT_EQ(PemmoDayPlanToolOutput::json(PemmoDayPlanToolOutput::pin(skipped, berlin)),
        QStringLiteral("{\"changed\":false,\"date\":null,\"reason\":\"A note has no day or place in the plan.\","
                       "\"success\":false,\"unchanged\":true}"));
    // An unknown pinned type is no section.
    skipped.after.pinnedType = 7;
    // A missing key would read as Undefined, which is not equal to false, so this also proves that
    // "placed" is present in the answer.
    EXPECT_EQ(PemmoDayPlanToolOutput::schedule(skipped, berlin).value(QStringLiteral("placed")), QJsonValue(false));
}

TEST_F(DayPlanToolsTest, AnswersOnlyItsOwnTools)
{
    EXPECT_TRUE(test::routedTo(QStringLiteral("schedule_task"), &DayPlanTools::scheduleTask));
    EXPECT_TRUE(test::routedTo(QStringLiteral("pin_task"), &DayPlanTools::pinTask));
    EXPECT_TRUE(test::routedTo(QStringLiteral("unpin_task"), &DayPlanTools::unpinTask));
    EXPECT_FALSE(test::routedTo(QStringLiteral("create_task"), &DayPlanTools::scheduleTask));
    // Tool names are case-sensitive. An unknown name gives nullopt rather than an error answer,
    // which lets the caller tell "not my tool" from a failed call.
    EXPECT_EQ(LocalMCPTools::run(QStringLiteral("Schedule_task"), {}, context), std::nullopt);
}

TEST_F(DayPlanToolsTest, ScheduleDatesTheTaskOutOfSomedayAndLogsIt)
{
    // The task starts in Big 3 on 20 September. Moving it to another day must drop section, sort
    // index and pin time together, since the place belonged to the old day.
    WendrilTask t = placed("t1", 0);
    t.plannedAt = utc(2026, 9, 20, 10, 0, 0);  // placed on an older day
    t.someday = true;
    t.somedayAt = utc(2026, 9, 1, 8, 0, 0);
    t.trashedAt = utc(2026, 9, 2, 8, 0, 0);  // the Trash does not stop a date
    insert(t);

    EXPECT_EQ(call("schedule_task", R"({"task_id":"t1","planned_at":"2026-09-24T18:30:00+02:00"})"),
        QStringLiteral(
            "{\"changed\":true,\"placed\":false,\"planned_at\":\"2026-09-24\",\"success\":true}"));
    const WendrilTask after = row("t1");
    // The input said 18:30, but the start of the day is stored: the time part is dropped.
    EXPECT_EQ(after.plannedAt, nextDay);
    EXPECT_EQ(after.pinnedType, std::nullopt);
    EXPECT_EQ(after.sortIndexPinned, std::nullopt);
    EXPECT_EQ(after.pinnedAt, std::nullopt);
    EXPECT_FALSE(after.someday);
    EXPECT_EQ(after.somedayAt, std::nullopt);
    EXPECT_TRUE(after.isDirty);

    const std::vector<ActivityLog> log = rows();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].taskId, QStringLiteral("t1"));
    EXPECT_EQ(log[0].action, QStringLiteral("scheduled"));
    EXPECT_EQ(log[0].actor, QStringLiteral("ai"));
    EXPECT_EQ(log[0].context, QStringLiteral("manual"));
    // The time comes from the fixed clock in the context, so it can be compared exactly.
    EXPECT_EQ(log[0].timestamp, now);
    EXPECT_EQ(log[0].id, log[0].id.toUpper());
}

TEST_F(DayPlanToolsTest, ScheduleToTheSameDayKeepsThePlaceAndWritesNothing)
{
    insert(placed("t1", 1));
    EXPECT_EQ(call("schedule_task", R"({"task_id":"t1","planned_at":"2026-09-23"})"),
        QStringLiteral("{\"changed\":false,\"placed\":true,\"planned_at\":\"2026-09-23\",\"section\":\"other\","
                       "\"success\":true,\"unchanged\":true}"));
    // The stored time is noon while the given day starts at midnight. Both fall on 23 September in
    // Berlin, so the call counts as no change and the row keeps its noon time and its place.
    EXPECT_EQ(row("t1"), placed("t1", 1));
    EXPECT_TRUE(rows().empty());
}

TEST_F(DayPlanToolsTest, ScheduleWithoutADayClearsThePlanOfAnyTask)
{
    // Five ways to give no day, the number included, and they must all clear the plan alike.
    const std::vector<const char*> inputs = {
        R"({"task_id":"t1"})",
        R"({"task_id":"t1","planned_at":null})",
        R"({"task_id":"t1","planned_at":""})",
        R"({"task_id":"t1","planned_at":"  "})",
        R"({"task_id":"t1","planned_at":20260923})",
    };
    for (const char* input : inputs) {
        // The same id is used in every round, so the previous row is removed first and each input
        // starts from a task that still has a plan to clear.
        db->write([](Database& d) { d.execute(QStringLiteral("DELETE FROM task")); });
        WendrilTask t = placed("t1", 2);
        t.completed = true;  // finished tasks and notes are cleared too
        t.taskType = 0;
        t.someday = true;
        insert(t);
        EXPECT_EQ(call("schedule_task", input),
            QStringLiteral("{\"changed\":true,\"placed\":false,\"planned_at\":null,\"success\":true}"))
            << input;
        const WendrilTask after = row("t1");
        EXPECT_EQ(after.plannedAt, std::nullopt) << input;
        EXPECT_EQ(after.pinnedType, std::nullopt) << input;
        EXPECT_EQ(after.sortIndexPinned, std::nullopt) << input;
        EXPECT_EQ(after.pinnedAt, std::nullopt) << input;
        EXPECT_TRUE(after.someday) << input;  // clearing keeps Someday
    }
}

TEST_F(DayPlanToolsTest, ScheduleSkipsNotesAndFinishedTasksGivenADay)
{
    WendrilTask done = placed("done", 1);
    done.plannedAt = utc(2026, 9, 20, 10, 0, 0);
    done.completed = true;
    insert(done);
    WendrilTask note = test::task(QStringLiteral("note"));
    note.taskType = 0;
    insert(note);

    // The answer describes the stored row, still on 20 September in Other, and not the day that
    // was asked for.
    EXPECT_EQ(call("schedule_task", R"({"task_id":"done","planned_at":"2026-09-24"})"),
        QStringLiteral("{\"changed\":false,\"placed\":true,\"planned_at\":\"2026-09-20\",\"reason\":\"The task is "
                       "done or let go.\",\"section\":\"other\",\"success\":false,\"unchanged\":true}"));
    EXPECT_EQ(call("schedule_task", R"({"task_id":"note","planned_at":"2026-09-24"})"),
        QStringLiteral("{\"changed\":false,\"placed\":false,\"planned_at\":null,\"reason\":\"A note has no day or "
                       "place in the plan.\",\"success\":false,\"unchanged\":true}"));
    EXPECT_EQ(row("done"), done);
    EXPECT_EQ(row("note"), note);
    EXPECT_TRUE(rows().empty());
}

TEST_F(DayPlanToolsTest, ArgumentFailuresAndUnknownTasksWriteNothing)
{
    insert(test::task(QStringLiteral("t1")));
    // The task exists, so these two calls fail on the day text alone.
    EXPECT_EQ(call("schedule_task", R"({"task_id":"t1","planned_at":"23/09/2026"})"), badDay("planned_at"));
    EXPECT_EQ(call("pin_task", R"({"task_id":"t1","section":"big3","date":"next week"})"), badDay("date"));
    for (const char* tool : {"schedule_task", "pin_task", "unpin_task"}) {
        // The calls carry no day, which would be a valid request for a known task, so the failure
        // comes from the id. A missing or numeric id is answered just like an unknown one.
        EXPECT_EQ(call(tool, R"({"task_id":"nobody"})"), notFound) << tool;
        EXPECT_EQ(call(tool, R"({})"), notFound) << tool;
        EXPECT_EQ(call(tool, R"({"task_id":7})"), notFound) << tool;
    }
    EXPECT_EQ(row("t1"), test::task(QStringLiteral("t1")));
    EXPECT_TRUE(rows().empty());
}

TEST_F(DayPlanToolsTest, PinIntoAFullBig3GoesToTheTopOfOther)
{
    // Three tasks fill Big 3. The task in Other has sort index 5, so x must receive a lower one to
    // land above it.
    insert(placed("a", 0, 0));
    insert(placed("b", 0, 1));
    insert(placed("c", 0, 2));
    insert(placed("o", 1, 5));
    insert(test::task(QStringLiteral("x")));

    // Overflow counts as success: the answer names the section where the task ended up, and
    // big3_full with the message explains the difference from the request.
    EXPECT_EQ(call("pin_task", R"({"task_id":"x","section":"big3","date":"2026-09-23"})"),
        QStringLiteral("{\"big3_full\":true,\"changed\":true,\"date\":\"2026-09-23\",\"message\":\"Big 3 is full, so "
                       "it went to the top of Other.\",\"section\":\"other\",\"success\":true}"));
    const WendrilTask x = row("x");
    EXPECT_EQ(x.pinnedType, 1);
    EXPECT_LT(*x.sortIndexPinned, *row("o").sortIndexPinned);
    EXPECT_EQ(x.pinnedAt, now);
    const std::vector<ActivityLog> log = rows();
    // Only the last entry is examined, so the test does not fix how many entries a pin writes. The
    // ASSERT guards back(), which is undefined on an empty vector.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().taskId, QStringLiteral("x"));
    EXPECT_EQ(log.back().actor, QStringLiteral("ai"));
    EXPECT_EQ(log.back().context, QStringLiteral("manual"));
}

TEST_F(DayPlanToolsTest, PinWithoutADayUsesTodayAndAnUnknownSectionMeansOther)
{
    insert(test::task(QStringLiteral("x")));
    EXPECT_EQ(call("pin_task", R"({"task_id":"x","section":"BIG3"})"),
        QStringLiteral("{\"changed\":true,\"date\":\"2026-09-23\",\"section\":\"other\",\"success\":true}"));
    const WendrilTask x = row("x");
    // The check is a range from the start of today up to, but not including, the next day, so any
    // time within the day is accepted.
    EXPECT_GE(*x.plannedAt, today);
    EXPECT_LT(*x.plannedAt, nextDay);

    WendrilTask done = test::task(QStringLiteral("done"));
    // A canceled task is refused with the same reason as a completed one, and its row stays equal
    // to what was inserted.
    done.canceled = true;
    insert(done);
    EXPECT_EQ(call("pin_task", R"({"task_id":"done","section":"evening"})"),
        QStringLiteral("{\"changed\":false,\"date\":null,\"reason\":\"The task is done or let go.\",\"success\":false,"
                       "\"unchanged\":true}"));
    EXPECT_EQ(row("done"), done);
}

TEST_F(DayPlanToolsTest, UnpinKeepsTheDayAndRecordsTheOldSection)
{
    insert(placed("t1", 2));
    EXPECT_EQ(call("unpin_task", R"({"task_id":"t1"})"),
        QStringLiteral("{\"changed\":true,\"placed\":false,\"planned_at\":\"2026-09-23\",\"success\":true}"));
    const WendrilTask after = row("t1");
    // Unpinning leaves the planned time exactly at noon; it is not reset to the start of the day
    // as scheduling to a new day does.
    EXPECT_EQ(after.plannedAt, middayToday);
    EXPECT_EQ(after.pinnedType, std::nullopt);
    EXPECT_EQ(after.sortIndexPinned, std::nullopt);
    EXPECT_EQ(after.pinnedAt, std::nullopt);

    const std::vector<ActivityLog> log = rows();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].action, QStringLiteral("unpinned"));
    const QJsonObject details = QJsonDocument::fromJson(log[0].details->toUtf8()).object();
    // The row no longer holds the section after the call, so the log details are where the old
    // one, 2 for evening, can still be read.
    EXPECT_EQ(details.value(QStringLiteral("from_pinned_type")), QJsonValue(2));
    EXPECT_TRUE(details.contains(QStringLiteral("planned_at")));

    // Again: nothing left to take out.
    EXPECT_EQ(call("unpin_task", R"({"task_id":"t1"})"),
        QStringLiteral("{\"changed\":false,\"placed\":false,\"planned_at\":\"2026-09-23\",\"success\":true,"
                       "\"unchanged\":true}"));
    // The repeated call succeeds but adds no second entry.
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(DayPlanToolsTest, ADatabaseFailureIsRetryableAndLeavesTheTaskAsItWas)
{
    insert(placed("t1", 0));
    // The trigger aborts every insert into the activity log, so the tools fail at the point where
    // they record their change.
    db->write([](Database& d) {
        d.execute(QStringLiteral(
            "CREATE TRIGGER refuse_history BEFORE INSERT ON activity_log BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
    });
    const QString failure =
        QStringLiteral("{\"code\":\"database\",\"error\":\"Couldn't save the change.\",\"retryable\":true}");
    EXPECT_EQ(call("schedule_task", R"({"task_id":"t1","planned_at":"2026-09-25"})"), failure);
    EXPECT_EQ(call("unpin_task", R"({"task_id":"t1"})"), failure);
    // Both calls would have altered this row, yet it equals the inserted one. The task update and
    // its log entry must therefore succeed or fail together; written separately, the plan could
    // change without any history.
    EXPECT_EQ(row("t1"), placed("t1", 0));
}

}  // namespace
}  // namespace wendril
