/*
 * Carries out goal writes and turns the exceptions they raise into failures with a sentence for
 * the user. An update or delete first maps the given id through the redirects, then runs one
 * transaction in `perform`, which hands refusals to `failureOf`. No write touches `goals_`: the
 * list changes only when the observation delivers a new one. Starring is an ordinary update with
 * one field set.
 */
#include "stores/GoalStore.h"

#include "api/KeychainHelper.h"
#include "coding/Records.h"
#include "goals/GoalQueries.h"
#include "models/ClientIds.h"
#include "models/Folder.h"
#include "stores/StoreSupport.h"

namespace wendril {

using namespace stores;

GoalStore::Failure GoalStore::Failure::ruleFailure(GoalRuleError error)
{
    return {Kind::Rule, error, {}, GoalRules::reason(error)};
}

// The name is trimmed, so “ Health ” gives “Couldn't find the pillar “Health”.”, while a missing
// or blank name gives “Couldn't find this pillar.”
GoalStore::Failure GoalStore::Failure::pillarNotFound(const QString& pillarId, const std::optional<QString>& pillarName)
{
    const QString name = pillarName && !pillarName->trimmed().isEmpty()
        ? QStringLiteral("the pillar “%1”").arg(pillarName->trimmed())
        : thisPillarName;
    return {Kind::PillarNotFound, std::nullopt, pillarId, QStringLiteral("Couldn't find %1.").arg(name)};
}

GoalStore::Failure GoalStore::Failure::notFound()
{
    return {Kind::NotFound, std::nullopt, {}, GoalWrites::WriteError::notFoundReason};
}

GoalStore::Failure GoalStore::Failure::database()
{
    return {Kind::Database, std::nullopt, {}, saveFailedReason};
}

GoalStore::GoalStore(DatabaseManager& db, const Clock& clock, QObject* parent)
    : QObject(parent), db_(db), clock_(clock)
{
    startObservation();
}

void GoalStore::startObservation()
{
    observation_ = observeFor<std::vector<Goal>, GoalStore>(
        this, db_.dbWriter(), [](Database& db) { return GoalQueries::fetchOrdered(db); },
        [](GoalStore& store, const std::vector<Goal>& goals) {
            publish(&store, store.goals_, goals, &GoalStore::goalsChanged);
        },
        "GoalStore observation error");
}

void GoalStore::recordRekey(const QString& from, const QString& to)
{
    // Recorded on a copy, so the held redirects stay as they were until `publish` gets both
    // values. Later calls of `update` and `deleteGoal` resolve their id through the new set.
    GoalIdRedirects next = idRedirects_;
    next.record(from, to);
    publish(this, idRedirects_, next, &GoalStore::idRedirectsChanged);
}

std::variant<QString, GoalStore::Failure> GoalStore::createGoal(const QString& description,
    const std::optional<QString>& folderId, GoalStatus status, std::optional<qint64> year, bool isFocus,
    const std::optional<QString>& notes, const std::optional<double>& sortIndex)
{
    const std::optional<QString> userId = KeychainHelper::loadUserId();
    const QString id = ClientIds::newId();
    const QDateTime now = clock_.now();
    std::variant<Goal, Failure> result = perform<Goal>(QStringLiteral("create"), [&](Database& db) {
        return GoalWrites::create(db, description, folderId, status, year, isFocus, notes, sortIndex, userId, id, now);
    });
    if (auto* failure = std::get_if<Failure>(&result))
        return *failure;
    // The id is taken from the goal the write returned, not from the one generated above.
    return std::get<Goal>(result).id;
}

GoalStore::Result GoalStore::update(const QString& id, const GoalChange& change)
{
    const QString resolved = idRedirects_.resolve(id);
    const QDateTime now = clock_.now();
    return perform<GoalWrites::Change>(
        QStringLiteral("update"), [&](Database& db) { return GoalWrites::update(db, resolved, change, now); });
}

std::variant<Goal, GoalStore::Failure> GoalStore::deleteGoal(const QString& id)
{
    const QString resolved = idRedirects_.resolve(id);
    const QDateTime now = clock_.now();
    return perform<Goal>(QStringLiteral("delete"), [&](Database& db) { return GoalWrites::remove(db, resolved, now); });
}

std::optional<GoalStore::Failure> GoalStore::setFocus(const QString& id, bool isFocus)
{
    GoalChange change;
    change.isFocus = isFocus;
    // Only `isFocus` is set in the change. The change record that comes back is dropped, so
    // success is an empty optional.
    Result result = update(id, change);
    if (auto* failure = std::get_if<Failure>(&result))
        return *failure;
    return std::nullopt;
}

GoalStore::Failure GoalStore::failureOf(const GoalWrites::WriteError& error)
{
    switch (error.kind()) {
    case GoalWrites::WriteError::Kind::Rule:
        // An error of kind Rule has to carry its rule, as the optional is read here without a
        // test.
        return Failure::ruleFailure(*error.ruleError());
    case GoalWrites::WriteError::Kind::NotFound:
        return Failure::notFound();
    case GoalWrites::WriteError::Kind::PillarNotFound:
        break;
    }
    // A deleted pillar still has its row: name it by the name the user gave it.
    std::optional<QString> name;
    // A separate read, made after the write has already failed. If it throws or finds no row,
    // `name` stays empty and the sentence falls back to “this pillar”, so a failed lookup does not
    // replace the failure being reported.
    try {
        const QString id = error.pillarId();
        const std::optional<Folder> folder =
            db_.dbWriter().read([&id](Database& db) { return Records::fetchByKey<Folder>(db, id); });
        if (folder)
            name = folder->name;
    } catch (const std::exception&) {
    }
    return Failure::pillarNotFound(error.pillarId(), name);
}

void GoalStore::logFailure(const QString& name, const char* error)
{
    // The bytes made by `toUtf8` live only until this call ends.
    logStoreError(QStringLiteral("GoalStore %1 error").arg(name).toUtf8().constData(), QString::fromUtf8(error));
}

}  // namespace wendril
