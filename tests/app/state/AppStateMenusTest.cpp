/*
 * Runs menu commands against a sample-data application state and checks which are enabled and what
 * they do to stored tasks, toasts, selection and sidebar. The task tests insert rows straight into
 * the database, select ids, run a command, then read the task back with stored() or the latest
 * message from toasts(). The menus learn the key window and focus widget from two fixture pointers
 * that tests can reassign. Each test has its own state, but steps inside a test build on earlier
 * ones, so their order matters. The first test needs no state and checks the undo rules alone.
 */
#include "state/AppState.h"

#include "app/state/AppStateFixture.h"
#include "assistant/AISessionType.h"
#include "assistant/ActiveRitual.h"
#include "days/DayNavigation.h"
#include "models/WendrilTask.h"
#include "pemmo/AISessionManager.h"
#include "planning/LongCarry.h"
#include "state/MenuCommands.h"
#include "state/MenuRules.h"
#include "state/SelectionState.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "planning/DayPlanBuckets.h"
#include "state/Reviews.h"
#include "stores/FollowUpStore.h"
#include "stores/TaskStore.h"
#include "stores/TodayViewModel.h"
#include "services/WhatsNewStore.h"
#include "writes/DayPlanWrites.h"
#include "viewlogic/SidebarPage.h"
#include "viewlogic/TaskMenuAvailability.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace wendril::test {
namespace {

using Command = TaskMenuAvailability::Command;

TEST(UndoMenuRules, OwnersComeInTheirOrderAndTitlesNameTheStep)
{
    struct Case {
        const char* name;
        UndoMenu::Situation situation;
        UndoOwner owner;
    };
    // The flags are filled by position. Clearing them from the left hands ownership down: the
    // first outranks the rest, then the second. The sort pass needs the third and fourth together;
    // the third alone leaves undo to the history. The fourth alone gives None, so a sort pass
    // cannot claim undo for another window.
    const std::vector<Case> cases = {
        {"a text field first", {true, true, true, true}, UndoOwner::TextField},
        {"then the past-its-day sheet", {false, true, true, true}, UndoOwner::TaskSheet},
        {"then a sort pass", {false, false, true, true}, UndoOwner::SortPass},
        {"then the history", {false, false, true, false}, UndoOwner::History},
        {"another window owns nothing", {false, false, false, true}, UndoOwner::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UndoMenu::owner(c.situation), c.owner);
    }
    // The step's name appears only when the flag is true and a name is given: true with "Complete"
    // gives "Undo Complete", false with the same name gives plain "Redo", and true with no name
    // gives plain "Undo".
    EXPECT_EQ(UndoMenu::title(UndoMenu::undo, true, QStringLiteral("Complete")), QStringLiteral("Undo Complete"));
    EXPECT_EQ(UndoMenu::title(UndoMenu::redo, false, QStringLiteral("Complete")), QStringLiteral("Redo"));
    EXPECT_EQ(UndoMenu::title(UndoMenu::undo, true, std::nullopt), QStringLiteral("Undo"));
}

// Gives the menus a main window plus a key window and focus widget that the test chooses, so
// window rules can be checked without showing anything on screen.
class AppStateMenus : public AppStateFixture {
protected:
    void SetUp() override
    {
        // Has to come first: it launches the state that the following lines dereference.
        AppStateFixture::SetUp();
        state->sidebar().setMainWindow(&window);
        // Both lambdas read the member when they are called, so a later assignment to key or focus
        // takes effect at once, with nothing to install again.
        state->menus().keyWindow = [this] { return key; };
        state->menus().focusWidget = [this] { return focus; };
        // Tests begin with the main window in front. With another window as key the history does
        // not own undo, as the undo test shows.
        key = &window;
    }

