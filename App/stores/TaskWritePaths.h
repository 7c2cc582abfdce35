#pragma once

// The write paths under every `TaskStore` operation: one core write in one
// write transaction, its undo pairs recorded in the undo history, the three
// listeners told what happened, the completion feedback, and a failure
// logged rather than thrown. The assistant's writes run with recording and
// the listeners switched off; a database failure is told to `onFailed`.
// Owned by the task store and reached as
// `taskStore().writes()`; main thread.

#include "platform/Clock.h"
#include "services/Analytics.h"
#include "writes/DayPlanWrites.h"
#include "writes/TaskActionHistory.h"
#include "writes/TaskWrites.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

namespace wendril {
class DatabaseManager;
}

namespace wendril::stores {

class TaskWritePaths : public QObject {
    Q_OBJECT

public:
    using TaskResult = std::variant<TaskWrites::Change, WriteError>;
    using TaskBody = std::function<TaskWrites::Change(Database&)>;
    using PlanBody = std::function<DayPlanWrites::Change(Database&)>;
    using TaskPairs = std::vector<std::pair<WendrilTask, WendrilTask>>;

    // What a finished action gives besides its result: the completion
    // feedback and the usage event.
    struct Feedback {
        std::function<void()> playCompletion;
        QPointer<Analytics> analytics;
    };

    // Without a history nothing is recorded for undo. `calendar` is the
    // store's calendar source, read at each use.
    TaskWritePaths(DatabaseManager& db, TaskActionHistory* undoHistory, const Clock& clock,
        const std::function<Calendar()>& calendar, Feedback feedback);

    TaskActionHistory* undoHistory() const { return undoHistory_; }
    bool isUndoRecordingSuspended() const { return undoRecordingSuspended_; }
    // Where the usage events go; none in a session without them.
    Analytics* analytics() const { return feedback_.analytics; }

    // Told which tasks a day-plan write newly placed into a day section,
    // inside the placement's undo step.
    std::function<void(const QStringList& taskIds)> onPlaced;
    // Told that the user completed or cancelled a task.
    std::function<void(const QString& taskId)> onEnded;
    // Told that the user titled a task with a person being waited on.
    std::function<void(const QString& taskId, bool wasWaiting)> onTitledWaiting;
    // Told of every write here that the database refused or could not make
    // (`WriteError::isDatabaseFailure`), so the window says so whichever
    // view started it; the assistant's writes answer their own failures.
    std::function<void(const WriteError& error)> onFailed;

    // One task write: the change, or the write's own error (anything else
    // comes back as `failed`, logged). Records the change for undo.
    TaskResult taskWrite(const TaskBody& body);
    // One day-plan write; its error is thrown unchanged and nothing is
    // recorded. Records the change (the renumbered rows, then the task) as
    // one step and announces newly placed tasks.
    DayPlanWrites::Change dayPlanChange(const PlanBody& body);
    // The same, logging a failure and answering none.
    std::optional<DayPlanWrites::Change> planWrite(const PlanBody& body);
    // The same, logging a failure and answering the write's own error
    // (anything that is not a WriteError comes back as `unexpected`).
    std::variant<DayPlanWrites::Change, WriteError> planWriteOrError(const PlanBody& body);
    // Every id in one transaction: a task refused or missing is skipped and
    // logged, any other failure rolls the whole batch back (0). One undo
    // step; answers how many tasks changed.
    int batchTaskWrite(
        const QStringList& ids, const std::function<TaskWrites::Change(Database&, const QString&)>& body);
    // The same for day plans: a missing task is skipped silently, a body
    // answering none needs nothing done. Answers how many of `ids` changed,
    // never counting renumbered neighbours.
    int batchPlanWrite(const QStringList& ids,
        const std::function<std::optional<DayPlanWrites::Change>(Database&, const QString&)>& body);

    // Runs `body` with undo recording and the three listeners switched off
    // (the assistant's writes); nests, and restores the flag when it throws.
    template <class Body>
    auto withoutUndoRecording(Body&& body) -> decltype(body())
    {
        struct Restore {
            TaskWritePaths* paths;
            bool before;
            ~Restore() { paths->setUndoRecordingSuspended(before); }
        } restore{this, undoRecordingSuspended_};
        setUndoRecordingSuspended(true);
        return body();
    }

    // Runs `body`, one action of many writes, telling the first database
    // failure among them once, after it (and after whatever the body shows);
    // nests, and tells it when the body throws too.
    template <class Body>
    auto tellingFailuresOnce(Body&& body) -> decltype(body())
    {
        struct Tell {
            TaskWritePaths* paths;
            ~Tell() { paths->endFailureScope(); }
        } tell{this};
        ++failureScopes_;
        return body();
    }

    // Pairs a write made outside these paths, as one undo step, with the
    // follow-ups the writes closed (task id to follow-up id).
    void record(const TaskPairs& pairs, const QHash<QString, QString>& closedFollowUps = {});
    // A placement's pairs, with the newly placed tasks announced in its step.
    void recordPlacement(const TaskPairs& pairs);

    // After a completion: the feedback, the usage event and `onEnded`.
    const TaskResult& completionFeedback(const TaskResult& result);
    // `onEnded`, unless recording is suspended.
    void announceEnded(const QString& taskId);
    // `onTitledWaiting`, unless recording is suspended.
    void announceTitledWaiting(const QString& taskId, bool wasWaiting);

    // One history row of its own, for an edit that does not go through the
    // task writes.
    void logActivity(const QString& taskId, const QString& action, const QString& actor, const QString& context,
        const std::optional<QString>& details = std::nullopt);

    // A single edit by `actor`, stamped now.
    WriteOrigin origin(const QString& actor) const;
    // The active day now.
    QDateTime today() const;

Q_SIGNALS:
    void undoRecordingSuspendedChanged(bool suspended);

private:
    void setUndoRecordingSuspended(bool suspended);
    void announcePlaced(const TaskPairs& pairs);
    // `onFailed` for a database failure, unless recording is suspended;
    // held until the outermost `tellingFailuresOnce` ends.
    void announceFailed(const WriteError& error);
    void endFailureScope();

    DatabaseManager& db_;
    const Clock& clock_;
    const std::function<Calendar()>& calendar_;
    TaskActionHistory* undoHistory_;
    Feedback feedback_;
    bool undoRecordingSuspended_ = false;
    int failureScopes_ = 0;
    std::optional<WriteError> heldFailure_;
};

}  // namespace wendril::stores
