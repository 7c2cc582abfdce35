#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace wendril {

// The user's calendar: Gregorian days in a time zone, with the locale that
// names its days and months and the weekday its weeks start on. Every rule
// that asks "which day is it" takes one, so tests can run in any zone, locale
// and week at any moment.
class Calendar {
public:
    // The default locale (`QLocale()`) and that locale's first day of the week.
    explicit Calendar(QTimeZone timeZone);
    // A first weekday outside Monday..Sunday falls back to the locale's.
    Calendar(QTimeZone timeZone, Qt::DayOfWeek firstWeekday, QLocale locale);
    // The device's calendar: its current time zone, locale and first weekday.
    static Calendar current();

    const QTimeZone& timeZone() const { return timeZone_; }
    Qt::DayOfWeek firstWeekday() const { return firstWeekday_; }
    const QLocale& locale() const { return locale_; }

    // The same calendar with its weeks starting on another weekday.
    Calendar withFirstWeekday(Qt::DayOfWeek firstWeekday) const;
    // The first day of the week (by `firstWeekday()`) that contains the day.
    QDate startOfWeek(const QDate& day) const;

    QDateTime inZone(const QDateTime& moment) const { return moment.toTimeZone(timeZone_); }
    // The calendar day that contains the moment.
    QDate day(const QDateTime& moment) const { return inZone(moment).date(); }
    int hour(const QDateTime& moment) const { return inZone(moment).time().hour(); }

    // The first moment of the day in this zone (not always midnight: some
    // zones skip it when daylight saving time begins).
    QDateTime startOfDay(const QDate& day) const { return day.startOfDay(timeZone_); }
    QDateTime startOfDay(const QDateTime& moment) const { return startOfDay(day(moment)); }

    // Whole calendar days from the day of `from` to the day of `to` (negative
    // when `to` is earlier); absent when either moment is invalid.
    std::optional<int> daysBetween(const QDateTime& from, const QDateTime& to) const;

    // The moment in this calendar's zone written with Qt's date-time format
    // (e.g. "dddd" weekday, "d MMM" day and short month) in its locale.
    QString format(const QDateTime& moment, const QString& qtFormat) const;

    // The first moment of the calendar day `days` days from the moment's day
    // (earlier for negative `days`). Stepping by dates rather than by
    // wall-clock time keeps the day right when it has no midnight. Absent
    // when out of range.
    std::optional<QDateTime> startOfDayAfter(const QDateTime& moment, int days) const;

    // The same wall-clock time `days` days away; absent when out of range.
    std::optional<QDateTime> addingDays(const QDateTime& moment, int days) const;

private:
    QTimeZone timeZone_;
    Qt::DayOfWeek firstWeekday_;
    QLocale locale_;
};

}  // namespace wendril
