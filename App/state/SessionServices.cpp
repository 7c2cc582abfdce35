#include "state/SessionServices.h"

#include "api/AwaitCall.h"
#include "api/Endpoints.h"
#include "sync/ErrorDetails.h"
#include "diagnostics/Logging.h"
#include "goals/GoalQueries.h"
#include "stores/StoreSupport.h"

namespace wendril {

using namespace stores;

GoalStore::GoalStore(DatabaseManager& db, QObject* parent) : QObject(parent), db_(db) {}

void GoalStore::startObservation()
{
    observation_ = observeFor<std::vector<Goal>, GoalStore>(
        this, db_.dbWriter(), [](Database& db) { return GoalQueries::live(db); },
        [](GoalStore& store, const std::vector<Goal>& goals) {
            publish(&store, store.goals_, goals, &GoalStore::goalsChanged);
        },
        "GoalStore observation error");
}

void GoalStore::recordRekey(const QString& from, const QString& to)
{
    idRedirects_.record(from, to);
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
