/*
 * Checks LocalMCPTools, the entry point that takes a tool name with JSON arguments and answers
 * with JSON text: which names it answers, what it refuses before writing, and how it reports a
 * failing database. Each test starts from a migrated in-memory database that holds the task T1 and
 * an empty activity log. A test calls run through the fixture, compares the answer text, then
 * reads rows back through storedTask and count. Because a successful write adds to the log, the
 * log's row count shows whether a call had an effect.
 */
#include "coding/Records.h"
#include "models/ActivityLog.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writetools/LocalMCPTools.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace wendril {
namespace {

using test::merged;
using test::object;
using test::task;
using test::utc;

class LocalMCPToolsTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, and context is built from db and
    // clock, so both must stay above it.
    std::unique_ptr<DatabaseQueue> db = test::migratedMemoryDatabase();
    FixedClock clock{utc(2026, 9, 23, 10, 0, 0)};
    // The clock stands at 10:00 UTC, which is noon in Berlin. The time given here, 22:00 UTC on 22
    // September, is midnight in Berlin at the start of 23 September, so the two agree on the day.
    ToolContext context{*db, clock, utc(2026, 9, 22, 22, 0, 0), std::nullopt, QTimeZone("Europe/Berlin")};

    void SetUp() override
    {
        db->write([](Database& db) { Records::insert(db, task(QStringLiteral("T1"))); });
    }

    std::optional<QString> run(const QString& tool, const char* input)
    {
        return LocalMCPTools::run(tool, object(input), context);
    }
    std::optional<QString> run(const QString& tool, const QJsonObject& input)
    {
        return LocalMCPTools::run(tool, input, context);
    }

    WendrilTask storedTask(const char* id)
    {
        return db->read([id](Database& db) { return test::stored(db, QString::fromLatin1(id)); });
    }

    qint64 count(const char* table)
    {
        // A table name can't be bound as an SQL parameter, so it is pasted into the statement;
        // pass literals only. COUNT(*) yields a row even for an empty table, so the value can be
        // dereferenced.
        return db->read([table](Database& db) {
            return *db.fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
        });
    }
};

TEST_F(LocalMCPToolsTest, EveryWriteToolHasItsArgumentTableBesideTheReadTools)
{
    EXPECT_EQ(LocalMCPTools::writeTools().size(), 24);
    // 31 is the 24 write tools plus seven more, as many as the read names tried below. A new tool
    // with its own argument table changes this count, and a new write tool changes both.
    EXPECT_EQ(LocalMCPTools::knownArguments().size(), 31);
    for (const QString& tool : LocalMCPTools::writeTools())
        EXPECT_TRUE(LocalMCPTools::knownArguments().contains(tool)) << tool.toStdString();
    for (const char* read : {"list_tasks", "get_task", "search_tasks", "list_folders", "list_projects",
             "list_goals", "web_search"})
        EXPECT_FALSE(LocalMCPTools::isWriteTool(QString::fromLatin1(read))) << read;
}

// The families' lists are joined into one table: it holds the 24 write tools
// and names no tool twice.
TEST_F(LocalMCPToolsTest, TheTableListsEachWriteToolOnce)
{
    QStringList writeTools = {
        "create_task", "schedule_task", "complete_task", "move_task", "pin_task", "unpin_task",
        "move_to_someday", "delete_task", "cancel_task", "update_title", "update_description", "set_deadline",
        "convert_type", "set_waiting_on", "clear_waiting_on", "create_goal", "update_goal", "delete_goal",
        "create_folder", "update_folder", "delete_folder", "create_project", "update_project", "delete_project",
    };
    QStringList listed = LocalMCPTools::writeTools();
    // Sorting both sides keeps the order of the table out of the test, while a missing, extra or
    // repeated name still makes the lists differ.
    writeTools.sort();
    listed.sort();
    EXPECT_EQ(listed, writeTools);

    QStringList names;
    for (const ToolDescriptor& descriptor : LocalMCPTools::descriptors())
        names.append(descriptor.name);
    // removeDuplicates returns how many entries it took out, so 0 means that no two descriptors
    // share a name.
    EXPECT_EQ(names.removeDuplicates(), 0) << names.join(QStringLiteral(", ")).toStdString();
}

TEST_F(LocalMCPToolsTest, DeclinesReadToolsAndUnknownNamesWithoutCheckingArguments)
{
    // An empty optional means that the tool isn't answered here, which differs from a refusal. The
    // stray foo would earn a write tool a validation error, so getting nothing back shows that the
    // name is looked at first. Create_Task shows that names match by exact case.
    for (const char* tool : {"list_tasks", "get_task", "no_such_tool", "Create_Task"})
        EXPECT_EQ(run(QString::fromLatin1(tool), R"({"task_id":"T1","foo":1})"), std::nullopt) << tool;
    // The server still checks its read tools' arguments with the same table.
    EXPECT_EQ(LocalMCPTools::unknownArguments(QStringLiteral("list_folders"), object(R"({"x":1})")),
        QStringList{QStringLiteral("x")});
    // A name without a table reports no unknown arguments, so an empty list here doesn't prove
    // that the tool exists.
    EXPECT_TRUE(LocalMCPTools::unknownArguments(QStringLiteral("no_such_tool"), object(R"({"x":1})")).isEmpty());
}

