/*
 * Checks the map from replaced goal ids to their successors. Recorded pairs form chains that are
 * followed forward to the newest id and backward to the oldest. Each test fills its own
 * GoalIdRedirects, and ids without a record stand for themselves.
 */
#include "goals/GoalIdRedirects.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

TEST(GoalIdRedirects, ChainsResolveForwardAndBackToTheirEnds)
{
    GoalIdRedirects redirects;
    EXPECT_EQ(redirects.resolve(QStringLiteral("a")), QStringLiteral("a"));
    EXPECT_EQ(redirects.originalId(QStringLiteral("a")), QStringLiteral("a"));

    // Two separate records join into the chain a, b, c. Following one step only would leave a at
    // b.
    redirects.record(QStringLiteral("a"), QStringLiteral("b"));
    redirects.record(QStringLiteral("b"), QStringLiteral("c"));
    for (const char* id : {"a", "b", "c"})
        EXPECT_EQ(redirects.resolve(QString::fromLatin1(id)), QStringLiteral("c")) << id;
    // Going backward, c leads to b and b to a, where nothing points further back.
    EXPECT_EQ(redirects.originalId(QStringLiteral("c")), QStringLiteral("a"));
    EXPECT_EQ(redirects.originalId(QStringLiteral("b")), QStringLiteral("a"));
    EXPECT_EQ(redirects.resolve(QStringLiteral("x")), QStringLiteral("x"));
}

TEST(GoalIdRedirects, RecordingIgnoresSelfRedirectsAndReplacesTargets)
{
    GoalIdRedirects redirects;
    redirects.record(QStringLiteral("a"), QStringLiteral("a"));
    // A redirect to itself leaves the object equal to an empty one, so nothing was stored.
    EXPECT_EQ(redirects, GoalIdRedirects{});

    redirects.record(QStringLiteral("a"), QStringLiteral("b"));
    // The second record replaces the first. Nothing leads to b any more, so b is its own original.
    redirects.record(QStringLiteral("a"), QStringLiteral("d"));
    EXPECT_EQ(redirects.resolve(QStringLiteral("a")), QStringLiteral("d"));
    EXPECT_EQ(redirects.originalId(QStringLiteral("b")), QStringLiteral("b"));
}

TEST(GoalIdRedirects, CyclesEndInsteadOfLooping)
{
    GoalIdRedirects redirects;
    redirects.record(QStringLiteral("a"), QStringLiteral("b"));
    redirects.record(QStringLiteral("b"), QStringLiteral("a"));
    // From a the walk reaches b, whose target a was already visited, so it stops at b. Starting
    // from b it ends at a in the same way, and the backward walks do likewise.
    EXPECT_EQ(redirects.resolve(QStringLiteral("a")), QStringLiteral("b"));
    EXPECT_EQ(redirects.resolve(QStringLiteral("b")), QStringLiteral("a"));
    EXPECT_EQ(redirects.originalId(QStringLiteral("a")), QStringLiteral("b"));
    EXPECT_EQ(redirects.originalId(QStringLiteral("b")), QStringLiteral("a"));
}

TEST(GoalIdRedirects, SeveralOldIdsLeadBackToOneRegardlessOfHashOrder)
{
    GoalIdRedirects redirects;
    redirects.record(QStringLiteral("y"), QStringLiteral("n"));
    redirects.record(QStringLiteral("x"), QStringLiteral("n"));
    // Both x and y lead to n. The answer must be the same on each run; x is expected although y
    // was recorded first.
    EXPECT_EQ(redirects.originalId(QStringLiteral("n")), QStringLiteral("x"));
}

}  // namespace
}  // namespace wendril
