#pragma once

#include "models/AIMessage.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace wendril::PemmoActionHistory {

// The record of what the assistant's tools changed, kept in a thread as a
// system message (the action row), and the replay of a thread's stored
// messages to the model, with those rows folded into notes on user turns so
// the model knows which tools it already ran. Pure functions; no state.

// One completed tool call of a reply.
struct Call {
    QString name;
    QString inputJSON;  // the arguments the model sent, a JSON object
    QString result;     // what the tool returned, normally a JSON object

    friend bool operator==(const Call&, const Call&) = default;
};

// One message sent to the model.
struct ApiMessage {
    QString role;
    QString content;

    // Exactly the two text entries "role" and "content".
    QJsonObject toJson() const;

    friend bool operator==(const ApiMessage&, const ApiMessage&) = default;
};

inline const QString rowPrefix = QStringLiteral("[Pemmo actions]");
inline const QString previousReplyLabel = QStringLiteral("Tools you already ran in your previous reply");
inline const QString cutOffReplyLabel =
    QStringLiteral("Your reply to this message was cut off. Tools you already ran for it");

// Limits, in user-perceived characters (grapheme clusters).
inline constexpr int rowContentLimit = 3960;
inline constexpr int lineLimit = 240;
inline constexpr int minimumArgumentsBudget = 20;
inline constexpr int textValueLimit = 60;
inline constexpr int errorTextLimit = 100;
inline constexpr int shownArrayElements = 5;
inline constexpr int summarisedDepth = 2;  // from here on, arrays and objects show only their size

// Whether a call of this tool belongs in an action row: everything except the
// tools that only read (the parallel-safe built-ins and any tool whose name
// starts like a read, connectors included).
bool isRecorded(const QString& toolName);

// "ok", "failed", "error: <text>" or "<k> of <n> failed" for a tool's result text.
QString status(const QString& result);

// The arguments as "key: value, ..." with id keys first; "confirmation_received" is hidden.
QString renderedArguments(const QJsonObject& arguments, int depth = 0);

// One JSON value as short text.
QString renderedValue(const QJsonValue& value, int depth = 0);

// "name(arguments) → status", the arguments cut to fit the line.
QString line(const Call& call);

// The action row's content for a reply's calls; nothing when no call is recorded.
std::optional<QString> rowContent(const QList<Call>& calls);

// Makes a new message id; the default gives an upper-case random UUID.
using IdGenerator = std::function<QString()>;

// The action row anchored to `anchor` (the stored reply, or the user message
// of a cancelled turn); nothing when no call is recorded. Its timestamp sorts
// after the anchor, and is `now` unless the anchor lies in the future.
std::optional<AIMessage> actionRow(
    const QList<Call>& calls, const AIMessage& anchor, const QDateTime& now, const IdGenerator& newId = {});

// A system message whose content begins with `rowPrefix`.
bool isActionRow(const AIMessage& message);

// The ids of the messages to archive, in message order: everything but the
// last `keepRecent` messages that are not action rows, and the rows anchored
// to them.
QStringList idsToArchive(const QList<AIMessage>& messages, int keepRecent);

// The content of the newest system message that is not an action row; empty when none.
QString ritualTrigger(const QList<AIMessage>& messages);

// The messages sent to the model for a turn: the last `windowSize` messages
// that are not action rows, without system messages, with the action rows'
// lines added as notes to user turns. User turns carry their sent marker in
// `timeZone`. A negative window counts as 0.
QList<ApiMessage> apiMessages(const QList<AIMessage>& messages, int windowSize, const QTimeZone& timeZone);

namespace detail {
// Exposed for tests.
// A text's JSON object; nothing when the text is empty, not JSON or not an object.
std::optional<QJsonObject> parse(const QString& text);
// Runs of white space and line breaks become one space; the ends are trimmed.
QString collapsed(const QString& text);
}  // namespace detail

}  // namespace wendril::PemmoActionHistory
