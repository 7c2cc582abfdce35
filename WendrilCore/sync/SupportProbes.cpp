/*
 * Reads from pulled records which features the backend has, and turns a pillar's decimal values
 * into whole numbers for comparison. Each probe takes the current belief and returns the next one,
 * so the caller has to store the result. Two of the three beliefs stick once present, while the
 * pillar one follows the latest list that was not empty.
 */
#include "sync/SupportProbes.h"

#include <cmath>
#include <limits>

namespace wendril {

namespace SupportProbes {

namespace {

// One carrying record is enough. A list without one turns an unproven belief into absent but
// leaves a proven one alone, since records may simply lack the key.
template <class Support, class List, class Predicate>
Support observed(const List& list, Support current, Predicate carries)
{
    if (list.empty())
        return current;
    for (const auto& record : list) {
        if (carries(record))
            return Support::Present;
    }
    return current == Support::Present ? Support::Present : Support::Absent;
}

}  // namespace

GoalModelSupport observing(const std::vector<WendrilTask>& tasks, GoalModelSupport current)
{
    return observed(tasks, current, [](const WendrilTask& task) { return task.hasGoalIdKey; });
}

GoalModelSupport observing(const std::vector<Goal>& goals, GoalModelSupport current)
{
    return observed(goals, current, [](const Goal& goal) { return goal.hasModelFields; });
}

FolderProjectAPISupport observing(const std::vector<Folder>& folders, FolderProjectAPISupport current)
{
    if (folders.empty())
        return current;
    // The current value plays no part once the list has entries, unlike in `observed`: present can
    // fall back to absent here.
    for (const Folder& folder : folders) {
        if (folder.hasUpdatedAtKey)
            return FolderProjectAPISupport::Present;
    }
    return FolderProjectAPISupport::Absent;
}

bool nestsGoalIdKey(const std::vector<Folder>& folders)
{
    // A pillar or project may come without a task list; that counts as no evidence.
    auto anyTask = [](const std::optional<std::vector<WendrilTask>>& tasks) {
        if (!tasks)
            return false;
        for (const WendrilTask& task : *tasks) {
            if (task.hasGoalIdKey)
                return true;
        }
        return false;
    };
    // Looks at tasks directly in the pillar, then at each project's own key and the project's
    // tasks, and stops at the first hit.
    for (const Folder& folder : folders) {
        if (anyTask(folder.tasks))
            return true;
        if (!folder.projects)
            continue;
        for (const Project& project : *folder.projects) {
            if (project.hasGoalIdKey || anyTask(project.tasks))
                return true;
        }
    }
    return false;
}

}  // namespace SupportProbes

namespace FolderServerCopies {

std::optional<qint64> wholeNumber(const std::optional<double>& value)
{
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    // std::round rounds half away from zero; values beyond 64 bits are
    // clamped rather than left undefined.
    const double rounded = std::round(*value);
    // The bound lies just below 2^63, about 9.223e18, so what passes both tests fits the cast.
    // Half values move away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (rounded >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (rounded <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(rounded);
}

FolderServerCopy of(const Folder& folder)
{
    return {folder.name, wholeNumber(folder.percentage), wholeNumber(folder.sortIndex)};
}

}  // namespace FolderServerCopies

}  // namespace wendril
