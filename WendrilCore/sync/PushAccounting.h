#pragma once

#include "platform/Calendar.h"
#include "sync/FolderProjectPushRows.h"
#include "sync/PushFailure.h"
#include "sync/PushLedger.h"
#include "sync/PushStage.h"
#include "sync/SyncState.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace wendril {

class Database;

// The push's failure accounting and the stuck list, in one place: the
// terminal failures counted against task rows (quarantine at the third), the
// per-kind streaks of failing pushes and their warning, and the pillar and
// project creates the push holds back. The stuck list is derived from these
// alone: the held creates this object keeps and the quarantined rows it
// wrote.
class PushAccounting {
public:
    // The owner's notifications, each after the value it names changed.
    struct Notify {
        std::function<void()> rowFailuresChanged;
        std::function<void()> warningChanged;
        std::function<void()> stuckItemsChanged;
    };
    using CalendarSource = std::function<Calendar()>;

    static constexpr int pushFailureThreshold = 3;
    static constexpr int rowQuarantineThreshold = 3;
    static inline const QString pushFailureWarningText = QStringLiteral("Some changes aren't syncing. Retrying…");
    static inline const QString discardFailedText
        = QStringLiteral("Couldn't reach the server. Try again when you're online.");

    PushAccounting(SyncServices services, CalendarSource calendar, Notify notify);

    // --- Task rows ----------------------------------------------------------

    // Counts a terminal failure against the task and quarantines it at the
    // third. Never throws.
    QCoro::Task<> recordTerminalRowFailure(QString taskId, TerminalFailure failure);
    void clearRowTerminalFailures(const QString& taskId);
    const QMap<QString, int>& rowTerminalFailures() const { return rowTerminalFailures_; }
    // Lifts every quarantine and forgets the failure counts; returns how
    // many rows were quarantined. Never throws.
    int releaseQuarantined();

    // --- Push cycles --------------------------------------------------------

    // Updates the per-kind streaks of failing pushes and the warning.
    void recordPushCycle(const PushLedger& ledger);
    // Per kind of record, how many pushes in a row it failed in.
    const QMap<QString, int>& consecutivePushFailureCycles() const { return consecutivePushFailureCycles_; }
    const std::optional<QString>& pushFailureWarning() const { return pushFailureWarning_; }
    // Set by recordPushCycle; a push that stands in for the stages may set it.
    void setPushFailureWarning(const std::optional<QString>& warning);

    // --- Held pillar and project creates -------------------------------------

    // The creates one pillar (or project) push held back, replacing the last.
    void setHeldCreates(FolderProjectTable table, QSet<QString> ids);
    // Why a create is held: a code or the backend's words.
    void noteHeldReason(const QString& id, const QString& reason) { blockedCreateReasons_.insert(id, reason); }
    const QSet<QString>& blockedFolderCreateIds() const { return blockedFolderCreateIds_; }
    const QSet<QString>& blockedProjectCreateIds() const { return blockedProjectCreateIds_; }
    const QMap<QString, QString>& blockedCreateReasons() const { return blockedCreateReasons_; }

    // --- The stuck list ------------------------------------------------------

    // Recomputes the stuck items, their count and notice. Never throws.
    QCoro::Task<> refresh(QDateTime now);
    // The stuck items in their five passes (held pillars, held projects, the
    // tasks waiting for them, quarantined tasks, untitled drafts older than
    // five minutes); reads only, inside the caller's transaction.
    static std::vector<StuckSyncItem> collectStuckItems(const QSet<QString>& folderIds,
        const QSet<QString>& projectIds, const QMap<QString, QString>& blockedReasons, const QDateTime& now,
        Database& db);
    // Throws away the local change behind a stuck item, after the user
    // confirmed: a never-synced row goes, a synced task goes back to the
    // server's copy. Never throws.
    QCoro::Task<DiscardOutcome> discardLocalChange(StuckSyncItem item);
    const std::vector<StuckSyncItem>& stuckItems() const { return stuckItems_; }
    const std::optional<QString>& quarantineWarning() const { return quarantineWarning_; }

private:
    void setStuckItems(std::vector<StuckSyncItem> items, const std::optional<QString>& notice);

    SyncServices services_;
    CalendarSource calendar_;
    Notify notify_;
    QMap<QString, int> rowTerminalFailures_;
    QMap<QString, int> consecutivePushFailureCycles_;
    std::optional<QString> pushFailureWarning_;
    QSet<QString> blockedFolderCreateIds_;
    QSet<QString> blockedProjectCreateIds_;
    QMap<QString, QString> blockedCreateReasons_;
    std::vector<StuckSyncItem> stuckItems_;
    std::optional<QString> quarantineWarning_;
};

}  // namespace wendril
