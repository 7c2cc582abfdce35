#include "providers/ProcessTransport.h"

#include "providers/MCPStdioError.h"
#include "providers/ProviderLogging.h"

#include "api/AsyncSleep.h"
#include "api/KeychainHelper.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/types.h>
#include <unistd.h>

namespace wendril {

namespace {

// One end of a pipe the transport holds, with its watcher.
struct PipeEnd {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;

    void close()
    {
        if (notifier) {
            notifier->setEnabled(false);
            // It may be the one whose signal is running.
            notifier->deleteLater();
            notifier = nullptr;
        }
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

}  // namespace

// The pipes are the transport's own, not QProcess's: the stream follows the
// end of the server's output, and a launcher that exits while the server it
// started runs on keeps the server's input and output connected.
struct ProcessTransport::Connection {
    std::unique_ptr<QProcess> process;
    qint64 pid = 0;
    PipeEnd input;   // the writing end of the child's standard input
    PipeEnd output;  // the reading end of its standard output
    PipeEnd errors;  // the reading end of its standard error, read and dropped
    QByteArray unsent;
    // The start of a line whose line feed has not come yet: none of its
    // bytes is one.
    QByteArray buffer;
    // What one read of the output fills, kept for the next.
    QByteArray chunk;
    qsizetype maximumLineBytes = 0;
    Receiver receiver;
    std::function<void()> onUnexpectedExit;
    bool expected = false;  // the coming exit was asked for
    bool ended = false;
    std::optional<QString> stopReason;

    ~Connection()
    {
        input.close();
        output.close();
        errors.close();
    }

    void end(std::exception_ptr error)
    {
        if (ended)
            return;
        ended = true;
        if (receiver.ended)
            receiver.ended(error);
    }

