// The stateful fake backend that the sync tests stand on, driven through the
// real clients, so a fault in the fake does not pass for one in the engine.
#include "api/AwaitCall.h"
#include "api/Endpoints.h"
#include "support/FakeBackend.h"
#include "support/SyncFixtures.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

using namespace wendril;
using test::FakeBackend;
using test::FakeFault;

namespace {

// One fake backend with both real clients pointed at it. The order of the members matters: the
// initialisers of api and mcp read backend.baseURL(), so backend has to be declared, and thus
// built, before them.
struct Clients {
    FakeBackend backend;
    WendrilAPI api{backend.baseURL(), nullptr, [] { return std::optional<QString>(QStringLiteral("token")); }};
    MCPClient mcp{backend.baseURL(), nullptr, [] { return std::optional<QString>(QStringLiteral("token")); }};

    // The page as JSON, or the error's kind.
    std::variant<QJsonObject, APIError> page(const QString& collection, const std::optional<QString>& after,
        qint64 limit, double timeout = 30)
    {
        // The request is put together by hand and decoded to RawPage instead of a model, so a test
        // can tell a missing key from a null one.
        auto request = Request<RawPage>::json(QStringLiteral("GET"), QStringLiteral("/api/v1/") + collection,
            QList<QueryItem>{{QStringLiteral("limit"), QString::number(limit)}});
        // Without a cursor the "after" item is left out of the query, which asks for the first
        // page.
        if (after)
            request.queryItems->append({QStringLiteral("after"), *after});
        // A parameter so that the delayed fault shows quickly: that test passes 0.3 where the
        // other calls keep 30.
        request.timeout = timeout;
        try {
            return test::runTask(awaitCall(api, request)).json;
        } catch (const APIError& error) {
            // Returned instead of rethrown, so a test can state which failure it expects and still
            // go on to further calls.
            return error;
        }
    }

    std::variant<QJsonObject, MCPFailure> tool(const QString& name, const QJsonObject& arguments)
    {
        // Two exception types are caught since a tool call can fail in two ways: MCPError when an
        // answer came back that reports a failure, such as a 404, and TransportError when the
        // connection broke. MCPFailure holds either of them.
        try {
            return test::runTask(awaitTool([&](MCPCompletion done) { return mcp.callTool(name, arguments, std::move(done)); }));
        } catch (const MCPError& error) {
            return MCPFailure(error);
        } catch (const TransportError& error) {
            return MCPFailure(error);
        }
    }

