/*
 * Drives MCPClient against a fake HTTP backend and checks both directions of a tool call: the
 * JSON-RPC request it posts and the MCPResult it makes of the answer. A test routes a canned
 * response, starts a call through await, which waits for the completion, and then inspects the
 * result and the recorded requests. A result is either a JSON object or an MCPFailure, which in
 * turn holds an MCPError, a TransportError or a QJsonParseError. The parsing rules are also tested
 * without a network, through the static unwrap, toolRefusal and requestBody.
 */
#include "api/BackendRPCClient.h"
#include "support/AwaitCompletion.h"
#include "support/FakeBackend.h"
#include "support/TestDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace wendril;
using test::FakeBackend;
using test::FakeResponse;

namespace {

const QByteArray endpoint = "/api/v1/mcp";

QJsonObject parsed(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A JSON-RPC answer whose first content item holds `inner` as text.
QJsonObject toolAnswer(const QJsonObject& inner, bool isError = false)
{
    // The inner object is turned into text before it is placed in the envelope, so a reader has to
    // parse twice: first the answer, then this string.
    const QJsonObject item{{"type", "text"}, {"text", QString::fromUtf8(QJsonDocument(inner).toJson())}};
    return QJsonObject{{"jsonrpc", "2.0"}, {"id", 1},
        {"result", QJsonObject{{"content", QJsonArray{item}}, {"isError", isError}}}};
}

// The backend has to be declared before the client, because members are built in that order and
// the client's initializer asks it for its URL. The token callback captures this, so a Fixture
// must stay where it was built. It reads the token field when called, which lets a test change the
// token after construction, and it counts the reads. The timed-out case depends on this client
// giving up before an answer delayed by 3000 arrives.
struct Fixture {
    FakeBackend backend;
    int tokenReads = 0;
    std::optional<QString> token = QStringLiteral("Bearer abc.def");
    MCPClient client{backend.baseURL(), nullptr, [this] {
                         ++tokenReads;
                         return token;
                     },
        0.3};
};

// Runs one call to its single completion.
template <class Start>
MCPResult await(Start start)
{
    // No test expects a server error of -1, so if this value comes back it can't be taken for a
    // real outcome.
    return test::awaitCompletion<MCPResult>(start, MCPFailure(MCPError::serverError(-1)));
}

MCPResult call(MCPClient& client, const QString& tool, const QJsonObject& arguments = {})
{
    // The handle that callTool returns is dropped here while callers still expect a result, so
    // letting go of it must not cancel the call.
    return await([&](auto completion) { client.callTool(tool, arguments, completion); });
}

// The pointer refers into the given result, which therefore has to outlive it; callers keep the
// result in a local variable. It is null when the call succeeded.
const MCPFailure* failureOf(const MCPResult& result)
{
    return std::get_if<MCPFailure>(&result);
}

// The alternative is tested first because std::get throws when the failure holds a transport or
// parse error instead.
bool is(const MCPFailure& failure, const MCPError& expected)
{
    return std::holds_alternative<MCPError>(failure) && std::get<MCPError>(failure) == expected;
}

// Gives nullopt both for a success and for a failure of another kind, so comparing it with an
// expected MCPError fails in either case without a separate check.
std::optional<MCPError> errorOf(const MCPResult& result)
{
    const MCPFailure* failure = failureOf(result);
    if (!failure || !std::holds_alternative<MCPError>(*failure))
        return std::nullopt;
    return std::get<MCPError>(*failure);
}

}  // namespace

TEST(MCPClient, PostsOneToolsCallWithTheTokenAsItIs)
{
    Fixture f;
    f.backend.route("POST", endpoint, FakeResponse::json(200, toolAnswer(QJsonObject{{"id", "T1"}})));
    // The null and the false are there on purpose: both have to reach the backend as given, not be
    // dropped as empty values.
    const QJsonObject fields{{"title", "Buy milk"}, {"due_at", QJsonValue::Null}, {"archived", false}};

    // The same call is made twice so that the loop below can show that the second request carries
    // id 1 as well.
    ASSERT_TRUE(std::holds_alternative<QJsonObject>(await([&](auto done) { f.client.createTask(fields, done); })));
    ASSERT_TRUE(std::holds_alternative<QJsonObject>(await([&](auto done) { f.client.createTask(fields, done); })));

    ASSERT_EQ(f.backend.requests().size(), 2);
    for (const test::RecordedRequest& request : f.backend.requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, endpoint);
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer abc.def"));
        EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
        // Exactly four keys, and the id never counts up.
        EXPECT_EQ(request.jsonBody().toObject(),
            (QJsonObject{{"jsonrpc", "2.0"}, {"method", "tools/call"},
                {"params", QJsonObject{{"name", "create_task"}, {"arguments", fields}}}, {"id", 1}}));
        EXPECT_TRUE(request.jsonBody().toObject().value("id").isDouble());
    }
}

