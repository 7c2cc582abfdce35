#pragma once

#include "goals/GoalRules.h"
#include "models/Goal.h"
#include "platform/Calendar.h"

#include <QDateTime>

#include <vector>

namespace wendril {

// The goals panel's four lists: the focus goals, the other goals of this
// year, the goals for later, and the closed goals. Also the two year edits
// the panel offers on a goal.
struct GoalSections {
    std::vector<Goal> focus;         // at most the focus limit, open and live
    std::vector<Goal> alsoThisYear;  // other open goals with a year up to the current one
    std::vector<Goal> later;         // other open goals without a year or with a later one
    std::vector<Goal> closed;        // live done or dropped goals, most recently closed first

    friend bool operator==(const GoalSections&, const GoalSections&) = default;

    bool isEmpty() const { return focus.empty() && alsoThisYear.empty() && later.empty() && closed.empty(); }

    // The sections of the goals as the caller holds them. Deleted and
    // untitled goals are in none.
    static GoalSections build(const std::vector<Goal>& goals, int currentYear);

    // The year of the active day in the calendar: in the small hours of
    // 1 January, before the day flips, it is still the old year.
    static int currentYear(const QDateTime& activeDay, const Calendar& calendar);

    // No year, or a year after the current one; the status is not looked at.
    static bool isLater(const Goal& goal, int currentYear);

    // Clears the year and the focus star: a goal for later is no focus goal.
    static inline const GoalChange moveToLater = [] {
        GoalChange change;
        change.year.emplace(std::nullopt);
        change.isFocus = false;
        return change;
    }();

    // Sets the year to the current one and nothing else.
    static GoalChange moveToThisYear(int currentYear);

    // An open goal with a year up to the current one; focus goals too.
    static bool offersMoveToLater(const Goal& goal, int currentYear);
};

}  // namespace wendril
