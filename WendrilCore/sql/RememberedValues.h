#pragma once

#include "sql/Database.h"

#include <QByteArray>

#include <any>
#include <initializer_list>
#include <optional>
#include <vector>

namespace wendril {

// Small values read from a few tables, remembered on a connection so that a
// busy path (every create_task call, say) does not read them again each
// time. A value is forgotten when one of its tables changes through this
// connection, when another connection commits anything, when the schema
// changes, and at any rollback.
namespace RememberedValues {

// The connection's state as far as remembered values go. Throws the
// database's errors.
struct Versions {
    qint64 data = 0;    // "PRAGMA data_version": moves when another connection commits
    qint64 schema = 0;  // "PRAGMA schema_version"
};
Versions versions(Database& db);

// The value remembered on `db` under `owner`, or none.
std::optional<std::any> find(Database& db, const void* owner, const Versions& now);
// Remembers `value`, read from `tables` after `before` was taken.
void remember(Database& db, const void* owner, const std::vector<QByteArray>& tables, std::any value,
    const Versions& before);

// The value under `owner` (the address of something that belongs to its
// maker alone), made by `read` when none is remembered. `tables` are plain
// tables: a full-text index's own tables are not followed.
template <class T, class Read>
T value(Database& db, const void* owner, std::initializer_list<const char*> tables, Read&& read)
{
    const Versions now = versions(db);
    if (std::optional<std::any> found = find(db, owner, now))
        return std::any_cast<T>(*found);
    T made = read();
    remember(db, owner, std::vector<QByteArray>(tables.begin(), tables.end()), made, now);
    return made;
}

}  // namespace RememberedValues

}  // namespace wendril
