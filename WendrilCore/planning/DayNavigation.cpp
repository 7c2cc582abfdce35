/*
 * Converts between moments, active days and day strings, with every day boundary taken from the
 * given calendar. `date` is the strict inverse of `dayString` and calls it to check its own
 * result.
 */
#include "planning/DayNavigation.h"

namespace wendril::DayNavigation {

QDateTime activeDay(const QDateTime& now, const Calendar& calendar)
{
    const QDate today = calendar.day(now);
    // At 04:59 on Tuesday the result is the start of Monday; at 05:00 it is the start of Tuesday.
    if (calendar.hour(now) < dayFlipHour) {
        const QDate previous = today.addDays(-1);
        if (previous.isValid())
            return calendar.startOfDay(previous);
    }
    return calendar.startOfDay(today);
}

QString dayString(const QDateTime& moment, const Calendar& calendar)
{
    const QDate day = calendar.day(moment);
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

std::optional<QDateTime> date(const QString& text, const Calendar& calendar)
{
    // Skipping empty parts lets "2031-04--09" through as three good pieces, and `toInt` accepts
    // "+4" as a month; the comparison with the written-back text is what refuses both.
    const QStringList pieces = text.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.size() != 3 || pieces[0].size() != 4 || pieces[1].size() != 2 || pieces[2].size() != 2)
        return std::nullopt;
    bool okYear = false, okMonth = false, okDay = false;
    const int year = pieces[0].toInt(&okYear, 10);
    const int month = pieces[1].toInt(&okMonth, 10);
    const int day = pieces[2].toInt(&okDay, 10);
    if (!okYear || !okMonth || !okDay)
        return std::nullopt;
    const QDate candidate(year, month, day);
    if (!candidate.isValid())
        return std::nullopt;
    const QDateTime start = calendar.startOfDay(candidate);
    // Written back, the day must read exactly as given: this refuses every
    // other spelling of it.
    if (!start.isValid() || dayString(start, calendar) != text)
        return std::nullopt;
    return start;
}

}  // namespace wendril::DayNavigation
