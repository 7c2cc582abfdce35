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
    return locale.toString(local.time(), QStringLiteral("HH:mm"));
}

QString shortTimeRange(const QDateTime& from, const QDateTime& to, const QLocale& locale, const QTimeZone& zone)
{
    const QDateTime start = from.toTimeZone(zone);
    const QDateTime end = to.toTimeZone(zone);
    if (start.date() == end.date() && start.time().hour() == end.time().hour()
        && start.time().minute() == end.time().minute())
        return shortTime(from, locale, zone);
    if (!usesTwelveHourClock(locale))
        return locale.toString(start.time(), QStringLiteral("HH:mm")) + QChar(0x2013)
            + locale.toString(end.time(), QStringLiteral("HH:mm"));
    const QString dash = QStringLiteral("\u2009\u2013\u2009");
    const bool samePeriod = start.date() == end.date() && (start.time().hour() < 12) == (end.time().hour() < 12);
    if (samePeriod) {
        // The start without its day period (the end time carries it), in the
        // locale's digits like the rest of the span. With no period in the
        // pattern "h" counts to 23, so the hour goes onto the 12-hour dial.
        const int hour = start.time().hour() % 12 == 0 ? 12 : start.time().hour() % 12;
        return locale.toString(QTime(hour, start.time().minute()), QStringLiteral("h:mm")) + dash
            + shortTime(to, locale, zone);
    }
    return shortTime(from, locale, zone) + dash + shortTime(to, locale, zone);
}

}  // namespace wendril::TimeDisplay
