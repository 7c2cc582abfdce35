/*
 * Keeps the connectors' clients and the tables around them in step while connects, disconnects,
 * probes and tool calls overlap. A connect waits its turn in the connector's ConnectChain,
 * replaces any old client, claims tool names in toolOwnership_ and ends in a status; the public
 * connect methods then rebuild the offered tool list from clients_ and toolOwnership_. dispatch()
 * goes the other way, from tool name to owner to client. The registry can be destroyed during any
 * co_await, so the coroutines hold a QPointer and test it before they touch members again.
 */
#include "providers/MCPServerRegistry.h"

#include "providers/MCPStdioError.h"
#include "providers/ProviderLogging.h"

#include "assistant/ToolSchemas.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <deque>

namespace wendril {

MCPRegistryError MCPRegistryError::connectorDisabled(const QString& name)
{
    // Stored as UTF-8, which description() reads back, so the dash and a non-ASCII connector name
    // survive.
    return MCPRegistryError(
        (QStringLiteral("Connector '") + name + QStringLiteral("' is disabled \u2014 enable it before connecting"))
            .toStdString());
}

MCPRegistryError MCPRegistryError::unsupportedTransport(const QString& name, const QString& transport)
{
    return MCPRegistryError((QStringLiteral("Connector '") + name + QStringLiteral("' uses unsupported transport '")
        + transport + QStringLiteral("' \u2014 only stdio is supported"))
                                .toStdString());
}

// One connect of a connector at a time: a second waits for the first to
// end, so an id never has two clients and an earlier failure never clears a
// later connection.
class MCPServerRegistry::ConnectChain {
public:
    // Awaiting a Turn takes the chain at once when it is free, without suspending; otherwise the
    // coroutine queues in order of arrival. Whoever gets the turn must call release() exactly
    // once, or those behind it stay suspended.
    struct Turn {
        ConnectChain* chain;
        bool await_ready() noexcept
        {
            if (chain->busy_)
                return false;
            chain->busy_ = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> awaiting) { chain->waiting_.push_back(awaiting); }
        void await_resume() const noexcept {}
    };

    Turn take() { return Turn{this}; }

