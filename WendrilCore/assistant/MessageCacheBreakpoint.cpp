/*
 * Marks the end of a request's messages as a prompt cache breakpoint by putting an ephemeral
 * cache_control on the last block of the last message. markingLastBlock edits copies and puts them
 * back from the inside out, block, content, message, list. When the last message cannot take a
 * marker it returns the list as it came and does not try an earlier one.
 */
#include "assistant/MessageCacheBreakpoint.h"

#include <algorithm>

namespace wendril::MessageCacheBreakpoint {

namespace {

const QString cacheControlKey = QStringLiteral("cache_control");

bool isArrayOfObjects(const QJsonArray& array)
{
    return std::all_of(array.begin(), array.end(), [](const QJsonValue& value) { return value.isObject(); });
}

}  // namespace

QJsonObject ephemeral() { return QJsonObject{{QStringLiteral("type"), QStringLiteral("ephemeral")}}; }

const QSet<QString>& uncacheableBlockTypes()
{
    static const QSet<QString> types{QStringLiteral("thinking"), QStringLiteral("redacted_thinking")};
    return types;
}

QJsonArray markingLastBlock(const QJsonArray& messages)
{
    if (messages.isEmpty() || !messages.last().isObject())
        return messages;
    QJsonObject message = messages.last().toObject();
    const QJsonValue role = message.value(QStringLiteral("role"));
    // A role that is missing or not a string does not count as assistant and goes on to the
    // content checks.
    if (role.isString() && role.toString() == QStringLiteral("assistant"))
        return messages;

    const QJsonValue content = message.value(QStringLiteral("content"));
    if (content.isArray() && isArrayOfObjects(content.toArray())) {
        QJsonArray blocks = content.toArray();
        // An empty array passes the check for objects, so it must be caught before its last
        // element is read.
        if (blocks.isEmpty())
            return messages;
        QJsonObject block = blocks.last().toObject();
        const QJsonValue type = block.value(QStringLiteral("type"));
        if (!type.isString() || uncacheableBlockTypes().contains(type.toString()))
            return messages;
        block.insert(cacheControlKey, ephemeral());
        blocks.replace(blocks.size() - 1, block);
        message.insert(QStringLiteral("content"), blocks);
    } else if (content.isString()) {
        if (content.toString().isEmpty())
            return messages;
        // Plain text has no object to hold the marker, so it is rewritten as a single text block.
        const QJsonObject block{{QStringLiteral("type"), QStringLiteral("text")},
            {QStringLiteral("text"), content.toString()}, {cacheControlKey, ephemeral()}};
        message.insert(QStringLiteral("content"), QJsonArray{block});
    } else {
        return messages;
    }

    QJsonArray marked = messages;
    marked.replace(marked.size() - 1, message);
    return marked;
}

}  // namespace wendril::MessageCacheBreakpoint
