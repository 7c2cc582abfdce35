/*
 * Asks the model for a brief, validates the JSON and, if it is rejected, asks once more with the
 * reason and the rejected text. A call that fails outright is not repeated here; its exception
 * becomes a sentence through failureText. The outcome is either the parsed content or a failure
 * sentence. One deadline covers both calls together, so a slow first answer leaves less time for
 * the correction.
 */
#include "assistant/BriefSynthesizer.h"

#include "api/AwaitCall.h"
#include "api/ErrorClassifier.h"
#include "api/EvalAnthropicClient.h"
#include "api/EvalOpenAIClient.h"
#include "api/MCPDeadline.h"
#include "assistant/BriefPromptBuilder.h"
#include "coding/DecodingError.h"
#include "coding/Graphemes.h"

namespace wendril {

namespace {

const QString interrupted = QStringLiteral("Response interrupted.");
const QString retryFailedPrefix = QStringLiteral("Brief didn't validate after retry: ");

// Either content is set, or error says why the text was rejected.
struct Parsed {
    std::optional<BriefContent> content;
    QString error;
};

// Only validation and decoding errors become a rejection that can be corrected; other exceptions
// pass through.
Parsed parse(const QString& text, const QSet<QString>& focusIds)
{
    try {
        return {BriefContent::parse(text, focusIds), {}};
    } catch (const BriefValidationError& error) {
        return {std::nullopt, error.description()};
    } catch (const DecodingError& error) {
        return {std::nullopt, error.description()};
    }
}

// Runs one model call and catches what it throws: the answer text or the
// failure as a pointer.
struct Asked {
    QString text;
    std::exception_ptr error;
};

// The strings are taken by value because the coroutine outlives the call expression, and the
// corrective message is a temporary there. The client is only a reference, so the caller must keep
// it alive until the task ends.
QCoro::Task<Asked> ask(BriefLLMClient& client, QString system, QString user,
    QString model, QJsonObject schema, Cancellation cancellation)
{
    try {
        QCoro::Task<QString> call
            = client.completeJSON(system, user, model, BriefSynthesizer::maxTokens, schema, cancellation);
        QString text = co_await call;
        co_return Asked{text, nullptr};
    } catch (...) {
        // C++ allows no co_await inside a handler, so the exception is stored and dealt with after
        // the handler.
        co_return Asked{QString(), std::current_exception()};
    }
}

}  // namespace

BriefSynthesizer::BriefSynthesizer(
    std::shared_ptr<BriefLLMClient> client, const Clock& clock, Calendar calendar, QString model, double deadline)
    : client(std::move(client)), clock(&clock), calendar(std::move(calendar)), model(std::move(model)),
      deadline(deadline)
{
}

// Rethrows the stored exception to sort it by type, so the pointer must not be null; both callers
// test it first. HTTP and transport failures get ErrorClassifier's sentences, the source
// BriefRetryPolicy also draws on to recognize transient failures.
QString BriefSynthesizer::failureText(std::exception_ptr error, const QDateTime& now)
{
    try {
        std::rethrow_exception(error);
    } catch (const EvalAnthropicClient::EvalError& failure) {
        if (failure.kind() == EvalAnthropicClient::EvalError::Kind::httpError)
            return ErrorClassifier::classify(failure.statusCode(), failure.body(), std::nullopt, now,
                PemmoKeyMode::customKey)
                .userMessage;
        return failure.description();
    } catch (const TransportError& failure) {
        // Only the Anthropic client lets transport failures through; the
        // Codex client wraps its own, so this sentence names the right API.
        return ErrorClassifier::classifyURLError(failure.urlErrorCode(), PemmoKeyMode::customKey)
            .userMessage;
    } catch (const EvalOpenAIClient::EvalError& failure) {
        return failure.description();
    } catch (const OperationCancelled&) {
        // The handlers are tried from top to bottom, so the general std::exception one has to stay
        // below the specific ones.
        return ErrorClassifier::cancelledText;
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString BriefSynthesizer::correctiveMessage(
    const QString& userMessage, const QString& error, const QString& rejected, int quoteLength)
{
    const QList<qsizetype> ends = Graphemes::ends(rejected);
    // Cuts at the end of a whole visible character. For "a", "e" plus a combining accent, "b", "c"
    // the ends are 1, 3, 4, 5, so a quoteLength of 3 keeps 4 code units and the accent stays with
    // its letter. A length of 0 or less quotes nothing and avoids index -1.
    const QString quoted = ends.size() > quoteLength ? rejected.left(quoteLength > 0 ? ends.at(quoteLength - 1) : 0)
                                                     : rejected;
    return userMessage + QStringLiteral("\n\nYour previous output did not match the required schema and was rejected: ")
        + error + QStringLiteral(". Previous output:\n") + quoted
        + QStringLiteral("\nReturn ONLY corrected JSON matching the schema.");
}

QCoro::Task<BriefOutcome> BriefSynthesizer::synthesize(BriefInput input) const
{
    // The steps capture these copies instead of this, so they do not depend on the synthesizer
    // staying alive. The clock is a plain pointer and must outlive them.
    const std::shared_ptr<BriefLLMClient> held = client;
    const QString modelName = model;
    const Clock* const time = clock;
    const Calendar days = calendar;
    std::function<QCoro::Task<BriefOutcome>(Cancellation)> steps = [held, modelName, time, days,
                                                                       input = std::move(input)](
                                                                       Cancellation cancellation)
        -> QCoro::Task<BriefOutcome> {
        const QString system = BriefPromptBuilder::systemPrompt();
        const QString user = BriefPromptBuilder::userMessage(input, days);
        const QSet<QString> focusIds = BriefGoalLink::focusGoalIds(input.goals);
        const QJsonObject schema = BriefContent::jsonSchema();

        QCoro::Task<Asked> first = ask(*held, system, user, modelName, schema, cancellation);
        const Asked answer = co_await first;
        // Past the deadline the caller has its answer; stop here.
        if (cancellation.isCancelled())
            co_return BriefOutcome::failed(interrupted);
        // Tested after the cancellation, so an error that arrives past the deadline is reported as
        // an interruption.
        if (answer.error)
            co_return BriefOutcome::failed(failureText(answer.error, time->now()));
        const Parsed parsed = parse(answer.text, focusIds);
        if (parsed.content)
            co_return BriefOutcome::generated(*parsed.content);

        // The corrective message repeats the full snapshot, because each call is a separate
        // request that carries no earlier turn.
        QCoro::Task<Asked> second
            = ask(*held, system, correctiveMessage(user, parsed.error, answer.text), modelName, schema, cancellation);
        const Asked retried = co_await second;
        if (cancellation.isCancelled())
            co_return BriefOutcome::failed(interrupted);
        if (retried.error)
            co_return BriefOutcome::failed(failureText(retried.error, time->now()));
        const Parsed reparsed = parse(retried.text, focusIds);
        if (reparsed.content)
            co_return BriefOutcome::generated(*reparsed.content);
        // Reports the second rejection; the first one was only used in the corrective message.
        co_return BriefOutcome::failed(retryFailedPrefix + reparsed.error);
    };
    // Whatever the deadline run throws ends as the interrupted sentence, so the awaiting caller
    // gets an outcome instead of an exception.
    try {
        QCoro::Task<BriefOutcome> race = MCPDeadline::run<BriefOutcome>(deadline, MCPDeadline::noHook(), steps);
        BriefOutcome outcome = co_await race;
        co_return outcome;
    } catch (...) {
        co_return BriefOutcome::failed(interrupted);
    }
}

}  // namespace wendril
