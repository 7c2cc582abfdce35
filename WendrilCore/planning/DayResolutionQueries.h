#pragma once

#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace wendril {

class Database;

// Whether past days of the plan still need closing, from the tasks still
// open on them. The last closed day and the count of a day's resolved carry
// suggestions belong to the caller and come in as arguments.
namespace DayResolutionQueries {

// How many carry suggestions of the day (any instant in it) are resolved.
// May throw; the error reaches the caller.
using ResolvedCarryCount = std::function<int(const QDateTime& day)>;

// The open tasks (notes too) pinned into the plan of the day that contains
// `day`: not completed, canceled, archived or trashed. 0 without a query
// when the calendar has no next day.
int openPlannedTaskCount(const QDateTime& day, Database& db, const Calendar& calendar);

// Whether the day of `day` needs no closing. The carry count is asked only
// when the day still holds open pinned tasks.
bool isResolved(const QDateTime& day, const std::optional<QString>& lastClosedDate, Database& db,
    const Calendar& calendar, const ResolvedCarryCount& resolvedCarrySuggestionCount);

// The starts of the unresolved days among the `lookbackDays` days before
// `activeDay`, newest first. Every day is tried even after one fails, so one
// bad day cannot hide the rest from a retry; then the last error is thrown.
std::vector<QDateTime> openTail(const QDateTime& activeDay, const std::optional<QString>& lastClosedDate,
    Database& db, const Calendar& calendar, int lookbackDays, const ResolvedCarryCount& resolvedCarrySuggestionCount);

}  // namespace DayResolutionQueries

}  // namespace wendril
