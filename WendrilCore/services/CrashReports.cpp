/*
 * Turns the text of a crash report into plain fields and remembers by name which reports were
 * handled. The parser reads the first line and the rest as two JSON objects, rejects input of the
 * wrong shape, and fills missing details with placeholders. Frames come last, because they need
 * both the faulting thread's index and the list of image names. The ledger works apart from the
 * parser and lives in memory only, so keeping it between runs means storing seen() and passing it
 * back to the constructor.
 */
#include "services/CrashReports.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

namespace wendril {

namespace {

std::optional<QJsonObject> object(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The first string among the candidates; "unknown" when there is none.
QString firstString(std::initializer_list<QJsonValue> candidates)
{
    for (const QJsonValue& value : candidates) {
        if (value.isString())
            return value.toString();
    }
    return QStringLiteral("unknown");
}

std::optional<qint64> integer(const QJsonValue& value)
{
    // Addresses need all 64 bits: read as an integer, never through a double.
    constexpr qint64 notInteger = std::numeric_limits<qint64>::min();
    // toInteger hands back the sentinel for a fraction or a number outside 64 bits, so 1.5 counts
    // as no integer. The smallest qint64 is given up for this.
    const qint64 number = value.isDouble() ? value.toInteger(notInteger) : notInteger;
    if (number == notInteger)
        return std::nullopt;
    return number;
}

}  // namespace

std::optional<ParsedCrashReport> IPSCrashParser::parse(const QString& text)
{
    const qsizetype lineFeed = text.indexOf(u'\n');
    if (lineFeed < 0)
        return std::nullopt;
    const std::optional<QJsonObject> header = object(text.left(lineFeed));
    const std::optional<QJsonObject> body = object(text.mid(lineFeed + 1));
    if (!header || !body)
        return std::nullopt;
    // A header that has the member decides alone, even when the body disagrees. The value must be
    // a string: toString gives an empty one for the number 309, which is then rejected.
    const QJsonValue bugType = header->contains(QStringLiteral("bug_type")) ? header->value(QStringLiteral("bug_type"))
                                                                             : body->value(QStringLiteral("bug_type"));
    if (bugType.toString() != QLatin1String("309"))
        return std::nullopt;
    const QJsonArray threads = body->value(QStringLiteral("threads")).toArray();
    if (threads.isEmpty())
        return std::nullopt;
    // The steps below read the items as objects, so one malformed thread rejects the whole report.
    for (const QJsonValue& thread : threads) {
        if (!thread.isObject())
            return std::nullopt;
    }

    const QJsonObject bundleInfo = body->value(QStringLiteral("bundleInfo")).toObject();
    ParsedCrashReport report;
    report.appName = firstString({header->value(QStringLiteral("app_name")), body->value(QStringLiteral("procName"))});
    report.bundleId = firstString(
        {header->value(QStringLiteral("bundleID")), bundleInfo.value(QStringLiteral("CFBundleIdentifier"))});
    report.appVersion = firstString({header->value(QStringLiteral("app_version")),
        bundleInfo.value(QStringLiteral("CFBundleShortVersionString"))});
    report.buildVersion = firstString(
        {header->value(QStringLiteral("build_version")), bundleInfo.value(QStringLiteral("CFBundleVersion"))});
    report.osVersion = firstString({header->value(QStringLiteral("os_version")),
        body->value(QStringLiteral("osVersion")).toObject().value(QStringLiteral("train"))});

    const QJsonObject exception = body->value(QStringLiteral("exception")).toObject();
    const auto orUnknown = [](const QJsonValue& value) {
        return value.isString() ? value.toString() : QStringLiteral("UNKNOWN");
    };
    report.exceptionType = orUnknown(exception.value(QStringLiteral("type")));
    report.signal = orUnknown(exception.value(QStringLiteral("signal")));

    const QJsonObject termination = body->value(QStringLiteral("termination")).toObject();
    if (termination.value(QStringLiteral("indicator")).isString()) {
        report.terminationReason = termination.value(QStringLiteral("indicator")).toString();
    } else {
        // Namespace SIGNAL with code 11 gives "SIGNAL 11". With only one of the two there is no
        // stray space, and with neither the reason stays empty.
        QStringList parts;
        if (termination.value(QStringLiteral("namespace")).isString())
            parts << termination.value(QStringLiteral("namespace")).toString();
        if (const std::optional<qint64> code = integer(termination.value(QStringLiteral("code"))))
            parts << QString::number(*code);
        report.terminationReason = parts.join(u' ');
    }

    // An index out of range falls back to the first thread marked as triggered, then to the
    // default 0, which exists because an empty thread list was rejected above.
    const std::optional<qint64> faulting = integer(body->value(QStringLiteral("faultingThread")));
    if (faulting && *faulting >= 0 && *faulting < threads.size()) {
        report.faultingThreadIndex = int(*faulting);
    } else {
        for (qsizetype i = 0; i < threads.size(); ++i) {
            if (threads.at(i).toObject().value(QStringLiteral("triggered")).toBool()) {
                report.faultingThreadIndex = int(i);
                break;
            }
        }
    }

    // Frames refer to images by position, so a nameless image becomes "?"; skipping it would shift
    // the ones after it.
    QStringList images;
    for (const QJsonValue& image : body->value(QStringLiteral("usedImages")).toArray()) {
        const QJsonValue name = image.toObject().value(QStringLiteral("name"));
        images << (name.isString() ? name.toString() : QStringLiteral("?"));
    }
    const QJsonArray frames =
        threads.at(report.faultingThreadIndex).toObject().value(QStringLiteral("frames")).toArray();
    for (qsizetype i = 0; i < frames.size() && i < maxFrames; ++i) {
        const QJsonObject frame = frames.at(i).toObject();
        const std::optional<qint64> index = integer(frame.value(QStringLiteral("imageIndex")));
        const QString image = index && *index >= 0 && *index < images.size() ? images.at(*index) : QStringLiteral("?");
        const QJsonValue symbol = frame.value(QStringLiteral("symbol"));
        // Symbol main at location 52 gives the image name, a tab and "main + 52". Without a
        // symbol, offset 4096 gives "0x1000" after the tab. A missing number counts as 0.
        if (symbol.isString())
            report.frames << image + u'\t' + symbol.toString() + QStringLiteral(" + ")
                    + QString::number(integer(frame.value(QStringLiteral("symbolLocation"))).value_or(0));
        else
            report.frames << image + QStringLiteral("\t0x")
                    + QString::number(integer(frame.value(QStringLiteral("imageOffset"))).value_or(0), 16);
    }
    return report;
}

bool IPSCrashParser::isOurs(const QString& bundleId, const QString& bundleIdPrefix)
{
    // The dot keeps out longer names: with prefix com.example.app, com.example.app.dev matches but
    // com.example.apple does not.
    return bundleId == bundleIdPrefix || bundleId.startsWith(bundleIdPrefix + u'.');
}

// The oldest names stand at the front, so a list of 53 loses its first 3.
CrashReportLedger::CrashReportLedger(const QStringList& seen)
    : seen_(seen.size() > maxEntries ? seen.mid(seen.size() - maxEntries) : seen)
{
}

QStringList CrashReportLedger::unseen(const QStringList& names) const
{
    QStringList result;
    for (const QString& name : names) {
        if (!seen_.contains(name))
            result << name;
    }
    return result;
}

// A name already present keeps its place, so marking it again does not delay its removal.
void CrashReportLedger::markSeen(const QString& name)
{
    if (seen_.contains(name))
        return;
    seen_ << name;
    while (seen_.size() > maxEntries)
        seen_.removeFirst();
}

}  // namespace wendril
