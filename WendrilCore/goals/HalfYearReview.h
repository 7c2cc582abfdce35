#pragma once

#include "goals/GoalRules.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace wendril {

// The goal review the user holds every half-year: what became of each goal,
// which goals carry on as focus goals, and the first step of each. Finishing
// the review yields a `Plan`, which the half-year review writer stores.
namespace HalfYearReview {

// One existing goal's edit; a change with no field set changes nothing.
struct GoalUpdate {
    QString goalId;
    GoalChange change;

    friend bool operator==(const GoalUpdate&, const GoalUpdate&) = default;
};

// A goal added during the review. `key` stands for it (next steps name it)
// until the writer gives it an id.
struct GoalCreate {
    QString key;
    QString title;
    std::optional<QString> folderId;  // its pillar
    qint64 year = 0;
    bool isFocus = false;

    friend bool operator==(const GoalCreate&, const GoalCreate&) = default;
};

// The first task of a focus goal. `goalKey` is an existing goal's id or a
// new goal's key.
struct NextStep {
    QString goalKey;
    QString title;

    friend bool operator==(const NextStep&, const NextStep&) = default;
};

// Every change that finishing a review makes.
struct Plan {
    std::vector<GoalUpdate> updates;
    std::vector<GoalCreate> creates;
    std::vector<NextStep> nextSteps;

    friend bool operator==(const Plan&, const Plan&) = default;
};

// The updates in the order they are written: every update that does not
// star its goal first, then those that do, each group in the order given.
// Closing and unstarring goals first frees their places under the focus
// limit before the new stars are counted against it.
std::vector<GoalUpdate> writeOrder(std::vector<GoalUpdate> updates);

}  // namespace HalfYearReview

}  // namespace wendril
