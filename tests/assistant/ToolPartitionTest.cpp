/*
 * Checks how a list of tool calls is split into batches. partition walks the names in order, asks
 * a predicate whether each is safe, joins neighbouring safe names into one batch and gives each
 * other name a batch of its own. The last test covers a separate matter, the calendar date stamped
 * on a weekly review.
 */
#include "assistant/ToolPartition.h"

#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using ToolPartition::Batch;

bool isDefaultSafe(const QString& name) { return ToolPartition::defaultSafeTools().contains(name); }

struct Row {
    std::string name;
    QStringList names;
    std::vector<Batch> expected;
};

class Partition : public testing::TestWithParam<Row> {};

TEST_P(Partition, SafeRunsShareABatchAndOthersRunAlone)
{
    const std::vector<Batch> batches = ToolPartition::partition(GetParam().names, isDefaultSafe);
    EXPECT_EQ(batches, GetParam().expected);
    // Joining the batches again must give back the input exactly. This catches a name that is
    // dropped, doubled or moved, whatever the expected batches say.
    QStringList joined;
    for (const Batch& batch : batches) {
        EXPECT_FALSE(batch.names.isEmpty());
        joined += batch.names;
    }
    EXPECT_EQ(joined, GetParam().names);
}

// Safe names are never gathered across an unsafe one: search_tasks gets its own batch because
// create_task stands between it and the first two. Empty input gives no batches at all, not one
// empty batch.
INSTANTIATE_TEST_SUITE_P(ToolPartition, Partition,
    testing::Values(Row{"Empty", {}, {}},
        Row{"SafePairThenUnsafeThenSafeSingle", {"list_tasks", "get_task", "create_task", "search_tasks"},
            {Batch{{"list_tasks", "get_task"}, true}, Batch{{"create_task"}, false}, Batch{{"search_tasks"}, true}}},
        Row{"ThreeUnsafeInOrder", {"create_task", "pin_task", "delete_task"},
            {Batch{{"create_task"}, false}, Batch{{"pin_task"}, false}, Batch{{"delete_task"}, false}}},
        Row{"OnlySafe", {"list_goals", "invoke_skill", "get_time_stats"},
            {Batch{{"list_goals", "invoke_skill", "get_time_stats"}, true}}},
        Row{"SafeBetweenUnsafe", {"create_task", "get_task", "update_task"},
            {Batch{{"create_task"}, false}, Batch{{"get_task"}, true}, Batch{{"update_task"}, false}}},
        Row{"RepeatedSafeNamesStay", {"get_task", "get_task"}, {Batch{{"get_task", "get_task"}, true}}}),
    test::RowName());

TEST(ToolPartition, ThePredicateIsAskedOncePerNameInOrder)
{
    QStringList asked;
    const std::vector<Batch> batches = ToolPartition::partition({"a", "b", "a"}, [&](const QString& name) {
        // The repeated "a" must be asked about again, so an answer may not be remembered by name.
        asked << name;
        return false;
    });
    EXPECT_EQ(asked, (QStringList{"a", "b", "a"}));
    EXPECT_EQ(batches, (std::vector<Batch>{Batch{{"a"}, false}, Batch{{"b"}, false}, Batch{{"a"}, false}}));
}

TEST(ToolPartition, ACallersOwnSafeToolsJoinTheDefaults)
{
    const auto isSafe = [](const QString& name) { return isDefaultSafe(name) || name == "github__list_issues"; };
    EXPECT_EQ(ToolPartition::partition({"list_tasks", "github__list_issues", "github__create_issue"}, isSafe),
        (std::vector<Batch>{Batch{{"list_tasks", "github__list_issues"}, true}, Batch{{"github__create_issue"}, false}}));
}

TEST(ToolPartition, TheDefaultSafeToolsOnlyRead)
{
    // The set is compared whole, so adding or removing a default safe tool has to be repeated
    // here.
    EXPECT_EQ(ToolPartition::defaultSafeTools(),
        (QSet<QString>{"list_tasks", "get_task", "search_tasks", "list_folders", "list_projects", "list_goals",
            "get_calendar_events", "get_time_stats", "read_knowledge_file", "list_knowledge_files", "search_knowledge",
            "invoke_skill"}));
}

TEST(WeeklyReviewMark, TheCalendarDayWithoutTheEarlyMorningShift)
{
    // Local midnight is at 23:00 UTC here, so the first two instants share a UTC date but must
    // give different days.
    const Calendar berlin(QTimeZone("Europe/Berlin"));
    // 23:59 and 00:01 local time (UTC+1 in March before the change).
    EXPECT_EQ(WeeklyReviewMark::reviewedDate(test::utc(2026, 3, 8, 22, 59, 0), berlin), "2026-03-08");
    EXPECT_EQ(WeeklyReviewMark::reviewedDate(test::utc(2026, 3, 8, 23, 1, 0), berlin), "2026-03-09");
    // 01:00 belongs to its own calendar day, unlike the active day.
    EXPECT_EQ(WeeklyReviewMark::reviewedDate(test::utc(2026, 3, 9, 0, 0, 0), berlin), "2026-03-09");
}

}  // namespace
}  // namespace wendril
