// The command layer the menu bar, the command bar and the shortcuts call:
// the Go menu, the task commands, the assistant's commands, and Undo and
// Redo resolved over their owners in a fixed order.

#include "state/MenuCommands.h"

#include "state/AppState.h"
#include "state/DayChange.h"
#include "state/Reviews.h"
#include "state/SelectionState.h"
#include "state/DaySettling.h"
#include "state/SidebarState.h"
#include "state/TaskActions.h"
#include "state/InboxSortSession.h"

#include "assistant/AISessionType.h"
#include "assistant/ChipContext.h"
#include "assistant/ChipEngine.h"
#include "assistant/PemmoTurn.h"
#include "brief/DayStateSentence.h"
#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "sql/Database.h"
#include "days/DayNavigation.h"
#include "integrations/IntegrationManager.h"
#include "pemmo/AISessionManager.h"
#include "planning/LongCarry.h"
#include "planning/PastItsDay.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "reviews/WeekReviewSchedule.h"
#include "services/Analytics.h"
#include "services/WhatsNewStore.h"
#include "state/MenuRules.h"
#include "state/NewTaskPlace.h"
#include "state/SidebarSelection.h"
#include "state/SessionStatus.h"
#include "stores/FollowUpStore.h"
#include "stores/PastItsDayStore.h"
#include "stores/StoreSupport.h"
#include "stores/TaskStore.h"
#include "stores/TodayViewModel.h"
#include "sync/SyncEngine.h"
#include "things/ThingsBridge.h"
#include "utilities/OwnTextHistory.h"
#include "viewlogic/SidebarPage.h"
#include "viewlogic/TaskMenuAvailability.h"
#include "viewlogic/ToastManager.h"
#include "writes/TaskActionHistory.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <memory>
#include <variant>

namespace wendril {

using stores::publish;

namespace {

// The tasks the newest of `steps` changes.
QStringList tasksOfLatest(const std::vector<TaskActionHistory::Action>& steps)
{
    // The newest step is at the back of the vector. An empty stack gives an empty list, with which
    // `deselectGone()` does nothing. Callers must ask before they undo or redo, since that changes
    // the stack.
    QStringList ids;
    if (!steps.empty())
        for (const TaskActionHistory::Change& change : steps.back().changes)
            ids << change.taskId;
    return ids;
}


const QString userActor = QStringLiteral("user");

// What a focused text field can do with its own undo history: nothing to
// say when the focus is no text field; "no history" disables the item.
struct TextUndo {
    // The defaults describe a focus that is no text field: nothing can be done and both functions
    // are empty, so they may be called only after the flags have been checked.
    bool isTextField = false;
    bool hasHistory = false;
    bool canUndo = false;
    bool canRedo = false;
    std::function<void()> undo;
    std::function<void()> redo;
};

// A null focus fails each cast and returns the defaults. The functions hold the bare widget
// pointer, so the result is for use within the call that asked for it and not for keeping.
TextUndo textUndoOf(QWidget* focus)
{
    TextUndo text;
    // A field with a history of its own answers for it; its document keeps none.
    if (auto* own = dynamic_cast<utilities::OwnTextHistory*>(focus)) {
        // This test has to come first: such a field may also be one of Qt's editors, and a later
        // branch would then answer from its document, which has no history.
        text = {true, true, own->canUndoText(), own->canRedoText(), [own] { own->undoText(); },
            [own] { own->redoText(); }};
    } else if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        // QLineEdit offers no switch to turn its undo off, so it counts as having a history.
        text = {true, true, line->isUndoAvailable(), line->isRedoAvailable(), [line] { line->undo(); },
            [line] { line->redo(); }};
    } else if (auto* edit = qobject_cast<QTextEdit*>(focus)) {
        QTextDocument* document = edit->document();
        text = {true, edit->isUndoRedoEnabled(), document->isUndoAvailable(), document->isRedoAvailable(),
            [edit] { edit->undo(); }, [edit] { edit->redo(); }};
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        // QPlainTextEdit does not derive from QTextEdit, so the branch above does not catch it.
        QTextDocument* document = plain->document();
        text = {true, plain->isUndoRedoEnabled(), document->isUndoAvailable(), document->isRedoAvailable(),
            [plain] { plain->undo(); }, [plain] { plain->redo(); }};
    }
    return text;
}

// Covers the three editor classes whose change signals `observeMenuValidation()` can watch. Null
// gives false, which matters because a focus change may have no old widget.
bool isTextField(QWidget* widget)
{
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget);
}

}  // namespace

