/*
 * Runs HTTPStreamingProvider against a local server that plays scripted replies in the Messages
 * API's event format. The helpers build events and scripts, answer() queues them, run() collects
 * the ChatEvents of one turn, and body() shows what the provider sent. One turn may take many
 * requests, for tool rounds, retries and paused replies, so the tests check the events and the
 * requests together. Retry waits go through a replaced sleeper that records them and returns at
 * once.
 */
#include "providers/HTTPStreamingProvider.h"

#include "app/providers/ProviderFixtures.h"

#include "assistant/IterationBudget.h"
#include "support/FakeStreamServer.h"
#include "support/ModelStreamEvents.h"

#include <QNetworkAccessManager>

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::StreamScript;
using Kind = ChatEvent::Kind;

// The events of one Messages API reply.
namespace sse {

using test::sse::event;
using test::sse::stop;
using test::sse::textBlock;

// The thought arrives in a single delta between the start and stop events. All three carry the
// same index, which ties them to one block.
QList<QByteArray> thinkingBlock(int index, const QString& thought)
{
    return {event({{"type", "content_block_start"}, {"index", index},
                {"content_block", QJsonObject{{"type", "thinking"}, {"thinking", ""}}}}),
        event({{"type", "content_block_delta"}, {"index", index},
            {"delta", QJsonObject{{"type", "thinking_delta"}, {"thinking", thought}}}}),
        event({{"type", "content_block_stop"}, {"index", index}})};
}

// As in the API's stream, the block starts with an empty input and the real one follows as JSON
// text in a delta. inputJSON is therefore text and not an object.
QList<QByteArray> toolUse(int index, const QString& id, const QString& name, const QString& inputJSON = "{}")
{
    return {event({{"type", "content_block_start"}, {"index", index},
                {"content_block", QJsonObject{{"type", "tool_use"}, {"id", id}, {"name", name}, {"input", QJsonObject()}}}}),
        event({{"type", "content_block_delta"}, {"index", index},
            {"delta", QJsonObject{{"type", "input_json_delta"}, {"partial_json", inputJSON}}}}),
        event({{"type", "content_block_stop"}, {"index", index}})};
}

QList<QByteArray> textReply(const QString& text)
{
    return textBlock(0, {text}) << stop("end_turn");
}

// Call ids count from 0 whatever the block index is: with firstIndex 1, the third name gets block
// index 3, id "call-2" and input {"n":2}. The tests use these numbers to match results to calls.
QList<QByteArray> toolReply(const QStringList& names, int firstIndex = 0)
{
    QList<QByteArray> events;
    for (int i = 0; i < names.size(); ++i)
        events << toolUse(firstIndex + i, QStringLiteral("call-%1").arg(i), names[i], QStringLiteral(R"({"n":%1})").arg(i));
    return events << stop("tool_use");
}

}  // namespace sse

StreamScript reply(const QList<QByteArray>& events)
{
    return StreamScript::events(events, 4096);
}

// The content type is added after the headers passed in, and the body is sent as one piece.
StreamScript failing(int status, const QByteArray& body, QList<QPair<QByteArray, QByteArray>> headers = {})
{
    StreamScript script;
    script.status = status;
    script.headers = headers << QPair<QByteArray, QByteArray>{"Content-Type", "application/json"};
    script.pieces = {body};
    return script;
}

// The schema is passed on as text, so a test can hand over one that is not valid JSON.
ToolDefinition tool(const QString& name, const QString& schema = R"({"type":"object"})")
{
    return ToolDefinition{name, QStringLiteral("Does ") + name, schema};
}

// Holds the server, the scripts and the hooks for one test. Several turns may run on the same
// server, so request counts keep growing and tests compare them with a count taken beforehand.
class HTTPStreamingProviderTest : public testing::Test {
protected:
    // Answers the requests in order with the scripts; the last one repeats.
    void answer(QList<StreamScript> scripts)
    {
        scripts_ = std::move(scripts);
        // Requests already served are skipped, so the first new script answers the next request
        // even when a test calls answer() several times.
        offset_ = server.requests().size();
    }

