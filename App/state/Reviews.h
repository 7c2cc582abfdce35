#pragma once

#include "goals/GoalIdRedirects.h"
#include "goals/HalfYearReview.h"
#include "reviews/WeekReview.h"
#include "sql/DatabaseWriter.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace wendril {

class AppState;
class GoalReviewStore;
class GoalReviewViewModel;
namespace stores {
class WeeklyReviewViewModel;
}

// The review flows: the half-year goal review over the goals panel, the
// weekly review sheet, and the watch of the first day of history that
// decides "has history".
class Reviews : public QObject {
    Q_OBJECT

public:
    explicit Reviews(AppState& state);
    ~Reviews() override;

    GoalReviewStore& goalReviewStore() const { return *goalReviewStore_; }
    // The open goal review, shown over the goals panel.
    GoalReviewViewModel* goalReview() const { return goalReview_.get(); }
    bool isGoalReviewPresented() const { return goalReview_ != nullptr; }
    void startGoalReview();
    // This review date's window closes for good, with its draft.
    void dismissGoalReviewWindow();
    // Writes the review; a failure keeps it open with its draft.
    void finishGoalReview();
    // Closes the goal review sheet and nothing else: its draft stays, so the
    // next start resumes it.
    void closeGoalReview();
    // The plan with goal ids the server replaced followed to their new ids;
    // a next step naming a new goal of the plan keeps its key.
    static HalfYearReview::Plan resolvingGoalIds(HalfYearReview::Plan plan, const GoalIdRedirects& redirects);

    // The open weekly review; presented once its week has loaded.
    stores::WeeklyReviewViewModel* weeklyReview() const { return weeklyReview_.get(); }
    bool isWeeklyReviewPresented() const;
    // Only with a week of history and no other sheet up.
    void openWeeklyReview();
    void closeWeeklyReview();
    // Marks the week reviewed unless it already is, then closes.
    void finishWeeklyReview();
    void markWeekReviewed(const std::optional<WeekReview>& onScreen, const QDateTime& now);
    const std::optional<WeekReview>& weekMarkedOnScreen() const { return weekMarkedOnScreen_; }
    // The week the on-screen finish handed over, cleared as it is taken.
    std::optional<WeekReview> takeWeekMarkedOnScreen();
    // Closes the sheet and reviews the week in the morning ritual.
    void reviewWeekWithPemmo();
    QCoro::Task<std::optional<WeekReview>> loadWeekReview();

    // Watches for the first day of history until it exists.
    void watchHistoryStart();

Q_SIGNALS:
    void weeklyReviewChanged();
    void goalReviewChanged();
    void isWeeklyReviewPresentedChanged();
    void weekMarkedOnScreenChanged();

private:
    void setWeeklyReview(std::shared_ptr<stores::WeeklyReviewViewModel> review);

    AppState& state_;
    std::unique_ptr<GoalReviewStore> goalReviewStore_;
    std::unique_ptr<GoalReviewViewModel> goalReview_;
    std::shared_ptr<stores::WeeklyReviewViewModel> weeklyReview_;
    std::optional<WeekReview> weekMarkedOnScreen_;
    std::optional<Observation> historyObservation_;
};

}  // namespace wendril
