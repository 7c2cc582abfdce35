#pragma once

#include "models/WendrilTask.h"
#include "platform/Calendar.h"

#include <vector>

namespace wendril {

// How often the user finished the Big 3 they set: of the days that had
// counted Big 3 tasks, the share on which every one of them was completed.
struct Big3Adherence {
    double fraction = 0;   // adherentDays / totalDays; 0 without days
    int adherentDays = 0;  // days on which every counted Big 3 task was completed
    int totalDays = 0;     // days with at least one counted Big 3 task

    friend bool operator==(const Big3Adherence&, const Big3Adherence&) = default;

    // Per calendar day (midnight to midnight, not the 05:00 flip of the
    // active day) only the day's first three tasks in list order count, less
    // the canceled ones among them. A task falls on its plan day, else on the
    // day it was placed; notes and tasks with neither are ignored.
    static Big3Adherence compute(const std::vector<WendrilTask>& big3Tasks, const Calendar& calendar);

    // Tasks after the third of a day are never looked at.
    static constexpr int tasksPerDay = 3;
};

}  // namespace wendril
