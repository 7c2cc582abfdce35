#include "api/EvalAnthropicClient.h"

#include "api/AwaitCall.h"
#include "support/FakeBackend.h"
#include "support/SyncFixtures.h"
#include "support/TestValues.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace wendril {
namespace {

const QByteArray path = "/v1/messages";

class EvalAnthropicClientTest : public testing::Test {
protected:
    EvalAnthropicClient client(std::vector<double>* waits = nullptr)
    {
        EvalAnthropicClient::Settings settings;
        settings.baseURL = backend.baseURL();
        settings.sleeper = [waits](double seconds, Cancellation) -> QCoro::Task<> {
            if (waits)
                waits->push_back(seconds);
            co_return;
        };
        return EvalAnthropicClient(QStringLiteral("sk-test"), session, settings);
    }

    test::FakeBackend backend;
    QNetworkAccessManager session;
};

QJsonObject schema() { return test::object(R"({"type":"object","properties":{"ok":{"type":"boolean"}}})"); }

TEST_F(EvalAnthropicClientTest, CompleteJSONSendsTheStructuredOutputRequest)
{
    backend.route("POST", path,
        test::FakeResponse::json(200, test::object(R"({"content":[{"type":"text","text":"{\"ok\":true}"}],"stop_reason":"end_turn"})")));
    EvalAnthropicClient c = client();
    EXPECT_EQ(test::runTask(c.completeJSON(QStringLiteral("sys"), QStringLiteral("hello"),
                  QStringLiteral("claude-sonnet-4-6"), 4096, schema(), Cancellation())),
        QStringLiteral("{\"ok\":true}"));
    ASSERT_EQ(backend.requests().size(), 1);
    const test::RecordedRequest& request = backend.requests().first();
    EXPECT_EQ(request.header("x-api-key"), QByteArray("sk-test"));
    EXPECT_EQ(request.header("anthropic-version"), QByteArray("2023-06-01"));
    EXPECT_EQ(request.header("content-type"), QByteArray("application/json"));
    EXPECT_EQ(request.jsonBody().toObject(),
        QJsonObject({{"model", "claude-sonnet-4-6"}, {"max_tokens", 4096}, {"system", "sys"},
            {"messages", QJsonArray{QJsonObject{{"role", "user"}, {"content", "hello"}}}},
            {"output_config", QJsonObject{{"format", QJsonObject{{"type", "json_schema"}, {"schema", schema()}}}}}}));
}

TEST_F(EvalAnthropicClientTest, RepliesJoinTextsAndCollectToolCalls)
{
    backend.routeSequence("POST", path,
        {test::FakeResponse::json(200, test::object(R"({"content":[{"type":"text","text":"a"},
            {"type":"tool_use","id":"t1","name":"pin_task","input":{"id":"x"}},{"type":"text","text":"b"}],
            "stop_reason":null})")),
            test::FakeResponse::json(200, test::object(R"({"content":[{"type":"tool_use","id":"t2","name":"n","input":{}}],
            "stop_reason":"tool_use"})")),
            test::FakeResponse::json(200, test::object(R"({"content":[{"type":"tool_use","id":"t3","name":"n"}]})")),
            test::FakeResponse{200, {}, "[1,2]", 0}});
    EvalAnthropicClient c = client();
    const QJsonArray tools{test::object(R"({"name":"pin_task","description":"d","input_schema":{"type":"object"}})")};
    const PemmoResponse first = test::runTask(c.complete(QStringLiteral("s"), QStringLiteral("u"), tools, QStringLiteral("m"), 10));
    EXPECT_EQ(first.text, QStringLiteral("a\nb"));
    EXPECT_EQ(first.stopReason, QStringLiteral("unknown"));
    ASSERT_EQ(first.toolCalls.size(), 1u);
    EXPECT_EQ(first.toolCalls[0].input, test::object(R"({"id":"x"})"));
    EXPECT_EQ(backend.requests().first().jsonBody().toObject().value("tools").toArray(), tools);

    const PemmoResponse toolOnly = test::runTask(c.complete(QStringLiteral("s"), QStringLiteral("u"), {}, QStringLiteral("m"), 10));
    EXPECT_EQ(toolOnly.text, QString());
    EXPECT_EQ(toolOnly.toolCalls.size(), 1u);
    EXPECT_FALSE(backend.requests().at(1).jsonBody().toObject().contains("tools"));

