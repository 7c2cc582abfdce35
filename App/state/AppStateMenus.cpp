// The command layer the menu bar, the command bar and the shortcuts call:
// the Go menu, the task commands, the assistant's commands, and Undo and
// Redo resolved over their owners in a fixed order.

#include "state/AppState.h"
#include "state/InboxSortSession.h"

#include "assistant/ChipEngine.h"
#include "days/DayNavigation.h"
#include "reviews/WeekReviewSchedule.h"
#include "stores/StoreSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace wendril {

using stores::publish;

namespace {

// Commands that have an enabled check run it again before acting, so a shortcut that arrives while
// its menu item is disabled does nothing. Undo and Redo look at the focused text field first and
// then resolve one owner; title, enabled state and action go through that same resolution, so they
// have to change together. The task commands split on the selection: two or more ids in
// selectedTaskIds_ take the batch path, otherwise selectedTaskId_ decides. A running Inbox pass is
// held in inboxSort_, and a null pointer there means that no pass is running.
const QString userActor = QStringLiteral("user");

// What a focused text field can do with its own undo history: nothing to
// say when the focus is no text field; "no history" disables the item.
struct TextUndo {
    bool isTextField = false;
    // False for a text or plain text edit whose undo is switched off; a QLineEdit always counts as
    // having a history.
    bool hasHistory = false;
    bool canUndo = false;
    bool canRedo = false;
    // Both callbacks hold a raw widget pointer, so a TextUndo is built, used and dropped within
    // one call and must not be kept. They are empty when isTextField is false.
    std::function<void()> undo;
    std::function<void()> redo;
};

// A null focus falls through all three casts, since qobject_cast gives null for null, and comes
// back as the default value. QTextEdit and QPlainTextEdit share no text base class, so each needs
// its own branch.
TextUndo textUndoOf(QWidget* focus)
{
    TextUndo text;
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        text = {true, true, line->isUndoAvailable(), line->isRedoAvailable(), [line] { line->undo(); },
            [line] { line->redo(); }};
    } else if (auto* edit = qobject_cast<QTextEdit*>(focus)) {
        // QTextEdit reports undo availability only through signals; the current state has to be
        // read from its document.
        QTextDocument* document = edit->document();
        text = {true, edit->isUndoRedoEnabled(), document->isUndoAvailable(), document->isRedoAvailable(),
            [edit] { edit->undo(); }, [edit] { edit->redo(); }};
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        QTextDocument* document = plain->document();
        text = {true, plain->isUndoRedoEnabled(), document->isUndoAvailable(), document->isRedoAvailable(),
            [plain] { plain->undo(); }, [plain] { plain->redo(); }};
    }
    return text;
}

bool isTextField(QWidget* widget)
{
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget);
}

}  // namespace

// --- Menu validation -----------------------------------------------------------

void AppState::observeMenuValidation()
{
    // Without a QApplication there are no widget focus changes to follow, so nothing is connected.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // A window resigned key, then another became key.
    keyWindow_ = QGuiApplication::focusWindow();
    // The first test still sees the old window, the second sees the new one. Going from window A
    // to window B bumps twice; going from A to no window bumps once.
    connect(app, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        if (keyWindow_)
            bumpMenuValidation();
        keyWindow_ = now;
        if (now)
            bumpMenuValidation();
    });
    // Text editing begins with the first change in a focused field and ends
    // when the field loses the focus.
    connect(app, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Drops the watch on the field being left, so that at most one field is watched at a time.
        QObject::disconnect(textEditingWatch_);
        // Bumps even if nothing was typed: Undo and Redo may have taken their state from the field
        // that has just lost the focus.
        if (isTextField(old))
            bumpMenuValidation();
        // Works once per focus. It removes its own connection first, so the second and later
        // keystrokes bump nothing.
        auto began = [this] {
            QObject::disconnect(textEditingWatch_);
            bumpMenuValidation();
        };
        // textEdited fires for the user's typing but not for setText. The two larger editors have
        // no such signal, so with textChanged a change made by the program also counts as the
        // beginning.
        if (auto* line = qobject_cast<QLineEdit*>(now))
            textEditingWatch_ = connect(line, &QLineEdit::textEdited, this, began);
        else if (auto* edit = qobject_cast<QTextEdit*>(now))
            textEditingWatch_ = connect(edit, &QTextEdit::textChanged, this, began);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(now))
            textEditingWatch_ = connect(plain, &QPlainTextEdit::textChanged, this, began);
    });
}