// --- Menu validation -----------------------------------------------------------

MenuCommands::MenuCommands(AppState& state) : state_(state) {}

void MenuCommands::observeMenuValidation()
{
    // `focusChanged` belongs to QApplication, so under a plainer application object nothing is
    // observed.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // A window resigned key, then another became key.
    keyWindow_ = QGuiApplication::focusWindow();
    connect(app, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        // Qt reports a switch between two windows as one signal, and it is counted here as two
        // events. Going from window A to window B bumps twice; going from A to no window, or from
        // none to B, bumps once.
        if (keyWindow_)
            bumpMenuValidation();
        keyWindow_ = now;
        if (now)
            bumpMenuValidation();
    });
    // Text editing begins with the first change in a focused field and ends
    // when the field loses the focus.
    connect(app, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Dropped before anything else, so that at most one field is watched at a time.
        QObject::disconnect(textEditingWatch_);
        if (isTextField(old))
            bumpMenuValidation();
        // The watch removes itself on the first change, so further typing in the same field does
        // not bump again.
        auto began = [this] {
            QObject::disconnect(textEditingWatch_);
            bumpMenuValidation();
        };
        // `textEdited` fires for the user's typing but not for `setText()`. The other two editors
        // have no such signal, so for them a change made by the program counts as a beginning too.
        if (auto* line = qobject_cast<QLineEdit*>(now))
            textEditingWatch_ = connect(line, &QLineEdit::textEdited, this, began);
        else if (auto* edit = qobject_cast<QTextEdit*>(now))
            textEditingWatch_ = connect(edit, &QTextEdit::textChanged, this, began);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(now))
            textEditingWatch_ = connect(plain, &QPlainTextEdit::textChanged, this, began);
    });
}

// --- Go menu and task menu ---------------------------------------------------

bool MenuCommands::isGoCommandEnabled(const GoMenu::Command& command) const
{
    const bool hasWaiting = !state_.followUpStore().entries().empty();
    const bool hasWeekHistory = WeekReviewSchedule::stored(state_.preferences())
                                    .hasHistory(state_.todayVM().historyStartDay(), state_.clock().now(), state_.calendar());
    return GoMenu::isEnabled(command, hasWaiting, hasWeekHistory);
}

void MenuCommands::commandGo(const GoMenu::Command& command)
{
    // Checked here as well as in the menu, because a shortcut or the command bar can call this
    // without going through a disabled item.
    if (!isGoCommandEnabled(command))
        return;
    switch (command.kind) {
    case GoMenu::Command::Kind::Page:
        state_.sidebar().selectSidebarItem(command.page);
        break;
    case GoMenu::Command::Kind::SortInbox:
        commandSortInbox();
        break;
    case GoMenu::Command::Kind::PastItsDay:
        // The selection and any sorting pass are cleared before the sheet is presented, so
        // `undoOwner()` no longer reports a pass once the sheet is up.
        state_.pastItsDay().markNoticeDone();
        state_.selection().deselectTask();
        stopInboxSort();
        state_.sidebar().setPastItsDayPresented(true);
        break;
    case GoMenu::Command::Kind::Goals:
        if (state_.sidebar().isGoalsVisible())
            state_.sidebar().setGoalsOpen(false);
        else
            state_.sidebar().openGoals();
        break;
    case GoMenu::Command::Kind::WeeklyReview:
        state_.reviews().openWeeklyReview();
        break;
    }
}

TaskMenuAvailability::Selection MenuCommands::taskCommandSelection() const
{
    const SelectionState& selection = state_.selection();
    const TaskMenuAvailability::Selection shown
        = taskMenuSelection(selection.selectedTaskId(), selection.selectedTaskIds(), selection.selectionIncludesNote());
    // A single selected id whose row can't be fetched counts as no selection, which turns the task
    // commands off. A selection of several is passed on without this check.
    if (shown.count == 1 && selection.selectedTaskId()
        && !state_.taskStore().reads().fetchTask(*selection.selectedTaskId()))
        return {};
    return shown;
}

bool MenuCommands::isTaskCommandEnabled(TaskMenuAvailability::Command command) const
{
    return TaskMenuAvailability::isEnabled(command, taskCommandSelection());
}

