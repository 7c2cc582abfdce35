/*
 * Tests for how the session manager runs its rituals: when the weekly review folds into one, what
 * a trigger stores and sends, and under which day a completion is filed. The later tests also
 * cover moving between sessions and the order of connector connects and disconnects. A test builds
 * the manager through the shared fixture, steers it through preferences, the movable clock and
 * queued replies, then reads back its messages, its state and the requests the fake server saw.
 * Tests that need application state point the manager at a fake that records the days handed to
 * it, and they must do so after the manager is built.
 */
#include "SessionManagerFixture.h"

#include "../providers/MCPFixtures.h"

#include "assistant/ActionHistory.h"

namespace wendril::test {
namespace {

// The application state as the session manager sees it.
class FakeHooks : public QObject, public PemmoAppHooks {
public:
    // The setters write into these three optionals, so a test reads the day that was filed
    // straight from them, and an empty one means nothing was filed.
    std::optional<QString> closed;
    std::optional<QString> morning;
    std::optional<QString> weekly;
    // Starts out stale and is cleared only by acknowledgeStaleDay(), so finding it false later
    // proves that the manager made that call.
    bool stale = true;
    // Lies well before the review dates used below, so there is enough history for a weekly review
    // to be due.
    std::optional<QString> history = QStringLiteral("2026-01-01");
    bool reviewPending = false;

    std::optional<QString> lastClosedDay() const override { return closed; }
    void setLastMorningPlanDay(const QString& day) override { morning = day; }
    void setLastClosedDay(const QString& day) override { closed = day; }
    void setLastWeeklyReviewDay(const QString& day) override { weekly = day; }
    bool dayIsStale() const override { return stale; }
    void acknowledgeStaleDay() override { stale = false; }
    // Stays on 10 March even when a test moves the fixture's moment to another day.
    QDateTime todayAnchorDay() const override { return utc(2026, 3, 10, 0, 0, 0); }
    std::optional<QString> historyStart() const override { return history; }
    bool weeklyReviewPending() const override { return reviewPending; }
    QStringList brokenIntegrationProviders() const override { return {}; }
    ChipContextStore* chipContexts() const override { return nullptr; }
    std::optional<BriefMarkerPayload> briefMarker() const override { return std::nullopt; }
};

class RitualsTest : public SessionManagerTest {
protected:
    // The manager holds a plain pointer to this member. It is destroyed before the members of the
    // base fixture, but TearDown() has reset the manager by then, so the pointer never outlives
    // its target.
    FakeHooks hooks;

