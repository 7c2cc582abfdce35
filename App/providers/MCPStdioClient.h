#pragma once

#include "providers/ProcessTransport.h"

#include "models/MCPConnector.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace wendril {

class MCPRpcSession;

// One tool a connector's server offers.
struct MCPDiscoveredTool {
    QString name;
    QString description;  // at most 2048 characters; empty when the server gives none
    QString inputSchema;  // compact JSON; "{}" when the server gives no object

    friend bool operator==(const MCPDiscoveredTool&, const MCPDiscoveredTool&) = default;
};

struct MCPDeadlines {
    double connect = 15;
    double listTools = 15;
    double callTool = 60;
    double probe = 5;
    ProcessTransport::Settings transport;
};

// The connection to one connector's server: start it and initialize, list
// its tools, call one, ping it, each within its deadline, and stop it. A
// deadline that passes stops the server (and, after connecting, the whole
// client). Several calls may wait on one server at once. Main thread; held
// in a shared_ptr by whoever awaits it.
class MCPStdioClient {
public:
    using Deadlines = MCPDeadlines;

    MCPStdioClient(MCPConnector connector, std::function<void()> onUnexpectedExit, Deadlines deadlines = {});
    ~MCPStdioClient();
    MCPStdioClient(const MCPStdioClient&) = delete;
    MCPStdioClient& operator=(const MCPStdioClient&) = delete;

    // Throws MCPStdioError (missingCommand, timeout, processExited, ...),
    // the launch failure, or the server's error answer.
    QCoro::Task<> connect();
    QCoro::Task<std::vector<MCPDiscoveredTool>> listTools();
    // `inputJSON` empty sends no arguments; an array sends an empty object;
    // text that is not JSON throws MCPInputError and sends nothing. A result
    // marked as an error throws MCPStdioError::rpcError with its text.
    QCoro::Task<QString> callTool(QString name, QByteArray inputJSON);
    // Returns once the server answers a ping in time, an error answer
    // included; throws timeout (after disconnecting) or the stream's end.
    QCoro::Task<> probe();
    QCoro::Task<> disconnect();

    bool isConnected() const { return connected_; }
    const std::vector<MCPDiscoveredTool>& discoveredTools() const { return tools_; }
    const MCPConnector& connector() const { return connector_; }
    std::optional<qint64> processId() const;
    // Why the transport stopped the server itself (a flood, say), once it has.
    std::optional<QString> stopReason() const;

    // The sentence for any failure of these operations.
    static QString describe(const std::exception_ptr& error);
    static bool isTimeout(const std::exception_ptr& error);

    struct Link;

private:
    // One request under its deadline; one that runs out of time takes the
    // connection down with it and throws timeout.
    QCoro::Task<QJsonValue> requestWithin(double seconds, QString method, QJsonObject params);
    std::shared_ptr<Link> requireLink() const;

    MCPConnector connector_;
    std::function<void()> onUnexpectedExit_;
    Deadlines deadlines_;
    std::shared_ptr<Link> link_;
    bool connected_ = false;
    std::vector<MCPDiscoveredTool> tools_;
};

}  // namespace wendril