TEST(MCPClient, AppendsTheEndpointToABaseURLWithAPath)
{
    FakeBackend backend;
    QUrl base = backend.baseURL();
    // The base path ends in a slash and the endpoint begins with one; the route below matches only
    // if they are joined with a single slash.
    base.setPath(QStringLiteral("/edge/"));
    MCPClient client(base, nullptr, [] { return std::optional<QString>(QString()); });
    backend.route("POST", "/edge/api/v1/mcp", FakeResponse::json(200, QJsonObject{{"ok", true}}));

    EXPECT_TRUE(std::holds_alternative<QJsonObject>(call(client, "list_recurrence_rules")));
    ASSERT_EQ(backend.requests().size(), 1);
    // An empty token is still a token, sent as it is.
    EXPECT_EQ(backend.requests().first().header("Authorization"), QByteArray(""));
}

TEST(MCPClient, OperationsNameTheirToolAndShapeTheirArguments)
{
    Fixture f;
    f.backend.route("POST", endpoint, FakeResponse::json(200, QJsonObject{{"success", true}}));
    using Start = std::function<void(MCPCompletion)>;
    // Covers the string, integer, null and boolean kinds of MCPArg in one map.
    const QMap<QString, MCPArg> recurrence{{"rule_id", MCPArg::string("R1")}, {"interval", MCPArg::integer(3)},
        {"by_weekday", MCPArg::null()}, {"paused", MCPArg::boolean(false)}};
    const struct {
        Start start;
        QString tool;
        QJsonObject arguments;
    } cases[] = {
        {[&](auto done) { f.client.updateTask(QJsonObject{{"id", "T1"}, {"title", "x"}}, done); }, "update_task",
            QJsonObject{{"id", "T1"}, {"title", "x"}}},
        {[&](auto done) { f.client.deleteTask("T1", done); }, "delete_task", QJsonObject{{"id", "T1"}}},
        {[&](auto done) { f.client.completeTask("T1", done); }, "complete_task", QJsonObject{{"id", "T1"}}},
        {[&](auto done) { f.client.undoTask("T1", done); }, "undo_task", QJsonObject{{"id", "T1"}}},
        {[&](auto done) { f.client.redoTask("T1", done); }, "redo_task", QJsonObject{{"id", "T1"}}},
        {[&](auto done) { f.client.batchUpdateTasks({"A", "B"}, QJsonObject{{"priority", 2}}, done); },
            "batch_update_tasks", QJsonObject{{"task_ids", QJsonArray{"A", "B"}}, {"updates", QJsonObject{{"priority", 2}}}}},
        {[&](auto done) { f.client.setTaskRecurrence(QJsonObject{{"task_id", "T1"}, {"freq", "daily"}}, done); },
            "set_task_recurrence", QJsonObject{{"task_id", "T1"}, {"freq", "daily"}}},
        {[&](auto done) { f.client.updateRecurrence(recurrence, done); }, "update_recurrence",
            QJsonObject{{"rule_id", "R1"}, {"interval", 3}, {"by_weekday", QJsonValue::Null}, {"paused", false}}},
        {[&](auto done) { f.client.removeRecurrence("R1", done); }, "remove_recurrence", QJsonObject{{"rule_id", "R1"}}},
        {[&](auto done) { f.client.pauseRecurrence("R1", true, done); }, "pause_recurrence",
            QJsonObject{{"rule_id", "R1"}, {"paused", true}}},
        {[&](auto done) { f.client.listRecurrenceRules(done); }, "list_recurrence_rules", QJsonObject{}},
    };
    // Requests are cleared before each case, so the size check of 1 counts that case's traffic
    // alone and first() is the right request.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool.toStdString());
        f.backend.clearRequests();
        EXPECT_TRUE(std::holds_alternative<QJsonObject>(await(c.start)));
        ASSERT_EQ(f.backend.requests().size(), 1);
        const QJsonObject params = f.backend.requests().first().jsonBody().toObject().value("params").toObject();
        EXPECT_EQ(params.value("name").toString(), c.tool);
        // Present as an object even when empty; a null MCPArg is sent as JSON null.
        ASSERT_TRUE(params.value("arguments").isObject());
        EXPECT_EQ(params.value("arguments").toObject(), c.arguments);
    }
    // A 64-bit integer keeps every digit on the wire.
    const QByteArray body = MCPClient::requestBody("t", QJsonObject{{"n", MCPArg::integer(9007199254740993LL).toJson()}});
    // 9007199254740993 is 2^53 + 1, the first positive integer a double can't hold. If the value
    // went through a double on its way, the body would end in 992 instead of 993.
    EXPECT_TRUE(body.contains("\"n\":9007199254740993")) << body.constData();
}

