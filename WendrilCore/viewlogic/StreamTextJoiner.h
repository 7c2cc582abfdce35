#pragma once

#include <QString>

#include <optional>

namespace wendril {

// Joins the text blocks of one streamed assistant reply (text before and
// after a tool call or a paused turn), so the last word of one block does
// not run into the first word of the next: a new block after text that ends
// in anything but white space gets one line feed before its first non-empty
// chunk. One joiner serves a whole reply, across its follow-up requests.
struct StreamTextJoiner {
    // The last user-perceived character passed on so far; none before the
    // first non-empty chunk.
    std::optional<QString> lastTail;
    // A line feed is owed to the next non-empty chunk.
    bool pendingSeparator = false;

    // The stream reports that a new text block begins.
    void textBlockStarted();
    // The text to append and show for one streamed chunk.
    QString consume(const QString& chunk);

    friend bool operator==(const StreamTextJoiner&, const StreamTextJoiner&) = default;
};

}  // namespace wendril
