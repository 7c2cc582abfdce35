/*
 * Exercises task selection: clicks, ranges and arrow keys, what follows when a selected task ends,
 * is re-keyed or is deleted, and the flags for notes. Three values are checked side by side: the
 * set of selected ids, the single task shown and the anchor for ranges. Ranges and arrow keys work
 * on the list of visible ids, which the tests set themselves, while completed tasks and notes are
 * recognised from the stored tasks. Changing the shown task also calls the sidebar's flush for
 * unsaved edits, which the fixture replaces with a recorder.
 */
#include "state/AppState.h"

#include "app/state/AppStateFixture.h"
#include "coding/KeyList.h"
#include "models/WendrilTask.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "stores/TaskStore.h"
#include "sync/SyncEngine.h"

namespace wendril::test {
namespace {

using Direction = SelectionState::NavigationDirection;

QSet<QString> set(std::initializer_list<const char*> ids)
{
    QSet<QString> result;
    for (const char* id : ids)
        result.insert(QString::fromLatin1(id));
    return result;
}

// A null pointer means no task, which is not the same as a task with an empty id.
std::optional<QString> id(const char* value)
{
    return value ? std::optional<QString>(QString::fromLatin1(value)) : std::nullopt;
}

class AppStateSelection : public AppStateFixture {
protected:
    // The base set-up has to run first because it makes the state used here. The same five rows
    // are stored as tasks and given as the visible list, so both sources agree until a test
    // changes one of them.
    void SetUp() override
    {
        AppStateFixture::SetUp();
        insertTasks(rows);
        state->selection().setVisibleTaskIds(rows);
        // Records the argument of each flush, nullopt when it is called without an id, so tests
        // can tell how often edits were saved and under which id.
        state->sidebar().detailEditsFlush = [this](const std::optional<QString>& taskId) { flushes.push_back(taskId); };
    }

    // The three values do not move together. Two selected tasks give no single task, and the
    // anchor may name a row that is no longer in the set.
    void expectSelection(const QSet<QString>& ids, const std::optional<QString>& single,
        const std::optional<QString>& anchor)
    {
        EXPECT_EQ(state->selection().selectedTaskIds(), ids);
        EXPECT_EQ(state->selection().selectedTaskId(), single);
        EXPECT_EQ(state->selection().lastSelectedTaskId(), anchor);
    }

