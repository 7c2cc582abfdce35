/*
 * Checks the recurrence engine by asking for the next occurrence strictly after a given day and
 * comparing it with a known date. Most tests feed tables of cases through one shared loop that
 * builds an engine rule from each row. The weekly arithmetic is also compared with a slow
 * reference walk over single days, and huge intervals are timed to show that no such walk happens
 * in the engine. The last tests cover the two ways an engine rule comes into being here: converted
 * from a stored rule, or decoded from JSON.
 */
#include "models/RecurrenceEngine.h"
#include "support/Printers.h"

#include <QElapsedTimer>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

namespace wendril {
namespace {

using RecurrenceEngine::nextOccurrence;
using RecurrenceEngine::Rule;

constexpr auto Fixed = RecurrenceMode::FixedSchedule;
constexpr auto AfterDone = RecurrenceMode::AfterCompletion;
constexpr auto Daily = RecurrenceFreq::Daily;
constexpr auto Weekly = RecurrenceFreq::Weekly;
constexpr auto Monthly = RecurrenceFreq::Monthly;
constexpr auto Yearly = RecurrenceFreq::Yearly;

// One bit per weekday, with bit cwday - 1 for each day, so sets are joined with |. Mon | Fri is
// 17, Monday to Friday is 31 and the whole week is 127; 128 is bit 7, which stands for no weekday.
constexpr qint64 Mon = 1, Tue = 2, Wed = 4, Thu = 8, Fri = 16, Sat = 32, Sun = 64;

// A text that does not parse records a failure but does not stop the test; the default date then
// stands in for it, so later mismatches in the same test may stem from this one.
LocalDate day(const char* iso)
{
    const auto parsed = LocalDate::fromIso(QString::fromLatin1(iso));
    EXPECT_TRUE(parsed.has_value()) << iso;
    return parsed.value_or(LocalDate());
}

// One table row. The three by-fields are optional, so {} in a table means "not given", which the
// engine treats differently from a given 0 in some rules.
struct Case {
    const char* name;
    RecurrenceMode mode;
    RecurrenceFreq freq;
    qint64 interval;
    std::optional<qint64> byWeekday;
    std::optional<qint64> byMonthDay;
    std::optional<qint64> byMonth;
    const char* start;
    const char* from;
    const char* next;  // nullptr: no occurrence
};

// Runs each row through the engine. The row's name is attached to every check, since a failure is
// reported at the lines below and not at the table entry.
void expectCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // The values are matched to the rule by position. Weekday, month day and month have the
        // same type, so swapping two of them would still compile.
        const Rule rule{c.mode, c.freq, c.interval, c.byWeekday, c.byMonthDay, c.byMonth, day(c.start)};
        const auto next = nextOccurrence(rule, day(c.from));
        if (c.next) {
            // Fatal, because the next line dereferences the result. It leaves this function, so
            // the remaining rows of the table are not run after such a failure.
            ASSERT_TRUE(next) << c.name;
            EXPECT_EQ(next->iso(), QString::fromLatin1(c.next)) << c.name;
        } else {
            // The streamed part is evaluated on failure alone, that is when there is a date, so an
            // empty result is not dereferenced here.
            EXPECT_FALSE(next) << c.name << " gave " << next->iso().toStdString();
        }
    }
}

TEST(RecurrenceEngine, Daily)
{
    // Occurrences are the start plus whole multiples of the interval: from 1 January by 3 they
    // fall on 1, 4, 7 and 10. The day asked from is excluded, so 5 gives 7 but 7 gives 10. Any day
    // before the start gives the start itself, and an interval below 1 counts as 1.
    expectCases({
        {"every 3 days, mid-gap", Fixed, Daily, 3, {}, {}, {}, "2024-01-01", "2024-01-05", "2024-01-07"},
        {"every 3 days, on an occurrence", Fixed, Daily, 3, {}, {}, {}, "2024-01-01", "2024-01-07", "2024-01-10"},
        {"before the start", Fixed, Daily, 3, {}, {}, {}, "2024-01-01", "2023-06-30", "2024-01-01"},
        {"the day before the start", Fixed, Daily, 3, {}, {}, {}, "2024-01-01", "2023-12-31", "2024-01-01"},
        {"on the start", Fixed, Daily, 1, {}, {}, {}, "2024-01-01", "2024-01-01", "2024-01-02"},
        {"interval 0 acts as 1", Fixed, Daily, 0, {}, {}, {}, "2024-01-01", "2024-01-05", "2024-01-06"},
        {"interval -2 acts as 1", Fixed, Daily, -2, {}, {}, {}, "2024-01-01", "2024-01-05", "2024-01-06"},
        {"over the leap day", Fixed, Daily, 2, {}, {}, {}, "2024-02-27", "2024-02-27", "2024-02-29"},
        {"over the year end", Fixed, Daily, 10, {}, {}, {}, "2023-12-25", "2023-12-30", "2024-01-04"},
    });
}

