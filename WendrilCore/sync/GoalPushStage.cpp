#include "sync/GoalPushStage.h"

#include "api/APIError.h"
#include "api/AwaitCall.h"
#include "api/Endpoints.h"
#include "database/DatabaseManager.h"
#include "diagnostics/BestEffort.h"
#include "diagnostics/Logging.h"
#include "sync/ErrorDetails.h"
#include "sync/ErrorTracker.h"
#include "sync/FolderProjectPushRules.h"
#include "sync/GoalLinkRules.h"
#include "sync/GoalPushRows.h"
#include "sync/PushFailure.h"
#include "sync/PushLedger.h"
#include "sync/SupportProbes.h"
#include "sync/SyncRows.h"
#include "sync/TaskParentRules.h"
#include "sync/TaskPushRows.h"

namespace wendril {

namespace {

// A read whose failure counts as nothing to do this push (logged once).
template <class Body>
auto readOrNothing(DatabaseManager& db, Body body) -> decltype(db.dbWriter().read(body))
{
    try {
        return db.dbWriter().read(body);
    } catch (...) {
        logFailureOnce(logSync, "Reading the goal rows to push");
        return {};
    }
}

// A goal that must not reach the backend yet: blank, or filed under a
// pillar whose own create is still to come.
bool goalIsHeld(const Goal& goal, const QSet<QString>& pendingFolderIds)
{
    return goal.isBlank() || TaskParentRules::goalWaitsForFolder(goal, pendingFolderIds);
}

// A failed goal request or settle: logged, and reported when no retry can
// fix it. Returns the reason that marks the goal step failed, none for a
// terminal failure (the goal keeps its marks and goes again next push).
std::optional<QString> recordGoalPushFailure(
    ErrorTracker& tracker, const std::exception_ptr& error, const QString& goalId, const QString& action)
{
    qCCritical(logSync, "Goal %s push failed for %s: %s", qUtf8Printable(action), qUtf8Printable(goalId),
        qUtf8Printable(ErrorDetails::of(error).message));
    if (!PushFailure::isTerminal(error))
        return ErrorTracker::reason(error);
    PushFailure::reportTerminal(tracker, PushKinds::goals, action, PushFailure::reportedReason(error));
    return std::nullopt;
}

// How the backend answered one goal review.
struct GoalReviewPostOutcome {
    enum class Kind {
        Accepted,     // `server`: its copy, none when the reply held none
        Rejected,     // `text`: the refusal body; `reported`: what a report may carry
        Failed,       // `text`: the short reason; a later push may get through
        Unavailable,  // the backend has no goal reviews
    };

    Kind kind = Kind::Failed;
    std::optional<GoalReview> server;
    QString text;
    QString reported;

