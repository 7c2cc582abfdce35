#include "state/SessionServices.h"

#include "api/AwaitCall.h"
#include "api/Endpoints.h"
#include "sync/ErrorDetails.h"
#include "diagnostics/Logging.h"
#include "goals/GoalQueries.h"
#include "stores/StoreSupport.h"

namespace wendril {

using namespace stores;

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
