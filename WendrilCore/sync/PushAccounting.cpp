#include "sync/PushAccounting.h"

#include "database/DatabaseManager.h"
#include "diagnostics/Logging.h"
#include "platform/Clock.h"
#include "sql/Database.h"
#include "sql/SqlTraits.h"
#include "sync/ErrorDetails.h"
#include "sync/ErrorTracker.h"
#include "sync/FolderProjectPushRows.h"

namespace wendril {

PushAccounting::PushAccounting(SyncServices services, CalendarSource calendar, Notify notify)
    : services_(services), calendar_(std::move(calendar)), notify_(std::move(notify))
{
}

// --- Task rows ------------------------------------------------------------------


QCoro::Task<> PushAccounting::recordTerminalRowFailure(QString taskId, TerminalFailure failure)
{
    PushFailure::reportTerminal(services_.errorTracker, PushKinds::tasks, std::nullopt, failure.reported);

    const int count = rowTerminalFailures_.value(taskId, 0) + 1;
    rowTerminalFailures_.insert(taskId, count);
    notify_.rowFailuresChanged();
    if (count < rowQuarantineThreshold)
        co_return;

    try {
        const QDateTime now = services_.clock.now();
        services_.db.dbWriter().write([&](Database& db) {
            db.execute(QStringLiteral("UPDATE task SET sync_quarantined_at = ?, sync_last_error = ? WHERE id = ?"),
                {SqlTraits<QDateTime>::encode(now), failure.reason, taskId});
        });
    } catch (...) {
        // The count stays, so the next terminal failure tries again.
        qCCritical(logSync, "Failed to quarantine task %s: %s", qUtf8Printable(taskId),
            qUtf8Printable(ErrorDetails::of(std::current_exception()).message));
        co_return;
    }
    clearRowTerminalFailures(taskId);
}

void PushAccounting::recordPushCycle(const PushLedger& ledger)
{
    bool warn = false;
    for (const QString& kind : PushKinds::all()) {
        if (!ledger.failedKinds.contains(kind)) {
            consecutivePushFailureCycles_.insert(kind, 0);
            continue;
        }
        const int streak = consecutivePushFailureCycles_.value(kind, 0) + 1;
        consecutivePushFailureCycles_.insert(kind, streak);
        // A streak is reported once, when it reaches the threshold.
        if (streak == pushFailureThreshold) {
            services_.errorTracker.trackError(QStringLiteral("sync_push"), nullptr,
                {{QStringLiteral("entity"), kind}, {QStringLiteral("consecutive_cycles"), QString::number(streak)},
                    {QStringLiteral("reason"), ledger.reasons.value(kind, QStringLiteral("unknown"))},
                    {QStringLiteral("class"), QStringLiteral("retryable")}});
        }
    }
    for (const int streak : std::as_const(consecutivePushFailureCycles_))
        warn = warn || streak >= pushFailureThreshold;
    setPushFailureWarning(warn ? std::optional<QString>(pushFailureWarningText) : std::nullopt);
}

void PushAccounting::clearRowTerminalFailures(const QString& taskId)
{
    if (rowTerminalFailures_.remove(taskId) > 0)
        notify_.rowFailuresChanged();
}

int PushAccounting::releaseQuarantined()
{
    int released = 0;
    try {
        released = services_.db.dbWriter().write([](Database& db) {
            db.execute(QStringLiteral("UPDATE task\nSET sync_quarantined_at = NULL, sync_last_error = NULL\n"
                                      "WHERE sync_quarantined_at IS NOT NULL"));
            return int(db.changes());
        });
    } catch (...) {
        qCWarning(logSync, "Releasing quarantined tasks failed: %s",
            qUtf8Printable(ErrorDetails::of(std::current_exception()).message));
    }
    if (!rowTerminalFailures_.isEmpty()) {
        rowTerminalFailures_.clear();
        notify_.rowFailuresChanged();
    }
    return released;
}

void PushAccounting::setPushFailureWarning(const std::optional<QString>& warning)
{
    if (pushFailureWarning_ == warning)
        return;
    pushFailureWarning_ = warning;
    notify_.warningChanged();
}

// --- Held pillar and project creates ----------------------------------------------

void PushAccounting::setHeldCreates(FolderProjectTable table, QSet<QString> ids)
{
    (table == FolderProjectTable::Folder ? blockedFolderCreateIds_ : blockedProjectCreateIds_) = std::move(ids);
}

}  // namespace wendril
