#pragma once

#include "platform/Calendar.h"
#include "state/SidebarSelection.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace wendril {

// Where a new task goes: a pillar, a project, a day's Other section, the
// Inbox or, as a note, the notes page.
struct NewTaskPlace {
    enum class Kind { Folder, Project, Day, Inbox, Note };

    Kind kind = Kind::Inbox;
    QString id;     // a pillar's or project's id
    QDateTime day;  // the planned day

    static NewTaskPlace folder(const QString& id) { return {Kind::Folder, id, {}}; }
    static NewTaskPlace project(const QString& id) { return {Kind::Project, id, {}}; }
    static NewTaskPlace onDay(const QDateTime& day) { return {Kind::Day, {}, day}; }
    static NewTaskPlace inbox() { return {Kind::Inbox, {}, {}}; }
    static NewTaskPlace note() { return {Kind::Note, {}, {}}; }

    friend bool operator==(const NewTaskPlace&, const NewTaskPlace&) = default;

    // The place for the page shown: its pillar or project; the Planner's
    // day; a note on the notes page; the shown day on Today unless that day
    // is past (then the Inbox); the Inbox everywhere else.
    static NewTaskPlace forPage(const SidebarSelection& page, const QDateTime& resolvedViewedDay,
        const QDateTime& plannerDay, const QDateTime& activeDay, const Calendar& calendar);
};

}  // namespace wendril
