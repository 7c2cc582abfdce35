/*
 * Checks how the markers in task titles and notes narrow a page of tasks, and how they turn into
 * chips. A MarkerIndex is built from one page or several: it files each marked task's markers
 * under its id, gathers the names on offer, and then answers for a MarkerFilter which tasks stay
 * and whether nothing would show. The filter's own switching and pruning are tested without a page
 * list, and the chips from a parsed title alone. Tables drive the filter and chip cases, and the
 * fixed page is only read, so the tests don't depend on each other.
 */
#include "viewlogic/MarkerFilter.h"

#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using Kind = TaskMarkers::Kind;
using Chip = MarkerChip::Kind;

const QLocale english(QLocale::English, QLocale::UnitedStates);

WendrilTask task(const char* id, const char* title, std::optional<QString> notes = std::nullopt)
{
    // The fixture takes only id and title here, so the notes are set afterwards; by default the
    // task has no description at all.
    WendrilTask t = test::task(id, title);
    t.description = notes;
    return t;
}

QStringList ids(const std::vector<WendrilTask>& tasks)
{
    return test::ids(tasks);
}

MarkerFilter filterOf(QSet<QString> actions, QSet<QString> people = {})
{
    return MarkerFilter(std::move(actions), std::move(people));
}

// Expected results follow this order, since filtering keeps the order of the page. The notesOnly
// task has no marker in its title, so it can match only through its notes.
const std::vector<WendrilTask> page = {
    task("callEditor", "#Call Editor @Editor"),
    task("call", "#call the bank"),
    task("plain", "no markers"),
    task("notesOnly", "Buy paint", QStringLiteral("ask @Plumber, #errand")),
    task("errand", "#Errand"),
};

struct FilterCase {
    std::string name;
    MarkerFilter filter;
    QStringList shown;
};

// Every switched-on marker must be present, within a kind as well as across kinds: call and errand
// each match two tasks, but no task has both, so NothingMatches expects an empty list. Filter keys
// are lower case while titles keep their own spelling, so the key call finds "#Call" and "#call".
const std::vector<FilterCase> filterCases = {
    {"EmptyPassesEverything", {}, {"callEditor", "call", "plain", "notesOnly", "errand"}},
    {"KeysCompareLowerCased", filterOf({"call"}), {"callEditor", "call"}},
    {"BothKindsNarrow", filterOf({"call"}, {"editor"}), {"callEditor"}},
    {"NotesNamesCount", filterOf({}, {"plumber"}), {"notesOnly"}},
    {"SpellingsMeet", filterOf({"errand"}), {"notesOnly", "errand"}},
    {"NothingMatches", filterOf({"call", "errand"}), {}},
};

class MarkerIndexFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(MarkerIndexFilter, KeepsTasksWithEveryMarkerSwitchedOn)
{
    const MarkerIndex index(page, english);
    EXPECT_EQ(ids(index.filter(page, GetParam().filter)), GetParam().shown);
    // showsNothing takes a list of pages, hence the braces, and has to agree with filter on the
    // same page.
    EXPECT_EQ(index.showsNothing({page}, GetParam().filter), GetParam().shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, MarkerIndexFilter, testing::ValuesIn(filterCases), test::RowName());

TEST(MarkerIndex, IndexesTasksWithMarkersOnceAndOffersThemInOrder)
{
    const std::vector<WendrilTask> first = {task("a", "#Errand @zoe #zoo"), task("b", "#call @Ann")};
    // Task a is on both pages but gets one entry, so a, b and c make three; d has no markers and
    // gets none.
    const std::vector<WendrilTask> second = {task("a", "#Errand @zoe #zoo"), task("c", "#errand #waiting @bob"),
        task("d", "plain")};
    const MarkerIndex index({first, second}, english);
    EXPECT_EQ(index.markersById.size(), 3);
    EXPECT_FALSE(index.markersById.contains("d"));
    // The fixed words come first in their own order and zoo follows. Errand keeps the spelling of
    // task a although task c writes it in lower case. People sort without regard to case, which
    // puts bob between Ann and zoe.
    EXPECT_EQ(index.available.actions, QStringList({"waiting", "call", "Errand", "zoo"}));
    EXPECT_EQ(index.available.people, QStringList({"Ann", "bob", "zoe"}));
    EXPECT_TRUE(MarkerIndex().available.isEmpty());
}

TEST(MarkerIndex, NotesMarkersFilterButTokensStayTheTitles)
{
    const TaskMarkers markers = MarkerFilter::markers("Buy paint #buy", QStringLiteral("#errand @Plumber"));
    EXPECT_EQ(markers.actions, QStringList({"buy", "errand"}));
    EXPECT_EQ(markers.people, QStringList({"Plumber"}));
    // Names from the notes join the lists after those of the title, but a token is made for the
    // title's marker only: three names, one token.
    ASSERT_EQ(markers.tokens.size(), 1u);
    EXPECT_EQ(markers.tokens[0].name, "buy");
    EXPECT_EQ(MarkerFilter::markers("#buy", QString()), TaskMarkers::parse("#buy"));
}

TEST(MarkerIndex, ShowsNothingOnlyForANonEmptyFilter)
{
    const MarkerIndex index(page, english);
    // An empty filter never counts as showing nothing, even without pages. With a filter set, one
    // matching page is enough, as in the last check, where the first page is empty.
    EXPECT_FALSE(index.showsNothing({}, MarkerFilter()));
    EXPECT_TRUE(index.showsNothing({}, filterOf({"call"})));
    EXPECT_FALSE(index.showsNothing({{}, page}, filterOf({"call"})));
}

TEST(MarkerFilter, ToggleAndSelectionIgnoreCase)
{
    MarkerFilter filter;
    filter.toggle("Call", Kind::Action);
    EXPECT_TRUE(filter.isSelected("CALL", Kind::Action));
    EXPECT_FALSE(filter.isSelected("call", Kind::Person));
    filter.toggle("Editor", Kind::Person);
    // Equality with lower-case keys shows that toggle stores "Call" as call. The second toggle, in
    // yet another spelling, therefore finds that key and removes it, while the person stays on.
    EXPECT_EQ(filter, filterOf({"call"}, {"editor"}));
    filter.toggle("cAlL", Kind::Action);
    EXPECT_EQ(filter, filterOf({}, {"editor"}));
}

TEST(MarkerFilter, PrunedSwitchesOffMarkersThatLeftThePage)
{
    const MarkerFilter filter = filterOf({"call", "errand"}, {"plumber", "editor"});
    const std::vector<WendrilTask> after = {task("a", "#CALL @Editor"), task("b", "plain")};
    const MarkerIndex index(after, english);
    // The names on offer are spelled "CALL" and "Editor", so pruning compares without case and
    // keeps call and editor; errand and plumber are no longer on the page and drop out.
    EXPECT_EQ(filter.pruned(index.available), filterOf({"call"}, {"editor"}));
}

TEST(MarkerFilter, FilterIsGenericOverTheItem)
{
    struct Row {
        QString taskId;
        int position;
    };
    // Two rows share the id x and both are kept. Row y has no entry in the hash, so a set filter
    // drops it, but an empty filter lets it through.
    const std::vector<Row> rows = {{"x", 1}, {"y", 2}, {"x", 3}};
    const QHash<QString, TaskMarkers> markers = {{"x", TaskMarkers::parse("#call")}};
    const auto kept = filterOf({"call"}).filter(rows, [](const Row& r) { return r.taskId; }, markers);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].position, 1);
    EXPECT_EQ(kept[1].position, 3);
    EXPECT_EQ(MarkerFilter().filter(rows, [](const Row& r) { return r.taskId; }, markers).size(), 3u);
}

struct ChipCase {
    std::string name;
    QString title;
    std::optional<QString> waitingOn;
    bool due;
    std::vector<MarkerChip> chips;
};

// With someone to wait on, that person leads as a FollowUp chip when due and as a Waiting chip
// otherwise; the waiting marker and that person's own marker are then left out, whatever their
// case. In the first row four markers become three chips: Editor, call, Plumber. With nobody to
// wait on, the markers show as they stand and due has no effect.
const std::vector<ChipCase> chipCases = {
    {"DueFollowUpLeads", "#waiting #call @Editor @Plumber", "Editor", true,
        {{Chip::FollowUp, "Editor"}, {Chip::Action, "call"}, {Chip::Person, "Plumber"}}},
    {"WaitingNotDue", "#Waiting @editor #call", "Editor", false, {{Chip::Waiting, "Editor"}, {Chip::Action, "call"}}},
    {"NoFollowUpShowsAll", "#waiting #call @Editor @Plumber", std::nullopt, false,
        {{Chip::Action, "waiting"}, {Chip::Action, "call"}, {Chip::Person, "Editor"}, {Chip::Person, "Plumber"}}},
    {"FollowUpWithoutMarkers", "Send the contract", "Editor", false, {{Chip::Waiting, "Editor"}}},
    {"FollowUpWithoutMarkersDue", "Send the contract", "Editor", true, {{Chip::FollowUp, "Editor"}}},
    {"NoMarkersNoFollowUp", "Send the contract", std::nullopt, true, {}},
};

class MarkerChipRow : public testing::TestWithParam<ChipCase> {};

TEST_P(MarkerChipRow, ShowsTheWaitingStateThenTheMarkers)
{
    const ChipCase& c = GetParam();
    EXPECT_EQ(MarkerChip::chips(TaskMarkers::parse(c.title), c.waitingOn, c.due), c.chips);
}

INSTANTIATE_TEST_SUITE_P(Table, MarkerChipRow, testing::ValuesIn(chipCases), test::RowName());

}  // namespace
}  // namespace wendril
