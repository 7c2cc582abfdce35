#include "providers/ProcessTransport.h"

#include "providers/MCPStdioError.h"
#include "providers/ProviderLogging.h"

#include "api/AsyncSleep.h"
#include "api/KeychainHelper.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>

#include <csignal>
#include <set>
#include <sys/types.h>
#include <unistd.h>

namespace wendril {

struct ProcessTransport::Connection {
    std::unique_ptr<QProcess> process;
    qint64 pid = 0;
    // The start of a line whose line feed has not come yet: none of its
    // bytes is one.
    QByteArray buffer;
    qsizetype maximumLineBytes = 0;
    Receiver receiver;
    std::function<void()> onUnexpectedExit;
    bool expected = false;  // the coming exit was asked for
    bool ended = false;
    std::optional<QString> stopReason;

    void end(std::exception_ptr error)
    {
        if (ended)
            return;
        ended = true;
        if (receiver.ended)
            receiver.ended(error);
    }

    // Every complete line, in order; blank lines carry nothing. Only the new
    // bytes are searched, and the kept start moves once per chunk. False
    // when the unfinished line has grown past the limit.
    bool frame(const QByteArray& bytes)
    {
        if (ended)
            return true;
        qsizetype at = bytes.indexOf('\n');
        if (at < 0) {
            buffer.append(bytes);
            return buffer.size() <= maximumLineBytes;
        }
        QByteArray line = std::exchange(buffer, {});
        line.append(bytes.first(at));
        qsizetype start = at + 1;
        for (;;) {
            if (line.size() > maximumLineBytes)
                return false;
            if (!line.isEmpty() && !ended && receiver.message)
                receiver.message(line);
            at = bytes.indexOf('\n', start);
            if (at < 0)
                break;
            line = bytes.sliced(start, at - start);
            start = at + 1;
        }
        buffer = bytes.sliced(start);
        return buffer.size() <= maximumLineBytes;
    }
};

QString ProcessTransport::Settings::defaultHome()
{
    return qEnvironmentVariableIsSet("HOME") ? qEnvironmentVariable("HOME") : QDir::homePath();
}

namespace {

QMap<QString, QString> connectorEnvironment(const MCPConnector& connector)
{
    if (const auto store = KeychainHelper::store())
        return MCPConnectorSecrets::resolvedEnvironment(*store, connector);
    return connector.environmentVariables();
}

// A write into a pipe whose reader is gone must fail, not end the program.
void ignoreBrokenPipes()
{
    static const bool once = [] {
        struct sigaction current {};
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGPIPE, &ignore, nullptr);
        }
        return true;
    }();
    Q_UNUSED(once);
}

void signalGroup(qint64 pid, int signal)
{
    if (pid > 0)
        ::kill(-pid_t(pid), signal);
}

bool groupAlive(qint64 pid)
{
    return pid > 0 && ::kill(-pid_t(pid), 0) == 0;
}

// Every server group started and not yet seen gone. Whatever is left when
// the program ends is killed then, whichever way it ends.
class LiveGroups {
public:
    ~LiveGroups() { killAll(); }
    void add(qint64 pid) { pids_.insert(pid); }
    void drop(qint64 pid) { pids_.erase(pid); }
    void killAll()
    {
        for (qint64 pid : std::exchange(pids_, {}))
            if (groupAlive(pid))
                signalGroup(pid, SIGKILL);
    }

private:
    std::set<qint64> pids_;
};

LiveGroups& liveGroups()
{
    static LiveGroups groups;
    return groups;
}

}  // namespace

namespace {

QCoro::Task<> stopGroup(std::shared_ptr<void> keep, QProcess* process, qint64 pid, ProcessTransport::Settings settings)
{
    if (process->state() != QProcess::NotRunning) {
        signalGroup(pid, SIGTERM);
        const QDeadlineTimer deadline(qint64(settings.terminateGrace * 1000));
        while (process->state() != QProcess::NotRunning && !deadline.hasExpired()) {
            QCoro::Task<> wait = sleepFor(settings.pollInterval, Cancellation());
            co_await wait;
        }
        if (process->state() != QProcess::NotRunning) {
            qCWarning(logAI) << "MCP server did not exit after SIGTERM; sending SIGKILL";
            signalGroup(pid, SIGKILL);
            process->waitForFinished(ProcessTransport::Settings::reapMilliseconds);
        }
    }
    // Whatever the server started and left behind goes with it.
    if (groupAlive(pid))
        signalGroup(pid, SIGKILL);
    liveGroups().drop(pid);
    Q_UNUSED(keep);
}

}  // namespace

ProcessTransport::ProcessTransport(
    const MCPConnector& connector, std::function<void()> onUnexpectedExit, Settings settings)
    : ProcessTransport(connector.command.value_or(QString()), connector.arguments(), connectorEnvironment(connector),
        std::move(onUnexpectedExit), std::move(settings))
{
}

ProcessTransport::ProcessTransport(QString command, QStringList args, QMap<QString, QString> environment,
    std::function<void()> onUnexpectedExit, Settings settings)
    : command_(std::move(command)), args_(std::move(args)), environment_(std::move(environment)),
      onUnexpectedExit_(std::move(onUnexpectedExit)), settings_(std::move(settings))
{
}

ProcessTransport::~ProcessTransport()
{
    // Nobody awaited disconnect(): stop the group at once.
    if (const std::shared_ptr<Connection> connection = std::exchange(connection_, nullptr)) {
        connection->expected = true;
        QObject::disconnect(connection->process.get(), nullptr, nullptr, nullptr);
        signalGroup(connection->pid, SIGKILL);
        connection->process->waitForFinished(Settings::reapMilliseconds);
        liveGroups().drop(connection->pid);
    }
}

