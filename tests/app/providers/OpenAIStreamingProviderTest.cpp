#include "providers/OpenAIStreamingProvider.h"

#include "app/providers/ProviderFixtures.h"

#include "assistant/IterationBudget.h"
#include "support/FakeStreamServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::StreamScript;

// Points HOME at a fresh folder with a Codex login, and back afterwards.
class CodexHome {
public:
    CodexHome() : previous_(qgetenv("HOME")) { qputenv("HOME", dir_.path().toUtf8()); }
    ~CodexHome() { qputenv("HOME", previous_); }

    QString path() const { return dir_.path(); }

    void writeLogin(const QJsonObject& tokens)
    {
        QDir(dir_.path()).mkpath(".codex");
        QFile file(dir_.path() + "/.codex/auth.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(QJsonObject{{"tokens", tokens}}).toJson());
    }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};

QByteArray event(const QJsonObject& object)
{
    return test::compact(object);
}

QByteArray delta(const QString& text)
{
    return event({{"type", "response.output_text.delta"}, {"delta", text}});
}

QList<QByteArray> functionCall(const QJsonObject& item)
{
    QJsonObject call = item;
    call.insert("type", "function_call");
    return {event({{"type", "response.output_item.added"}, {"item", call}}),
        event({{"type", "response.output_item.done"}, {"item", call}})};
}

StreamScript reply(QList<QByteArray> events)
{
    QByteArray whole;
    for (const QByteArray& e : events)
        whole += "data: " + e + "\n\n";
    whole += "data: [DONE]\n\n";
    StreamScript script;
    script.pieces = {whole};
    return script;
}

class OpenAIStreamingProviderTest : public testing::Test {
protected:
    void SetUp() override { home.writeLogin({{"access_token", "tok-1"}, {"account_id", "acct-9"}}); }

    std::shared_ptr<OpenAIStreamingProvider> provider()
    {
        OpenAIStreamingProvider::Settings settings;
        settings.baseURL = server.baseURL();
        return std::make_shared<OpenAIStreamingProvider>(
            "gpt-5-codex", "medium", executor.executor(), QStringLiteral("s-1"), session, settings);
    }

    std::vector<ChatEvent> run(const std::shared_ptr<OpenAIStreamingProvider>& p,
        const QList<ToolDefinition>& tools = {{"list_tasks", "Lists", R"({"type":"object"})"}})
    {
        return test::collect(p->stream("Be brief.",
            {{{"role", "system"}, {"content", "S"}}, {{"content", "no role"}}, {{"role", "assistant"}, {"content", "A"}}},
            tools));
    }

    QJsonObject body(qsizetype i) const { return server.requests().at(i).jsonBody().toObject(); }

    // Answers the coming requests in order with the scripts; the last one repeats.
    void answer(QList<StreamScript> scripts)
    {
        scripts_ = std::move(scripts);
        offset_ = server.requests().size();
    }

