#pragma once

#include "models/Goal.h"
#include "models/Project.h"

#include <QString>

#include <vector>

namespace wendril {

class Database;

// The database side of the goal, project goal-link and goal review pushes:
// which rows go, and how a row settles after the backend took it. Each
// function runs inside its caller's read or write transaction and throws the
// first failing statement's error. No read sorts its rows unless it says so.
namespace GoalPushRows {

// Goals deleted here; the row stays until the backend has let them go.
std::vector<Goal> goalsToDelete(Database& db);
// Goals the backend has not seen yet, not deleted.
std::vector<Goal> goalsToCreate(Database& db);
// Synced goals with a local change, not deleted.
std::vector<Goal> goalsToUpdate(Database& db);

// Removes the goal's row (nothing when there is none).
void deleteLocalGoal(const QString& id, Database& db);
// After an accepted update: clean, with the server's close and change times
// when its reply carried the goals model; an edit made while the request ran
// leaves the row untouched, so it goes out again.
void settleGoalUpdate(const Goal& sent, const Goal& server, Database& db);
// The backend no longer has the goal: the next push creates it again.
void markGoalForRecreation(const QString& id, Database& db);

// Live projects the backend has whose goal link changed here.
std::vector<Project> projectGoalLinksToSend(Database& db);
// After an accepted link: clean, unless the link changed while it went out.
void settleProjectGoalLink(const Project& sent, Database& db);

// Goal reviews recorded here and not yet accepted, oldest first.
std::vector<GoalReview> goalReviewsToPost(Database& db);

}  // namespace GoalPushRows

}  // namespace wendril
