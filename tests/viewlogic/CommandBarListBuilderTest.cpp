/*
 * Checks which rows the command bar lists for a query, and in which order. Most cases hand plain
 * inputs to build() and compare the rows, turned into short words, with an expected list; smaller
 * tests cover place matching, word starts, the no-results state and the tasks read from an
 * in-memory database. The last part checks age labels such as "5m" and "5 minutes ago". One fixed
 * time serves the open history and the labels, so results don't depend on the day of the run.
 */
#include "viewlogic/CommandBarListBuilder.h"

#include "coding/Records.h"
#include "platform/MemoryPreferenceStore.h"
#include "support/TestDatabase.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using namespace CommandBarListBuilder;
using test::utc;

const QDateTime now = utc(2026, 5, 10, 12, 0, 0);

// The optional task id links a session to its task. When the session's row is shown, build()
// leaves out the row of that task, so the same work isn't listed twice.
SessionInput session(const QString& id, const QString& title, std::optional<QString> taskId = std::nullopt)
{
    return {id, QStringLiteral("conversation"), std::move(taskId), title, false};
}

SessionInput ritual(const QString& id, const QString& title)
{
    return {id, QStringLiteral("ritual"), std::nullopt, title, true};
}

// foundBySearch marks a task that the search returned, whose title need not hold the query: "Call
// the bank" is still listed for "home", after the tasks whose titles match.
TaskInput open(const QString& id, const QString& title, bool foundBySearch = false)
{
    return {id, title, false, foundBySearch};
}

TaskInput finished(const QString& id, const QString& title, bool foundBySearch = false)
{
    return {id, title, true, foundBySearch};
}

// One short word per row, so an expected list reads as a line.
QString describe(const ResultItem& item)
{
    // There is no default branch, so a compiler that warns about unhandled enum values can point
    // out a new kind. The return after the switch covers a value outside the enum.
    switch (item.kind) {
    case ResultItem::Kind::Session:
        return QStringLiteral("s:") + item.id;
    case ResultItem::Kind::Task:
        return QStringLiteral("t:") + item.id;
    case ResultItem::Kind::Place:
        return QStringLiteral("p:") + item.id;
    case ResultItem::Kind::CreateWithTitle:
        // This row is told apart by its title, which carries the query with its case kept: "Buy
        // MILK" gives "create:Buy MILK".
        return QStringLiteral("create:") + item.title;
    case ResultItem::Kind::NewConversation:
        return QStringLiteral("conversation");
    case ResultItem::Kind::NewTask:
        return QStringLiteral("newTask");
    case ResultItem::Kind::Goals:
        return QStringLiteral("goals");
    case ResultItem::Kind::WeeklyReview:
        return QStringLiteral("review");
    }
    return {};
}

// One entry of open history: how often the row with this id was opened, and how long before the
// fixed time it was last opened.
struct Opened {
    QString id;
    qint64 count;
    double hoursAgo;
};

// One list case. The table fills the members by position, so a case that sets a late member must
// also spell out those before it, and a new member belongs at the end.
struct ListCase {
    // Becomes part of the test's name, so it must be unique in the table and hold no spaces or
    // punctuation.
    std::string name;
    std::vector<SessionInput> sessions;
    std::vector<TaskInput> tasks;
    QString query;
    QStringList expected;
    std::vector<Opened> opened = {};
    // When false, both the session rows and the row for a new conversation go away.
    bool includeSessions = true;
    // The leading ritual uses up a place in this budget. With 3, r1 comes first, then s3 and s4
    // with three and two opens; s1 with one open and r2 with none no longer fit.
    int maxSessions = 6;
    std::vector<PlaceInput> places = {};
    // Without this, "rev" gives no review row. With it, "rev" puts the row first, while the
    // shorter "re" puts it after the tasks, just as "goa" and "go" do for goals.
    bool offersWeeklyReview = false;
    // Finished tasks are left out before the cut on an empty query. With 2, c leads by its one
    // open and a follows in input order; f takes no slot and b is dropped.
    int maxTasks = 8;
};

