#pragma once

// The goals panel and the weekly review sheet read off the session.

#include "goalviews/GoalsPanelView.h"
#include "goalviews/WeeklyReviewSheet.h"

namespace wendril {

class AppState;

namespace window {

goals::GoalsPanelView::Sources goalsPanelSources(AppState& state);
goals::WeeklyReviewSheet::Sources weeklyReviewSources(AppState& state);

}  // namespace window
}  // namespace wendril
