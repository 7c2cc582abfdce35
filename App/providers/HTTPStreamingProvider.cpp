/*
 * Runs one chat turn as a coroutine and reports it as events on the stream that stream() returns.
 * runTurn keeps the provider alive around runAgenticLoop, which sends each request through
 * streamSingleTurn and acts on the result's kind: finish, retry after a wait, resume, or run tools
 * and ask again with their answers. streamSingleTurn yields text and thinking as they arrive, so
 * the loop itself handles just the outcome. The message list and the text joiner belong to the
 * loop and last for the whole turn, while the cancel flag and task_ are shared with cancel().
 */
#include "providers/HTTPStreamingProvider.h"

#include "api/ApiPath.h"
#include "api/AwaitCall.h"
#include "api/ReplyStream.h"
#include "assistant/IterationBudget.h"
#include "assistant/MessageCacheBreakpoint.h"
#include "assistant/ModelChoice.h"
#include "assistant/ToolPartition.h"

#include <QJsonDocument>
#include <QNetworkRequest>

namespace wendril {

QList<QPair<QByteArray, QByteArray>> AnthropicWire::headers(const QString& apiKey)
{
    return {{"x-api-key", apiKey.toUtf8()}, {"anthropic-version", apiVersion}, {"content-type", "application/json"}};
}

QJsonArray AnthropicWire::serverTools(const QString& model)
{
    // The cache mark sits on the last tool because it covers the request up to and including its
    // block. requestBody appends these two after the caller's tools, so the whole tool list falls
    // under it; a tool added behind it would not.
    return QJsonArray{
        QJsonObject{{QStringLiteral("type"), QStringLiteral("web_search_20250305")},
            {QStringLiteral("name"), QStringLiteral("web_search")}},
        QJsonObject{{QStringLiteral("type"), PemmoModelChoice::codeExecutionToolType(model)},
            {QStringLiteral("name"), QStringLiteral("code_execution")},
            {QStringLiteral("cache_control"), MessageCacheBreakpoint::ephemeral()}},
    };
}

// The network manager is held by reference, so it must outlive the provider, and with it any turn
// still running.
HTTPStreamingProvider::HTTPStreamingProvider(Config config, QNetworkAccessManager& session, Settings settings)
    : config_(std::move(config)), session_(session), settings_(std::move(settings))
{
}

HTTPStreamingProvider::~HTTPStreamingProvider() = default;

void HTTPStreamingProvider::cancel()
{
    // The flag is set before task_ fires, so a coroutine woken by the abort already finds
    // isCancelled() true.
    cancelled_.store(true);
    // Aborts a reply in flight too: a stalled stream would otherwise hold the
    // stop until its idle time-out.
    task_.cancel();
}

ChatEventStream HTTPStreamingProvider::stream(
    const QString& systemPrompt, const ChatMessages& messages, const QList<ToolDefinition>& tools)
{
    // The callback captures a copy of the cancellation and not the provider, so a stream that is
    // kept around does not keep the provider alive.
    Cancellation task = task_;
    ChatStreamPair pair = makeChatStream([task]() mutable { task.cancel(); });
    // Left to run on its own; it finishes the stream when the turn ends.
    QCoro::Task<> turn = runTurn(weak_from_this(), systemPrompt, messages, tools, pair.continuation);
    return std::move(pair.stream);
}

// Static, with its arguments by value: the coroutine outlives the call to stream(), so it can rely
// neither on the caller's references nor on a bare this. If the object is not owned by a
// shared_ptr, the lock fails and the stream finishes without an event.
QCoro::Task<> HTTPStreamingProvider::runTurn(std::weak_ptr<HTTPStreamingProvider> weak, QString systemPrompt,
    ChatMessages messages, QList<ToolDefinition> tools, ChatContinuation continuation)
{
    // The provider stays alive until the turn has ended.
    if (const std::shared_ptr<HTTPStreamingProvider> self = weak.lock()) {
        QCoro::Task<> loop = self->runAgenticLoop(systemPrompt, messages, tools, continuation);
        co_await loop;
    }
    continuation.finish();
}

// Both flags in the error are false, so a blank reply such as " \n" is reported at once and not
// retried. The loop also uses this when a paused reply may not be resumed any more.
HTTPStreamingProvider::TurnResult HTTPStreamingProvider::finalResult(const QString& text)
{
    TurnResult result;
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        result.kind = TurnResult::Kind::endTurn;
        result.text = trimmed;
        return result;
    }
    result.kind = TurnResult::Kind::failure;
    result.error = ClassifiedError{FailoverReason::unknown, false, std::nullopt, false, ErrorClassifier::interruptedText};
    return result;
}

