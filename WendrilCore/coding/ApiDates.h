#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace wendril::ApiDates {

// Backend replies carry ISO 8601 internet date-times, with fractional seconds
// or without ("2025-01-31T09:15:00.250Z", "2025-01-31T09:15:00+01:00").
// Anything else is refused.
std::optional<QDateTime> parse(const QString& text);

// Request bodies: UTC, without fractional seconds ("2025-01-31T09:15:00Z").
QString format(const QDateTime& moment);

}  // namespace wendril::ApiDates
