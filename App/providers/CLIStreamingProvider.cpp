/*
 * Runs one turn as a child process and translates its output into chat events. stream() returns
 * the reader's side at once and posts startTurn to the event loop, which writes the MCP
 * configuration and launches the agent. Each output line then passes through Turn::read,
 * Turn::handleLine and parseNDJSONLine into the continuation. The turn closes in Turn::end,
 * reached either from the process's finished signal or from a failed start, and the configuration
 * file is removed just before it.
 */
#include "providers/CLIStreamingProvider.h"

#include "coding/Graphemes.h"
#include "providers/ProviderLogging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>
#include <QUuid>

namespace wendril {

// Needs a running QCoreApplication, because the path is built from the application's directory. A
// file that exists but is not executable counts as absent.
std::optional<QString> CLIStreamingProvider::Settings::defaultServerPath()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/wendril-mcp");
    if (QFileInfo(path).isExecutable())
        return path;
    return std::nullopt;
}

QString CLIStreamingProvider::Settings::defaultTemporaryFolder()
{
    return QDir::tempPath();
}

// State of one run, shared by the lambdas connected to the process. The turn owns the process and
// those connections own the turn, a cycle that end() breaks; without end() neither would be freed.
struct CLIStreamingProvider::Turn {
    explicit Turn(ChatContinuation continuation) : continuation(std::move(continuation)) {}

    std::shared_ptr<CLIStreamingProvider> provider;  // alive until the turn ends
    ChatContinuation continuation;
    std::unique_ptr<QProcess> process;
    std::optional<QString> configPath;
    // Bytes received after the last newline, waiting for the rest of their line.
    QByteArray buffer;
    // The reply text so far. parseNDJSONLine updates it, and it supplies the final message when
    // the agent sends none.
    QString accumulated;
    bool completed = false;  // a messageCompleted was emitted
    bool cancelled = false;
    bool ended = false;

    void handleLine(const QByteArray& bytes)
    {
        // Decoding whole lines means no character is split between two reads. decode() converts
        // lazily, so the assignment to QString must come before hasError(); a line with invalid
        // UTF-8 is dropped entirely.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = decoder.decode(bytes);
        if (decoder.hasError())
            return;
        if (line.trimmed().isEmpty())
            return;
        if (std::optional<ChatEvent> event = parseNDJSONLine(line, accumulated)) {
            if (event->kind == ChatEvent::Kind::messageCompleted)
                completed = true;
            continuation.yield(*event);
        }
    }

    void read()
    {
        buffer.append(process->readAllStandardOutput());
        // One read may bring several lines or part of one. With "A\nB\nC" in the buffer, A and B
        // are handled and C stays until its newline or the end of the process.
        for (qsizetype at = buffer.indexOf('\n'); at >= 0; at = buffer.indexOf('\n')) {
            const QByteArray line = buffer.left(at);
            buffer.remove(0, at + 1);
            handleLine(line);
        }
    }

    void removeConfig()
    {
        if (configPath)
            QFile::remove(*configPath);
    }

    void end()
    {
        // Makes a second call harmless, which matters because the process has been released by
        // then.
        if (ended)
            return;
        ended = true;
        // cancel() may have cleared the pointer already, so it is reset only if it still names
        // this process.
        if (provider && provider->process_ == process.get())
            provider->process_ = nullptr;
        continuation.finish();
        // This runs inside a signal of the process itself, so deletion is left to the event loop.
        // Disconnecting drops the lambdas and with them their references to the turn.
        QProcess* done = process.release();
        QObject::disconnect(done, nullptr, nullptr, nullptr);
        done->deleteLater();
        // May release the last reference to the provider, so it comes after every use of it.
        provider.reset();
    }
};

CLIStreamingProvider::CLIStreamingProvider(QString claudeBinaryPath, QString dbPath, Settings settings)
    : claudeBinaryPath_(std::move(claudeBinaryPath)), dbPath_(std::move(dbPath)), settings_(std::move(settings))
{
}

CLIStreamingProvider::~CLIStreamingProvider() = default;

// Folds a conversation into the one system prompt and one prompt the agent takes. With system
// prompt "S" and messages user "a", assistant "b", user "c", the prompt is "c" and the system
// prompt becomes "S", a blank line, "Previous conversation:", then "[user]: a" and "[assistant]:
// b" separated by a blank line.
CLIStreamingProvider::Prepared CLIStreamingProvider::prepare(const QString& systemPrompt, const ChatMessages& messages)
{
    ChatMessages kept;
    for (const auto& message : messages) {
        // System messages are left out because the system prompt arrives as its own parameter.
        if (message.value(QStringLiteral("role")) != QLatin1String("system"))
            kept << message;
    }
    QStringList history;
    if (kept.size() > 1) {
        for (qsizetype i = 0; i + 1 < kept.size(); ++i) {
            const QString content = kept[i].value(QStringLiteral("content"));
            if (!content.isEmpty())
                history << QStringLiteral("[") + kept[i].value(QStringLiteral("role")) + QStringLiteral("]: ") + content;
        }
    }
    // The last kept message becomes the prompt whatever its role; with no message kept the prompt
    // is empty.
    Prepared prepared{systemPrompt, kept.isEmpty() ? QString() : kept.last().value(QStringLiteral("content"))};
    if (!history.isEmpty())
        prepared.systemPrompt += QStringLiteral("\n\nPrevious conversation:\n") + history.join(QStringLiteral("\n\n"));
    return prepared;
}

