#pragma once

// Crashes are reported on the next launch. This platform writes no crash
// reports of its own, so the program writes them: fatal signals leave a
// report in the crash-report format the parser reads ("Wendril-….ips" in
// the reports folder), written from the signal handler with async-signal-
// safe calls only, and an uncaught C++ exception leaves a breadcrumb with
// its name, reason and stack first. The scan at the next launch sends each
// new report of this application once, as a "$exception" usage event.

#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "services/CrashReports.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace wendril::CrashReporter {

inline const QString seenReportsKey = QStringLiteral("crashReporter.seenReports");
inline const QString lastSeenDateKey = QStringLiteral("crashReporter.lastSeenDate");
inline const QString breadcrumbFileName = QStringLiteral("crash-breadcrumb.json");
// The bundle identifiers of this application's builds begin with it.
inline const QString bundleIdPrefix = QStringLiteral("com.wendril.deskapp");
// The report names of this application's editions, each followed by "-".
inline const QStringList processNames{QStringLiteral("Wendril"), QStringLiteral("Wendril Dev"),
    QStringLiteral("Wendril (Alpha)")};
inline constexpr int reportsPerLaunch = 5;
inline constexpr qint64 firstScanWindow = 604800;  // seconds: 7 days
inline constexpr qint64 breadcrumbMatch = 900;     // seconds either way

// What a report says about the program that crashed.
struct Identity {
    QString processName = QStringLiteral("Wendril");
    QString bundleId = bundleIdPrefix;
    QString appVersion;
    QString buildVersion;
    QString osVersion;
};

// Creates both folders and installs the handlers for fatal signals and for
// std::terminate, chaining to the ones installed before; `clock` (which lives
// as long as the process) stamps the breadcrumb of an uncaught exception.
// Once per process.
void install(
    const QString& reportsFolder, const QString& breadcrumbFolder, const Identity& identity, const Clock& clock);

struct Breadcrumb {
    QString name;
    QString reason;
    QStringList stack;
    QDateTime timestamp;

    friend bool operator==(const Breadcrumb&, const Breadcrumb&) = default;
};

// Writes the breadcrumb atomically: the reason cut to 500 characters, the
// first 20 stack lines.
void writeBreadcrumb(const QString& path, const QString& name, const QString& reason, const QStringList& stack,
    const QDateTime& now);
// None when missing, unreadable or no JSON object; missing members take
// their defaults.
std::optional<Breadcrumb> loadBreadcrumb(const QString& path);
void clearBreadcrumb(const QString& path);

// The "$exception" event of one report, with the breadcrumb's three
// properties when it was written within 15 minutes of the report.
QJsonObject eventProperties(const ParsedCrashReport& report, const QString& reportName, const QDateTime& modified,
    const std::optional<Breadcrumb>& breadcrumb);

// Only crash reports written after this moment are considered; giving
// consent moves it to now, so older crashes are never sent.
void setLastSeenDate(PreferenceStore& defaults, const QDateTime& date);

struct Scan {
    QString reportsFolder;
    QString breadcrumbPath;
    PreferenceStore& defaults;
    const Clock& clock;
    // Analytics was initialised and the user consents.
    std::function<bool()> maySend;
    std::function<void(const QString& event, const QJsonObject& properties)> track;
};

// Sends the reports of this application new since the last scan, at most
// five, oldest first; returns how many were sent.
int scanAndReport(const Scan& scan);

}  // namespace wendril::CrashReporter
