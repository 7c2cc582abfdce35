#pragma once

#include "models/WendrilTask.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <concepts>
#include <ranges>

namespace wendril {

class Database;

// How many open tasks each project holds, for the sidebar's project rows.
// A task counts while it is neither completed, cancelled nor archived and is
// not in the trash; notes and tasks parked for someday count too.
namespace ProjectTaskCounts {

// The counts of the given projects in one query, each id counted once; a
// project with no counted task is missing from the map. An empty set returns
// at once without touching the database. Runs in the caller's transaction
// and throws only the database's errors.
QHash<QString, qint64> fetch(Database& db, const QSet<QString>& projectIds);

// The same for any list of ids (duplicates allowed).
template <std::ranges::input_range Ids>
    requires std::convertible_to<std::ranges::range_reference_t<Ids>, QString>
QHash<QString, qint64> fetch(Database& db, const Ids& projectIds)
{
    QSet<QString> unique;
    for (const auto& id : projectIds)
        unique.insert(id);
    return fetch(db, unique);
}

// The test `fetch` applies, for one task in memory.
bool isCounted(const WendrilTask& task);

}  // namespace ProjectTaskCounts

}  // namespace wendril
