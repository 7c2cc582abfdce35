/*
 * Checks what is offered while a marker is typed, and where the offered words come from.
 * MarkerSuggestions completes a prefix from fixed words, names already in use and, for people, a
 * history, and may end with the typed text as a new name. TaskMarkerVocabulary gathers the names
 * in use from task titles, first from plain lists and then through its query on a migrated
 * database file. Table rows compare name and source together, so both the order and the origin of
 * each item are fixed.
 */
#include "viewlogic/MarkerSuggestions.h"

#include "coding/Records.h"
#include "models/WendrilTask.h"
#include "sql/DatabasePool.h"
#include "database/DatabaseManager.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using Item = MarkerSuggestions::Item;
using Source = Item::Source;
using Kind = TaskMarkers::Kind;

const QLocale english(QLocale::English, QLocale::UnitedStates);

// Items written "name:source" so a failing row reads as the list it gave.
QStringList written(const std::vector<Item>& items)
{
    QStringList out;
    for (const Item& item : items) {
        // The last branch takes whatever the three tests before it don't match, so a further
        // source would also be written as "new".
        const char* source = item.source == Source::Suggested ? "suggested"
            : item.source == Source::Yours                    ? "yours"
            : item.source == Source::Person                   ? "person"
                                                              : "new";
        out << item.name + QLatin1Char(':') + QLatin1String(source);
    }
    return out;
}

struct SuggestionCase {
    std::string name;
    Kind kind;
    // Matched without regard to case. The typed text is offered as new only if it is a valid name
    // for the kind and not already in the list: "2024" can be a new person but not a new action,
    // and "Call" adds nothing beside the fixed word call.
    QString prefix;
    // Names in use, in the order they should be offered. For actions, one that is also a fixed
    // word isn't repeated: with prefix c, the known call appears once, as suggested.
    QStringList known;
    // Used for people only, after the known names. Entries of both lists are trimmed and cut to
    // their leading name, so "Editor Team" gives Editor and the later "editor" merges into it; an
    // entry such as "-x" gives nothing.
    QStringList history;
    QStringList expected;
};

// The fixed words in their fixed order. The table below copies this list while it is being
// initialized, so the list has to be defined first.
const QStringList allSuggested = {"waiting:suggested", "discuss:suggested", "call:suggested", "buy:suggested",
    "errand:suggested", "read:suggested", "schedule:suggested"};

// An exact match leads, even ahead of a fixed word: for "rea" the known rea comes before read.
// People that start with the prefix go before those that merely contain it, so "ed" gives Editor,
// then Credit. The list holds seven items, and a new name has its place reserved: eight known
// words match "t", six are kept and "t" itself is the seventh. Where nothing new can be offered,
// all seven places go to matches.
const std::vector<SuggestionCase> suggestionCases = {
    {"EmptyActionPrefixShowsTheSevenWords", Kind::Action, "", {"Cooking", "Zen", "wait"}, {}, allSuggested},
    {"ActionsSuggestedThenYoursThenNew", Kind::Action, "c", {"Cooking", "call", "Coding"}, {},
        {"call:suggested", "Cooking:yours", "Coding:yours", "c:new"}},
    {"TypedWordAlreadySeen", Kind::Action, "Call", {}, {}, {"call:suggested"}},
    {"ExactVocabularyWordLeads", Kind::Action, "rea", {"Reach", "rea", "reading"}, {},
        {"rea:yours", "read:suggested", "Reach:yours", "reading:yours"}},
    {"DigitsAreNoAction", Kind::Action, "2024", {}, {}, {}},
    {"ApostropheIsNoName", Kind::Action, "a'b", {}, {}, {}},
    {"SpaceIsNoName", Kind::Action, "a b", {}, {}, {}},
    {"TrailingJoinerIsNoName", Kind::Action, "a.", {"a.b"}, {}, {"a.b:yours"}},
    {"DigitsMayNameAPerson", Kind::Person, "2024", {"Editor"}, {}, {"2024:new"}},
    {"PeoplePrefixThenContains", Kind::Person, "ed", {"Credit"}, {"Editor Team", "editor"},
        {"Editor:person", "Credit:person", "ed:new"}},
    {"ExactPersonLeads", Kind::Person, "EDITOR", {"Editorial"}, {"Editor"}, {"Editor:person", "Editorial:person"}},
    {"PeopleTrimmedAndCutToOneWord", Kind::Person, "", {"  Ann Lee\n", "-x", "ann", "Bob.", "O'Neil"}, {"Cy_d x"},
        {"Ann:person", "Bob:person", "O:person", "Cy_d:person"}},
    {"EmptyPersonPrefixOffersNothingNew", Kind::Person, "", {}, {}, {}},
    {"ManyMatchesLeaveRoomForNew", Kind::Action, "t", {"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"}, {},
        {"t1:yours", "t2:yours", "t3:yours", "t4:yours", "t5:yours", "t6:yours", "t:new"}},
    {"ManyPeopleWithoutNewKeepSeven", Kind::Person, "", {"a", "b", "c", "d", "e", "f", "g", "h"}, {},
        {"a:person", "b:person", "c:person", "d:person", "e:person", "f:person", "g:person"}},
    {"NewKeepsTheCaseTyped", Kind::Person, "ZoË", {}, {}, {QStringLiteral("ZoË:new")}},
};

class MarkerSuggestionsList : public testing::TestWithParam<SuggestionCase> {};

TEST_P(MarkerSuggestionsList, OffersCompletionsInOrder)
{
    const SuggestionCase& c = GetParam();
    // Only people take a history; a history written into an action row would be ignored.
    const std::vector<Item> items = c.kind == Kind::Action ? MarkerSuggestions::actions(c.prefix, c.known)
                                                           : MarkerSuggestions::people(c.prefix, c.known, c.history);
    EXPECT_EQ(written(items), c.expected);
    // The bound includes the new entry, not just the matches.
    EXPECT_LE(qsizetype(items.size()), MarkerSuggestions::limit);
}

