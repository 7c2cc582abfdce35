#include "stores/TaskStore.h"

#include "database/FollowUpQueries.h"
#include "models/ActivityLog.h"
#include "coding/Records.h"
#include "services/Analytics.h"
#include "sql/Database.h"
#include "sql/DatabaseWriter.h"

#include <QLoggingCategory>
#include <QUuid>

namespace wendril::stores {

Q_LOGGING_CATEGORY(logStores, "wendril.app.DB")

namespace {

QString describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const WriteError& write) {
        return write.reason();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

TaskStore::TaskStore(
    DatabaseManager& db, TaskActionHistory* undoHistory, const Clock& clock, Feedback feedback, QObject* parent)
    : QObject(parent)
    , db_(db)
    , clock_(clock)
    , undoHistory_(undoHistory)
    , feedback_(std::move(feedback))
{
}

void TaskStore::setUndoRecordingSuspended(bool suspended)
{
    if (undoRecordingSuspended_ == suspended)
        return;
    undoRecordingSuspended_ = suspended;
    Q_EMIT undoRecordingSuspendedChanged(suspended);
}

void TaskStore::record(const TaskPairs& pairs)
{
    if (!undoRecordingSuspended_ && undoHistory_ && !pairs.empty())
        undoHistory_->record(pairs);
}

TaskStore::TaskResult TaskStore::taskWrite(const TaskBody& body)
{
    try {
        TaskWrites::Change change = db_.dbWriter().write([&](Database& db) { return body(db); });
        record(change.undoPairs());
        return change;
    } catch (const WriteError& error) {
        if (error.kind() != WriteError::Kind::Failed && error.kind() != WriteError::Kind::ReadOnly) {
            qCInfo(logStores).noquote() << QStringLiteral("TaskStore write not made: %1").arg(error.reason());
            return error;
        }
        qCWarning(logStores).noquote() << QStringLiteral("TaskStore write error: %1").arg(error.reason());
        return error;
    } catch (const std::exception& error) {
        qCWarning(logStores).noquote() << QStringLiteral("TaskStore write error: %1").arg(QString::fromUtf8(error.what()));
        return WriteError::failed();
    }
}

DayPlanWrites::Change TaskStore::dayPlanChange(const PlanBody& body)
{
    DayPlanWrites::Change change = db_.dbWriter().write([&](Database& db) { return body(db); });
    recordPlacement(change.undoPairs());
    return change;
}

std::optional<DayPlanWrites::Change> TaskStore::planWrite(const PlanBody& body)
{
    try {
        return dayPlanChange(body);
    } catch (...) {
        qCWarning(logStores).noquote()
            << QStringLiteral("TaskStore day plan write error: %1").arg(describe(std::current_exception()));
        return std::nullopt;
    }
}

void TaskStore::recordPlacement(const TaskPairs& pairs)
{
    if (!undoHistory_) {
        announcePlaced(pairs);
        return;
    }
    // What the listener records joins the placement's undo step.
    undoHistory_->grouped([&] {
        record(pairs);
        announcePlaced(pairs);
    });
}

void TaskStore::announcePlaced(const TaskPairs& pairs)
{
    if (undoRecordingSuspended_ || !onPlaced)
        return;
    QStringList placed;
    for (const auto& [before, after] : pairs) {
        if (!after.pinnedType)
            continue;
        if (after.pinnedType != before.pinnedType || after.plannedAt != before.plannedAt)
            placed << after.id;
    }
    if (!placed.isEmpty())
        onPlaced(placed);
}

int TaskStore::batchTaskWrite(
    const QStringList& ids, const std::function<TaskWrites::Change(Database&, const QString&)>& body)
{
    TaskPairs pairs;
    try {
        db_.dbWriter().write([&](Database& db) {
            for (const QString& id : ids) {
                try {
                    const TaskWrites::Change change = body(db, id);
                    const TaskPairs own = change.undoPairs();
                    pairs.insert(pairs.end(), own.begin(), own.end());
                } catch (const WriteError& error) {
                    if (error.kind() == WriteError::Kind::Failed || error.kind() == WriteError::Kind::ReadOnly)
                        throw;
                    qCInfo(logStores).noquote()
                        << QStringLiteral("TaskStore batch skipped %1: %2").arg(id, error.reason());
                }
            }
        });
    } catch (...) {
        qCWarning(logStores).noquote()
            << QStringLiteral("TaskStore batch write error: %1").arg(describe(std::current_exception()));
        return 0;
    }
    record(pairs);
    return int(pairs.size());
}

int TaskStore::batchPlanWrite(
    const QStringList& ids, const std::function<std::optional<DayPlanWrites::Change>(Database&, const QString&)>& body)
{
    TaskPairs pairs;
    try {
        db_.dbWriter().write([&](Database& db) {
            for (const QString& id : ids) {
                try {
                    if (const std::optional<DayPlanWrites::Change> change = body(db, id)) {
                        const TaskPairs own = change->undoPairs();
                        pairs.insert(pairs.end(), own.begin(), own.end());
                    }
                } catch (const WriteError& error) {
                    // A task that is not there is skipped without a word.
                    if (error.kind() != WriteError::Kind::TaskNotFound && error.kind() != WriteError::Kind::NotFound)
                        throw;
                }
            }
        });
    } catch (...) {
        qCWarning(logStores).noquote()
            << QStringLiteral("TaskStore batch day plan write error: %1").arg(describe(std::current_exception()));
        return 0;
    }
    recordPlacement(pairs);
    return DayPlanWrites::changedTaskCount(pairs, ids);
}

const TaskStore::TaskResult& TaskStore::completionFeedback(const TaskResult& result)
{
    const auto* change = std::get_if<TaskWrites::Change>(&result);
    if (!change || !change->changed || !change->after.completed)
        return result;
    if (feedback_.playCompletion)
        feedback_.playCompletion();
    if (feedback_.analytics)
        feedback_.analytics->trackTaskCompleted(change->after.id, std::nullopt, false);
    if (!undoRecordingSuspended_ && onEnded)
        onEnded(change->after.id);
    return result;
}

std::optional<WendrilTask> TaskStore::fetchTask(const QString& id)
{
    try {
        return db_.dbWriter().read([&](Database& db) -> std::optional<WendrilTask> { return TaskWrites::fetch(db, id); });
    } catch (...) {
        return std::nullopt;
    }
}

bool TaskStore::isWaiting(const QString& id)
{
    try {
        return db_.dbWriter().read([&](Database& db) { return FollowUpQueries::open(db, id).has_value(); });
    } catch (...) {
        return true;
    }
}

void TaskStore::logActivity(const QString& taskId, const QString& action, const QString& actor, const QString& context,
    const std::optional<QString>& details)
{
    ActivityLog entry;
    // This device's history rows carry the platform's upper-case UUID text.
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    entry.taskId = taskId;
    entry.action = action;
    entry.actor = actor;
    entry.context = context;
    entry.details = details;
    entry.timestamp = clock_.now();
    entry.isSynced = false;
    try {
        db_.dbWriter().write([&](Database& db) { Records::insert(db, entry); });
    } catch (const std::exception& error) {
        qCWarning(logStores).noquote()
            << QStringLiteral("TaskStore ActivityLog write error: %1").arg(QString::fromUtf8(error.what()));
    }
}

}  // namespace wendril::stores