// --- Go menu and task menu ---------------------------------------------------

bool AppState::isGoCommandEnabled(const GoMenu::Command& command) const
{
    const bool hasWaiting = !followUpStore_->entries().empty();
    // The schedule is read from the preferences on each call instead of being kept, so a changed
    // schedule counts at the next validation.
    const bool hasWeekHistory = WeekReviewSchedule::stored(environment_.preferences)
                                    .hasHistory(parts_.todayVM->historyStartDay(), clock().now(), calendar());
    return GoMenu::isEnabled(command, hasWaiting, hasWeekHistory);
}

void AppState::commandGo(const GoMenu::Command& command)
{
    if (!isGoCommandEnabled(command))
        return;
    switch (command.kind) {
    case GoMenu::Command::Kind::Page:
        selectSidebarItem(command.page);
        break;
    case GoMenu::Command::Kind::SortInbox:
        commandSortInbox();
        break;
    case GoMenu::Command::Kind::PastItsDay:
        // The selection and any Inbox pass are ended before the sheet comes up. With inboxSort_
        // null, undoOwner is no longer told of a pass running behind the sheet.
        parts_.pastItsDay->markNoticeDone();
        deselectTask();
        stopInboxSort();
        setPastItsDayPresented(true);
        break;
    case GoMenu::Command::Kind::Goals:
        // This destination is a toggle, unlike the others here: chosen while the goals are
        // visible, it closes them.
        if (isGoalsVisible())
            setGoalsOpen(false);
        else
            openGoals();
        break;
    case GoMenu::Command::Kind::WeeklyReview:
        openWeeklyReview();
        break;
    }
}

// The rules live in TaskMenuAvailability; this only reduces the selection to the three facts they
// need. The commands that act on selected tasks call it again as their guard.
bool AppState::isTaskCommandEnabled(TaskMenuAvailability::Command command) const
{
    return TaskMenuAvailability::isEnabled(
        command, taskMenuSelection(selectedTaskId_, selectedTaskIds_, selectionIncludesNote_));
}

// The place for a new task decides only the last argument: a Note place passes menu_new_note, any
// other place menu_new_task.
void AppState::commandCreateNewTask()
{
    const bool note = newTaskPlace().kind == NewTaskPlace::Kind::Note;
    createTask(QString(), std::nullopt, note ? QStringLiteral("menu_new_note") : QStringLiteral("menu_new_task"));
}

// --- Undo and Redo -------------------------------------------------------------

bool AppState::isTaskSheetKey() const
{
    // Without the test of mainWindow_, a top-level window with no parent would compare null with
    // null below and be taken for the sheet.
    if (!isPastItsDayPresented_ || !mainWindow_)
        return false;
    // The keyWindow hook, when set, replaces the application's active window. undoOwner picks its
    // window the same way, so both judge the same one.
    QWidget* key = keyWindow ? keyWindow() : QApplication::activeWindow();
    if (!key)
        return false;
    // The sheet is a dialog over the main window; the weekly review's sheet
    // may sit between them.
    QWidget* parent = key->parentWidget() ? key->parentWidget()->window() : nullptr;
    if (parent == mainWindow_)
        return true;
    // Goes one window further up: key window, then the review's sheet, then the main window. This
    // is accepted only while the weekly review is presented, so another dialog on a dialog does
    // not count as the task sheet.
    if (isWeeklyReviewPresented() && parent && parent->parentWidget())
        return parent->parentWidget()->window() == mainWindow_;
    return false;
}

