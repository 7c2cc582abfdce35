#pragma once

#include "coding/KeyList.h"
#include "coding/Records.h"
#include "days/CalendarDay.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <array>
#include <optional>

namespace wendril {

namespace RecurrenceEngine {
struct Rule;
}

// How the next occurrence of a repeat is found: on a fixed calendar schedule,
// or counted from when the previous one was completed.
enum class RecurrenceMode { FixedSchedule, AfterCompletion };

namespace RecurrenceModes {

inline constexpr std::array<RecurrenceMode, 2> allCases = {RecurrenceMode::FixedSchedule,
    RecurrenceMode::AfterCompletion};

QString rawValue(RecurrenceMode mode);  // "fixed_schedule", "after_completion"
// The mode whose raw text is exactly `raw` (case-sensitive), else absent.
std::optional<RecurrenceMode> fromRawValue(const QString& raw);

}  // namespace RecurrenceModes

enum class RecurrenceFreq { Daily, Weekly, Monthly, Yearly };

namespace RecurrenceFreqs {

inline constexpr std::array<RecurrenceFreq, 4> allCases = {RecurrenceFreq::Daily, RecurrenceFreq::Weekly,
    RecurrenceFreq::Monthly, RecurrenceFreq::Yearly};

QString rawValue(RecurrenceFreq freq);  // "daily", "weekly", "monthly", "yearly"
// The frequency whose raw text is exactly `raw` (case-sensitive), else absent.
std::optional<RecurrenceFreq> fromRawValue(const QString& raw);

}  // namespace RecurrenceFreqs

// What happens to occurrences missed while the app was not running: skip to
// the next one still ahead, or bring back only the latest one.
enum class RecurrenceCatchUp { SkipForward, SurfaceLatest };

namespace RecurrenceCatchUps {

inline constexpr std::array<RecurrenceCatchUp, 2> allCases = {RecurrenceCatchUp::SkipForward,
    RecurrenceCatchUp::SurfaceLatest};

QString rawValue(RecurrenceCatchUp catchUp);  // "skip_forward", "surface_latest"
// The choice whose raw text is exactly `raw` (case-sensitive), else absent.
std::optional<RecurrenceCatchUp> fromRawValue(const QString& raw);

}  // namespace RecurrenceCatchUps

// The lenient columns of repeat rules. Rows written by older versions, by the
// command-line server or by hand may hold NULL or unknown texts here; such a
// rule still reads, with the neutral value in place.
namespace RecurrenceRuleCodecs {

// An enumeration kept as its raw text. NULL, a value that is not text, or a
// text of no case (compared exactly) reads as absent; absent is written as
// NULL and left out of JSON.
template <class E, std::optional<E> (*fromRaw)(const QString&), QString (*toRaw)(E)>
struct RawTextOrAbsent {
    using Value = std::optional<E>;
    static Value read(const FieldInput& in)
    {
        if (!in.hasValue())
            return std::nullopt;
        const bool isText = in.form() == Form::Row ? in.sql().type() == SqlValue::Type::Text : in.json().isString();
        if (!isText)
            return std::nullopt;
        return fromRaw(Kinds::text(in));
    }
    static SqlValue writeRow(const Value& v) { return v ? SqlValue(toRaw(*v)) : SqlValue(); }
    static std::optional<QJsonValue> writeJson(const Value& v)
    {
        if (!v)
            return std::nullopt;
        return QJsonValue(toRaw(*v));
    }
};

using ModeOrAbsent = RawTextOrAbsent<RecurrenceMode, &RecurrenceModes::fromRawValue, &RecurrenceModes::rawValue>;
using FreqOrAbsent = RawTextOrAbsent<RecurrenceFreq, &RecurrenceFreqs::fromRawValue, &RecurrenceFreqs::rawValue>;
using CatchUpOrAbsent =
    RawTextOrAbsent<RecurrenceCatchUp, &RecurrenceCatchUps::fromRawValue, &RecurrenceCatchUps::rawValue>;

// An integer whose missing key or NULL means `fallback`; a value of another
// kind still fails the rule, since guessing a count could spawn wrong tasks.
template <qint64 fallback>
struct IntegerOr {
    using Value = qint64;
    static qint64 read(const FieldInput& in) { return in.hasValue() ? Kinds::integer(in) : fallback; }
    static SqlValue writeRow(qint64 v) { return v; }
    static std::optional<QJsonValue> writeJson(qint64 v) { return QJsonValue(v); }
};

}  // namespace RecurrenceRuleCodecs

// A repeat: the template of the task it spawns (title, description, parent,
// priority) and the schedule that says when the next one is due. Days are
// "yyyy-MM-dd" texts.
//
// One key list serves its row (table "recurrence_rule") and its JSON. A row
// reads even with NULL or unknown texts in its lenient columns; a row whose
// id is NULL, or whose column holds a value of another kind (text in
// "interval", a malformed timestamp), fails the read with the column named,
// since the system never writes such a row.
struct RecurrenceRule {
    QString id;
    std::optional<QString> userId;
    std::optional<RecurrenceMode> mode;
    std::optional<RecurrenceFreq> freq;
    qint64 interval = 1;                       // every `interval` periods of `freq`
    std::optional<qint64> byWeekday;
    std::optional<qint64> byMonthDay;
    std::optional<qint64> byMonth;
    std::optional<QString> startDate;
    std::optional<QString> untilDate;          // the last day an occurrence may fall on
    std::optional<QString> nextOccurrenceDate;
    std::optional<QString> lastSpawnedOn;      // the day of the newest spawned task
    qint64 spawnedCount = 0;
    std::optional<RecurrenceCatchUp> catchUp;
    std::optional<QDateTime> pausedAt;
    std::optional<QDateTime> deletedAt;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> parentableType;     // where spawned tasks go: pillar or project
    std::optional<QString> parentableId;
    std::optional<qint64> priority;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    static constexpr const char* tableName = "recurrence_rule";
    static auto keys()
    {
        using namespace RecurrenceRuleCodecs;
        using R = RecurrenceRule;
        return std::make_tuple(field("id", &R::id), field("user_id", &R::userId),
            field<ModeOrAbsent>("mode", &R::mode), field<FreqOrAbsent>("freq", &R::freq),
            field<IntegerOr<1>>("interval", &R::interval), field("by_weekday", &R::byWeekday),
            field("by_month_day", &R::byMonthDay), field("by_month", &R::byMonth),
            field("start_date", &R::startDate), field("until_date", &R::untilDate),
            field("next_occurrence_date", &R::nextOccurrenceDate), field("last_spawned_on", &R::lastSpawnedOn),
            field<IntegerOr<0>>("spawned_count", &R::spawnedCount), field<CatchUpOrAbsent>("catch_up", &R::catchUp),
            field("paused_at", &R::pausedAt), field("deleted_at", &R::deletedAt), field("title", &R::title),
            field("description", &R::description), field("parentable_type", &R::parentableType),
            field("parentable_id", &R::parentableId), field("priority", &R::priority),
            field("created_at", &R::createdAt), field("updated_at", &R::updatedAt));
    }
    friend bool operator==(const RecurrenceRule&, const RecurrenceRule&) = default;

