#pragma once

#include "models/CalendarEvent.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <QUrl>

#include <optional>

namespace wendril {

// How a cached calendar event shows in a list or a day strip: whether it is
// happening or over, its time text, its title's tone, its dot colour and the
// link a click opens. One set of rules for every view that shows events.
namespace CalendarEventDisplay {

// A timed event with both ends, from its start to its end, both included;
// never an all-day event.
bool isCurrent(const CalendarEvent& event, const QDateTime& now);
// An all-day event from the start of the day after its day; a timed one
// strictly after its end (never without an end).
bool isPast(const CalendarEvent& event, const QDateTime& now, const Calendar& calendar);

inline const QString allDayText = QStringLiteral("All day");
// "All day", the span of a timed event with both ends, else empty.
QString timeText(const CalendarEvent& event, const QLocale& locale, const QTimeZone& zone);

// The type "outOfOffice", or a title holding "ooo" or "out of office" in any case.
bool isOutOfOffice(const CalendarEvent& event);
enum class TitleTone { Focus, OutOfOffice, Plain };
// Focus time wins over out of office.
TitleTone titleTone(const CalendarEvent& event);

// The leading hexadecimal number of a colour text ("#0B8043", "0x0b8043",
// "0B8043 "), 0 without digits; a value past 32 bits stops at the largest.
quint32 parseHex(const QString& text);
struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
// The low 24 bits of the parsed colour; the calendar blue without a colour.
Rgb dotColor(const std::optional<QString>& calendarColor);
inline constexpr Rgb defaultDot{66, 133, 244};

// The conference link, else the web page; an empty text counts as absent.
// Only http and https open: any other chosen link opens nothing (a bad
// conference link does not fall back to the web page).
std::optional<QUrl> link(const CalendarEvent& event);

}  // namespace CalendarEventDisplay

}  // namespace wendril