TEST(RecurrenceEngine, Weekly)
{
    // Weeks run Monday to Sunday and are counted from the week holding the start. For a Wednesday
    // 3 January start every 2 weeks, the on weeks begin on 1 and 15 January. Monday the 1st lies
    // before the start and is dropped, the 5th is the first hit, and the 8th and 12th fall in an
    // off week, so the 15th follows. An absent or zero set means the start's weekday, while 128 is
    // non-zero and so matches nothing.
    expectCases({
        {"Mon+Fri fortnightly, from start", Fixed, Weekly, 2, Mon | Fri, {}, {}, "2024-01-03", "2024-01-03", "2024-01-05"},
        {"skips the off week", Fixed, Weekly, 2, Mon | Fri, {}, {}, "2024-01-03", "2024-01-05", "2024-01-15"},
        {"never before the start in its week", Fixed, Weekly, 2, Mon | Fri, {}, {}, "2024-01-03", "2024-01-02",
            "2024-01-05"},
        {"long before the start", Fixed, Weekly, 2, Mon | Fri, {}, {}, "2024-01-03", "2023-11-01", "2024-01-05"},
        {"Friday of an on week", Fixed, Weekly, 2, Mon | Fri, {}, {}, "2024-01-03", "2024-01-15", "2024-01-19"},
        {"no set: the start's weekday", Fixed, Weekly, 3, {}, {}, {}, "2024-01-03", "2024-01-03", "2024-01-24"},
        {"set 0: the start's weekday", Fixed, Weekly, 1, 0, {}, {}, "2024-01-03", "2024-01-03", "2024-01-10"},
        {"weekdays, Friday to Monday", Fixed, Weekly, 1, 31, {}, {}, "2024-01-01", "2024-01-05", "2024-01-08"},
        {"Sunday closes the week", Fixed, Weekly, 2, Sun, {}, {}, "2024-01-01", "2024-01-01", "2024-01-07"},
        {"Sunday of the next on week", Fixed, Weekly, 2, Sun, {}, {}, "2024-01-01", "2024-01-07", "2024-01-21"},
        {"weeks count from the start's Monday", Fixed, Weekly, 2, Mon, {}, {}, "2024-01-07", "2024-01-07",
            "2024-01-15"},
        {"across the year end", Fixed, Weekly, 1, Tue | Sat, {}, {}, "2023-12-01", "2023-12-30", "2024-01-02"},
        {"every day set", Fixed, Weekly, 4, 127, {}, {}, "2024-01-01", "2024-01-07", "2024-01-29"},
        {"only bit 7 never fires", Fixed, Weekly, 1, 128, {}, {}, "2024-01-01", "2024-01-01", nullptr},
        {"high bits are ignored", Fixed, Weekly, 1, 128 | Thu, {}, {}, "2024-01-01", "2024-01-01", "2024-01-04"},
        {"interval -2 acts as 1", Fixed, Weekly, -2, Wed, {}, {}, "2024-01-03", "2024-01-03", "2024-01-10"},
        {"Saturday, interval 0", Fixed, Weekly, 0, Sat, {}, {}, "2024-01-03", "2024-01-06", "2024-01-13"},
    });
}

