/*
 * Fixes the JSON that write tools answer with, and how tool arguments are read from JSON. The
 * tests build a before and an after state by hand, pass them to the TaskToolOutput,
 * PemmoGoalToolOutput or ToolJson functions, and compare the result with a literal. Where the
 * literal is a string, key order, spacing and escapes count; where it goes through object(), the
 * comparison is between parsed objects and key order does not. No database or clock takes part, so
 * a failure points at the rendering alone.
 */
#include "models/Goal.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writetools/ToolCall.h"
#include "writetools/ToolOutput.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace wendril {
namespace {

using test::object;
using test::task;
using test::utc;

// In September this zone is two hours ahead of UTC and in February one hour, so the same instant
// can fall on different days in the two zones the tests use.
const QTimeZone berlin("Europe/Berlin");

// Takes the changed flag as given and does not compare the two tasks, so a test can claim a change
// between equal tasks, as the batch status test does.
TaskWrites::Change change(const WendrilTask& before, const WendrilTask& after, bool changed,
    std::optional<QString> caveat = std::nullopt)
{
    return TaskWrites::Change{before, after, changed, std::move(caveat), std::nullopt};
}

TEST(ToolOutput, UnchangedTaskWriteIsCompactSortedAndDropsTheCaveat)
{
    const WendrilTask t = task(QStringLiteral("T1"));
    // The caveat is passed in although nothing changed, and the expected text has no note key. No
    // date is set, so the zone has no effect.
    const QString text = TaskToolOutput::json(
        TaskWrites::Result(change(t, t, false, QStringLiteral("Changed in Wendril only."))), QTimeZone::utc());
    // Compared as text: keys are in sorted order at both levels, there is no space after a colon,
    // and unset fields are written as null instead of being left out.
    EXPECT_EQ(text,
        QStringLiteral("{\"changed\":false,\"message\":\"Nothing changed: the task was already like that.\","
                       "\"success\":true,\"task\":{\"canceled\":false,\"completed\":false,\"due_at\":null,"
                       "\"goal_id\":null,\"id\":\"T1\",\"in_trash\":false,\"parentable_id\":null,"
                       "\"parentable_type\":null,\"planned_at\":null,\"someday\":false,"
                       "\"title\":\"Book the dentist\",\"type\":\"task\"},\"unchanged\":true}"));
}

TEST(ToolOutput, ChangedTaskWriteCarriesTheHomesNoteOnlyWhenGiven)
{
    WendrilTask after = task(QStringLiteral("T1"));
    after.completed = true;
    const QJsonObject withNote = TaskToolOutput::answer(
        change(task(QStringLiteral("T1")), after, true, QStringLiteral("Changed in Wendril only.")), berlin);
    EXPECT_EQ(withNote.value("note").toString(), QStringLiteral("Changed in Wendril only."));
    EXPECT_EQ(withNote.value("changed"), QJsonValue(true));
    EXPECT_FALSE(withNote.contains("unchanged"));
    EXPECT_FALSE(withNote.contains("message"));
    EXPECT_TRUE(withNote.value("task").toObject().value("completed").toBool());

    EXPECT_FALSE(TaskToolOutput::answer(change(task(QStringLiteral("T1")), after, true), berlin).contains("note"));
}

TEST(ToolOutput, TaskStateFillsEveryKeyAndReadsDaysInTheCallersZone)
{
    WendrilTask t = task(QStringLiteral("T1"));
    t.taskType = 0;
    t.trashedAt = utc(2026, 3, 2, 8, 0, 0);
    t.someday = true;
    t.canceled = true;
    // 22:30 UTC is already the next day in Berlin, still the same day in UTC.
    t.plannedAt = utc(2026, 9, 22, 22, 30, 0);
    t.dueAt = utc(2026, 9, 30, 12, 0, 0);
    t.parentableId = QStringLiteral("p1");
    t.parentableType = QStringLiteral("Project");
    t.goalId = QStringLiteral("G1");

    const QJsonObject inBerlin = TaskToolOutput::state(t, berlin);
    EXPECT_EQ(inBerlin, object(R"({"id":"T1","title":"Book the dentist","type":"note","completed":false,
        "canceled":true,"in_trash":true,"someday":true,"planned_at":"2026-09-23","due_at":"2026-09-30",
        "parentable_id":"p1","parentable_type":"Project","goal_id":"G1"})"));
    EXPECT_EQ(TaskToolOutput::state(t, QTimeZone::utc()).value("planned_at").toString(), QStringLiteral("2026-09-22"));

    // Only task type 0 is a note.
    for (const std::optional<qint64> type : {std::optional<qint64>(), std::optional<qint64>(1)}) {
        t.taskType = type;
        EXPECT_EQ(TaskToolOutput::state(t, berlin).value("type").toString(), QStringLiteral("task"));
    }
}

// create_task writes its answer without building a document; the text must
// be the document's to the byte, whatever the task holds.
TEST(ToolOutput, CreatedTaskAnswerIsTheDocumentsTextWrittenDirectly)
{
    // The counter must be wider than 16 bits: a char16_t would wrap from 0xFFFF to 0 and the loop
    // would not end. The range takes in control characters and lone surrogates.
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
        const QString text = QString(QChar(char16_t(unit)));
        QString written;
        ToolJson::appendString(written, text);
        const QString document = ToolJson::text(QJsonObject{{QStringLiteral("s"), text}});
        // Cuts the value out of the one-key document: for the text a it is {"s":"a"}, 9
        // characters, where 5 come before the value and 1 after, so mid(5, 3) gives "a" with its
        // quotes. ASSERT stops at the first unit that differs instead of reporting thousands.
        ASSERT_EQ(written, document.mid(5, document.size() - 6)) << "code unit " << int(unit);
    }

