/*
 * Folds the events of one streamed reply into content blocks kept by index, and draws the tool
 * calls, stop reason and error from them. event() decodes a line and consume() applies it,
 * returning at once what the chat can show. A block has to be started before its deltas count, and
 * a tool's input is parsed when the block stops, since its pieces are not JSON on their own. After
 * the stream, nextStep() tells from the stop reason whether followUpMessages() or resumeMessages()
 * fits, or whether the turn is over.
 */
#include "assistant/StreamedTurnAssembler.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace wendril {

namespace {

const QString dataPrefix = QStringLiteral("data: ");

QString stringOr(const QJsonValue& value, const QString& fallback = {})
{
    // Also covers a missing key: QJsonObject::value() then gives an undefined value, which is no
    // string.
    return value.isString() ? value.toString() : fallback;
}

// JSON numbers arrive as doubles; only whole values count as an index.
qint64 indexOf(const QJsonObject& event)
{
    const QJsonValue value = event.value(QStringLiteral("index"));
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The bound lies just below 2^53, up to which a double holds every whole number exactly, and
    // keeps the cast below within qint64. An index of 2.5 is treated like a missing one and
    // becomes 0.
    if (std::floor(number) != number || std::abs(number) > 9.0e15)
        return 0;
    return qint64(number);
}

QJsonObject parseInput(const QString& text)
{
    // A tool called without arguments may send no input text at all. Cut-off or malformed text
    // ends the same way, so a call's input is an object in every case.
    if (text.isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return document.object();
}

}  // namespace

std::optional<QJsonObject> StreamedTurnAssembler::event(const QString& sseLine)
{
    if (!sseLine.startsWith(dataPrefix))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(sseLine.mid(dataPrefix.size()).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::vector<StreamedTurnAssembler::Output> StreamedTurnAssembler::consume(const QJsonObject& event)
{
    const qint64 index = indexOf(event);
    const QString type = stringOr(event.value(QStringLiteral("type")));

    if (type == QLatin1String("content_block_start")) {
        const QJsonValue blockValue = event.value(QStringLiteral("content_block"));
        // A block without a type is not stored, so deltas for its index find nothing new to add
        // to.
        if (!blockValue.isObject() || !blockValue.toObject().value(QStringLiteral("type")).isString())
            return {};
        const QJsonObject block = blockValue.toObject();
        // Assignment rather than insertion: a second start for the same index replaces the block
        // instead of adding to it.
        blocks_[index] = block;
        const QString blockType = block.value(QStringLiteral("type")).toString();
        if (blockType == QLatin1String("text"))
            return {Output::textBlockStarted()};
        if (blockType == QLatin1String("tool_use")) {
            // The entry, even while empty, tells content_block_stop that this block has input to
            // finish.
            inputJSON_[index] = QString();
            return {Output::toolDetected(stringOr(block.value(QStringLiteral("name"))))};
        }
        // The input of a server tool is gathered as well, so that the block can be sent back
        // whole, but it is neither announced here nor listed among the tool calls: the service
        // runs it itself.
        if (blockType == QLatin1String("server_tool_use"))
            inputJSON_[index] = QString();
        return {};
    }

    if (type == QLatin1String("content_block_delta")) {
        const QJsonValue deltaValue = event.value(QStringLiteral("delta"));
        const auto stored = blocks_.find(index);
        if (!deltaValue.isObject() || stored == blocks_.end())
            return {};
        const QJsonObject delta = deltaValue.toObject();
        // A reference into the map, so the inserts below change the stored block itself.
        QJsonObject& block = stored->second;
        const QString deltaType = stringOr(delta.value(QStringLiteral("type")));
        if (deltaType == QLatin1String("text_delta")) {
            const QString piece = stringOr(delta.value(QStringLiteral("text")));
            // The piece goes after whatever the block already holds, including text from its start
            // event: "Hel" and then "lo" are stored as "Hello", while the chat gets just "lo".
            block.insert(QStringLiteral("text"), stringOr(block.value(QStringLiteral("text"))) + piece);
            return {Output::textPiece(piece)};
        }
        if (deltaType == QLatin1String("thinking_delta")) {
            const QString piece = stringOr(delta.value(QStringLiteral("thinking")));
            block.insert(QStringLiteral("thinking"), stringOr(block.value(QStringLiteral("thinking"))) + piece);
            return {Output::thinking(piece)};
        }
        if (deltaType == QLatin1String("signature_delta")) {
            // Unlike text and thinking, a signature replaces the earlier value rather than
            // extending it.
            block.insert(QStringLiteral("signature"), stringOr(delta.value(QStringLiteral("signature"))));
        } else if (deltaType == QLatin1String("citations_delta")) {
            if (delta.contains(QStringLiteral("citation"))) {
                // toArray() gives an empty array when the key is missing or null, so the first
                // citation needs no special case.
                QJsonArray citations = block.value(QStringLiteral("citations")).toArray();
                citations.append(delta.value(QStringLiteral("citation")));
                block.insert(QStringLiteral("citations"), citations);
            }
        } else if (deltaType == QLatin1String("input_json_delta")) {
            inputJSON_[index] += stringOr(delta.value(QStringLiteral("partial_json")));
        }
        return {};
    }

    if (type == QLatin1String("content_block_stop")) {
        const auto stored = blocks_.find(index);
        const auto input = inputJSON_.find(index);
        // Blocks without gathered input, such as plain text, are already complete and stay as they
        // are.
        if (stored == blocks_.end() || input == inputJSON_.end())
            return {};
        const QJsonObject parsed = parseInput(input->second);
        // Erasing the buffer makes a repeated stop for this index do nothing, so a call is not
        // listed twice. The text has to be parsed first, as the iterator is invalid afterwards.
        inputJSON_.erase(input);
        QJsonObject& block = stored->second;
        // Overwrites the input that came with the start event, so the stored block and the
        // ToolCall below hold the same object.
        block.insert(QStringLiteral("input"), parsed);
        if (block.value(QStringLiteral("type")).toString() == QLatin1String("tool_use")) {
            toolCalls_.push_back(ToolCall{stringOr(block.value(QStringLiteral("id"))),
                stringOr(block.value(QStringLiteral("name"))), parsed});
        }
        return {};
    }

    if (type == QLatin1String("message_delta")) {
        const QJsonValue delta = event.value(QStringLiteral("delta"));
        if (delta.isObject()) {
            const QJsonValue reason = delta.toObject().value(QStringLiteral("stop_reason"));
            // A null or missing reason leaves an earlier one in place.
            if (reason.isString())
                stopReason_ = reason.toString();
        }
        return {};
    }

    if (type == QLatin1String("error")) {
        const QJsonValue error = event.value(QStringLiteral("error"));
        if (error.isObject()) {
            const QJsonObject object = error.toObject();
            // Blocks and calls gathered before the error are kept; a later error event replaces
            // this one.
            streamError_ = StreamError{stringOr(object.value(QStringLiteral("type"))),
                stringOr(object.value(QStringLiteral("message")), QStringLiteral("Stream error"))};
        } else {
            streamError_ = StreamError{QString(), QStringLiteral("Stream error")};
        }
        return {};
    }

    // Event types not handled above, such as "ping", change nothing and show nothing.
    return {};
}

QJsonArray StreamedTurnAssembler::contentBlocks() const
{
    QJsonArray blocks;
    // std::map iterates by ascending index, so the order does not depend on which block arrived
    // first.
    for (const auto& [index, block] : blocks_) {
        if (block.value(QStringLiteral("type")).toString() == QLatin1String("text")) {
            const bool hasText = !block.value(QStringLiteral("text")).toString().isEmpty();
            const bool hasCitations = !block.value(QStringLiteral("citations")).toArray().isEmpty();
            // The Messages API rejects empty text blocks when they are sent back. One that carries
            // citations is kept, so those are not lost.
            if (!hasText && !hasCitations)
                continue;
        }
        blocks.append(block);
    }
    return blocks;
}

StreamedTurnAssembler::Step StreamedTurnAssembler::nextStep(
    const std::optional<QString>& stopReason, bool hasToolCalls, qint64 resumesSoFar)
{
    if (!stopReason)
        return Step::Finish;
    // Without a completed call there would be no results to send, so such a stop ends the turn.
    if (*stopReason == QLatin1String("tool_use") && hasToolCalls)
        return Step::RunTools;
    // With maxResumes at 5, counts 0 to 4 resume and 5 finishes, which bounds a reply that keeps
    // pausing.
    if (*stopReason == QLatin1String("pause_turn") && resumesSoFar < maxResumes)
        return Step::Resume;
    return Step::Finish;
}

QJsonArray StreamedTurnAssembler::followUpMessages(
    const QJsonArray& history, const QJsonArray& assistantContent, const QJsonArray& toolResults)
{
    QJsonArray messages = history;
    messages.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
        {QStringLiteral("content"), assistantContent}});
    // Tool results travel in a user message directly after the assistant message that holds the
    // matching calls.
    messages.append(
        QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), toolResults}});
    return messages;
}

QJsonArray StreamedTurnAssembler::resumeMessages(const QJsonArray& history, const QJsonArray& pausedContent)
{
    // No user message is added: the list ends with the assistant's own content, which the model
    // then continues.
    QJsonArray messages = history;
    messages.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
        {QStringLiteral("content"), pausedContent}});
    return messages;
}

}  // namespace wendril
