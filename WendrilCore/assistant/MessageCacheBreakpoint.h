#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

// The provider caches a request's prefix up to each content block marked
// with "cache_control". One mark on the newest input lets the next request
// of the same conversation reuse everything before it. Pure.
namespace wendril::MessageCacheBreakpoint {

// {"type": "ephemeral"}
QJsonObject ephemeral();

// Block types that never take a mark: "thinking" and "redacted_thinking".
const QSet<QString>& uncacheableBlockTypes();

// The messages (objects with "role" and "content") with the last one marked:
// its last content block, or its non-empty string content turned into one
// marked text block. A last message from the assistant, a last block without
// a type or of an uncacheable type, and content of any other shape leave the
// list as it is. Nothing else changes and no mark is ever removed.
QJsonArray markingLastBlock(const QJsonArray& messages);

}  // namespace wendril::MessageCacheBreakpoint
