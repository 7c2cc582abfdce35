#include "mcpserver/ServerSession.h"

#include "coding/Graphemes.h"
#include "mcpserver/ServedDatabase.h"
#include "mcpserver/ServerToolList.h"
#include "models/ThingsWriteBack.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include <unistd.h>

namespace wendril {

namespace WendrilMCP {

std::optional<QString> databasePathArgument(const QStringList& arguments)
{
    const qsizetype option = arguments.indexOf(QStringLiteral("--db-path"));
    if (option < 0 || option + 1 >= arguments.size())
        return std::nullopt;
    return arguments.at(option + 1);
}

QByteArray diagnosticLine(const QString& message)
{
    QString line;
    line.reserve(message.size() + 1);
    for (const QChar character : message) {
        const char16_t code = character.unicode();
        if (code < 0x20 || (code >= 0x7f && code < 0xa0))
            line += QStringLiteral("\\u") + QString::number(code, 16).toUpper().rightJustified(4, u'0');
        else
            line += character;
    }
    line += QLatin1Char('\n');
    return line.toUtf8();
}

QJsonObject makeResponse(const std::optional<QJsonValue>& id, const QJsonObject& result)
{
    QJsonObject response{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("result"), result}};
    if (id)
        response.insert(QStringLiteral("id"), *id);
    return response;
}

QJsonObject makeErrorResponse(const std::optional<QJsonValue>& id, int code, const QString& message)
{
    QJsonObject response{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
        {QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}};
    if (id)
        response.insert(QStringLiteral("id"), *id);
    return response;
}

namespace {

// The bytes each ASCII character takes in a JSON string: one for itself, two
// for a short escape, six for \u00XX.
constexpr std::array<quint8, 0x80> asciiWidths = [] {
    std::array<quint8, 0x80> widths{};
    for (std::size_t code = 0; code < widths.size(); ++code)
        widths[code] = code < 0x20 ? 6 : 1;
    for (const char escaped : {'"', '\\', '\b', '\f', '\n', '\r', '\t'})
        widths[std::size_t(escaped)] = 2;
    return widths;
}();

}  // namespace

void appendJsonString(QByteArray& out, QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    // Written in one pass through a pointer into room for three bytes a code
    // unit (the most any character takes but an escape of six), which the
    // rare six-byte escape makes more of; the room left over is cut off at
    // the end. Answers are long and this runs for every call.
    const qsizetype start = out.size();
    out.resize(start + 3 * text.size() + 2);
    char* cursor = out.data() + start;
    char* room = out.data() + out.size();
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    const auto escape = [&](char16_t code) {
        // Six bytes for this unit, and the three a unit the rest may take.
        if (room - cursor < 6 + 3 * (end - p) + 1) {
            const qsizetype written = cursor - out.constData();
            out.resize(written + 6 + 3 * (end - p) + 1);
            cursor = out.data() + written;
            room = out.data() + out.size();
        }
        *cursor++ = '\\';
        *cursor++ = 'u';
        *cursor++ = hex[(code >> 12) & 0xf];
        *cursor++ = hex[(code >> 8) & 0xf];
        *cursor++ = hex[(code >> 4) & 0xf];
        *cursor++ = hex[code & 0xf];
    };
    const auto shortEscape = [&cursor](char letter) {
        *cursor++ = '\\';
        *cursor++ = letter;
    };
    *cursor++ = '"';
    while (p < end) {
        const char16_t code = *p++;
        if (code < 0x80) {
            if (asciiWidths[code] == 1) {
                *cursor++ = char(code);
                continue;
            }
            switch (code) {
            case u'"': shortEscape('"'); break;
            case u'\\': shortEscape('\\'); break;
            case u'\b': shortEscape('b'); break;
            case u'\f': shortEscape('f'); break;
            case u'\n': shortEscape('n'); break;
            case u'\r': shortEscape('r'); break;
            case u'\t': shortEscape('t'); break;
            default: escape(code);
            }
        } else if (code < 0x800) {
            *cursor++ = char(0xc0 | (code >> 6));
            *cursor++ = char(0x80 | (code & 0x3f));
        } else if (!QChar::isSurrogate(code)) {
            *cursor++ = char(0xe0 | (code >> 12));
            *cursor++ = char(0x80 | ((code >> 6) & 0x3f));
            *cursor++ = char(0x80 | (code & 0x3f));
        } else if (QChar::isHighSurrogate(code) && p < end && QChar::isLowSurrogate(*p)) {
            const char32_t point = QChar::surrogateToUcs4(code, *p++);
            *cursor++ = char(0xf0 | (point >> 18));
            *cursor++ = char(0x80 | ((point >> 12) & 0x3f));
            *cursor++ = char(0x80 | ((point >> 6) & 0x3f));
            *cursor++ = char(0x80 | (point & 0x3f));
        } else {
            // A lone surrogate has no UTF-8 form.
            escape(code);
        }
    }
    *cursor++ = '"';
    out.resize(cursor - out.constData());
}

}  // namespace WendrilMCP

