#pragma once

#include "models/Goal.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace wendril {

// One edit of a goal. An absent field leaves the goal's value as it is; the
// doubly optional fields hold an inner absent value to clear it.
struct GoalChange {
    std::optional<QString> description;               // trimmed before use
    std::optional<std::optional<QString>> folderId;   // the pillar
    std::optional<GoalStatus> status;
    std::optional<std::optional<qint64>> year;
    std::optional<bool> isFocus;
    std::optional<std::optional<QString>> notes;      // used untrimmed
    std::optional<std::optional<double>> sortIndex;

    friend bool operator==(const GoalChange&, const GoalChange&) = default;
};

// Why an edit of a goal is refused.
enum class GoalRuleError { FocusLimitReached, FocusNeedsOpenGoal, BlankDescription };

// What an edit of a goal may do. Pure: callers pass the goals and the time.
namespace GoalRules {

// The most open focus goals the user may have.
inline constexpr int focusLimit = 3;

inline const QString focusLimitReachedReason =
    QStringLiteral("You already have %1 focus goals. Unstar one first.").arg(focusLimit);
inline const QString focusNeedsOpenGoalReason = QStringLiteral("Only an open goal can be a focus goal.");
inline const QString blankDescriptionReason = QStringLiteral("A goal needs a title.");

// The sentence the user reads for a refusal.
QString reason(GoalRuleError error);

// Stable: a sort index before none, smaller sort indexes first, then the
// earlier creation time.
std::vector<Goal> ordered(std::vector<Goal> goals);

// The goal with the status applied: a change of status sets or clears the
// close time; any status but open takes the focus star away.
Goal settingStatus(GoalStatus status, const Goal& goal, const QDateTime& now);

// What forbids starring the goal among these goals, if anything. A goal that
// is already a focus goal is never refused for the limit.
std::optional<GoalRuleError> focusRejection(const Goal& goal, const std::vector<Goal>& among);

// The goal with the change applied, or the refusal; it leaves the update
// time and the sync marks to the writer.
std::variant<Goal, GoalRuleError> apply(
    const GoalChange& change, const Goal& goal, const std::vector<Goal>& among, const QDateTime& now);

}  // namespace GoalRules

}  // namespace wendril
