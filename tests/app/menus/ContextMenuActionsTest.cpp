/*
 * Checks which callbacks a task's menu record carries and what each one does to the stores, the
 * selection and the panels. A record is built from one task, or for a batch from the current
 * selection, and it keeps the situation it was built in. The tests therefore read the task again
 * and build a fresh record after a write that changes what should be offered. Store updates that
 * arrive later are waited for with QTRY_VERIFY before the next record is built.
 */
#include "menus/ContextMenuActions.h"

#include "app/state/AppStateFixture.h"
#include "database/BackendCapability.h"
#include "database/DatabaseManager.h"
#include "days/DayNavigation.h"
#include "models/FollowUp.h"
#include "models/ProjectPlacement.h"
#include "models/WendrilTask.h"
#include "sql/Database.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "stores/FollowUpStore.h"
#include "sync/ShareRules.h"
#include "sync/TaskSharing.h"
#include "writes/TaskActionHistory.h"

#include <QTest>

namespace wendril::test {
namespace {

using namespace menus;

// The record's fields by name, present or not.
QStringList present(const ContextMenuActions& a)
{
    // Names come out in the order of the table below, not in menu order, so the expected lists in
    // the tests have to follow that order too.
    QStringList names;
    // A std::function converts to true when it holds a target. The shareMenu entry therefore tells
    // that the function exists, not that calling it gives a menu.
    const std::pair<const char*, bool> fields[] = {{"when", bool(a.onWhen)}, {"move", bool(a.onMove)},
        {"deadline", bool(a.onDeadline)}, {"repeat", bool(a.onRepeat)}, {"waitingOn", bool(a.onWaitingOn)},
        {"chaseAgain", bool(a.onChaseAgain)}, {"takeItBack", bool(a.onTakeItBack)},
        {"markCompleted", bool(a.onMarkCompleted)}, {"markCancelled", bool(a.onMarkCancelled)},
        {"uncomplete", bool(a.onUncomplete)}, {"uncancel", bool(a.onUncancel)}, {"today", bool(a.onToday)},
        {"thisEvening", bool(a.onThisEvening)}, {"someday", bool(a.onSomeday)},
        {"clearSchedule", bool(a.onClearSchedule)}, {"toNote", bool(a.onConvertToNote)},
        {"toTask", bool(a.onConvertToTask)}, {"unarchive", bool(a.onUnarchive)},
        {"removeFromParent", bool(a.onRemoveFromParent)}, {"openIn", bool(a.onOpenInIntegration)},
        {"copyTitle", bool(a.onCopyTitle)}, {"delete", bool(a.onDelete)}, {"bringAll", bool(a.onBringAll)},
        {"dropLeftover", bool(a.onDropLeftover)}, {"shareMenu", bool(a.shareMenu)}, {"share", bool(a.onShare)}};
    for (const auto& [name, on] : fields) {
        if (on)
            names << name;
    }
    return names;
}

// Starts each test with three stored tasks and none selected, so a selection found later was made
// by the callback under test.
class ContextMenuActionsTest : public AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        insertTasks({"a", "b", "c"});
        state->selection().deselectTask();
    }

    // The record is made from the task value passed in. Pass a fresh stored(id) to see the effect
    // of an earlier write; an older copy gives the callbacks of its own moment.
    ContextMenuActions standard(const WendrilTask& t) { return ContextMenuActions::standard(t, *state, system); }

    QList<QUrl> opened;
    QStringList copied;
    // Stands in for the desktop: opening a link or copying text only appends to the two lists
    // above, so a test can read the result without a browser or clipboard.
    MenuSystem system{[this](const QUrl& url) { opened << url; }, [this](const QString& text) { copied << text; }};
};