namespace {

QJsonObject initializeResult()
{
    return QJsonObject{{QStringLiteral("protocolVersion"), WendrilMCP::protocolVersion},
        {QStringLiteral("capabilities"), QJsonObject{{QStringLiteral("tools"), QJsonObject()}}},
        {QStringLiteral("serverInfo"),
            QJsonObject{{QStringLiteral("name"), QStringLiteral("wendril-mcp")}, {QStringLiteral("version"), QStringLiteral("1.0")}}}};
}

QString stringMember(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

QJsonObject objectMember(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isObject() ? value.toObject() : QJsonObject();
}

// Walks the text of a JSON value that has already parsed, so it only needs
// to find where each value ends.
class JsonScanner {
public:
    explicit JsonScanner(QByteArrayView text) : text_(text) {}

    bool take(char expected)
    {
        skipSpace();
        if (position_ >= text_.size() || text_[position_] != expected)
            return false;
        ++position_;
        return true;
    }

    // The bytes of the next value.
    QByteArrayView value()
    {
        skipSpace();
        const qsizetype start = position_;
        if (position_ >= text_.size())
            return {};
        const char first = text_[position_];
        if (first == '"') {
            skipString();
        } else if (first == '{' || first == '[') {
            int depth = 0;
            while (position_ < text_.size()) {
                const char byte = text_[position_];
                if (byte == '"') {
                    skipString();
                    continue;
                }
                ++position_;
                if (byte == '{' || byte == '[')
                    ++depth;
                else if ((byte == '}' || byte == ']') && --depth == 0)
                    break;
            }
        } else {
            while (position_ < text_.size() && !endsValue(text_[position_]))
                ++position_;
        }
        return text_.sliced(start, position_ - start);
    }

private:
    static bool isSpace(char byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }
    static bool endsValue(char byte) { return byte == ',' || byte == '}' || byte == ']' || isSpace(byte); }

    void skipSpace()
    {
        while (position_ < text_.size() && isSpace(text_[position_]))
            ++position_;
    }

    void skipString()
    {
        ++position_;
        while (position_ < text_.size()) {
            const char byte = text_[position_++];
            if (byte == '\\')
                ++position_;
            else if (byte == '"')
                return;
        }
    }

    QByteArrayView text_;
    qsizetype position_ = 0;
};

// Whether a member name, as written, is "id" (escapes included).
bool namesId(QByteArrayView writtenName)
{
    if (writtenName == "\"id\"")
        return true;
    if (!writtenName.contains('\\'))
        return false;
    const QJsonDocument decoded = QJsonDocument::fromJson("[" + writtenName.toByteArray() + "]");
    return decoded.array().at(0).toString() == QLatin1String("id");
}

// The "id" member of a request object as the request wrote it: a number
// beyond 2^53 would not survive a round trip through a double. The last one
// when the member repeats, as the parser keeps it.
std::optional<QByteArrayView> writtenId(QByteArrayView request)
{
    JsonScanner scanner(request);
    if (!scanner.take('{') || scanner.take('}'))
        return std::nullopt;
    std::optional<QByteArrayView> id;
    do {
        const QByteArrayView name = scanner.value();
        if (!scanner.take(':'))
            return std::nullopt;
        const QByteArrayView value = scanner.value();
        if (value.isEmpty())
            return std::nullopt;
        if (namesId(name))
            id = value;
    } while (scanner.take(','));
    return id;
}

// A lone surrogate escape ("\ud800" without its other half) parses into half
// a character, which UTF-8 cannot carry: it would be stored as "?".
QString withoutLoneSurrogates(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

QJsonValue withoutLoneSurrogates(const QJsonValue& value)
{
    if (value.isString())
        return withoutLoneSurrogates(value.toString());
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& item : value.toArray())
            array.append(withoutLoneSurrogates(item));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object;
        const QJsonObject original = value.toObject();
        for (auto member = original.begin(); member != original.end(); ++member)
            object.insert(withoutLoneSurrogates(member.key()), withoutLoneSurrogates(member.value()));
        return object;
    }
    return value;
}

// Whether the text holds an escape of a surrogate ("\ud800" to "\udfff"),
// the only way a string of valid UTF-8 can come to hold one.
bool mayHoldSurrogateEscape(QByteArrayView text)
{
    // Most lines hold no backslash at all: one look for it settles them.
    const char* at = text.data();
    const char* const end = at + text.size();
    while (end - at >= 4) {
        at = static_cast<const char*>(std::memchr(at, '\\', size_t(end - at)));
        if (!at || end - at < 4)
            return false;
        if (at[1] == 'u' && (at[2] == 'd' || at[2] == 'D') && QByteArrayView("89abcdefABCDEF").contains(at[3]))
            return true;
        at += 2;  // past the backslash and the letter it escapes
    }
    return false;
}

// Whether the text is one JSON value that a document cannot hold on its own
// (a number, a string, true, false or null): well-formed JSON all the same.
bool isLoneJsonValue(QByteArrayView text)
{
    QJsonParseError error;
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + text.toByteArray() + "]", &error);
    return error.error == QJsonParseError::NoError && wrapped.array().size() == 1;
}

