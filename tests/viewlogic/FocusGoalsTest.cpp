/*
 * Checks how focus goals are picked and described, and how an armed goal waits for a task to be
 * placed in the day's Big 3. The FocusGoals cases turn goal lists and Big 3 lines into ids, line
 * numbers and texts. The FocusGoalArm cases go through toggle, kept and placed, where an outcome
 * pairs an optional link to write with the arm that remains. The placement cases share a fixture
 * with one arm, its goals and a project, and the last of them applies the same rules to rows in an
 * in-memory database.
 */
#include "viewlogic/FocusGoals.h"

#include "coding/Records.h"
#include "support/TestDatabase.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::project;
using test::inProject;

// A fixed zone keeps day boundaries the same on whatever machine runs the tests. The test times
// and the calendar passed to placed both use it, so a planned time and an arm's day text mean the
// same local day.
const Calendar berlin(QTimeZone("Europe/Berlin"));

// With the default hour a date lands on noon, so Berlin's offset of one or two hours can't push it
// into a neighbouring UTC day.
QDateTime at(int year, int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), berlin.timeZone());
}

// The defaults give an open focus goal, the kind the row shows, so a test spells out just what
// rules a goal out. createdAt is the same for each goal made here and can't decide an order.
Goal goal(const QString& id, bool focus = true, GoalStatus status = GoalStatus::Open)
{
    Goal g;
    g.id = id;
    g.description = QStringLiteral("Goal ") + id;
    g.status = status;
    g.isFocus = focus;
    g.createdAt = at(2026, 1, 5);
    return g;
}

// Sets the goal and nothing else. That is enough for servedLines, where a task's position in the
// list gives it its line number.
WendrilTask line(const QString& id, const std::optional<QString>& goalId = {})
{
    WendrilTask t = test::task(id);
    t.goalId = goalId;
    return t;
}

// A task placed on a day's plan in a section (0 Big 3, 1 Other, 2 Evening).
WendrilTask placedTask(const QString& id, const QDateTime& plannedAt, qint64 section,
    const std::optional<QString>& goalId = {})
{
    WendrilTask t = line(id, goalId);
    t.plannedAt = plannedAt;
    t.pinnedType = section;
    t.pinnedAt = plannedAt;
    return t;
}

// Keeps the input order, so one comparison checks both which goals were chosen and how they were
// sorted.
std::vector<QString> ids(const std::vector<Goal>& goals)
{
    std::vector<QString> result;
    for (const Goal& g : goals)
        result.push_back(g.id);
    return result;
}

