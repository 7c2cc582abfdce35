/*
 * Checks how open goals become the lines of a prompt block: which goals are kept, how they are
 * ordered, and how pillar, year and last movement are worded. Most tests build goals, tasks and
 * folders in memory and pass them through itemsOf to GoalContext::items, then read the resulting
 * items or their text. The last test stores the same kind of records in a migrated memory database
 * and goes through fetchItems. All of them share one Berlin calendar and one fixed active day, so
 * day counts are exact numbers that do not depend on when the tests run.
 */
#include "assistant/GoalContext.h"

#include "coding/Records.h"
#include "database/GoalsModelStart.h"
#include "models/Folder.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <QStringList>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace wendril;
using test::pillar;
using test::utc;

namespace {

// Berlin is UTC+1 in March: the day turns at 05:00 local, 04:00 UTC.
const Calendar berlin(QTimeZone(QByteArray("Europe/Berlin")));

// The active day 10 March 2026, as the planner holds it: the start of the day.
QDateTime activeDay()
{
    return berlin.startOfDay(QDate(2026, 3, 10));
}

// Gives a wall-clock hour in March 2026, Berlin time. Hours below 5 belong to the active day
// before the given date: berlinTime(11, 2) is 02:00 on the 11th and counts for the 10th.
QDateTime berlinTime(int day, int hour)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0), QTimeZone(QByteArray("Europe/Berlin")));
}

// Links the task to the goal by the task's own goalId. The fetch test at the end also covers a
// task that reaches its goal through a project.
WendrilTask linkedTask(const QString& id, const QString& goalId)
{
    WendrilTask task = test::task(id);
    task.goalId = goalId;
    return task;
}

// Takes tasks before folders, while GoalContext::items takes goals and folders first, so keep the
// two orders apart when adding a call. The third argument of items stays empty here, which leaves
// a task's own goalId as its link to a goal.
std::vector<GoalContextItem> itemsOf(const std::vector<Goal>& goals, const std::vector<WendrilTask>& tasks = {},
    const std::vector<Folder>& folders = {}, const std::optional<QString>& linksStartDay = std::nullopt)
{
    return GoalContext::items(goals, folders, {}, tasks, linksStartDay, activeDay(), berlin);
}

// Keeps the order of the items, so one list comparison checks both which goals were chosen and how
// they were sorted.
QStringList idsOf(const std::vector<GoalContextItem>& items)
{
    QStringList ids;
    for (const GoalContextItem& item : items)
        ids << item.id;
    return ids;
}

}  // namespace

TEST(GoalContext, NoOpenGoalsGiveNoBlock)
{
    // A done goal yields no item, and an empty item list must format to an empty string. A header
    // standing alone would announce goals that are not there.
    const std::vector<GoalContextItem> none = itemsOf({test::goal("D", GoalStatus::Done)});
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(GoalContext::formattedBlock(none, GoalContext::pemmoHeader), QString());
}