// The result of a tools/call. Clients show a failed call as failed only
// when told so; the text is the same either way.
QJsonObject toolResult(const QString& text, bool isError)
{
    QJsonObject result{{QStringLiteral("content"),
        QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}}}}};
    if (isError)
        result.insert(QStringLiteral("isError"), true);
    return result;
}

// The code point whose UTF-8 form starts at `at`, with its length; none for
// bytes that are not UTF-8, overlong forms, surrogates and values past
// U+10FFFF among them (an overlong space is no space).
std::optional<std::pair<char32_t, qsizetype>> codePointAt(QByteArrayView bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return uchar(bytes[i]); };
    const uchar lead = byte(at);
    qsizetype length = 0;
    char32_t value = 0;
    if (lead < 0x80)
        return std::pair{char32_t(lead), qsizetype(1)};
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (at + length > bytes.size())
        return std::nullopt;
    for (qsizetype i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return std::nullopt;
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // The least value each length may carry.
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return std::nullopt;
    return std::pair{value, length};
}

// White space and line breaks in Unicode's sense, at both ends; only the
// trimmed characters are decoded.
QByteArrayView unicodeTrimmed(QByteArrayView line)
{
    qsizetype start = 0;
    while (start < line.size()) {
        const auto found = codePointAt(line, start);
        if (!found || !QChar::isSpace(found->first))
            break;
        start += found->second;
    }
    qsizetype end = line.size();
    while (end > start) {
        // Back to the first byte of the last character (at most four).
        qsizetype lead = end - 1;
        while (lead > start && end - lead < 4 && (uchar(line[lead]) & 0xC0) == 0x80)
            --lead;
        const auto found = codePointAt(line, lead);
        if (!found || lead + found->second != end || !QChar::isSpace(found->first))
            break;
        end = lead;
    }
    return line.sliced(start, end - start);
}

QString errorObjectText(const QString& message)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("error"), message}}).toJson(QJsonDocument::Compact));
}

}  // namespace

ServerSession::Dependencies ServerSession::onThisComputer(DatabaseWriter& database, const Clock& clock,
    WebSearch& webSearch, const ThingsBackendContract& thingsContract, ServedDatabase* servedFile)
{
    return {database, clock, [] { return Calendar::current(); }, webSearch, thingsContract, servedFile};
}

QString ServerSession::invalidJsonMessage(QByteArrayView trimmedLine)
{
    // Only the line's start is decoded, room for 100 characters of many
    // code points each: a line of many megabytes is not turned into a string
    // to show its start.
    const QString text = QStringDecoder(QStringDecoder::Utf8)(trimmedLine.first(std::min<qsizetype>(trimmedLine.size(), 4096)));
    return WendrilMCP::invalidJsonPrefix + Graphemes::leading(text, 100);
}

