/*
 * Declares an object that holds a snapshot of one day's figures next to a current time, and
 * signals when either changes. The observation feeds apply and the timer feeds now_, while context
 * combines both with what the caller passes in. moveToDay points the object at another day.
 */
#pragma once

#include "assistant/ChipContext.h"
#include "database/DatabaseManager.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "sql/DatabaseWriter.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace wendril {

// The active day's figures behind the assistant's chips, kept current by a
// database observation, with a current time that moves on every minute.
// Main thread.
class ChipContextStore : public QObject {
    Q_OBJECT

public:
    struct Snapshot {
        int carryCount = 0;
        int dueTodayCount = 0;
        int overdueCount = 0;
        std::vector<QDateTime> meetingStarts;  // ascending
        bool planExists = false;
        int openTodayCount = 0;
        bool needsReconcile = false;
        // apply compares snapshots with this to signal only real changes; a field added later
        // takes part without further code.
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    ChipContextStore(DatabaseManager& db, const QDateTime& activeDay, const Clock& clock,
        std::function<Calendar()> calendar, PreferenceStore& preferences, int tickMs = 60'000,
        QObject* parent = nullptr);

    const Snapshot& snapshot() const { return snapshot_; }
    const QDateTime& now() const { return now_; }
    const QDateTime& activeDay() const { return activeDay_; }

    ChipContext context(bool isDayStale, bool isWeeklyReviewPending, const QStringList& brokenIntegrations) const;
    void moveToDay(const QDateTime& day);

    // Either callback may be left empty, since both are tested before they are called.
    std::function<void()> onGhostsSuperseded;
    std::function<void(const Snapshot&)> onSnapshotChanged;

    // The fetch behind the observation, for one day.
    static Snapshot fetch(Database& db, const QDateTime& dayStart, const QDateTime& nextDayStart,
        const Calendar& calendar);

Q_SIGNALS:
    void snapshotChanged();
    void nowChanged();

private:
    void startObserving();
    void apply(const Snapshot& snapshot);
    void reconcileStaleGhosts();

    // The database, the clock and the preferences are held by reference, so they have to outlive
    // this object.
    DatabaseManager& db_;
    const Clock& clock_;
    // Called anew for each observation and each reconcile, so a changed calendar is picked up at
    // those points.
    std::function<Calendar()> calendar_;
    PreferenceStore& preferences_;
    Snapshot snapshot_;
    QDateTime now_;
    QDateTime activeDay_;
    // Empty until startObserving has made an observation, and replaced when the day changes.
    std::optional<Observation> observation_;
    QTimer tickTimer_;
};

}  // namespace wendril
