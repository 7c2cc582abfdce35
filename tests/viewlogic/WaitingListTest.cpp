/*
 * Checks the list of things waited for from other people, grouped by person. Entries whose names
 * differ only in case fall into one group; the latest follow-up day orders both the entries and
 * the groups, with further rules for ties. The later tests cover the actions offered on a row and
 * the spoken summary of what is left over, which is put together from optional parts.
 */
#include "viewlogic/WaitingList.h"

#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::utc;

// Builds an entry without its task; the task id is derived from the entry id. The day is plain
// year-month-day text, so later days also sort later as text.
WaitingEntry entry(const QString& id, const QString& person, const QString& day, const QDateTime& createdAt,
    const QString& title = QStringLiteral("Send the contract"))
{
    FollowUp followUp;
    followUp.id = id;
    followUp.taskId = "task-" + id;
    followUp.personName = person;
    followUp.followUpOn = day;
    followUp.createdAt = createdAt;
    return WaitingEntry{followUp, title, std::nullopt};
}

const QDateTime monday = utc(2026, 3, 2, 9, 0, 0);
const QDateTime tuesday = utc(2026, 3, 3, 9, 0, 0);
const QLocale english(QLocale::English, QLocale::UnitedStates);

// A group cut down to its name and entry ids, so an expected result fits on one line. The stream
// operator makes a failed comparison print these instead of raw bytes.
struct Shape {
    std::string person;
    std::vector<std::string> entryIds;
    friend bool operator==(const Shape&, const Shape&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Shape& s)
    {
        os << s.person << ':';
        for (const auto& id : s.entryIds)
            os << ' ' << id;
        return os;
    }
};

std::vector<Shape> shapes(const std::vector<WaitingGroup>& groups)
{
    std::vector<Shape> result;
    for (const WaitingGroup& group : groups) {
        Shape shape{group.person.toStdString(), {}};
        for (const WaitingEntry& e : group.entries)
            shape.entryIds.push_back(e.id().toStdString());
        result.push_back(shape);
    }
    return result;
}

TEST(WaitingEntryRow, ComputedFromTheFollowUp)
{
    const WaitingEntry e = entry("f1", "Plumber", "2026-03-09", monday);
    EXPECT_EQ(e.rowTitle(), "Follow up with Plumber: Send the contract");
    EXPECT_EQ(e.id(), "f1");
    EXPECT_EQ(e.taskId(), "task-f1");
    EXPECT_EQ(e.personName(), "Plumber");
    EXPECT_EQ(e.followUpOn(), "2026-03-09");
    WaitingEntry withTask = e;
    withTask.task = test::task("task-f1");
    // Equality includes the attached task, so an entry that gains its task counts as changed even
    // though the follow-up is the same.
    EXPECT_NE(withTask, e) << "a task at hand makes a different entry";
}

TEST(WaitingListGroups, NoEntriesNoGroups)
{
    EXPECT_TRUE(WaitingList::groups({}, english).empty());
}

// The entries are given oldest first to show that sorting takes place. "Editor" is the spelling on
// the later day and becomes the group's name, while the group's id is the lower-case form and
// doesn't depend on which spelling wins.
TEST(WaitingListGroups, NamesDifferingInCaseShareOneGroupNamedByTheLatestDay)
{
    const auto groups = WaitingList::groups(
        {entry("old", "editor", "2026-03-05", monday), entry("new", "Editor", "2026-03-09", monday)}, english);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].person, "Editor");
    EXPECT_EQ(groups[0].id(), "editor");
    EXPECT_EQ(groups[0].newestDay(), "2026-03-09");
    EXPECT_EQ(shapes(groups), (std::vector<Shape>{{"Editor", {"new", "old"}}}));
}

// Groups compare by their newest day first. Bea, carl and zoe share the 9th and are then ordered
// by name without regard to case; the newest entry for aaron is from the 7th, so that group comes
// last despite its name. Its spelling is taken from "a2", the later of the two.
TEST(WaitingListGroups, LatestDayFirstThenPersonIgnoringCase)
{
    const auto groups = WaitingList::groups({entry("z1", "zoe", "2026-03-09", monday),
                                                entry("b1", "Bea", "2026-03-09", monday),
                                                entry("a1", "Aaron", "2026-03-05", monday),
                                                entry("c1", "carl", "2026-03-09", monday),
                                                entry("a2", "aaron", "2026-03-07", monday)},
        english);
    EXPECT_EQ(shapes(groups),
        (std::vector<Shape>{{"Bea", {"b1"}}, {"carl", {"c1"}}, {"zoe", {"z1"}}, {"aaron", {"a2", "a1"}}}));
}

// All three share a day, so the creation time decides and Tuesday's entry moves ahead. "first" and
// "tie" are equal in both and must keep the order they were given in.
TEST(WaitingListGroups, SameDayNewestCreatedFirstThenGivenOrder)
{
    const auto groups = WaitingList::groups({entry("first", "Ana", "2026-03-09", monday),
                                                entry("created-later", "Ana", "2026-03-09", tuesday),
                                                entry("tie", "Ana", "2026-03-09", monday)},
        english);
    EXPECT_EQ(shapes(groups), (std::vector<Shape>{{"Ana", {"created-later", "first", "tie"}}}));
}

