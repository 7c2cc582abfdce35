/*
 * Builds scripted model replies for FakeStreamServer out of JSON events. The small builders each
 * return compact JSON, and the functions that return a StreamScript join those events in stream
 * order and pass them to StreamScript::events for framing.
 */
#pragma once

#include "support/FakeStreamServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace wendril::test {

// The events of one Messages API reply.
namespace sse {

inline QByteArray event(const QJsonObject& object)
{
    // Compact output has no line breaks, which matters because StreamScript::events puts a single
    // "data: " before the whole payload.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Gives a start event, one delta per piece and a stop event, so two pieces make four events.
inline QList<QByteArray> textBlock(int index, const QStringList& pieces)
{
    QList<QByteArray> events{event({{"type", "content_block_start"}, {"index", index},
        {"content_block", QJsonObject{{"type", "text"}, {"text", ""}}}})};
    for (const QString& piece : pieces)
        events << event({{"type", "content_block_delta"}, {"index", index},
            {"delta", QJsonObject{{"type", "text_delta"}, {"text", piece}}}});
    events << event({{"type", "content_block_stop"}, {"index", index}});
    return events;
}

inline QByteArray stop(const QString& reason)
{
    return event({{"type", "message_delta"}, {"delta", QJsonObject{{"stop_reason", reason}}}});
}

inline StreamScript text(const QString& reply)
{
    // At 4096 bytes per piece a short reply travels in one chunk instead of many 7-byte ones.
    return StreamScript::events(textBlock(0, {reply}) << stop("end_turn"), 4096);
}

inline StreamScript toolCall(const QString& name, const QString& inputJSON)
{
    // The block opens with an empty input object, and the arguments follow as a string in one
    // delta. inputJSON is not parsed here, so a malformed value reaches the client unchanged.
    const QList<QByteArray> events{event({{"type", "content_block_start"}, {"index", 0},
                                       {"content_block", QJsonObject{{"type", "tool_use"}, {"id", "call-0"},
                                                             {"name", name}, {"input", QJsonObject()}}}}),
        event({{"type", "content_block_delta"}, {"index", 0},
            {"delta", QJsonObject{{"type", "input_json_delta"}, {"partial_json", inputJSON}}}}),
        event({{"type", "content_block_stop"}, {"index", 0}}), stop("tool_use")};
    return StreamScript::events(events, 4096);
}

// Text that arrives and then never ends.
inline StreamScript hanging(const QString& first)
{
    // textBlock returns start, delta and stop for one piece; mid(0, 2) keeps the first two, so the
    // block stays open.
    StreamScript script = StreamScript::events(textBlock(0, {first}).mid(0, 2), 4096);
    script.ending = StreamScript::Ending::Hang;
    return script;
}

}  // namespace sse

}  // namespace wendril::test
