/*
 * Ends each requested task id with one outcome: deleted, or kept with a reason. Ids the database
 * marks as never sent count as deleted at once; the rest go to the backend in slices of
 * `batchSize`. When a slice's calls have ended, one local write adds tombstones and removes the
 * rows of its deleted tasks. If that write fails, their outcomes are turned into kept ones before
 * the slice joins the result.
 */
#include "sync/PermanentDeleteStage.h"

#include "api/AwaitCall.h"

#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "diagnostics/Logging.h"
#include "platform/Clock.h"
#include "sql/SqlText.h"
#include "sync/ErrorDetails.h"
#include "writes/FollowUpWrites.h"

#include <utility>
#include <vector>

namespace wendril {

namespace {

const QString deleteTool = QStringLiteral("delete_task");

// The ids of tasks created here that never reached the backend; none when
// the read fails, so those tasks go to the backend like any other.
QSet<QString> localOnlyIds(DatabaseManager& manager, const QStringList& ids)
{
    // The ids travel as one JSON text in one bound parameter, so the statement has a single
    // placeholder however many there are: a and b become ["a","b"], which json_each turns into two
    // rows.
    const QString idsJson = SqlText::jsonArray(ids);
    try {
        const std::vector<QString> found = manager.dbWriter().read([&](Database& db) {
            return db.fetchColumn<QString>(
                QStringLiteral("SELECT id FROM task WHERE is_new = 1 AND id IN (SELECT value FROM json_each(?))"),
                {idsJson});
        });
        return QSet<QString>(found.cbegin(), found.cend());
    } catch (...) {
        return {};
    }
}

// One task deleted on the backend, its reply or failure turned into an
// outcome. Never throws.
QCoro::Task<PermanentDelete::Outcome> deleteOnBackend(
    TaskRemoteWriting& mcp, QString id, const QObject* guard, std::function<void(const QJsonObject&)> noteReply)
{
    std::exception_ptr failure;
    try {
        QCoro::Task<QJsonObject> call = awaitTool(
            [&mcp, id](MCPCompletion completion) { return mcp.deleteTask(id, std::move(completion)); }, guard);
        const QJsonObject reply = co_await call;
        // Noting and judging the reply stay inside the try, so an exception from either also
        // becomes this task's outcome and does not reach the other calls.
        noteReply(reply);
        co_return PermanentDelete::outcomeForResponse(reply);
    } catch (...) {
        failure = std::current_exception();
    }
    co_return PermanentDelete::outcomeForError(failure);
}

}  // namespace

// `tools` is kept by reference, so it has to outlive the stage and any `run` that is still
// suspended.
PermanentDeleteStage::PermanentDeleteStage(SyncServices services, TaskRemoteWriting& tools, NoteReply noteReply)
    : services_(services), tools_(tools), noteReply_(std::move(noteReply))
{
}

QCoro::Task<PermanentDelete::BatchResult> PermanentDeleteStage::run(QStringList ids, std::function<void(int)> onProgress)
{
    // One call per task: a repeated id would only meet "not found" the
    // second time and hide that the first call deleted it.
    ids.removeDuplicates();
    PermanentDelete::BatchResult result;
    if (ids.isEmpty())
        co_return result;

    const QSet<QString> localOnly = localOnlyIds(services_.db, ids);
    // With 20 distinct ids and a batch size of 8 the slices hold 8, 8 and 4 ids, as `mid` stops at
    // the end of the list; progress then reports 8, 16 and 20.
    for (qsizetype start = 0; start < ids.size(); start += batchSize) {
        const QStringList batch = ids.mid(start, batchSize);
        QHash<QString, PermanentDelete::Outcome> outcomes;

        // Every call of the batch starts before the first is awaited, so
        // they run side by side.
        std::vector<std::pair<QString, QCoro::Task<PermanentDelete::Outcome>>> calls;
        calls.reserve(size_t(batch.size()));
        for (const QString& id : batch) {
            // A QCoro task begins to run when it is created, so `emplace_back` is what sends the
            // call; a task known only here gets its outcome without one.
            if (localOnly.contains(id))
                outcomes.insert(id, PermanentDelete::Outcome::deleted());
            else
                calls.emplace_back(id, deleteOnBackend(tools_, id, services_.guard, [this, id](const QJsonObject& reply) {
                    if (noteReply_)
                        noteReply_(deleteTool, id, reply);
                }));
        }
        for (auto& [id, call] : calls) {
            const PermanentDelete::Outcome outcome = co_await call;
            outcomes.insert(id, outcome);
        }

        QStringList deleted;
        for (const QString& id : batch) {
            if (outcomes.value(id).isDeleted())
                deleted.append(id);
        }
        if (!deleted.isEmpty()) {
            const QDateTime now = services_.clock.now();
            try {
                services_.db.dbWriter().write([&](Database& db) {
                    // Tombstone and removal share one write, and the tombstone comes first, while
                    // the task's row is still there.
                    for (const QString& id : std::as_const(deleted)) {
                        FollowUpWrites::tombstoneForTask(db, id, now);
                        Records::deleteByKey<WendrilTask>(db, id);
                    }
                });
            } catch (...) {
                qCCritical(logSync, "permanentlyDeleteTasks: removing %lld deleted tasks failed: %s",
                    qlonglong(deleted.size()), qUtf8Printable(ErrorDetails::of(std::current_exception()).message));
                // The failed write covers the slice as a whole, so every id in `deleted` becomes a
                // kept one, including those never sent to the backend; later slices still run.
                for (const QString& id : std::as_const(deleted))
                    outcomes.insert(id, PermanentDelete::Outcome::keptFor(PermanentDelete::KeepReason::notSavedHere()));
            }
        }

        for (const QString& id : batch) {
            const PermanentDelete::Outcome outcome = outcomes.value(id);
            if (!outcome.isDeleted())
                qCCritical(logSync, "permanent delete kept %s in Trash: %s", qUtf8Printable(id),
                    qUtf8Printable(PermanentDelete::describe(outcome)));
            result.outcomes.insert(id, outcome);
        }
        if (onProgress)
            onProgress(int(result.outcomes.size()));
    }
    co_return result;
}

}  // namespace wendril
