/*
 * Looks up and clears entries by an optional session id, treating no session like a session with
 * nothing recorded.
 */
#include "assistant/SessionErrorState.h"

namespace wendril {

namespace {

std::optional<QString> lookUp(const QHash<QString, QString>& map, const std::optional<QString>& sessionId)
{
    if (!sessionId)
        return std::nullopt;
    // Searching with an iterator tells a missing entry from a recorded empty text, which is
    // returned as a value.
    const auto it = map.constFind(*sessionId);
    if (it == map.constEnd())
        return std::nullopt;
    return *it;
}

}  // namespace

void SessionErrorState::clearError(const std::optional<QString>& sessionId)
{
    if (sessionId)
        errorsBySession_.remove(*sessionId);
}

std::optional<QString> SessionErrorState::errorMessage(const std::optional<QString>& sessionId) const
{
    return lookUp(errorsBySession_, sessionId);
}

std::optional<QString> SessionErrorState::lastUserMessageText(const std::optional<QString>& sessionId) const
{
    return lookUp(lastUserTextBySession_, sessionId);
}

}  // namespace wendril