void MenuCommands::commandCreateNewTask()
{
    // The place decides only which source name goes along; the call is otherwise the same for a
    // note and a task.
    const bool note = state_.taskActions().newTaskPlace().kind == NewTaskPlace::Kind::Note;
    state_.taskActions().createTask(QString(), std::nullopt, note ? QStringLiteral("menu_new_note") : QStringLiteral("menu_new_task"));
}

// --- Undo and Redo -------------------------------------------------------------

bool MenuCommands::isTaskSheetKey() const
{
    if (!state_.sidebar().isPastItsDayPresented() || !state_.sidebar().mainWindow())
        return false;
    // `keyWindow`, when set, replaces Qt's active window; `focusWidget` does the same for the
    // focus in the Undo and Redo methods.
    QWidget* key = keyWindow ? keyWindow() : QApplication::activeWindow();
    if (!key)
        return false;
    // The sheet is a dialog over the main window; the weekly review's sheet
    // may sit between them.
    QWidget* parent = key->parentWidget() ? key->parentWidget()->window() : nullptr;
    if (parent == state_.sidebar().mainWindow())
        return true;
    // One more level is allowed only while the weekly review is presented. With the sheet over the
    // review and the review over the main window, `parent` is the review and its own parent leads
    // to the main window.
    if (state_.reviews().isWeeklyReviewPresented() && parent && parent->parentWidget())
        return parent->parentWidget()->window() == state_.sidebar().mainWindow();
    return false;
}

// The flag comes from the caller: `canUndo` for Undo, `canRedo` for Redo, and false from the
// titles, which have already dealt with a field that can act. The same state can therefore have a
// different owner for Undo than for Redo.
UndoOwner MenuCommands::undoOwner(bool textFieldCanAct) const
{
    QWidget* key = keyWindow ? keyWindow() : QApplication::activeWindow();
    // The null test on `key` matters: without it, no active window and no main window would
    // compare as equal.
    return UndoMenu::owner({textFieldCanAct, isTaskSheetKey(), key && key == state_.sidebar().mainWindow(), inboxSort_ != nullptr});
}

QString MenuCommands::undoMenuTitle() const
{
    const TextUndo text = textUndoOf(focusWidget ? focusWidget() : QApplication::focusWidget());
    // A field that can undo its own typing, or that keeps no history, gets the bare title. A field
    // with a history but nothing to undo falls through, and the title then speaks of the tasks.
    if (text.isTextField && (!text.hasHistory || text.canUndo))
        return UndoMenu::undo;
    const QDateTime day = state_.todayVM().todayAnchor();
    const std::optional<QString> name = state_.undoHistory().undoName(day, state_.calendar());
    // The name belongs to the newest step of the shared history. During a pass it fits only if
    // Back would undo that very step, which is not so after a Skip or a handoff.
    if (undoOwner(false) == UndoOwner::SortPass)
        return UndoMenu::title(UndoMenu::undo, inboxSort_->canUndo() && inboxSort_->undoIsHistoryTop(), name);
    return UndoMenu::title(UndoMenu::undo, undoMenuEnabled(), name);
}

bool MenuCommands::undoMenuEnabled() const
{
    const TextUndo text = textUndoOf(focusWidget ? focusWidget() : QApplication::focusWidget());
    // Without this return, Undo in a field that keeps no history would fall through and change
    // tasks while the user is typing.
    if (text.isTextField && !text.hasHistory)
        return false;
    const TaskActionHistory& history = state_.undoHistory();
    switch (undoOwner(text.canUndo)) {
    case UndoOwner::TextField:
        return true;
    case UndoOwner::TaskSheet:
        // The sheet may have no scope, which disables the item. Otherwise the scope judges by the
        // depth of the shared history, since the sheet has no stack of its own here.
        return state_.sidebar().taskSheetUndoScope() && state_.sidebar().taskSheetUndoScope()->canUndo(history.depth());
    case UndoOwner::SortPass:
        return inboxSort_->canUndo();
    case UndoOwner::History:
        return history.canUndo();
    case UndoOwner::None:
        break;
    }
    return false;
}

