/*
 * Brings the local share links in line with the server's list. pullShares notes the time before it
 * asks, and mergePulledShares compares touchedAt with that time to decide whether a local row or
 * the list wins. A 404 is taken to mean the backend has no sharing; shareProbedAbsentAt_ then
 * holds back further requests for a while, and the stored capability records it.
 */
#include "sync/PullStage.h"

#include "api/APIError.h"
#include "api/Endpoints.h"
#include "coding/Records.h"
#include "database/BackendCapability.h"
#include "database/DatabaseManager.h"
#include "diagnostics/BestEffort.h"
#include "sync/ErrorDetails.h"
#include "sync/SyncFailure.h"

#include <QSet>

namespace wendril {

namespace {

// A row this device wrote while the list was on its way: the list may not
// know of that change yet, so the row wins.
bool isNewerHere(const Share& row, const QDateTime& pullStartedAt)
{
    // The start itself counts as newer: for a pull started at 10:00:03, a row touched at 10:00:03
    // wins, while one touched at 10:00:02 or never touched gives way.
    return row.touchedAt && *row.touchedAt >= pullStartedAt;
}

}  // namespace

void PullStage::mergePulledShares(
    const std::vector<Share>& pulled, const QDateTime& pullStartedAt, bool complete, Database& db)
{
    QSet<QString> kept;
    for (const Share& link : pulled) {
        const std::optional<Share> local = Records::fetchByKey<Share>(db, link.id);
        if (local && isNewerHere(*local, pullStartedAt)) {
            kept.insert(link.id);
            continue;
        }
        // A link turned off elsewhere is not stored; a complete list then
        // removes its row.
        if (link.revokedAt)
            continue;

        // If another row of this task is newer here, the pulled link is dropped and its id stays
        // out of kept, so a complete list also removes its older local row. When the list holds
        // two links for one task, neither newer here, the later entry finds the earlier one here
        // and replaces it.
        const std::vector<Share> others =
            Records::fetchAll<Share>(db, QStringLiteral("WHERE task_id = ? AND id <> ?"), {link.taskId, link.id});
        bool otherIsNewerHere = false;
        for (const Share& other : others) {
            if (isNewerHere(other, pullStartedAt)) {
                kept.insert(other.id);
                otherIsNewerHere = true;
            }
        }
        if (otherIsNewerHere)
            continue;
        // One row per task: the pulled link replaces the task's other rows.
        for (const Share& other : others)
            Records::deleteByKey<Share>(db, other.id);

        kept.insert(link.id);
        if (local && *local == link)
            continue;
        Share stored = link;
        // touchedAt comes from the local row, and a link new here gets none, so storing a pulled
        // link does not make it look written on this device.
        stored.touchedAt = local ? local->touchedAt : std::nullopt;
        Records::save(db, stored);
    }
    // When entries were skipped, a row absent from the list may still exist on the server, so
    // nothing is swept.
    if (!complete)
        return;
    for (const Share& row : Records::fetchAll<Share>(db, QStringLiteral("ORDER BY id"), {})) {
        if (!kept.contains(row.id) && !isNewerHere(row, pullStartedAt))
            Records::deleteByKey<Share>(db, row.id);
    }
}

QCoro::Task<> PullStage::pullShares()
{
    if (shareProbedAbsentAt_ && shareProbedAbsentAt_->secsTo(clock()) < shareAbsentRecheck)
        co_return;

    const QDateTime pullStartedAt = clock();
    DataOrBare<ShareListReply> reply;
    std::exception_ptr error;
    try {
        QCoro::Task<DataOrBare<ShareListReply>> call = awaitCall(services_.api, APIEndpoints::fetchShares(), services_.guard);
        reply = co_await call;
    } catch (...) {
        error = std::current_exception();
    }

    if (error) {
        if (SyncFailure::isCancellation(error))
            co_return;
        if (!APIError::isNotFound(error)) {
            qCCritical(logSync, "Share pull failed: %s", qUtf8Printable(ErrorDetails::of(error).message));
            co_return;
        }
        // The local links stay in the table; the capability hides them.
        shareProbedAbsentAt_ = clock();
        if (hooks_.shareProbeChanged)
            hooks_.shareProbeChanged();
        qCInfo(logSync, "Sharing is not on this backend (404); hiding it");
        bestEffort(logSync, "Recording that the backend has no task sharing", [&] {
            const QDateTime now = clock();
            services_.db.dbWriter().write(
                [&](Database& db) { BackendCapabilities::record(BackendCapability::TaskSharing, false, db, now); });
        });
        co_return;
    }

    // A successful reply shows that sharing is there, so the mark is cleared before the merge and
    // stays cleared even if the merge fails.
    if (shareProbedAbsentAt_) {
        shareProbedAbsentAt_.reset();
        if (hooks_.shareProbeChanged)
            hooks_.shareProbeChanged();
    }
    try {
        const ShareListReply& list = reply.value;
        services_.db.dbWriter().write([&](Database& db) {
            mergePulledShares(list.shares, pullStartedAt, list.skipped == 0, db);
            BackendCapabilities::record(BackendCapability::TaskSharing, true, db, clock());
        });
    } catch (...) {
        qCCritical(logSync, "Share pull failed: %s", qUtf8Printable(ErrorDetails::of(std::current_exception()).message));
    }
}

}  // namespace wendril
