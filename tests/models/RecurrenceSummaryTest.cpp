/*
 * Checks the English sentences that RecurrenceSummary builds for repeat rules, and the ordinal and
 * weekday-list texts they are made of. Most cases pass the loose parts of a rule straight to
 * text(), while the last test fills a RecurrenceRule and goes through summary(), which takes the
 * anchor from the rule's start date. The tests share no state, so they can run in any order.
 */
#include "models/RecurrenceSummary.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using Mode = RecurrenceMode;
using Freq = RecurrenceFreq;

// One row of the table: the arguments of text() in call order, then the sentence expected. Rows
// are filled by position, and three neighbouring fields have the same type, so swapping two of
// those still compiles but gives every row another meaning.
struct SummaryCase {
    Mode mode;
    Freq freq;
    // Values below 1 count as 1: both 0 and -4 read "Every day".
    qint64 interval;
    // A bit mask from Monday = 1 to Sunday = 64. So 17 = 1 + 16 is Mon and Fri, 31 is Monday to
    // Friday, and higher bits are ignored: 64 | 128 reads as Sun alone.
    std::optional<qint64> byWeekday;
    // A day of the month, where -1 stands for the last day.
    std::optional<qint64> byMonthDay;
    // Counts from 1 to 12. With 0 or 13 the sentence falls back to "Yearly", even when an anchor
    // could have supplied a month.
    std::optional<qint64> byMonth;
    // Fills in a weekday, day or month the rule leaves out; a given value wins. With 9 April as
    // anchor, a yearly rule for day 20 reads "Apr 20". A weekday mask of 0 counts as left out.
    std::optional<LocalDate> anchor;
    const char* sentence;
};

TEST(RecurrenceSummary, WordsEachScheduleAsItsSentence)
{
    const auto none = std::nullopt;
    const LocalDate thursday(2026, 1, 8);
    const LocalDate ninth(2026, 4, 9);
    // The short forms for masks 31 and 127 need an interval of 1; at 2 the same masks list their
    // days. The AfterCompletion rows use just the interval and the unit, even when weekday, day,
    // month and anchor are all set.
    const SummaryCase cases[] = {
        {Mode::FixedSchedule, Freq::Daily, 1, none, none, none, none, "Every day"},
        {Mode::FixedSchedule, Freq::Daily, 0, none, none, none, none, "Every day"},
        {Mode::FixedSchedule, Freq::Daily, -4, none, none, none, none, "Every day"},
        {Mode::FixedSchedule, Freq::Daily, 3, none, none, none, none, "Every 3 days"},
        {Mode::FixedSchedule, Freq::Daily, 1000, none, none, none, none, "Every 1000 days"},
        {Mode::FixedSchedule, Freq::Weekly, 1, 31, none, none, none, "Every weekday"},
        {Mode::FixedSchedule, Freq::Weekly, 1, 127, none, none, none, "Every day"},
        {Mode::FixedSchedule, Freq::Weekly, 2, 31, none, none, none, "Every 2 weeks on Mon, Tue, Wed, Thu, Fri"},
        {Mode::FixedSchedule, Freq::Weekly, 2, 127, none, none, none,
            "Every 2 weeks on Mon, Tue, Wed, Thu, Fri, Sat, Sun"},
        {Mode::FixedSchedule, Freq::Weekly, 1, 17, none, none, none, "Weekly on Mon, Fri"},
        {Mode::FixedSchedule, Freq::Weekly, 1, 64 | 128, none, none, none, "Weekly on Sun"},
        {Mode::FixedSchedule, Freq::Weekly, 1, none, none, none, thursday, "Weekly on Thu"},
        {Mode::FixedSchedule, Freq::Weekly, 1, 0, none, none, thursday, "Weekly on Thu"},
        {Mode::FixedSchedule, Freq::Weekly, 1, 2, none, none, thursday, "Weekly on Tue"},
        {Mode::FixedSchedule, Freq::Weekly, 3, none, none, none, none, "Every 3 weeks"},
        {Mode::FixedSchedule, Freq::Monthly, 1, none, 1, none, none, "Monthly on the 1st"},
        {Mode::FixedSchedule, Freq::Monthly, 1, none, 2, none, none, "Monthly on the 2nd"},
        {Mode::FixedSchedule, Freq::Monthly, 1, none, 3, none, none, "Monthly on the 3rd"},
        {Mode::FixedSchedule, Freq::Monthly, 1, none, 4, none, none, "Monthly on the 4th"},
        {Mode::FixedSchedule, Freq::Monthly, 1, none, 11, none, none, "Monthly on the 11th"},
        {Mode::FixedSchedule, Freq::Monthly, 1, none, 12, none, none, "Monthly on the 12th"},
        {Mode::FixedSchedule, Freq::Monthly, 1, none, 13, none, none, "Monthly on the 13th"},
        {Mode::FixedSchedule, Freq::Monthly, 1, none, 21, none, none, "Monthly on the 21st"},
        {Mode::FixedSchedule, Freq::Monthly, 1, none, 22, none, none, "Monthly on the 22nd"},
        {Mode::FixedSchedule, Freq::Monthly, 1, none, 23, none, none, "Monthly on the 23rd"},
        {Mode::FixedSchedule, Freq::Monthly, 1, none, 31, none, none, "Monthly on the 31st"},
        {Mode::FixedSchedule, Freq::Monthly, 2, none, -1, none, none, "Every 2 months on the last day"},
        {Mode::FixedSchedule, Freq::Monthly, 1, none, none, none, ninth, "Monthly on the 9th"},
        {Mode::FixedSchedule, Freq::Monthly, 1, none, 15, none, ninth, "Monthly on the 15th"},
        {Mode::FixedSchedule, Freq::Monthly, 1, none, none, none, none, "Monthly"},
        {Mode::FixedSchedule, Freq::Yearly, 1, none, 15, 3, none, "Yearly on Mar 15"},
        {Mode::FixedSchedule, Freq::Yearly, 2, none, 31, 12, none, "Every 2 years on Dec 31"},
        {Mode::FixedSchedule, Freq::Yearly, 1, none, none, none, none, "Yearly"},
        {Mode::FixedSchedule, Freq::Yearly, 1, none, 15, none, none, "Yearly"},
        {Mode::FixedSchedule, Freq::Yearly, 1, none, 1, 13, none, "Yearly"},
        {Mode::FixedSchedule, Freq::Yearly, 1, none, 1, 0, ninth, "Yearly"},
        {Mode::FixedSchedule, Freq::Yearly, 1, none, none, none, ninth, "Yearly on Apr 9"},
        {Mode::FixedSchedule, Freq::Yearly, 1, none, 20, none, ninth, "Yearly on Apr 20"},
        {Mode::FixedSchedule, Freq::Yearly, 1, none, -1, 2, none, "Yearly on the last day of Feb"},
        {Mode::AfterCompletion, Freq::Weekly, 1, 31, 5, 3, thursday, "1 week after completion"},
        {Mode::AfterCompletion, Freq::Monthly, 2, none, none, none, none, "2 months after completion"},
        {Mode::AfterCompletion, Freq::Daily, 0, none, none, none, none, "1 day after completion"},
        {Mode::AfterCompletion, Freq::Yearly, 3, none, none, none, none, "3 years after completion"},
    };
    // The expected sentence is streamed as well, to tell which row failed.
    for (const SummaryCase& c : cases) {
        EXPECT_EQ(RecurrenceSummary::text(c.mode, c.freq, c.interval, c.byWeekday, c.byMonthDay, c.byMonth, c.anchor),
            QString::fromUtf8(c.sentence))
            << c.sentence;
    }
}

