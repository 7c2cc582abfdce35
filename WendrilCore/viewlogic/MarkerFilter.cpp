/*
 * Narrows a page's tasks by the markers switched on and builds the chips for a row. MarkerIndex
 * parses each task once, keeping its markers by id and collecting the names the filter bar can
 * offer. MarkerFilter then tests tasks against those stored markers, and pruned drops choices the
 * page no longer offers. Names are compared by TaskMarkers::key throughout, while the offered
 * names and chips keep a readable spelling.
 */
#include "viewlogic/MarkerFilter.h"

#include "viewlogic/MarkerSuggestions.h"

#include <QCollator>

#include <algorithm>

namespace wendril {

namespace {

// Offered names are spellings but the filter holds keys, so they must be converted before the two
// can be intersected.
QSet<QString> keys(const QStringList& names)
{
    QSet<QString> result;
    for (const QString& name : names)
        result.insert(TaskMarkers::key(name));
    return result;
}

}  // namespace

bool MarkerFilter::isSelected(const QString& name, TaskMarkers::Kind kind) const
{
    return (kind == TaskMarkers::Kind::Action ? actions : people).contains(TaskMarkers::key(name));
}

void MarkerFilter::toggle(const QString& name, TaskMarkers::Kind kind)
{
    QSet<QString>& set = kind == TaskMarkers::Kind::Action ? actions : people;
    const QString k = TaskMarkers::key(name);
    // remove reports whether the key was there, so one call both tests and switches off. Switching
    // off the last marker leaves an empty filter, which passes everything again.
    if (!set.remove(k))
        set.insert(k);
}

bool MarkerFilter::matches(const TaskMarkers& markers) const
{
    if (isEmpty())
        return true;
    const QSet<QString> taskActions = markers.actionKeys();
    const QSet<QString> taskPeople = markers.personKeys();
    // all_of is true for an empty set, so a filter with people only ignores a task's actions. With
    // one action and two people switched on, a task that has the action and just one of them
    // fails.
    return std::all_of(actions.begin(), actions.end(), [&](const QString& k) { return taskActions.contains(k); })
        && std::all_of(people.begin(), people.end(), [&](const QString& k) { return taskPeople.contains(k); });
}

MarkerFilter MarkerFilter::pruned(const Available& available) const
{
    return MarkerFilter(actions & keys(available.actions), people & keys(available.people));
}

TaskMarkers MarkerFilter::markers(const QString& title, const std::optional<QString>& notes)
{
    const TaskMarkers fromTitle = TaskMarkers::parse(title);
    if (!notes || notes->isEmpty())
        return fromTitle;
    return fromTitle.merged(TaskMarkers::parse(*notes));
}

MarkerFilter::Available MarkerFilter::available(const std::vector<TaskMarkers>& markers, const QLocale& locale)
{
    QStringList actionNames, personNames;
    for (const TaskMarkers& entry : markers) {
        actionNames += entry.actions;
        personNames += entry.people;
    }
    Available result;
    // distinct runs before the sorting, so the spelling kept depends on the order of the tasks,
    // not on the alphabet.
    result.actions = MarkerSuggestions::orderedActions(TaskMarkers::distinct(actionNames), locale);
    result.people = TaskMarkers::distinct(personNames);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The sort ignores case and follows the locale; being stable, it leaves names that compare
    // equal in the order they were met.
    std::stable_sort(result.people.begin(), result.people.end(),
        [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return result;
}

MarkerIndex::MarkerIndex(const std::vector<WendrilTask>& tasks, const QLocale& locale)
    : MarkerIndex(std::vector<std::vector<WendrilTask>>{tasks}, locale)
{
}

MarkerIndex::MarkerIndex(const std::vector<std::vector<WendrilTask>>& sections, const QLocale& locale)
{
    QSet<QString> seen;
    std::vector<TaskMarkers> found;
    for (const std::vector<WendrilTask>& section : sections) {
        for (const WendrilTask& task : section) {
            if (seen.contains(task.id))
                continue;
            // Marked as seen before the check for markers, so a task without any is not parsed
            // again in a later section.
            seen.insert(task.id);
            TaskMarkers markers = MarkerFilter::markers(task.title, task.description);
            if (markers.isEmpty())
                continue;
            // The copy into the hash must come before the move below, which gives the markers
            // away.
            markersById.insert(task.id, markers);
            found.push_back(std::move(markers));
        }
    }
    available = MarkerFilter::available(found, locale);
}

// Looks up the markers found at construction, so the index must be rebuilt when tasks change. A
// task added since has no entry and is hidden by any non-empty filter.
std::vector<WendrilTask> MarkerIndex::filter(const std::vector<WendrilTask>& tasks, const MarkerFilter& filter) const
{
    return filter.filter(tasks, [](const WendrilTask& task) { return task.id; }, markersById);
}

// An empty filter gives false even on an empty page, since the filter is then not the reason. With
// a non-empty filter, sections that had no tasks to begin with also count as showing nothing.
bool MarkerIndex::showsNothing(const std::vector<std::vector<WendrilTask>>& sections, const MarkerFilter& filter) const
{
    if (filter.isEmpty())
        return false;
    // `this->` is needed because the parameter `filter` hides the method of that name.
    return std::all_of(sections.begin(), sections.end(),
        [&](const std::vector<WendrilTask>& section) { return this->filter(section, filter).empty(); });
}

std::vector<MarkerChip> MarkerChip::chips(
    const TaskMarkers& markers, const std::optional<QString>& waitingOn, bool followUpDue)
{
    std::vector<MarkerChip> result;
    if (waitingOn)
        result.push_back({followUpDue ? Kind::FollowUp : Kind::Waiting, *waitingOn});
    // The first chip already says "waiting" and names the person.
    for (const QString& action : markers.actions) {
        // Without an open follow-up, a "waiting" action is shown as an ordinary chip.
        if (waitingOn && TaskMarkers::key(action) == TaskMarkers::waitingAction)
            continue;
        result.push_back({Kind::Action, action});
    }
    for (const QString& person : markers.people) {
        // Compared by key, so another spelling of the same person is dropped too. Waiting on P
        // with actions "waiting" and "call" and people P and Q gives three chips: Waiting P,
        // Action call, Person Q.
        if (waitingOn && TaskMarkers::key(person) == TaskMarkers::key(*waitingOn))
            continue;
        result.push_back({Kind::Person, person});
    }
    return result;
}

}  // namespace wendril
