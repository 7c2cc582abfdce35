#pragma once

#include "sync/PushAccounting.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace wendril {

// What the push could not deliver, as the user sees it: the stuck list and
// its notice, the terminal failures counted against task rows, and the
// warning of failing pushes, each with its signal. It owns the engine's
// `PushAccounting`, which the push stages write into. Owned by the sync
// engine; main thread.
class SyncStuckList : public QObject {
    Q_OBJECT

public:
    SyncStuckList(SyncServices services, PushAccounting::CalendarSource calendar, QObject* parent = nullptr);
    ~SyncStuckList() override;

    // The failure accounting and the stuck list behind the state below.
    PushAccounting& accounting() { return accounting_; }

    const std::optional<QString>& pushFailureWarning() const { return accounting_.pushFailureWarning(); }
    int quarantinedCount() const { return int(accounting_.stuckItems().size()); }
    const std::optional<QString>& quarantineWarning() const { return accounting_.quarantineWarning(); }
    const std::vector<StuckSyncItem>& stuckItems() const { return accounting_.stuckItems(); }
    const QMap<QString, int>& rowTerminalFailures() const { return accounting_.rowTerminalFailures(); }

    // PushAccounting::refresh and PushAccounting::discardLocalChange.
    QCoro::Task<> refreshQuarantineState(QDateTime now);
    QCoro::Task<DiscardOutcome> discardLocalChange(StuckSyncItem item);

Q_SIGNALS:
    void pushFailureWarningChanged();
    // The stuck items, their count or their notice changed.
    void stuckItemsChanged();
    // A task's terminal-failure count changed.
    void rowTerminalFailuresChanged();

private:
    PushAccounting accounting_;
};

}  // namespace wendril
