#pragma once

// The four task groups of a page that lists one container's tasks (a
// pillar, a project): the open tasks at the top, then the open ones planned
// for a later day, the ones parked in Someday and the ones finished.

#include "models/WendrilTask.h"

#include <QDateTime>

#include <functional>
#include <vector>

namespace wendril::lists {

struct TaskSections {
    // Open and not parked, with no plan date or one before `tomorrow`;
    // newest created first.
    std::vector<WendrilTask> active;
    // Open and not parked, planned at or after `tomorrow`; soonest first.
    std::vector<WendrilTask> upcoming;
    // Parked in Someday and neither completed nor canceled; latest parked
    // first, those without a parking time last.
    std::vector<WendrilTask> someday;
    // Completed or canceled; latest finished first, those without a time last.
    std::vector<WendrilTask> completed;

    // `topsTheList` picks which of the active tasks the page lists at its
    // top (the pillar page, only those filed in the pillar itself). Archived
    // and trashed open tasks are in no group.
    static TaskSections of(const std::vector<WendrilTask>& tasks, const QDateTime& tomorrow,
        const std::function<bool(const WendrilTask&)>& topsTheList);
};

}  // namespace wendril::lists
