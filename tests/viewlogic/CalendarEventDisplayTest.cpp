/*
 * Checks how a calendar event is turned into what the user sees: whether it is running or over,
 * its time text, the tone of its title, its dot colour and the link it opens. The tests build
 * small events holding little more than the fields under test and pass in the clock, locale and
 * zone, so nothing is read from the system apart from the default locale in the all-day text
 * check. Most tests walk a table of cases, and several of the rows sit exactly on a boundary.
 */
#include "viewlogic/CalendarEventDisplay.h"

#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::utc;

const Calendar calendar{QTimeZone::utc()};

// Either end may be absent, which is how the tests build an event that starts but has no known
// finish.
CalendarEvent timed(std::optional<QDateTime> start, std::optional<QDateTime> end)
{
    CalendarEvent event;
    event.id = QStringLiteral("e");
    event.summary = QStringLiteral("Stand-up");
    event.startAt = start;
    event.endAt = end;
    return event;
}

// Carries only a date string and no start or end instants, so any answer about it has to come from
// the calendar day.
CalendarEvent allDay(const QString& day)
{
    CalendarEvent event;
    event.id = QStringLiteral("a");
    event.allDay = true;
    event.startDate = day;
    return event;
}

TEST(CalendarEventDisplay, CurrentAndPastAtTheEdges)
{
    const CalendarEvent meeting = timed(utc(2026, 3, 10, 9, 0, 0), utc(2026, 3, 10, 10, 0, 0));
    struct Case {
        const char* name;
        QDateTime now;
        bool current;
        bool past;
    };
    // Both ends are inclusive for "current": at 10:00:00 the meeting still runs, and one second
    // later it is past. No row is both current and past, and before the start it is neither.
    for (const Case& c : {Case{"before", utc(2026, 3, 10, 8, 59, 0), false, false},
             Case{"at the start", utc(2026, 3, 10, 9, 0, 0), true, false},
             Case{"half way", utc(2026, 3, 10, 9, 30, 0), true, false},
             Case{"at the end", utc(2026, 3, 10, 10, 0, 0), true, false},
             Case{"after", utc(2026, 3, 10, 10, 0, 1), false, true}}) {
        EXPECT_EQ(CalendarEventDisplay::isCurrent(meeting, c.now), c.current) << c.name;
        EXPECT_EQ(CalendarEventDisplay::isPast(meeting, c.now, calendar), c.past) << c.name;
    }
    // Without an end the event is neither current half an hour in nor past two days later, and it
    // has no time text, because no duration is assumed.
    const CalendarEvent open = timed(utc(2026, 3, 10, 9, 0, 0), std::nullopt);
    EXPECT_FALSE(CalendarEventDisplay::isCurrent(open, utc(2026, 3, 10, 9, 30, 0)));
    EXPECT_FALSE(CalendarEventDisplay::isPast(open, utc(2026, 3, 12, 9, 30, 0), calendar));
    EXPECT_EQ(CalendarEventDisplay::timeText(open, QLocale(QLocale::English, QLocale::UnitedKingdom), QTimeZone::utc()), "");

    const CalendarEvent holiday = allDay(QStringLiteral("2026-03-10"));
    // An all-day event is not reported as current even at noon on its own day. It turns past at
    // the next midnight in the calendar's zone, so 23:59 is still too early.
    EXPECT_FALSE(CalendarEventDisplay::isCurrent(holiday, utc(2026, 3, 10, 12, 0, 0)));
    EXPECT_FALSE(CalendarEventDisplay::isPast(holiday, utc(2026, 3, 10, 23, 59, 0), calendar));
    EXPECT_TRUE(CalendarEventDisplay::isPast(holiday, utc(2026, 3, 11, 0, 0, 0), calendar));
    EXPECT_EQ(CalendarEventDisplay::timeText(holiday, QLocale(), QTimeZone::utc()), "All day");
}

TEST(CalendarEventDisplay, TimeTextFollowsTheLocaleClock)
{
    const CalendarEvent meeting = timed(utc(2026, 3, 10, 14, 30, 0), utc(2026, 3, 10, 15, 30, 0));
    // The German locale uses a 24-hour clock, and the two times are joined by an en dash (U+2013)
    // without spaces.
    EXPECT_EQ(CalendarEventDisplay::timeText(meeting, QLocale(QLocale::German, QLocale::Germany), QTimeZone::utc()),
        QStringLiteral("14:30\u201315:30"));
    // Only the PM marker is checked, because the spacing around it comes from Qt's locale data and
    // can differ between Qt versions.
    EXPECT_TRUE(CalendarEventDisplay::timeText(meeting, QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc())
                    .contains(QStringLiteral("PM")));
}

