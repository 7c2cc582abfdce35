/*
 * Stores two yearly review dates as text and finds the next day on which one falls. Stored text is
 * parsed strictly and checked by the factory, and a date that fails is replaced by its default.
 * The search then turns month and day into real days in the calendar's zone and picks the earliest
 * one after the given day.
 */
#include "goals/GoalReviewSchedule.h"

#include <algorithm>

namespace wendril {

namespace {

// A whole base-10 number with an optional sign and ASCII digits only: no
// blanks, so " 8" is refused where a lenient reader would take it.
std::optional<int> parseInteger(const QString& text)
{
    qsizetype index = 0;
    bool negative = false;
    if (index < text.size() && (text[index] == QLatin1Char('+') || text[index] == QLatin1Char('-'))) {
        negative = text[index] == QLatin1Char('-');
        ++index;
    }
    // Refuses an empty text and a sign with no digits after it.
    if (index == text.size())
        return std::nullopt;
    int value = 0;
    for (; index < text.size(); ++index) {
        const QChar c = text[index];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return negative ? -value : value;
}

}  // namespace

std::optional<ReviewMonthDay> ReviewMonthDay::fromStorageValue(const QString& text)
{
    const QStringList pieces = text.split(QLatin1Char('-'), Qt::KeepEmptyParts);
    // Empty pieces are kept, so "-8-01" splits into three and is refused, and "8-1" fails on
    // length. This also limits the number parser to two characters.
    if (pieces.size() != 2 || pieces[0].size() != 2 || pieces[1].size() != 2)
        return std::nullopt;
    const std::optional<int> month = parseInteger(pieces[0]);
    const std::optional<int> day = parseInteger(pieces[1]);
    if (!month || !day)
        return std::nullopt;
    return create(*month, *day);
}

QString ReviewMonthDay::storageValue() const
{
    return QString::asprintf("%02d-%02d", month_, day_);
}

std::optional<ReviewMonthDay> ReviewMonthDay::movingTo(int month) const
{
    // The length is needed for clamping: day 31 moved to April becomes 30, and moved to February
    // becomes 28.
    const int length = dayCount(month);
    if (length == 0)
        return std::nullopt;
    return create(month, std::min(day_, length));
}

namespace GoalReviewSchedule {

namespace {

ReviewMonthDay storedDate(const PreferenceStore& defaults, const QString& key, const ReviewMonthDay& fallback)
{
    const std::optional<QString> text = defaults.string(key);
    if (!text)
        return fallback;
    // Text that is present but unreadable is treated like a missing entry and is left as stored.
    return ReviewMonthDay::fromStorageValue(*text).value_or(fallback);
}

}  // namespace

std::vector<ReviewMonthDay> effectiveDates(const std::vector<ReviewMonthDay>& dates)
{
    if (dates.empty())
        return {defaultFirstDate, defaultSecondDate};
    return dates;
}

std::vector<ReviewMonthDay> reviewDates(const PreferenceStore& defaults)
{
    return {storedDate(defaults, firstDateKey, defaultFirstDate),
        storedDate(defaults, secondDateKey, defaultSecondDate)};
}

void setReviewDate(const ReviewMonthDay& date, const QString& key, PreferenceStore& defaults)
{
    defaults.setValue(key, date.storageValue());
}

std::optional<QDateTime> reviewDay(int year, const ReviewMonthDay& date, const Calendar& calendar)
{
    const QDate day(year, date.month(), date.day());
    if (!day.isValid())
        return std::nullopt;
    const QDateTime start = calendar.startOfDay(day);
    if (!start.isValid())
        return std::nullopt;
    return start;
}

QDateTime nextReviewDate(const QDateTime& after, const std::vector<ReviewMonthDay>& dates, const Calendar& calendar)
{
    // Comparing from the start of the day makes the time of day irrelevant: any hour on 1 August
    // gives the same answer.
    const QDateTime start = calendar.startOfDay(after);
    const int year = calendar.day(start).year();
    std::optional<QDateTime> earliest;
    // The following year is needed once this year's dates have passed. With the defaults, 31
    // December 2025 finds nothing later in 2025 and gives 1 August 2026.
    for (const int candidateYear : {year, year + 1}) {
        for (const ReviewMonthDay& date : effectiveDates(dates)) {
            const std::optional<QDateTime> day = reviewDay(candidateYear, date, calendar);
            // The dates are unsorted, so every candidate is compared; the first match may not be
            // the earliest.
            if (day && *day > start && (!earliest || *day < *earliest))
                earliest = day;
        }
    }
    // If no candidate day could be built, the start of the given day is returned, so the result is
    // then not a later day.
    return earliest.value_or(start);
}

QDateTime nextReviewDate(const QDateTime& after, const PreferenceStore& defaults, const Calendar& calendar)
{
    return nextReviewDate(after, reviewDates(defaults), calendar);
}

QString nextReviewLabel(const QDateTime& date, const Calendar& calendar, const QLocale& locale)
{
    return nextReviewPrefix + locale.toString(calendar.inZone(date), QStringLiteral("d MMMM"));
}

}  // namespace GoalReviewSchedule

}  // namespace wendril