QStringList CLIStreamingProvider::arguments(const std::optional<QString>& configPath, const Prepared& prepared) const
{
    // The stream-json format puts one JSON object on each line, which is what Turn::read splits
    // on. Partial messages let the text arrive in pieces instead of only at the end.
    QStringList args{QStringLiteral("-p"), QStringLiteral("--output-format"), QStringLiteral("stream-json"),
        QStringLiteral("--include-partial-messages"), QStringLiteral("--verbose"),
        QStringLiteral("--no-session-persistence"), QStringLiteral("--disable-slash-commands"), QStringLiteral("--model"),
        settings_.model};
    // The middle part of the tool pattern is the server's name in the configuration startTurn
    // writes, so the two must change together. Without a configuration no tools are named.
    if (configPath)
        args << QStringLiteral("--mcp-config") << *configPath << QStringLiteral("--allowedTools")
             << QStringLiteral("mcp__wendril__*");
    args << QStringLiteral("--system-prompt") << prepared.systemPrompt << prepared.prompt;
    return args;
}

// The tool list is ignored: the agent gets its tools from the MCP server.
ChatEventStream CLIStreamingProvider::stream(
    const QString& systemPrompt, const ChatMessages& messages, const QList<ToolDefinition>&)
{
    const Prepared prepared = prepare(systemPrompt, messages);
    ChatStreamPair pair = makeChatStream();
    // A weak reference keeps the pending timer from prolonging the provider's life. If the
    // provider is gone when it fires, the reader still gets an error and an end instead of waiting
    // forever.
    std::weak_ptr<CLIStreamingProvider> weak = weak_from_this();
    const ChatContinuation continuation = pair.continuation;
    QTimer::singleShot(0, [weak, prepared, continuation] {
        if (const std::shared_ptr<CLIStreamingProvider> self = weak.lock()) {
            self->startTurn(prepared, continuation);
        } else {
            continuation.yield(ChatEvent::error(QStringLiteral("Provider deallocated")));
            continuation.finish();
        }
    });
    // The stream can only be moved, and a member of a local is not moved implicitly on return.
    return std::move(pair.stream);
}