    bool isPaused() const { return pausedAt.has_value(); }
    // The same rule under another id (a rule made here, once the backend
    // has given it its own).
    RecurrenceRule withId(const QString& newId) const;
    // The stored day strings, parsed on every read: a malformed one shows up
    // here as absent, never as a failed decoding.
    std::optional<LocalDate> startLocalDate() const;
    std::optional<LocalDate> untilLocalDate() const;
    // The schedule as the repeat engine reads it; absent without mode,
    // frequency or a valid start day.
    std::optional<RecurrenceEngine::Rule> engineRule() const;
    // The schedule as one sentence for the user, anchored at the start day;
    // absent without mode or frequency.
    std::optional<QString> summary() const;

    // The rules not deleted, in no set order. Runs in the caller's read;
    // throws the database's errors.
    static std::vector<RecurrenceRule> live(Database& db);

    // The columns that queries over repeat rules filter and order on.
    struct Columns {
        static constexpr const char* id = "id";
        static constexpr const char* mode = "mode";
        static constexpr const char* freq = "freq";
        static constexpr const char* deletedAt = "deleted_at";
        static constexpr const char* pausedAt = "paused_at";
        static constexpr const char* nextOccurrenceDate = "next_occurrence_date";
    };
};

}  // namespace wendril

WENDRIL_EXTERN_RECORD_FUNCTIONS(wendril::RecurrenceRule);