    CodexHome home;
    QList<StreamScript> scripts_;
    qsizetype offset_ = 0;
    test::FakeStreamServer server{[this](const test::RecordedRequest&) {
        return scripts_.at(std::min(server.requests().size() - 1 - offset_, scripts_.size() - 1));
    }};
    QNetworkAccessManager session;
    test::RecordingExecutor executor;
};

TEST_F(OpenAIStreamingProviderTest, SendsTheRequestTheBackendExpects)
{
    answer({reply({delta("Hi"), delta(" there"), delta("!")})});
    const std::vector<ChatEvent> got = run(provider(),
        {{"list_tasks", "Lists", R"({"type":"object"})"}, {"open", "Open", R"({"type":"object","additionalProperties":true,"properties":{"a":{"type":"object"}}})"},
            {"bad", "Bad", "[]"}});
    EXPECT_EQ(got, (std::vector<ChatEvent>{ChatEvent::token("Hi"), ChatEvent::token(" there"), ChatEvent::token("!"),
                       ChatEvent::messageCompleted("Hi there!")}));

    ASSERT_EQ(server.requests().size(), 1);
    const test::RecordedRequest& request = server.requests().at(0);
    EXPECT_EQ(request.path, "/backend-api/codex/responses");
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer tok-1"));
    EXPECT_EQ(request.header("chatgpt-account-id"), QByteArray("acct-9"));
    EXPECT_EQ(request.header("Accept"), QByteArray("text/event-stream"));
    EXPECT_EQ(request.header("originator"), QByteArray("codex_cli_rs"));
    EXPECT_EQ(request.header("OpenAI-Beta"), QByteArray("responses=experimental"));
    EXPECT_EQ(request.header("session_id")->size(), 36);
    EXPECT_FALSE(QUuid::fromString(QString::fromLatin1(*request.header("session_id"))).isNull());
    EXPECT_EQ(*request.header("session_id"), request.header("session_id")->toUpper());
    EXPECT_EQ(body(0), test::object(R"({
        "model": "gpt-5-codex", "instructions": "Be brief.", "stream": true, "store": false,
        "reasoning": {"effort": "medium"},
        "input": [
            {"role": "system", "content": [{"type": "input_text", "text": "S"}]},
            {"role": "user", "content": [{"type": "input_text", "text": "no role"}]},
            {"role": "assistant", "content": [{"type": "output_text", "text": "A"}]}],
        "tools": [
            {"type": "function", "name": "list_tasks", "description": "Lists",
             "parameters": {"type": "object", "properties": {}, "additionalProperties": false}},
            {"type": "function", "name": "open", "description": "Open",
             "parameters": {"type": "object", "additionalProperties": true, "properties": {"a": {"type": "object"}}}}]})"));
}

TEST_F(OpenAIStreamingProviderTest, RunsFunctionCallsInOrderAndPostsTheirOutputs)
{
    answer({reply(functionCall({{"call_id", "c1"}, {"name", "list_tasks"}, {"arguments", R"({"a":1})"}})
                   << functionCall({{"id", "item-2"}, {"name", "create_task"}})
                   << functionCall({{"name", ""}, {"call_id", "c3"}})),
        reply({delta("Done.")})});
    const std::vector<ChatEvent> got = run(provider());
    EXPECT_EQ(got, (std::vector<ChatEvent>{ChatEvent::toolDetected("list_tasks"), ChatEvent::toolDetected("create_task"),
                       ChatEvent::toolExecuting("list_tasks"),
                       ChatEvent::toolCompleted("list_tasks", R"({"a":1})", "result of list_tasks"),
                       ChatEvent::toolExecuting("create_task"), ChatEvent::toolCompleted("create_task", "{}", "result of create_task"),
                       ChatEvent::token("Done."), ChatEvent::messageCompleted("Done.")}));
    ASSERT_EQ(executor.calls->size(), 2u);
    EXPECT_EQ(executor.calls->at(0).input, QJsonObject({{"a", 1}}));
    EXPECT_EQ(executor.calls->at(0).sessionId, QStringLiteral("s-1"));

    const QJsonArray input = body(1).value("input").toArray();
    ASSERT_EQ(input.size(), 7);
    EXPECT_EQ(input[3].toObject(), test::object(R"({"type":"function_call","call_id":"c1","name":"list_tasks","arguments":"{\"a\":1}"})"));
    EXPECT_EQ(input[4].toObject(), test::object(R"({"type":"function_call","call_id":"item-2","name":"create_task","arguments":"{}"})"));
    EXPECT_EQ(input[5].toObject(), test::object(R"({"type":"function_call_output","call_id":"c1","output":"result of list_tasks"})"));
    EXPECT_EQ(input[6].toObject().value("call_id"), "item-2");
    EXPECT_NE(server.requests().at(0).header("session_id"), server.requests().at(1).header("session_id"));
}

// Every message the program logs while it lives, whatever its category.
class EveryLogLine {
public:
    EveryLogLine()
    {
        lines_ = &lines;
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            lines_->append(message);
        });
    }
    ~EveryLogLine()
    {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
        lines_ = nullptr;
    }
    QStringList lines;

private:
    static inline QStringList* lines_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

// The Codex login is read for each request, so a login renewed mid-turn
// signs the next request; it is never logged, and no file but the login's
// own holds it.
TEST_F(OpenAIStreamingProviderTest, TheLoginIsReadForEachRequestAndNeverLoggedOrCopied)
{
    EveryLogLine log;
    answer({reply(functionCall({{"call_id", "c1"}, {"name", "list_tasks"}})), reply({delta("Done.")})});
    *executor.onCall = [this](const QString&) { home.writeLogin({{"access_token", "tok-2"}, {"account_id", "acct-7"}}); };
    run(provider());
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests().at(0).header("Authorization"), QByteArray("Bearer tok-1"));
    EXPECT_EQ(server.requests().at(1).header("Authorization"), QByteArray("Bearer tok-2"));
    EXPECT_EQ(server.requests().at(1).header("chatgpt-account-id"), QByteArray("acct-7"));