TEST_F(ContextMenuActionsTest, WhichCallbacksExistFollowsStateKindAndHome)
{
    // These six are in every case below. The completed and let-go cases spell them out because
    // uncomplete or uncancel falls between markCancelled and today in the order of present().
    const QStringList always = {"markCompleted", "markCancelled", "today", "thisEvening", "someday", "clearSchedule"};
    // Both share callbacks are present even where sharing is unavailable, since the decision is
    // taken when shareMenu is called.
    const QStringList tail = {"copyTitle", "delete", "shareMenu", "share"};
    // The variants are changed in memory and not stored, so the table tests what the record
    // derives from the task value alone.
    WendrilTask open = task("a");
    WendrilTask done = completed(task("a"), utc(2026, 3, 9, 9, 0, 0));
    WendrilTask letGo = task("a");
    letGo.canceled = true;
    WendrilTask archived = task("a");
    archived.archived = true;
    WendrilTask trashed = task("a");
    trashed.trashedAt = utc(2026, 3, 9, 9, 0, 0);
    WendrilTask note = task("a");
    // A task type of 0 is what makes the task a note: the record then offers toTask in place of
    // toNote.
    note.taskType = 0;
    WendrilTask todoist = task("a");
    todoist.integrationType = "todoist";
    todoist.integrationId = "td-1";

    struct Case {
        const char* name;
        WendrilTask task;
        QStringList expected;
    };
    // Completed, let-go, archived and trashed tasks lose when, move, deadline, repeat and
    // waitingOn. An open note keeps the first three. markCompleted stays even on a completed task,
    // because choosing between it and uncomplete is left to the menu's layout.
    const Case cases[] = {
        {"open", open, QStringList{"when", "move", "deadline", "repeat", "waitingOn"} + always + QStringList{"toNote"} + tail},
        {"completed", done, QStringList{"markCompleted", "markCancelled", "uncomplete", "today", "thisEvening", "someday",
                                "clearSchedule", "toNote"} + tail},
        {"let go", letGo, QStringList{"markCompleted", "markCancelled", "uncancel", "today", "thisEvening", "someday",
                              "clearSchedule", "toNote"} + tail},
        {"archived", archived, always + QStringList{"toNote", "unarchive"} + tail},
        {"trashed", trashed, always + QStringList{"toNote"} + tail},
        {"note", note, QStringList{"when", "move", "deadline"} + always + QStringList{"toTask"} + tail},
        {"Todoist: no repeat here, opens in Todoist", todoist,
            QStringList{"when", "move", "deadline", "waitingOn"} + always + QStringList{"toNote", "openIn"} + tail},
    };
    for (const Case& c : cases)
        EXPECT_EQ(present(standard(c.task)), c.expected) << c.name;
    EXPECT_EQ(standard(todoist).integrationName, QStringLiteral("Todoist"));

    // Open in its app: only with an outside id, never for calendar events
    // or Things 3 (not on this computer) or an app this version doesn't know.
    for (const auto& [type, id] : std::vector<std::pair<QString, std::optional<QString>>>{{"todoist", std::nullopt},
             {"google_calendar", "ev-1"}, {"things", "th-1"}, {"asana", "as-1"}}) {
        WendrilTask t = task("a");
        t.integrationType = type;
        t.integrationId = id;
        const ContextMenuActions a = standard(t);
        EXPECT_FALSE(a.onOpenInIntegration) << type.toStdString();
        EXPECT_FALSE(a.integrationName) << type.toStdString();
    }
}

