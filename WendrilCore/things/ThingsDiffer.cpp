/*
 * Compares a new snapshot with the remembered one by uuid and sorts the rows into created, updated
 * and deleted. diff() can leave the baseline alone, so a caller may act on the changes first and
 * call advance() afterwards. After reset() the next diff reports the rows it is given as created
 * again.
 */
#include "things/ThingsDiffer.h"

#include <QHash>

namespace wendril {

namespace {

// The index points into `tasks`, which must outlive it unchanged. Of two rows with the same uuid
// the last one wins.
QHash<QString, const ThingsTask*> indexed(const std::vector<ThingsTask>& tasks)
{
    QHash<QString, const ThingsTask*> index;
    index.reserve(qsizetype(tasks.size()));
    for (const ThingsTask& task : tasks)
        index.insert(task.uuid, &task);
    return index;
}

bool unchanged(const ThingsTask& now, const ThingsTask& before)
{
    // A new title or note counts only through the modification date. A row that is trashed but
    // still in the snapshot is an update, not a deletion.
    return now.userModificationDate == before.userModificationDate && now.status == before.status
        && now.trashed == before.trashed;
}

void compare(const std::vector<ThingsTask>& current, const std::vector<ThingsTask>& baseline, ThingsDiff& diff,
    QStringList& gone)
{
    const QHash<QString, const ThingsTask*> before = indexed(baseline);
    const QHash<QString, const ThingsTask*> now = indexed(current);
    for (const ThingsTask& task : current) {
        const ThingsTask* previous = before.value(task.uuid);
        if (!previous)
            diff.created.push_back(task);
        else if (!unchanged(task, *previous))
            diff.updated.push_back(task);
    }
    // This walks a hash, so the order of the deleted uuids is unspecified.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!now.contains(it.key()))
            gone.append(it.key());
    }
}

}  // namespace

ThingsDiff ThingsDiffer::diff(const ThingsSnapshot& current, bool advance)
{
    ThingsDiff result;
    if (!previous_) {
        result.created = current.tasks;
        result.created.insert(result.created.end(), current.projects.begin(), current.projects.end());
    } else {
        QStringList goneTasks;
        QStringList goneProjects;
        // To-dos and projects are matched separately, so a to-do turned into a project shows up as
        // created and as deleted under the same uuid.
        compare(current.tasks, previous_->tasks, result, goneTasks);
        compare(current.projects, previous_->projects, result, goneProjects);
        result.deleted = goneTasks + goneProjects;
    }
    result.areas = current.areas;
    result.headings = current.headings;
    if (advance)
        previous_ = current;
    return result;
}

void ThingsDiffer::advance(const ThingsSnapshot& to)
{
    previous_ = to;
}

void ThingsDiffer::reset()
{
    previous_.reset();
}

}  // namespace wendril
