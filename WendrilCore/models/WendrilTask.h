#pragma once

#include "coding/AnyCodable.h"
#include "coding/KeyList.h"
#include "coding/Records.h"
#include "models/IntegrationProvider.h"
#include "models/TaskSyncFields.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace wendril {

class Database;

// What restoring a task from the logbook undoes.
enum class LogbookRestoreAction { Uncomplete, Uncancel, Unarchive };

// "task_type" as the backend has sent it over the years: a number, the text
// "note", or a number written as text. Never fails: anything else is an
// ordinary task (absent).
struct LenientTaskType {
    using Value = std::optional<qint64>;
    static Value read(const FieldInput& in);
    static SqlValue writeRow(const Value& v) { return Optional<qint64>::writeRow(v); }
    static std::optional<QJsonValue> writeJson(const Value& v) { return Optional<qint64>::writeJson(v); }
};

// One task or note: a row of the table "task" and, in the same shape, a task
// object of the backend. Passed around as a copy; the row is the truth.
struct WendrilTask {
    QString id;
    QString title;
    std::optional<QString> description;  // the task's notes text
    std::optional<double> sortIndex;
    std::optional<double> sortIndexPinned;
    std::optional<qint64> pinnedType;  // day section: 0 Big 3, 1 Other, 2 Evening
    std::optional<QDateTime> pinnedAt;
    std::optional<qint64> priority;
    std::optional<qint64> taskType;  // 0 a note; absent an ordinary task
    std::optional<QString> stateId;
    std::optional<QString> parentableId;
    std::optional<QString> parentableType;  // "Folder" or "Project"
    std::optional<QString> integrationType;  // the slug of the app it came from
    std::optional<QString> integrationId;
    std::optional<JsonMap> integrationMeta;
    bool completed = false;
    std::optional<QDateTime> completedAt;
    bool archived = false;
    std::optional<QDateTime> archivedAt;
    bool canceled = false;
    std::optional<QDateTime> canceledAt;
    bool someday = false;
    std::optional<QDateTime> somedayAt;
    std::optional<QDateTime> trashedAt;
    std::optional<QDateTime> plannedAt;  // a time within the day it is planned for
    std::optional<QDateTime> dueAt;
    QDateTime createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> syncUpdatedAt;  // the backend's change time; never stored
    std::optional<QString> recurrenceRuleId;
    std::optional<QString> occurrenceDate;
    bool integrationRecurring = false;
    std::optional<QString> goalId;
    // Whether the decoded source carried "goal_id" at all, so that a pull can
    // tell a goal the backend did not send from one it cleared.
    bool hasGoalIdKey = true;
    bool goalIdDirty = false;
    bool isDirty = false;
    bool isNew = false;
    TaskSyncFields dirtyFields;
    std::optional<QDateTime> syncQuarantinedAt;
    std::optional<QString> syncLastError;

    static constexpr const char* tableName = "task";

    static auto keys()
    {
        using T = WendrilTask;
        return std::make_tuple(field("id", &T::id), field("title", &T::title),
            field("description", &T::description), field("priority", &T::priority),
            field("completed", &T::completed), field("archived", &T::archived), field("canceled", &T::canceled),
            field("someday", &T::someday), field("sort_index", &T::sortIndex),
            field("sort_index_pinned", &T::sortIndexPinned), field("pinned_type", &T::pinnedType),
            field("pinned_at", &T::pinnedAt), field<LenientTaskType>("task_type", &T::taskType),
            field("state_id", &T::stateId), field("parentable_id", &T::parentableId),
            field("parentable_type", &T::parentableType),
            field<IntegrationTypeSlugCodec>("integration_type", &T::integrationType),
            field("integration_id", &T::integrationId), field("integration_meta", &T::integrationMeta),
            field("completed_at", &T::completedAt), field("archived_at", &T::archivedAt),
            field("canceled_at", &T::canceledAt), field("someday_at", &T::somedayAt),
            field("trashed_at", &T::trashedAt), field("planned_at", &T::plannedAt), field("due_at", &T::dueAt),
            field("created_at", &T::createdAt), field("updated_at", &T::updatedAt),
            field("recurrence_rule_id", &T::recurrenceRuleId), field("occurrence_date", &T::occurrenceDate),
            field<OrFalse>("integration_recurring", &T::integrationRecurring), field("goal_id", &T::goalId),
            field<OrFalse>("goal_id_dirty", &T::goalIdDirty), field<OrFalse>("is_dirty", &T::isDirty),
            field<OrFalse>("is_new", &T::isNew), field<LenientTaskSyncFields>("dirty_fields", &T::dirtyFields),
            field("sync_quarantined_at", &T::syncQuarantinedAt), field("sync_last_error", &T::syncLastError),
            // Backend JSON only: read leniently, never written or stored.
            wireOnly<LenientTimestamp>("sync_updated_at", &T::syncUpdatedAt),
            presence("goal_id", &T::hasGoalIdKey));
    }

