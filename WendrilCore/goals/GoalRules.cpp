#include "goals/GoalRules.h"

#include <algorithm>

namespace wendril::GoalRules {

QString reason(GoalRuleError error)
{
    switch (error) {
    case GoalRuleError::FocusLimitReached:
        return focusLimitReachedReason;
    case GoalRuleError::FocusNeedsOpenGoal:
        return focusNeedsOpenGoalReason;
    case GoalRuleError::BlankDescription:
        break;
    }
    return blankDescriptionReason;
}

std::vector<Goal> ordered(std::vector<Goal> goals)
{
    std::stable_sort(goals.begin(), goals.end(), [](const Goal& a, const Goal& b) {
        if (a.sortIndex && b.sortIndex && *a.sortIndex != *b.sortIndex)
            return *a.sortIndex < *b.sortIndex;
        if (a.sortIndex.has_value() != b.sortIndex.has_value())
            return a.sortIndex.has_value();
        return a.createdAt < b.createdAt;
    });
    return goals;
}

Goal settingStatus(GoalStatus status, const Goal& goal, const QDateTime& now)
{
    Goal result = goal;
    if (status != goal.status) {
        result.status = status;
        if (status == GoalStatus::Open)
            result.closedAt.reset();
        else
            result.closedAt = now;
    }
    if (status != GoalStatus::Open)
        result.isFocus = false;
    return result;
}

std::optional<GoalRuleError> focusRejection(const Goal& goal, const std::vector<Goal>& among)
{
    if (!goal.isOpen())
        return GoalRuleError::FocusNeedsOpenGoal;
    if (goal.isFocus)
        return std::nullopt;
    // A blank title does not take a goal out of the count.
    const auto openFocus = std::count_if(among.begin(), among.end(), [&](const Goal& other) {
        return other.id != goal.id && other.isOpen() && other.isFocus && !other.deletedAt;
    });
    if (openFocus < focusLimit)
        return std::nullopt;
    return GoalRuleError::FocusLimitReached;
}

std::variant<Goal, GoalRuleError> apply(
    const GoalChange& change, const Goal& goal, const std::vector<Goal>& among, const QDateTime& now)
{
    Goal result = goal;
    if (change.description) {
        const QString trimmed = change.description->trimmed();
        if (trimmed.isEmpty())
            return GoalRuleError::BlankDescription;
        result.description = trimmed;
    }
    if (change.folderId)
        result.folderId = *change.folderId;
    if (change.year)
        result.year = *change.year;
    if (change.notes)
        result.notes = *change.notes;
    if (change.sortIndex)
        result.sortIndex = *change.sortIndex;
    if (change.status)
        result = settingStatus(*change.status, result, now);
    if (change.isFocus) {
        if (*change.isFocus) {
            if (std::optional<GoalRuleError> refusal = focusRejection(result, among))
                return *refusal;
            result.isFocus = true;
        } else {
            result.isFocus = false;
        }
    }
    return result;
}

}  // namespace wendril::GoalRules
