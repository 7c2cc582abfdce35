/*
 * Sorts goals into the panel's lists and builds the year edits it offers. The open lists come from
 * GoalRules::linkOptions, which has already filtered and ordered them; closed goals are gathered
 * and sorted here.
 */
#include "goals/GoalSections.h"

#include <algorithm>

namespace wendril {

GoalSections GoalSections::build(const std::vector<Goal>& goals, int currentYear)
{
    GoalSections sections;
    GoalRules::LinkOptions options = GoalRules::linkOptions(goals);
    sections.focus = std::move(options.focus);
    for (Goal& goal : options.other) {
        if (isLater(goal, currentYear))
            sections.later.push_back(std::move(goal));
        else
            sections.alsoThisYear.push_back(std::move(goal));
    }

    // Goes back to the full input, because linkOptions has dropped every goal that is not open.
    for (const Goal& goal : goals) {
        if (GoalRules::isLive(goal) && !goal.isOpen())
            sections.closed.push_back(goal);
    }
    // Most recently closed first; goals without a close time after those
    // with one; then the newer goal first. Stable, so equal goals keep their
    // input order.
    std::stable_sort(sections.closed.begin(), sections.closed.end(), [](const Goal& a, const Goal& b) {
        if (a.closedAt && b.closedAt && *a.closedAt != *b.closedAt)
            return *a.closedAt > *b.closedAt;
        if (a.closedAt.has_value() != b.closedAt.has_value())
            return a.closedAt.has_value();
        return a.createdAt > b.createdAt;
    });
    return sections;
}

int GoalSections::currentYear(const QDateTime& activeDay, const Calendar& calendar)
{
    return calendar.day(activeDay).year();
}

bool GoalSections::isLater(const Goal& goal, int currentYear)
{
    // With 2025 as the current year, 2024 and 2025 are not later; 2026 or no year is.
    return !goal.year || *goal.year > currentYear;
}

GoalChange GoalSections::moveToThisYear(int currentYear)
{
    GoalChange change;
    // The inner optional holds the year and the outer one marks it as changed; the other fields
    // stay absent, so apply leaves them alone.
    change.year = std::optional<qint64>(currentYear);
    return change;
}

bool GoalSections::offersMoveToLater(const Goal& goal, int currentYear)
{
    // For open goals this is the exact opposite of isLater, so change the two together.
    return goal.isOpen() && goal.year && *goal.year <= currentYear;
}

}  // namespace wendril
