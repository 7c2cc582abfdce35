#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <optional>

namespace wendril {

// The user's calendar: Gregorian days in a time zone. Every rule that asks
// "which day is it" takes one, so tests can run in any zone at any moment.
class Calendar {
public:
    explicit Calendar(QTimeZone timeZone);
    // The device's calendar with its current time zone.
    static Calendar current();

    const QTimeZone& timeZone() const { return timeZone_; }

    QDateTime inZone(const QDateTime& moment) const { return moment.toTimeZone(timeZone_); }
    // The calendar day that contains the moment.
    QDate day(const QDateTime& moment) const { return inZone(moment).date(); }
    int hour(const QDateTime& moment) const { return inZone(moment).time().hour(); }

    // The first moment of the day in this zone (not always midnight: some
    // zones skip it when daylight saving time begins).
    QDateTime startOfDay(const QDate& day) const { return day.startOfDay(timeZone_); }
    QDateTime startOfDay(const QDateTime& moment) const { return startOfDay(day(moment)); }

    // The same wall-clock time `days` days away; absent when out of range.
    std::optional<QDateTime> addingDays(const QDateTime& moment, int days) const;

private:
    QTimeZone timeZone_;
};

}  // namespace wendril