void CLIStreamingProvider::startTurn(const Prepared& prepared, const ChatContinuation& continuation)
{
    auto turn = std::make_shared<Turn>(continuation);
    // From here the turn keeps the provider alive, even if the caller lets go of it.
    turn->provider = shared_from_this();
    turn->process = std::make_unique<QProcess>();

    if (settings_.mcpServerPath) {
        const QJsonObject config{{QStringLiteral("mcpServers"),
            QJsonObject{{QStringLiteral("wendril"),
                QJsonObject{{QStringLiteral("command"), *settings_.mcpServerPath},
                    {QStringLiteral("args"), QJsonArray{QStringLiteral("--db-path"), dbPath_}}}}}}};
        // A fresh UUID gives each turn its own file, so removing one turn's configuration cannot
        // affect another's.
        const QString path = settings_.temporaryFolder + QStringLiteral("/wendril-mcp-")
            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(config).toJson(QJsonDocument::Compact)) >= 0) {
            // Recorded only after a successful write; otherwise arguments() leaves the MCP options
            // out and the agent runs with text only. The file object closes at the end of this
            // block, before the agent starts and reads it.
            turn->configPath = path;
            qCInfo(logAI).noquote() << QStringLiteral("CLIStreamingProvider: MCP config written to %1").arg(path);
        }
    } else {
        qCInfo(logAI) << "CLIStreamingProvider: wendril-mcp binary not found, running in text-only mode";
    }

    QProcess* process = turn->process.get();
    process->setProgram(claudeBinaryPath_);
    process->setArguments(arguments(turn->configPath, prepared));
    process->setWorkingDirectory(settings_.temporaryFolder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = environment.contains(QStringLiteral("HOME")) ? environment.value(QStringLiteral("HOME"))
                                                                       : QDir::homePath();
    // The usual install folders go last, so inherited entries win. PATH "/usr/bin" with HOME
    // "/home/u" becomes "/usr/bin:/home/u/.local/bin:/usr/local/bin:/opt/homebrew/bin".
    environment.insert(QStringLiteral("PATH"), environment.value(QStringLiteral("PATH")) + QStringLiteral(":") + home
            + QStringLiteral("/.local/bin:/usr/local/bin:/opt/homebrew/bin"));
    process->setProcessEnvironment(environment);
    // Error output is discarded, so a failing agent shows itself through its exit code and its
    // JSON lines.
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setInputChannelMode(QProcess::ForwardedInputChannel);

    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [turn] { turn->read(); });
    QObject::connect(process, &QProcess::finished, process, [turn](int exitCode, QProcess::ExitStatus status) {
        // Picks up output that arrived together with the exit. Whatever remains in the buffer
        // afterwards is a last line without a newline and is parsed as one.
        turn->read();
        if (!turn->buffer.isEmpty())
            turn->handleLine(std::exchange(turn->buffer, {}));
        turn->removeConfig();
        // A run stopped by a signal has no exit code of its own.
        const int code = status == QProcess::NormalExit ? exitCode : 15;
        qCInfo(logAI).noquote() << QStringLiteral("CLIStreamingProvider: process exited with code %1").arg(code);
        // A non-zero code yields an error and no turnComplete. The run cancel() stops by signal
        // takes this path too, reported as code 15.
        if (code != 0) {
            const QString text = QStringLiteral("Claude CLI exited with code %1").arg(code);
            qCCritical(logAI).noquote() << QStringLiteral("CLIStreamingProvider: CLI error: %1").arg(text);
            turn->continuation.yield(ChatEvent::error(text));
        } else {
            // Text was streamed but no final message came, so the accumulated text stands in for
            // it. The completed flag prevents a second one.
            if (!turn->accumulated.isEmpty() && !turn->completed)
                turn->continuation.yield(ChatEvent::messageCompleted(turn->accumulated));
            turn->continuation.yield(ChatEvent::turnComplete());
        }
        turn->end();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [turn](QProcess::ProcessError error) {
        // After a failed start QProcess sends no finished signal, so the turn must be ended here.
        // A crash is followed by finished, and handling it here as well would report it twice.
        if (error != QProcess::FailedToStart)
            return;
        // Read before end(), which empties turn->process.
        const QString reason = turn->process->errorString();
        qCCritical(logAI).noquote() << QStringLiteral("CLIStreamingProvider: failed to launch process: %1").arg(reason);
        turn->continuation.yield(ChatEvent::error(QStringLiteral("Failed to launch Claude CLI: ") + reason));
        turn->removeConfig();
        turn->end();
    });

    // Set before start(), so that a start failing at once lets end() clear it again.
    process_ = process;
    process->start();
    // A started process is normally in the Starting state already, so this does not wait. The
    // local pointer is used because a failed start may have emptied turn->process, while the
    // object itself lives until the event loop deletes it.
    if (process->state() != QProcess::NotRunning || process->waitForStarted(5000))
        qCInfo(logAI).noquote() << QStringLiteral("CLIStreamingProvider: process started (pid %1)").arg(process->processId());
}

void CLIStreamingProvider::cancel()
{
    // Taking the pointer makes repeated calls do nothing. terminate() only asks the agent to stop;
    // the finished handler then sends the last events and closes the stream.
    QProcess* process = std::exchange(process_, nullptr);
    if (process && process->state() != QProcess::NotRunning) {
        qCInfo(logAI).noquote() << QStringLiteral("CLIStreamingProvider: cancelling process (pid %1)").arg(process->processId());
        process->terminate();
    }
}

namespace {

QString textOf(const QJsonValue& value)
{
    // Numbers, objects and missing fields all read as empty, which the callers treat as having no
    // text.
    return value.isString() ? value.toString() : QString();
}

// The assistant pass over one "content" list.
std::optional<ChatEvent> assistantText(const QJsonArray& content, QString& accumulated)
{
    // Each block carries the whole text, not a piece, so it is compared with what was already
    // sent. The pass stops at the first block that changes the text.
    for (const QJsonValue& value : content) {
        const QJsonObject block = value.toObject();
        if (textOf(block.value(QStringLiteral("type"))) != QLatin1String("text"))
            continue;
        const QString text = textOf(block.value(QStringLiteral("text")));
        if (text.isEmpty())
            continue;
        // With "Hel" accumulated and "Hello" in the block, only "lo" is sent. Text equal to what
        // was accumulated sends nothing, which keeps a closing summary from repeating the streamed
        // reply.
        if (accumulated.size() < text.size() && text.startsWith(accumulated)) {
            const QString added = text.mid(accumulated.size());
            accumulated = text;
            return ChatEvent::token(added);
        }
        if (text != accumulated) {
            accumulated = text;
            return ChatEvent::token(text);
        }
    }
    return std::nullopt;
}

}  // namespace