TEST(GoalContext, ListsEveryOpenLiveGoalOnceFocusFirst)
{
    Goal someday = test::goal("someday");
    someday.sortIndex = 2.0;
    Goal later = test::goal("later");
    later.year = 2030;
    later.sortIndex = 1.0;
    Goal thisYear = test::goal("this-year");
    thisYear.year = 2026;
    Goal focus = test::goal("focus", GoalStatus::Open, true);
    focus.year = 2026;
    Goal deleted = test::goal("deleted");
    // The status of this goal is still open; the deletion time alone must keep it out.
    deleted.deletedAt = utc(2026, 2, 1, 9, 0, 0);
    Goal blank = test::goal("blank");
    // A description of nothing but white space counts as missing, so the goal is left out instead
    // of giving a line with an empty title.
    blank.description = QStringLiteral("  \n\t ");

    // The input order differs from the expected one, so the result can't pass by keeping the order
    // of arrival: someday (2.0) comes before later (1.0), and the focus goal comes last.
    const std::vector<GoalContextItem> items = itemsOf({someday, test::goal("done", GoalStatus::Done), later,
        thisYear, test::goal("dropped", GoalStatus::Dropped), deleted, blank, focus});

    // Sort indexes first, then the rest; the focus goal ahead of all.
    EXPECT_EQ(idsOf(items), (QStringList{"focus", "later", "someday", "this-year"}));
    EXPECT_TRUE(items[0].isFocus);
    EXPECT_FALSE(items[1].isFocus);
    EXPECT_EQ(items[1].year, 2030);
    EXPECT_EQ(items[2].year, std::nullopt);

    const QStringList lines = GoalContext::formattedBlock(items, GoalContext::pemmoHeader).split('\n');
    // One header and four goals make five lines. A trailing line break would add an empty sixth,
    // and the fatal check protects the indexes used below.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], GoalContext::pemmoHeader);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("- \"Goal focus\" [focus] (id: focus,"))) << lines[1].toStdString();
    for (int i = 2; i < lines.size(); ++i)
        EXPECT_FALSE(lines[i].contains(QStringLiteral("[focus]"))) << lines[i].toStdString();
    EXPECT_TRUE(lines[3].contains(QStringLiteral("year: no year")));
}

TEST(GoalContext, FullLineOfAFocusGoal)
{
    Goal focus = test::goal("G1", GoalStatus::Open, true);
    focus.description = QStringLiteral("  Run a marathon\n");
    focus.folderId = QStringLiteral("P1");
    focus.year = 2026;
    // The description and the pillar name both carry outer white space that must be gone from the
    // line. The task was finished on 7 March at 18:00, so on the active day 10 March the goal
    // moved 10 - 7 = 3 days ago.
    const std::vector<GoalContextItem> items = itemsOf({focus},
        {test::completed(linkedTask("T1", "G1"), berlinTime(7, 18))}, {pillar("P1", QStringLiteral(" Health "))});

    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(GoalContext::line(items[0]),
        QStringLiteral("- \"Run a marathon\" [focus] (id: G1, pillar: Health, year: 2026, last moved: 3 days ago)"));
}