TEST(MCPClient, UnwrapsTheToolsObjectElseReturnsTheWholeAnswer)
{
    Fixture f;
    // The answer's text holds this object, and the result has to equal it exactly, with no
    // jsonrpc, id or content left around it.
    const QJsonObject created{{"success", true}, {"task", QJsonObject{{"id", "T9"}}}};
    f.backend.route("POST", endpoint, FakeResponse::json(200, toolAnswer(created)));
    const MCPResult result = call(f.client, "create_task");
    ASSERT_TRUE(std::holds_alternative<QJsonObject>(result));
    EXPECT_EQ(std::get<QJsonObject>(result), created);

    // Anything short of a first content item whose text is a JSON object: the envelope itself.
    for (const char* body : {
             R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":"Task created."}]}})",
             R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":"[1,2]"}]}})",
             R"({"jsonrpc":"2.0","id":1,"result":{"content":[]}})",
             R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":7}]}})",
             R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"text":"{}"},"stray"]}})",
             R"({"jsonrpc":"2.0","id":1,"result":"done"})",
             R"({"jsonrpc":"2.0","id":1,"error":"not an object"})",
             R"({"jsonrpc":"2.0","id":1})",
         }) {
        // Two bodies are easy to misjudge. The one with "stray" has a usable first item, yet a
        // non-object beside it is enough to get the whole envelope back. The one whose error is a
        // string does not count as an RPC error, because only an error object does.
        SCOPED_TRACE(body);
        const MCPResult unwrapped = MCPClient::unwrap(body);
        ASSERT_TRUE(std::holds_alternative<QJsonObject>(unwrapped));
        EXPECT_EQ(std::get<QJsonObject>(unwrapped), parsed(body));
    }
    // Only the first content item counts.
    EXPECT_EQ(std::get<QJsonObject>(MCPClient::unwrap(
                  R"({"result":{"content":[{"text":"{\"a\":1}"},{"text":"{\"b\":2}"}],"isError":true}})")),
        parsed(R"({"a":1})"));
}

