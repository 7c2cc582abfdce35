/*
 * Runs the daily brief from gathering to storage against a test database, with the clock at 07:00
 * UTC on 10 March 2026 and a scripted model. The engine has the gatherer collect the day, skips an
 * empty one, otherwise asks the model and stores a row for the day together with its suggestions.
 * Failures go to a retry policy whose waits pass through an injected sleeper, so the tests read
 * the delays without sitting through them. Switches for the network and the sleeper must be set
 * before the step that consults them.
 */
#include "pemmo/BriefEngine.h"

#include "../providers/MCPFixtures.h"
#include "../stores/DayModelFixtures.h"
#include "../stores/StoreFixtures.h"
#include "support/MomentClock.h"
#include "support/ScriptedLLMClient.h"
#include "support/SyncFixtures.h"
#include "support/WriteFixtures.h"

#include "api/ErrorClassifier.h"
#include "api/KeychainHelper.h"
#include "coding/Records.h"
#include "platform/MemoryKeychain.h"
#include "platform/MemoryPreferenceStore.h"
#include "sync/ErrorTracker.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace wendril::test {
namespace {

// Its single big3 item names no existing task, so a stored brief leaves exactly one suggestion.
const QString briefAnswer = QStringLiteral(
    R"({"verdict":"Light day.","big3":[{"title":"Ship the draft","reason":"due today","existing_task_id":null,)"
    R"("target_section":"big3","goal_id":null}],"handled":[],"capture":[],"rationale":"One deadline.",)"
    R"("capacity_note":null})");

// Holds the engine's surroundings. Members are destroyed in reverse order, so those that refer to
// others, such as the gatherer, must stay below what they refer to.
class BriefEngineTest : public ::testing::Test {
protected:
    StoreDatabase store;
    QDateTime moment = utc(2026, 3, 10, 7, 0, 0);
    MomentClock clock{moment};
    MemoryPreferenceStore preferences;
    QNetworkAccessManager network;
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    // Signed out: the configuration fetch answers nothing, without a request.
    AIAnthropicClient anthropic{QUrl(QStringLiteral("http://127.0.0.1:9")), network, preferences, clock};
    PlanningEngine planning{store.db, clock, store.calendarSource(), preferences};
    // Owned here; the gatherer gets a bare pointer, so the registry has to be declared first.
    std::unique_ptr<MCPServerRegistry> registry = std::make_unique<MCPServerRegistry>();
    BriefGatherer gatherer{store.db, planning, registry.get(), clock, store.calendarSource(), preferences};
    std::vector<double> delays;
    std::shared_ptr<ScriptedLLMClient> model;
    std::unique_ptr<BriefEngine> engine;
    bool reachable = true;
    // When false, a requested wait stays pending, so that a test can look at the retry before it
    // runs.
    bool sleepsFire = true;
    const QDateTime today = utc(2026, 3, 10, 0, 0, 0);

    void SetUp() override { KeychainHelper::setStore(keychain); }
    void TearDown() override
    {
        // The engine goes before the keychain store is taken away, so that it cannot run without
        // one.
        engine.reset();
        KeychainHelper::setStore(nullptr);
    }

    void build(std::deque<ScriptedLLMClient::Answer> answers = {})
    {
        model = std::make_shared<ScriptedLLMClient>(std::move(answers));
        BriefEngine::Dependencies deps;
        deps.clock = &clock;
        deps.calendar = store.calendarSource();
        deps.preferences = &preferences;
        deps.network = &network;
        // Notes the seconds asked for, then waits either 0 or a million seconds. Retries thus run
        // at once or not within the test.
        deps.sleeper = [this](double seconds, Cancellation cancellation) -> QCoro::Task<> {
            delays.push_back(seconds);
            return sleepFor(sleepsFire ? 0 : 1e6, cancellation);
        };
        deps.anthropicClient = [this](const QString&) -> std::shared_ptr<BriefLLMClient> { return model; };
        engine = std::make_unique<BriefEngine>(store.db, gatherer, anthropic, today, deps);
        // Reads the member at the time of the call, so a test can change it after build().
        engine->isNetworkReachable = [this] { return reachable; };
    }

    // Waits until the run and its pending retries are over. It does not suit a test whose sleeps
    // never fire, as the pending retry would not clear.
    void generate()
    {
        runTask(engine->generateIfNeeded(today));
        EXPECT_TRUE(processEventsUntil([this] { return !engine->isPipelineRunning() && !engine->hasPendingRetry(); }));
    }

    std::optional<DailyBrief> row()
    {
        return store.db.dbWriter().read([](Database& db) { return Records::fetchByKey<DailyBrief>(db, "2026-03-10"); });
    }

    qint64 briefSuggestions()
    {
        return store.db.dbWriter().read([](Database& db) {
            return db.fetchValue<qint64>("SELECT COUNT(*) FROM task_suggestion WHERE source = 'brief'").value_or(0);
        });
    }

