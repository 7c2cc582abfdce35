#pragma once

#include "assistant/AISessionType.h"
#include "assistant/GoalContext.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace wendril {

class PreferenceStore;

// A focus goal on which nothing linked to it was finished for a week or more.
struct GoalStall {
    QString goalId;
    QString shortTitle;    // the goal's title, shortened for the question
    int days = 0;          // whole days since a linked task was last finished
    QString lastMovedDay;  // the day of that last finish, "yyyy-MM-dd"

    // Changes when the goal moves again, so a second stall is asked about again.
    QString key() const;
    // The question the assistant asks, word for word.
    QString question() const;

    friend bool operator==(const GoalStall&, const GoalStall&) = default;
};

// Stalled focus goals: found among the goal context's items, asked about once
// in a planning ritual in a fixed wording, and remembered as asked.
namespace StalledGoals {

// Days without movement from which a focus goal stalls.
inline constexpr int stallDays = 7;
// Characters of a stall's short title.
inline constexpr int questionTitleLimit = 60;
// Asked keys the ledger keeps, newest last.
inline constexpr int askedKeyLimit = 50;

// The focus goals that have not moved for `stallDays` or more, in order.
std::vector<GoalStall> stalls(const std::vector<GoalContextItem>& items);

// A morning planning asks unless it is the fast variant; an evening review
// only with the weekly review folded in; onboarding never.
bool ritualIncludesStalls(AISessionType type, bool weeklyReviewFolded, bool fastVariant);

// The stalls, in order, whose key is not among the asked keys.
std::vector<GoalStall> unasked(const std::vector<GoalStall>& stalls, const QStringList& askedKeys);

// The asked keys with each stall's key appended unless already there,
// keeping the newest `limit`.
QStringList recording(const std::vector<GoalStall>& stalls, QStringList askedKeys, int limit);

// The ritual trigger's part, "stalled goals: G1 since 2025-03-01; …"; none
// without stalls.
std::optional<QString> markerPart(const std::vector<GoalStall>& stalls);

// The instructions block of a ritual prompt: ask about each stall once, at
// the weekly review's W4 step or after the plan is applied. Empty for no stalls.
QString promptBlock(const std::vector<GoalStall>& stalls, bool inWeeklyReview);

}  // namespace StalledGoals

// The stalls already asked about, kept in the preferences so that a stall is
// asked about once across rituals and launches.
class StalledGoalLedger {
public:
    static inline const QString defaultsKey = QStringLiteral("pemmo.stalledGoals.askedKeys");

    explicit StalledGoalLedger(PreferenceStore& defaults) : defaults_(defaults) {}

    // The stored keys, oldest first; empty when none (or no list) is stored.
    QStringList askedKeys() const;

    // The stalls not yet asked about, marked as asked at once (whether or not
    // the ritual reaches the question). Writes nothing when there are none.
    std::vector<GoalStall> takeUnasked(const std::vector<GoalStall>& stalls);

private:
    PreferenceStore& defaults_;
};

}  // namespace wendril
