/*
 * Converts between Things' packed day numbers, calendar days and ISO 8601 text, keeping no state;
 * the caller supplies the time zone wherever one matters.
 */
#include "things/ThingsDates.h"

#include "coding/ApiDates.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace wendril::ThingsDates {

// 4 March 2025 gives 132710400 + 12288 + 512 = 132723200. Nothing is range-checked here: a month
// of 16 would carry into the year.
qint64 pack(int year, int month, int day)
{
    return qint64(year) * 65536 + qint64(month) * 4096 + qint64(day) * 128;
}

std::optional<QString> midnight(qint64 packed, const QTimeZone& zone)
{
    if (packed == 0)
        return std::nullopt;
    const qint64 year = (packed >> 16) & 0xFFFF;
    const int month = int((packed >> 12) & 0xF);
    const int dayOfMonth = int((packed >> 7) & 0x1F);
    if (year - 2000 < 0 || year - 2000 > 100)
        return std::nullopt;
    // QDate refuses a month or day of 0 and days a month lacks, which is the
    // read-back check: only a day that exists as written passes.
    const QDate date(int(year), month, dayOfMonth);
    if (!date.isValid())
        return std::nullopt;
    // Where the clocks skip midnight, the day starts later, for instance at 01:00, and that time
    // is what gets written.
    const QDateTime start = date.startOfDay(zone);
    if (!start.isValid() || start.date() != date)
        return std::nullopt;
    const int offset = start.offsetFromUtc();
    QString text = start.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    if (offset == 0)
        return text + QLatin1Char('Z');
    // The sign is written separately, so the split works on the absolute value: -12600 seconds are
    // 210 minutes, written "-03:30".
    const int minutes = qAbs(offset) / 60;
    text += offset < 0 ? QLatin1Char('-') : QLatin1Char('+');
    text += QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return text;
}

std::optional<QString> day(const QString& isoDateTime, const QTimeZone& zone)
{
    const std::optional<QDateTime> moment = ApiDates::parse(isoDateTime);
    if (!moment || !moment->isValid())
        return std::nullopt;
    const QDateTime inUtc = moment->toUTC();
    // "2025-03-04T00:00:00Z" stays 4 March even in a zone behind UTC, where the local date is
    // still 3 March.
    const QDate date = inUtc.time() == QTime(0, 0) ? inUtc.date() : moment->toTimeZone(zone).date();
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

}  // namespace wendril::ThingsDates