// Collects the four facts and leaves the choice to UndoMenu::owner. The caller passes
// textFieldCanAct because it differs between undo and redo; passing false asks who owns the
// command with the text field left out.
UndoOwner AppState::undoOwner(bool textFieldCanAct) const
{
    QWidget* key = keyWindow ? keyWindow() : QApplication::activeWindow();
    // A null key window must not match a null mainWindow_, hence the test before the comparison.
    return UndoMenu::owner({textFieldCanAct, isTaskSheetKey(), key && key == mainWindow_, inboxSort_ != nullptr});
}

QString AppState::undoMenuTitle() const
{
    const TextUndo text = textUndoOf(focusWidget ? focusWidget() : QApplication::focusWidget());
    // A field gets the plain title when its history is off or when it has something to undo. A
    // field with history but nothing left to undo goes on, and the title then names the step of
    // the owner behind it.
    if (text.isTextField && (!text.hasHistory || text.canUndo))
        return UndoMenu::undo;
    const QDateTime day = parts_.todayVM->todayAnchor();
    const std::optional<QString> name = parts_.undoHistory->undoName(day, calendar());
    // False is right here because a field that could act has already returned. The name belongs to
    // the shared history's next step, so during a pass it is used only if the pass would undo that
    // very step.
    if (undoOwner(false) == UndoOwner::SortPass)
        return UndoMenu::title(UndoMenu::undo, inboxSort_->canUndo() && inboxSort_->undoIsHistoryTop(), name);
    return UndoMenu::title(UndoMenu::undo, undoMenuEnabled(), name);
}

bool AppState::undoMenuEnabled() const
{
    const TextUndo text = textUndoOf(focusWidget ? focusWidget() : QApplication::focusWidget());
    // A field without its own history disables the item outright, so the command cannot reach past
    // the field and undo a task change behind it.
    if (text.isTextField && !text.hasHistory)
        return false;
    const TaskActionHistory& history = *parts_.undoHistory;
    // With text.canUndo false, a field whose history is used up lets the command pass to the next
    // owner.
    switch (undoOwner(text.canUndo)) {
    case UndoOwner::TextField:
        return true;
    case UndoOwner::TaskSheet:
        // Without a scope the sheet has nothing to undo, even if the shared history still holds
        // steps. The scope is given the present depth, so it judges against the history as it is
        // now.
        return taskSheetUndoScope_ && taskSheetUndoScope_->canUndo(history.depth());
    case UndoOwner::SortPass:
        return inboxSort_->canUndo();
    case UndoOwner::History:
        return history.canUndo();
    case UndoOwner::None:
        break;
    }
    return false;
}

void AppState::commandUndo()
{
    const TextUndo text = textUndoOf(focusWidget ? focusWidget() : QApplication::focusWidget());
    if (text.isTextField && !text.hasHistory)
        return;
    // This resolves the same owner as the switch below, so the cases need not ask again whether
    // they can undo.
    if (!undoMenuEnabled())
        return;
    TaskActionHistory& history = *parts_.undoHistory;
    switch (undoOwner(text.canUndo)) {
    case UndoOwner::TextField:
        text.undo();
        return;
    case UndoOwner::TaskSheet:
        // The scope hears of the undo only if the history took a step; a refused undo leaves the
        // scope as it was.
        if (history.undo() && taskSheetUndoScope_)
            taskSheetUndoScope_->didUndo();
        // Follows the undo in the sheet, pass and history cases, even when undo() returned false.
        // A text field's own undo returns before it.
        settledDaysAfterUndo();
        return;
    case UndoOwner::SortPass:
        inboxSort_->back();
        settledDaysAfterUndo();
        return;
    case UndoOwner::History:
        history.undo();
        settledDaysAfterUndo();
        return;
    case UndoOwner::None:
        return;
    }
}