    // For decoding and for building a task field by field.
    WendrilTask() = default;
    // Every field but `syncUpdatedAt` (absent), `hasGoalIdKey` (true) and
    // `dirtyFields` (empty), in declaration order, none defaulted.
    WendrilTask(QString id, QString title, std::optional<QString> description, std::optional<double> sortIndex,
        std::optional<double> sortIndexPinned, std::optional<qint64> pinnedType, std::optional<QDateTime> pinnedAt,
        std::optional<qint64> priority, std::optional<qint64> taskType, std::optional<QString> stateId,
        std::optional<QString> parentableId, std::optional<QString> parentableType,
        std::optional<QString> integrationType, std::optional<QString> integrationId,
        std::optional<JsonMap> integrationMeta, bool completed, std::optional<QDateTime> completedAt, bool archived,
        std::optional<QDateTime> archivedAt, bool canceled, std::optional<QDateTime> canceledAt, bool someday,
        std::optional<QDateTime> somedayAt, std::optional<QDateTime> trashedAt, std::optional<QDateTime> plannedAt,
        std::optional<QDateTime> dueAt, QDateTime createdAt, std::optional<QDateTime> updatedAt,
        std::optional<QString> recurrenceRuleId, std::optional<QString> occurrenceDate, bool integrationRecurring,
        std::optional<QString> goalId, bool goalIdDirty, bool isDirty, bool isNew,
        std::optional<QDateTime> syncQuarantinedAt, std::optional<QString> syncLastError);

    friend bool operator==(const WendrilTask&, const WendrilTask&) = default;

    // A copy switched between note and task. Becoming a note drops every
    // state and day placement a note cannot carry; becoming a task again
    // restores none of them. Marking the change for sync is the caller's.
    WendrilTask togglingNote() const;

    bool isNote() const { return taskType == 0; }
    bool isActive() const { return !completed && !canceled && !archived && !trashedAt; }
    bool isTerminal() const { return completed || canceled || archived; }
    bool isPinned() const { return pinnedType.has_value(); }
    bool isBig3() const { return pinnedType == 0; }
    bool isOtherPlanned() const { return pinnedType == 1; }
    bool isEvening() const { return pinnedType == 2; }
    // Filed nowhere, in no day section and not parked; completion, trash and
    // plan time do not matter.
    bool isInbox() const { return !parentableId && !parentableType && !pinnedType && !someday; }

    // The title is empty once trimmed of Unicode white space and line breaks
    // (a no-break space included).
    bool hasBlankTitle() const { return title.trimmed().isEmpty(); }
    // Drafts the push holds back: never sent and still blank, or never sent
    // and already in the trash.
    bool isHeldBlankDraft() const { return isNew && hasBlankTitle(); }
    bool isTrashedDraft() const { return isNew && trashedAt.has_value(); }

    // Due on a day before the active day (which turns at 05:00), and neither
    // completed nor cancelled.
    bool isOverdue(const QDateTime& asOf, const Calendar& calendar) const;
    // The same at the clock's moment in the user's current calendar.
    bool isOverdue(const Clock& clock) const;

    // Completion wins over cancellation, cancellation over archiving.
    std::optional<LogbookRestoreAction> logbookRestoreAction() const;

    // The listed app whose slug is `integrationType`; absent for none or an
    // unknown slug.
    std::optional<IntegrationProvider> integrationProvider() const;
    bool isFromThings() const { return integrationType == QStringLiteral("things"); }
    // Whether the task's home lets the title be edited here.
    bool isTextEditable() const;

    // "task_type" in backend tool calls: "note" for a note, else null.
    QJsonValue mcpTaskTypeValue() const;
    // "trashed_at" in backend tool calls: UTC date-time text without
    // fractional seconds, or null.
    QJsonValue mcpTrashedAtValue() const;

    // Whether a pulled version says the same as this one, ignoring sync
    // bookkeeping, change times and repeat links; the goal takes part only
    // while a local goal change is waiting on either side.
    bool hasSameContent(const WendrilTask& other) const;

    // This record with completion, cancellation and trash taken from an
    // outside source, where that cannot overwrite a local change waiting to
    // be pushed. An outside source never reopens a task or takes it out of
    // the trash.
    WendrilTask applyingTerminalExternalStates(const WendrilTask& external) const;

    // Marks this (edited) version for sync against the version before the
    // edit: sets `isDirty` and adds the bits of the fields that differ.
    void markEdited(const WendrilTask& earlier);
    // The same inside a write transaction: on a database whose "task" table
    // predates "dirty_fields", only `isDirty` is tracked. Throws the error of
    // reading the column list.
    void markEdited(const WendrilTask& earlier, Database& db);
    // Whether the table "task" has the column "dirty_fields".
    static bool tracksDirtyFields(Database& db);
    // One assignment for the SET list of a bulk UPDATE that adds `fields` to
    // "dirty_fields", a dirty row with no bits first becoming all bits. It
    // does not set "is_dirty"; the statement does that itself.
    static QString markingSQL(TaskSyncFields fields);

    // The fields waiting for the push: none when clean, all when dirty
    // without bits.
    TaskSyncFields pendingSyncFields() const;
};

size_t qHash(const WendrilTask& task, size_t seed = 0);

}  // namespace wendril

WENDRIL_EXTERN_RECORD_FUNCTIONS(wendril::WendrilTask);