// For "home" the last entry is listed first, because "Homestead" starts with the query while "Work
// & Home" merely has a later word that does.
const std::vector<PlaceInput> somePlaces = {{"today", "Today"}, {"folder:p1", "Plan & Review"},
    {"project:p2", "Work & Home"}, {"folder:p3", "Homestead"}};

// With a query, matching sessions and open tasks come first, then search-only hits, places and
// finished tasks. The closing row depends on what is listed: an open task whose title matches
// gives "newTask", otherwise the row offers to create a task from the query. So "milk" with just a
// finished "Buy milk" still ends in "create:milk", and so does "tax" when the matching session
// hides its task.
const std::vector<ListCase> listCases = {
    {"EmptyQueryWithNothingOffersGoalsAndNewTask", {}, {}, "", {"goals", "newTask"}, {}, false},
    {"EmptyQueryWithSessionsOnButNoneOffersANewConversationFirst", {}, {open("a", "Alpha")}, "",
        {"conversation", "t:a", "goals", "newTask"}},
    {"FirstRitualLeadsThenTheOthersByFrecencyWithinTheBudget",
        {session("s1", "One"), ritual("r1", "Morning"), session("s2", "Two"), ritual("r2", "Evening"),
            session("s3", "Three"), session("s4", "Four")},
        {}, "", {"s:r1", "s:s3", "s:s4", "conversation", "goals", "newTask"},
        {{"s3", 3, 1}, {"s4", 2, 1}, {"s1", 1, 1}}, true, 3},
    {"SessionsStayHiddenWhileTheAssistantIsOff", {session("s1", "One")}, {open("a", "Alpha")}, "",
        {"t:a", "goals", "newTask"}, {}, false},
    {"EmptyQueryHidesTheTaskOfAShownSession", {session("s1", "Talk about taxes", "a")},
        {open("a", "Taxes"), open("b", "Bills")}, "", {"s:s1", "conversation", "t:b", "goals", "newTask"}},
    {"QueryHidesASessionsTaskOnlyWhenTheSessionMatches", {session("s1", "Talk", "a")},
        {open("a", "Taxes"), open("b", "Tax forms")}, "tax", {"t:a", "t:b", "newTask"}},
    {"QueryMatchingTheSessionHidesItsTask", {session("s1", "Tax talk", "a")}, {open("a", "Taxes")}, "tax",
        {"s:s1", "create:tax"}},
    {"EmptyQueryLeavesOutFinishedTasksAndCutsToMaxTasks",
        {}, {finished("f", "Done"), open("a", "A"), open("b", "B"), open("c", "C")}, "",
        {"t:c", "t:a", "goals", "newTask"}, {{"c", 1, 1}}, false, 6, {}, false, 2},
    {"QueryListsAFinishedTaskAfterThePlaces", {}, {finished("f", "Home paint"), open("a", "Home sweep")}, "home",
        {"t:a", "p:folder:p3", "p:project:p2", "t:f", "newTask"}, {}, true, 6, somePlaces},
    {"GoPutsGoalsLate", {}, {finished("f", "Gone fishing"), open("a", "Go shopping")}, "go",
        {"t:a", "t:f", "goals", "newTask"}},
    {"GoaPutsGoalsFirst", {}, {open("a", "Goal setting")}, "goa", {"goals", "t:a", "newTask"}},
    {"GoalsXOffersNoGoalsRow", {}, {}, "goals x", {"create:goals x"}},
    {"ReOffersWeeklyReviewLate", {}, {open("a", "Read book")}, "re", {"t:a", "review", "newTask"}, {}, true, 6, {},
        true},
    {"RevOffersWeeklyReviewFirst", {}, {open("a", "Revise essay")}, "rev", {"review", "t:a", "newTask"}, {}, true, 6,
        {}, true},
    {"WeeklyReviewNeedsItsHistory", {}, {open("a", "Revise essay")}, "rev", {"t:a", "newTask"}},
    {"CapitalIoFoldsToIe",
        {}, {open("a", "\u0435\u0436"), open("b", "\u0451\u0436"), open("c", "\u0401\u0416"), open("d", "\u0436")},
        "\u0401\u0436", {"t:a", "t:b", "t:c", "newTask"}},
    {"PrefixMatchesLeadWhateverTheirFrecency", {}, {open("r", "Replan week"), open("p", "Plan trip")}, "plan",
        {"t:p", "t:r", "newTask"}, {{"r", 50, 0}}},
    {"PrefixGroupMixesSessionsAndTasksByFrecency", {session("s1", "Plan with Pemmo")}, {open("p", "Plan trip")},
        "plan", {"t:p", "s:s1", "newTask"}, {{"p", 2, 0}, {"s1", 1, 0}}},
    {"SearchOnlyHitsFollowTitleMatchesAndPrecedePlaces", {},
        {open("n", "Call the bank", true), open("a", "Home loan")}, "home",
        {"t:a", "t:n", "p:folder:p3", "p:project:p2", "newTask"}, {{"n", 9, 0}}, true, 6, somePlaces},
    {"CreateCarriesTheQueryAsTyped", {}, {open("n", "Notes", true)}, "Buy MILK", {"t:n", "create:Buy MILK"}},
    {"AFinishedTitleMatchStillOffersCreate", {}, {finished("f", "Buy milk")}, "milk", {"t:f", "create:milk"}},
    {"EqualFrecencyKeepsGroupOrder", {}, {open("a", "Milk one"), open("b", "Milk two"), open("c", "Milk three")},
        "milk", {"t:a", "t:b", "t:c", "newTask"}},
    {"PlacesAreOnlySearchedWithAQuery", {}, {}, "", {"goals", "newTask"}, {}, false, 6, somePlaces},
    {"AccentedLetterIsNoMatchForItsBase", {}, {open("a", "Cafe\u0301 run"), open("b", "Cafe run")}, "cafe",
        {"t:b", "newTask"}},
    {"ComposedAndDecomposedFormsMatch", {}, {open("a", "Caf\u00e9 run")}, "cafe\u0301", {"t:a", "newTask"}},
};