QString AppState::redoMenuTitle() const
{
    const TextUndo text = textUndoOf(focusWidget ? focusWidget() : QApplication::focusWidget());
    // Mirrors undoMenuTitle, with redo availability deciding: a field with history but nothing to
    // redo falls through to the named owners.
    if (text.isTextField && (!text.hasHistory || text.canRedo))
        return UndoMenu::redo;
    const QDateTime day = parts_.todayVM->todayAnchor();
    const std::optional<QString> name = parts_.undoHistory->redoName(day, calendar());
    if (undoOwner(false) == UndoOwner::SortPass) {
        // Named only when Forward replays one plain history step.
        const std::optional<InboxSortQueue::TakenBack> next = inboxSort_->queue().nextForward();
        // next is tested before it is read, since there may be no step forward. An answer with a
        // handoff, or one that replays two steps, makes named false, because one history name
        // could not describe it.
        const bool named = inboxSort_->canRedo() && next && !next->answer.handoff && next->steps.size() == 1;
        return UndoMenu::title(UndoMenu::redo, named, name);
    }
    return UndoMenu::title(UndoMenu::redo, redoMenuEnabled(), name);
}

bool AppState::redoMenuEnabled() const
{
    const TextUndo text = textUndoOf(focusWidget ? focusWidget() : QApplication::focusWidget());
    if (text.isTextField && !text.hasHistory)
        return false;
    const TaskActionHistory& history = *parts_.undoHistory;
    // Asked with canRedo, so Undo and Redo can have different owners at the same moment: a field
    // with typing to undo but nothing to redo owns Undo, while Redo goes to the owner behind it.
    switch (undoOwner(text.canRedo)) {
    case UndoOwner::TextField:
        return true;
    case UndoOwner::TaskSheet:
        return taskSheetUndoScope_ && taskSheetUndoScope_->canRedo(int(history.redoStack().size()));
    case UndoOwner::SortPass:
        return inboxSort_->canRedo();
    case UndoOwner::History:
        return history.canRedo();
    case UndoOwner::None:
        break;
    }
    return false;
}

void AppState::commandRedo()
{
    const TextUndo text = textUndoOf(focusWidget ? focusWidget() : QApplication::focusWidget());
    if (text.isTextField && !text.hasHistory)
        return;
    if (!redoMenuEnabled())
        return;
    TaskActionHistory& history = *parts_.undoHistory;
    switch (undoOwner(text.canRedo)) {
    case UndoOwner::TextField:
        text.redo();
        return;
    case UndoOwner::TaskSheet: {
        // Read before redo() can change the stack, since didRedo needs the count the step was
        // taken from. With three steps waiting it is told 3, whatever is left afterwards.
        const int redoCount = int(history.redoStack().size());
        if (history.redo() && taskSheetUndoScope_)
            taskSheetUndoScope_->didRedo(redoCount);
        return;
    }
    case UndoOwner::SortPass:
        inboxSort_->forward();
        return;
    case UndoOwner::History:
        history.redo();
        return;
    case UndoOwner::None:
        return;
    }
}

// --- Task commands ---------------------------------------------------------------

void AppState::commandToggleComplete()
{
    if (!isTaskCommandEnabled(TaskMenuAvailability::Command::Complete))
        return;
    // Two or more ids make a batch. With one or none in the set, only selectedTaskId_ counts.
    if (selectedTaskIds_.size() >= 2) {
        // A batch that includes a note is left alone here and in commandToggleCanceled; deleting
        // and adding to today make no such test.
        if (!selectionIncludesNote_)
            batchComplete(selectedTaskIds_);
    } else if (selectedTaskId_) {
        parts_.taskStore->toggleCompleteById(*selectedTaskId_, userActor);
    }
}

