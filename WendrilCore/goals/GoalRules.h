#pragma once

#include "models/Goal.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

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

// Not deleted and titled, whatever its status.
bool isLive(const Goal& goal);
// Live and open: the only goals shown as what a task or project serves and
// offered for new links.
bool isLinkable(const Goal& goal);

// The first goal with this id that is linkable, or absent; an absent or
// empty id finds nothing. A goal with the id that fails the test is passed
// over, so a stale duplicate never hides a good one.
std::optional<Goal> displayedGoal(const std::optional<QString>& id, const std::vector<Goal>& goals);
// The same lookup for live goals of any status.
std::optional<Goal> liveGoal(const std::optional<QString>& id, const std::vector<Goal>& goals);

// Stable: a sort index before none, smaller sort indexes first, then the
// earlier creation time.
std::vector<Goal> ordered(std::vector<Goal> goals);

// Sort indexes that give the ids their order: 1.0 for the first, 2.0 for the
// second and so on. A repeated id keeps its first index, but its later place
// still counts, so the ids after it keep their own position.
QHash<QString, double> sortIndices(const QStringList& orderedIds);

// The goals a picker offers: the linkable goals in list order, the first
// focus goals (at most the limit) apart from the rest. A focus goal beyond
// the limit is listed among the others at its place.
struct LinkOptions {
    std::vector<Goal> focus;
    std::vector<Goal> other;

    friend bool operator==(const LinkOptions&, const LinkOptions&) = default;
};
LinkOptions linkOptions(const std::vector<Goal>& goals);

// The open, undeleted focus goals, without the one of the given id. Titles
// are not looked at: a blank focus goal still holds its place.
int openFocusCount(const std::vector<Goal>& goals, const std::optional<QString>& excludingId = std::nullopt);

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
