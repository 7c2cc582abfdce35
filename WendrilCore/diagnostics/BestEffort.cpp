/*
 * Reads the text of the exception being handled, joins it to the name of the failed step and warns
 * once per category and line.
 */
#include "diagnostics/BestEffort.h"

#include <QMutex>
#include <QSet>
#include <QString>

#include <exception>

namespace wendril {

namespace {

QString currentReason()
{
    try {
        // Rethrowing is how the handled exception gets a type and text here; with none being
        // handled, this ends the program.
        throw;
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        // Not a standard exception: it carries no text of its own.
        return QStringLiteral("an error without a description");
    }
}

}  // namespace

void logFailureOnce(LogCategory category, const char* what)
{
    static QMutex mutex;
    static QSet<QString> logged;
    const QString reason = currentReason();
    const QString line = QString::fromUtf8(what) + QStringLiteral(" failed: ") + reason;
    {
        // Check and insert share one lock, so two threads with the same failure log it once.
        QMutexLocker lock(&mutex);
        const QString key = QString::fromLatin1(category().categoryName()) + QLatin1Char('\n') + line;
        if (logged.contains(key))
            return;
        logged.insert(key);
    }
    qCWarning(category, "%s", qUtf8Printable(line));
}

}  // namespace wendril
