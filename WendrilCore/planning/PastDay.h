#pragma once

#include "planning/DayPlanBuckets.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

class Database;

// What became of a task that was on a past day's plan.
struct DayOutcome {
    enum class Kind {
        moved,     // left the day's plan, for `movedTo` or for no day
        completed, // completed during the day
        canceled,  // let go during the day
        doneLate,  // completed after the day, still on its plan until then
        carried,   // still open and still on the day's plan
    };

    Kind kind = Kind::carried;
    // For `moved`: the start of the day it went to; absent when it went to no
    // day (unscheduled, the Inbox, Someday, or a change that recorded no date).
    std::optional<QDateTime> movedTo;

    static DayOutcome moved(std::optional<QDateTime> to) { return {Kind::moved, std::move(to)}; }
    static DayOutcome completed() { return {Kind::completed, {}}; }
    static DayOutcome canceled() { return {Kind::canceled, {}}; }
    static DayOutcome doneLate() { return {Kind::doneLate, {}}; }
    static DayOutcome carried() { return {Kind::carried, {}}; }

    bool isStillToDo() const { return kind == Kind::moved || kind == Kind::carried; }

    // Targets compare as instants, whatever their time zones.
    friend bool operator==(const DayOutcome& a, const DayOutcome& b)
    {
        return a.kind == b.kind && (a.kind != Kind::moved || a.movedTo == b.movedTo);
    }
};

// One task on a past day's plan. Identified by `id` in lists.
struct PastDayEntry {
    QString id;
    QString title;  // the current title: titles are not rebuilt
    DayOutcome outcome;
    std::optional<DayPageSection> section;  // absent when no section can be told
    double sortIndex = 0;                   // position inside the section, smaller first
    bool isDegraded = false;                // rests on the task row alone: the task has no schedule history

    friend bool operator==(const PastDayEntry&, const PastDayEntry&) = default;
};

// A past day's plan as rebuilt from the activity log.
struct PastDayRecord {
    std::vector<PastDayEntry> entries;  // in display order
    // The log does not reach back to the day's start, so tasks may be missing.
    bool isDegraded = false;

    int doneCount() const;      // completed or done late
    int movedCount() const;     // moved anywhere, or to no day
    int carriedCount() const;   // still open on the day's plan
    int canceledCount() const;  // let go

    friend bool operator==(const PastDayRecord&, const PastDayRecord&) = default;
};

// Rebuilds a past day's plan. Nothing stores a day's plan as it was, so the
// schedule history that the task and day-plan writes append ("scheduled",
// "pinned", "moved", "someday_toggled") is replayed against the current task
// rows. Only reads, all through the caller's `db`.
namespace DayReconstruction {

// The day that contains `day` in `calendar`; reads the earliest log instant
// first.
PastDayRecord reconstruct(const QDateTime& day, Database& db, const Calendar& calendar);

// The same with the earliest log instant given, for callers that rebuild
// several days.
PastDayRecord reconstruct(
    const QDateTime& day, Database& db, const std::optional<QDateTime>& earliestLog, const Calendar& calendar);

// The instant of the earliest activity-log row; absent when there is none.
std::optional<QDateTime> earliestLog(Database& db);

}  // namespace DayReconstruction

}  // namespace wendril
