/*
 * Turns the enumerations of a repeat rule into their stored texts and back, and derives the rule's
 * parsed days, engine form and sentence. Reading a text searches the case list through the same
 * function that writes it, so the two directions share one table. The derived values are not kept:
 * each call works from the rule's current fields.
 */
#include "models/RecurrenceRule.h"

#include "models/RecurrenceSummary.h"

#include "models/RecurrenceEngine.h"

namespace wendril {

namespace {

// The case whose raw text is exactly `raw`, by the enumeration's own table.
template <class E, size_t N>
std::optional<E> caseWithRawValue(const std::array<E, N>& cases, QString (*rawValue)(E), const QString& raw)
{
    for (E value : cases) {
        if (raw == rawValue(value))
            return value;
    }
    // A text that differs only in case ends here: "Daily" equals none of "daily", "weekly",
    // "monthly" or "yearly".
    return std::nullopt;
}

}  // namespace

namespace RecurrenceModes {

QString rawValue(RecurrenceMode mode)
{
    switch (mode) {
    case RecurrenceMode::FixedSchedule: return QStringLiteral("fixed_schedule");
    case RecurrenceMode::AfterCompletion: return QStringLiteral("after_completion");
    }
    // Reached only by a value outside the enumeration. A new case needs its own text above and a
    // place in allCases, or it is written as "fixed_schedule" or cannot be read back.
    return QStringLiteral("fixed_schedule");
}

std::optional<RecurrenceMode> fromRawValue(const QString& raw)
{
    return caseWithRawValue(allCases, &rawValue, raw);
}

}  // namespace RecurrenceModes

namespace RecurrenceFreqs {

QString rawValue(RecurrenceFreq freq)
{
    switch (freq) {
    case RecurrenceFreq::Daily: return QStringLiteral("daily");
    case RecurrenceFreq::Weekly: return QStringLiteral("weekly");
    case RecurrenceFreq::Monthly: return QStringLiteral("monthly");
    case RecurrenceFreq::Yearly: return QStringLiteral("yearly");
    }
    return QStringLiteral("daily");
}

std::optional<RecurrenceFreq> fromRawValue(const QString& raw)
{
    return caseWithRawValue(allCases, &rawValue, raw);
}

}  // namespace RecurrenceFreqs

namespace RecurrenceCatchUps {

QString rawValue(RecurrenceCatchUp catchUp)
{
    switch (catchUp) {
    case RecurrenceCatchUp::SkipForward: return QStringLiteral("skip_forward");
    case RecurrenceCatchUp::SurfaceLatest: return QStringLiteral("surface_latest");
    }
    return QStringLiteral("skip_forward");
}

std::optional<RecurrenceCatchUp> fromRawValue(const QString& raw)
{
    return caseWithRawValue(allCases, &rawValue, raw);
}

}  // namespace RecurrenceCatchUps

namespace {

std::optional<LocalDate> localDate(const std::optional<QString>& dayString)
{
    // A missing string and a malformed one both come out absent, so callers cannot tell them
    // apart.
    return dayString ? LocalDate::fromIso(*dayString) : std::nullopt;
}

}  // namespace

RecurrenceRule RecurrenceRule::withId(const QString& newId) const
{
    // The copy keeps every other field, the deletion and pause times included; this rule stays as
    // it was.
    RecurrenceRule copy = *this;
    copy.id = newId;
    return copy;
}

std::optional<LocalDate> RecurrenceRule::startLocalDate() const
{
    return localDate(startDate);
}

std::optional<LocalDate> RecurrenceRule::untilLocalDate() const
{
    return localDate(untilDate);
}

std::optional<RecurrenceEngine::Rule> RecurrenceRule::engineRule() const
{
    // The namespace is required: a bare engineRule would find this member, which takes no
    // argument.
    return RecurrenceEngine::engineRule(*this);
}

std::optional<QString> RecurrenceRule::summary() const
{
    return RecurrenceSummary::summary(*this);
}

std::vector<RecurrenceRule> RecurrenceRule::live(Database& db)
{
    // Built on the first call and then reused, as "WHERE deleted_at IS NULL". Paused rules are
    // returned too, so a caller that wants only running ones must check isPaused.
    static const QString tail = QStringLiteral("WHERE %1 IS NULL").arg(QLatin1String(Columns::deletedAt));
    return Records::fetchAll<RecurrenceRule>(db, tail);
}

}  // namespace wendril

WENDRIL_INSTANTIATE_RECORD_FUNCTIONS(wendril::RecurrenceRule);
