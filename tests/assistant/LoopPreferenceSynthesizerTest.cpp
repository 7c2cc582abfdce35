/*
 * Checks how a week of suggestion outcomes is distilled into at most three planning preferences by
 * a language model. The prompt builder supplies system text, user message and schema; the
 * synthesizer sends them, parses the answer, and on an answer that doesn't validate asks once more
 * with the error and the rejected text added. Each run ends in a LoopOutcome that holds either the
 * list or a sentence for the user. Most tests script the client's answers and inspect the recorded
 * calls, while one sends a real HTTP request to a fake backend.
 */
#include "assistant/LoopPreferenceSynthesizer.h"

#include "api/ErrorClassifier.h"
#include "api/EvalAnthropicClient.h"
#include "coding/DecodingError.h"
#include "support/FakeBackend.h"
#include "support/ScriptedLLMClient.h"
#include "support/SyncFixtures.h"
#include "support/TestValues.h"

#include <QJsonArray>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using Client = test::ScriptedLLMClient;

// The numbers agree with each other: 0 + 4 accepted and 10 + 2 declined across the sources make 4
// and 12, together 16. It returns the same values on each call, so a test can build the expected
// message from a fresh summary.
SuggestionOutcomeSummary summary()
{
    SuggestionOutcomeSummary s;
    s.windowDays = 7;
    s.totalResolved = 16;
    s.accepted = 4;
    s.declined = 12;
    s.bySource = {{"connector:slack", 0, 10, 0, 0}, {"brief", 4, 2, 0, 0}};
    return s;
}

// Keeps the client next to the outcome, so a test can still look at the recorded calls once the
// run is over.
struct Distillation {
    LoopOutcome outcome;
    std::shared_ptr<Client> client;
};

// The answers are consumed in order, one for each call the synthesizer makes. A test that expects
// a retry therefore passes two.
Distillation distill(std::deque<Client::Answer> answers, double deadline = LoopPreferenceSynthesizer::defaultDeadline)
{
    auto client = std::make_shared<Client>(std::move(answers));
    const LoopPreferenceSynthesizer synthesizer(client, Clock::system(), deadline);
    return {test::runTask(synthesizer.distill(summary())), client};
}

// Reads error() only when the outcome is a failure. An unexpected success shows up as a readable
// marker in the failed comparison.
QString failureOf(const LoopOutcome& outcome)
{
    return outcome.isDistilled() ? QStringLiteral("<distilled>") : outcome.error();
}

TEST(LoopPromptBuilder, PromptsAndSchemaAreExact)
{
    const QStringList system = LoopPromptBuilder::systemPrompt().split(QLatin1Char('\n'));
    ASSERT_EQ(system.size(), 7);
    EXPECT_TRUE(system[0].startsWith("You study how a user accepts and declines the planner's task suggestions and "
                                     "distill DURABLE planning preferences \u2014 standing rules"));
    EXPECT_TRUE(system[0].endsWith("a `preferences` array of 0 to 3 short imperative statements. Rules:"));
    EXPECT_EQ(system[1], QString());
    EXPECT_EQ(system[4], "- A high accept rate is signal too: \"Accepts most GitHub review suggestions\".");
    EXPECT_TRUE(system[3].endsWith("Present tense, \u226412 words, no numbers."));
    EXPECT_EQ(system[6], "- Prefer 1-2 strong preferences over 3 weak ones. Quality over quantity.");

    // The aggregate is compared with the summary's own formattedBlock, so this test fixes the
    // frame around it and leaves the block's wording free to change.
    EXPECT_EQ(LoopPromptBuilder::userMessage(summary()),
        "Distill durable planning preferences from this week of suggestion outcomes:\n\n<aggregate>\n"
            + summary().formattedBlock() + "\n</aggregate>");

    // Compared as JSON objects, so the order of keys and the spacing don't matter. The schema
    // mentions the limit of three only in a description, which is why parse has to enforce it.
    EXPECT_EQ(LoopPromptBuilder::jsonSchema(),
        test::object(R"({"type":"object","additionalProperties":false,"required":["preferences"],
            "properties":{"preferences":{"type":"array","items":{"type":"string"},
            "description":"0 to 3 short durable planning-preference statements, each grounded in the aggregate"}}})"));
}