    // Fills in whatever the test left empty, so a test sets only the fields it is about.
    std::shared_ptr<HTTPStreamingProvider> provider(HTTPStreamingProvider::Config config = {})
    {
        if (config.model.isEmpty())
            config.model = QStringLiteral("claude-haiku-4-5-20251001");
        if (config.apiKey.isEmpty())
            config.apiKey = QStringLiteral("sk-test");
        if (!config.toolExecutor)
            config.toolExecutor = executor.executor();
        HTTPStreamingProvider::Settings settings;
        settings.baseURL = server.baseURL();
        // Records the wait the provider asked for and then sleeps for zero seconds. The hook runs
        // in between, so a cancel made there falls inside the wait; the cancellation is handed on
        // so that the sleep can notice it.
        settings.sleeper = [this](double seconds, Cancellation cancellation) -> QCoro::Task<> {
            sleeps.push_back(seconds);
            if (onSleep)
                onSleep();
            return sleepFor(0, std::move(cancellation));
        };
        // Returning the lower bound takes the chance out of the retry delays, which can then be
        // compared exactly.
        settings.random = [](double low, double) { return low; };
        settings.clock = &clock;
        return std::make_shared<HTTPStreamingProvider>(std::move(config), session, settings);
    }

    std::vector<ChatEvent> run(const std::shared_ptr<HTTPStreamingProvider>& p,
        const ChatMessages& messages = {{{"role", "user"}, {"content", "Plan my day"}}},
        const QList<ToolDefinition>& tools = {tool("list_tasks")})
    {
        return test::collect(p->stream(QStringLiteral("You are Pemmo."), messages, tools));
    }

    // Counts from the server's first request and not from the last answer(), so later turns must
    // add their starting count.
    QJsonObject body(qsizetype request) const { return server.requests().at(request).jsonBody().toObject(); }

    QList<StreamScript> scripts_;
    qsizetype offset_ = 0;
    // The request being answered is already in the list, hence the minus one. With an offset of 3
    // and two scripts, the fourth request gives 4 - 1 - 3 = 0 and the sixth gives 2, which is
    // capped at 1, the last script. answer() must have supplied at least one script before a
    // request arrives.
    test::FakeStreamServer server{[this](const test::RecordedRequest&) {
        const qsizetype index = std::min(server.requests().size() - 1 - offset_, scripts_.size() - 1);
        return scripts_.at(index);
    }};
    QNetworkAccessManager session;
    FixedClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc())};
    test::RecordingExecutor executor;
    std::vector<double> sleeps;
    // Called inside each retry wait if set. A test that sets it has to clear it again before it
    // starts another turn.
    std::function<void()> onSleep;
};

TEST_F(HTTPStreamingProviderTest, SendsTheRequestAsTheMessagesAPIExpectsIt)
{
    answer({reply(sse::textReply("Hi"))});
    HTTPStreamingProvider::Config config;
    config.apiKey = QStringLiteral("sk-own");
    config.userId = QStringLiteral("user-7");
    config.model = QStringLiteral("claude-sonnet-4-6");
    // Two of the three tools have a schema that is no JSON object. They are left out of the
    // request, and the turn goes on with the remaining one.
    run(provider(config), {{{"role", "user"}, {"content", "Plan"}}, {{"role", "assistant"}, {"content", "Sure"}},
                              {{"role", "user"}, {"content", "Now"}}},
        {tool("list_tasks"), tool("broken", "not json"), tool("array", "[1]")});

    ASSERT_EQ(server.requests().size(), 1);
    const test::RecordedRequest& request = server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/messages");
    EXPECT_EQ(request.header("x-api-key"), QByteArray("sk-own"));
    EXPECT_EQ(request.header("anthropic-version"), QByteArray("2023-06-01"));
    EXPECT_EQ(request.header("content-type"), QByteArray("application/json"));
    EXPECT_FALSE(request.header("anthropic-beta").has_value());

    // Three places carry a cache mark: the system text, the last message and the last tool. To
    // hold its mark the last message becomes a list of blocks, while the earlier ones stay plain
    // strings. The two built-in tools follow the caller's own, so the mark sits on a built-in one.
    const QJsonObject expected = test::object(R"({
        "model": "claude-sonnet-4-6", "max_tokens": 16000, "stream": true,
        "system": [{"type": "text", "text": "You are Pemmo.", "cache_control": {"type": "ephemeral"}}],
        "messages": [{"role": "user", "content": "Plan"}, {"role": "assistant", "content": "Sure"},
            {"role": "user", "content": [{"type": "text", "text": "Now", "cache_control": {"type": "ephemeral"}}]}],
        "metadata": {"user_id": "user-7"},
        "tools": [{"name": "list_tasks", "description": "Does list_tasks", "input_schema": {"type": "object"}},
            {"type": "web_search_20250305", "name": "web_search"},
            {"type": "code_execution_20250522", "name": "code_execution", "cache_control": {"type": "ephemeral"}}]})");
    // The two fields removed here are left out of the comparison, so this test says nothing about
    // them.
    QJsonObject sent = body(0);
    sent.remove("thinking");
    sent.remove("output_config");
    EXPECT_EQ(sent, expected);
}