TEST(CalendarEventDisplay, TitleTone)
{
    struct Case {
        std::optional<QString> type;
        std::optional<QString> title;
        CalendarEventDisplay::TitleTone tone;
    };
    using Tone = CalendarEventDisplay::TitleTone;
    // The event type outranks the title: a focusTime event titled "OOO: travel" stays Focus.
    // Without a type the title is searched for "ooo" in any letter case and anywhere in a word,
    // which is why "Cooordinate" matches. An event with neither field is Plain.
    for (const Case& c : {Case{QStringLiteral("focusTime"), QStringLiteral("OOO: travel"), Tone::Focus},
             Case{std::nullopt, QStringLiteral("OOO: travel"), Tone::OutOfOffice},
             Case{std::nullopt, QStringLiteral("Out of Office"), Tone::OutOfOffice},
             Case{std::nullopt, QStringLiteral("Cooordinate"), Tone::OutOfOffice},
             Case{QStringLiteral("outOfOffice"), std::nullopt, Tone::OutOfOffice},
             Case{std::nullopt, std::nullopt, Tone::Plain}, Case{std::nullopt, QStringLiteral("Lunch"), Tone::Plain}}) {
        CalendarEvent event;
        event.eventType = c.type;
        event.summary = c.title;
        EXPECT_EQ(CalendarEventDisplay::titleTone(event), c.tone) << c.title.value_or("-").toStdString();
    }
}

TEST(CalendarEventDisplay, DotColours)
{
    using Rgb = CalendarEventDisplay::Rgb;
    struct Case {
        std::optional<QString> text;
        Rgb rgb;
    };
    // The text is read as one hexadecimal number and its low 24 bits become the colour. So
    // #FF0B8043 loses its leading FF, and #ABC is 0x000ABC, giving 0, 10, 188 rather than the
    // doubled digits of CSS shorthand. Reading stops at the first character that is not a hex
    // digit, so #12zz is 0x12. Surrounding whitespace, a leading # and a 0x prefix are all
    // accepted, and absent text gives the default 66, 133, 244.
    for (const Case& c : {Case{QStringLiteral("#0B8043"), Rgb{11, 128, 67}}, Case{QStringLiteral("0B8043"), Rgb{11, 128, 67}},
             Case{QStringLiteral(" #0b8043\n"), Rgb{11, 128, 67}}, Case{QStringLiteral("#FF0B8043"), Rgb{11, 128, 67}},
             Case{QStringLiteral("#ABC"), Rgb{0, 10, 188}}, Case{QStringLiteral("0x0B8043"), Rgb{11, 128, 67}},
             Case{QStringLiteral("#12zz"), Rgb{0, 0, 0x12}}, Case{QString(), Rgb{0, 0, 0}},
             Case{std::nullopt, Rgb{66, 133, 244}}}) {
        EXPECT_EQ(CalendarEventDisplay::dotColor(c.text), c.rgb) << c.text.value_or("none").toStdString();
    }
}

TEST(CalendarEventDisplay, LinksOpenOnlyOnTheWeb)
{
    // Flattens the optional URL to a string, with "none" for no link, so that a failed comparison
    // prints something readable.
    const auto link = [](std::optional<QString> conference, std::optional<QString> page) {
        CalendarEvent event;
        event.conferenceUrl = conference;
        event.htmlLink = page;
        const auto url = CalendarEventDisplay::link(event);
        return url ? url->toString() : QStringLiteral("none");
    };
    // The conference link takes precedence over the event's own page when both are present.
    EXPECT_EQ(link(QStringLiteral("https://meet.example/abc"), QStringLiteral("https://cal.example/e")), "https://meet.example/abc");
    EXPECT_EQ(link(std::nullopt, QStringLiteral("https://cal.example/e")), "https://cal.example/e");
    EXPECT_EQ(link(QStringLiteral(""), QStringLiteral("https://cal.example/e")), "https://cal.example/e")
        << "an empty conference link counts as absent";
    EXPECT_EQ(link(QStringLiteral("file:///etc/passwd"), QStringLiteral("https://cal.example/e")), "none")
        << "a link that will not open does not fall back";
    EXPECT_EQ(link(QStringLiteral("javascript:alert(1)"), std::nullopt), "none");
    EXPECT_EQ(link(std::nullopt, std::nullopt), "none");
}

}  // namespace
}  // namespace wendril