QJsonArray HTTPStreamingProvider::toolEntries(const QList<ToolDefinition>& tools)
{
    QJsonArray entries;
    for (const ToolDefinition& tool : tools) {
        QJsonParseError error;
        const QJsonDocument schema = QJsonDocument::fromJson(tool.inputSchemaJSON.toUtf8(), &error);
        // A tool with an unreadable schema is left out and the turn goes on without it; an empty
        // schema text is a parse error too. If no tool is left, requestBody sends neither the
        // server tools nor a tool choice.
        if (error.error != QJsonParseError::NoError || !schema.isObject())
            continue;
        entries.append(QJsonObject{{QStringLiteral("name"), tool.name},
            {QStringLiteral("description"), tool.description}, {QStringLiteral("input_schema"), schema.object()}});
    }
    return entries;
}

QJsonObject HTTPStreamingProvider::requestBody(
    const QString& systemPrompt, const QJsonArray& messages, const QJsonArray& tools, bool toolChoiceNone) const
{
    // The system prompt goes out as a block and not as a plain string, since only a block can
    // carry a cache mark. The mark on the messages is put into the body alone: the loop's own list
    // stays unmarked, so marks do not pile up from round to round.
    QJsonObject body{
        {QStringLiteral("model"), config_.model},
        {QStringLiteral("max_tokens"), AnthropicWire::maxTokens},
        {QStringLiteral("system"),
            QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                {QStringLiteral("text"), systemPrompt},
                {QStringLiteral("cache_control"), MessageCacheBreakpoint::ephemeral()}}}},
        {QStringLiteral("messages"), MessageCacheBreakpoint::markingLastBlock(messages)},
        {QStringLiteral("stream"), true},
    };
    const QJsonObject thinking = PemmoModelChoice::thinking(config_.model, config_.effort).requestFields();
    // insert replaces a key that is already there, so a field from the model's thinking settings
    // wins over the one set above.
    for (auto it = thinking.begin(); it != thinking.end(); ++it)
        body.insert(it.key(), it.value());
    if (config_.userId && !config_.userId->isEmpty())
        body.insert(QStringLiteral("metadata"), QJsonObject{{QStringLiteral("user_id"), *config_.userId}});
    if (!tools.isEmpty()) {
        QJsonArray all = tools;
        for (const QJsonValue& tool : AnthropicWire::serverTools(config_.model))
            all.append(tool);
        body.insert(QStringLiteral("tools"), all);
        // The choice is set inside this branch because the API accepts tool_choice only along with
        // tools.
        if (toolChoiceNone)
            body.insert(QStringLiteral("tool_choice"), QJsonObject{{QStringLiteral("type"), QStringLiteral("none")}});
    }
    return body;
}

namespace {

using TurnResult = HTTPStreamingProvider::TurnResult;

TurnResult failure(ClassifiedError error)
{
    TurnResult result;
    result.kind = TurnResult::Kind::failure;
    result.error = std::move(error);
    return result;
}

TurnResult cancelledResult()
{
    // Relies on TurnResult's default kind being cancelled; changing that default would change what
    // a cancelled request reports.
    return TurnResult{};
}

}  // namespace

