#include "shell/QuitCoordinator.h"

#include "app/providers/MCPFixtures.h"
#include "app/state/SessionFixture.h"
#include "pemmo/AISessionManager.h"
#include "providers/MCPServerRegistry.h"
#include "state/SidebarState.h"
#include "sync/SyncEngine.h"
#include "support/DelayBounds.h"

#include <QElapsedTimer>

#include <qcoro/qcorotimer.h>

namespace wendril::test {
namespace {

// Connectors that never finish disconnecting.
class HungRegistry final : public MCPServerRegistry {
public:
    explicit HungRegistry(int* disconnects) : disconnects_(disconnects) {}
    QCoro::Task<> disconnectAll() override
    {
        ++*disconnects_;
        auto forever = QCoro::sleepFor(std::chrono::hours(1));
        co_await forever;
    }

private:
    int* disconnects_;
};

class QuitCoordinatorTest : public SessionFixture {
protected:
    // Requests a quit and returns the seconds until the program was ended.
    double quitAndTime()
    {
        QElapsedTimer elapsed;
        elapsed.start();
        quit.requestQuit();
        EXPECT_EQ(terminations, 0) << "the answer never comes inside the request";
        EXPECT_TRUE(processEventsUntil([&] { return terminations > 0; }, 10000));
        return elapsed.elapsed() / 1000.0;
    }
    // Requests a quit and tells whether the program had ended by the early
    // and by the late mark, both counted from the request.
    DelayWindow quitBetween(int earlyMilliseconds, int lateMilliseconds)
    {
        quit.requestQuit();
        EXPECT_EQ(terminations, 0) << "the answer never comes inside the request";
        return happensBetween(earlyMilliseconds, lateMilliseconds, [&] { return terminations > 0; });
    }

    int terminations = 0;
    QuitCoordinator quit{[this] { ++terminations; }};
};

TEST_F(QuitCoordinatorTest, WithoutASessionQuitsOnTheNextTurn)
{
    EXPECT_LT(quitAndTime(), 0.5);
    EXPECT_EQ(terminations, 1);
}

TEST_F(QuitCoordinatorTest, FlushesEditsAndStopsSyncBeforeAnswering)
{
    start();
    ASSERT_TRUE(state);
    ASSERT_TRUE(state->syncEngine().isRunning());
    std::vector<std::pair<std::optional<QString>, bool>> flushes;
    state->sidebar().detailEditsFlush = [&](const std::optional<QString>& taskId) {
        flushes.emplace_back(taskId, state->syncEngine().isRunning());
    };
    quit.setAppState(state.get());
    quit.requestQuit();
    ASSERT_EQ(flushes.size(), 1u);
    EXPECT_EQ(flushes[0].first, std::nullopt);
    EXPECT_TRUE(flushes[0].second) << "the flush runs before sync stops";
    EXPECT_FALSE(state->syncEngine().isRunning());

    quit.requestQuit();
    EXPECT_TRUE(processEventsUntil([&] { return terminations > 0; }));
    processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(flushes.size(), 1u) << "a second request while quitting is ignored";
    EXPECT_EQ(terminations, 1);
}

TEST_F(QuitCoordinatorTest, AStalledCycleHoldsTheQuitAboutThreeSeconds)
{
    start();
    ASSERT_TRUE(state);
    backend.fault("GET", "/api/v1/tasks", FakeFault::delayed(15000));
    [[maybe_unused]] auto cycle = state->syncEngine().syncCycle();
    ASSERT_TRUE(state->syncEngine().isSyncing());
    quit.setAppState(state.get());
    const DelayWindow ended = quitBetween(2800, 4000);
    EXPECT_FALSE(ended.byEarly) << "the quit did not wait for the cycle";
    EXPECT_TRUE(ended.byLate) << "the cycle held the quit past its bound";
    EXPECT_TRUE(state->syncEngine().isSyncing());
}

TEST_F(QuitCoordinatorTest, HungConnectorsHoldTheQuitOnlyToTheirBound)
{
    int disconnects = 0;
    makeRegistry = [&] { return std::make_unique<HungRegistry>(&disconnects); };
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    quit.setAppState(state.get());
    const int bound = QuitCoordinator::disconnectWaitMilliseconds;
    const DelayWindow ended = quitBetween(bound - 200, bound + 1000);
    EXPECT_EQ(disconnects, 1);
    EXPECT_FALSE(ended.byEarly) << "the quit did not wait for the connectors";
    EXPECT_TRUE(ended.byLate) << "the connectors held the quit past their bound";
}

// A real server that ignores SIGTERM is killed after its grace, inside the
// quit's bound; and when its stop takes longer than the bound, the end of the
// program kills it all the same.
TEST_F(QuitCoordinatorTest, NoConnectorServerOutlivesTheQuit)
{
    struct Case {
        const char* name;
        double grace;
        bool stoppedInTime;
    };
    const std::vector<Case> cases{
        {"the connector's own grace", ProcessTransportSettings::defaultTerminateGrace, true},
        {"a grace longer than the quit's bound", 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MCPStdioClient::Deadlines deadlines = quickDeadlines();
        deadlines.transport.terminateGrace = c.grace;
        makeRegistry = [deadlines] { return std::make_unique<MCPServerRegistry>(deadlines); };
        start(/*seedMode=*/true);
        ASSERT_TRUE(state);
        MCPServerRegistry& registry = state->aiSessionManager().mcpRegistry();
        runTask(registry.connectSingle(fakeConnector("stubborn", {"ignore-term", "linger"})));
        ASSERT_TRUE(registry.clients().count("stubborn"));
        const std::optional<qint64> pid = registry.clients().at("stubborn")->processId();
        ASSERT_TRUE(pid && processAlive(*pid));

        bool ended = false;
        bool stoppedAtTheEnd = false;
        QuitCoordinator coordinator{[&] {
            ended = true;
            stoppedAtTheEnd = registry.clients().empty() && !processAlive(*pid);
        }};
        coordinator.setAppState(state.get());
        coordinator.requestQuit();
        ASSERT_TRUE(processEventsUntil([&] { return ended; }, 15000));
        EXPECT_EQ(stoppedAtTheEnd, c.stoppedInTime) << "the stop did not fit the quit's bound";
        // Killed with the program's end: gone at once, not after its grace.
        EXPECT_TRUE(processEventsUntil([&] { return !processAlive(*pid); }, 2000));
        state.reset();
    }
}

}  // namespace
}  // namespace wendril::test