void AppState::commandToggleCanceled()
{
    if (!isTaskCommandEnabled(TaskMenuAvailability::Command::Cancel))
        return;
    if (selectedTaskIds_.size() >= 2) {
        if (!selectionIncludesNote_)
            batchCancel(selectedTaskIds_);
    } else if (selectedTaskId_) {
        parts_.taskStore->toggleCanceledById(*selectedTaskId_);
    }
}

void AppState::commandDeleteTask()
{
    if (!isTaskCommandEnabled(TaskMenuAvailability::Command::Delete))
        return;
    // A single task goes through the same deleteTasks as a batch, as a collection of one.
    if (selectedTaskIds_.size() >= 2)
        deleteTasks(selectedTaskIds_);
    else if (selectedTaskId_)
        deleteTasks({*selectedTaskId_});
}

void AppState::commandScheduleToday()
{
    if (!isTaskCommandEnabled(TaskMenuAvailability::Command::AddToToday))
        return;
    if (selectedTaskIds_.size() >= 2)
        batchAddToToday(selectedTaskIds_);
    else if (selectedTaskId_)
        parts_.taskStore->addToToday(*selectedTaskId_);
}

// The day is the later of the viewed day and today's anchor: on the 5th, viewing the 3rd pins on
// the 5th, while viewing the 8th pins on the 8th.
void AppState::commandToggleDayPin()
{
    if (!isTaskCommandEnabled(TaskMenuAvailability::Command::ToggleBig3))
        return;
    // A past viewed day pins on today.
    const QDateTime day = std::max(resolvedViewedDay(), parts_.todayVM->todayAnchor());
    if (selectedTaskIds_.size() < 2) {
        // The toggle itself runs inside the condition, so it is called only with a selected id.
        // The toast appears only when the task overflowed.
        if (selectedTaskId_
            && parts_.taskStore->toggleBig3(*selectedTaskId_, day) == stores::TaskStore::PlaceResult::Overflowed)
            parts_.toastManager->show(QStringLiteral("Big 3 is full — moved to Other"));
        return;
    }
    // Builds the batch in on-screen order, because the order of selectedTaskIds_ need not match
    // the list. An id shown in two rows is taken once: visible A, B, A, C with A and C selected
    // gives A, C.
    QStringList ids;
    for (const QString& id : visibleTaskIds_) {
        if (selectedTaskIds_.contains(id) && !ids.contains(id))
            ids.append(id);
    }
    // If no selected id is visible, the command still acts on the whole selection, in whatever
    // order the set yields.
    if (ids.isEmpty())
        ids = QStringList(selectedTaskIds_.begin(), selectedTaskIds_.end());
    const stores::TaskStore::Counts counts = parts_.taskStore->batchToggleBig3(ids, day);
    // The overflow message wins: with two overflowed and others changed, only the two are
    // reported. With both counts at zero no toast appears, yet the selection is still cleared.
    if (counts.overflowed > 0)
        parts_.toastManager->show(QStringLiteral("Big 3 is full — %1 went to Other").arg(counts.overflowed));
    else if (counts.changed > 0)
        parts_.toastManager->show(QStringLiteral("Toggled Big 3 for ") + countedTasks(counts.changed));
    clearSelection();
}

void AppState::commandToggleEveningPin()
{
    if (!isTaskCommandEnabled(TaskMenuAvailability::Command::ToggleEvening))
        return;
    // The Planner uses its own day. Any other page uses the active day computed from the clock,
    // not the viewed day that commandToggleDayPin takes into account.
    const QDateTime day = sidebarSelection_.isPage(SidebarPage::Planner)
        ? plannerDay()
        : DayNavigation::activeDay(clock().now(), calendar());
    if (selectedTaskIds_.size() < 2) {
        if (selectedTaskId_)
            parts_.taskStore->toggleEvening(*selectedTaskId_, day);
        return;
    }
    const QStringList ids(selectedTaskIds_.begin(), selectedTaskIds_.end());
    const int changed = parts_.taskStore->batchToggleEvening(ids, day);
    if (changed > 0)
        parts_.toastManager->show(QStringLiteral("Toggled Evening for ") + countedTasks(changed));
    clearSelection();
}

