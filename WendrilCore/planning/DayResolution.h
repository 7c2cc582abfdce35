#pragma once

#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Whether a past day still needs closing. A day is settled once nothing open
// is left on its plan, once the user closed it (or a later day), or once every
// open task on it has had its carry-over suggestion accepted or declined.
namespace wendril::DayResolution {

// True when the day needs no closing. `lastClosedDate` counts only when it has
// the shape of a day string; day strings compare as plain text.
bool isResolved(const QString& dayString, int openPlannedTaskCount, const std::optional<QString>& lastClosedDate,
    int openTasksWithResolvedCarrySuggestion);

// The starts of the unresolved days among the `lookbackDays` days before
// `activeDay`, newest first. Days the calendar cannot produce are skipped.
std::vector<QDateTime> openTail(const QDateTime& activeDay, int lookbackDays, const Calendar& calendar,
    const std::function<bool(const QDateTime&)>& isResolved);

// True for ten characters with "-" at offsets 4 and 7 and number characters
// (of any script) elsewhere. Whether the day exists is not checked.
bool isDayString(const QString& text);

}  // namespace wendril::DayResolution

// The one-time normalisation of the stored last closed day, run once per
// installation at start-up. "Today" here is the calendar day of `now`, not the
// active day.
namespace wendril::LifecycleMigration {

// The last closed day to keep: absent for a missing value or one that is no
// day string; a day later than today becomes today; today itself counts as
// closed only when the user already planned this morning, else only up to
// yesterday; any earlier day stays as it is.
std::optional<QString> normalizedLastClosedDate(const std::optional<QString>& stored,
    const std::optional<QString>& lastMorningPlanDate, const QDateTime& now, const Calendar& calendar);

}  // namespace wendril::LifecycleMigration
