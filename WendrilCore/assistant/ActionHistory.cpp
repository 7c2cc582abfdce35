/*
 * Turns finished tool calls into compact text rows kept among the chat messages, and folds those
 * rows back into the conversation sent to the model. On the way in, rowContent() filters the calls
 * through isRecorded() and renders each with line(), and actionRow() wraps the text in a system
 * message tied to its anchor message. On the way out, apiMessages() and idsToArchive() recognise
 * such rows by role and prefix, and find a row's anchor by its parent id or, without one, by
 * position, so messages must come oldest first. The functions share no mutable state.
 */
#include "assistant/ActionHistory.h"

#include "assistant/PromptBuilder.h"
#include "assistant/ToolPartition.h"
#include "coding/Graphemes.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QSet>
#include <QUuid>

#include <algorithm>

namespace wendril::PemmoActionHistory {

namespace {

const QString ellipsis = QStringLiteral("\u2026");
const QString callArrow = QStringLiteral(") \u2192 ");

// Counts grapheme clusters, the same unit cut() truncates by, so the budgets worked out in line()
// and rowContent() agree with what cut() keeps. A character made of several UTF-16 units counts
// once.
int characterCount(const QString& text)
{
    return int(Graphemes::count(text));
}

// The text itself when it has at most `limit` characters, else its first
// `limit - 1` characters and "…".
QString cut(const QString& text, int limit)
{
    const QList<qsizetype> ends = Graphemes::ends(text);
    if (ends.size() <= limit)
        return text;
    // One place is reserved for the ellipsis: "abcdef" with limit 4 keeps 3 characters and gives
    // "abc…". Cutting at a grapheme end never splits a surrogate pair or a combining sequence.
    // With a limit of 1 or less nothing is kept, and the zero check below avoids indexing before
    // the first end.
    const int kept = std::max(limit - 1, 0);
    return text.left(kept == 0 ? 0 : ends[kept - 1]) + ellipsis;
}

// Keys matched here are listed first by renderedArguments(), so identifiers are the last to be
// lost when line() cuts the arguments from the end.
bool isIdKey(const QString& key)
{
    return key == QLatin1String("id") || key.endsWith(QLatin1String("_id")) || key.endsWith(QLatin1String("_ids"));
}

// Plain text order: by Unicode scalar values, so a key outside the Basic
// Multilingual Plane sorts after U+E000–U+FFFF as it does by code point.
bool scalarLess(const QString& a, const QString& b)
{
    return a.toUcs4() < b.toUcs4();
}

QString numberText(const QJsonValue& value)
{
    const double number = value.toDouble();
    // Integers print without a fraction; a whole number beyond 64 bits and
    // every fraction print in Qt's shortest round-trip form ("0.1", "1e+20").
    const qint64 integer = value.toInteger();
    // The comparison goes through double so that a large integer still prints exactly:
    // 9007199254740993 rounds as a double on both sides, matches, and is printed from the 64-bit
    // value. For 0.5 toInteger() falls back to 0, which differs, so the fraction form is used.
    if (double(integer) == number)
        return QString::number(integer);
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

QString quotedText(const QString& text)
{
    // Whitespace is collapsed and the text cut before quotes are escaped, so a cut cannot separate
    // a backslash from its quote. The added quotes and backslashes therefore come on top of
    // textValueLimit.
    QString shown = cut(detail::collapsed(text), textValueLimit);
    shown.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

// The anchor of an action row: its parent, else the latest earlier message
// that is not a system message.
std::optional<QString> anchorOf(const AIMessage& row, const std::optional<QString>& latestNonSystemId)
{
    return row.parentMessageId ? row.parentMessageId : latestNonSystemId;
}

// Reverses the layout rowContent() writes: prefix line first, then one line per call, with a
// possible "more calls" line kept like the others. Content holding only the prefix gives an empty
// list.
QStringList rowLines(const QString& content)
{
    QStringList pieces = content.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!pieces.isEmpty())
        pieces.removeFirst();  // the prefix line
    return pieces;
}

}  // namespace

QJsonObject ApiMessage::toJson() const
{
    return QJsonObject{{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
}

namespace detail {

// Yields a value only for a JSON object; empty text, malformed JSON and a top-level array all give
// nullopt. status() reads that as "ok", and line() as a call without arguments.
std::optional<QJsonObject> parse(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QString collapsed(const QString& text)
{
    // QChar::isSpace covers the Unicode separators and U+0009–U+000D and
    // U+0085, so every line break (U+2028 and U+2029 included) splits too.
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // The position one past the end counts as a space, so a word that runs to the end of the
        // text is still flushed. Leading, trailing and repeated spaces add no empty words: "  a\n
        // b " becomes "a b".
        const bool space = i == text.size() || text.at(i).isSpace();
        if (space && start >= 0) {
            words.append(text.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words.join(QLatin1Char(' '));
}

}  // namespace detail

bool isRecorded(const QString& toolName)
{
    // This lookup takes the name exactly as given, whereas the prefix test below ignores case. The
    // prefixes include the underscore, so "List_tasks" is left out as a read but "listen" is
    // recorded.
    if (ToolPartition::defaultSafeTools().contains(toolName))
        return false;
    static const QStringList readPrefixes{QStringLiteral("list_"), QStringLiteral("get_"),
        QStringLiteral("search_"), QStringLiteral("read_"), QStringLiteral("find_"), QStringLiteral("fetch_")};
    const QString lowered = toolName.toLower();
    return std::none_of(readPrefixes.cbegin(), readPrefixes.cend(),
        [&](const QString& prefix) { return lowered.startsWith(prefix); });
}

// The checks run in order of precedence: a non-null "error", then "success" being false, then
// errors inside "results". A result that is not a JSON object, such as plain text, counts as "ok".
QString status(const QString& result)
{
    const std::optional<QJsonObject> object = detail::parse(result);
    if (!object)
        return QStringLiteral("ok");

    const QJsonValue error = object->value(QLatin1String("error"));
    if (!error.isUndefined() && !error.isNull()) {
        // A string error is used directly because renderedValue() would add quotes; other kinds,
        // such as an error object, are rendered as compact text first.
        const QString text = error.isString() ? error.toString() : renderedValue(error, 1);
        return QStringLiteral("error: ") + cut(detail::collapsed(text), errorTextLimit);
    }

    const QJsonValue success = object->value(QLatin1String("success"));
    if (success.isBool() && !success.toBool())
        return QStringLiteral("failed");

    const QJsonValue results = object->value(QLatin1String("results"));
    if (results.isArray()) {
        const QJsonArray items = results.toArray();
        const bool allObjects =
            std::all_of(items.begin(), items.end(), [](const QJsonValue& item) { return item.isObject(); });
        if (allObjects) {
            // Counts elements carrying a non-null "error": {"results": [{"error": "x"}, {"id":
            // "1"}]} gives "1 of 2 failed". An empty array has no failures and falls through to
            // "ok".
            const auto failed = std::count_if(items.begin(), items.end(), [](const QJsonValue& item) {
                const QJsonValue itemError = item.toObject().value(QLatin1String("error"));
                return !itemError.isUndefined() && !itemError.isNull();
            });
            if (failed > 0)
                return QStringLiteral("%1 of %2 failed").arg(failed).arg(items.size());
        }
    }
    return QStringLiteral("ok");
}

// Calls itself through renderedValue() for nested objects, so identifier-first ordering and the
// skipped confirmation key apply at each level shown. For example, {"title": "A", "task_id": "7"}
// becomes task_id: "7", title: "A".
QString renderedArguments(const QJsonObject& arguments, int depth)
{
    QStringList idKeys;
    QStringList otherKeys;
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        if (it.key() == QLatin1String("confirmation_received"))
            continue;
        (isIdKey(it.key()) ? idKeys : otherKeys).append(it.key());
    }
    std::sort(idKeys.begin(), idKeys.end(), scalarLess);
    std::sort(otherKeys.begin(), otherKeys.end(), scalarLess);

    QStringList pairs;
    for (const QString& key : idKeys + otherKeys)
        pairs.append(key + QLatin1String(": ") + renderedValue(arguments.value(key), depth));
    return pairs.join(QLatin1String(", "));
}

// Each nested array or object raises the depth by one, and from summarisedDepth on containers
// shrink to a placeholder, which bounds the recursion. Scalars are written out at any depth.
QString renderedValue(const QJsonValue& value, int depth)
{
    switch (value.type()) {
    case QJsonValue::String:
        return quotedText(value.toString());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return numberText(value);
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        if (depth >= summarisedDepth)
            return QStringLiteral("[%1 items]").arg(array.size());
        QStringList items;
        for (qsizetype i = 0; i < std::min<qsizetype>(array.size(), shownArrayElements); ++i)
            items.append(renderedValue(array.at(i), depth + 1));
        if (array.size() > shownArrayElements)
            items.append(QStringLiteral("+%1 more").arg(array.size() - shownArrayElements));
        return QLatin1Char('[') + items.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    case QJsonValue::Object:
        if (depth >= summarisedDepth)
            return QStringLiteral("{\u2026}");
        return QLatin1Char('{') + renderedArguments(value.toObject(), depth + 1) + QLatin1Char('}');
    case QJsonValue::Undefined:
        break;
    }
    // A value the JSON reader never produces; shown by name, unquoted.
    return QStringLiteral("undefined");
}

QString line(const Call& call)
{
    const QString callStatus = status(call.result);
    const QString arguments = renderedArguments(detail::parse(call.inputJSON).value_or(QJsonObject{}), 0);
    const QString opening = call.name + QLatin1Char('(');
    const QString closing = callArrow + callStatus;
    // The name and status are never cut; only the arguments give way. For "create_task" with
    // status "ok", the opening takes 12 characters and the closing 6, leaving lineLimit - 18. The
    // minimum keeps some arguments visible beside a long name or error, so such a line may exceed
    // lineLimit.
    const int budget =
        std::max(lineLimit - characterCount(opening) - characterCount(closing), minimumArgumentsBudget);
    return opening + cut(arguments, budget) + closing;
}

std::optional<QString> rowContent(const QList<Call>& calls)
{
    QStringList lines;
    for (const Call& call : calls) {
        if (isRecorded(call.name))
            lines.append(line(call));
    }
    // Without a recorded call there is no row at all, and actionRow() passes the nullopt on.
    if (lines.isEmpty())
        return std::nullopt;

    QStringList kept{rowPrefix};
    int length = characterCount(rowPrefix);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineLength = characterCount(lines[i]);
        // The extra 1 is the newline joining the line to what precedes it. Listing stops at the
        // first line that does not fit, even if a later one would, so the calls shown are an
        // unbroken run from the start. With 10 lines and a stop at index 7, the note reads "+3
        // more calls not listed"; the note itself is not counted against the limit.
        if (length + 1 + lineLength > rowContentLimit) {
            kept.append(QStringLiteral("+%1 more calls not listed").arg(lines.size() - i));
            break;
        }
        kept.append(lines[i]);
        length += lineLength + 1;
    }
    return kept.join(QLatin1Char('\n'));
}

std::optional<AIMessage> actionRow(
    const QList<Call>& calls, const AIMessage& anchor, const QDateTime& now, const IdGenerator& newId)
{
    const std::optional<QString> content = rowContent(calls);
    if (!content)
        return std::nullopt;

    AIMessage row;
    // An empty generator is allowed and falls back to a random upper-case UUID without braces.
    row.id = newId ? newId() : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    row.sessionId = anchor.sessionId;
    row.role = AIMessage::Role::system;
    row.content = *content;
    // Just after the anchor, so the row sorts behind it; at `now` when that
    // moment has already passed (or the anchor has no valid time).
    const QDateTime afterAnchor = anchor.timestamp.addSecs(1);
    // With an anchor at 12:00:00, a `now` of 12:00:00 gives 12:00:01, while a `now` of 12:00:05 is
    // used as it is.
    row.timestamp = afterAnchor.isValid() && afterAnchor >= now ? afterAnchor : now;
    row.isPartial = false;
    row.isSynced = false;
    row.parentMessageId = anchor.id;
    row.archivedAt = std::nullopt;
    return row;
}

// Both tests matter: a user message may begin with the same prefix, and other system messages,
// such as the one ritualTrigger() returns, share the role.
bool isActionRow(const AIMessage& message)
{
    return message.role == AIMessage::Role::system && message.content.startsWith(rowPrefix);
}

// Keeps the newest `keepRecent` messages, not counting action rows, and returns the other ids in
// list order. An action row shares its anchor's fate. With 2 kept out of A, B, a row anchored to
// B, C and D, the result is A, B and the row. A `keepRecent` of 0 or less archives everything.
QStringList idsToArchive(const QList<AIMessage>& messages, int keepRecent)
{
    QSet<QString> kept;
    int counted = 0;
    for (qsizetype i = messages.size() - 1; i >= 0 && counted < keepRecent; --i) {
        if (!isActionRow(messages[i])) {
            kept.insert(messages[i].id);
            ++counted;
        }
    }

    QStringList archived;
    std::optional<QString> latestNonSystemId;
    for (const AIMessage& message : messages) {
        if (isActionRow(message)) {
            const std::optional<QString> anchor = anchorOf(message, latestNonSystemId);
            // A row with no anchor, having neither a parent nor an earlier non-system message, is
            // archived too.
            if (!anchor || !kept.contains(*anchor))
                archived.append(message.id);
            continue;
        }
        if (!kept.contains(message.id))
            archived.append(message.id);
        if (message.role != AIMessage::Role::system)
            latestNonSystemId = message.id;
    }
    return archived;
}

QString ritualTrigger(const QList<AIMessage>& messages)
{
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        if (it->role == AIMessage::Role::system && !isActionRow(*it))
            return it->content;
    }
    // An empty string means no system message other than action rows was found.
    return {};
}

QList<ApiMessage> apiMessages(const QList<AIMessage>& messages, int windowSize, const QTimeZone& timeZone)
{
    // Lines of the action rows by the id of the message they belong to.
    QHash<QString, QStringList> linesByAnchor;
    // Holds pointers into `messages`, which stays unchanged for the whole call, so no message is
    // copied.
    QList<const AIMessage*> conversation;
    std::optional<QString> latestNonSystemId;
    for (const AIMessage& message : messages) {
        if (isActionRow(message)) {
            const std::optional<QString> anchor = anchorOf(message, latestNonSystemId);
            if (anchor)
                linesByAnchor[*anchor].append(rowLines(message.content));
            continue;
        }
        conversation.append(&message);
        if (message.role != AIMessage::Role::system)
            latestNonSystemId = message.id;
    }

    // Action rows take no place in the window, but other system messages do, although they are
    // skipped below. A negative size acts as 0 and gives an empty result. Lines anchored to a
    // message outside the window are dropped with it.
    const qsizetype window = std::max(windowSize, 0);
    if (conversation.size() > window)
        conversation = conversation.mid(conversation.size() - window);

    auto note = [](const QString& label, const QStringList& lines) {
        return QLatin1String("\n\n[") + label + QLatin1String(": ") + lines.join(QLatin1String("; ")) +
               QLatin1Char(']');
    };

    QList<ApiMessage> result;
    QStringList pending;
    for (const AIMessage* message : conversation) {
        if (message->role == AIMessage::Role::system)
            continue;
        if (message->role == AIMessage::Role::user) {
            QString content = message->content + QLatin1String("\n\n") +
                              PemmoPromptBuilder::userTurnTimestamp(message->timestamp, timeZone);
            // Lines gathered from the replies since the previous user message are attached to this
            // one, then cleared so that they appear only once.
            if (!pending.isEmpty()) {
                content += note(previousReplyLabel, pending);
                pending.clear();
            }
            // Lines anchored to the user message itself, rather than to a reply, go under the
            // cut-off label in that same message.
            const QStringList cutOff = linesByAnchor.value(message->id);
            if (!cutOff.isEmpty())
                content += note(cutOffReplyLabel, cutOff);
            result.append(ApiMessage{message->role, content});
            continue;
        }
        result.append(ApiMessage{message->role, message->content});
        // The reply's own content is sent unchanged; its lines wait for the next user message. If
        // none follows in the window, they are not sent.
        pending.append(linesByAnchor.value(message->id));
    }
    return result;
}

}  // namespace wendril::PemmoActionHistory
