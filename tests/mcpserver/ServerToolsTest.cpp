/*
 * Runs the server's tools end to end through executeTool() and compares the answers, mostly to the
 * exact text and error flag. The fixture gives each test a migrated in-memory database with six
 * tasks and one follow-up, a fixed clock, a Berlin calendar and a web search that answers from
 * memory. Tests add rows, swap the database for one with fewer or no tables, or move the clock,
 * and then call a tool by name with JSON input. Reads are checked by their answers, several writes
 * also by the row they leave behind. Two groups at the end cover building the search address and
 * reading the search reply, without a database.
 */
#include "coding/Records.h"
#include "mcpserver/ServerTools.h"
#include "models/Folder.h"
#include "models/FollowUp.h"
#include "models/Goal.h"
#include "models/Project.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writetools/LocalMCPTools.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

namespace wendril {
namespace {

using test::object;
using test::utc;
using WendrilMCP::ToolAnswer;

// Lower case on purpose: the filter test asks for this folder in both cases. Task A points to it
// although the fixture inserts no folder row, so the task filter has to work from the task's own
// columns.
const QString folderId = QStringLiteral("0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9");

// Answers from a table of queries and records what it was asked.
class FakeWebSearch final : public WebSearch {
public:
    // Set by a test as abstract first, failure second, and returned for each search until it is
    // replaced.
    Result answer;
    QStringList queries;
    Result search(const QString& query) override
    {
        // Recorded before answering, so an empty list proves that a refused call never got as far
        // as the search.
        queries.append(query);
        return answer;
    }
};

// Takes the remaining fields from test::task() and overrides title and sort index. With nullopt
// the task has no sort index, which places it ahead of the indexed ones in list_tasks.
WendrilTask task(const char* id, const char* title, std::optional<double> sortIndex)
{
    WendrilTask t = test::task(QString::fromLatin1(id));
    t.title = QString::fromUtf8(title);
    t.sortIndex = sortIndex;
    return t;
}

// All folders share one creation time, so just the sort index can explain their order in an
// answer.
Folder folder(const char* id, const char* name, std::optional<double> percentage, double sortIndex)
{
    Folder f;
    f.id = QString::fromLatin1(id);
    f.name = QString::fromLatin1(name);
    f.percentage = percentage;
    f.sortIndex = sortIndex;
    f.createdAt = utc(2026, 1, 1, 0, 0, 0);
    return f;
}

// Takes the creation time as a parameter because goals without a sort index are told apart by it
// in the list.
Goal goal(const char* id, const char* description, const QDateTime& createdAt)
{
    Goal g;
    g.id = QString::fromLatin1(id);
    g.description = QString::fromLatin1(description);
    g.createdAt = createdAt;
    return g;
}

// GoogleTest builds a new fixture for each test, so rows, clock changes and recorded queries don't
// carry over.
class ServerToolsTest : public ::testing::Test {
protected:
    // Held by pointer so that a test can put another database in its place; call() dereferences it
    // at the time of the call and picks up the new one.
    std::unique_ptr<DatabaseQueue> db = test::migratedMemoryDatabase();
    // 10:00 UTC is 12:00 in Berlin in September, well inside the 23rd in both zones. Tests about
    // the edge of the day move the clock themselves.
    FixedClock clock{utc(2026, 9, 23, 10, 0, 0)};
    Calendar calendar{QTimeZone("Europe/Berlin")};
    FakeWebSearch web;

