#pragma once

#include "models/FollowUp.h"
#include "models/WendrilTask.h"
#include "sql/Database.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace wendril {

// One row of the waiting list: an open follow-up with its task as read.
struct WaitingEntry {
    FollowUp followUp;
    QString taskTitle;
    std::optional<WendrilTask> task;

    // The follow-up's id is the entry's identity.
    const QString& id() const { return followUp.id; }
    const QString& taskId() const { return followUp.taskId; }
    const QString& personName() const { return followUp.personName; }
    const QString& followUpOn() const { return followUp.followUpOn; }
    // "Follow up with <person>: <task title>".
    QString rowTitle() const { return followUp.returnRowTitle(taskTitle); }

    friend bool operator==(const WaitingEntry&, const WaitingEntry&) = default;
};

// A read of follow-ups that callers refine (filter, order) before fetching.
// Conditions are fixed SQL text; their values go in as arguments.
struct FollowUpRequest {
    QStringList conditions;
    Arguments arguments;
    QString order;  // the ORDER BY list, empty for no order

    FollowUpRequest filter(const QString& condition, const Arguments& values = {}) const;
    FollowUpRequest orderedBy(const QString& orderBy) const;
    // WHERE ... ORDER BY ..., to follow "FROM follow_up".
    QString tail() const;

    std::vector<FollowUp> fetchAll(Database& db) const;
    std::optional<FollowUp> fetchOne(Database& db) const;
};

// The read side of the follow-up table. Nothing here writes; every query runs
// in the caller's read or write access and lets the database's errors through.
// Tombstones (rows with "deleted_at") are invisible to all of them.
namespace FollowUpQueries {

// The ids of tasks with an open follow-up, whatever the task's own state; the
// task lists wrap it in "id NOT IN (...)" to leave waiting tasks out.
const QString& waitingTaskIdsSQL();

FollowUpRequest live();
// Open follow-ups, latest day first, then latest created first.
FollowUpRequest openRequest();

// The task's open follow-up; with several, the latest day (then the one
// created last) wins.
std::optional<FollowUp> open(Database& db, const QString& taskId);
// Every task's open follow-up, chosen as `open` chooses.
QHash<QString, FollowUp> openByTaskId(Database& db);
QSet<QString> waitingTaskIds(Database& db);
// Open follow-ups of live tasks due on or before `day` ("yyyy-MM-dd"),
// oldest day first.
std::vector<FollowUp> dueRows(Database& db, const QString& day);
// Open follow-ups of live tasks with their tasks, latest day first.
std::vector<WaitingEntry> waitingEntries(Database& db);
// Recent distinct person names over every live follow-up, any state.
QStringList personHistory(Database& db, int limit);

}  // namespace FollowUpQueries

}  // namespace wendril
