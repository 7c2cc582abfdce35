// Gestures on tasks and goals that become store writes plus feedback: the
// armed focus goal, completing a goal with Undo, task drags and the five
// kinds of drop, and moving a selection.

#include "state/Drops.h"

#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "state/TaskActions.h"

#include "database/DatabaseManager.h"
#include "goals/GoalRules.h"
#include "models/Goal.h"
#include "models/ProjectPlacement.h"
#include "models/TaskDrag.h"
#include "models/WendrilTask.h"
#include "planning/BatchSelectionRules.h"
#include "planning/DayPlanBuckets.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "sql/Database.h"
#include "state/MenuRules.h"
#include "state/StateLogging.h"
#include "stores/GoalStore.h"
#include "stores/StoreSupport.h"
#include "stores/TaskStore.h"
#include "sync/ShareRules.h"
#include "sync/TaskSharing.h"
#include "viewlogic/FocusGoals.h"
#include "viewlogic/ToastManager.h"
#include "writes/GoalWrites.h"
#include "writes/TaskActionHistory.h"
#include "writes/TaskMoves.h"

namespace wendril {

using stores::publish;

namespace {

// Each gesture becomes a write through the task or goal store, and what the store returns mostly
// decides the toast, the feedback and the return value. The task drops first turn their payload
// into ids with droppedTaskIds, and no ids means a refused drop. After an accepted drop
// tasksDropped carries the whole id list, not just the tasks that changed. Where a drop of several
// tasks is finished here, it also clears the selection; a single task leaves it alone.
const QString userActor = QStringLiteral("user");

QString sectionWord(DayPageSection section)
{
    switch (section) {
    case DayPageSection::big3:
        return QStringLiteral("Big 3");
    case DayPageSection::other:
        return QStringLiteral("Other");
    case DayPageSection::evening:
        break;
    }
    // Reached for the evening section; the word completes the "Moved … to …" toast of a drop of
    // several tasks.
    return QStringLiteral("evening");
}

}  // namespace

void ReorderResultFeedback::apply(stores::TaskStore::ReorderResult result, TaskActions& actions, ToastManager& toasts)
{
    switch (result) {
    case stores::TaskStore::ReorderResult::Moved:
        actions.playAlignment();
        break;
    // An overflowed task did move, only to Other, so it gets the toast and the same feedback as a
    // plain move. A finished task stays where it is and gets the toast alone.
    case stores::TaskStore::ReorderResult::Overflowed:
        toasts.show(bigThreeFullMovedToOther);
        actions.playAlignment();
        break;
    case stores::TaskStore::ReorderResult::Finished:
        toasts.show(completedCannotMove);
        break;
    case stores::TaskStore::ReorderResult::Unchanged:
        break;
    }
}

Drops::Drops(Sources sources) : sources_(std::move(sources)) {}

void Drops::setFocusGoalArm(const std::optional<FocusGoalArm>& arm)
{
    publish(this, focusGoalArm_, arm, &Drops::focusGoalArmChanged);
}

void Drops::linkArmedGoal(const QStringList& placed)
{
    if (!focusGoalArm_)
        return;
    // A copy, because setFocusGoalArm below replaces the member.
    const FocusGoalArm arm = *focusGoalArm_;
    const Calendar cal = sources_.calendar();
    FocusGoalArm::Outcome outcome;
    try {
        // One read decides both what stays armed and which task, if any, gets the goal. If it
        // fails, the goal stays armed and nothing is linked.
        outcome = sources_.db.dbWriter().read(
            [&](Database& db) { return FocusGoalArm::placed(arm, db, placed, cal); });
    } catch (const std::exception& error) {
        qCCritical(logAppDB).noquote() << "Focus goal arm read error:" << error.what();
        return;
    }
    setFocusGoalArm(outcome.arm);
    if (outcome.link)
        sources_.taskStore.linkGoalIfUnset(outcome.link->taskId, outcome.link->goalId, userActor);
}

void Drops::completeGoal(const Goal& goal)
{
    GoalStore& goals = sources_.goalStore;
    // The caller's goal may still carry an id that has since been redirected, so the write goes to
    // the current one.
    const QString id = goals.idRedirects().resolve(goal.id);
    const QDateTime now = sources_.clock.now();
    GoalChange done;
    done.status = GoalStatus::Done;
    const GoalStore::Result result = goals.perform(QStringLiteral("update"),
        [&](Database& db) { return GoalWrites::update(db, id, done, now); });
    if (const auto* failure = std::get_if<GoalStore::Failure>(&result)) {
        sources_.toastManager.show(failure->reason);
        return;
    }
    // A goal that needed no change gets no toast, and so no Undo that would reopen it.
    if (!std::get<GoalWrites::Change>(result).changed)
        return;
    // The completion is not a task step: the toast's Undo is its only undo.
    const bool wasFocus = goal.isFocus;
    const QString goalId = goal.id;
    // The toast can outlive this object; Undo then does nothing. The lambda copies the id and the
    // focus flag because the goal is only a reference that may be gone by then.
    QPointer<Drops> weak(this);
    sources_.toastManager.show(QStringLiteral("Done: ") + goal.description.trimmed(), QStringLiteral("Undo"),
        [weak, goalId, wasFocus] {
            if (!weak)
                return;
            GoalStore& store = weak->sources_.goalStore;
            // Resolved again from the original id, since it may have been redirected between the
            // completion and the press on Undo. The time is read afresh for the same reason.
            const QString current = store.idRedirects().resolve(goalId);
            const QDateTime at = weak->sources_.clock.now();
            GoalChange reopen;
            reopen.status = GoalStatus::Open;
            // Reopening restores the focus flag along with the status, so a goal that was in focus
            // returns to it.
            reopen.isFocus = wasFocus;
            const GoalStore::Result undone = store.perform(QStringLiteral("update"),
                [&](Database& db) { return GoalWrites::update(db, current, reopen, at); });
            if (const auto* failure = std::get_if<GoalStore::Failure>(&undone))
                weak->sources_.toastManager.show(failure->reason);
        });
}

QString Drops::dragPayload(const QString& taskId) const
{
    const SelectionState& selection = sources_.selection;
    // The ids travel as one string, separated by line breaks.
    return TaskDrag::ids(taskId, selection.selectedTaskIds(), selection.visibleTaskIds()).join(QLatin1Char('\n'));
}

QString Drops::dragLabel(const QString& taskId, const QString& title) const
{
    // Only the count matters here, so the visible ids that dragPayload passes are left out. Three
    // ids read "3 tasks"; fewer than two show the task's title.
    const QStringList ids = TaskDrag::ids(taskId, sources_.selection.selectedTaskIds(), {});
    return ids.size() < 2 ? title : QString::number(ids.size()) + QStringLiteral(" tasks");
}

void Drops::batchMove(const QSet<QString>& ids, const TaskWrites::MoveTarget& to)
{
    QStringList ordered;
    // Puts the set into the order on screen: with A, B, C visible, the set of C and A becomes A,
    // C. The second test keeps a task listed twice from being moved twice and from upsetting the
    // size check below.
    for (const QString& id : sources_.selection.visibleTaskIds()) {
        if (ids.contains(id) && !ordered.contains(id))
            ordered.append(id);
    }
    // Some task is not visible, so the whole set is taken in no particular order rather than
    // leaving that task behind.
    if (ordered.size() != ids.size())
        ordered = QStringList(ids.begin(), ids.end());
    const TaskWrites::BatchMove result = sources_.taskStore.batchMove(ordered, to);
    // With nothing refused the toast is the picker's own wording for the moved count; otherwise
    // the result words it against the number asked for.
    const std::optional<QString> toast = result.refused == 0
        ? std::optional<QString>(
              BatchSelectionRules::pickerToast(BatchSelectionRules::Picker::Move, result.moved, false))
        : result.toast(ids.size());
    if (sources_.taskActions.playCompletion)
        sources_.taskActions.playCompletion();
    if (toast)
        sources_.toastManager.show(*toast);
    // Comes last because `ids` is a reference: a caller that passes the selection's own set would
    // find it emptied before its size is used above.
    sources_.selection.clearSelection();
}

bool Drops::dropTasks(const QStringList& payload, const TaskWrites::MoveTarget& to)
{
    const QStringList ids = sources_.taskStore.reads().droppedTaskIds(payload);
    if (ids.isEmpty())
        return false;
    const TaskWrites::BatchMove result = sources_.taskStore.batchMove(ids, to);
    if (const std::optional<QString> toast = result.toast(ids.size()))
        sources_.toastManager.show(*toast);
    // Two tasks already in place give 0 moved and 0 refused, so the drop is accepted without
    // feedback or signal. Two refused tasks give false. One moved and one refused goes on as a
    // success, with the toast telling of the refusal.
    if (result.moved == 0)
        return result.refused == 0;  // already there is a drop taken
    if (ids.size() == 1) {
        sources_.taskActions.playAlignment();
    } else {
        if (sources_.taskActions.playCompletion)
            sources_.taskActions.playCompletion();
        sources_.selection.clearSelection();
    }
    Q_EMIT tasksDropped(ids);
    return true;
}

bool Drops::dropTasksOnToday(const QStringList& payload)
{
    const QStringList ids = sources_.taskStore.reads().droppedTaskIds(payload);
    if (ids.isEmpty())
        return false;
    if (ids.size() == 1) {
        sources_.taskStore.addToToday(ids.front());
        sources_.taskActions.playAlignment();
    } else {
        // TaskActions takes over the batch, so no toast, feedback or clearing of the selection is
        // done here.
        sources_.taskActions.batchAddToToday(QSet<QString>(ids.begin(), ids.end()));
    }
    Q_EMIT tasksDropped(ids);
    return true;
}

bool Drops::dropTasks(
    const QStringList& payload, DayPageSection section, const QDateTime& day, std::optional<int> index)
{
    const QStringList ids = sources_.taskStore.reads().droppedTaskIds(payload);
    if (ids.isEmpty())
        return false;
    if (ids.size() == 1) {
        const stores::TaskStore::ReorderResult result =
            sources_.taskStore.dropIntoSection(ids.front(), section, day, index);
        // A single task reports through the shared reorder feedback, and the drop counts as taken
        // even when the task was finished or already there.
        ReorderResultFeedback::apply(result, sources_.taskActions, sources_.toastManager);
        Q_EMIT tasksDropped(ids);
        return true;
    }
    const stores::TaskStore::Counts counts = sources_.taskStore.dropIntoSection(ids, section, day, index);
    // Overflow takes precedence over the move count: three tasks with one overflowing show only
    // that 1 went to Other. With neither count above zero there is no toast.
    if (counts.overflowed > 0)
        sources_.toastManager.show(QStringLiteral("Big 3 is full — %1 went to Other").arg(counts.overflowed));
    else if (counts.changed > 0)
        sources_.toastManager.show(
            QStringLiteral("Moved ") + countedTasks(counts.changed) + QStringLiteral(" to ") + sectionWord(section));
    if (sources_.taskActions.playCompletion)
        sources_.taskActions.playCompletion();
    sources_.selection.clearSelection();
    Q_EMIT tasksDropped(ids);
    return true;
}

bool Drops::dropTasks(const QStringList& payload, const QDateTime& onDay)
{
    const QStringList ids = sources_.taskStore.reads().droppedTaskIds(payload);
    if (ids.isEmpty())
        return false;
    if (ids.size() == 1) {
        sources_.taskStore.nominate(ids.front(), onDay);
        sources_.taskActions.playAlignment();
        Q_EMIT tasksDropped(ids);
        return true;
    }
    const int changed = sources_.taskStore.batchNominate(ids, onDay);
    // Counts the tasks that changed, not those dropped: four dropped with one unchanged announce
    // three, and none changed shows no toast.
    if (changed > 0)
        sources_.toastManager.show(QStringLiteral("Scheduled ") + countedTasks(changed));
    if (sources_.taskActions.playCompletion)
        sources_.taskActions.playCompletion();
    sources_.selection.clearSelection();
    Q_EMIT tasksDropped(ids);
    return true;
}

bool Drops::dropTasksToUnplace(
    const QStringList& payload, const std::function<stores::TaskStore::UnplaceResult(const QString&)>& unplace)
{
    const QStringList ids = sources_.taskStore.reads().droppedTaskIds(payload);
    QStringList unplaced;
    std::optional<WriteError> failure;
    // However many writes failed, the drop says so once, after its count:
    // a refusal here, a database failure by the task store.
    sources_.taskStore.writes().tellingFailuresOnce([&] {
        // One Undo puts every task back.
        sources_.undoHistory.grouped([&] {
            for (const QString& id : ids) {
                // The caller supplies how a task leaves its place. A failure does not stop the
                // loop; the remaining tasks are still tried and only the first error is kept.
                const stores::TaskStore::UnplaceResult result = unplace(id);
                if (result.changed)
                    unplaced.append(id);
                else if (result.error && !failure)
                    failure = result.error;
            }
        });
        // With four tasks and one refused, the toast counts three and the refusal follows. A
        // single task gets no count, just the feedback below.
        if (unplaced.size() > 0 && ids.size() > 1)
            sources_.toastManager.show(
                QStringLiteral("Took ") + countedTasks(unplaced.size()) + QStringLiteral(" out of the plan"));
        showRefusal(sources_.toastManager, failure);
    });
    // Covers an empty payload as well as a drop where nothing changed; any refusal has been shown
    // by now. One task taken out is enough for the drop to be accepted.
    if (unplaced.isEmpty())
        return false;
    if (ids.size() == 1) {
        sources_.taskActions.playAlignment();
        Q_EMIT tasksDropped(ids);
        return true;
    }
    if (sources_.taskActions.playCompletion)
        sources_.taskActions.playCompletion();
    sources_.selection.clearSelection();
    Q_EMIT tasksDropped(ids);
    return true;
}

void Drops::performShare(ShareMenu::Entry entry, const WendrilTask& task)
{
    switch (entry) {
    case ShareMenu::Entry::ShareLink:
        sources_.sharing.requestShare(task);
        // Read after requestShare, which may have left this task waiting at its introduction. The
        // task is then selected and the panel switched to its detail.
        if (sources_.sharing.introTaskId() == task.id) {
            sources_.selection.selectTask(task.id);
            sources_.sidebar.setPanelModeRaw(QStringLiteral("detail"));
        }
        break;
    case ShareMenu::Entry::CopyLink:
        sources_.sharing.copyLink(task.id);
        break;
    case ShareMenu::Entry::StopSharing:
        sources_.sharing.requestStop(task.id);
        break;
    }
}

}  // namespace wendril
