/*
 * Moves the clock on by a day, tells the state, and checks what followed: the stores' active day,
 * the brief requests, a running ritual and the day being viewed. Days are given as offsets from
 * the view model's anchor, which moves as well, so one offset names different days before and
 * after a change. The last test turns to the hooks the state gives the brief engine, which have to
 * keep answering after the state is gone.
 */
#include "state/AppState.h"

#include "app/state/AppStateFixture.h"
#include "assistant/ActiveRitual.h"
#include "days/DayNavigation.h"
#include "pemmo/AISessionManager.h"
#include "pemmo/BriefEngine.h"
#include "state/DayChange.h"
#include "state/DaySettling.h"
#include "state/SidebarState.h"
#include "state/SessionStatus.h"
#include "stores/FollowUpStore.h"
#include "stores/PastItsDayStore.h"
#include "stores/SuggestionStore.h"
#include "stores/TodayViewModel.h"
#include "viewlogic/SidebarPage.h"
#include "pemmo/AITurns.h"
#include "support/FakeStreamServer.h"
#include "support/ModelStreamEvents.h"

namespace wendril::test {
namespace {

class AppStateDayChange : public AppStateFixture {
protected:
    // The clock moves on a day and the program is told.
    void nextDay()
    {
        // The clock goes first, so that the new day is already there when the state is told to
        // look.
        clock.advance(24 * 3600);
        state->dayChange().dayDidChange();
    }
    // Reads the anchor at each call: what was day(2) before a change is day(1) after it.
    QDateTime day(int offset) const { return *calendar.startOfDayAfter(state->todayVM().todayAnchor(), offset); }
};

TEST_F(AppStateDayChange, ANewDayMovesEveryStoreOnce)
{
    const QDateTime before = state->todayVM().todayAnchor();
    nextDay();
    const QDateTime anchor = state->todayVM().todayAnchor();
    EXPECT_EQ(anchor, *calendar.startOfDayAfter(before, 1));
    EXPECT_TRUE(state->dayChange().isDayStale());
    EXPECT_EQ(state->followUpStore().activeDay(), anchor);
    EXPECT_EQ(state->pastItsDay().activeDay(), anchor);
    EXPECT_EQ(state->briefEngine().requestedDays().back(), anchor);

    // With the assistant off no brief is asked for.
    const size_t asked = state->briefEngine().requestedDays().size();
    state->session().setPemmoEnabled(false);
    nextDay();
    EXPECT_EQ(state->briefEngine().requestedDays().size(), asked);
}

// No reply is streaming for "s1", so the day change clears the ritual and keeps it as the last
// expired one.
TEST_F(AppStateDayChange, ARitualWithNoReplyComingExpires)
{
    AISessionManager& sessions = state->aiSessionManager();
    ActiveRitual ritual;
    ritual.sessionId = QStringLiteral("s1");
    sessions.rituals().setActiveRitual(ritual);
    nextDay();
    EXPECT_EQ(sessions.rituals().activeRitual(), std::nullopt);
    EXPECT_EQ(sessions.rituals().lastExpiredRitual(), ritual);
}

// A ritual whose reply is still coming in when the day changes stays; the
// next day change, with the reply stopped, expires it.
TEST_F(AppStateDayChange, ARitualWhoseReplyIsStillComingInOutlivesTheDayChange)
{
    // Answers a GET with an empty list and everything else with a stream that begins "Good mor"
    // and is then left open, so that the reply is still coming in when the day changes.
    FakeStreamServer model([](const RecordedRequest& request) {
        if (request.method == "GET") {
            StreamScript list;
            list.headers = {{"Content-Type", "application/json"}};
            list.pieces = {"{\"data\": [], \"has_more\": false}"};
            return list;
        }
        return sse::hanging(QStringLiteral("Good mor"));
    });
    KeychainHelper::saveAIKey(QStringLiteral("sk-own"));
    // The model's address is a startup option, so the fixture's state is dropped and a second
    // startup run with the fake server's address.
    state.reset();
    Startup::Options o = options(/*seedMode=*/true);
    o.modelBaseURL = model.baseURL();
    startup = std::make_unique<Startup>(o, [this](std::unique_ptr<AppState> published) { state = std::move(published); });
    runTask(startup->run());
    ASSERT_TRUE(state);

    AISessionManager& sessions = state->aiSessionManager();
    sessions.createConversationSession();
    const QString sessionId = sessions.currentSession()->id;
    ASSERT_TRUE(sessions.turns().sendMessageCancellable(QStringLiteral("Plan my day")));
    // Waits until the server has received the message; the reply then hangs, which keeps the
    // session streaming through the day change.
    ASSERT_TRUE(processEventsUntil([&] {
        return std::any_of(model.requests().begin(), model.requests().end(),
            [](const RecordedRequest& request) { return request.method == "POST"; });
    }));
    ASSERT_TRUE(sessions.turns().isSessionStreaming(sessionId));
    ActiveRitual ritual;
    // The ritual must carry the id of the streaming session, since that is what ties it to the
    // reply.
    ritual.sessionId = sessionId;
    sessions.rituals().setActiveRitual(ritual);
    nextDay();
    EXPECT_EQ(sessions.rituals().activeRitual(), ritual);

    // With the reply stopped, nothing holds the ritual any longer and the next change treats it
    // like the one in the test above.
    sessions.turns().stopStreaming();
    ASSERT_FALSE(sessions.turns().isSessionStreaming(sessionId));
    nextDay();
    EXPECT_EQ(sessions.rituals().activeRitual(), std::nullopt);
    EXPECT_EQ(sessions.rituals().lastExpiredRitual(), ritual);
}

TEST_F(AppStateDayChange, TheViewedDayIsBroughtBackToTheNewActiveDay)
{
    struct Case {
        const char* name;
        SidebarPage page;
        int viewedOffset;  // from the old active day
        std::optional<int> after;  // from the new active day
    };
    // A day viewed two ahead is one ahead after the change and stays in view. Tomorrow has become
    // the active day, so the view returns to nullopt. A past day stays the same calendar day, so
    // -2 becomes -3.
    const std::vector<Case> cases = {
        {"the planner two days on", SidebarPage::Planner, 2, 1},
        {"the planner on tomorrow", SidebarPage::Planner, 1, std::nullopt},
        {"today on tomorrow", SidebarPage::Today, 1, std::nullopt},
        {"today on a past day", SidebarPage::Today, -2, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->sidebar().setSidebarSelection(c.page);
        state->sidebar().setViewedDay(day(c.viewedOffset));
        nextDay();
        // Worked out after nextDay(), so the offset counts from the new anchor; each row moves a
        // further day on.
        EXPECT_EQ(state->sidebar().viewedDay(), c.after ? std::optional<QDateTime>(day(*c.after)) : std::nullopt);
    }
}

TEST_F(AppStateDayChange, TheBriefHooksAnswerForTheState)
{
    BriefEngine& brief = state->briefEngine();
    EXPECT_TRUE(brief.isNetworkReachable());
    state->session().networkPathUpdated(false);
    EXPECT_FALSE(brief.isNetworkReachable());
    // Being offline does not stop retries; only the assistant switch does, as the next lines show.
    EXPECT_TRUE(brief.mayRetry());
    state->session().setPemmoEnabled(false);
    EXPECT_FALSE(brief.mayRetry());

    state->suggestionStore().onImplicitMorningCompletion(QStringLiteral("2026-03-10"));
    EXPECT_EQ(state->settling().lastMorningPlanDate, QStringLiteral("2026-03-10"));

    // Gone: the engine keeps trying on its own terms.
    auto reachable = brief.isNetworkReachable;
    auto mayRetry = brief.mayRetry;
    // The hooks were copied first because the engine that holds them goes with the state, and the
    // reference to it must not be used after this.
    state.reset();
    // Without a state the network counts as reachable, but a retry is refused.
    EXPECT_TRUE(reachable());
    EXPECT_FALSE(mayRetry());
}

}  // namespace
}  // namespace wendril::test
