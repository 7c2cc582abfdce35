#include "state/AppState.h"

#include "app/state/AppStateFixture.h"
#include "days/DayNavigation.h"
#include "state/MenuRules.h"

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
    EXPECT_EQ(UndoMenu::title(UndoMenu::undo, true, QStringLiteral("Complete")), QStringLiteral("Undo Complete"));
    EXPECT_EQ(UndoMenu::title(UndoMenu::redo, false, QStringLiteral("Complete")), QStringLiteral("Redo"));
    EXPECT_EQ(UndoMenu::title(UndoMenu::undo, true, std::nullopt), QStringLiteral("Undo"));
}

class AppStateMenus : public AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        state->setMainWindow(&window);
        state->keyWindow = [this] { return key; };
        state->focusWidget = [this] { return focus; };
        key = &window;
    }

    QWidget window;
    QWidget* key = nullptr;
    QWidget* focus = nullptr;
};

TEST_F(AppStateMenus, TaskCommandsEnableBySelection)
{
    WendrilTask note = task(QStringLiteral("n"));
    note.taskType = 0;
    insert(note);
    insertTasks({"a", "b"});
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.selected.size() == 1)
            state->selectTask(c.selected.front());
        else
            selectRows(c.selected);
        for (Command command : TaskMenuAvailability::allCommands)
            EXPECT_EQ(state->isTaskCommandEnabled(command), c.enabled.count(command) == 1) << int(command);
    }
}

TEST_F(AppStateMenus, GoMenuNeedsWaitingTasksAndAWeekOfHistory)
{
    EXPECT_FALSE(state->isGoCommandEnabled(GoMenu::Command::to(SidebarPage::Waiting)));
    EXPECT_FALSE(state->isGoCommandEnabled(GoMenu::Command::weeklyReview()));
    EXPECT_TRUE(state->isGoCommandEnabled(GoMenu::Command::to(SidebarPage::Logbook)));
    EXPECT_TRUE(state->isGoCommandEnabled(GoMenu::Command::pastItsDay()));

    state->commandGo(GoMenu::Command::to(SidebarPage::Logbook));
    EXPECT_EQ(state->sidebarSelection(), SidebarSelection(SidebarPage::Logbook));
    state->commandGo(GoMenu::Command::goals());
    EXPECT_TRUE(state->isGoalsOpen());
    state->commandGo(GoMenu::Command::goals());
    EXPECT_FALSE(state->isGoalsOpen());
    state->selectTask(QStringLiteral("a"));
    state->commandGo(GoMenu::Command::pastItsDay());
    EXPECT_TRUE(state->isPastItsDayPresented());
    EXPECT_EQ(state->selectedTaskId(), std::nullopt);
}

TEST_F(AppStateMenus, UndoAndRedoFollowTheirOwnersInOrder)
{
    insertTasks({"a", "b"});
    state->selectTask(QStringLiteral("a"));
    state->commandToggleComplete();
    EXPECT_EQ(state->undoMenuTitle(), QStringLiteral("Undo Complete"));
    EXPECT_TRUE(state->undoMenuEnabled());

    // A text field with an edit of its own answers first; without one the
    // history does.
    QLineEdit field;
    focus = &field;
    EXPECT_EQ(state->undoMenuTitle(), QStringLiteral("Undo Complete"));
    field.insert(QStringLiteral("Draft"));
    EXPECT_EQ(state->undoMenuTitle(), QStringLiteral("Undo"));
    state->commandUndo();
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_TRUE(stored(QStringLiteral("a"))->completed);
    focus = nullptr;

    // Another window: nothing.
    QWidget settings;
    key = &settings;
    EXPECT_FALSE(state->undoMenuEnabled());
    EXPECT_EQ(state->undoMenuTitle(), QStringLiteral("Undo"));
    key = &window;

    state->commandUndo();
    EXPECT_FALSE(stored(QStringLiteral("a"))->completed);
    EXPECT_EQ(state->redoMenuTitle(), QStringLiteral("Redo Complete"));
    state->commandRedo();
    EXPECT_TRUE(stored(QStringLiteral("a"))->completed);
}

TEST_F(AppStateMenus, ActiveWindowsFocusAndTextEditingMakeTheMenusCheckAgain)
{
    QWidget other;
    auto* field = new QLineEdit(&other);
    auto* button = new QPushButton(QStringLiteral("OK"), &other);
    const int before = state->menuValidationTick();
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_GT(state->menuValidationTick(), before) << "a window became key";

    field->setFocus();
    const int focused = state->menuValidationTick();
    QTest::keyClicks(field, QStringLiteral("ab"));
    EXPECT_EQ(state->menuValidationTick(), focused + 1) << "editing begins once, with the first change";
    button->setFocus();
    EXPECT_EQ(state->menuValidationTick(), focused + 2) << "leaving the field ends the editing";
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(state->menuValidationTick(), focused + 2);
}

