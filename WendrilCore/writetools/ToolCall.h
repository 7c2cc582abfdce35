#pragma once

#include "platform/Calendar.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace wendril {

class DatabaseWriter;

// What one write tool call runs with: the database, the moment, the day a
// day argument defaults to, the signed-in user and the caller's time zone.
// Everything a tool would otherwise take from the machine comes from here.
struct ToolContext {
    DatabaseWriter& writer;
    const Clock& clock;
    QDateTime today;                // the start of the active day
    std::optional<QString> userId;  // stored on new follow-ups and goals
    QTimeZone timeZone;             // day arguments and day values in answers

    // The calendar of `timeZone`: it decides where a day starts.
    Calendar calendar() const { return Calendar(timeZone); }
};

// One call's answer: the text the caller is sent and whether it says the
// call failed. Whoever writes the text knows which, so no caller reads it
// back to find out.
struct ToolResult {
    QString text;
    bool isError = false;
    friend bool operator==(const ToolResult&, const ToolResult&) = default;
};

// How every tool reads its arguments.
namespace ToolArguments {

// The text of a JSON string member; absent for a missing member or any
// other kind of value.
std::optional<QString> string(const QJsonObject& input, const QString& key);
// The same, with the empty text for absent: for arguments a tool reads as
// required text and checks itself.
QString requiredString(const QJsonObject& input, const QString& key);
// A JSON number as a double (40 reads as 40.0); absent for a missing member,
// null, a string (also "40"), a boolean, an array or an object.
std::optional<double> number(const QJsonObject& input, const QString& key);

}  // namespace ToolArguments

}  // namespace wendril