void MenuCommands::commandUndo()
{
    const TextUndo text = textUndoOf(focusWidget ? focusWidget() : QApplication::focusWidget());
    if (text.isTextField && !text.hasHistory)
        return;
    // Asked afresh at the moment of the command, since the menu's last validation may be out of
    // date.
    if (!undoMenuEnabled())
        return;
    TaskActionHistory& history = state_.undoHistory();
    switch (undoOwner(text.canUndo)) {
    case UndoOwner::TextField:
        text.undo();
        return;
    case UndoOwner::TaskSheet: {
        // Read before the undo, which takes the step off this stack.
        const QStringList touched = tasksOfLatest(history.undoStack());
        // The scope hears of an undo only when the history reports that it carried one out, so its
        // count stays in line with the stack.
        if (history.undo() && state_.sidebar().taskSheetUndoScope())
            state_.sidebar().taskSheetUndoScope()->didUndo();
        deselectGone(touched);
        state_.settling().settledDaysAfterUndo();
        return;
    }
    case UndoOwner::SortPass:
        // The pass reverts its own answer, follow-up writes included, and shows a toast itself
        // when it can't. Undoing the history directly would leave the queue behind.
        inboxSort_->back();
        state_.settling().settledDaysAfterUndo();
        return;
    case UndoOwner::History: {
        const QStringList touched = tasksOfLatest(history.undoStack());
        history.undo();
        deselectGone(touched);
        state_.settling().settledDaysAfterUndo();
        return;
    }
    case UndoOwner::None:
        return;
    }
}

void MenuCommands::deselectGone(const QStringList& touched)
{
    // A step that took away the task that is open (an undone creation):
    // its panel has nothing left to show, and the keyboard in it nothing to
    // stand on; the task is no longer selected and the panel closes.
    SelectionState& selection = state_.selection();
    const std::optional<QString> selected = selection.selectedTaskId();
    // A step that did not touch the open task can't have removed it, so no read is needed.
    if (!selected || !touched.contains(*selected))
        return;
    const QString id = *selected;
    std::optional<WendrilTask> row;
    try {
        row = state_.db().dbWriter().read([&](Database& db) { return Records::fetchByKey<WendrilTask>(db, id); });
    } catch (...) {
        // A failed read does not show that the task is gone, so the selection stays.
        return;
    }
    if (!row)
        selection.deselectTask();
}

QString MenuCommands::redoMenuTitle() const
{
    const TextUndo text = textUndoOf(focusWidget ? focusWidget() : QApplication::focusWidget());
    // Mirrors the Undo title, with `canRedo` deciding: a field with typing left to undo but
    // nothing to redo still falls through to the task history.
    if (text.isTextField && (!text.hasHistory || text.canRedo))
        return UndoMenu::redo;
    const QDateTime day = state_.todayVM().todayAnchor();
    const std::optional<QString> name = state_.undoHistory().redoName(day, state_.calendar());
    if (undoOwner(false) == UndoOwner::SortPass) {
        // Named only when Forward replays one plain history step.
        const std::optional<InboxSortQueue::TakenBack> next = inboxSort_->queue().nextForward();
        // An answer with a handoff, one with two steps or a Skip with none would be misnamed by
        // the history's next step, so each of these gets the bare title.
        const bool named = inboxSort_->canRedo() && next && !next->answer.handoff && next->steps.size() == 1;
        return UndoMenu::title(UndoMenu::redo, named, name);
    }
    return UndoMenu::title(UndoMenu::redo, redoMenuEnabled(), name);
}

bool MenuCommands::redoMenuEnabled() const
{
    const TextUndo text = textUndoOf(focusWidget ? focusWidget() : QApplication::focusWidget());
    if (text.isTextField && !text.hasHistory)
        return false;
    const TaskActionHistory& history = state_.undoHistory();
    switch (undoOwner(text.canRedo)) {
    case UndoOwner::TextField:
        return true;
    case UndoOwner::TaskSheet:
        // The size of the redo stack plays the part that the history's depth plays for Undo.
        return state_.sidebar().taskSheetUndoScope() && state_.sidebar().taskSheetUndoScope()->canRedo(int(history.redoStack().size()));
    case UndoOwner::SortPass:
        return inboxSort_->canRedo();
    case UndoOwner::History:
        return history.canRedo();
    case UndoOwner::None:
        break;
    }
    return false;
}

