#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace wendril {

// One side (before or after) of a task's plan-day change as an activity's
// details recorded it.
struct RecordedScheduleValue {
    enum class Kind {
        Date,         // the task was planned for `moment`
        NotRecorded,  // the details say nothing usable about this side
        Cleared,      // the details say the task had no plan day
    };

    Kind kind = Kind::NotRecorded;
    QDateTime moment;  // only meaningful for Kind::Date

    static RecordedScheduleValue date(const QDateTime& moment) { return {Kind::Date, moment}; }
    static RecordedScheduleValue notRecorded() { return {Kind::NotRecorded, {}}; }
    static RecordedScheduleValue cleared() { return {Kind::Cleared, {}}; }

    // Same kind and, for dates, the same instant (whatever the time zone).
    friend bool operator==(const RecordedScheduleValue& a, const RecordedScheduleValue& b)
    {
        return a.kind == b.kind && (a.kind != Kind::Date || a.moment == b.moment);
    }
};

struct RecordedScheduleChange {
    RecordedScheduleValue from;
    RecordedScheduleValue to;
    friend bool operator==(const RecordedScheduleChange&, const RecordedScheduleChange&) = default;
};

// The part of an activity's JSON details that records a task's plan day
// before and after a change, under "planned_at":
//     {"planned_at":{"from":"2025-03-04T23:00:00Z","to":"nil"}}
// Every write that moves a plan day writes it here and the rebuilding of past
// days and carry histories reads it here, so both agree on one form. Nothing
// here fails: writing always gives a text, and what cannot be read is
// `notRecorded`, so odd details in old rows never stop a rebuild.
namespace ScheduleChangeDetails {

// The text that stands for "no plan day" (a JSON string, never null).
inline const QString noPlanDay = QStringLiteral("nil");

// Details holding only "planned_at". An absent side is written "nil"; a
// date in UTC to the whole second, the fraction dropped.
QString json(const std::optional<QDateTime>& from, const std::optional<QDateTime>& to);

// The caller's extra keys with "planned_at" put among them (replacing one
// the caller set), as compact JSON with every object's keys sorted.
QString json(const std::optional<QDateTime>& from, const std::optional<QDateTime>& to, const QJsonObject& extra);

// Both sides of the change recorded in `details`. Absent text, text that is
// not a JSON object, or no "planned_at" object: both `notRecorded`. Each side
// on its own: the text "nil" is `cleared`, a date-time in the form below is
// `date`, anything else (missing, null, a number, another text) is
// `notRecorded`.
RecordedScheduleChange parse(const std::optional<QString>& details);

// The date form of the details: "yyyy-MM-ddTHH:mm:ss" and a zone, "Z" or
// "+hh:mm"/"-hh:mm" (written always as UTC with "Z"). No fractional seconds
// and no date without a time: such a text does not read.
QString formatDate(const QDateTime& moment);
std::optional<QDateTime> parseDate(const QString& text);

}  // namespace ScheduleChangeDetails

}  // namespace wendril