    // Builds an active ritual in which only the type and the fold flag vary. The id and the target
    // day are fixed, since the fold table does not look at them.
    ActiveRitual ritual(AISessionType type, bool fold = false) const
    {
        return ActiveRitual{"R", type, "2026-03-10", fold, {}};
    }
};

TEST_F(RitualsTest, TheWeeklyReviewFoldTable)
{
    build();
    // Has to follow build(), which creates the manager and would otherwise leave nothing to attach
    // the hooks to.
    manager->appState = &hooks;
    struct Case {
        const char* name;
        std::optional<QString> position;
        std::optional<QString> lastReview;
        std::optional<ActiveRitual> active;
        AISessionType type;
        bool folds;
    };
    const QString due = "2026-03-01";   // before Monday 9 March
    const QString done = "2026-03-09";  // on it
    // An empty position stands for an unset preference, which behaves as the morning fold. The row
    // with a ritual already started folded is the special one: the position is evening and the
    // review is done, yet the answer stays true because the running ritual keeps the choice it
    // started with.
    const std::vector<Case> cases{
        {"morning fold, morning, due", std::nullopt, due, std::nullopt, AISessionType::MorningPlanning, true},
        {"morning fold, evening, due", std::nullopt, due, std::nullopt, AISessionType::EveningReview, false},
        {"morning fold, morning, reviewed", std::nullopt, done, std::nullopt, AISessionType::MorningPlanning, false},
        {"evening fold, evening, due", "evening", due, std::nullopt, AISessionType::EveningReview, true},
        {"evening fold, morning, due", "evening", due, std::nullopt, AISessionType::MorningPlanning, false},
        {"evening fold, morning started folded", "evening", done, ritual(AISessionType::MorningPlanning, true),
            AISessionType::MorningPlanning, true},
        {"onboarding", std::nullopt, due, std::nullopt, AISessionType::Onboarding, false},
        {"onboarding, evening fold", "evening", due, std::nullopt, AISessionType::Onboarding, false},
    };
    for (const Case& c : cases) {
        // The preferences live on between rows, so an unset position must be removed explicitly.
        // Otherwise the first onboarding row would still see the evening value left by the row
        // before it.
        if (c.position)
            preferences.setValue("settings.weeklyReviewFoldPosition", *c.position);
        else
            preferences.remove("settings.weeklyReviewFoldPosition");
        // Every row gives a date, so no row inherits the review day of an earlier one.
        if (c.lastReview)
            preferences.setValue("lastWeeklyReviewDate", *c.lastReview);
        // Passing an empty value matters too: it clears the folded ritual that an earlier row set.
        manager->rituals().setActiveRitual(c.active);
        EXPECT_EQ(manager->rituals().shouldFoldWeeklyReview(c.type), c.folds) << c.name;
    }
    // Without the application state there is no history, so nothing is due.
    manager->rituals().setActiveRitual(std::nullopt);
    // Restores the conditions of the first row, which folded. The missing application state is
    // then the only difference that can turn the answer to false.
    preferences.remove("settings.weeklyReviewFoldPosition");
    preferences.setValue("lastWeeklyReviewDate", due);
    manager->appState = nullptr;
    EXPECT_FALSE(manager->rituals().shouldFoldWeeklyReview(AISessionType::MorningPlanning));
}

TEST_F(RitualsTest, ARitualStoresItsMarkerAndSendsItsPrompt)
{
    build();
    manager->createConversationSession();
    // The current session is an ordinary conversation here, and a trigger outside the ritual
    // session must leave no message and no active ritual.
    manager->rituals().triggerRitual(AISessionType::MorningPlanning);
    EXPECT_TRUE(manager->messages().isEmpty());
    EXPECT_FALSE(manager->rituals().activeRitual());

    // Makes the ritual session current, which is what lets the second, otherwise similar trigger
    // go through.
    manager->rituals().loadOrCreateRitualSession();
    EXPECT_EQ(manager->currentSession()->name, QStringLiteral("Ritual"));
    replies = {sse::text("Good morning.")};
    RitualChipPayload payload;
    // The marker checked below shows a carry of 0 in spite of this 5, while the due count of 1
    // appears unchanged. The two values differ so that the fields cannot be mistaken for each
    // other.
    payload.carryCount = 5;
    payload.dueTodayCount = 1;
    // Taken before the trigger, so that the wait below ends on a turn finished after this point.
    const int before = finishedTurns;
    manager->rituals().triggerRitual(AISessionType::MorningPlanning, false, std::nullopt, payload);
    ASSERT_TRUE(processEventsUntil([&] { return finishedTurns > before; }));

    ASSERT_EQ(roles(), (QStringList{"system", "user", "assistant"}));
    // Compares only the start of the marker, so fields that follow the overdue count may change
    // without breaking the test.
    EXPECT_TRUE(manager->messages()[0].content.startsWith(
        "[Ritual trigger: morning planning | target: 2026-03-10 | carry: 0, due today: 1, overdue: 0"))
        << manager->messages()[0].content.toStdString();
    EXPECT_EQ(manager->messages()[1].content, "Plan my day");
    ASSERT_TRUE(manager->rituals().activeRitual());
    EXPECT_EQ(manager->rituals().activeRitual()->targetDay, "2026-03-10");
    // The trigger is the prompt's ritual trigger.
    EXPECT_TRUE(QJsonDocument(requestBody(0).value("system").toArray()).toJson().contains("Ritual trigger")
        || requestBody(0).value("system").toString().contains("Ritual trigger"));
}

// Each ritual ends in one turn whose user message is its own prompt.
TEST_F(RitualsTest, EachRitualSendsItsOwnPrompt)
{
    const std::vector<std::pair<AISessionType, QString>> cases{{AISessionType::MorningPlanning, "Plan my day"},
        {AISessionType::EveningReview, "Close my day"}, {AISessionType::Onboarding, "Help me get set up"}};
    for (const auto& [type, prompt] : cases) {
        SCOPED_TRACE(prompt.toStdString());
        // Replaces the manager but keeps the database, so messages from earlier rounds may still
        // be in the ritual session. The turn counter is not reset either, which is why each round
        // compares it with its own starting value.
        build();
        manager->rituals().loadOrCreateRitualSession();
        replies = {sse::text("Here we go.")};
        const int before = finishedTurns;
        manager->rituals().triggerRitual(type, false, std::nullopt, RitualChipPayload{});
        ASSERT_TRUE(processEventsUntil([&] { return finishedTurns > before; }));
        QString sent;
        // Overwrites the result on each match and so ends with the newest user message, the one
        // this round sent.
        for (const AIMessage& message : manager->messages())
            if (message.role == "user")
                sent = message.content;
        EXPECT_EQ(sent, prompt);
    }
}

TEST_F(RitualsTest, AMarkerThatCannotBeSavedIsNotSent)
{
    build();
    manager->rituals().loadOrCreateRitualSession();
    // The marker is stored with the system role, so refusing that role makes the first step of the
    // ritual fail.
    refuseInserts("system");
    manager->rituals().triggerRitual(AISessionType::EveningReview);
    // The condition never holds, so events are pumped for the whole wait. A request sent by
    // mistake gets time to reach the server before its list is checked.
    processEventsUntil([] { return false; }, 100);
    EXPECT_TRUE(manager->messages().isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(manager->errorMessage(), QStringLiteral("Couldn't save this reply."));
}

TEST_F(RitualsTest, AConversationInProgressSkipsTheAppOpenRitual)
{
    build();
    manager->rituals().loadOrCreateRitualSession();
    // The message is 7199 seconds old, one second short of two hours, and still counts as a
    // conversation in progress.
    manager->messageStore().saveMessage(AIMessage{"last", manager->currentSession()->id, "user", "hi",
        moment.addSecs(-7199), false, false, std::nullopt, std::nullopt});
    // The message went straight into the store, so the session is loaded again for the manager to
    // see it.
    manager->loadSession(manager->currentSession()->id);
    manager->rituals().triggerRitual(AISessionType::MorningPlanning, true);
    EXPECT_FALSE(manager->rituals().activeRitual());

    // Now the message is exactly 7200 seconds old. The same call starts the ritual, which puts the
    // limit at two hours with the limit itself included.
    moment = moment.addSecs(1);
    replies = {sse::text("Morning.")};
    manager->rituals().triggerRitual(AISessionType::MorningPlanning, true);
    EXPECT_TRUE(manager->rituals().activeRitual());
    // Lets the streamed reply run out before teardown; the result of the wait is not checked.
    processEventsUntil([&] { return finishedTurns > 0; });
}

TEST_F(RitualsTest, CompletionsAreFiledUnderTheirDays)
{
    build();
    manager->appState = &hooks;
    // An evening close after midnight closes the day before.
    moment = utc(2026, 3, 11, 1, 30, 0);
    EXPECT_EQ(RitualCompletionDates::targetDay(AISessionType::EveningReview, moment, store.calendar), "2026-03-10");
    EXPECT_EQ(RitualCompletionDates::targetDay(AISessionType::MorningPlanning, moment, store.calendar), "2026-03-11");

    manager->rituals().setActiveRitual(ActiveRitual{"R", AISessionType::EveningReview, "2026-03-10", false, {}});
    // The passed day, 1 March, is not the one filed: a weekly review goes under the day of the
    // moment, 11 March. It also leaves the evening ritual active, since it is a different kind of
    // completion.
    manager->rituals().recordRitualCompletion(RitualCompletionKind::WeeklyReview, QStringLiteral("2026-03-01"), moment);
    EXPECT_EQ(hooks.weekly, "2026-03-11");
    EXPECT_TRUE(manager->rituals().activeRitual());

    // No day is passed, so the active ritual supplies 10 March although the clock already reads 11
    // March. Completing the matching kind also ends the ritual.
    manager->rituals().recordRitualCompletion(RitualCompletionKind::EveningReview, std::nullopt, moment);
    EXPECT_EQ(hooks.closed, "2026-03-10");
    EXPECT_FALSE(manager->rituals().activeRitual());

    // A morning ritual that the day change expired still files its own day.
    manager->rituals().setLastExpiredRitual(ActiveRitual{"R", AISessionType::MorningPlanning, "2026-03-10", false, {}});
    // The clock alone would give 11 March. The expected 10 March therefore comes from the expired
    // ritual, which is used up by this call so that it cannot date a later completion.
    manager->rituals().recordRitualCompletion(RitualCompletionKind::MorningPlanning, std::nullopt, moment);
    EXPECT_EQ(hooks.morning, "2026-03-10");
    EXPECT_FALSE(manager->rituals().lastExpiredRitual());
    EXPECT_FALSE(hooks.stale);
    EXPECT_EQ(preferences.boolean("settings.wrapUpTimeAsked"), true);

    // No active or expired ritual is left at this point, and an explicit day takes precedence over
    // the clock's 11 March.
    manager->rituals().recordRitualCompletion(
        RitualCompletionKind::MorningPlanning, QStringLiteral("2026-03-09"), moment);
    EXPECT_EQ(hooks.morning, "2026-03-09");
    manager->rituals().recordRitualCompletion(RitualCompletionKind::Onboarding, std::nullopt, moment);
    EXPECT_EQ(preferences.boolean("settings.onboardingCompleted"), true);
}

TEST_F(RitualsTest, SessionsSwitchAndStepBack)
{
    build();
    // No session has been opened yet, so there is nowhere to go and the call reports false.
    EXPECT_FALSE(manager->navigateBack(std::nullopt));
    store.insert(task("t1", "Pay rent"));
    manager->createConversationSession();
    // With a task id the call opens the session of that task instead of the ritual session.
    EXPECT_TRUE(manager->navigateBack(QStringLiteral("t1")));
    EXPECT_EQ(manager->currentSession()->type, "task");
    EXPECT_EQ(manager->currentSession()->name, QStringLiteral("Task: Pay rent"));
    ASSERT_TRUE(manager->contextTask());
    EXPECT_EQ(manager->contextTask()->title, "Pay rent");
    const QString taskSession = manager->currentSession()->id;

    // The context task follows the database; the session keeps its name.
    WendrilTask renamed = *manager->contextTask();
    renamed.title = QStringLiteral("Pay the rent");
    // Written directly to the database, past the manager, so the new title can reach the context
    // task only through its watch on the data. That arrives with a later event, hence the wait.
    store.db.dbWriter().write([&](Database& db) { Records::save(db, renamed); });
    ASSERT_TRUE(processEventsUntil([&] { return manager->contextTask()->title == "Pay the rent"; }));
    // Opening the task again must find the existing session, not create a second one under the new
    // title.
    manager->loadOrCreateTaskSession("t1");
    EXPECT_EQ(manager->currentSession()->id, taskSession);
    EXPECT_EQ(manager->currentSession()->name, QStringLiteral("Task: Pay rent"));

    // Stepping back from a task without an id leads to the ritual session, not to the conversation
    // opened before it, and drops the context task.
    EXPECT_TRUE(manager->navigateBack(std::nullopt));
    EXPECT_EQ(manager->currentSession()->type, "ritual");
    EXPECT_FALSE(manager->contextTask());
    // The ritual session is the last stop, so a further step back reports false.
    EXPECT_FALSE(manager->navigateBack(std::nullopt));
    // The three are the conversation, the task session and the ritual session; reopening the task
    // added none.
    EXPECT_EQ(manager->recentSessions(20).size(), 3u);
}

TEST_F(RitualsTest, ConnectDisconnectConnectRunsInOrder)
{
    MCPConnector alpha = fakeConnector("alpha");
    alpha.createdAt = alpha.updatedAt = moment;
    store.insert(alpha);
    // SetUp() switches this off. It must be on, and the connector stored, before build(), because
    // building the manager already issues the first connect.
    preferences.setValue(QStringLiteral("settings.pemmoEnabled"), true);
    build();
    EXPECT_TRUE(manager->skillsAndConnectors().mcpConnectorsWanted());
    EXPECT_EQ(manager->skillsAndConnectors().mcpLifecycleGeneration(), 1);
    // Connecting while a connect is already wanted does nothing, so the generation stays at 1.
    manager->skillsAndConnectors().connectMCPConnectorsIfNeeded();
    EXPECT_EQ(manager->skillsAndConnectors().mcpLifecycleGeneration(), 1);

    // The two calls follow each other without waiting. Each advances the generation at once, from
    // 1 to 3, while the work itself is still queued.
    manager->skillsAndConnectors().disconnectMCPConnectors();
    manager->skillsAndConnectors().connectMCPConnectorsIfNeeded();
    EXPECT_EQ(manager->skillsAndConnectors().mcpLifecycleGeneration(), 3);
    // Waits for the queued work to finish. The last request was a connect, so the connector must
    // end up connected, whatever the disconnect before it did.
    runTask(manager->skillsAndConnectors().mcpLifecycleSettled());
    ASSERT_TRUE(manager->mcpRegistry().connectionStatus().contains("alpha"));
    EXPECT_EQ(manager->mcpRegistry().connectionStatus().find("alpha").value(), MCPConnectionStatus::connected());
    EXPECT_FALSE(manager->mcpRegistry().cachedToolDefinitions().isEmpty());

    manager->skillsAndConnectors().disconnectMCPConnectors();
    runTask(manager->skillsAndConnectors().mcpLifecycleSettled());
    EXPECT_TRUE(manager->mcpRegistry().connectionStatus().isEmpty());
    // Counts the connect from build() and the one after the first disconnect. The repeated call in
    // between was not counted.
    EXPECT_EQ(manager->skillsAndConnectors().connectRequests(), 2);
    EXPECT_EQ(manager->skillsAndConnectors().disconnectRequests(), 2);
}

}  // namespace
}  // namespace wendril::test
