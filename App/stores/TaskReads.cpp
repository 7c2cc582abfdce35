/*
 * Answers single-task questions with one database read each and turns a failed read into a fixed
 * fallback value.
 */
#include "stores/TaskReads.h"

#include "database/DatabaseManager.h"
#include "database/FollowUpQueries.h"
#include "sql/Database.h"
#include "sql/DatabaseWriter.h"
#include "writes/DayPlanWrites.h"
#include "writes/TaskWrites.h"

namespace wendril::stores {

std::optional<WendrilTask> TaskReads::fetchTask(const QString& id) const
{
    try {
        return db_.dbWriter().read(
            [&](Database& db) -> std::optional<WendrilTask> { return TaskWrites::fetch(db, id); });
    } catch (...) {
        // The fetch yields a plain task, so a missing row gets here as an exception, just like a
        // failed read.
        return std::nullopt;
    }
}

bool TaskReads::isWaiting(const QString& id) const
{
    try {
        return db_.dbWriter().read([&](Database& db) { return FollowUpQueries::open(db, id).has_value(); });
    } catch (...) {
        // TaskStore::updateTitle passes this on as the task's state before the edit.
        return true;
    }
}

QStringList TaskReads::droppedTaskIds(const QStringList& payload) const
{
    try {
        return db_.dbWriter().read([&](Database& db) { return DayPlanWrites::droppedTaskIds(db, payload); });
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace wendril::stores
