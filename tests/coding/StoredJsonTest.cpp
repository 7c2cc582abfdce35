/*
 * Checks how stored JSON values turn into moments and whole numbers, and that values which do not
 * fit give nullopt.
 */
#include "coding/StoredJson.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <limits>

namespace wendril {
namespace {

TEST(StoredJson, TimePointsAreSecondsSince2001)
{
    const QDateTime moment(QDate(2026, 12, 17), QTime(3, 30, 15, 250), Qt::UTC);
    const double seconds = StoredJson::secondsSinceReferenceDate(moment);
    // One day after the start of 2001 in UTC is 24 * 3600 = 86400 seconds; moments before that
    // start are negative.
    EXPECT_DOUBLE_EQ(StoredJson::secondsSinceReferenceDate(QDateTime(QDate(2001, 1, 2), QTime(0, 0), Qt::UTC)), 86400);
    EXPECT_EQ(StoredJson::fromSecondsSinceReferenceDate(seconds), moment);
    EXPECT_EQ(StoredJson::fromSecondsSinceReferenceDate(-86400.0),
        QDateTime(QDate(2000, 12, 31), QTime(0, 0), Qt::UTC));
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300})
        EXPECT_EQ(StoredJson::fromSecondsSinceReferenceDate(bad), std::nullopt) << bad;
}

TEST(StoredJson, WholeNumbersOnly)
{
    EXPECT_EQ(StoredJson::wholeNumber(QJsonValue(3)), 3);
    EXPECT_EQ(StoredJson::wholeNumber(QJsonValue(-2.0)), -2);
    // Nothing is rounded or converted: a number in a string and a boolean are refused. 1e12 is
    // whole, yet too large to be accepted.
    for (const QJsonValue& bad : {QJsonValue(2.5), QJsonValue(QStringLiteral("3")), QJsonValue(true), QJsonValue(),
             QJsonValue(1e12)})
        EXPECT_EQ(StoredJson::wholeNumber(bad), std::nullopt);
}

}  // namespace
}  // namespace wendril
