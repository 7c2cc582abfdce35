#pragma once

// The light reader behind the feedback's "Last crash" line: one summary per
// crash file, and the newest of this application's.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace wendril {

struct CrashReportSummary {
    QString fileName;
    QString exceptionType;  // "EXC_BAD_ACCESS (SIGSEGV)", a termination indicator, or "Unknown"
    std::optional<QString> bundleID;
    std::optional<QDateTime> timestamp;

    // "<file> — <exception>".
    QString displayString() const;
    friend bool operator==(const CrashReportSummary&, const CrashReportSummary&) = default;
};

namespace CrashReportParser {

// None when the first line is no JSON object; a body that does not parse
// still gives a summary, of an "Unknown" crash.
std::optional<CrashReportSummary> parse(const QString& fileName, const QString& contents);
// The newest summary of one of the bundle identifiers: a dated one beats an
// undated one, then by time, then by name; among equals the first listed.
std::optional<CrashReportSummary> mostRecent(
    const std::vector<std::pair<QString, QString>>& reports, const QStringList& matchingBundleIDs);
// "2025-01-15 10:23:45.00 -0800" or the same without fractions.
std::optional<QDateTime> headerDate(const QString& text);

}  // namespace CrashReportParser

}  // namespace wendril
