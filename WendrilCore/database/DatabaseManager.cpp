#include "database/DatabaseManager.h"

#include "database/DatabaseOpenFailure.h"
#include "database/GoalsModelStart.h"
#include "database/Migrations.h"
#include "days/DayNavigation.h"
#include "diagnostics/Logging.h"
#include "sql/DatabasePool.h"
#include "sql/DatabaseQueue.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

namespace wendril {

namespace {

// How long the check of an existing file at opening may take; a file too
// large to check in that time is opened unchecked.
constexpr int integrityCheckMilliseconds = 300;

// Throws the error of a damaged file: every page of a small file is read,
// as much of a large one as the time allows.
void checkOpenFile(Database& db, const QString& path)
{
    QDeadlineTimer deadline(integrityCheckMilliseconds);
    sqlite3_progress_handler(db.handle(), 1000, [](void* timer) {
        return static_cast<QDeadlineTimer*>(timer)->hasExpired() ? 1 : 0;
    }, &deadline);
    std::optional<QString> verdict;
    try {
        verdict = db.fetchValue<QString>(QStringLiteral("PRAGMA quick_check(1)"));
    } catch (const DatabaseError& error) {
        sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
        if (error.primaryCode() != SQLITE_INTERRUPT)
            throw;
        qCInfo(logDatabase).noquote() << "The database" << path << "is too large to check whole at opening";
        verdict = QStringLiteral("ok");
    }
    sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
    if (verdict != QLatin1String("ok"))
        throw DatabaseError(SQLITE_CORRUPT, QStringLiteral("%1 is damaged: %2").arg(path, verdict.value_or(QString())));
}

// Refuses a file of a newer version, and a damaged one unless its check may
// wait (`mayWait`, and no migration would write to it): reads it only, so a
// damaged file is left as it was for whoever can mend it. True when the
// check was left for later.
bool inspectBeforeOpening(const QString& path, const Migrator& migrator, bool mayWait)
{
    const QFileInfo file(path);
    if (!file.exists())
        return false;  // made afresh
    if (file.isDir())
        throw FolderInPlaceError(SQLITE_CANTOPEN, QStringLiteral("%1 is a folder, not a database file").arg(path));
    const std::unique_ptr<Database> db = Database::open(path, Database::Mode::ReadOnly);
    if (!mayWait)
        checkOpenFile(*db, path);

    const QStringList known = migrator.identifiers();
    const QSet<QString> applied = Migrator::appliedIdentifiers(*db);
    for (const QString& identifier : applied) {
        if (!known.contains(identifier))
            throw NewerDatabaseError(SQLITE_ERROR,
                QStringLiteral("%1 records the migration %2, which this version does not know").arg(path, identifier));
    }
    if (!mayWait)
        return false;
    if (applied.size() < known.size()) {
        checkOpenFile(*db, path);
        return false;
    }
    return true;
}

}  // namespace

DatabaseManager::DatabaseManager(
    const std::optional<QString>& path, const std::optional<QString>& goalsModelMigrationDay, FileCheck check)
{
    const Migrator migrator = buildMigrator();
    bool checkBeside = false;
    if (path) {
        checkBeside = inspectBeforeOpening(*path, migrator, check == FileCheck::Beside);
        writer_ = std::make_unique<DatabasePool>(*path);
    } else {
        writer_ = std::make_unique<DatabaseQueue>();
    }

    const bool goalsModelWasApplied =
        migrator.appliedIdentifiers(*writer_).contains(QString::fromLatin1(goalsModelMigration));
    migrator.migrate(*writer_);

    if (!goalsModelWasApplied && goalsModelMigrationDay) {
        writer_->write([&](Database& db) {
            GoalsModelStart::record(GoalsModelStart::Event::Migrated, *goalsModelMigrationDay, db);
        });
    }

    // The migrator had nothing to do on a current file: it changed nothing.
    if (checkBeside) {
        fileCheck_ = std::async(std::launch::async, [file = *path] { checkForDamage(file); }).share();
        writer_->holdWritesFor(fileCheck_);
    }
}

std::unique_ptr<DatabaseManager> DatabaseManager::open(
    const std::optional<QString>& path, const QDateTime& now, const Calendar& calendar, FileCheck check)
{
    std::optional<QString> day;
    if (path)
        day = DayNavigation::dayString(DayNavigation::activeDay(now, calendar), calendar);
    return std::make_unique<DatabaseManager>(path, day, check);
}

DatabaseManager::~DatabaseManager()
{
    if (fileCheck_.valid())
        fileCheck_.wait();
}

void DatabaseManager::awaitFileCheck() const
{
    if (fileCheck_.valid())
        fileCheck_.get();
}

void DatabaseManager::checkForDamage(const QString& path)
{
    const std::unique_ptr<Database> db = Database::open(path, Database::Mode::ReadOnly);
    checkOpenFile(*db, path);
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

bool DatabaseManager::refusesWrites() const
{
    try {
        // Taking the write lock alone succeeds on a file open for reading
        // only; a statement that would write is refused.
        writer_->write([](Database& db) { db.execute(QStringLiteral("DELETE FROM schema_migrations WHERE 0")); });
    } catch (const DatabaseError& error) {
        return error.primaryCode() == SQLITE_READONLY;
    }
    return false;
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


DatabaseOpenFailure databaseOpenFailureOf(const std::exception& error)
{
    if (dynamic_cast<const NewerDatabaseError*>(&error))
        return DatabaseOpenFailure::FromANewerVersion;
    if (dynamic_cast<const FolderInPlaceError*>(&error))
        return DatabaseOpenFailure::FolderInPlace;
    const auto* database = dynamic_cast<const DatabaseError*>(&error);
    if (database && database->meansDamagedFile())
        return DatabaseOpenFailure::Damaged;
    if (database && database->primaryCode() == SQLITE_FULL)
        return DatabaseOpenFailure::DiskFull;
    return DatabaseOpenFailure::Unreachable;
}

Migrator DatabaseManager::buildMigrator()
{
    Migrator migrator;
    Migrations::registerAll(migrator);
    return migrator;
}

}  // namespace wendril
