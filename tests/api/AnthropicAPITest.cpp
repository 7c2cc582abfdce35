/*
 * Drives AnthropicAPI::requestPlanning against a FakeBackend and checks both the request sent and
 * the kind of result each reply leads to. Most tests go through Fixture, which sets up one reply,
 * starts the call and waits for its completion. The result is a variant holding a plan, an
 * AnthropicError, a DecodingError or a TransportError, and the tests mainly check which one came
 * back. The last test calls extractJSON directly, without a request.
 */
#include "api/AnthropicAPI.h"
#include "support/AwaitCompletion.h"
#include "support/FakeBackend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace wendril;
using AnthropicAPI::AnthropicError;
using test::FakeBackend;
using test::FakeResponse;

namespace {

const QByteArray path = "/v1/messages";

// Holds all three keys of a plan; suggestions alone is rejected as the wrong shape further down.
const char* planJson =
    R"({"suggestions":[{"task_id":"T1","reasoning":"Due today"}],"alternatives":[],"calendar_summary":"Free morning"})";

// Without text the key is left out altogether, which is not the same as an empty string. That
// makes it possible to build a text block that has no text.
QJsonObject block(const QString& type, const std::optional<QString>& text = std::nullopt)
{
    QJsonObject result{{"type", type}};
    if (text)
        result.insert("text", *text);
    return result;
}

// A Messages API answer with these content blocks.
FakeResponse answer(const QJsonArray& content)
{
    return FakeResponse::json(200, QJsonObject{{"id", "msg_1"}, {"role", "assistant"}, {"content", content}});
}

FakeResponse textAnswer(const QString& text)
{
    return answer(QJsonArray{block("text", text)});
}

struct Fixture {
    FakeBackend backend;
    QNetworkAccessManager session;
    // Reads the backend's address, so it must stay declared after backend: members are initialised
    // in the order of declaration. Tests that need another timeout or address change it before
    // calling request.
    AnthropicAPI::Settings settings{backend.baseURL(), 30};

    // May be called again on the same fixture: the route is set anew each time, so each call gets
    // the reply passed to it.
    AnthropicAPI::Result request(const FakeResponse& response)
    {
        backend.route("POST", path, response);
        return test::awaitCompletion<AnthropicAPI::Result>(
            [&](auto completion) {
                // PostsTheMessagesRequest looks for these same four strings in the headers and
                // body, so change both together.
                AnthropicAPI::requestPlanning(session, QStringLiteral("sk-test-key"), QStringLiteral("claude-test"),
                    QStringLiteral("You plan days."), QStringLiteral("Plan my Tuesday."), completion, settings);
            },
            AnthropicError::RequestFailed);
    }
};

// Gives nullopt for a plan, a decoding error or a transport error, so comparing it with an
// AnthropicError fails the check instead of throwing on the wrong alternative.
std::optional<AnthropicError> errorOf(const AnthropicAPI::Result& result)
{
    if (const auto* error = std::get_if<AnthropicError>(&result))
        return *error;
    return std::nullopt;
}

bool isDecodingError(const AnthropicAPI::Result& result)
{
    return std::holds_alternative<DecodingError>(result);
}

}  // namespace

TEST(AnthropicAPI, PostsTheMessagesRequest)
{
    Fixture f;
    const AnthropicAPI::Result result = f.request(textAnswer(QString::fromUtf8(planJson)));
    ASSERT_TRUE(std::holds_alternative<PlanningResponse>(result));

    // Exactly one request must have gone out, and first() below needs at least one.
    ASSERT_EQ(f.backend.requests().size(), 1);
    const test::RecordedRequest& sent = f.backend.requests().first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, path);
    EXPECT_EQ(sent.header("x-api-key"), QByteArray("sk-test-key"));
    EXPECT_EQ(sent.header("anthropic-version"), QByteArray("2023-06-01"));
    EXPECT_EQ(sent.header("content-type"), QByteArray("application/json"));
    const QJsonObject expected{
        {"model", "claude-test"},
        {"max_tokens", 1024},
        {"system", "You plan days."},
        {"messages", QJsonArray{QJsonObject{{"role", "user"}, {"content", "Plan my Tuesday."}}}},
    };
    // Compares the whole object, so an extra key in the body fails the test as well as a missing
    // one.
    EXPECT_EQ(sent.jsonBody(), QJsonValue(expected));
    // An integer, not 1024.0.
    EXPECT_TRUE(sent.body.contains("\"max_tokens\":1024,") || sent.body.endsWith("\"max_tokens\":1024}"))
        << sent.body.toStdString();
}

