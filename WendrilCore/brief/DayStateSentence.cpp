/*
 * The order of the tests is the priority: with both reviews pending the goal review wins, and a
 * day both finished and closed gives the finish prompt.
 */
#include "brief/DayStateSentence.h"

namespace wendril::DayStateSentence {

std::optional<Prompt> resolve(bool isWeeklyReviewPending, bool isDayFinished, bool isDayClosed, bool showsGoalReview)
{
    if (showsGoalReview)
        return Prompt::link(goalReviewLabel, Action::StartGoalReview);
    if (isWeeklyReviewPending)
        return Prompt::link(weeklyReviewLabel, Action::WeeklyReview);
    if (isDayFinished)
        return Prompt::finish();
    if (isDayClosed)
        return Prompt::note(dayClosedLine);
    return std::nullopt;
}

}  // namespace wendril::DayStateSentence
