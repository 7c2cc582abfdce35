#pragma once

#include <QHash>
#include <QString>

#include <concepts>
#include <memory>
#include <optional>

namespace wendril {

// Per chat session: the error to show under the conversation and the last
// message the user sent, so a failed send is shown and retried where it
// happened. Kept by the session manager on the main thread.
class SessionErrorState {
public:
    SessionErrorState() = default;

    // Replaces the session's error.
    void recordError(const QString& text, const QString& sessionId) { errorsBySession_.insert(sessionId, text); }
    // Nothing for no session or a session without an error.
    void clearError(const std::optional<QString>& sessionId);
    std::optional<QString> errorMessage(const std::optional<QString>& sessionId) const;

    // Replaces the session's last user message; it is never removed.
    void recordUserMessage(const QString& text, const QString& sessionId)
    {
        lastUserTextBySession_.insert(sessionId, text);
    }
    std::optional<QString> lastUserMessageText(const std::optional<QString>& sessionId) const;

    friend bool operator==(const SessionErrorState&, const SessionErrorState&) = default;

private:
    QHash<QString, QString> errorsBySession_;
    QHash<QString, QString> lastUserTextBySession_;
};

// A running reply, as `SessionQueries` sees it. Identity matters: a query is
// one object, held by pointer.
class SessionQuery {
public:
    virtual ~SessionQuery() = default;
    // Stop: a newer query of the same session took this one's place.
    virtual void cancelReplaced() = 0;
};

// At most one running query per session. Starting a new one cancels the one
// it replaces; a finishing query removes only itself, never a newer one.
// Kept by the session manager on the main thread.
template <class Query>
    requires std::derived_from<Query, SessionQuery>
class SessionQueries {
public:
    SessionQueries() = default;

    // The session's running query, or null.
    std::shared_ptr<Query> operator[](const QString& sessionId) const { return bySession_.value(sessionId); }

    bool isEmpty() const { return bySession_.isEmpty(); }

    // Registers `query` for the session, first cancelling the running query
    // it replaces (a different object). Registering the same object again
    // cancels nothing.
    void start(const std::shared_ptr<Query>& query, const QString& sessionId)
    {
        const std::shared_ptr<Query> running = bySession_.value(sessionId);
        if (running && running != query)
            running->cancelReplaced();
        bySession_.insert(sessionId, query);
    }

    // Removes the session's entry only when it is this very query. Never
    // cancels.
    void end(const Query* query, const QString& sessionId)
    {
        const auto it = bySession_.constFind(sessionId);
        if (it != bySession_.constEnd() && it->get() == query)
            bySession_.erase(it);
    }
    void end(const std::shared_ptr<Query>& query, const QString& sessionId) { end(query.get(), sessionId); }

    // Removes and returns the session's query (null when none). Never cancels.
    std::shared_ptr<Query> remove(const QString& sessionId) { return bySession_.take(sessionId); }

private:
    QHash<QString, std::shared_ptr<Query>> bySession_;
};

}  // namespace wendril
