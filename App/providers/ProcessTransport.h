#pragma once

#include "models/MCPConnector.h"

#include <QByteArray>
#include <QMap>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QProcess;

namespace wendril {

struct ProcessTransportSettings {
    static constexpr double defaultTerminateGrace = 2.0;
    // The longest wait for a killed server to be reaped.
    static constexpr int reapMilliseconds = 1000;

    double terminateGrace = defaultTerminateGrace;  // seconds between SIGTERM and SIGKILL
    double pollInterval = 0.1;
    // The PATH the child's lookup starts from, and the home folder whose
    // tool folders are added to it.
    std::optional<QString> basePath = qEnvironmentVariableIsSet("PATH")
        ? std::optional<QString>(qEnvironmentVariable("PATH"))
        : std::nullopt;
    QString home = defaultHome();
    // The longest message taken in, as wendril-mcp's own reader takes: a
    // server that writes more without a line feed is stopped.
    qsizetype maximumLineBytes = 64 * 1024 * 1024;

    static QString defaultHome();
};

// The standard input and output of one connector's server, run as a child
// process in a process group of its own: newline-framed messages out and in,
// an exit nobody asked for reported once, and a bounded stop that leaves no
// process of the group behind. A line longer than the settings allow ends
// the stream with MCPStdioError::lineTooLong and stops the server; each
// byte received is looked at once. Main thread.
class ProcessTransport {
public:
    using Settings = ProcessTransportSettings;

    // Told about each received message, and once when the stream ends: with
    // no error after disconnect(), with MCPStdioError::processExited when
    // the server's output ended by itself (whoever held it last: a launcher
    // may exit and leave its server writing).
    struct Receiver {
        std::function<void(const QByteArray&)> message;
        std::function<void(std::exception_ptr)> ended;
    };

    static inline const QString launcher = QStringLiteral("/usr/bin/env");

    // From a connector row: the command (empty when none), its arguments and
    // its environment with secrets read from the keychain.
    ProcessTransport(const MCPConnector& connector, std::function<void()> onUnexpectedExit, Settings settings = {});
    ProcessTransport(QString command, QStringList args, QMap<QString, QString> environment,
        std::function<void()> onUnexpectedExit, Settings settings = {});
    ~ProcessTransport();
    ProcessTransport(const ProcessTransport&) = delete;
    ProcessTransport& operator=(const ProcessTransport&) = delete;

    // Names a connector may not set, compared in upper case.
    static const QSet<QString>& blockedEnvVars();
    // The child's environment: `base` with the connector's variables on top
    // (blocked names dropped) and PATH enriched.
    static QProcessEnvironment launchEnvironment(QProcessEnvironment base, const QMap<QString, QString>& environment,
        const std::optional<QString>& basePath, const QString& home);

    const QString& command() const { return command_; }
    const QStringList& args() const { return args_; }
    const QMap<QString, QString>& environment() const { return environment_; }

    // Starts the child; throws MCPStdioError::processExited with the
    // launcher's failure when it cannot start. Messages go to `receiver`.
    void connect(Receiver receiver);
    // Writes one message and a line feed when it has none. Throws
    // notConnected before connect() and after disconnect(), processExited
    // when the child is gone.
    void send(const QByteArray& message);
    // Ends the stream, closes the pipes and stops the whole process group:
    // SIGTERM, then SIGKILL after the grace period. Never throws.
    QCoro::Task<> disconnect();

    // Kills every server group still running, at once (also when a stop
    // is still in its grace period); the program's end calls it, so that no
    // server outlives the program.
    static void killEveryGroup();

    bool isConnected() const { return process_ != nullptr; }
    std::optional<qint64> processId() const;
    // Why the transport stopped the server itself, once it has.
    std::optional<QString> stopReason() const;

private:
    struct Connection;

    QString command_;
    QStringList args_;
    QMap<QString, QString> environment_;
    std::function<void()> onUnexpectedExit_;
    Settings settings_;
    std::shared_ptr<Connection> connection_;
    QProcess* process_ = nullptr;
};

}  // namespace wendril
