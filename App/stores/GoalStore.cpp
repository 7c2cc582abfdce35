#include "stores/GoalStore.h"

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

GoalStore::Result GoalStore::perform(const QString& name, const std::function<GoalWrites::Change(Database&)>& body)
{
    try {
        return db_.dbWriter().write([&body](Database& db) { return body(db); });
    } catch (const GoalWrites::WriteError& error) {
        return Failure{error.reason()};
    } catch (const std::exception& error) {
        logStoreError(QStringLiteral("GoalStore %1 error").arg(name).toUtf8().constData(), QString::fromUtf8(error.what()));
        return Failure{saveFailedReason};
    }
}

}  // namespace wendril
