/*
 * Fills the record a Today page is drawn from and decides two small rules for its lines.
 * TodayPage::record() copies the day's state out of the view model, and FirstPageRules picks the
 * open line's placeholder and a filled line's tag without keeping any state.
 */
#include "daypage/DayPageData.h"

#include "assistant/ChipEngine.h"
#include "stores/FollowUpStore.h"
#include "stores/TodayViewModel.h"
#include "writes/WaitingMarkers.h"

namespace wendril::daypage {

DayPageData TodayPage::record(const stores::TodayViewModel& viewModel, const stores::FollowUpStore& followUps,
    int pastItsDayCount, const QDateTime& now, const Calendar& calendar)
{
    DayPageData data;
    data.day = viewModel.todayAnchor();
    data.plan = viewModel.plan();
    data.candidates = viewModel.candidates();
    data.leftovers = viewModel.leftovers();
    // A follow-up whose task is already on today's plan shows only there.
    data.followUps = WaitingQuiet::followUpRows(followUps.dueEntries(), viewModel.plan());
    data.projectNames = viewModel.projectNames();
    data.folderNames = viewModel.folderNames();
    data.projectGoalIds = viewModel.projectGoalIds();
    data.hasEvents = viewModel.hasEvents();
    data.dropRefusedIds = viewModel.dropRefusedIds();
    data.carrySourcePhrase = viewModel.carrySourcePhrase();
    data.isDayClosed = ChipEngine::isDayClosed(viewModel.lastClosedDate(), now, calendar);
    data.pastItsDayCount = pastItsDayCount;
    return data;
}

FirstPageRules::Placeholder FirstPageRules::placeholder(const std::optional<QString>& armedGoalTitle, bool isDayOne,
    bool isActiveDay, bool hasSuggestions)
{
    // The armed goal wins over the other three inputs, which are then not read; the true flag
    // tells the caller that the text names a goal.
    if (armedGoalTitle)
        return {FocusGoals::armedPlaceholder(*armedGoalTitle), true};
    return {TodayHeader::linePlaceholder(isDayOne && isActiveDay, hasSuggestions), false};
}

std::optional<TodayHeader::Tag> FirstPageRules::lineTag(const WendrilTask& task, const QDateTime& dayEnd,
    const QHash<QString, QString>& projectGoalIds, const std::vector<Goal>& goals)
{
    // There is no lower bound, so an overdue task counts too. The end is exclusive: with dayEnd at
    // midnight, 23:59 gives the due tag and 00:00 goes on to the goal.
    if (!task.completed && !task.canceled && task.dueAt && *task.dueAt < dayEnd)
        return TodayHeader::Tag::due();
    // The same goal the suggestion rows name: the task's own, else its project's.
    if (const std::optional<QString> title = TodayHeader::focusGoalTitle(task, projectGoalIds, goals))
        return TodayHeader::Tag::goal(*title);
    return std::nullopt;
}

}  // namespace wendril::daypage