class CommandBarList : public ::testing::TestWithParam<ListCase> {};

// Titles that start with the query outrank frecency: for "plan", "Plan trip" without an open stays
// ahead of "Replan week" with 50. Inside one group frecency decides, and equal scores keep the
// input order.
TEST_P(CommandBarList, RowsComeInTheirGroupsAndOrder)
{
    const ListCase& c = GetParam();
    MemoryPreferenceStore store;
    // The store and the clock are declared before the tracker built from them, so they are
    // destroyed after it. The fixed clock keeps the scores the same on each run.
    const FixedClock clock(now);
    FrecencyTracker frecency(store, clock);
    // The history must be in place before build() runs, since the tracker supplies the scores for
    // the order. An hoursAgo of 1 becomes -3600 seconds from the fixed time.
    for (const Opened& o : c.opened)
        frecency.injectRecord(o.id, o.count, now.addSecs(qint64(-o.hoursAgo * 3600)));

    QStringList rows;
    // The arguments follow a different order from the members of ListCase. The two limits are
    // neighbouring ints, so swapping them would still compile.
    for (const ResultItem& item : build(c.sessions, c.tasks, c.query, frecency, c.maxSessions, c.maxTasks,
             c.includeSessions, c.places, c.offersWeeklyReview))
        rows << describe(item);
    EXPECT_EQ(rows, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandBarList, ::testing::ValuesIn(listCases), test::RowName());

TEST(CommandBarPlaces, PrefixMatchesComeFirstThenWordStartsAtMostFive)
{
    std::vector<PlaceInput> places;
    // Seven names that match equally well show both the limit and the order: the first five stay,
    // as they were given.
    for (int i = 1; i <= 7; ++i)
        places.push_back({QString::number(i), QStringLiteral("Home %1").arg(i)});
    const std::vector<PlaceInput> found = matchingPlaces(places, "home");
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found.front().id, "1");
    EXPECT_EQ(found.back().id, "5");

    // A place needs the query at the start of a word. "ome" occurs inside all three names and
    // finds none, although a task title may match in the middle of a word. Blanks around the query
    // are ignored, and a query of blanks finds no place.
    const std::vector<PlaceInput> mixed = {{"w", "Work & Home"}, {"h", "Homestead"}, {"x", "Chrome"}};
    EXPECT_EQ(matchingPlaces(mixed, "  home\t"), (std::vector<PlaceInput>{{"h", "Homestead"}, {"w", "Work & Home"}}));
    EXPECT_TRUE(matchingPlaces(mixed, "ome").empty());
    EXPECT_TRUE(matchingPlaces(mixed, " \t ").empty());
    EXPECT_EQ(matchingPlaces({{"n", "2026 Plans"}}, "plans").size(), 1u) << "a word start after a space";
    EXPECT_TRUE(matchingPlaces({{"n", "re2026"}}, "2026").empty()) << "no word start between a letter and a digit";
}