    WendrilTask plain = task(QStringLiteral("T1"));
    WendrilTask full = task(QStringLiteral("4F1C2B3A-0000-4000-8000-000000000001"));
    // Covers what single code units can't: the emoji is a surrogate pair, which the loop above
    // does not form, while the 0xD800 after it has no partner, since 0x1F follows.
    full.title = QStringLiteral("Say \"hi\" \\ to\tthe\nteam \u00e9\u2028\U0001F389") + QChar(0xD800) + QChar(0x1F);
    full.taskType = 0;
    full.completed = true;
    full.canceled = true;
    full.someday = true;
    full.trashedAt = utc(2026, 3, 2, 8, 0, 0);
    full.plannedAt = utc(2026, 9, 22, 22, 30, 0);
    full.dueAt = utc(2026, 9, 30, 12, 0, 0);
    full.parentableId = QStringLiteral("p1");
    full.parentableType = QStringLiteral("Project");
    // The expected text is built from state(), so the test does not say what a null goal id or
    // title turns into, just that both ways of writing agree on it.
    full.goalId = QString();
    WendrilTask typed = task(QStringLiteral("T3"));
    typed.taskType = 1;
    typed.title = QString();
    for (const WendrilTask& t : {plain, full, typed}) {
        for (const QTimeZone& zone : {QTimeZone::utc(), berlin}) {
            // The quote makes this id differ from the task's own and need escaping, which shows
            // that task_id comes from the argument while the nested task keeps t.id.
            const QString id = t.id + QStringLiteral("\"");
            EXPECT_EQ(TaskToolOutput::createdText(id, t, zone),
                ToolJson::text(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("changed"), true},
                    {QStringLiteral("task_id"), id}, {QStringLiteral("task"), TaskToolOutput::state(t, zone)}}));
        }
    }
}

