#include "models/RecurrenceEngine.h"

#include <algorithm>
#include <limits>

namespace wendril::RecurrenceEngine {

namespace {

// Intervals come uncapped from the backend, the assistant and the picker, so
// products of them are formed in 128 bits and checked before use.
using Wide = __int128;

constexpr Wide int64Max = std::numeric_limits<qint64>::max();
constexpr Wide int64Min = std::numeric_limits<qint64>::min();

bool fitsInt64(Wide value) { return value >= int64Min && value <= int64Max; }

Wide floorDiv(Wide a, Wide b)
{
    Wide q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

bool isWeekdayIn(qint64 mask, int cwday) { return (mask >> (cwday - 1)) & 1; }

// The first weekday (1...7) at or after `fromCwday` in the mask, or 0.
int firstWeekdayFrom(qint64 mask, int fromCwday)
{
    for (int cwday = fromCwday; cwday <= 7; ++cwday) {
        if (isWeekdayIn(mask, cwday))
            return cwday;
    }
    return 0;
}

// A month day is 1...31 or -1 (the last day); other values are not days the
// picker offers and would place occurrences outside their month.
bool isTargetDay(qint64 day) { return day == -1 || (day >= 1 && day <= 31); }

qint64 dayInMonth(qint64 targetDay, qint64 year, qint64 month)
{
    const qint64 length = LocalDate::daysInMonth(year, month);
    return targetDay == -1 ? length : std::min(targetDay, length);
}

std::optional<LocalDate> afterCompletion(RecurrenceFreq freq, const LocalDate& from, qint64 n)
{
    switch (freq) {
    case RecurrenceFreq::Daily: return from.adding(n);
    case RecurrenceFreq::Weekly: {
        const Wide days = Wide(n) * 7;
        if (!fitsInt64(days))
            return std::nullopt;
        return from.adding(qint64(days));
    }
    case RecurrenceFreq::Monthly: return from.addingMonths(n);
    case RecurrenceFreq::Yearly: {
        const Wide months = Wide(n) * 12;
        if (!fitsInt64(months))
            return std::nullopt;
        return from.addingMonths(qint64(months));
    }
    }
    return std::nullopt;
}

std::optional<LocalDate> nextDaily(const LocalDate& from, const LocalDate& start, qint64 n)
{
    if (from < start)
        return start;
    const qint64 elapsed = start.days(from);
    const Wide steps = (Wide(elapsed / n) + 1) * n;
    if (!fitsInt64(steps))
        return std::nullopt;
    return start.adding(qint64(steps));
}

// Fires on the chosen weekdays of every n-th week, weeks running Monday to
// Sunday and counted from the start day's week. Rather than walking day by
// day (up to 7 × (n + 1) days, unbounded for the intervals we receive), it
// finishes the cursor's week if that week fires and otherwise jumps straight
// to the next firing week.
std::optional<LocalDate> nextWeekly(const Rule& rule, const LocalDate& from, const LocalDate& start, qint64 n)
{
    const qint64 chosen = rule.byWeekday.value_or(0) != 0 ? *rule.byWeekday : qint64(1) << (start.cwday() - 1);
    const qint64 mask = chosen & 0x7f;
    if (mask == 0)
        return std::nullopt;

    const LocalDate anchor = start.weekStart();
    const LocalDate cursor = std::max(from.adding(1), start);
    const qint64 week = anchor.days(cursor.weekStart()) / 7;

    if (week % n == 0) {
        const int cursorCwday = cursor.cwday();
        if (const int cwday = firstWeekdayFrom(mask, cursorCwday))
            return cursor.adding(cwday - cursorCwday);
    }
    const Wide nextWeek = (Wide(week / n) + 1) * n;
    const Wide daysToMonday = nextWeek * 7;
    if (!fitsInt64(daysToMonday))
        return std::nullopt;
    return anchor.adding(qint64(daysToMonday)).adding(firstWeekdayFrom(mask, 1) - 1);
}

std::optional<LocalDate> nextMonthly(const Rule& rule, const LocalDate& from, const LocalDate& start, qint64 n)
{
    const qint64 targetDay = rule.byMonthDay.value_or(start.day);
    if (!isTargetDay(targetDay))
        return std::nullopt;

    Wide firstStep = 0;
    if (!(from < start)) {
        const Wide monthsApart = (Wide(from.year) * 12 + from.month) - (Wide(start.year) * 12 + start.month);
        firstStep = std::max<Wide>(0, monthsApart / n);
    }
    for (int i = 0; i < 10000; ++i) {
        const Wide monthIndex = Wide(start.year) * 12 + (start.month - 1) + Wide(n) * (firstStep + i);
        const Wide year = floorDiv(monthIndex, 12);
        if (!fitsInt64(year))
            return std::nullopt;
        const qint64 month = qint64(monthIndex - year * 12 + 1);
        const LocalDate candidate(qint64(year), month, dayInMonth(targetDay, qint64(year), month));
        if (from < candidate && !(candidate < start))
            return candidate;
    }
    return std::nullopt;
}

std::optional<LocalDate> nextYearly(const Rule& rule, const LocalDate& from, const LocalDate& start, qint64 n)
{
    const qint64 targetMonth = rule.byMonth.value_or(start.month);
    const qint64 targetDay = rule.byMonthDay.value_or(start.day);
    if (targetMonth < 1 || targetMonth > 12 || !isTargetDay(targetDay))
        return std::nullopt;

    Wide firstStep = 0;
    if (!(from < start))
        firstStep = std::max<Wide>(0, (Wide(from.year) - start.year) / n);
    for (int i = 0; i < 10000; ++i) {
        const Wide year = Wide(start.year) + Wide(n) * (firstStep + i);
        if (!fitsInt64(year))
            return std::nullopt;
        const LocalDate candidate(qint64(year), targetMonth, dayInMonth(targetDay, qint64(year), targetMonth));
        if (from < candidate && !(candidate < start))
            return candidate;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Rule> engineRule(const RecurrenceRule& stored)
{
    if (!stored.mode || !stored.freq)
        return std::nullopt;
    const auto start = stored.startLocalDate();
    if (!start)
        return std::nullopt;
    return Rule{*stored.mode, *stored.freq, std::max<qint64>(stored.interval, 1), stored.byWeekday,
        stored.byMonthDay, stored.byMonth, *start};
}

std::optional<LocalDate> nextOccurrence(const Rule& rule, const LocalDate& from)
{
    const qint64 n = std::max<qint64>(rule.interval, 1);
    std::optional<LocalDate> next;
    if (rule.mode == RecurrenceMode::AfterCompletion) {
        next = afterCompletion(rule.freq, from, n);
    } else {
        switch (rule.freq) {
        case RecurrenceFreq::Daily: next = nextDaily(from, rule.startDate, n); break;
        case RecurrenceFreq::Weekly: next = nextWeekly(rule, from, rule.startDate, n); break;
        case RecurrenceFreq::Monthly: next = nextMonthly(rule, from, rule.startDate, n); break;
        case RecurrenceFreq::Yearly: next = nextYearly(rule, from, rule.startDate, n); break;
        }
        if (next && *next < rule.startDate)
            return std::nullopt;
    }
    // Day arithmetic clamps at the ends of the representable years; an answer
    // that did not move past `from` means the schedule ran out there.
    if (next && !(from < *next))
        return std::nullopt;
    return next;
}

}  // namespace wendril::RecurrenceEngine
