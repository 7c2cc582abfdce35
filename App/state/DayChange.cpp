// A new active day while the program runs: every store, engine and flag
// that shows a day moves to it, in a fixed order; and the stale-day flag.

#include "state/DayChange.h"

#include "state/AppState.h"
#include "state/PemmoHooks.h"
#include "state/Reviews.h"
#include "state/DaySettling.h"
#include "state/SidebarState.h"

#include "days/DayNavigation.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "services/DayBoundaryMonitor.h"
#include "stores/FollowUpStore.h"
#include "stores/GoalReviewStore.h"
#include "stores/PastItsDayStore.h"
#include "stores/SidebarViewModel.h"
#include "stores/StoreSupport.h"
#include "stores/SuggestionStore.h"
#include "stores/TodayViewModel.h"
#include "viewlogic/SidebarPage.h"

namespace wendril {

using stores::publish;

DayChange::DayChange(AppState& state) : state_(state) {}

void DayChange::dayDidChange()
{
    setDayStale(true);
    state_.todayVM().dayDidChange();
    state_.settling().pruneSettledDays();
    // The sidebar's Today count belongs to the day it was started on.
    state_.sidebarVM().restartObserving();

    const QDateTime anchor = state_.todayVM().todayAnchor();
    state_.followUpStore().setActiveDay(anchor);
    if (state_.pastItsDay().activeDay() != anchor)
        state_.pastItsDay().dayDidChange(anchor);
    refreshCarrySuggestions();
    state_.reviews().goalReviewStore().refresh(anchor);
    // The assistant's side: a ritual left over from the old day ends unless
    // its reply is still coming in; the chips and the brief follow the day.
    state_.pemmo().pemmoDayChanged(anchor);

    if (state_.sidebar().viewedDay()) {
        const Calendar cal = state_.calendar();
        const QDateTime viewed = cal.startOfDay(*state_.sidebar().viewedDay());
        const QDateTime active = cal.startOfDay(anchor);
        if (state_.sidebar().sidebarSelection().isPage(SidebarPage::Planner))
            state_.sidebar().setViewedDay(viewed > active ? std::optional<QDateTime>(viewed) : std::nullopt);
        else
            state_.sidebar().setViewedDay(viewed == active ? std::nullopt : std::optional<QDateTime>(viewed));
    }
}

void DayChange::refreshCarrySuggestions()
{
    std::optional<QString> closed = state_.settling().lastClosedDate;
    if (!closed)
        closed = state_.preferences().string(DaySettling::lastClosedDateKey);
    if (closed && closed->isEmpty())
        closed.reset();
    state_.suggestionStore().regenerate(state_.todayVM().todayAnchor(), closed);
}

void DayChange::setDayStale(bool stale)
{
    publish(this, isDayStale_, stale, &DayChange::isDayStaleChanged);
}

void DayChange::acknowledgeDayStale()
{
    if (!isDayStale_)
        return;
    setDayStale(false);
    if (state_.hasDayBoundaryMonitor())
        state_.dayBoundaryMonitor().setLastKnownDate(DayNavigation::activeDay(state_.clock().now(), state_.calendar()));
}

}  // namespace wendril