void MenuCommands::commandRedo()
{
    const TextUndo text = textUndoOf(focusWidget ? focusWidget() : QApplication::focusWidget());
    if (text.isTextField && !text.hasHistory)
        return;
    if (!redoMenuEnabled())
        return;
    TaskActionHistory& history = state_.undoHistory();
    switch (undoOwner(text.canRedo)) {
    case UndoOwner::TextField:
        text.redo();
        return;
    case UndoOwner::TaskSheet: {
        // Both values are taken before the redo changes the stack. With three steps waiting,
        // `didRedo()` is given 3, the count from before this one was replayed.
        const int redoCount = int(history.redoStack().size());
        const QStringList touched = tasksOfLatest(history.redoStack());
        if (history.redo() && state_.sidebar().taskSheetUndoScope())
            state_.sidebar().taskSheetUndoScope()->didRedo(redoCount);
        deselectGone(touched);
        return;
    }
    case UndoOwner::SortPass:
        // Replaying the last answer can end the pass, and its callback then sets `inboxSort_` to
        // null, so nothing may use the pointer after this call.
        inboxSort_->forward();
        return;
    case UndoOwner::History: {
        const QStringList touched = tasksOfLatest(history.redoStack());
        history.redo();
        deselectGone(touched);
        return;
    }
    case UndoOwner::None:
        return;
    }
}

// --- Task commands ---------------------------------------------------------------

void MenuCommands::commandToggleComplete()
{
    if (!isTaskCommandEnabled(TaskMenuAvailability::Command::Complete))
        return;
    // Two or more ids make a batch; with fewer, `selectedTaskId()` decides. A note among several
    // stops the whole batch and not just its own entry.
    if (state_.selection().selectedTaskIds().size() >= 2) {
        if (!state_.selection().selectionIncludesNote())
            state_.taskActions().batchComplete(state_.selection().selectedTaskIds());
    } else if (state_.selection().selectedTaskId()) {
        const stores::TaskStore::TaskResult result =
            state_.taskStore().toggleCompleteById(*state_.selection().selectedTaskId(), userActor);
        // Only a write that succeeded and changed something is worth announcing; the variant holds
        // no `Change` otherwise.
        if (const auto* change = std::get_if<TaskWrites::Change>(&result); change && change->changed)
            tellWhenOffThePage(change->after);
    }
}

void MenuCommands::tellWhenOffThePage(const WendrilTask& task)
{
    // With nobody to announce to, no watch is set up.
    if (!announce)
        return;
    // The page's next list of what it shows, once the change has reached it;
    // another page's list says nothing of this one.
    auto* watch = new QObject(this);
    // `deleteLater()` takes effect only once control is back in the event loop, so the new page's
    // list can still reach the watch after a page change. The shared flag silences it in that gap.
    auto elsewhere = std::make_shared<bool>(false);
    // Gives up after a second if no list arrives. The timer is tied to `watch`, so it does nothing
    // when the watch has gone earlier.
    QTimer::singleShot(1000, watch, &QObject::deleteLater);
    const auto leave = [watch, elsewhere] {
        *elsewhere = true;
        watch->deleteLater();
    };
    connect(&state_.sidebar(), &SidebarState::sidebarSelectionChanged, watch, leave);
    connect(&state_.sidebar(), &SidebarState::isGoalsOpenChanged, watch, leave);
    // The task is captured as it was after the write, so the wording follows its new state. It is
    // announced only when the page's list no longer holds it; a task still on show needs no words.
    connect(&state_.selection(), &SelectionState::visibleTaskIdsChanged, watch, [this, watch, task, elsewhere] {
        watch->deleteLater();
        if (!*elsewhere && announce && !state_.selection().visibleTaskIds().contains(task.id))
            announce(task.title + (task.completed ? QStringLiteral(", completed") : QStringLiteral(", not completed")));
    });
}

void MenuCommands::commandToggleCanceled()
{
    if (!isTaskCommandEnabled(TaskMenuAvailability::Command::Cancel))
        return;
    if (state_.selection().selectedTaskIds().size() >= 2) {
        if (!state_.selection().selectionIncludesNote())
            state_.taskActions().batchCancel(state_.selection().selectedTaskIds());
    } else if (state_.selection().selectedTaskId()) {
        state_.taskStore().toggleCanceledById(*state_.selection().selectedTaskId());
    }
}

