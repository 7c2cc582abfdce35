/*
 * Tests the registry of MCP connectors against real child processes, mostly a Node fake server
 * whose flags make it hang, exit or flood on purpose. The usual path is a connector row passed to
 * a connect call, then a look at the status map, the tool list, the client map and the error
 * tracker, or a tool call whose reply text is compared. Registry calls are coroutines that runTask
 * drives to their end, while news from a server, such as its exit, is picked up by running the
 * event loop. Process ids are kept from before a stop or replacement, so that a test can check the
 * old process is really gone.
 */
#include "providers/MCPServerRegistry.h"

#include "app/providers/MCPFixtures.h"
#include "providers/MCPStdioError.h"

#include "assistant/ToolSchemas.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::fakeConnector;
using Status = MCPConnectionStatus;

// GoogleTest builds a new fixture for each test, so statuses, tool ownership, tracker reports and
// confirmation state never carry over from one test to the next.
class MCPServerRegistryTest : public testing::Test {
protected:
    // Runs before the members are destroyed, including after a failed ASSERT, so servers a test
    // left connected are shut down while the registry still exists. Tests that already
    // disconnected everything simply do it a second time.
    void TearDown() override { test::runTask(registry.disconnectAll()); }

    void connect(const MCPConnector& row) { test::runTask(registry.connectSingle(row)); }