// Sends one request and reduces whatever happens to it to a TurnResult. witness may be null,
// joiner may not. Both point into the frame of runAgenticLoop, which stays valid because the loop
// awaits this call before it goes on.
QCoro::Task<HTTPStreamingProvider::TurnResult> HTTPStreamingProvider::streamSingleTurn(QString systemPrompt,
    QJsonArray messages, QJsonArray tools, bool toolChoiceNone, ChatContinuation continuation, OutputWitness* witness,
    StreamTextJoiner* joiner)
{
    const QByteArray body
        = QJsonDocument(requestBody(systemPrompt, messages, tools, toolChoiceNone)).toJson(QJsonDocument::Compact);
    QNetworkRequest request(ApiPath::appending(settings_.baseURL, AnthropicWire::messagesPath));
    for (const auto& [name, value] : AnthropicWire::headers(config_.apiKey))
        request.setRawHeader(name, value);

    const auto markWitness = [witness] {
        if (witness)
            witness->didYield = true;
    };

    std::optional<TurnResult> outcome;
    try {
        PostedReply reply(session_, request, body, settings_.timeout, task_);
        QCoro::Task<std::optional<int>> head = reply.head();
        const std::optional<int> status = co_await head;
        // A reply without a status is not treated as an error here and goes on to the reading
        // loop. For a status such as 429 or 500 the body is read whole, since it holds an error
        // text and no events.
        if (status && (*status < 200 || *status > 299)) {
            const std::optional<QByteArray> retryAfter = reply.rawHeader("Retry-After");
            QCoro::Task<QByteArray> read = reply.readAll();
            const QByteArray errorBody = co_await read;
            LineBuffer buffer;
            QStringList lines = buffer.append(errorBody);
            lines << buffer.finish();
            co_return failure(ErrorClassifier::classify(*status, lines.join(QString()),
                retryAfter ? std::optional<QString>(QString::fromUtf8(*retryAfter)) : std::nullopt,
                settings_.clock->now(), config_.keyMode));
        }

        StreamedTurnAssembler assembler;
        // Collects the text of this request only; text from earlier rounds has gone out as tokens
        // but is not in here.
        QString replyText;
        LineBuffer buffer;
        // The end of the reply still takes one pass: the missing chunk sets ended, and finish()
        // hands over a last line that had no line break. The inner break leaves just the loop over
        // lines, so the test of outcome is what stops the reading.
        for (bool ended = false; !ended && !outcome;) {
            QCoro::Task<std::optional<QByteArray>> next = reply.nextChunk();
            const std::optional<QByteArray> chunk = co_await next;
            ended = !chunk.has_value();
            const QStringList lines = chunk ? buffer.append(*chunk) : buffer.finish();
            for (const QString& line : lines) {
                if (isCancelled()) {
                    outcome = cancelledResult();
                    break;
                }
                // Lines that carry no event object are skipped.
                const std::optional<QJsonObject> event = StreamedTurnAssembler::event(line);
                if (!event)
                    continue;
                for (const StreamedTurnAssembler::Output& output : assembler.consume(*event)) {
                    switch (output.kind) {
                    case StreamedTurnAssembler::Output::Kind::Text: {
                        // The joiner may change the piece, so the joined form goes both to the
                        // reader and into replyText, which keeps the finished message in step with
                        // the tokens shown.
                        const QString piece = joiner->consume(output.text);
                        replyText += piece;
                        markWitness();
                        continuation.yield(ChatEvent::token(piece));
                        break;
                    }
                    case StreamedTurnAssembler::Output::Kind::Thinking:
                        markWitness();
                        continuation.yield(ChatEvent::thinking(output.text));
                        break;
                    case StreamedTurnAssembler::Output::Kind::ToolDetected:
                        markWitness();
                        continuation.yield(ChatEvent::toolDetected(output.text));
                        break;
                    case StreamedTurnAssembler::Output::Kind::TextBlockStarted:
                        // Nothing is shown for this one, so the witness stays unset and the
                        // request can still be retried.
                        joiner->textBlockStarted();
                        break;
                    }
                }
                // Checked after the event's outputs went out. An error inside the stream comes
                // with a good HTTP status, so the status test above cannot catch it.
                if (const auto& streamError = assembler.streamError()) {
                    outcome = failure(ErrorClassifier::classifyStreamError(streamError->type, streamError->message));
                    break;
                }
            }
        }
        if (!outcome) {
            const std::vector<ToolCall>& calls = assembler.toolCalls();
            // The zero stands for no resumes so far: this call only tells a pause from the other
            // endings, and runAgenticLoop applies the limit with its own count.
            switch (StreamedTurnAssembler::nextStep(assembler.stopReason(), !calls.empty(), 0)) {
            case StreamedTurnAssembler::Step::RunTools: {
                TurnResult result;
                result.kind = TurnResult::Kind::toolUse;
                result.content = assembler.contentBlocks();
                result.calls = calls;
                outcome = std::move(result);
                break;
            }
            case StreamedTurnAssembler::Step::Resume: {
                TurnResult result;
                result.kind = TurnResult::Kind::paused;
                result.content = assembler.contentBlocks();
                result.text = replyText;
                outcome = std::move(result);
                break;
            }
            case StreamedTurnAssembler::Step::Finish:
                outcome = finalResult(replyText);
                break;
            }
        }
    } catch (const TransportError& error) {
        // An aborted reply arrives as a transport error too. It has to be told apart here, or a
        // stop by the user would be classified as a network failure and might be retried.
        if (error.kind == TransportError::Kind::Cancelled)
            outcome = cancelledResult();
        else
            outcome = failure(ErrorClassifier::classifyURLError(error.urlErrorCode(), config_.keyMode));
    } catch (const OperationCancelled&) {
        outcome = cancelledResult();
    } catch (...) {
        outcome = failure(
            ClassifiedError{FailoverReason::unknown, false, std::nullopt, false, somethingWentWrongText});
    }
    // Each path above has to fill outcome, as it is dereferenced without a test. A new case in the
    // switch must set it as well.
    co_return std::move(*outcome);
}