TEST(RecurrenceSummary, OrdinalsFollowEnglishSuffixes)
{
    // Numbers ending in 11, 12 or 13 take "th" even above a hundred: 111 gives "111th" but 101
    // gives "101st". Of the negatives, -1 has its own wording and the others take a plain "th", so
    // -21 is not "-21st".
    const std::pair<qint64, const char*> cases[] = {{-1, "last day"}, {0, "0th"}, {1, "1st"}, {2, "2nd"},
        {3, "3rd"}, {10, "10th"}, {11, "11th"}, {13, "13th"}, {101, "101st"}, {111, "111th"}, {112, "112th"},
        {-2, "-2th"}, {-21, "-21th"}};
    for (const auto& [number, text] : cases)
        EXPECT_EQ(RecurrenceSummary::ordinal(number), QString::fromUtf8(text)) << number;
    EXPECT_EQ(RecurrenceSummary::weekdayList(0), QString());
    // 21 = 1 + 4 + 16, which is Mon, Wed and Fri; 256 lies outside the seven day bits and adds
    // nothing.
    EXPECT_EQ(RecurrenceSummary::weekdayList(21 | 256), QStringLiteral("Mon, Wed, Fri"));
}

TEST(RecurrenceSummary, EveryMonthOfAYearlyRuleHasItsShortName)
{
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Months count from 1 and the array from 0, hence month - 1: month 3 picks "Mar" and expects
    // "Yearly on Mar 5".
    for (qint64 month = 1; month <= 12; ++month) {
        EXPECT_EQ(RecurrenceSummary::text(RecurrenceMode::FixedSchedule, RecurrenceFreq::Yearly, 1, std::nullopt, 5,
                      month, std::nullopt),
            QStringLiteral("Yearly on %1 5").arg(QString::fromLatin1(months[month - 1])));
    }
}

TEST(RecurrenceSummary, StoredRuleIsAnchoredAtItsStartDay)
{
    // The interval is not set here, and the expected "Weekly on Thu" shows that its default reads
    // as one week.
    RecurrenceRule rule;
    rule.id = QStringLiteral("r1");
    rule.mode = RecurrenceMode::FixedSchedule;
    rule.freq = RecurrenceFreq::Weekly;
    rule.startDate = QStringLiteral("2026-01-08");  // a Thursday
    EXPECT_EQ(rule.summary(), QStringLiteral("Weekly on Thu"));

    rule.startDate = QStringLiteral("2026-13-01");  // no such month: no anchor
    EXPECT_EQ(RecurrenceSummary::summary(rule), QStringLiteral("Weekly"));

    // Frequency and mode are each required. The frequency is put back before the mode is cleared,
    // so each check has exactly one of the two missing.
    rule.freq.reset();
    EXPECT_EQ(RecurrenceSummary::summary(rule), std::nullopt);
    rule.freq = RecurrenceFreq::Daily;
    rule.mode.reset();
    EXPECT_EQ(RecurrenceSummary::summary(rule), std::nullopt);
}

}  // namespace
}  // namespace wendril
