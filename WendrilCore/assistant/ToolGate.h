#pragma once

#include "assistant/ActiveRitual.h"
#include "writetools/ToolRegistry.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

namespace wendril::PemmoToolGate {

// How much say the user has before a built-in tool runs.
using Permission = ToolPermission;

// The tools that cannot simply run, from the tool registry: the deletes
// always wait, the five everyday changes wait outside the ritual. Every other
// name is open. Built once on first use; any thread may read it.
const QHash<QString, Permission>& permissions();

// The permission of a tool; `Open` for a name not in the table.
Permission permission(const QString& toolName);

// The tool error the model gets for a call that was held back.
inline const QString confirmationRequiredMessage =
    QStringLiteral("Confirmation required. Ask the user to confirm before proceeding.");
inline const QString confirmationRequiredCode = QStringLiteral("confirmation_required");
inline constexpr bool confirmationRequiredRetryable = false;

// The tool answer for a held-back call: "error", "code" and "retryable" false.
QString confirmationRequiredAnswer();

// Whether the model claimed the user confirmed: "confirmation_received" true.
// Absent or of another type counts as false.
bool confirmationReceivedIn(const QJsonObject& toolInput);

// What one session's user has been asked to confirm and has answered.
// The model's own "confirmation_received" proves nothing: text injected
// through a web result, a connector or a note can set it. Only a message the
// user sent after the answer that asked makes a confirmation count, and only
// for the turn that message starts.
struct ConfirmationRequests {
    QSet<QString> awaitingUser;  // tools held back in the assistant's current answer
    QSet<QString> answered;      // tools the user's latest message answers

    // The gate held back a call of this tool in this answer.
    void asked(const QString& toolName);
    // The user sent a message in the session: what was awaiting is answered,
    // and earlier answers expire.
    void userSentMessage();
    // The user answered an ask for this tool.
    bool counts(const QString& toolName) const;

    friend bool operator==(const ConfirmationRequests&, const ConfirmationRequests&) = default;
};

// Whether the call must wait for the user's confirmation. A claimed
// confirmation lets it through only when `requests` counts it; otherwise the
// tool's permission decides. Never fails.
bool requiresConfirmation(const QString& toolName, bool confirmationReceived,
    const std::optional<ActiveRitual>& activeRitual, const std::optional<QString>& requestSessionId,
    const ConfirmationRequests& requests);

// The executor's one call per tool call: `requiresConfirmation`, and when it
// holds the call back, records the ask in `requests` so the user's next
// message can answer it.
bool check(const QString& toolName, bool confirmationReceived, const std::optional<ActiveRitual>& activeRitual,
    const std::optional<QString>& requestSessionId, ConfirmationRequests& requests);

}  // namespace wendril::PemmoToolGate