// Reads the typed forms first and the untyped ones last. An absent result means the line adds
// nothing to the chat, not that it failed.
std::optional<ChatEvent> CLIStreamingProvider::parseNDJSONLine(const QString& line, QString& accumulated)
{
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
    if (!document.isObject()) {
        qCDebug(logAI).noquote() << QStringLiteral("CLIStreamingProvider: skipping non-JSON line: %1").arg(Graphemes::leading(line, 100));
        return std::nullopt;
    }
    const QJsonObject outer = document.object();
    // Partial output comes wrapped in a stream_event. A wrapped content_block_delta whose delta
    // has the text "Hi" is handled as if it stood alone: it appends "Hi" and yields it as a token.
    QJsonObject event = outer;
    if (textOf(outer.value(QStringLiteral("type"))) == QLatin1String("stream_event")
        && outer.value(QStringLiteral("event")).isObject())
        event = outer.value(QStringLiteral("event")).toObject();
    const QString type = textOf(event.value(QStringLiteral("type")));

    // Pieces are appended, unlike the whole texts of the assistant and result lines. A block
    // without a text field yields nothing.
    const auto piece = [&](const QString& holder) -> std::optional<ChatEvent> {
        const QString text = textOf(event.value(holder).toObject().value(QStringLiteral("text")));
        if (text.isEmpty())
            return std::nullopt;
        accumulated += text;
        return ChatEvent::token(text);
    };

    if (type == QLatin1String("content_block_delta"))
        return piece(QStringLiteral("delta"));
    if (type == QLatin1String("content_block_start"))
        return piece(QStringLiteral("content_block"));
    if (type == QLatin1String("message_start") || type == QLatin1String("content_block_stop")
        || type == QLatin1String("message_delta") || type == QLatin1String("message_stop"))
        return std::nullopt;
    if (type == QLatin1String("result")) {
        const QJsonValue result = event.value(QStringLiteral("result"));
        // The error flag is checked first, so an error's text never becomes the reply. An empty
        // result yields nothing and leaves completion to the finished handler.
        if (event.value(QStringLiteral("is_error")).toBool())
            return ChatEvent::error(result.isString() ? result.toString() : QStringLiteral("Unknown CLI error"));
        if (!textOf(result).isEmpty()) {
            accumulated = result.toString();
            return ChatEvent::messageCompleted(accumulated);
        }
        return std::nullopt;
    }
    if (type == QLatin1String("assistant")) {
        const QJsonValue message = event.value(QStringLiteral("message"));
        const QJsonObject holder = message.isObject() ? message.toObject() : event;
        if (auto found = assistantText(holder.value(QStringLiteral("content")).toArray(), accumulated))
            return found;
        // Matters only for a wrapped event, where the outer object may hold a message of its own.
        // For an unwrapped line it reads the same list again and finds nothing new.
        return assistantText(
            outer.value(QStringLiteral("message")).toObject().value(QStringLiteral("content")).toArray(), accumulated);
    }
    if (type == QLatin1String("error")) {
        // Only strings are used: an error field holding an object falls through to message and
        // then to the fixed sentence.
        if (outer.value(QStringLiteral("error")).isString())
            return ChatEvent::error(outer.value(QStringLiteral("error")).toString());
        if (outer.value(QStringLiteral("message")).isString())
            return ChatEvent::error(outer.value(QStringLiteral("message")).toString());
        return ChatEvent::error(QStringLiteral("Unknown stream error"));
    }
    // Unknown types stop here, so the code below sees only lines whose type is missing, empty or
    // not a string.
    if (!type.isEmpty()) {
        qCDebug(logAI).noquote()
            << QStringLiteral("CLIStreamingProvider: skipping unknown event type '%1': %2").arg(type, Graphemes::leading(line, 200));
        return std::nullopt;
    }
    if (const QString result = textOf(outer.value(QStringLiteral("result"))); !result.isEmpty()) {
        accumulated = result;
        return ChatEvent::messageCompleted(result);
    }
    for (const QJsonValue& value : outer.value(QStringLiteral("content")).toArray()) {
        const QJsonObject block = value.toObject();
        const QString text = textOf(block.value(QStringLiteral("text")));
        if (textOf(block.value(QStringLiteral("type"))) == QLatin1String("text") && !text.isEmpty()) {
            // Replaces the accumulated text and sends the block whole, without comparing it to
            // earlier output.
            accumulated = text;
            return ChatEvent::token(text);
        }
    }
    qCDebug(logAI).noquote() << QStringLiteral("CLIStreamingProvider: skipping untyped event: %1").arg(Graphemes::leading(line, 200));
    return std::nullopt;
}

}  // namespace wendril