// The name and the take-back callback come from the follow-up store, not from the task, so both
// must appear and vanish together with the open follow-up.
TEST_F(ContextMenuActionsTest, AnOpenFollowUpOffersTakingItBack)
{
    // setWaiting returns a variant. Holding a FollowUp means the write was accepted; anything else
    // would make the rest of the test pointless.
    ASSERT_TRUE(std::holds_alternative<FollowUp>(state->followUpStore().setWaiting("a", "Ann", "2026-03-20")));
    // The store's map of open follow-ups may lag behind the write. Building the record before the
    // map has the task would give one without a take-back callback.
    QTRY_VERIFY(state->followUpStore().openByTaskId().contains("a"));
    ContextMenuActions a = standard(*stored("a"));
    EXPECT_EQ(a.waitingPersonName, QStringLiteral("Ann"));
    ASSERT_TRUE(a.onTakeItBack);
    a.onTakeItBack();
    QTRY_VERIFY(!state->followUpStore().openByTaskId().contains("a"));
    // The first record still holds its callback and the name, so the change shows in a new one.
    const ContextMenuActions rebuilt = standard(*stored("a"));
    EXPECT_FALSE(rebuilt.onTakeItBack);
    EXPECT_FALSE(rebuilt.waitingPersonName);
}

TEST_F(ContextMenuActionsTest, CallbacksWriteThroughTheStores)
{
    standard(*stored("a")).onMarkCompleted();
    EXPECT_TRUE(stored("a")->completed);
    // Completing must be a single step in the undo history, so that one undo brings the task back.
    EXPECT_EQ(state->undoHistory().depth(), 1) << "one undo step";
    // The record captured the open task; a fresh one reopens it.
    standard(*stored("a")).onUncomplete();
    EXPECT_FALSE(stored("a")->completed);

    standard(*stored("b")).onThisEvening();
    const std::optional<WendrilTask> evening = stored("b");
    EXPECT_TRUE(evening->isEvening());
    // The expected day comes from the fixture's clock and calendar through DayNavigation, not from
    // the machine's date, so the test gives the same answer whenever it runs.
    EXPECT_EQ(evening->plannedAt->date(), DayNavigation::activeDay(clock.now(), calendar).date());
    standard(*stored("b")).onClearSchedule();
    EXPECT_FALSE(stored("b")->plannedAt);

    // The same task goes through Someday and then becomes a note, each time from a fresh record
    // that sees the write before it.
    standard(*stored("c")).onSomeday();
    EXPECT_TRUE(stored("c")->someday);
    standard(*stored("c")).onConvertToNote();
    EXPECT_TRUE(stored("c")->isNote());

    standard(*stored("c")).onCopyTitle();
    EXPECT_EQ(copied, QStringList{"Book the dentist"});

    standard(*stored("a")).onDelete();
    // Deleting marks the row with a trash time and leaves it in the database, which is why
    // stored("a") can still be read here.
    EXPECT_TRUE(stored("a")->trashedAt);
    EXPECT_TRUE(toasts().first().contains("Trash")) << toasts().first().toStdString();
}

TEST_F(ContextMenuActionsTest, ARefusedWriteShowsTheStoresSentence)
{
    // This id was not among the inserted tasks. Building the record works all the same; the
    // refusal comes when the callback tries to write.
    const WendrilTask gone = task("nowhere");
    standard(gone).onSomeday();
    ASSERT_FALSE(toasts().isEmpty());
    EXPECT_EQ(toasts().first(), WriteError::taskNotFoundReason);
}

