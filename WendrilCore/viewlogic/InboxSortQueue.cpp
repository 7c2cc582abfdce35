/*
 * Runs through a fixed list of task ids while the caller supplies the set still open, so a task
 * that vanishes is skipped without being removed from the list. Answers and taken-back answers
 * form two stacks: answer() pushes on the first and empties the second, back() moves the top entry
 * across, and forward() returns it. Each move also sets the position. The rest maps keys and names
 * to actions, decides which actions a task is offered, and sums up how a run ended.
 */
#include "viewlogic/InboxSortQueue.h"

#include "models/TaskHome.h"
#include "viewlogic/InboxLetGo.h"

#include <algorithm>

namespace wendril {

QString InboxSortQueue::rawValue(Action action)
{
    switch (action) {
    case Action::Today: return QStringLiteral("today");
    case Action::Schedule: return QStringLiteral("schedule");
    case Action::Move: return QStringLiteral("move");
    case Action::Someday: return QStringLiteral("someday");
    case Action::Waiting: return QStringLiteral("waiting");
    case Action::Done: return QStringLiteral("done");
    case Action::Drop: return QStringLiteral("drop");
    case Action::Skip: return QStringLiteral("skip");
    }
    return {};
}

std::optional<InboxSortQueue::Action> InboxSortQueue::actionFromRawValue(const QString& raw)
{
    // Searches through rawValue, so the names live in one place. The match is exact, including
    // case.
    for (Action action : allActions) {
        if (rawValue(action) == raw)
            return action;
    }
    return std::nullopt;
}

QString InboxSortQueue::label(Action action)
{
    switch (action) {
    case Action::Today: return QStringLiteral("Add to Today");
    case Action::Schedule: return QStringLiteral("Schedule");
    case Action::Move: return QStringLiteral("Move");
    case Action::Someday: return QStringLiteral("Someday");
    case Action::Waiting: return QStringLiteral("Waiting");
    case Action::Done: return QStringLiteral("Done");
    case Action::Drop: return LetGoWording::action;
    case Action::Skip: return QStringLiteral("Skip");
    }
    return {};
}

// Typed keys are matched against these labels by actionForKey, so changing a letter changes the
// shortcut as well. The table in physicalKeys is separate and has to be kept in step by hand.
QString InboxSortQueue::keyLabel(Action action)
{
    switch (action) {
    case Action::Today: return QStringLiteral("T");
    case Action::Schedule: return QStringLiteral("S");
    case Action::Move: return QStringLiteral("M");
    case Action::Someday: return QStringLiteral("O");
    case Action::Waiting: return QStringLiteral("W");
    case Action::Done: return QStringLiteral("D");
    case Action::Drop: return QStringLiteral("X");
    case Action::Skip: return QStringLiteral("\u2192");
    }
    return {};
}

const std::map<std::uint16_t, InboxSortQueue::Action>& InboxSortQueue::physicalKeys()
{
    static const std::map<std::uint16_t, Action> keys = {
        {28, Action::Today},     // T
        {39, Action::Schedule},  // S
        {58, Action::Move},      // M
        {32, Action::Someday},   // O
        {25, Action::Waiting},   // W
        {40, Action::Done},      // D
        {53, Action::Drop},      // X
    };
    return keys;
}

std::optional<InboxSortQueue::Action> InboxSortQueue::actionForKey(const QString& key)
{
    const QString lowered = key.toLower();
    for (Action action : allActions) {
        // Skip is left out, so typing its arrow character does not trigger it.
        if (action != Action::Skip && keyLabel(action).toLower() == lowered)
            return action;
    }
    return std::nullopt;
}

// "t" gives Today whatever the key code, and "q" gives nothing even with code 28. A Cyrillic
// letter typed on the key with code 28 falls through to the table and gives Today.
std::optional<InboxSortQueue::Action> InboxSortQueue::actionForKey(const QString& characters, std::uint16_t keyCode)
{
    const bool allAscii = std::all_of(characters.cbegin(), characters.cend(), [](QChar c) { return c.unicode() < 128; });
    // all_of is true for an empty string, so emptiness needs its own test for the key code to get
    // its turn.
    if (!characters.isEmpty() && allAscii)
        return actionForKey(characters);
    const auto& keys = physicalKeys();
    const auto found = keys.find(keyCode);
    if (found == keys.end())
        return std::nullopt;
    return found->second;
}

InboxSortQueue::InboxSortQueue(const std::vector<WendrilTask>& openTasks, const QSet<QString>& staleIds)
{
    // Only the to-sort ids are copied, once; later changes to the Inbox do not add to or reorder
    // the run.
    for (const WendrilTask& task : groups(openTasks, staleIds).toTriage)
        ids.append(task.id);
}

InboxSortQueue::Groups InboxSortQueue::groups(const std::vector<WendrilTask>& tasks, const QSet<QString>& staleIds)
{
    Groups result;
    for (const WendrilTask& task : tasks) {
        // The plan day is tested before staleness, so a task that has both lands in scheduled and
        // each task in exactly one list.
        if (task.plannedAt)
            result.scheduled.push_back(task);
        else if (staleIds.contains(task.id))
            result.stale.push_back(task);
        else
            result.toTriage.push_back(task);
    }
    return result;
}

std::vector<InboxSortQueue::Action> InboxSortQueue::actions(const WendrilTask& task)
{
    return actions(task, [](const WendrilTask& t) { return !TaskHome::canEdit(TaskHome::Field::Cancel, t); });
}

std::vector<InboxSortQueue::Action> InboxSortQueue::actions(
    const WendrilTask& task, const std::function<bool(const WendrilTask&)>& refusesCancel)
{
    // Returns before refusesCancel is consulted, so the callback sees no notes.
    if (task.isNote())
        return {Action::Move, Action::Skip};
    std::vector<Action> offered;
    for (Action action : allActions) {
        if (action == Action::Drop && refusesCancel(task))
            continue;
        if (action == Action::Waiting && !task.isActive())
            continue;
        offered.push_back(action);
    }
    return offered;
}

// Compares only placement, planning and state fields. An edit to anything else, such as the title,
// does not count as a change.
bool InboxSortQueue::pickerChangedTask(const WendrilTask& before, const std::optional<WendrilTask>& after)
{
    if (!after)
        return true;
    return before.parentableId != after->parentableId || before.parentableType != after->parentableType
        || before.plannedAt != after->plannedAt || before.someday != after->someday
        || before.pinnedType != after->pinnedType || before.completed != after->completed
        || before.canceled != after->canceled || before.archived != after->archived
        || before.trashedAt != after->trashedAt;
}

std::optional<int> InboxSortQueue::currentIndex(const QSet<QString>& openIds) const
{
    // Starting at position keeps passed tasks from coming back even if they are still open. With
    // ids a, b, c, d, position 1 and a and d open, the result is 3. The max guards against a
    // negative position, since the field is public.
    for (int i = std::max(position, 0); i < ids.size(); ++i) {
        if (openIds.contains(ids.at(i)))
            return i;
    }
    return std::nullopt;
}

std::optional<QString> InboxSortQueue::currentId(const QSet<QString>& openIds) const
{
    if (const std::optional<int> index = currentIndex(openIds))
        return ids.at(*index);
    return std::nullopt;
}

std::optional<QString> InboxSortQueue::progressLabel(const QSet<QString>& openIds) const
{
    const std::optional<int> index = currentIndex(openIds);
    if (!index)
        return std::nullopt;
    // The index counts from the start of the full list, so it can jump: index 3 of four ids reads
    // "4 of 4" even if those before it vanished unanswered.
    return QString::number(*index + 1) + QStringLiteral(" of ") + QString::number(ids.size());
}

std::optional<InboxSortQueue::Answer> InboxSortQueue::lastAnswer() const
{
    if (answers.empty())
        return std::nullopt;
    return answers.back();
}

std::optional<InboxSortQueue::TakenBack> InboxSortQueue::nextForward() const
{
    if (takenBack.empty())
        return std::nullopt;
    return takenBack.back();
}

void InboxSortQueue::answer(const QString& taskId, int depth, const std::optional<HandoffChange>& handoff)
{
    const int index = int(ids.indexOf(taskId));
    // An unknown id or a task already passed, such as a second answer to the same one, changes
    // nothing and leaves the Forward entries intact.
    if (index < 0 || index < position)
        return;
    // May jump ahead: answering index 2 while position is 0 sets it to 3, and indexes 0 and 1
    // count as passed.
    position = index + 1;
    answers.push_back(Answer{taskId, index, depth, handoff});
    // A new answer starts a new course, so the steps taken back earlier can no longer be replayed.
    takenBack.clear();
}

std::optional<InboxSortQueue::Answer> InboxSortQueue::back(const std::vector<TaskActionHistory::Action>& undoneSteps)
{
    if (answers.empty())
        return std::nullopt;
    // Copied before pop_back, which would destroy the element a reference pointed to.
    Answer last = answers.back();
    answers.pop_back();
    // Returns to the answered task itself, not to where the run stood before it. If answering
    // index 2 had jumped over 0 and 1, those stay passed.
    position = last.index;
    takenBack.push_back(TakenBack{last, undoneSteps});
    return last;
}

std::optional<InboxSortQueue::TakenBack> InboxSortQueue::forward()
{
    if (takenBack.empty())
        return std::nullopt;
    TakenBack next = takenBack.back();
    takenBack.pop_back();
    // The same position answer() left behind. The remaining taken-back entries are kept, so
    // Forward can be repeated until none are left.
    position = next.answer.index + 1;
    answers.push_back(next.answer);
    return next;
}

void InboxSortQueue::remapTaskId(const QString& from, const QString& to)
{
    if (from == to)
        return;
    // Ids are replaced in place, so the position and the indexes stored in answers stay valid.
    // Answers must follow too, or their taskId would no longer match the list.
    for (QString& id : ids) {
        if (id == from)
            id = to;
    }
    for (Answer& answer : answers) {
        if (answer.taskId == from)
            answer.taskId = to;
    }
    for (TakenBack& entry : takenBack) {
        if (entry.answer.taskId == from)
            entry.answer.taskId = to;
        // Steps are remapped in every entry, not only where the answer's own id matched, because a
        // step may mention the task under another answer.
        for (TaskActionHistory::Action& step : entry.steps)
            step = TaskActionHistory::remapped(step, from, to);
    }
}

// Scheduled tasks play no part: with nothing to sort, two stale tasks give NothingToSort, while a
// list holding only scheduled ones gives InboxZero.
InboxSortQueue::Ending InboxSortQueue::Ending::of(const Groups& groups)
{
    if (groups.toTriage.empty())
        return {groups.stale.empty() ? Kind::InboxZero : Kind::NothingToSort, 0};
    return {Kind::Left, int(groups.toTriage.size())};
}

std::optional<QString> InboxSortQueue::Ending::announcement() const
{
    switch (kind) {
    // Absent rather than empty text, so the caller can tell that there is nothing to announce.
    case Kind::InboxZero: return std::nullopt;
    case Kind::NothingToSort: return QStringLiteral("Nothing left to sort");
    case Kind::Left:
        if (left == 1)
            return QStringLiteral("1 task left to sort");
        return QString::number(left) + QStringLiteral(" tasks left to sort");
    }
    return std::nullopt;
}

}  // namespace wendril
