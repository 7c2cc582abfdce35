/*
 * Builds the English sentence for a repeat schedule. The stored rule's fields go to one
 * dispatcher, which raises the interval to at least 1, then chooses a builder by mode first and
 * frequency second. A weekday, month day or month the rule leaves open is taken from the anchor
 * day; when the anchor is missing too, the sentence shrinks to its opening words, such as
 * "Monthly".
 */
#include "models/RecurrenceSummary.h"

#include <QStringList>

#include <algorithm>

namespace wendril::RecurrenceSummary {

namespace {

QString afterCompletionText(RecurrenceFreq freq, qint64 n)
{
    QString unit;
    switch (freq) {
    case RecurrenceFreq::Daily:
        unit = QStringLiteral("day");
        break;
    case RecurrenceFreq::Weekly:
        unit = QStringLiteral("week");
        break;
    case RecurrenceFreq::Monthly:
        unit = QStringLiteral("month");
        break;
    case RecurrenceFreq::Yearly:
        unit = QStringLiteral("year");
        break;
    }
    // The caller has already raised n to at least 1, so 1 is the only singular: "1 week after
    // completion", but "3 weeks after completion".
    if (n != 1)
        unit += QLatin1Char('s');
    return QStringLiteral("%1 %2 after completion").arg(n).arg(unit);
}

QString weeklyText(qint64 n, std::optional<qint64> byWeekday, std::optional<LocalDate> anchor)
{
    qint64 set = byWeekday.value_or(0);
    // An absent set and an empty one both fall back to the anchor's weekday. A Wednesday has cwday
    // 3, so 1 << 2 gives 4, the bit for Wednesday.
    if (set == 0 && anchor)
        set = qint64(1) << (anchor->cwday() - 1);
    QString beginning;
    // The two shorthands hold only for an interval of 1. With n = 2 and set 31 the days are
    // spelled out: "Every 2 weeks on Mon, Tue, Wed, Thu, Fri".
    if (n == 1) {
        if (set == weekdayMask)
            return QStringLiteral("Every weekday");
        if (set == everydayMask)
            return QStringLiteral("Every day");
        beginning = QStringLiteral("Weekly");
    } else {
        beginning = QStringLiteral("Every %1 weeks").arg(n);
    }
    // Empty when no bit from 0 to 6 is set, for instance with neither a set nor an anchor; the "
    // on " must then go as well.
    const QString days = weekdayList(set);
    return days.isEmpty() ? beginning : beginning + QStringLiteral(" on ") + days;
}

QString monthlyText(qint64 n, std::optional<qint64> byMonthDay, std::optional<LocalDate> anchor)
{
    const QString beginning = n == 1 ? QStringLiteral("Monthly") : QStringLiteral("Every %1 months").arg(n);
    std::optional<qint64> day = byMonthDay;
    // The rule's own day wins over the anchor's. With neither, the sentence names no day.
    if (!day && anchor)
        day = anchor->day;
    if (!day)
        return beginning;
    if (*day == -1)
        return beginning + QStringLiteral(" on the last day");
    return beginning + QStringLiteral(" on the ") + ordinal(*day);
}

QString yearlyText(qint64 n, std::optional<qint64> byMonth, std::optional<qint64> byMonthDay,
    std::optional<LocalDate> anchor)
{
    const QString beginning = n == 1 ? QStringLiteral("Yearly") : QStringLiteral("Every %1 years").arg(n);
    // Guards the anchor reads below: past this point, a missing anchor means that month and day
    // are both set, so anchor is never dereferenced while empty.
    if (!anchor && (!byMonth || !byMonthDay))
        return beginning;
    const qint64 month = byMonth ? *byMonth : anchor->month;
    // A stored month can be any integer; this keeps month - 1 within 0 to 11, the bounds of the
    // name table.
    if (month < 1 || month > 12)
        return beginning;
    const qint64 day = byMonthDay ? *byMonthDay : anchor->day;
    // The picker offers "last day of the month" for yearly rules too; word it
    // as the monthly sentence does rather than as a day number.
    if (day == -1)
        return beginning + QStringLiteral(" on the last day of ") + shortMonthNames[size_t(month - 1)];
    // Yearly days are plain numbers, not ordinals: month 3 and day 5 give "Yearly on Mar 5".
    return beginning + QStringLiteral(" on %1 %2").arg(shortMonthNames[size_t(month - 1)]).arg(day);
}

}  // namespace

QString text(RecurrenceMode mode, RecurrenceFreq freq, qint64 interval, std::optional<qint64> byWeekday,
    std::optional<qint64> byMonthDay, std::optional<qint64> byMonth, std::optional<LocalDate> anchor)
{
    // Done before any wording, so a daily rule with interval 0 or -4 reads "Every day", matching
    // the engine's reading of such intervals.
    const qint64 n = std::max<qint64>(interval, 1);
    // Weekdays, month days and the anchor play no part after completion, so mode is tested before
    // frequency.
    if (mode == RecurrenceMode::AfterCompletion)
        return afterCompletionText(freq, n);
    switch (freq) {
    case RecurrenceFreq::Daily:
        return n == 1 ? QStringLiteral("Every day") : QStringLiteral("Every %1 days").arg(n);
    case RecurrenceFreq::Weekly:
        return weeklyText(n, byWeekday, anchor);
    case RecurrenceFreq::Monthly:
        return monthlyText(n, byMonthDay, anchor);
    case RecurrenceFreq::Yearly:
        return yearlyText(n, byMonth, byMonthDay, anchor);
    }
    return {};
}

std::optional<QString> summary(const RecurrenceRule& rule)
{
    // Must come before the dereferences below. A missing or malformed start day does not stop the
    // sentence; it only leaves the anchor absent.
    if (!rule.mode || !rule.freq)
        return std::nullopt;
    return text(*rule.mode, *rule.freq, rule.interval, rule.byWeekday, rule.byMonthDay, rule.byMonth,
        rule.startLocalDate());
}

QString weekdayList(qint64 mask)
{
    QStringList names;
    // Bits above 6 are ignored. Mask 5 has bits 0 and 2 set and gives "Mon, Wed".
    for (int bit = 0; bit < 7; ++bit) {
        if (mask & (qint64(1) << bit))
            names << shortWeekdayNames[size_t(bit)];
    }
    return names.join(QStringLiteral(", "));
}

QString ordinal(qint64 number)
{
    if (number == -1)
        return QStringLiteral("last day");
    // C++ remainders keep the sign, so negative numbers always take "th".
    const qint64 lastTwo = number % 100;
    const qint64 last = number % 10;
    QString suffix = QStringLiteral("th");
    // The teens are tested on the last two digits, so 111 gives "111th", while 121 leaves 21 and
    // then 1 and gives "121st".
    if (lastTwo != 11 && lastTwo != 12 && lastTwo != 13) {
        if (last == 1)
            suffix = QStringLiteral("st");
        else if (last == 2)
            suffix = QStringLiteral("nd");
        else if (last == 3)
            suffix = QStringLiteral("rd");
    }
    return QString::number(number) + suffix;
}

}  // namespace wendril::RecurrenceSummary
