/*
 * Sends tool calls with JSON arguments to the assistant's executor and compares the answers,
 * mostly as exact text, with the rows and history they leave behind. A call passes the name lookup
 * and, for changes such as deleting or completing, a confirmation gate before its arguments are
 * judged. That gate keeps its state per session, so the session id given to call() and the moment
 * of userSentMessage() decide whether a change goes through. Exact strings are compared because
 * the member order and the escaping are part of what is tested.
 */
#include "app/pemmo/ExecutorFixture.h"

#include "assistant/ToolSchemas.h"
#include "services/ExportJSON.h"

namespace wendril {
namespace {

using test::ExecutorFixture;

class AIToolExecutorTest : public ExecutorFixture {};

TEST_F(AIToolExecutorTest, EveryOfferedToolNameIsRoutedAndNoOtherName)
{
    // Pinned on purpose: adding or removing a tool fails here until the number is changed with it.
    EXPECT_EQ(PemmoToolSchemas::names().size(), 47);
    for (const QString& name : PemmoToolSchemas::names())
        EXPECT_TRUE(AIToolExecutor::isBuiltIn(name)) << name.toStdString();
    // Near misses: matching neither folds case nor trims, so a capital or a trailing space makes a
    // name unknown.
    for (const char* name : {"List_Tasks", "list_tasks ", "read_graph", ""})
        EXPECT_FALSE(AIToolExecutor::isBuiltIn(QString::fromUtf8(name))) << name;
    // No routed tool answers as unknown.
    for (const QString& name : PemmoToolSchemas::names())
        EXPECT_FALSE(call(name, R"({"confirmation_received": true})").contains("Unknown tool")) << name.toStdString();
}

TEST_F(AIToolExecutorTest, AnUnknownNameIsAValidationFailureWithTheNameAsSent)
{
    EXPECT_EQ(call("List_Tasks"), R"({"error": "Unknown tool: List_Tasks", "code": "validation", "retryable": false})");
    EXPECT_EQ(call("read_graph"), R"({"error": "Unknown tool: read_graph", "code": "validation", "retryable": false})");
}

TEST_F(AIToolExecutorTest, AGatedCallWithoutTheUsersAnswerIsHeldBeforeItsArgumentsAreRead)
{
    insert(test::task("a"));
    // The first arguments lack a task_id and still get the confirmation answer, which shows that
    // the gate comes first. A claim of true is held as well, because no user message has followed
    // the ask yet.
    for (const char* arguments : {R"({})", R"({"task_id": "a"})", R"({"task_id": "a", "confirmation_received": "true"})",
             R"({"task_id": "a", "confirmation_received": true})"})
        EXPECT_EQ(call("delete_task", arguments, QStringLiteral("s1")), test::confirmationFailure) << arguments;
    EXPECT_FALSE(stored("a").trashedAt);

    // The user's next message answers the ask; the model's claim then counts.
    executor.userSentMessage(QStringLiteral("s1"));
    EXPECT_TRUE(json(call("delete_task", R"({"task_id": "a", "confirmation_received": true})", QStringLiteral("s1")))
                    .value("success")
                    .toBool());
    EXPECT_TRUE(stored("a").trashedAt);
}

TEST_F(AIToolExecutorTest, TheRunningRitualsOwnSessionChangesWithoutAsking)
{
    insert(test::task("a"));
    // The executor asks this for the running ritual and compares session ids. The two
    // complete_task calls below send the same arguments without a confirmation, so the session
    // alone makes the difference.
    executor.activeRitualProvider = [] {
        ActiveRitual ritual;
        ritual.sessionId = QStringLiteral("ritual");
        return std::optional(ritual);
    };
    EXPECT_EQ(call("complete_task", R"({"task_id": "a"})", QStringLiteral("chat")), test::confirmationFailure);
    EXPECT_FALSE(stored("a").completed);
    EXPECT_TRUE(json(call("complete_task", R"({"task_id": "a"})", QStringLiteral("ritual"))).value("success").toBool());
    EXPECT_TRUE(stored("a").completed);
    // Deleting always waits, ritual or not.
    EXPECT_EQ(call("delete_task", R"({"task_id": "a"})", QStringLiteral("ritual")), test::confirmationFailure);
}

TEST_F(AIToolExecutorTest, FailureTextsEscapeEveryControlCharacterAndKeepTheirMemberOrder)
{
    // The g ends the \x01 escape because it is no hex digit; a letter from a to f would be read as
    // part of the number.
    const QString message = QStringLiteral("a\"b\\c\nd\re\tf\x01g/\u00e9");
    const QString text = AIToolExecutor::toolError(message, QStringLiteral("co\"de"), true);
    // Compared as text, since a parsed QJsonObject no longer shows the order in which the members
    // were written. The slash and the accented letter stay as they are.
    EXPECT_EQ(text, QStringLiteral("{\"error\": \"a\\\"b\\\\c\\nd\\re\\tf\\u0001g/\u00e9\", \"code\": \"co\\\"de\", "
                                   "\"retryable\": true}"));
    const QJsonObject parsed = json(text);
    EXPECT_EQ(parsed.value("error").toString(), message);
    EXPECT_EQ(parsed.value("code").toString(), "co\"de");
    // One escaping for the executor and the export writer.
    QByteArray exported;
    ExportJSON::string(message).write(exported);
    EXPECT_EQ(QString::fromUtf8(exported), QLatin1Char('"') + AIToolExecutor::escapeJSON(message) + QLatin1Char('"'));
}

TEST_F(AIToolExecutorTest, ATitleWithAControlCharacterGivesAnswersThatParse)
{
    WendrilTask task = test::task("a", QStringLiteral("Call \x01 back\t\"now\""));
    insert(task);
    for (const char* tool : {"get_task", "list_tasks", "search_tasks"}) {
        // One set of arguments serves all three tools. The lower-case query also has to find the
        // title that starts with "Call".
        const QString answer = call(tool, R"({"task_id": "a", "query": "call"})");
        EXPECT_FALSE(json(answer).isEmpty()) << tool;
        EXPECT_TRUE(answer.contains(QStringLiteral("\\u0001"))) << tool;
    }
}

TEST_F(AIToolExecutorTest, GuardsAnswerMissingAndUnknownIdsWithoutWriting)
{
    struct Row {
        const char* tool;
        const char* arguments;
        const char* answer;
    };
    // The pillar's id is sent as a project_id below, which shows that an existing id of another
    // kind does not count.
    insert(test::pillar("p", "Work"));
    const Row rows[] = {
        {"update_title", R"({"title": "x"})", R"({"error": "Missing task_id.", "code": "validation", "retryable": false})"},
        {"update_title", R"({"task_id": "nope", "title": "x"})",
            R"({"error": "No task found with id nope.", "code": "not_found", "retryable": false})"},
        {"update_goal", R"({"goal_id": "g", "description": "x"})",
            R"({"error": "No goal found with id g.", "code": "not_found", "retryable": false})"},
        {"move_task", R"({"task_id": "a", "project_id": "p"})",
            R"({"error": "No project with id p.", "code": "not_found", "retryable": false})"},
        {"create_task", R"({"title": "x", "folder_id": "gone"})",
            R"({"error": "No pillar with id gone.", "code": "not_found", "retryable": false})"},
    };
    // With task a in place, the project is the one bad id in the move_task row.
    insert(test::task("a"));
    for (const Row& row : rows)
        EXPECT_EQ(call(row.tool, row.arguments), QString::fromUtf8(row.answer)) << row.tool << row.arguments;
    // The inserts above log nothing, so an entry here could come from a refused call alone.
    EXPECT_TRUE(history().empty());
}

}  // namespace
}  // namespace wendril
