/*
 * Checks what stands between a finished ranking and the list a user sees. Live containers are
 * gathered from pillars and loose projects, and ranked suggestions are matched against them, which
 * drops dead ones and refreshes names. A separate rule decides from the result, the task's parent
 * and the search text whether suggestions show at all. Last, a container named in brackets in the
 * title can be put in front of the list.
 */
#include "viewlogic/ContainerSuggestionVisibility.h"

#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::utc;
using Kind = SuggestionContainer::Kind;
namespace Visibility = ContainerSuggestionVisibility;

// Built without a pillar; a project gets one here by being nested in a Folder.
Project project(const QString& id, const QString& name)
{
    Project p = test::project(id, std::nullopt);
    p.name = name;
    return p;
}

Folder pillar(const QString& id, const QString& name, std::vector<Project> projects = {})
{
    Folder folder = test::pillar(id, name);
    folder.projects = std::move(projects);
    return folder;
}

SuggestionContainer container(const QString& id, Kind kind, const QString& name)
{
    return {id, kind, name, std::nullopt, std::nullopt};
}

// The score is kept 0.1 above the evidence so that a mix-up of the two fields would show in a
// comparison.
ContainerSuggestion suggestion(const SuggestionContainer& c, double evidence = 0.5)
{
    return {c, evidence + 0.1, evidence, false};
}

// Compares by display path, which includes the pillar's name and so also reveals a stale or
// missing pillar.
QStringList names(const std::vector<ContainerSuggestion>& suggestions)
{
    QStringList result;
    for (const ContainerSuggestion& s : suggestions)
        result << s.container.displayPath();
    return result;
}

TEST(ContainerLiveness, PillarsButTheInboxAndDeletedOnesWithTheirOpenProjects)
{
    // One project for each way of being closed: completed, archived and deleted. "done" is used
    // twice, inside a pillar and loose, since both lists need the filter.
    Project done = project("done", "Done");
    done.completed = true;
    Project shelved = project("shelved", "Shelved");
    shelved.archived = true;
    Project deleted = project("deleted", "Deleted");
    deleted.deletedAt = utc(2026, 2, 1, 9, 0, 0);
    // Its project is open, yet must go along with the deleted pillar.
    Folder gone = pillar("gone", "Gone", {project("orphaned", "Orphaned")});
    gone.deletedAt = utc(2026, 2, 1, 9, 0, 0);

    // The pillar named "Inbox" is left out with the project inside it, while one named "inbox" in
    // lower case stays.
    const std::vector<SuggestionContainer> live = Visibility::liveContainers(
        {pillar("inbox", "Inbox", {project("in-inbox", "In inbox")}), pillar("lower", "inbox"),
            pillar("home", "Home", {project("garden", "Garden"), done, shelved, deleted}), gone},
        {project("loose", "Loose"), done});
    // The order is part of the contract: each pillar, then its own projects, and loose projects at
    // the end. Projects in a pillar carry its id and name, loose ones neither.
    const std::vector<SuggestionContainer> expected = {container("lower", Kind::Folder, "inbox"),
        container("home", Kind::Folder, "Home"), {"garden", Kind::Project, "Garden", QString("home"), QString("Home")},
        container("loose", Kind::Project, "Loose")};
    EXPECT_EQ(live, expected);
    EXPECT_EQ(live[2].displayPath(), QString::fromUtf8("Home › Garden"));
    EXPECT_EQ(live[3].displayPath(), "Loose");
}

TEST(ContainerLiveness, KeepsLiveSuggestionsWithTheirFreshNames)
{
    // Id and kind must both match. "a" has no live partner, and the project with id "h" must not
    // pass for the pillar with that id.
    const std::vector<ContainerSuggestion> ranked = {suggestion(container("g", Kind::Project, "Old garden"), 0.7),
        suggestion(container("a", Kind::Project, "Archived")), suggestion(container("h", Kind::Folder, "Home"), 0.3),
        suggestion(container("h", Kind::Project, "Same id, a project"))};
    const std::vector<SuggestionContainer> live = {{"g", Kind::Project, "Garden", QString("h"), QString("Home")},
        container("h", Kind::Folder, "Home renamed")};
    const std::vector<ContainerSuggestion> kept = Visibility::keepingLive(ranked, live);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(names(kept), (QStringList{QString::fromUtf8("Home › Garden"), "Home renamed"}));
    // Names and pillar come from the live container, evidence and score from the old suggestion,
    // so a rename doesn't alter the ranking.
    EXPECT_EQ(kept[0].evidence, 0.7);
    EXPECT_EQ(kept[1].score, ranked[2].score);
}

// One row of the visibility table: the state of the result, the search text, the task's parent and
// the expected answer.
struct ShowCase {
    std::string name;
    bool confident;
    bool hasSuggestions;
    QString searchText;
    std::optional<QString> parentId;
    std::optional<QString> parentType;
    bool shows;
};

