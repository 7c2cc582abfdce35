#pragma once

#include "things/ThingsModel.h"
#include "things/WriteInstruction.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>
#include <vector>

namespace wendril {

// The bodies and replies of the backend's Things sync and reconcile calls.
// Keys are snake_case; the task objects inside keep Things' own mixed-case
// column names. Optional body keys are left out when unset, never null.

// A planner task and the Things to-do a write-back create made for it.
struct ThingsCreatedMapping {
    QString wendrilTaskId;  // "wendril_task_id"
    QString thingsUuid;     // "things_uuid"

    QJsonObject toJson() const;
    static ThingsCreatedMapping fromJson(const QJsonObject& object);
    friend bool operator==(const ThingsCreatedMapping&, const ThingsCreatedMapping&) = default;
};

struct ThingsSyncRequestBody {
    QString sessionId;
    std::vector<ThingsTask> created;
    std::vector<ThingsTask> updated;
    QStringList deleted;
    std::vector<ThingsArea> areas;
    std::vector<ThingsTask> headings;
    std::optional<std::vector<ThingsCreatedMapping>> createdMappings;
    std::optional<bool> markInitialSyncDone;
    std::optional<QStringList> writeBackAcks;

    // Tasks' "deadlineAt" is their deadline's midnight in `zone`.
    QJsonObject toJson(const QTimeZone& zone = QTimeZone::systemTimeZone()) const;
    static ThingsSyncRequestBody fromJson(const QJsonObject& object);
};

// The sync reply: the instruction and the time stamp are required; the other
// keys are read leniently (a value of another type reads as none).
struct ThingsSyncResponse {
    WriteInstruction writeToThings;
    QString syncTimestamp;
    std::optional<QStringList> syncedTasks;
    std::optional<QStringList> syncedProjects;
    std::optional<qint64> writeBackVersion;

    QJsonObject toJson() const;
    // Throws DecodingError.
    static ThingsSyncResponse fromJson(const QJsonValue& value);
};

struct ThingsReconcileRequest {
    QString sessionId;
    QStringList taskUuids;
    QStringList projectUuids;

    QJsonObject toJson() const;
    static ThingsReconcileRequest fromJson(const QJsonObject& object);
};

struct ThingsReconcileResponse {
    QStringList missingTaskUuids;
    QStringList missingProjectUuids;

    QJsonObject toJson() const;
    // Throws DecodingError; both lists are required.
    static ThingsReconcileResponse fromJson(const QJsonValue& value);
};

}  // namespace wendril