    // Keeps the whole reply, envelope included, so that data() can look under "data". It stands
    // below page(), which uses it, because member function bodies see the complete class.
    struct RawPage {
        QJsonObject json;
        static RawPage fromJson(const QJsonValue& value) { return {value.toObject()}; }
    };
};

// Takes the "data" object out of a page. The check is an EXPECT because ASSERT macros cannot be
// used in a function that returns a value. On an error the failure is recorded and an empty object
// returned, so lookups on the result find nothing instead of throwing.
QJsonObject data(const std::variant<QJsonObject, APIError>& page)
{
    EXPECT_TRUE(std::holds_alternative<QJsonObject>(page));
    return std::holds_alternative<QJsonObject>(page) ? std::get<QJsonObject>(page).value("data").toObject() : QJsonObject();
}

// Expects the object that data() returns. The ids keep the order of the reply, so comparing the
// result also checks the order of the records. A reply without a list gives an empty result.
QStringList listedIds(const QJsonObject& page)
{
    QStringList ids;
    for (const QJsonValue& record : page.value("list").toArray())
        ids.append(record.toObject().value("id").toString());
    return ids;
}

TEST(FakeBackendTest, PagesByCursorWithinTheSmallerOfLimitAndPageSize)
{
    Clients c;
    c.backend.pageSize = 3;
    for (int i = 1; i <= 5; ++i)
        c.backend.collection("goals").append(QJsonObject{{"id", QStringLiteral("g%1").arg(i)}});

    // Five goals with a page size of 3 make pages of three and two. The limit of 100 is larger
    // than the page size and has no effect here; the last request asks for 2, which is smaller,
    // and then the limit decides.
    const QJsonObject first = data(c.page("goals", std::nullopt, 100));
    EXPECT_EQ(listedIds(first), (QStringList{"g1", "g2", "g3"}));
    EXPECT_TRUE(first.value("has_more").toBool());
    const QJsonObject second = data(c.page("goals", first.value("after").toString(), 100));
    EXPECT_EQ(listedIds(second), (QStringList{"g4", "g5"}));
    EXPECT_FALSE(second.value("has_more").toBool());
    // isNull() is false for a missing key, so this also shows that the last page carries "after"
    // as an explicit null.
    EXPECT_TRUE(second.value("after").isNull());

    EXPECT_EQ(listedIds(data(c.page("goals", std::nullopt, 2))), (QStringList{"g1", "g2"}));
}

TEST(FakeBackendTest, UnservedCollectionsAndTaskToolsAnswerNotFound)
{
    // Nothing has been switched on here: the tasks collection was not touched and serveTaskTools()
    // not called. Both clients then meet a 404, one as the kind NotFound, the other as the status
    // in an MCPError.
    Clients c;
    const auto page = c.page("tasks", std::nullopt, 100);
    ASSERT_TRUE(std::holds_alternative<APIError>(page));
    EXPECT_EQ(std::get<APIError>(page).kind(), APIError::Kind::NotFound);
    const auto result = c.tool("create_task", {{"title", "x"}});
    ASSERT_TRUE(std::holds_alternative<MCPFailure>(result));
    EXPECT_EQ(std::get<MCPError>(std::get<MCPFailure>(result)).status, 404);
}

TEST(FakeBackendTest, TasksAreFilteredByTheirUpdateTime)
{
    Clients c;
    // The stamps lie one millisecond before the limit, exactly on it and an hour after it. Since
    // "edge" is listed, the limit itself belongs to the result.
    c.backend.collection("tasks") = {test::wireTask("old", "2025-03-01T08:59:59.999Z"),
        test::wireTask("edge", "2025-03-01T09:00:00.000Z"), test::wireTask("new", "2025-03-01T10:00:00Z")};
    auto request = APIEndpoints::fetchTasks(std::nullopt, 100, false, QDateTime::fromString("2025-03-01T09:00:00Z", Qt::ISODate));
    const auto page = test::runTask(awaitCall(c.api, request));
    QStringList ids;
    for (const WendrilTask& task : page.data)
        ids.append(task.id);
    EXPECT_EQ(ids, (QStringList{"edge", "new"}));
}

TEST(FakeBackendTest, ServedRecordsFollowTheKeyPresenceRules)
{
    Clients c;
    // The records are stored with hardly more than an id, so the other keys seen below are filled
    // in by the fake when it serves them: a null goal_id, the status "open", and an updated_at
    // taken from created_at.
    c.backend.collection("tasks").append(QJsonObject{{"id", "t"}});
    c.backend.collection("goals").append(QJsonObject{{"id", "g"}});
    c.backend.collection("folders").append(QJsonObject{{"id", "f"}, {"created_at", "2025-01-01T00:00:00Z"}});
    // Fetches again on each call, so a change to the wire settings or to a stored record shows in
    // the next check.
    auto first = [&](const QString& name) { return data(c.page(name, std::nullopt, 100)).value("list").toArray().at(0).toObject(); };

    EXPECT_TRUE(first("tasks").contains("goal_id"));
    EXPECT_TRUE(first("tasks").value("goal_id").isNull());
    EXPECT_EQ(first("goals").value("status").toString(), QStringLiteral("open"));
    EXPECT_EQ(first("folders").value("updated_at").toString(), QStringLiteral("2025-01-01T00:00:00Z"));

    c.backend.wire = {false, false, false};
    // The goal now has a status of its own, yet the key is missing below. The setting therefore
    // governs whether the key is served at all, not just whether a default is filled in.
    c.backend.collection("goals").first().insert("status", "done");
    EXPECT_FALSE(first("tasks").contains("goal_id"));
    EXPECT_FALSE(first("goals").contains("status"));
    EXPECT_FALSE(first("folders").contains("updated_at"));
}

TEST(FakeBackendTest, TaskToolsKeepTheTasksCollection)
{
    Clients c;
    c.backend.serveTaskTools();
    // No id is sent: the backend makes one and returns it, and the calls below address the task by
    // it.
    const auto created = c.tool("create_task", {{"title", "Write"}});
    ASSERT_TRUE(std::holds_alternative<QJsonObject>(created));
    const QString id = std::get<QJsonObject>(created).value("id").toString();
    EXPECT_FALSE(id.isEmpty());
    // An ASSERT, because first() below needs a record to be there.
    ASSERT_EQ(c.backend.collection("tasks").size(), 1);

    const auto updated = c.tool("update_task", {{"id", id}, {"title", "Rewrite"}});
    EXPECT_EQ(std::get<QJsonObject>(updated).value("success").toBool(), true);
    EXPECT_EQ(c.backend.collection("tasks").first().value("title").toString(), QStringLiteral("Rewrite"));

    // An unknown id is a normal answer with success set to false, not an MCPFailure. Code that
    // looks at transport and protocol errors alone would take this refusal for a success.
    const auto missing = c.tool("update_task", {{"id", "nope"}});
    EXPECT_EQ(std::get<QJsonObject>(missing).value("success"), QJsonValue(false));

    EXPECT_EQ(std::get<QJsonObject>(c.tool("delete_task", {{"id", id}})).value("success").toBool(), true);
    EXPECT_TRUE(c.backend.collection("tasks").isEmpty());
    // Four calls were made, the refused one among them: requests are recorded whatever the answer
    // was.
    ASSERT_EQ(c.backend.requests("POST", "/api/v1/mcp").size(), 4);
    EXPECT_EQ(c.backend.requests("POST", "/api/v1/mcp").first().toolName(), QStringLiteral("create_task"));
}

// One fault and the way the REST client should report it. The status is compared just for
// ServerError, so the 0 in the other rows is a filler. The transport kind is set in the rows where
// the client gets no HTTP answer in time.
struct FaultCase {
    std::string name;
    FakeFault fault;
    APIError::Kind kind;
    int status;  // ServerError's status
    std::optional<TransportError::Kind> transport;
};

class FakeBackendFaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(FakeBackendFaultTest, EndpointFailsAsSwitchedThenRecovers)
{
    Clients c;
    c.backend.serveCoreCollections();
    // times(1) limits the fault to one request. The first call uses it up, and the second must
    // succeed on the same path without the fault being cleared.
    c.backend.fault("GET", "/api/v1/goals", GetParam().fault.times(1));
    const auto failed = c.page("goals", std::nullopt, 100, 0.3);
    ASSERT_TRUE(std::holds_alternative<APIError>(failed));
    const APIError& error = std::get<APIError>(failed);
    EXPECT_EQ(error.kind(), GetParam().kind);
    if (GetParam().kind == APIError::Kind::ServerError) {
        EXPECT_EQ(error.status(), GetParam().status);
    }
    if (GetParam().transport) {
        // An ASSERT, since the next line dereferences the value.
        ASSERT_TRUE(error.transport());
        EXPECT_EQ(error.transport()->kind, *GetParam().transport);
    }
    EXPECT_TRUE(std::holds_alternative<QJsonObject>(c.page("goals", std::nullopt, 100))) << "switched on for one request";
    // Two calls make two requests, so the client did not send the failed one again on its own.
    EXPECT_EQ(c.backend.count("GET", "/api/v1/goals"), 2);
}

// A 429 has no kind of its own: it is expected as ServerError with 429 as its status, so code that
// reacts to the kind alone treats it like a 503.
INSTANTIATE_TEST_SUITE_P(Faults, FakeBackendFaultTest,
    testing::Values(FaultCase{"not_found", FakeFault::notFound(), APIError::Kind::NotFound, 0, std::nullopt},
        FaultCase{"unprocessable", FakeFault::unprocessable(R"({"error":"invalid"})"), APIError::Kind::Unprocessable, 0,
            std::nullopt},
        FaultCase{"server_error", FakeFault::serverError(503), APIError::Kind::ServerError, 503, std::nullopt},
        FaultCase{"too_many_requests", FakeFault::tooManyRequests(), APIError::Kind::ServerError, 429, std::nullopt},
        FaultCase{"dropped_connection", FakeFault::droppedConnection(), APIError::Kind::NetworkError, 0,
            TransportError::Kind::ConnectionLost},
        FaultCase{"delay_past_the_time_out", FakeFault::delayed(1500), APIError::Kind::NetworkError, 0,
            TransportError::Kind::TimedOut}),
    test::RowName());

TEST(FakeBackendTest, UnprocessableCarriesTheChosenBody)
{
    Clients c;
    c.backend.serveCoreCollections();
    c.backend.fault("GET", "/api/v1/folders", FakeFault::unprocessable(R"({"error":"not_found"})"));
    const auto failed = c.page("folders", std::nullopt, 100);
    // The body is kept as the text that was sent, which lets callers look for error codes in it.
    EXPECT_EQ(std::get<APIError>(failed).body(), QStringLiteral(R"({"error":"not_found"})"));
}

TEST(FakeBackendTest, IncompleteWalkSaysMoreWithoutACursor)
{
    Clients c;
    c.backend.collection("goals").append(QJsonObject{{"id", "g1"}});
    // The page says there is more but gives no cursor to ask for it, while its records are served
    // as usual. A reader can tell such a broken walk from a finished one by has_more alone, since
    // "after" is null in both.
    c.backend.fault("GET", "/api/v1/goals", FakeFault::incompleteWalk());
    const QJsonObject page = data(c.page("goals", std::nullopt, 100));
    EXPECT_TRUE(page.value("has_more").toBool());
    EXPECT_TRUE(page.value("after").isNull());
    EXPECT_EQ(listedIds(page), QStringList{"g1"});
}

TEST(FakeBackendTest, ToolFaultsHitOneToolOnly)
{
    Clients c;
    c.backend.serveTaskTools();
    // The fault is tied to the name of the tool because all tools share the path /api/v1/mcp; a
    // fault on the path would have hit create_task as well.
    c.backend.faultTool("update_task", FakeFault::rpcError(-32602, "Invalid params"));
    const auto refused = c.tool("update_task", {{"id", "x"}});
    ASSERT_TRUE(std::holds_alternative<MCPFailure>(refused));
    EXPECT_EQ(std::get<MCPError>(std::get<MCPFailure>(refused)), MCPError::rpcError(-32602, "Invalid params"));
    EXPECT_TRUE(std::holds_alternative<QJsonObject>(c.tool("create_task", {{"title", "t"}})));

    c.backend.faultTool("create_task", FakeFault::droppedConnection());
    const auto dropped = c.tool("create_task", {{"title", "t"}});
    ASSERT_TRUE(std::holds_alternative<MCPFailure>(dropped));
    EXPECT_EQ(std::get<TransportError>(std::get<MCPFailure>(dropped)).kind, TransportError::Kind::ConnectionLost);
}

TEST(FakeBackendTest, RoutesStillComeFirst)
{
    Clients c;
    c.backend.serveCoreCollections();
    // The route is added after the collections are served and still wins. It answers with an id
    // that no collection holds, so the listed id shows which of the two replied.
    c.backend.route("GET", "/api/v1/goals",
        test::FakeResponse::json(200, QJsonObject{{"data", QJsonObject{{"list", QJsonArray{QJsonObject{{"id", "routed"}}}}}}}));
    EXPECT_EQ(listedIds(data(c.page("goals", std::nullopt, 100))), QStringList{"routed"});
}

// --- The complete backend -------------------------------------------------------

QJsonObject toolResult(const std::variant<QJsonObject, MCPFailure>& result)
{
    // Works like data(): a failed call is recorded as a test failure and gives an empty object, so
    // the lookups chained to the result still work.
    EXPECT_TRUE(std::holds_alternative<QJsonObject>(result));
    return std::holds_alternative<QJsonObject>(result) ? std::get<QJsonObject>(result) : QJsonObject();
}

// Returns a copy, or an empty object when no record has the id, so isEmpty() on the result means
// that the collection does not hold it.
QJsonObject stored(FakeBackend& backend, const QString& collection, const QString& id)
{
    for (const QJsonObject& record : backend.collection(collection)) {
        if (record.value("id").toString() == id)
            return record;
    }
    return {};
}

TEST(FakeBackendTest, PillarsProjectsAndGoalsAreStoredAsTheClientsSendThem)
{
    Clients c;
    c.backend.serveEverything();
    Folder pillar;
    pillar.id = "f1";
    pillar.name = "Work";
    pillar.percentage = 40;
    pillar.sortIndex = -1;
    pillar.createdAt = test::utc(2026, 3, 1, 9, 0, 0);
    EXPECT_EQ(test::runTask(awaitCall(c.api, APIEndpoints::createFolder(pillar))).data.name, QStringLiteral("Work"));
    // A second create of one id (its first answer lost on the way) changes it.
    pillar.name = "Deep work";
    test::runTask(awaitCall(c.api, APIEndpoints::createFolder(pillar)));
    ASSERT_EQ(c.backend.collection("folders").size(), 2) << "the Inbox and the pillar";
    EXPECT_EQ(stored(c.backend, "folders", "f1").value("name").toString(), QStringLiteral("Deep work"));

    // A project sent without a pillar goes to the Inbox, and is listed there.
    const ProjectPushResult project =
        test::runTask(awaitCall(c.api, APIEndpoints::createProject("p1", "Garden", std::nullopt, std::nullopt))).data;
    // The answer names the pillar the backend chose, so the client can learn where a project sent
    // without one was placed.
    EXPECT_EQ(project.folderId, FakeBackend::inboxId);
    const QJsonArray pillars = data(c.page("folders", std::nullopt, 100)).value("list").toArray();
    ASSERT_EQ(pillars.size(), 2);
    // Projects come nested in their pillar. The Inbox is at index 0 because it was there before
    // "f1" was created.
    EXPECT_EQ(pillars.at(0).toObject().value("projects").toArray().at(0).toObject().value("id").toString(),
        QStringLiteral("p1"));

    // Goals get the backend's id; a closed one carries the time it closed.
    Goal goal;
    // This id does not survive the create, unlike those of pillars and projects, so the client has
    // to go on with the id in the answer.
    goal.id = "local-goal";
    goal.description = "Run";
    goal.status = GoalStatus::Done;
    goal.createdAt = test::utc(2026, 3, 1, 9, 0, 0);
    const Goal created = test::runTask(awaitCall(c.api, APIEndpoints::createGoal(goal))).data;
    EXPECT_TRUE(created.id.startsWith("srv-goal-"));
    EXPECT_TRUE(created.closedAt.has_value());
    goal.id = "nowhere";
    EXPECT_THROW(test::runTask(awaitCall(c.api, APIEndpoints::updateGoal(goal))), APIError) << "404 for a goal it lacks";

    // The repeated createFolder() counts as an update because its id was already stored, and the
    // refused updateGoal() leaves no entry, so five writes sent make four lines.
    QStringList log;
    for (const test::AcceptedWrite& write : c.backend.acceptedWrites())
        log.append(write.collection + (write.kind == test::AcceptedWrite::Kind::Create ? " create" : " update"));
    EXPECT_EQ(log, (QStringList{"folders create", "folders update", "projects create", "goals create"}));
}

TEST(FakeBackendTest, DeletingAPillarMovesWhatItHeldAsTheBackendsOwnWrites)
{
    Clients c;
    c.backend.serveEverything();
    c.backend.collection("folders").append(QJsonObject{{"id", "f1"}, {"name", "Home"}, {"created_at", "2026-03-01T09:00:00Z"}});
    c.backend.collection("projects").append(
        QJsonObject{{"id", "p1"}, {"name", "Garden"}, {"folder_id", "f1"}, {"created_at", "2026-03-01T09:00:00Z"}});
    c.backend.collection("goals").append(
        QJsonObject{{"id", "g1"}, {"description", "Grow"}, {"folder_id", "f1"}, {"created_at", "2026-03-01T09:00:00Z"}});
    // Created through the tool, so the backend chooses the id that the later checks use.
    const QString task = toolResult(c.tool("create_task", {{"title", "Dig"}, {"parentable_id", "f1"},
                                                              {"parentable_type", "Folder"}}))
                             .value("id")
                             .toString();

    test::runTask(awaitCall(c.api, APIEndpoints::deleteFolder("f1")));
    EXPECT_TRUE(stored(c.backend, "folders", "f1").isEmpty());
    EXPECT_EQ(stored(c.backend, "projects", "p1").value("folder_id").toString(), FakeBackend::inboxId);
    // The goal ends up without a pillar, while the project and the task move to the Inbox.
    // Cleaning up after a delete is not the same for the three kinds.
    EXPECT_TRUE(stored(c.backend, "goals", "g1").value("folder_id").isNull());
    EXPECT_EQ(stored(c.backend, "tasks", task).value("parentable_id").toString(), FakeBackend::inboxId);
    int cascades = 0;
    for (const test::AcceptedWrite& write : c.backend.acceptedWrites())
        cascades += write.cascade ? 1 : 0;
    EXPECT_EQ(cascades, 3) << "the project, the goal and the task";

    // A device that has not heard of the delete yet files a task there: it
    // lands in the Inbox, as if moved after the delete.
    toolResult(c.tool("update_task", {{"id", task}, {"parentable_id", "f1"}, {"parentable_type", "Folder"},
                                         {"goal_id", "gone"}}));
    EXPECT_EQ(stored(c.backend, "tasks", task).value("parentable_id").toString(), FakeBackend::inboxId);
    // The unknown goal is cleared instead of making the whole update fail, so no stored task
    // points at a goal that the backend lacks.
    EXPECT_TRUE(stored(c.backend, "tasks", task).value("goal_id").isNull());
}

TEST(FakeBackendTest, StampsStrictlyIncreaseSoThatDeltaPullsMissNoChange)
{
    Clients c;
    c.backend.serveEverything();
    const QDateTime stoppedClock = test::utc(2026, 3, 10, 12, 0, 0);
    // The clock gives the same instant on each call, so a difference between two stamps can come
    // only from the backend moving them forward itself.
    c.backend.clock = [&] { return stoppedClock; };
    const QString first = toolResult(c.tool("create_task", {{"title", "One"}})).value("id").toString();
    const QString second = toolResult(c.tool("create_task", {{"title", "Two"}})).value("id").toString();
    toolResult(c.tool("update_task", {{"id", first}, {"completed", true}}));

    const QJsonObject one = stored(c.backend, "tasks", first);
    const QJsonObject two = stored(c.backend, "tasks", second);
    // The stamps are compared as text, which follows the order in time because they share one
    // layout. The order here is: second task created, first task completed, first task updated.
    EXPECT_LT(two.value("created_at").toString(), one.value("updated_at").toString());
    ASSERT_TRUE(one.value("completed_at").isString());
    EXPECT_LT(one.value("completed_at").toString(), one.value("updated_at").toString());

    // The newest change a pull saw, less a second, finds the later one.
    const QDateTime seen = QDateTime::fromString(two.value("updated_at").toString(), Qt::ISODateWithMs);
    // The filter includes its limit, so one millisecond is added to leave out the second task
    // itself. What remains is the later change to the first one, and with equal stamps that change
    // would be lost here.
    const auto page = test::runTask(awaitCall(c.api, APIEndpoints::fetchTasks(std::nullopt, 100, false, seen.addMSecs(1))));
    ASSERT_EQ(page.data.size(), 1u);
    EXPECT_EQ(page.data.front().id, first);
}

TEST(FakeBackendTest, RepeatRuleToolsAnswerAsThePushReadsThem)
{
    Clients c;
    c.backend.serveEverything();
    const QString task = toolResult(c.tool("create_task", {{"title", "Water"}})).value("id").toString();
    const QJsonObject set = toolResult(c.tool("set_task_recurrence",
        {{"task_id", task}, {"mode", "fixed_schedule"}, {"freq", "weekly"}, {"interval", 2}, {"start_date", "2026-03-12"}}));
    EXPECT_EQ(set.value("success"), QJsonValue(true));
    const QString rule = set.value("rule").toObject().value("id").toString();
    EXPECT_FALSE(rule.isEmpty());
    // The first occurrence falls on the start date, and the answer carries the changed task next
    // to the rule, so the caller needs no second request to learn either.
    EXPECT_EQ(set.value("task").toObject().value("occurrence_date").toString(), QStringLiteral("2026-03-12"));
    EXPECT_EQ(stored(c.backend, "tasks", task).value("recurrence_rule_id").toString(), rule);
    ASSERT_EQ(test::runTask(awaitCall(c.api, APIEndpoints::fetchRecurrenceRules(std::nullopt, 100))).data.size(), 1u);

    // A task holds one rule at a time. The refusal comes as a normal answer, and its wording is
    // checked because the success flag does not say why the call failed.
    const QJsonObject again = toolResult(c.tool("set_task_recurrence", {{"task_id", task}, {"mode", "fixed_schedule"},
                                                                     {"freq", "daily"}, {"interval", 1}}));
    EXPECT_EQ(again.value("success"), QJsonValue(false));
    EXPECT_TRUE(again.value("error").toString().contains("already repeats"));

    // The rule is changed in place under the same id. The parts that no longer apply are sent as
    // explicit nulls: a default QJsonValue is null, not absent.
    EXPECT_EQ(toolResult(c.tool("update_recurrence", {{"rule_id", rule}, {"mode", "after_completion"}, {"freq", "daily"},
                                                        {"interval", 3}, {"by_weekday", QJsonValue()}, {"by_month_day", QJsonValue()},
                                                        {"by_month", QJsonValue()}, {"until_date", QJsonValue()}}))
                  .value("success"),
        QJsonValue(true));
    EXPECT_EQ(stored(c.backend, "recurrence_rules", rule).value("interval").toInt(), 3);
    toolResult(c.tool("pause_recurrence", {{"rule_id", rule}, {"paused", true}}));
    // A pause is stored as the time it began, not as a flag.
    EXPECT_TRUE(stored(c.backend, "recurrence_rules", rule).value("paused_at").isString());

    EXPECT_EQ(toolResult(c.tool("remove_recurrence", {{"rule_id", rule}})).value("success"), QJsonValue(true));
    EXPECT_TRUE(stored(c.backend, "tasks", task).value("recurrence_rule_id").isNull());
    // Removing the rule twice gives a refusal that says "not found", which lets a caller tell a
    // rule that is already gone from other refusals.
    const QJsonObject gone = toolResult(c.tool("remove_recurrence", {{"rule_id", rule}}));
    EXPECT_EQ(gone.value("success"), QJsonValue(false));
    EXPECT_TRUE(gone.value("error").toString().contains("not found", Qt::CaseInsensitive));
}

TEST(FakeBackendTest, APolicyFaultBreaksOnlyItsRequestAndALostAnswerStillCountsAsAccepted)
{
    Clients c;
    c.backend.serveEverything();
    const QString task = toolResult(c.tool("create_task", {{"title", "Call"}})).value("id").toString();
    int asked = 0;
    // Installed after the create, so that call is not counted and the first update is request
    // number one. The second update gets no fault because asked is 2 by then.
    c.backend.faultPolicy = [&](const test::RecordedRequest& request) -> std::optional<FakeFault> {
        ++asked;
        if (request.toolName() == "update_task" && asked == 1)
            return FakeFault::droppedConnection();
        return std::nullopt;
    };
    const auto dropped = c.tool("update_task", {{"id", task}, {"title", "Call back"}});
    ASSERT_TRUE(std::holds_alternative<MCPFailure>(dropped));
    EXPECT_EQ(stored(c.backend, "tasks", task).value("title").toString(), QStringLiteral("Call back"))
        << "the backend took the write before the connection broke";
    // The lost write is in the list, and its keys hold the changed title without the id that
    // addressed the task.
    EXPECT_EQ(c.backend.acceptedWrites().last().keys, QStringList{"title"});
    EXPECT_EQ(toolResult(c.tool("update_task", {{"id", task}, {"title", "Done"}})).value("success"), QJsonValue(true));
    EXPECT_EQ(asked, 2) << "asked once per request";
}

}  // namespace
