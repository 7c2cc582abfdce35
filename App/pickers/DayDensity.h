#pragma once

// How full each day already is, as the pickers' calendars show it under the
// day number: tasks planned into a section, tasks planned without one, and
// calendar events. A snapshot read when a calendar comes on screen.

#include "database/DatabaseManager.h"
#include "models/CalendarEvent.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace wendril::pickers {

struct DensityInfo {
    qint64 pinnedCount = 0;   // Big 3 or Other
    qint64 eveningCount = 0;
    qint64 regularCount = 0;  // no section (or an unknown one)
    qint64 eventCount = 0;

    qint64 taskCount() const { return pinnedCount + eveningCount + regularCount; }
    qint64 total() const { return taskCount() + eventCount; }
    friend bool operator==(const DensityInfo&, const DensityInfo&) = default;
};

// Keyed by the local day; a day with nothing has no entry.
using DensityMap = std::map<QDate, DensityInfo>;

DensityMap countDensity(
    const std::vector<WendrilTask>& tasks, const std::vector<CalendarEvent>& events, const Calendar& calendar);

// Reads the tasks planned in [start, end) (Trash left out, every state and
// kind counted) and the events that start then. A failed read is logged
// with `errorText` and gives none, so the caller keeps what it showed.
std::optional<DensityMap> loadDensity(DatabaseManager& db, const QDateTime& start, const QDateTime& end,
    const Calendar& calendar, const char* errorText);

// "Tue Mar 4 · 3 tasks (1★ 2☽) · 1 event": the day's summary after its
// formatted date.
QString densitySummary(const QString& dateText, const DensityInfo* density);

// The dots under a day number, left to right; a dot shows presence only.
struct DensityDots {
    bool planned = false;  // star colour: Big 3, Other or Evening
    bool regular = false;  // tertiary text colour
    bool events = false;   // success colour
    int count() const { return int(planned) + int(regular) + int(events); }
    friend bool operator==(const DensityDots&, const DensityDots&) = default;
};
DensityDots densityDots(const DensityInfo& density);

}  // namespace wendril::pickers
