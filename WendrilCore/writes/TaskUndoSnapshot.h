#pragma once

#include "models/TaskSuggestion.h"
#include "models/WendrilTask.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace wendril {

// The part of a task that the planner's undoable actions change: its states
// with their times, its place in a day's plan, its trash time, home, type and
// goal link. Titles are kept apart by the history, and sync bookkeeping is
// never part of a snapshot.
struct TaskUndoSnapshot {
    bool completed = false;
    std::optional<QDateTime> completedAt;
    bool canceled = false;
    std::optional<QDateTime> canceledAt;
    bool archived = false;
    std::optional<QDateTime> archivedAt;
    bool someday = false;
    std::optional<QDateTime> somedayAt;
    std::optional<QDateTime> plannedAt;
    std::optional<QDateTime> dueAt;
    std::optional<qint64> pinnedType;
    std::optional<double> sortIndexPinned;
    std::optional<QDateTime> pinnedAt;
    std::optional<QDateTime> trashedAt;
    std::optional<QString> parentableId;
    std::optional<QString> parentableType;
    std::optional<qint64> taskType;
    std::optional<QString> goalId;

    TaskUndoSnapshot() = default;
    explicit TaskUndoSnapshot(const WendrilTask& task);

    friend bool operator==(const TaskUndoSnapshot&, const TaskUndoSnapshot&) = default;

    // The task with this snapshot written over it. With `changedFrom` (the
    // other side of the same change) only the fields the change altered are
    // written, so a later edit of any other field survives; the four plan
    // fields go as one unit. A task that becomes a note here is cleared as
    // a note is, and a changed goal link is marked for the push. Dirty marks
    // and the update time stay as they are: the saving write sets them.
    WendrilTask appliedTo(const WendrilTask& task, const std::optional<TaskUndoSnapshot>& changedFrom) const;
    WendrilTask appliedTo(const WendrilTask& task) const { return appliedTo(task, std::nullopt); }

    // Planned day, section, position in it and pin time all equal.
    bool hasSamePlan(const TaskUndoSnapshot& other) const;
};

// The decision part of a task suggestion.
struct SuggestionUndoSnapshot {
    SuggestionStatus status = SuggestionStatus::Pending;
    std::optional<QDateTime> resolvedAt;
    std::optional<QString> acceptedTaskId;

    SuggestionUndoSnapshot() = default;
    explicit SuggestionUndoSnapshot(const TaskSuggestion& suggestion);

    friend bool operator==(const SuggestionUndoSnapshot&, const SuggestionUndoSnapshot&) = default;

    // The suggestion with all three fields replaced; the rest kept.
    TaskSuggestion appliedTo(const TaskSuggestion& suggestion) const;
};

}  // namespace wendril
