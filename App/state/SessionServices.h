#pragma once

// The signed-in session's services that the application state holds and
// the start-up and quit drive, kept to what those need until their own
// parts fill them out: the goal store, the assistant's session manager with
// its tool executor over the connector registry, and the integration manager.

#include "pemmo/AIToolExecutor.h"
#include "providers/AIAnthropicClient.h"
#include "providers/MCPServerRegistry.h"

#include "api/WendrilAPI.h"
#include "database/DatabaseManager.h"
#include "goals/GoalIdRedirects.h"
#include "models/Goal.h"
#include "models/IntegrationSession.h"
#include "sql/DatabaseWriter.h"

#include <QObject>
#include <QPointer>
#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace wendril {

class FeedbackSubmitter;
namespace stores {
class FolderStore;
class ProjectStore;
class TaskStore;
}  // namespace stores

// The live goals and the ids the server gave goals made here.
class GoalStore : public QObject {
    Q_OBJECT

public:
    explicit GoalStore(DatabaseManager& db, QObject* parent = nullptr);

    void startObservation();
    const std::vector<Goal>& goals() const { return goals_; }
    const GoalIdRedirects& idRedirects() const { return idRedirects_; }
    void recordRekey(const QString& from, const QString& to);

Q_SIGNALS:
    void goalsChanged();

private:
    DatabaseManager& db_;
    std::vector<Goal> goals_;
    GoalIdRedirects idRedirects_;
    std::optional<Observation> observation_;
};

// The assistant's coordinator over the database.
class AISessionManager : public QObject {
    Q_OBJECT

public:
    // `registry` replaces the default (tests pass a misbehaving one).
    AISessionManager(DatabaseManager& db, std::unique_ptr<AIAnthropicClient> anthropicClient,
        std::unique_ptr<MCPServerRegistry> registry = nullptr, QObject* parent = nullptr);

    DatabaseManager& db() const { return db_; }
    // The model client: the backend's assistant configuration lives here.
    AIAnthropicClient& anthropicClient() const { return *anthropicClient_; }
    AIToolExecutor& toolExecutor() { return toolExecutor_; }
    MCPServerRegistry& mcpRegistry() const { return *registry_; }
    QPointer<QObject> appState;

    // Connects the enabled connectors that are not connected.
    void connectMCPConnectorsIfNeeded();
    // Disconnects the connectors; does not wait.
    void disconnectMCPConnectors();

    int connectRequests() const { return connectRequests_; }
    int disconnectRequests() const { return disconnectRequests_; }

private:
    DatabaseManager& db_;
    std::unique_ptr<AIAnthropicClient> anthropicClient_;
    std::unique_ptr<MCPServerRegistry> registry_;
    AIToolExecutor toolExecutor_;
    int connectRequests_ = 0;
    int disconnectRequests_ = 0;
};

// The morning brief of the active day.
class BriefEngine : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Produces the day's brief unless one was made; the days asked for are
    // kept in order.
    QCoro::Task<> generateIfNeeded(QDateTime day);
    const std::vector<QDateTime>& requestedDays() const { return requestedDays_; }

private:
    std::vector<QDateTime> requestedDays_;
};

// The user's integration sessions from the backend.
class IntegrationManager : public QObject {
    Q_OBJECT

public:
    explicit IntegrationManager(WendrilAPI& api, QObject* parent = nullptr);

    const std::vector<IntegrationSession>& sessions() const { return sessions_; }
    // Reloads the sessions; a failure is logged and keeps the old list.
    QCoro::Task<> refreshSessions();
    // Restarts the Things 3 bridge when a Things session is connected.
    QCoro::Task<> resumeThingsSync();

Q_SIGNALS:
    void sessionsChanged();

private:
    WendrilAPI& api_;
    std::vector<IntegrationSession> sessions_;
};

}  // namespace wendril