// The weekly rule as a day-by-day walk: the definition the direct
// computation must agree with for every interval small enough to walk.
std::optional<LocalDate> walkWeekly(const Rule& rule, const LocalDate& from)
{
    // Intervals below 1 become 1, which also keeps the modulo further down from dividing by zero.
    const qint64 n = std::max<qint64>(rule.interval, 1);
    // The test is on the whole value, so 128 does not fall back to the start's weekday. For a
    // Wednesday start the fallback is 1 << 2, which equals Wed.
    const qint64 set = rule.byWeekday.value_or(0) != 0 ? *rule.byWeekday : qint64(1) << (rule.startDate.cwday() - 1);
    // Counting from the Monday and not from the start itself keeps all days of one calendar week
    // in the same on or off week.
    const LocalDate anchor = rule.startDate.weekStart();
    // The search begins the day after from, which makes the answer strictly later, but not before
    // the start, which may itself be an answer.
    const LocalDate cursor = std::max(from.adding(1), rule.startDate);
    // The range spans a full cycle of n weeks plus one more week, so a weekday in the set must
    // turn up within it. With n = 2 the offsets run from 0 to 21. A set without any real weekday
    // runs through to the end and gives no date.
    for (qint64 offset = 0; offset <= 7 * (n + 1); ++offset) {
        const LocalDate c = cursor.adding(offset);
        // cwday runs from 1 to 7, so just bits 0 to 6 are looked at and higher bits have no
        // effect.
        if (!((set >> (c.cwday() - 1)) & 1))
            continue;
        // Both dates are Mondays, so the day count divides by 7 without remainder. A week is on
        // when its number is a multiple of n: 15 January is week 2 from 1 January.
        if ((anchor.days(c.weekStart()) / 7) % n == 0)
            return c;
    }
    return std::nullopt;
}

TEST(RecurrenceEngine, WeeklyJumpAgreesWithTheDayByDayWalk)
{
    // A Monday, a Wednesday, a Sunday and a Saturday, so the start sits at both ends and in the
    // middle of its week; the last one also puts the year end just after it.
    const LocalDate starts[] = {day("2024-01-01"), day("2024-01-03"), day("2024-01-07"), day("2023-12-30")};
    for (qint64 interval : {-1, 1, 2, 3, 5}) {
        // 0 exercises the fallback to the start's weekday, 128 the set that never matches, and 255
        // must behave like 127 because its top bit is ignored.
        for (qint64 set : {0, 1, 17, 31, 64, 96, 127, 255, 128}) {
            for (const LocalDate& start : starts) {
                const Rule rule{Fixed, Weekly, interval, set, {}, {}, start};
                // The days asked from begin ten days before the start and end 59 days after it.
                // The longest cycle here is 5 weeks, or 35 days, so every position within a cycle
                // is tried.
                for (qint64 shift = -10; shift < 60; ++shift) {
                    const LocalDate from = start.adding(shift);
                    // Optionals are compared, so the two must also agree on having no answer.
                    EXPECT_EQ(nextOccurrence(rule, from), walkWeekly(rule, from))
                        << "interval " << interval << " set " << set << " start " << start.iso().toStdString()
                        << " from " << from.iso().toStdString();
                }
            }
        }
    }
}