INSTANTIATE_TEST_SUITE_P(Table, MarkerSuggestionsList, testing::ValuesIn(suggestionCases), test::RowName());

TEST(MarkerSuggestions, ValidNames)
{
    // A joiner such as the hyphen must stand inside the name, so "follow-up" is valid and "a." is
    // not. Letters beyond ASCII are allowed, as Émile shows; it is the # that rules out the third
    // name. Digits alone can name a person but not an action.
    EXPECT_FALSE(MarkerSuggestions::isValidName("", Kind::Action));
    EXPECT_FALSE(MarkerSuggestions::isValidName("a.", Kind::Action));
    EXPECT_FALSE(MarkerSuggestions::isValidName(QStringLiteral("é#x"), Kind::Action));
    EXPECT_FALSE(MarkerSuggestions::isValidName("2024", Kind::Action));
    EXPECT_FALSE(MarkerSuggestions::isValidName("plumber's", Kind::Person));
    EXPECT_TRUE(MarkerSuggestions::isValidName("follow-up", Kind::Action));
    EXPECT_TRUE(MarkerSuggestions::isValidName(QStringLiteral("Émile"), Kind::Person));
    EXPECT_TRUE(MarkerSuggestions::isValidName("2024", Kind::Person));
}

TEST(MarkerSuggestions, OrderedActionsPutsTheFixedWordsFirst)
{
    // Fixed words are recognized in any case and keep the spelling given, so "Waiting" comes first
    // as written. The others sort without regard to case, which puts apple before Zoo.
    EXPECT_EQ(MarkerSuggestions::orderedActions({"read", "Zoo", "apple", "Waiting", "call"}, english),
        QStringList({"Waiting", "call", "read", "apple", "Zoo"}));
    // Nothing is merged here: "Apple" and "apple" both stay in the list.
    EXPECT_EQ(MarkerSuggestions::orderedActions({"banana", "Apple", "apple", "SCHEDULE"}, english),
        QStringList({"SCHEDULE", "Apple", "apple", "banana"}));
}

TEST(TaskMarkerVocabulary, CountsOneUsePerTitle)
{
    // The repeated marker in the second title doesn't list call twice, and the earlier title's
    // spelling, "Call", is the one kept.
    const auto words = TaskMarkerVocabulary::words({"#Call Plumber", "#call #call Editor", "#errand"}, english);
    EXPECT_EQ(words.actions, QStringList({"Call", "errand"}));
    EXPECT_TRUE(words.people.isEmpty());

    const auto people =
        TaskMarkerVocabulary::words({"@zed @Ann", "@ann @bo", "@Bo", "@Cy", "plain"}, english);
    // Ann and bo likewise keep the spelling seen first. The list doesn't follow the order of the
    // titles: zed is named first and comes last.
    EXPECT_EQ(people.people, QStringList({"Ann", "bo", "Cy", "zed"}));
}

// The vocabulary's own query on a real database file.
TEST(TaskMarkerVocabulary, FetchReadsTitlesNotInTheTrashNewestFirst)
{
    // Declared before the pool and so destroyed after it, which keeps the folder object alive for
    // as long as the database is open.
    test::TemporaryFolder folder;
    DatabasePool pool(folder.filePath(QStringLiteral("wendril.sqlite")));
    // The tables must exist before the first insert.
    DatabaseManager::buildMigrator().migrate(pool);
    // Rows go in out of date order, so the newest spelling can't win merely by being inserted
    // first or last.
    pool.write([](Database& db) {
        const auto add = [&](const char* id, const char* title, int day) {
            Records::insert(db, test::task(id, title, test::utc(2026, 3, day, 9, 0, 0)));
        };
        add("old", "#CALL the bank", 1);
        add("new", "#call @Editor again", 5);
        // The @ inside the mail address must not produce a person; only errand counts in this
        // title.
        add("mid", "#errand and mail desk@example.com", 3);
        add("plain", "no markers at all", 4);
        // Completed and canceled tasks still count: Plumber comes only from this task, and read
        // only from the canceled one below.
        WendrilTask done = test::completed(test::task("done", "#errand @Plumber", test::utc(2026, 3, 2, 9, 0, 0)),
            test::utc(2026, 3, 2, 10, 0, 0));
        Records::insert(db, done);
        WendrilTask letGo = test::task("letgo", "#read", test::utc(2026, 3, 6, 9, 0, 0));
        letGo.canceled = true;
        Records::insert(db, letGo);
        WendrilTask trashed = test::task("trashed", "#trash @Ghost #call", test::utc(2026, 3, 7, 9, 0, 0));
        // This date alone keeps the task out. Otherwise trash and Ghost would appear in the lists,
        // although the task is newer than the others that mention call.
        trashed.trashedAt = test::utc(2026, 3, 7, 10, 0, 0);
        Records::insert(db, trashed);
        WendrilTask notes = test::task("notes", "only notes", test::utc(2026, 3, 8, 9, 0, 0));
        // Only titles are read, so this marker must not turn up even though the task is the newest
        // of all.
        notes.description = QStringLiteral("#fromnotes");
        Records::insert(db, notes);
    });
    TaskMarkerVocabulary::Words words;
    pool.read([&](Database& db) { words = TaskMarkerVocabulary::fetch(db, english); });
    // call twice (newest spelling kept), errand twice; read once.
    EXPECT_EQ(words.actions, QStringList({"call", "errand", "read"}));
    EXPECT_EQ(words.people, QStringList({"Editor", "Plumber"}));
}

}  // namespace
}  // namespace wendril
