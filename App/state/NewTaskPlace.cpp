/*
 * Turns the page shown into a new task's place, settling the selection's kind first, as page.page
 * is read only for Kind::Page.
 */
#include "state/NewTaskPlace.h"

#include "days/DayNavigation.h"

namespace wendril {

NewTaskPlace NewTaskPlace::forPage(const SidebarSelection& page, const QDateTime& resolvedViewedDay,
    const QDateTime& plannerDay, const QDateTime& activeDay, const Calendar& calendar)
{
    switch (page.kind) {
    case SidebarSelection::Kind::Folder:
        return folder(page.id);
    case SidebarSelection::Kind::Project:
        return project(page.id);
    case SidebarSelection::Kind::Page:
        break;
    }
    switch (page.page) {
    case SidebarPage::Planner:
        return onDay(plannerDay);
    case SidebarPage::Notes:
        return note();
    case SidebarPage::Today:
        // newTaskDay may return no day, so the optional is tested before it is dereferenced.
        if (const std::optional<QDateTime> day = DayNavigation::newTaskDay(resolvedViewedDay, activeDay, calendar))
            return onDay(*day);
        return inbox();
    // A page later added to SidebarPage also lands here until it gets its own case.
    default:
        return inbox();
    }
}

}  // namespace wendril
