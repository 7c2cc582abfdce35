#pragma once

// Every live repeat rule, keyed by its id, and the three repeat edits the
// views make: give a task a rule, change a rule's schedule, stop a rule.
// Each edit is queued for the backend in one write transaction off the main
// thread, then a sync cycle is asked for at once so the rule does not wait
// for the poll timer; a failed edit shows a toast. Main thread; one store
// for the signed-in life of the application.

#include "stores/StoreSupport.h"

#include "database/DatabaseManager.h"
#include "days/CalendarDay.h"
#include "models/RecurrenceRule.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "sync/RecurrenceOpQueue.h"
#include "viewlogic/ToastManager.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>

namespace wendril {
class SyncEngine;
}

namespace wendril::stores {

class RecurrenceStore : public QObject {
    Q_OBJECT

public:
    // Runs one sync cycle now when sync is running; answers whether it ran.
    using SyncNow = std::function<QCoro::Task<bool>()>;
    // The sync engine's own trigger.
    static SyncNow syncNowOf(SyncEngine& engine);

    using Rules = std::map<QString, RecurrenceRule>;

    // Every rule not deleted, paused ones included.
    static Rules fetch(Database& db);

    // Starts observing at once: `rulesById` holds the first read when this
    // returns.
    RecurrenceStore(DatabaseManager& db, SyncNow syncNow, ToastManager& toastManager, const Clock& clock,
        std::function<Calendar()> calendar, QObject* parent = nullptr);

    const Rules& rulesById() const { return rulesById_; }

    // Each edit ends when its sync cycle has; the caller need not wait for
    // it, and the outcome shows only as the rules, the sync, or a toast. An
    // interval below 1 is sent as 1.
    QCoro::Task<> setRecurrence(const QString& taskId, RecurrenceMode mode, RecurrenceFreq freq, int interval,
        std::optional<int> byWeekday, std::optional<int> byMonthDay, std::optional<int> byMonth,
        const LocalDate& startDate, const std::optional<LocalDate>& untilDate);
    QCoro::Task<> updateRecurrence(const QString& ruleId, RecurrenceMode mode, RecurrenceFreq freq, int interval,
        std::optional<int> byWeekday, std::optional<int> byMonthDay, std::optional<int> byMonth,
        const std::optional<LocalDate>& untilDate);
    QCoro::Task<> stopRecurrence(const QString& ruleId, const std::optional<QString>& taskId);

Q_SIGNALS:
    void rulesByIdChanged();

private:
    void startObserving();
    QCoro::Task<> queue(QString fallback, std::function<void(Database&)> body);

    DatabaseManager& db_;
    SyncNow syncNow_;
    QPointer<ToastManager> toastManager_;
    const Clock& clock_;
    std::function<Calendar()> calendar_;
    Rules rulesById_;
    std::optional<Observation> observation_;
};

}  // namespace wendril::stores