TEST(WaitingListGroups, PersonsOrderedByTheLocale)
{
    const std::vector<WaitingEntry> entries{entry("z", "Zoe", "2026-03-09", monday),
        entry("o", QString::fromUtf8("\u00D6zil"), "2026-03-09", monday), entry("p", "Paul", "2026-03-09", monday)};
    EXPECT_EQ(shapes(WaitingList::groups(entries, QLocale(QLocale::German, QLocale::Germany))),
        (std::vector<Shape>{{"\u00D6zil", {"o"}}, {"Paul", {"p"}}, {"Zoe", {"z"}}}));
    EXPECT_EQ(shapes(WaitingList::groups(entries, QLocale(QLocale::Swedish, QLocale::Sweden))),
        (std::vector<Shape>{{"Paul", {"p"}}, {"Zoe", {"z"}}, {"\u00D6zil", {"o"}}}))
        << "Swedish sorts \u00D6 after Z";
}

TEST(FollowUpRowActionCases, RawValuesLabelsAndClosingStates)
{
    struct Row {
        FollowUpRowAction action;
        const char* raw;
        const char* label;
        std::optional<FollowUpState> closing;
    };
    const Row rows[] = {{FollowUpRowAction::Done, "done", "Done", FollowUpState::Done},
        {FollowUpRowAction::ChaseAgain, "chaseAgain", "Chase again", std::nullopt},
        {FollowUpRowAction::TakeItBack, "takeItBack", "Take it back", FollowUpState::Cancelled},
        {FollowUpRowAction::Drop, "drop", "Let go", FollowUpState::Cancelled}};
    // Stops the test on a mismatch, since the loop indexes allCases by row. An action added
    // without a row here fails at this line.
    ASSERT_EQ(std::size(rows), FollowUpRowActions::allCases.size());
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(FollowUpRowActions::allCases[i], rows[i].action);
        EXPECT_EQ(FollowUpRowActions::rawValue(rows[i].action), rows[i].raw);
        EXPECT_EQ(FollowUpRowActions::label(rows[i].action), rows[i].label);
        // Chasing again has no closing state. Taking it back and letting go share Cancelled, so
        // the state alone doesn't tell which action was used.
        EXPECT_EQ(FollowUpRowActions::closingState(rows[i].action), rows[i].closing);
        EXPECT_EQ(FollowUpRowActions::fromRawValue(rows[i].raw), rows[i].action);
    }
    // Raw values must match exactly; neither the label "Done" nor another spelling of the name is
    // accepted.
    EXPECT_EQ(FollowUpRowActions::fromRawValue("Done"), std::nullopt);
    EXPECT_EQ(FollowUpRowActions::fromRawValue("chase_again"), std::nullopt);
}

struct SummaryRow {
    std::string name;
    int carry;
    int followUps;
    // Whether this holds a value decides if the part appears; its text isn't examined.
    std::optional<QString> waiting;
    bool expanded;
    QString label;
};

class LeftoversSummaryLabel : public ::testing::TestWithParam<SummaryRow> {};

TEST_P(LeftoversSummaryLabel, PartsInOrder)
{
    const SummaryRow& row = GetParam();
    EXPECT_EQ(LeftoversSummary::accessibilityLabel(row.carry, "from yesterday", row.followUps, row.waiting, row.expanded),
        row.label);
}

// The parts are joined with ", " in a fixed order: carried count, follow-ups, waiting, then the
// expanded state, which is present in each row. Counts of zero or less add neither text nor
// separator, so -2 and -1 leave just "expanded". A waiting text that is present but empty still
// brings its separator.
INSTANTIATE_TEST_SUITE_P(Rows, LeftoversSummaryLabel,
    ::testing::Values(SummaryRow{"NothingCollapsed", 0, 0, std::nullopt, false, "collapsed"},
        SummaryRow{"NothingExpanded", 0, 0, std::nullopt, true, "expanded"},
        SummaryRow{"EmptyWaitingStillCounts", 0, 0, QString(""), true, ", expanded"},
        SummaryRow{"Everything", 3, 1, QString("2 carried 3+ days"), false,
            "3 left from yesterday, 1 to follow up, 2 carried 3+ days, collapsed"},
        SummaryRow{"NegativeCountsLeftOut", -2, -1, std::nullopt, true, "expanded"},
        SummaryRow{"FollowUpsOnly", 0, 4, std::nullopt, false, "4 to follow up, collapsed"}),
    test::RowName());

// The count is printed as plain digits, 1234 without a thousands separator. The phrase after a
// carried count is supplied by the caller and used as it is.
TEST(LeftoversSummaryPhrases, CountsBelowOneSayNothing)
{
    EXPECT_EQ(LeftoversSummary::followUpPhrase(0), std::nullopt);
    EXPECT_EQ(LeftoversSummary::followUpPhrase(-3), std::nullopt);
    EXPECT_EQ(LeftoversSummary::followUpPhrase(1), "1 to follow up");
    EXPECT_EQ(LeftoversSummary::followUpPhrase(1234), "1234 to follow up");
    EXPECT_EQ(LeftoversSummary::carryPhrase(0, "from yesterday"), std::nullopt);
    EXPECT_EQ(LeftoversSummary::carryPhrase(2, "from earlier days"), "2 left from earlier days");
}

}  // namespace
}  // namespace wendril
