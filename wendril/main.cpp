// The desktop program: a display check, a link handed to a running
// program, then the application object and the event loop.

#include "database/DatabaseManager.h"
#include "platform/AppEnvironment.h"
#include "platform/Clock.h"
#include "platform/FilePreferenceStore.h"
#include "providers/HTTPStreamingProvider.h"
#include "services/Analytics.h"
#include "services/BuildSettings.h"
#include "services/Config.h"
#include "services/CrashReporter.h"
#include "services/SeedData.h"
#include "shell/LinkForwarding.h"
#include "shell/ProgramEntry.h"
#include "shell/QuitCoordinator.h"
#include "shell/TerminationSignals.h"
#include "shell/WendrilMainApp.h"
#include "state/StateLogging.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <cstdio>

using namespace wendril;

int main(int argc, char** argv)
{
    // This comes before QApplication is constructed, because Qt ends the process itself when it
    // cannot reach a display. Checked here, the user gets a plain sentence and a status of its
    // own.
    if (!ProgramEntry::hasDisplay()) {
        std::fputs(ProgramEntry::noDisplaySentence, stderr);
        return ProgramEntry::noDisplayStatus;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wendril"));
    QApplication::setDesktopFileName(QStringLiteral("wendril"));
    // Set before anything reads it back: the crash identity and the analytics options below both
    // take their version from applicationVersion().
    QApplication::setApplicationVersion(QStringLiteral(WENDRIL_VERSION));
    // Closing the last window leaves the event loop running; the terminate option below is what
    // ends it, through exit(0).
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QApplication::arguments();

    // A program already running on the same database takes the link, or
    // comes to the front.
    const AppEnvironment environment = AppEnvironments::current();
    const QString databasePath = DatabaseManager::defaultPath(environment);
    // The socket path is derived from the database path, so a launch looks for a program working
    // on that same file.
    const QString links = LinkForwarding::socketPath(databasePath);
    const std::optional<QUrl> link = LinkForwarding::linkArgument(arguments);
    // With a link the running program is asked to take it, without one to come forward. True ends
    // this launch with status 0, before crash reporting, preferences or the main object are set
    // up. False means this process carries on as the running program and handles the link itself
    // at the end.
    if (link ? LinkForwarding::forward(*link, links) : LinkForwarding::raiseRunning(links)) {
        std::fputs(qPrintable(LinkForwarding::handedOverSentence(link.has_value(), databasePath)), stderr);
        return 0;
    }

    const bool seedMode =
        SeedData::isRequested(arguments, environment, AppEnvironments::isMarkedAsDevelopment());
    if (arguments.contains(QStringLiteral("--seed-data")) && !seedMode)
        std::fputs("--seed-data is ignored: it is only for development runs (WENDRIL_ENVIRONMENT=development).\n",
            stderr);

    // For a database at /home/u/w/data.db, the data folder is /home/u/w and the reports go to
    // /home/u/w/CrashReports.
    const QString dataFolder = QFileInfo(databasePath).absolutePath();
    const QString crashReports = QDir(dataFolder).filePath(QStringLiteral("CrashReports"));
    CrashReporter::Identity identity;
    identity.appVersion = QApplication::applicationVersion();
    identity.buildVersion = QApplication::applicationVersion();
    identity.bundleId = AppEnvironments::bundleIdentifier(environment);
    identity.osVersion = QSysInfo::prettyProductName();
    // Installed ahead of the preferences and the main object, so that their construction already
    // runs with the reporter in place.
    CrashReporter::install(crashReports, dataFolder, identity, Clock::system());

    // Declared before wendrilApp, so it is destroyed after it.
    FilePreferenceStore preferences(FilePreferenceStore::defaultPath(AppEnvironments::bundleIdentifier(environment)));
    WendrilMainApp::Options options{databasePath, Config::baseURL(), preferences};
    options.modelBaseURL = Config::modelBaseURL();
    options.seedMode = seedMode;
    options.seedToken = qEnvironmentVariable(SeedData::tokenSetting);
    options.whatsNewPath = WendrilMainApp::bundledWhatsNew;
    options.terminate = [] { QApplication::exit(0); };
    options.analytics.captureUrl = BuildSettings::analyticsCaptureUrl();
    options.analytics.apiKey = BuildSettings::analyticsKey();
    options.analytics.environment = environment;
    options.analytics.arguments = arguments;
    // An unset variable leaves the option at its default, while one set to an empty string is
    // still passed on.
    if (qEnvironmentVariableIsSet("WENDRIL_ANALYTICS"))
        options.analytics.analyticsVariable = qEnvironmentVariable("WENDRIL_ANALYTICS");
    options.analytics.appVersion = QApplication::applicationVersion();
    options.analytics.appBuild = QApplication::applicationVersion();
    options.crashReportsFolder = crashReports;
    options.crashBreadcrumbPath = QDir(dataFolder).filePath(CrashReporter::breadcrumbFileName);
    // The options are moved from here, so later code must use the locals, such as links and link.
    WendrilMainApp wendrilApp(std::move(options));

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &wendrilApp.quitCoordinator(),
        &QuitCoordinator::requestQuitUnasked);

    LinkForwarding forwarding;
    // Listening starts only after the hand-over attempt above has failed; any earlier, this launch
    // could reach its own socket.
    forwarding.listen(links);
    QObject::connect(&forwarding, &LinkForwarding::linkReceived, &wendrilApp, [&wendrilApp](const QUrl& received) {
        wendrilApp.raiseMainWindow();
        wendrilApp.handleLink(received);
    });
    QObject::connect(&forwarding, &LinkForwarding::raiseRequested, &wendrilApp, [&wendrilApp] {
        qCInfo(logAppUI) << "A second launch brought this window to the front";
        wendrilApp.raiseMainWindow();
    });

    wendrilApp.show();
    // The link goes through the same handler as one received from a later launch, once the window
    // has been shown.
    if (link)
        wendrilApp.handleLink(*link);
    return QApplication::exec();
}