ServerSession::Outcome ServerSession::notARequest(QByteArrayView trimmedLine, bool parses)
{
    const QJsonObject response = parses
        ? WendrilMCP::makeErrorResponse(QJsonValue(QJsonValue::Null), WendrilMCP::invalidRequestCode, WendrilMCP::invalidRequestMessage)
        : WendrilMCP::makeErrorResponse(QJsonValue(QJsonValue::Null), WendrilMCP::parseErrorCode, WendrilMCP::parseErrorMessage);
    return {QJsonDocument(response).toJson(QJsonDocument::Compact), invalidJsonMessage(trimmedLine)};
}

ServerSession::Outcome ServerSession::handleLine(QByteArrayView line)
{
    const QByteArrayView trimmed = unicodeTrimmed(line);
    if (trimmed.isEmpty())
        return {};

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return notARequest(trimmed, error.error == QJsonParseError::NoError || isLoneJsonValue(trimmed));

    const QJsonObject request = mayHoldSurrogateEscape(trimmed)
        ? withoutLoneSurrogates(QJsonValue(document.object())).toObject()
        : document.object();
    const auto found = request.constFind(QStringLiteral("id"));
    const std::optional<QJsonValue> id = found == request.constEnd() ? std::nullopt : std::optional(found.value());
    const QString method = stringMember(request, QStringLiteral("method"));
    const QJsonObject params = objectMember(request, QStringLiteral("params"));

    // The envelope is made without the id, which goes in as written.
    QJsonObject response;
    if (method == QLatin1String("initialize")) {
        response = WendrilMCP::makeResponse(std::nullopt, initializeResult());
    } else if (method == QLatin1String("tools/list")) {
        response = WendrilMCP::makeResponse(
            std::nullopt, QJsonObject{{QStringLiteral("tools"), WendrilMCP::toolDefinitions()}});
    } else if (method == QLatin1String("tools/call")) {
        // A call sent as a notification still runs; only its reply is left out.
        const WendrilMCP::ToolAnswer reply = callTool(params);
        if (!id)
            return {};
        if (const std::optional<QByteArrayView> written = writtenId(trimmed)) {
            // The answer is JSON text already: it goes into the reply as one
            // escaped string, with no document built around it. The members
            // are in the order a document writes them (sorted).
            QByteArray line;
            line += "{\"id\":";
            line.append(*written);
            line += ",\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":";
            WendrilMCP::appendJsonString(line, reply.text);
            line += reply.isError ? ",\"type\":\"text\"}],\"isError\":true}}" : ",\"type\":\"text\"}]}}";
            return {line, std::nullopt};
        }
        response = WendrilMCP::makeResponse(std::nullopt, toolResult(reply.text, reply.isError));
    } else if (method == QLatin1String("notifications/initialized")) {
        return {};
    } else {
        response = WendrilMCP::makeErrorResponse(
            std::nullopt, WendrilMCP::methodNotFoundCode, WendrilMCP::methodNotFoundPrefix + method);
    }

    // JSON-RPC never answers a notification: a client that gave up on a
    // request says "notifications/cancelled" and expects silence.
    if (!id)
        return {};
    const std::optional<QByteArrayView> written = writtenId(trimmed);
    if (!written) {
        response.insert(QStringLiteral("id"), *id);
        return {QJsonDocument(response).toJson(QJsonDocument::Compact), std::nullopt};
    }
    const QByteArray rest = QJsonDocument(response).toJson(QJsonDocument::Compact);
    return {"{\"id\":" + written->toByteArray() + ',' + rest.sliced(1), std::nullopt};
}

WendrilMCP::ToolAnswer ServerSession::callTool(const QJsonObject& params)
{
    const QString name = stringMember(params, QStringLiteral("name"));
    const QJsonObject arguments = objectMember(params, QStringLiteral("arguments"));
    ServedDatabase* const file = dependencies_.servedFile;
    std::optional<QString> unavailable = file ? file->follow() : std::nullopt;
    WendrilMCP::ToolAnswer answer;
    if (unavailable) {
        answer = {errorObjectText(*unavailable), true};
    } else {
        answer = ThingsWriteBack::withStoredVersion(dependencies_.thingsContract, [&] {
            return WendrilMCP::executeTool(name, arguments, dependencies_.database, dependencies_.clock,
                dependencies_.calendar(), dependencies_.webSearch);
        });
        // Whatever the call answered, it may have written to the file that left.
        if (file && file->isDisplaced())
            answer = {errorObjectText(ServedDatabase::displacedDuringCallMessage(file->path())), true};
    }
    return answer;
}

