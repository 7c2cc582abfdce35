#pragma once

// Reading crash reports ("Wendril-….ips": a JSON header line, then a JSON
// body) and remembering which ones were handled. Pure: no files, no state.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace wendril {

struct ParsedCrashReport {
    QString appName;
    QString bundleId;
    QString appVersion;
    QString buildVersion;
    QString osVersion;
    QString exceptionType;
    QString signal;
    QString terminationReason;
    int faultingThreadIndex = 0;
    QStringList frames;  // the crashed thread's first frames, formatted

    friend bool operator==(const ParsedCrashReport&, const ParsedCrashReport&) = default;
};

namespace IPSCrashParser {

inline constexpr int maxFrames = 15;

// None when the text is not a crash report (bug type "309") with threads.
std::optional<ParsedCrashReport> parse(const QString& text);
// The identifier is the prefix itself or begins with the prefix and ".".
bool isOurs(const QString& bundleId, const QString& bundleIdPrefix);

}  // namespace IPSCrashParser

// The names of the reports already handled, oldest first, at most 50.
class CrashReportLedger {
public:
    static constexpr int maxEntries = 50;

    explicit CrashReportLedger(const QStringList& seen = {});
    const QStringList& seen() const { return seen_; }
    QStringList unseen(const QStringList& names) const;
    void markSeen(const QString& name);

    friend bool operator==(const CrashReportLedger&, const CrashReportLedger&) = default;

private:
    QStringList seen_;
};

}  // namespace wendril
