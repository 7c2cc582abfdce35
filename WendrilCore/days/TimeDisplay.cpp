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

}  // namespace wendril::TimeDisplay