// The time limit at the end covers the whole test. Code that stepped through days or weeks would
// need billions of steps for these intervals.
TEST(RecurrenceEngine, HugeIntervalsAnswerAtOnce)
{
    QElapsedTimer timer;
    timer.start();
    const qint64 billion = 1'000'000'000;
    const LocalDate start = day("2024-01-03");  // a Wednesday

    const Rule weekly{Fixed, Weekly, billion, Mon | Fri, {}, {}, start};
    // The start's own week is an on week whatever the interval, so its Friday comes first.
    EXPECT_EQ(nextOccurrence(weekly, start), day("2024-01-05"));
    // With that week used up, the next on week is a billion weeks away, and Monday is the first
    // day of the set in it.
    const auto far = nextOccurrence(weekly, day("2024-01-05"));
    ASSERT_TRUE(far);
    EXPECT_EQ(far->cwday(), 1);
    EXPECT_EQ(start.weekStart().days(*far), billion * 7);

    EXPECT_EQ(nextOccurrence(Rule{Fixed, Daily, billion, {}, {}, {}, start}, start), start.adding(billion));
    // January plus a billion months: 1,000,000,000 / 12 is 83,333,333 with remainder 4, which
    // gives 3 May of the year 83,335,357.
    EXPECT_EQ(nextOccurrence(Rule{Fixed, Monthly, billion, {}, {}, {}, start}, start),
        LocalDate(2024 + billion / 12, 1 + billion % 12, 3));
    EXPECT_EQ(nextOccurrence(Rule{Fixed, Yearly, billion, {}, {}, {}, start}, start), LocalDate(2024 + billion, 1, 3));
    EXPECT_EQ(nextOccurrence(Rule{AfterDone, Weekly, billion, {}, {}, {}, start}, start), start.adding(7 * billion));

    // Intervals whose answers leave the representable years have none.
    constexpr qint64 biggest = std::numeric_limits<qint64>::max();
    // The result may be empty or not, depending on mode and frequency. A fixed weekly rule still
    // finds Sunday 7 January in the start's own week. What must hold is that a date, if given, is
    // later than the start, which a wrapped-around sum could break.
    for (RecurrenceMode mode : RecurrenceModes::allCases) {
        for (RecurrenceFreq freq : RecurrenceFreqs::allCases) {
            const Rule rule{mode, freq, biggest, Sun, {}, {}, start};
            const auto next = nextOccurrence(rule, start);
            if (next) {
                EXPECT_LT(start, *next);
            }
        }
    }
    // Monday of the start's week is already past on Wednesday, so the answer would lie the full
    // interval ahead, beyond any representable year.
    EXPECT_FALSE(nextOccurrence(Rule{Fixed, Weekly, biggest, Mon, {}, {}, start}, start));
    EXPECT_LT(timer.elapsed(), 1000);
}

TEST(RecurrenceEngine, Monthly)
{
    // The wanted day is clamped to each month's length afresh, not carried over from the previous
    // occurrence, so 30 April is followed by 31 May. Month day -1 means the last day; 0 and -2
    // yield no occurrence. Months are counted from the start's month: every 5 from January 2000,
    // number 290 is March 2024 and 295 is August 2024.
    expectCases({
        {"31st into February", Fixed, Monthly, 1, {}, 31, {}, "2024-01-31", "2024-01-31", "2024-02-29"},
        {"31st back in March", Fixed, Monthly, 1, {}, 31, {}, "2024-01-31", "2024-02-29", "2024-03-31"},
        {"31st clamped in April", Fixed, Monthly, 1, {}, 31, {}, "2024-01-31", "2024-03-31", "2024-04-30"},
        {"31st never drifts", Fixed, Monthly, 1, {}, {}, {}, "2024-01-31", "2024-04-30", "2024-05-31"},
        {"31st in a common February", Fixed, Monthly, 1, {}, {}, {}, "2023-01-31", "2023-01-31", "2023-02-28"},
        {"last day, leap February", Fixed, Monthly, 1, {}, -1, {}, "2024-01-10", "2024-02-01", "2024-02-29"},
        {"last day, common February", Fixed, Monthly, 1, {}, -1, {}, "2023-01-10", "2023-02-01", "2023-02-28"},
        {"last day, 30-day month", Fixed, Monthly, 1, {}, -1, {}, "2023-01-10", "2023-03-31", "2023-04-30"},
        {"5th with a later start", Fixed, Monthly, 1, {}, 5, {}, "2024-01-20", "2024-01-01", "2024-02-05"},
        {"every 2 months over the year end", Fixed, Monthly, 2, {}, {}, {}, "2023-11-15", "2023-11-15", "2024-01-15"},
        {"then March", Fixed, Monthly, 2, {}, {}, {}, "2023-11-15", "2024-01-15", "2024-03-15"},
        {"off month skipped", Fixed, Monthly, 3, {}, 10, {}, "2024-01-10", "2024-02-20", "2024-04-10"},
        {"many years later", Fixed, Monthly, 5, {}, {}, {}, "2000-01-01", "2024-06-01", "2024-08-01"},
        {"interval 0 acts as 1", Fixed, Monthly, 0, {}, {}, {}, "2024-01-15", "2024-01-15", "2024-02-15"},
        {"day 0 is rejected", Fixed, Monthly, 1, {}, 0, {}, "2024-01-15", "2024-01-15", nullptr},
        {"day -2 is rejected", Fixed, Monthly, 1, {}, -2, {}, "2024-01-15", "2024-01-15", nullptr},
    });
}