TEST_F(HTTPStreamingProviderTest, WithoutToolsOrUserSendsNeitherToolsNorMetadata)
{
    // The last round's notice asks for no tools; with none offered, no choice is sent either.
    answer({reply(sse::textReply("Hi"))});
    HTTPStreamingProvider::Config config;
    config.userId = QString();
    run(provider(config), {{{"role", "user"}, {"content", "Hi"}}}, {});
    const QJsonObject sent = body(0);
    // An empty list also drops the built-in web search and code execution entries, which are sent
    // only alongside the caller's tools.
    EXPECT_FALSE(sent.contains("tools"));
    EXPECT_FALSE(sent.contains("tool_choice"));
    EXPECT_FALSE(sent.contains("metadata"));
}

TEST_F(HTTPStreamingProviderTest, StreamsTextAndThinkingAndEndsWithTheTrimmedReply)
{
    // Block 0 is thinking; blocks 1 and 2 are text, the first of them in two deltas. Thinking is
    // reported as an event of its own and stays out of the completed message.
    QList<QByteArray> events = sse::thinkingBlock(0, "Weighing it");
    events << sse::textBlock(1, {"Plan", " the morning."}) << sse::textBlock(2, {"Then rest.  "}) << sse::stop("end_turn");
    answer({StreamScript::events(events)});

    const std::vector<ChatEvent> got = run(provider());

    // The second block begins on its own line, since the first ended in a letter.
    const std::vector<ChatEvent> expected{ChatEvent::thinking("Weighing it"), ChatEvent::token("Plan"),
        ChatEvent::token(" the morning."), ChatEvent::token("\nThen rest.  "),
        ChatEvent::messageCompleted("Plan the morning.\nThen rest.")};
    EXPECT_EQ(got, expected);
}