TEST_F(LocalMCPToolsTest, UnknownArgumentsAreRefusedByNameBeforeAnyWrite)
{
    // The id and title are both good, so foo alone can cause the refusal.
    EXPECT_EQ(run(QStringLiteral("update_title"), R"({"task_id":"T1","title":"Renamed","foo":1})"),
        QStringLiteral(R"({"code":"validation","error":"update_title does not accept the argument foo.","retryable":false})"));
    // The input gives foo before due, but the answer names due first: QJsonObject keeps its keys
    // sorted, so the message doesn't depend on the caller's order.
    EXPECT_EQ(run(QStringLiteral("create_task"), R"({"title":"New","foo":1,"due":"2026-09-23"})"),
        QStringLiteral(R"({"code":"validation","error":"create_task does not accept the arguments due, foo.","retryable":false})"));
    EXPECT_EQ(LocalMCPTools::unknownArgumentsFailure(QStringLiteral("update_title"), object(R"({"task_id":"T1"})")),
        std::nullopt);

    // The one task is T1 from SetUp.
    EXPECT_EQ(count("task"), 1);
    EXPECT_EQ(count("activity_log"), 0);
    EXPECT_EQ(storedTask("T1").title, QStringLiteral("Book the dentist"));
}

// A title of megabytes held the write lock for most of a minute and froze
// the window that drew it: every text has a limit, checked before any read.
TEST_F(LocalMCPToolsTest, TextsPastTheirLimitAreRefusedBeforeAnyWrite)
{
    const auto text = [](qsizetype length) { return QString(length, u'a'); };
    struct Case {
        const char* name;
        QString tool;
        QJsonObject input;
        std::optional<QString> refusal;  // none: the limit itself is accepted
    };
    // Neighbouring lengths pin the boundary: 1000 characters pass and 1001 fail, and for a task's
    // notes 100000 pass and 100001 fail. The limit belongs to the tool and argument together,
    // since description may be long in update_description but only title-sized in the goal tools.
    // No goal G1 is inserted, so that case also shows that length is judged before the goal is
    // looked up.
    const Case cases[] = {
        {"TitleAtItsLimit", QStringLiteral("create_task"), {{QStringLiteral("title"), text(1000)}}, std::nullopt},
        {"TitlePastItsLimit", QStringLiteral("create_task"), {{QStringLiteral("title"), text(1001)}},
            QStringLiteral("title is too long: at most 1000 characters.")},
        {"MegabyteTitle", QStringLiteral("create_task"), {{QStringLiteral("title"), text(1 << 20)}},
            QStringLiteral("title is too long: at most 1000 characters.")},
        {"RenamedTitle", QStringLiteral("update_title"),
            {{QStringLiteral("task_id"), QStringLiteral("T1")}, {QStringLiteral("title"), text(1001)}},
            QStringLiteral("title is too long: at most 1000 characters.")},
        {"NotesAtTheirLimit", QStringLiteral("update_description"),
            {{QStringLiteral("task_id"), QStringLiteral("T1")}, {QStringLiteral("description"), text(100000)}},
            std::nullopt},
        {"NotesPastTheirLimit", QStringLiteral("create_task"),
            {{QStringLiteral("title"), QStringLiteral("A")}, {QStringLiteral("notes"), text(100001)}},
            QStringLiteral("notes is too long: at most 100000 characters.")},
        {"GoalDescriptionIsATitle", QStringLiteral("create_goal"), {{QStringLiteral("description"), text(1001)}},
            QStringLiteral("description is too long: at most 1000 characters.")},
        {"ChangedGoalDescriptionIsATitle", QStringLiteral("update_goal"),
            {{QStringLiteral("goal_id"), QStringLiteral("G1")}, {QStringLiteral("description"), text(1001)}},
            QStringLiteral("description is too long: at most 1000 characters.")},
        {"PillarName", QStringLiteral("create_folder"), {{QStringLiteral("name"), text(1001)}},
            QStringLiteral("name is too long: at most 1000 characters.")},
        {"AnyOtherText", QStringLiteral("set_waiting_on"),
            {{QStringLiteral("task_id"), QStringLiteral("T1")}, {QStringLiteral("person_name"), QStringLiteral("Mia")},
                {QStringLiteral("follow_up_on"), text(1001)}},
            QStringLiteral("follow_up_on is too long: at most 1000 characters.")},
    };
    for (const Case& c : cases) {
        // Accepted cases add rows that later cases still see, so each case compares with counts
        // taken just before its own call.
        const qint64 tasksBefore = count("task");
        const qint64 historyBefore = count("activity_log");
        const std::optional<QString> answer = run(c.tool, c.input);
        ASSERT_TRUE(answer) << c.name;
        if (c.refusal) {
            EXPECT_EQ(*answer, QStringLiteral(R"({"code":"validation","error":"%1","retryable":false})").arg(*c.refusal))
                << c.name;
            EXPECT_EQ(count("task"), tasksBefore) << c.name;
            EXPECT_EQ(count("activity_log"), historyBefore) << c.name;
        } else {
            EXPECT_FALSE(answer->contains(QStringLiteral("too long"))) << c.name << ": " << answer->toStdString();
            // The answer to an accepted call isn't compared in full; a longer history is the proof
            // that the text went through to a write.
            EXPECT_GT(count("activity_log"), historyBefore) << c.name;
        }
    }
    EXPECT_EQ(storedTask("T1").title, QStringLiteral("Book the dentist"));
    // The server's read tools are held to the same table.
    EXPECT_EQ(LocalMCPTools::argumentsFailure(QStringLiteral("search_tasks"), {{QStringLiteral("query"), text(1001)}}),
        QStringLiteral(R"({"code":"validation","error":"query is too long: at most 1000 characters.","retryable":false})"));
}

