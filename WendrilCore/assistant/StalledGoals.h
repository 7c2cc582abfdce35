#pragma once

#include <QString>

#include <vector>

namespace wendril {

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

namespace StalledGoals {

// Days without movement from which a focus goal stalls.
inline constexpr int stallDays = 7;
// Characters of a stall's short title.
inline constexpr int questionTitleLimit = 60;

// The instructions block of a ritual prompt: ask about each stall once, at
// the weekly review's W4 step or after the plan is applied. Empty for no stalls.
QString promptBlock(const std::vector<GoalStall>& stalls, bool inWeeklyReview);

}  // namespace StalledGoals

}  // namespace wendril
