/*
 * Checks the calendar of goal reviews: month and day values without a year, how they are stored as
 * text, and which review day comes next or came last around a given moment. ReviewMonthDay refuses
 * impossible days when it is created, so the schedule works with real days only. The schedule
 * reads its two dates from a preference store and falls back to 31 December and 1 August. Days are
 * judged in the zone of the Calendar passed in.
 */
#include "goals/GoalReviewSchedule.h"
#include "goals/GoalReviewWindows.h"

#include "platform/MemoryPreferenceStore.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

// Dereferences the result of create without a check, so pass only days that exist in every year;
// 29 February does not.
ReviewMonthDay md(int month, int day)
{
    return *ReviewMonthDay::create(month, day);
}

TEST(GoalReviewSchedule, StorageValueParsesOnlyTwoDigitMonthAndDay)
{
    // Both parts need exactly two characters. A plus sign may be one of them, so +8 reads as 8,
    // while a leading space is refused. 02-29 fails because February is counted with 28 days.
    const struct {
        const char* text;
        std::optional<ReviewMonthDay> expected;
    } cases[] = {
        {"12-31", md(12, 31)}, {"08-01", md(8, 1)}, {"02-28", md(2, 28)}, {"+8-01", md(8, 1)},
        {"8-1", std::nullopt}, {"08-1", std::nullopt}, {"2026-08-01", std::nullopt}, {"08/01", std::nullopt},
        {"08-01 ", std::nullopt}, {" 8-01", std::nullopt}, {"02-29", std::nullopt}, {"00-05", std::nullopt},
        {"12-32", std::nullopt}, {"13-01", std::nullopt}, {"04-31", std::nullopt}, {"-8-01", std::nullopt},
        {"08-01-", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt}, {"ab-cd", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReviewMonthDay::fromStorageValue(QString::fromUtf8(c.text)), c.expected) << c.text;

    EXPECT_EQ(md(12, 31).storageValue(), QStringLiteral("12-31"));
    EXPECT_EQ(md(8, 1).storageValue(), QStringLiteral("08-01"));
}

TEST(GoalReviewSchedule, MonthDayValuesAlwaysNameARealDay)
{
    for (const auto& [month, day] : {std::pair{2, 29}, {0, 1}, {13, 1}, {4, 31}, {1, 0}})
        EXPECT_FALSE(ReviewMonthDay::create(month, day)) << month << "-" << day;
    EXPECT_EQ(ReviewMonthDay::dayCount(2), 28);
    // A month outside 1 to 12 has zero days instead of causing an error.
    EXPECT_EQ(ReviewMonthDay::dayCount(0), 0);
    EXPECT_EQ(ReviewMonthDay::dayCount(13), 0);

    // A day too large for the new month is cut to its last day, so 31 January becomes 28 February;
    // a day that fits is kept. A bad month gives nullopt.
    EXPECT_EQ(md(1, 31).movingTo(2), md(2, 28));
    EXPECT_EQ(md(1, 15).movingTo(2), md(2, 15));
    EXPECT_EQ(md(1, 15).movingTo(13), std::nullopt);
    EXPECT_EQ(md(1, 15).movingTo(0), std::nullopt);
}

TEST(GoalReviewSchedule, StoredDatesFallBackToTheirOwnDefaultEach)
{
    // The keys the dates have always been kept under.
    const QString firstDateKey = QStringLiteral("settings.goalReview.firstDate");
    // Written out here, so a renamed key in the code shows up as stored dates that are no longer
    // found.
    const QString secondDateKey = QStringLiteral("settings.goalReview.secondDate");
    MemoryPreferenceStore defaults;
    EXPECT_EQ(GoalReviewSchedule::reviewDates(defaults), (std::vector{md(12, 31), md(8, 1)}));

    // Read as month 31, which does not exist, so this date falls back alone and the second keeps
    // its stored 15 March.
    defaults.setValue(firstDateKey, QStringLiteral("31-12"));  // day and month swapped
    defaults.setValue(secondDateKey, QStringLiteral("03-15"));
    EXPECT_EQ(GoalReviewSchedule::reviewDates(defaults), (std::vector{md(12, 31), md(3, 15)}));

    defaults.setValue(firstDateKey, 1231);  // not text
    defaults.setValue(secondDateKey, QStringLiteral("02-29"));
    EXPECT_EQ(GoalReviewSchedule::reviewDates(defaults), (std::vector{md(12, 31), md(8, 1)}));

    // Writes only the key it is given: the second date still holds 02-29 and so still reads as 1
    // August.
    GoalReviewSchedule::setReviewDate(md(6, 5), firstDateKey, defaults);
    EXPECT_EQ(defaults.string(firstDateKey), QStringLiteral("06-05"));
    EXPECT_EQ(GoalReviewSchedule::reviewDates(defaults), (std::vector{md(6, 5), md(8, 1)}));
}

// The review days around a day, in the calendar's own zone: the same UTC
// moment can lie on different days in different zones.
TEST(GoalReviewSchedule, NextAndLatestReviewDatesAroundTheDefaults)
{
    // The latest date may be the day itself, the next must lie after it. From 15 March 2026 the
    // latest is in the year before and the next in the same year.
    const struct {
        const char* zone;
        QDateTime moment;
        QDate latest;
        QDate next;
    } cases[] = {
        {"Europe/Berlin", QDateTime(QDate(2026, 3, 15), QTime(12, 0), Qt::UTC), QDate(2025, 12, 31), QDate(2026, 8, 1)},
        // On a review day it is the latest, and the next is the following one.
        {"Europe/Berlin", QDateTime(QDate(2026, 8, 1), QTime(10, 0), Qt::UTC), QDate(2026, 8, 1), QDate(2026, 12, 31)},
        {"Europe/Berlin", QDateTime(QDate(2026, 12, 31), QTime(10, 0), Qt::UTC), QDate(2026, 12, 31), QDate(2027, 8, 1)},
        {"Europe/Berlin", QDateTime(QDate(2026, 12, 30), QTime(10, 0), Qt::UTC), QDate(2026, 8, 1), QDate(2026, 12, 31)},
        {"Europe/Berlin", QDateTime(QDate(2027, 1, 1), QTime(10, 0), Qt::UTC), QDate(2026, 12, 31), QDate(2027, 8, 1)},
        // 23:30 UTC on 31 July is already 1 August in Berlin and Auckland,
        // still 31 July in Los Angeles.
        {"Europe/Berlin", QDateTime(QDate(2026, 7, 31), QTime(23, 30), Qt::UTC), QDate(2026, 8, 1), QDate(2026, 12, 31)},
        {"Pacific/Auckland", QDateTime(QDate(2026, 7, 31), QTime(23, 30), Qt::UTC), QDate(2026, 8, 1), QDate(2026, 12, 31)},
        {"America/Los_Angeles", QDateTime(QDate(2026, 7, 31), QTime(23, 30), Qt::UTC), QDate(2025, 12, 31), QDate(2026, 8, 1)},
        // 11:00 UTC on 31 December is 1 January in Auckland.
        {"Pacific/Auckland", QDateTime(QDate(2026, 12, 31), QTime(11, 0), Qt::UTC), QDate(2026, 12, 31), QDate(2027, 8, 1)},
        {"America/Los_Angeles", QDateTime(QDate(2026, 12, 31), QTime(11, 0), Qt::UTC), QDate(2026, 12, 31), QDate(2027, 8, 1)},
    };
    for (const auto& c : cases) {
        const Calendar calendar{QTimeZone(c.zone)};
        // An empty list of dates stands for the two defaults.
        const QDateTime next = GoalReviewSchedule::nextReviewDate(c.moment, {}, calendar);
        EXPECT_EQ(next, calendar.startOfDay(c.next)) << c.zone << " " << c.moment.toString(Qt::ISODate).toStdString();
        // QDateTime compares moments and ignores the zone, so the zone needs its own check.
        EXPECT_EQ(next.timeZone(), calendar.timeZone());
        EXPECT_EQ(GoalReviewWindows::latestReviewDate(c.moment, {}, calendar), calendar.startOfDay(c.latest))
            << c.zone << " " << c.moment.toString(Qt::ISODate).toStdString();
    }
}

TEST(GoalReviewSchedule, DatesAreUsedInTheirOwnOrderAndMayCoincide)
{
    const Calendar calendar{QTimeZone("Europe/Berlin")};
    const QDateTime march = calendar.startOfDay(QDate(2026, 3, 15));
    // A date listed twice does not skip a turn: the next is still this year's 1 August.
    const std::vector<ReviewMonthDay> twice = {md(8, 1), md(8, 1)};
    EXPECT_EQ(GoalReviewSchedule::nextReviewDate(march, twice, calendar), calendar.startOfDay(QDate(2026, 8, 1)));
    EXPECT_EQ(GoalReviewWindows::latestReviewDate(march, twice, calendar), calendar.startOfDay(QDate(2025, 8, 1)));

    // Unsorted dates: the earliest after the day wins, whatever its position.
    const std::vector<ReviewMonthDay> unsorted = {md(10, 1), md(4, 1)};
    EXPECT_EQ(GoalReviewSchedule::nextReviewDate(march, unsorted, calendar), calendar.startOfDay(QDate(2026, 4, 1)));
    EXPECT_EQ(GoalReviewWindows::latestReviewDate(march, unsorted, calendar), calendar.startOfDay(QDate(2025, 10, 1)));

    MemoryPreferenceStore defaults;
    // The first date is not stored and stays at 31 December, so the stored 1 April is the nearer
    // one.
    defaults.setValue(GoalReviewSchedule::secondDateKey, QStringLiteral("04-01"));
    EXPECT_EQ(GoalReviewSchedule::nextReviewDate(march, defaults, calendar), calendar.startOfDay(QDate(2026, 4, 1)));
}

TEST(GoalReviewSchedule, NextReviewLabelUsesTheLocaleAndTheCalendarsZone)
{
    const Calendar auckland{QTimeZone("Pacific/Auckland")};
    const QDateTime august = auckland.startOfDay(QDate(2026, 8, 1));  // 31 July in UTC
    EXPECT_EQ(GoalReviewSchedule::nextReviewLabel(august, auckland, QLocale(QLocale::English, QLocale::UnitedKingdom)),
        QStringLiteral("Next review 1 August"));
    // Only the day and month follow the locale; the words before them stay English.
    EXPECT_EQ(GoalReviewSchedule::nextReviewLabel(august, auckland, QLocale(QLocale::French, QLocale::France)),
        QStringLiteral("Next review 1 ao\u00FBt"));
}

TEST(GoalReviewSchedule, TextsAreTheUsersWords)
{
    // Compares the exact wording, so a change to these texts has to be made here too.
    EXPECT_EQ(GoalReviewSchedule::startReviewLabel, QStringLiteral("Start review"));
    EXPECT_EQ(GoalReviewSchedule::reviewOpenLabel, QStringLiteral("Goal review is open"));
    EXPECT_EQ(GoalReviewSchedule::settingsHint,
        QStringLiteral("A date that feels like a fresh start works best, such as your birthday."));
}

}  // namespace
}  // namespace wendril
