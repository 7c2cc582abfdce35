#pragma once

#include "database/DatabaseManager.h"
#include "goals/GoalReviewSchedule.h"
#include "goals/GoalReviewWindows.h"
#include "goals/HalfYearReview.h"
#include "goals/HalfYearReviewDraft.h"
#include "platform/Calendar.h"
#include "platform/PreferenceStore.h"
#include "writes/HalfYearReviewWriter.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace wendril {

// The half-year goal review's window for the active day: opened, shown,
// dismissed and finished through the stored window state; and the writing
// of a finished review. It watches the newest review and whether any open
// goal exists, and recomputes the window on every change. Main thread.
class GoalReviewStore : public QObject {
    Q_OBJECT

public:
    GoalReviewStore(DatabaseManager& db, const QDateTime& activeDay, PreferenceStore& defaults,
        std::function<Calendar()> calendar, QObject* parent = nullptr);

    PreferenceStore& defaults() const { return defaults_; }
    const QDateTime& activeDay() const { return activeDay_; }
    const std::optional<GoalReviewWindow>& window() const { return window_; }
    const std::optional<QDateTime>& lastReviewedAt() const { return lastReviewedAt_; }
    const std::vector<ReviewMonthDay>& reviewDates() const { return reviewDates_; }
    bool hasOpenGoals() const { return hasOpenGoals_; }

    // Recomputes the window for the day (its own when none): opens the
    // latest review date's window when due and drops old records.
    void refresh(const std::optional<QDateTime>& activeDay = std::nullopt);
    // The review date a review started now belongs to; none for an undated one.
    std::optional<QDateTime> reviewDateForStart();
    // Writes the review in one transaction and marks its window finished;
    // none after logging a failure, with nothing written.
    std::optional<HalfYearReviewWriter::Outcome> finishReview(
        const HalfYearReview::Plan& plan, const std::optional<QDateTime>& windowDate, const QDateTime& at);

Q_SIGNALS:
    void windowChanged();
    void lastReviewedAtChanged();
    void reviewDatesChanged();

private:
    struct Observed {
        std::optional<QDateTime> lastReviewedAt;
        bool hasOpenGoals = false;
        friend bool operator==(const Observed&, const Observed&) = default;
    };

    DatabaseManager& db_;
    QDateTime activeDay_;
    PreferenceStore& defaults_;
    std::function<Calendar()> calendar_;
    std::optional<GoalReviewWindow> window_;
    std::optional<QDateTime> lastReviewedAt_;
    std::vector<ReviewMonthDay> reviewDates_;
    bool hasOpenGoals_ = false;
    std::optional<Observation> observation_;
};

// One half-year goal review while its sheet is open: the goals under
// review, the user's answers over three steps, and the plan finishing
// writes. The database is read once, at creation; the answers are kept as a
// draft as the user works, so a review closed half-way resumes where it was
// left. Main thread.
class GoalReviewViewModel : public QObject {
    Q_OBJECT

public:
    enum class Step { Outcomes = 0, Focus = 1, NextSteps = 2 };

    GoalReviewViewModel(DatabaseManager& db, const std::optional<QDateTime>& windowDate,
        const std::optional<QDateTime>& lastReviewedAt, const QDateTime& activeDay, PreferenceStore& defaults,
        std::function<Calendar()> calendar, QObject* parent = nullptr);

    const std::optional<QDateTime>& windowDate() const { return windowDate_; }
    const std::optional<QDateTime>& lastReviewedAt() const { return lastReviewedAt_; }
    const QString& title() const { return title_; }
    const QString& draftKey() const { return draftKey_; }
    int nextHalfYear() const { return nextHalfYear_; }
    const std::vector<Goal>& allGoals() const { return allGoals_; }
    const std::vector<Goal>& candidates() const { return candidates_; }
    // One line per candidate on what happened to it since the last review.
    const std::map<QString, QString>& evidence() const { return evidence_; }
    const std::vector<Goal>& focusStepGoals() const { return focusStepGoals_; }
    // The sentence after a refused star; none otherwise.
    const std::optional<QString>& capReason() const { return capReason_; }
    const std::optional<std::set<QString>>& listedLastTime() const { return listedLastTime_; }

    // Every assignment keeps the draft, the same step too.
    Step step() const { return step_; }
    void setStep(Step step);

    // The answers, as the sheet's steps fill them in. Assigning one whole
    // keeps no draft; the operations below do.
    std::map<QString, HalfYearReview::Choice> choices;
    std::set<QString> starred;
    std::vector<HalfYearReview::NewGoal> newGoals;
    std::map<QString, QString> nextSteps;

    void setChoice(HalfYearReview::Choice choice, const Goal& goal);
    // Stars or unstars a goal id or new-goal key; a fourth star is refused
    // with `capReason`.
    void toggleStar(const QString& key);
    std::optional<QString> starBlockedReason(const QString& key) const;
    // A blank title adds nothing; the key is "new-" and a fresh id.
    void addGoal(const QString& title, const std::optional<QString>& folderId);
    void removeNewGoal(const QString& key);
    // Kept as typed; trimmed only in the plan.
    void setNextStep(const QString& text, const QString& key);
    void goNext();
    void goBack();
    // No more drafts: the review is finished or dismissed.
    void discardDraft();

    // The rows of the third step: starred goals, then starred new goals.
    std::vector<HalfYearReview::FocusItem> focusItems() const;
    // Every change finishing the review makes.
    HalfYearReview::Plan plan() const;

    // Whether answers are kept as a draft: off while building and once the
    // review is finished or dismissed.
    bool savesDraft = false;
    HalfYearReview::DraftStore draftStore;

Q_SIGNALS:
    // Any answer, star or step changed: redraw.
    void changed();
    void stepChanged();

private:
    void resumeDraft();
    void enterFocusStep();
    void saveDraft();
    void answered();

    std::optional<QDateTime> windowDate_;
    std::optional<QDateTime> lastReviewedAt_;
    QDateTime activeDay_;
    std::function<Calendar()> calendar_;
    QString title_;
    QString draftKey_;
    int nextHalfYear_ = 0;
    std::vector<Goal> allGoals_;
    std::vector<Goal> candidates_;
    std::map<QString, QString> evidence_;
    std::vector<Goal> focusStepGoals_;
    std::optional<QString> capReason_;
    std::optional<std::set<QString>> listedLastTime_;
    Step step_ = Step::Outcomes;
};

}  // namespace wendril