TEST(CommandBarWordTest, AnyWordAndTheRestOfTheTitleStartWithTheQuery)
{
    // The query is compared with the rest of the title from a word start, so "weekly r" may run
    // across a space. Spaces are compared as they stand, which is why two of them fail, and an
    // empty query starts no word.
    EXPECT_TRUE(startsAWord(weeklyReviewTitle, "rev"));
    EXPECT_TRUE(startsAWord(weeklyReviewTitle, "week"));
    EXPECT_TRUE(startsAWord(weeklyReviewTitle, "weekly r"));
    EXPECT_FALSE(startsAWord(weeklyReviewTitle, "eview"));
    EXPECT_FALSE(startsAWord(weeklyReviewTitle, ""));
    EXPECT_FALSE(startsAWord(weeklyReviewTitle, "weekly  r"));
}

TEST(CommandBarNoResults, CountsEverythingButTheCreateRows)
{
    // A blank query doesn't count as a failed search, whatever rows there are. With text, the rows
    // that create something are ignored, so they alone still mean no results, while a goals or
    // place row is a result.
    EXPECT_FALSE(showsNoResults("", {}));
    EXPECT_FALSE(showsNoResults(" \t", {ResultItem::createWithTitle(" ")}));
    EXPECT_TRUE(showsNoResults("zz", {ResultItem::createWithTitle("zz")}));
    EXPECT_TRUE(showsNoResults("zz", {ResultItem::newConversation(), ResultItem::newTask()}));
    EXPECT_FALSE(showsNoResults("go", {ResultItem::goals(), ResultItem::createWithTitle("go")}));
    EXPECT_FALSE(showsNoResults("x", {ResultItem::place("today", "Today")}));
}

TEST(CommandBarTasks, SearchHitsOrTheNewestOpenTasks)
{
    // A blank query reads the newest open tasks, and text runs a search that also returns finished
    // ones. The trashed task matches "dentist" as well, so its absence from both lists comes from
    // being trashed.
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        // The older task goes in first, so a list in insertion order would fail the check for
        // newest first.
        Records::insert(db, test::task("old", "Call the dentist", utc(2026, 3, 1, 9, 0, 0)));
        Records::insert(db, test::task("new", "Water plants", utc(2026, 3, 2, 9, 0, 0)));
        Records::insert(db, test::completed(test::task("done", "Dentist bill", utc(2026, 3, 3, 9, 0, 0)), now));
        WendrilTask trashed = test::task("trashed", "Dentist form", utc(2026, 3, 4, 9, 0, 0));
        trashed.trashedAt = now;
        Records::insert(db, trashed);
    });
    auto describeAll = [](const std::vector<TaskInput>& inputs) {
        QStringList rows;
        // The suffixes show the two flags: a finished search hit reads "done/terminal/found", and
        // an open task from the blank query is a bare id.
        for (const TaskInput& input : inputs)
            rows << input.id + (input.isTerminal ? "/terminal" : "") + (input.foundBySearch ? "/found" : "");
        return rows;
    };
    const auto recent = queue->read([](Database& db) { return taskInputs(db, " \t"); });
    EXPECT_EQ(describeAll(recent), (QStringList{"new", "old"}));
    const auto found = queue->read([](Database& db) { return taskInputs(db, "dentist"); });
    EXPECT_EQ(describeAll(found), (QStringList{"done/terminal/found", "old/found"}));
}