    try {
        test::runTask(c.complete(QStringLiteral("s"), QStringLiteral("u"), {}, QStringLiteral("m"), 10));
        FAIL();
    } catch (const EvalAnthropicClient::EvalError& error) {
        EXPECT_EQ(error.kind(), EvalAnthropicClient::EvalError::Kind::noContent);
        EXPECT_EQ(error.description(), QStringLiteral("Anthropic response had no content blocks"));
    }
    try {
        test::runTask(c.complete(QStringLiteral("s"), QStringLiteral("u"), {}, QStringLiteral("m"), 10));
        FAIL();
    } catch (const EvalAnthropicClient::EvalError& error) {
        EXPECT_EQ(error.kind(), EvalAnthropicClient::EvalError::Kind::decodingError);
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("Decode error: ")));
        EXPECT_TRUE(error.description().endsWith(QStringLiteral(" / body: [1,2]")));
    }
}

TEST_F(EvalAnthropicClientTest, RateLimitsAreWaitedOnThreeTimesThenReported)
{
    backend.route("POST", path, test::FakeResponse{429, {}, "slow down", 0});
    std::vector<double> waits;
    EvalAnthropicClient c = client(&waits);
    try {
        test::runTask(c.completeJSON(QStringLiteral("s"), QStringLiteral("u"), QStringLiteral("m"), 1, schema(), Cancellation()));
        FAIL();
    } catch (const EvalAnthropicClient::EvalError& error) {
        EXPECT_EQ(error.statusCode(), 429);
        EXPECT_EQ(error.body(), QStringLiteral("slow down"));
        EXPECT_EQ(error.description(), QStringLiteral("HTTP 429: slow down"));
    }
    EXPECT_EQ(waits, (std::vector<double>{2, 8, 32}));
    EXPECT_EQ(backend.count("POST", path), 4);
}

TEST_F(EvalAnthropicClientTest, ARateLimitThenSuccessWaitsOnceAndAServerErrorIsNotRetried)
{
    backend.routeSequence("POST", path,
        {test::FakeResponse{429, {}, {}, 0},
            test::FakeResponse::json(200, test::object(R"({"content":[{"type":"text","text":"{}"}]})")),
            test::FakeResponse{500, {}, QByteArray(600, 'x'), 0}});
    std::vector<double> waits;
    EvalAnthropicClient c = client(&waits);
    EXPECT_EQ(test::runTask(c.completeJSON(QStringLiteral("s"), QStringLiteral("u"), QStringLiteral("m"), 1, schema(), Cancellation())),
        QStringLiteral("{}"));
    EXPECT_EQ(waits, std::vector<double>{2});
    try {
        test::runTask(c.completeJSON(QStringLiteral("s"), QStringLiteral("u"), QStringLiteral("m"), 1, schema(), Cancellation()));
        FAIL();
    } catch (const EvalAnthropicClient::EvalError& error) {
        EXPECT_EQ(error.statusCode(), 500);
        EXPECT_EQ(error.description(), QStringLiteral("HTTP 500: ") + QString(500, QLatin1Char('x')));
    }
    EXPECT_EQ(backend.count("POST", path), 3);
}

TEST_F(EvalAnthropicClientTest, TransportFailuresArriveAsTheirOwnErrors)
{
    EvalAnthropicClient::Settings settings;
    settings.baseURL = test::FakeBackend::unusedAddress();
    EvalAnthropicClient offline(QStringLiteral("k"), session, settings);
    try {
        test::runTask(offline.completeJSON(QStringLiteral("s"), QStringLiteral("u"), QStringLiteral("m"), 1, schema(), Cancellation()));
        FAIL();
    } catch (const TransportError& error) {
        EXPECT_EQ(error.kind, TransportError::Kind::Offline);
    }

    backend.route("POST", path, test::FakeResponse::json(200, QJsonObject()).delayed(3000));
    settings.baseURL = backend.baseURL();
    settings.timeout = 0.2;
    EvalAnthropicClient slow(QStringLiteral("k"), session, settings);
    try {
        test::runTask(slow.completeJSON(QStringLiteral("s"), QStringLiteral("u"), QStringLiteral("m"), 1, schema(), Cancellation()));
        FAIL();
    } catch (const TransportError& error) {
        EXPECT_EQ(error.kind, TransportError::Kind::TimedOut);
    }
}

}  // namespace
}  // namespace wendril
