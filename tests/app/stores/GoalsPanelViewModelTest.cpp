/*
 * Runs the goals panel's model against a test database and checks what it publishes for one active
 * day: the goals split into sections, the week of dots, and the lines saying when a goal last
 * moved. The model holds no answer until it is started with a day, and that first read finishes
 * inside the call. After that it follows commits by itself, which the tests see only by letting Qt
 * events run.
 */
#include "stores/GoalsPanelViewModel.h"

#include "app/stores/StoreFixtures.h"

#include <gtest/gtest.h>

namespace wendril::stores {
namespace {

// A focus goal that moved yesterday, a stalled focus goal, a goal of this
// year, one for later and a done one.
struct PanelFixture : test::StoreDatabase {
    PanelFixture()
    {
        Goal moving = test::goal("moving", GoalStatus::Open, true);
        moving.year = 2026;
        moving.sortIndex = 1;
        Goal stalled = test::goal("stalled", GoalStatus::Open, true);
        stalled.year = 2026;
        stalled.sortIndex = 2;
        Goal year = test::goal("year");
        year.year = 2026;
        // Completed on 9 March at 18:00, so seen from 10 March it fills the dot before today's and
        // makes "moving" one day old.
        WendrilTask ran = test::completed(test::task("t1", QStringLiteral("Run 5 km")), test::utc(2026, 3, 9, 18, 0, 0));
        ran.goalId = QStringLiteral("moving");
        insert(moving, stalled, year, test::goal("later"), test::goal("done", GoalStatus::Done), ran);
    }
};

TEST(GoalsPanelViewModel, SectionsDotsAndLastMovedLinesForTheActiveDay)
{
    PanelFixture f;
    GoalsPanelViewModel model(f.db, f.calendarSource(), f.clock.now());
    EXPECT_FALSE(model.hasAnswered());
    model.start(test::utc(2026, 3, 10, 0, 0, 0));
    ASSERT_TRUE(model.hasAnswered());
    EXPECT_EQ(test::ids(model.sections().focus), (QStringList{"moving", "stalled"}));
    EXPECT_EQ(test::ids(model.sections().alsoThisYear), QStringList{"year"});
    EXPECT_EQ(test::ids(model.sections().later), QStringList{"later"});
    EXPECT_EQ(test::ids(model.sections().closed), QStringList{"done"});

    const std::vector<GoalDot>& dots = model.dotsByGoal().at(QStringLiteral("moving"));
    ASSERT_EQ(dots.size(), 7u);
    // The seven dots run from oldest to newest: index 6 is 10 March, so index 5 is the 9th.
    EXPECT_EQ(dots[5].taskTitles, QStringList{"Run 5 km"});
    EXPECT_TRUE(dots[6].isToday);
    EXPECT_EQ(model.daysSinceMovedByGoal().at(QStringLiteral("moving")), 1);
    // A goal that moved this recently gets a day count but no text line, while "stalled" gets the
    // text.
    EXPECT_FALSE(model.lastMovedByGoal().count(QStringLiteral("moving")));
    EXPECT_EQ(model.lastMovedByGoal().at(QStringLiteral("stalled")), QStringLiteral("last moved 64 days ago"));
    EXPECT_FALSE(model.dotsByGoal().count(QStringLiteral("year")));
}

TEST(GoalsPanelViewModel, FollowsAnotherConnectionsCommitAndANewDay)
{
    PanelFixture f;
    GoalsPanelViewModel model(f.db, f.calendarSource(), f.clock.now());
    model.start(test::utc(2026, 3, 10, 0, 0, 0));
    int changes = 0;
    QObject::connect(&model, &GoalsPanelViewModel::changed, [&] { ++changes; });
    // Starting again for the same day with unchanged data must not signal.
    model.start(test::utc(2026, 3, 10, 0, 0, 0));
    EXPECT_EQ(changes, 0);

    const auto other = f.otherConnection();
    other->dbWriter().write([](Database& db) { db.execute(QStringLiteral("UPDATE goal SET is_focus = 1 WHERE id = 'year'")); });
    ASSERT_TRUE(test::processEventsUntil([&] { return model.sections().focus.size() == 3; }));

    // Seen from the year before, this year's goals are for later.
    model.start(test::utc(2025, 12, 30, 0, 0, 0));
    EXPECT_TRUE(model.sections().alsoThisYear.empty());
    EXPECT_EQ(model.sections().later.size(), 1u);
    model.stop();
    EXPECT_FALSE(model.isStarted());
}

}  // namespace
}  // namespace wendril::stores
