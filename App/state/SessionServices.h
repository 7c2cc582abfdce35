#pragma once

// The signed-in session's services that the application state holds and
// the start-up and quit drive, kept to what those need until their own
// parts fill them out: the assistant's session manager with
// its tool executor over the connector registry, and the integration manager.

#include "providers/MCPServerRegistry.h"
#include "stores/GoalStore.h"

#include "api/WendrilAPI.h"
#include "assistant/AISessionType.h"
#include "assistant/ActiveRitual.h"
#include "assistant/ChipContext.h"
#include "database/DatabaseManager.h"
#include "goals/GoalIdRedirects.h"
#include "models/DailyBrief.h"
#include "models/Goal.h"
#include "models/IntegrationSession.h"
#include "sql/DatabaseWriter.h"

#include <QObject>
#include <QPointer>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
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

// Runs the assistant's tools; reaches the stores weakly.
class AIToolExecutor : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    MCPServerRegistry* mcpRegistry = nullptr;
    QPointer<stores::TaskStore> taskStoreRef;
    QPointer<GoalStore> goalStoreRef;
    QPointer<stores::FolderStore> folderStoreRef;
    QPointer<stores::ProjectStore> projectStoreRef;
    QPointer<FeedbackSubmitter> feedbackSubmitter;
};

// The assistant's coordinator over the database.
class AISessionManager : public QObject {
    Q_OBJECT

public:
    // `registry` replaces the default (tests pass a misbehaving one).
    explicit AISessionManager(
        DatabaseManager& db, std::unique_ptr<MCPServerRegistry> registry = nullptr, QObject* parent = nullptr);

    DatabaseManager& db() const { return db_; }
    AIToolExecutor& toolExecutor() { return toolExecutor_; }
    MCPServerRegistry& mcpRegistry() const { return *registry_; }
    QPointer<QObject> appState;

    // Connects the enabled connectors that are not connected.
    void connectMCPConnectorsIfNeeded();
    // Disconnects the connectors; does not wait.
    void disconnectMCPConnectors();

    int connectRequests() const { return connectRequests_; }
    int disconnectRequests() const { return disconnectRequests_; }

    // The running ritual and the one a new day expired.
    const std::optional<ActiveRitual>& activeRitual() const { return activeRitual_; }
    void setActiveRitual(const std::optional<ActiveRitual>& ritual) { activeRitual_ = ritual; }
    const std::optional<ActiveRitual>& lastExpiredRitual() const { return lastExpiredRitual_; }
    void setLastExpiredRitual(const std::optional<ActiveRitual>& ritual) { lastExpiredRitual_ = ritual; }
    bool isSessionStreaming(const QString& sessionId) const { return streamingSessionIds.contains(sessionId); }
    QSet<QString> streamingSessionIds;

    void loadOrCreateRitualSession() { ritualCalls.push_back(QStringLiteral("loadOrCreateRitualSession")); }
    void popToRitual() { ritualCalls.push_back(QStringLiteral("popToRitual")); }
    void triggerRitual(AISessionType type, bool skipIfMidConversation = false,
        const std::optional<QString>& targetDay = std::nullopt,
        const std::optional<RitualChipPayload>& payload = std::nullopt);
    void recordRitualCompletion(RitualCompletionKind kind, const std::optional<QString>& toolDay, const QDateTime& now);
    // What the state asked of the rituals, in order.
    QStringList ritualCalls;

private:
    DatabaseManager& db_;
    std::unique_ptr<MCPServerRegistry> registry_;
    AIToolExecutor toolExecutor_;
    int connectRequests_ = 0;
    int disconnectRequests_ = 0;
    std::optional<ActiveRitual> activeRitual_;
    std::optional<ActiveRitual> lastExpiredRitual_;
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

    const std::optional<DailyBrief>& activeBrief() const { return activeBrief_; }
    void setActiveBrief(const std::optional<DailyBrief>& brief) { activeBrief_ = brief; }
    std::function<bool()> isNetworkReachable = [] { return true; };
    std::function<bool()> mayRetry = [] { return true; };
    QCoro::Task<> runPipeline(QDateTime day, QString dayString);
    void dayDidChange(const QDateTime& activeDay) { dayChanges_.push_back(activeDay); }
    const std::vector<QDateTime>& dayChanges() const { return dayChanges_; }
    const std::vector<QString>& pipelineDays() const { return pipelineDays_; }

private:
    std::vector<QDateTime> requestedDays_;
    std::optional<DailyBrief> activeBrief_;
    std::vector<QDateTime> dayChanges_;
    std::vector<QString> pipelineDays_;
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