TEST_F(ContextMenuActionsTest, PickerItemsSelectTheTaskThenAskTheDetailPanel)
{
    // Starting on another panel makes the switch to "detail" a real change, so its signal fires
    // and can be placed in the order.
    state->sidebar().setPanelModeRaw("assistant");
    QStringList order;
    QObject::connect(&state.get()->sidebar(), &SidebarState::panelModeRawChanged, [&] { order << "panel"; });
    QObject::connect(&state.get()->menus(), &MenuCommands::triggerSchedulePickerChanged, [&] {
        order << "flag";
        // Checked inside the signal handler, since looking after onWhen returns could not tell
        // whether the selection came before or after the flag.
        EXPECT_EQ(state->selection().selectedTaskId(), "b") << "the panel shows the task when it sees the flag";
    });
    standard(*stored("b")).onWhen();
    EXPECT_EQ(state->selection().selectedTaskId(), "b");
    EXPECT_EQ(state->sidebar().panelModeRaw(), "detail");
    EXPECT_TRUE(state->menus().triggerSchedulePicker());
    EXPECT_EQ(order, (QStringList{"panel", "flag"}));

    // Pairs each callback with the getter of the flag it must raise, both as member pointers. When
    // is not repeated here: the handler above is still connected and expects "b" to be selected,
    // while this loop selects "c".
    for (auto [field, flag] : std::vector<std::pair<MenuAction ContextMenuActions::*, bool (MenuCommands::*)() const>>{
             {&ContextMenuActions::onMove, &MenuCommands::triggerMovePicker},
             {&ContextMenuActions::onDeadline, &MenuCommands::triggerDeadlinePicker},
             {&ContextMenuActions::onRepeat, &MenuCommands::triggerRepeatPicker},
             {&ContextMenuActions::onWaitingOn, &MenuCommands::triggerWaitingPicker}}) {
        (standard(*stored("c")).*field)();
        EXPECT_TRUE((state->menus().*flag)());
        EXPECT_EQ(state->selection().selectedTaskId(), "c");
    }
}

TEST_F(ContextMenuActionsTest, TheAssistantPanelOpensItsOwnPickers)
{
    // A task already selected: selecting another leaves the panel as it is.
    state->selection().selectTask("a");
    state->sidebar().setPanelModeRaw("assistant");
    QStringList shown;
    // The three pickers the panel handles itself are passed in as functions, in the order move,
    // when, deadline. The calls below use a different order, so a mix-up between them would show
    // in the list.
    const ContextMenuActions a = ContextMenuActions::forPemmoPanel(
        *stored("b"), *state, [&] { shown << "move"; }, [&] { shown << "when"; }, [&] { shown << "deadline"; }, system);
    // The task is open and has no outside app, so the standard record would offer repeat; this one
    // leaves it out.
    EXPECT_FALSE(a.onRepeat);
    a.onWhen();
    a.onMove();
    a.onDeadline();
    EXPECT_EQ(shown, (QStringList{"when", "move", "deadline"}));
    // The panel's own pickers still select the task, but they neither switch to the detail panel
    // nor raise the flag it listens to.
    EXPECT_EQ(state->selection().selectedTaskId(), "b");
    EXPECT_EQ(state->sidebar().panelModeRaw(), "assistant");
    EXPECT_FALSE(state->menus().triggerSchedulePicker());
    // Waiting on still goes to the detail panel.
    a.onWaitingOn();
    EXPECT_EQ(state->sidebar().panelModeRaw(), "detail");
    EXPECT_TRUE(state->menus().triggerWaitingPicker());
}

TEST_F(ContextMenuActionsTest, ShareItemsComeFromTheSharingService)
{
    EXPECT_EQ(standard(*stored("a")).shareMenu(), std::nullopt) << "no sharing on this backend";
    // The capability is recorded in the database, and the sharing service picks it up afterwards,
    // hence the wait before a new record is built.
    state->db().dbWriter().write([&](Database& db) {
        BackendCapabilities::record(BackendCapability::TaskSharing, true, db, clock.now());
    });
    QTRY_VERIFY(state->sharing().isCapable());
    const ContextMenuActions a = standard(*stored("a"));
    const std::optional<ShareMenu> menu = a.shareMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->items.size(), 1u);
    EXPECT_EQ(menu->items.front().entry, ShareMenu::Entry::ShareLink);
    state->sidebar().setPanelModeRaw("assistant");
    // The first share does not go straight through: the service keeps the task's id for its
    // introduction, and the detail panel is opened on that task.
    a.onShare(ShareMenu::Entry::ShareLink);
    EXPECT_EQ(state->sharing().introTaskId(), "a") << "the account's first share waits for the byline";
    EXPECT_EQ(state->selection().selectedTaskId(), "a");
    EXPECT_EQ(state->sidebar().panelModeRaw(), "detail");
}

