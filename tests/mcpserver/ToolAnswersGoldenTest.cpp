/*
 * Runs a fixed list of tool calls, one after another, on a single seeded in-memory database and
 * compares each answer's text and failure flag with a recorded golden file. The fixture supplies
 * the rows the calls name, together with a settable clock, a Berlin calendar and a scripted web
 * search, so that answers do not depend on the day or the network. Each answer passes through a
 * mask that replaces random ids and is written as one JSON line. Because calls share the database,
 * the clock and the mask, inserting, removing or moving a call can change the recorded lines after
 * it. With an environment variable set, the same run rewrites the golden file instead of
 * comparing.
 */
#include "coding/Records.h"
#include "mcpserver/ServerTools.h"
#include "models/FollowUp.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>

namespace wendril {
namespace {

using test::object;
using test::utc;

// Id of the seeded "Work" pillar. It has the shape of the random ids, so IdMask has to exempt it
// by name. Keep it in lower case: the mask lowers each id it finds before comparing it with this
// one.
const char* const work = "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9";

// The web search answers by query: "found", "down" (the request fails) or
// anything else (nothing found).
class ScriptedWebSearch final : public WebSearch {
public:
    Result search(const QString& query) override
    {
        // The match is exact and case-sensitive, so "Found" would count as a query with no result.
        if (query == QLatin1String("found"))
            return {QStringLiteral("An abstract."), std::nullopt};
        if (query == QLatin1String("down"))
            return {std::nullopt, QStringLiteral("The search service is unreachable.")};
        return {};
    }
};

// One call of the script: a tool and its arguments as JSON text.
struct Call {
    // Read as Latin-1 when called and when recorded. It may be empty or name no tool, which is how
    // the last two calls reach the unknown-name answers.
    const char* tool;
    // Parsed twice, once to run the call and once to record it. The golden line therefore holds
    // the parsed arguments, and spacing or key order in this text has no effect on it.
    const char* input;
};

// Every tool the server serves, through each way its answer is made: the
// successes, the unchanged writes, the skipped day-plan writes, refusals,
// missing rows, bad arguments, unknown names. The calls run in order on one
// database, so later calls see what earlier ones wrote.
const Call script[] = {
    // create_task
    {"create_task", "{}"},
    {"create_task", R"({"title":"  "})"},
    {"create_task", R"({"title":" Buy milk "})"},
    {"create_task", R"({"title":"Plan the trip","folder_id":"0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9",)"
                    R"("planned_at":"2026-09-24","description":"Trains first"})"},
    {"create_task", R"({"title":"Quote \"this\"\n\u00e9\ud83d\ude00","project_id":"P1","notes":"n"})"},
    {"create_task", R"({"title":"Someday soon","planned_at":"soon"})"},
    {"create_task", R"({"title":"Nowhere","folder_id":"no-such-pillar"})"},
    {"create_task", R"({"title":"Extra","colour":"red"})"},
    // complete_task
    {"complete_task", R"({"task_id":"A"})"},
    {"complete_task", R"({"task_id":"A"})"},
    {"complete_task", R"({"task_id":"N"})"},
    {"complete_task", R"({"task_id":"gone"})"},
    // move_task
    {"move_task", R"({"task_id":"A"})"},
    {"move_task", R"({"task_id":"A","project_id":"P1"})"},
    {"move_task", R"({"task_id":"A","project_id":"P1"})"},
    {"move_task", R"({"task_id":"gone","folder_id":"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9"})"},
    // pin_task
    {"pin_task", R"({"task_id":"A","section":"big3"})"},
    {"pin_task", R"({"task_id":"A","section":"big3"})"},
    {"pin_task", R"({"task_id":"F","section":"evening","date":"2026-09-26"})"},
    {"pin_task", R"({"task_id":"A","date":"someday"})"},
    {"pin_task", R"({"task_id":"B","section":"other"})"},
    {"pin_task", R"({"task_id":"N"})"},
    {"pin_task", R"({"task_id":"gone"})"},
    // unpin_task
    {"unpin_task", R"({"task_id":"A"})"},
    {"unpin_task", R"({"task_id":"A"})"},
    {"unpin_task", R"({"task_id":"gone"})"},
    // schedule_task
    {"schedule_task", R"({"task_id":"F","planned_at":"2026-09-25"})"},
    {"schedule_task", R"({"task_id":"F","planned_at":null})"},
    {"schedule_task", R"({"task_id":"F","planned_at":"next week"})"},
    {"schedule_task", R"({"task_id":"N","planned_at":"2026-09-25"})"},
    {"schedule_task", R"({"task_id":"gone","planned_at":"2026-09-25"})"},
    // update_title, update_description, set_deadline
    {"update_title", R"({"task_id":"A","title":""})"},
    {"update_title", R"({"task_id":"A","title":"Write the report"})"},
    {"update_title", R"({"task_id":"A","title":"Write the report"})"},
    {"update_title", R"({"task_id":"gone","title":"x"})"},
    {"update_description", R"({"task_id":"A","description":"Three pages"})"},
    {"update_description", R"({"task_id":"gone","description":"x"})"},
    {"set_deadline", R"({"task_id":"A","due_at":"2026-10-01"})"},
    {"set_deadline", R"({"task_id":"A","due_at":null})"},
    {"set_deadline", R"({"task_id":"A","due_at":"Friday"})"},
    {"set_deadline", R"({"task_id":"gone"})"},
    // convert_type, move_to_someday, cancel_task, delete_task
    {"convert_type", R"({"task_id":"E"})"},
    {"convert_type", R"({"task_id":"E"})"},
    {"convert_type", R"({"task_id":"gone"})"},
    {"move_to_someday", R"({"task_id":"F"})"},
    {"move_to_someday", R"({"task_id":"F"})"},
    {"move_to_someday", R"({"task_id":"gone"})"},
    {"cancel_task", R"({"task_id":"F"})"},
    {"cancel_task", R"({"task_id":"N"})"},
    {"cancel_task", R"({"task_id":"gone"})"},
    {"delete_task", R"({"task_id":"E"})"},
    {"delete_task", R"({"task_id":"gone"})"},
    {"delete_task", R"({"task_id":"E","force":true})"},
    // set_waiting_on, clear_waiting_on
    {"set_waiting_on", "{}"},
    {"set_waiting_on", R"({"task_id":"A"})"},
    {"set_waiting_on", R"({"task_id":"A","person_name":"   ","follow_up_on":"2026-10-02"})"},
    {"set_waiting_on", R"({"task_id":"A","person_name":"Sam","follow_up_on":" 2026-10-02"})"},
    {"set_waiting_on", R"({"task_id":"A","person_name":"Sam"})"},
    {"set_waiting_on", R"({"task_id":"A","person_name":"Sam","follow_up_on":"2026-10-02"})"},
    {"set_waiting_on", R"({"task_id":"A","person_name":"Sam","follow_up_on":"2026-10-02"})"},
    {"set_waiting_on", R"({"task_id":"gone","person_name":"Sam","follow_up_on":"2026-10-02"})"},
    {"clear_waiting_on", "{}"},
    {"clear_waiting_on", R"({"task_id":"A"})"},
    {"clear_waiting_on", R"({"task_id":"A"})"},
    {"clear_waiting_on", R"({"task_id":"gone"})"},
    // pillars
    {"create_folder", R"({"name":"Health","percentage":20.5})"},
    {"create_folder", R"({"name":"Huge","percentage":1e300})"},
    {"create_folder", R"({"name":" iNBOX "})"},
    {"update_folder", "{}"},
    {"update_folder", R"({"folder_id":"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9"})"},
    {"update_folder", R"({"folder_id":"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9","name":"Job","percentage":40})"},
    {"update_folder", R"({"folder_id":"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9","name":"Job","percentage":40})"},
    {"update_folder", R"({"folder_id":"inbox","name":"Home"})"},
    {"update_folder", R"({"folder_id":"gone","name":"x"})"},
    {"delete_folder", "{}"},
    {"delete_folder", R"({"folder_id":"inbox"})"},
    {"delete_folder", R"({"folder_id":"old"})"},
    {"delete_folder", R"({"folder_id":"gone"})"},
    // projects
    {"create_project", R"({"name":"Garden","folder_id":"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9"})"},
    {"create_project", R"({"name":"Loose"})"},
    {"create_project", R"({"name":"Lost","folder_id":"gone"})"},
    {"update_project", "{}"},
    {"update_project", R"({"project_id":"P1"})"},
    {"update_project", R"({"project_id":"P1","name":"Plumbing"})"},
    {"update_project", R"({"project_id":"P1","name":"Plumbing","folder_id":null})"},
    {"update_project", R"({"project_id":"gone","name":"x"})"},
    {"delete_project", "{}"},
    {"delete_project", R"({"project_id":"P2"})"},
    {"delete_project", R"({"project_id":"gone"})"},
    // goals
    {"create_goal", R"({"description":"Run a marathon","year":2026,"is_focus":true})"},
    {"create_goal", R"({"description":"Bad year","year":"soon"})"},
    {"update_goal", "{}"},
    {"update_goal", R"({"goal_id":"G1"})"},
    {"update_goal", R"({"goal_id":"G1","status":"done"})"},
    {"update_goal", R"({"goal_id":"G1","status":"done"})"},
    {"update_goal", R"({"goal_id":"G1","status":"finished"})"},
    {"update_goal", R"({"goal_id":"gone","status":"done"})"},
    {"delete_goal", "{}"},
    {"delete_goal", R"({"goal_id":"G1"})"},
    {"delete_goal", R"({"goal_id":"G1"})"},
    // the server's read tools, and names no tool has
    {"list_tasks", "{}"},
    {"list_tasks", R"({"status":"all"})"},
    {"list_tasks", R"({"project_id":"P1","status":"completed"})"},
    {"list_tasks", R"({"limit":5})"},
    {"search_tasks", R"({"query":"report"})"},
    {"search_tasks", R"({"query":"nothing like it"})"},
    {"get_task", R"({"task_id":"A"})"},
    {"get_task", R"({"task_id":"gone"})"},
    {"list_folders", "{}"},
    {"list_projects", "{}"},
    {"list_goals", "{}"},
    {"web_search", R"({"query":"found"})"},
    {"web_search", R"({"query":"down"})"},
    {"web_search", R"({"query":"quiet"})"},
    {"no_such_tool", "{}"},
    {"", "{}"},
};

// Seeds the rows that the script refers to by id. The short ids such as "A", "P1" or "fu-1" do not
// look like random ids, so they stay readable in the golden file if an answer mentions them.
class ToolAnswersGolden : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each test starts from its own
    // database with nothing left over from another.
    std::unique_ptr<DatabaseQueue> db = test::migratedMemoryDatabase();
    // 10:00 UTC is 12:00 in Berlin on this date. The script adds one second per call, about two
    // minutes in all, so the run stays within the same day in both zones.
    FixedClock clock{utc(2026, 9, 23, 10, 0, 0)};
    Calendar calendar{QTimeZone("Europe/Berlin")};
    ScriptedWebSearch web;