namespace ServerLoop {

void LineSplitter::feed(QByteArrayView chunk, const std::function<void(QByteArrayView, bool)>& line)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        const char byte = chunk[i];
        if (byte != '\n' && byte != '\r') {
            afterCarriageReturn_ = false;
            continue;
        }
        const bool secondHalfOfCrLf = byte == '\n' && afterCarriageReturn_;
        afterCarriageReturn_ = byte == '\r';
        if (secondHalfOfCrLf) {
            start = i + 1;
            continue;
        }
        if (!skippingRest_ && pending_.size() + (i - start) > maximumLineBytes) {
            pending_.append(chunk.sliced(start, maximumLineBytes - pending_.size()));
            truncated_ = true;
        } else if (!skippingRest_) {
            pending_.append(chunk.sliced(start, i - start));
        }
        line(pending_, truncated_);
        pending_.clear();
        skippingRest_ = false;
        truncated_ = false;
        start = i + 1;
    }
    if (skippingRest_ || start >= chunk.size())
        return;
    const QByteArrayView rest = chunk.sliced(start);
    if (pending_.size() + rest.size() > maximumLineBytes) {
        // Keep the start (for the message) and drop the rest of the line as it comes.
        pending_.append(rest.first(maximumLineBytes - pending_.size()));
        skippingRest_ = true;
        truncated_ = true;
        return;
    }
    pending_.append(rest);
}

void LineSplitter::finish(const std::function<void(QByteArrayView, bool)>& line)
{
    if (!pending_.isEmpty())
        line(pending_, truncated_);
    pending_.clear();
    skippingRest_ = false;
    truncated_ = false;
    afterCarriageReturn_ = false;
}

int run(ServerSession& session, int inputDescriptor, std::FILE* output, std::FILE* errors)
{
    int closedError = 0;
    // Answers whether the reply, if any, reached the output.
    const auto answer = [&](QByteArrayView line, bool truncated) {
        ServerSession::Outcome outcome;
        if (truncated)
            outcome = ServerSession::notARequest(unicodeTrimmed(line), false);
        else
            outcome = session.handleLine(line);
        if (outcome.diagnostic) {
            const QByteArray message = WendrilMCP::diagnosticLine(*outcome.diagnostic);
            std::fwrite(message.constData(), 1, size_t(message.size()), errors);
            std::fflush(errors);
        }
        if (outcome.reply) {
            const QByteArray reply = *outcome.reply + '\n';
            errno = 0;
            const size_t written = std::fwrite(reply.constData(), 1, size_t(reply.size()), output);
            if (std::fflush(output) != 0 || written != size_t(reply.size())) {
                closedError = errno ? errno : EPIPE;
                return false;
            }
        }
        return true;
    };

    bool outputClosed = false;
    const auto serve = [&](QByteArrayView line, bool truncated) {
        if (!outputClosed)
            outputClosed = !answer(line, truncated);
    };
    const auto stopWhenClosed = [&] {
        if (!outputClosed)
            return false;
        const QByteArray message = WendrilMCP::diagnosticLine(
            QStringLiteral("Standard output was closed (%1): stopping after the last call.")
                .arg(QString::fromLocal8Bit(std::strerror(closedError))));
        std::fwrite(message.constData(), 1, size_t(message.size()), errors);
        std::fflush(errors);
        return true;
    };

    LineSplitter splitter;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        // read(2) hands over whatever has arrived, so an interactive client is
        // answered line by line while a piped file is still read in big chunks.
        const ssize_t count = ::read(inputDescriptor, buffer.data(), buffer.size());
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(errors, "Failed to read standard input: %s\n", std::strerror(errno));
            std::fflush(errors);
            return 1;
        }
        splitter.feed(QByteArrayView(buffer.data(), qsizetype(count)), serve);
        if (stopWhenClosed())
            return 1;
    }
    splitter.finish(serve);
    return stopWhenClosed() ? 1 : 0;
}

}  // namespace ServerLoop

}  // namespace wendril
