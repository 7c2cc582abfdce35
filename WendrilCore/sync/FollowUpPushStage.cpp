#include "sync/FollowUpPushStage.h"

#include "api/AwaitCall.h"
#include "api/Endpoints.h"
#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "diagnostics/BestEffort.h"
#include "diagnostics/Logging.h"
#include "models/FollowUp.h"
#include "platform/Clock.h"
#include "sync/ErrorDetails.h"
#include "sync/ErrorTracker.h"
#include "sync/PushFailure.h"
#include "sync/PushLedger.h"
#include "sync/FollowUpPushRows.h"
#include "sync/SyncRows.h"

namespace wendril {

namespace {

const QString deleteAction = QStringLiteral("delete");
const QString createAction = QStringLiteral("create");
const QString updateAction = QStringLiteral("update");

// A read that failed counts as nothing to send; the next push reads again.
template <class Result>
Result readOrNothing(DatabaseManager& db, Result (*read)(Database&))
{
    try {
        return db.dbWriter().read([read](Database& d) { return read(d); });
    } catch (...) {
        return {};
    }
}

// The step's reason is that of its last failure that gave one.
void keepReason(std::optional<QString>& failure, std::optional<QString> reason)
{
    if (reason)
        failure = std::move(reason);
}

}  // namespace

FollowUpPushStage::FollowUpPushStage(SyncServices services) : services_(services) {}

const QString& FollowUpPushStage::kind() const
{
    return PushKinds::followUps;
}

QString FollowUpPushStage::attemptKey(const FollowUp& followUp)
{
    return QStringList{followUp.id, followUp.taskId, followUp.personName, followUp.followUpOn,
        FollowUpStates::rawValue(followUp.state)}
        .join(QLatin1Char('|'));
}

std::optional<QString> FollowUpPushStage::recordFailure(
    const std::exception_ptr& error, const QString& id, const QString& action)
{
    qCCritical(logSync, "Follow-up %s push failed for %s: %s", qUtf8Printable(action), qUtf8Printable(id),
        qUtf8Printable(ErrorDetails::of(error).message));
    if (!PushFailure::isTerminal(error))
        return ErrorTracker::reason(error);

    // The row as it is stored now is what stays refused until it changes.
    std::optional<FollowUp> row;
    bestEffort(logSync, "Reading a refused follow-up", [&] {
        row = services_.db.dbWriter().read([&](Database& db) { return Records::fetchByKey<FollowUp>(db, id); });
    });
    if (row)
        rejected_.insert(attemptKey(*row));
    PushFailure::reportTerminal(services_.errorTracker, PushKinds::followUps, action, PushFailure::reportedReason(error));
    return std::nullopt;
}

bool FollowUpPushStage::markCreateSent(const QString& id)
{
    try {
        const QDateTime now = services_.clock.now();
        return services_.db.dbWriter().write([&](Database& db) { return FollowUpPushRows::markCreateSent(id, now, db); });
    } catch (...) {
        // Unmarked, it does not go: a lost answer would leave it unknown.
        return false;
    }
}

// Only a backend known to have follow-ups gets them; until then they stay
// local.
QCoro::Task<std::optional<QString>> FollowUpPushStage::run(PushContext context)
{
    if (context.followUpAPISupport != FollowUpAPISupport::Present)
        co_return std::nullopt;
    QCoro::Task<std::optional<QString>> deletes = pushDeletes();
    std::optional<QString> failure = co_await deletes;
    QCoro::Task<std::optional<QString>> writes = pushCreatesAndUpdates();
    keepReason(failure, co_await writes);
    co_return failure;
}

// A delete is neither held for its task nor remembered as refused: a refused
// one goes again next push. A row whose create never left needs no request;
// one whose create left may be on the backend even while its answer is still
// missing.
QCoro::Task<std::optional<QString>> FollowUpPushStage::pushDeletes()
{
    std::optional<QString> failure;
    DatabaseManager& database = services_.db;
    const std::vector<FollowUp> deletes = readOrNothing(database, &FollowUpPushRows::deleted);
    for (const FollowUp& row : deletes) {
        if (row.mayExistOnServer()) {
            std::exception_ptr error;
            try {
                QCoro::Task<EmptyResponse> call =
                    awaitCall(services_.api, APIEndpoints::deleteFollowUp(row.id), services_.guard);
                co_await call;
            } catch (...) {
                error = std::current_exception();
            }
            // Not found: already gone on the backend, which is what was asked.
            if (error && !SyncRows::isFollowUpNotFound(error)) {
                keepReason(failure, recordFailure(error, row.id, deleteAction));
                continue;
            }
        }
        try {
            database.dbWriter().write([&](Database& db) { FollowUpPushRows::deleteLocally(row.id, db); });
        } catch (...) {
            keepReason(failure, recordFailure(std::current_exception(), row.id, deleteAction));
        }
    }
    co_return failure;
}

// A follow-up of a task the backend has not seen waits: the task's create
// moves it onto the task's new id, and it goes in a later push.
QCoro::Task<std::optional<QString>> FollowUpPushStage::pushCreatesAndUpdates()
{
    std::optional<QString> failure;
    DatabaseManager& database = services_.db;
    const QSet<QString> unsentTasks = readOrNothing(database, &FollowUpPushRows::unsentTaskIds);
    for (int phase = 0; phase < 2; ++phase) {
        const bool isCreate = phase == 0;
        const QString& action = isCreate ? createAction : updateAction;
        const std::vector<FollowUp> rows =
            readOrNothing(database, isCreate ? &FollowUpPushRows::toCreate : &FollowUpPushRows::toUpdate);
        for (const FollowUp& row : rows) {
            if (SyncRows::followUpWaitsForTask(row, unsentTasks) || rejected_.contains(attemptKey(row)))
                continue;
            // Marked before it goes: should the answer be lost, a later delete
            // still reaches the backend's copy.
            if (isCreate && !markCreateSent(row.id))
                continue;

            std::optional<FollowUp> server;
            std::exception_ptr error;
            try {
                QCoro::Task<DataWrapper<FollowUp>> call = awaitCall(services_.api,
                    isCreate ? APIEndpoints::createFollowUp(row) : APIEndpoints::updateFollowUp(row), services_.guard);
                server = (co_await call).data;
            } catch (...) {
                error = std::current_exception();
            }
            if (error) {
                if (isCreate && SyncRows::isAlreadyCreated(error)) {
                    // An earlier create of it landed unanswered: what changed
                    // since goes as an update, in this push's update phase.
                    try {
                        database.dbWriter().write([&](Database& db) { FollowUpPushRows::markCreated(row.id, db); });
                    } catch (...) {
                        keepReason(failure, recordFailure(std::current_exception(), row.id, action));
                    }
                } else if (!isCreate && SyncRows::isFollowUpNotFound(error)) {
                    // The backend lost it: the next push creates it again
                    // under the same id. Nothing to report.
                    bestEffort(logSync, "Marking a follow-up the backend lost for recreation", [&] {
                        database.dbWriter().write([&](Database& db) { FollowUpPushRows::markForRecreation(row.id, db); });
                    });
                } else {
                    keepReason(failure, recordFailure(error, row.id, action));
                }
                continue;
            }

            try {
                database.dbWriter().write([&](Database& db) { SyncRows::settleFollowUpPush(row, server, db); });
            } catch (...) {
                keepReason(failure, recordFailure(std::current_exception(), row.id, action));
            }
        }
    }
    co_return failure;
}

}  // namespace wendril
