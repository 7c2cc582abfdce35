#pragma once

#include "platform/Calendar.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>
#include <utility>

namespace wendril {

class DatabaseWriter;

// The start of the active day a call runs on. Given as a day, or as the
// work that finds it, done when a tool first asks: most tools never do, and
// finding it converts between time zones. One call's context is read on one
// thread, so the first answer is kept without a lock.
class ActiveDay {
public:
    ActiveDay(QDateTime day) : day_(std::move(day)) {}
    explicit ActiveDay(std::function<QDateTime()> find) : find_(std::move(find)) {}

    const QDateTime& get() const
    {
        if (!day_)
            day_ = find_();
        return *day_;
    }
    operator const QDateTime&() const { return get(); }

private:
    std::function<QDateTime()> find_;
    mutable std::optional<QDateTime> day_;
};

// What one write tool call runs with: the database, the moment, the day a
// day argument defaults to, the signed-in user and the caller's time zone.
// Everything a tool would otherwise take from the machine comes from here.
struct ToolContext {
    DatabaseWriter& writer;
    const Clock& clock;
    ActiveDay today;                // the start of the active day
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