TEST(AnthropicAPI, DecodesThePlanFromTheReplyText)
{
    const QString plan = QString::fromUtf8(planJson);
    const std::vector<std::pair<const char*, QString>> replies{
        {"json fence", QStringLiteral("```json\n") + plan + QStringLiteral("\n```")},
        {"bare with spaces", QStringLiteral("  \n\t") + plan + QStringLiteral(" \n\n")},
        {"prose around the fence",
            QStringLiteral("Here is your plan:\n```json\n") + plan + QStringLiteral("\n```\nEnjoy the day!")},
    };
    for (const auto& [name, text] : replies) {
        SCOPED_TRACE(name);
        Fixture f;
        const AnthropicAPI::Result result = f.request(textAnswer(text));
        ASSERT_TRUE(std::holds_alternative<PlanningResponse>(result));
        const auto& response = std::get<PlanningResponse>(result);
        // Has to stop the test on a mismatch, since the next line indexes the first suggestion.
        ASSERT_EQ(response.suggestions.size(), 1u);
        EXPECT_EQ(response.suggestions[0], (PlanningSuggestion{"T1", "Due today"}));
        EXPECT_TRUE(response.alternatives.empty());
        EXPECT_EQ(response.calendarSummary, QStringLiteral("Free morning"));
    }
}

TEST(AnthropicAPI, UnusableJsonFailsWithTheDecodersError)
{
    const QString plan = QString::fromUtf8(planJson);
    // The unclosed fence leaves the prose in front of the plan, and the upper-case one leaves the
    // word JSON there, so neither text parses. The last row is valid JSON but lacks the other
    // keys. All three must end as a DecodingError, not as AnthropicError::InvalidJSON.
    const std::vector<std::pair<const char*, QString>> replies{
        {"unclosed fence with prose", QStringLiteral("Sure!\n```json\n") + plan},
        {"upper-case JSON fence", QStringLiteral("```JSON\n") + plan + QStringLiteral("\n```")},
        {"wrong shape", QStringLiteral(R"({"suggestions":[]})")},
    };
    for (const auto& [name, text] : replies) {
        SCOPED_TRACE(name);
        Fixture f;
        EXPECT_TRUE(isDecodingError(f.request(textAnswer(text))));
    }
}

TEST(AnthropicAPI, UsesTheFirstTextBlockOnly)
{
    Fixture f;
    const QString plan = QString::fromUtf8(planJson);
    // The thinking block is skipped and the first text block gives the plan. The trailing "not
    // json" would spoil the result if the blocks were joined or the last one were used.
    const AnthropicAPI::Result result =
        f.request(answer(QJsonArray{block("thinking"), block("text", plan), block("text", "not json")}));
    EXPECT_TRUE(std::holds_alternative<PlanningResponse>(result));

    // A first text block without text is not passed over for a later one.
    EXPECT_EQ(errorOf(f.request(answer(QJsonArray{block("text"), block("text", plan)}))),
        AnthropicError::NoTextContent);
    EXPECT_EQ(errorOf(f.request(answer(QJsonArray{}))), AnthropicError::NoTextContent);
    // The type decides: a plan inside a thinking block does not count as text.
    EXPECT_EQ(errorOf(f.request(answer(QJsonArray{block("thinking", plan)}))), AnthropicError::NoTextContent);
}

TEST(AnthropicAPI, RefusedStatusesFailWhateverTheBody)
{
    for (const int status : {401, 529, 302, 404}) {
        SCOPED_TRACE(status);
        Fixture f;
        // The body carries a usable plan, so only the status can make the call fail.
        const FakeResponse refusal = FakeResponse::json(
            status, QJsonObject{{"content", QJsonArray{block("text", QString::fromUtf8(planJson))}}});
        EXPECT_EQ(errorOf(f.request(refusal)), AnthropicError::RequestFailed);
    }
}