TEST_F(HTTPStreamingProviderTest, AReplyWithoutUsableTextIsInterrupted)
{
    struct Case {
        const char* name;
        QList<QByteArray> events;
        ChatEvent last;
    };
    // What counts is the text left after trimming. White space alone leaves nothing and becomes an
    // error, while "So far " still completes the message although no stop reason came. A tool_use
    // stop without any call ends the turn as well, since there is nothing to run and no result to
    // send back.
    const std::vector<Case> cases{
        {"only white space", sse::textBlock(0, {"  \n"}) << sse::stop("end_turn"), ChatEvent::error("Response interrupted.")},
        {"cut before a stop reason", sse::textBlock(0, {"So far "}), ChatEvent::messageCompleted("So far")},
        {"tool_use without a call", sse::textBlock(0, {"Hm"}) << sse::stop("tool_use"), ChatEvent::messageCompleted("Hm")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer({reply(c.events)});
        const std::vector<ChatEvent> got = run(provider());
        ASSERT_FALSE(got.empty());
        // Only the last event is compared, as the tokens come before it.
        EXPECT_EQ(got.back(), c.last);
    }
}

TEST_F(HTTPStreamingProviderTest, RunsReadOnlyCallsTogetherAndSendsResultsInReplyOrder)
{
    // The text block takes index 0, so the tool blocks start at 1.
    answer({reply(sse::textBlock(0, {"Looking."}) << sse::toolReply({"list_tasks", "get_task", "create_task", "list_goals"}, 1)),
        reply(sse::textReply("Done."))});
    // The delay makes the first call the slower one; its completion must still be reported first,
    // in reply order.
    executor.delays->insert("list_tasks", 30);  // finishes after get_task

    HTTPStreamingProvider::Config config;
    config.sessionId = QStringLiteral("session-1");
    const std::vector<ChatEvent> got = run(provider(config));

    // Both read-only calls start before either completes. create_task then runs alone, and
    // list_goals waits for it although it only reads, because calls never overtake one that may
    // write. The token after the tools begins with a line feed to part it from "Looking.", but the
    // completed message holds just the final reply.
    const std::vector<ChatEvent> expected{ChatEvent::token("Looking."), ChatEvent::toolDetected("list_tasks"),
        ChatEvent::toolDetected("get_task"), ChatEvent::toolDetected("create_task"), ChatEvent::toolDetected("list_goals"),
        ChatEvent::toolExecuting("list_tasks"), ChatEvent::toolExecuting("get_task"),
        ChatEvent::toolCompleted("list_tasks", R"({"n":0})", "result of list_tasks"),
        ChatEvent::toolCompleted("get_task", R"({"n":1})", "result of get_task"),
        ChatEvent::toolExecuting("create_task"),
        ChatEvent::toolCompleted("create_task", R"({"n":2})", "result of create_task"),
        ChatEvent::toolExecuting("list_goals"),
        ChatEvent::toolCompleted("list_goals", R"({"n":3})", "result of list_goals"),
        ChatEvent::token("\nDone."), ChatEvent::messageCompleted("Done.")};
    EXPECT_EQ(got, expected);
    ASSERT_EQ(executor.calls->size(), 4u);
    EXPECT_EQ(executor.calls->at(0).sessionId, QStringLiteral("session-1"));

    ASSERT_EQ(server.requests().size(), 2);
    const QJsonArray messages = body(1).value("messages").toArray();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[1].toObject().value("role"), "assistant");
    // One text block and four tool calls: the whole first reply goes back as the assistant's
    // message.
    EXPECT_EQ(messages[1].toObject().value("content").toArray().size(), 5);
    const QJsonArray results = messages[2].toObject().value("content").toArray();
    // All results travel in one message, one for each call and in the order of the calls.
    ASSERT_EQ(results.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(results[i].toObject().value("tool_use_id"), QStringLiteral("call-%1").arg(i));
        EXPECT_EQ(results[i].toObject().value("type"), "tool_result");
    }
    EXPECT_EQ(results[0].toObject().value("content"), "result of list_tasks");
}

TEST_F(HTTPStreamingProviderTest, ManySafeCallsRunInChunksOfTen)
{
    QStringList names;
    // Even positions get the connector tool and odd ones the built-in one, so each chunk mixes
    // both kinds.
    for (int i = 0; i < 23; ++i)
        names << (i % 2 ? QStringLiteral("search_tasks") : QStringLiteral("mcp_lookup"));
    answer({reply(sse::toolReply(names)), reply(sse::textReply("Done."))});
    HTTPStreamingProvider::Config config;
    // Naming the connector tool here is what lets it run alongside others; the next test shows one
    // that is not named.
    config.mcpSafeTools = {QStringLiteral("mcp_lookup")};
    const std::vector<ChatEvent> got = run(provider(config));

    // Reduces the turn to x for a started call and c for a completed one. 23 calls make chunks of
    // 10, 10 and 3, and a chunk completes in full before the next one starts.
    QString shape;
    for (const ChatEvent& event : got) {
        if (event.kind == Kind::toolExecuting)
            shape += 'x';
        else if (event.kind == Kind::toolCompleted)
            shape += 'c';
    }
    EXPECT_EQ(shape, QString(10, 'x') + QString(10, 'c') + QString(10, 'x') + QString(10, 'c') + "xxxccc");
}

