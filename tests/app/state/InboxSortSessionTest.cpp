/*
 * Drives a sorting pass over the Inbox through the menu commands and checks what it leaves in the
 * queue, the stored tasks, the undo and redo titles and the announcements. A test fills the Inbox,
 * begins the pass with start() and answers through the session it returns. Some answers open a
 * picker instead of writing at once, and the pass then moves on only if the task has changed by
 * the time pickerClosed is called. Once a pass may have ended, the checks go through inboxSort()
 * on the menus, which is null when none is running.
 */
#include "state/InboxSortSession.h"

#include "app/state/AppStateFixture.h"
#include "database/DatabaseManager.h"
#include "database/FollowUpQueries.h"
#include "database/TaskRequests.h"
#include "days/DayNavigation.h"
#include "models/FollowUp.h"
#include "models/WendrilTask.h"
#include "sql/Database.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "stores/FollowUpStore.h"
#include "stores/TaskStore.h"
#include "sync/SyncEngine.h"
#include "viewlogic/SidebarPage.h"
#include "writes/DayPlanWrites.h"
#include "writes/TaskActionHistory.h"

namespace wendril::test {
namespace {

using Action = InboxSortQueue::Action;
using Picker = InboxSortSession::Picker;

// A pass started the user's way (Go > Sort Inbox) in the main window, over
// an Inbox of three tasks, newest first: a, b, c.
class InboxSortPass : public AppStateFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the lines below already reach into state. The
        // hooks take the desktop's place: window counts as the key window, nothing has the focus,
        // and announcements are collected in a list.
        AppStateFixture::SetUp();
        state->sidebar().setMainWindow(&window);
        state->menus().keyWindow = [this] { return &window; };
        state->menus().focusWidget = [] { return nullptr; };
        state->menus().announce = [this](const QString& text) { announced << text; };
        emptyTheInbox();
    }

    // The sample data's Inbox goes to the trash.
    void emptyTheInbox()
    {
        state->db().dbWriter().write([&](Database& db) {
            const QDateTime today = DayNavigation::activeDay(clock.now(), calendar);
            // t is a copy of the row, so trashedAt counts only once save writes it back.
            for (WendrilTask t : TaskRequests::inboxRequest(today).fetchAll(db)) {
                t.trashedAt = clock.now();
                wendril::Records::save(db, t);
            }
        });
    }
    void insertInbox(const QStringList& newestFirst)
    {
        // Each task is made a minute before the one listed ahead of it: for a, b, c that is 09:30,
        // 09:29 and 09:28. The list order is therefore the newest-first order of the queue. There
        // is room for 31 ids before the minute falls below zero.
        int minute = 30;
        for (const QString& id : newestFirst)
            insert(task(id, QStringLiteral("Task ") + id, utc(2026, 3, 9, 9, minute--, 0)));
    }
    // The Inbox needs at least one task to sort before this is called. Otherwise the pass ends at
    // once, inboxSort() is null and there is no session to return.
    InboxSortSession& start()
    {
        state->menus().commandSortInbox();
        EXPECT_TRUE(state->menus().inboxSort());
        return *state->menus().inboxSort();
    }
    QString front() const
    {
        // Gives an empty string both without a pass and without a current task, so a comparison
        // with an id fails cleanly after the pass has ended.
        const auto task = state->menus().inboxSort() ? state->menus().inboxSort()->currentTask() : std::nullopt;
        return task ? task->id : QString();
    }
    QDateTime today() const { return DayNavigation::activeDay(clock.now(), calendar); }

    QWidget window;
    QStringList announced;
};

