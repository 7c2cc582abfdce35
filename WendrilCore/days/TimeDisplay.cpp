#include "days/TimeDisplay.h"

namespace wendril::TimeDisplay {

bool usesTwelveHourClock(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    return format.contains(QLatin1Char('a'), Qt::CaseInsensitive);
}

QString shortTime(const QDateTime& moment, const QLocale& locale, const QTimeZone& zone)
{
    const QDateTime local = moment.toTimeZone(zone);
    if (usesTwelveHourClock(locale))
        return locale.toString(local.time(), QStringLiteral("h:mm AP"));
    return local.time().toString(QStringLiteral("HH:mm"));
}

QString shortTimeRange(const QDateTime& from, const QDateTime& to, const QLocale& locale, const QTimeZone& zone)
{
    const QDateTime start = from.toTimeZone(zone);
    const QDateTime end = to.toTimeZone(zone);
    if (start.date() == end.date() && start.time().hour() == end.time().hour()
        && start.time().minute() == end.time().minute())
        return shortTime(from, locale, zone);
    if (!usesTwelveHourClock(locale))
        return start.time().toString(QStringLiteral("HH:mm")) + QChar(0x2013)
            + end.time().toString(QStringLiteral("HH:mm"));
    const QString dash = QStringLiteral("\u2009\u2013\u2009");
    const bool samePeriod = start.date() == end.date() && (start.time().hour() < 12) == (end.time().hour() < 12);
    if (samePeriod) {
        // The start without its day period: the end time carries it.
        const int hour = start.time().hour() % 12 == 0 ? 12 : start.time().hour() % 12;
        return QStringLiteral("%1:%2").arg(hour).arg(start.time().minute(), 2, 10, QLatin1Char('0')) + dash
            + shortTime(to, locale, zone);
    }
    return shortTime(from, locale, zone) + dash + shortTime(to, locale, zone);
}

}  // namespace wendril::TimeDisplay
