/*
 * Runs EngineSyncStatus against an engine from the fixture instead of a fake, and checks that both
 * retries call back and leave a quiet state.
 */
#include "chrome/ChromeSources.h"
#include "support/AwaitCompletion.h"
#include "support/EngineFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace wendril::design {
namespace {

TEST(EngineSyncStatus, HandsOnTheEnginesStateAndCallsBackWhenACallReturns)
{
    wendril::test::EngineFixture<> fixture;
    EngineSyncStatus status(*fixture.engine);
    // The spy has to exist before retryNow, or the change to syncing would go uncounted.
    QSignalSpy changes(&status, &SyncStatus::changed);
    EXPECT_FALSE(status.isSyncing());

    // The callback is what passes true, so a true result shows that retryNow called back.
    const bool retried = wendril::test::awaitCompletion<bool>(
        [&](auto complete) { status.retryNow([complete] { complete(true); }); }, false);
    EXPECT_TRUE(retried);
    // Syncing went on and off.
    EXPECT_GE(changes.count(), 2);
    EXPECT_FALSE(status.isSyncing());
    // No error may come as an empty optional or as an empty text; either passes.
    EXPECT_TRUE(!status.syncError() || status.syncError()->isEmpty());

    const bool released = wendril::test::awaitCompletion<bool>(
        [&](auto complete) { status.retryQuarantined([complete] { complete(true); }); }, false);
    EXPECT_TRUE(released);
    EXPECT_TRUE(status.stuckItems().empty());
    EXPECT_FALSE(status.quarantineWarning());
}

}  // namespace
}  // namespace wendril::design