    QWidget window;
    // Neither pointer owns its widget; a test may aim it at a local one.
    QWidget* key = nullptr;
    QWidget* focus = nullptr;
};

// Checks every command for every selection, so a command that wrongly stays on fails just like one
// that is wrongly off.
TEST_F(AppStateMenus, TaskCommandsEnableBySelection)
{
    WendrilTask note = task(QStringLiteral("n"));
    note.taskType = 0;
    insert(note);
    insertTasks({"a", "b"});
    // The first set stays on for a multi-selection even with a note in it. The second also needs
    // the selection to be free of notes: "a" and "b" allow all six commands, while adding "n"
    // leaves four.
    const std::set<Command> always = {Command::Delete, Command::AddToToday, Command::ToggleBig3, Command::ToggleEvening};
    const std::set<Command> batchOk = {Command::Complete, Command::Cancel};
    struct Case {
        const char* name;
        QStringList selected;
        std::set<Command> enabled;
    };
    std::set<Command> all(TaskMenuAvailability::allCommands.begin(), TaskMenuAvailability::allCommands.end());
    std::set<Command> twoTasks = always;
    twoTasks.insert(batchOk.begin(), batchOk.end());
    const std::vector<Case> cases = {
        {"nothing", {}, {}},
        {"one task", {"a"}, all},
        {"two tasks", {"a", "b"}, twoTasks},
        {"three with a note", {"a", "b", "n"}, always},
        // One id selected whose task is gone: nothing to act on.
        {"one id and no task", {"gone"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A single id goes through selectTask to become the one selected task. The empty case goes
        // through selectRows, whose loop then does nothing, so only its deselecting runs.
        if (c.selected.size() == 1)
            state->selection().selectTask(c.selected.front());
        else
            selectRows(c.selected);
        // Membership in the expected set is turned into a bool for the comparison; the printed
        // number tells which command failed.
        for (Command command : TaskMenuAvailability::allCommands)
            EXPECT_EQ(state->menus().isTaskCommandEnabled(command), c.enabled.count(command) == 1) << int(command);
    }
}

TEST_F(AppStateMenus, GoMenuNeedsWaitingTasksAndAWeekOfHistory)
{
    // With nobody waited on and no week of history, these two are off. The Logbook and the
    // past-its-day sheet depend on neither and stay on.
    EXPECT_FALSE(state->menus().isGoCommandEnabled(GoMenu::Command::to(SidebarPage::Waiting)));
    EXPECT_FALSE(state->menus().isGoCommandEnabled(GoMenu::Command::weeklyReview()));
    EXPECT_TRUE(state->menus().isGoCommandEnabled(GoMenu::Command::to(SidebarPage::Logbook)));
    EXPECT_TRUE(state->menus().isGoCommandEnabled(GoMenu::Command::pastItsDay()));

    state->menus().commandGo(GoMenu::Command::to(SidebarPage::Logbook));
    EXPECT_EQ(state->sidebar().sidebarSelection(), SidebarSelection(SidebarPage::Logbook));
    // Goals is a toggle: the same command opens it and then closes it.
    state->menus().commandGo(GoMenu::Command::goals());
    EXPECT_TRUE(state->sidebar().isGoalsOpen());
    state->menus().commandGo(GoMenu::Command::goals());
    EXPECT_FALSE(state->sidebar().isGoalsOpen());
    // No row "a" is inserted here; the id is selected only so that the test can see the command
    // clear the selection when it opens the sheet.
    state->selection().selectTask(QStringLiteral("a"));
    state->menus().commandGo(GoMenu::Command::pastItsDay());
    EXPECT_TRUE(state->sidebar().isPastItsDayPresented());
    EXPECT_EQ(state->selection().selectedTaskId(), std::nullopt);
    state->sidebar().setPastItsDayPresented(false);
}

// The other side of each rule: a task waiting on someone opens Waiting; a
// history that reaches back past the week's end opens the weekly review.
TEST_F(AppStateMenus, GoMenuOpensWaitingAndTheWeeklyReviewOnceThereIsSomethingToShow)
{
    insertTasks({"w"});
    state->followUpStore().setWaiting(QStringLiteral("w"), QStringLiteral("Sam"), QStringLiteral("2026-03-12"));
    // The store's entries may arrive only after events are processed, so the menu is checked once
    // the entry is there and not directly after the call.
    ASSERT_TRUE(processEventsUntil([&] { return !state->followUpStore().entries().empty(); }));
    EXPECT_TRUE(state->menus().isGoCommandEnabled(GoMenu::Command::to(SidebarPage::Waiting)));
    state->menus().commandGo(GoMenu::Command::to(SidebarPage::Waiting));
    EXPECT_EQ(state->sidebar().sidebarSelection(), SidebarSelection(SidebarPage::Waiting));

    // History from today only: no week behind it yet.
    state->todayVM().setHistoryStartDay(DayNavigation::dayString(state->todayVM().todayAnchor(), calendar));
    EXPECT_FALSE(state->menus().isGoCommandEnabled(GoMenu::Command::weeklyReview()));
    // A start more than a year before the March 2026 dates used here leaves a full week behind,
    // which switches the review on.
    state->todayVM().setHistoryStartDay(QStringLiteral("2025-01-01"));
    EXPECT_TRUE(state->menus().isGoCommandEnabled(GoMenu::Command::weeklyReview()));
    state->menus().commandGo(GoMenu::Command::weeklyReview());
    EXPECT_NE(state->reviews().weeklyReview(), nullptr);
    state->reviews().closeWeeklyReview();
}

// One completed task stays in the history while other owners come and go, so each step can show
// who answers and that the history was left alone.
TEST_F(AppStateMenus, UndoAndRedoFollowTheirOwnersInOrder)
{
    insertTasks({"a", "b"});
    state->selection().selectTask(QStringLiteral("a"));
    state->menus().commandToggleComplete();
    EXPECT_EQ(state->menus().undoMenuTitle(), QStringLiteral("Undo Complete"));
    EXPECT_TRUE(state->menus().undoMenuEnabled());

    // A text field with an edit of its own answers first; without one the
    // history does.
    QLineEdit field;
    focus = &field;
    EXPECT_EQ(state->menus().undoMenuTitle(), QStringLiteral("Undo Complete"));
    // QLineEdit::insert() leaves an undo step in the field, whereas setText() would clear its undo
    // history. That step is what makes the field the owner, and the title then drops the task
    // step's name.
    field.insert(QStringLiteral("Draft"));
    EXPECT_EQ(state->menus().undoMenuTitle(), QStringLiteral("Undo"));
    state->menus().commandUndo();
    EXPECT_TRUE(field.text().isEmpty());
    // The field's undo took back only the typed text; the task's completion was not touched.
    EXPECT_TRUE(stored(QStringLiteral("a"))->completed);
    focus = nullptr;

    // Another window: nothing.
    QWidget settings;
    key = &settings;
    EXPECT_FALSE(state->menus().undoMenuEnabled());
    EXPECT_EQ(state->menus().undoMenuTitle(), QStringLiteral("Undo"));
    key = &window;

    // Back in the main window the completion is still the next step to undo, because neither the
    // field's undo nor the visit to another window used it up.
    state->menus().commandUndo();
    EXPECT_FALSE(stored(QStringLiteral("a"))->completed);
    EXPECT_EQ(state->menus().redoMenuTitle(), QStringLiteral("Redo Complete"));
    state->menus().commandRedo();
    EXPECT_TRUE(stored(QStringLiteral("a"))->completed);
}

// Uses real widgets and real focus, unlike the tests that assign key and focus, because the
// counter has to react to the application's own events.
TEST_F(AppStateMenus, ActiveWindowsFocusAndTextEditingMakeTheMenusCheckAgain)
{
    QWidget other;
    auto* field = new QLineEdit(&other);
    auto* button = new QPushButton(QStringLiteral("OK"), &other);
    const int before = state->menus().menuValidationTick();
    other.show();
    other.activateWindow();
    // Activation is asynchronous, so the counter is read only once the window has really become
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_GT(state->menus().menuValidationTick(), before) << "a window became key";

    field->setFocus();
    // Read after setFocus(), so that a step caused by the focus change itself is not counted as
    // editing. From here "ab" adds one, leaving the field adds one more, and Space on the button
    // adds none.
    const int focused = state->menus().menuValidationTick();
    QTest::keyClicks(field, QStringLiteral("ab"));
    EXPECT_EQ(state->menus().menuValidationTick(), focused + 1) << "editing begins once, with the first change";
    button->setFocus();
    EXPECT_EQ(state->menus().menuValidationTick(), focused + 2) << "leaving the field ends the editing";
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(state->menus().menuValidationTick(), focused + 2);
}

TEST_F(AppStateMenus, ThePastItsDaySheetUndoesOnlyItsOwnSteps)
{
    insertTasks({"a", "b", "c"});
    // Done before the sheet opens, so this step lies in the history but does not belong to the
    // sheet.
    state->taskStore().toggleCompleteById(QStringLiteral("a"));
    QDialog sheet(&window);
    key = &sheet;
    state->sidebar().setPastItsDayPresented(true);
    // The sheet counts as key here with the dialog as key window and the presented flag set; the
    // undo checks below rely on it.
    ASSERT_TRUE(state->menus().isTaskSheetKey());
    EXPECT_FALSE(state->menus().undoMenuEnabled());

    // Two steps made while the sheet is up. Two undos take back "c" and "b", and then undo is off
    // although the completion of "a" is still in place. Two redos bring both back and leave
    // nothing more to redo.
    state->taskStore().toggleCompleteById(QStringLiteral("b"));
    state->taskStore().toggleCompleteById(QStringLiteral("c"));
    state->menus().commandUndo();
    state->menus().commandUndo();
    EXPECT_FALSE(state->menus().undoMenuEnabled());
    EXPECT_TRUE(stored(QStringLiteral("a"))->completed);
    EXPECT_TRUE(state->menus().redoMenuEnabled());
    state->menus().commandRedo();
    state->menus().commandRedo();
    EXPECT_FALSE(state->menus().redoMenuEnabled());
    EXPECT_TRUE(stored(QStringLiteral("c"))->completed);
}

TEST_F(AppStateMenus, BigThreeAndEveningTogglesCountTheirTasks)
{
    insertTasks({"a", "b", "c", "d", "e"});
    state->selection().setVisibleTaskIds({"a", "b", "c", "d", "e"});
    // A day whose Big 3 is empty (the sample data fills today's).
    state->sidebar().setSidebarSelection(SidebarPage::Today);
    // The anchor is today's start, so this views the day ten days later.
    state->sidebar().setViewedDay(calendar.startOfDayAfter(state->todayVM().todayAnchor(), 10));
    selectRows({"a", "b"});
    state->menus().commandToggleDayPin();
    // toasts() lists the newest first, so index 0 is the toast just shown. value() gives an empty
    // string for an empty list, so a missing toast fails the comparison and does not read out of
    // range.
    EXPECT_EQ(toasts().value(0), QStringLiteral("Toggled Big 3 for 2 tasks"));
    // The batch command drops the selection, which is why the rows are selected anew before the
    // next one.
    EXPECT_TRUE(state->selection().selectedTaskIds().isEmpty());

    // One slot left for two tasks.
    selectRows({"c", "d"});
    // Two of three places are taken by "a" and "b". Adding "c" and "d" makes four, so one gets the
    // last place and one goes to Other.
    state->menus().commandToggleDayPin();
    EXPECT_EQ(toasts().value(0), QStringLiteral("Big 3 is full — 1 went to Other"));

    selectRows({"d", "e"});
    state->menus().commandToggleEveningPin();
    EXPECT_EQ(toasts().value(0), QStringLiteral("Toggled Evening for 2 tasks"));

    // Finished tasks take no evening: nothing changes, and nothing is said.
    insert(completed(task(QStringLiteral("f")), utc(2026, 3, 9, 9, 0, 0)),
        completed(task(QStringLiteral("g")), utc(2026, 3, 9, 9, 0, 0)));
    state->selection().setVisibleTaskIds({"a", "b", "c", "d", "e", "f", "g"});
    // The whole list is kept, not just its first entry: an unwanted toast makes the list differ,
    // whatever its text.
    const QStringList before = toasts();
    selectRows({"f", "g"});
    state->menus().commandToggleEveningPin();
    EXPECT_EQ(toasts(), before);
}

// The task menu's Let Go, Add to Today and Move to Trash act on the one
// selected task alone, or on the whole multi-selection with its toast; Let
// Go of a selection with a note in it does nothing.
TEST_F(AppStateMenus, LetGoTodayAndTrashActOnTheOneTaskOrTheWholeSelection)
{
    WendrilTask note = task(QStringLiteral("n"));
    // Type 0 makes this row a note, which the batch Let Go at the end must refuse.
    note.taskType = 0;
    insert(note);
    insertTasks({"a", "b", "c", "d", "e", "f", "g"});
    state->selection().setVisibleTaskIds({"a", "b", "c", "d", "e", "f", "g", "n"});

    state->selection().selectTask(QStringLiteral("a"));
    state->menus().commandToggleCanceled();
    EXPECT_TRUE(stored(QStringLiteral("a"))->canceled);
    EXPECT_FALSE(stored(QStringLiteral("b"))->canceled);
    EXPECT_EQ(state->selection().selectedTaskId(), QStringLiteral("b")) << "the next open row takes the selection";
    // Letting "a" go moved the selection on to "b", so "a" has to be selected again before the
    // toggle can bring it back.
    state->selection().selectTask(QStringLiteral("a"));
    state->menus().commandToggleCanceled();
    EXPECT_FALSE(stored(QStringLiteral("a"))->canceled) << "a let-go task comes back";

    state->selection().selectTask(QStringLiteral("b"));
    state->menus().commandScheduleToday();
    // Add to Today gives the task a place in today's Other section, not in the Big 3.
    EXPECT_EQ(DayPlanWrites::placement(*stored(QStringLiteral("b")), state->todayVM().todayAnchor(), calendar),
        DayPageSection::other);
    state->selection().selectTask(QStringLiteral("c"));
    state->menus().commandDeleteTask();
    // Trashing sets a date on the row and keeps the row, so stored() still finds it.
    EXPECT_TRUE(stored(QStringLiteral("c"))->trashedAt);
    EXPECT_EQ(toasts().value(0), QStringLiteral("Moved to Trash"));

    selectRows({"d", "e"});
    state->menus().commandToggleCanceled();
    EXPECT_EQ(toasts().value(0), QStringLiteral("Let go of 2 tasks"));
    selectRows({"f", "g"});
    state->menus().commandScheduleToday();
    EXPECT_EQ(toasts().value(0), QStringLiteral("Added 2 tasks to today"));
    selectRows({"f", "g"});
    state->menus().commandDeleteTask();
    EXPECT_EQ(toasts().value(0), QStringLiteral("Moved 2 tasks to Trash"));
    EXPECT_TRUE(stored(QStringLiteral("f"))->trashedAt);
    EXPECT_TRUE(stored(QStringLiteral("g"))->trashedAt);

    const QStringList before = toasts();
    // "a" is open again after the earlier steps. That it stays open shows that the note stops the
    // whole batch and is not merely skipped.
    selectRows({"a", "n"});
    state->menus().commandToggleCanceled();
    EXPECT_EQ(toasts(), before);
    EXPECT_FALSE(stored(QStringLiteral("a"))->canceled);
}

// One task: the Big 3 of a past viewed day is today's, and a full one sends
// the task to Other saying so; Evening on the Planner is the Planner's day.
TEST_F(AppStateMenus, OneTasksBigThreeAndEveningLandOnTheDayTheRuleNames)
{
    insertTasks({"x", "y"});
    const QDateTime today = state->todayVM().todayAnchor();
    state->sidebar().setSidebarSelection(SidebarPage::Today);
    // Viewing yesterday separates the two possible targets: the pin must land on today, not on the
    // viewed day.
    state->sidebar().setViewedDay(calendar.startOfDayAfter(today, -1));
    state->selection().selectTask(QStringLiteral("x"));
    state->menus().commandToggleDayPin();
    EXPECT_EQ(toasts().value(0), QStringLiteral("Big 3 is full — moved to Other")) << "the sample data fills today's Big 3";
    EXPECT_EQ(DayPlanWrites::placement(*stored(QStringLiteral("x")), today, calendar), DayPageSection::other);

    // startOfDayAfter() returns an optional, hence the dereference. Three days ahead keeps the
    // viewed day distinct from today, so evening on that day can only come from the Planner's
    // choice.
    const QDateTime inThreeDays = *calendar.startOfDayAfter(today, 3);
    state->sidebar().setSidebarSelection(SidebarPage::Planner);
    state->sidebar().setViewedDay(inThreeDays);
    state->selection().selectTask(QStringLiteral("y"));
    state->menus().commandToggleEveningPin();
    EXPECT_EQ(DayPlanWrites::placement(*stored(QStringLiteral("y")), inThreeDays, calendar), DayPageSection::evening);
}

// What's New with notes to show: the sheet opens and the notes count as seen.
TEST_F(AppStateMenus, WhatsNewShowsItsSheetAndMarksTheNotesSeen)
{
    // A launch with the program's release notes.
    state.reset();
    Startup::Options o = options(/*seedMode=*/true);
    o.whatsNewPath = QStringLiteral(":/WhatsNew.md");
    // The new state arrives through the callback, so run() has to finish before state is used. The
    // main window and the key and focus lambdas from SetUp() went with the old state; this test
    // does without them.
    startup = std::make_unique<Startup>(o, [this](std::unique_ptr<AppState> published) { state = std::move(published); });
    runTask(startup->run());
    ASSERT_TRUE(state);
    ASSERT_FALSE(state->whatsNew().entries().empty());
    // Set by hand so that the false read at the end is the command's doing.
    state->whatsNew().setHasUnseen(true);
    state->menus().commandShowWhatsNew();
    EXPECT_TRUE(state->sidebar().showWhatsNew());
    EXPECT_FALSE(state->whatsNew().hasUnseen());
}

TEST_F(AppStateMenus, TheRitualViewStartsTheMorningOnlyWhenNeitherRunningNorDone)
{
    const QString today = DayNavigation::dayString(state->todayVM().todayAnchor(), calendar);
    struct Case {
        const char* name;
        bool ritualRunning;
        std::optional<QString> lastMorningPlan;
        bool starts;
    };
    const std::vector<Case> cases = {
        {"neither", false, std::nullopt, true},
        {"a ritual runs", true, std::nullopt, false},
        {"morning done", false, today, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AISessionManager& sessions = state->aiSessionManager();
        // A running evening close: the morning must not start over it.
        ActiveRitual evening;
        evening.type = AISessionType::EveningReview;
        // Both inputs are set again for each case, because the first case leaves a morning ritual
        // running that would otherwise carry over.
        sessions.rituals().setActiveRitual(c.ritualRunning ? std::optional<ActiveRitual>(evening) : std::nullopt);
        state->todayVM().setLastMorningPlanDate(c.lastMorningPlan);
        // The log keeps growing across the cases, so only the difference counts: the first case
        // adds one event, the other two add none.
        const qsizetype before = events("morning_start_triggered").size();
        // Starting on the Planner makes the move to Today visible. The command switches the page
        // and opens the assistant in all three cases, even when no morning starts.
        state->sidebar().setSidebarSelection(SidebarPage::Planner);
        state->menus().commandSwitchToRitualView();
        EXPECT_EQ(state->sidebar().sidebarSelection(), SidebarSelection(SidebarPage::Today));
        EXPECT_TRUE(state->sidebar().isPemmoOpen());
        EXPECT_EQ(events("morning_start_triggered").size() - before, c.starts ? 1 : 0);
        ASSERT_TRUE(sessions.rituals().activeRitual() || !c.ritualRunning);
        const std::optional<ActiveRitual>& running = sessions.rituals().activeRitual();
        // The type matters: in the second case a ritual is active, but it is still the evening
        // close.
        const bool morningRuns = running && running->type == AISessionType::MorningPlanning;
        EXPECT_EQ(morningRuns, c.starts);
    }
}

TEST_F(AppStateMenus, TheAssistantToggleSwitchesASingleTasksPanel)
{
    // With a task selected the toggle swaps the panel between "pemmo" and "detail"; without a
    // selection, further down, it simply opens and closes the assistant.
    state->selection().selectTask(QStringLiteral("a"));
    state->menus().commandTogglePemmo();
    EXPECT_EQ(state->sidebar().panelModeRaw(), QStringLiteral("pemmo"));
    EXPECT_TRUE(state->sidebar().isPemmoOpen());
    state->menus().commandTogglePemmo();
    EXPECT_EQ(state->sidebar().panelModeRaw(), QStringLiteral("detail"));
    EXPECT_FALSE(state->sidebar().isPemmoOpen());

    state->selection().deselectTask();
    state->menus().commandTogglePemmo();
    EXPECT_TRUE(state->sidebar().isPemmoOpen());
    state->menus().commandTogglePemmo();
    EXPECT_FALSE(state->sidebar().isPemmoOpen());

    state->menus().commandToggleCommandBar();
    // Opening is not a second toggle: after both commands the bar has to be open.
    state->menus().commandOpenCommandBar();
    EXPECT_TRUE(state->menus().isCommandBarOpen());
    state->menus().showTomorrowPage();
    EXPECT_EQ(state->sidebar().viewedDay(), calendar.startOfDayAfter(state->todayVM().todayAnchor(), 1));
}

}  // namespace
}  // namespace wendril::test