    const QStringList rows{"a", "b", "c", "d", "e"};
    std::vector<std::optional<QString>> flushes;
};

// One user gesture on rows a–e.
struct Step {
    enum Kind { Click, CtrlClick, ShiftClick, ShiftDown, ShiftUp, Down, Up, All, Hide } kind;
    // Set for the clicks and for Hide; the key gestures leave it null.
    const char* row = nullptr;
};

// Turns a gesture into the matching call on the selection. Key gestures get an empty row, which
// their branches do not read.
void perform(AppState& state, const Step& step)
{
    const QString row = QString::fromLatin1(step.row ? step.row : "");
    switch (step.kind) {
    case Step::Click: state.selection().selectTask(row); break;
    case Step::CtrlClick: state.selection().toggleTaskInSelection(row); break;
    case Step::ShiftClick: state.selection().selectRange(row); break;
    case Step::ShiftDown: state.selection().extendSelection(Direction::Down); break;
    case Step::ShiftUp: state.selection().extendSelection(Direction::Up); break;
    case Step::Down: state.selection().navigateToNextTask(); break;
    case Step::Up: state.selection().navigateToPreviousTask(); break;
    case Step::All: state.selection().selectAll(); break;
    case Step::Hide: {
        // Starts from the list as it is now, not from the fixture's rows, so several Hide steps
        // add up. Hiding the anchor's row is how the anchor comes to name a row that is not shown.
        QStringList visible = state.selection().visibleTaskIds();
        visible.removeAll(row);
        state.selection().setVisibleTaskIds(visible);
        break;
    }
    }
}

TEST_F(AppStateSelection, ClicksKeysAndRangesSelectAsTheUserExpects)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        QSet<QString> ids;
        // Null for a batch as well as for an empty selection; ids tells the two apart.
        const char* single;
        // The row the next range or shift-arrow would start from. It can lie outside ids: after
        // ctrl-clicking a, b and a again, only b is selected but the anchor is a.
        const char* anchor;
    };
    // Shift-clicks keep their anchor and add to the set: click b, shift-click d gives b to d, and
    // shift-click a adds a to b, so a to d are selected with the anchor still on b. Shift-arrows
    // move the anchor instead: from c, down selects d and puts the anchor there, and up takes it
    // back to c without dropping d. Plain Down on a batch has no single task to start from, so it
    // begins at the first row, as with nothing selected.
    const std::vector<Case> cases = {
        {"click", {{Step::Click, "b"}}, set({"b"}), "b", "b"},
        {"click another", {{Step::Click, "b"}, {Step::Click, "d"}}, set({"d"}), "d", "d"},
        {"ctrl-click from nothing", {{Step::CtrlClick, "a"}}, set({"a"}), "a", "a"},
        {"ctrl-click a second", {{Step::CtrlClick, "a"}, {Step::CtrlClick, "b"}}, set({"a", "b"}), nullptr, "b"},
        {"ctrl-click back to one", {{Step::CtrlClick, "a"}, {Step::CtrlClick, "b"}, {Step::CtrlClick, "a"}},
            set({"b"}), "b", "a"},
        {"ctrl-click the only one", {{Step::Click, "c"}, {Step::CtrlClick, "c"}}, set({}), nullptr, "c"},
        {"shift-click b then d", {{Step::Click, "b"}, {Step::ShiftClick, "d"}}, set({"b", "c", "d"}), nullptr, "b"},
        {"shift-clicks accumulate", {{Step::Click, "b"}, {Step::ShiftClick, "d"}, {Step::ShiftClick, "a"}},
            set({"a", "b", "c", "d"}), nullptr, "b"},
        {"shift-click without an anchor", {{Step::ShiftClick, "c"}}, set({"c"}), "c", "c"},
        {"shift-click with a hidden anchor", {{Step::Click, "a"}, {Step::Hide, "a"}, {Step::ShiftClick, "c"}},
            set({"c"}), "c", "c"},
        {"shift-click on a row not shown", {{Step::Click, "a"}, {Step::ShiftClick, "z"}}, set({"z"}), "z", "z"},
        {"shift-down", {{Step::Click, "c"}, {Step::ShiftDown}}, set({"c", "d"}), nullptr, "d"},
        {"shift-down then up only moves the end", {{Step::Click, "c"}, {Step::ShiftDown}, {Step::ShiftUp}},
            set({"c", "d"}), nullptr, "c"},
        {"shift-down at the last row", {{Step::Click, "e"}, {Step::ShiftDown}}, set({"e"}), "e", "e"},
        {"shift-up at the first row", {{Step::Click, "a"}, {Step::ShiftUp}}, set({"a"}), "a", "a"},
        {"shift-up with nothing selected", {{Step::ShiftUp}}, set({"a"}), "a", "a"},
        {"down", {{Step::Click, "b"}, {Step::Down}}, set({"c"}), "c", "c"},
        {"down at the last row", {{Step::Click, "e"}, {Step::Down}}, set({"e"}), "e", "e"},
        {"up at the first row", {{Step::Click, "a"}, {Step::Up}}, set({"a"}), "a", "a"},
        {"up with nothing selected", {{Step::Up}}, set({"a"}), "a", "a"},
        {"down with nothing selected", {{Step::Down}}, set({"a"}), "a", "a"},
        {"down collapses a multi-selection", {{Step::Click, "b"}, {Step::CtrlClick, "d"}, {Step::Down}}, set({"a"}),
            "a", "a"},
        {"select all", {{Step::Click, "b"}, {Step::All}}, set({"a", "b", "c", "d", "e"}), nullptr, "e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This has to clear the anchor as well. The case without an anchor follows one that left
        // it on b, and its shift-click on c would otherwise select b and c.
        state->selection().deselectTask();
        // A case may have hidden a row, so the full list is put back.
        state->selection().setVisibleTaskIds(rows);
        for (const Step& step : c.steps)
            perform(*state, step);
        expectSelection(c.ids, id(c.single), id(c.anchor));
    }
}

TEST_F(AppStateSelection, SelectAllOfOneRowIsABatchAndOfNoRowsNothing)
{
    // Select-all makes a batch even out of one row: c is in the set, yet no single task is shown,
    // whereas a click on c would show it.
    state->selection().setVisibleTaskIds({QStringLiteral("c")});
    state->selection().selectAll();
    expectSelection(set({"c"}), std::nullopt, id("c"));

    state->selection().selectTask(QStringLiteral("a"));
    // With no rows shown, select-all, Down and Shift-Down have nothing to move to. They leave the
    // selection on a instead of clearing it.
    state->selection().setVisibleTaskIds({});
    state->selection().selectAll();
    state->selection().navigateToNextTask();
    state->selection().extendSelection(Direction::Down);
    expectSelection(set({"a"}), id("a"), id("a"));
}

TEST_F(AppStateSelection, ChangingTheShownTaskSavesItsEditsAndAFreshSelectionShowsDetails)
{
    state->sidebar().setPanelModeRaw(QStringLiteral("pemmo"));
    // Switching the panel mode saves edits too, so the record is emptied to count only what the
    // selection causes.
    flushes.clear();
    state->selection().selectTask(QStringLiteral("a"));
    EXPECT_EQ(state->sidebar().panelModeRaw(), QStringLiteral("detail"));
    // The mode change and the new task each save once.
    EXPECT_EQ(flushes.size(), 2u);

    state->sidebar().setPanelModeRaw(QStringLiteral("pemmo"));
    flushes.clear();
    // Going from one task to another keeps the panel mode, so a single flush remains, the one for
    // the change of task. It is called without an id.
    state->selection().selectTask(QStringLiteral("b"));
    EXPECT_EQ(state->sidebar().panelModeRaw(), QStringLiteral("pemmo"));
    EXPECT_EQ(flushes, (std::vector<std::optional<QString>>{std::nullopt}));

    flushes.clear();
    // The task is already shown, so there is nothing to save.
    state->selection().selectTask(QStringLiteral("b"));
    EXPECT_TRUE(flushes.empty());
}

TEST_F(AppStateSelection, TheNextSelectionAfterRowsLeaveSkipsEndedAndLeavingRows)
{
    // Stored as completed but still in the visible list, so the search has to pass over d because
    // of its state.
    insert(completed(task(QStringLiteral("d")), clock.now()));
    struct Case {
        const char* name;
        const char* selected;
        QSet<QString> removing;
        const char* next;
    };
    // The search goes down from the selected row first, then up. From b, with b and c leaving, c
    // is skipped as leaving and d as completed, which gives e. From e nothing lies below, and
    // upwards d is skipped, which gives c. No next row is named when the selected task is not
    // among those leaving.
    const std::vector<Case> cases = {
        {"the open row below, past a completed one", "c", set({"c"}), "e"},
        {"leaving rows are skipped", "b", set({"b", "c"}), "e"},
        {"at the bottom, the nearest open row above", "e", set({"e"}), "c"},
        {"another task leaving moves nothing", "a", set({"b"}), nullptr},
        {"a row not shown has no next", "z", set({"z"}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->selection().selectTask(QString::fromLatin1(c.selected));
        EXPECT_EQ(state->selection().nextSelection(c.removing), id(c.next));
    }

    // A batch has no single task to move on from, so there is no next one even when all of it
    // leaves.
    state->selection().selectTask(QStringLiteral("a"));
    state->selection().toggleTaskInSelection(QStringLiteral("b"));
    EXPECT_EQ(state->selection().nextSelection(set({"a", "b"})), std::nullopt);
}

TEST_F(AppStateSelection, AnEndedSelectedTaskHandsTheSelectionOnOrClearsIt)
{
    state->selection().selectTask(QStringLiteral("c"));
    // The store's hook is called by hand and the task itself is not changed, so this tests the
    // selection's answer alone: d is the next row below c.
    state->taskStore().writes().onEnded(QStringLiteral("c"));
    expectSelection(set({"d"}), id("d"), id("d"));

    // Nothing open left on the page.
    state->selection().setVisibleTaskIds({QStringLiteral("d")});
    // The only visible row is the one that ended, so the set, the single task and the anchor are
    // all cleared.
    state->taskStore().writes().onEnded(QStringLiteral("d"));
    expectSelection({}, std::nullopt, std::nullopt);

    // A multi-selection stays as it is.
    state->selection().setVisibleTaskIds(rows);
    state->selection().selectTask(QStringLiteral("a"));
    state->selection().toggleTaskInSelection(QStringLiteral("b"));
    state->taskStore().writes().onEnded(QStringLiteral("a"));
    expectSelection(set({"a", "b"}), std::nullopt, id("b"));
}

TEST_F(AppStateSelection, ARekeyedTaskKeepsItsSelectionAndSavesItsEditsUnderTheNewId)
{
    state->selection().selectTask(QStringLiteral("b"));
    flushes.clear();
    // The new id replaces the old one in all three values. The flush is given b2, because edits
    // saved under b would go to an id the task no longer has.
    state->syncEngine().onTaskIdRekeyed(QStringLiteral("b"), QStringLiteral("b2"));
    expectSelection(set({"b2"}), id("b2"), id("b2"));
    EXPECT_EQ(flushes, (std::vector<std::optional<QString>>{QStringLiteral("b2")}));
    EXPECT_EQ(state->selection().taskIdRedirects().resolve(QStringLiteral("b")), QStringLiteral("b2"));

    // Chains resolve to the newest id; a record of an id onto itself is
    // ignored; a multi-selection carries the new id too.
    state->selection().recordTaskRekey(QStringLiteral("b2"), QStringLiteral("b3"));
    state->selection().recordTaskRekey(QStringLiteral("c"), QStringLiteral("c"));
    // The sync recorded b to b2 and the line above added b2 to b3, so resolving b has to follow
    // two steps.
    EXPECT_EQ(state->selection().taskIdRedirects().resolve(QStringLiteral("b")), QStringLiteral("b3"));
    // An id that led to itself would be a chain without an end, so no entry is kept for it.
    EXPECT_FALSE(state->selection().taskIdRedirects().forward.contains(QStringLiteral("c")));
    state->selection().selectTask(QStringLiteral("a"));
    state->selection().toggleTaskInSelection(QStringLiteral("c"));
    // Here the selection itself is changed: c2 takes the place of c in the set and as anchor, and
    // with two tasks selected there is still no single one.
    state->selection().remapTaskSelection(QStringLiteral("c"), QStringLiteral("c2"));
    expectSelection(set({"a", "c2"}), std::nullopt, id("c2"));
}

// A task deleted for good on the Trash page leaves the selection: the last
// one left is shown alone, none left shows nothing, the anchor stays.
TEST_F(AppStateSelection, ARowDeletedForGoodLeavesTheSelectionToTheRest)
{
    state->selection().selectTask(QStringLiteral("a"));
    state->selection().toggleTaskInSelection(QStringLiteral("b"));
    state->selection().toggleTaskInSelection(QStringLiteral("c"));
    state->selection().removeFromSelection(QStringLiteral("b"));
    // Two tasks are left, which is still a batch, so neither is shown alone yet.
    expectSelection(set({"a", "c"}), std::nullopt, id("c"));
    state->selection().removeFromSelection(QStringLiteral("c"));
    expectSelection(set({"a"}), id("a"), id("c"));
    state->selection().removeFromSelection(QStringLiteral("a"));
    expectSelection({}, std::nullopt, id("c"));
}

TEST_F(AppStateSelection, NoteFlagsFollowTheMultiSelection)
{
    WendrilTask note1 = task(QStringLiteral("n1"));
    // Type 0 is what marks these two as notes; the fixture's rows a to e count as tasks.
    note1.taskType = 0;
    WendrilTask note2 = task(QStringLiteral("n2"));
    note2.taskType = 0;
    insert(note1, note2);
    struct Case {
        const char* name;
        QSet<QString> ids;
        bool includesNote;
        bool allNotes;
    };
    // Both flags speak of a batch, so one selected note gives false for each of them. For a batch,
    // allNotes can hold only where includesNote does.
    const std::vector<Case> cases = {
        {"two notes", set({"n1", "n2"}), true, true},
        {"a note and a task", set({"n1", "a"}), true, false},
        {"two tasks", set({"a", "b"}), false, false},
        {"one note", set({"n1"}), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->selection().setSelectedTaskIds(c.ids);
        EXPECT_EQ(state->selection().selectionIncludesNote(), c.includesNote);
        EXPECT_EQ(state->selection().selectionIsAllNotes(), c.allNotes);
    }
}

}  // namespace
}  // namespace wendril::test