namespace {

struct CallOutcome {
    QString input;
    QString result;
};

// The arguments are taken by value because several calls run at once and each frame needs its own
// copy across the suspension. The input is parsed back from its JSON text, and anything but an
// object reaches the executor as an empty object.
QCoro::Task<CallOutcome> runCall(
    ToolExecutor executor, HTTPStreamingProvider::ToolCall call, std::optional<QString> sessionId)
{
    const QByteArray data = QJsonDocument(call.input).toJson(QJsonDocument::Compact);
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(data, &error);
    const QJsonObject input = (error.error == QJsonParseError::NoError && parsed.isObject()) ? parsed.object()
                                                                                              : QJsonObject();
    QCoro::Task<QString> run = executor(call.name, input, sessionId);
    QString result = co_await run;
    co_return CallOutcome{QString::fromUtf8(data), std::move(result)};
}

QJsonObject toolResult(const QString& callId, const QString& result)
{
    // tool_use_id ties the answer to its call, which matters when a reply asks for the same tool
    // twice.
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("tool_result")},
        {QStringLiteral("tool_use_id"), callId}, {QStringLiteral("content"), result}};
}

constexpr qsizetype parallelChunk = 10;

}  // namespace

// Runs the calls batch by batch and returns one result block for each call it ran. The cancel flag
// is not read in here; runAgenticLoop looks at it once the results are back.
QCoro::Task<QJsonArray> HTTPStreamingProvider::runTools(std::vector<ToolCall> calls, ChatContinuation continuation)
{
    QStringList names;
    for (const ToolCall& call : calls)
        names << call.name;
    const auto isSafe = [this](const QString& name) {
        return ToolPartition::defaultSafeTools().contains(name) || config_.mcpSafeTools.contains(name);
    };

    QJsonArray results;
    size_t position = 0;
    for (const ToolPartition::Batch& batch : ToolPartition::partition(names, isSafe)) {
        const size_t count = size_t(batch.names.size());
        // The partition knows names only, so the calls are recovered by counting: batches of 2 and
        // 1 take calls 0 to 1 and then call 2. This holds as long as the batches keep the order of
        // names and leave none out.
        const std::vector<ToolCall> batchCalls(calls.begin() + qsizetype(position),
            calls.begin() + qsizetype(position + count));
        position += count;
        if (batch.isParallel && count >= 2) {
            // Limits how many calls run together: 23 calls go as 10, 10 and 3, and a chunk starts
            // when the one before it has ended.
            for (size_t start = 0; start < count; start += parallelChunk) {
                const size_t end = std::min<size_t>(count, start + size_t(parallelChunk));
                for (size_t i = start; i < end; ++i)
                    continuation.yield(ChatEvent::toolExecuting(batchCalls[i].name));
                // All calls of the chunk start at once; their answers go out
                // in the reply's order.
                std::vector<QCoro::Task<CallOutcome>> running;
                for (size_t i = start; i < end; ++i)
                    running.push_back(runCall(config_.toolExecutor, batchCalls[i], config_.sessionId));
                std::vector<CallOutcome> outcomes;
                // Waiting in order costs no time, since the later calls run on meanwhile. No
                // completion event goes out until the slowest call of the chunk is done.
                for (QCoro::Task<CallOutcome>& task : running) {
                    CallOutcome outcome = co_await task;
                    outcomes.push_back(std::move(outcome));
                }
                for (size_t i = start; i < end; ++i) {
                    // outcomes starts at zero for each chunk: with start 10, call 12 has its
                    // outcome at index 2.
                    const CallOutcome& outcome = outcomes[i - start];
                    continuation.yield(ChatEvent::toolCompleted(batchCalls[i].name, outcome.input, outcome.result));
                    results.append(toolResult(batchCalls[i].id, outcome.result));
                }
            }
        } else {
            for (const ToolCall& call : batchCalls) {
                continuation.yield(ChatEvent::toolExecuting(call.name));
                QCoro::Task<CallOutcome> run = runCall(config_.toolExecutor, call, config_.sessionId);
                const CallOutcome outcome = co_await run;
                continuation.yield(ChatEvent::toolCompleted(call.name, outcome.input, outcome.result));
                results.append(toolResult(call.id, outcome.result));
            }
        }
    }
    co_return results;
}

