/*
 * Pushes one kind of assistant record in a loop of read, request and mark. The stage's run picks
 * the three functions for its kind and hands them to pushKind, which returns an error as a value
 * instead of throwing it. The outcome then becomes null on success or a short reason on failure. A
 * cancellation also gives null, and only wasCancelled_ tells it from success.
 */
#include "sync/AssistantPushStage.h"

#include "api/AwaitCall.h"
#include "api/Endpoints.h"
#include "database/DatabaseManager.h"
#include "diagnostics/Logging.h"
#include "sync/AssistantPushRows.h"
#include "sync/ErrorDetails.h"
#include "sync/ErrorTracker.h"
#include "sync/PushLedger.h"

#include <exception>
#include <vector>

namespace wendril {

namespace {

// One kind of assistant record as the push sends it.
template <class Record>
struct RecordKind {
    std::vector<Record> (*pending)(Database&);
    Request<SyncResponse> (*request)(const std::vector<Record>&);
    void (*markSent)(const std::vector<Record>&, Database&);
    // 1 for the kinds whose read takes every pending row.
    int batches;
};

// How a kind's push ended: the error that ended it, else null. (A task's
// value cannot itself be an exception_ptr.)
struct KindOutcome {
    std::exception_ptr error;
};

// The kind is taken by value because the coroutine outlives the braced temporary it is built from.
// The services are a reference, so the stage must live until the task ends.
template <class Record>
QCoro::Task<KindOutcome> pushKind(RecordKind<Record> kind, const SyncServices& services)
{
    std::exception_ptr error;
    for (int batch = 0; batch < kind.batches && !error; ++batch) {
        try {
            const std::vector<Record> rows =
                services.db.dbWriter().read([&](Database& d) { return kind.pending(d); });
            // Marking shrinks the pending set, which ends the loop: 250 activity logs go as 100,
            // 100 and 50, and the fourth read is empty.
            if (rows.empty())
                break;
            QCoro::Task<SyncResponse> call = awaitCall(services.api, kind.request(rows), services.guard);
            co_await call;
            // A separate transaction from the read, so rows can be edited while the request runs;
            // the mark functions allow for that.
            services.db.dbWriter().write([&](Database& d) { kind.markSent(rows, d); });
        } catch (...) {
            // Storing the error also fails the loop condition, so no further batch is tried.
            error = std::current_exception();
        }
    }
    co_return KindOutcome{error};
}

}  // namespace

AssistantPushStage::AssistantPushStage(SyncServices services, Records records)
    : services_(services), records_(records)
{
}

const QString& AssistantPushStage::kind() const
{
    switch (records_) {
    case Records::Memories:
        return PushKinds::memories;
    case Records::ActivityLogs:
        return PushKinds::activityLogs;
    case Records::Sessions:
        return PushKinds::sessions;
    case Records::Messages:
        break;
    }
    return PushKinds::messages;
}

QCoro::Task<std::optional<QString>> AssistantPushStage::run(PushContext)
{
    using namespace AssistantPushRows;

    // Cleared on each run so that an earlier cancellation does not carry over.
    wasCancelled_ = false;
    KindOutcome outcome;
    const char* failure = "";
    switch (records_) {
    case Records::Memories: {
        // One batch is enough because the read has no limit; a row edited during the request waits
        // for the next push.
        QCoro::Task<KindOutcome> push =
            pushKind<AIMemory>({pendingMemories, APIEndpoints::syncAIMemories, markMemoriesSent, 1}, services_);
        outcome = co_await push;
        failure = "AI memory push failed";
        break;
    }
    case Records::ActivityLogs: {
        // At most 101 batches of 100 rows, so 10,100 in one push.
        QCoro::Task<KindOutcome> push = pushKind<ActivityLog>(
            {pendingActivityLogs, APIEndpoints::syncActivityLogs, markActivityLogsSent, maximumBatches}, services_);
        outcome = co_await push;
        failure = "Activity log push failed";
        break;
    }
    case Records::Sessions: {
        QCoro::Task<KindOutcome> push =
            pushKind<AISession>({pendingSessions, APIEndpoints::syncAISessions, markSessionsSent, 1}, services_);
        outcome = co_await push;
        failure = "AI session push failed";
        break;
    }
    case Records::Messages: {
        QCoro::Task<KindOutcome> push = pushKind<AIMessage>(
            {pendingMessages, APIEndpoints::syncAIMessages, markMessagesSent, maximumBatches}, services_);
        outcome = co_await push;
        failure = "AI message push failed";
        break;
    }
    }

    if (!outcome.error)
        co_return std::nullopt;
    const ErrorDetails details = ErrorDetails::of(outcome.error);
    // Checked before the logging, so a cancelled push leaves no critical log entry.
    if (details.isCancellation) {
        wasCancelled_ = true;
        co_return std::nullopt;
    }
    qCCritical(logSync, "%s: %s", failure, qUtf8Printable(details.message));
    co_return ErrorTracker::reason(outcome.error);
}

}  // namespace wendril
