/*
 * Sorts creation times into age groups with their headings, and works out the end padding of a
 * chip strip and whether a chat is near its bottom, all from the arguments alone.
 */
#include "viewlogic/AddedBucket.h"

namespace wendril {

QString AddedBuckets::title(AddedBucket bucket)
{
    switch (bucket) {
    case AddedBucket::Today:
        return QStringLiteral("Added today");
    case AddedBucket::ThisWeek:
        return QStringLiteral("Added this week");
    case AddedBucket::Older:
        return QStringLiteral("Older");
    }
    return {};
}

AddedBucket AddedBuckets::bucket(const QDateTime& createdAt, const QDateTime& now, const Calendar& calendar)
{
    const QDateTime startOfToday = calendar.startOfDay(now);
    if (createdAt >= startOfToday)
        return AddedBucket::Today;
    // With today the 15th, this is the start of the 8th: a time on the 8th is this week, one on
    // the 7th older.
    const std::optional<QDateTime> weekAgo = calendar.startOfDayAfter(startOfToday, -7);
    if (weekAgo && createdAt >= *weekAgo)
        return AddedBucket::ThisWeek;
    return AddedBucket::Older;
}

double CalendarStripAnchor::trailingPadding(double bandWidth, double lastChipWidth, double trailingInset)
{
    const double padding = bandWidth - lastChipWidth - trailingInset;
    // Comparisons with NaN are false, so any value that is not a number ends here.
    if (padding >= 0 && lastChipWidth > 0 && bandWidth > 0)
        return padding;
    return 0;
}

bool ChatScrollFollow::isNearBottom(
    double contentOffsetY, double containerHeight, double contentHeight, double threshold)
{
    // Content shorter than its container counts as at the bottom whatever the offset.
    return contentOffsetY + containerHeight >= contentHeight - threshold || containerHeight >= contentHeight;
}

}  // namespace wendril