TEST(RecurrenceEngine, Yearly)
{
    // Month and day come from the start unless given. A 29 February start falls back to the 28th
    // in common years, 2100 among them, and returns to the 29th in 2028. A date earlier in the
    // year than the start waits for the next year: 1 January with a June 2024 start first occurs
    // in 2025.
    expectCases({
        {"29 Feb start, common year", Fixed, Yearly, 1, {}, {}, {}, "2024-02-29", "2024-02-29", "2025-02-28"},
        {"then 2026", Fixed, Yearly, 1, {}, {}, {}, "2024-02-29", "2025-02-28", "2026-02-28"},
        {"then 2027", Fixed, Yearly, 1, {}, {}, {}, "2024-02-29", "2026-02-28", "2027-02-28"},
        {"back to 29 Feb", Fixed, Yearly, 1, {}, {}, {}, "2024-02-29", "2027-02-28", "2028-02-29"},
        {"not in 2100", Fixed, Yearly, 4, {}, {}, {}, "2096-02-29", "2096-02-29", "2100-02-28"},
        {"month and day given", Fixed, Yearly, 1, {}, 15, 3, "2024-01-01", "2024-01-01", "2024-03-15"},
        {"already past this year", Fixed, Yearly, 1, {}, 15, 3, "2024-01-01", "2024-03-15", "2025-03-15"},
        {"last day of February", Fixed, Yearly, 1, {}, -1, 2, "2023-01-01", "2023-05-01", "2024-02-29"},
        {"every 2 years", Fixed, Yearly, 2, {}, {}, {}, "2020-07-04", "2021-01-01", "2022-07-04"},
        {"before the start", Fixed, Yearly, 1, {}, 1, 1, "2024-06-01", "2020-01-01", "2025-01-01"},
        {"interval -2 acts as 1", Fixed, Yearly, -2, {}, {}, {}, "2024-07-04", "2024-07-04", "2025-07-04"},
        {"month 13 is rejected", Fixed, Yearly, 1, {}, 1, 13, "2024-01-01", "2024-01-01", nullptr},
        {"month 0 is rejected", Fixed, Yearly, 1, {}, 1, 0, "2024-01-01", "2024-01-01", nullptr},
    });
}

TEST(RecurrenceEngine, AfterCompletion)
{
    // Here the day asked from is the completion day, and the answer is that day plus one interval.
    // Start, weekday set, month day and month play no part, so a start in 2030 does not delay
    // anything and a month day of 0 is not rejected. Because each step begins at the last
    // completion, clamping sticks: 31 January gives 29 February, which then gives 29 March.
    expectCases({
        {"daily", AfterDone, Daily, 3, {}, {}, {}, "2020-01-01", "2024-02-28", "2024-03-02"},
        {"start is not used", AfterDone, Daily, 1, {}, {}, {}, "2030-01-01", "2024-02-28", "2024-02-29"},
        {"weekly from a Sunday", AfterDone, Weekly, 2, Mon, {}, {}, "2020-01-01", "2024-01-07", "2024-01-21"},
        {"monthly 31 Jan", AfterDone, Monthly, 1, {}, 31, {}, "2020-01-01", "2024-01-31", "2024-02-29"},
        {"monthly drifts", AfterDone, Monthly, 1, {}, 31, {}, "2020-01-01", "2024-02-29", "2024-03-29"},
        {"monthly over the year end", AfterDone, Monthly, 3, {}, {}, {}, "2020-01-01", "2024-11-30", "2025-02-28"},
        {"yearly from 29 Feb", AfterDone, Yearly, 1, {}, {}, {}, "2020-01-01", "2024-02-29", "2025-02-28"},
        {"yearly four years", AfterDone, Yearly, 4, {}, {}, {}, "2020-01-01", "2024-02-29", "2028-02-29"},
        {"interval 0 acts as 1", AfterDone, Daily, 0, {}, {}, {}, "2020-01-01", "2024-01-01", "2024-01-02"},
        {"interval -2 acts as 1", AfterDone, Monthly, -2, {}, {}, {}, "2020-01-01", "2024-01-15", "2024-02-15"},
        {"odd month day is not read", AfterDone, Monthly, 1, {}, 0, 13, "2020-01-01", "2024-01-15", "2024-02-15"},
    });
}