TEST_F(HTTPStreamingProviderTest, AConnectorToolThatIsNotSafeRunsAlone)
{
    // The unlisted connector tool sits between two read-only calls and splits them, which leaves
    // three batches of one call each.
    answer({reply(sse::toolReply({"list_tasks", "mcp_write", "list_goals"})), reply(sse::textReply("Done."))});
    const std::vector<ChatEvent> got = run(provider());
    QStringList order;
    for (const ChatEvent& event : got) {
        if (event.kind == Kind::toolExecuting || event.kind == Kind::toolCompleted)
            order << (event.kind == Kind::toolExecuting ? "x:" : "c:") + event.name;
    }
    EXPECT_EQ(order, QStringList({"x:list_tasks", "c:list_tasks", "x:mcp_write", "c:mcp_write", "x:list_goals",
                         "c:list_goals"}));
}

TEST_F(HTTPStreamingProviderTest, RetriesOnlyRetryableFailuresBeforeAnythingWasShown)
{
    const QByteArray overloaded = R"({"type":"error","error":{"type":"overloaded_error","message":"busy"}})";
    const QByteArray badKey = R"({"type":"error",
"error":{"type":"authentication_error","message":"invalid x-api-key"}})";
    struct Case {
        const char* name;
        QList<StreamScript> scripts;
        // The waits, in seconds, that the provider must have asked for; empty means that it didn't
        // retry.
        std::vector<double> sleeps;
        ChatEvent last;
        qsizetype requests;
    };
    // A Retry-After header sets the wait itself, here 7. Without one the waits are 1 and then 2,
    // and the third failure ends the turn. A stream error is retried only while no text has been
    // shown, because a second attempt would repeat text such as "Part" on the user's screen. A
    // rejected key would fail again, so it ends the turn after one request.
    const std::vector<Case> cases{
        {"rate limit with a hint, then text", {failing(429, "{}", {{"Retry-After", "7"}}), reply(sse::textReply("Ok"))},
            {7}, ChatEvent::messageCompleted("Ok"), 2},
        {"three server errors", {failing(500, "{}")}, {1, 2}, ChatEvent::error("Anthropic is experiencing issues. Try again in a moment."), 3},
        {"overloaded split over lines", {failing(503, overloaded), reply(sse::textReply("Ok"))}, {1},
            ChatEvent::messageCompleted("Ok"), 2},
        {"bad key is not retried", {failing(401, badKey)}, {}, ChatEvent::error("Couldn't reach Wendril"), 1},
        {"a stream error after text ends the turn",
            {reply(sse::textBlock(0, {"Part"}) << sse::event({{"type", "error"},
                                                      {"error", QJsonObject{{"type", "overloaded_error"}, {"message", "x"}}}}))},
            {}, ChatEvent::error("Anthropic is overloaded right now. Try again in a moment."), 1},
        {"a stream error before text is retried",
            {reply({sse::event({{"type", "error"}, {"error", QJsonObject{{"type", "api_error"}, {"message", "x"}}}})}),
                reply(sse::textReply("Ok"))},
            {1}, ChatEvent::messageCompleted("Ok"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = server.requests().size();
        // The recorded waits belong to the fixture and would otherwise carry over from the case
        // before.
        sleeps.clear();
        answer(c.scripts);
        const std::vector<ChatEvent> got = run(provider());
        EXPECT_EQ(sleeps, c.sleeps);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back(), c.last);
        EXPECT_EQ(server.requests().size() - before, c.requests);
    }
}

