/*
 * Checks the day resolution rules without a database: whether a day is resolved, which earlier
 * days remain open, what counts as a day string, and how a stored last closed day is normalised.
 * The open tail tests pass in a predicate that says whether a day is resolved, and compare the
 * returned day starts. Berlin and New York calendars take the walk over month, year and clock
 * changes.
 */
#include "planning/DayResolution.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace wendril {
namespace {

// The locale must stay above the calendars, which are constructed from it when the program starts.
const QLocale english(QLocale::English, QLocale::UnitedStates);
const Calendar berlin(QTimeZone("Europe/Berlin"), Qt::Monday, english);
const Calendar newYork(QTimeZone("America/New_York"), Qt::Sunday, english);

QDateTime at(const Calendar& calendar, int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), calendar.timeZone());
}

// The day's start is taken from the calendar instead of being built as 00:00, so expected values
// follow the same rule as the days that openTail passes to its predicate.
QDateTime dayStart(const Calendar& calendar, int year, int month, int day)
{
    return calendar.startOfDay(QDate(year, month, day));
}

TEST(DayResolution, IsResolvedTable)
{
    struct Case {
        const char* name;
        int open;
        std::optional<QString> lastClosed;
        int resolvedCarries;
        bool resolved;
    };
    // The two malformed dates show why the shape is checked before comparing. As text, 2026-3-5
    // sorts after 2026-03-05 because 3 is greater than 0, and the form with a trailing space sorts
    // after it because it is longer. A plain text comparison would take both as closed later. A
    // negative open count is treated like zero.
    const Case cases[] = {
        {"nothing open", 0, std::nullopt, 0, true},
        {"negative count", -2, QStringLiteral("2026-03-01"), 0, true},
        {"closed that day", 3, QStringLiteral("2026-03-05"), 0, true},
        {"closed later", 3, QStringLiteral("2026-03-06"), 0, true},
        {"closed the day before, carries open", 3, QStringLiteral("2026-03-04"), 2, false},
        {"closed the day before, carries answered", 3, QStringLiteral("2026-03-04"), 3, true},
        {"closed day not in day-string form", 3, QStringLiteral("2026-3-5"), 0, false},
        {"closed day later only as text", 3, QStringLiteral("2026-03-05 "), 0, false},
        {"nothing closed", 1, std::nullopt, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DayResolution::isResolved(QStringLiteral("2026-03-05"), c.open, c.lastClosed, c.resolvedCarries),
            c.resolved)
            << c.name;
    }
}

// Steps must follow calendar days, not 24 hours. From 30 March 00:00 in Berlin, 24 hours back is
// 23:00 on 28 March, because 29 March lasts 23 hours, and the predicate would reject that as no
// day start. In the New York case three days back from 1 January end at 29 December, so 28
// December is left out although it is unresolved.
TEST(DayResolution, OpenTailWalksBackOverMonthEndsAndClockChanges)
{
    auto onlyUnresolved = [](const std::vector<QDate>& unresolved, const Calendar& calendar) {
        // The list is copied into the predicate because the parameter ends with the outer call.
        // The calendar is held by reference, which requires one that outlives the predicate, as
        // the constants above do.
        return [unresolved, &calendar](const QDateTime& day) {
            EXPECT_EQ(day, calendar.startOfDay(day)) << "asked with a day's start";
            // The predicate returns true for resolved, so a day found in the list has to give
            // false.
            return std::find(unresolved.begin(), unresolved.end(), calendar.day(day)) == unresolved.end();
        };
    };
    const QDateTime activeMarch2 = dayStart(berlin, 2026, 3, 2);
    // The day before is unresolved here, so an empty result comes from the look back of zero or
    // less and not from a lack of open days.
    EXPECT_TRUE(DayResolution::openTail(activeMarch2, 0, berlin, onlyUnresolved({QDate(2026, 3, 1)}, berlin)).empty());
    EXPECT_TRUE(DayResolution::openTail(activeMarch2, -3, berlin, onlyUnresolved({QDate(2026, 3, 1)}, berlin)).empty());

    EXPECT_EQ(DayResolution::openTail(
                  activeMarch2, 7, berlin, onlyUnresolved({QDate(2026, 2, 27), QDate(2026, 3, 1)}, berlin)),
        (std::vector<QDateTime>{dayStart(berlin, 2026, 3, 1), dayStart(berlin, 2026, 2, 27)}));

    // Looking back from the Monday after the change crosses the 23-hour day.
    EXPECT_EQ(DayResolution::openTail(dayStart(berlin, 2026, 3, 30), 7, berlin,
                  onlyUnresolved({QDate(2026, 3, 29), QDate(2026, 3, 28), QDate(2026, 3, 23)}, berlin)),
        (std::vector<QDateTime>{dayStart(berlin, 2026, 3, 29), dayStart(berlin, 2026, 3, 28), dayStart(berlin, 2026, 3, 23)}));

    // From New Year's Day over the year end, in New York.
    EXPECT_EQ(DayResolution::openTail(dayStart(newYork, 2027, 1, 1), 3, newYork,
                  onlyUnresolved({QDate(2026, 12, 31), QDate(2026, 12, 29), QDate(2026, 12, 28)}, newYork)),
        (std::vector<QDateTime>{dayStart(newYork, 2026, 12, 31), dayStart(newYork, 2026, 12, 29)}));
}

