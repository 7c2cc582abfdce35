#pragma once

#include "models/Goal.h"
#include "models/Project.h"
#include "models/WendrilTask.h"
#include "sql/Database.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

// The fixed reads of goals. Each runs inside the caller's read or write and
// passes database errors on unchanged.
namespace GoalQueries {

// The goals not deleted, in no particular order.
std::vector<Goal> live(Database& db);
// The goals not deleted, in list order.
std::vector<Goal> fetchOrdered(Database& db);
// The goal a task or project may link to: open, not deleted, titled.
std::optional<Goal> linkable(Database& db, const std::optional<QString>& goalId);
// When the newest goal review was finished, pushed or not.
std::optional<QDateTime> latestReviewedAt(Database& db);
// Whether a live open goal with a title exists: without one no review
// window opens.
bool hasOpenGoals(Database& db);

}  // namespace GoalQueries

// The goals panel's data.
namespace GoalPanelQueries {

struct Links {
    std::vector<Goal> goals;               // live, in list order
    std::vector<Project> projects;         // every project with a goal, deleted ones too
    std::vector<WendrilTask> linkedTasks;  // untrashed tasks with a goal of their own or in such a project

    friend bool operator==(const Links&, const Links&) = default;
};

// The panel skips a refresh when a new snapshot equals the shown one.
struct Snapshot {
    std::vector<Goal> goals;
    std::vector<Project> projects;
    std::vector<WendrilTask> linkedTasks;
    std::optional<QString> linksStartDay;  // the day goal links start

    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Links links(Database& db);
Snapshot snapshot(Database& db);

}  // namespace GoalPanelQueries

}  // namespace wendril