// Gives three different answers in a row: a is planned, b is skipped and c is completed. Two more
// tasks must stay out of the queue: p has a planned day, and old was made about four months before
// the others.
TEST_F(InboxSortPass, WalksTheTasksToTriageOneAtATimeAndEndsSayingWhatIsLeft)
{
    insertInbox({"a", "b", "c"});
    WendrilTask planned = task("p", "Planned", utc(2026, 3, 9, 10, 0, 0));
    planned.plannedAt = utc(2026, 3, 12, 9, 0, 0);
    insert(planned, task("old", "Untouched for months", utc(2025, 11, 1, 9, 0, 0)));
    // Selected beforehand, so that the empty selection checked below is the work of starting the
    // pass.
    state->selection().selectTask("p");

    InboxSortSession& pass = start();
    EXPECT_TRUE(state->sidebar().sidebarSelection().isPage(SidebarPage::Inbox));
    EXPECT_FALSE(state->selection().selectedTaskId());
    EXPECT_EQ(pass.queue().ids, (QStringList{"a", "b", "c"})) << "neither planned nor stale tasks are sorted";
    EXPECT_EQ(pass.queue().progressLabel(pass.openIds()), "1 of 3");

    pass.perform(Action::Today);
    EXPECT_TRUE(stored("a")->plannedAt) << "Add to Today plans the task";
    EXPECT_EQ(front(), "b");
    state->menus().commandSortInbox();
    EXPECT_EQ(state->menus().inboxSort(), &pass) << "a second Sort Inbox keeps the running pass";

    pass.perform(Action::Skip);
    EXPECT_EQ(front(), "c");
    // c is the last in the queue, so this answer ends the pass. From here on the checks use the
    // menus and the store, not the session reference.
    pass.perform(Action::Done);
    EXPECT_TRUE(stored("c")->completed);
    EXPECT_FALSE(state->menus().inboxSort()) << "nothing left ahead ends the pass";
    // Of the three, a is planned and c completed, which leaves b alone to count.
    EXPECT_EQ(announced, (QStringList{"1 task left to sort"})) << "the skipped task is still to sort";
}

// Each answer does what its button says to the task in front, and each of
// the three pickers opens as itself.
TEST_F(InboxSortPass, EachAnswerWritesWhatItSaysAndEachPickerOpensAsItself)
{
    insertInbox({"a", "b", "c"});
    InboxSortSession& pass = start();
    ASSERT_EQ(front(), "a");
    pass.perform(Action::Drop);
    EXPECT_TRUE(stored("a")->canceled) << "Let go lets the task go";
    // Letting go must set canceled and nothing else, so the two other outcomes are checked as
    // well.
    EXPECT_FALSE(stored("a")->someday);
    EXPECT_FALSE(stored("a")->completed);
    ASSERT_EQ(front(), "b");
    pass.perform(Action::Someday);
    EXPECT_TRUE(stored("b")->someday);
    EXPECT_FALSE(stored("b")->canceled);

    ASSERT_EQ(front(), "c");
    struct Case {
        Action action;
        Picker picker;
    };
    // All three rounds can use c, because a picker closed without a change gives no answer. Each
    // round has to close its picker, since an open one blocks the next answer.
    for (const Case& c : {Case{Action::Schedule, Picker::Schedule}, Case{Action::Move, Picker::Move},
             Case{Action::Waiting, Picker::Waiting}}) {
        SCOPED_TRACE(int(c.action));
        pass.perform(c.action);
        EXPECT_EQ(pass.picker(), c.picker);
        pass.pickerClosed();
        EXPECT_EQ(front(), "c") << "closed without a change";
    }
}