void ProcessTransport::killEveryGroup()
{
    liveGroups().killAll();
}

const QSet<QString>& ProcessTransport::blockedEnvVars()
{
    static const QSet<QString> names{QStringLiteral("PATH"), QStringLiteral("HOME"), QStringLiteral("SHELL"),
        QStringLiteral("USER"), QStringLiteral("LOGNAME"), QStringLiteral("TMPDIR"),
        QStringLiteral("DYLD_INSERT_LIBRARIES"), QStringLiteral("DYLD_LIBRARY_PATH"),
        QStringLiteral("DYLD_FRAMEWORK_PATH"), QStringLiteral("DYLD_FALLBACK_LIBRARY_PATH"),
        QStringLiteral("DYLD_FALLBACK_FRAMEWORK_PATH"), QStringLiteral("LD_PRELOAD"),
        QStringLiteral("LD_LIBRARY_PATH")};
    return names;
}

QProcessEnvironment ProcessTransport::launchEnvironment(QProcessEnvironment base,
    const QMap<QString, QString>& environment, const std::optional<QString>& basePath, const QString& home)
{
    for (auto it = environment.begin(); it != environment.end(); ++it) {
        if (!blockedEnvVars().contains(it.key().toUpper()))
            base.insert(it.key(), it.value());
    }
    base.insert(QStringLiteral("PATH"), ProcessPATH::enriched(basePath, home));
    return base;
}

std::optional<qint64> ProcessTransport::processId() const
{
    if (!connection_)
        return std::nullopt;
    return connection_->pid;
}

std::optional<QString> ProcessTransport::stopReason() const
{
    return connection_ ? connection_->stopReason : std::nullopt;
}

void ProcessTransport::connect(Receiver receiver)
{
    ignoreBrokenPipes();
    auto connection = std::make_shared<Connection>();
    connection->receiver = std::move(receiver);
    connection->maximumLineBytes = settings_.maximumLineBytes;
    connection->onUnexpectedExit = onUnexpectedExit_;
    connection->process = std::make_unique<QProcess>();
    QProcess* process = connection->process.get();
    process->setProgram(launcher);
    process->setArguments(QStringList{command_} + args_);
    process->setProcessEnvironment(launchEnvironment(
        QProcessEnvironment::systemEnvironment(), environment_, settings_.basePath, settings_.home));
    // A group of its own, so that stopping it reaches whatever it started.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });

    std::weak_ptr<Connection> weak = connection;
    const Settings settings = settings_;
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [weak, process, settings] {
        const std::shared_ptr<Connection> c = weak.lock();
        if (!c || c->frame(process->readAllStandardOutput()))
            return;
        // A flood without line feeds: nothing more is kept, and the server
        // goes as a disconnect would stop it.
        qCWarning(logAI) << "MCP server sent a line longer than" << c->maximumLineBytes << "bytes; stopping it";
        c->buffer = QByteArray();
        c->stopReason = MCPStdioError::lineTooLong().description();
        c->end(std::make_exception_ptr(MCPStdioError::lineTooLong()));
        process->closeReadChannel(QProcess::StandardOutput);
        process->closeWriteChannel();
        QCoro::Task<> stop = stopGroup(c, process, c->pid, settings);
    });
    // Never parsed, but always read, so a chatty server never blocks on a
    // full pipe.
    QObject::connect(process, &QProcess::readyReadStandardError, process,
        [process] { process->readAllStandardError(); });
    QObject::connect(process, &QProcess::finished, process, [weak, process] {
        const std::shared_ptr<Connection> c = weak.lock();
        if (!c)
            return;
        c->frame(process->readAllStandardOutput());
        c->buffer.clear();  // a last line without its line feed is incomplete
        c->end(std::make_exception_ptr(MCPStdioError::processExited()));
        if (!c->expected) {
            qCWarning(logAI) << "MCP server stdout hit EOF without disconnect \u2014 subprocess exited unexpectedly";
            if (c->onUnexpectedExit)
                c->onUnexpectedExit();
        }
    });

    process->start();
    if (!process->waitForStarted(5000)) {
        const QString reason = process->errorString();
        QObject::disconnect(process, nullptr, nullptr, nullptr);
        throw std::runtime_error(reason.toStdString());
    }
    connection->pid = process->processId();
    liveGroups().add(connection->pid);
    connection_ = connection;
    process_ = process;
}

void ProcessTransport::send(const QByteArray& message)
{
    if (!connection_ || !process_)
        throw MCPStdioError::notConnected();
    if (process_->state() != QProcess::Running || connection_->ended)
        throw MCPStdioError::processExited();
    QByteArray data = message;
    if (!data.endsWith('\n'))
        data.append('\n');
    if (process_->write(data) != data.size())
        throw MCPStdioError::processExited();
}


QCoro::Task<> ProcessTransport::disconnect()
{
    const std::shared_ptr<Connection> connection = std::exchange(connection_, nullptr);
    process_ = nullptr;
    if (!connection)
        co_return;
    connection->expected = true;
    connection->end(nullptr);
    QProcess* process = connection->process.get();
    process->closeReadChannel(QProcess::StandardOutput);
    process->closeWriteChannel();
    QCoro::Task<> stop = stopGroup(connection, process, connection->pid, settings_);
    co_await stop;
}

}  // namespace wendril
