/*
 * Runs a pass over the Inbox from two pieces of state: the queue, which holds the order and the
 * answers, and a map of the tasks that were open when last read. The task in front is worked out
 * from both, so a change to either can move the pass on or end it. Answers reach the stores first
 * and the queue after; those that need a picker are parked in `pickerStart_` until
 * `pickerClosed()` compares before and after. Going back and forward works through the shared task
 * history for task writes and through the follow-up store for handoffs.
 */
#include "state/InboxSortSession.h"

#include "coding/Records.h"
#include "database/FollowUpQueries.h"
#include "database/TaskRequests.h"
#include "database/TaskSearch.h"
#include "days/DayNavigation.h"
#include "models/ActivityLog.h"
#include "state/StateLogging.h"
#include "stores/FollowUpStore.h"
#include "stores/StoreSupport.h"
#include "stores/TaskStore.h"
#include "viewlogic/ToastManager.h"

#include <algorithm>

namespace wendril {

using stores::publish;
using Action = InboxSortQueue::Action;

namespace {

// The map sorts by id, so the order of the vector is lost here; the constructor gives the ids to
// the queue separately to keep it.
std::map<QString, WendrilTask> keyedById(const std::vector<WendrilTask>& tasks)
{
    std::map<QString, WendrilTask> keyed;
    for (const WendrilTask& task : tasks)
        keyed.emplace(task.id, task);  // the first of a repeated id wins
    return keyed;
}

}  // namespace

// No callback runs in here, so the creator can store the pointer before a pass with nothing to
// sort ends through `endIfFinished()`.
InboxSortSession::InboxSortSession(
    Services services, std::function<void(const InboxSortQueue::Ending&)> onEnd, QObject* parent)
    : QObject(parent), services_(std::move(services)), onEnd_(std::move(onEnd))
{
    // Before anything else can write.
    baseDepth_ = historyDepth();
    // A failed read starts the pass empty, just as an empty Inbox does.
    const std::optional<InboxSortQueue::Groups> groups = readGroups();
    const std::vector<WendrilTask> tasks = groups ? groups->toTriage : std::vector<WendrilTask>{};
    QStringList ids;
    for (const WendrilTask& task : tasks)
        ids.append(task.id);
    queue_ = InboxSortQueue(ids);
    toSort_ = keyedById(tasks);
}

// Without a history the depth is 0, the same as for one with no steps.
int InboxSortSession::historyDepth() const
{
    const TaskActionHistory* history = services_.taskStore.writes().undoHistory();
    return history ? history->depth() : 0;
}

// --- Queries ---------------------------------------------------------------------

QSet<QString> InboxSortSession::openIds() const
{
    QSet<QString> ids;
    for (const auto& [id, task] : toSort_)
        ids.insert(id);
    // The picker's own write may take the task out of the Inbox before the picker closes; counting
    // it as open keeps the pass from moving on underneath it.
    if (picker_ && pickerStart_)
        ids.insert(pickerStart_->taskId);
    return ids;
}

std::optional<WendrilTask> InboxSortSession::pickerTask() const
{
    if (!picker_ || !pickerStart_)
        return std::nullopt;
    // The row as last seen is preferred; the copy from when the picker opened serves once the task
    // has left the map.
    if (const auto found = toSort_.find(pickerStart_->taskId); found != toSort_.end())
        return found->second;
    return pickerStart_->task;
}

std::optional<WendrilTask> InboxSortSession::currentTask() const
{
    const std::optional<QString> id = queue_.currentId(openIds());
    if (!id)
        return std::nullopt;
    // The id can be missing from the map only when the open picker alone keeps it open, hence the
    // fallback.
    if (const auto found = toSort_.find(*id); found != toSort_.end())
        return found->second;
    return pickerTask();
}

bool InboxSortSession::canUndo() const
{
    // History steps count even with no answer given: if the pass began at depth 4 and the history
    // is now at 5, that one step can be undone.
    return queue_.canGoBack() || (services_.taskStore.writes().undoHistory() && baseDepth_ < historyDepth());
}

bool InboxSortSession::canRedo() const
{
    const std::optional<InboxSortQueue::TakenBack> next = queue_.nextForward();
    if (!next)
        return false;
    // An answer that left no history steps, such as Skip, has nothing the history could refuse.
    if (next->steps.empty())
        return true;
    const TaskActionHistory* history = services_.taskStore.writes().undoHistory();
    return history && history->canRedo(next->steps);
}

bool InboxSortSession::undoIsHistoryTop() const
{
    if (!services_.taskStore.writes().undoHistory())
        return false;
    const std::optional<InboxSortQueue::Answer> last = queue_.lastAnswer();
    if (!last)
        return baseDepth_ < historyDepth();
    // A handoff is reverted through the follow-up store, so the history's top step does not stand
    // for it.
    if (last->handoff)
        return false;
    // An answer given at depth 3 that added one step leaves the history at 4, which matches. A
    // Skip leaves it at 3 and a later edit brings it to 5; neither matches.
    return historyDepth() == last->depth + 1;
}

// --- Answers ------------------------------------------------------------------------

void InboxSortSession::perform(Action action)
{
    // A second answer now would overwrite `pickerStart_` and lose the first one's starting point.
    if (picker_)
        return;
    const std::optional<WendrilTask> task = currentTask();
    if (!task)
        return;
    const std::vector<Action> offered = InboxSortQueue::actions(*task);
    if (std::find(offered.begin(), offered.end(), action) == offered.end())
        return;
    // Read before the store call: a depth taken afterwards would include the new step, and
    // `back()` would stop short of undoing it.
    const int depth = historyDepth();
    stores::TaskStore& tasks = services_.taskStore;
    const QString& user = ActivityLog::Actor::user;
    switch (action) {
    case Action::Today:
        tasks.addToToday(task->id);
        break;
    case Action::Someday:
        tasks.moveToSomeday(task->id, user);
        break;
    case Action::Done:
        tasks.toggleCompleteById(task->id, user);
        break;
    case Action::Drop:
        tasks.cancelTask(task->id, user);
        break;
    // Nothing is written, but the answer is still recorded below so that `back()` can return to
    // the task.
    case Action::Skip:
        break;
    case Action::Schedule:
    case Action::Move:
    case Action::Waiting: {
        const Picker kind = action == Action::Schedule ? Picker::Schedule
            : action == Action::Move                   ? Picker::Move
                                                       : Picker::Waiting;
        std::optional<InboxSortQueue::Handoff> handoff;
        if (kind == Picker::Waiting)
            handoff = readHandoff(task->id);
        // Set before the picker is published, because a listener that asks for `pickerTask()`
        // needs both. Nothing is recorded yet, since the picker may close without a change.
        pickerStart_ = PickerStart{kind, *task, task->id, depth, handoff};
        setPicker(kind);
        return;
    }
    }
    record(task->id, depth, std::nullopt);
    endIfFinished();
}

void InboxSortSession::record(
    const QString& taskId, int depth, const std::optional<InboxSortQueue::HandoffChange>& handoff)
{
    InboxSortQueue next = queue_;
    next.answer(taskId, depth, handoff);
    setQueue(std::move(next));
}

void InboxSortSession::pickerClosed()
{
    if (!pickerStart_) {
        setPicker(std::nullopt);
        return;
    }
    // Both members are cleared before anything is recorded; while `picker_` is set,
    // `endIfFinished()` returns at once.
    const PickerStart start = *pickerStart_;
    pickerStart_.reset();
    setPicker(std::nullopt);

    struct Read {
        // Empty when the task's row no longer exists.
        std::optional<WendrilTask> task;
        std::optional<InboxSortQueue::Handoff> handoff;
    };
    std::optional<Read> read;
    try {
        read = services_.db.dbWriter().read([&](Database& db) {
            Read found{Records::fetchByKey<WendrilTask>(db, start.taskId), std::nullopt};
            if (const std::optional<FollowUp> open = FollowUpQueries::open(db, start.taskId))
                found.handoff = InboxSortQueue::Handoff::of(*open);
            return found;
        });
    } catch (const std::exception& error) {
        qCCritical(logAppDB).noquote() << "InboxSortSession: couldn't read the task after the picker:" << error.what();
    }
    // After a failed read there is no telling whether the picker changed anything, so no answer is
    // recorded.
    if (read) {
        const InboxSortQueue::HandoffChange change{start.handoff, read->handoff};
        // A changed handoff is kept with the answer because undoing it takes a write of its own.
        // Otherwise the task itself is compared, and a picker closed without a change leaves no
        // answer.
        if (start.kind == Picker::Waiting && change.isChange())
            record(start.taskId, start.depth, change);
        else if (InboxSortQueue::pickerChangedTask(start.task, read->task))
            record(start.taskId, start.depth, std::nullopt);
    }
    endIfFinished();
}

void InboxSortSession::back()
{
    if (picker_)
        return;
    TaskActionHistory* history = services_.taskStore.writes().undoHistory();
    const std::optional<InboxSortQueue::Answer> last = queue_.lastAnswer();
    if (!last) {
        // Steps taken since the pass began that belong to no answer.
        if (history && baseDepth_ < history->depth())
            history->undo();
        return;
    }
    // Copied before the undo takes them off the stack; the queue keeps them so that `forward()`
    // can ask for exactly these steps again.
    const std::vector<TaskActionHistory::Action> steps =
        history ? history->steps(last->depth) : std::vector<TaskActionHistory::Action>{};
    const bool undone = history ? history->undoDownTo(last->depth) : true;
    const bool wrote = last->handoff ? write(last->handoff->undo(), last->taskId) : true;
    // The queue moves only when both parts succeeded, so after a failure this is still the last
    // answer.
    if (!undone || !wrote) {
        services_.toastManager.show(couldNotGoBack);
        return;
    }
    InboxSortQueue next = queue_;
    next.back(steps);
    setQueue(std::move(next));
}

void InboxSortSession::forward()
{
    if (picker_ || !canRedo())
        return;
    const std::optional<InboxSortQueue::TakenBack> next = queue_.nextForward();
    if (!next)
        return;
    // The history goes first: if it refuses the steps, the queue stays where it is.
    if (!next->steps.empty()) {
        TaskActionHistory* history = services_.taskStore.writes().undoHistory();
        if (!history || !history->redo(next->steps))
            return;
    }
    if (next->answer.handoff)
        write(next->answer.handoff->redo(), next->answer.taskId);
    InboxSortQueue moved = queue_;
    moved.forward();
    setQueue(std::move(moved));
    endIfFinished();
}

void InboxSortSession::endIfFinished()
{
    if (picker_)
        return;
    if (queue_.currentIndex(openIds()))
        return;
    std::optional<InboxSortQueue::Groups> groups = readGroups();
    // The ending is normally told from a fresh read. If that fails, the tasks last seen stand in
    // and the other groups stay empty.
    if (!groups) {
        groups = InboxSortQueue::Groups{};
        for (const auto& [id, task] : toSort_)
            groups->toTriage.push_back(task);
    }
    // The callback may drop this session (later): nothing follows it.
    const std::function<void(const InboxSortQueue::Ending&)> onEnd = onEnd_;
    if (onEnd)
        onEnd(InboxSortQueue::Ending::of(*groups));
}

void InboxSortSession::inboxChanged(const std::vector<WendrilTask>& toSort)
{
    // Tasks sorted elsewhere drop out of the map here, which can leave nothing ahead and end the
    // pass.
    setToSort(toSort);
    endIfFinished();
}

void InboxSortSession::remapTaskId(const QString& from, const QString& to)
{
    InboxSortQueue next = queue_;
    next.remapTaskId(from, to);
    if (pickerStart_ && pickerStart_->taskId == from)
        pickerStart_->taskId = to;
    std::map<QString, WendrilTask> keyed = toSort_;
    if (keyed.erase(from) != 0) {
        try {
            // Read again under the new id, because the old copy still carries the old id in its
            // own field.
            const std::optional<WendrilTask> task = services_.db.dbWriter().read(
                [&](Database& db) { return Records::fetchByKey<WendrilTask>(db, to); });
            if (task)
                keyed.emplace(to, *task);
        } catch (const std::exception&) {
            // Missing until the next Inbox change brings it back under its new id.
        }
    }
    // Both change before either is told, so no reader sees the queue under
    // the new id while the task is still under the old one.
    const bool queueMoved = !(next == queue_);
    // Both comparisons come before the moves, which leave `next` and `keyed` unusable for
    // comparing.
    const bool sortMoved = keyed != toSort_;
    queue_ = std::move(next);
    toSort_ = std::move(keyed);
    if (queueMoved)
        Q_EMIT queueChanged();
    if (sortMoved)
        Q_EMIT toSortChanged();
}

// --- Reads and writes -------------------------------------------------------------------

std::optional<InboxSortQueue::Groups> InboxSortSession::readGroups() const
{
    // Taken once, so that the active day and staleness are judged at the same moment.
    const QDateTime now = services_.clock.now();
    const Calendar calendar = services_.calendar();
    try {
        return services_.db.dbWriter().read([&](Database& db) {
            const QDateTime activeDay = DayNavigation::activeDay(now, calendar);
            std::vector<WendrilTask> open;
            for (WendrilTask& task : TaskRequests::inboxRequest(activeDay).fetchAll(db))
                if (!task.completed && !task.canceled)
                    open.push_back(std::move(task));
            return InboxSortQueue::groups(open, TaskStaleness::staleIds(db, now));
        });
    } catch (const std::exception& error) {
        qCCritical(logAppDB).noquote() << "InboxSortSession: couldn't read the Inbox:" << error.what();
        // Empty means the read failed; an Inbox with no tasks gives empty groups instead.
        return std::nullopt;
    }
}

std::optional<InboxSortQueue::Handoff> InboxSortSession::readHandoff(const QString& taskId) const
{
    try {
        const std::optional<FollowUp> open =
            services_.db.dbWriter().read([&](Database& db) { return FollowUpQueries::open(db, taskId); });
        if (open)
            return InboxSortQueue::Handoff::of(*open);
    } catch (const std::exception&) {
        // Read as waiting on nobody.
    }
    return std::nullopt;
}

// An empty `set` means waiting on nobody. The result says whether the wanted state holds, so
// clearing a follow-up that is already gone counts as success.
bool InboxSortSession::write(const InboxSortQueue::HandoffWrite& change, const QString& taskId)
{
    using WriteError = stores::FollowUpStore::WriteError;
    stores::FollowUpStore& followUps = services_.followUpStore;
    if (change.set) {
        const auto result = followUps.setWaiting(taskId, change.set->personName, change.set->followUpOn);
        return !std::holds_alternative<WriteError>(result);
    }
    const auto result = followUps.clearWaiting(taskId);
    if (const auto* error = std::get_if<WriteError>(&result))
        return error->kind() == WriteError::Kind::NoOpenFollowUp;  // nothing left to clear
    return true;
}

void InboxSortSession::setQueue(InboxSortQueue queue)
{
    publish(this, queue_, std::move(queue), &InboxSortSession::queueChanged);
}

void InboxSortSession::setToSort(const std::vector<WendrilTask>& tasks)
{
    publish(this, toSort_, keyedById(tasks), &InboxSortSession::toSortChanged);
}

void InboxSortSession::setPicker(std::optional<Picker> picker)
{
    publish(this, picker_, picker, &InboxSortSession::pickerChanged);
}

}  // namespace wendril
