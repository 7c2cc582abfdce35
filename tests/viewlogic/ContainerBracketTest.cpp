/*
 * Checks how a bracket in a task title, such as "[Home]", is found, matched to a container and
 * taken out again. The first tests work on plain strings and lists: a key makes names comparable,
 * a scan finds the brackets, and a match picks a container. The fixture then runs the removal
 * against an in-memory database. There the title, the sync marks and the waiting follow-up must
 * change together in one write or not at all.
 */
#include "viewlogic/ContainerBracket.h"

#include "coding/Records.h"
#include "models/FollowUp.h"
#include "support/TestDatabase.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::utc;
using Kind = SuggestionContainer::Kind;

const QDateTime now = utc(2026, 5, 10, 12, 0, 0);

SuggestionContainer pillar(const QString& id, const QString& name)
{
    return {id, Kind::Folder, name, std::nullopt, std::nullopt};
}

SuggestionContainer project(const QString& id, const QString& name)
{
    return {id, Kind::Project, name, std::nullopt, std::nullopt};
}

TEST(ContainerBracketKey, LettersAndDigitsLowerCased)
{
    // The key drops spaces and punctuation and keeps letters beyond ASCII, so differently written
    // names can meet. A name without letters or digits gets an empty key.
    EXPECT_EQ(ContainerBracket::key("Home & Garden"), "homegarden");
    EXPECT_EQ(ContainerBracket::key("home-garden"), "homegarden");
    EXPECT_EQ(ContainerBracket::key("Q3 Ärzte!"), QString::fromUtf8("q3ärzte"));
    EXPECT_EQ(ContainerBracket::key(" !! "), "");
}

// The brackets are expected with their square signs, in the order of the title.
struct BracketCase {
    std::string name;
    QString title;
    QStringList brackets;
};

// A bracket must close on the line where it opens, and U+2028 ends a line too: "[Ho\nme] [Work]"
// gives just "[Work]". Brackets with an empty key, or with a # or @ marker inside, are passed
// over. With "[[Home]]" the inner opening sign counts, so the result is "[Home]".
const std::vector<BracketCase> bracketCases = {
    {"AtTheEnd", "Buy paint [Home]", {"[Home]"}},
    {"Several", "[Work] call [Home] back", {"[Work]", "[Home]"}},
    {"EmptyByKey", "Tick [ ] and [!!]", {}},
    {"HoldingAMarker", "Ask [#waiting] and [@Ana] about [Home]", {"[Home]"}},
    {"ClosedOnTheNextLine", "Buy [Home\n] paint", {}},
    {"NextLineThenAnother", "Buy [Ho\nme] [Work]", {"[Work]"}},
    {"InnermostOpeningWins", "Fix [[Home]]", {"[Home]"}},
    {"OpenOnly", "Buy [Home", {}},
    {"UnicodeLineSeparator", QString::fromUtf8("Buy [Home\u2028] x"), {}},
};

class ContainerBracketScan : public ::testing::TestWithParam<BracketCase> {};

TEST_P(ContainerBracketScan, FindsBracketsInTitleOrder)
{
    QStringList found;
    for (const ContainerBracket::Found& bracket : ContainerBracket::brackets(GetParam().title)) {
        // The end is one past the closing sign, and both positions count QString units, so they
        // can cut the bracket straight out of the title.
        EXPECT_EQ(GetParam().title.mid(bracket.start, bracket.end - bracket.start), bracket.bracket);
        found << bracket.bracket;
    }
    EXPECT_EQ(found, GetParam().brackets);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContainerBracketScan, ::testing::ValuesIn(bracketCases), test::RowName());