    // One task planned for today is enough to keep the day from being skipped as empty.
    void planSomething() { store.insert(planned(task("t1", "Write"), utc(2026, 3, 10, 8, 0, 0), DayPageSection::big3)); }
};

TEST_F(BriefEngineTest, AnEmptyDayIsSkippedWithoutAskingAModel)
{
    build();
    generate();
    ASSERT_TRUE(row());
    EXPECT_EQ(row()->status, BriefStatus::SkippedEmpty);
    EXPECT_FALSE(row()->content || row()->model || row()->error);
    EXPECT_TRUE(model->calls.empty());
    // The engine's copy follows the stored row through its observation, a turn or more later.
    EXPECT_TRUE(processEventsUntil([&] { return engine->activeBrief() == row(); }));

    // A skipped day is not run again by the daily request.
    planSomething();
    // The day now has a task, but the stored SkippedEmpty row still stands.
    generate();
    EXPECT_EQ(row()->status, BriefStatus::SkippedEmpty);
    EXPECT_TRUE(model->calls.empty());
}

TEST_F(BriefEngineTest, AGeneratedBriefIsStoredWithItsPendingSuggestions)
{
    // With a key of the user's own the run gets as far as the model; the next test shows the
    // failure without one.
    KeychainHelper::saveAIKey(QStringLiteral("sk-own"));
    planSomething();
    build({briefAnswer});
    generate();
    ASSERT_TRUE(row());
    EXPECT_EQ(row()->status, BriefStatus::Generated);
    EXPECT_EQ(row()->model, QStringLiteral("claude-sonnet-4-6"));
    ASSERT_TRUE(row()->content);
    EXPECT_TRUE(row()->content->contains("Light day."));
    EXPECT_EQ(briefSuggestions(), 1);
    EXPECT_EQ(model->calls.size(), 1u);
    EXPECT_TRUE(delays.empty());
}

TEST_F(BriefEngineTest, NoKeyFailsWithTheUnreachableSentenceAndRetriesAt30Then300Seconds)
{
    planSomething();
    build();
    generate();
    int runs = 1;
    QObject::connect(engine.get(), &BriefEngine::runFinished, [&] { ++runs; });
    processEventsUntil([&] { return runs == 3; });
    ASSERT_TRUE(row());
    EXPECT_EQ(row()->status, BriefStatus::Failed);
    // No key of the user's own is stored, so the sentence is the one for the managed mode.
    EXPECT_EQ(row()->error, ErrorClassifier::unreachableText(PemmoKeyMode::managed));
    EXPECT_EQ(row()->error, QStringLiteral("Couldn't reach Wendril. Check your internet connection and try again."));
    // Two retries and no third: the first waits 30 seconds, the second 300.
    EXPECT_EQ(delays, (std::vector<double>{30, 300}));
    EXPECT_EQ(engine->retryPolicy().retriesUsed, 2);
    EXPECT_TRUE(model->calls.empty());
}

TEST_F(BriefEngineTest, OfflineFailuresWaitForTheNetwork)
{
    planSomething();
    reachable = false;
    build();
    generate();
    EXPECT_TRUE(delays.empty());
    // Waiting for the network is not a pending retry, which is why generate() could finish, and no
    // delay has been requested.
    EXPECT_TRUE(engine->retryPolicy().waitingForNetwork);

    reachable = true;
    sleepsFire = false;
    engine->networkBecameReachable();
    // Read without running the event loop, so the wait is requested within the call itself. It
    // starts at 30, as for a failure online.
    EXPECT_EQ(delays, (std::vector<double>{30}));
    EXPECT_TRUE(engine->hasPendingRetry());

    // A day change drops the waiting retry.
    engine->dayDidChange(utc(2026, 3, 11, 0, 0, 0));
    EXPECT_FALSE(engine->hasPendingRetry());
    EXPECT_FALSE(engine->activeBrief());
}

TEST_F(BriefEngineTest, AFailedFinalWriteIsRetriedNotCountedAsSuccess)
{
    KeychainHelper::saveAIKey(QStringLiteral("sk-own"));
    planSomething();
    // Refuses just the insert of a generated brief, so everything up to the final write succeeds.
    store.db.dbWriter().write([](Database& db) {
        db.execute("CREATE TRIGGER refuse_brief BEFORE INSERT ON daily_brief "
                   "WHEN NEW.status = 'generated' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    sleepsFire = false;
    build({briefAnswer});
    runTask(engine->generateIfNeeded(today));
    // The refused write leaves neither the row nor its suggestion, and the run goes on to the
    // first retry delay.
    EXPECT_FALSE(row());
    EXPECT_EQ(briefSuggestions(), 0);
    EXPECT_EQ(delays, (std::vector<double>{30}));
    EXPECT_TRUE(engine->hasPendingRetry());
}

TEST_F(BriefEngineTest, TheWakeGateCountsTheDay)
{
    build();
    store.insert(planned(task("done", "Done"), utc(2026, 3, 10, 8, 0, 0), DayPageSection::big3),
        [] {
            WendrilTask t = task("late", "Late");
            t.dueAt = utc(2026, 3, 9, 12, 0, 0);
            return t;
        }(),
        event("e1", utc(2026, 3, 10, 9, 0, 0)), carry("s1", "2026-03-10", std::nullopt, utc(2026, 3, 9, 9, 0, 0)));
    const BriefWakeGate::Input input = gatherer.wakeGateInput(today);
    // One planned task, one overdue, one event and one carried suggestion give the four ones. The
    // zero is the connectors, as none is connected.
    EXPECT_EQ(input, (BriefWakeGate::Input{1, 1, 1, 0, 1}));
}

// The day's carried-over leftovers reach the brief oldest first, each with
// its reason and its task; one with neither says "carried over" and stands
// for itself.
TEST_F(BriefEngineTest, TheGathererHandsOnEachLeftoverWithItsReasonOrCarriedOver)
{
    TaskSuggestion bare = carry("s1", "2026-03-10", std::nullopt, utc(2026, 3, 9, 9, 0, 0));
    TaskSuggestion waiting = carry("s2", "2026-03-10", QStringLiteral("t9"), utc(2026, 3, 9, 10, 0, 0));
    waiting.reason = QStringLiteral("Still waiting on Sam");
    // Inserted newest first, so the expected order can only come from the times, 09:00 before
    // 10:00.
    store.insert(waiting, bare);
    const BriefInput input = runTask(gatherer.gather(today));
    EXPECT_EQ(input.carryOver, (std::vector<BriefInput::CarryItem>{{"Carried s1", "carried over", "s1"},
                                   {"Carried s2", "Still waiting on Sam", "t9"}}));
}

TEST_F(BriefEngineTest, TheGathererReadsFindingsFromARealConnector)
{
    WENDRIL_SKIP_WITHOUT_MEMORY_SERVER();
    QTemporaryDir dir;
    MCPConnector memory = fakeConnector("memory");
    memory.args = test::jsonText(QJsonArray{memoryServerScript()});
    // The server keeps its data in the temporary folder, so the test starts from an empty memory.
    memory.envVars = test::jsonText(QJsonObject{{"MEMORY_FILE_PATH", dir.filePath("memory.jsonl")}});
    runTask(registry->connectAll({memory}));
    ASSERT_EQ(gatherer.wakeGateInput(today).connectedMCPCount, 1);

    const auto sources = gatherer.makeConnectorSources();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(static_cast<MCPConnectorBriefSource&>(*sources[0]).toolNames(),
        (QStringList{"read_graph", "search_nodes"}));

    const BriefInput input = runTask(gatherer.gather(today));
    ASSERT_FALSE(input.connectorFindings.empty());
    EXPECT_EQ(input.connectorFindings[0].source, "memory");
    EXPECT_TRUE(input.connectorFindings[0].text.startsWith("read_graph: ")) << input.connectorFindings[0].text.toStdString();
    EXPECT_TRUE(input.droppedSources.isEmpty());
    // Must happen while the temporary folder still exists, since it is removed at the end of the
    // body, before the fixture's registry goes.
    runTask(registry->disconnectAll());
}

// A finding is cut by characters as a person counts them: an emoji (two
// UTF-16 units) or a family sequence is one, and none is cut in half.
TEST(MCPConnectorBriefSource, AFindingIsCutToSixHundredWholeCharacters)
{
    const QString emoji = QString::fromUtf8("\U0001F600");
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // Counted as a person would, this is 599 + 1 + 50 = 650 characters. The cut at 600 falls right
    // after the family, which alone takes 8 UTF-16 units: three emoji of two and two joiners.
    const QString longText = emoji.repeated(599) + family + emoji.repeated(50);
    const QString shortText = family.repeated(3);
    MCPConnectorBriefSource source(QStringLiteral("memory"), {QStringLiteral("long"), QStringLiteral("short")},
        [&](QString tool) -> QCoro::Task<QString> { co_return tool == QLatin1String("long") ? longText : shortText; });
    const std::vector<BriefInput::ConnectorFinding> findings = runTask(source.gather(Cancellation()));
    ASSERT_EQ(findings.size(), 2u);
    // The tool name in front does not count towards the 600.
    EXPECT_EQ(findings[0].text, QStringLiteral("long: ") + emoji.repeated(599) + family);
    EXPECT_EQ(findings[1].text, QStringLiteral("short: ") + shortText);
}

}  // namespace
}  // namespace wendril::test