TEST_F(AppStateMenus, ThePastItsDaySheetUndoesOnlyItsOwnSteps)
{
    insertTasks({"a", "b", "c"});
    state->taskStore().toggleCompleteById(QStringLiteral("a"));
    QDialog sheet(&window);
    key = &sheet;
    state->setPastItsDayPresented(true);
    ASSERT_TRUE(state->isTaskSheetKey());
    EXPECT_FALSE(state->undoMenuEnabled());

    state->taskStore().toggleCompleteById(QStringLiteral("b"));
    state->taskStore().toggleCompleteById(QStringLiteral("c"));
    state->commandUndo();
    state->commandUndo();
    EXPECT_FALSE(state->undoMenuEnabled());
    EXPECT_TRUE(stored(QStringLiteral("a"))->completed);
    EXPECT_TRUE(state->redoMenuEnabled());
    state->commandRedo();
    state->commandRedo();
    EXPECT_FALSE(state->redoMenuEnabled());
    EXPECT_TRUE(stored(QStringLiteral("c"))->completed);
}

TEST_F(AppStateMenus, BigThreeAndEveningTogglesCountTheirTasks)
{
    insertTasks({"a", "b", "c", "d", "e"});
    state->setVisibleTaskIds({"a", "b", "c", "d", "e"});
    // A day whose Big 3 is empty (the sample data fills today's).
    state->setSidebarSelection(SidebarPage::Today);
    state->setViewedDay(calendar.startOfDayAfter(state->todayVM().todayAnchor(), 10));
    selectRows({"a", "b"});
    state->commandToggleDayPin();
    EXPECT_EQ(toasts().value(0), QStringLiteral("Toggled Big 3 for 2 tasks"));
    EXPECT_TRUE(state->selectedTaskIds().isEmpty());

    // One slot left for two tasks.
    selectRows({"c", "d"});
    state->commandToggleDayPin();
    EXPECT_EQ(toasts().value(0), QStringLiteral("Big 3 is full — 1 went to Other"));

    selectRows({"d", "e"});
    state->commandToggleEveningPin();
    EXPECT_EQ(toasts().value(0), QStringLiteral("Toggled Evening for 2 tasks"));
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
        sessions.setActiveRitual(c.ritualRunning ? std::optional<ActiveRitual>(evening) : std::nullopt);
        state->todayVM().setLastMorningPlanDate(c.lastMorningPlan);
        const qsizetype before = events("morning_start_triggered").size();
        state->setSidebarSelection(SidebarPage::Planner);
        state->commandSwitchToRitualView();
        EXPECT_EQ(state->sidebarSelection(), SidebarSelection(SidebarPage::Today));
        EXPECT_TRUE(state->isPemmoOpen());
        EXPECT_EQ(events("morning_start_triggered").size() - before, c.starts ? 1 : 0);
        ASSERT_TRUE(sessions.activeRitual() || !c.ritualRunning);
        const bool morningRuns = sessions.activeRitual() && sessions.activeRitual()->type == AISessionType::MorningPlanning;
        EXPECT_EQ(morningRuns, c.starts);
    }
}

TEST_F(AppStateMenus, TheAssistantToggleSwitchesASingleTasksPanel)
{
    state->selectTask(QStringLiteral("a"));
    state->commandTogglePemmo();
    EXPECT_EQ(state->panelModeRaw(), QStringLiteral("pemmo"));
    EXPECT_TRUE(state->isPemmoOpen());
    state->commandTogglePemmo();
    EXPECT_EQ(state->panelModeRaw(), QStringLiteral("detail"));
    EXPECT_FALSE(state->isPemmoOpen());

    state->deselectTask();
    state->commandTogglePemmo();
    EXPECT_TRUE(state->isPemmoOpen());
    state->commandTogglePemmo();
    EXPECT_FALSE(state->isPemmoOpen());

    state->commandToggleCommandBar();
    state->commandOpenCommandBar();
    EXPECT_TRUE(state->isCommandBarOpen());
    state->showTomorrowPage();
    EXPECT_EQ(state->viewedDay(), calendar.startOfDayAfter(state->todayVM().todayAnchor(), 1));
}

}  // namespace
}  // namespace wendril::test
