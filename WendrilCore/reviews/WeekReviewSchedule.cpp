#include "reviews/WeekReviewSchedule.h"

#include "days/DayNavigation.h"
#include "platform/PreferenceStore.h"

namespace wendril {

namespace {

// A remainder from 0 to 6 whatever the sign, so that stored review days
// outside 1..7 still give an offset within a week.
int weekModulo(int value)
{
    return ((value % 7) + 7) % 7;
}

// The weekday of the moment's calendar day, 1 Sunday to 7 Saturday (Qt
// counts 1 Monday to 7 Sunday).
int weekdayOf(const QDateTime& moment, const Calendar& calendar)
{
    return calendar.day(moment).dayOfWeek() % 7 + 1;
}

int offsetFromAnchor(const WeekReviewSchedule& schedule, const QDateTime& now, const Calendar& calendar)
{
    return weekModulo(weekdayOf(now, calendar) - schedule.anchorWeekday());
}

bool isMissing(const std::optional<QString>& text)
{
    return !text || text->isEmpty();
}

}  // namespace

WeekReviewSchedule WeekReviewSchedule::stored(const PreferenceStore& preferences)
{
    WeekReviewSchedule schedule;
    const std::optional<qint64> day = preferences.integer(reviewDayKey);
    // Values beyond an int are no weekday either; they wrap like any other
    // value above 7 rather than overflow.
    if (day && *day > 0)
        schedule.reviewDay = int(*day % 7 == 0 ? 7 : *day % 7);
    if (const std::optional<QString> position = preferences.string(foldPositionKey))
        schedule.foldPosition = *position;
    return schedule;
}

int WeekReviewSchedule::anchorWeekday() const
{
    return anchorWeekday(reviewDay, foldPosition);
}

int WeekReviewSchedule::anchorWeekday(int reviewDay, const QString& foldPosition)
{
    if (foldPosition != evening)
        return reviewDay;
    return weekModulo(reviewDay + 5) + 1;
}

QDateTime WeekReviewSchedule::latestAnchor(const QDateTime& now, const Calendar& calendar) const
{
    const QDateTime start = calendar.startOfDay(now);
    return calendar.startOfDayAfter(start, -offsetFromAnchor(*this, now, calendar)).value_or(start);
}

std::vector<QDateTime> WeekReviewSchedule::week(const QDateTime& now, const Calendar& calendar) const
{
    const QDateTime anchor = latestAnchor(now, calendar);
    const QDateTime last = isEveningFold() ? anchor : calendar.startOfDayAfter(anchor, -1).value_or(anchor);
    std::vector<QDateTime> days;
    days.reserve(7);
    for (int back = 6; back >= 0; --back)
        days.push_back(calendar.startOfDayAfter(last, -back).value_or(last));
    return days;
}

bool WeekReviewSchedule::hasHistory(
    const std::optional<QString>& historyStartDay, const QDateTime& now, const Calendar& calendar) const
{
    if (!historyStartDay)
        return false;
    return *historyStartDay <= DayNavigation::dayString(week(now, calendar).back(), calendar);
}

bool WeekReviewSchedule::isDue(const std::optional<QString>& lastWeeklyReviewDate,
    const std::optional<QString>& historyStartDay, const QDateTime& now, const Calendar& calendar) const
{
    return hasHistory(historyStartDay, now, calendar) && isDueFromAnchor(lastWeeklyReviewDate, anchorWeekday(), now, calendar);
}

bool WeekReviewSchedule::isDueFromAnchor(
    const std::optional<QString>& lastWeeklyReviewDate, int anchorWeekday, const QDateTime& now, const Calendar& calendar)
{
    const int offset = weekModulo(weekdayOf(now, calendar) - anchorWeekday);
    if (isMissing(lastWeeklyReviewDate))
        return offset == 0;
    const std::optional<QDateTime> anchor = calendar.startOfDayAfter(calendar.startOfDay(now), -offset);
    if (!anchor)
        return false;
    // The recorded date is the day of the review in the caller's calendar,
    // so the anchor day is written the same way.
    return *lastWeeklyReviewDate < DayNavigation::dayString(*anchor, calendar);
}

bool WeekReviewSchedule::isReviewed(
    const std::optional<QString>& lastWeeklyReviewDate, const QDateTime& now, const Calendar& calendar) const
{
    if (isMissing(lastWeeklyReviewDate))
        return false;
    return *lastWeeklyReviewDate >= DayNavigation::dayString(latestAnchor(now, calendar), calendar);
}

}  // namespace wendril
