/*
 * Routes Qt log messages to the LogCapture objects alive at the moment. Construction and
 * destruction register and remove a capture under one mutex, then rebuild the category filter from
 * the captures left. The shared handler stores a message in each capture of its category, and
 * passes on to the earlier handler what none took.
 */
#include "support/SyncFixtures.h"

#include <QLoggingCategory>
#include <QMutex>

#include <vector>

namespace wendril::test {

// The one message handler serves every live capture; it is installed with
// the first and removed with the last, so it never calls itself.
struct LogCaptures {
    static inline QMutex mutex;
    static inline std::vector<LogCapture*> live;
    static inline QtMessageHandler previousHandler = nullptr;

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        {
            // The lock ends with the inner block, so the earlier handler runs without it.
            QMutexLocker lock(&mutex);
            bool taken = false;
            for (LogCapture* capture : live) {
                // Compares the category's text, not its pointer. The loop goes on after a match,
                // so two captures of one category both get the line.
                if (context.category && capture->category_ == context.category) {
                    capture->lines_.append(message);
                    taken = true;
                }
            }
            if (taken)
                return;
        }
        if (previousHandler)
            previousHandler(type, context, message);
    }

    // Called with the mutex held.
    static void applyFilterRules()
    {
        QStringList rules;
        for (const LogCapture* capture : live)
            rules << QStringLiteral("%1.debug=true").arg(QString::fromLatin1(capture->category_));
        // Replaces the whole rule set, hence one rule per live capture; with none left, the empty
        // text clears the rules.
        QLoggingCategory::setFilterRules(rules.join(QLatin1Char('\n')));
    }
};

LogCapture::LogCapture(const char* category) : category_(category)
{
    QMutexLocker lock(&LogCaptures::mutex);
    if (LogCaptures::live.empty())
        LogCaptures::previousHandler = qInstallMessageHandler(&LogCaptures::handle);
    LogCaptures::live.push_back(this);
    LogCaptures::applyFilterRules();
}

LogCapture::~LogCapture()
{
    QMutexLocker lock(&LogCaptures::mutex);
    std::erase(LogCaptures::live, this);
    if (LogCaptures::live.empty())
        qInstallMessageHandler(LogCaptures::previousHandler);
    LogCaptures::applyFilterRules();
}

const QStringList& LogCapture::lines() const
{
    return lines_;
}

}  // namespace wendril::test