TEST(LoopPreferenceSynthesizer, ParseTrimsDropsBlanksAndKeepsThree)
{
    EXPECT_EQ(LoopPreferenceSynthesizer::parse(R"({"preferences":["a","b","c","d","e"]})"),
        (QStringList{"a", "b", "c"}));
    EXPECT_EQ(LoopPreferenceSynthesizer::parse("{\"preferences\":[\"  Declines Slack captures \\n\",\"\"]}"),
        (QStringList{"Declines Slack captures"}));
    // Blank entries are dropped before the limit is applied: six entries leave a, b, c and d, and
    // the first three stay. Cutting to three first would leave only "a". The unknown key "why" is
    // tolerated.
    EXPECT_EQ(LoopPreferenceSynthesizer::parse(R"({"preferences":[" ","\t","a","b","c","d"],"why":1})"),
        (QStringList{"a", "b", "c"}));
    EXPECT_EQ(LoopPreferenceSynthesizer::parse(R"({"preferences":[]})"), QStringList());

    // An empty array is valid, but a missing key, null or a plain string is not. One entry of the
    // wrong type rejects the whole answer, and a code fence around correct JSON is not stripped
    // but rejected.
    for (const char* bad : {"", "[]", "{}", R"({"preferences":null})", R"({"preferences":"a"})",
             R"({"preferences":["a",2]})", "```json\n{\"preferences\":[]}\n```"})
        EXPECT_THROW(LoopPreferenceSynthesizer::parse(QString::fromUtf8(bad)), DecodingError) << bad;
}

TEST(LoopPreferenceSynthesizer, AValidAnswerNeedsOneCall)
{
    const Distillation r = distill({QStringLiteral(R"({"preferences":["Declines Slack captures","a","b","c","d"]})")});
    EXPECT_EQ(r.outcome, LoopOutcome::distilled({"Declines Slack captures", "a", "b"}));
    // Five surplus or missing entries would not matter here; what counts is that trimming the list
    // to three is no reason for a second call.
    ASSERT_EQ(r.client->calls.size(), 1u);
    const Client::Call& call = r.client->calls.front();
    EXPECT_EQ(call.system, LoopPromptBuilder::systemPrompt());
    EXPECT_EQ(call.user, LoopPromptBuilder::userMessage(summary()));
    EXPECT_EQ(call.model, "claude-haiku-4-5-20251001");
    EXPECT_EQ(call.maxTokens, 512);
    EXPECT_EQ(call.schema, LoopPromptBuilder::jsonSchema());
}

TEST(LoopPreferenceSynthesizer, NoPreferencesIsASuccess)
{
    // Blank strings alone give an empty list, which is still a distilled outcome: the week simply
    // showed no lasting preference.
    EXPECT_EQ(distill({QStringLiteral(R"({"preferences":[" ",""]})")}).outcome, LoopOutcome::distilled({}));
}

TEST(LoopPreferenceSynthesizer, AFencedAnswerIsQuotedBackOnceAtMost1000Characters)
{
    // The fenced part is 33 characters long, so with 1200 more the answer has 1233. The quote
    // keeps the first 1000, the fence and 967 y's, which bounds the size of the second prompt.
    const QString fenced = QStringLiteral("```json\n{\"preferences\":[\"x\"]}\n```") + QString(1200, QLatin1Char('y'));
    const Distillation r = distill({fenced, QStringLiteral(R"({"preferences":["Prefers Inbox captures"]})")});
    EXPECT_EQ(r.outcome, LoopOutcome::distilled({"Prefers Inbox captures"}));
    ASSERT_EQ(r.client->calls.size(), 2u);
    const QString second = r.client->calls[1].user;
    const QString user = LoopPromptBuilder::userMessage(summary());
    // The second message repeats the whole first one before the complaint, since the call has to
    // make sense by itself. The expected text stops at the open bracket, so the parser's own
    // detail is not fixed here.
    EXPECT_TRUE(second.startsWith(
        user + "\n\nYour previous output did not match the required schema and was rejected: value: the text is not "
               "valid JSON ("));
    EXPECT_TRUE(second.endsWith(". Previous output:\n" + fenced.left(1000) + "\nReturn ONLY corrected JSON matching "
                                                                            "the schema."));
    // Only the user message changes between the two calls; system text, model, token limit and
    // schema stay the same.
    EXPECT_EQ(r.client->calls[1].system, r.client->calls[0].system);
    EXPECT_EQ(r.client->calls[1].model, r.client->calls[0].model);
    EXPECT_EQ(r.client->calls[1].maxTokens, 512);
    EXPECT_EQ(r.client->calls[1].schema, r.client->calls[0].schema);
}

TEST(LoopPreferenceSynthesizer, TwoAnswersWithoutTheKeyFailAfterOneRetry)
{
    // Both answers are valid JSON but use another key. The failure sentence carries the parse
    // error, and the retry message quotes the first answer in full because it is short.
    const Distillation r = distill({QStringLiteral(R"({"prefs":[]})"), QStringLiteral(R"({"prefs":["a"]})")});
    EXPECT_EQ(failureOf(r.outcome), "Preferences didn't validate after retry: preferences: required key is missing");
    EXPECT_EQ(r.client->calls.size(), 2u);
    EXPECT_TRUE(r.client->calls[1].user.contains("rejected: preferences: required key is missing. Previous output:\n"
                                                 "{\"prefs\":[]}\n"));
}

