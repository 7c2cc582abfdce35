#pragma once

#include <QDateTime>
#include <QJsonValue>

#include <optional>

namespace wendril {

// Reading and writing the small JSON values that review state keeps in the
// preferences, where time points are seconds since 2001-01-01 00:00:00 UTC.
namespace StoredJson {

double secondsSinceReferenceDate(const QDateTime& moment);
// Absent for a number that is not finite or names no representable moment.
std::optional<QDateTime> fromSecondsSinceReferenceDate(double seconds);

// An integral JSON number within ±1e9 as an int; absent for anything else.
std::optional<int> wholeNumber(const QJsonValue& value);

}  // namespace StoredJson

}  // namespace wendril
