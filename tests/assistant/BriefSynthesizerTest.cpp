/*
 * Drives the synthesizer with scripted model answers and checks the outcome together with the
 * prompts it sent. A valid answer ends after one call; a rejected one is quoted back in a second
 * call, and a second rejection becomes the failure text. Errors thrown by the client and hangs
 * past the deadline become user-facing sentences instead of escaping as exceptions. The last test
 * swaps the script for a real client, to check that its failure text does not match sentences that
 * would trigger a retry.
 */
#include "assistant/BriefSynthesizer.h"

#include "api/AsyncSleep.h"
#include "api/ErrorClassifier.h"
#include "api/EvalAnthropicClient.h"
#include "api/EvalOpenAIClient.h"
#include "assistant/BriefPromptBuilder.h"
#include "support/FakeBackend.h"
#include "support/ScriptedLLMClient.h"
#include "support/SyncFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

namespace wendril {
namespace {

using ScriptedClient = test::ScriptedLLMClient;
using Answer = ScriptedClient::Answer;
using Hang = ScriptedClient::Hang;

// The two picks point at different goals, one marked as focus in input() and one not, so a single
// answer exercises both sides of the goal filter.
const QString validBrief = QStringLiteral(
    R"({"verdict":"Light day.","big3":[{"title":"Ship","reason":"due today","existing_task_id":"t1",)"
    R"("target_section":"big3","goal_id":"focus-goal"},{"title":"Call","reason":"asked","existing_task_id":null,)"
    R"("target_section":"other","goal_id":"other-goal"}],"handled":[],"capture":[],"rationale":"One deadline.",)"
    R"("capacity_note":null})");

// The tests call this again to build the expected user message, so it has to return the same
// content on each call.
BriefInput input()
{
    BriefInput in;
    in.dayString = QStringLiteral("2025-03-10");
    GoalContextItem focus;
    focus.id = QStringLiteral("focus-goal");
    focus.title = QStringLiteral("Launch");
    focus.isFocus = true;
    GoalContextItem other;
    other.id = QStringLiteral("other-goal");
    other.title = QStringLiteral("Read more");
    // The second goal keeps the default isFocus, and that is what makes its id unacceptable on a
    // pick.
    in.goals = {focus, other};
    return in;
}

struct SynthesisRun {
    BriefOutcome outcome;
    // Shared with the synthesizer, so the recorded calls can still be read after run() has
    // returned and the synthesizer is gone.
    std::shared_ptr<ScriptedClient> client;
};

// Answers are listed in call order: the first serves the initial request, the second the
// corrective one. The deadline is in seconds and is shortened just by the hang tests.
SynthesisRun run(std::deque<Answer> answers, double deadline = BriefSynthesizer::defaultDeadline)
{
    auto client = std::make_shared<ScriptedClient>(std::move(answers));
    BriefSynthesizer synthesizer(
        client, Clock::system(), Calendar(QTimeZone::utc()), BriefSynthesizer::defaultModel, deadline);
    return {test::runTask(synthesizer.synthesize(input())), client};
}

// The placeholder lets an unexpected success show up as a readable mismatch instead of
// dereferencing an empty optional.
QString failureOf(const BriefOutcome& outcome) { return outcome.failure() ? *outcome.failure() : QStringLiteral("<generated>"); }

TEST(BriefSynthesizer, AValidFirstAnswerNeedsOneCallAndKeepsOnlyFocusGoals)
{
    const SynthesisRun r = run({validBrief});
    ASSERT_TRUE(r.outcome.isGenerated());
    EXPECT_EQ(r.client->calls.size(), 1u);
    EXPECT_EQ(r.outcome.content()->big3[0].goalId, QStringLiteral("focus-goal"));
    // The pick itself survives; just its link to the non-focus goal is removed.
    EXPECT_EQ(r.outcome.content()->big3[1].goalId, std::nullopt);
    const ScriptedClient::Call& call = r.client->calls.front();
    EXPECT_EQ(call.system, BriefPromptBuilder::systemPrompt());
    EXPECT_EQ(call.user, BriefPromptBuilder::userMessage(input(), Calendar(QTimeZone::utc())));
    EXPECT_EQ(call.model, QStringLiteral("claude-sonnet-4-6"));
    EXPECT_EQ(call.maxTokens, 4096);
    EXPECT_EQ(call.schema, BriefContent::jsonSchema());
}

TEST(BriefSynthesizer, ARejectedAnswerIsQuotedBackOnce)
{
    // Valid JSON inside a Markdown fence is still rejected: the fence is not stripped, and the
    // correction quotes it back unchanged.
    const QString fenced = QStringLiteral("```json\n") + validBrief + QStringLiteral("\n```");
    const SynthesisRun r = run({fenced, validBrief});
    ASSERT_TRUE(r.outcome.isGenerated());
    ASSERT_EQ(r.client->calls.size(), 2u);
    const QString user = BriefPromptBuilder::userMessage(input(), Calendar(QTimeZone::utc()));
    const QString second = r.client->calls[1].user;
    EXPECT_TRUE(second.startsWith(user + QStringLiteral("\n\nYour previous output did not match the required schema "
                                                        "and was rejected: ")));
    EXPECT_TRUE(second.endsWith(QStringLiteral(". Previous output:\n") + fenced
        + QStringLiteral("\nReturn ONLY corrected JSON matching the schema.")));
    // The correction travels in the user message alone; the system prompt is the same in both
    // calls.
    EXPECT_EQ(r.client->calls[1].system, r.client->calls[0].system);
}

TEST(BriefSynthesizer, TheRejectionNamesTheRuleAndQuotesAtMost2000Characters)
{
    // Four otherwise complete picks break just the limit of three, so the quoted reason must be
    // the one about the count.
    const QString fourPicks = QStringLiteral(R"({"verdict":"v","big3":[%1],"handled":[],"rationale":"r"})")
                                  .arg(QStringList(4, QStringLiteral(R"({"title":"t","reason":"r","target_section":"big3"})"))
                                           .join(QLatin1Char(',')));
    const SynthesisRun picks = run({fourPicks, validBrief});
    EXPECT_TRUE(picks.client->calls[1].user.contains(
        QStringLiteral("rejected: big3 has 4 items \u2014 at most 3 are allowed. Previous output:\n")));

    const QString longAnswer = QString(5000, QLatin1Char('y'));
    const SynthesisRun longRun = run({longAnswer, validBrief});
    // The text before and the newline after pin the quote at exactly 2000 of the 5000 characters;
    // one more or one less would not match.
    EXPECT_TRUE(longRun.client->calls[1].user.contains(
        QStringLiteral("Previous output:\n") + QString(2000, QLatin1Char('y')) + QStringLiteral("\nReturn ONLY")));
}

TEST(BriefSynthesizer, TwoBadAnswersFailWithTheSecondError)
{
    // The two answers fail for different reasons, which shows that the reported error belongs to
    // the second one.
    const SynthesisRun r = run({QStringLiteral("nope"), QStringLiteral(R"({"verdict":"","big3":[],"handled":[],"rationale":"r"})")});
    EXPECT_EQ(failureOf(r.outcome), QStringLiteral("Brief didn't validate after retry: verdict must be a non-empty string"));
}

TEST(BriefSynthesizer, ClientFailuresBecomeTheClassifiedSentences)
{
    // The generic parameter keeps the concrete type of the error inside the exception_ptr. Storing
    // it as a common base would slice it and lose what the classification depends on.
    const auto failing = [](auto error) { return std::make_exception_ptr(error); };
    EXPECT_EQ(failureOf(run({failing(EvalAnthropicClient::EvalError::httpError(529, QString()))}).outcome),
        QStringLiteral("Anthropic is overloaded right now. Try again in a moment."));
    EXPECT_EQ(failureOf(run({failing(EvalAnthropicClient::EvalError::httpError(401, QString()))}).outcome),
        QStringLiteral("Invalid API key. Check your key in Settings."));
    EXPECT_EQ(failureOf(run({failing(EvalAnthropicClient::EvalError::noContent())}).outcome),
        QStringLiteral("Anthropic response had no content blocks"));
    EXPECT_EQ(failureOf(run({failing(TransportError{TransportError::Kind::Offline, QStringLiteral("refused")})}).outcome),
        ErrorClassifier::unreachableText(PemmoKeyMode::customKey));
    EXPECT_EQ(failureOf(run({failing(TransportError{TransportError::Kind::TimedOut, {}})}).outcome),
        QStringLiteral("Response interrupted."));
    // A failure of the corrective call is reported as itself.
    EXPECT_EQ(failureOf(run({QStringLiteral("nope"), failing(EvalAnthropicClient::EvalError::httpError(500, QString()))}).outcome),
        QStringLiteral("Anthropic is experiencing issues. Try again in a moment."));
}

TEST(BriefSynthesizer, AHangPastTheDeadlineIsAnInterruption)
{
    // The scripted hang of 30 far exceeds the deadline of 0.3 seconds, so the result has to come
    // from the deadline.
    EXPECT_EQ(failureOf(run({Hang{30}}, 0.3).outcome), QStringLiteral("Response interrupted."));
    const SynthesisRun second = run({QStringLiteral("nope"), Hang{30}}, 0.3);
    EXPECT_EQ(failureOf(second.outcome), QStringLiteral("Response interrupted."));
    // Two recorded calls prove that the hang hit the corrective request, and that the earlier
    // validation error did not replace the interruption.
    EXPECT_EQ(second.client->calls.size(), 2u);
}

TEST(BriefSynthesizer, ACodexFailureNamesTheCodexBackendNotTheAnthropicApi)
{
    QTemporaryDir home;
    const QByteArray previous = qgetenv("HOME");
    // Points the home directory at a temporary one, so the test supplies its own credentials file
    // and does not depend on the machine's login.
    qputenv("HOME", home.path().toUtf8());
    QDir(home.path()).mkpath(QStringLiteral(".codex"));
    QFile file(home.path() + QStringLiteral("/.codex/auth.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"tokens":{"access_token":"tok"}})");
    file.close();

    QNetworkAccessManager session;
    EvalOpenAIClient::Settings settings;
    // The request is meant to fail at the connection, which brings out the transport error text
    // without a real backend.
    settings.baseURL = test::FakeBackend::unusedAddress();
    auto client = std::make_shared<EvalOpenAIClient>(QStringLiteral("gpt"), QStringLiteral("medium"), session, settings);
    const BriefSynthesizer synthesizer(client, Clock::system(), Calendar(QTimeZone::utc()));
    const BriefOutcome outcome = test::runTask(synthesizer.synthesize(input()));
    // The environment belongs to the whole process, so HOME is put back before later tests can
    // look up files through the removed directory.
    qputenv("HOME", previous);

    const QString text = failureOf(outcome);
    EXPECT_TRUE(text.contains(QStringLiteral("OpenAI Codex backend"))) << text.toStdString();
    // None of the Anthropic sentences a retry policy treats as passing.
    for (PemmoKeyMode mode : {PemmoKeyMode::customKey, PemmoKeyMode::managed}) {
        // Both key modes are tried because the classifier's sentences depend on the mode.
        EXPECT_NE(text, ErrorClassifier::unreachableText(mode));
        for (qint64 code : {-1001, -1005, -1009})
            EXPECT_NE(text, ErrorClassifier::classifyURLError(code, mode).userMessage);
    }
}

}  // namespace
}  // namespace wendril
