/*
 * Turns Qt values, project records and sync results into the text a failed GoogleTest assertion
 * shows. Strings, characters and bytes share one quoting routine, while several records go through
 * their JSON, and repeat rules and queued repeat edits through their column values. Composite
 * values print their parts with the overloads for those parts, so a moment, reason or outcome
 * looks the same alone or nested. Nothing is kept between calls: each printer only writes to the
 * stream it is given.
 */
#include "support/Printers.h"

#include "coding/Records.h"
#include "mcpserver/ServerTools.h"
#include "models/FollowUp.h"
#include "models/Goal.h"
#include "models/RecurrenceRule.h"
#include "models/ScheduleChangeDetails.h"
#include "models/Share.h"
#include "models/TaskSuggestion.h"
#include "models/TaskSyncFields.h"
#include "models/WendrilTask.h"
#include "sync/PermanentDelete.h"
#include "sync/RecurrenceOpQueue.h"

#include <QDebug>
#include <QJsonDocument>

#include <cstdio>
#include <ostream>
#include <string>

namespace {

// Five characters hold the backslash, the x, two hex digits and the terminating null: byte 0x07
// becomes \x07. The two digits suffice for any unsigned char, up to \xFF.
void printHexByte(unsigned char byte, std::ostream* out)
{
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    *out << escaped;
}

// `utf8` between `quote` characters; non-ASCII bytes pass through when
// `keepNonAscii`, as \xNN otherwise.
void printQuoted(const QByteArray& utf8, bool keepNonAscii, std::ostream* out, char quote = '"')
{
    *out << quote;
    // Walks bytes, not characters. That is sound for UTF-8, where each byte of a multi-byte
    // character is 0x80 or above and so cannot pass for a quote, a backslash or a control
    // character. The two bytes of "é" come out as they are, or as \xC3\xA9 when non-ASCII is not
    // kept.
    for (const char c : utf8) {
        // Plain char may be signed; without the cast 0xC3 could be negative and fall under the
        // control-character test.
        const auto byte = static_cast<unsigned char>(c);
        // Tested ahead of the switch because the quote is a parameter and cannot be a case label.
        // Only the quote in use is escaped: a double quote inside single quotes stays bare.
        if (c == quote) {
            *out << '\\' << quote;
            continue;
        }
        switch (c) {
        case '\\': *out << "\\\\"; break;
        case '\n': *out << "\\n"; break;
        case '\r': *out << "\\r"; break;
        case '\t': *out << "\\t"; break;
        default:
            if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && !keepNonAscii))
                printHexByte(byte, out);
            else
                *out << c;
        }
    }
    *out << quote;
}

// What Qt's debug stream writes for `value`.
template <class T>
void printDebug(const T& value, std::ostream* out)
{
    QString text;
    // The temporary QDebug ends with this statement, so the text is complete when the next line
    // reads it; nospace() keeps separating blanks out of it.
    QDebug(&text).nospace() << value;
    *out << text.toStdString();
}

std::string compactJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

void PrintTo(const QString& text, std::ostream* out)
{
    printQuoted(text.toUtf8(), true, out);
}

void PrintTo(QLatin1String text, std::ostream* out)
{
    // The conversion selects the QString overload; passing the argument on unchanged would call
    // this function again.
    PrintTo(QString(text), out);
}

void PrintTo(QChar character, std::ostream* out)
{
    printQuoted(QString(character).toUtf8(), true, out, '\'');
}

void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    // Bytes need not be UTF-8, so those from 0x80 up are escaped rather than passed to the
    // terminal as broken text.
    printQuoted(bytes, false, out);
}

void PrintTo(const QDateTime& moment, std::ostream* out)
{
    // Returns early, since an invalid moment has no meaningful date or offset to format.
    if (!moment.isValid()) {
        *out << "invalid";
        return;
    }
    // ISODateWithMs leaves the offset out of local times; name it always.
    const int offset = moment.offsetFromUtc();
    // The offset is appended by hand, with the sign apart from the digits: -12600 seconds gives
    // 12600 / 3600 = 3 and 12600 / 60 % 60 = 30, so -03:30. Dividing the signed number would lose
    // the sign of offsets under an hour, as -1800 / 3600 is 0.
    QString text = moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (moment.timeSpec() == Qt::UTC)
        text += QLatin1Char('Z');
    else
        text += QStringLiteral("%1%2:%3")
                    .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                    .arg(qAbs(offset) / 3600, 2, 10, QLatin1Char('0'))
                    .arg(qAbs(offset) / 60 % 60, 2, 10, QLatin1Char('0'));
    // A local time and a zoned time can share date, time and offset; the suffix keeps them apart
    // in a failure message. The other two kinds are complete already.
    switch (moment.timeSpec()) {
    case Qt::TimeZone: text += QStringLiteral(" (%1)").arg(QString::fromUtf8(moment.timeZone().id())); break;
    case Qt::LocalTime: text += QStringLiteral(" (local time)"); break;
    case Qt::UTC:
    case Qt::OffsetFromUTC: break;
    }
    *out << text.toStdString();
}

void PrintTo(const QDate& day, std::ostream* out)
{
    *out << (day.isValid() ? day.toString(Qt::ISODate).toStdString() : std::string("invalid"));
}

void PrintTo(const QTime& time, std::ostream* out)
{
    *out << (time.isValid() ? time.toString(QStringLiteral("HH:mm:ss.zzz")).toStdString() : std::string("invalid"));
}

void PrintTo(const QTimeZone& zone, std::ostream* out)
{
    printDebug(zone, out);
}

