/*
 * Checks how a day's pinned tasks are distributed over the big three, other and evening sections,
 * and what is derived from that split. The day helper turns a short text into tasks, pinned builds
 * the buckets, and names turns each bucket back into letters, so a case reads as input text
 * against expected letters. Placeholders, progress and insertion positions are then read from the
 * same buckets.
 */
#include "planning/DayPlanBuckets.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace wendril {
namespace {

// A day's pinned tasks written as one word each: the state ("o" open, "c"
// completed, "x" canceled) and the pinned type ("0", "1", "2", "-" none,
// "7" unknown). Tasks are named a, b, c, ... in input order.
std::vector<WendrilTask> day(const std::string& words)
{
    std::vector<WendrilTask> tasks;
    std::istringstream stream(words);
    std::string word;
    while (stream >> word) {
        WendrilTask task;
        // The letter comes from the number of tasks stored so far, so it must be taken before the
        // push: the first word becomes a, the second b.
        task.id = QString(QChar('a' + int(tasks.size())));
        task.completed = word[0] == 'c';
        task.canceled = word[0] == 'x';
        // A dash leaves the type unset, while any other character is converted by its distance
        // from zero, so 7 becomes type 7. Each word therefore needs both characters.
        if (word[1] != '-')
            task.pinnedType = word[1] - '0';
        tasks.push_back(task);
    }
    return tasks;
}

std::string names(const std::vector<WendrilTask>& tasks)
{
    std::string text;
    for (const WendrilTask& task : tasks)
        text += task.id.toStdString();
    return text;
}

TEST(DayPlanBucketsTest, BigThreeHoldsThreeOpenTasksAndOverflowsToTheHeadOfOther)
{
    struct Case {
        std::string input;
        std::string big3, other, evening, openBig3;
        int placeholders;
        std::optional<QString> progress;
    };
    // In the second case a, c and d are the three open tasks and the completed b sits among them,
    // so big three is abcd and e overflows. The open list still includes e, giving acde, while
    // progress counts the four placed rows. A canceled task adds to the total but not to the
    // finished number, hence 2 of 3 for c0 x0 c0. Tasks without a type or with type 7 land in no
    // section.
    const std::vector<Case> cases = {
        {"", "", "", "", "", 3, std::nullopt},
        {"o0 c0 o0 o0 o0", "abcd", "e", "", "acde", 0, QStringLiteral("1 of 4")},
        // Finished tasks after the third open one overflow as well.
        {"o0 o0 o0 c0 o1 o0", "abc", "dfe", "", "abcf", 0, QStringLiteral("0 of 3")},
        {"c0 x0 c0", "abc", "", "", "", 0, QStringLiteral("2 of 3")},
        {"x0 o0", "ab", "", "", "b", 1, QStringLiteral("0 of 2")},
        {"o2 o1 o- o7 o0 c2", "e", "b", "af", "e", 2, QStringLiteral("0 of 1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const DayPlanBuckets buckets = DayPlanBuckets::pinned(day(c.input));
        EXPECT_EQ(names(buckets.big3), c.big3);
        EXPECT_EQ(names(buckets.other), c.other);
        EXPECT_EQ(names(buckets.evening), c.evening);
        EXPECT_EQ(names(buckets.openBig3), c.openBig3);
        EXPECT_EQ(buckets.big3PlaceholderCount(), c.placeholders);
        EXPECT_EQ(buckets.big3Progress(), c.progress);
        EXPECT_EQ(names(buckets.rows()), c.big3 + c.other + c.evening);
        EXPECT_EQ(buckets.hasPlacedRows(), !(c.big3 + c.other + c.evening).empty());
    }
    EXPECT_EQ(DayPlanBuckets::pinned({}), DayPlanBuckets::empty());
}

// The position counts open rows, the result counts all rows. Other holds b, c, d, e, so open
// position 1 is e at row 3. Positions below zero or past the last open row give the end, 4.
TEST(DayPlanBucketsTest, InsertionIndexMapsOpenPositionsToAllRows)
{
    // Other: b finished, c open, d finished, e open.
    const DayPlanBuckets buckets = DayPlanBuckets::pinned(day("o0 c1 o1 x1 o1"));
    ASSERT_EQ(names(buckets.openRows(DayPageSection::other)), "ce");
    struct Case {
        int beforeOpen;
        int index;
    };
    for (const Case& c : std::vector<Case>{{0, 1}, {1, 3}, {2, 4}, {-1, 4}, {99, 4}})
        EXPECT_EQ(buckets.insertionIndex(c.beforeOpen, DayPageSection::other), c.index) << c.beforeOpen;
    EXPECT_EQ(buckets.insertionIndex(0, DayPageSection::evening), 0);
    EXPECT_EQ(buckets.insertionIndex(0, DayPageSection::big3), 0);
}

TEST(DayPlanBucketsTest, EmptySlotsAndProgressLabel)
{
    // The slots left are three minus both counts, but not below zero: 1 and 0 leave 2, while 2 and
    // 2 would give -1 and yield 0.
    EXPECT_EQ(DayPlanBuckets::big3Placeholders(2, 2), 0);
    EXPECT_EQ(DayPlanBuckets::big3Placeholders(1, 0), 2);
    EXPECT_EQ(DayPlanBuckets::big3Placeholders(0, 3), 0);
    EXPECT_EQ(DayPlanBuckets::big3ProgressLabel(0, 0), std::nullopt);
    EXPECT_EQ(DayPlanBuckets::big3ProgressLabel(2, 3), QStringLiteral("2 of 3"));
}

}  // namespace
}  // namespace wendril