TEST_F(HTTPStreamingProviderTest, ResumesPausedRepliesFiveTimesAndEndsWithTheSixth)
{
    QList<StreamScript> scripts;
    // The sixth reply asks for a pause too, which shows that the limit ends the turn and not the
    // model. Its text alone becomes the completed message.
    for (int i = 1; i <= 6; ++i)
        scripts << reply(sse::textBlock(0, {QStringLiteral("part %1").arg(i)}) << sse::stop("pause_turn"));
    answer(scripts);
    const std::vector<ChatEvent> got = run(provider());
    ASSERT_EQ(server.requests().size(), 6);
    EXPECT_EQ(got.back(), ChatEvent::messageCompleted("part 6"));
    // Each resume sends the paused content back as the assistant's message.
    const QJsonArray messages = body(5).value("messages").toArray();
    // The user's message and five paused replies, one added by each resume.
    ASSERT_EQ(messages.size(), 6);
    EXPECT_EQ(messages[5].toObject().value("role"), "assistant");
}

TEST_F(HTTPStreamingProviderTest, After24RoundsOfToolsOneLastRequestForbidsThem)
{
    struct Case {
        const char* name;
        StreamScript graceReply;
        ChatEvent last;
    };
    // In the extra round the model may only write. A tool call there is not run and ends the turn
    // with an error.
    const std::vector<Case> cases{
        {"the model sums up", reply(sse::textReply("Summary.")), ChatEvent::messageCompleted("Summary.")},
        {"the model still calls a tool", reply(sse::toolReply({"list_tasks"})),
            ChatEvent::error("Too many tool iterations. Please simplify your request.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<StreamScript> scripts;
        // Each of these rounds uses up one of the 24, and the script after them answers the extra
        // request, which makes 25.
        for (int i = 0; i < 24; ++i)
            scripts << reply(sse::toolReply({"list_tasks"}));
        scripts << c.graceReply;
        answer(scripts);
        const qsizetype before = server.requests().size();
        const std::vector<ChatEvent> got = run(provider());
        ASSERT_EQ(server.requests().size() - before, 25);
        EXPECT_EQ(got.back(), c.last);
        for (qsizetype i = before; i < before + 24; ++i)
            EXPECT_FALSE(body(i).contains("tool_choice"));
        const QJsonObject grace = body(before + 24);
        // The tools are still listed and only the choice forbids them.
        EXPECT_EQ(grace.value("tool_choice"), QJsonObject({{"type", "none"}}));
        EXPECT_TRUE(grace.contains("tools"));
        const QJsonArray lastContent = grace.value("messages").toArray().last().toObject().value("content").toArray();
        // The notice is the last block of the last message, after that round's tool results, so no
        // separate message is added for it.
        EXPECT_EQ(lastContent.last().toObject().value("text"),
            "[System notice \u2014 not from the user] You have reached the tool-round limit for this request. Do not call "
            "any more tools. Summarize concisely for the user: (1) what you accomplished, (2) what remains undone, and "
            "(3) the single next step if they want to continue.");
    }
}

TEST_F(HTTPStreamingProviderTest, CancelStopsTheTurnAtEachCheckpoint)
{
    {
        SCOPED_TRACE("before the first request");
        answer({reply(sse::textReply("Hi"))});
        auto p = provider();
        // Cancelled before stream() is called: the provider keeps the request to stop, and calling
        // it twice still gives a single event.
        p->cancel();
        p->cancel();
        const qsizetype before = server.requests().size();
        EXPECT_EQ(run(p), std::vector<ChatEvent>{ChatEvent::cancelled()});
        EXPECT_EQ(server.requests().size(), before);
    }
    {
        SCOPED_TRACE("while tools run: they finish and report, no further request");
        // The first tool call triggers the cancel. list_goals belongs to a later batch and still
        // runs, so both calls report a result before the turn ends.
        answer({reply(sse::toolReply({"create_task", "list_goals"})), reply(sse::textReply("Never"))});
        auto p = provider();
        *executor.onCall = [p](const QString&) { p->cancel(); };
        const qsizetype before = server.requests().size();
        const std::vector<ChatEvent> got = run(p);
        *executor.onCall = nullptr;
        EXPECT_EQ(server.requests().size() - before, 1);
        ASSERT_GE(got.size(), 3u);
        // Both completions are counted without fixing their place; only the final event has to be
        // the cancelled one.
        EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const ChatEvent& e) { return e.kind == Kind::toolCompleted; }), 2);
        EXPECT_EQ(got.back(), ChatEvent::cancelled());
    }
    {
        SCOPED_TRACE("during a retry's wait");
        // Status 529 is one that the provider retries, which is what brings the turn into the
        // wait.
        answer({failing(529, "{}"), reply(sse::textReply("Never"))});
        auto p = provider();
        // Fires inside the sleeper, so the cancel arrives after the first request failed and
        // before the second is sent.
        onSleep = [p] { p->cancel(); };
        const qsizetype before = server.requests().size();
        EXPECT_EQ(run(p), std::vector<ChatEvent>{ChatEvent::cancelled()});
        // The hook holds the provider and would cancel it again in any later wait.
        onSleep = nullptr;
        EXPECT_EQ(server.requests().size() - before, 1);
    }
    {
        SCOPED_TRACE("while a reply streams");
        StreamScript slow = StreamScript::events(sse::textBlock(0, {"one", "two", "three"}) << sse::stop("end_turn"), 60);
        // The pause leaves time between pieces, so the cancel can take effect before the rest of
        // the reply is there.
        slow.pauseMilliseconds = 20;
        answer({slow});
        auto p = provider();
        // Read event by event, because run() returns only after the turn is over and the cancel
        // has to come in the middle.
        ChatEventStream stream = p->stream("S", {{{"role", "user"}, {"content", "Hi"}}}, {});
        std::vector<ChatEvent> got;
        for (;;) {
            std::optional<ChatEvent> event = test::runTask(stream.next());
            if (!event)
                break;
            if (event->kind == Kind::tokenReceived)
                p->cancel();
            got.push_back(*event);
        }
        // "two" and "three" must not appear after the cancel, and the reply so far is not
        // completed as a message.
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0], ChatEvent::token("one"));
        EXPECT_EQ(got[1], ChatEvent::cancelled());
    }
    {
        SCOPED_TRACE("while the reply hangs: the request ends at once, not at its time-out");
        StreamScript hanging = reply(sse::textBlock(0, {"one"}));
        // The server sends the token and then keeps the connection open, so nothing but the cancel
        // can end this turn.
        hanging.ending = StreamScript::Ending::Hang;
        answer({hanging});
        auto p = provider();
        ChatEventStream stream = p->stream("S", {{{"role", "user"}, {"content", "Hi"}}}, {});
        EXPECT_EQ(test::runTask(stream.next()), ChatEvent::token("one"));
        QElapsedTimer waited;
        waited.start();
        p->cancel();
        EXPECT_EQ(test::runTask(stream.next()), ChatEvent::cancelled());
        // A generous bound that still tells an immediate end from waiting for a time-out.
        EXPECT_LT(waited.elapsed(), 2000);
        // The server learns of the closed connection through the event loop, so the test has to
        // keep that running until it does.
        EXPECT_TRUE(test::processEventsUntil([&] { return server.closedConnections() > 0; }));
    }
}

TEST_F(HTTPStreamingProviderTest, DroppingTheStreamAbortsTheRequest)
{
    StreamScript hanging = reply(sse::textBlock(0, {"one"}));
    hanging.ending = StreamScript::Ending::Hang;
    answer({hanging});
    auto p = provider();
    {
        // The inner scope destroys the stream while the provider lives on, so it is the dropped
        // stream that must abort the request. Reading one token first makes sure that the request
        // is under way.
        ChatEventStream stream = p->stream("S", {{{"role", "user"}, {"content", "Hi"}}}, {});
        EXPECT_EQ(test::runTask(stream.next()), ChatEvent::token("one"));
    }
    EXPECT_TRUE(test::processEventsUntil([&] { return server.closedConnections() > 0; }));
    // The condition is never true, so this just runs the event loop for 50 milliseconds and gives
    // an unwanted second request the time to show up in the count.
    test::processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(server.requests().size(), 1);
}

}  // namespace
}  // namespace wendril
