#pragma once

// Where the application answers task suggestions: the carry-over leftovers of
// earlier days, the morning brief's Big 3 picks and its capture picks. The
// task side of every answer goes through the task store; the suggestion row
// is updated here and its change joins the undo step of the task change.
// Main thread; one store for the signed-in life of the application.

#include "stores/StoreSupport.h"
#include "stores/TaskStore.h"

#include "database/DatabaseManager.h"
#include "models/TaskSuggestion.h"
#include "planning/CarryOverAction.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "viewlogic/LeftoversBulk.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace wendril::stores {

class SuggestionStore : public QObject {
    Q_OBJECT

public:
    // Starts nothing: the owner switches the capture observation.
    SuggestionStore(DatabaseManager& db, TaskStore& taskStore, const Clock& clock,
        std::function<Calendar()> calendar, QObject* parent = nullptr);

    // The pending capture picks, newest first, while observed; else empty.
    const std::vector<TaskSuggestion>& captureGhosts() const { return captureGhosts_; }

    // Told the day string of a morning that counts as planned without the
    // ritual. May be told the same day more than once.
    std::function<void(const QString& dayString)> onImplicitMorningCompletion;

    // Starts (true) or stops (false) watching the capture picks; starting
    // twice keeps the first observation, stopping empties the list.
    void observeCaptureGhosts(bool enabled);

    // Expires past leftovers and writes the active day's ones afresh.
    void regenerate(const QDateTime& activeDay, const std::optional<QString>& lastClosedDate);

    // What the task store's placement listener calls: the active day's
    // carry-over suggestions of the placed tasks become accepted, inside the
    // placement's undo step.
    void resolveCarries(const QStringList& placedIds);

    // One carry-over answer. Except for a refused drop, the suggestion is
    // accepted whatever came of the task change.
    void accept(const TaskSuggestion& suggestion, CarryOverAction action);
    // The suggested task into a section of a day; a failed placement leaves
    // the suggestion pending.
    TaskStore::PlaceResult accept(const TaskSuggestion& suggestion, DayPageSection section, const QDateTime& day);
    // Every leftover to today, as one undo step.
    LeftoversBulk::BringResult acceptAll(const std::vector<TaskSuggestion>& suggestions);
    // A capture pick becomes a new Inbox task.
    void acceptCapture(const TaskSuggestion& suggestion);
    // Dismissed, with a history row; not undoable.
    void decline(const TaskSuggestion& suggestion);
    // Completes the task and accepts its pending carry-over suggestions of
    // any day, into the completion's undo step.
    void completeCarriedTask(const QString& taskId);

    // Tells `onImplicitMorningCompletion` when the day's brief Big 3 picks
    // are all answered and at least one was accepted.
    void checkImplicitMorningCompletion(const QString& dayString);

Q_SIGNALS:
    void captureGhostsChanged();

private:
    std::optional<TaskSuggestion> livePending(const TaskSuggestion& suggestion);
    std::optional<TaskSuggestion> resolve(
        const TaskSuggestion& suggestion, SuggestionStatus status, const std::optional<QString>& acceptedTaskId);
    // Accepts the live row and attaches the change to the newest undo step
    // that touched `taskId`.
    void resolveUndoably(const TaskSuggestion& suggestion, const QString& taskId);
    void acceptLive(const TaskSuggestion& live, const QString& taskId);
    void linkGoal(const TaskSuggestion& suggestion, const QString& taskId);
    void completeIfOpen(const QString& taskId);
    QDateTime activeDay() const;

    // Runs `body` as one undo step when there is an undo history.
    template <class Body>
    auto grouped(Body&& body) -> decltype(body())
    {
        if (TaskActionHistory* history = taskStore_.writes().undoHistory())
            return history->grouped(std::forward<Body>(body));
        return body();
    }

    void setCaptureGhosts(std::vector<TaskSuggestion> ghosts);

    DatabaseManager& db_;
    TaskStore& taskStore_;
    const Clock& clock_;
    std::function<Calendar()> calendar_;
    std::vector<TaskSuggestion> captureGhosts_;
    std::optional<Observation> captureObservation_;
};

}  // namespace wendril::stores