void MenuCommands::commandDeleteTask()
{
    if (!isTaskCommandEnabled(TaskMenuAvailability::Command::Delete))
        return;
    // Notes are not ruled out here as they are when completing or canceling, and one task takes
    // the same route as several.
    if (state_.selection().selectedTaskIds().size() >= 2)
        state_.taskActions().deleteTasks(state_.selection().selectedTaskIds());
    else if (state_.selection().selectedTaskId())
        state_.taskActions().deleteTasks({*state_.selection().selectedTaskId()});
}

void MenuCommands::commandScheduleToday()
{
    if (!isTaskCommandEnabled(TaskMenuAvailability::Command::AddToToday))
        return;
    if (state_.selection().selectedTaskIds().size() >= 2)
        state_.taskActions().batchAddToToday(state_.selection().selectedTaskIds());
    else if (state_.selection().selectedTaskId())
        state_.taskStore().addToToday(*state_.selection().selectedTaskId());
}

void MenuCommands::commandToggleDayPin()
{
    if (!isTaskCommandEnabled(TaskMenuAvailability::Command::ToggleBig3))
        return;
    // A past viewed day pins on today.
    const QDateTime day = std::max(state_.sidebar().resolvedViewedDay(), state_.todayVM().todayAnchor());
    // With a single task the toast appears only when the place overflowed; a plain toggle says
    // nothing.
    if (state_.selection().selectedTaskIds().size() < 2) {
        if (state_.selection().selectedTaskId()
            && state_.taskStore().toggleBig3(*state_.selection().selectedTaskId(), day) == stores::TaskStore::PlaceResult::Overflowed)
            state_.toastManager().show(QStringLiteral("Big 3 is full — moved to Other"));
        return;
    }
    // The selection is a set and has no order, so the ids are collected in the page's order, each
    // once. A page showing A, B, A, C with A and C selected gives A, C.
    QStringList ids;
    for (const QString& id : state_.selection().visibleTaskIds()) {
        if (state_.selection().selectedTaskIds().contains(id) && !ids.contains(id))
            ids.append(id);
    }
    // When none of the selected tasks is on the page, the set is passed as it comes, in no
    // particular order.
    if (ids.isEmpty())
        ids = QStringList(state_.selection().selectedTaskIds().begin(), state_.selection().selectedTaskIds().end());
    // Overflow takes precedence in the toast: with three changed and one overflowed, only the one
    // that went to Other is mentioned.
    const stores::TaskStore::Counts counts = state_.taskStore().batchToggleBig3(ids, day);
    if (counts.overflowed > 0)
        state_.toastManager().show(QStringLiteral("Big 3 is full — %1 went to Other").arg(counts.overflowed));
    else if (counts.changed > 0)
        state_.toastManager().show(QStringLiteral("Toggled Big 3 for ") + countedTasks(counts.changed));
    state_.selection().clearSelection();
}

void MenuCommands::commandToggleEveningPin()
{
    if (!isTaskCommandEnabled(TaskMenuAvailability::Command::ToggleEvening))
        return;
    // Only the Planner supplies a day of its own. Elsewhere the active day is used, even if the
    // Today page is showing another day.
    const QDateTime day = state_.sidebar().sidebarSelection().isPage(SidebarPage::Planner)
        ? state_.sidebar().plannerDay()
        : DayNavigation::activeDay(state_.clock().now(), state_.calendar());
    if (state_.selection().selectedTaskIds().size() < 2) {
        if (state_.selection().selectedTaskId())
            state_.taskStore().toggleEvening(*state_.selection().selectedTaskId(), day);
        return;
    }
    const QStringList ids(state_.selection().selectedTaskIds().begin(), state_.selection().selectedTaskIds().end());
    const int changed = state_.taskStore().batchToggleEvening(ids, day);
    if (changed > 0)
        state_.toastManager().show(QStringLiteral("Toggled Evening for ") + countedTasks(changed));
    state_.selection().clearSelection();
}

// --- The assistant ------------------------------------------------------------------

