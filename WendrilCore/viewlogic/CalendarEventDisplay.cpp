/*
 * Derives what a view shows for a calendar event from the event and the time, locale or zone
 * passed in, keeping no state. Timed events are judged by their exact ends and all-day events by
 * separate branches, which come first. titleTone builds on isOutOfOffice, and dotColor on
 * parseHex, whose number it splits into channels.
 */
#include "viewlogic/CalendarEventDisplay.h"

#include "days/TimeDisplay.h"

#include <limits>

namespace wendril::CalendarEventDisplay {

bool isCurrent(const CalendarEvent& event, const QDateTime& now)
{
    if (event.allDay || !event.startAt || !event.endAt)
        return false;
    return *event.startAt <= now && now <= *event.endAt;
}

bool isPast(const CalendarEvent& event, const QDateTime& now, const Calendar& calendar)
{
    if (event.allDay)
        return event.isOver(now, calendar);
    return event.endAt && *event.endAt < now;
}

QString timeText(const CalendarEvent& event, const QLocale& locale, const QTimeZone& zone)
{
    if (event.allDay)
        return allDayText;
    if (event.startAt && event.endAt)
        return TimeDisplay::shortTimeRange(*event.startAt, *event.endAt, locale, zone);
    return QString();
}

bool isOutOfOffice(const CalendarEvent& event)
{
    if (event.eventType == QStringLiteral("outOfOffice"))
        return true;
    if (!event.summary)
        return false;
    const QString title = event.summary->toLower();
    return title.contains(QStringLiteral("ooo")) || title.contains(QStringLiteral("out of office"));
}

TitleTone titleTone(const CalendarEvent& event)
{
    if (event.eventType == QStringLiteral("focusTime"))
        return TitleTone::Focus;
    return isOutOfOffice(event) ? TitleTone::OutOfOffice : TitleTone::Plain;
}

// Skips spaces, one '#' and a 0x prefix, then reads digits up to the first other character, so
// "#0B8043 " gives 0x0B8043.
quint32 parseHex(const QString& text)
{
    QString rest = text.trimmed();
    if (rest.startsWith(QLatin1Char('#')))
        rest.remove(0, 1);
    qsizetype i = 0;
    while (i < rest.size() && rest.at(i).isSpace())
        ++i;
    if (i + 1 < rest.size() && rest.at(i) == QLatin1Char('0')
        && (rest.at(i + 1) == QLatin1Char('x') || rest.at(i + 1) == QLatin1Char('X')))
        i += 2;
    quint64 value = 0;
    for (; i < rest.size(); ++i) {
        const char16_t c = rest.at(i).unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            break;
        // Checking the limit after each digit keeps value within 32 bits before the next
        // multiplication, so the 64-bit sum cannot overflow however long the text is.
        value = value * 16 + quint64(digit);
        if (value > std::numeric_limits<quint32>::max())
            return std::numeric_limits<quint32>::max();
    }
    return quint32(value);
}

Rgb dotColor(const std::optional<QString>& calendarColor)
{
    if (!calendarColor)
        return defaultDot;
    const quint32 value = parseHex(*calendarColor);
    // 0x0B8043 splits into red 11, green 128 and blue 67; bits above the low 24 are dropped.
    return {int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF)};
}

std::optional<QUrl> link(const CalendarEvent& event)
{
    const auto present = [](const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); };
    std::optional<QString> chosen;
    if (present(event.conferenceUrl))
        chosen = event.conferenceUrl;
    else if (present(event.htmlLink))
        chosen = event.htmlLink;
    if (!chosen)
        return std::nullopt;
    // Strict mode marks a malformed address invalid instead of repairing it, so surrounding spaces
    // are trimmed first.
    const QUrl url(chosen->trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The host test also turns away addresses with a web scheme but no server name.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

}  // namespace wendril::CalendarEventDisplay
