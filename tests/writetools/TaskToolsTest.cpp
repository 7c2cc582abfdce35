/*
 * Runs the task tools end to end and compares up to three results of a call: the JSON answer, the
 * stored row and the activity log. Calls go through LocalMCPTools::run, as a caller's would, on a
 * fresh in-memory database with one task, one folder and one project. The helpers in
 * TaskToolInput, which tidy ids, choose a parent and judge titles, are tested on their own without
 * a database. Several tests build on their earlier calls, so the order of calls within a test
 * matters, and the expected list of log actions follows it.
 */
#include "coding/Records.h"
#include "models/ActivityLog.h"
#include "models/FollowUp.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writetools/LocalMCPTools.h"
#include "writetools/TaskTools.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace wendril {
namespace {

using test::object;
using test::task;
using test::utc;

const QTimeZone berlin("Europe/Berlin");
const QString ai = ActivityLog::Actor::ai;
const QString manual = ActivityLog::Context::manual;

class TaskToolsTest : public ::testing::Test {
protected:
    std::unique_ptr<DatabaseQueue> db = test::migratedMemoryDatabase();
    FixedClock clock{utc(2026, 9, 23, 10, 0, 0)};
    // The day start, 22:00 UTC on 22 September, is midnight of 23 September in Berlin. The zone is
    // the same constant that the tests use to build the midnights they expect. db and clock must
    // stay declared above this member, which is built from them.
    ToolContext context{*db, clock, utc(2026, 9, 22, 22, 0, 0), std::nullopt, berlin};

    void SetUp() override
    {
        db->write([](Database& db) {
            Records::insert(db, task(QStringLiteral("T1")));
            db.execute(QStringLiteral("INSERT INTO folder (id, name, created_at) VALUES (?, ?, ?)"),
                {QStringLiteral("f1"), QStringLiteral("Health"), QStringLiteral("2026-01-01 00:00:00.000")});
            // Not yet pushed, so never taken for the Inbox.
            db.execute(QStringLiteral("INSERT INTO project (id, name, created_at, is_new) VALUES (?, ?, ?, 1)"),
                {QStringLiteral("8f0c1c3a-5d2e-4b7a-9c1e-2a3b4c5d6e7f"), QStringLiteral("Marathon"),
                    QStringLiteral("2026-01-01 00:00:00.000")});
        });
    }

    // The answer as an object; the answer text itself must be an object.
    QJsonObject call(const char* tool, const QJsonObject& input)
    {
        const std::optional<QString> answer = LocalMCPTools::run(QString::fromLatin1(tool), input, context);
        if (!answer) {
            // ADD_FAILURE is used because the ASSERT macros return without a value and so don't
            // compile in a function that returns an object. The empty object handed back lets the
            // caller's own comparisons run on.
            ADD_FAILURE() << "no answer for " << tool;
            return {};
        }
        // Text that isn't a JSON object becomes an empty object here, which then fails the
        // caller's comparison. Comparing objects instead of text also keeps key order and spacing
        // out of the tests.
        return QJsonDocument::fromJson(answer->toUtf8()).object();
    }
    QJsonObject call(const char* tool, const char* input) { return call(tool, object(input)); }

