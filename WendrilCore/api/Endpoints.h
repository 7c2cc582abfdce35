#pragma once

#include "api/BulkSync.h"
#include "api/EmptyResponse.h"
#include "api/EndpointModels.h"
#include "api/Request.h"
#include "api/ResponseEnvelopes.h"
#include "api/WireModels.h"
#include "models/AIMemory.h"
#include "models/AIMessage.h"
#include "models/AISession.h"
#include "models/ActivityLog.h"
#include "models/Folder.h"
#include "models/FollowUp.h"
#include "models/Goal.h"
#include "models/IntegrationSession.h"
#include "models/RecurrenceRule.h"
#include "models/WendrilTask.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace wendril {

// The backend's REST endpoints, one function each. They only describe the
// call (method, path under "/api/v1/", query, body, reply type); the client
// sends it. Every path piece that comes from outside (ids, tokens, provider
// slugs) goes through ApiPath::segment so it stays one segment. Task and
// repeat-rule writes are not here: they travel as JSON-RPC tool calls.
namespace APIEndpoints {

// The date form of query values and key-value bodies:
// "2025-03-04T05:06:07.123Z" (UTC, milliseconds).
QString iso8601WithFractionalSeconds(const QDateTime& moment);

// A number the backend keeps as an integer: rounded half away from zero;
// absent, NaN, infinite or beyond a 64-bit integer gives null.
QJsonValue wireInt(std::optional<double> value);

QJsonObject goalPushBody(const Goal& goal, bool isCreate);
QJsonObject followUpPushBody(const FollowUp& followUp, bool isCreate);

// Sign-in: both go through WendrilAPI::executeUnauthenticated.
Request<DataWrapper<UserResponse>> generateMagicLink(const QString& email);
Request<DataWrapper<UserResponse>> verifyToken(const QString& userId, const QString& token);

Request<EmptyResponse> updateProfileName(const QString& name);
Request<DataWrapper<SettingsResponse>> updateTimezone(const QString& timezone);

Request<DataWrapper<WendrilTask>> fetchTask(const QString& id);
Request<PaginatedResponse<WendrilTask>> fetchTasks(const std::optional<QString>& after, qint64 limit, bool idle,
    const std::optional<QDateTime>& updatedAfter = std::nullopt);
Request<PaginatedResponse<WendrilTask>> fetchLogbook(qint64 page, qint64 perPage);
Request<PaginatedResponse<RecurrenceRule>> fetchRecurrenceRules(const std::optional<QString>& after, qint64 limit);

Request<PaginatedResponse<Folder>> fetchFolders(const std::optional<QString>& after, qint64 limit);
Request<DataWrapper<FolderPushResult>> createFolder(const Folder& folder);
// `percentage`: absent leaves it; given but empty clears it.
Request<DataWrapper<FolderPushResult>> updateFolder(const QString& id, const std::optional<QString>& name,
    const std::optional<std::optional<double>>& percentage, const std::optional<qint64>& sortIndex);
Request<EmptyResponse> deleteFolder(const QString& id);

Request<DataWrapper<ProjectPushResult>> createProject(const QString& id, const QString& name,
    const std::optional<QString>& color, const std::optional<QString>& folderId);
Request<DataWrapper<ProjectPushResult>> updateProject(
    const QString& id, const std::optional<QString>& name, const std::optional<QString>& folderId);
Request<DataWrapper<ProjectGoalLink>> updateProjectGoal(const QString& id, const std::optional<QString>& goalId);
Request<EmptyResponse> deleteProject(const QString& id);

Request<PaginatedResponse<Goal>> fetchGoals(const std::optional<QString>& after, qint64 limit);
Request<DataWrapper<Goal>> createGoal(const Goal& goal);
Request<DataWrapper<Goal>> updateGoal(const Goal& goal);
Request<EmptyResponse> deleteGoal(const QString& id);

Request<PaginatedResponse<GoalReview>> fetchGoalReviews(qint64 limit);
Request<GoalReviewCreateReply> createGoalReview(const QDateTime& reviewedAt);

Request<PaginatedResponse<FollowUp>> fetchFollowUps(const std::optional<QString>& after, qint64 limit);
Request<DataWrapper<FollowUp>> createFollowUp(const FollowUp& followUp);
Request<DataWrapper<FollowUp>> updateFollowUp(const FollowUp& followUp);
Request<EmptyResponse> deleteFollowUp(const QString& id);

// Share links must never come from the response cache.
Request<DataOrBare<ShareReply>> createShare(const QString& taskId, const std::optional<QString>& restoreToken);
Request<EmptyResponse> deleteShare(const QString& taskId);
Request<DataOrBare<ShareListReply>> fetchShares();

// The window texts are sent as the caller made them.
Request<CalendarEventRangeReply> fetchCalendarEventRange(const QString& start, const QString& end);
Request<AIConfig> fetchAIConfig();

Request<PaginatedResponse<IntegrationSession>> fetchIntegrationSessions();
Request<EmptyResponse> disconnectIntegration(const QString& provider);
Request<DataWrapper<ThingsSessionResponse>> createThingsSession();
Request<ThingsSyncResponse> syncThings(const ThingsSyncRequestBody& body);
Request<ThingsReconcileResponse> reconcileThings(const ThingsReconcileRequest& body);
Request<EmptyResponse> createTickTickSession(
    const QString& accessToken, const QString& xDevice, const QDateTime& expiredAt);
Request<EmptyResponse> updateGoogleCalendarSelection(
    const QString& sessionId, const std::vector<GoogleCalendarSelection>& calendars);
Request<EmptyResponse> disconnectGoogleCalendarSession(const QString& sessionId);

// The page where the user connects an outside service: base URL +
// "/integrations/<provider>?session=<sign-in token>", opened in a web
// sign-in window. It carries the token because the backend requires it
// there, so it must never be logged or stored.
QUrl integrationConnectURL(const QUrl& baseURL, const QString& provider, const QString& token);

Request<DataWrapper<FeedbackRecord>> submitFeedback(
    FeedbackCategory category, const QString& body, const FeedbackDiagnostics& diagnostics);

Request<PaginatedResponse<AIMemory>> fetchAIMemories(const std::optional<QString>& after, qint64 limit);
Request<SyncResponse> syncAIMemories(const std::vector<AIMemory>& records);
Request<PaginatedResponse<ActivityLog>> fetchActivityLogs(const std::optional<QString>& after, qint64 limit);
Request<SyncResponse> syncActivityLogs(const std::vector<ActivityLog>& records);
Request<PaginatedResponse<AISession>> fetchAISessions(const std::optional<QString>& after, qint64 limit);
Request<SyncResponse> syncAISessions(const std::vector<AISession>& records);
Request<PaginatedResponse<AIMessage>> fetchAIMessages(
    const QString& sessionId, const std::optional<QString>& after, qint64 limit);
Request<SyncResponse> syncAIMessages(const std::vector<AIMessage>& records);

}  // namespace APIEndpoints

}  // namespace wendril
