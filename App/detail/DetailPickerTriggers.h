#pragma once

// The commands that ask the shown detail panel for a picker (When, Move,
// Deadline, Repeat, Waiting) or for its title's focus raise a flag; the
// panel takes a flag and lowers it only while it is on screen, and on
// coming on screen takes those raised before it appeared.

#include "detail/DetailPicker.h"

#include <QObject>

#include <functional>

namespace wendril {
class MenuCommands;
class SidebarState;
}  // namespace wendril

namespace wendril::detail {

class DetailPickerTriggers : public QObject {
    Q_OBJECT

public:
    // How long after coming on screen the raised flags are taken.
    static constexpr int pendingDelay = 250;

    DetailPickerTriggers(MenuCommands& menus, SidebarState& sidebar, std::function<void(DetailPicker)> present,
        std::function<void()> focusTitle, QObject* parent);

    void setOnScreen(bool onScreen);
    // Takes the picker flags raised while the panel was away.
    void takePending();

private:
    MenuCommands& menus_;
    SidebarState& sidebar_;
    std::function<void(DetailPicker)> present_;
    std::function<void()> focusTitle_;
    bool onScreen_ = false;
};

}  // namespace wendril::detail
