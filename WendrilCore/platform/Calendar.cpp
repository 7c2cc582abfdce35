/*
 * Answers day, week and formatting questions by first moving a moment into the calendar's zone and
 * then working on plain dates. Calculations on dates come before any return to a moment, so days
 * of 23 or 25 hours count as one. Invalid or out-of-range input comes back as an invalid date or
 * an absent value.
 */
#include "platform/Calendar.h"

namespace wendril {

namespace {

bool isWeekday(Qt::DayOfWeek day)
{
    return day >= Qt::Monday && day <= Qt::Sunday;
}

}  // namespace

Calendar::Calendar(QTimeZone timeZone) : Calendar(std::move(timeZone), QLocale().firstDayOfWeek(), QLocale()) {}

// Members are initialised in the order they are declared, so the locale is still intact when the
// first weekday is read from it; it is moved from last.
Calendar::Calendar(QTimeZone timeZone, Qt::DayOfWeek firstWeekday, QLocale locale)
    : timeZone_(std::move(timeZone)),
      firstWeekday_(isWeekday(firstWeekday) ? firstWeekday : locale.firstDayOfWeek()),
      locale_(std::move(locale))
{
}

Calendar Calendar::current()
{
    const QLocale system = QLocale::system();
    return Calendar(QTimeZone::systemTimeZone(), system.firstDayOfWeek(), system);
}

Calendar Calendar::withFirstWeekday(Qt::DayOfWeek firstWeekday) const
{
    return Calendar(timeZone_, firstWeekday, locale_);
}

QDate Calendar::startOfWeek(const QDate& day) const
{
    if (!day.isValid())
        return {};
    // Adding 7 keeps the remainder from going negative: for a Monday (1) in a week starting on
    // Sunday (7), (1 - 7 + 7) % 7 = 1 day back.
    const int daysIntoWeek = (day.dayOfWeek() - int(firstWeekday_) + 7) % 7;
    return day.addDays(-daysIntoWeek);
}

std::optional<int> Calendar::daysBetween(const QDateTime& from, const QDateTime& to) const
{
    const QDate first = day(from);
    const QDate second = day(to);
    if (!first.isValid() || !second.isValid())
        return std::nullopt;
    // From 23:59 to 00:01 the next day is 1, although two minutes passed.
    return int(first.daysTo(second));
}

QString Calendar::format(const QDateTime& moment, const QString& qtFormat) const
{
    return locale_.toString(inZone(moment), qtFormat);
}

std::optional<QDateTime> Calendar::startOfDayAfter(const QDateTime& moment, int days) const
{
    const QDate target = day(moment).addDays(days);
    if (!target.isValid())
        return std::nullopt;
    const QDateTime start = startOfDay(target);
    if (!start.isValid())
        return std::nullopt;
    return start;
}

std::optional<QDateTime> Calendar::addingDays(const QDateTime& moment, int days) const
{
    const QDateTime local = inZone(moment);
    const QDate target = local.date().addDays(days);
    if (!target.isValid())
        return std::nullopt;
    QDateTime result(target, local.time(), timeZone_);
    if (!result.isValid()) {
        // The wall-clock time does not exist that day (the clocks jumped
        // forward over it): take the same time past the day's first moment.
        result = target.startOfDay(timeZone_).addMSecs(local.time().msecsSinceStartOfDay());
        if (!result.isValid())
            return std::nullopt;
    }
    return result;
}

}  // namespace wendril
