#pragma once

// The review shown in the weekly review sheet, kept current while the sheet
// is open. Rather than observing query results it watches the tables the
// review reads for any commit, lets a burst of changes settle, and then
// rebuilds the whole review in one read off the main thread. The week is
// fixed at creation: later reloads recompute the same week with fresh data,
// even across midnight. Main thread only.

#include "database/DatabaseManager.h"
#include "platform/Calendar.h"
#include "reviews/WeekReview.h"
#include "sql/DatabaseWriter.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace wendril::stores {

class WeeklyReviewViewModel : public QObject {
    Q_OBJECT

public:
    // How long the tables must stay quiet before the review is rebuilt.
    static constexpr int defaultSettleMilliseconds = 400;

    // Starts nothing. `onFailure` is called when the first load fails while
    // started, so that the sheet can close instead of staying empty.
    WeeklyReviewViewModel(DatabaseManager& db, WeekReview::Schedule schedule, QDateTime now,
        std::optional<QString> lastClosedDate, std::function<void()> onFailure, std::function<Calendar()> calendar,
        int settleMilliseconds = defaultSettleMilliseconds, QObject* parent = nullptr);

    // Every table the review reads, each watched whole.
    static const QStringList& watchedTables();

    // Begins watching and loads at once; does nothing while started.
    void start();
    // Ends watching and drops any pending or running load. The review keeps
    // its last value.
    void stop();
    bool isStarted() const { return changes_.has_value(); }

    // Absent until the first successful load.
    const std::optional<WeekReview>& review() const { return review_; }
    const WeekReview::Schedule& schedule() const { return schedule_; }
    const QDateTime& now() const { return now_; }
    const std::optional<QString>& lastClosedDate() const { return lastClosedDate_; }

Q_SIGNALS:
    void reviewChanged();

private:
    // A change was committed: wait for quiet again, dropping any load that
    // has not answered yet.
    void scheduleReload();
    void load();
    static QCoro::Task<> runLoad(QPointer<WeeklyReviewViewModel> model, quint64 generation);

    DatabaseManager& db_;
    const WeekReview::Schedule schedule_;
    const QDateTime now_;
    const std::optional<QString> lastClosedDate_;
    std::function<void()> onFailure_;
    std::function<Calendar()> calendar_;

    std::optional<WeekReview> review_;
    std::optional<Observation> changes_;  // present exactly while started
    QTimer settle_;
    // Bumped whenever a load in flight must not be applied any more.
    quint64 generation_ = 0;
};

}  // namespace wendril::stores
