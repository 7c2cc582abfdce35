#pragma once

#include "api/ResponseEnvelopes.h"
#include "coding/AnyCodable.h"
#include "coding/Codecs.h"
#include "coding/KeyList.h"
#include "models/CalendarEvent.h"
#include "models/Goal.h"
#include "models/Share.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

// Reply and body records that the endpoint functions name and that no other
// part of the core defines yet. Each is the least the calls need; the owning
// features (task sharing, the Things 3 bridge, feedback) may grow them.

// What a pillar push gets back.
struct FolderPushResult {
    QString id;
    QString name;
    std::optional<double> percentage;
    std::optional<double> sortIndex;

    static auto keys()
    {
        using R = FolderPushResult;
        return std::make_tuple(jsonOnly("id", &R::id), jsonOnly("name", &R::name),
            jsonOnly("percentage", &R::percentage), jsonOnly("sort_index", &R::sortIndex));
    }
    static FolderPushResult fromJson(const QJsonValue& value) { return Wire::decodeRecord<FolderPushResult>(value); }
    QJsonObject toJson() const { return Coding::toJson(*this); }
    friend bool operator==(const FolderPushResult&, const FolderPushResult&) = default;
};

// What a project push gets back.
struct ProjectPushResult {
    QString id;
    QString name;
    std::optional<QString> folderId;
    std::optional<double> sortIndex;

    static auto keys()
    {
        using R = ProjectPushResult;
        return std::make_tuple(jsonOnly("id", &R::id), jsonOnly("name", &R::name),
            jsonOnly("folder_id", &R::folderId), jsonOnly("sort_index", &R::sortIndex));
    }
    static ProjectPushResult fromJson(const QJsonValue& value) { return Wire::decodeRecord<ProjectPushResult>(value); }
    QJsonObject toJson() const { return Coding::toJson(*this); }
    friend bool operator==(const ProjectPushResult&, const ProjectPushResult&) = default;
};

// A project's goal link as the backend stored it.
struct ProjectGoalLink {
    QString id;
    std::optional<QString> goalId;

    static auto keys()
    {
        return std::make_tuple(jsonOnly("id", &ProjectGoalLink::id), jsonOnly("goal_id", &ProjectGoalLink::goalId));
    }
    static ProjectGoalLink fromJson(const QJsonValue& value) { return Wire::decodeRecord<ProjectGoalLink>(value); }
    QJsonObject toJson() const { return Coding::toJson(*this); }
};

// The client decodes a reply with the type's own fromJson; these two model
// types decode through their key lists, so the endpoints name these thin
// reply forms, which are the models themselves.
struct GoalReviewCreateReply : GoalReviewCreateResponse {
    static GoalReviewCreateReply fromJson(const QJsonValue& value)
    {
        return GoalReviewCreateReply{GoalReviewCreateResponse::decode(value)};
    }
};

struct CalendarEventRangeReply : CalendarEventRangeResponse {
    static CalendarEventRangeReply fromJson(const QJsonValue& value)
    {
        return CalendarEventRangeReply{Wire::decodeRecord<CalendarEventRangeResponse>(value)};
    }
};

// The share link a create call made, in the backend's share form.
struct ShareReply {
    Share share;

    static ShareReply fromJson(const QJsonValue& value) { return ShareReply{Wire::decodeRecord<Share>(value)}; }
    QJsonValue toJson() const { return Coding::toJson(share); }
};

// The user's share links, an array in the backend's share form.
struct ShareListReply {
    std::vector<Share> shares;

    static ShareListReply fromJson(const QJsonValue& value)
    {
        return ShareListReply{Wire::decode<std::vector<Share>>(value)};
    }
    QJsonValue toJson() const { return Wire::encode(shares); }
};

// One task the bridge created, paired with its Things 3 to-do.
struct ThingsCreatedMapping {
    QString wendrilTaskId;
    QString thingsUuid;

    static auto keys()
    {
        return std::make_tuple(jsonOnly("wendril_task_id", &ThingsCreatedMapping::wendrilTaskId),
            jsonOnly("things_uuid", &ThingsCreatedMapping::thingsUuid));
    }
    friend bool operator==(const ThingsCreatedMapping&, const ThingsCreatedMapping&) = default;
};

// The bridge's upload. Its task, area and heading elements are the bridge's
// own wire records, carried here as JSON objects.
struct ThingsSyncRequestBody {
    QString sessionId;
    std::vector<JsonMap> created;
    std::vector<JsonMap> updated;
    std::vector<QString> deleted;
    std::vector<JsonMap> areas;
    std::vector<JsonMap> headings;
    std::optional<std::vector<ThingsCreatedMapping>> createdMappings;
    std::optional<bool> markInitialSyncDone;
    std::optional<std::vector<QString>> writeBackAcks;

    static auto keys()
    {
        using R = ThingsSyncRequestBody;
        return std::make_tuple(jsonOnly("session_id", &R::sessionId), jsonOnly("created", &R::created),
            jsonOnly("updated", &R::updated), jsonOnly("deleted", &R::deleted), jsonOnly("areas", &R::areas),
            jsonOnly("headings", &R::headings), jsonOnly("created_mappings", &R::createdMappings),
            jsonOnly("mark_initial_sync_done", &R::markInitialSyncDone),
            jsonOnly("write_back_acks", &R::writeBackAcks));
    }
};

struct ThingsReconcileRequest {
    QString sessionId;
    std::vector<QString> taskUuids;
    std::vector<QString> projectUuids;

    static auto keys()
    {
        using R = ThingsReconcileRequest;
        return std::make_tuple(jsonOnly("session_id", &R::sessionId), jsonOnly("task_uuids", &R::taskUuids),
            jsonOnly("project_uuids", &R::projectUuids));
    }
};

// The bridge reads these replies itself; the client only checks that the
// answer is a JSON object and hands it on whole.
struct ThingsSyncResponse {
    QJsonObject body;
    static ThingsSyncResponse fromJson(const QJsonValue& value) { return {Wire::object(value, QString())}; }
};

struct ThingsReconcileResponse {
    QJsonObject body;
    static ThingsReconcileResponse fromJson(const QJsonValue& value) { return {Wire::object(value, QString())}; }
};

// The kind of feedback the user sends.
enum class FeedbackCategory { Bug, Idea, Other };

// "bug", "idea" or "other".
QString wireName(FeedbackCategory category);

// What a feedback report says about the app it came from.
struct FeedbackDiagnostics {
    QString appVersion;
    QString build;
    QString osVersion;
    QString syncSummary;
    std::optional<QString> crashSummary;

    // "sync_state", and "last_crash" only when there is a crash summary.
    QMap<QString, QString> payload() const;
};

}  // namespace wendril
