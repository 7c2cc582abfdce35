#pragma once

#include "models/FollowUp.h"
#include "writetools/ToolCall.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace wendril {

// The arguments of set_waiting_on and clear_waiting_on.
namespace PemmoWaitingToolInput {

struct SetInput {
    QString taskId;      // as passed
    QString personName;  // trimmed, 1 to 100 characters
    QString followUpOn;  // as passed, a real "yyyy-MM-dd" day
    friend bool operator==(const SetInput&, const SetInput&) = default;
};

struct InputError {
    QString code;  // "required_parameter_missing" or "invalid_parameter"
    QString message;
    friend bool operator==(const InputError&, const InputError&) = default;
};

inline const QString requiredCode = QStringLiteral("required_parameter_missing");
inline const QString invalidCode = QStringLiteral("invalid_parameter");

inline const QString setTaskIdMessage = QStringLiteral("task_id is required: the id of one of your own tasks.");
inline const QString personNameMissingMessage = QStringLiteral("person_name is required: who the task is waiting on.");
inline const QString personNameLengthMessage = QStringLiteral("person_name must be 1 to %1 characters after trimming.")
                                                   .arg(FollowUpRules::maxPersonNameLength);
inline const QString followUpOnMissingMessage =
    QStringLiteral("follow_up_on is required: the day to chase them, as YYYY-MM-DD.");
inline const QString followUpOnInvalidMessage =
    QStringLiteral("follow_up_on must be a real day written as YYYY-MM-DD, such as 2026-09-23.");
inline const QString clearTaskIdMessage = QStringLiteral("task_id is required: the id of the task to take back.");

// Checks in order: task id, person name present, its length, day present,
// day valid; the first that fails is the error.
std::variant<SetInput, InputError> setInput(const QJsonObject& arguments);
std::variant<QString, InputError> clearTaskId(const QJsonObject& arguments);

}  // namespace PemmoWaitingToolInput

// Follow-ups in tool answers. The waiting-on context also appears in the task
// listings of the command-line server and of the application's executor.
namespace PemmoWaitingToolOutput {

// The seven keys of a follow-up; times as UTC internet date-times.
QJsonObject dictionary(const FollowUp& followUp);
// "id", "person_name" and "follow_up_on" of an open follow-up; absent when
// there is none.
std::optional<QJsonObject> taskContext(const std::optional<FollowUp>& followUp);
// The member to splice into a task's JSON object: "waiting_on":{...} or
// "waiting_on":null.
QString taskContextJSON(const std::optional<FollowUp>& followUp);
QString setMessage(const FollowUp& followUp);    // "Waiting on <person> until <day>"
QString clearMessage(const FollowUp& followUp);  // "No longer waiting on <person>"

}  // namespace PemmoWaitingToolOutput

// The write tools that make a task wait on someone and take it back.
namespace WaitingTools {

// The handlers the tool registry names, one per tool: the answer of one
// call, success or failure, in one write transaction.
ToolResult setWaitingOn(const QJsonObject& input, const ToolContext& context);
ToolResult clearWaitingOn(const QJsonObject& input, const ToolContext& context);

}  // namespace WaitingTools

}  // namespace wendril
