// What the user asks of one task or a multi-selection outside a single row:
// new tasks where the user is, the batch panel's actions, moving to Trash
// and letting go with Undo in the toast, and the waiting-on answers.

#include "state/TaskActions.h"

#include "state/SelectionState.h"
#include "state/DaySettling.h"
#include "state/SidebarState.h"

#include "brief/DayStateSentence.h"
#include "database/DatabaseManager.h"
#include "database/FollowUpQueries.h"
#include "days/DayNavigation.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "planning/DayPlanBuckets.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "reviews/WeekReview.h"
#include "sql/Database.h"
#include "state/MenuRules.h"
#include "state/NewTaskPlace.h"
#include "state/SidebarSelection.h"
#include "state/StateLogging.h"
#include "stores/FollowUpStore.h"
#include "stores/TaskStore.h"
#include "stores/TodayViewModel.h"
#include "viewlogic/InboxLetGo.h"
#include "viewlogic/ToastManager.h"
#include "viewlogic/WaitingList.h"
#include "writes/TaskActionHistory.h"
#include "writes/TaskStateWrites.h"
#include "writes/WaitingMarkers.h"

#include <QLocale>

namespace wendril {

namespace {

// Passed as the actor to the single-task writes made here: completing, cancelling and
// un-cancelling.
const QString userActor = QStringLiteral("user");

// The ids in the order of the page when any is shown there, else the set's.
QStringList inPageOrder(const QSet<QString>& ids, const QStringList& visible)
{
    // The contains check on the result keeps a task that the page lists twice at its first place
    // only: with ids {a, c} and a page of c, a, c the result is c, a. When none of the ids is on
    // the page, the fallback order is the set's own, which is arbitrary.
    QStringList ordered;
    for (const QString& id : visible) {
        if (ids.contains(id) && !ordered.contains(id))
            ordered.append(id);
    }
    return ordered.isEmpty() ? QStringList(ids.begin(), ids.end()) : ordered;
}

// A QSet iterates in no defined order, so the list's order carries no meaning. Callers that need
// the order the user sees go through inPageOrder instead.
QStringList inSetOrder(const QSet<QString>& ids)
{
    return QStringList(ids.begin(), ids.end());
}

// The step a batch action just put on the undo stack, so its toast's Undo
// can tell whether anything came after it.
std::optional<TaskActionHistory::Action> lastStep(const TaskActionHistory& history)
{
    // The emptiness check comes first because back() on an empty container is undefined. The step
    // is returned by value, so it stays usable in a toast's Undo after the stack has moved on.
    if (history.undoStack().empty())
        return std::nullopt;
    return history.undoStack().back();
}

// Undoes the noted step when it is still the latest; otherwise something came
// after it, so each task is brought back as a new step of its own. Returns
// whether the noted step itself was undone.
template <typename BringBack>
bool undoOrBringBack(TaskActionHistory& history, const std::optional<TaskActionHistory::Action>& noted,
    const QStringList& ids, BringBack bringBack)
{
    // Without a noted step the history is not asked at all, and the tasks are brought back one by
    // one.
    if (noted && history.undo(*noted))
        return true;
    history.grouped([&] {
        for (const QString& id : ids)
            bringBack(id);
    });
    // False tells the callers to skip the settled-days follow-up, which goes only with an undo of
    // the noted step.
    return false;
}

}  // namespace

TaskActions::TaskActions(Sources sources) : sources_(std::move(sources)) {}

NewTaskPlace TaskActions::newTaskPlace() const
{
    // Worked out anew on each call from what the sidebar shows, so the answer follows the user's
    // navigation.
    return NewTaskPlace::forPage(
        sources_.sidebar.sidebarSelection(), sources_.sidebar.resolvedViewedDay(), sources_.sidebar.plannerDay(),
        sources_.todayVM.todayAnchor(), sources_.calendar());
}

std::optional<QString> TaskActions::createTask(
    const QString& title, const std::optional<NewTaskPlace>& place, const QString& source)
{
    // An explicit place wins over the page the user is on.
    const NewTaskPlace where = place.value_or(newTaskPlace());
    std::optional<QString> parentId;
    std::optional<QString> parentType;
    std::optional<int> taskType;
    std::optional<stores::TaskStore::Placing> placing;
    // Each kind fills only what it needs and leaves the rest empty. A Project place with id p1
    // gives parentId p1 and parentType "Project", with no task type or placing; a Day place gives
    // only a placing in that day's "other" section; Inbox leaves all four empty.
    switch (where.kind) {
    case NewTaskPlace::Kind::Folder:
        parentId = where.id;
        parentType = QStringLiteral("Folder");
        break;
    case NewTaskPlace::Kind::Project:
        parentId = where.id;
        parentType = QStringLiteral("Project");
        break;
    case NewTaskPlace::Kind::Day:
        placing = stores::TaskStore::Placing{DayPageSection::other, where.day};
        break;
    case NewTaskPlace::Kind::Inbox:
        break;
    case NewTaskPlace::Kind::Note:
        taskType = 0;
        break;
    }
    const std::optional<QString> id =
        sources_.taskStore.createUndoably(title, parentId, parentType, taskType, placing, source);
    // On failure the panel and the selection stay as they were; the toast is the only visible
    // effect.
    if (!id) {
        sources_.toastManager.show(QStringLiteral("Couldn't create the task"));
        return std::nullopt;
    }
    sources_.sidebar.setPanelModeRaw(PanelModes::rawValue(PanelMode::Detail));
    sources_.selection.selectTask(*id);
    return id;
}

// The batch actions share this shape: write, play the completion feedback if a callback is set,
// show a toast only when the store reports at least one task, then clear the selection whatever
// the count.
void TaskActions::batchComplete(const QSet<QString>& ids)
{
    const int n = sources_.taskStore.batchComplete(inSetOrder(ids));
    if (playCompletion)
        playCompletion();
    if (n >= 1)
        sources_.toastManager.show(QStringLiteral("Completed ") + countedTasks(n));
    sources_.selection.clearSelection();
}

void TaskActions::batchCancel(const QSet<QString>& ids)
{
    // The same store call as in letGoTasks, but here the toast offers no Undo and the selection is
    // cleared.
    const int n = sources_.taskStore.batchCancel(inSetOrder(ids));
    if (playCompletion)
        playCompletion();
    if (n >= 1)
        sources_.toastManager.show(LetGoWording::toast(n));
    sources_.selection.clearSelection();
}

void TaskActions::batchAddToToday(const QSet<QString>& ids)
{
    // Handed over in the page's order, unlike the other batch writes, so the store receives the
    // tasks in the sequence the user sees.
    const int n = sources_.taskStore.batchAddToToday(inPageOrder(ids, sources_.selection.visibleTaskIds()));
    if (playCompletion)
        playCompletion();
    if (n >= 1)
        sources_.toastManager.show(QStringLiteral("Added ") + countedTasks(n) + QStringLiteral(" to today"));
    sources_.selection.clearSelection();
}

void TaskActions::batchThisEvening(const QSet<QString>& ids)
{
    // The day comes from the clock, not from the day being viewed, so the tasks go to the active
    // day's evening even while another day's page is open.
    const QDateTime activeDay = DayNavigation::activeDay(sources_.clock.now(), sources_.calendar());
    const int n = sources_.taskStore.batchPlace(inSetOrder(ids), DayPageSection::evening, activeDay);
    if (playCompletion)
        playCompletion();
    if (n >= 1)
        sources_.toastManager.show(QStringLiteral("Moved ") + countedTasks(n) + QStringLiteral(" to evening"));
    sources_.selection.clearSelection();
}

void TaskActions::batchSomeday(const QSet<QString>& ids)
{
    const int n = sources_.taskStore.batchMoveToSomeday(inSetOrder(ids));
    if (playCompletion)
        playCompletion();
    if (n >= 1)
        sources_.toastManager.show(QStringLiteral("Moved ") + countedTasks(n) + QStringLiteral(" to someday"));
    sources_.selection.clearSelection();
}

int TaskActions::deleteTasks(const QSet<QString>& ids)
{
    if (ids.isEmpty())
        return 0;
    // Asked before the delete, while the tasks to be removed still have their place among their
    // neighbours.
    const std::optional<QString> next = sources_.selection.nextSelection(ids);
    const QStringList list = inSetOrder(ids);
    const int n = sources_.taskStore.batchDelete(list);
    if (ids.size() > 1 && playCompletion)
        playCompletion();
    // With no next task, the selection is dropped only if it touches the deleted ones. Deleting
    // {a} while only b is selected matches neither test, so b stays selected.
    if (next)
        sources_.selection.selectTask(*next);
    else if (sources_.selection.selectedTaskId() && ids.contains(*sources_.selection.selectedTaskId()))
        sources_.selection.deselectTask();
    else if (sources_.selection.selectedTaskIds().intersects(ids))
        sources_.selection.clearSelection();
    if (n < 1)
        return 0;
    // Read only once at least one task was deleted, and before anything else can write: after a
    // delete that changed nothing, the top of the stack would be some earlier, unrelated step.
    const std::optional<TaskActionHistory::Action> noted = lastStep(sources_.undoHistory);
    // The toast can outlive this object, so its action holds a weak pointer and does nothing once
    // the object is gone. The step and the ids are captured by value for the same reason.
    QPointer<TaskActions> weak(this);
    sources_.toastManager.show(
        n == 1 ? QStringLiteral("Moved to Trash") : QStringLiteral("Moved %1 tasks to Trash").arg(n),
        QStringLiteral("Undo"), [weak, noted, list] {
            if (weak)
                weak->undoTrash(noted, list);
        });
    return n;
}

void TaskActions::undoTrash(const std::optional<TaskActionHistory::Action>& noted, const QStringList& deleted)
{
    // A task's id may have been replaced since the delete, so each one is followed through the
    // redirects before it is restored or counted.
    QStringList ids;
    for (const QString& id : deleted)
        ids.append(sources_.selection.taskIdRedirects().resolve(id));
    const auto bringBack = [this](const QString& id) { sources_.taskStore.restoreFromTrash(id); };
    if (undoOrBringBack(sources_.undoHistory, noted, ids, bringBack))
        sources_.settling.settledDaysAfterUndo();
    // Starts at the full number, so a failed read is reported as nothing restored. With three
    // tasks deleted, a read of 1 shows "Couldn't restore 1", while a read that throws shows
    // "Couldn't restore 3".
    qsizetype missing = ids.size();
    try {
        // The database is asked for the outcome because it covers both ways back, the undone step
        // and the single restores, whose own results are not looked at.
        missing = sources_.db.dbWriter().read([&ids](Database& db) { return TaskWrites::notRestoredCount(db, ids); });
    } catch (const std::exception& error) {
        qCWarning(logAppDB).noquote() << "Trash restore count read error:" << error.what();
    }
    if (missing > 0)
        sources_.toastManager.show(deleted.size() == 1 ? QStringLiteral("Couldn't restore it")
                                                       : QStringLiteral("Couldn't restore %1").arg(missing));
}

// Follows deleteTasks in its toast and Undo, but leaves the selection alone and gives no feedback
// when nothing was cancelled.
int TaskActions::letGoTasks(const QSet<QString>& ids)
{
    if (ids.isEmpty())
        return 0;
    const QStringList list = inSetOrder(ids);
    const int n = sources_.taskStore.batchCancel(list);
    if (n <= 0)
        return 0;
    if (playCompletion)
        playCompletion();
    const std::optional<TaskActionHistory::Action> noted = lastStep(sources_.undoHistory);
    QPointer<TaskActions> weak(this);
    sources_.toastManager.show(InboxLetGo::toast(n, QLocale()), QStringLiteral("Undo"), [weak, noted, list] {
        if (weak)
            weak->undoLetGo(noted, list);
    });
    return n;
}

// The counterpart of undoTrash for cancelled tasks: the same redirects and the same choice between
// undoing the step and bringing tasks back singly, here by un-cancelling them.
void TaskActions::undoLetGo(const std::optional<TaskActionHistory::Action>& noted, const QStringList& letGo)
{
    QStringList ids;
    for (const QString& id : letGo)
        ids.append(sources_.selection.taskIdRedirects().resolve(id));
    const auto bringBack = [this](const QString& id) { sources_.taskStore.uncancelTask(id, userActor); };
    if (undoOrBringBack(sources_.undoHistory, noted, ids, bringBack))
        sources_.settling.settledDaysAfterUndo();
    // Assumes the worst until the read succeeds, as in undoTrash.
    int missing = int(ids.size());
    try {
        missing = sources_.db.dbWriter().read([&ids](Database& db) { return InboxLetGo::notBroughtBackCount(db, ids); });
    } catch (const std::exception& error) {
        qCWarning(logAppDB).noquote() << "Let-go restore count read error:" << error.what();
    }
    if (missing > 0)
        sources_.toastManager.show(InboxLetGo::undoFailure(missing, int(letGo.size()), QLocale()));
}

void TaskActions::answerFollowUp(
    FollowUpRowAction action, const WaitingEntry& entry, const std::optional<QString>& chaseDay)
{
    stores::TaskStore& tasks = sources_.taskStore;
    const QString& taskId = entry.followUp.taskId;
    // Done and Drop change the task itself before the follow-up is answered; ChaseAgain and
    // TakeItBack write nothing to the task here and go straight to the answer below.
    switch (action) {
    case FollowUpRowAction::Done:
        tasks.toggleCompleteById(taskId, userActor);  // with its completion feedback
        break;
    case FollowUpRowAction::ChaseAgain:
    case FollowUpRowAction::TakeItBack:
        break;
    case FollowUpRowAction::Drop:
        // A task whose home refuses the change keeps its follow-up open.
        if (std::holds_alternative<WriteError>(tasks.cancelTask(taskId, userActor)))
            return;
        break;
    }
    sources_.followUpStore.answer(action, entry, chaseDay);
}

void TaskActions::announceWaitingQuiet(const QString& taskId, bool wasWaiting)
{
    // The notice belongs to the moment a task starts waiting, so one that was waiting already gets
    // none.
    if (wasWaiting)
        return;
    const QDateTime activeDay = sources_.todayVM.todayAnchor();
    const Calendar cal = sources_.calendar();
    // An exception from the read ends here: it is logged, and the user simply sees no notice.
    try {
        const std::optional<QString> notice = sources_.db.dbWriter().read([&](Database& db) {
            return WaitingQuiet::notice(db, taskId, false, activeDay, cal, QLocale());
        });
        if (notice)
            sources_.toastManager.show(*notice);
    } catch (const std::exception& error) {
        qCCritical(logAppDB).noquote() << "AppState: couldn't read the waiting task:" << error.what();
    }
}

}  // namespace wendril
