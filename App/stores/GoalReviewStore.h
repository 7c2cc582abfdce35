#pragma once

#include "database/DatabaseManager.h"
#include "goals/GoalReviewWindows.h"
#include "goals/HalfYearReview.h"
#include "goals/HalfYearReviewDraft.h"
#include "platform/Calendar.h"
#include "platform/PreferenceStore.h"
#include "writes/HalfYearReviewWriter.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace wendril {

// The half-year goal review's window for the active day: opened, shown,
// dismissed and finished through the stored window state; and the writing
// of a finished review. Main thread.
class GoalReviewStore : public QObject {
    Q_OBJECT

public:
    GoalReviewStore(DatabaseManager& db, const QDateTime& activeDay, PreferenceStore& defaults,
        std::function<Calendar()> calendar, QObject* parent = nullptr);

    PreferenceStore& defaults() const { return defaults_; }
    const QDateTime& activeDay() const { return activeDay_; }
    const std::optional<GoalReviewWindow>& window() const { return window_; }
    const std::optional<QDateTime>& lastReviewedAt() const { return lastReviewedAt_; }

    // Recomputes the window for the day (its own when none): opens the
    // latest review date's window when due and drops old records.
    void refresh(const std::optional<QDateTime>& activeDay = std::nullopt);
    // The review date a review started now belongs to; none for an undated one.
    std::optional<QDateTime> reviewDateForStart() const;
    // Writes the review in one transaction and marks its window finished;
    // none after logging a failure, with nothing written.
    std::optional<HalfYearReviewWriter::Outcome> finishReview(
        const HalfYearReview::Plan& plan, const std::optional<QDateTime>& windowDate, const QDateTime& at);

Q_SIGNALS:
    void windowChanged();

private:
    DatabaseManager& db_;
    QDateTime activeDay_;
    PreferenceStore& defaults_;
    std::function<Calendar()> calendar_;
    std::optional<GoalReviewWindow> window_;
    std::optional<QDateTime> lastReviewedAt_;
};

// One goal review while its sheet is open: the goals under review and the
// user's answers, from which the plan to write follows.
class GoalReviewViewModel : public QObject {
    Q_OBJECT

public:
    GoalReviewViewModel(DatabaseManager& db, const std::optional<QDateTime>& windowDate,
        const std::optional<QDateTime>& lastReviewedAt, const QDateTime& activeDay, PreferenceStore& defaults,
        std::function<Calendar()> calendar, QObject* parent = nullptr);

    const std::optional<QDateTime>& windowDate() const { return windowDate_; }
    const std::optional<QDateTime>& lastReviewedAt() const { return lastReviewedAt_; }
    const std::vector<Goal>& candidates() const { return candidates_; }

    // The answers, as the sheet's steps fill them in.
    std::map<QString, HalfYearReview::Choice> choices;
    std::set<QString> starred;
    std::vector<HalfYearReview::NewGoal> newGoals;
    std::map<QString, QString> nextSteps;

    // Every change finishing the review makes.
    HalfYearReview::Plan plan() const;

    // Whether answers are kept as a draft; off once the review is finished
    // or its window dismissed.
    bool savesDraft = true;
    HalfYearReview::DraftStore draftStore;

private:
    std::optional<QDateTime> windowDate_;
    std::optional<QDateTime> lastReviewedAt_;
    QDateTime activeDay_;
    std::function<Calendar()> calendar_;
    std::vector<Goal> allGoals_;
    std::vector<Goal> candidates_;
};

}  // namespace wendril
