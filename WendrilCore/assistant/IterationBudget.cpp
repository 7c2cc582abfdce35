/*
 * Counts the tool rounds of a request and builds the messages for the closing turn. The two halves
 * share no state: the budget does not call appendingGrace, so the caller must take the grace turn
 * and then extend the messages itself.
 */
#include "assistant/IterationBudget.h"

#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>

namespace wendril {

bool IterationBudget::beginRound()
{
    // With a limit of 24, calls 1 to 24 answer true and the 25th false, leaving roundsUsed at 24.
    // A limit of 0 or less refuses the first call.
    if (roundsUsed >= maxRounds)
        return false;
    ++roundsUsed;
    return true;
}

bool IterationBudget::consumeGrace()
{
    if (graceConsumed)
        return false;
    graceConsumed = true;
    return true;
}

namespace GraceTurn {

namespace {

QJsonObject textBlock(const QString& text)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}};
}

// The message's content as blocks: its block array, its text as one block, or
// nothing for any other shape.
QJsonArray contentBlocks(const QJsonValue& content)
{
    if (content.isArray()) {
        const QJsonArray blocks = content.toArray();
        // One element that is not an object discards the whole array; an empty array passes and
        // gives no blocks.
        if (std::all_of(blocks.begin(), blocks.end(), [](const QJsonValue& block) { return block.isObject(); }))
            return blocks;
        return {};
    }
    if (content.isString())
        return QJsonArray{textBlock(content.toString())};
    return {};
}

}  // namespace

QJsonArray appendingGrace(const QJsonArray& messages, const QString& graceText)
{
    QJsonArray result = messages;
    if (!result.isEmpty()) {
        const QJsonValue last = result.last();
        QJsonObject message = last.toObject();
        const QJsonValue role = message.value(QLatin1String("role"));
        if (last.isObject() && !message.isEmpty() && role.isString() && role.toString() == QLatin1String("user")) {
            QJsonArray blocks = contentBlocks(message.value(QLatin1String("content")));
            blocks.append(textBlock(graceText));
            // Replaces the content under the same key, so plain text becomes a block array with
            // the notice last.
            message.insert(QStringLiteral("content"), blocks);
            result.replace(result.size() - 1, message);
            return result;
        }
    }
    result.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), graceText}});
    return result;
}

}  // namespace GraceTurn

}  // namespace wendril