// One date with both its labels. Units are cut, not rounded, so 119 seconds is still one minute,
// and a future date reads as now. The table goes from days to a calendar date somewhere between
// six and eight days, and drops the day for earlier years.
struct AgeCase {
    std::string name;
    QDateTime date;
    QString shortLabel;
    QString verboseLabel;
};

// "now" is 10 May 2026 12:00 UTC; labels are read in Berlin, in English.
const std::vector<AgeCase> ageCases = {
    {"FiftyNineSeconds", now.addSecs(-59), "now", "just now"},
    {"InTheFuture", now.addSecs(3600), "now", "just now"},
    {"OneMinuteFiftyNine", now.addSecs(-119), "1m", "1 minute ago"},
    {"FiveMinutes", now.addSecs(-300), "5m", "5 minutes ago"},
    {"OneHour", now.addSecs(-3600), "1h", "1 hour ago"},
    {"TwentyThreeHoursFiftyNine", now.addSecs(-(23 * 3600 + 59 * 60)), "23h", "23 hours ago"},
    {"OneDay", now.addSecs(-86400), "1d", "1 day ago"},
    {"TwoDays", now.addSecs(-2 * 86400), "2d", "2 days ago"},
    {"SixDays", now.addSecs(-6 * 86400), "6d", "6 days ago"},
    {"EightDaysSameYear", now.addSecs(-8 * 86400), "May 2", "May 2"},
    {"EarlierThisYear", utc(2026, 1, 3, 8, 0, 0), "Jan 3", "January 3"},
    {"LastYearInUtcButNewYearInBerlin", utc(2025, 12, 31, 23, 30, 0), "Jan 1", "January 1"},
    {"LastYear", utc(2025, 9, 14, 8, 0, 0), "Sep 2025", "September 2025"},
};

class RelativeTimeLabels : public ::testing::TestWithParam<AgeCase> {};

TEST_P(RelativeTimeLabels, ShortAndVerbose)
{
    const AgeCase& c = GetParam();
    // The zone decides the calendar day and year. 23:30 UTC on 31 December 2025 is 00:30 on 1
    // January 2026 in Berlin, so the label is "Jan 1" without a year rather than "Dec 2025".
    const QTimeZone berlin("Europe/Berlin");
    EXPECT_EQ(RelativeTimeFormatter::shortLabel(c.date, now, berlin), c.shortLabel);
    EXPECT_EQ(RelativeTimeFormatter::verboseLabel(c.date, now, berlin), c.verboseLabel);
}

INSTANTIATE_TEST_SUITE_P(Cases, RelativeTimeLabels, ::testing::ValuesIn(ageCases), test::RowName());

TEST(RelativeTimeLabelsLocale, MonthNamesStayEnglishWhateverTheDefaultLocale)
{
    // The default locale is shared by the whole process, so it is kept here and put back before
    // the check; otherwise later tests would run with German as their default.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString label = RelativeTimeFormatter::verboseLabel(utc(2025, 3, 2, 12, 0, 0), now, QTimeZone::utc());
    QLocale::setDefault(previous);
    EXPECT_EQ(label, "March 2025");
}

}  // namespace
}  // namespace wendril