// Blanks and tabs are trimmed from the search text but a line break is not, so "\n" counts as
// searching. An empty parent id means unfiled whatever the type says. A parent in the inbox set
// counts as unfiled too, but only with the type "Folder"; without a type the same id hides the
// suggestions.
const std::vector<ShowCase> showCases = {
    {"UnfiledConfident", true, true, "", std::nullopt, std::nullopt, true},
    {"NotConfident", false, true, "", std::nullopt, std::nullopt, false},
    {"NoSuggestions", true, false, "", std::nullopt, std::nullopt, false},
    {"TypingInTheSearchField", true, true, " ga ", std::nullopt, std::nullopt, false},
    {"OnlySpacesTyped", true, true, " \t ", std::nullopt, std::nullopt, true},
    {"ALineBreakIsNotTrimmed", true, true, "\n", std::nullopt, std::nullopt, false},
    {"EmptyParentId", true, true, "", QString(""), QString("Project"), true},
    {"InAnInboxPillar", true, true, "", QString("inbox"), QString("Folder"), true},
    {"InAnotherPillar", true, true, "", QString("home"), QString("Folder"), false},
    {"InAProject", true, true, "", QString("garden"), QString("Project"), false},
    {"ParentIdWithoutType", true, true, "", QString("inbox"), std::nullopt, false},
};

class ContainerShow : public ::testing::TestWithParam<ShowCase> {};

TEST_P(ContainerShow, OnlyForUnfiledTasksWhileNotSearching)
{
    const ShowCase& c = GetParam();
    ContainerSuggestionResult result;
    result.isConfident = c.confident;
    if (c.hasSuggestions)
        result.suggestions = {suggestion(container("home", Kind::Folder, "Home"))};
    // Zero coverage in every row: the rows that show prove that visibility doesn't depend on it.
    result.coverage = 0;
    WendrilTask task = test::task("t1");
    task.parentableId = c.parentId;
    task.parentableType = c.parentType;
    EXPECT_EQ(Visibility::shouldShow(result, task, {"inbox"}, c.searchText), c.shows);
}

// The last argument makes the name of each generated test. GoogleTest needs these to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ContainerShow, ::testing::ValuesIn(showCases), test::RowName());

TEST(ContainerBracketLead, TheBracketContainerLeadsAtMostThree)
{
    const SuggestionContainer home = container("home", Kind::Folder, "Home");
    const SuggestionContainer garden = container("garden", Kind::Project, "Garden");
    const SuggestionContainer work = container("work", Kind::Folder, "Work");
    const ContainerBracket::Match match{garden, "[Garden]"};
    const WendrilTask unfiled = test::task("t1", "Plant roses [Garden]");

    // "Garden" is already second in the list; it moves to the front and must not appear twice.
    const auto led = Visibility::leadingBracketMatch(match, {suggestion(home), suggestion(garden), suggestion(work)}, unfiled, "");
    EXPECT_EQ(names(led), (QStringList{"Garden", "Home", "Work"}));
    // The entry is built anew with zero score and evidence and marked as named, so the numbers it
    // had in the ranking are not carried over.
    EXPECT_EQ(led[0], (ContainerSuggestion{garden, 0, 0, true}));

    // Five candidates with the bracket's own: it takes one of the three places, and "A" and "B"
    // fall off the end.
    const auto cut = Visibility::leadingBracketMatch(match,
        {suggestion(home), suggestion(work), suggestion(container("a", Kind::Folder, "A")),
            suggestion(container("b", Kind::Folder, "B"))},
        unfiled, "");
    EXPECT_EQ(names(cut), (QStringList{"Garden", "Home", "Work"}));

    EXPECT_EQ(names(Visibility::leadingBracketMatch(match, {}, unfiled, "")), QStringList{"Garden"})
        << "it leads even when nothing was shown";
    // The duplicate check looks at the kind as well as the id, so a pillar sharing the project's
    // id stays in the list.
    const auto sameIdOtherKind = Visibility::leadingBracketMatch(
        match, {suggestion(container("garden", Kind::Folder, "Garden pillar"))}, unfiled, "");
    EXPECT_EQ(names(sameIdOtherKind), (QStringList{"Garden", "Garden pillar"}));

    // In the next three checks the list must come back unchanged: during a search, without a
    // match, and for a task already in the bracket's container.
    const std::vector<ContainerSuggestion> plain = {suggestion(home), suggestion(work)};
    EXPECT_EQ(Visibility::leadingBracketMatch(match, plain, unfiled, "wo"), plain) << "not while searching";
    EXPECT_EQ(Visibility::leadingBracketMatch(std::nullopt, plain, unfiled, ""), plain);
    const WendrilTask inGarden = test::inProject(unfiled, "garden");
    EXPECT_EQ(Visibility::leadingBracketMatch(match, plain, inGarden, ""), plain) << "already there";
    // Being filed hides ordinary suggestions in the visibility rule above, but doesn't stop the
    // bracket. The task's present container, "Work", also stays in the list.
    WendrilTask elsewhere = unfiled;
    elsewhere.parentableId = "work";
    elsewhere.parentableType = "Folder";
    EXPECT_EQ(names(Visibility::leadingBracketMatch(match, plain, elsewhere, "")), (QStringList{"Garden", "Home", "Work"}))
        << "filed elsewhere, the bracket still leads";
}

}  // namespace
}  // namespace wendril
