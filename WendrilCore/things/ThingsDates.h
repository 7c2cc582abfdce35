#pragma once

#include <QString>
#include <QTimeZone>

#include <optional>

namespace wendril {

// Things stores a day as one packed integer: the year in bits 16 to 31, the
// month in bits 12 to 15 and the day of the month in bits 7 to 11 (bits 0 to
// 6 unused), so a day packs as year × 65536 + month × 4096 + day × 128.
namespace ThingsDates {

qint64 pack(int year, int month, int day);

// The packed day's midnight in `zone` as an ISO 8601 internet date-time with
// the zone's offset ("2025-03-04T00:00:00+01:00", "…Z" at offset 0); none for
// 0, a year outside 2000 to 2100 or a day that does not exist.
std::optional<QString> midnight(qint64 packed, const QTimeZone& zone);

// The day ("yyyy-MM-dd") of an ISO 8601 date-time, with or without
// fractional seconds. An instant at exactly 00:00:00 UTC stands for a whole
// day and is read in UTC; any other instant is read in `zone`. None for text
// that is no such date-time (a bare date included).
std::optional<QString> day(const QString& isoDateTime, const QTimeZone& zone);

}  // namespace ThingsDates

}  // namespace wendril