// Of the seven goals, plain is no focus goal, done is closed and blank has a description of
// nothing but whitespace. That leaves a, b, c and d, and the limit of three cuts off d.
TEST(FocusGoals, RowShowsUpToThreeDisplayedFocusGoalsOnTheFirstPageOnly)
{
    Goal blank = goal(QStringLiteral("blank"));
    blank.description = QStringLiteral("  \n");
    std::vector<Goal> goals = {goal(QStringLiteral("a")), goal(QStringLiteral("plain"), false),
        goal(QStringLiteral("done"), true, GoalStatus::Done), blank, goal(QStringLiteral("b")),
        goal(QStringLiteral("c")), goal(QStringLiteral("d"))};
    // b with index 1 moves ahead of a with index 3, although a comes first in the list. c and d
    // are given no index here and come after them.
    goals[0].sortIndex = 3;
    goals[4].sortIndex = 1;

    const std::vector<QString> expected = {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")};
    EXPECT_EQ(ids(FocusGoals::goals(goals)), expected);
    EXPECT_EQ(ids(FocusGoals::row(goals, TodayHeader::Stage::FirstPage)), expected);
    // The stage alone empties the row: the same goals fill three places on the first page.
    EXPECT_TRUE(FocusGoals::row(goals, TodayHeader::Stage::Settled).empty());

    Goal spaced = goal(QStringLiteral("s"));
    spaced.description = QStringLiteral("  Read 12 books\n");
    EXPECT_EQ(FocusGoals::title(spaced), QStringLiteral("Read 12 books"));
}

TEST(FocusGoals, ServedLinesCountTheFirstThreeBig3Lines)
{
    // The done goal has to be in this list, so that task 3 shows a known goal being passed over
    // and not an id that nobody knows.
    const std::vector<Goal> goals = {goal(QStringLiteral("A")), goal(QStringLiteral("B")),
        goal(QStringLiteral("closed"), false, GoalStatus::Done)};
    const std::map<QString, QString> projectGoals = {{QStringLiteral("pA"), QStringLiteral("A")}};
    const std::vector<WendrilTask> lines = {
        line(QStringLiteral("1"), QStringLiteral("B")),
        line(QStringLiteral("2"), QStringLiteral("A")),
        // Its own goal is done, so its project's goal counts.
        inProject(line(QStringLiteral("3"), QStringLiteral("closed")), QStringLiteral("pA")),
        // A fourth Big 3 task is no line, whatever it serves.
        line(QStringLiteral("4"), QStringLiteral("B")),
    };

    const FocusGoals::ServedLines served = FocusGoals::servedLines(lines, projectGoals, goals);
    const FocusGoals::ServedLines expected = {{QStringLiteral("A"), {2, 3}}, {QStringLiteral("B"), {1}}};
    EXPECT_EQ(served, expected);
    EXPECT_EQ(FocusGoals::status(served.at(QStringLiteral("A")), std::nullopt), QStringLiteral("On lines 2 and 3"));

    // Without the project map the project line serves nothing.
    EXPECT_EQ(FocusGoals::servedLines(lines, {}, goals),
        (FocusGoals::ServedLines{{QStringLiteral("A"), {2}}, {QStringLiteral("B"), {1}}}));
    // Without lines the map itself is empty; goals that serve nothing get no entry with an empty
    // list.
    EXPECT_TRUE(FocusGoals::servedLines({}, projectGoals, goals).empty());
}

TEST(FocusGoals, ChipTexts)
{
    EXPECT_EQ(FocusGoals::onLines({2}), QStringLiteral("On line 2"));
    EXPECT_EQ(FocusGoals::onLines({1, 3}), QStringLiteral("On lines 1 and 3"));
    EXPECT_EQ(FocusGoals::onLines({1, 2, 3}), QStringLiteral("On lines 1, 2 and 3"));

    struct Case {
        std::vector<int> lines;
        std::optional<int> days;
        std::optional<QString> status;
    };
    // The stall text starts at exactly 7 days: 6 gives no status, 7 gives the text. Once there are
    // lines the day count has no effect, be it 0 or 30.
    const Case cases[] = {
        {{}, std::nullopt, std::nullopt},
        {{}, 6, std::nullopt},
        {{}, 7, QStringLiteral("Last moved 7 days ago")},
        {{}, 9, QStringLiteral("Last moved 9 days ago")},
        {{1, 2, 3}, 30, QStringLiteral("On lines 1, 2 and 3")},  // lines win over the stall text
        {{2}, 0, QStringLiteral("On line 2")},
    };
    // A missing day count is printed as -1, which no row uses as a real count.
    for (const Case& c : cases)
        EXPECT_EQ(FocusGoals::status(c.lines, c.days), c.status) << c.days.value_or(-1);

    const QString title = QStringLiteral("Read 12 books");
    // Below 7 days the tooltip is the bare title, without a trailing newline.
    EXPECT_EQ(FocusGoals::tooltip(title, {}, 6), title);
    EXPECT_EQ(FocusGoals::tooltip(title, {}, 7), QStringLiteral("Read 12 books\nLast moved 7 days ago"));
    EXPECT_EQ(FocusGoals::tooltip(title, {1, 3}, 7), QStringLiteral("Read 12 books\nOn lines 1 and 3"));
    EXPECT_EQ(FocusGoals::accessibilityLabel(title, {}, std::nullopt), title);
    // The label joins the status with a comma and a small first letter, while the tooltip puts it
    // on a new line and keeps the capital.
    EXPECT_EQ(FocusGoals::accessibilityLabel(title, {1, 3}, 2), QStringLiteral("Read 12 books, on lines 1 and 3"));
    EXPECT_EQ(FocusGoals::accessibilityLabel(title, {}, 9), QStringLiteral("Read 12 books, last moved 9 days ago"));
    EXPECT_EQ(FocusGoals::armedPlaceholder(title), QStringLiteral("A step for Read 12 books"));
}

// toggle is static: it takes the current arm, the chosen goal and day and whether a line is free,
// and returns the next arm instead of changing one.
TEST(FocusGoalArm, ToggleArmsOnlyWithAFreeLine)
{
    const QString day = QStringLiteral("2026-03-10");
    const FocusGoalArm armedA{QStringLiteral("A"), day};

    EXPECT_EQ(FocusGoalArm::toggle(std::nullopt, QStringLiteral("A"), day, false), std::nullopt);
    EXPECT_EQ(FocusGoalArm::toggle(std::nullopt, QStringLiteral("A"), day, true), armedA);
    // The armed chip again disarms, with or without a free line.
    EXPECT_EQ(FocusGoalArm::toggle(armedA, QStringLiteral("A"), day, true), std::nullopt);
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(FocusGoalArm::toggle(armedA, QStringLiteral("B"), day, true), (FocusGoalArm{QStringLiteral("B"), day}));
    // Switching to B without a free line does not fall back to A; the old arm is given up as well.
    EXPECT_EQ(FocusGoalArm::toggle(armedA, QStringLiteral("B"), day, false), std::nullopt);
    // The same goal on another day is another arm.
    EXPECT_EQ(FocusGoalArm::toggle(armedA, QStringLiteral("A"), QStringLiteral("2026-03-11"), true),
        (FocusGoalArm{QStringLiteral("A"), QStringLiteral("2026-03-11")}));
}

// kept compares the arm's goal id with the row and is given no calendar, so the arm's day plays no
// part. A may stand anywhere in the row.
TEST(FocusGoalArm, KeptWhileItsGoalIsInTheRow)
{
    const FocusGoalArm arm{QStringLiteral("A"), QStringLiteral("2026-01-01")};
    const std::vector<Goal> row = {goal(QStringLiteral("B")), goal(QStringLiteral("A"))};
    EXPECT_EQ(FocusGoalArm::kept(arm, row), arm);
    EXPECT_EQ(FocusGoalArm::kept(arm, {goal(QStringLiteral("B"))}), std::nullopt);
    EXPECT_EQ(FocusGoalArm::kept(std::nullopt, row), std::nullopt);
}

// arm.day and armedDay must name the same day: 9:00 in Berlin on 10 March 2026 belongs to
// "2026-03-10". Project pB carries goal B, so a task in it is already served without a goal of its
// own.
class FocusGoalArmPlacement : public ::testing::Test {
protected:
    const FocusGoalArm arm{QStringLiteral("A"), QStringLiteral("2026-03-10")};
    const QDateTime armedDay = at(2026, 3, 10, 9);
    const std::vector<Goal> goals = {goal(QStringLiteral("A")), goal(QStringLiteral("B"))};
    const std::vector<Project> projects = {project(QStringLiteral("pB"), QStringLiteral("B"))};

    FocusGoalArm::Outcome place(const std::vector<WendrilTask>& tasks, const std::vector<Goal>& among) const
    {
        return FocusGoalArm::placed(arm, tasks, projects, among, berlin);
    }
    FocusGoalArm::Outcome place(const std::vector<WendrilTask>& tasks) const { return place(tasks, goals); }
};

TEST_F(FocusGoalArmPlacement, TheNextBig3TaskOfTheArmedDayIsLinked)
{
    // A link comes with no remaining arm, so an arm is spent on one task: big is linked, and
    // second, also in the Big 3, is left alone.
    const FocusGoalArm::Outcome linked{FocusGoalArm::Link{QStringLiteral("big"), QStringLiteral("A")}, std::nullopt};
    // The first task in the armed day's Big 3 is the one; Other comes first here.
    EXPECT_EQ(place({placedTask(QStringLiteral("other"), armedDay, 1), placedTask(QStringLiteral("big"), armedDay, 0),
                  placedTask(QStringLiteral("second"), armedDay, 0)}),
        linked);
    // A task whose own goal is closed serves nothing yet.
    EXPECT_EQ(place({placedTask(QStringLiteral("big"), armedDay, 0, QStringLiteral("closed"))},
                  {goals[0], goals[1], goal(QStringLiteral("closed"), false, GoalStatus::Done)}),
        linked);
}

// None of these tasks lies in the Big 3 of the armed day, so nothing is linked and the arm stays
// for a later placement.
TEST_F(FocusGoalArmPlacement, OtherSectionsAndOtherDaysLeaveTheArm)
{
    const FocusGoalArm::Outcome unchanged{std::nullopt, arm};
    EXPECT_EQ(place({placedTask(QStringLiteral("t"), armedDay, 1)}), unchanged);
    EXPECT_EQ(place({placedTask(QStringLiteral("t"), armedDay, 2)}), unchanged);
    EXPECT_EQ(place({placedTask(QStringLiteral("t"), at(2026, 3, 11, 9), 0)}), unchanged);
    EXPECT_EQ(place({line(QStringLiteral("unplanned"))}), unchanged);
    EXPECT_EQ(place({}), unchanged);

    // The month lacks its leading zero, so the text is not accepted as a day. The arm comes back
    // as it went in, although the task is planned for 10 March in section 0.
    const FocusGoalArm unreadable{QStringLiteral("A"), QStringLiteral("2026-3-10")};
    EXPECT_EQ(FocusGoalArm::placed(unreadable, {placedTask(QStringLiteral("t"), armedDay, 0)}, projects, goals, berlin),
        (FocusGoalArm::Outcome{std::nullopt, unreadable}));
}

// The first Big 3 task of the armed day uses up the arm even when it can't be linked. Both halves
// of the outcome are then empty, unlike the unchanged outcome above, which still holds the arm.
TEST_F(FocusGoalArmPlacement, AServedTaskOrAClosedGoalEndsTheArmWithoutALink)
{
    const FocusGoalArm::Outcome ended{std::nullopt, std::nullopt};
    EXPECT_EQ(place({placedTask(QStringLiteral("own"), armedDay, 0, QStringLiteral("B"))}), ended);
    EXPECT_EQ(place({inProject(placedTask(QStringLiteral("proj"), armedDay, 0), QStringLiteral("pB"))}), ended);

    // A trashed task keeps its planned day and section, so it still counts as the placement that
    // ends the arm, but it gets no link.
    WendrilTask trashed = placedTask(QStringLiteral("trashed"), armedDay, 0);
    trashed.trashedAt = armedDay;
    EXPECT_EQ(place({trashed}), ended);

    // Here the task could take a link, but goal A is closed, so there is no goal left to link it
    // to.
    const std::vector<Goal> armedGoalDone = {goal(QStringLiteral("A"), false, GoalStatus::Done), goals[1]};
    EXPECT_EQ(place({placedTask(QStringLiteral("t"), armedDay, 0)}, armedGoalDone), ended);
}

TEST_F(FocusGoalArmPlacement, TheDatabaseFormReadsTasksProjectsAndLiveGoals)
{
    const auto db = test::migratedMemoryDatabase();
    // D is an open focus goal in all but deletedAt, so the deletion mark alone keeps it from being
    // linked.
    Goal deleted = goal(QStringLiteral("D"));
    deleted.deletedAt = armedDay;
    db->write([&](Database& d) {
        for (const Goal& g : goals)
            Records::save(d, g);
        Records::save(d, deleted);
        for (const Project& p : projects)
            Records::save(d, p);
        Records::save(d, placedTask(QStringLiteral("evening"), armedDay, 2));
        Records::save(d, inProject(placedTask(QStringLiteral("inB"), armedDay, 0), QStringLiteral("pB")));
        Records::save(d, placedTask(QStringLiteral("free"), armedDay, 0));
    });
    const auto placedIds = [&](const FocusGoalArm& a, const QStringList& taskIds) {
        return db->read([&](Database& d) { return FocusGoalArm::placed(a, d, taskIds, berlin); });
    };

    // Unknown ids are skipped; the order of the ids decides which task is first.
    EXPECT_EQ(placedIds(arm, {QStringLiteral("missing"), QStringLiteral("evening"), QStringLiteral("free"),
                                 QStringLiteral("inB")}),
        (FocusGoalArm::Outcome{FocusGoalArm::Link{QStringLiteral("free"), QStringLiteral("A")}, std::nullopt}));
    // The stored project's goal counts.
    EXPECT_EQ(placedIds(arm, {QStringLiteral("inB"), QStringLiteral("free")}),
        (FocusGoalArm::Outcome{std::nullopt, std::nullopt}));
    // A deleted goal is no goal to link.
    EXPECT_EQ(placedIds(FocusGoalArm{QStringLiteral("D"), arm.day}, {QStringLiteral("free")}),
        (FocusGoalArm::Outcome{std::nullopt, std::nullopt}));
    // The evening task lies in section 2, so the arm survives just as it does with tasks held in
    // memory.
    EXPECT_EQ(placedIds(arm, {QStringLiteral("evening")}), (FocusGoalArm::Outcome{std::nullopt, arm}));
}

}  // namespace
}  // namespace wendril