void MenuCommands::commandSwitchToRitualView()
{
    if (!state_.session().isPemmoEnabled())
        return;
    state_.sidebar().openPemmo();
    // Only the Planner is left for Today, with the viewed day reset; other pages stay where they
    // are.
    if (state_.sidebar().sidebarSelection().isPage(SidebarPage::Planner)) {
        state_.sidebar().setSidebarSelection(SidebarPage::Today);
        state_.sidebar().setViewedDay(std::nullopt);
    }
    if (state_.selection().selectedTaskIds().size() >= 2)
        state_.selection().clearSelection();
    state_.selection().deselectTask();
    AISessionManager& sessions = state_.aiSessionManager();
    sessions.rituals().popToRitual();
    const bool morningDone =
        ChipEngine::isMorningDone(state_.todayVM().lastMorningPlanDate(), state_.clock().now(), state_.calendar());
    // Morning planning starts by itself only when no ritual is active and the morning is not yet
    // done; otherwise the command just shows the assistant. The check comes after `popToRitual()`,
    // so it sees the rituals as that call leaves them.
    if (!sessions.rituals().activeRitual() && !morningDone) {
        if (state_.analytics())
            state_.analytics()->track(QStringLiteral("morning_start_triggered"));
        state_.dayChange().acknowledgeDayStale();
        triggerRitual(AISessionType::MorningPlanning, false, std::nullopt, std::nullopt);
    }
}

void MenuCommands::triggerRitual(AISessionType type, bool skipIfMidConversation, const std::optional<QString>& targetDay,
    const std::optional<RitualChipPayload>& payload)
{
    // Tested here too, since this can be called without going through
    // `commandSwitchToRitualView()`.
    if (!state_.session().isPemmoEnabled())
        return;
    state_.selection().setSelectedTaskId(std::nullopt);
    state_.aiSessionManager().rituals().loadOrCreateRitualSession();
    state_.aiSessionManager().rituals().triggerRitual(type, skipIfMidConversation, targetDay, payload);
}

void MenuCommands::commandTogglePemmo()
{
    if (!state_.session().isPemmoEnabled())
        return;
    // With one task selected, the panel is shared between its details and the assistant, so the
    // command swaps the mode instead of only opening or closing.
    if (state_.selection().selectedTaskIds().size() < 2 && state_.selection().selectedTaskId()) {
        const PanelMode next =
            state_.sidebar().panelModeRaw() == PanelModes::rawValue(PanelMode::Pemmo) ? PanelMode::Detail : PanelMode::Pemmo;
        // The stored mode and the open state change together: from Detail the mode becomes Pemmo
        // and the assistant is revealed, and from Pemmo the mode becomes Detail and the assistant
        // is closed.
        state_.sidebar().setPanelModeRaw(PanelModes::rawValue(next));
        if (next == PanelMode::Pemmo)
            state_.sidebar().revealPemmo();
        else
            state_.sidebar().setPemmoOpen(false);
        return;
    }
    if (state_.sidebar().isPemmoOpen())
        state_.sidebar().setPemmoOpen(false);
    else
        state_.sidebar().openPemmo();
}

// --- Sheets, command bar, sync, tomorrow ---------------------------------------------

void MenuCommands::commandShowWhatsNew()
{
    // With no entries, nothing is marked as seen and no empty sheet opens.
    if (state_.whatsNew().entries().empty())
        return;
    state_.whatsNew().markSeen();
    state_.sidebar().setShowWhatsNew(true);
}

void MenuCommands::commandSortInbox()
{
    if (!state_.sidebar().sidebarSelection().isPage(SidebarPage::Inbox))
        state_.sidebar().selectSidebarItem(SidebarPage::Inbox);
    state_.selection().deselectTask();
    // A pass already under way is kept with its answers; the command then only brings the Inbox
    // forward.
    if (inboxSort_)
        return;
    QPointer<MenuCommands> weak(this);
    // The pass is stopped before its ending is announced, so `inboxSort_` is already null by then.
    // Stopping only schedules the deletion, as the session requires of this callback.
    auto onEnd = [weak](const InboxSortQueue::Ending& ending) {
        if (!weak)
            return;
        weak->stopInboxSort();
        if (const std::optional<QString> announcement = ending.announcement(); announcement && weak->announce)
            weak->announce(*announcement);
    };
    inboxSort_ = new InboxSortSession({state_.db(), state_.taskStore(), state_.followUpStore(), state_.toastManager(),
                                          state_.clock(), state_.calendarSource()},
        std::move(onEnd), this);
    // Sent before the pass can end, so listeners see it begin even when there is nothing to sort;
    // the signal then comes a second time as it stops.
    Q_EMIT inboxSortChanged();
    // Must follow the assignment: an empty Inbox ends the pass inside this call, and
    // `stopInboxSort()` finds it through `inboxSort_`. The pointer may be null afterwards.
    inboxSort_->endIfFinished();
}

