#pragma once

// What a past day looked like, for its read-only page: the day's plan
// rebuilt from the activity log, and whether the day is yesterday and still
// open, so the page lets the user act on it. Reads once per `reload`, off the
// main thread, and keeps the result until the next one; nothing observes the
// database. Main thread.

#include "database/DatabaseManager.h"
#include "planning/PastDay.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace wendril::stores {

class PastDayViewModel : public QObject {
    Q_OBJECT

public:
    // What one load reads.
    struct Load {
        PastDayRecord record;
        bool interactive = false;
        friend bool operator==(const Load&, const Load&) = default;
    };

    // `date` is kept with its time of day.
    PastDayViewModel(DatabaseManager& db, const QDateTime& date, const Clock& clock,
        std::function<Calendar()> calendar, QObject* parent = nullptr);

    // Runs in the caller's read; errors go to the caller. `isYesterday`: the
    // day is the one before the active day, the only day that can be
    // interactive.
    static Load fetch(Database& db, const QDateTime& date, bool isYesterday,
        const std::optional<QString>& lastClosedDate, const Clock& clock, const Calendar& calendar);

    const QDateTime& date() const { return date_; }
    const std::optional<PastDayRecord>& record() const { return record_; }
    bool loadFailed() const { return loadFailed_; }
    bool isLoading() const { return isLoading_; }
    bool isInteractiveYesterday() const { return isInteractiveYesterday_; }

    // Loads the day again in the background, for the active day that starts
    // at `activeDay` and the last closed day ("yyyy-MM-dd"). Asked while a
    // load runs, it does nothing: the page reloads after its next action.
    void reload(const QDateTime& activeDay, const std::optional<QString>& lastClosedDate);

Q_SIGNALS:
    void recordChanged();
    void loadFailedChanged();
    void isLoadingChanged();
    void isInteractiveYesterdayChanged();

private:
    static QCoro::Task<> load(QPointer<PastDayViewModel> model, DatabaseManager& db, QDateTime date,
        bool isYesterday, std::optional<QString> lastClosedDate, const Clock& clock, Calendar calendar);
    void finish(const std::optional<Load>& load);

    DatabaseManager& db_;
    QDateTime date_;
    const Clock& clock_;
    std::function<Calendar()> calendar_;

    std::optional<PastDayRecord> record_;
    bool loadFailed_ = false;
    bool isLoading_ = true;
    bool isInteractiveYesterday_ = false;
    bool loadRunning_ = false;
};

}  // namespace wendril::stores