    std::exception_ptr connectFailure(const MCPConnector& row)
    {
        try {
            test::runTask(registry.connectSingle(row));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

    // Each call passes the same requests object, so an ask made by one dispatch is still known to
    // the next. The approval test depends on that.
    QString dispatch(const QString& name, const QJsonObject& input = {})
    {
        return test::runTask(registry.dispatch(name, input, requests));
    }

    // Keeps the registry's order and any duplicates, which lets a test count how often a shared
    // name is offered.
    QStringList offered() const
    {
        QStringList names;
        for (const ToolDefinition& tool : registry.cachedToolDefinitions())
            names << tool.name;
        return names;
    }

    // An id missing from the map reads as disconnected here, so a test that must tell "forgotten"
    // from "disconnected" looks at the map itself.
    Status status(const QString& id) const { return registry.connectionStatus().value(id, Status::disconnected()); }

    // Empty when the registry holds no client for the id. Tests dereference the result directly,
    // which is valid only while the connector has a running client.
    std::optional<qint64> pid(const QString& id) const
    {
        const auto found = registry.clients().find(id);
        return found == registry.clients().end() ? std::nullopt : found->second->processId();
    }

    // Declared before the registry, which keeps a pointer to it: members are destroyed in reverse
    // order, so the tracker outlives its user.
    test::RecordingErrorTracker tracker;
    MCPServerRegistry registry{test::quickDeadlines(), &tracker};
    PemmoToolGate::ConfirmationRequests requests;
};

// Both fakes run the same script and so offer the same names. Alpha comes first in the list and
// gets them all; beta still connects, but with no tools. The disabled row and the one spelled
// "STDIO" are passed over without an exception and leave no status entry.
TEST_F(MCPServerRegistryTest, TheFirstConnectorKeepsASharedNameAndNoneTakesABuiltInOne)
{
    MCPConnector off = fakeConnector("off");
    off.enabled = false;
    MCPConnector upper = fakeConnector("upper");
    upper.transport = "STDIO";
    test::runTask(registry.connectAll({fakeConnector("alpha"), off, upper, fakeConnector("beta")}));

    EXPECT_EQ(registry.connectionStatus(), (QMap<QString, Status>{{"alpha", Status::connected()}, {"beta", Status::connected()}}));
    // The comparison is exact and in alphabetical order, so a tool added to the fake server has to
    // be added here too. The built-in name list_tasks must not appear.
    EXPECT_EQ(registry.toolNames("alpha"),
        QStringList({"create_record", "echo", "env", "exit", "fail", "image", "search", "slow"}));
    EXPECT_TRUE(registry.toolNames("beta").isEmpty());
    EXPECT_TRUE(registry.hasTool("search"));
    EXPECT_FALSE(registry.hasTool("list_tasks"));
    EXPECT_EQ(offered().count("search"), 1);
    EXPECT_FALSE(offered().contains("list_tasks"));
    EXPECT_EQ(registry.cachedToolDefinitions().first().description.size(), 2048);
}

// Unlike connectAll, which skips such rows quietly, connectSingle throws for them. The transport
// is compared with its case, so "Stdio" is refused just as an unknown transport would be.
TEST_F(MCPServerRegistryTest, RefusedRowsChangeNothing)
{
    MCPConnector off = fakeConnector("off", {}, {}, "Off Thing");
    off.enabled = false;
    MCPConnector sse = fakeConnector("web", {}, {}, "Web Thing");
    sse.transport = "Stdio";
    struct Case {
        MCPConnector row;
        std::string description;
    };
    for (const Case& c : {Case{off, "Connector 'Off Thing' is disabled \u2014 enable it before connecting"},
             Case{sse, "Connector 'Web Thing' uses unsupported transport 'Stdio' \u2014 only stdio is supported"}}) {
        // Without the ADD_FAILURE after the call, a row that connected would pass unnoticed. An
        // exception of another type leaves the test body and fails it as well.
        try {
            test::runTask(registry.connectSingle(c.row));
            ADD_FAILURE() << "connected";
        } catch (const MCPRegistryError& error) {
            EXPECT_EQ(error.what(), c.description);
        }
    }
    // The refusal comes before any state is recorded: there is not even a failed entry for the
    // row.
    EXPECT_TRUE(registry.connectionStatus().isEmpty());
    EXPECT_TRUE(registry.clients().empty());
}

// Uses its own registry because the deadlines are given at construction: 0.5 s to connect instead
// of the fixture's 15. It reports to the fixture's tracker, so the single report counted below is
// its own.
TEST_F(MCPServerRegistryTest, AServerThatNeverAnswersEndsFailedAndReportedOnce)
{
    MCPServerRegistry::Deadlines deadlines = test::quickDeadlines();
    deadlines.connect = 0.5;
    MCPServerRegistry quick(deadlines, &tracker);
    std::exception_ptr failure;
    try {
        test::runTask(quick.connectSingle(fakeConnector("quiet", {"silent"})));
    } catch (...) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(quick.connectionStatus().value("quiet", Status::disconnected()), Status::failed("MCP server did not respond within timeout"));
    EXPECT_TRUE(quick.clients().empty());
    ASSERT_EQ(tracker.reports.size(), 1u);
    EXPECT_EQ(tracker.reports[0].domain, "mcp_connect");
    EXPECT_EQ(tracker.reports[0].context, (ErrorTracker::Context{{"connector", "quiet"}}));
}

// The second connect replaces a running server, whose exit must not be taken for a failure of the
// new one.
TEST_F(MCPServerRegistryTest, ReconnectingStopsTheOldServerAndIgnoresItsExit)
{
    connect(fakeConnector("alpha"));
    const qint64 first = *pid("alpha");
    connect(fakeConnector("alpha"));
    EXPECT_NE(*pid("alpha"), first);
    EXPECT_FALSE(test::processAlive(first));
    // The condition never holds, so this runs the event loop for the full wait. A late exit notice
    // from the first server gets its chance to arrive before the status is checked; without the
    // wait, a mishandled one would come after the assertions.
    test::processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(status("alpha"), Status::connected());
    EXPECT_TRUE(tracker.reports.empty());
}

// The connect itself succeeds and the exit is noticed later, from the event loop. The tools stay
// listed although the server behind them is gone.
TEST_F(MCPServerRegistryTest, AServerThatExitsTurnsFailedAndKeepsItsTools)
{
    connect(fakeConnector("alpha", {"exit-after-init"}));
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return status("alpha") != Status::connected(); }));
    EXPECT_EQ(status("alpha"), Status::failed("Server exited unexpectedly \u2014 use Retry to reconnect"));
    EXPECT_TRUE(registry.hasTool("echo"));
    EXPECT_TRUE(offered().contains("echo"));
    ASSERT_EQ(tracker.reports.size(), 1u);
    EXPECT_EQ(tracker.reports[0].context,
        (ErrorTracker::Context{{"connector", "alpha"}, {"reason", "unexpected_exit"}}));
}

