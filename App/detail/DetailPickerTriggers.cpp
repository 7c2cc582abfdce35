/*
 * Turns flags raised in the menu and sidebar state into calls of the two callbacks handed in at
 * construction. Flags reach present_ by two paths: a change signal that arrives while the panel is
 * on screen, and a delayed sweep, takePending(), after setOnScreen(true). Both paths check
 * onScreen_ and lower a picker's flag before calling out, so one request opens its picker once.
 */
#include "detail/DetailPickerTriggers.h"

#include "state/MenuCommands.h"
#include "state/SidebarState.h"

#include <QTimer>

namespace wendril::detail {

DetailPickerTriggers::DetailPickerTriggers(MenuCommands& menus, SidebarState& sidebar,
    std::function<void(DetailPicker)> present, std::function<void()> focusTitle, QObject* parent)
    : QObject(parent)
    , menus_(menus)
    , sidebar_(sidebar)
    , present_(std::move(present))
    , focusTitle_(std::move(focusTitle))
{
    // Each flag is read and lowered through plain functions of the menu
    // commands.
    const auto take = [this](DetailPicker picker, auto raised, auto lower) {
        // The returned slot keeps its own copies of the picker and both functions, as `take` is
        // gone once the constructor ends.
        return [this, picker, raised, lower] {
            if (!onScreen_ || !raised(menus_))
                return;
            // Lowered before present_ runs: should the setter signal this change too, the slot
            // finds the flag down and stops at the check above.
            lower(menus_);
            present_(picker);
        };
    };
    connect(&menus_, &MenuCommands::triggerSchedulePickerChanged, this,
        take(DetailPicker::When, [](const MenuCommands& menus) { return menus.triggerSchedulePicker(); },
            [](MenuCommands& menus) { menus.setTriggerSchedulePicker(false); }));
    connect(&menus_, &MenuCommands::triggerMovePickerChanged, this,
        take(DetailPicker::Move, [](const MenuCommands& menus) { return menus.triggerMovePicker(); },
            [](MenuCommands& menus) { menus.setTriggerMovePicker(false); }));
    connect(&menus_, &MenuCommands::triggerDeadlinePickerChanged, this,
        take(DetailPicker::Deadline, [](const MenuCommands& menus) { return menus.triggerDeadlinePicker(); },
            [](MenuCommands& menus) { menus.setTriggerDeadlinePicker(false); }));
    connect(&menus_, &MenuCommands::triggerRepeatPickerChanged, this,
        take(DetailPicker::Repeat, [](const MenuCommands& menus) { return menus.triggerRepeatPicker(); },
            [](MenuCommands& menus) { menus.setTriggerRepeatPicker(false); }));
    connect(&menus_, &MenuCommands::triggerWaitingPickerChanged, this,
        take(DetailPicker::Waiting, [](const MenuCommands& menus) { return menus.triggerWaitingPicker(); },
            [](MenuCommands& menus) { menus.setTriggerWaitingPicker(false); }));
    connect(&sidebar_, &SidebarState::triggerFocusDetailTitleChanged, this, [this] {
        if (!onScreen_ || !sidebar_.triggerFocusDetailTitle())
            return;
        focusTitle_();
        sidebar_.setTriggerFocusDetailTitle(false);
    });
}

void DetailPickerTriggers::setOnScreen(bool onScreen)
{
    onScreen_ = onScreen;
    // With `this` as context the timer dies with the object. Leaving the screen within the delay
    // is caught by the check in takePending().
    if (onScreen)
        QTimer::singleShot(pendingDelay, this, &DetailPickerTriggers::takePending);
}

void DetailPickerTriggers::takePending()
{
    if (!onScreen_)
        return;
    // Several flags can be up at once; they are then presented in this fixed order. With Move and
    // Repeat raised, present_ gets Move first and Repeat last.
    if (menus_.triggerMovePicker()) {
        menus_.setTriggerMovePicker(false);
        present_(DetailPicker::Move);
    }
    if (menus_.triggerSchedulePicker()) {
        menus_.setTriggerSchedulePicker(false);
        present_(DetailPicker::When);
    }
    if (menus_.triggerDeadlinePicker()) {
        menus_.setTriggerDeadlinePicker(false);
        present_(DetailPicker::Deadline);
    }
    if (menus_.triggerRepeatPicker()) {
        menus_.setTriggerRepeatPicker(false);
        present_(DetailPicker::Repeat);
    }
    if (menus_.triggerWaitingPicker()) {
        menus_.setTriggerWaitingPicker(false);
        present_(DetailPicker::Waiting);
    }
}

}  // namespace wendril::detail
