/*
 * Checks connections between parts of the app state by acting on one part and looking at another:
 * a drop resolves a suggestion, a new title raises a notice, a refusal by the sync becomes a
 * toast, and a toast's action ends the inbox sort. The tests call the stores and the engine
 * directly, so what they see elsewhere has to come from the wiring and not from the call itself.
 */
#include "state/AppState.h"

#include "app/state/AppStateFixture.h"
#include "database/DatabaseManager.h"
#include "days/DayNavigation.h"
#include "models/TaskSuggestion.h"
#include "sql/Database.h"
#include "state/Drops.h"
#include "state/InboxSortSession.h"
#include "state/MenuCommands.h"
#include "state/TaskActions.h"
#include "stores/TaskStore.h"
#include "sync/SyncEngine.h"
#include "viewlogic/ToastManager.h"
#include "writes/WaitingMarkers.h"

namespace wendril::test {
namespace {

// What the state wires between its stores when it is built, met the way the
// pages meet it.
class AppStateWiring : public AppStateFixture {
protected:
    QString today() const { return DayNavigation::dayString(clock.now(), state->calendar()); }
    // Reads the suggestion fresh from the database by its key, so the test sees what was stored
    // rather than a copy held in memory.
    std::optional<TaskSuggestion> suggestionRow(const QString& id)
    {
        return state->db().dbWriter().read(
            [&](Database& db) { return wendril::Records::fetchByKey<TaskSuggestion>(db, id); });
    }
};

// Dropping the task on today accepts the carry-over that was suggested for it and hands the
// suggestion's goal to the task.
TEST_F(AppStateWiring, ACarriedTaskDroppedOnTodayResolvesItsCarryOverWithItsGoal)
{
    insert(goal(QStringLiteral("g-1")), task(QStringLiteral("carried"), QStringLiteral("Finish the deck")));
    TaskSuggestion carry;
    carry.id = QStringLiteral("s-carry");
    carry.date = today();
    carry.title = QStringLiteral("Finish the deck");
    carry.source = SuggestionSource::carryOver().rawValue();
    // The link to the task is its id; the equal titles alone are not a reference.
    carry.sourceRef = QStringLiteral("carried");
    // The goal is named here and not on the task above, so finding it on the task later shows that
    // it was passed on.
    carry.goalId = QStringLiteral("g-1");
    carry.createdAt = utc(2026, 3, 10, 6, 0, 0);
    insert(carry);

    ASSERT_TRUE(state->drops().dropTasksOnToday({QStringLiteral("carried")}));
    const std::optional<TaskSuggestion> resolved = suggestionRow(QStringLiteral("s-carry"));
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->status, SuggestionStatus::Accepted);
    EXPECT_EQ(stored(QStringLiteral("carried"))->goalId, QStringLiteral("g-1"));
}

TEST_F(AppStateWiring, ANewTaskTitledAsWaitedOnShowsTheWaitingNotice)
{
    // Created through the store, without TaskActions, so the notice has to be raised by the
    // wiring. The person is taken from the title: "@Ana" gives a toast that starts with the prefix
    // followed by "Ana".
    const std::optional<QString> id = state->taskStore().createUndoably(QStringLiteral("Quote #waiting @Ana"),
        std::nullopt, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("menu"));
    ASSERT_TRUE(id);
    ASSERT_FALSE(toasts().isEmpty());
    EXPECT_TRUE(toasts().front().startsWith(WaitingQuiet::noticePrefix + QStringLiteral("Ana")))
        << toasts().front().toStdString();

    // A task that was waiting already is not announced again.
    const QStringList said = toasts();
    state->taskActions().announceWaitingQuiet(*id, /*wasWaiting=*/true);
    EXPECT_EQ(toasts(), said);
}

// What the sync engine refuses to send (a rename the integration keeps, a
// repeat rule the backend takes no more) is told as a toast without action.
TEST_F(AppStateWiring, RefusalsOfTheSyncAreToldAsToastsWithoutAction)
{
    const QString rename = QStringLiteral("Todoist keeps its own name for this task.");
    const QString repeat = QStringLiteral("This repeat can't be changed here.");
    state->syncEngine().onIntegrationRenameRefused(rename);
    state->syncEngine().onRecurrenceRefused(repeat);
    // Newest first: the rename was refused before the repeat, so it comes second.
    EXPECT_EQ(toasts(), (QStringList{repeat, rename}));
    for (const Toast& toast : state->toastManager().toasts())
        EXPECT_FALSE(toast.actionLabel);
}

TEST_F(AppStateWiring, AToastsActionEndsARunningInboxSort)
{
    insertTasks({QStringLiteral("in-1"), QStringLiteral("in-2")});
    state->menus().commandSortInbox();
    ASSERT_TRUE(state->menus().inboxSort());
    int ran = 0;
    // The action merely counts its runs and knows nothing of the sort, so the sort ending below is
    // the doing of the toast wiring.
    state->toastManager().show(QStringLiteral("Moved"), QStringLiteral("Undo"), [&] { ++ran; });
    pressNewestToastAction();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(state->menus().inboxSort());
}

}  // namespace
}  // namespace wendril::test