TEST(GoalContext, LastMovedCountsFinishedTasksByActiveDay)
{
    struct Case {
        const char* name;
        std::vector<WendrilTask> tasks;
        QString day;
        int days;
        QString text;
    };
    // Has a completion time on the 10th as well as the canceled flag, and is later than the real
    // finishes in its case. If it counted, that case would give 2026-03-10 and "today" instead of
    // 2026-03-07 and "3 days ago".
    WendrilTask canceledLater = test::completed(linkedTask("T9", "G"), berlinTime(10, 12));
    canceledLater.canceled = true;
    const std::vector<Case> cases{
        {"finished today", {test::completed(linkedTask("T1", "G"), berlinTime(10, 9))}, "2026-03-10", 0, "today"},
        // 02:00 on the 11th is still the 10th's active day.
        {"small hours count for the day before", {test::completed(linkedTask("T1", "G"), berlinTime(11, 2))},
            "2026-03-10", 0, "today"},
        {"02:00 today is yesterday", {test::completed(linkedTask("T1", "G"), berlinTime(10, 2))}, "2026-03-09", 1,
            "1 day ago"},
        {"latest of several, canceled ignored",
            {test::completed(linkedTask("T1", "G"), berlinTime(3, 9)), test::completed(linkedTask("T2", "G"), berlinTime(7, 23)),
                canceledLater},
            "2026-03-07", 3, "3 days ago"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<GoalContextItem> items = itemsOf({test::goal("G")}, c.tasks);
        ASSERT_EQ(items.size(), 1u);
        // The flag is true because the day comes from a finished task. The next test expects
        // false, where the day is just the point from which waiting is counted.
        EXPECT_EQ(items[0].lastMoved, (GoalProgress::LastMoved{c.day, true}));
        EXPECT_EQ(items[0].daysSinceMoved, c.days);
        EXPECT_EQ(GoalContext::lastMovedText(items[0]), c.text);
    }
}

TEST(GoalContext, NothingFinishedCountsFromTheLaterOfCreationAndModelStart)
{
    // Canceled on 9 March, which would give "1 day ago" if canceling counted as movement. Both
    // halves of the test use this task, so neither may show that day.
    WendrilTask canceled = linkedTask("T1", "G");
    canceled.canceled = true;
    canceled.canceledAt = berlinTime(9, 12);
    // The fixture goal was created 5 January 2026.
    const std::vector<GoalContextItem> fromCreation = itemsOf({test::goal("G")}, {canceled}, {}, QStringLiteral("2025-12-01"));
    ASSERT_EQ(fromCreation.size(), 1u);
    EXPECT_EQ(fromCreation[0].lastMoved, (GoalProgress::LastMoved{"2026-01-05", false}));
    // From 5 January to 10 March: 26 days to the end of January, 28 in February and 10 in March
    // make 64. The model start of 1 December is earlier than the creation and so has no effect.
    EXPECT_EQ(fromCreation[0].daysSinceMoved, 64);
    EXPECT_EQ(GoalContext::lastMovedText(fromCreation[0]), QStringLiteral("nothing finished yet"));

    // Now the start day is later than the creation and wins: 10 - 8 = 2 days. The text stays the
    // same as above, because the count is kept in the item but not shown while nothing is
    // finished.
    const std::vector<GoalContextItem> fromStart = itemsOf({test::goal("G")}, {canceled}, {}, QStringLiteral("2026-03-08"));
    ASSERT_EQ(fromStart.size(), 1u);
    EXPECT_EQ(fromStart[0].lastMoved, (GoalProgress::LastMoved{"2026-03-08", false}));
    EXPECT_EQ(fromStart[0].daysSinceMoved, 2);
    EXPECT_EQ(GoalContext::lastMovedText(fromStart[0]), QStringLiteral("nothing finished yet"));
}

TEST(GoalContext, PillarNameOrNoPillar)
{
    // Three ways a folder link can be imperfect: an id that no folder has, a folder whose name is
    // blank, and two folders with the same id. The first two read as no pillar, and for the
    // duplicate the first folder in the list wins.
    Goal unknown = test::goal("unknown");
    unknown.folderId = QStringLiteral("gone");
    Goal unnamed = test::goal("unnamed");
    unnamed.folderId = QStringLiteral("blank");
    Goal twice = test::goal("twice");
    twice.folderId = QStringLiteral("dup");
    const std::vector<GoalContextItem> items = itemsOf({unknown, unnamed, twice, test::goal("none")}, {},
        {pillar("blank", QStringLiteral("   ")), pillar("dup", QStringLiteral("First")),
            pillar("dup", QStringLiteral("Second"))});

    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].pillar, std::nullopt);
    EXPECT_EQ(items[1].pillar, std::nullopt);
    EXPECT_EQ(items[2].pillar, QStringLiteral("First"));
    EXPECT_EQ(items[3].pillar, std::nullopt);
    EXPECT_TRUE(GoalContext::line(items[0]).contains(QStringLiteral("(id: unknown, pillar: no pillar, year: no year,")));
}

