#include "sync/RecurrenceOpQueue.h"

#include "sql/Database.h"

namespace wendril::RecurrenceOpQueue {

const Holds::Op* Holds::op(qint64 seq) const
{
    for (const Op& candidate : ops) {
        if (candidate.seq == seq)
            return &candidate;
    }
    return nullptr;
}

std::optional<TaskSyncFields> Holds::allowed(const WendrilTask& task) const
{
    for (const Op& candidate : ops) {
        const bool holdsTask = candidate.before.contains(task.id) || candidate.taskId == task.id
            || (task.recurrenceRuleId && *task.recurrenceRuleId == candidate.ruleId);
        if (holdsTask)
            return candidate.before.value(task.id, TaskSyncFields());
    }
    return std::nullopt;
}

Holds holds(Database& db)
{
    Holds result;
    if (!db.tableExists(QStringLiteral("recurrence_op")))
        return result;
    QMap<qint64, QMap<QString, TaskSyncFields>> before;
    if (db.tableExists(QStringLiteral("recurrence_op_task"))) {
        for (const Row& row : db.fetchAll(QStringLiteral("SELECT op_seq, task_id, fields FROM recurrence_op_task")))
            before[row.get<qint64>(QStringLiteral("op_seq"))].insert(row.get<QString>(QStringLiteral("task_id")), row.get<TaskSyncFields>(QStringLiteral("fields")));
    }
    for (const Row& row : db.fetchAll(QStringLiteral("SELECT seq, rule_id, task_id FROM recurrence_op ORDER BY seq ASC"))) {
        Holds::Op op;
        op.seq = row.get<qint64>(QStringLiteral("seq"));
        op.ruleId = row.get<QString>(QStringLiteral("rule_id"));
        op.taskId = row.get<std::optional<QString>>(QStringLiteral("task_id"));
        op.before = before.value(op.seq);
        result.ops.push_back(std::move(op));
    }
    return result;
}

void rekeyTask(Database& db, const QString& from, const QString& to)
{
    if (!db.tableExists(QStringLiteral("recurrence_op")))
        return;
    db.execute(QStringLiteral("UPDATE recurrence_op SET task_id = ? WHERE task_id = ?"), {to, from});
    if (db.tableExists(QStringLiteral("recurrence_op_task")))
        db.execute(QStringLiteral("UPDATE recurrence_op_task SET task_id = ? WHERE task_id = ?"), {to, from});
}

}  // namespace wendril::RecurrenceOpQueue