TEST_F(MCPServerRegistryTest, AServerThatFloodsWithoutLineFeedsIsStoppedAndSaysWhy)
{
    connect(fakeConnector("alpha", {"flood"}));
    const qint64 server = *pid("alpha");
    // Past 64 MB of one line the transport stops the server, whose exit
    // then carries that reason.
    ASSERT_TRUE(test::processEventsUntil([&] { return status("alpha") != Status::connected(); }, 60000));
    EXPECT_EQ(status("alpha"), Status::failed(MCPStdioError::lineTooLong().description()));
    // The status may change before the process has ended, so its end is waited for rather than
    // checked once.
    EXPECT_TRUE(test::processEventsUntil([&] { return !test::processAlive(server); }));
}

// Both servers connect normally; the hung one only fails to answer the probe, which gives up after
// 3 s under the quick deadlines.
TEST_F(MCPServerRegistryTest, AProbeFailsOnlyTheServerThatDoesNotAnswer)
{
    test::runTask(registry.connectAll({fakeConnector("hung", {"hung-ping"}), fakeConnector("fine")}));
    test::runTask(registry.probeLiveness());
    EXPECT_EQ(status("hung"), Status::failed("Not responding \u2014 use Retry to reconnect"));
    EXPECT_EQ(status("fine"), Status::connected());
    ASSERT_EQ(tracker.reports.size(), 1u);
    EXPECT_EQ(tracker.reports[0].context,
        (ErrorTracker::Context{{"connector", "hung"}, {"reason", "liveness_probe_failed"}}));
    // A failed connector is not probed again.
    test::runTask(registry.probeLiveness());
    EXPECT_EQ(tracker.reports.size(), 1u);
}

TEST_F(MCPServerRegistryTest, OverlappingConnectsOfOneConnectorLeaveOneLiveClient)
{
    // A QCoro task starts running when it is called, not when it is awaited, so the second connect
    // is asked while the first is still under way. The runTask calls below only wait for the ends.
    QCoro::Task<> first = registry.connectSingle(fakeConnector("alpha"));
    QCoro::Task<> second = registry.connectSingle(fakeConnector("alpha"));
    test::runTask(std::move(first));
    test::runTask(std::move(second));
    EXPECT_EQ(registry.clients().size(), 1u);
    EXPECT_EQ(status("alpha"), Status::connected());
    EXPECT_EQ(dispatch("search"), "search ran");
}

// Two connects of one connector asked at once take turns: the second starts
// only once the first has ended, connected, and then replaces its server.
TEST_F(MCPServerRegistryTest, AConnectAskedDuringAnotherOfTheSameConnectorWaitsForItToEnd)
{
    QList<Status::Kind> seen;
    std::optional<qint64> firstServer;
    // Heard only while this test's own values live (the tear-down disconnects).
    QObject listening;
    QObject::connect(&registry, &MCPServerRegistry::connectionStatusChanged, &listening, [&] {
        const Status now = status("alpha");
        seen << now.kind();
        // The id has to be read inside the signal, since the second connect soon replaces this
        // client. The check on firstServer keeps the second Connected from overwriting it.
        if (now.isConnected() && !firstServer)
            firstServer = pid("alpha");
    });
    QCoro::Task<> first = registry.connectSingle(fakeConnector("alpha"));
    QCoro::Task<> second = registry.connectSingle(fakeConnector("alpha"));
    test::runTask(std::move(first));
    test::runTask(std::move(second));
    // Interleaved connects would show two Connecting entries in a row. The replacement also passes
    // through no Disconnected state.
    EXPECT_EQ(seen, (QList<Status::Kind>{Status::Kind::Connecting, Status::Kind::Connected, Status::Kind::Connecting,
                        Status::Kind::Connected}));
    ASSERT_TRUE(firstServer && *firstServer > 0);
    EXPECT_FALSE(test::processAlive(*firstServer)) << "the first server was stopped before the second started";
    EXPECT_NE(pid("alpha"), firstServer);
    EXPECT_EQ(registry.clients().size(), 1u);
}

