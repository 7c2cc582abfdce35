#pragma once

// The sidebar's Inbox count, kept current after each write by looking again
// only at the tasks the write can have moved. Its answer is always what
// `TaskRequests::inboxActiveCountRequest(…, now).fetchCount` gives at the same
// moment; a full count walks every open unplanned task, which after each
// commit (with a cold page cache) costs more than the rest of the sidebar.

#include "sql/DatabaseChanges.h"

#include <QDateTime>
#include <QSet>

#include <optional>

namespace wendril {

class Database;

class InboxCount {
public:
    // Past this many counted tasks, looking at each again costs more than
    // counting afresh.
    static constexpr qsizetype recheckLimit = 2000;

    // Counts afresh and remembers which tasks it counted.
    qint64 fetch(Database& db, const QDateTime& now);

    // The count at `now` after `changes`, which must be everything committed
    // since the last fetch or update. Only the tasks counted last time and
    // those whose row or activity changed are looked at again: no other
    // task can have joined, since time only makes tasks stale. Counts afresh
    // when that does not hold or cannot be told: unknown changes, a changed
    // pillar or follow-up, a clock gone back, nothing remembered.
    qint64 update(Database& db, const QDateTime& now, const DatabaseChanges& changes);
    // Whether `update` would look again only at some tasks.
    bool canUpdate(const QDateTime& now, const DatabaseChanges& changes) const;

private:
    std::optional<QDateTime> countedAt_;
    QSet<QString> counted_;  // task ids, which unlike rowids outlive a VACUUM
};

}  // namespace wendril