QCoro::Task<> HTTPStreamingProvider::runAgenticLoop(
    QString systemPrompt, ChatMessages chatMessages, QList<ToolDefinition> tools, ChatContinuation continuation)
{
    QJsonArray messages;
    for (const auto& message : chatMessages) {
        // Only role and content are passed on; any other key of a chat message is dropped.
        messages.append(QJsonObject{{QStringLiteral("role"), message.value(QStringLiteral("role"))},
            {QStringLiteral("content"), message.value(QStringLiteral("content"))}});
    }
    const QJsonArray entries = toolEntries(tools);
    // One joiner serves all requests of the turn, so it can join text across a tool round or a
    // resume.
    StreamTextJoiner joiner;
    IterationBudget budget(settings_.maxRounds);
    qint64 resumes = 0;

    if (isCancelled()) {
        continuation.yield(ChatEvent::cancelled());
        co_return;
    }

    // Counts the first round; later ones are counted after each run of tools. Retries and resumes
    // use up none.
    budget.beginRound();
    int attempt = 0;
    for (;;) {
        // Made anew for each request, so text shown in an earlier round does not rule out a retry
        // in this one.
        OutputWitness witness;
        QCoro::Task<TurnResult> request
            = streamSingleTurn(systemPrompt, messages, entries, false, continuation, &witness, &joiner);
        TurnResult result = co_await request;
        switch (result.kind) {
        case TurnResult::Kind::endTurn:
            continuation.yield(ChatEvent::messageCompleted(result.text));
            co_return;
        case TurnResult::Kind::cancelled:
            continuation.yield(ChatEvent::cancelled());
            co_return;
        case TurnResult::Kind::failure: {
            // A retry after visible output would show the text twice, hence the witness. attempt
            // counts from zero: if maxAttempts were 3, attempts 0 and 1 could be repeated and a
            // failure of attempt 2 would be final.
            if (!result.error.retryable || attempt >= ErrorClassifier::maxAttempts - 1 || witness.didYield
                || isCancelled()) {
                continuation.yield(ChatEvent::error(result.error.userMessage));
                co_return;
            }
            const double wait = ErrorClassifier::backoffDelay(attempt, result.error.backoffSeconds, settings_.random);
            QCoro::Task<> sleep = settings_.sleeper(wait, task_);
            co_await sleep;
            // The sleep is given task_ so that a cancel can cut it short, and it returns nothing
            // that tells why it ended. Without this check a stopped turn would send another
            // request.
            if (isCancelled()) {
                continuation.yield(ChatEvent::cancelled());
                co_return;
            }
            ++attempt;
            continue;
        }
        case TurnResult::Kind::paused: {
            if (StreamedTurnAssembler::nextStep(QStringLiteral("pause_turn"), false, resumes)
                == StreamedTurnAssembler::Step::Resume) {
                // resumes is not reset by a tool round, so the limit holds for the turn as a
                // whole, while attempt starts over because the request itself succeeded.
                ++resumes;
                messages = StreamedTurnAssembler::resumeMessages(messages, result.content);
                if (isCancelled()) {
                    continuation.yield(ChatEvent::cancelled());
                    co_return;
                }
                attempt = 0;
                continue;
            }
            // No more resumes are allowed, so the text received so far becomes the answer, or the
            // interrupted error if it is blank.
            const TurnResult final = finalResult(result.text);
            continuation.yield(final.kind == TurnResult::Kind::endTurn ? ChatEvent::messageCompleted(final.text)
                                                                       : ChatEvent::error(final.error.userMessage));
            co_return;
        }
        case TurnResult::Kind::toolUse: {
            QCoro::Task<QJsonArray> run = runTools(result.calls, continuation);
            const QJsonArray toolResults = co_await run;
            // The model's own blocks go back along with the results, since the API wants each tool
            // result to follow the message that holds its call.
            messages = StreamedTurnAssembler::followUpMessages(messages, result.content, toolResults);
            attempt = 0;
            // This break leaves only the switch; the one below it leaves the loop. A cancelled
            // turn does not take another round, because the flag is tested first.
            if (isCancelled() || !budget.beginRound())
                break;
            continue;
        }
        }
        break;
    }

    // Both reasons for leaving the loop arrive here, a cancel and a spent budget, and only the
    // second may go on to the last request.
    if (isCancelled()) {
        continuation.yield(ChatEvent::cancelled());
        co_return;
    }

    // Every round was used: one last request in which the model may only
    // sum up.
    budget.consumeGrace();
    const QJsonArray graceMessages = GraceTurn::appendingGrace(messages, IterationBudget::graceUserMessage);
    // No witness is passed, as this request is not retried. The same tool entries go along, with
    // tool_choice set to none.
    QCoro::Task<TurnResult> grace
        = streamSingleTurn(systemPrompt, graceMessages, entries, true, continuation, nullptr, &joiner);
    const TurnResult result = co_await grace;
    switch (result.kind) {
    case TurnResult::Kind::endTurn:
        continuation.yield(ChatEvent::messageCompleted(result.text));
        break;
    // Calls that come back in spite of tool_choice are not run; running them would open a further
    // round.
    case TurnResult::Kind::toolUse:
        continuation.yield(ChatEvent::error(tooManyIterationsText));
        break;
    // A pause is not resumed here: the text at hand closes the turn.
    case TurnResult::Kind::paused: {
        const TurnResult final = finalResult(result.text);
        continuation.yield(final.kind == TurnResult::Kind::endTurn ? ChatEvent::messageCompleted(final.text)
                                                                   : ChatEvent::error(final.error.userMessage));
        break;
    }
    case TurnResult::Kind::failure:
        continuation.yield(ChatEvent::error(result.error.userMessage));
        break;
    case TurnResult::Kind::cancelled:
        continuation.yield(ChatEvent::cancelled());
        break;
    }
}

}  // namespace wendril