    // An expired login's refusal is logged no more than a success.
    StreamScript refused;
    refused.status = 401;
    refused.pieces = {"{}"};
    answer({refused});
    run(provider());

    for (const QString& line : log.lines)
        for (const char* secret : {"tok-1", "tok-2", "acct-9", "acct-7"})
            EXPECT_FALSE(line.contains(QLatin1String(secret))) << line.toStdString();
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.endsWith("/.codex/auth.json"))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("tok-")) << path.toStdString();
    }
}

TEST_F(OpenAIStreamingProviderTest, After24RoundsOfCallsOneLastRequestOffersNoTools)
{
    struct Case {
        const char* name;
        StreamScript last;
        ChatEvent end;
    };
    for (const Case& c : {Case{"sums up", reply({delta("Summary")}), ChatEvent::messageCompleted("Summary")},
             Case{"still calls", reply(functionCall({{"call_id", "x"}, {"name", "list_tasks"}})),
                 ChatEvent::error("Too many tool iterations. Please simplify your request.")}}) {
        SCOPED_TRACE(c.name);
        const qsizetype before = server.requests().size();
        QList<StreamScript> scripts;
        for (int i = 0; i < 24; ++i)
            scripts << reply(functionCall({{"call_id", QString::number(i)}, {"name", "list_tasks"}}));
        answer(scripts << c.last);
        const std::vector<ChatEvent> got = run(provider());
        ASSERT_EQ(server.requests().size() - before, 25);
        EXPECT_EQ(got.back(), c.end);
        EXPECT_EQ(body(before + 23).value("tools").toArray().size(), 1);
        const QJsonObject grace = body(before + 24);
        EXPECT_TRUE(grace.value("tools").toArray().isEmpty());
        EXPECT_EQ(grace.value("input").toArray().last().toObject().value("content").toArray()[0].toObject().value("text"),
            IterationBudget::graceUserMessage);
    }
}

TEST_F(OpenAIStreamingProviderTest, FailuresEndTheTurnWithOneSentence)
{
    struct Case {
        const char* name;
        int status;
        QString text;
    };
    for (const Case& c : {Case{"expired login", 401, "OpenAI provider HTTP 401 \u2014 re-run `codex login`."},
             Case{"server error", 500, "OpenAI provider HTTP 500."}, Case{"not exactly 200", 201, "OpenAI provider HTTP 201."}}) {
        SCOPED_TRACE(c.name);
        StreamScript script;
        script.status = c.status;
        script.pieces = {"{}"};
        answer({script});
        EXPECT_EQ(run(provider()), std::vector<ChatEvent>{ChatEvent::error(c.text)});
    }

    home.writeLogin({{"access_token", ""}});
    const qsizetype before = server.requests().size();
    EXPECT_EQ(run(provider()), std::vector<ChatEvent>{ChatEvent::error(
        "No Codex login found. Run `codex login` (ChatGPT subscription) to use the OpenAI provider.")});
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(OpenAIStreamingProviderTest, CancelWhileAToolRunsSkipsTheRestOfTheRound)
{
    answer({reply(functionCall({{"call_id", "c1"}, {"name", "create_task"}}) << functionCall({{"call_id", "c2"}, {"name", "list_tasks"}}))});
    auto p = provider();
    *executor.onCall = [p](const QString&) { p->cancel(); };
    const std::vector<ChatEvent> got = run(p);
    EXPECT_EQ(executor.calls->size(), 1u);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[3], ChatEvent::toolCompleted("create_task", "{}", "result of create_task"));
    EXPECT_EQ(got[4], ChatEvent::cancelled());
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(OpenAIStreamingProviderTest, TheCatalogsHeadersFollowTheLogin)
{
    EXPECT_EQ(OpenAIStreamingProvider::codexAuthHeaders(),
        (QMap<QByteArray, QByteArray>{{"Authorization", "Bearer tok-1"}, {"originator", "codex_cli_rs"},
            {"chatgpt-account-id", "acct-9"}}));
    home.writeLogin({{"access_token", "tok-2"}});
    EXPECT_EQ(OpenAIStreamingProvider::codexAuthHeaders(),
        (QMap<QByteArray, QByteArray>{{"Authorization", "Bearer tok-2"}, {"originator", "codex_cli_rs"}}));
}

}  // namespace
}  // namespace wendril
