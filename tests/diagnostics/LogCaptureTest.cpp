/*
 * Checks that two log captures for different categories can be alive at once, each keeping only
 * its own lines, and that the outer one goes on working after the inner one is destroyed.
 */
#include "support/SyncFixtures.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(logCaptureFirst, "wendril.test.capture.first")
Q_LOGGING_CATEGORY(logCaptureSecond, "wendril.test.capture.second")

namespace wendril {
namespace {

// A fixture's capture and a test's own are often alive together.
TEST(LogCapture, CapturesSideBySideKeepTheirOwnLinesAndHandOnTheRest)
{
    // The outer capture must be created first and outlive the inner block, as the last check
    // depends on that nesting.
    test::LogCapture outer("wendril.test.capture.first");
    {
        test::LogCapture inner("wendril.test.capture.second");
        qCDebug(logCaptureFirst) << "to the outer";
        qCDebug(logCaptureSecond) << "to the inner";
        qCWarning(logCaptureSecond) << "warned";
        qInfo() << "uncaptured lines pass through";
        EXPECT_EQ(inner.lines(), QStringList({"to the inner", "warned"}));
    }
    qCDebug(logCaptureFirst) << "after the inner ended";
    // The capture for this category has ended, so the line must not land in the outer one.
    qCDebug(logCaptureSecond) << "nobody listens";
    EXPECT_EQ(outer.lines(), QStringList({"to the outer", "after the inner ended"}));
}

}  // namespace
}  // namespace wendril