void MenuCommands::stopInboxSort()
{
    if (!inboxSort_)
        return;
    // The pass may be in the middle of its own call.
    inboxSort_->deleteLater();
    // Cleared before the signal, so a listener that looks finds no pass and does not reach the
    // object awaiting deletion.
    inboxSort_ = nullptr;
    Q_EMIT inboxSortChanged();
}

void MenuCommands::commandOpenCommandBar()
{
    setCommandBarOpen(true);
}

void MenuCommands::commandToggleCommandBar()
{
    setCommandBarOpen(!isCommandBarOpen_);
}

void MenuCommands::commandSyncNow()
{
    // The handle goes in as an argument: a capture would live in the lambda,
    // which is gone by the time the sync answers.
    auto run = [](QPointer<MenuCommands> weak) -> QCoro::Task<> {
        if (!weak)
            co_return;
        auto syncing = weak->state_.syncEngine().syncNow();
        const bool ran = co_await syncing;
        // This object may be destroyed during any wait, so the handle is tested again after each
        // one before `state_` is used. A sync that did not run ends the chain, with no Things pass
        // and no session refresh.
        if (!weak || !ran)
            co_return;
        // The bridge may be absent, in which case only the sessions are refreshed.
        if (QPointer<ThingsBridge> things = weak->state_.integrationManager().thingsBridge()) {
            auto thingsPass = things->triggerSyncNow();
            co_await thingsPass;
        }
        if (!weak)
            co_return;
        auto refreshing = weak->state_.integrationManager().refreshSessions();
        co_await refreshing;
    };
    // The command does not wait for the sync: a QCoro task starts at once and carries on after its
    // handle is gone.
    [[maybe_unused]] auto started = run(QPointer<MenuCommands>(this));
}

void MenuCommands::showTomorrowPage()
{
    state_.sidebar().selectSidebarItem(SidebarPage::Today);
    const Calendar cal = state_.calendar();
    const QDateTime anchor = state_.todayVM().todayAnchor();
    const std::optional<QDateTime> tomorrow = cal.startOfDayAfter(anchor, 1);
    // Without a next day from the calendar, the Today page stays selected and its viewed day is
    // left alone.
    if (!tomorrow)
        return;
    // An unset viewed day is used if the computed day is still the anchor's own. Normally an
    // anchor on Tuesday gives the start of Wednesday, and that becomes the viewed day.
    if (*tomorrow == cal.startOfDay(anchor))
        state_.sidebar().setViewedDay(std::nullopt);
    else
        state_.sidebar().setViewedDay(*tomorrow);
}

void MenuCommands::setTriggerSchedulePicker(bool on)
{
    // The field, the new value and its signal go to `publish` together, here and in the setters
    // below. Assigning one of these fields directly would leave its listeners untold.
    publish(this, triggerSchedulePicker_, on, &MenuCommands::triggerSchedulePickerChanged);
}
void MenuCommands::setTriggerMovePicker(bool on)
{
    publish(this, triggerMovePicker_, on, &MenuCommands::triggerMovePickerChanged);
}
void MenuCommands::setTriggerDeadlinePicker(bool on)
{
    publish(this, triggerDeadlinePicker_, on, &MenuCommands::triggerDeadlinePickerChanged);
}
void MenuCommands::setTriggerRepeatPicker(bool on)
{
    publish(this, triggerRepeatPicker_, on, &MenuCommands::triggerRepeatPickerChanged);
}
void MenuCommands::setTriggerWaitingPicker(bool on)
{
    publish(this, triggerWaitingPicker_, on, &MenuCommands::triggerWaitingPickerChanged);
}
void MenuCommands::setBatchPickerRequest(const std::optional<BatchPicker>& picker)
{
    publish(this, batchPickerRequest_, picker, &MenuCommands::batchPickerRequestChanged);
}
void MenuCommands::setCommandBarOpen(bool open)
{
    publish(this, isCommandBarOpen_, open, &MenuCommands::isCommandBarOpenChanged);
}

void MenuCommands::bumpMenuValidation()
{
    // The number itself means nothing; it only has to differ. It is raised before the signal so
    // that a listener reads the new value.
    ++menuValidationTick_;
    Q_EMIT menuValidationTickChanged();
}

}  // namespace wendril