    WendrilTask storedTask(const QString& id)
    {
        return db->read([id](Database& db) { return test::stored(db, id); });
    }
    std::vector<ActivityLog> history()
    {
        return db->read([](Database& db) { return test::history(db); });
    }
    // Tests compare this list with the order of their calls, so it relies on test::history
    // returning the oldest entry first.
    QStringList actions()
    {
        QStringList list;
        for (const ActivityLog& entry : history())
            list.append(entry.action);
        return list;
    }
    // SetUp inserts one task, so a result of 1 after a refused call means that nothing was added.
    qint64 taskCount()
    {
        return db->read([](Database& db) { return *db.fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM task")); });
    }
};

// Builds the full answer expected for a refusal. retryable is fixed at false, so a database
// failure, which may be retried, has to be written out by the test that expects it.
QJsonObject failure(const QString& error, const char* code)
{
    return QJsonObject{{"error", error}, {"code", QString::fromLatin1(code)}, {"retryable", false}};
}

TEST(TaskToolInput, LowerCasesOnlyUuidsAndDropsBlankIds)
{
    // A missing id and one made only of white space both come back as none, so later code has a
    // single case for no id given.
    EXPECT_EQ(TaskToolInput::id(std::nullopt), std::nullopt);
    EXPECT_EQ(TaskToolInput::id(QStringLiteral(" \n ")), std::nullopt);
    EXPECT_EQ(TaskToolInput::id(QStringLiteral(" 8F0C1C3A-5D2E-4B7A-9C1E-2A3B4C5D6E7F\n")),
        QStringLiteral("8f0c1c3a-5d2e-4b7a-9c1e-2a3b4c5d6e7f"));
    // White space around an id is dropped, but an id that isn't a UUID keeps its capitals, since
    // changing them would name a different row.
    EXPECT_EQ(TaskToolInput::id(QStringLiteral(" Inbox-Folder ")), QStringLiteral("Inbox-Folder"));
    // 36 characters that are no UUID keep their case.
    EXPECT_EQ(TaskToolInput::id(QStringLiteral("XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX")),
        QStringLiteral("XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX"));
    EXPECT_EQ(TaskToolInput::id(QStringLiteral("abcDEF123456")), QStringLiteral("abcDEF123456"));
}

// One row of the parent table: the two ids as a caller might send them, and the parent that should
// result. An empty expected value means that the task gets no parent from the input.
struct ParentCase {
    // Not read by the test body. It labels the row, so keep it unique and to letters, digits and
    // underscores, as gtest requires of such names.
    std::string name;
    std::optional<QString> projectId;
    std::optional<QString> folderId;
    std::optional<TaskWrites::Parent> expected;
};

class TaskToolParentTest : public ::testing::TestWithParam<ParentCase> {};

TEST_P(TaskToolParentTest, AProjectWinsOverAPillarAndBlankIdsCountAsNone)
{
    EXPECT_EQ(TaskToolInput::parent(GetParam().projectId, GetParam().folderId), GetParam().expected);
}

const QString upperUuid = QStringLiteral("8F0C1C3A-5D2E-4B7A-9C1E-2A3B4C5D6E7F");
const QString lowerUuid = QStringLiteral("8f0c1c3a-5d2e-4b7a-9c1e-2a3b4c5d6e7f");

// Each id is tidied before the choice is made, so a blank project can't hide a usable pillar: two
// spaces as the project and f1 as the folder give f1 with type Folder. With p1 and f1 both usable,
// the project is taken and the folder is ignored without an error. The UUID row shows that the
// parent carries the lower-case form.
INSTANTIATE_TEST_SUITE_P(Cases, TaskToolParentTest,
    ::testing::Values(ParentCase{"neither", std::nullopt, std::nullopt, std::nullopt},
        ParentCase{"both_blank", QStringLiteral(" "), QStringLiteral("\n"), std::nullopt},
        ParentCase{"project_only", upperUuid, std::nullopt, TaskWrites::Parent{lowerUuid, QStringLiteral("Project")}},
        ParentCase{"pillar_only", std::nullopt, QStringLiteral(" f1 "), TaskWrites::Parent{"f1", "Folder"}},
        ParentCase{"project_wins", QStringLiteral("p1"), QStringLiteral("f1"), TaskWrites::Parent{"p1", "Project"}},
        ParentCase{"blank_project_falls_to_pillar", QStringLiteral("  "), QStringLiteral("f1"),
            TaskWrites::Parent{"f1", "Folder"}}),
    test::RowName());

TEST(TaskToolInput, TitleRefusalOnlyForAMissingOrBlankTitle)
{
    const QString refusal = QStringLiteral("A task needs a title.");
    EXPECT_EQ(TaskToolInput::titleRefusal(std::nullopt), refusal);
    EXPECT_EQ(TaskToolInput::titleRefusal(QString()), refusal);
    EXPECT_EQ(TaskToolInput::titleRefusal(QStringLiteral("\n")), refusal);
    // The no-break space U+00A0 and the line separator U+2028 count as white space too, so a title
    // that would look empty on screen is refused.
    EXPECT_EQ(TaskToolInput::titleRefusal(QStringLiteral(" \u00A0\u2028\t")), refusal);
    // Outer spaces don't cause a refusal; removing them is left to the tools that store the title.
    EXPECT_EQ(TaskToolInput::titleRefusal(QStringLiteral(" Call Ana ")), std::nullopt);
}

TEST_F(TaskToolsTest, CreateTaskInsertsATrimmedNewDirtyTaskWithoutAHome)
{
    // The doubled backslash leaves a newline escape for the JSON parser, so the title arrives with
    // two leading spaces and a trailing newline. Both ends have to be trimmed.
    const QJsonObject answer = call("create_task", "{\"title\":\"  Call the plumber\\n\"}");
    const QString id = answer.value("task_id").toString();
    // A new id has the 36 characters of a UUID without braces, in upper case. TaskToolInput::id
    // would turn the same text into lower case, so the two forms must not be mixed when ids are
    // compared as text.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    // The whole object is compared, so an added, dropped or renamed key fails here. Fields without
    // a value must be present as null, not left out. arg fills both places marked %1 with the new
    // id.
    EXPECT_EQ(answer, object(QStringLiteral(R"({"success":true,"changed":true,"task_id":"%1","task":{"id":"%1",
        "title":"Call the plumber","type":"task","completed":false,"canceled":false,"in_trash":false,
        "someday":false,"planned_at":null,"due_at":null,"parentable_id":null,"parentable_type":null,
        "goal_id":null}})").arg(id)));

    const WendrilTask created = storedTask(id);
    EXPECT_EQ(created.title, QStringLiteral("Call the plumber"));
    EXPECT_EQ(created.description, std::nullopt);
    // A plain task stores no type at all, although the answer above calls it a task.
    EXPECT_EQ(created.taskType, std::nullopt);
    EXPECT_TRUE(created.isDirty);
    EXPECT_TRUE(created.isNew);
    EXPECT_EQ(created.createdAt, clock.now());

    const std::vector<ActivityLog> log = history();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].taskId, id);
    EXPECT_EQ(log[0].action, QStringLiteral("created"));
    EXPECT_EQ(log[0].actor, ai);
    EXPECT_EQ(log[0].context, manual);
    EXPECT_FALSE(log[0].isSynced);
}

TEST_F(TaskToolsTest, CreateTaskTakesTheDescriptionBeforeTheNotes)
{
    struct Case {
        const char* input;
        std::optional<QString> stored;
    };
    // The first of description and notes that holds a text is stored. The number 7 is no text, so
    // the notes step in, while an empty description is a text and is kept as given. QString()
    // compares equal to an empty string but not to an empty optional, so the last two rows tell an
    // empty description from none.
    const Case cases[] = {
        {R"({"title":"A","description":"from description","notes":"from notes"})", QStringLiteral("from description")},
        {R"({"title":"A","notes":"from notes"})", QStringLiteral("from notes")},
        {R"({"title":"A","description":7,"notes":"from notes"})", QStringLiteral("from notes")},
        {R"({"title":"A","description":""})", QString()},
        {R"({"title":"A","notes":null})", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString id = call("create_task", c.input).value("task_id").toString();
        EXPECT_EQ(storedTask(id).description, c.stored) << c.input;
    }
}

TEST_F(TaskToolsTest, CreateTaskFilesUnderTheProjectBeforeThePillar)
{
    // The project is stored with a lower-case id, and SQLite compares text by case, so the lookup
    // only succeeds once the id has been lowered. The valid folder is sent along to show that it
    // loses to the project.
    const QJsonObject underProject =
        call("create_task", R"({"title":"Long run","project_id":"8F0C1C3A-5D2E-4B7A-9C1E-2A3B4C5D6E7F","folder_id":"f1"})");
    EXPECT_EQ(underProject.value("task").toObject().value("parentable_id").toString(),
        QStringLiteral("8f0c1c3a-5d2e-4b7a-9c1e-2a3b4c5d6e7f"));
    EXPECT_EQ(underProject.value("task").toObject().value("parentable_type").toString(), QStringLiteral("Project"));

    // The project id is blank here, so it counts as not given and doesn't lead to a refusal for an
    // unknown project.
    const QJsonObject underPillar = call("create_task", R"({"title":"Stretch","project_id":"  ","folder_id":"f1"})");
    EXPECT_EQ(underPillar.value("task").toObject().value("parentable_id").toString(), QStringLiteral("f1"));
    EXPECT_EQ(underPillar.value("task").toObject().value("parentable_type").toString(), QStringLiteral("Folder"));
}

TEST_F(TaskToolsTest, CreateTaskWithoutAHomeGoesToTheInbox)
{
    // The fixture has no such folder, which is why the plain creation test above gets a null
    // parent. With it in place, the same kind of call files the task there.
    db->write([](Database& db) {
        db.execute(QStringLiteral("INSERT INTO folder (id, name, created_at, is_new) VALUES (?, ?, ?, 0)"),
            {QStringLiteral("inbox"), QStringLiteral("Inbox"), QStringLiteral("2026-01-01 00:00:00.000")});
    });
    const QJsonObject state = call("create_task", R"({"title":"Sort me"})").value("task").toObject();
    EXPECT_EQ(state.value("parentable_id").toString(), QStringLiteral("inbox"));
    EXPECT_EQ(state.value("parentable_type").toString(), QStringLiteral("Folder"));
}

TEST_F(TaskToolsTest, CreateTaskRefusalsInsertNothing)
{
    EXPECT_EQ(call("create_task", R"({"title":"  "})"), failure(QStringLiteral("A task needs a title."), "validation"));
    EXPECT_EQ(call("create_task", R"({"description":"no title"})"),
        failure(QStringLiteral("A task needs a title."), "validation"));
    // The message calls a folder a pillar, while the argument and the stored parent type say
    // folder.
    EXPECT_EQ(call("create_task", R"({"title":"A","folder_id":"gone"})"),
        failure(QStringLiteral("No pillar with id gone."), "not_found"));
    EXPECT_EQ(call("create_task", R"({"title":"A","project_id":"gone"})"),
        failure(QStringLiteral("No project with id gone."), "not_found"));
    EXPECT_EQ(call("create_task", R"({"title":"A","planned_at":"tomorrow"})"),
        failure(QStringLiteral("planned_at must be a day written as YYYY-MM-DD, such as 2026-09-23."), "validation"));
    // The day is read before the write looks at the title.
    EXPECT_EQ(call("create_task", R"({"title":" ","planned_at":"tomorrow"})"),
        failure(QStringLiteral("planned_at must be a day written as YYYY-MM-DD, such as 2026-09-23."), "validation"));
    // The count is still T1 alone and the log is empty, so none of the six calls above left a row
    // behind.
    EXPECT_EQ(taskCount(), 1);
    EXPECT_TRUE(history().empty());
}

TEST_F(TaskToolsTest, CreateTaskWithAPlanDayPlansItInTheCallersZone)
{
    const QJsonObject answer = call("create_task", R"({"title":"Dentist","planned_at":"2026-09-23"})");
    EXPECT_EQ(answer.value("task").toObject().value("planned_at").toString(), QStringLiteral("2026-09-23"));
    const WendrilTask created = storedTask(answer.value("task_id").toString());
    // The day becomes midnight in Berlin, which is 22:00 UTC on 22 September. Read as a UTC
    // midnight it would be stored two hours later, at 02:00 Berlin time.
    EXPECT_EQ(created.plannedAt, QDateTime(QDate(2026, 9, 23), QTime(0, 0), berlin));
    EXPECT_EQ(created.pinnedType, std::nullopt);
    // One call leaves two log entries, because planning the new task is recorded as a step of its
    // own after its creation. Both must carry the same actor and context.
    EXPECT_EQ(actions(), (QStringList{QStringLiteral("created"), QStringLiteral("scheduled")}));
    for (const ActivityLog& entry : history()) {
        EXPECT_EQ(entry.actor, ai);
        EXPECT_EQ(entry.context, manual);
    }
}

TEST_F(TaskToolsTest, CreateTaskRollsBackWhenThePlanCannotBeSaved)
{
    // The trigger fires only for the scheduled entry, so the task and its created entry are
    // already inserted when the call fails. Both must disappear again, which holds only if
    // creating and planning share one transaction.
    db->write([](Database& db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse_plan BEFORE INSERT ON activity_log "
                                  "WHEN NEW.action = 'scheduled' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    });
    EXPECT_EQ(call("create_task", R"({"title":"Dentist","planned_at":"2026-09-23"})"),
        (QJsonObject{{"error", "Couldn't save the change."}, {"code", "database"}, {"retryable", true}}));
    EXPECT_EQ(taskCount(), 1);
    EXPECT_TRUE(history().empty());
}

TEST_F(TaskToolsTest, TitlesNamingAPersonWaitedOnOpenAFollowUp)
{
    const QString id = call("create_task", R"({"title":"Contract #waiting @Ana"})").value("task_id").toString();
    // Renaming an existing task reads the tags in the same way as creating one, so T1 gets a
    // follow-up although it began without one.
    call("update_title", R"({"task_id":"T1","title":"Invoice #waiting @Ben"})");
    db->read([&id](Database& db) {
        EXPECT_EQ(LocalMCPTools::openFollowUp(db, id)->personName, QStringLiteral("Ana"));
        EXPECT_EQ(LocalMCPTools::openFollowUp(db, QStringLiteral("T1"))->personName, QStringLiteral("Ben"));
    });
}

TEST_F(TaskToolsTest, UpdateTitleTrimsAndRefusesABlankTitle)
{
    const QJsonObject answer = call("update_title", "{\"task_id\":\"T1\",\"title\":\" Book the vet\\n\"}");
    EXPECT_EQ(answer.value("changed"), QJsonValue(true));
    EXPECT_EQ(answer.value("task").toObject().value("title").toString(), QStringLiteral("Book the vet"));
    EXPECT_EQ(storedTask(QStringLiteral("T1")).title, QStringLiteral("Book the vet"));
    // Read before the refused call below, so the single entry belongs to the successful rename.
    EXPECT_EQ(actions(), QStringList{QStringLiteral("title_updated")});

    // A missing title is refused, not taken as a wish to keep or clear the old one.
    EXPECT_EQ(call("update_title", R"({"task_id":"T1"})"), failure(QStringLiteral("A task needs a title."), "validation"));
    EXPECT_EQ(storedTask(QStringLiteral("T1")).title, QStringLiteral("Book the vet"));
}

TEST_F(TaskToolsTest, UpdateDescriptionKeepsTheTextAsGivenAndEmptyForMissing)
{
    // Unlike a title, a description is not trimmed; its outer spaces are stored as sent.
    call("update_description", R"({"task_id":"T1","description":"  bring the card "})");
    EXPECT_EQ(storedTask(QStringLiteral("T1")).description, QStringLiteral("  bring the card "));
    // Leaving the argument out clears the description to an empty text. It doesn't keep the old
    // text and doesn't store null, and the change is logged like any other.
    call("update_description", R"({"task_id":"T1"})");
    EXPECT_EQ(storedTask(QStringLiteral("T1")).description, QString(""));
    EXPECT_EQ(actions(), (QStringList{QStringLiteral("description_updated"), QStringLiteral("description_updated")}));
}

TEST_F(TaskToolsTest, SetDeadlineReadsADayOrClearsIt)
{
    // Only the day of the timestamp counts. 08:00 UTC would be 10:00 in Berlin, but the stored
    // deadline is midnight there at the start of 1 October.
    const QJsonObject set = call("set_deadline", R"({"task_id":"T1","due_at":"2026-10-01T08:00:00Z"})");
    EXPECT_EQ(set.value("task").toObject().value("due_at").toString(), QStringLiteral("2026-10-01"));
    EXPECT_EQ(storedTask(QStringLiteral("T1")).dueAt, QDateTime(QDate(2026, 10, 1), QTime(0, 0), berlin));

    EXPECT_EQ(call("set_deadline", R"({"task_id":"T1","due_at":"next week"})"),
        failure(QStringLiteral("due_at must be a day written as YYYY-MM-DD, such as 2026-09-23."), "validation"));
    // A refused text leaves the earlier deadline in place; only the inputs tried below remove it.
    EXPECT_TRUE(storedTask(QStringLiteral("T1")).dueAt.has_value());

    // Null, a missing argument, a blank text and a number all clear the deadline. The number
    // 20261001 looks like a day but is no text, so it is neither read as one nor refused: a caller
    // who sends it loses the deadline.
    for (const char* clearing : {R"({"task_id":"T1","due_at":null})", R"({"task_id":"T1"})",
             R"({"task_id":"T1","due_at":"  "})", R"({"task_id":"T1","due_at":20261001})"}) {
        // The deadline is set again in each round so that every input has something to clear.
        call("set_deadline", R"({"task_id":"T1","due_at":"2026-10-01"})");
        EXPECT_EQ(call("set_deadline", clearing).value("task").toObject().value("due_at"), QJsonValue(QJsonValue::Null))
            << clearing;
        EXPECT_EQ(storedTask(QStringLiteral("T1")).dueAt, std::nullopt) << clearing;
    }
}

TEST_F(TaskToolsTest, MoveTaskNeedsATargetThatExists)
{
    const QJsonObject noTarget = failure(QStringLiteral("Give a project_id or a folder_id."), "validation");
    EXPECT_EQ(call("move_task", R"({"task_id":"T1"})"), noTarget);
    // Blank ids count as not given, so this gets the answer for a missing target and not the one
    // for an unknown id.
    EXPECT_EQ(call("move_task", R"({"task_id":"T1","folder_id":" ","project_id":""})"), noTarget);
    EXPECT_EQ(call("move_task", R"({"task_id":"T1","project_id":"gone"})"),
        failure(QStringLiteral("No project with id gone."), "not_found"));
    // Checked before the successful move, so that the single moved entry at the end can't hide one
    // left by a refusal.
    EXPECT_TRUE(history().empty());

    const QJsonObject moved = call("move_task", R"({"task_id":"T1","folder_id":"f1"})");
    EXPECT_EQ(moved.value("changed"), QJsonValue(true));
    const WendrilTask after = storedTask(QStringLiteral("T1"));
    EXPECT_EQ(after.parentableId, QStringLiteral("f1"));
    EXPECT_EQ(after.parentableType, QStringLiteral("Folder"));
    EXPECT_TRUE(after.isDirty);
    EXPECT_EQ(actions(), QStringList{QStringLiteral("moved")});
}

TEST_F(TaskToolsTest, CompleteTaskTogglesAndRefusesANote)
{
    EXPECT_EQ(call("complete_task", R"({"task_id":"T1"})").value("task").toObject().value("completed"), QJsonValue(true));
    EXPECT_EQ(storedTask(QStringLiteral("T1")).completedAt, clock.now());
    // The same call works as a switch: a second one reopens the task and reports a change. A
    // caller that repeats it after a lost answer would therefore undo its own work.
    const QJsonObject reopened = call("complete_task", R"({"task_id":"T1"})");
    EXPECT_EQ(reopened.value("changed"), QJsonValue(true));
    EXPECT_EQ(reopened.value("task").toObject().value("completed"), QJsonValue(false));
    EXPECT_EQ(actions(), (QStringList{QStringLiteral("completed"), QStringLiteral("uncompleted")}));

    // Turns T1 into a note, the state that the next call must refuse.
    call("convert_type", R"({"task_id":"T1"})");
    EXPECT_EQ(call("complete_task", R"({"task_id":"T1"})"),
        failure(QStringLiteral("A note can't be completed. Convert it to a task first."), "refused"));
}

TEST_F(TaskToolsTest, CancelTaskTwiceLeavesTheSecondCallUnchanged)
{
    // The task is completed first to show that cancelling takes the completion away, so the two
    // states never stand together in the answer.
    call("complete_task", R"({"task_id":"T1"})");
    const QJsonObject canceled = call("cancel_task", R"({"task_id":"T1"})");
    EXPECT_EQ(canceled.value("task").toObject().value("canceled"), QJsonValue(true));
    EXPECT_EQ(canceled.value("task").toObject().value("completed"), QJsonValue(false));

    // Cancelling is no switch, unlike completing: the repeat succeeds, says that nothing changed
    // and adds no log entry.
    const QJsonObject again = call("cancel_task", R"({"task_id":"T1"})");
    EXPECT_EQ(again.value("changed"), QJsonValue(false));
    EXPECT_EQ(again.value("unchanged"), QJsonValue(true));
    EXPECT_EQ(again.value("message").toString(), QStringLiteral("Nothing changed: the task was already like that."));
    EXPECT_EQ(actions(), (QStringList{QStringLiteral("completed"), QStringLiteral("canceled")}));
}

TEST_F(TaskToolsTest, NotesCannotBeLetGoOrSentToSomeday)
{
    EXPECT_EQ(call("convert_type", R"({"task_id":"T1"})").value("task").toObject().value("type").toString(),
        QStringLiteral("note"));
    EXPECT_EQ(call("cancel_task", R"({"task_id":"T1"})"),
        failure(QStringLiteral("Only a task can be let go. Convert the note to a task first."), "refused"));
    EXPECT_EQ(call("move_to_someday", R"({"task_id":"T1"})"),
        failure(QStringLiteral("A note has no day or place in the plan."), "refused"));
    // Only the conversion is logged; neither refusal leaves an entry.
    EXPECT_EQ(actions(), QStringList{QStringLiteral("type_converted")});
}

TEST_F(TaskToolsTest, SomedayTakesTheTaskOffItsDayAndDeleteTrashesIt)
{
    call("set_deadline", R"({"task_id":"T1","due_at":"2026-10-01"})");
    // The plan and the pin are written straight to the table, past the tools, so the log gets no
    // entry for them and the expected actions below name none. The time is midnight in Berlin on
    // 23 September, and the pinned type 0 is a real value, distinct from the empty one expected
    // after the move to someday.
    db->write([](Database& db) {
        db.execute(QStringLiteral("UPDATE task SET planned_at = ?, pinned_type = 0 WHERE id = 'T1'"),
            {QStringLiteral("2026-09-22 22:00:00.000")});
    });
    const QJsonObject someday = call("move_to_someday", R"({"task_id":"T1"})").value("task").toObject();
    EXPECT_EQ(someday.value("someday"), QJsonValue(true));
    EXPECT_EQ(someday.value("planned_at"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(storedTask(QStringLiteral("T1")).pinnedType, std::nullopt);

    EXPECT_EQ(call("delete_task", R"({"task_id":"T1"})").value("task").toObject().value("in_trash"), QJsonValue(true));
    // Deleting marks the row with the current time and keeps it in the table, which is why it can
    // still be read back here.
    EXPECT_EQ(storedTask(QStringLiteral("T1")).trashedAt, clock.now());
    EXPECT_EQ(actions(), (QStringList{QStringLiteral("deadline_updated"), QStringLiteral("someday_toggled"),
                             QStringLiteral("deleted")}));
}

TEST_F(TaskToolsTest, AnswersOnlyItsOwnTools)
{
    EXPECT_TRUE(test::routedTo(QStringLiteral("create_task"), &TaskTools::createTask));
    EXPECT_TRUE(test::routedTo(QStringLiteral("complete_task"), &TaskTools::completeTask));
    // The names tried include write tools that other families answer and one read tool; none of
    // them may lead to createTask.
    for (const char* other : {"schedule_task", "set_waiting_on", "create_goal", "list_tasks"})
        EXPECT_FALSE(test::routedTo(QString::fromLatin1(other), &TaskTools::createTask)) << other;
}

}  // namespace
}  // namespace wendril
