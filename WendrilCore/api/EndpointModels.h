#pragma once

#include "api/ResponseEnvelopes.h"
#include "coding/AnyCodable.h"
#include "coding/Codecs.h"
#include "coding/KeyList.h"
#include "models/CalendarEvent.h"
#include "models/Goal.h"
#include "models/Share.h"
#include "things/ThingsWire.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace wendril {

// Reply and body records that the endpoint functions name and that no other
// part of the core defines yet. Each is the least the calls need; the owning
// features (task sharing, feedback) may grow them. The Things 3 bridge's
// bodies and replies are its own (things/ThingsWire.h).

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

// The answer to creating or restoring a link: {"share": {...}}. A share that
// cannot be read fails the whole reply.
struct ShareReply {
    Share share;

    static ShareReply fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const ShareReply&, const ShareReply&) = default;
};

// The user's links: {"shares": [...]}. An element that is not a readable
// share is dropped and counted in `skipped` (never a JSON key), so the share
// pull can tell a complete list from a partial one; a missing or non-array
// "shares" fails the reply.
struct ShareListReply {
    std::vector<Share> shares;
    int skipped = 0;

    static ShareListReply fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const ShareListReply&, const ShareListReply&) = default;
};

// The kind of feedback the user sends.
enum class FeedbackCategory { Bug, Idea, Other };

// "bug", "idea" or "other".
QString wireName(FeedbackCategory category);

namespace FeedbackCategories {
// The feedback sheet's picker order.
inline constexpr std::array<FeedbackCategory, 3> allCases{
    FeedbackCategory::Bug, FeedbackCategory::Idea, FeedbackCategory::Other};
// "Bug", "Idea", "Other".
QString displayName(FeedbackCategory category);
// An exact, case-sensitive match of the wire name.
std::optional<FeedbackCategory> fromRawValue(const QString& raw);
}  // namespace FeedbackCategories

// What a feedback report says about the app it came from: three versions,
// one line on sync and at most one on the newest crash; never any planner
// content.
struct FeedbackDiagnostics {
    QString appVersion;
    QString build;
    QString osVersion;
    QString syncSummary;
    std::optional<QString> crashSummary;

    // "sync_state", and "last_crash" only when there is a crash summary.
    QMap<QString, QString> payload() const;

    struct Line {
        QString label;
        QString value;
        friend bool operator==(const Line&, const Line&) = default;
    };
    // What the feedback sheet shows before sending.
    std::vector<Line> displayLines() const;

    // "Failing: <error>", "No sync yet this session", or how long ago the
    // last sync was ("OK — synced 2h 5m ago").
    static QString syncSummaryLine(
        const std::optional<QDateTime>& lastSyncDate, const std::optional<QString>& syncError, const QDateTime& now);

    friend bool operator==(const FeedbackDiagnostics&, const FeedbackDiagnostics&) = default;
};

}  // namespace wendril
