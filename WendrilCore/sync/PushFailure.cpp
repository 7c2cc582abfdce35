#include "sync/PushFailure.h"

#include "api/BackendRPCClient.h"
#include "sync/ErrorTracker.h"
#include "sync/SyncEngine.h"

namespace wendril {

// TODO(skeleton): failure accounting.
const QSet<qint64>& PushFailure::terminalJSONRPCCodes()
{
    static const QSet<qint64> codes{-32700, -32600, -32602};
    return codes;
}
bool PushFailure::isTerminal(const std::exception_ptr&) { return false; }
QString PushFailure::terminalReason(const std::exception_ptr& error) { return ErrorTracker::reason(error); }
QString PushFailure::reportedReason(const std::exception_ptr& error) { return ErrorTracker::reason(error); }
QString PushFailure::reportedRefusal(const QJsonObject&, const QString& fallback) { return fallback; }
TerminalFailure TerminalFailure::refusal(const QJsonObject& reply, const QString& fallback)
{
    const QString text = MCPClient::toolRefusal(reply).value_or(QString());
    return {text.isEmpty() ? fallback : text, PushFailure::reportedRefusal(reply, fallback)};
}

QCoro::Task<> SyncEngine::recordTerminalRowFailure(QString taskId, TerminalFailure)
{
    rowTerminalFailures_[taskId] += 1;
    co_return;
}
void SyncEngine::recordPushCycle(const PushLedger&) {}
void SyncEngine::clearRowTerminalFailures(const QString& taskId) { rowTerminalFailures_.remove(taskId); }
QCoro::Task<int> SyncEngine::retryQuarantined() { co_return 0; }
QCoro::Task<> SyncEngine::refreshQuarantineState(QDateTime) { co_return; }

}  // namespace wendril