TEST_F(MCPServerRegistryTest, DisconnectingForgetsTheConnector)
{
    test::runTask(registry.connectAll({fakeConnector("alpha"), fakeConnector("beta")}));
    const qint64 alpha = *pid("alpha");
    // Even an unknown id makes the registry announce its tool list once, while both clients stay.
    QSignalSpy rebuilt(&registry, &MCPServerRegistry::cachedToolDefinitionsChanged);
    test::runTask(registry.disconnectSingle("nobody"));
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_EQ(registry.clients().size(), 2u);

    test::runTask(registry.disconnectSingle("alpha"));
    EXPECT_FALSE(test::processAlive(alpha));
    EXPECT_FALSE(registry.connectionStatus().contains("alpha"));
    // The shared name goes to nobody until beta connects again.
    EXPECT_FALSE(registry.hasTool("search"));

    test::runTask(registry.disconnectAll());
    EXPECT_TRUE(registry.connectionStatus().isEmpty());
    EXPECT_TRUE(registry.cachedToolDefinitions().isEmpty());
}

// The order of calls matters: the slow one comes last because its timeout fails the connector.
// Replies name the connector by its display name, "Alpha", while the tracker's context uses the
// id, "alpha".
TEST_F(MCPServerRegistryTest, DispatchAnswersEveryFailureAsACompactErrorObject)
{
    MCPConnector row = fakeConnector("alpha", {}, {}, "Alpha");
    row.toolPermissions = R"({"search":"deny","create_record":"allow"})";
    connect(row);

    EXPECT_EQ(dispatch("nowhere"), R"({"code":"unknown_tool","error":"No MCP server provides tool 'nowhere'"})");
    // A confirmation flag does not lift a deny.
    EXPECT_EQ(dispatch("search", {{"confirmation_received", true}}),
        R"({"code":"permission_denied","error":"Tool 'search' is denied by permission policy"})");
    EXPECT_EQ(dispatch("create_record"), "create_record ran");
    EXPECT_EQ(dispatch("fail"),
        "{\"code\":\"mcp_error\",\"error\":\"MCP tool 'fail' from the 'Alpha' connector failed: MCP error: "
        "first\\nsecond. Tell the user the Alpha connector had an error. They can retry, or reconnect it in "
        "Settings \u25B8 Pemmo \u25B8 Power Mode \u25B8 Connectors.\"}");
    // Asks for 60000 against a call deadline of 5 s, so the deadline always ends the call first.
    EXPECT_EQ(dispatch("slow", {{"ms", 60000}}),
        "{\"code\":\"mcp_timeout\",\"error\":\"MCP tool 'slow' from the 'Alpha' connector stopped responding "
        "(timed out). Tell the user the Alpha connector isn't responding. They can retry it in "
        "Settings \u25B8 Pemmo \u25B8 Power Mode \u25B8 Connectors.\"}");
    EXPECT_EQ(status("alpha"), Status::failed("Not responding \u2014 use Retry to reconnect"));
    ASSERT_EQ(tracker.reports.size(), 1u);
    EXPECT_EQ(tracker.reports[0].context,
        (ErrorTracker::Context{{"connector", "alpha"}, {"reason", "dispatch_timeout"}}));
    // The client stopped itself: later calls find it gone.
    EXPECT_TRUE(dispatch("echo").contains("MCP server is not connected"));
}

