#include "mcpserver/ServerSession.h"

#include "mcpserver/ServerToolList.h"
#include "models/ThingsWriteBack.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <exception>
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

}  // namespace

QString ServerSession::invalidJsonMessage(QByteArrayView trimmedLine)
{
    // Only the bytes that can make up 100 characters are decoded: a line of
    // many megabytes is not turned into a string to show its start.
    QString text = QStringDecoder(QStringDecoder::Utf8)(trimmedLine.first(std::min<qsizetype>(trimmedLine.size(), 400)));
    qsizetype end = std::min<qsizetype>(text.size(), 100);
    if (end > 0 && end < text.size() && text.at(end - 1).isHighSurrogate())
        --end;
    return WendrilMCP::invalidJsonPrefix + text.left(end);
}

ServerSession::Outcome ServerSession::handleLine(QByteArrayView line)
{
    const QByteArrayView trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return {};

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {std::nullopt, invalidJsonMessage(trimmed)};

    const QJsonObject request = document.object();
    const auto found = request.constFind(QStringLiteral("id"));
    const std::optional<QJsonValue> id = found == request.constEnd() ? std::nullopt : std::optional(found.value());
    const QString method = stringMember(request, QStringLiteral("method"));
    const QJsonObject params = objectMember(request, QStringLiteral("params"));

    QJsonObject response;
    if (method == QLatin1String("initialize")) {
        response = WendrilMCP::makeResponse(id, initializeResult());
    } else if (method == QLatin1String("tools/list")) {
        response = WendrilMCP::makeResponse(id, QJsonObject{{QStringLiteral("tools"), WendrilMCP::toolDefinitions()}});
    } else if (method == QLatin1String("tools/call")) {
        // A call sent as a notification still runs; only its reply is left out.
        response = WendrilMCP::makeResponse(id, callTool(params));
    } else if (method == QLatin1String("notifications/initialized")) {
        return {};
    } else {
        response = WendrilMCP::makeErrorResponse(id, WendrilMCP::methodNotFoundCode, WendrilMCP::methodNotFoundPrefix + method);
    }

    // JSON-RPC never answers a notification: a client that gave up on a
    // request says "notifications/cancelled" and expects silence.
    if (!id)
        return {};
    return {QJsonDocument(response).toJson(QJsonDocument::Compact), std::nullopt};
}

QJsonObject ServerSession::callTool(const QJsonObject& params)
{
    const QString name = stringMember(params, QStringLiteral("name"));
    const QJsonObject arguments = objectMember(params, QStringLiteral("arguments"));
    const WendrilMCP::ToolAnswer answer = ThingsWriteBack::withStoredVersion(dependencies_.thingsContract, [&] {
        return WendrilMCP::executeTool(name, arguments, dependencies_.database, dependencies_.clock,
            dependencies_.calendar(), dependencies_.webSearch);
    });
    QJsonObject result{{QStringLiteral("content"),
        QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), answer.text}}}}};
    // Clients show a failed call as failed only when told so; the text is the
    // same either way.
    if (answer.isError)
        result.insert(QStringLiteral("isError"), true);
    return result;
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
    const auto answer = [&](QByteArrayView line, bool truncated) {
        ServerSession::Outcome outcome;
        if (truncated)
            outcome.diagnostic = ServerSession::invalidJsonMessage(line.trimmed());
        else
            outcome = session.handleLine(line);
        if (outcome.diagnostic) {
            const QByteArray message = WendrilMCP::diagnosticLine(*outcome.diagnostic);
            std::fwrite(message.constData(), 1, size_t(message.size()), errors);
            std::fflush(errors);
        }
        if (outcome.reply) {
            const QByteArray reply = *outcome.reply + '\n';
            std::fwrite(reply.constData(), 1, size_t(reply.size()), output);
            std::fflush(output);
        }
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
        splitter.feed(QByteArrayView(buffer.data(), qsizetype(count)), answer);
    }
    splitter.finish(answer);
    return 0;
}

}  // namespace ServerLoop

}  // namespace wendril
