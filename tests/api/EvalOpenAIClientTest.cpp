#include "api/EvalOpenAIClient.h"

#include "support/FakeStreamServer.h"
#include "support/SyncFixtures.h"
#include "support/TestValues.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::StreamScript;

const QString token = QStringLiteral("tok-SECRET-123");

// Points HOME at a fresh folder for the test and back afterwards.
class CodexHome {
public:
    CodexHome() : previous_(qgetenv("HOME")) { qputenv("HOME", dir_.path().toUtf8()); }
    ~CodexHome() { qputenv("HOME", previous_); }

    void writeLogin(const QByteArray& content)
    {
        QDir(dir_.path()).mkpath(QStringLiteral(".codex"));
        QFile file(dir_.path() + QStringLiteral("/.codex/auth.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    void removeLogin() { QFile::remove(dir_.path() + QStringLiteral("/.codex/auth.json")); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};

QByteArray login(const QString& accessToken, const std::optional<QString>& accountId = QStringLiteral("acct-1"))
{
    QJsonObject tokens{{"access_token", accessToken}};
    if (accountId)
        tokens.insert("account_id", *accountId);
    return QJsonDocument(QJsonObject{{"tokens", tokens}}).toJson();
}

QByteArray delta(const QString& text)
{
    return QJsonDocument(QJsonObject{{"type", "response.output_text.delta"}, {"delta", text}}).toJson(QJsonDocument::Compact);
}

QByteArray completed(const QString& text)
{
    const QJsonObject event{{"type", "response.completed"},
        {"response",
            QJsonObject{{"output",
                QJsonArray{QJsonObject{{"type", "reasoning"}},
                    QJsonObject{{"type", "message"},
                        {"content", QJsonArray{QJsonObject{{"type", "output_text"}, {"text", text}}}}}}}}}};
    return QJsonDocument(event).toJson(QJsonDocument::Compact);
}

class EvalOpenAIClientTest : public testing::Test {
protected:
    EvalOpenAIClient client(double timeout = 60)
    {
        EvalOpenAIClient::Settings settings;
        settings.baseURL = server.baseURL();
        settings.timeout = timeout;
        return EvalOpenAIClient(QStringLiteral("gpt-5-codex"), QStringLiteral("medium"), session, settings);
    }

    QString ask(EvalOpenAIClient& c)
    {
        return test::runTask(c.completeJSON(QStringLiteral("Be brief."), QStringLiteral("Plan"), QStringLiteral("ignored"), 9,
            test::object(R"({"type":"object"})"), Cancellation()));
    }

    CodexHome home;
    StreamScript script = StreamScript::events({delta(QStringLiteral("{\"ok\":")), delta(QStringLiteral("true, \"w\":\"é\"}"))});
    test::FakeStreamServer server{[this](const test::RecordedRequest&) { return script; }};
    QNetworkAccessManager session;
};

TEST_F(EvalOpenAIClientTest, StreamsTheAnswerAcrossPieceBordersWithTheLoginsHeaders)
{
    home.writeLogin(login(token));
    EvalOpenAIClient c = client();
    EXPECT_EQ(ask(c), QStringLiteral("{\"ok\":true, \"w\":\"é\"}"));
    ASSERT_EQ(server.requests().size(), 1);
    const test::RecordedRequest& request = server.requests().first();
    EXPECT_EQ(request.path, QByteArray("/backend-api/codex/responses"));
    EXPECT_EQ(request.header("authorization"), "Bearer " + token.toUtf8());
    EXPECT_EQ(request.header("chatgpt-account-id"), QByteArray("acct-1"));
    EXPECT_EQ(request.header("accept"), QByteArray("text/event-stream"));
    EXPECT_EQ(request.header("originator"), QByteArray("codex_cli_rs"));
    EXPECT_EQ(request.header("openai-beta"), QByteArray("responses=experimental"));
    EXPECT_EQ(request.header("session_id").value_or(QByteArray()).size(), 36);
    const QJsonObject body = request.jsonBody().toObject();
    EXPECT_EQ(body.keys(), QStringList({"input", "instructions", "model", "reasoning", "store", "stream"}));
    EXPECT_EQ(body.value("model"), QJsonValue("gpt-5-codex"));
    EXPECT_EQ(body.value("instructions").toString(),
        QStringLiteral("Be brief.\n\nRespond with ONLY a JSON object conforming to this JSON Schema \u2014 no prose, no "
                       "markdown fences:\n{\"type\":\"object\"}"));
    EXPECT_EQ(body.value("reasoning").toObject(), QJsonObject({{"effort", "medium"}}));
    EXPECT_EQ(body.value("input").toArray().first().toObject().value("content").toArray().first().toObject(),
        QJsonObject({{"type", "input_text"}, {"text", "Plan"}}));
}

TEST_F(EvalOpenAIClientTest, TheLoginIsReadFreshForEveryCallAndNeverLogged)
{
    home.writeLogin(login(token, std::nullopt));
    QStringList logged;
    static QStringList* sink = nullptr;
    sink = &logged;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { sink->append(message); });
    EvalOpenAIClient c = client();
    ask(c);
    EXPECT_EQ(server.requests().first().header("chatgpt-account-id"), std::nullopt);
    EXPECT_NE(server.requests().first().header("session_id"), std::nullopt);

    home.writeLogin(login(QStringLiteral("tok-NEW")));
    ask(c);
    EXPECT_EQ(server.requests().at(1).header("authorization"), QByteArray("Bearer tok-NEW"));
    EXPECT_NE(server.requests().at(0).header("session_id"), server.requests().at(1).header("session_id"));

    home.removeLogin();
    try {
        ask(c);
        FAIL();
    } catch (const EvalOpenAIClient::EvalError& error) {
        EXPECT_EQ(error.kind(), EvalOpenAIClient::EvalError::Kind::noAuth);
        EXPECT_EQ(error.description(), QStringLiteral("No Codex login (~/.codex/auth.json). Run `codex login`."));
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(server.requests().size(), 2) << "no login, no traffic";
    for (const QString& line : logged)
        EXPECT_FALSE(line.contains(QStringLiteral("tok-"))) << line.toStdString();
}

TEST_F(EvalOpenAIClientTest, UnusableLoginsCountAsNone)
{
    for (const QByteArray& content : {login(QString()), QByteArray("{not json"), QByteArray(R"({"tokens":"x"})"),
             QByteArray(R"({"tokens":{"access_token":5}})")}) {
        home.writeLogin(content);
        EXPECT_FALSE(EvalOpenAIClient::hasCodexAuth()) << content.toStdString();
    }
    home.writeLogin(login(token));
    EXPECT_TRUE(EvalOpenAIClient::hasCodexAuth());
}

TEST_F(EvalOpenAIClientTest, TheStreamedTextWinsOverTheCompletedText)
{
    home.writeLogin(login(token));
    EvalOpenAIClient c = client();
    script = StreamScript::events({delta(QStringLiteral("streamed")), completed(QStringLiteral("completed")), "[DONE]"});
    EXPECT_EQ(ask(c), QStringLiteral("streamed"));
    script = StreamScript::events(
        {"not json", R"({"no":"type"})", completed(QStringLiteral("```json\n{\"a\":1}\n```")), "[DONE]"});
    EXPECT_EQ(ask(c), QStringLiteral("{\"a\":1}"));
    script = StreamScript::events({});
    EXPECT_EQ(ask(c), QString());
}

TEST_F(EvalOpenAIClientTest, CompleteConvertsToolsAndCollectsFunctionCalls)
{
    home.writeLogin(login(token));
    EvalOpenAIClient c = client();
    const QByteArray call1 = R"({"type":"response.output_item.done","item":{"type":"function_call","id":"fc_1","name":"pin_task","arguments":"{\"id\":\"t\"}"}})";
    const QByteArray call2 = R"({"type":"response.output_item.done","item":{"type":"function_call","call_id":"c2","name":"","arguments":"{}"}})";
    const QByteArray call3 = R"({"type":"response.output_item.done","item":{"type":"function_call","call_id":"c3","name":"x","arguments":"nope"}})";
    script = StreamScript::events({call1, call2, call3});
    const QJsonArray tools{test::object(R"({"name":"pin_task","description":"Pin","input_schema":{"type":"object","additionalProperties":true}})"),
        test::object(R"({"name":"bare"})"), test::object(R"({"description":"no name"})"),
        test::object(R"({"name":"list","input_schema":{"type":"array"}})")};
    const PemmoResponse response = test::runTask(c.complete(QStringLiteral("s"), QStringLiteral("u"), tools, std::nullopt, 300));
    EXPECT_EQ(response.stopReason, QStringLiteral("tool_use"));
    ASSERT_EQ(response.toolCalls.size(), 2u);
    EXPECT_EQ(response.toolCalls[0], (PemmoResponse::ToolCall{QStringLiteral("fc_1"), QStringLiteral("pin_task"), test::object(R"({"id":"t"})")}));
    EXPECT_EQ(response.toolCalls[1], (PemmoResponse::ToolCall{QStringLiteral("c3"), QStringLiteral("x"), QJsonObject()}));

    const QJsonArray sent = server.requests().first().jsonBody().toObject().value("tools").toArray();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent.at(0).toObject(), test::object(R"({"type":"function","name":"pin_task","description":"Pin",
        "parameters":{"type":"object","additionalProperties":true,"properties":{}}})"));
    EXPECT_EQ(sent.at(1).toObject(), test::object(R"({"type":"function","name":"bare","description":"",
        "parameters":{"type":"object","additionalProperties":false,"properties":{}}})"));
    EXPECT_EQ(sent.at(2).toObject().value("parameters").toObject(), test::object(R"({"type":"array"})"));
    EXPECT_EQ(server.requests().first().jsonBody().toObject().value("model"), QJsonValue("gpt-5-codex"));
}

TEST_F(EvalOpenAIClientTest, FailuresAreThisClientsOwnAndNameTheCodexBackend)
{
    home.writeLogin(login(token));
    EvalOpenAIClient c = client(0.3);
    const auto failure = [&]() -> EvalOpenAIClient::EvalError {
        try {
            ask(c);
        } catch (const EvalOpenAIClient::EvalError& error) {
            return error;
        }
        throw std::runtime_error("no error");
    };

    script = StreamScript{401, {}, {"unauthorized"}};
    EXPECT_EQ(failure().description(), QStringLiteral("OpenAI Responses HTTP 401 \u2014 re-run `codex login`."));
    script = StreamScript{500, {}, {}};
    EXPECT_EQ(failure().description(), QStringLiteral("OpenAI Responses HTTP 500"));

    script = StreamScript::events({delta(QStringLiteral("{\"half\""))});
    script.ending = StreamScript::Ending::CloseMidStream;
    EvalOpenAIClient::EvalError broken = failure();
    EXPECT_EQ(broken.kind(), EvalOpenAIClient::EvalError::Kind::network);
    EXPECT_FALSE(broken.description().contains(QStringLiteral("Anthropic")));

    script = StreamScript::events({delta(QStringLiteral("{"))});
    script.ending = StreamScript::Ending::Hang;
    EvalOpenAIClient::EvalError hung = failure();
    EXPECT_EQ(hung.transport()->kind, TransportError::Kind::TimedOut);
    EXPECT_TRUE(hung.description().contains(QStringLiteral("OpenAI Codex backend")));

    EvalOpenAIClient::Settings settings;
    settings.baseURL = test::FakeBackend::unusedAddress();
    EvalOpenAIClient offline(QStringLiteral("m"), QStringLiteral("low"), session, settings);
    try {
        ask(offline);
        FAIL();
    } catch (const EvalOpenAIClient::EvalError& error) {
        EXPECT_EQ(error.description(),
            QStringLiteral("Can't reach the OpenAI Codex backend (127.0.0.1). Check your internet connection and try again."));
    }
}

TEST(EvalOpenAIClient, StripJSONFences)
{
    EXPECT_EQ(EvalOpenAIClient::stripJSONFences(QStringLiteral("  ```json\n{\"a\":1}\n```  ")), QStringLiteral("{\"a\":1}"));
    EXPECT_EQ(EvalOpenAIClient::stripJSONFences(QStringLiteral("```{\"a\":1}```")), QStringLiteral("```{\"a\":1}"));
    EXPECT_EQ(EvalOpenAIClient::stripJSONFences(QStringLiteral("\n{\"a\":1}\t")), QStringLiteral("{\"a\":1}"));
}

}  // namespace
}  // namespace wendril
