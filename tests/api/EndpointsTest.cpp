/*
 * Checks what the APIEndpoints functions put on the wire. A table built by rows() pairs requests
 * with the method, path, raw query and JSON body the backend has to receive; the test sends them
 * one by one through a WendrilAPI to a fake backend and compares the recorded request. Request
 * types differ by response type, so row() hides that type behind a send function and keeps the
 * common RequestParts beside it. A second test feeds awkward ids through several endpoints to show
 * that an id can't change the shape of the URL. Answers from the backend are ignored throughout.
 */
#include "api/Endpoints.h"
#include "api/WendrilAPI.h"
#include "support/FakeBackend.h"
#include "support/TestDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace wendril;
using test::FakeBackend;

namespace {

namespace E = APIEndpoints;

// Sends the request and processes events until the completion has run. The result is not looked
// at, since the tests are about what was sent, so an error answer does just as well. Waiting
// matters: the caller reads the recorded requests right after this returns.
template <class R>
void run(WendrilAPI& api, const Request<R>& request)
{
    bool done = false;
    api.execute(request, [&](const APIResult<R>&) { done = true; });
    ASSERT_TRUE(test::processEventsUntil([&] { return done; }, 15000));
}

// What the backend must receive for one endpoint call.
struct EndpointCase {
    std::string name;
    // The part of the request that doesn't depend on its response type, kept for settings that are
    // checked without looking at the traffic.
    RequestParts parts;
    // Wraps run() for one response type, so that cases with different types can share one vector.
    std::function<void(WendrilAPI&)> send;
    QByteArray method;
    QByteArray path;
    std::optional<QByteArray> rawQuery;  // absent: no "?" at all
    std::optional<QJsonValue> body;      // absent: no body bytes
    bool bypassesCache = false;
    bool idle = false;
};

// Leaving out rawQuery or body is itself an expectation: the request must then have no question
// mark or no body bytes. A case that wants an empty JSON object has to say so, as "updateFolder
// nothing" does with {}.
template <class R>
EndpointCase row(std::string name, const Request<R>& request, QByteArray method, QByteArray path,
    std::optional<QByteArray> rawQuery = std::nullopt, std::optional<QJsonValue> body = std::nullopt)
{
    // The request is used twice: converted to its RequestParts, and copied into the closure,
    // because the argument is a temporary that is gone by the time send is called.
    return EndpointCase{std::move(name), request, [request](WendrilAPI& api) { run(api, request); }, std::move(method),
        std::move(path), std::move(rawQuery), std::move(body)};
}

// Marks a case as one whose request has to bypass the URL cache; in the table these are the share
// endpoints.
EndpointCase notCached(EndpointCase r)
{
    r.bypassesCache = true;
    return r;
}

// Marks a case that has to carry the idle header. For the others the header has to be absent, not
// merely have another value.
EndpointCase idle(EndpointCase r)
{
    r.idle = true;
    return r;
}

// Takes objects only: text that is malformed or holds another kind of value becomes an empty
// object. A typo in an expected body therefore shows up as a comparison with {}.
QJsonValue json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// The 123 ms show which endpoints keep the fraction. Goals, goal reviews and the updated_at filter
// send 05:06:07.123Z, whereas the TickTick expired_at is cut to 05:06:07Z.
const QDateTime moment(QDate(2025, 3, 4), QTime(5, 6, 7, 123), QTimeZone::utc());

Folder folder(std::optional<double> percentage, std::optional<double> sortIndex)
{
    Folder f;
    f.id = QStringLiteral("F1");
    f.name = QStringLiteral("Work");
    f.percentage = percentage;
    f.sortIndex = sortIndex;
    return f;
}

// The two forms complement each other: the fields one sets are left at their defaults by the
// other, so between them the goal bodies show optional members both filled and null. The creation
// date is set in both, but appears in the createGoal body and not in that of updateGoal.
Goal goal(bool withPillarAndYear)
{
    Goal g;
    g.id = QStringLiteral("G1");
    g.description = QStringLiteral("Run a marathon");
    g.createdAt = moment;
    if (withPillarAndYear) {
        g.folderId = QStringLiteral("F1");
        g.year = 2025;
        g.notes = QStringLiteral("slowly");
        g.status = GoalStatus::Dropped;
    } else {
        g.status = GoalStatus::Done;
        g.isFocus = true;
        g.sortIndex = 1.5;
    }
    return g;
}

// The note is the part that varies: an empty string is left out of the body just as if there were
// no note, while "call" is sent.
FollowUp followUp(std::optional<QString> note)
{
    FollowUp f;
    f.id = QStringLiteral("U1");
    f.taskId = QStringLiteral("T1");
    f.personName = QStringLiteral("Kim");
    f.followUpOn = QStringLiteral("2025-03-05");
    f.state = FollowUpState::Cancelled;
    f.note = std::move(note);
    return f;
}

AIMemory memory()
{
    AIMemory m;
    m.id = QStringLiteral("M1");
    m.type = QStringLiteral("fact");
    m.content = QStringLiteral("likes tea");
    m.createdAt = moment;
    m.updatedAt = moment;
    return m;
}

// Without the optionals, their three keys must be missing from the body, not null or empty. The
// plain lists differ: updated, areas and headings are never filled here and still go out as empty
// arrays.
ThingsSyncRequestBody thingsBody(bool withOptionals)
{
    ThingsSyncRequestBody body;
    body.sessionId = QStringLiteral("S1");
    // Only uuid and title are set, so the zeros for type, status, start, trashed and
    // userModificationDate in the expected bodies are the defaults of the task.
    ThingsTask task;
    task.uuid = QStringLiteral("t1");
    task.title = QStringLiteral("Tea");
    body.created = {task};
    body.deleted = {QStringLiteral("t9")};
    if (withOptionals) {
        body.createdMappings = std::vector<ThingsCreatedMapping>{{QStringLiteral("W1"), QStringLiteral("t1")}};
        body.markInitialSyncDone = true;
        body.writeBackAcks = QStringList{QStringLiteral("ack1")};
    }
    return body;
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// The cases also settle which absent values vanish and which go out as null. updateFolder omits
// the key of an argument given as nullopt, while an empty std::optional<double> passed for the
// percentage is a value of its own and sends null to clear it. createFolder, createProject and the
// goal bodies write null for unset fields. updateProjectGoal without a goal sends "goal_id":null,
// whereas updateProject without a name leaves the name out.
std::vector<EndpointCase> rows()
{
    const std::optional<QString> none;
    // The paging cursor: fetches given this value have to send after=c1, and those given none have
    // to leave the parameter out.
    const QString c = QStringLiteral("c1");
    const FeedbackDiagnostics diagnostics{QStringLiteral("1.2"), QStringLiteral("45"), QStringLiteral("Linux 6.8"),
        QStringLiteral("ok"), QStringLiteral("boom")};
    // Without a crash text the last_crash key has to be missing from diagnostics. In both feedback
    // bodies the first three values go to the top level as app_version, build and os_version, and
    // the others are nested.
    const FeedbackDiagnostics noCrash{
        QStringLiteral("1.2"), QStringLiteral("45"), QStringLiteral("Linux 6.8"), QStringLiteral("ok"), std::nullopt};

    // Folder numbers go out as integers, with halves rounded away from zero: 2.5 gives 3, -2.5
    // gives -3, 0.49 gives 0 and 40.4 gives 40. NaN, infinity and values beyond 64 bits, such as
    // 1e19 against a limit of about 9.22e18, become null. A goal's sort_index of 1.5 is kept as it
    // is. In queries, brackets, colons and plus signs are percent-encoded, so +01:00 is sent as
    // %2B01%3A00; a bare plus could be read as a space.
    return {
        row("generateMagicLink", E::generateMagicLink(QStringLiteral("a@b.c")), "POST",
            "/api/v1/users/auth/generate_code", {}, json(R"({"email":"a@b.c"})")),
        row("verifyToken", E::verifyToken(QStringLiteral("user-1"), QStringLiteral("tok-1")), "GET",
            "/api/v1/users/auth/user-1/tok-1"),
        row("updateProfileName", E::updateProfileName(QStringLiteral("Ann")), "PATCH", "/api/v1/users/profile", {},
            json(R"({"name":"Ann"})")),
        row("updateTimezone", E::updateTimezone(QStringLiteral("Europe/Berlin")), "PUT", "/api/v1/users/settings", {},
            json(R"({"timezone":"Europe/Berlin"})")),
        row("fetchTask", E::fetchTask(QStringLiteral("T1")), "GET", "/api/v1/tasks/T1"),
        row("fetchTasks bare", E::fetchTasks(none, 50, false), "GET", "/api/v1/tasks",
            "limit=50&include_user_task_changes=true"),
        idle(row("fetchTasks full", E::fetchTasks(c, 50, true, moment), "GET", "/api/v1/tasks",
            "limit=50&after=c1&query%5Bupdated_at_gteq%5D=2025-03-04T05%3A06%3A07.123Z&include_user_task_changes=true")),
        row("fetchLogbook", E::fetchLogbook(2, 25), "GET", "/api/v1/logbook", "page=2&per_page=25"),
        row("fetchRecurrenceRules", E::fetchRecurrenceRules(none, 100), "GET", "/api/v1/recurrence_rules",
            "limit=100"),
        row("fetchFolders", E::fetchFolders(c, 10), "GET", "/api/v1/folders", "limit=10&after=c1&include_tasks=false"),
        row("createFolder rounds half up", E::createFolder(folder(2.5, std::nullopt)), "POST", "/api/v1/folders", {},
            json(R"({"id":"F1","name":"Work","percentage":3,"sort_index":null})")),
        row("createFolder rounds half down", E::createFolder(folder(-2.5, 0.49)), "POST", "/api/v1/folders", {},
            json(R"({"id":"F1","name":"Work","percentage":-3,"sort_index":0})")),
        row("createFolder NaN and infinity", E::createFolder(folder(nan, infinity)), "POST", "/api/v1/folders", {},
            json(R"({"id":"F1","name":"Work","percentage":null,"sort_index":null})")),
        row("createFolder beyond 64 bits", E::createFolder(folder(1e19, -1e300)), "POST", "/api/v1/folders", {},
            json(R"({"id":"F1","name":"Work","percentage":null,"sort_index":null})")),
        row("updateFolder nothing", E::updateFolder(QStringLiteral("F1"), none, std::nullopt, std::nullopt), "PUT",
            "/api/v1/folders/F1", {}, json("{}")),
        row("updateFolder clears percentage",
            E::updateFolder(QStringLiteral("F1"), QStringLiteral("Home"), std::optional<double>(), 4), "PUT",
            "/api/v1/folders/F1", {}, json(R"({"name":"Home","percentage":null,"sort_index":4})")),
        row("updateFolder percentage", E::updateFolder(QStringLiteral("F1"), none, std::optional<double>(40.4), {}),
            "PUT", "/api/v1/folders/F1", {}, json(R"({"percentage":40})")),
        row("deleteFolder", E::deleteFolder(QStringLiteral("F1")), "DELETE", "/api/v1/folders/F1"),
        row("createProject empty colour", E::createProject(QStringLiteral("P1"), QStringLiteral("Launch"), QString(), none),
            "POST", "/api/v1/projects", {},
            json(R"({"id":"P1","name":"Launch","color":"transparent","folder_id":null})")),
        row("createProject", E::createProject(QStringLiteral("P1"), QStringLiteral("Launch"), QStringLiteral("#f00"),
                                 QStringLiteral("F1")),
            "POST", "/api/v1/projects", {}, json(R"({"id":"P1","name":"Launch","color":"#f00","folder_id":"F1"})")),
        row("updateProject", E::updateProject(QStringLiteral("P1"), none, QStringLiteral("F2")), "PUT",
            "/api/v1/projects/P1", {}, json(R"({"folder_id":"F2"})")),
        row("updateProjectGoal clears", E::updateProjectGoal(QStringLiteral("P1"), none), "PUT", "/api/v1/projects/P1",
            {}, json(R"({"goal_id":null})")),
        row("deleteProject", E::deleteProject(QStringLiteral("P1")), "DELETE", "/api/v1/projects/P1",
            "keep_tasks=true"),
        row("fetchGoals", E::fetchGoals(c, 5), "GET", "/api/v1/goals", "limit=5&after=c1"),
        row("createGoal", E::createGoal(goal(false)), "POST", "/api/v1/goals", {},
            json(R"({"description":"Run a marathon","folder_id":null,"status":"done","year":null,"is_focus":true,)"
                 R"("notes":null,"sort_index":1.5,"created_at":"2025-03-04T05:06:07.123Z"})")),
        row("updateGoal", E::updateGoal(goal(true)), "PUT", "/api/v1/goals/G1", {},
            json(R"({"description":"Run a marathon","folder_id":"F1","status":"dropped","year":2025,)"
                 R"("is_focus":false,"notes":"slowly","sort_index":null})")),
        row("deleteGoal", E::deleteGoal(QStringLiteral("G1")), "DELETE", "/api/v1/goals/G1"),
        row("fetchGoalReviews", E::fetchGoalReviews(20), "GET", "/api/v1/goal_reviews", "limit=20"),
        row("createGoalReview", E::createGoalReview(moment), "POST", "/api/v1/goal_reviews", {},
            json(R"({"reviewed_at":"2025-03-04T05:06:07.123Z"})")),
        row("fetchFollowUps", E::fetchFollowUps(none, 10), "GET", "/api/v1/follow_ups", "limit=10"),
        row("createFollowUp empty note", E::createFollowUp(followUp(QString())), "POST", "/api/v1/follow_ups", {},
            json(R"({"id":"U1","task_id":"T1","person_name":"Kim","follow_up_on":"2025-03-05","state":"cancelled"})")),
        row("updateFollowUp", E::updateFollowUp(followUp(QStringLiteral("call"))), "PUT", "/api/v1/follow_ups/U1", {},
            json(R"({"task_id":"T1","person_name":"Kim","follow_up_on":"2025-03-05","state":"cancelled","note":"call"})")),
        row("deleteFollowUp", E::deleteFollowUp(QStringLiteral("U1")), "DELETE", "/api/v1/follow_ups/U1"),
        notCached(row("createShare no token", E::createShare(QStringLiteral("T1"), none), "POST",
            "/api/v1/tasks/T1/share")),
        notCached(row("createShare restore", E::createShare(QStringLiteral("T1"), QStringLiteral("r1")), "POST",
            "/api/v1/tasks/T1/share", {}, json(R"({"restore_token":"r1"})"))),
        notCached(row("deleteShare", E::deleteShare(QStringLiteral("T1")), "DELETE", "/api/v1/tasks/T1/share")),
        notCached(row("fetchShares", E::fetchShares(), "GET", "/api/v1/shares")),
        row("fetchCalendarEventRange",
            E::fetchCalendarEventRange(QStringLiteral("2025-03-01T00:00:00+01:00"), QStringLiteral("2025-03-08")),
            "GET", "/api/v1/calendar_events", "start_date=2025-03-01T00%3A00%3A00%2B01%3A00&end_date=2025-03-08"),
        row("fetchAIConfig", E::fetchAIConfig(), "GET", "/api/v1/ai_config"),
        row("fetchIntegrationSessions", E::fetchIntegrationSessions(), "GET", "/api/v1/integrations/sessions"),
        row("disconnectIntegration", E::disconnectIntegration(QStringLiteral("todoist")), "DELETE",
            "/api/v1/integrations/todoist/sessions"),
        row("createThingsSession", E::createThingsSession(), "POST", "/api/v1/integrations/things/sessions"),
        row("syncThings", E::syncThings(thingsBody(false)), "POST", "/api/v1/integrations/things/sync", {},
            json(R"({"session_id":"S1","created":[{"uuid":"t1","title":"Tea","type":0,"status":0,"start":0,"trashed":0,)"
                 R"("userModificationDate":0}],"updated":[],"deleted":["t9"],"areas":[],)"
                 R"("headings":[]})")),
        row("syncThings optionals", E::syncThings(thingsBody(true)), "POST", "/api/v1/integrations/things/sync", {},
            json(R"({"session_id":"S1","created":[{"uuid":"t1","title":"Tea","type":0,"status":0,"start":0,"trashed":0,)"
                 R"("userModificationDate":0}],"updated":[],"deleted":["t9"],"areas":[],)"
                 R"("headings":[],"created_mappings":[{"wendril_task_id":"W1","things_uuid":"t1"}],)"
                 R"("mark_initial_sync_done":true,"write_back_acks":["ack1"]})")),
        row("reconcileThings",
            E::reconcileThings({QStringLiteral("S1"), {QStringLiteral("t1")}, {QStringLiteral("p1")}}), "POST",
            "/api/v1/integrations/things/reconcile", {},
            json(R"({"session_id":"S1","task_uuids":["t1"],"project_uuids":["p1"]})")),
        row("createTickTickSession", E::createTickTickSession(QStringLiteral("at"), QStringLiteral("dev"), moment),
            "POST", "/api/v1/integrations/ticktick/sessions", {},
            json(R"({"access_token":"at","x_device":"dev","expired_at":"2025-03-04T05:06:07Z"})")),
        row("updateGoogleCalendarSelection",
            E::updateGoogleCalendarSelection(QStringLiteral("S2"), {{QStringLiteral("c1"), true}, {QStringLiteral("c2"), false}}),
            "PATCH", "/api/v1/integrations/google_calendar/sessions/S2", {},
            json(R"({"calendars":[{"id":"c1","selected":true},{"id":"c2","selected":false}]})")),
        row("disconnectGoogleCalendarSession", E::disconnectGoogleCalendarSession(QStringLiteral("S2")), "DELETE",
            "/api/v1/integrations/google_calendar/sessions/S2"),
        row("submitFeedback", E::submitFeedback(FeedbackCategory::Idea, QStringLiteral("more colours"), diagnostics),
            "POST", "/api/v1/feedback", {},
            json(R"({"category":"idea","body":"more colours","diagnostics":{"sync_state":"ok","last_crash":"boom"},)"
                 R"("app_version":"1.2","build":"45","os_version":"Linux 6.8"})")),
        row("submitFeedback without crash", E::submitFeedback(FeedbackCategory::Bug, QStringLiteral("x"), noCrash),
            "POST", "/api/v1/feedback", {},
            json(R"({"category":"bug","body":"x","diagnostics":{"sync_state":"ok"},)"
                 R"("app_version":"1.2","build":"45","os_version":"Linux 6.8"})")),
        row("fetchAIMemories", E::fetchAIMemories(c, 40), "GET", "/api/v1/ai_memories", "limit=40&after=c1"),
        row("syncAIMemories", E::syncAIMemories({memory()}), "POST", "/api/v1/ai_memories/sync", {},
            QJsonObject{{QStringLiteral("records"), QJsonArray{Coding::toJson(memory())}}}),
        row("fetchActivityLogs", E::fetchActivityLogs(none, 40), "GET", "/api/v1/activity_logs", "limit=40"),
        row("syncActivityLogs", E::syncActivityLogs({}), "POST", "/api/v1/activity_logs/sync", {},
            json(R"({"records":[]})")),
        row("fetchAISessions", E::fetchAISessions(c, 40), "GET", "/api/v1/ai_sessions", "limit=40&after=c1"),
        row("syncAISessions", E::syncAISessions({}), "POST", "/api/v1/ai_sessions/sync", {},
            json(R"({"records":[]})")),
        row("fetchAIMessages", E::fetchAIMessages(QStringLiteral("s1"), c, 30), "GET", "/api/v1/ai_messages",
            "session_id=s1&limit=30&after=c1"),
        row("syncAIMessages", E::syncAIMessages({}), "POST", "/api/v1/ai_messages/sync", {},
            json(R"({"records":[]})")),
    };
}

// The backend is declared first because the API object is built from its address; swapping the two
// members would use the backend before it exists.
struct Client {
    FakeBackend backend;
    WendrilAPI api{backend.baseURL(), nullptr, [] { return std::optional<QString>(QStringLiteral("token")); }};
};

}  // namespace

TEST(APIEndpoints, EveryEndpointSendsItsMethodPathQueryAndBody)
{
    // One client serves the whole table, which is why the recorded requests are cleared before
    // each case is sent.
    Client client;
    for (const EndpointCase& r : rows()) {
        SCOPED_TRACE(r.name);
        client.backend.clearRequests();
        r.send(client.api);
        // Exactly one request is expected, so a retry or an extra call fails here; the assertion
        // also protects first() below from an empty list.
        ASSERT_EQ(client.backend.requests().size(), 1);
        const test::RecordedRequest& sent = client.backend.requests().first();
        EXPECT_EQ(sent.method, r.method);
        EXPECT_EQ(sent.path, r.path);
        // An absent query is turned into "(none)", so it doesn't compare equal to a query that is
        // present but empty, and a mismatch prints as readable text.
        EXPECT_EQ(sent.rawQuery.value_or("(none)").toStdString(), r.rawQuery.value_or("(none)").toStdString());
        if (r.body) {
            // Both sides parsed from text, so numbers compare alike.
            const QByteArray expected = QJsonDocument(r.body->toObject()).toJson(QJsonDocument::Compact);
            EXPECT_EQ(QJsonDocument::fromJson(sent.body), QJsonDocument::fromJson(expected))
                << sent.body.toStdString() << "\nexpected " << expected.toStdString();
            // Compact, as the body serializer writes it.
            EXPECT_FALSE(sent.body.contains('\n'));
        } else {
            // Also holds for POST requests without a payload, such as createThingsSession: they
            // must not send {} or null.
            EXPECT_TRUE(sent.body.isEmpty()) << sent.body.toStdString();
        }
        EXPECT_EQ(sent.header("X-Client-Idle"), r.idle ? std::optional<QByteArray>("1") : std::nullopt);
        // Read from the request's parts, because this is a setting for the client side and is not
        // looked for in the recorded traffic.
        EXPECT_EQ(r.parts.bypassesURLCache, r.bypassesCache);
        // The sync engine sets its own time-outs; the table never does.
        EXPECT_FALSE(r.parts.timeout.has_value());
    }
}

TEST(APIEndpoints, IdsStayOneSegment)
{
    // A slash, question mark or hash in an id would otherwise start a new segment, a query or a
    // fragment. The two dots are escaped twice: %2E%2E still counts as a parent directory when a
    // URL is normalized, so its percent signs become %25, giving %252E%252E.
    const std::pair<QString, QByteArray> ids[] = {
        {QStringLiteral("a/b"), "a%2Fb"},
        {QStringLiteral(".."), "%252E%252E"},
        {QStringLiteral("x?admin=1"), "x%3Fadmin%3D1"},
        {QStringLiteral("x#top"), "x%23top"},
    };
    Client client;
    for (const auto& [id, segment] : ids) {
        SCOPED_TRACE(id.toStdString());
        // Only the id is set, since the path is what matters here; the goal's body is not compared
        // in this test.
        Goal g;
        g.id = id;
        // The id is tried at the end of a path, in the middle with a fixed part after it, and in
        // two neighbouring segments.
        const std::vector<EndpointCase> cases = {
            row("task", E::fetchTask(id), "GET", "/api/v1/tasks/" + segment),
            row("goal", E::updateGoal(g), "PUT", "/api/v1/goals/" + segment),
            row("share", E::createShare(id, std::nullopt), "POST", "/api/v1/tasks/" + segment + "/share"),
            row("sign-in", E::verifyToken(id, id), "GET", "/api/v1/users/auth/" + segment + "/" + segment),
            row("provider", E::disconnectIntegration(id), "DELETE", "/api/v1/integrations/" + segment + "/sessions"),
        };
        for (const EndpointCase& r : cases) {
            SCOPED_TRACE(r.name);
            client.backend.clearRequests();
            r.send(client.api);
            ASSERT_EQ(client.backend.requests().size(), 1);
            // Compares the path as encoded bytes; a decoded one would show a/b for one segment as
            // well as for two.
            EXPECT_EQ(client.backend.requests().first().path, r.path);
            // For the id "x?admin=1" this shows that the question mark stayed in the path and
            // opened no query.
            EXPECT_FALSE(client.backend.requests().first().rawQuery.has_value());
        }
        // The connect page carries the sign-in token in its query, whatever
        // the provider slug holds.
        const QUrl page = E::integrationConnectURL(QUrl(QStringLiteral("http://127.0.0.1:9/base/")), id,
            QStringLiteral("tok&x=1#f"));
        // Compared fully encoded, because a decoded form could hide a missing escape. In the
        // token, &, = and # have to become %26, %3D and %23, so that tok&x=1#f stays one session
        // value and adds no parameter or fragment. The base ends in a slash, and the result has
        // just one before "integrations".
        EXPECT_EQ(page.toString(QUrl::FullyEncoded).toUtf8(),
            "http://127.0.0.1:9/base/integrations/" + segment + "?session=tok%26x%3D1%23f");
    }
}