    // Writes what the input pipe takes now and waits for room for the
    // rest. False when the server's input is gone.
    bool flushInput()
    {
        while (!unsent.isEmpty() && input.fd >= 0) {
            const ssize_t n = ::write(input.fd, unsent.constData(), size_t(unsent.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (n < 0) {
                unsent.clear();
                input.close();
                return false;
            }
            unsent.remove(0, n);
        }
        if (input.notifier)
            input.notifier->setEnabled(!unsent.isEmpty());
        return input.fd >= 0;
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

// True while the process runs in the group. Zombies do not count: an
// orphan may wait long for a reaper that is not this program.
bool runsInGroup(long member, qint64 pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", member);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char stat[512];
    const ssize_t n = ::read(fd, stat, sizeof stat - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    stat[n] = '\0';
    // "pid (name) state ppid pgrp ...": the name may hold anything.
    const char* close = std::strrchr(stat, ')');
    char state = 0;
    long ppid = 0;
    long group = 0;
    return close && std::sscanf(close + 1, " %c %ld %ld", &state, &ppid, &group) == 3 && group == pid
        && state != 'Z' && state != 'X';
}

// True while a process of the group runs. `lastMember` is looked at first,
// the member found running last time (the leader at the start); all of
// /proc is read only once it has gone, as a stop polls this often.
bool groupAlive(qint64 pid, long& lastMember)
{
    if (pid <= 0 || ::kill(-pid_t(pid), 0) != 0)
        return false;
    if (lastMember > 0 && runsInGroup(lastMember, pid))
        return true;
    lastMember = 0;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return true;
    while (const dirent* entry = ::readdir(proc)) {
        char* rest = nullptr;
        const long member = std::strtol(entry->d_name, &rest, 10);
        if (member > 0 && *rest == '\0' && runsInGroup(member, pid)) {
            lastMember = member;
            break;
        }
    }
    ::closedir(proc);
    return lastMember > 0;
}

bool groupAlive(qint64 pid)
{
    long leader = long(pid);
    return groupAlive(pid, leader);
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
    // The group, not only the direct child: a launcher may have left its
    // server running.
    long member = long(pid);
    const auto running = [&] { return process->state() != QProcess::NotRunning || groupAlive(pid, member); };
    if (running()) {
        signalGroup(pid, SIGTERM);
        const QDeadlineTimer deadline(qint64(settings.terminateGrace * 1000));
        while (running() && !deadline.hasExpired()) {
            QCoro::Task<> wait = sleepFor(settings.pollInterval, Cancellation());
            co_await wait;
        }
        if (running()) {
            qCWarning(logAI) << "MCP server did not exit after SIGTERM; sending SIGKILL";
            signalGroup(pid, SIGKILL);
            process->waitForFinished(ProcessTransport::Settings::reapMilliseconds);
        }
    }
    // Whatever the server started and left behind goes with it.
    if (groupAlive(pid, member))
        signalGroup(pid, SIGKILL);
    liveGroups().drop(pid);
    Q_UNUSED(keep);
}

// A pipe whose ends close when a program is started, and the transport's
// end of it non-blocking.
bool makePipe(int ends[2], int parentEnd)
{
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    ::fcntl(ends[parentEnd], F_SETFL, ::fcntl(ends[parentEnd], F_GETFL) | O_NONBLOCK);
    return true;
}

constexpr qsizetype readChunk = 64 * 1024;
// Read per wake-up, so that a server that never pauses cannot hold the
// event loop.
constexpr qsizetype readPerWake = 1024 * 1024;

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
        connection->output.close();
        connection->errors.close();
        connection->input.close();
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

    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    const auto closeAll = [&] {
        for (int* ends : {in, out, err})
            for (int i = 0; i < 2; ++i)
                if (ends[i] >= 0)
                    ::close(ends[i]);
    };
    if (!makePipe(in, 1) || !makePipe(out, 0) || !makePipe(err, 0)) {
        const QString reason = QString::fromLocal8Bit(::strerror(errno));
        closeAll();
        throw std::runtime_error(reason.toStdString());
    }
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // A group of its own, so that stopping it reaches whatever it started;
    // the standard channels become the transport's pipes.
    const int childIn = in[0];
    const int childOut = out[1];
    const int childErr = err[1];
    process->setChildProcessModifier([childIn, childOut, childErr] {
        ::setpgid(0, 0);
        ::dup2(childIn, STDIN_FILENO);
        ::dup2(childOut, STDOUT_FILENO);
        ::dup2(childErr, STDERR_FILENO);
    });

    process->start();
    if (!process->waitForStarted(5000)) {
        const QString reason = process->errorString();
        closeAll();
        throw std::runtime_error(reason.toStdString());
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    connection->input.fd = in[1];
    connection->output.fd = out[0];
    connection->errors.fd = err[0];
    connection->pid = process->processId();
    liveGroups().add(connection->pid);

    std::weak_ptr<Connection> weak = connection;
    const Settings settings = settings_;
    connection->output.notifier = new QSocketNotifier(qintptr(out[0]), QSocketNotifier::Read);
    QObject::connect(connection->output.notifier, &QSocketNotifier::activated, [weak, settings] {
        const std::shared_ptr<Connection> c = weak.lock();
        if (!c || c->output.fd < 0)
            return;
        if (c->chunk.size() != readChunk)
            c->chunk.resize(readChunk);
        for (qsizetype taken = 0; taken < readPerWake;) {
            const ssize_t n = ::read(c->output.fd, c->chunk.data(), size_t(c->chunk.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (n <= 0) {
                // The end of the output, whoever held it last.
                c->output.close();
                c->buffer.clear();  // a last line without its line feed is incomplete
                c->end(std::make_exception_ptr(MCPStdioError::processExited()));
                if (!c->expected) {
                    qCWarning(logAI)
                        << "MCP server stdout hit EOF without disconnect \u2014 subprocess exited unexpectedly";
                    if (c->onUnexpectedExit)
                        c->onUnexpectedExit();
                }
                return;
            }
            taken += n;
            const bool fits = c->frame(c->chunk.first(n));
            // A message's receiver may have disconnected the transport.
            if (c->ended || c->output.fd < 0)
                return;
            if (fits)
                continue;
            // A flood without line feeds: nothing more is kept, and the
            // server goes as a disconnect would stop it.
            qCWarning(logAI) << "MCP server sent a line longer than" << c->maximumLineBytes << "bytes; stopping it";
            c->buffer = QByteArray();
            c->stopReason = MCPStdioError::lineTooLong().description();
            c->end(std::make_exception_ptr(MCPStdioError::lineTooLong()));
            c->output.close();
            c->input.close();
            QCoro::Task<> stop = stopGroup(c, c->process.get(), c->pid, settings);
            // The owner learns of it as of any end nobody asked for.
            if (!c->expected && c->onUnexpectedExit)
                c->onUnexpectedExit();
            return;
        }
    });
    // Never parsed, but always read, so a chatty server never blocks on a
    // full pipe.
    connection->errors.notifier = new QSocketNotifier(qintptr(err[0]), QSocketNotifier::Read);
    QObject::connect(connection->errors.notifier, &QSocketNotifier::activated, [weak] {
        const std::shared_ptr<Connection> c = weak.lock();
        if (!c || c->errors.fd < 0)
            return;
        char sink[readChunk];
        for (qsizetype taken = 0; taken < readPerWake;) {
            const ssize_t n = ::read(c->errors.fd, sink, sizeof sink);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (n <= 0) {
                c->errors.close();
                return;
            }
            taken += n;
        }
    });
    // What a full input pipe left over goes once the server reads again.
    connection->input.notifier = new QSocketNotifier(qintptr(in[1]), QSocketNotifier::Write);
    connection->input.notifier->setEnabled(false);
    QObject::connect(connection->input.notifier, &QSocketNotifier::activated, [weak] {
        const std::shared_ptr<Connection> c = weak.lock();
        if (c)
            c->flushInput();
    });

    connection_ = connection;
    process_ = process;
}

void ProcessTransport::send(const QByteArray& message)
{
    if (!connection_ || !process_)
        throw MCPStdioError::notConnected();
    if (connection_->ended || connection_->input.fd < 0)
        throw MCPStdioError::processExited();
    connection_->unsent.append(message);
    if (!message.endsWith('\n'))
        connection_->unsent.append('\n');
    if (!connection_->flushInput())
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
    connection->output.close();
    connection->input.close();
    QCoro::Task<> stop = stopGroup(connection, process, connection->pid, settings_);
    co_await stop;
}

}  // namespace wendril