    void release()
    {
        if (waiting_.empty()) {
            busy_ = false;
            return;
        }
        // Handed straight to the next in line.
        const std::coroutine_handle<> next = waiting_.front();
        // busy_ stays true during the hand-over. With A running and B and C queued, A's release
        // picks B; a D that arrives before B resumes finds the chain busy and queues behind C.
        waiting_.pop_front();
        // Resumed from the event loop so that the next connect does not run inside the one that is
        // just ending, which may still have a failure to rethrow.
        QTimer::singleShot(0, [next] { next.resume(); });
    }

private:
    bool busy_ = false;
    std::deque<std::coroutine_handle<>> waiting_;
};

namespace {

const QString connectDomain = QStringLiteral("mcp_connect");
const QString connectorKey = QStringLiteral("connector");
const QString reasonKey = QStringLiteral("reason");
const QString settingsPath = QStringLiteral("Settings \u25B8 Pemmo \u25B8 Power Mode \u25B8 Connectors");

QString describe(const std::exception_ptr& error)
{
    return MCPStdioClient::describe(error);
}

// A task's result cannot be an exception_ptr itself (it holds its own).
struct ConnectAttempt {
    std::exception_ptr failure;
};

// Runs one connection attempt; a failure is logged and handed back, not thrown.
QCoro::Task<ConnectAttempt> awaitLogged(QCoro::Task<> establish, QString connectorName)
{
    std::exception_ptr failure;
    try {
        co_await establish;
    } catch (...) {
        failure = std::current_exception();
        qCCritical(logAI).noquote()
            << QStringLiteral("MCPServerRegistry: failed to connect %1: %2").arg(connectorName, describe(failure));
    }
    co_return ConnectAttempt{failure};
}

// Takes the client by shared_ptr, so it outlives its removal from clients_ while the probe runs.
// Any exception counts as no answer.
QCoro::Task<bool> probeOne(std::shared_ptr<MCPStdioClient> client)
{
    bool answered = true;
    try {
        QCoro::Task<> probe = client->probe();
        co_await probe;
    } catch (...) {
        answered = false;
    }
    co_return answered;
}

}  // namespace

MCPServerRegistry::MCPServerRegistry(Deadlines deadlines, ErrorTracker* tracker, QObject* parent)
    : QObject(parent), deadlines_(std::move(deadlines)), tracker_(tracker)
{
}

MCPServerRegistry::~MCPServerRegistry() = default;

ErrorTracker& MCPServerRegistry::tracker() const
{
    // Without a tracker given to the constructor, errors go to the shared one.
    return tracker_ ? *tracker_ : ErrorTracker::shared();
}

void MCPServerRegistry::setStatus(const QString& connectorId, const MCPConnectionStatus& status)
{
    const auto found = connectionStatus_.constFind(connectorId);
    // An unchanged status emits nothing, so setting "connecting" in connectAll() and again in
    // establishUnchained() signals once if nothing changed it between.
    if (found != connectionStatus_.constEnd() && *found == status)
        return;
    connectionStatus_.insert(connectorId, status);
    Q_EMIT connectionStatusChanged();
}

void MCPServerRegistry::markUnreadable(const QString& connectorId)
{
    setStatus(connectorId, MCPConnectionStatus::failed(unreadableText));
}

void MCPServerRegistry::removeStatus(const QString& connectorId)
{
    if (connectionStatus_.remove(connectorId) > 0)
        Q_EMIT connectionStatusChanged();
}

void MCPServerRegistry::dropOwnership(const QString& connectorId)
{
    for (auto it = toolOwnership_.begin(); it != toolOwnership_.end();) {
        if (it.value() == connectorId)
            it = toolOwnership_.erase(it);
        else
            ++it;
    }
}

QStringList MCPServerRegistry::toolNames(const QString& connectorId) const
{
    QStringList names;
    for (auto it = toolOwnership_.begin(); it != toolOwnership_.end(); ++it) {
        if (it.value() == connectorId)
            names << it.key();
    }
    std::sort(names.begin(), names.end());
    return names;
}

QCoro::Task<> MCPServerRegistry::connectAll(QList<MCPConnector> connectors)
{
    QPointer<MCPServerRegistry> guard(this);
    QList<MCPConnector> kept;
    for (const MCPConnector& connector : connectors) {
        if (connector.enabled && connector.transport == MCPConnector::stdioTransport)
            kept << connector;
    }
    // Marked up front, since the connects run one by one and the last row would otherwise show its
    // old status until its turn.
    for (const MCPConnector& connector : kept)
        setStatus(connector.id, MCPConnectionStatus::connecting());
    // One after another, so list order settles name clashes: if two new connectors both offer
    // "search", the earlier row claims it. A failure is not passed on from here; it is left in the
    // log and in the row's status, and the next row still gets its turn.
    for (const MCPConnector& connector : kept) {
        QCoro::Task<ConnectAttempt> attempt = awaitLogged(establishConnection(connector), connector.name);
        co_await attempt;
        if (!guard)
            co_return;
    }
    rebuildToolDefinitions();
}

QCoro::Task<> MCPServerRegistry::connectSingle(MCPConnector connector)
{
    if (!connector.enabled)
        throw MCPRegistryError::connectorDisabled(connector.name);
    if (connector.transport != MCPConnector::stdioTransport)
        throw MCPRegistryError::unsupportedTransport(connector.name, connector.transport);
    QPointer<MCPServerRegistry> guard(this);
    QCoro::Task<ConnectAttempt> attempt = awaitLogged(establishConnection(connector), connector.name);
    const std::exception_ptr failure = (co_await attempt).failure;
    if (!guard)
        co_return;
    // Rebuilt on failure too: a failed reconnect has already dropped the old client and its names,
    // and the cached list would go on offering its tools.
    rebuildToolDefinitions();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> MCPServerRegistry::establishConnection(MCPConnector connector)
{
    QPointer<MCPServerRegistry> guard(this);
    std::shared_ptr<ConnectChain>& slot = chains_[connector.id];
    if (!slot)
        slot = std::make_shared<ConnectChain>();
    // A copy of its own, because Turn holds a plain pointer and chains_ goes away with the
    // registry while coroutines may still be queued.
    const std::shared_ptr<ConnectChain> chain = slot;
    ConnectChain::Turn turn = chain->take();
    co_await turn;
    // A turn that comes after the registry has gone (a log-out) hands itself on.
    if (!guard) {
        chain->release();
        co_return;
    }
    std::exception_ptr failure;
    try {
        QCoro::Task<> establish = establishUnchained(connector);
        co_await establish;
    } catch (...) {
        // Kept and rethrown below so that the turn is released on success and on failure alike.
        failure = std::current_exception();
    }
    chain->release();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> MCPServerRegistry::establishUnchained(MCPConnector connector)
{
    QPointer<MCPServerRegistry> guard(this);
    const QString id = connector.id;
    setStatus(id, MCPConnectionStatus::connecting());

    if (const auto found = clients_.find(id); found != clients_.end()) {
        const std::shared_ptr<MCPStdioClient> old = found->second;
        // Taken out before the wait: a tool call that arrives while the old server stops finds no
        // client and gets "unknown_tool" instead of reaching a server on its way out.
        clients_.erase(found);
        Q_EMIT clientsChanged();
        QCoro::Task<> stop = old->disconnect();
        co_await stop;
        if (!guard)
            co_return;
        // The names must be free before the new listing is claimed. Otherwise the loop below would
        // find them owned, by this same connector, and skip them all.
        dropOwnership(id);
    }

    // Numbers the connections of one id: the first is 1, a reconnect 2. An exit report that still
    // carries 1 is then ignored by handleUnexpectedServerExit().
    const qint64 generation = connectionGeneration_.value(id, 0) + 1;
    connectionGeneration_.insert(id, generation);

    // Captures only values and the guarded pointer, so it may fire after the registry has gone.
    // The report is handled from the event loop, not inside the client's callback.
    const auto onExit = [guard, id, generation] {
        QTimer::singleShot(0, [guard, id, generation] {
            if (guard)
                guard->handleUnexpectedServerExit(id, generation);
        });
    };
    const auto client = std::make_shared<MCPStdioClient>(connector, onExit, deadlines_);
    // Entered before connecting, so that a disconnect during the handshake finds the client and
    // can stop it.
    clients_[id] = client;
    connectorConfigs_.insert(id, connector);
    Q_EMIT clientsChanged();

    std::exception_ptr failure;
    std::vector<MCPDiscoveredTool> tools;
    try {
        QCoro::Task<> connect = client->connect();
        co_await connect;
        QCoro::Task<std::vector<MCPDiscoveredTool>> list = client->listTools();
        tools = co_await list;
    } catch (...) {
        // The cleanup below has to await the disconnect, and C++ allows no co_await inside a catch
        // block, so the exception is carried out of it.
        failure = std::current_exception();
    }
    if (!guard)
        co_return;
    if (failure) {
        // A disconnect during the wait may have removed the entry already; only this attempt's own
        // client is taken out.
        if (const auto found = clients_.find(id); found != clients_.end() && found->second == client)
            clients_.erase(found);
        connectorConfigs_.remove(id);
        Q_EMIT clientsChanged();
        setStatus(id, MCPConnectionStatus::failed(describe(failure)));
        tracker().trackError(connectDomain, failure, {{connectorKey, id}});
        // The status is already reported by now. After this wait no member is touched, so the
        // guard needs no further test.
        QCoro::Task<> stop = client->disconnect();
        co_await stop;
        std::rethrow_exception(failure);
    }

    for (const MCPDiscoveredTool& tool : tools) {
        if (PemmoToolSchemas::names().contains(tool.name)) {
            qCCritical(logAI).noquote()
                << QStringLiteral("MCPServerRegistry: skipping MCP tool '%1' \u2014 conflicts with built-in").arg(tool.name);
            continue;
        }
        // Also catches a name that one server lists twice: the first entry claims it and the
        // second is skipped.
        if (const auto owner = toolOwnership_.constFind(tool.name); owner != toolOwnership_.constEnd()) {
            qCCritical(logAI).noquote()
                << QStringLiteral("MCPServerRegistry: skipping MCP tool '%1' \u2014 already provided by connector '%2'")
                       .arg(tool.name, *owner);
            continue;
        }
        toolOwnership_.insert(tool.name, id);
    }
    setStatus(id, MCPConnectionStatus::connected());
}

void MCPServerRegistry::rebuildToolDefinitions()
{
    QList<ToolDefinition> definitions;
    for (const auto& [id, client] : clients_) {
        for (const MCPDiscoveredTool& tool : client->discoveredTools()) {
            // A client may have discovered tools it does not own. If A and B both list "search"
            // and A claimed it, B's entry is left out, so the model sees each claimed name from
            // its owner only.
            if (toolOwnership_.value(tool.name) == id)
                definitions << ToolDefinition{tool.name, tool.description, tool.inputSchema};
        }
    }
    cachedToolDefinitions_ = definitions;
    Q_EMIT cachedToolDefinitionsChanged();
}

void MCPServerRegistry::handleUnexpectedServerExit(const QString& connectorId, qint64 generation)
{
    // Only an exit of the current connection while it is connected counts. During a connect or a
    // replacement the status is "connecting" and that path reports its own result; a status that
    // has already failed keeps its first reason.
    if (connectionGeneration_.value(connectorId) != generation
        || connectionStatus_.value(connectorId, MCPConnectionStatus::disconnected()) != MCPConnectionStatus::connected())
        return;
    const auto client = clients_.find(connectorId);
    const std::optional<QString> stopped = client != clients_.end() ? client->second->stopReason() : std::nullopt;
    // Only the status changes. The client, its tool names and its offered tools stay until a
    // reconnect or a disconnect.
    setStatus(connectorId, MCPConnectionStatus::failed(stopped.value_or(exitedText)));
    tracker().trackError(connectDomain, nullptr, {{connectorKey, connectorId}, {reasonKey, QStringLiteral("unexpected_exit")}});
    qCCritical(logAI).noquote()
        << QStringLiteral("MCPServerRegistry: connector %1 subprocess exited unexpectedly \u2014 status flipped to failed")
               .arg(connectorId);
}

QCoro::Task<> MCPServerRegistry::probeLiveness()
{
    QPointer<MCPServerRegistry> guard(this);
    std::vector<QString> ids;
    std::vector<QCoro::Task<bool>> probes;
    for (const auto& [id, client] : clients_) {
        if (connectionStatus_.value(id, MCPConnectionStatus::disconnected()).isConnected()) {
            ids.push_back(id);
            // A QCoro task starts running when it is called, so the probes are all under way
            // before the first is awaited, and the total wait is about that of the slowest.
            probes.push_back(probeOne(client));
        }
    }
    std::vector<bool> answered;
    for (QCoro::Task<bool>& probe : probes) {
        const bool ok = co_await probe;
        answered.push_back(ok);
    }
    if (!guard)
        co_return;
    for (size_t i = 0; i < ids.size(); ++i) {
        // The status is read again because it may have changed during the wait. With ids a, b, c
        // and answers true, false, false, and c disconnected meanwhile, only b flips; setting c
        // would bring back a status that was removed.
        if (answered[i] || !connectionStatus_.value(ids[i], MCPConnectionStatus::disconnected()).isConnected())
            continue;
        setStatus(ids[i], MCPConnectionStatus::failed(MCPConnectionStatus::notRespondingReason));
        tracker().trackError(
            connectDomain, nullptr, {{connectorKey, ids[i]}, {reasonKey, QStringLiteral("liveness_probe_failed")}});
        qCCritical(logAI).noquote()
            << QStringLiteral("MCPServerRegistry: connector %1 failed liveness probe \u2014 status flipped to failed")
                   .arg(ids[i]);
    }
}

QCoro::Task<> MCPServerRegistry::disconnectSingle(QString connectorId)
{
    QPointer<MCPServerRegistry> guard(this);
    if (const auto found = clients_.find(connectorId); found != clients_.end()) {
        const std::shared_ptr<MCPStdioClient> client = found->second;
        QCoro::Task<> stop = client->disconnect();
        co_await stop;
        if (!guard)
            co_return;
    }
    // Erased by key, as the iterator found above may no longer be valid after the wait. A
    // connector without a client, such as one marked unreadable, passes through here too and just
    // loses its status.
    if (clients_.erase(connectorId) > 0)
        Q_EMIT clientsChanged();
    connectorConfigs_.remove(connectorId);
    removeStatus(connectorId);
    // Must come before the rebuild, which reads toolOwnership_.
    dropOwnership(connectorId);
    rebuildToolDefinitions();
}

QCoro::Task<> MCPServerRegistry::disconnectAll()
{
    QPointer<MCPServerRegistry> guard(this);
    // Keeps the clients alive until their stops have finished, even if clients_ changes during the
    // wait. The stops all start in this loop and are only awaited in the next.
    std::vector<std::shared_ptr<MCPStdioClient>> held;
    std::vector<QCoro::Task<>> stops;
    for (const auto& [id, client] : clients_) {
        held.push_back(client);
        stops.push_back(client->disconnect());
    }
    for (QCoro::Task<>& stop : stops)
        co_await stop;
    if (!guard)
        co_return;
    // connectionGeneration_ and chains_ are left as they are: a later connect counts on from the
    // last number, so an exit report from a server stopped here cannot match it.
    clients_.clear();
    connectorConfigs_.clear();
    toolOwnership_.clear();
    cachedToolDefinitions_.clear();
    Q_EMIT clientsChanged();
    if (!connectionStatus_.isEmpty()) {
        connectionStatus_.clear();
        Q_EMIT connectionStatusChanged();
    }
    Q_EMIT cachedToolDefinitionsChanged();
}

MCPPermissions::Permission MCPServerRegistry::resolvePermission(const QString& toolName, const QString& connectorId) const
{
    // Reads the row as it was when the connector was connected, so a permission changed in the
    // settings counts from the next connect.
    const auto row = connectorConfigs_.constFind(connectorId);
    if (row != connectorConfigs_.constEnd() && row->toolPermissions) {
        const QJsonDocument document = QJsonDocument::fromJson(row->toolPermissions->toUtf8());
        const QJsonObject permissions = document.object();
        // One value that is not text voids the whole object: with {"a": "x", "b": 1} even tool "a"
        // is classified by its name. A stored text that fromRawValue() does not know falls back
        // the same way.
        const bool allTexts = document.isObject()
            && std::all_of(permissions.begin(), permissions.end(), [](const QJsonValue& v) { return v.isString(); });
        if (allTexts) {
            if (const auto stored = MCPPermissions::fromRawValue(permissions.value(toolName).toString()))
                return *stored;
        }
    }
    return MCPPermissions::classify(toolName);
}

QString MCPServerRegistry::errorJSON(const QString& message, const QString& code)
{
    const QByteArray written = QJsonDocument(QJsonObject{{QStringLiteral("error"), message}, {QStringLiteral("code"), code}})
                                   .toJson(QJsonDocument::Compact);
    // Here `code` goes in unescaped, so callers must pass plain words such as "mcp_error".
    if (written.isEmpty())
        return QStringLiteral("{\"error\": \"MCP error (unencodable message)\", \"code\": \"") + code
            + QStringLiteral("\"}");
    return QString::fromUtf8(written);
}

QCoro::Task<QString> MCPServerRegistry::dispatch(
    QString name, QJsonObject input, PemmoToolGate::ConfirmationRequests& requests)
{
    QPointer<MCPServerRegistry> guard(this);
    const auto owner = toolOwnership_.constFind(name);
    // Both lookups can miss: the name may have no owner, or its owner may have no client just now
    // because it is being reconnected.
    const auto found = owner == toolOwnership_.constEnd() ? clients_.end() : clients_.find(*owner);
    if (found == clients_.end())
        co_return errorJSON(QStringLiteral("No MCP server provides tool '") + name + QStringLiteral("'"),
            QStringLiteral("unknown_tool"));
    // Copied out of the map, because the entry may be gone by the time the call returns.
    const QString id = found->first;
    const std::shared_ptr<MCPStdioClient> client = found->second;

    switch (resolvePermission(name, id)) {
    case MCPPermissions::Permission::Deny:
        co_return errorJSON(QStringLiteral("Tool '") + name + QStringLiteral("' is denied by permission policy"),
            QStringLiteral("permission_denied"));
    case MCPPermissions::Permission::Approval:
        // The model's own flag proves nothing until the user answered the ask.
        if (!PemmoToolGate::confirmationReceivedIn(input) || !requests.counts(name)) {
            // `requests` is used only before the first suspension, so the caller's object need not
            // outlive the running call.
            requests.asked(name);
            co_return errorJSON(PemmoToolGate::confirmationRequiredMessage, PemmoToolGate::confirmationRequiredCode);
        }
        break;
    case MCPPermissions::Permission::Allow:
        break;
    }

    std::exception_ptr failure;
    QString result;
    try {
        QCoro::Task<QString> call = client->callTool(name, QJsonDocument(input).toJson(QJsonDocument::Compact));
        result = co_await call;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return result;
    // With the registry gone, only the static errorJSON() and the free describe() may still be
    // used; status, tracker and connector name are out of reach.
    if (!guard)
        co_return errorJSON(describe(failure), QStringLiteral("mcp_error"));

    const auto row = connectorConfigs_.constFind(id);
    // The connector may have been disconnected during the call; its id then stands in for the
    // name.
    const QString display = row != connectorConfigs_.constEnd() ? row->name : id;
    if (MCPStdioClient::isTimeout(failure)) {
        // Only a connected status is flipped, so a disconnect or reconnect begun during the call
        // keeps its own status.
        if (connectionStatus_.value(id, MCPConnectionStatus::disconnected()).isConnected())
            setStatus(id, MCPConnectionStatus::failed(MCPConnectionStatus::notRespondingReason));
        tracker().trackError(connectDomain, nullptr, {{connectorKey, id}, {reasonKey, QStringLiteral("dispatch_timeout")}});
        qCCritical(logAI).noquote()
            << QStringLiteral("MCPServerRegistry: connector %1 tool '%2' timed out \u2014 status flipped to failed")
                   .arg(id, name);
        co_return errorJSON(QStringLiteral("MCP tool '%1' from the '%2' connector stopped responding (timed out). "
                                           "Tell the user the %2 connector isn't responding. They can retry it in %3.")
                                .arg(name, display, settingsPath),
            QStringLiteral("mcp_timeout"));
    }
    // The values go in with a single arg() call, so a "%2" inside the server's error text stays as
    // it is and is not taken for a placeholder.
    co_return errorJSON(QStringLiteral("MCP tool '%1' from the '%2' connector failed: %3. "
                                       "Tell the user the %2 connector had an error. They can retry, or reconnect it "
                                       "in %4.")
                            .arg(name, display, describe(failure), settingsPath),
        QStringLiteral("mcp_error"));
}

}  // namespace wendril
