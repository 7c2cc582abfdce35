#pragma once

#include "providers/ProcessTransport.h"

#include "api/Cancellation.h"

#include <QJsonObject>
#include <QJsonValue>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>

namespace wendril {

// JSON-RPC 2.0 over one transport, as an MCP client speaks it: requests with
// numeric ids, any number in flight and answered in any order; the server's
// own requests answered (ping with an empty result, anything else with
// -32601); notifications ignored. Main thread.
class MCPRpcSession : public std::enable_shared_from_this<MCPRpcSession> {
public:
    static inline const QString protocolVersion = QStringLiteral("2025-06-18");
    static inline const QString clientName = QStringLiteral("Wendril");
    static inline const QString clientVersion = QStringLiteral("1.0");
    static constexpr qint64 methodNotFound = -32601;

    explicit MCPRpcSession(std::shared_ptr<ProcessTransport> transport);

    // The handlers to give the transport's connect().
    ProcessTransport::Receiver receiver();

    // The result of one request. Throws MCPStdioError::rpcError for an
    // error answer, the stream's end error (processExited, or notConnected
    // after a disconnect), OperationCancelled when `cancellation` fires
    // first, or the transport's write error.
    QCoro::Task<QJsonValue> request(QString method, QJsonObject params, Cancellation cancellation);
    void notify(const QString& method, const QJsonObject& params = {});

    // The initialize exchange, then the initialized notification.
    QCoro::Task<> initialize(Cancellation cancellation);

    qsizetype inFlight() const { return qsizetype(pending_.size()); }

    struct Pending;

private:
    void handle(const QByteArray& line);
    void end(std::exception_ptr error);

    std::shared_ptr<ProcessTransport> transport_;
    std::map<qint64, std::shared_ptr<Pending>> pending_;
    qint64 nextId_ = 1;
    std::exception_ptr endedWith_;
    bool ended_ = false;
};

}  // namespace wendril
