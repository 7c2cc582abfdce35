#pragma once

#include <QString>

#include <optional>

namespace wendril {

// Which build is running, from its application identifier: it picks the data
// folder, the keychain service and the analytics rules.
enum class AppEnvironment { Production, Staging, Development };

namespace AppEnvironments {

// The environment of this run: development when the run is marked so
// (`isMarkedAsDevelopment`), otherwise the build's, from its identifier.
AppEnvironment current();
// Whether the process was started with WENDRIL_ENVIRONMENT=development, which
// makes any build a development run: its data folder, keychain service and
// preferences are the development build's.
bool isMarkedAsDevelopment();
// The run's environment from the build identifier and the value of
// WENDRIL_ENVIRONMENT (only "development" changes anything).
AppEnvironment resolve(const QString& identifier, const QString& setting);
// The identifier this build was made with, e.g. "com.wendril.deskapp.dev".
QString buildIdentifier();
// ".staging" at the end is staging, ".dev" development, anything else
// (also nothing) production. Case-sensitive.
AppEnvironment fromIdentifier(const QString& identifier);

QString name(AppEnvironment environment);
// Appended to the data folder "WendrilApp": "", "-staging" or "-dev".
QString storageSuffix(AppEnvironment environment);
QString keychainService(AppEnvironment environment);
QString bundleIdentifier(AppEnvironment environment);

// The environment whose data folder holds the database file, if any.
std::optional<AppEnvironment> owning(const QString& databasePath);

}  // namespace AppEnvironments

}  // namespace wendril
