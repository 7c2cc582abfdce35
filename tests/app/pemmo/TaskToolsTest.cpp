/*
 * Calls the assistant's task tools by name with JSON arguments, then checks both the JSON answer
 * and the task row read back. The writes to an existing task are a table of calls, starting states
 * and checks, crossed with a flag for whether the task store is there, so one row gives two tests.
 * Creating a task has its own tests, since it is refused without the store. Order matters in the
 * table's test: the records are filed first, then the store is dropped if asked, then the user
 * confirms, and the tool runs last.
 */
#include "app/pemmo/ExecutorFixture.h"

#include "models/FollowUp.h"

namespace wendril {
namespace {

using test::ExecutorFixture;

// One task write, run once through the task store and once with the store
// gone: the same answer and change both ways, never an undo step, always the
// assistant's.
struct WriteRow {
    // Becomes the last part of the test's name, so it must be unique in the table and hold nothing
    // but letters, digits and underscores, as GoogleTest requires.
    std::string name;
    const char* tool;
    const char* arguments;  // on task "a", open, in the Inbox, titled "Book the dentist"
    // May be null. It changes the task in memory before it is inserted, so what it sets is the
    // starting state and not a write by a tool.
    std::function<void(WendrilTask&)> before;
    std::function<void(const QJsonObject& answer, const WendrilTask& after)> check;
};

// The parameter is a table row paired with a flag: true keeps the task store, false drops it.
class TaskWriteToolTest : public ExecutorFixture, public testing::WithParamInterface<std::tuple<WriteRow, bool>> {};

TEST_P(TaskWriteToolTest, WritesAsTheAssistantOutsideTheUndoHistory)
{
    const auto& [row, withStore] = GetParam();
    insert(test::pillar("p", "Work"));
    Project project = test::project("pr", std::nullopt);
    project.folderId = QStringLiteral("p");
    insert(project);
    insert(test::goal("g"));
    insert(test::goal("done", GoalStatus::Done));
    WendrilTask task = test::task("a");
    // An empty std::function tests false here; calling it would throw.
    if (row.before)
        row.before(task);
    insert(task);
    if (!withStore)
        dropStore();
    // These are the tools whose rows send confirmation_received. The confirmation has to be in
    // place before the call below; the other tools in the table run without one.
    confirmByUser({"complete_task", "cancel_task", "delete_task"});
    const QString answer = call(row.tool, row.arguments);
    row.check(json(answer), stored("a"));
    EXPECT_EQ(undoSteps(), 0u);
    // Holds for an empty history too, so rows whose write is refused pass through the same loop.
    for (const ActivityLog& entry : history())
        EXPECT_EQ(entry.actor, "ai");
}

const QString zone = QStringLiteral("UTC");

// GoogleTest calls this while it registers the tests, before a fixture exists, so the rows may
// hold literals and lambdas but nothing that reaches into the database.
std::vector<WriteRow> writeRows()
{
    const auto succeeded = [](const QJsonObject& answer, bool changed) {
        EXPECT_TRUE(answer.value("success").toBool()) << QJsonDocument(answer).toJson().toStdString();
        EXPECT_EQ(answer.value("changed").toBool(), changed);
    };
    // A refusal has no "success" key at all, not a false one; its error text is compared whole.
    const auto failed = [](const QJsonObject& answer, const char* error, const char* code) {
        EXPECT_EQ(answer.value("error").toString(), error);
        EXPECT_EQ(answer.value("code").toString(), code);
        EXPECT_FALSE(answer.contains("success"));
    };
    // The checks copy the helper lambdas with [=] because they run long after this function has
    // returned; references would dangle. The first two rows send the same complete_task call: on
    // an open task it completes, on a completed one it reopens.
    return {
        {"complete_open", "complete_task", R"({"task_id": "a", "confirmation_received": true})", nullptr,
            [=](const QJsonObject& a, const WendrilTask& t) { succeeded(a, true); EXPECT_TRUE(t.completed); }},
        {"complete_reopens", "complete_task", R"({"task_id": "a", "confirmation_received": true})",
            [](WendrilTask& t) { t = test::completed(t, test::utc(2026, 3, 9, 9, 0, 0)); },
            [=](const QJsonObject& a, const WendrilTask& t) { succeeded(a, true); EXPECT_FALSE(t.completed); }},
        {"title_trimmed", "update_title", R"({"task_id": "a", "title": "  Call Ann \n"})", nullptr,
            [=](const QJsonObject& a, const WendrilTask& t) {
                succeeded(a, true);
                // The \n in the raw literal is a JSON escape, so the tool receives a real newline
                // and trims it with the spaces.
                EXPECT_EQ(t.title, "Call Ann");
                EXPECT_EQ(a.value("task").toObject().value("title").toString(), "Call Ann");
            }},
        {"title_blank", "update_title", R"({"task_id": "a", "title": "   "})", nullptr,
            [=](const QJsonObject& a, const WendrilTask& t) {
                failed(a, "A task needs a title.", "validation");
                EXPECT_EQ(t.title, "Book the dentist");
            }},
        {"description_missing_empties", "update_description", R"({"task_id": "a"})",
            [](WendrilTask& t) { t.description = QStringLiteral("old"); },
            [=](const QJsonObject& a, const WendrilTask& t) { succeeded(a, true); EXPECT_EQ(t.description.value_or("x"), ""); }},
        {"deadline_set", "set_deadline", R"({"task_id": "a", "due_at": "2026-03-20"})", nullptr,
            [=](const QJsonObject& a, const WendrilTask& t) {
                succeeded(a, true);
                EXPECT_EQ(a.value("task").toObject().value("due_at").toString(), "2026-03-20");
                EXPECT_TRUE(t.dueAt);
            }},
        {"deadline_number_clears", "set_deadline", R"({"task_id": "a", "due_at": 5})",
            [](WendrilTask& t) { t.dueAt = test::utc(2026, 3, 20, 0, 0, 0); },
            [=](const QJsonObject& a, const WendrilTask& t) { succeeded(a, true); EXPECT_FALSE(t.dueAt); }},
        {"deadline_words", "set_deadline", R"({"task_id": "a", "due_at": "tomorrow"})", nullptr,
            [=](const QJsonObject& a, const WendrilTask& t) {
                // A string that is no day is refused, whereas the number 5 in the row above counts
                // as no day and clears the deadline.
                failed(a, "due_at must be a day written as YYYY-MM-DD, such as 2026-09-23.", "validation");
                EXPECT_FALSE(t.dueAt);
            }},
        {"move_without_home", "move_task", R"({"task_id": "a", "project_id": " ", "folder_id": ""})", nullptr,
            [=](const QJsonObject& a, const WendrilTask&) { failed(a, "Give a project_id or a folder_id.", "validation"); }},
        {"move_to_pillar", "move_task", R"({"task_id": "a", "folder_id": "p"})", nullptr,
            [=](const QJsonObject& a, const WendrilTask& t) { succeeded(a, true); EXPECT_EQ(t.parentableId.value_or(""), "p"); }},
        {"move_to_project", "move_task", R"({"task_id": "a", "project_id": "pr"})", nullptr,
            [=](const QJsonObject& a, const WendrilTask& t) {
                succeeded(a, true);
                EXPECT_EQ(t.parentableId.value_or(""), "pr");
                // parentableId holds a pillar's or a project's id, so the type is needed to tell
                // which one it names.
                EXPECT_EQ(t.parentableType.value_or(""), "Project");
            }},
        {"someday", "move_to_someday", R"({"task_id": "a"})", nullptr,
            [=](const QJsonObject& a, const WendrilTask& t) { succeeded(a, true); EXPECT_TRUE(t.someday); }},
        {"goal_required", "set_task_goal", R"({"task_id": "a"})", nullptr,
            [=](const QJsonObject& a, const WendrilTask&) {
                // A missing goal_id is refused while an explicit null clears the link, unlike
                // update_description, where a missing description empties the field.
                failed(a, "goal_id is required: a goal id, or null to clear.", "validation");
            }},
        {"goal_links", "set_task_goal", R"({"task_id": "a", "goal_id": "g"})", nullptr,
            [=](const QJsonObject& a, const WendrilTask& t) { succeeded(a, true); EXPECT_EQ(t.goalId.value_or(""), "g"); }},
        {"goal_null_clears", "set_task_goal", R"({"task_id": "a", "goal_id": null})",
            [](WendrilTask& t) { t.goalId = QStringLiteral("g"); },
            [=](const QJsonObject& a, const WendrilTask& t) { succeeded(a, true); EXPECT_FALSE(t.goalId); }},
        {"goal_done_refused", "set_task_goal", R"({"task_id": "a", "goal_id": "done"})", nullptr,
            [=](const QJsonObject& a, const WendrilTask& t) {
                EXPECT_EQ(a.value("code").toString(), "validation");
                EXPECT_TRUE(a.value("error").toString().contains("Only an open goal")) << a.value("error").toString().toStdString();
                EXPECT_FALSE(t.goalId);
            }},
        {"trash", "delete_task", R"({"task_id": "a", "confirmation_received": true})", nullptr,
            [=](const QJsonObject& a, const WendrilTask& t) { succeeded(a, true); EXPECT_TRUE(t.trashedAt); }},
        {"cancel", "cancel_task", R"({"task_id": "a", "confirmation_received": true})", nullptr,
            [=](const QJsonObject& a, const WendrilTask& t) { succeeded(a, true); EXPECT_TRUE(t.canceled); }},
        {"convert", "convert_type", R"({"task_id": "a"})", nullptr,
            [=](const QJsonObject& a, const WendrilTask& t) { succeeded(a, true); EXPECT_EQ(t.taskType, 0); }},
        {"schedule_day", "schedule_task", R"({"task_id": "a", "planned_at": "2026-03-12"})", nullptr,
            [=](const QJsonObject& a, const WendrilTask& t) {
                succeeded(a, true);
                EXPECT_EQ(a.value("planned_at").toString(), "2026-03-12");
                EXPECT_TRUE(t.plannedAt);
                EXPECT_FALSE(t.pinnedType);
            }},
        {"schedule_none_keeps_someday", "schedule_task", R"({"task_id": "a", "planned_at": "  "})",
            [](WendrilTask& t) {
                // Both are set so the check can show that a blank planned_at takes away the day
                // and leaves someday alone.
                t.someday = true;
                t.plannedAt = test::utc(2026, 3, 12, 0, 0, 0);
            },
            [=](const QJsonObject& a, const WendrilTask& t) {
                succeeded(a, true);
                EXPECT_FALSE(t.plannedAt);
                EXPECT_TRUE(t.someday);
            }},
        {"schedule_done_skipped", "schedule_task", R"({"task_id": "a", "planned_at": "2026-03-12"})",
            [](WendrilTask& t) { t = test::completed(t, test::utc(2026, 3, 9, 9, 0, 0)); },
            [](const QJsonObject& a, const WendrilTask& t) {
                // A skipped write is not an error: it answers "unchanged" with a reason, and the
                // task keeps its missing day.
                EXPECT_FALSE(a.value("success").toBool());
                EXPECT_TRUE(a.value("unchanged").toBool());
                EXPECT_EQ(a.value("reason").toString(), "The task is done or let go.");
                EXPECT_FALSE(t.plannedAt);
            }},
        {"unpin", "unpin_task", R"({"task_id": "a"})",
            [](WendrilTask& t) {
                // A day and a pin together, so that removing the pin can be told from unscheduling
                // the task.
                t.plannedAt = test::utc(2026, 3, 10, 0, 0, 0);
                t.pinnedType = 0;
            },
            [=](const QJsonObject& a, const WendrilTask& t) {
                succeeded(a, true);
                EXPECT_FALSE(t.pinnedType);
                EXPECT_TRUE(t.plannedAt);
            }},
    };
}

// Combine crosses the rows with both flag values; the row "trash", for example, runs as
// trash_store and trash_plain.
INSTANTIATE_TEST_SUITE_P(Tools, TaskWriteToolTest, testing::Combine(testing::ValuesIn(writeRows()), testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<WriteRow, bool>>& info) {
        return std::get<0>(info.param).name + (std::get<1>(info.param) ? "_store" : "_plain");
    });

class CreateTaskTest : public ExecutorFixture {};

TEST_F(CreateTaskTest, FilesDatesLinksAndDescribesTheNewTask)
{
    insert(test::pillar("p", "Work"));
    insert(test::goal("g"));
    // The empty project_id counts as not given, so the folder_id beside it decides the home.
    const QJsonObject answer = json(call("create_task",
        R"({"title": " Plan trip ", "project_id": "", "folder_id": "p", "planned_at": "2026-03-11", "goal_id": "g", "description": "", "notes": "pack"})"));
    ASSERT_TRUE(answer.value("success").toBool());
    EXPECT_TRUE(answer.value("changed").toBool());
    const WendrilTask task = stored(answer.value("id").toString());
    EXPECT_EQ(task.title, "Plan trip");
    EXPECT_EQ(task.parentableId.value_or(""), "p");
    EXPECT_TRUE(task.plannedAt);
    EXPECT_EQ(task.goalId.value_or(""), "g");
    // Accepts a missing or an empty description, but not "pack". The second call below sends notes
    // without a description, and there the notes do become the description.
    EXPECT_FALSE(task.description.has_value() && !task.description->isEmpty()) << "an empty description wins over notes";
    EXPECT_EQ(answer.value("goal_id").toString(), "g");
    EXPECT_EQ(answer.value("task").toObject().value("planned_at").toString(), "2026-03-11");
    EXPECT_EQ(undoSteps(), 0u);

    const QJsonObject noted = json(call("create_task", R"({"title": "Inbox item", "notes": "pack"})"));
    EXPECT_EQ(stored(noted.value("id").toString()).description.value_or(""), "pack");
    EXPECT_FALSE(noted.contains("goal_id"));
}

TEST_F(CreateTaskTest, RefusalsCreateNothing)
{
    // Whole answers are compared as text, so key order and the spaces after colons and commas
    // count too.
    const std::pair<const char*, const char*> rows[] = {
        {R"({"title": "  "})", R"({"error": "A task needs a title.", "code": "validation", "retryable": false})"},
        {R"({"title": "x", "planned_at": "23/09/2026"})",
            R"({"error": "planned_at must be a day written as YYYY-MM-DD, such as 2026-09-23.", "code": "validation", "retryable": false})"},
        {R"({"title": "x", "goal_id": 4})",
            R"({"error": "goal_id must be a goal id string or null.", "code": "validation", "retryable": false})"},
    };
    for (const auto& [arguments, answer] : rows)
        EXPECT_EQ(call("create_task", arguments), QString::fromUtf8(answer)) << arguments;
    // Must come after the rows above, which need the store to reach their own validation errors;
    // from here even good arguments are refused.
    dropStore();
    EXPECT_EQ(call("create_task", R"({"title": "x"})"),
        R"({"error": "TaskStore not available", "code": "dependency", "retryable": false})");
    EXPECT_TRUE(db.dbWriter().read([](Database& d) { return Records::fetchAll<WendrilTask>(d); }).empty());
}

TEST_F(CreateTaskTest, AFailedReadBackStillAnswersTheNewIdSoTheModelDoesNotCreateItAgain)
{
    // The task is made; its dating, the last write before the read-back,
    // leaves a row that no longer reads.
    db.dbWriter().write([](Database& d) {
        // The WHEN clause spares the 'created' entry, so the task is stored intact first. The
        // entry logged for the dating then spoils created_at, which leaves the row in the table
        // but unreadable as a task.
        d.execute(QStringLiteral("CREATE TRIGGER unreadable AFTER INSERT ON activity_log WHEN NEW.action <> 'created' "
                                 "BEGIN UPDATE task SET created_at = 'not a time' WHERE id = NEW.task_id; END"));
    });
    // planned_at matters here: it causes the second log entry that sets off the trigger.
    const QString answer = call("create_task", R"({"title": "Water plants", "planned_at": "2026-03-11"})");
    const QJsonObject parsed = json(answer);
    EXPECT_TRUE(parsed.value("success").toBool()) << answer.toStdString();
    EXPECT_FALSE(parsed.value("id").toString().isEmpty());
    EXPECT_EQ(parsed.value("title").toString(), "Water plants");
    EXPECT_FALSE(parsed.contains("task"));
    EXPECT_FALSE(answer.contains("Failed to create task"));
    // QJsonObject keeps its keys sorted, so writing the parsed answer again gives the same text
    // just when the answer was already sorted and compact.
    EXPECT_EQ(answer, QString::fromUtf8(QJsonDocument(parsed).toJson(QJsonDocument::Compact))) << "sorted, compact";
    // Reads the one column, because fetching whole tasks would trip over the spoiled created_at.
    const auto titles = db.dbWriter().read([](Database& d) {
        return d.fetchColumn<QString>(QStringLiteral("SELECT title FROM task"));
    });
    EXPECT_EQ(titles, std::vector<QString>{"Water plants"}) << "one task, as far as it got";
}

}  // namespace
}  // namespace wendril
