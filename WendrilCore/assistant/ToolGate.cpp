/*
 * Decides whether a tool call may run now or must wait for the user. The permission table, filled
 * from the tool registry, gives the default, and an ask the user has since answered can override
 * it. State moves one way: a held call enters awaitingUser, the user's next message moves it to
 * answered, and the message after that drops it.
 */
#include "assistant/ToolGate.h"

#include "writetools/ToolOutput.h"

#include <utility>

namespace wendril::PemmoToolGate {

const QHash<QString, Permission>& permissions()
{
    static const QHash<QString, Permission> table = [] {
        QHash<QString, Permission> held;
        for (const RegisteredTool& tool : ToolRegistry::tools()) {
            if (tool.permission != Permission::Open)
                held.insert(tool.name, tool.permission);
        }
        return held;
    }();
    return table;
}

Permission permission(const QString& toolName)
{
    return permissions().value(toolName, Permission::Open);
}

QString confirmationRequiredAnswer()
{
    return ToolJson::failure(confirmationRequiredMessage, confirmationRequiredCode, confirmationRequiredRetryable);
}

bool confirmationReceivedIn(const QJsonObject& toolInput)
{
    return toolInput.value(QLatin1String("confirmation_received")).toBool(false);
}

void ConfirmationRequests::asked(const QString& toolName)
{
    awaitingUser.insert(toolName);
}

void ConfirmationRequests::userSentMessage()
{
    // A confirmation is good for the turn the user's reply starts, never later.
    answered = std::exchange(awaitingUser, {});
}

bool ConfirmationRequests::counts(const QString& toolName) const
{
    return answered.contains(toolName);
}

bool requiresConfirmation(const QString& toolName, bool confirmationReceived,
    const std::optional<ActiveRitual>& activeRitual, const std::optional<QString>& requestSessionId,
    const ConfirmationRequests& requests)
{
    // Both are needed: a claim without an answered ask falls through to the permission, so an open
    // tool still runs and a ConfirmAlways tool is still held.
    if (confirmationReceived && requests.counts(toolName))
        return false;
    switch (permission(toolName)) {
    case Permission::Open:
        return false;
    case Permission::ConfirmAlways:
        return true;
    case Permission::ConfirmInConversation:
        // The ritual's own session is the user's planning conversation: its
        // everyday changes need no extra round there.
        return !(activeRitual && requestSessionId && activeRitual->sessionId == *requestSessionId);
    }
    // Reached only by a value outside the enumerators above; such a call is held.
    return true;
}

bool check(const QString& toolName, bool confirmationReceived, const std::optional<ActiveRitual>& activeRitual,
    const std::optional<QString>& requestSessionId, ConfirmationRequests& requests)
{
    // The ask goes to awaitingUser, which counts does not read, so it cannot by itself release a
    // repeat of the call within the same answer.
    const bool held = requiresConfirmation(toolName, confirmationReceived, activeRitual, requestSessionId, requests);
    if (held)
        requests.asked(toolName);
    return held;
}

}  // namespace wendril::PemmoToolGate