TEST(LoopPreferenceSynthesizer, ClientFailuresBecomeOwnKeySentences)
{
    // Taking the error by auto keeps its concrete class, and make_exception_ptr copies by that
    // static type, so handlers for the specific class still match.
    const auto failing = [](auto error) { return Client::Answer(std::make_exception_ptr(error)); };
    EXPECT_EQ(failureOf(distill({failing(EvalAnthropicClient::EvalError::httpError(529, QString()))}).outcome),
        "Anthropic is overloaded right now. Try again in a moment.");
    EXPECT_EQ(failureOf(distill({failing(EvalAnthropicClient::EvalError::noContent())}).outcome),
        "Anthropic response had no content blocks");
    // The detail "refused" must not reach the user; the sentence comes from the classifier's text
    // for a user's own key.
    EXPECT_EQ(failureOf(distill({failing(TransportError{TransportError::Kind::Offline, QStringLiteral("refused")})}).outcome),
        ErrorClassifier::unreachableText(PemmoKeyMode::customKey));
    // The corrective call's failure is reported as itself; no third call.
    const Distillation r = distill({QStringLiteral("nope"), failing(EvalAnthropicClient::EvalError::httpError(500, QString()))});
    // The first answer fails to parse, the second call fails with status 500. The outcome names
    // the status problem and not the earlier parse error.
    EXPECT_EQ(failureOf(r.outcome), "Anthropic is experiencing issues. Try again in a moment.");
    EXPECT_EQ(r.client->calls.size(), 2u);
}

TEST(LoopPreferenceSynthesizer, AnUnauthorisedAnthropicCallGivesTheOwnKeySentence)
{
    // Uses the real client over HTTP, so the request body and the mapping of status 401 are
    // covered together. Backend and session are declared before the client and so are destroyed
    // after it.
    test::FakeBackend backend;
    backend.route("POST", "/v1/messages",
        test::FakeResponse::json(401, test::object(R"({"type":"error","error":{"type":"authentication_error",
            "message":"invalid x-api-key"}})")));
    QNetworkAccessManager session;
    EvalAnthropicClient::Settings settings;
    settings.baseURL = backend.baseURL();
    auto client = std::make_shared<EvalAnthropicClient>(QStringLiteral("sk-wrong"), session, settings);

    const LoopOutcome outcome = test::runTask(LoopPreferenceSynthesizer(client, Clock::system()).distill(summary()));
    EXPECT_EQ(failureOf(outcome), ErrorClassifier::invalidKeyText);
    // A rejected key leads to exactly one request: the corrective retry is for answers that don't
    // validate, not for failed calls.
    ASSERT_EQ(backend.requests().size(), 1);
    const QJsonObject body = backend.requests().first().jsonBody().toObject();
    EXPECT_EQ(body.value("model").toString(), "claude-haiku-4-5-20251001");
    EXPECT_EQ(body.value("max_tokens").toInt(), 512);
}

TEST(LoopPreferenceSynthesizer, ASilentModelIsAnInterruption)
{
    // The scripted silence of 30 is far longer than the deadline of 0.3, so the run has to end by
    // the deadline. The second half shows that the deadline also covers the corrective call.
    EXPECT_EQ(distill({Client::Hang{30}}, 0.3).outcome, LoopOutcome::failed("Response interrupted."));
    const Distillation second = distill({QStringLiteral("nope"), Client::Hang{30}}, 0.3);
    EXPECT_EQ(second.outcome, LoopOutcome::failed("Response interrupted."));
    EXPECT_EQ(second.client->calls.size(), 2u);
}

TEST(LoopOutcome, EqualOnlyForTheSameCaseAndPayload)
{
    EXPECT_EQ(LoopOutcome::distilled({"a"}), LoopOutcome::distilled({"a"}));
    EXPECT_NE(LoopOutcome::distilled({"a"}), LoopOutcome::distilled({"b"}));
    // Both sides have an empty payload, so only the case tells them apart. Comparing payloads
    // alone would make "no preferences" equal to a failure.
    EXPECT_NE(LoopOutcome::distilled({}), LoopOutcome::failed(QString()));
    EXPECT_NE(LoopOutcome::distilled({}), LoopOutcome::failed("x"));
    EXPECT_NE(LoopOutcome::failed("x"), LoopOutcome::failed("y"));
}

}  // namespace
}  // namespace wendril
