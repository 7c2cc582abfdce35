/*
 * Gives a task record its behaviour: lenient reading of its type, switching between note and task,
 * lateness, and the bookkeeping of sync. After an edit, markEdited compares the new version with
 * the earlier one and records which fields differ; pendingSyncFields reports what is waiting, and
 * applyingTerminalExternalStates uses the same bits to keep outside state off local changes. A
 * dirty record without bits counts as having every field waiting, and the code that reads or adds
 * bits has to respect that.
 */
#include "models/WendrilTask.h"

#include "coding/Hashing.h"

#include "coding/ApiDates.h"
#include "days/DayNavigation.h"
#include "models/TaskHome.h"
#include "sql/Database.h"

#include <QHash>

namespace wendril {

LenientTaskType::Value LenientTaskType::read(const FieldInput& in)
{
    if (!in.hasValue())
        return std::nullopt;
    // A failed integer read is not an error yet: the value may be text, which is tried next. So 0
    // and "note" both give 0, "2" gives 2, and "task" gives none.
    try {
        return Kinds::integer(in);
    } catch (const DecodingError&) {
    }
    QString text;
    try {
        text = Kinds::text(in);
    } catch (const DecodingError&) {
        return std::nullopt;  // a boolean, an array, a fraction
    }
    if (text == QLatin1String("note"))
        return 0;
    return Kinds::decimalInteger(text);  // "task", "" and any other word: an ordinary task
}

// The parameters bear the members' names, so inside each initialiser's parentheses the name means
// the parameter. Many neighbours share a type, such as stateId and parentableId, and swapping two
// of those in a call compiles without complaint.
WendrilTask::WendrilTask(QString id, QString title, std::optional<QString> description,
    std::optional<double> sortIndex, std::optional<double> sortIndexPinned, std::optional<qint64> pinnedType,
    std::optional<QDateTime> pinnedAt, std::optional<qint64> priority, std::optional<qint64> taskType,
    std::optional<QString> stateId, std::optional<QString> parentableId, std::optional<QString> parentableType,
    std::optional<QString> integrationType, std::optional<QString> integrationId,
    std::optional<JsonMap> integrationMeta, bool completed, std::optional<QDateTime> completedAt, bool archived,
    std::optional<QDateTime> archivedAt, bool canceled, std::optional<QDateTime> canceledAt, bool someday,
    std::optional<QDateTime> somedayAt, std::optional<QDateTime> trashedAt, std::optional<QDateTime> plannedAt,
    std::optional<QDateTime> dueAt, QDateTime createdAt, std::optional<QDateTime> updatedAt,
    std::optional<QString> recurrenceRuleId, std::optional<QString> occurrenceDate, bool integrationRecurring,
    std::optional<QString> goalId, bool goalIdDirty, bool isDirty, bool isNew,
    std::optional<QDateTime> syncQuarantinedAt, std::optional<QString> syncLastError)
    : id(std::move(id)), title(std::move(title)), description(std::move(description)), sortIndex(sortIndex),
      sortIndexPinned(sortIndexPinned), pinnedType(pinnedType), pinnedAt(std::move(pinnedAt)), priority(priority),
      taskType(taskType), stateId(std::move(stateId)), parentableId(std::move(parentableId)),
      parentableType(std::move(parentableType)), integrationType(std::move(integrationType)),
      integrationId(std::move(integrationId)), integrationMeta(std::move(integrationMeta)), completed(completed),
      completedAt(std::move(completedAt)), archived(archived), archivedAt(std::move(archivedAt)),
      canceled(canceled), canceledAt(std::move(canceledAt)), someday(someday), somedayAt(std::move(somedayAt)),
      trashedAt(std::move(trashedAt)), plannedAt(std::move(plannedAt)), dueAt(std::move(dueAt)),
      createdAt(std::move(createdAt)), updatedAt(std::move(updatedAt)),
      recurrenceRuleId(std::move(recurrenceRuleId)), occurrenceDate(std::move(occurrenceDate)),
      integrationRecurring(integrationRecurring), goalId(std::move(goalId)), goalIdDirty(goalIdDirty),
      isDirty(isDirty), isNew(isNew), syncQuarantinedAt(std::move(syncQuarantinedAt)),
      syncLastError(std::move(syncLastError))
{
}

WendrilTask WendrilTask::togglingNote() const
{
    WendrilTask copy = *this;
    // Returns before the clearing below, so turning a note into a task changes nothing but the
    // type.
    if (isNote()) {
        copy.taskType.reset();
        return copy;
    }
    // The type 0 is what isNote() tests. Title, notes text, filing, goal, due date and trash state
    // are kept; only completion, cancellation, archiving, someday and the day placement are
    // cleared, each flag along with its time.
    copy.taskType = 0;
    copy.completed = false;
    copy.canceled = false;
    copy.archived = false;
    copy.someday = false;
    copy.completedAt.reset();
    copy.canceledAt.reset();
    copy.archivedAt.reset();
    copy.somedayAt.reset();
    copy.plannedAt.reset();
    copy.pinnedType.reset();
    copy.pinnedAt.reset();
    copy.sortIndexPinned.reset();
    return copy;
}

bool WendrilTask::isOverdue(const QDateTime& asOf, const Calendar& calendar) const
{
    if (!dueAt || completed || canceled)
        return false;
    // Both sides are whole days and the comparison is strict, so a task due on the active day is
    // not overdue. With the day turning at 05:00, a task due on the 10th is still on time at 03:00
    // on the 11th and overdue at 06:00.
    return calendar.startOfDay(*dueAt) < DayNavigation::activeDay(asOf, calendar);
}

bool WendrilTask::isOverdue(const Clock& clock) const
{
    return isOverdue(clock.now(), Calendar::current());
}

std::optional<LogbookRestoreAction> WendrilTask::logbookRestoreAction() const
{
    // The first flag that matches decides, so a task that is both completed and archived gives
    // Uncomplete, and the archived flag plays no part in the answer.
    if (completed)
        return LogbookRestoreAction::Uncomplete;
    if (canceled)
        return LogbookRestoreAction::Uncancel;
    if (archived)
        return LogbookRestoreAction::Unarchive;
    return std::nullopt;
}

std::optional<IntegrationProvider> WendrilTask::integrationProvider() const
{
    if (!integrationType)
        return std::nullopt;
    return IntegrationProviders::fromRawValue(*integrationType);
}

bool WendrilTask::isTextEditable() const
{
    return TaskHome::canEdit(TaskHome::Field::Title, *this);
}

QJsonValue WendrilTask::mcpTaskTypeValue() const
{
    // Only type 0 has a name here; any other number gives null, just as an absent type does.
    if (isNote())
        return QStringLiteral("note");
    return QJsonValue(QJsonValue::Null);
}

QJsonValue WendrilTask::mcpTrashedAtValue() const
{
    if (!trashedAt)
        return QJsonValue(QJsonValue::Null);
    return ApiDates::format(*trashedAt);
}

bool WendrilTask::hasSameContent(const WendrilTask& other) const
{
    // Worked out from both sides before either is reduced, so that the goal is kept or dropped on
    // both alike.
    const bool goalTakesPart = goalIdDirty || other.goalIdDirty;
    // Takes the task by value, so the resets touch only a copy. What is left is compared with the
    // defaulted equality, so a field newly added to the record takes part unless it is reset here.
    auto content = [goalTakesPart](WendrilTask task) {
        task.isDirty = false;
        task.isNew = false;
        task.integrationRecurring = false;
        task.dirtyFields = {};
        task.syncQuarantinedAt.reset();
        task.syncLastError.reset();
        task.recurrenceRuleId.reset();
        task.occurrenceDate.reset();
        task.updatedAt.reset();
        task.syncUpdatedAt.reset();
        // Set alike on both sides, because this flag tells how a record was decoded, not what the
        // task says.
        task.hasGoalIdKey = true;
        if (!goalTakesPart)
            task.goalId.reset();
        return task;
    };
    return content(*this) == content(other);
}

// The dirty flag and bits of this record carry over unchanged: taking outside state is not marked
// as a local edit.
WendrilTask WendrilTask::applyingTerminalExternalStates(const WendrilTask& external) const
{
    WendrilTask merged = *this;
    if (isNew)
        return merged;  // the backend has never seen it: nothing outside can be newer

    const bool externalFinished = external.completed || external.canceled;
    const bool externalTrashed = external.trashedAt.has_value();
    bool takeCompletion = externalFinished;
    bool takeTrash = externalTrashed;
    if (isDirty) {
        // A dirty row without bits has every field waiting for the push.
        if (dirtyFields.isEmpty())
            return merged;
        // Completion and cancellation are guarded as one, because they are copied together below:
        // a waiting change to either blocks both. With only the title waiting, outside completion
        // and trash are both taken; with cancellation waiting, only trash can be.
        takeCompletion = takeCompletion && !dirtyFields.contains(TaskSyncFields::completed)
            && !dirtyFields.contains(TaskSyncFields::canceled);
        takeTrash = takeTrash && !dirtyFields.contains(TaskSyncFields::trash);
    }
    if (takeCompletion) {
        // All four values are taken as a group, so a task completed here but cancelled outside
        // ends up cancelled, not both.
        merged.completed = external.completed;
        merged.completedAt = external.completedAt;
        merged.canceled = external.canceled;
        merged.canceledAt = external.canceledAt;
    }
    // Reached only when the outside version is in the trash, so a local trash time is never
    // cleared.
    if (takeTrash)
        merged.trashedAt = external.trashedAt;
    return merged;
}

void WendrilTask::markEdited(const WendrilTask& earlier)
{
    // Call this on the new version once the edit is complete; changes made afterwards are not in
    // the bits.
    const TaskSyncFields changed = TaskSyncFields::changed(earlier, *this);
    if (isNew || earlier.isNew) {
        // Not on the backend yet: the create sends everything anyway, so an
        // empty set is kept as it is rather than widened to all fields.
        isDirty = true;
        // Starts from the earlier version's bits, not from those this copy holds, so fields
        // already waiting stay marked.
        dirtyFields = changed | earlier.dirtyFields;
    } else if (earlier.isDirty) {
        isDirty = true;
        // Here an empty set has to be widened first: adding only the title's bit to it would make
        // the record look as if nothing but the title were waiting. If bits are present, the new
        // ones simply join them.
        dirtyFields = (earlier.dirtyFields.isEmpty() ? TaskSyncFields::all : earlier.dirtyFields) | changed;
    } else if (!changed.isEmpty()) {
        // For a clean earlier version only a real difference marks the record; an edit that
        // changes nothing leaves the flag and bits as they are.
        isDirty = true;
        dirtyFields = changed;
    }
}

void WendrilTask::markEdited(const WendrilTask& earlier, Database& db)
{
    // Runs first so that isDirty is set even where the bits cannot be stored and are put back
    // below.
    markEdited(earlier);
    // A database from before "dirty_fields" (opened without migrating) cannot
    // store bits; keeping the value as read lets a save of changed columns
    // leave that column out.
    if (!tracksDirtyFields(db))
        dirtyFields = earlier.dirtyFields;
}

bool WendrilTask::tracksDirtyFields(Database& db)
{
    return db.columnNames(QString::fromLatin1(tableName)).contains(QStringLiteral("dirty_fields"));
}

// Standard SQL evaluates the right-hand side on the row as it was, so setting is_dirty in the same
// UPDATE does not affect the CASE. Adding bit 4 to a clean row with 0 gives 4, to a dirty row with
// 2 gives 6, and to a dirty row with 0 gives all bits. The table must have the column, which
// tracksDirtyFields can tell.
QString WendrilTask::markingSQL(TaskSyncFields fields)
{
    // Both numbers come from the typed set, never from outside text, so they
    // are written into the fragment: it has to work inside any UPDATE's SET
    // list without shifting that statement's placeholders.
    return QStringLiteral("dirty_fields = (CASE WHEN is_dirty = 1 AND dirty_fields = 0 THEN %1 ELSE dirty_fields END) | %2")
        .arg(TaskSyncFields::all.rawValue)
        .arg(fields.rawValue);
}

TaskSyncFields WendrilTask::pendingSyncFields() const
{
    // The flag decides before the bits do: bits left on a clean record are ignored.
    if (!isDirty)
        return {};
    return dirtyFields.isEmpty() ? TaskSyncFields::all : dirtyFields;
}

size_t qHash(const WendrilTask& task, size_t seed)
{
    return Coding::hash(task, seed);
}

}  // namespace wendril

// Pairs with the extern line at the end of the header. Both stand outside the namespace, hence the
// qualified name.
WENDRIL_INSTANTIATE_RECORD_FUNCTIONS(wendril::WendrilTask);
