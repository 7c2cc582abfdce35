#pragma once

#include "assistant/AISessionType.h"
#include "assistant/ChipContext.h"
#include "state/MenuRules.h"
#include "viewlogic/SidebarPage.h"
#include "viewlogic/TaskMenuAvailability.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <optional>

namespace wendril {

class AppState;
class InboxSortSession;

// The command layer the menu bar, the command bar and the shortcuts call:
// the Go menu, the task commands, the assistant's commands, Undo and Redo,
// and the one-shot picker requests.
class MenuCommands : public QObject {
    Q_OBJECT

public:
    explicit MenuCommands(AppState& state);

    enum class BatchPicker { When, Move, Deadline };

    int menuValidationTick() const { return menuValidationTick_; }
    // Focus moved or text editing began or ended: menus re-check.
    void bumpMenuValidation();

    bool isGoCommandEnabled(const GoMenu::Command& command) const;
    void commandGo(const GoMenu::Command& command);
    // What the Task menu acts on; nothing when its one task is gone, as its
    // items would do nothing (a read of the store).
    TaskMenuAvailability::Selection taskCommandSelection() const;
    bool isTaskCommandEnabled(TaskMenuAvailability::Command command) const;
    void commandCreateNewTask();
    QString undoMenuTitle() const;
    bool undoMenuEnabled() const;
    void commandUndo();
    QString redoMenuTitle() const;
    bool redoMenuEnabled() const;
    void commandRedo();
    void commandToggleComplete();
    void commandToggleCanceled();
    void commandDeleteTask();
    void commandScheduleToday();
    void commandToggleDayPin();
    void commandToggleEveningPin();
    void commandSwitchToRitualView();
    void commandTogglePemmo();
    void commandShowWhatsNew();
    void commandOpenCommandBar();
    void commandToggleCommandBar();
    void commandSyncNow();
    // Opens the Inbox with nothing selected and starts a sort pass there
    // (a pass already running keeps running; an Inbox with nothing to sort
    // ends it at once).
    void commandSortInbox();
    // The running Inbox sort pass; none while no pass runs.
    InboxSortSession* inboxSort() const { return inboxSort_; }
    // Drops the pass (the card's close, Escape): its answers stay.
    void stopInboxSort();
    // Says a sentence to assistive technology; the main window hands it in.
    std::function<void(const QString& text)> announce;
    void triggerRitual(AISessionType type, bool skipIfMidConversation = false,
        const std::optional<QString>& targetDay = std::nullopt,
        const std::optional<RitualChipPayload>& payload = std::nullopt);
    void showTomorrowPage();
    // Whether the past-its-day sheet is where the keyboard is.
    bool isTaskSheetKey() const;

    bool triggerSchedulePicker() const { return triggerSchedulePicker_; }
    void setTriggerSchedulePicker(bool on);
    bool triggerMovePicker() const { return triggerMovePicker_; }
    void setTriggerMovePicker(bool on);
    bool triggerDeadlinePicker() const { return triggerDeadlinePicker_; }
    void setTriggerDeadlinePicker(bool on);
    bool triggerRepeatPicker() const { return triggerRepeatPicker_; }
    void setTriggerRepeatPicker(bool on);
    bool triggerWaitingPicker() const { return triggerWaitingPicker_; }
    void setTriggerWaitingPicker(bool on);
    const std::optional<BatchPicker>& batchPickerRequest() const { return batchPickerRequest_; }
    void setBatchPickerRequest(const std::optional<BatchPicker>& picker);
    bool isCommandBarOpen() const { return isCommandBarOpen_; }
    void setCommandBarOpen(bool open);

    // Where the keyboard is: the active window and the focused widget
    // (replaceable for tests).
    std::function<QWidget*()> keyWindow;
    std::function<QWidget*()> focusWidget;

    // Focus, the active window and text editing re-check the menus.
    void observeMenuValidation();

Q_SIGNALS:
    void menuValidationTickChanged();
    void triggerSchedulePickerChanged();
    void triggerMovePickerChanged();
    void triggerDeadlinePickerChanged();
    void triggerRepeatPickerChanged();
    void triggerWaitingPickerChanged();
    void batchPickerRequestChanged();
    void isCommandBarOpenChanged();
    void inboxSortChanged();

private:
    UndoOwner undoOwner(bool textFieldCanAct) const;
    // The selected task, when it is among `touched` and no longer exists,
    // is no longer selected.
    void deselectGone(const QStringList& touched);
    // A task done (or brought back) by the keys that the page then no
    // longer lists (a folded "Finished today"): no row is left to say so,
    // so it is announced here. A row that still shows it says it itself.
    void tellWhenOffThePage(const WendrilTask& task);

    AppState& state_;
    int menuValidationTick_ = 0;
    bool triggerSchedulePicker_ = false;
    bool triggerMovePicker_ = false;
    bool triggerDeadlinePicker_ = false;
    bool triggerRepeatPicker_ = false;
    bool triggerWaitingPicker_ = false;
    std::optional<BatchPicker> batchPickerRequest_;
    bool isCommandBarOpen_ = false;
    InboxSortSession* inboxSort_ = nullptr;  // a child; dropped with deleteLater
    QPointer<QWindow> keyWindow_;
    QMetaObject::Connection textEditingWatch_;
};

}  // namespace wendril
