/*
 * Turns arguments and model objects into request descriptions for the backend and sends nothing
 * itself. An endpoint function builds its target with `path`, adds query items or a JSON body, and
 * names the reply type as the template argument that the small helpers `get`, `withBody`,
 * `withRecord` and `remove` pass on to Request. Goal and follow-up writes share one body builder
 * each, with a flag that tells create from update. The functions keep no state between calls, so
 * they can be called in any order. The integration page address is the exception: it comes back as
 * a plain QUrl outside the /api/v1/ tree.
 */
#include "api/Endpoints.h"

#include "api/ApiPath.h"

#include <cmath>

namespace wendril::APIEndpoints {

namespace {

// Ends with a slash, so collections are joined without a leading one: "folders" becomes
// "/api/v1/folders".
const QString prefix = QStringLiteral("/api/v1/");

// The collection is joined as it stands, which lets callers pass several segments such as
// "integrations/things/sync". Pass only fixed text here; a value from outside belongs in the `id`
// argument of the overload below.
QString path(const QString& collection) { return prefix + collection; }

// "/api/v1/<collection>/<id>", the id kept as one segment.
QString path(const QString& collection, const QString& id) { return prefix + collection + u'/' + ApiPath::segment(id); }

QueryItem item(const QString& name, const QString& value) { return QueryItem{name, value}; }
// Numbers go out as plain decimal digits: 50 becomes "50".
QueryItem item(const QString& name, qint64 value) { return QueryItem{name, QString::number(value)}; }

// The paged pulls: "limit", then "after" when a cursor is given.
QList<QueryItem> page(const std::optional<QString>& after, qint64 limit)
{
    // A limit of 50 with cursor "c9" gives limit=50, after=c9. Without a cursor the list holds the
    // limit alone, which asks for the first page.
    QList<QueryItem> items{item(QStringLiteral("limit"), limit)};
    // Only an absent cursor is left out; one that is present but empty is still added.
    if (after)
        items.append(item(QStringLiteral("after"), *after));
    return items;
}

// R appears in no parameter, so the compiler can't deduce it and the caller must name the reply
// type. A missing query is passed on as absent, not as an empty list.
template <class R>
Request<R> get(const QString& target, std::optional<QList<QueryItem>> query = std::nullopt)
{
    return Request<R>::json(QStringLiteral("GET"), target, std::move(query));
}

// For bodies put together key by key. The object is passed on even when it has no keys, which is
// not the same as the body-less POSTs that call Request::json directly.
template <class R>
Request<R> withBody(const char* method, const QString& target, const QJsonObject& body)
{
    return Request<R>::json(QString::fromLatin1(method), target, std::nullopt, std::nullopt, body);
}

// For bodies that are typed records: Request::encoding turns them into the payload, so the record
// and not this file decides its key names and date format. R must be named, while Body is deduced
// from the argument and copied into the request call.
template <class R, class Body>
Request<R> withRecord(const char* method, const QString& target, const Body& body)
{
    return Request<R>::encoding(QString::fromLatin1(method), target, std::nullopt, std::nullopt, std::optional<Body>(body));
}

template <class R>
Request<R> remove(const QString& target, std::optional<QList<QueryItem>> query = std::nullopt)
{
    return Request<R>::json(QStringLiteral("DELETE"), target, std::move(query));
}

// An absent text becomes JSON null, so the key stays in the body. A text that is present but empty
// goes as "", not as null.
QJsonValue optionalText(const std::optional<QString>& text) { return text ? QJsonValue(*text) : QJsonValue(); }

// Open leaves the switch and shares the final return with any value outside the enumerators. As
// there is no default label, compilers that check enum switches can warn when a new status has no
// case here; at run time it would go out as "open".
QString goalStatusWireName(GoalStatus status)
{
    switch (status) {
    case GoalStatus::Done:
        return QStringLiteral("done");
    case GoalStatus::Dropped:
        return QStringLiteral("dropped");
    case GoalStatus::Open:
        break;
    }
    return QStringLiteral("open");
}

// Same shape as goalStatusWireName: Open and unlisted values end at the last return. The wire text
// is spelled "cancelled", with two l's.
QString followUpStateWireName(FollowUpState state)
{
    switch (state) {
    case FollowUpState::Done:
        return QStringLiteral("done");
    case FollowUpState::Cancelled:
        return QStringLiteral("cancelled");
    case FollowUpState::Open:
        break;
    }
    return QStringLiteral("open");
}

}  // namespace

// A moment of 07:06:07.123 at UTC+2 gives a text ending in "T05:06:07.123Z", so the caller's time
// zone doesn't matter. An invalid QDateTime gives an empty string, since Qt formats it that way.
QString iso8601WithFractionalSeconds(const QDateTime& moment)
{
    // toUTC() rather than a UTC time zone: only the UTC spec writes "Z".
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

// 12.5 becomes 13 and -12.5 becomes -13. Null is a real JSON value here, so a key given this
// result stays in the body.
QJsonValue wireInt(std::optional<double> value)
{
    // The check for an absent value must come first, because the second half reads through the
    // optional.
    if (!value || !std::isfinite(*value))
        return QJsonValue();
    const double rounded = std::round(*value);  // halves away from zero
    // 2^63 is the first double past the range; it and anything beyond have
    // no integer to send, so they go as null like the other unsendable values.
    constexpr double limit = 9223372036854775808.0;
    // The two comparisons differ on purpose: -2^63 itself fits in a qint64 and passes, while 2^63
    // does not. The check has to come before the cast, because converting an out-of-range double
    // to an integer is undefined behaviour in C++.
    if (rounded >= limit || rounded < -limit)
        return QJsonValue();
    return QJsonValue(qint64(rounded));
}

// Sends the goal's whole editable state on create and on update. An absent folder, year, note text
// or sort index goes as an explicit null, so a field emptied locally reaches the backend instead
// of dropping out of the body. The id is not part of the body; updateGoal puts it in the path.
QJsonObject goalPushBody(const Goal& goal, bool isCreate)
{
    QJsonObject body{
        {QStringLiteral("description"), goal.description},
        {QStringLiteral("folder_id"), optionalText(goal.folderId)},
        {QStringLiteral("status"), goalStatusWireName(goal.status)},
        {QStringLiteral("year"), goal.year ? QJsonValue(*goal.year) : QJsonValue()},
        {QStringLiteral("is_focus"), goal.isFocus},
        {QStringLiteral("notes"), optionalText(goal.notes)},
        {QStringLiteral("sort_index"), goal.sortIndex ? QJsonValue(*goal.sortIndex) : QJsonValue()},
    };
    // The creation time belongs to the first push only; an update leaves the key out.
    if (isCreate)
        body.insert(QStringLiteral("created_at"), iso8601WithFractionalSeconds(goal.createdAt));
    return body;
}

// Unlike goalPushBody, this leaves optional keys out rather than sending them as null.
QJsonObject followUpPushBody(const FollowUp& followUp, bool isCreate)
{
    QJsonObject body{
        {QStringLiteral("task_id"), followUp.taskId},
        {QStringLiteral("person_name"), followUp.personName},
        {QStringLiteral("follow_up_on"), followUp.followUpOn},
        {QStringLiteral("state"), followUpStateWireName(followUp.state)},
    };
    // On create the client's own id travels in the body. On update the id is already in the path,
    // so the body doesn't repeat it.
    if (isCreate)
        body.insert(QStringLiteral("id"), followUp.id);
    // An absent note and an empty one give the same body, without the "note" key.
    if (followUp.note && !followUp.note->isEmpty())
        body.insert(QStringLiteral("note"), *followUp.note);
    return body;
}

Request<DataWrapper<UserResponse>> generateMagicLink(const QString& email)
{
    return withBody<DataWrapper<UserResponse>>(
        "POST", path(QStringLiteral("users/auth/generate_code")), {{QStringLiteral("email"), email}});
}

Request<DataWrapper<UserResponse>> verifyToken(const QString& userId, const QString& token)
{
    // `path` escapes a single id, so the token, a second outside value, needs its own `segment`
    // call. The result has the form users/auth/<userId>/<token>.
    return get<DataWrapper<UserResponse>>(
        path(QStringLiteral("users/auth"), userId) + u'/' + ApiPath::segment(token));
}

Request<EmptyResponse> updateProfileName(const QString& name)
{
    return withBody<EmptyResponse>("PATCH", path(QStringLiteral("users/profile")), {{QStringLiteral("name"), name}});
}

Request<DataWrapper<SettingsResponse>> updateTimezone(const QString& timezone)
{
    return withBody<DataWrapper<SettingsResponse>>(
        "PUT", path(QStringLiteral("users/settings")), {{QStringLiteral("timezone"), timezone}});
}

Request<DataWrapper<WendrilTask>> fetchTask(const QString& id)
{
    return get<DataWrapper<WendrilTask>>(path(QStringLiteral("tasks"), id));
}

// The cursor and the time filter are independent: `after` moves through the pages, `updatedAfter`
// narrows what is paged. `idle` changes only a header, so an idle pull asks for the same address
// as a normal one.
Request<PaginatedResponse<WendrilTask>> fetchTasks(
    const std::optional<QString>& after, qint64 limit, bool idle, const std::optional<QDateTime>& updatedAfter)
{
    QList<QueryItem> query = page(after, limit);
    if (updatedAfter)
        query.append(item(QStringLiteral("query[updated_at_gteq]"), iso8601WithFractionalSeconds(*updatedAfter)));
    query.append(item(QStringLiteral("include_user_task_changes"), QStringLiteral("true")));
    auto request = get<PaginatedResponse<WendrilTask>>(path(QStringLiteral("tasks")), query);
    // The `get` helper takes no headers, so they are set on the finished request. This assignment
    // replaces the whole header map; a header added earlier in this function would be lost.
    if (idle)
        request.headers = HeaderMap{{QStringLiteral("X-Client-Idle"), QStringLiteral("1")}};
    return request;
}

// Pages by number, unlike the cursor pulls. The parameter `page` hides the helper of the same name
// inside this function, so the two items are built by hand.
Request<PaginatedResponse<WendrilTask>> fetchLogbook(qint64 page, qint64 perPage)
{
    return get<PaginatedResponse<WendrilTask>>(path(QStringLiteral("logbook")),
        QList<QueryItem>{item(QStringLiteral("page"), page), item(QStringLiteral("per_page"), perPage)});
}

Request<PaginatedResponse<RecurrenceRule>> fetchRecurrenceRules(const std::optional<QString>& after, qint64 limit)
{
    return get<PaginatedResponse<RecurrenceRule>>(path(QStringLiteral("recurrence_rules")), page(after, limit));
}

Request<PaginatedResponse<Folder>> fetchFolders(const std::optional<QString>& after, qint64 limit)
{
    QList<QueryItem> query = page(after, limit);
    query.append(item(QStringLiteral("include_tasks"), QStringLiteral("false")));
    return get<PaginatedResponse<Folder>>(path(QStringLiteral("folders")), query);
}

Request<DataWrapper<FolderPushResult>> createFolder(const Folder& folder)
{
    // Percentage and sort index are rounded by wireInt, so 33.4 is sent as 33. Absent ones stay in
    // the body as null.
    return withBody<DataWrapper<FolderPushResult>>("POST", path(QStringLiteral("folders")),
        {{QStringLiteral("id"), folder.id}, {QStringLiteral("name"), folder.name},
            {QStringLiteral("percentage"), wireInt(folder.percentage)},
            {QStringLiteral("sort_index"), wireInt(folder.sortIndex)}});
}

// Only the given fields become keys. The nested optional has three states: outer empty leaves
// "percentage" out, outer set with inner empty sends null, and a number is sent rounded. A bare
// std::nullopt argument makes the outer level empty, while an empty std::optional<double> makes it
// set and so clears the value.
Request<DataWrapper<FolderPushResult>> updateFolder(const QString& id, const std::optional<QString>& name,
    const std::optional<std::optional<double>>& percentage, const std::optional<qint64>& sortIndex)
{
    QJsonObject body;
    if (name)
        body.insert(QStringLiteral("name"), *name);
    // This tests the outer optional only. The inner one goes to wireInt, which turns an empty
    // value into null.
    if (percentage)
        body.insert(QStringLiteral("percentage"), wireInt(*percentage));
    if (sortIndex)
        body.insert(QStringLiteral("sort_index"), *sortIndex);
    return withBody<DataWrapper<FolderPushResult>>("PUT", path(QStringLiteral("folders"), id), body);
}

Request<EmptyResponse> deleteFolder(const QString& id)
{
    return remove<EmptyResponse>(path(QStringLiteral("folders"), id));
}

Request<DataWrapper<ProjectPushResult>> createProject(const QString& id, const QString& name,
    const std::optional<QString>& color, const std::optional<QString>& folderId)
{
    // The backend is never sent a null or empty color from here: both an absent and an empty one
    // become "transparent".
    const QString sentColor = color && !color->isEmpty() ? *color : QStringLiteral("transparent");
    return withBody<DataWrapper<ProjectPushResult>>("POST", path(QStringLiteral("projects")),
        {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("color"), sentColor},
            {QStringLiteral("folder_id"), optionalText(folderId)}});
}

// An absent argument means "leave it alone", so its key is left out. That differs from
// createProject, where an absent folder is sent as null.
Request<DataWrapper<ProjectPushResult>> updateProject(
    const QString& id, const std::optional<QString>& name, const std::optional<QString>& folderId)
{
    QJsonObject body;
    if (name)
        body.insert(QStringLiteral("name"), *name);
    if (folderId)
        body.insert(QStringLiteral("folder_id"), *folderId);
    return withBody<DataWrapper<ProjectPushResult>>("PUT", path(QStringLiteral("projects"), id), body);
}

// Uses the same address and method as updateProject but sends "goal_id" every time. An absent goal
// therefore goes as null and unlinks the project, which the leave-it-out rule of updateProject
// could not express.
Request<DataWrapper<ProjectGoalLink>> updateProjectGoal(const QString& id, const std::optional<QString>& goalId)
{
    return withBody<DataWrapper<ProjectGoalLink>>(
        "PUT", path(QStringLiteral("projects"), id), {{QStringLiteral("goal_id"), optionalText(goalId)}});
}

Request<EmptyResponse> deleteProject(const QString& id)
{
    // Every project deletion carries keep_tasks=true as a query item, since the request has no
    // body to hold it.
    return remove<EmptyResponse>(
        path(QStringLiteral("projects"), id), QList<QueryItem>{item(QStringLiteral("keep_tasks"), QStringLiteral("true"))});
}

Request<PaginatedResponse<Goal>> fetchGoals(const std::optional<QString>& after, qint64 limit)
{
    return get<PaginatedResponse<Goal>>(path(QStringLiteral("goals")), page(after, limit));
}

Request<DataWrapper<Goal>> createGoal(const Goal& goal)
{
    // The flag must match the call: `true` here adds the creation time, and updateGoal passes
    // `false`.
    return withBody<DataWrapper<Goal>>("POST", path(QStringLiteral("goals")), goalPushBody(goal, true));
}

Request<DataWrapper<Goal>> updateGoal(const Goal& goal)
{
    return withBody<DataWrapper<Goal>>("PUT", path(QStringLiteral("goals"), goal.id), goalPushBody(goal, false));
}

Request<EmptyResponse> deleteGoal(const QString& id)
{
    return remove<EmptyResponse>(path(QStringLiteral("goals"), id));
}

Request<PaginatedResponse<GoalReview>> fetchGoalReviews(qint64 limit)
{
    // Takes no cursor, so one call asks for at most `limit` reviews and can't continue from there.
    return get<PaginatedResponse<GoalReview>>(
        path(QStringLiteral("goal_reviews")), QList<QueryItem>{item(QStringLiteral("limit"), limit)});
}

Request<GoalReviewCreateReply> createGoalReview(const QDateTime& reviewedAt)
{
    // The reply type is named without a DataWrapper because GoalReviewCreateReply reads the reply
    // with its own fromJson.
    return withBody<GoalReviewCreateReply>("POST", path(QStringLiteral("goal_reviews")),
        {{QStringLiteral("reviewed_at"), iso8601WithFractionalSeconds(reviewedAt)}});
}

Request<PaginatedResponse<FollowUp>> fetchFollowUps(const std::optional<QString>& after, qint64 limit)
{
    return get<PaginatedResponse<FollowUp>>(path(QStringLiteral("follow_ups")), page(after, limit));
}

Request<DataWrapper<FollowUp>> createFollowUp(const FollowUp& followUp)
{
    return withBody<DataWrapper<FollowUp>>("POST", path(QStringLiteral("follow_ups")), followUpPushBody(followUp, true));
}

Request<DataWrapper<FollowUp>> updateFollowUp(const FollowUp& followUp)
{
    // The id comes from the follow-up itself, so the record must already carry the id it was
    // created with.
    return withBody<DataWrapper<FollowUp>>(
        "PUT", path(QStringLiteral("follow_ups"), followUp.id), followUpPushBody(followUp, false));
}

Request<EmptyResponse> deleteFollowUp(const QString& id)
{
    return remove<EmptyResponse>(path(QStringLiteral("follow_ups"), id));
}

Request<DataOrBare<ShareReply>> createShare(const QString& taskId, const std::optional<QString>& restoreToken)
{
    // "/share" is added after the task id has been escaped, so its slash stays a real path
    // separator.
    const QString target = path(QStringLiteral("tasks"), taskId) + QStringLiteral("/share");
    // A new link is a POST with no body at all; restoring an old one sends the token in a body.
    // Both branches have to end in notCached().
    if (!restoreToken)
        return Request<DataOrBare<ShareReply>>::json(QStringLiteral("POST"), target).notCached();
    return withBody<DataOrBare<ShareReply>>("POST", target, {{QStringLiteral("restore_token"), *restoreToken}})
        .notCached();
}

Request<EmptyResponse> deleteShare(const QString& taskId)
{
    return remove<EmptyResponse>(path(QStringLiteral("tasks"), taskId) + QStringLiteral("/share")).notCached();
}

Request<DataOrBare<ShareListReply>> fetchShares()
{
    // The list carries share links too, so it is kept out of the cache like the single-share
    // calls.
    return get<DataOrBare<ShareListReply>>(path(QStringLiteral("shares"))).notCached();
}

Request<CalendarEventRangeReply> fetchCalendarEventRange(const QString& start, const QString& end)
{
    return get<CalendarEventRangeReply>(path(QStringLiteral("calendar_events")),
        QList<QueryItem>{item(QStringLiteral("start_date"), start), item(QStringLiteral("end_date"), end)});
}

Request<AIConfig> fetchAIConfig()
{
    return get<AIConfig>(path(QStringLiteral("ai_config")));
}

Request<PaginatedResponse<IntegrationSession>> fetchIntegrationSessions()
{
    return get<PaginatedResponse<IntegrationSession>>(path(QStringLiteral("integrations/sessions")));
}

Request<EmptyResponse> disconnectIntegration(const QString& provider)
{
    // Addresses the sessions of a provider as a whole. To end a single calendar session, use
    // disconnectGoogleCalendarSession, which puts the session id in the path.
    return remove<EmptyResponse>(path(QStringLiteral("integrations"), provider) + QStringLiteral("/sessions"));
}

Request<DataWrapper<ThingsSessionResponse>> createThingsSession()
{
    return Request<DataWrapper<ThingsSessionResponse>>::json(
        QStringLiteral("POST"), path(QStringLiteral("integrations/things/sessions")));
}

Request<ThingsSyncResponse> syncThings(const ThingsSyncRequestBody& body)
{
    return withRecord<ThingsSyncResponse>("POST", path(QStringLiteral("integrations/things/sync")), body);
}

Request<ThingsReconcileResponse> reconcileThings(const ThingsReconcileRequest& body)
{
    return withRecord<ThingsReconcileResponse>("POST", path(QStringLiteral("integrations/things/reconcile")), body);
}

Request<EmptyResponse> createTickTickSession(
    const QString& accessToken, const QString& xDevice, const QDateTime& expiredAt)
{
    // The record is filled by position. Its first two values are both QStrings, so swapping them
    // would still compile. The expiry is handed over as a QDateTime and not formatted here.
    return withRecord<EmptyResponse>("POST", path(QStringLiteral("integrations/ticktick/sessions")),
        TickTickSessionCreateRequest{accessToken, xDevice, expiredAt});
}

Request<EmptyResponse> updateGoogleCalendarSelection(
    const QString& sessionId, const std::vector<GoogleCalendarSelection>& calendars)
{
    return withRecord<EmptyResponse>("PATCH", path(QStringLiteral("integrations/google_calendar/sessions"), sessionId),
        GoogleCalendarSelectionRequest{calendars});
}

Request<EmptyResponse> disconnectGoogleCalendarSession(const QString& sessionId)
{
    return remove<EmptyResponse>(path(QStringLiteral("integrations/google_calendar/sessions"), sessionId));
}

// Gives an address to open, not a Request for the client to send, so it is built on the base URL
// without the /api/v1/ prefix.
QUrl integrationConnectURL(const QUrl& baseURL, const QString& provider, const QString& token)
{
    QUrl url = ApiPath::appending(baseURL, QStringLiteral("/integrations/") + ApiPath::segment(provider));
    // The token is encoded first so that its own characters can't split the query: "a+b&c" becomes
    // "a%2Bb%26c". TolerantMode keeps these escapes as they are, whereas DecodedMode would encode
    // the percent signs again. setQuery also replaces any query the base URL had.
    url.setQuery(QStringLiteral("session=") + QString::fromLatin1(QUrl::toPercentEncoding(token)), QUrl::TolerantMode);
    return url;
}

Request<DataWrapper<FeedbackRecord>> submitFeedback(
    FeedbackCategory category, const QString& body, const FeedbackDiagnostics& diagnostics)
{
    QJsonObject payload;
    // Kept in a local because payload() returns a new map on each call; the begin and end
    // iterators must come from the same one.
    const QMap<QString, QString> map = diagnostics.payload();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        payload.insert(it.key(), it.value());
    // The three version texts are top-level keys, while the sync and crash summaries are nested
    // under "diagnostics".
    return withBody<DataWrapper<FeedbackRecord>>("POST", path(QStringLiteral("feedback")),
        {{QStringLiteral("category"), wireName(category)}, {QStringLiteral("body"), body},
            {QStringLiteral("diagnostics"), payload}, {QStringLiteral("app_version"), diagnostics.appVersion},
            {QStringLiteral("build"), diagnostics.build}, {QStringLiteral("os_version"), diagnostics.osVersion}});
}

Request<PaginatedResponse<AIMemory>> fetchAIMemories(const std::optional<QString>& after, qint64 limit)
{
    return get<PaginatedResponse<AIMemory>>(path(QStringLiteral("ai_memories")), page(after, limit));
}

Request<SyncResponse> syncAIMemories(const std::vector<AIMemory>& records)
{
    // All records go in one request. Nothing here splits a long list or skips an empty one, so
    // that choice is the caller's.
    return withRecord<SyncResponse>("POST", path(QStringLiteral("ai_memories/sync")), BulkSyncRequest<AIMemory>{records});
}

Request<PaginatedResponse<ActivityLog>> fetchActivityLogs(const std::optional<QString>& after, qint64 limit)
{
    return get<PaginatedResponse<ActivityLog>>(path(QStringLiteral("activity_logs")), page(after, limit));
}

Request<SyncResponse> syncActivityLogs(const std::vector<ActivityLog>& records)
{
    return withRecord<SyncResponse>(
        "POST", path(QStringLiteral("activity_logs/sync")), BulkSyncRequest<ActivityLog>{records});
}

Request<PaginatedResponse<AISession>> fetchAISessions(const std::optional<QString>& after, qint64 limit)
{
    return get<PaginatedResponse<AISession>>(path(QStringLiteral("ai_sessions")), page(after, limit));
}

Request<SyncResponse> syncAISessions(const std::vector<AISession>& records)
{
    return withRecord<SyncResponse>("POST", path(QStringLiteral("ai_sessions/sync")), BulkSyncRequest<AISession>{records});
}

Request<PaginatedResponse<AIMessage>> fetchAIMessages(
    const QString& sessionId, const std::optional<QString>& after, qint64 limit)
{
    // The session filter comes first and is repeated on every page; a later page needs the same
    // `sessionId` along with the cursor.
    QList<QueryItem> query{item(QStringLiteral("session_id"), sessionId)};
    query.append(page(after, limit));
    return get<PaginatedResponse<AIMessage>>(path(QStringLiteral("ai_messages")), query);
}

Request<SyncResponse> syncAIMessages(const std::vector<AIMessage>& records)
{
    return withRecord<SyncResponse>("POST", path(QStringLiteral("ai_messages/sync")), BulkSyncRequest<AIMessage>{records});
}

}  // namespace wendril::APIEndpoints
