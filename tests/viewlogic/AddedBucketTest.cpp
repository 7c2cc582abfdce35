/*
 * Pins the edges of three small pieces of view logic: sorting a timestamp into an age bucket with
 * its title, computing trailing padding, and deciding whether a scroll position is near the
 * bottom. The bucket rows run as one parameterised suite against a fixed "now" and a Berlin
 * calendar, so results depend on neither the machine's clock nor its zone. The remaining checks
 * are arithmetic on literals.
 */
#include "viewlogic/AddedBucket.h"

#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <limits>

namespace wendril {
namespace {

// Berlin's clocks go forward on 29 March 2026, inside the week before "now".
const QTimeZone berlin("Europe/Berlin");
const Calendar calendar(berlin, Qt::Monday, QLocale(QLocale::German, QLocale::Germany));
const QDateTime now(QDate(2026, 4, 2), QTime(15, 30), berlin);

QDateTime local(int month, int day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute, second), berlin);
}

struct BucketCase {
    std::string name;
    QDateTime createdAt;
    AddedBucket bucket;
};

// Today has no upper limit, so tomorrow at 09:00 still lands in it. ThisWeek reaches back seven
// calendar days from today's midnight, to 26 March 00:00. The clock change makes that span 167
// hours, so subtracting 168 hours instead would pull 25 March 23:59:59 into the week.
const std::vector<BucketCase> bucketCases = {
    {"MidnightToday", local(4, 2, 0, 0), AddedBucket::Today},
    {"Later", local(4, 3, 9, 0), AddedBucket::Today},
    {"LastMinuteYesterday", local(4, 1, 23, 59), AddedBucket::ThisWeek},
    {"SevenDaysBeforeTodayAcrossTheClockChange", local(3, 26, 0, 0), AddedBucket::ThisWeek},
    {"OneSecondEarlier", local(3, 25, 23, 59, 59), AddedBucket::Older},
    {"LongAgo", local(1, 1, 12, 0), AddedBucket::Older},
};

class AddedBucketOf : public testing::TestWithParam<BucketCase> {};

TEST_P(AddedBucketOf, GroupsByTheUsersDays)
{
    EXPECT_EQ(AddedBuckets::bucket(GetParam().createdAt, now, calendar), GetParam().bucket);
}

INSTANTIATE_TEST_SUITE_P(Table, AddedBucketOf, testing::ValuesIn(bucketCases), test::RowName());

TEST(AddedBucket, TitlesInOrder)
{
    QStringList titles;
    for (AddedBucket bucket : AddedBuckets::allCases)
        titles << AddedBuckets::title(bucket);
    EXPECT_EQ(titles, QStringList({"Added today", "Added this week", "Older"}));
}

TEST(CalendarStripAnchor, TrailingPadding)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_DOUBLE_EQ(CalendarStripAnchor::trailingPadding(300, 120, 16), 164);
    // A zero second argument gives 0, not 300 - 0 - 16 = 284.
    EXPECT_DOUBLE_EQ(CalendarStripAnchor::trailingPadding(300, 0, 16), 0);
    // 100 - 90 - 16 = -6, and a negative remainder is clamped to 0.
    EXPECT_DOUBLE_EQ(CalendarStripAnchor::trailingPadding(100, 90, 16), 0);
    EXPECT_DOUBLE_EQ(CalendarStripAnchor::trailingPadding(100, 88, 12), 0);
    EXPECT_DOUBLE_EQ(CalendarStripAnchor::trailingPadding(0, -10, -20), 0);
    // A NaN in any position must come out as 0, since NaN would otherwise spread through the
    // subtraction.
    EXPECT_DOUBLE_EQ(CalendarStripAnchor::trailingPadding(nan, 10, 12), 0);
    EXPECT_DOUBLE_EQ(CalendarStripAnchor::trailingPadding(300, nan, 12), 0);
    EXPECT_DOUBLE_EQ(CalendarStripAnchor::trailingPadding(300, 10, nan), 0);
}

TEST(ChatScrollFollow, NearTheBottom)
{
    EXPECT_TRUE(ChatScrollFollow::isNearBottom(500, 400, 1000, 120));   // 900 >= 880
    EXPECT_FALSE(ChatScrollFollow::isNearBottom(400, 400, 1000, 120));  // 800 < 880
    EXPECT_TRUE(ChatScrollFollow::isNearBottom(480, 400, 1000, 120));   // exactly at the threshold
    EXPECT_TRUE(ChatScrollFollow::isNearBottom(0, 600, 500, 120));
    // The sum misses the threshold, -300 + 600 = 300 < 500, but content of 500 fits in a view of
    // 600, so it counts as at the bottom whatever the offset.
    EXPECT_TRUE(ChatScrollFollow::isNearBottom(-300, 600, 500, 0));
}

}  // namespace
}  // namespace wendril