    void SetUp() override
    {
        // The golden answers depend on these rows. Changing a title, date or sort index here can
        // change recorded lines even though the script stays the same.
        db->write([](Database& db) {
            Records::insert(db, test::pillar(QStringLiteral("inbox"), QStringLiteral("Inbox"), 0));
            Records::insert(db, test::pillar(QString::fromLatin1(work), QStringLiteral("Work"), 1));
            // No seeded project or task is placed in this pillar. The script uses it for the
            // delete_folder call that names an existing pillar other than the inbox.
            Records::insert(db, test::pillar(QStringLiteral("old"), QStringLiteral("Old"), 2));
            // P1 starts inside the Work pillar, so the later update_project call with a null
            // folder_id has a value to clear. Task E is in this project, and the script moves A
            // there too.
            Project plumbing = test::project(QStringLiteral("P1"), std::nullopt);
            plumbing.folderId = QString::fromLatin1(work);
            Records::insert(db, plumbing);
            Records::insert(db, test::project(QStringLiteral("P2"), std::nullopt));
            Records::insert(db, test::goal(QStringLiteral("G1")));

            // The script's main subject: it is completed, moved, pinned, retitled, given a
            // deadline and made to wait on someone, each step building on the last.
            WendrilTask report = test::task(QStringLiteral("A"), QStringLiteral("Write report"));
            // 11:00 in Berlin on the clock's own day, one hour before the run starts.
            report.plannedAt = utc(2026, 9, 23, 9, 0, 0);
            report.dueAt = utc(2026, 9, 25, 16, 0, 0);
            report.description = QStringLiteral("Two pages");
            // Type and id name the parent together, so they have to be set as a pair.
            report.parentableType = QStringLiteral("Folder");
            report.parentableId = QString::fromLatin1(work);
            report.sortIndex = 2;
            Records::insert(db, report);
            // Completed three weeks before the clock's day. Its sort index of 1 differs from the
            // report's 2, which is inserted first, so insertion order and sort order disagree.
            WendrilTask rent = test::completed(
                test::task(QStringLiteral("B"), QStringLiteral("Pay rent")), utc(2026, 9, 1, 8, 0, 0));
            rent.sortIndex = 1;
            Records::insert(db, rent);
            Records::insert(db, test::inProject(test::task(QStringLiteral("E"), QStringLiteral("Call the plumber")),
                QStringLiteral("P1")));
            // Unlike the report, it gets no planned time, deadline or parent here. The script
            // pins, schedules, defers and cancels it.
            Records::insert(db, test::task(QStringLiteral("F"), QStringLiteral("Unsorted errand")));
            WendrilTask note = test::task(QStringLiteral("N"), QStringLiteral("Door code 1234"));
            // This is the one seeded row whose taskType is set by hand. The script tries to
            // complete, pin, schedule and cancel it to record how those tools answer for such a
            // row.
            note.taskType = 0;
            Records::insert(db, note);

            // Attached to E, so the calls that convert and delete E meet a task that already has
            // someone to wait for.
            FollowUp waiting;
            waiting.id = QStringLiteral("fu-1");
            waiting.taskId = QStringLiteral("E");
            waiting.personName = QStringLiteral("Mia");
            waiting.followUpOn = QStringLiteral("2026-09-30");
            waiting.createdAt = utc(2026, 9, 20, 8, 0, 0);
            Records::insert(db, waiting);
        });
    }
};

