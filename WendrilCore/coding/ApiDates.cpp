/*
 * Reads timestamps with a required zone into UTC moments, and writes moments as UTC text in whole
 * seconds. `parse` walks the text once from left to right and gives no value at the first part
 * that does not fit.
 */
#include "coding/ApiDates.h"

#include <QTimeZone>

namespace wendril::ApiDates {

namespace {

// The value of `count` ASCII digits from `at`, or -1 when any is not one.
int digits(QStringView text, qsizetype at, qsizetype count)
{
    // Does no bounds check, so callers make sure that `at + count` lies within the text.
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

}  // namespace

std::optional<QDateTime> parse(const QString& text)
{
    // Read by hand rather than by a pattern: a pulled page holds several for
    // each of its records.
    const QStringView view(text);
    constexpr qsizetype secondsEnd = 19;  // "YYYY-MM-DDTHH:MM:SS"
    // The length test comes first and demands a character beyond the seconds, which keeps the
    // fixed positions and `view[at]` below in range.
    if (view.size() <= secondsEnd || view[4] != u'-' || view[7] != u'-' || (view[10] != u'T' && view[10] != u't')
        || view[13] != u':' || view[16] != u':')
        return std::nullopt;
    const int year = digits(view, 0, 4), month = digits(view, 5, 2), day = digits(view, 8, 2);
    const int hour = digits(view, 11, 2), minute = digits(view, 14, 2), second = digits(view, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;

    qsizetype at = secondsEnd;
    int milliseconds = 0;
    if (view[at] == u'.') {
        qsizetype fraction = 0;
        while (at + 1 + fraction < view.size() && digits(view, at + 1 + fraction, 1) >= 0)
            ++fraction;
        if (fraction < 1 || fraction > 9)
            return std::nullopt;
        // Pads or cuts the fraction to three digits without rounding: ".5" gives 500 and ".1239"
        // gives 123.
        for (qsizetype i = 0; i < 3; ++i)
            milliseconds = milliseconds * 10 + (i < fraction ? digits(view, at + 1 + i, 1) : 0);
        at += 1 + fraction;
    }
    if (at >= view.size())
        return std::nullopt;

    int offsetSeconds = 0;
    const QChar zone = view[at];
    if (zone == u'Z' || zone == u'z') {
        if (at + 1 != view.size())
            return std::nullopt;
    } else if (zone == u'+' || zone == u'-') {
        // The offset must be the last six characters, as in "+02:00"; "+0200" and "+02" are
        // refused.
        if (at + 6 != view.size() || view[at + 3] != u':')
            return std::nullopt;
        const int hours = digits(view, at + 1, 2), minutes = digits(view, at + 4, 2);
        if (hours < 0 || minutes < 0 || hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (zone == u'-' ? -1 : 1);
    } else {
        return std::nullopt;
    }

    const QDate date(year, month, day);
    const QTime time(hour, minute, second, milliseconds);
    // Digits alone do not make a date: February 30 or a second of 60 is refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Local time is UTC plus the offset, so the offset is subtracted: 2024-03-01T00:30:00+02:00
    // becomes 22:30 UTC on February 29.
    return QDateTime(date, time, QTimeZone::utc()).addSecs(-offsetSeconds);
}

// Milliseconds are dropped, so a moment parsed with a fraction does not survive the round trip
// exactly.
QString format(const QDateTime& moment)
{
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

}  // namespace wendril::ApiDates