// A complete, convertible rule, built anew on each call, so a test can alter its copy without
// affecting the others.
RecurrenceRule storedRule()
{
    RecurrenceRule rule;
    rule.id = "rule-1";
    rule.mode = RecurrenceMode::FixedSchedule;
    rule.freq = RecurrenceFreq::Weekly;
    rule.interval = 2;
    rule.byWeekday = Mon | Fri;
    rule.startDate = "2024-01-03";
    return rule;
}

TEST(RecurrenceEngine, EngineFormOfAStoredRule)
{
    const auto engine = storedRule().engineRule();
    ASSERT_TRUE(engine);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(*engine, (Rule{Fixed, Weekly, 2, Mon | Fri, {}, {}, day("2024-01-03")}));

    RecurrenceRule zero = storedRule();
    zero.interval = -5;
    // The conversion itself raises the interval to 1, so the engine form already holds the value
    // that is used.
    EXPECT_EQ(zero.engineRule()->interval, 1);

    // End day, pause, catch-up policy and count are applied around the engine,
    // never inside it.
    for (RecurrenceCatchUp catchUp : RecurrenceCatchUps::allCases) {
        // The end day, 4 January, comes before the expected answer of 15 January, and the rule is
        // paused as well. The engine form is still equal to the plain one, so a caller has to
        // apply these limits itself.
        RecurrenceRule wrapped = storedRule();
        wrapped.catchUp = catchUp;
        wrapped.untilDate = "2024-01-04";
        wrapped.pausedAt = QDateTime(QDate(2024, 1, 2), QTime(9, 0), QTimeZone::utc());
        wrapped.spawnedCount = 40;
        EXPECT_TRUE(wrapped.isPaused());
        EXPECT_EQ(wrapped.untilLocalDate(), day("2024-01-04"));
        EXPECT_EQ(wrapped.engineRule(), engine);
        EXPECT_EQ(nextOccurrence(*wrapped.engineRule(), day("2024-01-05")), day("2024-01-15"));
    }
    EXPECT_FALSE(storedRule().isPaused());

    RecurrenceRule noMode = storedRule();
    // Mode, frequency and a readable start are each required; lacking one, the conversion gives no
    // engine rule. A start with a time attached counts as unreadable.
    noMode.mode.reset();
    RecurrenceRule noFreq = storedRule();
    noFreq.freq.reset();
    RecurrenceRule noStart = storedRule();
    noStart.startDate.reset();
    RecurrenceRule badStart = storedRule();
    badStart.startDate = "2024-01-03T00:00:00Z";
    for (const RecurrenceRule& incomplete : {noMode, noFreq, noStart, badStart})
        EXPECT_FALSE(incomplete.engineRule());
    EXPECT_FALSE(badStart.startLocalDate());
}

TEST(RecurrenceEngine, ReadsTheEngineFormFromJson)
{
    // The weekday set and month are left out, and must come back as absent rather than as an
    // error.
    const QJsonObject full{{"mode", "fixed_schedule"}, {"freq", "monthly"}, {"interval", 2}, {"by_month_day", -1},
        {"start_date", "2024-01-31"}};
    EXPECT_EQ(Coding::fromJson<Rule>(full), (Rule{Fixed, Monthly, 2, {}, -1, {}, day("2024-01-31")}));

    const auto without = [&](const char* key) {
        QJsonObject object = full;
        object.remove(QLatin1String(key));
        return object;
    };
    // Inserting replaces an existing key and adds a new one, so the same helper serves for the
    // by_weekday case, whose key is not in the full object.
    const auto with = [&](const char* key, const QJsonValue& value) {
        QJsonObject object = full;
        object.insert(QLatin1String(key), value);
        return object;
    };
    // Decoding is strict: unknown texts, a number given as text and an impossible month all throw.
    // An optional key may be missing, but if present it must have the right type.
    for (const QJsonObject& bad : {without("mode"), without("freq"), without("interval"), without("start_date"),
             with("mode", "weekly"), with("freq", "hourly"), with("interval", "2"), with("start_date", "2024-13-01"),
             with("by_weekday", "Mon")}) {
        EXPECT_THROW(Coding::fromJson<Rule>(bad), DecodingError);
    }
}

}  // namespace
}  // namespace wendril