// Ids made during the run (new tasks, pillars, projects, goals, follow-ups)
// are random: each becomes "<id N>", numbered by first appearance.
class IdMask {
public:
    // Copies the text, swapping each id for its label. The labels live in the object, so an id
    // created by one call gets the same label when a later answer repeats it. With two new ids X
    // and Y, "X, Y, X" becomes "<id 1>, <id 2>, <id 1>".
    QString operator()(const QString& text)
    {
        static const QRegularExpression uuid(
            QStringLiteral("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}"));
        QString out;
        qsizetype from = 0;
        for (QRegularExpressionMatchIterator it = uuid.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // Copies the stretch between the previous match and this one. Matches come in
            // ascending order without overlap, so the length is never negative.
            out += QStringView(text).sliced(from, match.capturedStart() - from);
            // Upper and lower case spellings of one id have to share a label, so the lookup uses
            // lower case.
            const QString key = match.captured().toLower();
            if (key == QLatin1String(work)) {
                // Keeps the spelling found in the answer, not the constant's, so the golden file
                // also pins down the letter case a tool gives back.
                out += match.captured();
            } else {
                // The size is read before the insertion, so the first id gets 1 and the numbers
                // have no gaps.
                if (!names_.contains(key))
                    names_.insert(key, QStringLiteral("<id %1>").arg(names_.size() + 1));
                out += names_.value(key);
            }
            from = match.capturedEnd();
        }
        // Adds what follows the last match. With no match at all, from is still 0 and the whole
        // text is copied.
        out += QStringView(text).sliced(from);
        return out;
    }

private:
    QHash<QString, QString> names_;
};