// The check covers shape alone, four, two and two digits joined by hyphens, so month 13 and day 45
// pass. Length is not enough either: -2026-03-0 has ten characters but its hyphens are in the
// wrong places.
TEST(DayResolution, DayStringShape)
{
    for (const char* text : {"2026-03-05", "2026-13-45", "0000-00-00"})
        EXPECT_TRUE(DayResolution::isDayString(QString::fromLatin1(text))) << text;
    // Digits of other scripts count as numbers.
    EXPECT_TRUE(DayResolution::isDayString(QStringLiteral("٢٠٢٦-٠٣-٠٥")));
    for (const char* text : {"2026-3-05", "2026/03/05", "2026-03-05 ", "20260305", "", "2026-03-0a", "-2026-03-0"})
        EXPECT_FALSE(DayResolution::isDayString(QString::fromLatin1(text))) << text;
}

// A stored day before today is kept. Today or a future day becomes today if the morning plan is
// for today, otherwise yesterday, and text that is no day string gives nothing.
TEST(LifecycleMigration, NormalizesTheLastClosedDay)
{
    struct Case {
        const char* name;
        std::optional<QString> stored;
        std::optional<QString> morningPlan;
        QDateTime now;
        std::optional<QString> result;
    };
    const QDateTime thursday = at(berlin, 2026, 3, 5, 10);
    // In the small hours case it is 01:00 on 6 March, so the stored 5 March is already an earlier
    // day and stays. If the 5th still counted as today, the missing plan would turn it into 4
    // March.
    const std::vector<Case> cases = {
        {"absent", std::nullopt, std::nullopt, thursday, std::nullopt},
        {"no day string", QStringLiteral("yesterday"), std::nullopt, thursday, std::nullopt},
        {"short form", QStringLiteral("2026-3-5"), QStringLiteral("2026-03-05"), thursday, std::nullopt},
        {"future, no plan", QStringLiteral("2099-01-01"), std::nullopt, thursday, QStringLiteral("2026-03-04")},
        {"future, planned today", QStringLiteral("2099-01-01"), QStringLiteral("2026-03-05"), thursday,
            QStringLiteral("2026-03-05")},
        {"today, planned today", QStringLiteral("2026-03-05"), QStringLiteral("2026-03-05"), thursday,
            QStringLiteral("2026-03-05")},
        {"today, planned yesterday", QStringLiteral("2026-03-05"), QStringLiteral("2026-03-04"), thursday,
            QStringLiteral("2026-03-04")},
        {"earlier", QStringLiteral("2026-03-01"), std::nullopt, thursday, QStringLiteral("2026-03-01")},
        // Today is the calendar day of now, not the active day.
        {"small hours", QStringLiteral("2026-03-05"), std::nullopt, at(berlin, 2026, 3, 6, 1),
            QStringLiteral("2026-03-05")},
        {"new year", QStringLiteral("2027-01-01"), std::nullopt, at(newYork, 2027, 1, 1, 9), QStringLiteral("2026-12-31")},
        {"month end", QStringLiteral("2026-03-01"), std::nullopt, at(berlin, 2026, 3, 1, 9), QStringLiteral("2026-02-28")},
    };
    for (const Case& c : cases) {
        // The case's own time zone selects the calendar, since today has to be reckoned in the
        // zone in which now was written.
        const Calendar& calendar = c.now.timeZone() == newYork.timeZone() ? newYork : berlin;
        EXPECT_EQ(LifecycleMigration::normalizedLastClosedDate(c.stored, c.morningPlan, c.now, calendar), c.result)
            << c.name;
    }
}

}  // namespace
}  // namespace wendril
