#include "state/AppState.h"

#include "database/DatabaseManager.h"
#include "planning/TodayHeader.h"
#include "services/SeedData.h"
#include "app/state/SessionFixture.h"

namespace wendril::test {
namespace {

TEST(AppStateConstruction, DayOneIsDecidedOnceAndRecordsItsStart)
{
    struct Case {
        const char* name;
        std::optional<bool> started;
        std::optional<bool> done;
        bool hasRunBefore;
        bool isDayOne;
        std::optional<bool> startedAfter;
    };
    const std::vector<Case> cases = {
        {"first run", std::nullopt, std::nullopt, false, true, true},
        {"ran before this was recorded", std::nullopt, std::nullopt, true, false, std::nullopt},
        {"done", true, true, true, false, true},
        {"done without a start", std::nullopt, true, false, false, std::nullopt},
        {"started, not done, ran before", true, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPreferenceStore preferences;
        if (c.started)
            preferences.setValue(TodayHeader::DayOne::startedDefaultsKey, *c.started);
        if (c.done)
            preferences.setValue(TodayHeader::DayOne::doneDefaultsKey, *c.done);
        EXPECT_EQ(AppState::decideDayOne(preferences, c.hasRunBefore), c.isDayOne);
        EXPECT_EQ(preferences.boolean(TodayHeader::DayOne::startedDefaultsKey), c.startedAfter);
    }
}

class AppStateConstructionTest : public SessionFixture {};

TEST_F(AppStateConstructionTest, OnlyAnEmptyMachineWaitsForTheFirstPull)
{
    for (const bool hadTasks : {false, true}) {
        SCOPED_TRACE(hadTasks ? "a task at launch" : "empty at launch");
        if (hadTasks) {
            state.reset();
            DatabaseManager db(databasePath(), std::nullopt);
            SeedData::seedTasksIfEmpty(db.dbWriter(), clock, calendar);
        }
        std::optional<bool> awaitingAtPublish;
        int changes = 0;
        start(false, [&](AppState& published) {
            awaitingAtPublish = published.isAwaitingFirstPull();
            QObject::connect(&published, &AppState::isAwaitingFirstPullChanged, [&] { ++changes; });
        });
        ASSERT_TRUE(state);
        EXPECT_EQ(state->firstPull().hadTasksAtLaunch, hadTasks);
        EXPECT_EQ(awaitingAtPublish, !hadTasks);
        EXPECT_FALSE(state->isAwaitingFirstPull());
        EXPECT_EQ(changes, hadTasks ? 0 : 1);
    }
}

TEST_F(AppStateConstructionTest, TheAssistantSwitchActsOnChangesOnly)
{
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    ASSERT_TRUE(state->isPemmoEnabled());
    state->setPemmoOpen(true);
    state->setPanelModeRaw(QStringLiteral("pemmo"));
    int modeChanges = 0;
    QObject::connect(state.get(), &AppState::panelModeRawChanged, [&] { ++modeChanges; });

    state->setPemmoEnabled(false);
    EXPECT_FALSE(state->isPemmoOpen());
    EXPECT_EQ(state->panelModeRaw(), QStringLiteral("detail"));
    EXPECT_EQ(modeChanges, 1);
    EXPECT_EQ(state->aiSessionManager().disconnectRequests(), 1);

    state->setPemmoEnabled(false);
    EXPECT_EQ(state->aiSessionManager().disconnectRequests(), 1);
    EXPECT_EQ(modeChanges, 1);

    const int startsBefore = state->pemmoServiceStarts();
    state->setPemmoEnabled(true);
    state->setPemmoEnabled(true);
    EXPECT_EQ(state->pemmoServiceStarts(), startsBefore + 1);
    EXPECT_EQ(state->aiSessionManager().connectRequests(), 1);
}

TEST_F(AppStateConstructionTest, EachActivationRunsOneCycleAndOneSessionsRefresh)
{
    start();
    ASSERT_TRUE(state);
    backend.clearRequests();
    state->applicationBecameActive();
    processEventsUntil([&] {
        return !state->syncEngine().isSyncing() && requestsTo("GET", "/api/v1/integrations/sessions") == 1;
    });
    EXPECT_EQ(requestsTo("GET", "/api/v1/integrations/sessions"), 1);
    EXPECT_EQ(requestsTo("GET", "/api/v1/tasks"), 1);
}

TEST_F(AppStateConstructionTest, RegainingTheNetworkSyncsOnce)
{
    start();
    ASSERT_TRUE(state);
    backend.clearRequests();
    state->networkPathUpdated(true);
    EXPECT_FALSE(state->isOffline());
    state->networkPathUpdated(false);
    EXPECT_TRUE(state->isOffline());
    EXPECT_EQ(backend.requests().size(), 0);
    state->networkPathUpdated(true);
    processEventsUntil([&] { return requestsTo("GET", "/api/v1/tasks") >= 1 && !state->syncEngine().isSyncing(); });
    EXPECT_EQ(requestsTo("GET", "/api/v1/tasks"), 1);
}

}  // namespace
}  // namespace wendril::test
