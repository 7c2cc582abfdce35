/*
 * Locates the Things database below the home folder, tests that it opens, and asks an external
 * program whether the app runs. detect() builds on groupContainer() and findDatabasePath() and
 * looks at the disk afresh on each call, while isThingsRunning() is a coroutine that waits for a
 * child process. The only state is the environment given at construction.
 */
#include "things/ThingsDetector.h"

#include "things/OneDelivery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>


namespace wendril {

ThingsDetector::Environment ThingsDetector::systemEnvironment()
{
    Environment environment;
    environment.homeFolder = QDir::homePath();
    return environment;
}

ThingsDetector::ThingsDetector(Environment environment) : environment_(std::move(environment)) {}

QString ThingsDetector::text(DetectionError error)
{
    switch (error) {
    case DetectionError::NotInstalled: return QStringLiteral("not_installed");
    case DetectionError::PermissionDenied: return QStringLiteral("permission_denied");
    case DetectionError::PathNotFound: return QStringLiteral("path_not_found");
    }
    return {};
}

QString ThingsDetector::groupContainer() const
{
    return QDir(environment_.homeFolder).filePath(QString::fromLatin1(groupContainerPath));
}

std::optional<QString> ThingsDetector::findDatabasePath() const
{
    const QString container = groupContainer();
    if (!QFileInfo(container).isDir())
        return std::nullopt;
    // The listing order is the file system's own, as the app sees it; an
    // unreadable folder lists nothing.
    const QStringList names = QDir(container).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
        QDir::Unsorted);
    QString candidate = QDir(container).filePath(QStringLiteral("Things.sqlite3"));
    for (const QString& name : names) {
        // The search stops at the first match even when its file is missing, so neither a second
        // such folder nor Things.sqlite3 is then tried.
        if (name.startsWith(QLatin1String("ThingsData-"))) {
            candidate = QDir(container).filePath(name + QStringLiteral("/Things Database.thingsdatabase/main.sqlite"));
            break;
        }
    }
    if (!QFileInfo(candidate).isFile())
        return std::nullopt;
    return candidate;
}

ThingsDetector::DetectionResult ThingsDetector::detect() const
{
    // Checked here as well, because findDatabasePath() gives none both for a missing container and
    // for a missing file.
    if (!QFileInfo(groupContainer()).isDir())
        return {false, std::nullopt, DetectionError::NotInstalled};
    const std::optional<QString> path = findDatabasePath();
    if (!path)
        return {true, std::nullopt, DetectionError::PathNotFound};
    // Only a real open shows whether the system lets this process read the file.
    QFile file(*path);
    if (file.open(QIODevice::ReadOnly))
        return {true, path, std::nullopt};
    return {true, path, DetectionError::PermissionDenied};
}

QCoro::Task<bool> ThingsDetector::isThingsRunning() const
{
    OneDelivery<bool> delivery;
    const auto state = delivery.state();
    // The process has no parent, so the handlers below must delete it; deleteLater is needed
    // because it is still emitting its signal at that point.
    auto* process = new QProcess();
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, state](int exitCode, QProcess::ExitStatus status) {
        OneDelivery<bool>::deliverTo(state, status == QProcess::NormalExit && exitCode == 0);
        process->deleteLater();
    });
    // A process that never started emits no finished signal, so this handler answers for it. A
    // crash emits both signals and is left to the handler above, which reports false.
    QObject::connect(process, &QProcess::errorOccurred, process, [process, state](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        OneDelivery<bool>::deliverTo(state, false);
        process->deleteLater();
    });
    // Started only once both handlers are connected, since a failed start can be signalled from
    // within start().
    process->start(environment_.processCheckProgram, environment_.processCheckArguments);
    co_return co_await delivery;
}

}  // namespace wendril
