#pragma once

#include "coding/KeyList.h"
#include "days/CalendarDay.h"
#include "models/RecurrenceRule.h"

#include <optional>

namespace wendril::RecurrenceEngine {

namespace Codecs {

// An enumeration that must be one of its raw texts; anything else fails the
// key, since an engine rule cannot run without it.
template <class E, std::optional<E> (*fromRaw)(const QString&), QString (*toRaw)(E)>
struct RawText {
    using Value = E;
    static E read(const FieldInput& in)
    {
        in.requireValue();
        const QString raw = Kinds::text(in);
        const auto value = fromRaw(raw);
        if (!value)
            in.fail(QStringLiteral("unknown value \"%1\"").arg(raw));
        return *value;
    }
    static SqlValue writeRow(E v) { return toRaw(v); }
    static std::optional<QJsonValue> writeJson(E v) { return QJsonValue(toRaw(v)); }
};

struct RequiredInteger {
    using Value = qint64;
    static qint64 read(const FieldInput& in)
    {
        in.requireValue();
        return Kinds::integer(in);
    }
    static SqlValue writeRow(qint64 v) { return v; }
    static std::optional<QJsonValue> writeJson(qint64 v) { return QJsonValue(v); }
};

}  // namespace Codecs

// The schedule of a repeat, as the engine reads it. Read from JSON with
// "mode", "freq", "interval" and "start_date" required.
struct Rule {
    RecurrenceMode mode = RecurrenceMode::FixedSchedule;
    RecurrenceFreq freq = RecurrenceFreq::Daily;
    qint64 interval = 1;                 // 0 and below act as 1
    std::optional<qint64> byWeekday;     // bit 0 Monday ... bit 6 Sunday
    std::optional<qint64> byMonthDay;    // 1...31, or -1 for the month's last day
    std::optional<qint64> byMonth;       // 1...12
    LocalDate startDate;

    static auto keys()
    {
        using namespace Codecs;
        using R = Rule;
        using Mode = RawText<RecurrenceMode, &RecurrenceModes::fromRawValue, &RecurrenceModes::rawValue>;
        using Freq = RawText<RecurrenceFreq, &RecurrenceFreqs::fromRawValue, &RecurrenceFreqs::rawValue>;
        return std::make_tuple(field<Mode>("mode", &R::mode), field<Freq>("freq", &R::freq),
            field<RequiredInteger>("interval", &R::interval), field("by_weekday", &R::byWeekday),
            field("by_month_day", &R::byMonthDay), field("by_month", &R::byMonth),
            field("start_date", &R::startDate));
    }
    friend bool operator==(const Rule&, const Rule&) = default;
};

// The engine form of a stored rule; absent without mode, frequency or a
// valid start day. The interval becomes at least 1.
std::optional<Rule> engineRule(const RecurrenceRule& stored);

// The first occurrence strictly after `from`. A fixed schedule never answers
// before its start day; after completion counts from `from`, the day the
// previous occurrence was done. Absent when there is none, when the rule's
// month day or month is outside the values the picker offers, or when the
// answer would leave the representable years.
std::optional<LocalDate> nextOccurrence(const Rule& rule, const LocalDate& from);

}  // namespace wendril::RecurrenceEngine
