#include "state/SessionServices.h"

#include "api/AwaitCall.h"
#include "api/Endpoints.h"
#include "sync/ErrorDetails.h"
#include "diagnostics/Logging.h"
#include "goals/GoalQueries.h"
#include "stores/StoreSupport.h"

namespace wendril {

using namespace stores;

AISessionManager::AISessionManager(DatabaseManager& db, std::unique_ptr<MCPServerRegistry> registry, QObject* parent)
    : QObject(parent), db_(db), registry_(registry ? std::move(registry) : std::make_unique<MCPServerRegistry>())
{
    toolExecutor_.mcpRegistry = registry_.get();
}

void AISessionManager::connectMCPConnectorsIfNeeded()
{
    ++connectRequests_;
}

void AISessionManager::disconnectMCPConnectors()
{
    ++disconnectRequests_;
    // Dropping the task lets it run to its end on its own.
    [[maybe_unused]] auto disconnecting = registry_->disconnectAll();
}

void AISessionManager::triggerRitual(AISessionType type, bool skipIfMidConversation,
    const std::optional<QString>& targetDay, const std::optional<RitualChipPayload>& payload)
{
    ritualCalls.push_back(QStringLiteral("triggerRitual %1%2%3%4")
                              .arg(type == AISessionType::MorningPlanning ? QStringLiteral("morning") : QStringLiteral("other"))
                              .arg(skipIfMidConversation ? QStringLiteral(" skipping") : QString())
                              .arg(targetDay ? QStringLiteral(" ") + *targetDay : QString())
                              .arg(payload && payload->foldWeeklyReview ? QStringLiteral(" folding the week") : QString()));
}

void AISessionManager::recordRitualCompletion(
    RitualCompletionKind kind, const std::optional<QString>& toolDay, const QDateTime&)
{
    ritualCalls.push_back(QStringLiteral("recordRitualCompletion %1 %2")
                              .arg(kind == RitualCompletionKind::MorningPlanning ? QStringLiteral("morning") : QStringLiteral("other"))
                              .arg(toolDay.value_or(QString())));
}

QCoro::Task<> BriefEngine::runPipeline(QDateTime, QString dayString)
{
    pipelineDays_.push_back(dayString);
    co_return;
}

QCoro::Task<> BriefEngine::generateIfNeeded(QDateTime day)
{
    requestedDays_.push_back(day);
    co_return;
}

IntegrationManager::IntegrationManager(WendrilAPI& api, QObject* parent) : QObject(parent), api_(api) {}

QCoro::Task<> IntegrationManager::refreshSessions()
{
    try {
        auto call = awaitCall(api_, APIEndpoints::fetchIntegrationSessions(), this);
        auto page = co_await call;
        sessions_ = std::move(page.data);
        Q_EMIT sessionsChanged();
    } catch (...) {
        qCWarning(logSync).noquote() << "IntegrationManager: refreshSessions failed:"
                                     << ErrorDetails::of(std::current_exception()).message;
    }
}

QCoro::Task<> IntegrationManager::resumeThingsSync()
{
    // The Things 3 bridge resumes here once integrations are connected on
    // this platform; until then there is no session to resume.
    co_return;
}

}  // namespace wendril