TEST(GoalContext, ShortTitle)
{
    struct Case {
        QString title;
        int limit;
        QString expected;
    };
    // The ellipsis is added after the cut and does not count towards the limit, so a shortened
    // title may be one character longer than the limit.
    const QString e = QStringLiteral("\u2026");
    // Three emoji joined by two zero-width joiners, which take 2+1+2+1+2 = 8 UTF-16 units in a
    // QString. A cut by units could split it into separate people or leave half a surrogate pair.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");  // one character
    const QString accented = QStringLiteral("e\u0301");                                     // one character
    // The cut prefers the end of a word. "Plan the trip" at limit 8 ends exactly after "the" and
    // keeps it; at 7 the cut falls inside "the" and goes back to "Plan". Fifty x's have no space
    // to go back to, so they are cut at 30. White space is trimmed and collapsed before counting.
    // The last row has 7 characters but 8 units, so counting units would wrongly shorten it.
    const std::vector<Case> cases{
        // 40 characters of short words.
        {QStringLiteral("Walk the dog and then go for a long swim"), 30, QStringLiteral("Walk the dog and then go for a") + e},
        {QString(50, QLatin1Char('x')), 30, QString(30, QLatin1Char('x')) + e},
        {QStringLiteral("  Learn \n to   cook\tpasta "), 30, QStringLiteral("Learn to cook pasta")},
        {QString(30, QLatin1Char('y')), 30, QString(30, QLatin1Char('y'))},
        {QStringLiteral("Plan the trip"), 8, QStringLiteral("Plan the") + e},
        {QStringLiteral("Plan the trip"), 7, QStringLiteral("Plan") + e},
        {QString(), 5, QString()},
        // Clusters count once and are never cut.
        {family.repeated(4), 3, family.repeated(3) + e},
        {accented.repeated(3) + QStringLiteral(" abc"), 3, accented.repeated(3) + e},
        {QStringLiteral("caf") + accented + QStringLiteral(" ok"), 7, QStringLiteral("caf") + accented + QStringLiteral(" ok")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GoalContext::shortTitle(c.title, c.limit), c.expected) << c.title.toStdString() << " / " << c.limit;
}

TEST(GoalContext, FetchItemsReadsGoalsPillarsLinksAndModelStart)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        Records::insert(db, pillar("P1", QStringLiteral("Health")));
        Goal focus = test::goal("G1", GoalStatus::Open, true);
        focus.folderId = QStringLiteral("P1");
        focus.year = 2026;
        Records::insert(db, focus);
        Records::insert(db, test::goal("G2"));
        Records::insert(db, test::goal("G3", GoalStatus::Done));
        // The project belongs to G1 and T1 belongs to the project. T1 gets no goalId here, so G1
        // can show movement only if the link is followed through the project.
        Records::insert(db, test::project("PR1", QStringLiteral("G1")));
        // Finished in the small hours of the 10th, Berlin time: the 9th's active day.
        Records::insert(db, test::completed(test::inProject(test::task("T1"), "PR1"), berlinTime(10, 3)));
        // The one task linked to G2 is canceled, so G2 must still read as having nothing finished.
        WendrilTask canceled = linkedTask("T2", "G2");
        canceled.canceled = true;
        Records::insert(db, canceled);
        // Unlike items, fetchItems gets no start day from the caller; it has to read this stored
        // one. It is later than the fixture's creation date of 5 January, so G2 counts from it.
        GoalsModelStart::record(GoalsModelStart::Event::Migrated, QStringLiteral("2026-02-01"), db);
    });

    const std::vector<GoalContextItem> items =
        queue->read([](Database& db) { return GoalContext::fetchItems(db, activeDay(), berlin); });
    // The header is whatever the caller passes. The done goal G3 has no line, and the focus goal
    // G1 comes first.
    EXPECT_EQ(GoalContext::formattedBlock(items, QStringLiteral("Focus:")),
        QStringLiteral("Focus:\n"
                       "- \"Goal G1\" [focus] (id: G1, pillar: Health, year: 2026, last moved: 1 day ago)\n"
                       "- \"Goal G2\" (id: G2, pillar: no pillar, year: no year, last moved: nothing finished yet)"));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].lastMoved, (GoalProgress::LastMoved{"2026-02-01", false}));
    // From 1 February to 10 March: 27 days to the end of February and 10 in March make 37.
    EXPECT_EQ(items[1].daysSinceMoved, 37);
}
