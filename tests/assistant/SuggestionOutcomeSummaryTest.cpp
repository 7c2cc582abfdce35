/*
 * Pins down how resolved task suggestions are counted, grouped and printed, and when the recurring
 * run over them is due. The gate tests feed a fixed clock, an optional last run and a decision
 * count into shouldRun. The summary tests build rows with one helper, pass them to summarize and
 * compare either the fields or the text of formattedBlock. Group literals list key, accepted,
 * declined, expired and superseded in that order.
 */
#include "assistant/SuggestionOutcomeSummary.h"

#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace wendril {
namespace {

using Group = SuggestionOutcomeSummary::GroupStat;
using test::utc;

// Every row gets the same id, so a test that counts several rows also proves that equal ids are
// not merged. Section and reference default to absent, which is a different input from an empty
// text.
TaskSuggestion suggestion(SuggestionStatus status, const QString& source,
    const std::optional<QString>& section = std::nullopt, const QString& title = QStringLiteral("Task"),
    const std::optional<QString>& sourceRef = std::nullopt)
{
    TaskSuggestion row;
    row.id = QStringLiteral("id");
    row.title = title;
    row.source = source;
    row.targetSection = section;
    row.sourceRef = sourceRef;
    row.status = status;
    return row;
}

constexpr auto Accepted = SuggestionStatus::Accepted;
constexpr auto Declined = SuggestionStatus::Declined;
constexpr auto Expired = SuggestionStatus::Expired;
constexpr auto Superseded = SuggestionStatus::Superseded;
constexpr auto Pending = SuggestionStatus::Pending;

// --- Gate ---

struct GateRow {
    std::string name;
    std::optional<qint64> lastRunSecondsAgo;  // absent: never ran
    qint64 resolved;
    bool runs;
};

class Gate : public testing::TestWithParam<GateRow> {};

TEST_P(Gate, RunsWeeklyWithEnoughDecisions)
{
    const QDateTime now = utc(2026, 3, 9, 12, 0, 0);
    std::optional<QDateTime> lastRun;
    // An absent value leaves lastRun empty, the never-ran case. The sign is flipped because the
    // table counts backwards: 86400 is a day ago, while -3600 puts the last run at 13:00, an hour
    // after now.
    if (GetParam().lastRunSecondsAgo)
        lastRun = now.addSecs(-*GetParam().lastRunSecondsAgo);
    EXPECT_EQ(SuggestionLoopGate::shouldRun(now, lastRun, GetParam().resolved, 7, 15), GetParam().runs);
}

// Both conditions have to hold: 14 decisions are refused even after 30 days, and 40 are refused at
// 604799 seconds, one short of seven days. Both limits are inclusive, since 15 decisions after
// exactly 604800 seconds pass. A last run in the future counts as too recent.
INSTANTIATE_TEST_SUITE_P(SuggestionLoopGate, Gate,
    testing::Values(GateRow{"FourteenNeverRan", std::nullopt, 14, false},
        GateRow{"FourteenLongAgo", 30 * 86400, 14, false},
        GateRow{"FifteenNeverRan", std::nullopt, 15, true},
        GateRow{"ExactlySevenDays", 7 * 86400, 15, true},
        GateRow{"OneSecondShort", 7 * 86400 - 1, 40, false},
        GateRow{"AnHourInTheFuture", -3600, 40, false},
        GateRow{"JustNow", 0, 40, false}),
    test::RowName());

TEST(SuggestionLoopGate, DefaultsAndWindowStart)
{
    EXPECT_EQ(SuggestionLoopGate::cadenceDays, 7);
    EXPECT_EQ(SuggestionLoopGate::minResolved, 15);
    const QDateTime now = utc(2026, 3, 9, 12, 0, 0);
    // The window reaches back from the exact time of day, not from midnight: noon on 9 March gives
    // noon on 2 March.
    EXPECT_EQ(SuggestionLoopGate::windowStart(now, 7), utc(2026, 3, 2, 12, 0, 0));
    EXPECT_EQ(SuggestionLoopGate::windowStart(now, 0), now);
}

// --- Summary ---

TEST(SuggestionOutcomeSummarizer, EmptyInputGivesTwoLines)
{
    const SuggestionOutcomeSummary summary = SuggestionOutcomeSummarizer::summarize({}, 7);
    SuggestionOutcomeSummary empty;
    empty.windowDays = 7;
    // Whole-object equality: apart from the window length, empty input must leave each field at
    // its default. The text below then has no headings for the empty lists.
    EXPECT_EQ(summary, empty);
    EXPECT_EQ(summary.formattedBlock(),
        "Resolved suggestions in the last 7 days: 0\nOverall: 0 accepted, 0 declined, 0 expired, 0 superseded");
}

TEST(SuggestionOutcomeSummarizer, PendingSuggestionsChangeNothing)
{
    const std::vector<TaskSuggestion> resolved{suggestion(Accepted, "brief", "big3"), suggestion(Declined, "chat")};
    std::vector<TaskSuggestion> withPending = resolved;
    // One pending row goes between the resolved ones, the other brings a source found nowhere
    // else. Counting either would change a total or add a group.
    withPending.insert(withPending.begin() + 1, suggestion(Pending, "brief", "big3"));
    withPending.push_back(suggestion(Pending, "connector:slack"));
    EXPECT_EQ(SuggestionOutcomeSummarizer::summarize(withPending, 7), SuggestionOutcomeSummarizer::summarize(resolved, 7));
}

TEST(SuggestionOutcomeSummarizer, GroupsBySourceAndSectionWithInboxForNoSection)
{
    const SuggestionOutcomeSummary summary = SuggestionOutcomeSummarizer::summarize(
        {suggestion(Accepted, "brief", "big3"), suggestion(Declined, "brief", "big3"), suggestion(Expired, "chat"),
            suggestion(Superseded, "carry_over", "other"), suggestion(Accepted, "chat")},
        7);
    EXPECT_EQ(summary.totalResolved, 5);
    EXPECT_EQ(summary.accepted, 2);
    EXPECT_EQ(summary.declined, 1);
    EXPECT_EQ(summary.expired, 1);
    EXPECT_EQ(summary.superseded, 1);
    // brief and chat have two suggestions each and are ordered by key. carry_over has one and
    // comes last although its key sorts before chat, so size ranks ahead of the key.
    EXPECT_EQ(summary.bySource, (std::vector<Group>{{"brief", 1, 1, 0, 0}, {"chat", 1, 0, 1, 0},
                                    {"carry_over", 0, 0, 0, 1}}));
    EXPECT_EQ(summary.bySection, (std::vector<Group>{{"big3", 1, 1, 0, 0}, {"inbox", 1, 0, 1, 0},
                                     {"other", 0, 0, 0, 1}}));
    EXPECT_EQ(summary.declinedSources, (std::vector<Group>{{"brief", 1, 1, 0, 0}}));
}

TEST(SuggestionOutcomeSummarizer, TiesGoByKeyCaseSensitivelyWhateverTheInputOrder)
{
    // Each source has one decline and one acceptance, so no count can decide the order and only
    // the key is left. Upper-case Z has a lower code than lower-case b, which puts Zapier first.
    std::vector<TaskSuggestion> input{suggestion(Declined, "chat"), suggestion(Declined, "brief"),
        suggestion(Declined, "Zapier"), suggestion(Accepted, "chat"), suggestion(Accepted, "brief"),
        suggestion(Accepted, "Zapier")};
    const SuggestionOutcomeSummary summary = SuggestionOutcomeSummarizer::summarize(input, 7);
    const auto keys = [](const std::vector<Group>& groups) {
        QStringList result;
        for (const Group& group : groups)
            result << group.key;
        return result;
    };
    EXPECT_EQ(keys(summary.bySource), (QStringList{"Zapier", "brief", "chat"}));
    EXPECT_EQ(keys(summary.declinedSources), (QStringList{"Zapier", "brief", "chat"}));

    std::reverse(input.begin(), input.end());
    EXPECT_EQ(SuggestionOutcomeSummarizer::summarize(input, 7).bySource, summary.bySource);
}

TEST(SuggestionOutcomeSummarizer, RepeatedDeclinesMatchByReferenceElseByTitle)
{
    // The pr-12 rows match across different sources and titles. The three garage rows have no
    // usable reference, an empty one counting as none, so they match on the title after trimming,
    // collapsing whitespace and lowering case. The last title is declined only once, which is no
    // pattern.
    const SuggestionOutcomeSummary summary = SuggestionOutcomeSummarizer::summarize(
        {suggestion(Declined, "connector:github", std::nullopt, "Review PR 12", QStringLiteral("pr-12")),
            suggestion(Declined, "chat", std::nullopt, "Look at the PR again", QStringLiteral("pr-12")),
            suggestion(Declined, "brief", "big3", "  Clean   the GARAGE ", QStringLiteral("")),
            suggestion(Declined, "brief", "other", "clean the\tgarage"),
            suggestion(Declined, "brief", "other", "clean the garage"),
            suggestion(Declined, "chat", std::nullopt, "Only once"),
            suggestion(Accepted, "chat", std::nullopt, "Only once")},
        7);
    EXPECT_EQ(summary.repeatedDeclinePatterns,
        (std::vector<SuggestionOutcomeSummary::DeclinePattern>{
            {"clean the garage", "  Clean   the GARAGE ", "brief", 3},
            {"pr-12", "Review PR 12", "connector:github", 2}}));
}

TEST(SuggestionOutcomeSummarizer, AcceptRatesRoundHalvesAwayFromZero)
{
    struct Case {
        qint64 accepted;
        qint64 declined;
        const char* rate;
    };
    // 1 of 8 is 12.5 percent and 1 of 40 is 2.5 percent. Rounding halves to even would print 12
    // and 2, so these rows tell the two ways of rounding apart.
    for (const Case& c : {Case{1, 2, "33"}, Case{2, 1, "67"}, Case{1, 7, "13"}, Case{1, 39, "3"}, Case{3, 5, "38"},
             Case{0, 4, "0"}, Case{4, 0, "100"}}) {
        const Group group{"s", c.accepted, c.declined, 0, 0};
        SuggestionOutcomeSummary summary;
        summary.bySource = {group};
        // Index 3 is the first group line, after two header lines and the source heading.
        const QString line = summary.formattedBlock().split('\n').at(3);
        EXPECT_EQ(line, QStringLiteral("- s: %1 accepted, %2 declined (accept rate %3%)")
                            .arg(c.accepted)
                            .arg(c.declined)
                            .arg(QLatin1String(c.rate)));
    }
    // With nothing accepted or declined there is nothing to divide by, so the rate is absent and
    // not zero.
    EXPECT_EQ((Group{"s", 0, 0, 3, 0}).acceptRate(), std::nullopt);
    // Expired and superseded rows stay out of the divisor: 1 / (1 + 3), not 1 / 14.
    EXPECT_DOUBLE_EQ(*(Group{"s", 1, 3, 5, 5}).acceptRate(), 0.25);
}

TEST(SuggestionOutcomeSummary, FormattedBlockGolden)
{
    std::vector<TaskSuggestion> input;
    // brief in big3: 2 accepted, 1 declined, 1 expired.
    input.push_back(suggestion(Accepted, "brief", "big3"));
    input.push_back(suggestion(Accepted, "brief", "big3"));
    input.push_back(suggestion(Declined, "brief", "big3", "Inbox zero"));
    input.push_back(suggestion(Expired, "brief", "big3"));
    // Slack captures: declined twice by the same reference, one superseded.
    input.push_back(suggestion(Declined, "connector:slack", std::nullopt, "Reply to Sam", QStringLiteral("C1/171")));
    input.push_back(suggestion(Declined, "connector:slack", std::nullopt, "Answer Sam", QStringLiteral("C1/171")));
    input.push_back(suggestion(Superseded, "connector:slack"));
    // Carry-overs that only expired: no rate, not among the declined.
    input.push_back(suggestion(Expired, "carry_over", "other"));
    input.push_back(suggestion(Pending, "chat"));

    // Eight of the nine rows are resolved; the pending chat row leaves no trace. Group lines drop
    // zero expired or superseded counts but keep zero accepted or declined ones. Decisions are
    // accepted plus declined, so brief shows 3 although it has 4 rows. Declined sources rank by
    // declines, which puts connector:slack ahead of brief.
    EXPECT_EQ(SuggestionOutcomeSummarizer::summarize(input, 7).formattedBlock(),
        QStringLiteral("Resolved suggestions in the last 7 days: 8\n"
                       "Overall: 2 accepted, 3 declined, 2 expired, 1 superseded\n"
                       "By source:\n"
                       "- brief: 2 accepted, 1 declined, 1 expired (accept rate 67%)\n"
                       "- connector:slack: 0 accepted, 2 declined, 1 superseded (accept rate 0%)\n"
                       "- carry_over: 0 accepted, 0 declined, 1 expired\n"
                       "By section:\n"
                       "- big3: 2 accepted, 1 declined, 1 expired (accept rate 67%)\n"
                       "- inbox: 0 accepted, 2 declined, 1 superseded (accept rate 0%)\n"
                       "- other: 0 accepted, 0 declined, 1 expired\n"
                       "Frequently declined sources:\n"
                       "- connector:slack: 2 declines of 2 decisions\n"
                       "- brief: 1 declines of 3 decisions\n"
                       "Repeated declines (same item/source seen \u22652\u00D7):\n"
                       "- \"Reply to Sam\" (connector:slack): declined 2\u00D7"));
}

}  // namespace
}  // namespace wendril
