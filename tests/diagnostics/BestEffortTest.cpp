/*
 * Checks that bestEffort runs a piece of work, reports success as a bool, and turns a thrown error
 * into a log line instead of passing it on. A log capture on the test's own category collects
 * those lines for comparison.
 */
#include "diagnostics/BestEffort.h"

#include "support/SyncFixtures.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>

Q_LOGGING_CATEGORY(logBestEffortTest, "wendril.test.besteffort")

namespace wendril {
namespace {

// Not derived from std::exception, so it has no message and a handler for standard exceptions
// alone would miss it.
struct NotAStandardError {};

TEST(BestEffort, AFailureIsLoggedOnceUnderItsCategoryAndGoesNoFurther)
{
    test::LogCapture log("wendril.test.besteffort");
    const auto failing = [] { throw std::runtime_error("disk I/O error"); };

    EXPECT_TRUE(bestEffort(logBestEffortTest, "Tidying the first shelf", [] {}));
    EXPECT_FALSE(bestEffort(logBestEffortTest, "Tidying the first shelf", failing));
    EXPECT_FALSE(bestEffort(logBestEffortTest, "Tidying the first shelf", failing));
    EXPECT_FALSE(bestEffort(logBestEffortTest, "Tidying the second shelf", failing));
    EXPECT_FALSE(bestEffort(logBestEffortTest, "Tidying the first shelf", [] { throw NotAStandardError{}; }));

    // Four failures leave three lines: the exact repeat is dropped, while a new label or a new
    // error under a known label is logged again.
    EXPECT_EQ(log.lines(), (QStringList{
        QStringLiteral("Tidying the first shelf failed: disk I/O error"),
        QStringLiteral("Tidying the second shelf failed: disk I/O error"),
        QStringLiteral("Tidying the first shelf failed: an error without a description"),
    }));
}

TEST(BestEffort, WorkThatFinishesKeepsItsResults)
{
    test::LogCapture log("wendril.test.besteffort");
    int counted = 0;
    // The work runs before bestEffort returns, so the captured variable can be read right after.
    EXPECT_TRUE(bestEffort(logBestEffortTest, "Counting", [&] { counted = 3; }));
    EXPECT_EQ(counted, 3);
    EXPECT_TRUE(log.lines().isEmpty());
}

}  // namespace
}  // namespace wendril
