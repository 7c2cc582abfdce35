/*
 * Computes the lists, labels and final changes of a half-year review from goals, choices and
 * dates, without storing anything itself. candidates selects the goals under review,
 * focusStepGoals narrows them by choice and adds other starred goals, focusItems reduces those to
 * the starred rows, and plan turns the outcome into updates, creates and next steps. One set of
 * stars holds both existing goal ids and the keys of new goals. The steps fit together only if
 * they are given the same candidates, choices and stars. writeOrder is separate: plan does not
 * apply it to its updates.
 */
#include "goals/HalfYearReview.h"

#include "days/DayNavigation.h"
#include "goals/GoalProgress.h"

#include <algorithm>

namespace wendril::HalfYearReview {

namespace {

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// Shared by candidates and focusStepGoals, so both steps of the review leave out the same closed
// or non-live goals.
bool isOpenLiveGoal(const Goal& goal)
{
    return goal.isOpen() && GoalRules::isLive(goal);
}

bool contains(const std::set<QString>& set, const QString& key)
{
    return set.find(key) != set.end();
}

// year × 12 + month − 1: orders months across years.
int monthIndex(const QDate& day)
{
    // December 2024 gives 2024 × 12 + 11 = 24299 and January 2025 gives 24300, so neighbouring
    // months differ by one even across a year's end.
    return day.year() * 12 + day.month() - 1;
}

}  // namespace

// These strings are written into saved drafts. If one is changed, a draft holding the old text no
// longer parses and is rejected as a whole, whereas the texts in label() can change freely.
QString rawValue(Choice choice)
{
    switch (choice) {
    case Choice::Done: return QStringLiteral("done");
    case Choice::Keep: return QStringLiteral("keep");
    case Choice::Later: return QStringLiteral("later");
    case Choice::Drop: return QStringLiteral("drop");
    }
    return {};
}

// Searches through rawValue instead of keeping a second table, so the two directions cannot
// disagree. A new choice must also be added to allChoices, or its text will not be read back. The
// comparison is case-sensitive.
std::optional<Choice> choiceFromRawValue(const QString& raw)
{
    for (const Choice choice : allChoices) {
        if (rawValue(choice) == raw)
            return choice;
    }
    return std::nullopt;
}

QString label(Choice choice)
{
    switch (choice) {
    case Choice::Done: return QStringLiteral("Done");
    case Choice::Keep: return QStringLiteral("Keep");
    case Choice::Later: return QStringLiteral("Later");
    case Choice::Drop: return QStringLiteral("Drop");
    }
    return {};
}

Choice defaultChoice(const Goal& goal)
{
    return !goal.year && !goal.isFocus ? Choice::Later : Choice::Keep;
}

// A goal missing from the map is normal: it means that the user has not chosen yet, and the
// default applies. Each step asks through this function, so an untouched goal is treated alike
// throughout.
Choice choice(const Goal& goal, const std::map<QString, Choice>& choices)
{
    const auto entry = choices.find(goal.id);
    return entry != choices.end() ? entry->second : defaultChoice(goal);
}

std::vector<Goal> candidates(const std::vector<Goal>& goals, int currentYear)
{
    std::vector<Goal> open;
    for (const Goal& goal : goals) {
        if (isOpenLiveGoal(goal))
            open.push_back(goal);
    }
    std::vector<Goal> focus, withYear, withoutYear;
    for (const Goal& goal : GoalRules::ordered(std::move(open))) {
        // With currentYear 2025, a goal for 2026 is left out, while goals for 2025, for 2024 or
        // without a year stay under review.
        if (goal.year && *goal.year > currentYear)
            continue;
        // The star is tested before the year, so a starred goal with a year lands in one group
        // only. The goals arrive already ordered and are appended one by one, which keeps the list
        // order inside each group.
        if (goal.isFocus)
            focus.push_back(goal);
        else if (goal.year)
            withYear.push_back(goal);
        else
            withoutYear.push_back(goal);
    }
    focus.insert(focus.end(), withYear.begin(), withYear.end());
    focus.insert(focus.end(), withoutYear.begin(), withoutYear.end());
    return focus;
}

int nextHalfYear(const std::optional<QDateTime>& reviewDate, const QDateTime& today, const Calendar& calendar)
{
    const QDateTime start = calendar.startOfDay(reviewDate.value_or(today));
    // Reviewing on 31 December 2025 leads to 1 January 2026 and so to 2026, while 30 June 2025
    // leads to 1 July and stays in 2025. If there is no next day, the review day's own year is
    // used.
    return calendar.day(DayNavigation::nextDayStart(start, calendar).value_or(start)).year();
}

QDateTime periodStart(const std::optional<QDateTime>& lastReviewedAt, const QDateTime& reviewDay,
    const Calendar& calendar)
{
    // The exact moment is returned, not the start of that day. Work finished later on the day of
    // the last review therefore counts towards the new period.
    if (lastReviewedAt)
        return *lastReviewedAt;
    const QDateTime yearStart = calendar.startOfDay(QDate(calendar.day(reviewDay).year(), 1, 1));
    return yearStart.isValid() ? yearStart : calendar.startOfDay(reviewDay);
}

// A review on 30 June 2025 with no earlier one gives "Close January to June". On 5 July it gives
// the same, because July is not over yet.
QString title(const std::optional<QDateTime>& lastReviewedAt, const QDateTime& reviewDay, const Calendar& calendar,
    const QLocale& locale)
{
    const QDate review = calendar.day(calendar.startOfDay(reviewDay));

    QDate first;
    if (!lastReviewedAt) {
        const QDate january(review.year(), 1, 1);
        first = january.isValid() ? january : review;
    } else {
        // The period starts the day after the last review's active day, so a
        // review written before 05:00 counts for the day before.
        const QDateTime lastDay = DayNavigation::activeDay(*lastReviewedAt, calendar);
        first = calendar.day(DayNavigation::nextDayStart(lastDay, calendar).value_or(lastDay));
    }

    // A review on a month's last day closes that month; any other day closes
    // the month before.
    const int monthLength = review.daysInMonth() > 0 ? review.daysInMonth() : 31;
    QDate last = review;
    if (review.day() != monthLength) {
        // QDate::addMonths shortens the day where needed, so 30 March becomes the last day of
        // February. Only the month of the result is used.
        const QDate monthBefore = review.addMonths(-1);
        if (monthBefore.isValid())
            last = monthBefore;
    }

    // The standalone form is the one for a month name without a day, which matters in languages
    // that inflect it.
    const QString firstName = locale.standaloneMonthName(first.month(), QLocale::LongFormat);
    const QString lastName = locale.standaloneMonthName(last.month(), QLocale::LongFormat);
    // Comparing month numbers would fail across years: December 2024 to June 2025 is 12 against 6,
    // but 24299 against 24305 as indexes. When both months are the same, or the period starts
    // after the closing month, only the first name is shown.
    if (monthIndex(first) < monthIndex(last))
        return QStringLiteral("Close ") + firstName + QStringLiteral(" to ") + lastName;
    return QStringLiteral("Close ") + firstName;
}

QString evidence(const Goal& goal, const std::vector<WendrilTask>& tasks, const std::vector<Project>& projects,
    const std::vector<Goal>& goals, const std::optional<QString>& linksStartDay, const QDateTime& since,
    const QDateTime& activeDay, const Calendar& calendar)
{
    int done = 0;
    for (const WendrilTask& task : GoalProgress::linkedTasks(goal.id, tasks, projects, goals)) {
        // completedAt is tested before it is read, so a completed task without a time is not
        // counted. Work finished exactly at the start of the period is.
        if (task.completed && !task.canceled && !task.trashedAt && task.completedAt && *task.completedAt >= since)
            ++done;
    }
    const QString count = done == 0 ? QStringLiteral("No tasks done")
        : done == 1                 ? QStringLiteral("1 task done")
                                    : QString::number(done) + QStringLiteral(" tasks done");
    const int days = GoalProgress::daysSinceMoved(goal, tasks, projects, goals, linksStartDay, activeDay, calendar);
    return count + QStringLiteral(" \u00B7 ") + lastMovedLabel(days);
}

QString lastMovedLabel(int days)
{
    // Also covers negative values, so a date ahead of the active day reads as today.
    if (days < 1)
        return QStringLiteral("last moved today");
    if (days == 1)
        return QStringLiteral("last moved yesterday");
    return QStringLiteral("last moved ") + QString::number(days) + QStringLiteral(" days ago");
}

std::vector<Goal> focusStepGoals(const std::vector<Goal>& candidates, const std::map<QString, Choice>& choices,
    const std::vector<Goal>& allGoals)
{
    std::vector<Goal> result;
    std::set<QString> candidateIds;
    for (const Goal& goal : candidates) {
        // Every candidate is recorded, not only the kept ones. Otherwise a starred goal that the
        // user chose to drop would come back through the second loop.
        candidateIds.insert(goal.id);
        if (choice(goal, choices) == Choice::Keep)
            result.push_back(goal);
    }
    // Focus goals of a later year are no candidates, yet they hold stars.
    std::vector<Goal> otherFocus;
    for (const Goal& goal : allGoals) {
        if (isOpenLiveGoal(goal) && goal.isFocus && !contains(candidateIds, goal.id))
            otherFocus.push_back(goal);
    }
    for (const Goal& goal : GoalRules::ordered(std::move(otherFocus)))
        result.push_back(goal);
    return result;
}

// Takes stars in list order. Focus goals beyond the limit start without a star, and plan then
// clears their focus unless the user stars them again.
std::set<QString> initialStars(const std::vector<Goal>& focusStepGoals)
{
    std::set<QString> stars;
    for (const Goal& goal : focusStepGoals) {
        if (int(stars.size()) == GoalRules::focusLimit)
            break;
        if (goal.isFocus)
            stars.insert(goal.id);
    }
    return stars;
}

std::optional<GoalRuleError> starRejection(int starredCount)
{
    // The count is the number of stars before the new one: at one below the limit another star is
    // accepted, at the limit it is refused.
    if (starredCount < GoalRules::focusLimit)
        return std::nullopt;
    return GoalRuleError::FocusLimitReached;
}

std::vector<FocusItem> focusItems(
    const std::vector<Goal>& focusStepGoals, const std::vector<NewGoal>& newGoals, const std::set<QString>& starred)
{
    std::vector<FocusItem> items;
    // Walks the lists rather than the set of stars, which is sorted by id, so the rows keep the
    // order of the second step.
    for (const Goal& goal : focusStepGoals) {
        if (contains(starred, goal.id))
            items.push_back({goal.id, goal.description});
    }
    for (const NewGoal& goal : newGoals) {
        if (contains(starred, goal.key) && !isBlank(goal.title))
            items.push_back({goal.key, goal.title.trimmed()});
    }
    return items;
}

std::vector<GoalUpdate> writeOrder(std::vector<GoalUpdate> updates)
{
    std::vector<GoalUpdate> ordered;
    std::vector<GoalUpdate> stars;
    ordered.reserve(updates.size());
    // Only an update that sets the star to true is held back. One that clears it or leaves it
    // unset goes straight to the first group.
    for (GoalUpdate& update : updates)
        (update.change.isFocus == std::optional<bool>(true) ? stars : ordered).push_back(std::move(update));
    for (GoalUpdate& update : stars)
        ordered.push_back(std::move(update));
    return ordered;
}

Plan plan(const std::vector<Goal>& candidates, const std::map<QString, Choice>& choices,
    const std::vector<Goal>& allGoals, const std::set<QString>& starred, const std::vector<NewGoal>& newGoals,
    const std::map<QString, QString>& nextSteps, int nextHalfYear)
{
    Plan result;

    std::set<QString> candidateIds;
    for (const Goal& goal : candidates) {
        candidateIds.insert(goal.id);
        GoalChange change;
        switch (choice(goal, choices)) {
        case Choice::Done: change.status = GoalStatus::Done; break;
        case Choice::Drop: change.status = GoalStatus::Dropped; break;
        // Later assigns an empty year and removes the star, while Done and Drop set the status
        // alone.
        case Choice::Later:
            change.year = std::optional<qint64>();
            change.isFocus = false;
            break;
        // A kept goal moves to the planned year even if it had an older year or none, and its star
        // is written whether or not it changed.
        case Choice::Keep:
            change.year = std::optional<qint64>(nextHalfYear);
            change.isFocus = contains(starred, goal.id);
            break;
        }
        result.updates.push_back({goal.id, change});
    }

    const std::vector<Goal> secondStep = focusStepGoals(candidates, choices, allGoals);
    for (const Goal& goal : secondStep) {
        // Candidates already got their update in the first loop. Skipping them here keeps to one
        // update for a goal.
        if (contains(candidateIds, goal.id))
            continue;
        const bool isStarred = contains(starred, goal.id);
        if (isStarred == goal.isFocus)
            continue;
        // Only the star is set, so a goal planned for a later year keeps that year.
        GoalChange change;
        change.isFocus = isStarred;
        result.updates.push_back({goal.id, change});
    }

    for (const NewGoal& goal : newGoals) {
        if (isBlank(goal.title))
            continue;
        result.creates.push_back(
            {goal.key, goal.title.trimmed(), goal.folderId, qint64(nextHalfYear), contains(starred, goal.key)});
    }

    // Going through focusItems leaves out text typed for a goal that has since lost its star,
    // although the map may still hold it.
    for (const FocusItem& item : focusItems(secondStep, newGoals, starred)) {
        const auto entry = nextSteps.find(item.key);
        const QString text = entry != nextSteps.end() ? entry->second.trimmed() : QString();
        if (!text.isEmpty())
            result.nextSteps.push_back({item.key, text});
    }
    return result;
}

}  // namespace wendril::HalfYearReview
