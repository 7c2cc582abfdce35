/*
 * Works out which environment a run belongs to from a compiled-in identifier and one environment
 * variable, then turns the result into the names used for storage, keychain and bundle. current()
 * hands both inputs to resolve(), where the variable wins and the identifier's ending decides
 * otherwise. Nothing is cached, so each call reads the variable again. owning() goes the other way
 * and recognises an environment by a folder name.
 */
#include "platform/AppEnvironment.h"

#include <QDir>
#include <QFileInfo>

namespace wendril::AppEnvironments {

QString buildIdentifier()
{
    return QStringLiteral(WENDRIL_APP_IDENTIFIER);
}

AppEnvironment current()
{
    return resolve(buildIdentifier(), qEnvironmentVariable("WENDRIL_ENVIRONMENT"));
}

bool isMarkedAsDevelopment()
{
    return qEnvironmentVariable("WENDRIL_ENVIRONMENT") == QLatin1String("development");
}

AppEnvironment resolve(const QString& identifier, const QString& setting)
{
    if (setting == QLatin1String("development"))
        return AppEnvironment::Development;
    // Other settings also end up here: with "staging" set, "com.wendril.deskapp" still gives
    // Production.
    return fromIdentifier(identifier);
}

AppEnvironment fromIdentifier(const QString& identifier)
{
    if (identifier.endsWith(QLatin1String(".staging")))
        return AppEnvironment::Staging;
    if (identifier.endsWith(QLatin1String(".dev")))
        return AppEnvironment::Development;
    return AppEnvironment::Production;
}

QString name(AppEnvironment environment)
{
    switch (environment) {
    case AppEnvironment::Production: return QStringLiteral("production");
    case AppEnvironment::Staging: return QStringLiteral("staging");
    case AppEnvironment::Development: return QStringLiteral("development");
    }
    return {};
}

QString storageSuffix(AppEnvironment environment)
{
    switch (environment) {
    case AppEnvironment::Production: return {};
    case AppEnvironment::Staging: return QStringLiteral("-staging");
    case AppEnvironment::Development: return QStringLiteral("-dev");
    }
    return {};
}

QString keychainService(AppEnvironment environment)
{
    switch (environment) {
    case AppEnvironment::Production: return QStringLiteral("com.wendril.app");
    case AppEnvironment::Staging: return QStringLiteral("com.wendril.app.staging");
    case AppEnvironment::Development: return QStringLiteral("com.wendril.app.dev");
    }
    return {};
}

QString bundleIdentifier(AppEnvironment environment)
{
    switch (environment) {
    case AppEnvironment::Production: return QStringLiteral("com.wendril.deskapp");
    case AppEnvironment::Staging: return QStringLiteral("com.wendril.deskapp.staging");
    case AppEnvironment::Development: return QStringLiteral("com.wendril.deskapp.dev");
    }
    return {};
}

std::optional<AppEnvironment> owning(const QString& databasePath)
{
    // Just the file's direct parent counts: "/x/WendrilApp-dev/a.db" gives "WendrilApp-dev" and so
    // Development, while a file one folder deeper matches nothing.
    const QString folder = QFileInfo(databasePath).dir().dirName();
    for (AppEnvironment environment :
        {AppEnvironment::Production, AppEnvironment::Staging, AppEnvironment::Development}) {
        // Names are compared whole and case-sensitively, so "WendrilApp-dev-old" belongs to no
        // environment.
        if (folder == QLatin1String("WendrilApp") + storageSuffix(environment))
            return environment;
    }
    return std::nullopt;
}

}  // namespace wendril::AppEnvironments
