#include "support/SyncFixtures.h"

#include <QLoggingCategory>
#include <QMutex>

namespace wendril::test {

namespace {

QMutex captureMutex;
QStringList captured;
QByteArray capturedCategory;
QtMessageHandler previousHandler = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        QMutexLocker lock(&captureMutex);
        if (context.category && capturedCategory == context.category) {
            captured.append(message);
            return;
        }
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

}  // namespace

LogCapture::LogCapture(const char* category)
{
    QMutexLocker lock(&captureMutex);
    captured.clear();
    capturedCategory = category;
    QLoggingCategory::setFilterRules(QStringLiteral("%1.debug=true").arg(QString::fromLatin1(category)));
    previousHandler = qInstallMessageHandler(capture);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previousHandler);
    QLoggingCategory::setFilterRules(QString());
    QMutexLocker lock(&captureMutex);
    capturedCategory.clear();
}

const QStringList& LogCapture::lines() const
{
    return captured;
}

}  // namespace wendril::test