// --- The assistant ------------------------------------------------------------------

void AppState::commandSwitchToRitualView()
{
    if (!isPemmoEnabled_)
        return;
    openPemmo();
    // Only the Planner gives way to Today; the command leaves any other page where it is.
    if (sidebarSelection_.isPage(SidebarPage::Planner)) {
        setSidebarSelection(SidebarPage::Today);
        setViewedDay(std::nullopt);
    }
    if (selectedTaskIds_.size() >= 2)
        clearSelection();
    deselectTask();
    AISessionManager& sessions = *parts_.aiSessionManager;
    // Returns to the ritual before asking for the active one. A ritual already running is
    // therefore just shown, and a new one starts only if none is active and this morning's plan is
    // not done.
    sessions.popToRitual();
    const bool morningDone =
        ChipEngine::isMorningDone(parts_.todayVM->lastMorningPlanDate(), clock().now(), calendar());
    if (!sessions.activeRitual() && !morningDone) {
        if (environment_.analytics)
            environment_.analytics->track(QStringLiteral("morning_start_triggered"));
        acknowledgeDayStale();
        triggerRitual(AISessionType::MorningPlanning, false, std::nullopt, std::nullopt);
    }
}

void AppState::triggerRitual(AISessionType type, bool skipIfMidConversation, const std::optional<QString>& targetDay,
    const std::optional<RitualChipPayload>& payload)
{
    if (!isPemmoEnabled_)
        return;
    setSelectedTaskId(std::nullopt);
    // A ritual session has to exist before a ritual can be triggered in it.
    parts_.aiSessionManager->loadOrCreateRitualSession();
    parts_.aiSessionManager->triggerRitual(type, skipIfMidConversation, targetDay, payload);
}

void AppState::commandTogglePemmo()
{
    if (!isPemmoEnabled_)
        return;
    // With one task selected, the assistant and the task's detail share the panel, so the toggle
    // swaps the panel's mode. With none or several selected, it opens or closes the assistant
    // itself.
    if (selectedTaskIds_.size() < 2 && selectedTaskId_) {
        // Any stored mode other than Pemmo leads to Pemmo, so an unexpected raw value opens the
        // assistant.
        const PanelMode next =
            panelModeRaw_ == PanelModes::rawValue(PanelMode::Pemmo) ? PanelMode::Detail : PanelMode::Pemmo;
        setPanelModeRaw(PanelModes::rawValue(next));
        if (next == PanelMode::Pemmo)
            revealPemmo();
        else
            setPemmoOpen(false);
        return;
    }
    if (isPemmoOpen_)
        setPemmoOpen(false);
    else
        openPemmo();
}

// --- Sheets, command bar, sync, tomorrow ---------------------------------------------

void AppState::commandShowWhatsNew()
{
    // With no entries nothing is marked as seen and no sheet opens.
    if (parts_.whatsNew->entries().empty())
        return;
    parts_.whatsNew->markSeen();
    setShowWhatsNew(true);
}

void AppState::commandSortInbox()
{
    if (!sidebarSelection_.isPage(SidebarPage::Inbox))
        selectSidebarItem(SidebarPage::Inbox);
    deselectTask();
    // Asked again during a pass, the command only brings the Inbox forward and clears the
    // selection; the pass goes on.
    if (inboxSort_)
        return;
    QPointer<AppState> weak(this);
    auto onEnd = [weak](const InboxSortQueue::Ending& ending) {
        if (!weak)
            return;
        // This only schedules the deletion, so the session that called back is still alive while
        // the announcement is read.
        weak->stopInboxSort();
        if (const std::optional<QString> announcement = ending.announcement(); announcement && weak->announce)
            weak->announce(*announcement);
    };
    inboxSort_ = new InboxSortSession({*parts_.db, *parts_.taskStore, *followUpStore_, *parts_.toastManager,
                                          environment_.clock, environment_.calendar},
        std::move(onEnd), this);
    Q_EMIT inboxSortChanged();
    // Must come last. A pass with nothing to sort can end right here, and onEnd then needs
    // inboxSort_ set in order to clear it, so the pointer may be null after this call.
    inboxSort_->endIfFinished();
}