TEST(AnthropicAPI, BodyThatIsNotAnAnswerFailsWithTheDecodersError)
{
    Fixture f;
    // Valid JSON without a content key is a decoding error, whereas an empty content array gives
    // NoTextContent.
    EXPECT_TRUE(isDecodingError(f.request(FakeResponse::json(200, QJsonObject{{"type", "message"}}))));
    FakeResponse notJson = FakeResponse::empty(200);
    notJson.body = "<html>oops</html>";
    EXPECT_TRUE(isDecodingError(f.request(notJson)));
}

TEST(AnthropicAPI, LoneSurrogateInTheTextIsInvalidJson)
{
    Fixture f;
    FakeResponse reply = FakeResponse::empty(200);
    reply.body = R"({"content":[{"type":"text","text":"{\"calendar_summary\":\"\ud800\"}"}]})";
    reply = reply.withHeader("Content-Type", "application/json");
    EXPECT_EQ(errorOf(f.request(reply)), AnthropicError::InvalidJSON);
}

TEST(AnthropicAPI, TransportFailuresPassThrough)
{
    {
        Fixture f;
        // Must stay well below the reply's delay, or the plan would arrive before the call times
        // out.
        f.settings.timeout = 0.2;
        const AnthropicAPI::Result result = f.request(textAnswer(QString::fromUtf8(planJson)).delayed(3000));
        ASSERT_TRUE(std::holds_alternative<TransportError>(result));
        EXPECT_EQ(std::get<TransportError>(result).kind, TransportError::Kind::TimedOut);
    }
    {
        Fixture f;
        // The reply is still routed on the fixture's backend, but the call goes elsewhere; a
        // failed connection is reported as Offline.
        f.settings.baseURL = FakeBackend::unusedAddress();
        const AnthropicAPI::Result result = f.request(textAnswer(QString::fromUtf8(planJson)));
        ASSERT_TRUE(std::holds_alternative<TransportError>(result));
        EXPECT_EQ(std::get<TransportError>(result).kind, TransportError::Kind::Offline);
    }
}

TEST(AnthropicAPI, CancelEndsTheCallOnceAsCancelled)
{
    Fixture f;
    // The delay keeps the call pending, so that the cancel comes before any answer. The call is
    // made by hand here because Fixture::request does not give out the APICall.
    f.backend.route("POST", path, textAnswer(QString::fromUtf8(planJson)).delayed(3000));
    const AnthropicAPI::Result result = test::awaitCompletion<AnthropicAPI::Result>(
        [&](auto completion) {
            APICall call = AnthropicAPI::requestPlanning(
                f.session, "key", "model", "system", "user", completion, f.settings);
            call.cancel();
            // Cancelling again must be harmless and leave the result as Cancelled.
            call.cancel();
        },
        AnthropicError::RequestFailed);
    ASSERT_TRUE(std::holds_alternative<TransportError>(result));
    EXPECT_EQ(std::get<TransportError>(result).kind, TransportError::Kind::Cancelled);
}

TEST(AnthropicAPI, ExtractJSON)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // Only a lower-case json tag is dropped with its fence. For "```JSON" the plain pair applies,
    // so the tag stays as part of the content: "JSON\n{\"a\":1}". The result is trimmed in each
    // case, and six backticks form a pair with nothing between, which gives an empty string.
    const std::vector<Case> cases{
        {"```json\n{\"a\":1}\n```", "{\"a\":1}"},
        {"Intro\n```json {\"a\":1} ``` outro", "{\"a\":1}"},
        // The json fence wins over an earlier plain pair.
        {"```x``` then ```json\n{\"b\":2}\n```", "{\"b\":2}"},
        // An unclosed json fence falls back to the first pair of fences...
        {"```\n{\"a\":1}\n``` and ```json", "{\"a\":1}"},
        // ...or, with no pair, to the whole text.
        {"  Sure: ```json\n{\"a\":1}\n", "Sure: ```json\n{\"a\":1}"},
        {"```JSON\n{\"a\":1}\n```", "JSON\n{\"a\":1}"},
        {"```javascript\n{}\n```", "javascript\n{}"},
        {"```\n{\"a\":1}\n```", "{\"a\":1}"},
        {"\n {\"a\":1} \n", "{\"a\":1}"},
        {"``````", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnthropicAPI::detail::extractJSON(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.text;
    }
}