void PrintTo(const QJsonValue& value, std::ostream* out)
{
    // Handled before the array is built, because a QJsonArray stores an undefined value as null
    // and the two would print alike. For other values the first and last character are cut off: 5
    // becomes [5], then 5.
    if (value.isUndefined()) {
        *out << "undefined";
        return;
    }
    // A document holds only objects and arrays: print the value as the one
    // element of an array, without the brackets.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    *out << text.mid(1, text.size() - 2).toStdString();
}

void PrintTo(const QJsonValueConstRef& value, std::ostream* out)
{
    // The explicit QJsonValue picks that overload, so an element read from an array or object
    // prints just like a standalone value.
    PrintTo(QJsonValue(value), out);
}

void PrintTo(const QJsonValueRef& value, std::ostream* out)
{
    PrintTo(QJsonValue(value), out);
}

void PrintTo(const QJsonObject& object, std::ostream* out)
{
    *out << compactJson(object);
}

void PrintTo(const QJsonArray& array, std::ostream* out)
{
    *out << QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

void PrintTo(const QUrl& url, std::ostream* out)
{
    printDebug(url, out);
}

void PrintTo(const QVariant& value, std::ostream* out)
{
    printDebug(value, out);
}

namespace wendril {

// The extra fields are printed so that two tasks with equal JSON can still be told apart. The flag
// shows as 1 or 0 unless the stream has boolalpha set, and a missing sync time shows as a dash.
void PrintTo(const WendrilTask& task, std::ostream* out)
{
    *out << compactJson(Coding::toJson(task)) << " hasGoalIdKey=" << task.hasGoalIdKey << " syncUpdatedAt="
         << (task.syncUpdatedAt ? task.syncUpdatedAt->toString(Qt::ISODateWithMs).toStdString() : "-");
}

void PrintTo(const Goal& goal, std::ostream* out)
{
    *out << compactJson(Coding::toJson(goal)) << " hasModelFields=" << goal.hasModelFields;
}

void PrintTo(const FollowUp& followUp, std::ostream* out)
{
    *out << compactJson(Coding::toJson(followUp));
}

// The JSON keeps whole seconds; the creation time shows the rest.
void PrintTo(const Share& share, std::ostream* out)
{
    *out << compactJson(Coding::toJson(share)) << " created "
         << share.createdAt.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

// The JSON keeps whole seconds; the row time shows the rest.
void PrintTo(const TaskSuggestion& suggestion, std::ostream* out)
{
    *out << compactJson(Coding::toJson(suggestion)) << " created "
         << suggestion.createdAt.toString(Qt::ISODateWithMs).toStdString();
}

namespace {

// Pairs names and values by position, so Coding::columns and Coding::rowValues must agree in
// order, and there must be at least as many values as names. A null value prints as NULL.
template <class Record>
void printRow(const Record& record, std::ostream* out)
{
    const QStringList names = Coding::columns<Record>();
    const Arguments values = Coding::rowValues(record);
    QStringList pairs;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const SqlValue& value = values[size_t(i)];
        pairs << names[i] + QLatin1Char('=') + (value.isNull() ? QStringLiteral("NULL") : value.toText());
    }
    *out << "{" << pairs.join(QLatin1String(", ")).toStdString() << "}";
}

}  // namespace

void PrintTo(const RecurrenceRule& rule, std::ostream* out)
{
    printRow(rule, out);
}

void PrintTo(const RecurrenceOp& op, std::ostream* out)
{
    printRow(op, out);
}

// std::hex stays set on a stream, so std::dec follows to keep later numbers decimal. A raw value
// of 26 prints as 0x1a.
void PrintTo(const TaskSyncFields& fields, std::ostream* out)
{
    *out << "0x" << std::hex << fields.rawValue << std::dec;
}

void PrintTo(const RecordedScheduleValue& value, std::ostream* out)
{
    // The moment is read for the Date kind alone; the others print a fixed word.
    switch (value.kind) {
    case RecordedScheduleValue::Kind::Date:
        *out << "date(" << value.moment.toString(Qt::ISODateWithMs).toStdString() << ")";
        return;
    case RecordedScheduleValue::Kind::NotRecorded: *out << "notRecorded"; return;
    case RecordedScheduleValue::Kind::Cleared: *out << "cleared"; return;
    }
}

void PrintTo(const RecordedScheduleChange& change, std::ostream* out)
{
    *out << "(";
    PrintTo(change.from, out);
    *out << ", ";
    PrintTo(change.to, out);
    *out << ")";
}

namespace PermanentDelete {

void PrintTo(const KeepReason& reason, std::ostream* out)
{
    // Wrapping the reason in an outcome reuses the wording of the Outcome printer below, so the
    // two cannot drift apart.
    PrintTo(Outcome::keptFor(reason), out);
}

void PrintTo(const Outcome& outcome, std::ostream* out)
{
    *out << describe(outcome).toStdString();
}

void PrintTo(const BatchResult& batch, std::ostream* out)
{
    *out << "{";
    // The separator goes before each entry except the first, so an empty batch prints as {} and no
    // comma trails.
    for (auto it = batch.outcomes.cbegin(); it != batch.outcomes.cend(); ++it) {
        *out << (it == batch.outcomes.cbegin() ? "" : ", ") << it.key().toStdString() << ": ";
        PrintTo(it.value(), out);
    }
    *out << "}";
}

}  // namespace PermanentDelete

namespace WendrilMCP {

void PrintTo(const ToolAnswer& answer, std::ostream* out)
{
    *out << (answer.isError ? "error " : "") << answer.text.toStdString();
}

}  // namespace WendrilMCP

}  // namespace wendril