    void SetUp() override
    {
        // The rows differ in what should include or exclude them: A, E and F are open, B is
        // completed, C is canceled, D is trashed. D has the lowest sort index and the word report
        // in its title, so it would show up at once in a list or search that forgot the trash.
        db->write([](Database& db) {
            WendrilTask report = task("A", "Write report", 2);
            report.plannedAt = utc(2026, 9, 23, 9, 0, 0);
            report.dueAt = utc(2026, 9, 25, 16, 0, 0);
            report.description = QStringLiteral("Two pages");
            report.parentableType = QStringLiteral("Folder");
            report.parentableId = folderId;
            Records::insert(db, report);
            WendrilTask done = task("B", "Pay rent", 1);
            done.completed = true;
            Records::insert(db, done);
            WendrilTask letGo = task("C", "Learn the oboe", std::nullopt);
            letGo.canceled = true;
            Records::insert(db, letGo);
            WendrilTask trashed = task("D", "Old report draft", 0);
            trashed.trashedAt = utc(2026, 9, 1, 8, 0, 0);
            Records::insert(db, trashed);
            Records::insert(db, test::inProject(task("E", "Call the plumber", 3), QStringLiteral("P1")));
            Records::insert(db, task("F", "Unsorted errand", std::nullopt));

            // The one follow-up belongs to A, so waiting_on is filled for A and null for the other
            // tasks.
            FollowUp waiting;
            waiting.id = QStringLiteral("fu-1");
            waiting.taskId = QStringLiteral("A");
            waiting.personName = QStringLiteral("Mia");
            waiting.followUpOn = QStringLiteral("2026-09-30");
            waiting.createdAt = utc(2026, 9, 20, 8, 0, 0);
            Records::insert(db, waiting);
        });
    }

    // Goes through the same entry point for read, write and unknown names. Without input the tool
    // gets an empty argument object.
    ToolAnswer call(const char* name, const char* input = "{}")
    {
        return WendrilMCP::executeTool(QString::fromLatin1(name), object(input), *db, clock, calendar, web);
    }

