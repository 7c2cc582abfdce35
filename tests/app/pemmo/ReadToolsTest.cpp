/*
 * Checks the exact answers of the tools that list, search and fetch tasks, pillars, projects and
 * goals. SetUp stores one shared set of rows before each test, chosen so that each filter has
 * something to keep and something to leave out. Changing a row there can therefore alter
 * expectations in several tests. Most answers are matched as text, which holds key order, spacing
 * and escaping in place; the rest are parsed where the order or the full content is not the point.
 */
#include "app/pemmo/ExecutorFixture.h"

#include "models/FollowUp.h"

namespace wendril {
namespace {

class ReadToolsTest : public test::ExecutorFixture {
protected:
    void SetUp() override
    {
        // The quote and the line break in the name must come out escaped. The last argument is the
        // sort position, so this pillar is listed after Home although it is stored first.
        insert(test::pillar("p", "Wo\"rk\n", 2));
        Folder share = test::pillar("q", "Home", 1);
        // Listed as 40, since the fraction is cut off. The other pillar has no percentage, and its
        // key is left out.
        share.percentage = 40.9;
        insert(share);
        Project project = test::project("pr", std::nullopt);
        project.folderId = QStringLiteral("p");
        insert(project);
        // Completed, so list_projects must not show it.
        Project closed = test::project("closed", std::nullopt);
        closed.completed = true;
        insert(closed);

        WendrilTask big3 = test::task("big3", "Big three");
        big3.plannedAt = test::utc(2026, 3, 10, 0, 0, 0);
        big3.pinnedType = 0;
        insert(big3);
        WendrilTask evening = test::task("evening", "Read \"Dune\"\tnow");
        evening.plannedAt = test::utc(2026, 3, 10, 0, 0, 0);
        evening.pinnedType = 2;
        evening.parentableId = QStringLiteral("p");
        evening.parentableType = QStringLiteral("Folder");
        insert(evening);
        insert(test::inProject(test::task("inProject", "Draft"), "pr"));
        // Both completed and trashed: the completed list and get_task still return it, while
        // search does not.
        WendrilTask done = test::completed(test::task("done", "Finished dentist"), test::utc(2026, 3, 9, 9, 0, 0));
        done.trashedAt = test::utc(2026, 3, 9, 10, 0, 0);
        insert(done);

        FollowUp waiting;
        waiting.id = QStringLiteral("f1");
        waiting.taskId = QStringLiteral("evening");
        waiting.personName = QStringLiteral("Ann");
        waiting.followUpOn = QStringLiteral("2026-03-12");
        waiting.createdAt = test::utc(2026, 3, 9, 9, 0, 0);
        insert(waiting);
    }
};

TEST_F(ReadToolsTest, ListTasksFiltersByStateSectionAndHome)
{
    // The ids must be written in sorted order, because the answer's ids are sorted before they are
    // compared.
    struct Row {
        const char* arguments;
        QStringList ids;
    };
    // An unknown status and an empty folder_id act as if not given. Asking for pinned leaves out
    // big3, whose pinned_type is 0. A folder matches its direct tasks, so inProject is missing
    // under p, and a project_id takes precedence when both are sent.
    const Row rows[] = {
        {R"({})", {"big3", "evening", "inProject"}},
        {R"({"status": "anything", "folder_id": ""})", {"big3", "evening", "inProject"}},
        {R"({"pinned": true})", {"evening"}},
        {R"({"folder_id": "p"})", {"evening"}},
        {R"({"project_id": "pr", "folder_id": "p"})", {"inProject"}},
        {R"({"status": "completed"})", {"done"}},
    };
    for (const Row& row : rows) {
        const QJsonObject answer = json(call("list_tasks", row.arguments));
        QStringList ids;
        for (const QJsonValue& task : answer.value("tasks").toArray())
            ids << task.toObject().value("id").toString();
        ids.sort();
        EXPECT_EQ(ids, row.ids) << row.arguments;
        EXPECT_EQ(answer.value("count").toInt(), row.ids.size());
    }
    // The raw string holds a backslash and a t, not a tab, so this checks that the title's tab is
    // escaped.
    EXPECT_EQ(call("list_tasks", R"({"pinned": true})"),
        R"({"tasks":[{"id":"evening","title":"Read \"Dune\"\tnow","planned_at":"2026-03-10","pinned_type":2,)"
        R"("parentable_id":"p","parentable_type":"Folder","completed":false,)"
        R"("waiting_on":{"follow_up_on":"2026-03-12","id":"f1","person_name":"Ann"}}],"count":1})");
}

TEST_F(ReadToolsTest, SearchAndGetAnswerInTheirFixedForms)
{
    EXPECT_EQ(call("search_tasks", R"({"query": "   "})"),
        R"({"error": "Search query cannot be empty", "code": "validation", "retryable": false})");
    // The one task with this word is the trashed one, so the answer is an empty list and not an
    // error.
    EXPECT_EQ(call("search_tasks", R"({"query": "dentist"})"), R"({"tasks":[],"count":0})");
    // The lower-case query finds Big three. With nobody to wait on, waiting_on is written as null
    // rather than left out.
    EXPECT_EQ(call("search_tasks", R"({"query": "big"})"),
        R"({"tasks":[{"id":"big3","title":"Big three","planned_at":"2026-03-10","waiting_on":null}],"count":1})");
    EXPECT_EQ(call("get_task", R"({"task_id": "big3"})"),
        R"({"id":"big3","title":"Big three","completed":false,"canceled":false,"someday":false,)"
        R"("planned_at":"2026-03-10","pinned_type":0,"waiting_on":null,"created_at":"2026-03-01"})");
    EXPECT_TRUE(call("get_task", R"({"task_id": "done"})").startsWith(R"({"id":"done","title":"Finished dentist","completed":true)"));
    // A missing task_id is answered like an unknown one, as not found and not as a validation
    // error.
    for (const char* arguments : {R"({})", R"({"task_id": "nope"})"})
        EXPECT_EQ(call("get_task", arguments), R"({"error": "Task not found", "code": "not_found", "retryable": false})");
}

TEST_F(ReadToolsTest, PillarsProjectsAndGoalsListWithTheirIds)
{
    EXPECT_EQ(call("list_folders"),
        R"({"folders":[{"id":"q","name":"Home","percentage":40},{"id":"p","name":"Wo\"rk\n"}],"count":2})");
    EXPECT_EQ(call("list_projects"), R"({"projects":[{"id":"pr","name":"Project pr","folder_id":"p"}],"count":1})");
    EXPECT_EQ(call("list_projects", R"({"folder_id": "q"})"), R"({"projects":[],"count":0})");
    // A folder_id that is not a string is ignored, which gives the unfiltered list.
    EXPECT_EQ(call("list_projects", R"({"folder_id": 3})"), call("list_projects"));

    // Stored in reverse of the sortIndex order, so g1 coming first shows that the list is sorted
    // and not in order of insertion. A dropped goal is still listed.
    Goal second = test::goal("g2", GoalStatus::Dropped);
    second.sortIndex = 2;
    insert(second);
    Goal first = test::goal("g1");
    first.sortIndex = 1;
    insert(first);
    // A description of nothing but spaces keeps the goal off the list, so the count is 2 and not
    // 3.
    Goal blank = test::goal("blank");
    blank.description = QStringLiteral("  ");
    insert(blank);
    const QJsonObject goals = json(call("list_goals"));
    EXPECT_EQ(goals.value("count").toInt(), 2);
    EXPECT_EQ(goals.value("goals").toArray().at(0).toObject().value("id").toString(), "g1");
    EXPECT_EQ(goals.value("goals").toArray().at(1).toObject().value("status").toString(), "dropped");
    EXPECT_TRUE(call("list_goals").startsWith(R"({"count":2,"goals":[)"));
}

}  // namespace
}  // namespace wendril
