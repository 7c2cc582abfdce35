#pragma once

#include "planning/DayPlanBuckets.h"
#include "writes/DayPlanWrites.h"
#include "writetools/ToolCall.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <variant>
#include <vector>

namespace wendril {

// Days in tool arguments and answers: "yyyy-MM-dd", read and written in the
// caller's time zone, so the same instant can be different days for callers
// in different zones.
namespace PemmoDayFormat {

struct Formatter {
    QTimeZone timeZone;

    // The start of the day a strict "yyyy-MM-dd" text names; absent for any
    // other text or a day that does not exist.
    std::optional<QDateTime> date(const QString& text) const;
    // The day of `moment` in the zone.
    QString string(const QDateTime& moment) const;
};

Formatter make(const QTimeZone& timeZone);

}  // namespace PemmoDayFormat

// The day and section arguments of the day-plan tools. The application's own
// tool executor reads its arguments with these too, so both programs agree.
namespace PemmoDayPlanToolInput {

struct InputError {
    QString code;  // always "validation"
    QString message;
    friend bool operator==(const InputError&, const InputError&) = default;
};

inline const QString validationCode = QStringLiteral("validation");
// Follows the argument's name.
inline const QString dayMessageSuffix = QStringLiteral(" must be a day written as YYYY-MM-DD, such as 2026-09-23.");

// A missing, null, non-text or blank value is no day (absent), not an error.
// A text that is no day as a whole is tried again by its first ten
// characters, so a full timestamp reads as its date.
std::variant<std::optional<QDateTime>, InputError> day(
    const QJsonValue& value, const QString& field, const QTimeZone& timeZone);

struct Placement {
    DayPageSection section = DayPageSection::other;
    QDateTime day;
    friend bool operator==(const Placement&, const Placement&) = default;
};

// Where `pin_task` puts a task: the named section (anything but exactly
// "big3" or "evening" is Other, never an error) on the given day or `today`.
std::variant<Placement, InputError> placement(
    const QJsonValue& section, const QJsonValue& date, const QDateTime& today, const QTimeZone& timeZone);

}  // namespace PemmoDayPlanToolInput

// The answers of the day-plan writes, shared with the application's executor.
namespace PemmoDayPlanToolOutput {

inline const QString big3FullMessage = QStringLiteral("Big 3 is full, so it went to the top of Other.");

QString name(DayPageSection section);  // "big3", "other" or "evening"
// A dating or unpinning write: the plan day, whether the task sits in a
// section, and which.
QJsonObject schedule(const DayPlanWrites::Change& change, const QTimeZone& timeZone);
// A placing write: the section and day, and whether a full Big 3 sent the
// task to Other.
QJsonObject pin(const DayPlanWrites::Change& change, const QTimeZone& timeZone);
// One action of a batch: "not_found" (no change), "unchanged", "big3_full"
// or "ok".
QString batchStatus(const std::optional<DayPlanWrites::Change>& change);
// Compact JSON with sorted keys, or the fallback text.
QString json(const QJsonObject& dictionary);

}  // namespace PemmoDayPlanToolOutput

// The write tools that place tasks in days.
namespace DayPlanTools {

// The handlers the tool registry names, one per tool: the answer of one
// call, success or failure, in one write transaction. A skipped write
// ("success" false) is a failure too.
ToolResult scheduleTask(const QJsonObject& input, const ToolContext& context);
ToolResult pinTask(const QJsonObject& input, const ToolContext& context);
ToolResult unpinTask(const QJsonObject& input, const ToolContext& context);

}  // namespace DayPlanTools

}  // namespace wendril