TEST(MCPClient, ReadsJsonRpcErrorsWithTheirDefaults)
{
    // A code that isn't a whole number ("bad", 1.5) or is missing becomes 0, and a message that
    // isn't a string or is missing becomes "Unknown error". An error object wins even when it is
    // empty and a readable result stands next to it. A top-level array is no valid answer at all,
    // whatever it holds.
    const struct {
        const char* body;
        MCPError expected;
    } cases[] = {
        {R"({"error":{"code":-32602,"message":"Invalid params"}})", MCPError::rpcError(-32602, "Invalid params")},
        {R"({"error":{"code":-32603}})", MCPError::rpcError(-32603, "Unknown error")},
        {R"({"error":{"code":"bad","message":"m"}})", MCPError::rpcError(0, "m")},
        {R"({"error":{"code":1.5,"message":7}})", MCPError::rpcError(0, "Unknown error")},
        {R"({"error":{},"result":{"content":[{"text":"{}"}]}})", MCPError::rpcError(0, "Unknown error")},
        {R"([{"success":true}])", MCPError::invalidResponse()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const MCPResult result = MCPClient::unwrap(c.body);
        EXPECT_EQ(errorOf(result), c.expected);
    }
}

// What the push needs: a refusal is dropped, anything else is tried again later.
TEST(MCPClient, TellsRefusalsFromTransientFailures)
{
    // In the table, 404, 422 and 499 are refusals, while 401, 408, 429 and the 5xx codes are
    // transient; 499 and 500 mark the border. Among RPC errors, -32700, -32600 and -32602 are
    // refusals, but -32601 and -32603 are transient. Answers that can't be read and transport
    // failures are transient too. Moving a case to the wrong side would either lose a change or
    // repeat a hopeless one.
    enum Outcome { Refusal, Transient };
    const QJsonObject anyAnswer{{"jsonrpc", "2.0"}, {"id", 1}};
    // These errors arrive with HTTP status 200, so the client has to classify them from the body
    // and not from the status.
    auto rpc = [&](int code) { return FakeResponse::json(200, QJsonObject{{"error", QJsonObject{{"code", code}, {"message", "m"}}}}); };
    const struct {
        const char* name;
        FakeResponse response;
        Outcome outcome;
        std::function<bool(const MCPFailure&)> check;
    } cases[] = {
        {"404", FakeResponse::empty(404), Refusal, [](auto& x) { return is(x, MCPError::serverError(404)); }},
        {"422", FakeResponse::json(422, QJsonObject{{"error", "bad"}}), Refusal,
            [](auto& x) { return is(x, MCPError::serverError(422)); }},
        {"rpc parse error", rpc(-32700), Refusal, [](auto& x) { return is(x, MCPError::rpcError(-32700, "m")); }},
        {"rpc invalid request", rpc(-32600), Refusal, [](auto& x) { return is(x, MCPError::rpcError(-32600, "m")); }},
        {"rpc invalid params", rpc(-32602), Refusal, [](auto& x) { return is(x, MCPError::rpcError(-32602, "m")); }},
        {"rpc method not found", rpc(-32601), Transient, [](auto& x) { return is(x, MCPError::rpcError(-32601, "m")); }},
        {"rpc internal error", rpc(-32603), Transient, [](auto& x) { return is(x, MCPError::rpcError(-32603, "m")); }},
        {"408", FakeResponse::empty(408), Transient, [](auto& x) { return is(x, MCPError::serverError(408)); }},
        {"429", FakeResponse::json(429, QJsonObject{{"error", "rate_limited"}}), Transient,
            [](auto& x) { return is(x, MCPError::serverError(429)); }},
        {"499", FakeResponse::empty(499), Refusal, [](auto& x) { return is(x, MCPError::serverError(499)); }},
        {"500", FakeResponse::empty(500), Transient, [](auto& x) { return is(x, MCPError::serverError(500)); }},
        {"503", FakeResponse::empty(503), Transient, [](auto& x) { return is(x, MCPError::serverError(503)); }},
        {"401", FakeResponse::empty(401), Transient, [](auto& x) { return is(x, MCPError::unauthorized()); }},
        {"empty body", FakeResponse::empty(200), Transient,
            [](auto& x) { return std::holds_alternative<QJsonParseError>(x); }},
        {"not JSON", FakeResponse{200, {}, "<html>oops</html>", 0}, Transient,
            [](auto& x) { return std::holds_alternative<QJsonParseError>(x); }},
        {"top-level array", FakeResponse::json(200, QJsonArray{1}), Transient,
            [](auto& x) { return is(x, MCPError::invalidResponse()); }},
        {"timed out", FakeResponse::json(200, anyAnswer).delayed(3000), Transient, [](auto& x) {
             // The left side of && guards std::get, which would throw if the failure were of
             // another kind.
             return std::holds_alternative<TransportError>(x) && std::get<TransportError>(x).kind == TransportError::Kind::TimedOut;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case starts the request count and tokenReads at zero, which the
        // two exact counts below rely on.
        Fixture f;
        f.backend.route("POST", endpoint, c.response);
        const MCPResult result = call(f.client, "update_task", QJsonObject{{"id", "T1"}});
        const MCPFailure* failure = failureOf(result);
        ASSERT_NE(failure, nullptr);
        EXPECT_TRUE(c.check(*failure));
        EXPECT_EQ(MCPClient::isRefusal(*failure), c.outcome == Refusal);
        // Never a second attempt, 401 included.
        EXPECT_EQ(f.backend.count("POST", endpoint), 1);
        // One read even after a 401 means that the client does not ask for a fresh token and retry
        // by itself.
        EXPECT_EQ(f.tokenReads, 1);
    }

    {
        SCOPED_TRACE("connection refused");
        // Nothing answers at this address, so the failure comes from the connection and has to be
        // reported as Offline, not as a server error.
        MCPClient client(FakeBackend::unusedAddress(), nullptr, [] { return std::optional<QString>("t"); });
        const MCPResult result = call(client, "update_task");
        const MCPFailure* failure = failureOf(result);
        ASSERT_NE(failure, nullptr);
        ASSERT_TRUE(std::holds_alternative<TransportError>(*failure));
        EXPECT_EQ(std::get<TransportError>(*failure).kind, TransportError::Kind::Offline);
        EXPECT_FALSE(MCPClient::isRefusal(*failure));
    }
    {
        SCOPED_TRACE("no token");
        Fixture f;
        // Takes effect although the client already exists, because the callback reads the field at
        // call time. Unlike an empty token, a missing one ends the call before any request is
        // sent.
        f.token = std::nullopt;
        const MCPResult result = call(f.client, "update_task");
        EXPECT_EQ(errorOf(result), MCPError::noToken());
        EXPECT_FALSE(MCPClient::isRefusal(*failureOf(result)));
        EXPECT_TRUE(f.backend.requests().isEmpty());
    }
}

TEST(MCPClient, ToolRefusalsArriveAsResultsForTheCallerToRead)
{
    Fixture f;
    f.backend.route("POST", endpoint,
        FakeResponse::json(200, toolAnswer(QJsonObject{{"success", false}, {"error", "Task not found"}}, true)));
    const MCPResult result = call(f.client, "update_task", QJsonObject{{"id", "T1"}});
    // The tool said no, with isError set, but the call itself worked; a caller that checks only
    // for MCPFailure would miss the refusal and has to ask toolRefusal as well.
    ASSERT_TRUE(std::holds_alternative<QJsonObject>(result));
    EXPECT_EQ(MCPClient::toolRefusal(std::get<QJsonObject>(result)), QStringLiteral("Task not found"));

    // The message member supplies the text when there is no error member.
    EXPECT_EQ(MCPClient::toolRefusal(parsed(R"({"success":false,"message":"No such rule"})")), QStringLiteral("No such rule"));
    // An empty string still means refused, just without a reason; nullopt means not refused.
    // Callers have to test for presence, not for empty text.
    EXPECT_EQ(MCPClient::toolRefusal(parsed(R"({"success":false})")), QString());
    // Only an explicit success of false counts: an error text beside success true is ignored, and
    // so is an answer with no success member.
    EXPECT_EQ(MCPClient::toolRefusal(parsed(R"({"success":true,"error":"ignored"})")), std::nullopt);
    EXPECT_EQ(MCPClient::toolRefusal(parsed(R"({"id":"T1"})")), std::nullopt);
}

TEST(MCPClient, CancelEndsTheCallAsCancelled)
{
    Fixture f;
    f.backend.route("POST", endpoint, FakeResponse::json(200, QJsonObject{}).delayed(3000));
    const MCPResult result = await([&](auto completion) {
        APICall pending = f.client.callTool("update_task", {}, completion);
        // Cancelling waits until the backend has seen the request, so the call is truly under way.
        // The delayed answer can't complete it first, and the kind checked below tells a cancel
        // from a time-out.
        test::processEventsUntil([&] { return !f.backend.requests().isEmpty(); });
        pending.cancel();
    });
    const MCPFailure* failure = failureOf(result);
    ASSERT_NE(failure, nullptr);
    ASSERT_TRUE(std::holds_alternative<TransportError>(*failure));
    EXPECT_EQ(std::get<TransportError>(*failure).kind, TransportError::Kind::Cancelled);
}