TEST_F(LocalMCPToolsTest, AMissingOrNonTextTaskIdIsAMissingTaskNotAValidationFailure)
{
    const QString notFound =
        QStringLiteral(R"({"code":"not_found","error":"No task found with that id.","retryable":false})");
    // No id, a number, an empty text and an unknown id all end in the same answer, so a caller
    // can't tell a badly typed id from a task that isn't there.
    for (const char* input : {"{}", R"({"task_id":42})", R"({"task_id":""})", R"({"task_id":"nope"})"}) {
        EXPECT_EQ(run(QStringLiteral("complete_task"), input), notFound) << input;
        // A usable title is added so that the missing task is the only thing left to refuse.
        EXPECT_EQ(run(QStringLiteral("update_title"), merged(object(input), R"({"title":"x"})")), notFound) << input;
    }
}

TEST_F(LocalMCPToolsTest, RoutesEveryWriteToolToAFamilyThatAnswersIt)
{
    // An empty input is refused by each family in its own words; what matters
    // here is that no write tool falls through unanswered.
    for (const QString& tool : LocalMCPTools::writeTools()) {
        const std::optional<QString> answer = LocalMCPTools::run(tool, QJsonObject(), context);
        ASSERT_TRUE(answer.has_value()) << tool.toStdString();
        EXPECT_TRUE(QJsonDocument::fromJson(answer->toUtf8()).isObject()) << tool.toStdString();
    }
}

TEST_F(LocalMCPToolsTest, ADatabaseFailureIsRetryableAndLeavesNoPartialChange)
{
    // The trigger lets the task's own row be updated but aborts the history insert that belongs to
    // the same change. The task can only come out untouched if both writes share one transaction
    // that is rolled back.
    db->write([](Database& db) {
        db.execute(QStringLiteral(
            "CREATE TRIGGER refuse_history BEFORE INSERT ON activity_log BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    });
    // The answer carries a fixed sentence instead of SQLite's own text, and retryable is true,
    // unlike in the validation refusals.
    EXPECT_EQ(run(QStringLiteral("complete_task"), R"({"task_id":"T1"})"),
        QStringLiteral(R"({"code":"database","error":"Couldn't save the change.","retryable":true})"));
    const WendrilTask after = storedTask("T1");
    EXPECT_FALSE(after.completed);
    EXPECT_FALSE(after.isDirty);
    EXPECT_EQ(count("activity_log"), 0);
}

TEST_F(LocalMCPToolsTest, OpenFollowUpsAreReadOnlyWhereTheTableExists)
{
    // The #waiting tag with @Ana in the title is what opens the follow-up; no separate tool call
    // is made.
    ASSERT_TRUE(run(QStringLiteral("create_task"), R"({"title":"Contract #waiting @Ana"})").has_value());
    db->read([](Database& db) {
        const QHash<QString, FollowUp> open = LocalMCPTools::openFollowUpsByTaskId(db);
        // A failed ASSERT leaves only this lambda, not the whole test. That is enough to keep the
        // next line from reading the first entry of an empty hash.
        ASSERT_EQ(open.size(), 1);
        const FollowUp followUp = open.cbegin().value();
        EXPECT_EQ(followUp.personName, QStringLiteral("Ana"));
        EXPECT_EQ(LocalMCPTools::openFollowUp(db, followUp.taskId), followUp);
        EXPECT_EQ(LocalMCPTools::openFollowUp(db, QStringLiteral("T1")), std::nullopt);
    });

    // With the table gone, both lookups must report no follow-ups instead of failing on the query.
    db->write([](Database& db) { db.execute(QStringLiteral("DROP TABLE follow_up")); });
    db->read([](Database& db) {
        EXPECT_TRUE(LocalMCPTools::openFollowUpsByTaskId(db).isEmpty());
        EXPECT_EQ(LocalMCPTools::openFollowUp(db, QStringLiteral("T1")), std::nullopt);
    });
}

}  // namespace
}  // namespace wendril
