#pragma once

// GoogleTest printers, so that a failure shows text, times, JSON and records
// instead of raw bytes. GoogleTest finds a printer by argument-dependent
// lookup, so each sits in its type's namespace: the global one for Qt's. A
// type must print the same way in every test file, so the support headers
// include this one, and a test file that includes none of them includes it
// itself. A printer for a project type that only one test file prints may
// stay in that file.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QTime>
#include <QTimeZone>
#include <QUrl>
#include <QVariant>

#include <iosfwd>

// Quoted UTF-8 (a character in single quotes), with the quote, backslashes
// and control characters escaped.
void PrintTo(const QString& text, std::ostream* out);
void PrintTo(QLatin1String text, std::ostream* out);
void PrintTo(QChar character, std::ostream* out);
// Quoted, with every byte outside printable ASCII as \xNN.
void PrintTo(const QByteArray& bytes, std::ostream* out);

// ISO 8601 with milliseconds and the UTC offset, then the zone when the
// moment carries one; "invalid" for a null or invalid moment.
void PrintTo(const QDateTime& moment, std::ostream* out);
void PrintTo(const QDate& day, std::ostream* out);
void PrintTo(const QTime& time, std::ostream* out);
void PrintTo(const QTimeZone& zone, std::ostream* out);

// Compact JSON text; "undefined" for an undefined value.
void PrintTo(const QJsonValue& value, std::ostream* out);
void PrintTo(const QJsonValueConstRef& value, std::ostream* out);
void PrintTo(const QJsonValueRef& value, std::ostream* out);
void PrintTo(const QJsonObject& object, std::ostream* out);
void PrintTo(const QJsonArray& array, std::ostream* out);

// As Qt's debug stream writes them.
void PrintTo(const QUrl& url, std::ostream* out);
void PrintTo(const QVariant& value, std::ostream* out);

namespace wendril {

struct FollowUp;
struct Goal;
struct RecurrenceOp;
struct RecurrenceRule;
struct RecordedScheduleChange;
struct RecordedScheduleValue;
struct Share;
struct TaskSuggestion;
struct TaskSyncFields;
struct WendrilTask;

// Records as their backend JSON, plus what the JSON leaves out.
void PrintTo(const WendrilTask& task, std::ostream* out);
void PrintTo(const Goal& goal, std::ostream* out);
void PrintTo(const FollowUp& followUp, std::ostream* out);
void PrintTo(const Share& share, std::ostream* out);
void PrintTo(const TaskSuggestion& suggestion, std::ostream* out);
// Repeat rules and queued repeat edits as their rows: column=value pairs.
void PrintTo(const RecurrenceRule& rule, std::ostream* out);
void PrintTo(const RecurrenceOp& op, std::ostream* out);

// The changed-field bits in hexadecimal.
void PrintTo(const TaskSyncFields& fields, std::ostream* out);

// date(<ISO moment>), notRecorded or cleared; a change as (from, to).
void PrintTo(const RecordedScheduleValue& value, std::ostream* out);
void PrintTo(const RecordedScheduleChange& change, std::ostream* out);

namespace PermanentDelete {

struct KeepReason;
struct Outcome;
struct BatchResult;

// As the log writes them ("deleted", "kept(offline)"; a reason as the
// outcome that keeps a task for it); a batch as its map.
void PrintTo(const KeepReason& reason, std::ostream* out);
void PrintTo(const Outcome& outcome, std::ostream* out);
void PrintTo(const BatchResult& batch, std::ostream* out);

}  // namespace PermanentDelete

namespace WendrilMCP {

struct ToolAnswer;

// The answer's text, marked when it is an error.
void PrintTo(const ToolAnswer& answer, std::ostream* out);

}  // namespace WendrilMCP

}  // namespace wendril
