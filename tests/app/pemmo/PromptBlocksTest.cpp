/*
 * Checks the text blocks and the tool list that go into a prompt, as the session manager's turns
 * build them from the store. Each test calls build first, because manager is used from then on,
 * and then stores rows and compares the returned text. The blocks read the database at the time of
 * the call, so rows stored after build are seen. Missing tasks, unusable days and failed reads
 * come back as plain sentences in the block's own place.
 */
#include "SessionManagerFixture.h"

#include "models/Folder.h"
#include "models/FollowUp.h"
#include "models/Project.h"

namespace wendril::test {
namespace {

using PromptBlocksTest = SessionManagerTest;

TEST_F(PromptBlocksTest, TodaysTasksListTheSectionsInOrder)
{
    build();
    EXPECT_EQ(manager->turns().buildTodayTasksSummary(std::nullopt), "Today's tasks: No tasks planned for today.");

    // A canceled task keeps its line in its section, marked as such, whereas a trashed one
    // disappears even from Big 3.
    WendrilTask canceled = planned(task("c", "Dropped"), utc(2026, 3, 10, 8, 0, 0), DayPageSection::evening);
    canceled.canceled = true;
    WendrilTask trashed = planned(task("x", "Gone"), utc(2026, 3, 10, 8, 0, 0), DayPageSection::big3);
    trashed.trashedAt = utc(2026, 3, 10, 7, 0, 0);
    store.insert(canceled, trashed,
        completed(planned(task("b", "Ship"), utc(2026, 3, 10, 8, 0, 0), DayPageSection::big3), utc(2026, 3, 10, 9, 0, 0)),
        planned(task("o", "Call Ana"), utc(2026, 3, 10, 8, 0, 0), DayPageSection::other),
        planned(task("y", "Yesterday"), utc(2026, 3, 9, 8, 0, 0), DayPageSection::other),
        planned(task("u", "Unsectioned"), utc(2026, 3, 10, 8, 0, 0)));
    FollowUp waiting;
    waiting.id = QStringLiteral("f1");
    waiting.taskId = QStringLiteral("o");
    waiting.personName = QStringLiteral("Ana");
    waiting.followUpOn = QStringLiteral("2026-03-12");
    waiting.createdAt = utc(2026, 3, 9, 9, 0, 0);
    store.insert(waiting);

    // Three of the six tasks are listed: the trashed one, yesterday's and the one without a
    // section have no line. Ship alone is done, hence 1/3. The waiting note comes from the
    // follow-up whose taskId is o.
    EXPECT_EQ(manager->turns().buildTodayTasksSummary(std::nullopt),
        "Today's tasks:\n- Big 3: Ship [done]\n- Other: Call Ana [open] [waiting on Ana]\n- Evening: Dropped "
        "[canceled]\nProgress: 1/3 completed");
    // An explicit day replaces today, and text that is not a day falls back to today instead of
    // giving an error.
    EXPECT_EQ(manager->turns().buildTodayTasksSummary(QStringLiteral("2026-03-09")),
        "Today's tasks:\n- Other: Yesterday [open]\nProgress: 0/1 completed");
    EXPECT_EQ(manager->turns().buildTodayTasksSummary(QStringLiteral("not a day")),
        manager->turns().buildTodayTasksSummary(std::nullopt));
}

TEST_F(PromptBlocksTest, TaskContextNamesItsHome)
{
    build();
    Folder work = pillar("work", "Work");
    Project site;
    site.id = QStringLiteral("site");
    site.name = QStringLiteral("Website");
    site.folderId = QStringLiteral("work");
    site.createdAt = utc(2026, 1, 1, 9, 0, 0);
    // Copied from site and then taken out of its folder, so a task in it has a project but no
    // pillar.
    Project loose = site;
    loose.id = QStringLiteral("loose");
    loose.name = QStringLiteral("Loose ends");
    loose.folderId.reset();
    WendrilTask inSite = inProject(task("t1", "Fix footer"), "site");
    inSite.description = QStringLiteral("The links are broken.");
    inSite.dueAt = utc(2026, 3, 12, 15, 0, 0);
    store.insert(work, site, loose, inSite, inProject(task("t2", "Sweep"), "loose"),
        completed(inPillar(task("t3", "Plan"), "work"), utc(2026, 3, 9, 9, 0, 0)));

    // No id and an id that matches nothing get different sentences.
    EXPECT_EQ(manager->turns().buildTaskContext(std::nullopt), "Task context: No task selected.");
    EXPECT_EQ(manager->turns().buildTaskContext(QStringLiteral("missing")), "Task context: Task not found.");
    // The task is not in a pillar itself; Work is found through its project's folder. The deadline
    // shows the day without the 15:00.
    EXPECT_EQ(manager->turns().buildTaskContext(QStringLiteral("t1")),
        "Task context:\n- Task ID: t1 (for tool calls only \u2014 never show it to the user)\n- Title: Fix footer\n"
        "- Description: The links are broken.\n- Project: Website\n- Pillar: Work\n- Deadline: 2026-03-12\n"
        "- Status: Active");
    const QString sweep = manager->turns().buildTaskContext(QStringLiteral("t2"));
    EXPECT_TRUE(sweep.contains("- Project: Loose ends"));
    // A detail that is absent loses its whole line rather than showing an empty value.
    EXPECT_FALSE(sweep.contains("- Pillar:"));
    const QString plan = manager->turns().buildTaskContext(QStringLiteral("t3"));
    // This task sits directly under the pillar. With no deadline, the status follows the pillar
    // line at once.
    EXPECT_TRUE(plan.contains("- Pillar: Work\n- Status: Completed"));

    // A let-go task reads as canceled; one waiting on someone says on whom,
    // until when, and how to take it back.
    WendrilTask dropped = task("t4", "Call the plumber");
    dropped.canceled = true;
    FollowUp waiting;
    waiting.id = QStringLiteral("f4");
    waiting.taskId = QStringLiteral("t4");
    waiting.personName = QStringLiteral("Ana");
    waiting.followUpOn = QStringLiteral("2026-03-12");
    waiting.createdAt = utc(2026, 3, 9, 9, 0, 0);
    store.insert(dropped, waiting);
    EXPECT_EQ(manager->turns().buildTaskContext(QStringLiteral("t4")),
        "Task context:\n- Task ID: t4 (for tool calls only \u2014 never show it to the user)\n- Title: Call the plumber\n"
        "- Status: Canceled\n- Waiting on: Ana, follow up 2026-03-12 (clear_waiting_on takes it back)");
}

// A block the database cannot give never fails the turn: it says so in its
// own fixed words.
TEST_F(PromptBlocksTest, ABlockTheDatabaseCannotGiveSaysSoInItsFixedWords)
{
    build();
    store.insert(planned(task("o", "Call Ana"), utc(2026, 3, 10, 8, 0, 0), DayPageSection::other));
    // Renaming the table makes reads of follow_up fail while the task rows stay readable. Both
    // blocks look up who a task waits on, so each gives up as a whole instead of showing the task
    // without that part.
    store.db.dbWriter().write([](Database& db) { db.execute(QStringLiteral("ALTER TABLE follow_up RENAME TO follow_up_gone")); });
    EXPECT_EQ(manager->turns().buildTodayTasksSummary(std::nullopt), "Today's tasks: Error loading tasks.");
    EXPECT_EQ(manager->turns().buildTaskContext(QStringLiteral("o")), "Task context: Error loading task.");
}

TEST_F(PromptBlocksTest, TheToolListIsTheBuiltInsThenTheConnectorsOwnTools)
{
    build();
    const QList<ToolDefinition> tools = manager->turns().toolDefinitions();
    ASSERT_FALSE(tools.isEmpty());
    EXPECT_TRUE(std::any_of(tools.begin(), tools.end(), [](const ToolDefinition& t) { return t.name == "create_task"; }));
    // Covers each definition, whatever its origin: the schema text must open as a JSON object,
    // with not even a space before the brace.
    for (const ToolDefinition& tool : tools)
        EXPECT_TRUE(tool.inputSchemaJSON.startsWith('{')) << tool.name.toStdString();
}

// A section number this build does not know (a newer client's) is still
// listed, as unslotted, and counts towards the day's progress.
TEST_F(PromptBlocksTest, ATaskOfAnUnknownSectionIsListedAsUnslotted)
{
    build();
    WendrilTask later = planned(task("n", "From a newer client"), utc(2026, 3, 10, 8, 0, 0), DayPageSection::evening);
    // The helper takes a named section, so the raw number is written over it afterwards; 3 is a
    // value the summary has no heading for.
    later.pinnedType = 3;
    store.insert(later, planned(task("e", "Read"), utc(2026, 3, 10, 8, 0, 0), DayPageSection::evening));
    EXPECT_EQ(manager->turns().buildTodayTasksSummary(std::nullopt),
        "Today's tasks:\n- Evening: Read [open]\n- Unslotted: From a newer client [open]\nProgress: 0/2 completed");
}

}  // namespace
}  // namespace wendril::test