// Two ways of having nothing to offer are told apart by the announcement. A planned task needs no
// sorting, so the pass ends in silence. A stale task is not offered either, but it gets a message.
TEST_F(InboxSortPass, AnInboxWithNothingToSortEndsThePassAtOnce)
{
    struct Case {
        const char* name;
        std::vector<WendrilTask> inbox;
        QStringList announced;
    };
    WendrilTask planned = task("p", "Planned");
    planned.plannedAt = utc(2026, 3, 12, 9, 0, 0);
    const std::vector<Case> cases = {
        {"only a planned task: Inbox zero", {planned}, {}},
        {"only stale tasks", {planned, task("old", "Old", utc(2025, 11, 1, 9, 0, 0))}, {"Nothing left to sort"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyTheInbox();
        announced.clear();
        for (const WendrilTask& t : c.inbox)
            insert(t);
        state->menus().commandSortInbox();
        EXPECT_FALSE(state->menus().inboxSort());
        EXPECT_EQ(announced, c.announced);
    }
}

// Starts from four tasks with a planned and b put off, so c is in front. Two undos lead back to b
// and then a, each taking its answer's change along, and one redo replays only the answer to a.
TEST_F(InboxSortPass, UndoAndRedoStepThroughTheAnswersAndTheirChanges)
{
    insertInbox({"a", "b", "c", "d"});
    InboxSortSession& pass = start();
    EXPECT_FALSE(state->menus().undoMenuEnabled()) << "nothing answered yet";

    pass.perform(Action::Today);
    pass.perform(Action::Someday);
    EXPECT_TRUE(stored("b")->someday);
    EXPECT_EQ(front(), "c");
    EXPECT_TRUE(state->menus().undoMenuEnabled());
    EXPECT_NE(state->menus().undoMenuTitle(), "Undo") << "the last answer is the newest step: the title names it";

    state->menus().commandUndo();
    EXPECT_EQ(front(), "b");
    EXPECT_FALSE(stored("b")->someday);
    state->menus().commandUndo();
    EXPECT_EQ(front(), "a");
    EXPECT_FALSE(stored("a")->plannedAt);
    EXPECT_TRUE(state->menus().redoMenuEnabled());
    EXPECT_NE(state->menus().redoMenuTitle(), "Redo") << "one plain step to replay is named";

    state->menus().commandRedo();
    EXPECT_EQ(front(), "b");
    EXPECT_TRUE(stored("a")->plannedAt);
    EXPECT_TRUE(state->menus().redoMenuEnabled()) << "b's answer can still be replayed";

    // A new answer forgets what was stepped back over.
    pass.perform(Action::Skip);
    // Skip counts as an answer too, so the Someday that could still be replayed for b is
    // forgotten.
    EXPECT_FALSE(state->menus().redoMenuEnabled());
    state->menus().commandRedo();
    EXPECT_EQ(front(), "c");

    // A change made elsewhere after the last answer: a bare Undo that steps
    // back over both.
    pass.perform(Action::Today);
    // x is planned through the store and not through the pass, so its history step lies above the
    // answer for c. Going back to the depth noted with that answer takes the plan off x on the
    // way.
    insertTasks({"x"});
    state->taskStore().addToToday("x");
    ASSERT_EQ(front(), "d") << "x came after the pass began: not in it";
    EXPECT_EQ(state->menus().undoMenuTitle(), "Undo");
    EXPECT_TRUE(state->menus().undoMenuEnabled());
    state->menus().commandUndo();
    EXPECT_EQ(front(), "c");
    EXPECT_FALSE(stored("x")->plannedAt);
    EXPECT_FALSE(stored("c")->plannedAt);
}

TEST_F(InboxSortPass, AnAnswerTheTaskIsNotOfferedDoesNothing)
{
    // Made at 09:40, ten minutes after a, so the note is the first in front.
    WendrilTask note = task("n", "A note", utc(2026, 3, 9, 9, 40, 0));
    note.taskType = 0;
    insert(note);
    insertInbox({"a"});
    InboxSortSession& pass = start();
    ASSERT_EQ(front(), "n");
    for (Action refused : {Action::Today, Action::Done, Action::Drop, Action::Someday, Action::Waiting}) {
        pass.perform(refused);
        EXPECT_EQ(front(), "n");
    }
    // The refused answers left no entry behind, so there is nothing to step back to.
    EXPECT_FALSE(pass.queue().canGoBack());
    pass.perform(Action::Skip);
    EXPECT_EQ(front(), "a");
}

TEST_F(InboxSortPass, APickerAnswersOnlyWhenItChangedTheTask)
{
    insertInbox({"a", "b"});
    InboxSortSession& pass = start();
    const int depthBefore = state->undoHistory().depth();

    pass.perform(Action::Schedule);
    EXPECT_EQ(pass.picker(), Picker::Schedule);
    // With the Schedule picker open, neither an answer nor a step back gets through.
    pass.perform(Action::Today);
    pass.back();
    EXPECT_EQ(pass.queue().answers.size(), 0u) << "nothing answers while a picker is open";
    pass.pickerClosed();
    EXPECT_FALSE(pass.picker());
    EXPECT_EQ(front(), "a") << "closed without a change: the same task again";

    pass.perform(Action::Schedule);
    // Takes the place of a choice made in the picker: the task changes through the store, and the
    // pass acts on it when the picker closes.
    ASSERT_TRUE(state->taskStore().nominate("a", *calendar.startOfDayAfter(today(), 3)));
    EXPECT_EQ(front(), "a") << "a task the picker moved on stays in front while it is open";
    pass.pickerClosed();
    EXPECT_EQ(front(), "b");
    // One answer and not two, since the first Schedule was closed without a change.
    ASSERT_EQ(pass.queue().answers.size(), 1u);
    // Because the answer keeps the depth from before the picker's write, the single Undo below
    // also removes the plan.
    EXPECT_EQ(pass.queue().answers.front().depth, depthBefore) << "the picker's own writes lie above the answer";

    state->menus().commandUndo();
    EXPECT_EQ(front(), "a");
    EXPECT_FALSE(stored("a")->plannedAt);
}

TEST_F(InboxSortPass, AWaitingAnswerIsKeptByThePassAndWrittenBackAndForth)
{
    insertInbox({"a", "b"});
    InboxSortSession& pass = start();
    // Reads the database anew at each call, and the result is empty when the task has no open
    // follow-up.
    auto waitingOn = [&](const QString& id) {
        return state->db().dbWriter().read([&](Database& db) { return FollowUpQueries::open(db, id); });
    };

    pass.perform(Action::Waiting);
    // The follow-up must really be written here, or the picker would close on an unchanged task
    // and a would stay in front.
    ASSERT_TRUE(std::holds_alternative<FollowUp>(state->followUpStore().setWaiting("a", "Sam", "2026-03-13")));
    pass.pickerClosed();
    EXPECT_EQ(front(), "b");
    EXPECT_EQ(state->menus().undoMenuTitle(), "Undo") << "a follow-up change is not a history step";

    state->menus().commandUndo();
    EXPECT_EQ(front(), "a");
    EXPECT_FALSE(waitingOn("a")) << "Back clears a follow-up the answer made";
    EXPECT_EQ(state->menus().redoMenuTitle(), "Redo");
    state->menus().commandRedo();
    EXPECT_EQ(front(), "b");
    ASSERT_TRUE(waitingOn("a"));
    EXPECT_EQ(waitingOn("a")->personName, "Sam");
}

TEST_F(InboxSortPass, ARekeyedTaskKeepsItsPlaceAndItsOpenPicker)
{
    insertInbox({"a", "b"});
    InboxSortSession& pass = start();
    pass.perform(Action::Schedule);

    // The server gave "a" another id.
    WendrilTask renamed = *stored("a");
    renamed.id = "a2";
    // The row has to exist under its new id before the rekey is announced, so that the pass can
    // find a2.
    insert(renamed);
    state->syncEngine().onTaskIdRekeyed("a", "a2");
    EXPECT_EQ(pass.queue().ids, (QStringList{"a2", "b"}));
    EXPECT_EQ(pass.pickerTask()->id, "a2");

    // The change is made under the new id, so it counts as an answer only if the open picker
    // followed the rekey.
    ASSERT_TRUE(state->taskStore().nominate("a2", *calendar.startOfDayAfter(today(), 2)));
    pass.pickerClosed();
    ASSERT_EQ(pass.queue().answers.size(), 1u);
    EXPECT_EQ(pass.queue().answers.front().taskId, "a2");
    EXPECT_EQ(front(), "b");
}

TEST_F(InboxSortPass, ARekeyNeverShowsAnotherTaskInFront)
{
    insertInbox({"a", "b"});
    InboxSortSession& pass = start();
    QStringList seen;
    // Looks at the front task during each signal and not afterwards. A signal sent while the queue
    // and the tasks disagree about the id would record something other than a2. Both signals feed
    // the one list.
    const auto look = [&] { seen << front(); };
    QObject::connect(&pass, &InboxSortSession::queueChanged, look);
    QObject::connect(&pass, &InboxSortSession::toSortChanged, look);

    WendrilTask renamed = *stored("a");
    renamed.id = "a2";
    insert(renamed);
    state->syncEngine().onTaskIdRekeyed("a", "a2");
    EXPECT_EQ(seen, (QStringList{"a2", "a2"})) << "readers are told once both the queue and the tasks moved";
}

TEST_F(InboxSortPass, PastItsDayDropsThePassWithoutAnEnding)
{
    insertInbox({"a", "b"});
    InboxSortSession& pass = start();
    pass.perform(Action::Today);
    // Leaves for another page while b is still unsorted. The pass goes away without announcing
    // what is left, unlike one that runs to its end.
    state->menus().commandGo(GoMenu::Command::pastItsDay());
    EXPECT_FALSE(state->menus().inboxSort());
    EXPECT_TRUE(announced.isEmpty());
    EXPECT_TRUE(stored("a")->plannedAt) << "the answers given stay";
}

}  // namespace
}  // namespace wendril::test
