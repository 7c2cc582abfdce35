/*
 * Drives a single query of the assistant through its text, tool lines and cancellation, with no
 * model behind it. Tokens collect inside the query and are published as a whole on a timer tick or
 * when the throttle is stopped, so the tests have to run the event loop to see a tick. Tool events
 * feed both the progress lines and a list of completed calls, which the caller takes out.
 */
#include "pemmo/ActiveQuery.h"

#include "support/DelayBounds.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace wendril::test {
namespace {

// Stands in for a model provider and counts how often it is told to cancel; nothing is written to
// the stream it hands out.
struct CountingProvider : AIStreamingProvider {
    int cancels = 0;
    ChatEventStream stream(const QString&, const ChatMessages&, const QList<ToolDefinition>&) override
    {
        return makeChatStream().stream;
    }
    void cancel() override { ++cancels; }
};

TEST(ActiveQueryTest, TheShownTextFollowsInWholeCopiesAtMostOncePerTick)
{
    ActiveQuery query(QStringLiteral("S"), std::nullopt, 20);
    int changes = 0;
    QObject::connect(&query, &ActiveQuery::displayTextChanged, [&] { ++changes; });
    query.appendToken(QStringLiteral("Hel"));
    query.appendToken(QStringLiteral("lo"));
    // The event loop has not run since the first token, so no tick can have fired; both tokens
    // then arrive as one change.
    EXPECT_TRUE(query.displayText().isEmpty());
    ASSERT_TRUE(processEventsUntil([&] { return changes == 1; }));
    EXPECT_EQ(query.displayText(), QStringLiteral("Hello"));

    // Idle ticks change nothing.
    processEventsUntil([] { return false; }, 80);
    EXPECT_EQ(changes, 1);

    query.appendToken(QStringLiteral(" there"));
    // No events are processed after the append, so the text can only have been published by
    // stopping.
    query.stopThrottle();
    EXPECT_EQ(query.displayText(), QStringLiteral("Hello there"));
    EXPECT_FALSE(query.isThrottleRunning());
}

// The turn's text reaches the panel on a twentieth-of-a-second beat: not
// token by token, and not a beat late.
TEST(ActiveQueryTest, TheTextIsShownAtTheFirstBeatATwentiethOfASecondIn)
{
    // No interval is passed, so the default beat is the one measured.
    ActiveQuery query(QStringLiteral("S"), std::nullopt);
    query.appendToken(QStringLiteral("Hel"));
    query.appendToken(QStringLiteral("lo"));
    const DelayWindow shown = happensAfterAbout(50, [&] { return query.displayText() == QLatin1String("Hello"); });
    EXPECT_FALSE(shown.byEarly) << "the text was shown before the beat";
    EXPECT_TRUE(shown.byLate) << "the text was not shown at the first beat";
}

TEST(ActiveQueryTest, ToolLinesAndCancellation)
{
    ActiveQuery query(QStringLiteral("S"), std::nullopt);
    query.toolDetected("list_tasks");
    query.toolDetected("list_tasks");
    query.toolExecuting("list_tasks");
    query.toolExecuting("get_task");
    // One list_tasks line has moved on to executing while the other is still queued. get_task was
    // never detected and has no line.
    EXPECT_EQ(query.toolProgress(),
        (QList<ToolProgress>{ToolProgress::queued("list_tasks"), ToolProgress::executing("list_tasks")}));
    query.toolCompleted("list_tasks", "{}", "[]");
    query.toolCompleted("get_task", "{}", "{}");
    // The completion lands on the executing line, and that of get_task adds none after it.
    EXPECT_EQ(query.toolProgress().last(), ToolProgress::completed("list_tasks", "[]"));
    // Both calls are recorded, the one without a line included, and taking them empties the list.
    EXPECT_EQ(query.takeCompletedCalls().size(), 2);
    EXPECT_TRUE(query.completedCalls().isEmpty());

    // Cancelled before a provider was picked: the provider is told at once.
    query.cancelReplaced();
    EXPECT_TRUE(query.isCancelled());
    EXPECT_TRUE(query.turn().isStopped && query.turn().isEnded);
    auto provider = std::make_shared<CountingProvider>();
    query.attach(provider);
    EXPECT_EQ(provider->cancels, 1);
}

}  // namespace
}  // namespace wendril::test
