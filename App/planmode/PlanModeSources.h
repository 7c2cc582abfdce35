#pragma once

// What the Planner's page, grid and backlog read and write through, handed
// in by the router.

#include "daypage/DayToolbarView.h"

#include <functional>

namespace wendril {

class Analytics;
class AppState;
class Calendar;
class Clock;
class DatabaseManager;
class DaySettling;
class Drops;
class PreferenceStore;
class SelectionState;
class SidebarState;
class TaskActions;

namespace design {
class DesignContext;
}
namespace rows {
struct RowContext;
}
namespace stores {
class FollowUpStore;
class TaskStore;
class TodayViewModel;
}  // namespace stores

namespace planmode {

struct PlanModeSources {
    DatabaseManager& db;
    const Clock& clock;
    std::function<Calendar()> calendar;
    PreferenceStore& preferences;
    SelectionState& selection;
    SidebarState& sidebar;
    DaySettling& settling;
    TaskActions& taskActions;
    Drops& drops;
    stores::TaskStore& tasks;
    stores::TodayViewModel& today;
    stores::FollowUpStore& followUps;
    // Read when an event is tracked; none in a session without analytics.
    std::function<Analytics*()> analytics;
    // Held for the task context menus, which build over the whole session.
    AppState& session;
    // What the day toolbar above the grid reads.
    daypage::DayToolbarView::Sources toolbar;

    // What a task row of the Planner reads.
    rows::RowContext rows(design::DesignContext& design) const;
};

}  // namespace planmode
}  // namespace wendril
