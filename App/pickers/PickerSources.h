#pragma once

// What the pickers read and write through, handed in by the view that opens
// them.

#include <functional>

namespace wendril {
class Calendar;
class Clock;
class DatabaseManager;
class SelectionState;
class ToastManager;
namespace stores {
class ContainerSuggestionStore;
class SidebarViewModel;
class TaskStore;
}  // namespace stores
}  // namespace wendril

namespace wendril::pickers {

// What a month calendar reads: the day plans behind its density dots, the
// clock and the calendar.
struct CalendarSources {
    DatabaseManager& db;
    const Clock& clock;
    std::function<Calendar()> calendar;
};

// What the schedule and deadline pickers need besides: the task store they
// write and the toasts a refused write shows.
struct DatePickerSources {
    CalendarSources days;
    stores::TaskStore& tasks;
    ToastManager& toasts;
};

// What the move picker reads and writes: the folders and projects it lists,
// the learnt container suggestions, the task store it moves through, and the
// selection's re-keyed ids for a toast's undo that runs after a sync.
struct MovePickerSources {
    stores::SidebarViewModel& sidebar;
    stores::ContainerSuggestionStore& suggestions;
    stores::TaskStore& tasks;
    SelectionState& selection;
    ToastManager& toasts;
    const Clock& clock;
};

}  // namespace wendril::pickers