TEST(ContainerBracketMatch, FirstBracketNamingALiveContainerProjectsBeforePillars)
{
    // Two pairs share a key: "Home" with "home", and "Work" with "W.O.R.K.". In each the project
    // stands after the pillar, so its win can't come from list order.
    const std::vector<SuggestionContainer> live = {pillar("hp", "Home"), project("hj", "home"), pillar("w", "Work"),
        project("w2", "W.O.R.K."), pillar("blank", "!!")};
    EXPECT_EQ(ContainerBracket::match("Buy paint [home]", live), (ContainerBracket::Match{live[1], "[home]"}));
    // A bracket that names no container is skipped rather than ending the search. "[work]" comes
    // next in the title and matches, so "[Home]" isn't used.
    EXPECT_EQ(ContainerBracket::match("[Nowhere] then [work] then [Home]", live),
        (ContainerBracket::Match{live[3], "[work]"})) << "a project replaces a pillar of the same key";
    EXPECT_EQ(ContainerBracket::match("No brackets", live), std::nullopt);
    // The pillar "!!" has the same empty key as this bracket, but empty keys don't match.
    EXPECT_EQ(ContainerBracket::match("[!!]", live), std::nullopt);

    const std::vector<SuggestionContainer> pillarsOnly = {pillar("a", "Home"), pillar("b", "home")};
    EXPECT_EQ(ContainerBracket::match("[HOME]", pillarsOnly)->container.id, "a") << "otherwise the first stays";
}

TEST(ContainerBracketRemoving, OneSpaceGoesWithTheBracket)
{
    // One neighbouring space goes with the bracket: two before and two after leave three. No value
    // comes back when nothing but blanks would remain, or when the title lacks the bracket in
    // exactly this spelling, as with "[home]".
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {"Buy paint [Home]", "Buy paint"},
        {"[Home] Buy paint", "Buy paint"},
        {"Buy [Home] paint", "Buy paint"},
        {"Buy  [Home]  paint", "Buy   paint"},
        {"Buy[Home]paint", "Buypaint"},
        {"[Home]", std::nullopt},
        {" [Home] \n", std::nullopt},
        {"Buy [home]", std::nullopt},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(ContainerBracket::removing("[Home]", title), expected) << title.toStdString();
}

TEST(ContainerBracketIsIn, MatchesTheParentOfTheRightKind)
{
    // Id and parent type must both fit. A pillar is stored as "Folder", so a project with the same
    // id isn't taken for it.
    WendrilTask task = test::task("t1");
    EXPECT_FALSE(ContainerBracket::isIn(task, pillar("p", "P")));
    task.parentableId = "p";
    EXPECT_FALSE(ContainerBracket::isIn(task, pillar("p", "P"))) << "no parent type";
    task.parentableType = "Folder";
    EXPECT_TRUE(ContainerBracket::isIn(task, pillar("p", "P")));
    EXPECT_FALSE(ContainerBracket::isIn(task, project("p", "P")));
    task.parentableType = "Project";
    EXPECT_TRUE(ContainerBracket::isIn(task, project("p", "P")));
}

// GoogleTest builds a new fixture for each test, so each starts with its own empty database.
class RemoveFromTitle : public ::testing::Test {
protected:
    std::unique_ptr<DatabaseQueue> queue = test::migratedMemoryDatabase();
    Calendar calendar{QTimeZone("Europe/Berlin")};

    void store(const WendrilTask& task)
    {
        queue->write([&](Database& db) { Records::insert(db, task); });
    }
    std::optional<ContainerBracket::Edit> remove(const QString& id, const QString& bracket)
    {
        // The removal runs inside a single write, so an exception thrown in it undoes all its
        // changes.
        return queue->write([&](Database& db) { return ContainerBracket::removeFromTitle(db, id, bracket, now, calendar); });
    }
    WendrilTask stored(const QString& id)
    {
        return queue->read([&](Database& db) { return test::stored(db, id); });
    }
    std::vector<FollowUp> followUps()
    {
        return queue->read([](Database& db) { return Records::fetchAll<FollowUp>(db); });
    }
};

