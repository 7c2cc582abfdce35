#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>

#include <exception>
#include <optional>

namespace wendril {

class ErrorTracker;

// The rules every push step shares about its failures.
namespace PushFailure {

// The JSON-RPC codes of a malformed request: parse error, invalid request,
// invalid params.
const QSet<qint64>& terminalJSONRPCCodes();

// A refusal that sending the same change again cannot fix: a 4xx from the
// task tools (401 is reported apart), a malformed-request JSON-RPC code, the
// REST client's unprocessable and not-found answers.
bool isTerminal(const std::exception_ptr& error);

// The reason a terminal failure leaves on the row for the user: the
// JSON-RPC message, the body of an unprocessable answer, else the short
// machine word of the error.
QString terminalReason(const std::exception_ptr& error);

// The reason an error report carries: the status and the reply's
// machine-readable code only, at most 100 characters: "422 not_found",
// "404", "400", "rpc -32602"; the short machine word for an error without
// a status. The code of a 422 is the body's JSON "code" (a text without
// spaces, or a number), else its first quoted string value made of
// [a-z0-9_]. A backend can echo the user's own text in its errors, so a
// reply body or JSON-RPC message never goes into a report.
QString reportedReason(const std::exception_ptr& error);
// The same for a tool's refusal inside a successful reply ("success"
// false): its "code" when it is a machine token or a number, else
// `fallback`.
QString reportedRefusal(const QJsonObject& reply, const QString& fallback);

// Reports a failure that resending cannot fix under "sync_push": the kind of
// record, the action where the step has one, and the reported reason.
void reportTerminal(ErrorTracker& tracker, const QString& entity, const std::optional<QString>& action,
    const QString& reportedReason);

}  // namespace PushFailure

// One terminal failure of a task push: the reason stored on the row, and
// the reason its report carries.
struct TerminalFailure {
    QString reason;
    QString reported;

    static TerminalFailure of(const std::exception_ptr& error)
    {
        return {PushFailure::terminalReason(error), PushFailure::reportedReason(error)};
    }
    // A tool's refusal (MCPClient::toolRefusal): its text, else `fallback`.
    static TerminalFailure refusal(const QJsonObject& reply, const QString& fallback);

    friend bool operator==(const TerminalFailure&, const TerminalFailure&) = default;
};

}  // namespace wendril