void AppState::stopInboxSort()
{
    if (!inboxSort_)
        return;
    // The pass may be in the middle of its own call.
    inboxSort_->deleteLater();
    // Cleared before the signal, so listeners that look at inboxSort_ find no pass.
    inboxSort_ = nullptr;
    Q_EMIT inboxSortChanged();
}

void AppState::commandOpenCommandBar()
{
    setCommandBarOpen(true);
}

void AppState::commandToggleCommandBar()
{
    setCommandBarOpen(!isCommandBarOpen_);
}

// The passes run one after another: the app's own sync, the Things bridge if there is one, then
// the integration sessions. If the first reports that it did not run, the other two are skipped.
void AppState::commandSyncNow()
{
    QPointer<AppState> weak(this);
    auto run = [weak]() -> QCoro::Task<> {
        if (!weak)
            co_return;
        auto syncing = weak->parts_.syncEngine->syncNow();
        const bool ran = co_await syncing;
        if (!weak || !ran)
            co_return;
        if (QPointer<ThingsBridge> things = weak->integrationManager_->thingsBridge()) {
            auto thingsPass = things->triggerSyncNow();
            co_await thingsPass;
        }
        if (!weak)
            co_return;
        auto refreshing = weak->integrationManager_->refreshSessions();
        co_await refreshing;
    };
    [[maybe_unused]] auto started = run();
}

void AppState::showTomorrowPage()
{
    selectSidebarItem(SidebarPage::Today);
    const Calendar cal = calendar();
    const QDateTime anchor = parts_.todayVM->todayAnchor();
    const std::optional<QDateTime> tomorrow = cal.startOfDayAfter(anchor, 1);
    // The Today page is already selected at this point, so it stays up when no next day can be
    // computed.
    if (!tomorrow)
        return;
    // No viewed day stands for today, as in dayDidChange, so a result equal to the anchor's own
    // day is stored as nullopt.
    if (*tomorrow == cal.startOfDay(anchor))
        setViewedDay(std::nullopt);
    else
        setViewedDay(*tomorrow);
}

// The setters from here on hand the field, the new value and the change signal to publish
// together, so a new flag needs all three.
void AppState::setTriggerSchedulePicker(bool on)
{
    publish(this, triggerSchedulePicker_, on, &AppState::triggerSchedulePickerChanged);
}
void AppState::setTriggerMovePicker(bool on)
{
    publish(this, triggerMovePicker_, on, &AppState::triggerMovePickerChanged);
}
void AppState::setTriggerDeadlinePicker(bool on)
{
    publish(this, triggerDeadlinePicker_, on, &AppState::triggerDeadlinePickerChanged);
}
void AppState::setTriggerRepeatPicker(bool on)
{
    publish(this, triggerRepeatPicker_, on, &AppState::triggerRepeatPickerChanged);
}
void AppState::setTriggerWaitingPicker(bool on)
{
    publish(this, triggerWaitingPicker_, on, &AppState::triggerWaitingPickerChanged);
}
void AppState::setBatchPickerRequest(const std::optional<BatchPicker>& picker)
{
    publish(this, batchPickerRequest_, picker, &AppState::batchPickerRequestChanged);
}
void AppState::setCommandBarOpen(bool open)
{
    publish(this, isCommandBarOpen_, open, &AppState::isCommandBarOpenChanged);
}

}  // namespace wendril