TEST_F(RemoveFromTitle, MarksTheTitleDirtyAndClearsTheQuarantine)
{
    WendrilTask task = test::task("t1", "Buy paint [Home]");
    // The task starts out held back from sync with an error. The removal must clear both fields
    // along with changing the title.
    task.syncQuarantinedAt = utc(2026, 5, 1, 9, 0, 0);
    task.syncLastError = "refused";
    store(task);

    const std::optional<ContainerBracket::Edit> edit = remove("t1", "[Home]");
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->before, task);
    EXPECT_EQ(edit->after.title, "Buy paint");
    const WendrilTask saved = stored("t1");
    EXPECT_EQ(saved, edit->after);
    EXPECT_TRUE(saved.isDirty);
    // The task was clean before, so the title is the one field marked as changed.
    EXPECT_EQ(saved.dirtyFields, TaskSyncFields::title);
    EXPECT_EQ(saved.syncQuarantinedAt, std::nullopt);
    EXPECT_EQ(saved.syncLastError, std::nullopt);
}

TEST_F(RemoveFromTitle, ADirtyTaskWithoutBitsStaysAllFields)
{
    WendrilTask task = test::task("t1", "Buy paint [Home]");
    // Dirty without field bits means that all fields are unsynced. Recording just the title here
    // would lose the other pending changes, so the mask must become all.
    task.isDirty = true;
    store(task);
    ASSERT_TRUE(remove("t1", "[Home]"));
    EXPECT_EQ(stored("t1").dirtyFields, TaskSyncFields::all);
}

TEST_F(RemoveFromTitle, KeepsTheWaitingFollowUpInStepInTheSameWrite)
{
    // The bracket text held the title's first person; with it gone the
    // waiting marker names Ana.
    store(test::task("t1", "Chase invoice #waiting [@Bob] @Ana"));
    // Removal goes by the literal text, so it also takes out a bracket with a marker, which the
    // scan would pass over.
    ASSERT_TRUE(remove("t1", "[@Bob]"));
    EXPECT_EQ(stored("t1").title, "Chase invoice #waiting @Ana");
    const std::vector<FollowUp> opened = followUps();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].personName, "Ana");
    EXPECT_EQ(opened[0].taskId, "t1");
}

TEST_F(RemoveFromTitle, AFailingFollowUpWriteRollsTheTitleBack)
{
    store(test::task("t1", "Chase invoice #waiting [@Bob] @Ana"));
    queue->write([](Database& db) {
        // The trigger makes any insert into follow_up fail, which breaks the removal at its second
        // half. The title and the dirty flag must then read as before.
        db.execute("CREATE TRIGGER refuse_follow_up BEFORE INSERT ON follow_up BEGIN SELECT RAISE(ABORT, 'no'); END");
    });
    EXPECT_THROW(remove("t1", "[@Bob]"), DatabaseError);
    EXPECT_EQ(stored("t1").title, "Chase invoice #waiting [@Bob] @Ana");
    EXPECT_FALSE(stored("t1").isDirty);
}

TEST_F(RemoveFromTitle, WritesNothingWhenThereIsNothingToRemove)
{
    store(test::task("only", "[Home]"));
    store(test::task("other", "Buy paint"));
    // This title does hold the bracket, so the refusal comes from the integration fields alone.
    WendrilTask trello = test::task("trello", "Fix login [Work]");
    trello.integrationType = "trello";
    trello.integrationId = "card-1";
    store(trello);

    EXPECT_EQ(remove("missing", "[Home]"), std::nullopt);
    // Taking the bracket out would leave an empty title, so the task keeps it and isn't marked
    // dirty.
    EXPECT_EQ(remove("only", "[Home]"), std::nullopt);
    EXPECT_EQ(remove("other", "[Home]"), std::nullopt);
    EXPECT_EQ(remove("trello", "[Work]"), std::nullopt) << "Trello owns the card's title";
    EXPECT_EQ(stored("only").title, "[Home]");
    EXPECT_FALSE(stored("only").isDirty);
    EXPECT_EQ(stored("trello").title, "Fix login [Work]");
}

}  // namespace
}  // namespace wendril
