/*
 * Keeps two places in step: the connector's stored row, written through the database, and the
 * session's registry, which runs the servers. Switching on or off writes the row first and stops
 * with a toast if that fails, then starts a coroutine on the registry. Connecting goes through
 * `retry`, called directly or from `reconnect` by way of `connectAdded`. The coroutines can
 * outlive the call that starts them, so they hold the registry and the toasts as QPointers, which
 * turn null when the object is destroyed.
 */
#include "settings/ConnectorActions.h"

#include "settings/ConnectorKit.h"

#include "pemmo/AISessionManager.h"
#include "pemmo/AIToolExecutor.h"
#include "providers/MCPServerRegistry.h"

#include "assistant/AssistantRows.h"
#include "database/DatabaseManager.h"
#include "platform/Clock.h"
#include "providers/MCPStdioClient.h"
#include "sql/Database.h"
#include "sql/DatabaseError.h"
#include "viewlogic/ToastManager.h"

#include <QPointer>

namespace wendril::settings {

namespace {

// Rethrows the stored exception so the catch clauses can sort it by type: a registry refusal gives
// its own description, the rest goes to the stdio client's wording. `error` must hold an
// exception, as rethrowing a null pointer is undefined; `retry` calls this after testing that a
// catch has filled it.
QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MCPRegistryError& refused) {
        return refused.description();
    } catch (...) {
        return MCPStdioClient::describe(error);
    }
}

}  // namespace

ConnectorActions::ConnectorActions(AISessionManager& sessions, DatabaseManager& db, ToastManager& toasts, const Clock& clock)
    : sessions_(sessions), db_(db), toasts_(toasts), clock_(clock)
{
}

// Looked up at each call instead of being kept, so a registry that appears later is picked up. The
// result can be null.
MCPServerRegistry* ConnectorActions::registry() const
{
    return sessions_.toolExecutor().mcpRegistry;
}

MCPConnectionStatus ConnectorActions::liveStatus(const MCPConnector& connector) const
{
    // A connector switched off is disconnected at once, though the registry
    // may still be closing its session.
    MCPServerRegistry* registry = this->registry();
    if (!registry || !connector.enabled)
        return MCPConnectionStatus::disconnected();
    return registry->connectionStatus().value(connector.id, MCPConnectionStatus::disconnected());
}

QStringList ConnectorActions::parsedTools(const MCPConnector& connector) const
{
    MCPServerRegistry* registry = this->registry();
    if (!registry)
        return {};
    QStringList names = registry->toolNames(connector.id);
    // The default sort is case-sensitive, so "Zeta" comes before "alpha".
    names.sort();
    return names;
}

void ConnectorActions::probe()
{
    // The lambda captures nothing and takes the registry as a parameter: parameters are copied
    // into the coroutine's frame, while captures would die with the lambda at the end of this
    // function. The other coroutines here follow the same rule.
    auto run = [](QPointer<MCPServerRegistry> registry) -> QCoro::Task<> {
        if (!registry)
            co_return;
        auto probing = registry->probeLiveness();
        co_await probing;
    };
    [[maybe_unused]] auto started = run(registry());
}

void ConnectorActions::retry(const MCPConnector& shown)
{
    MCPServerRegistry* registry = this->registry();
    if (!registry)
        return;
    // The row as stored now: a row that does not read has nothing to start
    // (the row shows a stand-in), and keeps saying why.
    AssistantRows::ConnectorRows stored;
    try {
        stored = db_.dbWriter().read([&](Database& db) { return AssistantRows::storedConnector(db, shown.id); });
    } catch (const std::exception& error) {
        // A failed read leaves `stored` empty, so the connect goes ahead with the connector as
        // shown.
        qCCritical(logConnectorsDB).noquote() << "ConnectorsSettings: retry connector read error:" << error.what();
    }
    if (!stored.unreadable.empty()) {
        registry->markUnreadable(shown.id);
        toasts_.show(QStringLiteral("Failed to connect %1: %2").arg(shown.name, MCPServerRegistry::unreadableText));
        return;
    }
    MCPConnector connector = shown;
    // The stored row wins over the shown copy, which may be older than the last write. With no row
    // found, the shown copy is used.
    if (!stored.readable.empty())
        connector = stored.readable.front();
    // The toasts are the session's: a log-out while the server starts ends
    // them before the answer comes.
    auto run = [](QPointer<MCPServerRegistry> registry, QPointer<ToastManager> toasts,
                   MCPConnector connector) -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
            auto connecting = registry->connectSingle(connector);
            co_await connecting;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!toasts)
            co_return;
        if (failure)
            toasts->show(QStringLiteral("Failed to connect %1: %2").arg(connector.name, errorText(failure)));
        else
            toasts->show(connector.name + QStringLiteral(" connected"));
    };
    [[maybe_unused]] auto started = run(registry, QPointer<ToastManager>(&toasts_), connector);
}