// Adds two notes to the three tasks, so selections can be all tasks, mixed, or all notes.
class BatchMenuActionsTest : public ContextMenuActionsTest {
protected:
    void SetUp() override
    {
        ContextMenuActionsTest::SetUp();
        WendrilTask n1 = task("n1");
        n1.taskType = 0;
        WendrilTask n2 = task("n2");
        n2.taskType = 0;
        insert(n1, n2);
    }
    // The batch counterpart of present(): again the order is that of the table, and the expected
    // lists depend on it.
    QStringList presentBatch(const BatchContextMenuActions& a)
    {
        QStringList names;
        for (const auto& [name, on] : std::vector<std::pair<const char*, bool>>{{"when", bool(a.onWhen)},
                 {"move", bool(a.onMove)}, {"deadline", bool(a.onDeadline)}, {"complete", bool(a.onMarkCompleted)},
                 {"cancel", bool(a.onMarkCancelled)}, {"today", bool(a.onToday)}, {"evening", bool(a.onThisEvening)},
                 {"someday", bool(a.onSomeday)}, {"clear", bool(a.onClearSchedule)}, {"delete", bool(a.onDelete)}}) {
            if (on)
                names << name;
        }
        return names;
    }
};

TEST_F(BatchMenuActionsTest, NotesInTheSelectionTakeItemsAway)
{
    // These five are offered for every selection tested here, notes included.
    const QStringList scheduling = {"today", "evening", "someday", "clear", "delete"};
    selectRows({"a", "b"});
    EXPECT_EQ(presentBatch(BatchContextMenuActions::standard(*state)),
        QStringList({"when", "move", "deadline", "complete", "cancel"}) + scheduling);
    // One note is enough to remove complete and cancel for the whole selection. When and deadline
    // go once no task is left in it, and move stays.
    selectRows({"a", "n1"});
    EXPECT_EQ(presentBatch(BatchContextMenuActions::standard(*state)), QStringList({"when", "move", "deadline"}) + scheduling);
    selectRows({"n1", "n2"});
    EXPECT_EQ(presentBatch(BatchContextMenuActions::standard(*state)), QStringList({"move"}) + scheduling);
}

TEST_F(BatchMenuActionsTest, ActionsTakeTheSelectionOfTheirMoment)
{
    selectRows({"a", "b"});
    const BatchContextMenuActions actions = BatchContextMenuActions::standard(*state);
    // The selection moves on after the record was built. The record must still act on "a" and "b";
    // had it read the selection when called, "c" would be completed and "a" left open.
    selectRows({"b", "c"});
    actions.onMarkCompleted();
    EXPECT_TRUE(stored("a")->completed);
    EXPECT_TRUE(stored("b")->completed);
    EXPECT_FALSE(stored("c")->completed);

    actions.onMove();
    EXPECT_EQ(state->menus().batchPickerRequest(), MenuCommands::BatchPicker::Move);

    selectRows({"a", "c"});
    // A new record is needed to reach "c", since the earlier one holds "a" and "b".
    const BatchContextMenuActions later = BatchContextMenuActions::standard(*state);
    later.onThisEvening();
    ASSERT_TRUE(stored("c")->isEvening());
    // One record can run several actions in a row: it keeps its tasks even when the live selection
    // changes between the calls.
    later.onSomeday();
    ASSERT_TRUE(stored("a")->someday);
    // Taken after the evening and Someday actions, so toasts from those do not count against
    // clearing the schedule.
    const QStringList before = toasts();
    later.onClearSchedule();
    EXPECT_FALSE(stored("c")->plannedAt);
    EXPECT_FALSE(stored("a")->someday);
    EXPECT_TRUE(state->selection().selectedTaskIds().isEmpty()) << "clearing the schedule clears the selection";
    EXPECT_EQ(toasts(), before) << "and shows no toast";
}

}  // namespace
}  // namespace wendril::test
