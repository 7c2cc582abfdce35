/*
 * Derives the active day from a moment and measures other days against it by calendar day.
 * Functions that take `now` work it out through `activeDay`. Those with an `activeDay` argument
 * use that moment's calendar day as given, without the early-morning shift, so callers need to
 * pass a day already worked out.
 */
#include "days/DayNavigation.h"

namespace wendril::DayNavigation {

QDateTime activeDay(const QDateTime& now, const Calendar& calendar)
{
    const QDate today = calendar.day(now);
    // At 04:59 on 5 March the result is the start of 4 March, at 05:00 that of 5 March.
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
    // Some other spellings pass the piece checks: 2026--03-05 loses its empty piece and 2026-+5-01
    // parses as month 5. Only the comparison at the end refuses them.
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

std::optional<QDateTime> nextDayStart(const QDateTime& day, const Calendar& calendar)
{
    return calendar.startOfDayAfter(day, 1);
}

QDateTime dayWindowEnd(const QDateTime& day, const Calendar& calendar)
{
    if (std::optional<QDateTime> next = nextDayStart(day, calendar))
        return *next;
    // A day with a clock change is not 86400 seconds long, so the fixed length is only the
    // fallback.
    return calendar.startOfDay(day).addSecs(86400);
}

bool isActiveDay(const QDateTime& moment, const QDateTime& now, const Calendar& calendar)
{
    const QDate day = calendar.day(moment);
    // Two invalid dates compare equal, hence the validity check. The moment itself is not shifted:
    // at 02:00 on 5 March, 23:00 on 4 March is in the active day and 01:00 on 5 March is not.
    return day.isValid() && day == calendar.day(activeDay(now, calendar));
}

int daysFromActiveDay(const QDateTime& moment, const QDateTime& now, const Calendar& calendar)
{
    return calendar.daysBetween(activeDay(now, calendar), moment).value_or(0);
}

// `last` counts by its plain calendar day, so it should be an active day's start: a raw 02:00
// moment would already differ from its own active day.
bool hasDayChanged(const QDateTime& last, const QDateTime& now, const Calendar& calendar)
{
    return activeDay(now, calendar) != calendar.startOfDay(last);
}

std::optional<QDateTime> newTaskDay(const QDateTime& viewedDay, const QDateTime& activeDay, const Calendar& calendar)
{
    // Whole days are compared, so an earlier hour of the active day is still accepted.
    if (calendar.startOfDay(viewedDay) < calendar.startOfDay(activeDay))
        return std::nullopt;
    return viewedDay;
}

DayRelation relation(const QDateTime& moment, const QDateTime& activeDay, const Calendar& calendar)
{
    const QDateTime day = calendar.startOfDay(moment);
    const QDateTime active = calendar.startOfDay(activeDay);
    if (day < active)
        return DayRelation::Past;
    if (day > active)
        return DayRelation::Future;
    return DayRelation::Active;
}

std::optional<QDateTime> normalized(const QDateTime& moment, const QDateTime& activeDay, const Calendar& calendar)
{
    if (calendar.day(moment) == calendar.day(activeDay))
        return std::nullopt;
    return calendar.startOfDay(moment);
}

QString editorialTitle(const QDateTime& moment, const Calendar& calendar)
{
    return calendar.format(moment, QStringLiteral("dddd, MMMM d"));
}

std::optional<QString> eyebrow(const QDateTime& moment, const QDateTime& activeDay, const Calendar& calendar)
{
    const std::optional<int> days = calendar.daysBetween(activeDay, moment);
    if (!days)
        return std::nullopt;
    switch (*days) {
    case 0: return QStringLiteral("TODAY");
    case 1: return QStringLiteral("TOMORROW");
    case -1: return QStringLiteral("YESTERDAY");
    default: break;
    }
    if (*days >= 2 && *days <= 6)
        return QStringLiteral("IN %1 DAYS").arg(*days);
    if (*days >= -6 && *days <= -2)
        return QStringLiteral("%1 DAYS AGO").arg(-*days);
    // Seven or more days away: with 5 March 2026 active, 11 March reads IN 6 DAYS and 12 March
    // reads MARCH 2026.
    return calendar.locale().toUpper(calendar.format(calendar.startOfDay(moment), QStringLiteral("MMMM yyyy")));
}

}  // namespace wendril::DayNavigation