void ConnectorActions::reconnect(const MCPConnector& connector)
{
    MCPConnector updated = connector;
    updated.enabled = true;
    updated.updatedAt = clock_.now();
    // The switch is written before connecting because `retry` reads the row again: the other way
    // round, it would pick up a row still marked as off.
    if (!write([&](Database& db) { AssistantRows::updateConnectorSwitch(db, updated); }, "reconnect connector")) {
        toasts_.show(QStringLiteral("Failed to reconnect ") + connector.name);
        return;
    }
    connectAdded(updated);
}

void ConnectorActions::disconnect(const MCPConnector& connector)
{
    MCPConnector updated = connector;
    updated.enabled = false;
    updated.updatedAt = clock_.now();
    if (!write([&](Database& db) { AssistantRows::updateConnectorSwitch(db, updated); }, "disconnect connector")) {
        toasts_.show(QStringLiteral("Failed to disconnect ") + connector.name);
        return;
    }
    auto run = [](QPointer<MCPServerRegistry> registry, QPointer<ToastManager> toasts, QString id,
                   QString name) -> QCoro::Task<> {
        // Without a registry there is no server to stop, but the row is already switched off, so
        // the toast below is shown all the same.
        if (registry) {
            auto disconnecting = registry->disconnectSingle(id);
            co_await disconnecting;
        }
        if (toasts)
            toasts->show(name + QStringLiteral(" disconnected"));
    };
    [[maybe_unused]] auto started = run(registry(), QPointer<ToastManager>(&toasts_), connector.id, connector.name);
}

void ConnectorActions::connectAdded(const MCPConnector& connector)
{
    // `retry` returns silently without a registry, so the missing session is reported here. After
    // `reconnect` the row stays switched on even then.
    if (!registry()) {
        toasts_.show(QStringLiteral("Failed to connect %1: AI session not ready").arg(connector.name));
        return;
    }
    retry(connector);
}

void ConnectorActions::updateToolPermission(const MCPConnector& connector, const QString& toolName, const QString& permission)
{
    storeToolPermissions(connector, {toolName}, permission, "update tool permission");
}

void ConnectorActions::updateCategoryPermission(
    const MCPConnector& connector, const QStringList& toolNames, const QString& permission)
{
    storeToolPermissions(connector, toolNames, permission, "update category permission");
}

void ConnectorActions::storeToolPermissions(
    const MCPConnector& connector, const QStringList& toolNames, const QString& permission, const char* operation)
{
    // An unknown permission word ends the call with no write and no toast.
    const std::optional<MCPPermissions::Permission> chosen = MCPPermissions::fromRawValue(permission);
    if (!chosen)
        return;
    const QDateTime now = clock_.now();
    // Applied to the stored row inside the write, so quick changes in a row
    // each take effect.
    const bool written = write(
        [&](Database& db) {
            std::optional<MCPConnector> stored = AssistantRows::connector(db, connector.id);
            // The row may have been removed since it was drawn. The throw leaves the body before
            // `updateConnector`, so nothing is stored.
            if (!stored)
                throw DatabaseError(1, QStringLiteral("no connector with id ") + connector.id);
            // Unreadable choices start again from none.
            std::optional<QString> text = stored->toolPermissions;
            if (text && storedToolChoices(*stored).isEmpty())
                text.reset();
            // Each pass feeds its result into the next, so a group of three tools ends as one text
            // holding all three choices, stored by a single row update.
            for (const QString& tool : toolNames)
                text = MCPConnectorRules::withToolPermission(text, tool, *chosen);
            stored->toolPermissions = text;
            stored->updatedAt = now;
            AssistantRows::updateConnector(db, *stored);
        },
        operation);
    if (!written)
        toasts_.show(QStringLiteral("Failed to save the tool permissions of ") + connector.name);
}

bool ConnectorActions::write(const std::function<void(Database&)>& body, const char* operation)
{
    try {
        db_.dbWriter().write(body);
        return true;
    } catch (const std::exception& error) {
        qCCritical(logConnectorsDB).noquote()
            << QStringLiteral("ConnectorsSettings: %1 error:").arg(QLatin1String(operation)) << error.what();
        return false;
    }
}

}  // namespace wendril::settings
