#include "sync/SyncEngine.h"

#include "api/Endpoints.h"
#include "database/DatabaseManager.h"
#include "sync/AssistantPushRows.h"
#include "sync/ErrorDetails.h"

namespace wendril {

namespace {

// One kind of assistant record as the push sends it.
template <class Record>
struct AssistantKind {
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

// Sends a kind batch after batch: each read just before its request, and the
// rows it carried marked in one write transaction after the backend took
// them. Batches marked before a failure stay marked.
template <class Record>
QCoro::Task<KindOutcome> pushKind(
    AssistantKind<Record> kind, WendrilAPI& api, DatabaseManager& db, const QObject* guard)
{
    std::exception_ptr error;
    for (int batch = 0; batch < kind.batches && !error; ++batch) {
        try {
            const std::vector<Record> rows = db.dbWriter().read([&](Database& d) { return kind.pending(d); });
            if (rows.empty())
                break;
            QCoro::Task<SyncResponse> call = awaitCall(api, kind.request(rows), guard);
            co_await call;
            db.dbWriter().write([&](Database& d) { kind.markSent(rows, d); });
        } catch (...) {
            error = std::current_exception();
        }
    }
    co_return KindOutcome{error};
}

}  // namespace

// The kinds go one after the other; a failing kind is filed and the next
// still goes. Nothing here is terminal: unmarked rows go again next push.
QCoro::Task<> SyncEngine::pushAssistantRecords(PushLedger& ledger)
{
    using namespace AssistantPushRows;

    // Files a failed kind; false when the push was cancelled, which leaves no
    // trace and ends the step (the later kinds would be cancelled too).
    auto settle = [&ledger](const QString& kind, const char* failure, const std::exception_ptr& error) {
        if (!error)
            return true;
        const ErrorDetails details = ErrorDetails::of(error);
        if (details.isCancellation)
            return false;
        ledger.file(kind, ErrorTracker::reason(error));
        qCCritical(logSync, "%s: %s", failure, qUtf8Printable(details.message));
        return true;
    };

    QCoro::Task<KindOutcome> memories = pushKind<AIMemory>(
        {pendingMemories, APIEndpoints::syncAIMemories, markMemoriesSent, 1}, api_, db_, this);
    const KindOutcome memoryOutcome = co_await memories;
    if (!settle(PushKinds::memories, "AI memory push failed", memoryOutcome.error))
        co_return;

    QCoro::Task<KindOutcome> logs = pushKind<ActivityLog>(
        {pendingActivityLogs, APIEndpoints::syncActivityLogs, markActivityLogsSent, maximumBatches}, api_, db_, this);
    const KindOutcome logOutcome = co_await logs;
    if (!settle(PushKinds::activityLogs, "Activity log push failed", logOutcome.error))
        co_return;

    QCoro::Task<KindOutcome> sessions = pushKind<AISession>(
        {pendingSessions, APIEndpoints::syncAISessions, markSessionsSent, 1}, api_, db_, this);
    const KindOutcome sessionOutcome = co_await sessions;
    if (!settle(PushKinds::sessions, "AI session push failed", sessionOutcome.error))
        co_return;

    QCoro::Task<KindOutcome> messages = pushKind<AIMessage>(
        {pendingMessages, APIEndpoints::syncAIMessages, markMessagesSent, maximumBatches}, api_, db_, this);
    const KindOutcome messageOutcome = co_await messages;
    settle(PushKinds::messages, "AI message push failed", messageOutcome.error);
}

}  // namespace wendril
