#include "database/DatabaseManager.h"

#include "database/GoalsModelStart.h"
#include "database/Migrations.h"
#include "days/DayNavigation.h"
#include "diagnostics/Logging.h"
#include "sql/DatabasePool.h"
#include "sql/DatabaseQueue.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace wendril {

DatabaseManager::DatabaseManager(
    const std::optional<QString>& path, const std::optional<QString>& goalsModelMigrationDay)
{
    if (path)
        writer_ = std::make_unique<DatabasePool>(*path);
    else
        writer_ = std::make_unique<DatabaseQueue>();

    const Migrator migrator = buildMigrator();
    const bool goalsModelWasApplied =
        migrator.appliedIdentifiers(*writer_).contains(QString::fromLatin1(goalsModelMigration));
    migrator.migrate(*writer_);

    if (!goalsModelWasApplied && goalsModelMigrationDay) {
        writer_->write([&](Database& db) {
            GoalsModelStart::record(GoalsModelStart::Event::Migrated, *goalsModelMigrationDay, db);
        });
    }
}

std::unique_ptr<DatabaseManager> DatabaseManager::open(
    const std::optional<QString>& path, const QDateTime& now, const Calendar& calendar)
{
    std::optional<QString> day;
    if (path)
        day = DayNavigation::dayString(DayNavigation::activeDay(now, calendar), calendar);
    return std::make_unique<DatabaseManager>(path, day);
}

QString DatabaseManager::defaultPath(AppEnvironment environment)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = QDir(base).filePath(QStringLiteral("WendrilApp") + AppEnvironments::storageSuffix(environment));
    // Personal data: only the owner may look inside. A failure here shows up
    // as the error of opening the file.
    if (QDir().mkpath(folder)) {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    } else {
        qCWarning(logDatabase) << "Could not create the database folder" << folder;
    }
    return QDir(folder).filePath(QStringLiteral("wendril.sqlite3"));
}

bool DatabaseManager::holdsPlannerTables(const QString& path)
{
    try {
        const std::unique_ptr<Database> db = Database::open(path, Database::Mode::ReadOnly);
        return db->tableExists(QStringLiteral("task"))
            && Migrator::appliedIdentifiers(*db).contains(buildMigrator().identifiers().constFirst());
    } catch (const DatabaseError&) {
        return false;
    }
}

Migrator DatabaseManager::buildMigrator()
{
    Migrator migrator;
    Migrations::registerAll(migrator);
    return migrator;
}

}  // namespace wendril