// Four calls walk through the rule. The first two carry the flag but no user message has come
// since the ask; the third follows a message but lacks the flag; the fourth has both and runs, and
// echo returns its arguments, flag included.
TEST_F(MCPServerRegistryTest, AnApprovalToolRunsOnlyAfterTheUserAnsweredTheAsk)
{
    MCPConnector row = fakeConnector("alpha");
    row.toolPermissions = R"({"echo":"approval"})";
    connect(row);
    const QString required
        = R"({"code":"confirmation_required","error":"Confirmation required. Ask the user to confirm before proceeding."})";

    // The model's own flag proves nothing before the user was asked.
    EXPECT_EQ(dispatch("echo", {{"confirmation_received", true}}), required);
    EXPECT_EQ(dispatch("echo", {{"confirmation_received", "true"}}), required);
    requests.userSentMessage();
    EXPECT_EQ(dispatch("echo", {{"x", 1}}), required);
    requests.userSentMessage();
    EXPECT_EQ(dispatch("echo", {{"confirmation_received", true}, {"x", 1}}), R"({"confirmation_received":true,"x":1})");
}

// With the stored text rejected as a whole, the deny on search is lost too and the tool runs,
// whereas create_record asks for confirmation although no rule names it.
TEST_F(MCPServerRegistryTest, PermissionsFallBackToTheNameWhenNoneAreStored)
{
    MCPConnector row = fakeConnector("alpha");
    row.toolPermissions = R"({"search":"deny","echo":1})";  // one number spoils the whole text
    connect(row);
    EXPECT_EQ(dispatch("search"), "search ran");
    EXPECT_TRUE(dispatch("create_record").contains("confirmation_required"));
}

TEST_F(MCPServerRegistryTest, RealServersOfferOnlyToolsThatAreNotBuiltIn)
{
    // Returns from the test body when it skips, so it stands before the planner database is made.
    WENDRIL_SKIP_WITHOUT_MEMORY_SERVER();
    QTemporaryDir dir;
    MCPConnector planner = fakeConnector("planner");
    planner.command = QStringLiteral(WENDRIL_MCP_BINARY);
    planner.args = test::jsonText(QJsonArray{"--db-path", test::plannerDatabase(dir)});
    MCPConnector memory = fakeConnector("memory");
    // Only the arguments change: the command is still Node, as fakeConnector set it.
    memory.args = test::jsonText(QJsonArray{test::memoryServerScript()});
    memory.envVars = test::jsonText(QJsonObject{{"MEMORY_FILE_PATH", dir.filePath("memory.jsonl")}});
    test::runTask(registry.connectAll({planner, memory}));

    EXPECT_EQ(status("planner"), Status::connected());
    EXPECT_EQ(status("memory"), Status::connected());
    for (const QString& name : registry.toolNames("planner"))
        EXPECT_FALSE(PemmoToolSchemas::names().contains(name)) << name.toStdString();
    EXPECT_FALSE(registry.hasTool("list_tasks"));
    EXPECT_TRUE(registry.toolNames("memory").contains("read_graph"));
    EXPECT_EQ(dispatch("read_graph").contains("entities"), true);
}

TEST_F(MCPServerRegistryTest, DisconnectAllStopsEveryServerAtOnce)
{
    // These servers ignore the polite stop, so each lasts the full 0.5 s grace. Stopped together
    // they take about 0.5 s; in turn they would take at least 1.5 s, beyond the 1200 ms limit.
    test::runTask(registry.connectAll(
        {fakeConnector("one", {"ignore-term"}), fakeConnector("two", {"ignore-term"}), fakeConnector("three", {"ignore-term"})}));
    // Collected first, because the client map is empty after the disconnect.
    std::vector<qint64> pids;
    for (const char* id : {"one", "two", "three"})
        pids.push_back(*pid(id));
    QElapsedTimer elapsed;
    elapsed.start();
    test::runTask(registry.disconnectAll());
    // Each needs the whole grace period before it is killed; one after another would take three.
    EXPECT_LT(elapsed.elapsed(), 1200);
    for (qint64 each : pids)
        EXPECT_FALSE(test::processAlive(each));
    EXPECT_TRUE(registry.clients().empty());
}

}  // namespace
}  // namespace wendril