    static GoalReviewPostOutcome accepted(std::optional<GoalReview> server) { return {Kind::Accepted, std::move(server), {}, {}}; }
    static GoalReviewPostOutcome rejected(QString text, QString reported)
    {
        return {Kind::Rejected, std::nullopt, std::move(text), std::move(reported)};
    }
    static GoalReviewPostOutcome failed(QString reason) { return {Kind::Failed, std::nullopt, std::move(reason), {}}; }
    static GoalReviewPostOutcome unavailable() { return {Kind::Unavailable, std::nullopt, {}, {}}; }
};

// Posts one review (the backend gives it its own id). Never throws.
QCoro::Task<GoalReviewPostOutcome> postGoalReview(WendrilAPI& api, const QObject* guard, GoalReview review)
{
    std::exception_ptr error;
    try {
        QCoro::Task<GoalReviewCreateReply> call = awaitCall(api, APIEndpoints::createGoalReview(review.reviewedAt), guard);
        const GoalReviewCreateReply reply = co_await call;
        co_return GoalReviewPostOutcome::accepted(reply.review);
    } catch (...) {
        error = std::current_exception();
    }
    std::optional<APIError::Kind> kind;
    QString body;
    try {
        std::rethrow_exception(error);
    } catch (const APIError& apiError) {
        kind = apiError.kind();
        body = apiError.body();
    } catch (...) {
        // Not a backend reply: neither kind nor body to read.
    }
    if (kind == APIError::Kind::DecodingError) {
        // The backend took it; only its reply could not be read.
        co_return GoalReviewPostOutcome::accepted(std::nullopt);
    }
    if (kind == APIError::Kind::Unprocessable) {
        qCCritical(logSync, "Goal review push rejected for %s: %s", qUtf8Printable(review.id), qUtf8Printable(body));
        co_return GoalReviewPostOutcome::rejected(body, PushFailure::reportedReason(error));
    }
    if (kind == APIError::Kind::NotFound) {
        qCInfo(logSync, "Goal reviews are not on this backend (404); not calling them again this session");
        co_return GoalReviewPostOutcome::unavailable();
    }
    qCCritical(logSync, "Goal review push failed for %s: %s", qUtf8Printable(review.id), qUtf8Printable(ErrorDetails::of(error).message));
    co_return GoalReviewPostOutcome::failed(ErrorTracker::reason(error));
}

}  // namespace

// --- Goals ------------------------------------------------------------------

GoalPushStage::GoalPushStage(SyncServices services, Hooks hooks) : services_(services), hooks_(std::move(hooks)) {}

const QString& GoalPushStage::kind() const
{
    return PushKinds::goals;
}

QCoro::Task<std::optional<QString>> GoalPushStage::run(PushContext context)
{
    if (context.goalModelSupport != GoalModelSupport::Present)
        co_return std::nullopt;

    std::optional<QString> failureReason;
    auto fail = [&](const std::exception_ptr& error, const QString& goalId, const QString& action) {
        if (std::optional<QString> reason = recordGoalPushFailure(services_.errorTracker, error, goalId, action))
            failureReason = std::move(reason);
    };
    const QString deleteAction = QStringLiteral("delete");
    const QString createAction = QStringLiteral("create");
    const QString updateAction = QStringLiteral("update");

    // Deletes. A goal the backend never had, or no longer has, just goes.
    const std::vector<Goal> deleted = readOrNothing(services_.db, [](Database& db) { return GoalPushRows::goalsToDelete(db); });
    for (const Goal& goal : deleted) {
        if (!goal.isNew) {
            std::exception_ptr error;
            try {
                QCoro::Task<EmptyResponse> call = awaitCall(services_.api, APIEndpoints::deleteGoal(goal.id), services_.guard);
                co_await call;
            } catch (...) {
                error = std::current_exception();
            }
            if (error && !SyncRows::isGoalNotFound(error)) {
                fail(error, goal.id, deleteAction);
                continue;
            }
        }
        try {
            services_.db.dbWriter().write([&](Database& db) { GoalPushRows::deleteLocalGoal(goal.id, db); });
        } catch (...) {
            fail(std::current_exception(), goal.id, deleteAction);
        }
    }

    const QSet<QString> pendingFolders =
        readOrNothing(services_.db, [](Database& db) { return TaskParentRules::pendingParentIds(db).folders; });

    // Creates. The goal moves onto the backend's id with everything that
    // links to it.
    const std::vector<Goal> created = readOrNothing(services_.db, [](Database& db) { return GoalPushRows::goalsToCreate(db); });
    for (const Goal& goal : created) {
        if (goalIsHeld(goal, pendingFolders))
            continue;
        std::optional<QString> serverId;
        try {
            QCoro::Task<DataWrapper<Goal>> call = awaitCall(services_.api, APIEndpoints::createGoal(goal), services_.guard);
            const Goal server = (co_await call).data;
            context.goalModelSupport = SupportProbes::observing(std::vector<Goal>{server}, context.goalModelSupport);
            hooks_.supportLearnt(context.goalModelSupport);
            services_.db.dbWriter().write([&](Database& db) { SyncRows::rekeyCreatedGoal(goal, server, db); });
            serverId = server.id;
        } catch (...) {
            fail(std::current_exception(), goal.id, createAction);
        }
        // Also when the row went meanwhile: the application may hold the old id.
        if (serverId && *serverId != goal.id)
            hooks_.goalRekeyed(goal.id, *serverId);
    }

    // Updates, read only now so that a goal edited during its create goes out
    // in this push.
    const std::vector<Goal> updated = readOrNothing(services_.db, [](Database& db) { return GoalPushRows::goalsToUpdate(db); });
    for (const Goal& goal : updated) {
        if (goalIsHeld(goal, pendingFolders))
            continue;
        std::exception_ptr error;
        try {
            QCoro::Task<DataWrapper<Goal>> call = awaitCall(services_.api, APIEndpoints::updateGoal(goal), services_.guard);
            const Goal server = (co_await call).data;
            context.goalModelSupport = SupportProbes::observing(std::vector<Goal>{server}, context.goalModelSupport);
            hooks_.supportLearnt(context.goalModelSupport);
            services_.db.dbWriter().write([&](Database& db) { GoalPushRows::settleGoalUpdate(goal, server, db); });
        } catch (...) {
            error = std::current_exception();
        }
        if (!error)
            continue;
        if (SyncRows::isGoalNotFound(error)) {
            // The backend lost it: the next push creates it again.
            bestEffort(logSync, "Marking a goal the backend lost for recreation", [&] {
                services_.db.dbWriter().write([&](Database& db) { GoalPushRows::markGoalForRecreation(goal.id, db); });
            });
            continue;
        }
        fail(error, goal.id, updateAction);
    }

    co_return failureReason;
}

// --- Project goal links -----------------------------------------------------

ProjectGoalLinkStage::ProjectGoalLinkStage(SyncServices services) : services_(services) {}

const QString& ProjectGoalLinkStage::kind() const
{
    return PushKinds::projects;
}

QCoro::Task<std::optional<QString>> ProjectGoalLinkStage::run(PushContext context)
{
    if (context.goalModelSupport != GoalModelSupport::Present)
        co_return std::nullopt;
    const std::vector<Project> projects =
        readOrNothing(services_.db, [](Database& db) { return GoalPushRows::projectGoalLinksToSend(db); });
    if (projects.empty())
        co_return std::nullopt;
    const QSet<QString> unsyncedGoals = readOrNothing(services_.db, [](Database& db) { return TaskPushRows::unsyncedGoalIds(db); });

    std::optional<QString> failureReason;
    for (const Project& project : projects) {
        // No link yet to a goal the backend has not seen: it follows the
        // goal's create.
        const GoalLinkPush link = GoalLinkRules::projectGoalLinkPush(project, unsyncedGoals, context.goalModelSupport);
        if (!link.sends)
            continue;
        const QString linkKey = project.id + QLatin1Char('|') + link.goalId.value_or(QString());
        if (rejected_.contains(linkKey))
            continue;

        std::exception_ptr error;
        try {
            // Only the status counts; the reply's content is not read.
            Request<EmptyResponse> request;
            static_cast<RequestParts&>(request) = APIEndpoints::updateProjectGoal(project.id, link.goalId);
            QCoro::Task<EmptyResponse> call = awaitCall(services_.api, request, services_.guard);
            co_await call;
            services_.db.dbWriter().write([&](Database& db) { GoalPushRows::settleProjectGoalLink(project, db); });
        } catch (...) {
            error = std::current_exception();
        }
        if (!error)
            continue;

        if (FolderProjectPushRules::isStaleOwnerRefusal(error)) {
            qCInfo(logSync, "Project goal link for %s waits: user_is_not_project_owner", qUtf8Printable(project.id));
            continue;
        }
        qCCritical(logSync, "Project goal link push failed for %s: %s", qUtf8Printable(project.id),
            qUtf8Printable(ErrorDetails::of(error).message));
        if (PushFailure::isTerminal(error)) {
            rejected_.insert(linkKey);
            PushFailure::reportTerminal(
                services_.errorTracker, PushKinds::projects, QStringLiteral("goal_link"), PushFailure::reportedReason(error));
        } else {
            failureReason = ErrorTracker::reason(error);
        }
    }
    co_return failureReason;
}

// --- Goal reviews -----------------------------------------------------------

GoalReviewPushStage::GoalReviewPushStage(SyncServices services) : services_(services) {}

const QString& GoalReviewPushStage::kind() const
{
    return PushKinds::goalReviews;
}

QCoro::Task<std::optional<QString>> GoalReviewPushStage::run(PushContext context)
{
    if (context.goalModelSupport != GoalModelSupport::Present || reviewsUnavailable_)
        co_return std::nullopt;

    std::optional<QString> failureReason;
    const std::vector<GoalReview> reviews =
        readOrNothing(services_.db, [](Database& db) { return GoalPushRows::goalReviewsToPost(db); });
    for (const GoalReview& review : reviews) {
        if (postsInFlight_.contains(review.id) || rejected_.contains(review.id)
            || reviewsUnavailable_)
            continue;
        if (accepted_.contains(review.id)) {
            // The backend has it; only the local mark is missing.
            bestEffort(logSync, "Settling a goal review the backend already has", [&] {
                services_.db.dbWriter().write([&](Database& db) { SyncRows::settleGoalReviewPush(review, std::nullopt, db); });
            });
            continue;
        }

        postsInFlight_.insert(review.id);
        QCoro::Task<GoalReviewPostOutcome> post = postGoalReview(services_.api, services_.guard, review);
        const GoalReviewPostOutcome outcome = co_await post;
        postsInFlight_.remove(review.id);

        switch (outcome.kind) {
        case GoalReviewPostOutcome::Kind::Accepted:
            accepted_.insert(review.id);
            try {
                services_.db.dbWriter().write([&](Database& db) { SyncRows::settleGoalReviewPush(review, outcome.server, db); });
            } catch (...) {
                qCCritical(logSync, "Goal review %s was stored but is_new did not clear: %s", qUtf8Printable(review.id),
                    qUtf8Printable(ErrorDetails::of(std::current_exception()).message));
            }
            break;
        case GoalReviewPostOutcome::Kind::Rejected:
            rejected_.insert(review.id);
            PushFailure::reportTerminal(services_.errorTracker, PushKinds::goalReviews, std::nullopt, outcome.reported);
            break;
        case GoalReviewPostOutcome::Kind::Failed:
            failureReason = outcome.text;
            break;
        case GoalReviewPostOutcome::Kind::Unavailable:
            reviewsUnavailable_ = true;
            break;
        }
    }
    co_return failureReason;
}

}  // namespace wendril
