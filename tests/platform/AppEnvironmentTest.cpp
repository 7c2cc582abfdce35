/*
 * Checks how an environment is derived from a build identifier, a database path or a run's mark,
 * and which names belong to it in return. The derivations treat unknown input differently: an
 * identifier with an unfamiliar ending means Production, while a path in an unfamiliar folder has
 * no environment. Two tests go from environment to name and back, so both directions have to
 * change together.
 */
#include "database/DatabaseManager.h"
#include "platform/AppEnvironment.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

// Kept by hand: a new environment must be added here and to the table of names, or the round trips
// pass without covering it.
constexpr AppEnvironment allEnvironments[] = {
    AppEnvironment::Production, AppEnvironment::Staging, AppEnvironment::Development};

// The ending is compared with its dot and its case, and nothing may follow it. So deskappdev,
// .Dev, .dev.extra and a trailing space all come out as Production. What stands before the ending
// is ignored, even when it is another program's name or nothing at all.
TEST(AppEnvironment, FromIdentifierLooksOnlyAtTheExactEnding)
{
    struct Case {
        const char* identifier;
        AppEnvironment environment;
    };
    const Case cases[] = {
        {"com.wendril.deskapp", AppEnvironment::Production},
        {"com.wendril.deskapp.staging", AppEnvironment::Staging},
        {"com.wendril.deskapp.dev", AppEnvironment::Development},
        {"", AppEnvironment::Production},
        {".staging", AppEnvironment::Staging},
        {".dev", AppEnvironment::Development},
        {"org.other.tool.dev", AppEnvironment::Development},
        {"com.wendril.deskapp.STAGING", AppEnvironment::Production},
        {"com.wendril.deskapp.Dev", AppEnvironment::Production},
        {"com.wendril.deskapp.development", AppEnvironment::Production},
        {"com.wendril.deskapp.dev.extra", AppEnvironment::Production},
        {"com.wendril.deskapp-staging", AppEnvironment::Production},
        {"com.wendril.deskappdev", AppEnvironment::Production},
        {"com.wendril.deskapp.staging ", AppEnvironment::Production},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppEnvironments::fromIdentifier(QString::fromLatin1(c.identifier)), c.environment) << c.identifier;
}

TEST(AppEnvironment, NamesOfEachEnvironment)
{
    struct Case {
        AppEnvironment environment;
        const char* name;
        const char* storageSuffix;
        // The keychain service starts with com.wendril.app and the bundle identifier with
        // com.wendril.deskapp. One cannot be built from the other, and mixing them up would look
        // for stored items under the wrong name.
        const char* keychainService;
        const char* bundleIdentifier;
    };
    const Case cases[] = {
        {AppEnvironment::Production, "production", "", "com.wendril.app", "com.wendril.deskapp"},
        {AppEnvironment::Staging, "staging", "-staging", "com.wendril.app.staging", "com.wendril.deskapp.staging"},
        {AppEnvironment::Development, "development", "-dev", "com.wendril.app.dev", "com.wendril.deskapp.dev"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppEnvironments::name(c.environment), QLatin1String(c.name));
        EXPECT_EQ(AppEnvironments::storageSuffix(c.environment), QLatin1String(c.storageSuffix)) << c.name;
        EXPECT_EQ(AppEnvironments::keychainService(c.environment), QLatin1String(c.keychainService)) << c.name;
        EXPECT_EQ(AppEnvironments::bundleIdentifier(c.environment), QLatin1String(c.bundleIdentifier)) << c.name;
        // wendril-mcp finds an application's preferences through this round trip.
        EXPECT_EQ(AppEnvironments::fromIdentifier(AppEnvironments::bundleIdentifier(c.environment)), c.environment)
            << c.name;
    }
}

// Only the folder directly above the file decides, and it must match exactly: copy.sqlite3 in
// WendrilApp-dev is Development, but a file in WendrilApp/backups belongs to none. The file's own
// name plays no part, and a bare file name has no folder to judge by.
TEST(AppEnvironment, OwningFindsTheEnvironmentOfADatabaseFolder)
{
    struct Case {
        const char* databasePath;
        std::optional<AppEnvironment> environment;
    };
    const Case cases[] = {
        {"/home/ana/.local/share/WendrilApp/wendril.sqlite3", AppEnvironment::Production},
        {"/home/ana/.local/share/WendrilApp-staging/wendril.sqlite3", AppEnvironment::Staging},
        {"/home/ana/.local/share/WendrilApp-dev/wendril.sqlite3", AppEnvironment::Development},
        {"/data/WendrilApp-dev/copy.sqlite3", AppEnvironment::Development},
        {"WendrilApp/wendril.sqlite3", AppEnvironment::Production},
        {"/home/ana/.local/share/WendrilApp-dev2/wendril.sqlite3", std::nullopt},
        {"/home/ana/.local/share/wendrilapp/wendril.sqlite3", std::nullopt},
        {"/home/ana/.local/share/WendrilApp-development/wendril.sqlite3", std::nullopt},
        {"/home/ana/.local/share/WendrilApp/backups/wendril.sqlite3", std::nullopt},
        {"/home/ana/Documents/wendril.sqlite3", std::nullopt},
        {"wendril.sqlite3", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppEnvironments::owning(QString::fromLatin1(c.databasePath)), c.environment) << c.databasePath;
}

// Ties the folder names written by defaultPath to those read by owning. If one side changed alone,
// an application's own database would count as belonging to another environment or to none.
TEST(AppEnvironment, EachDefaultDatabaseIsOwnedByItsEnvironment)
{
    for (AppEnvironment environment : allEnvironments) {
        EXPECT_EQ(AppEnvironments::owning(DatabaseManager::defaultPath(environment)), environment)
            << AppEnvironments::name(environment).toStdString();
    }
}

// A run's environment: the one it is marked with ("development" exactly), else
// the one its build identifier ends in.
TEST(AppEnvironment, ARunIsOfItsMarkedEnvironmentElseItsBuilds)
{
    EXPECT_EQ(AppEnvironments::resolve(QStringLiteral("com.wendril.deskapp"), QStringLiteral("development")),
        AppEnvironment::Development);
    // A mark in another case does not count as a mark, so the identifier decides and gives
    // Production. Without a mark the staging ending decides in the same way.
    EXPECT_EQ(AppEnvironments::resolve(QStringLiteral("com.wendril.deskapp"), QStringLiteral("Development")),
        AppEnvironment::Production);
    EXPECT_EQ(AppEnvironments::resolve(QStringLiteral("com.wendril.deskapp.staging"), {}), AppEnvironment::Staging);
}

}  // namespace
}  // namespace wendril
