/*
 * Runs registered schema steps in registration order and records each finished one in a table of
 * the same database, so a later run skips it. migrate reads the recorded set once, then hands each
 * missing step to apply. There the step's changes and its record share one transaction, so a
 * failing step leaves neither behind.
 */
#include "sql/Migrator.h"

#include "diagnostics/Logging.h"

#include <sqlite3.h>

namespace wendril {

namespace {
const QString createBookkeeping = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS schema_migrations (identifier TEXT NOT NULL PRIMARY KEY)");
}

void Migrator::registerMigration(const QString& identifier, Body body)
{
    for (const Migration& migration : migrations_) {
        // A duplicate has to be refused here: migrate reads the applied set before its loop, so
        // both entries would run and the second would break the primary key.
        if (migration.identifier == identifier)
            throw DatabaseError(SQLITE_MISUSE, QStringLiteral("migration %1 is registered twice").arg(identifier));
    }
    migrations_.push_back({identifier, std::move(body)});
}

QStringList Migrator::identifiers() const
{
    QStringList result;
    for (const Migration& migration : migrations_)
        result << migration.identifier;
    return result;
}

QSet<QString> Migrator::appliedIdentifiers(Database& db)
{
    QSet<QString> applied;
    // A database that was never migrated has no such table and the SELECT would fail, so that case
    // is answered with an empty set, without creating anything.
    if (!db.tableExists(QString::fromLatin1(bookkeepingTable)))
        return applied;
    for (const QString& identifier : db.fetchColumn<QString>(QStringLiteral("SELECT identifier FROM schema_migrations")))
        applied.insert(identifier);
    return applied;
}

QSet<QString> Migrator::appliedIdentifiers(DatabaseWriter& writer) const
{
    return writer.read([](Database& db) { return appliedIdentifiers(db); });
}

void Migrator::migrate(DatabaseWriter& writer, const std::optional<QString>& upTo) const
{
    // Checked before anything is written; an unknown name would never match the stop test in the
    // loop, and every migration would be applied.
    if (upTo && !identifiers().contains(*upTo))
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("no migration named %1").arg(*upTo));
    writer.writeWithoutTransaction([&](Database& db) {
        db.executeScript(createBookkeeping);
        const QSet<QString> applied = appliedIdentifiers(db);
        for (const Migration& migration : migrations_) {
            if (!applied.contains(migration.identifier))
                apply(db, migration);
            // The test comes after apply, so the named migration is included. With a, b, c
            // registered, a applied and b requested, a is skipped, b runs and c is left alone.
            if (upTo && migration.identifier == *upTo)
                break;
        }
    });
}

void Migrator::apply(Database& db, const Migration& migration)
{
    // Enforcement can only be switched outside a transaction.
    db.executeScript(QStringLiteral("PRAGMA foreign_keys = OFF"));
    try {
        db.beginTransaction(Database::TransactionKind::Immediate);
        migration.body(db);
        db.execute(QStringLiteral("INSERT INTO schema_migrations (identifier) VALUES (?)"), {migration.identifier});
        if (std::optional<Row> violation = db.fetchOne(QStringLiteral("PRAGMA foreign_key_check"))) {
            const QString table = violation->at(0).toText();
            const QString parent = violation->at(2).toText();
            throw DatabaseError(SQLITE_CONSTRAINT_FOREIGNKEY,
                QStringLiteral("FOREIGN KEY constraint violation - from %1 to %2").arg(table, parent));
        }
        db.commit();
    } catch (const DatabaseError& error) {
        db.rollback();
        db.executeScript(QStringLiteral("PRAGMA foreign_keys = ON"));
        qCWarning(logDatabase).noquote() << "Migration" << migration.identifier << "failed:" << error.description();
        throw DatabaseError(error.code(),
            QStringLiteral("migration %1 failed: %2").arg(migration.identifier, error.message()), error.sql());
    } catch (...) {
        db.rollback();
        db.executeScript(QStringLiteral("PRAGMA foreign_keys = ON"));
        throw;
    }
    db.executeScript(QStringLiteral("PRAGMA foreign_keys = ON"));
}

}  // namespace wendril