    // Reduces an array answer to its ids, in the order given. An error answer is reported as a
    // failure and yields an empty list, since its text holds an object and not an array.
    QStringList ids(const char* name, const char* input)
    {
        const ToolAnswer answer = call(name, input);
        EXPECT_FALSE(answer.isError) << answer.text.toStdString();
        QStringList result;
        for (const QJsonValue& item : QJsonDocument::fromJson(answer.text.toUtf8()).array())
            result.append(item.toObject().value(QStringLiteral("id")).toString());
        return result;
    }
};

TEST_F(ServerToolsTest, ListTasksAnswersOpenUntrashedTasksInSortOrderWithWaitingOn)
{
    // F has no sort index and comes first, then A with 2 and E with 3. Members appear in
    // alphabetical order because QJsonObject keeps its keys sorted. A task without a date answers
    // an empty text, while one without a follow-up answers null.
    EXPECT_EQ(call("list_tasks"),
        (ToolAnswer{QStringLiteral(
                        R"([{"completed":false,"id":"F","planned_at":"","title":"Unsorted errand","waiting_on":null},)"
                        R"({"completed":false,"id":"A","planned_at":"2026-09-23 09:00:00.000","title":"Write report",)"
                        R"("waiting_on":{"follow_up_on":"2026-09-30","id":"fu-1","person_name":"Mia"}},)"
                        R"({"completed":false,"id":"E","planned_at":"","title":"Call the plumber","waiting_on":null}])"),
            false}));
}

TEST_F(ServerToolsTest, ListTasksFilters)
{
    // For "all" the order is C and F, which have no sort index, then B with 1, A with 2 and E with
    // 3; D is trashed and stays out even there. An empty folder_id sets no condition. Folder and
    // project together must both match: A is in the folder and E in the project, so nothing is
    // left.
    const struct {
        const char* input;
        QStringList expected;
    } cases[] = {
        {R"({"status":"completed"})", {"C", "B"}},  // let-go tasks count as completed
        {R"({"status":"all"})", {"C", "F", "B", "A", "E"}},
        {R"({"status":"Active"})", {"C", "F", "B", "A", "E"}},  // not "active": no condition
        {R"({"status":7})", {"F", "A", "E"}},                  // not a string: "active"
        {R"({"folder_id":"0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9"})", {"A"}},
        {R"({"folder_id":"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9"})", {"A"}},
        {R"({"folder_id":""})", {"F", "A", "E"}},
        {R"({"project_id":"P1"})", {"E"}},
        {R"({"project_id":"p1"})", {}},  // not a UUID: bound unchanged
        {R"({"folder_id":"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9","project_id":"P1"})", {}},
        {R"({"folder_id":"x' OR 1=1 --"})", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids("list_tasks", c.input), c.expected) << c.input;

    // A project's UUID copied in upper case finds its tasks too.
    db->write([](Database& db) {
        // Inserted after the table of cases has run, because one more open task would change the
        // expected lists above.
        Records::insert(db, test::inProject(task("G", "Prune the roses", 4), QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7")));
    });
    for (const char* input :
        {R"({"project_id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7"})", R"({"project_id":"7c9e6679-7425-40de-944b-e07fc1f90ae7"})"})
        EXPECT_EQ(ids("list_tasks", input), QStringList{QStringLiteral("G")}) << input;
}

TEST_F(ServerToolsTest, ListTasksStopsAtFifty)
{
    // Sort indexes 10 to 69 put the fillers N0 to N59 behind A and E, so the place where the list
    // is cut can be worked out.
    db->write([](Database& db) {
        for (int i = 0; i < 60; ++i)
            Records::insert(db, task(qPrintable(QStringLiteral("N%1").arg(i)), "Filler", 10 + i));
    });
    const QStringList listed = ids("list_tasks", "{}");
    // Asserted rather than expected, because first() and last() must not be called on an empty
    // list.
    ASSERT_EQ(listed.size(), WendrilMCP::listTasksLimit);
    EXPECT_EQ(listed.first(), QStringLiteral("F"));
    // F, A and E take three of the 50 places, which leaves 47 for the fillers: N0 to N46.
    EXPECT_EQ(listed.last(), QStringLiteral("N46"));
}

// The finished tasks may be a handful in a long history: listing them reads
// about as much beside many open tasks as beside a few (counted in the
// database's own steps, not in time).
TEST_F(ServerToolsTest, ListTasksCompletedReadsNoMoreBesideManyOpenTasks)
{
    // Counts the work of one listing by letting SQLite call back as the statement runs. The ids
    // are checked as well, so a cheap but wrong answer doesn't pass.
    const auto stepsOfCompletedList = [this] {
        qint64 steps = 0;
        // Captures nothing, so it converts to the plain function pointer that SQLite takes; the
        // counter comes in through the void pointer. It has to return 0, as any other value
        // interrupts the running statement.
        const auto counter = [](void* count) {
            ++*static_cast<qint64*>(count);
            return 0;
        };
        // An interval of 1 asks for a callback about once per virtual machine instruction. The
        // handler stays on the connection after this read ends and so counts the listing that
        // follows.
        db->read([&](Database& db) { sqlite3_progress_handler(db.handle(), 1, counter, &steps); });
        EXPECT_EQ(ids("list_tasks", R"({"status":"completed"})"), (QStringList{"C", "B"}));
        // Has to be taken off before the lambda returns: the handler holds the address of the
        // local steps.
        db->read([](Database& db) { sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr); });
        return steps;
    };
    const qint64 besideFew = stepsOfCompletedList();
    // The added tasks are all open, so the expected answer stays C, B and any extra steps come
    // from rows that don't belong in it.
    db->write([](Database& db) {
        for (int i = 0; i < 2000; ++i)
            Records::insert(db, task(qPrintable(QStringLiteral("N%1").arg(i)), "Open filler", 10 + i));
    });
    // The margin of 500 steps for 2000 added tasks is a quarter of a step per task, so even a
    // single step for each of them would break it.
    const qint64 besideMany = stepsOfCompletedList();
    // A walk of every task's order would take several steps for each of them.
    EXPECT_LT(besideMany - besideFew, 500) << besideFew << " steps beside a few, " << besideMany << " beside many";
}

// Every task made by create_task has no sort index: those come first in a
// fixed order, whatever order the rows were written in.
TEST_F(ServerToolsTest, ListTasksOrdersTasksWithoutASortIndexByCreationThenId)
{
    // Written with the latest creation time first, so insertion order can't produce the expected
    // list by accident.
    db->write([](Database& db) {
        Records::insert(db, test::task(QStringLiteral("G"), QStringLiteral("Later"), utc(2026, 4, 1, 9, 0, 0)));
        Records::insert(db, test::task(QStringLiteral("K"), QStringLiteral("Same moment"), utc(2026, 3, 1, 9, 0, 0)));
        Records::insert(db, test::task(QStringLiteral("M"), QStringLiteral("Earlier"), utc(2026, 2, 1, 9, 0, 0)));
    });
    // M is from February, F and K follow in March and G in April. K comes after F by id, as the
    // two share their creation time. A and E have sort indexes and come last.
    EXPECT_EQ(ids("list_tasks", "{}"), (QStringList{"M", "F", "K", "G", "A", "E"}));
}

TEST_F(ServerToolsTest, GetTaskAnswersTheTaskOrTaskNotFound)
{
    // Carries two members more than an entry of list_tasks: description and due_at.
    EXPECT_EQ(call("get_task", R"({"task_id":"A"})"),
        (ToolAnswer{QStringLiteral(R"({"completed":false,"description":"Two pages","due_at":"2026-09-25 16:00:00.000",)"
                                   R"("id":"A","planned_at":"2026-09-23 09:00:00.000","title":"Write report",)"
                                   R"("waiting_on":{"follow_up_on":"2026-09-30","id":"fu-1","person_name":"Mia"}})"),
            false}));
    // A trashed task is still found; its empty texts stay empty texts.
    EXPECT_EQ(call("get_task", R"({"task_id":"D"})"),
        (ToolAnswer{QStringLiteral(R"({"completed":false,"description":"","due_at":"","id":"D","planned_at":"",)"
                                   R"("title":"Old report draft","waiting_on":null})"),
            false}));

    // A finished task says so.
    EXPECT_EQ(call("get_task", R"({"task_id":"B"})"),
        (ToolAnswer{QStringLiteral(R"({"completed":true,"description":"","due_at":"","id":"B","planned_at":"",)"
                                   R"("title":"Pay rent","waiting_on":null})"),
            false}));

    // One answer for an id that doesn't exist, an id that wasn't given and an id in the wrong
    // case. The last differs from folder_id in list_tasks, where a UUID is found in either case.
    const ToolAnswer notFound{QStringLiteral(R"({"error":"Task not found"})"), true};
    EXPECT_EQ(call("get_task", R"({"task_id":"nope"})"), notFound);
    EXPECT_EQ(call("get_task"), notFound);
    EXPECT_EQ(call("get_task", R"({"task_id":"a"})"), notFound);  // ids are looked up unchanged
}

TEST_F(ServerToolsTest, SearchTasksAnswersHitsWithWaitingOn)
{
    // D also has report in its title but is trashed, so A is the single hit.
    EXPECT_EQ(call("search_tasks", R"({"query":"report"})"),
        (ToolAnswer{QStringLiteral(R"([{"id":"A","title":"Write report",)"
                                   R"("waiting_on":{"follow_up_on":"2026-09-30","id":"fu-1","person_name":"Mia"}}])"),
            false}));
    // An empty or absent query finds nothing; it does not fall back to listing all tasks, and it
    // is not an error.
    EXPECT_EQ(call("search_tasks", R"({"query":""})"), (ToolAnswer{QStringLiteral("[]"), false}));
    EXPECT_EQ(call("search_tasks"), (ToolAnswer{QStringLiteral("[]"), false}));
}

TEST_F(ServerToolsTest, AnOverlongSearchQueryIsRefusedBeforeAnyRead)
{
    // No tables at all: a read would answer a database error instead.
    db = std::make_unique<DatabaseQueue>();
    // Exactly as long as the limit allows. The length comes from the dispatcher's table, but the
    // message below spells out 1000, so a new limit means changing that text too.
    const QString longest(LocalMCPTools::textMaximumLength(QStringLiteral("search_tasks"), QStringLiteral("query")), u'a');
    // Builds the arguments as an object directly, since call() takes its input as JSON text.
    const auto search = [&](const QString& query) {
        return WendrilMCP::executeTool(QStringLiteral("search_tasks"), QJsonObject{{QStringLiteral("query"), query}}, *db,
            clock, calendar, web);
    };
    // 1001 characters are one too many, and the refusal arrives before the lack of tables can be
    // noticed.
    EXPECT_EQ(search(longest + u'a'),
        (ToolAnswer{
            QStringLiteral(R"({"code":"validation","error":"query is too long: at most 1000 characters.","retryable":false})"),
            true}));
    // 1000 characters pass the check and reach the database, which shows both that the limit
    // itself is allowed and that this database would have failed a read.
    EXPECT_TRUE(search(longest).text.contains(QStringLiteral("no such table")));
}

TEST_F(ServerToolsTest, ListsFoldersProjectsAndGoals)
{
    // Rows are inserted out of their expected order, and the ones to be left out are mixed in. The
    // deleted folder f3 has sort index 0 and would lead the list if it weren't filtered.
    db->write([](Database& db) {
        Folder health = folder("f2", "Health", 40, 2);
        Folder work = folder("f1", "Work", std::nullopt, 1);
        Folder gone = folder("f3", "Health", 40, 0);
        gone.deletedAt = utc(2026, 2, 1, 0, 0, 0);
        // A share pulled from another device need not be whole.
        Folder rest = folder("f4", "Rest", 12.5, 3);
        for (const Folder& folder : {health, work, gone, rest})
            Records::insert(db, folder);

        // P2 with sort index 1 must come before P1 with 2. Archived, completed and deleted
        // projects are left out, one of each.
        Project open = test::project(QStringLiteral("P1"), std::nullopt);
        open.folderId = QStringLiteral("f1");
        open.sortIndex = 2;
        Project loose = test::project(QStringLiteral("P2"), std::nullopt);
        loose.sortIndex = 1;
        Project archived = test::project(QStringLiteral("P3"), std::nullopt);
        archived.archived = true;
        Project completed = test::project(QStringLiteral("P4"), std::nullopt);
        completed.completed = true;
        Project deleted = test::project(QStringLiteral("P5"), std::nullopt);
        deleted.deletedAt = utc(2026, 2, 1, 0, 0, 0);
        for (const Project& project : {open, loose, archived, completed, deleted})
            Records::insert(db, project);

        // The youngest goal, but the one with a sort index, and it is listed first. Goals without
        // an index follow it by creation time, g2 from January and then g3 from February. Tasks
        // are the other way round: those without an index come first.
        Goal ranked = goal("g1", "Ship the book", utc(2026, 3, 1, 0, 0, 0));
        ranked.folderId = QStringLiteral("f1");
        ranked.year = 2026;
        ranked.isFocus = true;
        ranked.sortIndex = 1;
        Goal older = goal("g2", "Run a marathon", utc(2026, 1, 1, 0, 0, 0));
        Goal newer = goal("g3", "Learn \"Go\"", utc(2026, 2, 1, 0, 0, 0));
        // Finished goals stay in the list with status done, unlike finished projects.
        newer.status = GoalStatus::Done;
        // A copy of g2 that differs just in id and deletion time, so the deletion alone explains
        // why it isn't answered.
        Goal deletedGoal = older;
        deletedGoal.id = QStringLiteral("g4");
        deletedGoal.deletedAt = utc(2026, 2, 1, 0, 0, 0);
        for (const Goal& goal : {newer, deletedGoal, ranked, older})
            Records::insert(db, goal);
    });

    // The folder without a percentage answers 0, not null. A whole share is written as 40 and a
    // broken one as 12.5, without rounding.
    EXPECT_EQ(call("list_folders"),
        (ToolAnswer{
            QStringLiteral(R"([{"id":"f1","name":"Work","percentage":0},{"id":"f2","name":"Health","percentage":40},)"
                           R"({"id":"f4","name":"Rest","percentage":12.5}])"),
            false}));
    // A project without a folder answers an empty text for folder_id, whereas a goal without a
    // year answers null.
    const ToolAnswer projects{
        QStringLiteral(R"([{"folder_id":"","id":"P2","name":"Project P2"},{"folder_id":"f1","id":"P1","name":"Project P1"}])"),
        false};
    EXPECT_EQ(call("list_projects"), projects);
    // The argument is accepted but filters nothing.
    EXPECT_EQ(call("list_projects", R"({"folder_id":"f9"})"), projects);
    EXPECT_EQ(call("list_goals"),
        (ToolAnswer{QStringLiteral(
                        R"([{"description":"Ship the book","id":"g1","is_focus":true,"status":"open","year":2026},)"
                        R"({"description":"Run a marathon","id":"g2","is_focus":false,"status":"open","year":null},)"
                        R"({"description":"Learn \"Go\"","id":"g3","is_focus":false,"status":"done","year":null}])"),
            false}));
}

TEST_F(ServerToolsTest, UnknownArgumentsAreRefusedBeforeTheDatabaseIsRead)
{
    // No tables at all: reading would answer a database error instead.
    db = std::make_unique<DatabaseQueue>();
    EXPECT_EQ(call("get_task", R"({"task_id":"A","folder_id":"f1"})"),
        (ToolAnswer{QStringLiteral(
                        R"({"code":"validation","error":"get_task does not accept the argument folder_id.","retryable":false})"),
            true}));
    // Two unknown names switch the message to the plural and are listed alphabetically, whatever
    // order they were sent in.
    EXPECT_EQ(call("list_folders", R"({"b":1,"a":2})"),
        (ToolAnswer{QStringLiteral(
                        R"({"code":"validation","error":"list_folders does not accept the arguments a, b.","retryable":false})"),
            true}));
    // The refusal also holds for a tool that doesn't use the database: the recorded queries stay
    // empty, so the search wasn't asked.
    EXPECT_EQ(call("web_search", R"({"query":"x","lang":"en"})").isError, true);
    EXPECT_TRUE(web.queries.isEmpty());
}

TEST_F(ServerToolsTest, ADatabaseFailureIsAnErrorObject)
{
    // A new queue has no tables, so any read fails. get_task is called without a task_id here and
    // still has to report the database error rather than "Task not found".
    db = std::make_unique<DatabaseQueue>();
    for (const char* tool : {"list_tasks", "get_task", "list_folders", "list_projects", "list_goals"}) {
        const ToolAnswer answer = call(tool);
        EXPECT_TRUE(answer.isError) << tool;
        const QJsonObject error = QJsonDocument::fromJson(answer.text.toUtf8()).object();
        // A failed read answers an object with error as its sole member. Validation failures and
        // failed writes carry code and retryable as well.
        EXPECT_EQ(error.keys(), QStringList{QStringLiteral("error")}) << tool;
        EXPECT_TRUE(error.value(QStringLiteral("error")).toString().contains(QStringLiteral("no such table")))
            << answer.text.toStdString();
    }
}

TEST_F(ServerToolsTest, WithoutAFollowUpTableNothingIsWaiting)
{
    // Removes the table and A's follow-up with it, while the tasks stay. Reads have to treat the
    // absent table as no follow-ups instead of answering an error.
    db->write([](Database& db) { db.execute(QStringLiteral("DROP TABLE follow_up")); });
    const ToolAnswer answer = call("get_task", R"({"task_id":"A"})");
    EXPECT_FALSE(answer.isError);
    EXPECT_EQ(QJsonDocument::fromJson(answer.text.toUtf8()).object().value(QStringLiteral("waiting_on")),
        QJsonValue(QJsonValue::Null));
    // Index 1 is task A, which comes after F in the list and had the follow-up before the table
    // was dropped.
    EXPECT_EQ(QJsonDocument::fromJson(call("list_tasks").text.toUtf8()).array().at(1).toObject().value(
                  QStringLiteral("waiting_on")),
        QJsonValue(QJsonValue::Null));
}

// A file the server opened without migrating it, from the build before
// follow-ups: writes work and keep no follow-up in step.
TEST_F(ServerToolsTest, WritesOnADatabaseWithoutFollowUpsRunNoFollowUpHook)
{
    // Replaces the fixture's database, so the tasks from SetUp() are gone and the test has to
    // create its own.
    db = test::memoryDatabaseMigratedUpTo(QStringLiteral("v22_folder_sort_dirty"));
    const ToolAnswer created = call("create_task", R"({"title":"Contract #waiting @Mia"})");
    ASSERT_FALSE(created.isError) << created.text.toStdString();
    // The id is made by create_task and known just from its answer, nested under task. The calls
    // below are built from it, so the test stops if it is empty.
    const QString id = QJsonDocument::fromJson(created.text.toUtf8())[QStringLiteral("task")][QStringLiteral("id")].toString();
    ASSERT_FALSE(id.isEmpty()) << created.text.toStdString();
    const QByteArray taskId = id.toUtf8();

    // The joined text is a temporary that lives until the end of the full expression, so the
    // pointer from constData() stays valid during the call.
    const ToolAnswer renamed =
        call("update_title", ("{\"task_id\":\"" + taskId + "\",\"title\":\"Contract #waiting @Noah\"}").constData());
    EXPECT_FALSE(renamed.isError) << renamed.text.toStdString();
    const ToolAnswer completed = call("complete_task", ("{\"task_id\":\"" + taskId + "\"}").constData());
    EXPECT_FALSE(completed.isError) << completed.text.toStdString();

    // Looks at the stored row rather than the answers: the title is kept as written, with its
    // marker, and the completion has been saved.
    const WendrilTask stored = db->read([&](Database& db) { return test::stored(db, id); });
    EXPECT_EQ(stored.title, QStringLiteral("Contract #waiting @Noah"));
    EXPECT_TRUE(stored.completed);
}

// A file that takes no writes says so, and trying again cannot help; reads
// still answer.
TEST_F(ServerToolsTest, WritesToAReadOnlyDatabaseSaySo)
{
    // Makes SQLite refuse changes on this connection while reads go on working. The fixture's
    // tables and rows remain, which list_tasks needs at the end.
    db->write([](Database& db) { db.executeScript(QStringLiteral("PRAGMA query_only = ON")); });
    // One text for all write tools: retryable is false, and the code is database rather than
    // validation.
    const QString readOnly = QStringLiteral(
        R"({"code":"database","error":"Couldn't save the change: the database file is read-only.","retryable":false})");
    // The inputs have to be valid and name the existing task F, so that the refusal comes from the
    // database and not from an earlier check of the arguments.
    const struct {
        const char* tool;
        const char* input;
    } writes[] = {
        {"create_task", R"({"title":"New"})"},
        {"update_title", R"({"task_id":"F","title":"Renamed"})"},
        {"pin_task", R"({"task_id":"F","section":"big3"})"},
        {"set_waiting_on", R"({"task_id":"F","person_name":"Mia","follow_up_on":"2026-10-01"})"},
        {"create_goal", R"({"description":"Run"})"},
        {"create_folder", R"({"name":"Home"})"},
    };
    for (const auto& write : writes)
        EXPECT_EQ(call(write.tool, write.input), (ToolAnswer{readOnly, true})) << write.tool;
    EXPECT_FALSE(call("list_tasks").isError);
}

TEST_F(ServerToolsTest, WriteToolsGoToTheDispatcherUnchanged)
{
    const ToolAnswer done = call("complete_task", R"({"task_id":"F"})");
    EXPECT_FALSE(done.isError) << done.text.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(done.text.toUtf8()).object().value(QStringLiteral("success")), QJsonValue(true));
    // Reads the row back, so a success that was answered but not saved would fail.
    EXPECT_TRUE(db->read([](Database& db) { return test::stored(db, QStringLiteral("F")); }).completed);

    // A failure is the dispatcher's own text, flagged.
    const ToolContext context{*db, clock, utc(2026, 9, 22, 22, 0, 0), std::nullopt, calendar.timeZone()};
    // The expected text is taken from the dispatcher itself, so its wording isn't fixed here. The
    // context repeats by hand what the fixture stands for: 22:00 UTC on the 22nd is midnight in
    // Berlin at the start of the 23rd.
    const QString expected = *LocalMCPTools::run(QStringLiteral("complete_task"), object(R"({"task_id":"gone"})"), context);
    EXPECT_EQ(call("complete_task", R"({"task_id":"gone"})"), (ToolAnswer{expected, true}));
    EXPECT_EQ(call("update_title", R"({"task_id":"F","title":"x","foo":1})").isError, true);
}

TEST_F(ServerToolsTest, WritesRunOnTheActiveDayOfTheCallersClockAndZone)
{
    // 03:00 in Berlin on the 24th: before the day flips, so still the 23rd.
    clock.set(utc(2026, 9, 24, 1, 0, 0));
    // At this moment the date is already the 24th both in UTC and in Berlin, so neither plain date
    // would give the expected day.
    const ToolAnswer pinned = call("pin_task", R"({"task_id":"F","section":"big3"})");
    ASSERT_FALSE(pinned.isError) << pinned.text.toStdString();
    const WendrilTask stored = db->read([](Database& db) { return test::stored(db, QStringLiteral("F")); });
    // Stops the test before the optional is dereferenced on the next line.
    ASSERT_TRUE(stored.plannedAt.has_value());
    EXPECT_EQ(calendar.day(*stored.plannedAt), QDate(2026, 9, 23));
}

TEST_F(ServerToolsTest, UnknownToolNamesAnswerAWellFormedError)
{
    // Names are matched with their case, and the answer repeats the name as it was sent.
    EXPECT_EQ(call("List_Tasks"), (ToolAnswer{QStringLiteral(R"({"error":"Unknown tool: List_Tasks"})"), true}));
    // The quotes and the line break must be escaped in the answer. Parsing it and getting the same
    // name back proves that, without fixing how they are escaped.
    const ToolAnswer quoted = call("say \"hi\"\n");
    EXPECT_TRUE(quoted.isError);
    EXPECT_EQ(QJsonDocument::fromJson(quoted.text.toUtf8()).object().value(QStringLiteral("error")).toString(),
        QStringLiteral("Unknown tool: say \"hi\"\n"));
}

TEST_F(ServerToolsTest, WebSearchAnswersTheAbstractNoResultsOrTheFailure)
{
    // An abstract is passed on as plain text, not wrapped in JSON; just a failure becomes an error
    // object.
    web.answer = {QStringLiteral("Oboes are double-reed instruments."), std::nullopt};
    EXPECT_EQ(call("web_search", R"({"query":"oboe"})"),
        (ToolAnswer{QStringLiteral("Oboes are double-reed instruments."), false}));

    // Neither abstract nor failure counts as a normal answer without the error flag. The query is
    // repeated as it was typed, not in its encoded form.
    web.answer = {std::nullopt, std::nullopt};
    EXPECT_EQ(call("web_search", R"({"query":"a&b=c"})"), (ToolAnswer{QStringLiteral("No results found for: a&b=c"), false}));
    // An abstract that is present but empty is treated like none. The call has no query either, so
    // the message ends right after the colon and space.
    web.answer = {QString(), std::nullopt};
    EXPECT_EQ(call("web_search"), (ToolAnswer{QStringLiteral("No results found for: "), false}));

    // The quotes inside the failure text have to come out escaped, or the answer would not be
    // valid JSON.
    web.answer = {std::nullopt, QStringLiteral("The \"network\" is down")};
    EXPECT_EQ(call("web_search", R"({"query":"oboe"})"),
        (ToolAnswer{QStringLiteral(R"({"error":"The \"network\" is down"})"), true}));

    // Four calls, four searches, in order and unencoded. The third entry shows that a call without
    // a query still asks the search, with an empty text.
    EXPECT_EQ(web.queries, (QStringList{"oboe", "a&b=c", "", "oboe"}));
}

TEST(WebSearchRequestTest, TheWholeQueryIsOneEncodedValue)
{
    // Characters with a meaning in an address are escaped, so & becomes %26 and + becomes %2B;
    // otherwise the query would end at the & and the plus could be read as a space. The é turns
    // into its two UTF-8 bytes, %C3%A9, while ~ _ . and - stay as they are.
    EXPECT_EQ(WebSearchRequest::url(QStringLiteral("https://search.example"), QStringLiteral("a&b=c+d #e/é~_.-")),
        QStringLiteral("https://search.example/?q=a%26b%3Dc%2Bd%20%23e%2F%C3%A9~_.-&format=json&no_html=1"));
    // An empty query keeps its q= parameter, and the other two follow unchanged.
    EXPECT_EQ(WebSearchRequest::url(QStringLiteral("https://search.example"), QString()),
        QStringLiteral("https://search.example/?q=&format=json&no_html=1"));
}

TEST(WebSearchRequestTest, OnlyANonEmptyAbstractTextStringIsAnAbstract)
{
    EXPECT_EQ(WebSearchRequest::abstract(R"({"AbstractText":"Found","Heading":"x"})"), QStringLiteral("Found"));
    // In turn: an empty text, a number, no such member, an array at the top, text that isn't JSON
    // and an empty body. All give nullopt, so a malformed reply reads as no abstract and not as a
    // failure.
    for (const char* body : {R"({"AbstractText":""})", R"({"AbstractText":3})", R"({"Heading":"x"})",
             R"(["AbstractText"])", "not json", ""})
        EXPECT_EQ(WebSearchRequest::abstract(body), std::nullopt) << body;
}

}  // namespace
}  // namespace wendril
