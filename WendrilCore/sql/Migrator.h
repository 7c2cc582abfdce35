#pragma once

#include "sql/DatabaseWriter.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace wendril {

// Named migrations in a fixed order. Each runs at most once per database, in
// its own transaction, with foreign-key enforcement suspended and the whole
// file checked for violations before it commits. Applied identifiers are kept
// in `schema_migrations`. The list only ever grows at its end; the migrator
// never erases a database.
class Migrator {
public:
    using Body = std::function<void(Database&)>;

    static constexpr const char* bookkeepingTable = "schema_migrations";

    void registerMigration(const QString& identifier, Body body);
    QStringList identifiers() const;

    // The identifiers recorded in the database; empty for one never migrated.
    static QSet<QString> appliedIdentifiers(Database& db);
    QSet<QString> appliedIdentifiers(DatabaseWriter& writer) const;

    // Applies, in list order, every migration not yet applied, stopping after
    // `upTo` when given (tests use it to build the files of older builds).
    // Throws the first failure; the migrations before it stay applied.
    void migrate(DatabaseWriter& writer, const std::optional<QString>& upTo = std::nullopt) const;

private:
    struct Migration {
        QString identifier;
        Body body;
    };
    static void apply(Database& db, const Migration& migration);

    std::vector<Migration> migrations_;
};

}  // namespace wendril
