/*
 * Checks two kinds of state kept per session id: the latest error with the latest user message,
 * and the query currently running. In the first, recording replaces the earlier value, and the
 * error can be cleared without losing the message. In the second, a new query takes the place of
 * the old one and cancels it, and a query can end only its own entry. Queries are compared by
 * identity through shared pointers.
 */
#include "assistant/SessionErrorState.h"

#include "support/Printers.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

TEST(SessionErrorState, NoSessionReadsAndClearsNothing)
{
    SessionErrorState state;
    state.recordError("Rate limit reached.", "a");
    state.recordUserMessage("plan my day", "a");
    // Comparing against a copy shows that clearing without a session touches neither the error nor
    // the message.
    const SessionErrorState before = state;

    state.clearError(std::nullopt);
    EXPECT_EQ(state, before);
    EXPECT_EQ(state.errorMessage(std::nullopt), std::nullopt);
    EXPECT_EQ(state.lastUserMessageText(std::nullopt), std::nullopt);
}

TEST(SessionErrorState, EachSessionKeepsItsOwnErrorAndLastMessage)
{
    SessionErrorState state;
    state.recordError("first", "a");
    state.recordError("second", "a");
    state.recordUserMessage("hello", "a");
    state.recordUserMessage("again", "a");
    EXPECT_EQ(state.errorMessage(QStringLiteral("a")), QStringLiteral("second"));
    EXPECT_EQ(state.lastUserMessageText(QStringLiteral("a")), QStringLiteral("again"));
    EXPECT_EQ(state.errorMessage(QStringLiteral("b")), std::nullopt);
    EXPECT_EQ(state.lastUserMessageText(QStringLiteral("b")), std::nullopt);

    state.recordError("other", "b");
    EXPECT_EQ(state.errorMessage(QStringLiteral("a")), QStringLiteral("second"));

    // Clearing the error keeps the message to retry.
    state.clearError(QStringLiteral("a"));
    EXPECT_EQ(state.errorMessage(QStringLiteral("a")), std::nullopt);
    EXPECT_EQ(state.lastUserMessageText(QStringLiteral("a")), QStringLiteral("again"));
    EXPECT_EQ(state.errorMessage(QStringLiteral("b")), QStringLiteral("other"));

    // An empty entry left behind for the unknown session would make the copy differ.
    const SessionErrorState unchanged = state;
    state.clearError(QStringLiteral("nobody"));
    EXPECT_EQ(state, unchanged);
}

// Both objects end up with the same text under the same session id, one as a message and the other
// as an error, so they are equal only if the two maps were mixed up.
TEST(SessionErrorState, EqualityLooksAtBothMaps)
{
    SessionErrorState a;
    SessionErrorState b;
    EXPECT_EQ(a, b);
    a.recordUserMessage("x", "s");
    EXPECT_NE(a, b);
    b.recordError("x", "s");
    EXPECT_NE(a, b);
}

// Counts the calls instead of setting a flag, so that being cancelled twice can be told from being
// cancelled once.
class CountingQuery : public SessionQuery {
public:
    void cancelReplaced() override { ++cancels; }
    int cancels = 0;
};

TEST(SessionQueries, ANewQueryCancelsTheOneItReplacesOnce)
{
    SessionQueries<CountingQuery> queries;
    auto first = std::make_shared<CountingQuery>();
    auto second = std::make_shared<CountingQuery>();
    queries.start(first, "s");
    queries.start(second, "s");
    EXPECT_EQ(first->cancels, 1);
    EXPECT_EQ(second->cancels, 0);
    EXPECT_EQ(queries["s"], second);

    // The replaced query ends late: the newer one stays.
    queries.end(first, "s");
    // Ending compares the query as well as the session; by session alone, the late end would drop
    // the query that is still running.
    EXPECT_EQ(queries["s"], second);
    EXPECT_EQ(first->cancels, 1);
}

// Without a check for the same object, a restarted query would count as its own predecessor and
// cancel itself.
TEST(SessionQueries, StartingTheSameQueryAgainCancelsNothing)
{
    SessionQueries<CountingQuery> queries;
    auto query = std::make_shared<CountingQuery>();
    queries.start(query, "s");
    queries.start(query, "s");
    EXPECT_EQ(query->cancels, 0);
    EXPECT_EQ(queries["s"], query);
}

TEST(SessionQueries, SessionsAreApart)
{
    SessionQueries<CountingQuery> queries;
    auto a = std::make_shared<CountingQuery>();
    auto b = std::make_shared<CountingQuery>();
    queries.start(a, "a");
    queries.start(b, "b");
    EXPECT_EQ(a->cancels, 0);
    queries.end(a, "b");  // not b's query
    EXPECT_EQ(queries["b"], b);
    queries.end(a, "a");
    EXPECT_EQ(queries["a"], nullptr);
    EXPECT_FALSE(queries.isEmpty());
    queries.end(b, "b");
    // The lookup of "a" after its end left no entry behind, or the collection would not be empty
    // here.
    EXPECT_TRUE(queries.isEmpty());
}

// Removing hands the query to the caller, who decides whether to cancel it. An unknown session
// gives null.
TEST(SessionQueries, RemoveHandsBackTheQueryWithoutCancelling)
{
    SessionQueries<CountingQuery> queries;
    EXPECT_EQ(queries.remove("s"), nullptr);
    EXPECT_TRUE(queries.isEmpty());

    auto query = std::make_shared<CountingQuery>();
    queries.start(query, "s");
    EXPECT_EQ(queries.remove("s"), query);
    EXPECT_EQ(query->cancels, 0);
    EXPECT_TRUE(queries.isEmpty());
    EXPECT_EQ(queries.remove("s"), nullptr);
}

}  // namespace
}  // namespace wendril
