#pragma once

#include "models/TaskMarkers.h"
#include "models/WendrilTask.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace wendril {

// The actions and people switched on in a page's marker filter bar. Names
// are kept by `TaskMarkers::key`; several switched-on markers narrow the list
// (a task needs all of them), across both kinds.
struct MarkerFilter {
    // The markers a filter bar offers: actions in `MarkerSuggestions::
    // orderedActions` order, people by name; each once, first spelling met.
    struct Available {
        QStringList actions;
        QStringList people;
        bool isEmpty() const { return actions.isEmpty() && people.isEmpty(); }
        friend bool operator==(const Available&, const Available&) = default;
    };

    QSet<QString> actions;  // lower-cased
    QSet<QString> people;   // lower-cased

    MarkerFilter() = default;
    MarkerFilter(QSet<QString> actions, QSet<QString> people)
        : actions(std::move(actions)), people(std::move(people))
    {
    }

    bool isEmpty() const { return actions.isEmpty() && people.isEmpty(); }
    bool isSelected(const QString& name, TaskMarkers::Kind kind) const;
    void toggle(const QString& name, TaskMarkers::Kind kind);
    // An empty filter passes everything.
    bool matches(const TaskMarkers& markers) const;

    // The items that pass, in order. An item whose task has no entry in
    // `markers` has no markers, so it passes only an empty filter.
    template <class Item, class IdOf>
    std::vector<Item> filter(
        const std::vector<Item>& items, IdOf&& id, const QHash<QString, TaskMarkers>& markers) const
    {
        if (isEmpty())
            return items;
        std::vector<Item> kept;
        for (const Item& item : items) {
            const auto found = markers.constFind(id(item));
            if (matches(found == markers.constEnd() ? TaskMarkers::empty : *found))
                kept.push_back(item);
        }
        return kept;
    }

    // Only the switched-on names still offered, so a marker that left the
    // page switches itself off.
    MarkerFilter pruned(const Available& available) const;

    // A task's markers for filtering: its title's, with its notes' names
    // added (the tokens stay the title's).
    static TaskMarkers markers(const QString& title, const std::optional<QString>& notes);
    static Available available(const std::vector<TaskMarkers>& markers, const QLocale& locale);

    friend bool operator==(const MarkerFilter&, const MarkerFilter&) = default;
};

// The markers of every task on a page, parsed once per change of its tasks.
struct MarkerIndex {
    // Only tasks with at least one action or person have an entry.
    QHash<QString, TaskMarkers> markersById;
    MarkerFilter::Available available;

    MarkerIndex() = default;
    MarkerIndex(const std::vector<WendrilTask>& tasks, const QLocale& locale);
    // A task listed in two sections counts once.
    MarkerIndex(const std::vector<std::vector<WendrilTask>>& sections, const QLocale& locale);

    std::vector<WendrilTask> filter(const std::vector<WendrilTask>& tasks, const MarkerFilter& filter) const;
    // Whether a non-empty filter has hidden every task of every section.
    bool showsNothing(const std::vector<std::vector<WendrilTask>>& sections, const MarkerFilter& filter) const;

    friend bool operator==(const MarkerIndex&, const MarkerIndex&) = default;
};

// The chips of a task row: its waiting state first, then its markers.
struct MarkerChip {
    enum class Kind {
        Waiting,   // waits on the person; the follow-up is not yet due
        FollowUp,  // waits on the person; the follow-up is due
        Action,
        Person,
    };
    Kind kind = Kind::Action;
    QString name;

    // `markers`: the title's only. `waitingOn`: the person of the task's
    // open follow-up; `followUpDue`: its chase day is today or earlier.
    static std::vector<MarkerChip> chips(
        const TaskMarkers& markers, const std::optional<QString>& waitingOn, bool followUpDue);

    friend bool operator==(const MarkerChip&, const MarkerChip&) = default;
};

}  // namespace wendril
