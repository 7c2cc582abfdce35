/*
 * Translates between stored recurrence rules, whose numbers are optional 64-bit values, and the
 * plain int values the repeat picker works with. The anchor day supplies whatever a rule leaves
 * out: presets are built from it, and a draft starts from it before the rule's own fields are laid
 * over. The functions share no state, so a changed anchor or rule needs fresh calls.
 */
#include "pickers/RepeatPresets.h"

#include "models/RecurrenceSummary.h"

namespace wendril::pickers {

namespace {

// Keeps an absent value absent instead of turning it into 0, so matches() can tell "no weekday"
// from an empty mask.
std::optional<int> narrowed(const std::optional<qint64>& value)
{
    return value ? std::optional(int(*value)) : std::nullopt;
}

}  // namespace

// A rule without a mode or frequency matches no preset, and an interval below 1 counts as 1. The
// end date is not compared, so a rule that ends still matches.
bool RepeatPreset::matches(const RecurrenceRule& rule) const
{
    if (!rule.mode || *rule.mode != mode)
        return false;
    if (!rule.freq || *rule.freq != freq)
        return false;
    if (std::max<qint64>(rule.interval, 1) != interval)
        return false;
    return narrowed(rule.byWeekday) == byWeekday && narrowed(rule.byMonthDay) == byMonthDay
        && narrowed(rule.byMonth) == byMonth;
}

std::vector<RepeatPreset> repeatPresets(const LocalDate& anchor)
{
    // cwday() counts from 1, while the mask's bits and the name tables count from 0. A Wednesday
    // is 3, giving name index 2 and mask 1 << 2 = 4.
    const int weekday = anchor.cwday();
    const int day = int(anchor.day);
    const int month = int(anchor.month);
    using F = RecurrenceFreq;
    const auto fixed = RecurrenceMode::FixedSchedule;
    return {
        {QStringLiteral("everyDay"), QStringLiteral("Every Day"), fixed, F::Daily, 1, {}, {}, {}},
        {QStringLiteral("everyWeekday"), QStringLiteral("Every Weekday"), fixed, F::Weekly, 1,
            int(RecurrenceSummary::weekdayMask), {}, {}},
        {QStringLiteral("weekly"), QStringLiteral("Weekly on ") + RecurrenceSummary::fullWeekdayNames[size_t(weekday - 1)],
            fixed, F::Weekly, 1, 1 << (weekday - 1), {}, {}},
        {QStringLiteral("monthly"), QStringLiteral("Monthly on the ") + RecurrenceSummary::ordinal(day), fixed,
            F::Monthly, 1, {}, day, {}},
        {QStringLiteral("yearly"),
            QStringLiteral("Yearly on %1 %2").arg(RecurrenceSummary::shortMonthNames[size_t(month - 1)]).arg(day),
            fixed, F::Yearly, 1, {}, day, month},
    };
}

RepeatDraft seededDraft(const RecurrenceRule* rule, const LocalDate& anchor)
{
    RepeatDraft draft;
    // Anchor values go in first so fields the rule lacks still hold something usable: a weekly
    // rule on an anchor of 14 March keeps monthDay 14 and month 3.
    draft.weekdayMask = 1 << (anchor.cwday() - 1);
    draft.monthDay = int(anchor.day);
    draft.month = int(anchor.month);
    if (!rule || !rule->mode || !rule->freq)
        return draft;
    draft.mode = *rule->mode;
    draft.freq = *rule->freq;
    draft.interval = int(std::max<qint64>(rule->interval, 1));
    if (rule->byWeekday)
        draft.weekdayMask = int(*rule->byWeekday);
    if (rule->byMonthDay)
        draft.monthDay = int(*rule->byMonthDay);
    if (rule->byMonth)
        draft.month = int(*rule->byMonth);
    // Text that fromIso cannot read leaves endsOn empty, the same as a rule without an end.
    if (rule->untilDate)
        if (const auto until = LocalDate::fromIso(*rule->untilDate))
            draft.endsOn = QDate(int(until->year), int(until->month), int(until->day));
    return draft;
}

int normalizedWeekdayMask(const RepeatDraft& draft, const LocalDate& anchor)
{
    return draft.weekdayMask != 0 ? draft.weekdayMask : 1 << (anchor.cwday() - 1);
}

QString draftSummary(const RepeatDraft& draft, const LocalDate& anchor)
{
    using F = RecurrenceFreq;
    // The draft holds values for every unit at once, so only those its frequency uses are passed
    // on; a weekly draft's monthDay must not reach the sentence.
    const std::optional<qint64> weekdays =
        draft.freq == F::Weekly ? std::optional<qint64>(normalizedWeekdayMask(draft, anchor)) : std::nullopt;
    const std::optional<qint64> monthDay =
        draft.freq == F::Monthly || draft.freq == F::Yearly ? std::optional<qint64>(draft.monthDay) : std::nullopt;
    const std::optional<qint64> month = draft.freq == F::Yearly ? std::optional<qint64>(draft.month) : std::nullopt;
    return RecurrenceSummary::text(draft.mode, draft.freq, draft.interval, weekdays, monthDay, month, anchor);
}

QString unitWord(RecurrenceFreq freq, int interval)
{
    QString word;
    switch (freq) {
    case RecurrenceFreq::Daily:
        word = QStringLiteral("day");
        break;
    case RecurrenceFreq::Weekly:
        word = QStringLiteral("week");
        break;
    case RecurrenceFreq::Monthly:
        word = QStringLiteral("month");
        break;
    case RecurrenceFreq::Yearly:
        word = QStringLiteral("year");
        break;
    }
    return interval == 1 ? word : word + u's';
}

}  // namespace wendril::pickers