QString goldenPath()
{
    // The directory macro has to expand to a string literal, because it is joined to the file name
    // at compile time.
    return QStringLiteral(WENDRIL_MCPSERVER_GOLDEN_DIR "/tool-answers.jsonl");
}

// One line per call: the tool, its arguments, the failure flag and the exact
// answer text.
QByteArray line(const Call& call, const WendrilMCP::ToolAnswer& answer, IdMask& mask)
{
    // Only the answer is masked; the arguments are recorded as given. QJsonObject keeps its keys
    // sorted, so each line runs input, isError, text, tool, whatever the order here.
    const QJsonObject entry{{QStringLiteral("tool"), QString::fromLatin1(call.tool)},
        {QStringLiteral("input"), object(call.input)}, {QStringLiteral("isError"), answer.isError},
        {QStringLiteral("text"), mask(answer.text)}};
    // Compact output has no line breaks of its own, and those inside strings are escaped. One
    // entry thus stays on one line, which the later split on newlines relies on.
    return QJsonDocument(entry).toJson(QJsonDocument::Compact);
}

// Every answer of the script, text and flag, exactly as recorded.
TEST_F(ToolAnswersGolden, EveryAnswerMatchesTheRecordedOne)
{
    // One mask for the whole run; a new one per call would restart the numbering and hide whether
    // two answers mean the same row.
    IdMask mask;
    QByteArrayList lines;
    for (const Call& call : script) {
        lines.append(line(call,
            WendrilMCP::executeTool(QString::fromLatin1(call.tool), object(call.input), *db, clock, calendar, web),
            mask));
        // New rows of one kind are listed by creation time: a second apart,
        // their order never depends on their random ids.
        clock.advance(1);
    }

    QFile file(goldenPath());
    // The variable only has to be set; its value is not looked at.
    if (qEnvironmentVariableIsSet("WENDRIL_UPDATE_GOLDEN")) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join('\n') + '\n');
        // Leaves the test here, so a recording run is reported as skipped and not as a passed
        // comparison.
        GTEST_SKIP() << "golden file written";
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "run with WENDRIL_UPDATE_GOLDEN=1 to create it";
    // Trimming removes the final newline, which would otherwise produce an extra empty entry.
    const QByteArrayList recorded = file.readAll().trimmed().split('\n');
    // Stops the test on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(recorded.size(), lines.size());
    // Differences do not stop the loop, so one run shows each changed answer. The printed call
    // number starts at 1 and equals the line number in the golden file.
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].toStdString(), recorded[i].toStdString()) << "call " << i + 1;
}

}  // namespace
}  // namespace wendril
