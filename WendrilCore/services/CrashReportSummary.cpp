/*
 * Reads a crash file as two JSON texts, a one-line header and the body after the first line feed,
 * and picks the newest report of the given bundle identifiers. Only the header has to parse: other
 * values that are missing or of the wrong type leave their field empty or "Unknown". headerDate()
 * brings header times to UTC, and mostRecent() compares them.
 */
#include "services/CrashReportSummary.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace wendril {

QString CrashReportSummary::displayString() const
{
    return fileName + QStringLiteral(" \u2014 ") + exceptionType;
}

std::optional<QDateTime> CrashReportParser::headerDate(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})(?:\.(\d{1,3}))? ([+-])(\d{2})(\d{2})$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The C locale keeps the reading independent of the user's settings; an impossible date such
    // as February 30 matches the pattern but is refused here.
    QDateTime local = QLocale::c().toDateTime(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!local.isValid())
        return std::nullopt;
    const int sign = match.captured(3) == QLatin1String("-") ? -1 : 1;
    const int offset = sign * (match.captured(4).toInt() * 3600 + match.captured(5).toInt() * 60);
    // The digits are a decimal fraction, so they are padded on the right: ".5" is 500 milliseconds
    // and ".05" is 50.
    const int milliseconds = match.captured(2).isEmpty() ? 0 : match.captured(2).leftJustified(3, u'0').toInt();
    // This keeps the clock reading and changes the moment it means: 10:23:45 -0800 has an offset
    // of -28800 seconds and comes out as 18:23:45 UTC.
    local.setTimeZone(QTimeZone(offset));
    return local.addMSecs(milliseconds).toUTC();
}

std::optional<CrashReportSummary> CrashReportParser::parse(const QString& fileName, const QString& contents)
{
    const qsizetype lineFeed = contents.indexOf(u'\n');
    if (lineFeed < 0)
        return std::nullopt;
    const QJsonDocument header = QJsonDocument::fromJson(contents.left(lineFeed).toUtf8());
    if (!header.isObject())
        return std::nullopt;
    CrashReportSummary summary;
    summary.fileName = fileName;
    const QJsonValue bundle = header.object().value(QStringLiteral("bundleID"));
    if (bundle.isString())
        summary.bundleID = bundle.toString();
    const QJsonValue timestamp = header.object().value(QStringLiteral("timestamp"));
    if (timestamp.isString())
        summary.timestamp = headerDate(timestamp.toString());

    // Set before the body is read, so it stands when the body is broken or names neither a type
    // nor an indicator.
    summary.exceptionType = QStringLiteral("Unknown");
    const QJsonDocument body = QJsonDocument::fromJson(contents.mid(lineFeed + 1).toUtf8());
    if (body.isObject()) {
        const QJsonObject exception = body.object().value(QStringLiteral("exception")).toObject();
        const QJsonValue indicator =
            body.object().value(QStringLiteral("termination")).toObject().value(QStringLiteral("indicator"));
        // The exception's type goes first and may gain the signal in brackets; the termination
        // indicator counts only without such a type.
        if (exception.value(QStringLiteral("type")).isString()) {
            summary.exceptionType = exception.value(QStringLiteral("type")).toString();
            if (exception.value(QStringLiteral("signal")).isString())
                summary.exceptionType += QStringLiteral(" (") + exception.value(QStringLiteral("signal")).toString() + u')';
        } else if (indicator.isString()) {
            summary.exceptionType = indicator.toString();
        }
    }
    return summary;
}

std::optional<CrashReportSummary> CrashReportParser::mostRecent(
    const std::vector<std::pair<QString, QString>>& reports, const QStringList& matchingBundleIDs)
{
    // True only when `a` ranks strictly higher, so the loop below keeps the earlier of two it
    // cannot rank.
    const auto greater = [](const CrashReportSummary& a, const CrashReportSummary& b) {
        if (a.timestamp.has_value() != b.timestamp.has_value())
            return a.timestamp.has_value();
        if (a.timestamp)
            return *a.timestamp > *b.timestamp;
        return a.fileName > b.fileName;
    };
    std::optional<CrashReportSummary> newest;
    for (const auto& [name, contents] : reports) {
        std::optional<CrashReportSummary> summary = parse(name, contents);
        // A report without a bundle identifier cannot be known as ours and is passed over.
        if (!summary || !summary->bundleID || !matchingBundleIDs.contains(*summary->bundleID))
            continue;
        if (!newest || greater(*summary, *newest))
            newest = std::move(summary);
    }
    return newest;
}

}  // namespace wendril
