#pragma once

#include "planning/DayPlanBuckets.h"
#include "stores/TaskStore.h"
#include "sync/ShareRules.h"
#include "viewlogic/FocusGoals.h"
#include "writes/TaskMoves.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

namespace wendril {

class Calendar;
class Clock;
class DatabaseManager;
class GoalStore;
class SelectionState;
class SidebarState;
class TaskActionHistory;
class TaskActions;
class TaskSharing;
class ToastManager;

// Gestures on tasks and goals that become store writes plus feedback: the
// armed focus goal, completing a goal with Undo, sharing, task drags and the
// kinds of drop, and moving a selection.
class Drops : public QObject {
    Q_OBJECT

public:
    // What the gestures read and write; the calendar is read afresh.
    struct Sources {
        std::function<Calendar()> calendar;
        const Clock& clock;
        DatabaseManager& db;
        GoalStore& goalStore;
        SelectionState& selection;
        TaskSharing& sharing;
        SidebarState& sidebar;
        TaskActions& taskActions;
        stores::TaskStore& taskStore;
        ToastManager& toastManager;
        TaskActionHistory& undoHistory;
    };

    explicit Drops(Sources sources);

    // A share entry of a task's menu. The account's first share opens the
    // byline introduction in the detail panel.
    void performShare(ShareMenu::Entry entry, const WendrilTask& task);

    // The focus goal the next task placed on its day serves.
    const std::optional<FocusGoalArm>& focusGoalArm() const { return focusGoalArm_; }
    void setFocusGoalArm(const std::optional<FocusGoalArm>& arm);
    // Tasks were placed on a day: the armed goal links the first that fits.
    void linkArmedGoal(const QStringList& placed);
    // Marks the goal done, with "Undo" in the toast.
    void completeGoal(const Goal& goal);
    // A drag of the row carries the whole selection when the row is in it.
    QString dragPayload(const QString& taskId) const;
    QString dragLabel(const QString& taskId, const QString& title) const;
    void batchMove(const QSet<QString>& ids, const TaskWrites::MoveTarget& to);
    // Each drop answers whether it was taken; a payload naming no task is not.
    bool dropTasks(const QStringList& payload, const TaskWrites::MoveTarget& to);
    bool dropTasksOnToday(const QStringList& payload);
    bool dropTasks(const QStringList& payload, DayPageSection section, const QDateTime& day,
        std::optional<int> index = std::nullopt);
    bool dropTasks(const QStringList& payload, const QDateTime& onDay);
    // `unplace` takes one task out of its section; the toast counts only the
    // tasks it changed, and a failed write's own sentence is shown once.
    bool dropTasksToUnplace(const QStringList& payload,
        const std::function<stores::TaskStore::UnplaceResult(const QString&)>& unplace);

Q_SIGNALS:
    void focusGoalArmChanged();
    // A drop was taken: the tasks it carried, in the order dragged.
    void tasksDropped(const QStringList& ids);

private:
    Sources sources_;
    std::optional<FocusGoalArm> focusGoalArm_;
};

// The feedback of a one-task drop or reorder: light feedback when placed;
// the Big 3 being full, or a completed task refusing to move, in a toast.
namespace ReorderResultFeedback {

inline const QString bigThreeFullMovedToOther = QStringLiteral("Big 3 is full — moved to Other");
inline const QString completedCannotMove = QStringLiteral("Completed tasks can't be rescheduled. Uncomplete first.");

void apply(stores::TaskStore::ReorderResult result, TaskActions& actions, ToastManager& toasts);

}  // namespace ReorderResultFeedback

}  // namespace wendril
