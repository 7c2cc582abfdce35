/*
 * Checks bulk handling of leftovers, the suggestions carried over from earlier days. The tests
 * follow the flow: bringTargets picks and orders the rows, BringResult::record tallies where each
 * one landed, and bringToast turns that tally into a message. dismissToast does the last step for
 * dismissing. The raw names of the landings are pinned as well.
 */
#include "viewlogic/LeftoversBulk.h"

#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::utc;
using LeftoversBulk::BringResult;
using LeftoversBulk::DismissResult;

// The defaults make a row that qualifies for bringing: pending and with a task reference. A test
// passes a status or std::nullopt to break one condition at a time.
TaskSuggestion leftover(const QString& id, const QString& title, const QDateTime& createdAt,
    SuggestionStatus status = SuggestionStatus::Pending, std::optional<QString> sourceRef = QStringLiteral("task"))
{
    TaskSuggestion s;
    s.id = id;
    s.title = title;
    s.source = SuggestionSource::carryOver().rawValue();
    s.sourceRef = sourceRef;
    s.status = status;
    s.createdAt = createdAt;
    return s;
}

TEST(CarryLandingCases, RawValuesInOrder)
{
    const char* raws[] = {"big3", "otherOverflow", "other", "evening", "alreadyToday", "failed"};
    // The sizes must match before the loop uses one index for both lists.
    ASSERT_EQ(std::size(raws), CarryLandings::allCases.size());
    for (size_t i = 0; i < std::size(raws); ++i) {
        EXPECT_EQ(CarryLandings::rawValue(CarryLandings::allCases[i]), raws[i]);
        EXPECT_EQ(CarryLandings::fromRawValue(raws[i]), CarryLandings::allCases[i]);
    }
    // Matching is case-sensitive, and an unknown name gives no value instead of a default landing.
    EXPECT_EQ(CarryLandings::fromRawValue("Big3"), std::nullopt);
}

TEST(LeftoversBulkTargets, PendingWithATaskOldestFirstThenByTitle)
{
    const QDateTime early = utc(2026, 3, 1, 5, 0, 0);
    const QDateTime run = utc(2026, 3, 2, 5, 0, 0);
    // Rows 3 and 4 are among the oldest yet drop out, one for its status and one for its missing
    // reference. Row 5 leads by date despite its title; the other three share a date, so titles
    // decide: Call, Water, then the accented one, whose first letter is 201 against 87 for W.
    const std::vector<TaskSuggestion> rows{leftover("1", "Water plants", run), leftover("2", "Call Ana", run),
        leftover("3", "Declined", early, SuggestionStatus::Declined), leftover("4", "No task", early,
            SuggestionStatus::Pending, std::nullopt),
        leftover("5", "Zebra", early), leftover("6", QString::fromUtf8("\u00C9cole"), run)};
    EXPECT_EQ(test::ids(LeftoversBulk::bringTargets(rows)), QStringList({"5", "2", "1", "6"}))
        << "titles compare by scalar values: the accented capital sorts after ASCII";
}

TEST(LeftoversBulkTally, RecordCountsEachLanding)
{
    BringResult result;
    for (CarryLanding landing : {CarryLanding::Big3, CarryLanding::Other, CarryLanding::Evening,
             CarryLanding::OtherOverflow, CarryLanding::AlreadyToday})
        result.record(landing, "ignored");
    result.record(CarryLanding::Failed, "First");
    result.record(CarryLanding::Failed, "Second");
    // Big3, Other, Evening and OtherOverflow make the 4 moved, so an overflow counts both there
    // and in its own field. A title is kept for failures alone, in the order recorded.
    EXPECT_EQ(result, (BringResult{4, 1, 1, {"First", "Second"}}));
}

struct BringRow {
    std::string name;
    BringResult result;
    std::optional<QString> toast;
};

class LeftoversBringToast : public ::testing::TestWithParam<BringRow> {};

TEST_P(LeftoversBringToast, Clauses)
{
    EXPECT_EQ(LeftoversBulk::bringToast(GetParam().result), GetParam().toast);
}

// The numbers are moved, overflowed and already there. In {3, 1, 2} the overflowed one is part of
// the 3, so the text says 3 and not 4. The clause on tasks already there reads "on today" when it
// comes first and "there" after a moved clause. One failure is named, two are counted. The title
// with "%1" must come through unchanged, so it may not be treated as a placeholder.
INSTANTIATE_TEST_SUITE_P(Rows, LeftoversBringToast,
    ::testing::Values(BringRow{"Nothing", {}, std::nullopt},
        BringRow{"MovedOverflowAndAlready", {3, 1, 2, {}},
            QString::fromUtf8("Brought 3 to today · Big 3 was full, 1 went to Other · 2 were already there")},
        BringRow{"MovedAndOneAlready", {1, 0, 1, {}}, QString::fromUtf8("Brought 1 to today · 1 was already there")},
        BringRow{"OnlyOneAlready", {0, 0, 1, {}}, QString::fromUtf8("1 was already on today")},
        BringRow{"AlreadyAndTwoFailed", {0, 0, 1, {"A", "B"}},
            QString::fromUtf8("1 was already on today · 2 could not be saved and stayed")},
        BringRow{"ManyAlready", {0, 0, 1234, {}}, QString::fromUtf8("1234 were already on today")},
        BringRow{"OneFailedOnly", {0, 0, 0, {"Send the contract"}},
            QString::fromUtf8("\u201CSend the contract\u201D could not be saved and stayed")},
        BringRow{"MovedAndOneFailed", {2, 0, 0, {"%1 odd"}},
            QString::fromUtf8("Brought 2 to today · \u201C%1 odd\u201D could not be saved and stayed")}),
    test::RowName());

TEST(LeftoversDismissToast, DismissedAndKeptBack)
{
    EXPECT_EQ(LeftoversBulk::dismissToast({}), std::nullopt);
    EXPECT_EQ(LeftoversBulk::dismissToast({4, {}}), "Dismissed 4");
    // Differing day counts, 3 and 6, show as "3+ days", while 4 and 4 below show as a plain "4
    // days".
    EXPECT_EQ(LeftoversBulk::dismissToast({4, {{"a", 3}, {"b", 6}}}),
        QString::fromUtf8("Dismissed 4 · 2 carried 3+ days need an answer"));
    // With nothing dismissed the first clause is dropped, and a single row takes "needs".
    EXPECT_EQ(LeftoversBulk::dismissToast({0, {{"a", 5}}}), "1 carried 5 days needs an answer");
    EXPECT_EQ(LeftoversBulk::dismissToast({2, {{"a", 4}, {"b", 4}}}),
        QString::fromUtf8("Dismissed 2 · 2 carried 4 days need an answer"));
}

}  // namespace
}  // namespace wendril
