#pragma once

// What a task's menu can do, decided apart from the menu itself. A record
// holds optional callbacks and labels; the menu shows an item exactly when
// its callback is present (`ContextMenuContent`, `BatchContextMenu`), so
// every rule about which items exist lives in the factories here. A record
// is built afresh each time a menu opens and captures the task value and
// the selection of that moment.

#include "models/WendrilTask.h"
#include "sync/ShareRules.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace wendril {

class AppState;

namespace menus {

using MenuAction = std::function<void()>;

// What the callbacks hand to the system: opening an address and the
// clipboard. Tests pass their own.
struct MenuSystem {
    std::function<void(const QUrl& url)> openUrl;
    std::function<void(const QString& text)> copyText;

    // The desktop's browser and clipboard.
    static MenuSystem standard();
};

struct ContextMenuActions {
    MenuAction onWhen;
    MenuAction onMove;
    MenuAction onDeadline;
    MenuAction onRepeat;
    MenuAction onWaitingOn;
    MenuAction onChaseAgain;  // filled by callers only
    MenuAction onTakeItBack;
    std::optional<QString> waitingPersonName;
    MenuAction onMarkCompleted;
    MenuAction onMarkCancelled;
    MenuAction onUncomplete;
    MenuAction onUncancel;
    MenuAction onToday;
    MenuAction onThisEvening;
    MenuAction onSomeday;
    MenuAction onClearSchedule;
    MenuAction onConvertToNote;
    MenuAction onConvertToTask;
    MenuAction onUnarchive;
    MenuAction onRemoveFromParent;  // filled by callers only, with `parentName`
    std::optional<QString> parentName;
    MenuAction onOpenInIntegration;
    std::optional<QString> integrationName;
    MenuAction onCopyTitle;
    MenuAction onDelete;
    std::optional<QString> bringAllLabel;  // shown verbatim; callers only
    MenuAction onBringAll;                 // callers only
    MenuAction onDropLeftover;             // callers only
    // Asked each time the items are built; none hides the share items.
    std::function<std::optional<ShareMenu>()> shareMenu;
    std::function<void(ShareMenu::Entry entry)> onShare;

    // The record of every task row. Reads only what is in memory (the task,
    // the open follow-ups, the task's home); the callbacks write through the
    // stores and the application state, and a refused write shows the
    // store's sentence in a toast. Picker items select the task, show its
    // details and ask the detail panel for the picker.
    static ContextMenuActions standard(
        const WendrilTask& task, AppState& state, const MenuSystem& system = MenuSystem::standard());

    // The assistant panel's menu: the panel opens its own When, Move and
    // Deadline pickers after the task is selected, and offers no repeat.
    static ContextMenuActions forPemmoPanel(const WendrilTask& task, AppState& state, MenuAction onShowMovePicker,
        MenuAction onShowSchedulePicker, MenuAction onShowDeadlinePicker,
        const MenuSystem& system = MenuSystem::standard());
};

// The menu of a multi-selection: the pickers are asked of the batch panel,
// the rest acts on the ids selected when the record was built.
struct BatchContextMenuActions {
    MenuAction onWhen;
    MenuAction onMove;
    MenuAction onDeadline;
    MenuAction onMarkCompleted;
    MenuAction onMarkCancelled;
    MenuAction onToday;
    MenuAction onThisEvening;
    MenuAction onSomeday;
    MenuAction onClearSchedule;
    MenuAction onDelete;

    static BatchContextMenuActions standard(AppState& state);
};

}  // namespace menus
}  // namespace wendril
