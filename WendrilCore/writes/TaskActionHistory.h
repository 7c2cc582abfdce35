#pragma once

#include "models/ProjectPlacement.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "writes/TaskUndoSnapshot.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace wendril {

class Database;
class DatabaseWriter;

// The one undo history of the user's task actions: what the stores recorded
// after their writes returned, as steps on an undo and a redo stack, and the
// replay that writes a step back. Lives in memory only and on the main
// thread; only the replay touches the database.
class TaskActionHistory {
public:
    // One task's part of a step: a snapshot change, a title change or a
    // creation, each made by its own constructor.
    struct Change {
        QString taskId;
        std::optional<TaskUndoSnapshot> before;
        std::optional<TaskUndoSnapshot> after;
        std::optional<QString> titleBefore;
        std::optional<QString> titleAfter;
        std::optional<WendrilTask> created;
        // The follow-up the step closed by finishing the task: an undo opens
        // it again with the task, a redo closes it again.
        std::optional<QString> closedFollowUpId;

        static Change snapshots(const QString& taskId, const TaskUndoSnapshot& before, const TaskUndoSnapshot& after);
        static Change title(const QString& taskId, const QString& titleBefore, const QString& titleAfter);
        // The created task seen before the action as trashed at its creation
        // time, so that a creation the server already has undoes to the trash.
        static Change creation(const WendrilTask& task);

        friend bool operator==(const Change&, const Change&) = default;
    };

    struct SuggestionChange {
        QString suggestionId;
        SuggestionUndoSnapshot before;
        SuggestionUndoSnapshot after;

        friend bool operator==(const SuggestionChange&, const SuggestionChange&) = default;
    };

    // One undoable step.
    struct Action {
        std::vector<Change> changes;
        std::vector<SuggestionChange> suggestionChanges;
        std::vector<ProjectPlacement::Move> projectMoves;

        friend bool operator==(const Action&, const Action&) = default;

        // The menu name of the step, in the words of the planner's commands;
        // absent when the step has none or names several things. The active
        // day only tells "Add to Today" from "Add to Plan".
        std::optional<QString> name(const QDateTime& activeDay, const Calendar& calendar) const;
    };

    static constexpr int defaultCapacity = 50;

    // `now` and `calendar` serve the waiting-marker link of the titles a
    // replay writes. A capacity below 2 keeps one step.
    TaskActionHistory(DatabaseWriter& db, const Clock& clock, std::function<Calendar()> calendar,
        int capacity = defaultCapacity);

    const std::vector<Action>& undoStack() const { return undoStack_; }
    const std::vector<Action>& redoStack() const { return redoStack_; }
    int droppedCount() const { return droppedCount_; }
    int capacity() const { return capacity_; }
    // A position in the whole history that dropping the oldest steps does
    // not move.
    int depth() const { return droppedCount_ + int(undoStack_.size()); }
    bool canUndo() const { return !undoStack_.empty(); }
    bool canRedo() const { return !redoStack_.empty(); }

    // Called after the stacks or the dropped count changed (not on an
    // assignment of an equal value).
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    // Everything recorded while `body` runs, nested calls included, becomes
    // one step, pushed when the outermost call ends, also when it throws.
    template <class Body>
    auto grouped(Body&& body) -> decltype(body())
    {
        ++groupDepth_;
        struct Close {
            TaskActionHistory* history;
            ~Close() { history->closeGroup(); }
        } close{this};
        return body();
    }

    void record(const WendrilTask& before, const WendrilTask& after);
    // `closedFollowUps`: task id to the follow-up the write closed.
    void record(const std::vector<std::pair<WendrilTask, WendrilTask>>& pairs,
        const QHash<QString, QString>& closedFollowUps = {});
    void recordCreation(const WendrilTask& task);
    // Drops every change of the task (a blank draft that was deleted).
    void forgetCreation(const QString& taskId);
    void recordTitleEdit(const WendrilTask& before, const WendrilTask& after);
    void recordProjectMove(const ProjectPlacement::Move& move);
    // Joins the newest step (or the open group) when it touches the task;
    // false when nothing was stored.
    bool attachSuggestionChange(const QString& suggestionId, const SuggestionUndoSnapshot& before,
        const SuggestionUndoSnapshot& after, const QString& toLastActionTouching);
    // The server gave a task or a goal a new id.
    void remapTaskId(const QString& from, const QString& to);
    void remapGoalId(const QString& from, const QString& to);

    // Replays the newest step backwards (forwards); true when it took
    // effect. A step of which nothing took effect is dropped; a failed write
    // leaves it where it was.
    bool undo();
    bool redo();
    // The toast's Undo: only while `action` is still the newest step and no
    // group is open.
    bool undo(const Action& ifLast);
    // The steps pushed since the history had `depth`, oldest first.
    std::vector<Action> steps(int above) const;
    // Undoes until the depth is back at `downTo`; false when it got stuck.
    bool undoDownTo(int downTo);
    // Whether exactly these steps (as `steps` gave them) are next to redo.
    bool canRedo(const std::vector<Action>& steps) const;
    bool redo(const std::vector<Action>& steps);

    // The action with one task id replaced in its changes; a stored created
    // row keeps its old id, so the change no longer counts as a creation.
    static Action remapped(const Action& action, const QString& from, const QString& to);

    std::optional<QString> undoName(const QDateTime& activeDay, const Calendar& calendar) const;
    std::optional<QString> redoName(const QDateTime& activeDay, const Calendar& calendar) const;

private:
    enum class ApplyOutcome { Applied, NothingToApply, Failed };
    using RemovedRows = QHash<QString, WendrilTask>;

    void add(Action action);
    void push(Action action);
    void closeGroup();
    void changed();
    ApplyOutcome apply(const Action& action, bool reverting, RemovedRows& removed);
    bool applyIn(Database& db, const Action& action, bool reverting, RemovedRows& removed);
    static Action recreating(const Action& action, const RemovedRows& removed);

    DatabaseWriter& db_;
    const Clock& clock_;
    std::function<Calendar()> calendar_;
    int capacity_;
    std::vector<Action> undoStack_;
    std::vector<Action> redoStack_;
    int droppedCount_ = 0;
    int groupDepth_ = 0;
    std::optional<Action> openGroup_;
    std::function<void()> onChange_;
};

// How a sheet counts the steps it took itself, so its Undo and Redo stay
// within them.
struct UndoScope {
    int baseDepth = 0;
    int undoneHere = 0;

    explicit UndoScope(int baseDepth) : baseDepth(baseDepth) {}

    bool canUndo(int depth) const { return baseDepth < depth; }
    bool canRedo(int redoCount) const { return std::min(redoCount, undoneHere) > 0; }
    void didUndo() { ++undoneHere; }
    void didRedo(int redoCount) { undoneHere = std::max(0, std::min(undoneHere, redoCount) - 1); }

    friend bool operator==(const UndoScope&, const UndoScope&) = default;
};

}  // namespace wendril
