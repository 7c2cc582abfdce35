/*
 * Holds the rules for editing, ordering and linking goals, as functions that return new values and
 * leave their arguments unchanged. An edit enters through apply, which hands status changes to
 * settingStatus and starring to focusRejection, which in turn counts with openFocusCount. The
 * lookups and the picker lists share the isLive and isLinkable tests, and linkOptions relies on
 * ordered to decide which focus goals come first.
 */
#include "goals/GoalRules.h"

#include <QSet>

#include <algorithm>
#include <iterator>

namespace wendril::GoalRules {

QString reason(GoalRuleError error)
{
    switch (error) {
    case GoalRuleError::FocusLimitReached:
        return focusLimitReachedReason;
    case GoalRuleError::FocusNeedsOpenGoal:
        return focusNeedsOpenGoalReason;
    case GoalRuleError::BlankDescription:
        // Leaves the switch for the return below, so the function has a result on every path.
        break;
    }
    return blankDescriptionReason;
}

bool isLive(const Goal& goal)
{
    return !goal.deletedAt && !goal.isBlank();
}

bool isLinkable(const Goal& goal)
{
    return isLive(goal) && goal.isOpen();
}

namespace {

std::optional<Goal> firstWithId(
    const std::optional<QString>& id, const std::vector<Goal>& goals, bool (*passes)(const Goal&))
{
    // Without the empty test, an empty id would match a goal whose own id is empty.
    if (!id || id->isEmpty())
        return std::nullopt;
    const auto found = std::find_if(
        goals.begin(), goals.end(), [&](const Goal& goal) { return goal.id == *id && passes(goal); });
    if (found == goals.end())
        return std::nullopt;
    return *found;
}

}  // namespace

std::optional<Goal> displayedGoal(const std::optional<QString>& id, const std::vector<Goal>& goals)
{
    return firstWithId(id, goals, &isLinkable);
}

std::optional<Goal> liveGoal(const std::optional<QString>& id, const std::vector<Goal>& goals)
{
    return firstWithId(id, goals, &isLive);
}

std::vector<Goal> ordered(std::vector<Goal> goals)
{
    std::stable_sort(goals.begin(), goals.end(), [](const Goal& a, const Goal& b) {
        // Creation time decides only when both indexes are equal or both absent. Index 2 from
        // January, no index from February and index 1 from March sort as 1, 2, none.
        if (a.sortIndex && b.sortIndex && *a.sortIndex != *b.sortIndex)
            return *a.sortIndex < *b.sortIndex;
        if (a.sortIndex.has_value() != b.sortIndex.has_value())
            return a.sortIndex.has_value();
        return a.createdAt < b.createdAt;
    });
    return goals;
}

QHash<QString, double> sortIndices(const QStringList& orderedIds)
{
    QHash<QString, double> indices;
    for (qsizetype position = 0; position < orderedIds.size(); ++position) {
        // Inserting again would overwrite the first index. The ids a, b, a, c give a 1.0, b 2.0
        // and c 4.0.
        if (!indices.contains(orderedIds[position]))
            indices.insert(orderedIds[position], double(position + 1));
    }
    return indices;
}

LinkOptions linkOptions(const std::vector<Goal>& goals)
{
    std::vector<Goal> linkable;
    std::copy_if(goals.begin(), goals.end(), std::back_inserter(linkable), &isLinkable);
    const std::vector<Goal> listed = ordered(std::move(linkable));
    LinkOptions options;
    QSet<QString> focusIds;
    for (const Goal& goal : listed) {
        // Walking the sorted list makes the limit fall on the last ones: of four starred goals
        // with sort indexes 1 to 4, the first three land here and the fourth goes to the other
        // list.
        if (goal.isFocus && options.focus.size() < size_t(focusLimit)) {
            options.focus.push_back(goal);
            focusIds.insert(goal.id);
        }
    }
    // By id, so a second copy of a focus goal is not offered again below.
    for (const Goal& goal : listed) {
        if (!focusIds.contains(goal.id))
            options.other.push_back(goal);
    }
    return options;
}

int openFocusCount(const std::vector<Goal>& goals, const std::optional<QString>& excludingId)
{
    return int(std::count_if(goals.begin(), goals.end(), [&](const Goal& goal) {
        return goal.isOpen() && goal.isFocus && !goal.deletedAt && !(excludingId && goal.id == *excludingId);
    }));
}

Goal settingStatus(GoalStatus status, const Goal& goal, const QDateTime& now)
{
    Goal result = goal;
    // Setting the status a goal already has keeps its close time. Going from one closed status to
    // another stamps a new one.
    if (status != goal.status) {
        result.status = status;
        if (status == GoalStatus::Open)
            result.closedAt.reset();
        else
            result.closedAt = now;
    }
    // Outside the test above, so a closed goal that still carries a star loses it even when its
    // status does not change.
    if (status != GoalStatus::Open)
        result.isFocus = false;
    return result;
}

std::optional<GoalRuleError> focusRejection(const Goal& goal, const std::vector<Goal>& among)
{
    // Checked before the existing star, so a closed goal is refused even if it is already starred.
    if (!goal.isOpen())
        return GoalRuleError::FocusNeedsOpenGoal;
    if (goal.isFocus)
        return std::nullopt;
    // The goal itself is not counted: with two other focus goals it may be starred, with three it
    // is refused.
    if (openFocusCount(among, goal.id) < focusLimit)
        return std::nullopt;
    return GoalRuleError::FocusLimitReached;
}

std::variant<Goal, GoalRuleError> apply(
    const GoalChange& change, const Goal& goal, const std::vector<Goal>& among, const QDateTime& now)
{
    // All edits go to this copy, so a refusal at a later step leaves no half-applied change
    // behind.
    Goal result = goal;
    if (change.description) {
        const QString trimmed = change.description->trimmed();
        if (trimmed.isEmpty())
            return GoalRuleError::BlankDescription;
        result.description = trimmed;
    }
    // The outer optional says whether to change the field; the inner one is the new value and may
    // be absent, which clears it.
    if (change.folderId)
        result.folderId = *change.folderId;
    if (change.year)
        result.year = *change.year;
    if (change.notes)
        result.notes = *change.notes;
    if (change.sortIndex)
        result.sortIndex = *change.sortIndex;
    // Must come before the star: one change can then reopen a goal and star it, while closing and
    // starring together is refused.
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