TEST(ToolOutput, TaskWriteErrorsBecomeFailuresWithoutSuccess)
{
    struct Case {
        WriteError error;
        const char* expected;
    };
    const Case cases[] = {
        {WriteError::notFound(QStringLiteral("No pillar with id x.")),
            R"({"code":"not_found","error":"No pillar with id x.","retryable":false})"},
        {WriteError::refused(QStringLiteral("Rename it in Linear.")),
            R"({"code":"refused","error":"Rename it in Linear.","retryable":false})"},
        {WriteError::invalid(QStringLiteral("A task needs a title.")),
            R"({"code":"validation","error":"A task needs a title.","retryable":false})"},
        {WriteError::taskNotFound(), R"({"code":"not_found","error":"No task found with that id.","retryable":false})"},
        {WriteError::failed(), R"({"code":"database","error":"Couldn't save the change.","retryable":true})"},
    };
    for (const Case& c : cases) {
        // The same error goes through both routes, the whole write result and the bare error, and
        // must give the same text, with no success key in it.
        EXPECT_EQ(TaskToolOutput::json(TaskWrites::Result(c.error), berlin), QString::fromUtf8(c.expected));
        EXPECT_EQ(ToolJson::text(TaskToolOutput::error(c.error)), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(ToolJson::failure(QStringLiteral("Give a project_id or a folder_id."), QStringLiteral("validation"), false),
        QStringLiteral(R"({"code":"validation","error":"Give a project_id or a folder_id.","retryable":false})"));
}

TEST(ToolOutput, BatchStatusNamesAFailedSaveErrorNotDatabase)
{
    const WendrilTask t = task(QStringLiteral("T1"));
    EXPECT_EQ(TaskToolOutput::batchStatus(change(t, t, true)), QStringLiteral("ok"));
    EXPECT_EQ(TaskToolOutput::batchStatus(change(t, t, false)), QStringLiteral("unchanged"));
    EXPECT_EQ(TaskToolOutput::batchStatus(WriteError::notFound(QStringLiteral("x"))), QStringLiteral("not_found"));
    EXPECT_EQ(TaskToolOutput::batchStatus(WriteError::taskNotFound()), QStringLiteral("not_found"));
    EXPECT_EQ(TaskToolOutput::batchStatus(WriteError::refused(QStringLiteral("x"))), QStringLiteral("refused"));
    EXPECT_EQ(TaskToolOutput::batchStatus(WriteError::invalid(QStringLiteral("x"))), QStringLiteral("validation"));
    // A full answer gives this same error the code database; the batch status uses its own word.
    EXPECT_EQ(TaskToolOutput::batchStatus(WriteError::failed()), QStringLiteral("error"));
}

TEST(ToolOutput, SortsNestedKeysAndKeepsNonAsciiText)
{
    // Keys are given out of order at three depths, the last inside an array: b before a, z before
    // a, y before x.
    const QJsonObject nested{{"b", QJsonObject{{"z", 1}, {"a", QJsonArray{QJsonObject{{"y", 2}, {"x", 3}}}}}},
        {"a", QStringLiteral("Grüße …")}};
    EXPECT_EQ(ToolJson::text(nested), QStringLiteral(R"({"a":"Grüße …","b":{"a":[{"x":3,"y":2}],"z":1}})"));
    // The fallback has a space after the colon, unlike the compact texts above, which is why it is
    // 18 characters long and not 17.
    EXPECT_EQ(ToolJson::fallbackText, QStringLiteral("{\"success\": false}"));
    EXPECT_EQ(ToolJson::fallbackText.size(), 18);
}

Goal sampleGoal()
{
    Goal goal;
    goal.id = QStringLiteral("G1");
    goal.description = QStringLiteral("Run a half marathon");
    // The 750 milliseconds are there to be dropped: the dictionary must show 09:15:30, cut and not
    // rounded up to 09:15:31.
    goal.createdAt = utc(2026, 1, 5, 9, 15, 30, 750);
    return goal;
}

TEST(ToolOutput, GoalDictionaryHasElevenKeysWithNullsAndWholeSecondUtcTimes)
{
    Goal goal = sampleGoal();
    EXPECT_EQ(PemmoGoalToolOutput::dictionary(goal), object(R"({"id":"G1","description":"Run a half marathon",
        "folder_id":null,"status":"open","year":null,"is_focus":false,"notes":null,"sort_index":null,
        "closed_at":null,"created_at":"2026-01-05T09:15:30Z","updated_at":null})"));

    goal.folderId = QStringLiteral("f1");
    goal.status = GoalStatus::Dropped;
    goal.year = 2026;
    goal.isFocus = true;
    goal.notes = QStringLiteral("Spring");
    goal.sortIndex = 1.5;
    // Given in local time: 10:00 in Berlin in winter is 09:00 UTC, which is what closed_at must
    // show.
    goal.closedAt = QDateTime(QDate(2026, 2, 1), QTime(10, 0), QTimeZone("Europe/Berlin"));
    goal.updatedAt = utc(2026, 2, 1, 9, 0, 1);
    // Set here but absent from the expected object, so a deletion time does not add a twelfth key.
    goal.deletedAt = utc(2026, 2, 2, 9, 0, 0);
    const QJsonObject full = PemmoGoalToolOutput::dictionary(goal);
    EXPECT_EQ(full, object(R"({"id":"G1","description":"Run a half marathon","folder_id":"f1","status":"dropped",
        "year":2026,"is_focus":true,"notes":"Spring","sort_index":1.5,"closed_at":"2026-02-01T09:00:00Z",
        "created_at":"2026-01-05T09:15:30Z","updated_at":"2026-02-01T09:00:01Z"})"));
    EXPECT_EQ(full.size(), 11);
}

TEST(ToolOutput, GoalWritesRenderAsGoalAnswersAndFailures)
{
    const Goal goal = sampleGoal();
    const QJsonObject same = TaskToolOutput::answer(GoalWrites::Change{goal, goal, false});
    EXPECT_EQ(same.value("message").toString(), QStringLiteral("Nothing changed: the goal was already like that."));
    EXPECT_EQ(same.value("goal").toObject().value("id").toString(), QStringLiteral("G1"));

    EXPECT_EQ(TaskToolOutput::error(GoalWrites::WriteError::rule(GoalRuleError::BlankDescription)),
        object(R"({"error":"A goal needs a title.","code":"validation","retryable":false})"));
    EXPECT_EQ(TaskToolOutput::error(GoalWrites::WriteError::pillarNotFound(QStringLiteral("f9"))),
        object(R"({"error":"No pillar with id f9.","code":"not_found","retryable":false})"));
    EXPECT_EQ(TaskToolOutput::error(GoalWrites::WriteError::notFound()),
        object(R"({"error":"No goal found with that id.","code":"not_found","retryable":false})"));
}

TEST(ToolOutput, WrittenNamesTheEntityWhenNothingChanged)
{
    EXPECT_EQ(TaskToolOutput::written(true, QStringLiteral("pillar")), object(R"({"success":true,"changed":true})"));
    EXPECT_EQ(TaskToolOutput::written(false, QStringLiteral("follow-up")),
        object(R"({"success":true,"changed":false,"unchanged":true,
            "message":"Nothing changed: the follow-up was already like that."})"));
}

TEST(ToolArguments, ReadOnlyValuesOfTheirOwnJsonType)
{
    // Holds several JSON types, so each reader can be tried against those it must turn down: the
    // text 50 is not a number, and the number 50 is not text.
    const QJsonObject input = object(R"({"int":50,"real":49.6,"text":"50","flag":true,"none":null,
        "list":[1],"map":{"a":1},"empty":""})");
    EXPECT_EQ(ToolArguments::number(input, "int"), 50.0);
    EXPECT_EQ(ToolArguments::number(input, "real"), 49.6);
    for (const char* key : {"text", "flag", "none", "list", "map", "missing"})
        EXPECT_EQ(ToolArguments::number(input, key), std::nullopt) << key;

    EXPECT_EQ(ToolArguments::string(input, "text"), QStringLiteral("50"));
    EXPECT_EQ(ToolArguments::string(input, "empty"), QString());
    for (const char* key : {"int", "flag", "none", "list", "map", "missing"}) {
        EXPECT_EQ(ToolArguments::string(input, key), std::nullopt) << key;
        // requiredString folds a missing or wrongly typed value into an empty string, so its
        // caller checks for emptiness and can't tell these cases from an empty argument.
        EXPECT_EQ(ToolArguments::requiredString(input, key), QString()) << key;
    }
}

}  // namespace
}  // namespace wendril
