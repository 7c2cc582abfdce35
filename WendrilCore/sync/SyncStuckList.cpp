/*
 * Forwards stuck-list work to the accounting object it owns and turns that object's three change
 * callbacks into Qt signals, so listeners need only this QObject.
 */
#include "sync/SyncStuckList.h"

namespace wendril {

// The callbacks capture `this`, which is sound because `accounting_` is a member and is destroyed
// before the QObject base that emits.
SyncStuckList::SyncStuckList(SyncServices services, PushAccounting::CalendarSource calendar, QObject* parent)
    : QObject(parent),
      accounting_(std::move(services), std::move(calendar),
          PushAccounting::Notify{[this] { Q_EMIT rowTerminalFailuresChanged(); },
              [this] { Q_EMIT pushFailureWarningChanged(); }, [this] { Q_EMIT stuckItemsChanged(); }})
{
}

SyncStuckList::~SyncStuckList() = default;

QCoro::Task<> SyncStuckList::refreshQuarantineState(QDateTime now)
{
    QCoro::Task<> refresh = accounting_.refresh(now);
    co_await refresh;
}

QCoro::Task<DiscardOutcome> SyncStuckList::discardLocalChange(StuckSyncItem item)
{
    QCoro::Task<DiscardOutcome> discard = accounting_.discardLocalChange(std::move(item));
    co_return co_await discard;
}

}  // namespace wendril
