/*
 * Sorts the error text of a failed script into a kind of failure, then words that kind for the
 * user and for the log. Known error numbers are looked for first and settle the kind whatever the
 * wording; other text is stripped of its wrapping and kept as the detail.
 */
#include "things/ThingsWriteFailure.h"

#include <QRegularExpression>

namespace wendril {

ThingsWriteFailure ThingsWriteFailure::classify(const QString& errorText)
{
    QString text = errorText.trimmed();
    if (text.contains(QLatin1String("(-1743)")))
        return notAuthorized();
    if (text.contains(QLatin1String("(-600)")))
        return notRunning();
    if (text.contains(QLatin1String("(-1728)")) || text.contains(QLatin1String("(-1719)")))
        return notFound();
    static const QLatin1String executionPrefix("execution error: ");
    static const QLatin1String errorPrefix("Error: ");
    // Loops because a prefix can be repeated. With the number cut off below, "execution error:
    // Error: No such list (-5)" becomes "No such list".
    while (text.startsWith(executionPrefix))
        text.remove(0, executionPrefix.size());
    while (text.startsWith(errorPrefix))
        text.remove(0, errorPrefix.size());
    static const QRegularExpression trailingNumber(QStringLiteral(R"( \(-?\d+\)$)"));
    const QRegularExpressionMatch match = trailingNumber.match(text);
    if (match.hasMatch())
        text.remove(match.capturedStart(), match.capturedLength());
    static const QLatin1String keptPrefix("Things kept its own ");
    // Works only after the prefixes are gone, since it looks at the start. "Things kept its own
    // title" gives kept("title").
    if (text.startsWith(keptPrefix))
        return kept(text.mid(keptPrefix.size()));
    if (!text.isEmpty())
        return refused(text);
    // An empty detail would leave the user's sentence ending at its colon.
    return refused(QStringLiteral("no answer"));
}

bool ThingsWriteFailure::retries() const
{
    return kind == Kind::NotAuthorized || kind == Kind::NotRunning || kind == Kind::TimedOut;
}

QString ThingsWriteFailure::sentence() const
{
    switch (kind) {
    case Kind::Kept: return QStringLiteral("Things 3 kept its own ") + detail + QLatin1Char('.');
    // The reason is text from the script and is shown as it came; only the kept fields get a full
    // stop added.
    case Kind::Refused: return QStringLiteral("Things 3 didn't take the change: ") + detail;
    case Kind::NotAuthorized: return QString::fromUtf8(notAuthorizedSentence);
    case Kind::NotRunning: return QString::fromUtf8(notRunningSentence);
    case Kind::TimedOut: return QString::fromUtf8(timedOutSentence);
    case Kind::NotFound: return QString::fromUtf8(notFoundSentence);
    case Kind::NoReport: return QString::fromUtf8(noReportSentence);
    }
    return {};
}

QString ThingsWriteFailure::describe() const
{
    switch (kind) {
    case Kind::Kept: return QStringLiteral("kept(%1)").arg(detail);
    case Kind::Refused: return QStringLiteral("refused(%1)").arg(detail);
    case Kind::NotAuthorized: return QStringLiteral("notAuthorized");
    case Kind::NotRunning: return QStringLiteral("notRunning");
    case Kind::TimedOut: return QStringLiteral("timedOut");
    case Kind::NotFound: return QStringLiteral("notFound");
    case Kind::NoReport: return QStringLiteral("noReport");
    }
    return {};
}

}  // namespace wendril
