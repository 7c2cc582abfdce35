/*
 * Checks the planning context that the engine computes from stored tasks, pillars, events and
 * activity logs, and the text block made from it. Each test fills a fresh store, asks for the
 * context at 09:00 on 10 March 2026, and compares its figures. The engine keeps a computed context
 * for a while, so rows stored after the first call show up once it has expired or been
 * invalidated. Time moves when a test assigns to the moment that the clock reads.
 */
#include "pemmo/PlanningEngine.h"

#include "../stores/DayModelFixtures.h"
#include "../stores/StoreFixtures.h"
#include "support/MomentClock.h"
#include "support/WriteFixtures.h"

#include "models/ActivityLog.h"
#include "platform/MemoryPreferenceStore.h"

#include <gtest/gtest.h>

namespace wendril::test {
namespace {

// The engine is built from the store, clock and preferences, so it must stay declared after them:
// members are initialized in declaration order. The same holds for moment and clock.
class PlanningEngineTest : public ::testing::Test {
protected:
    StoreDatabase store;
    QDateTime moment = utc(2026, 3, 10, 9, 0, 0);
    MomentClock clock{moment};
    MemoryPreferenceStore preferences;
    PlanningEngine engine{store.db, clock, store.calendarSource(), preferences};

    // Writes one pinned log per plan, all on the morning of 9 March. The index is both the end of
    // the id and the minute, so times must stay at 60 or below, and a second call for the same
    // task would repeat ids.
    void pinned(const QString& taskId, int times)
    {
        for (int i = 0; i < times; ++i) {
            ActivityLog log;
            log.id = taskId + QString::number(i);
            log.taskId = taskId;
            log.action = QStringLiteral("pinned");
            log.timestamp = utc(2026, 3, 9, 8, i, 0);
            store.insert(log);
        }
    }
};

TEST_F(PlanningEngineTest, MeasuresTheWeekAndTodayFromTheDatabase)
{
    Folder work = pillar("work", "Work", 1);
    work.percentage = 50;
    store.insert(pillar("inbox", "Inbox", 0), work, pillar("home", "Home", 2));
    // The seven days run back from the exact moment, not from midnight: Old was completed at 08:59
    // on 3 March, one minute too early. Ship, Inbox thing and Email remain, which gives 3.0 / 7.0.
    store.insert(inPillar(completed(task("done1", "Ship"), utc(2026, 3, 8, 9, 0, 0)), "work"),
        inPillar(completed(task("old", "Old"), utc(2026, 3, 3, 8, 59, 0)), "work"),
        completed(task("inbox1", "Inbox thing"), utc(2026, 3, 9, 9, 0, 0)),
        planned(task("big", "Write report"), utc(2026, 3, 10, 8, 0, 0), DayPageSection::big3),
        completed(planned(task("other", "Email"), utc(2026, 3, 10, 8, 0, 0), DayPageSection::other),
            utc(2026, 3, 10, 8, 30, 0)),
        planned(task("yesterday", "Yesterday's"), utc(2026, 3, 9, 8, 0, 0), DayPageSection::big3),
        task("stale", "Fix bike", utc(2026, 1, 1, 9, 0, 0)));
    pinned("yesterday", 3);
    pinned("big", 2);

    const PlanningContext context = engine.computeContext();
    EXPECT_DOUBLE_EQ(context.completionAvg7Day, 3.0 / 7.0);
    // The inbox folder gets no share, and completions outside a pillar do not enter the split.
    // Ship is the one that counts, so Work has 100 and Home 0.
    ASSERT_EQ(context.pillarDistribution.size(), 2u);
    EXPECT_EQ(context.pillarDistribution[0].name, "Work");
    EXPECT_DOUBLE_EQ(context.pillarDistribution[0].actual, 100);
    EXPECT_DOUBLE_EQ(context.pillarDistribution[0].target, 50);
    EXPECT_DOUBLE_EQ(context.pillarDistribution[1].actual, 0);
    // Three pins put the unfinished task on the list; the two pins of Write report do not.
    ASSERT_EQ(context.recurringUncommitted.size(), 1u);
    EXPECT_EQ(context.recurringUncommitted[0].title, "Yesterday's");
    EXPECT_EQ(context.recurringUncommitted[0].planCount, 3);
    ASSERT_EQ(context.todayBig3.size(), 1u);
    EXPECT_EQ(context.todayBig3[0].title, "Write report");
    ASSERT_EQ(context.todayOther.size(), 1u);
    EXPECT_TRUE(context.todayOther[0].completed);
    ASSERT_EQ(context.yesterdayBig3.size(), 1u);
    EXPECT_EQ(context.yesterdayBig3[0].title, "Yesterday's");
    EXPECT_EQ(context.largestFreeBlock.isEmpty(), false);
    ASSERT_FALSE(context.staleTasks.empty());
    EXPECT_EQ(context.staleTasks[0].title, "Fix bike");
    EXPECT_EQ(context.staleTasks[0].pillar, "Unassigned");
    // The open tasks are Write report, Yesterday's and Fix bike.
    EXPECT_EQ(context.activeTasks, 3);

    const QString block = context.formattedContextBlock(store.calendar);
    // Targets follow the order of the pillars, and a pillar without a percentage shows 0.
    EXPECT_TRUE(block.contains("- Pillar distribution: Work 100%, Home 0% (targets: 50/0)")) << block.toStdString();
    EXPECT_TRUE(block.contains("  Big 3: Write report [open]\n  Other: Email [done]")) << block.toStdString();
    EXPECT_TRUE(block.contains("- Recurring uncommitted: \"Yesterday's\" (3 plans)")) << block.toStdString();
}

TEST_F(PlanningEngineTest, CountsEventsWithoutAStatusAsNotCancelledAndEveryPillarDeletedOrNot)
{
    // Meetings of three at 10:00 (confirmed), 12:00 (no status) and 14:00
    // (cancelled): the first two count, as the morning brief counts them.
    CalendarEvent confirmed = event("confirmed", utc(2026, 3, 10, 10, 0, 0));
    confirmed.status = QStringLiteral("confirmed");
    confirmed.attendeesCount = 3;
    CalendarEvent noStatus = event("unknown", utc(2026, 3, 10, 12, 0, 0));
    noStatus.attendeesCount = 3;
    CalendarEvent cancelled = event("cancelled", utc(2026, 3, 10, 14, 0, 0));
    cancelled.status = QStringLiteral("cancelled");
    cancelled.attendeesCount = 3;
    Folder gone = pillar("gone", "Gone", 2);
    gone.deletedAt = utc(2026, 3, 1, 9, 0, 0);
    store.insert(pillar("work", "Work", 1), gone, confirmed, noStatus, cancelled,
        inPillar(completed(task("w", "Work done"), utc(2026, 3, 9, 9, 0, 0)), "work"),
        inPillar(completed(task("g", "Done under a deleted pillar"), utc(2026, 3, 9, 10, 0, 0)), "gone"));

    const PlanningContext context = engine.computeContext();
    EXPECT_EQ(context.meetingCount, 2);
    // The two counted meetings add up to two hours; the cancelled one would have made it three.
    EXPECT_DOUBLE_EQ(context.meetingHours, 2.0);
    ASSERT_EQ(context.pillarDistribution.size(), 2u);
    EXPECT_EQ(context.pillarDistribution[1].name, "Gone");
    // One completion lies under each pillar, so leaving the deleted one out would turn this 50
    // into 100.
    EXPECT_DOUBLE_EQ(context.pillarDistribution[0].actual, 50);
    EXPECT_DOUBLE_EQ(context.pillarDistribution[1].actual, 50);
}

TEST_F(PlanningEngineTest, KeepsTheContextThirtySecondsUnlessEmptied)
{
    store.insert(planned(task("a", "A"), utc(2026, 3, 10, 8, 0, 0), DayPageSection::big3));
    EXPECT_EQ(engine.computeContext().todayBig3.size(), 1u);
    store.insert(planned(task("b", "B"), utc(2026, 3, 10, 8, 0, 0), DayPageSection::big3));

    // Ten seconds on, the kept context still answers and b is not seen; invalidate makes the next
    // call read the store again.
    moment = moment.addSecs(10);
    EXPECT_EQ(engine.computeContext().todayBig3.size(), 1u);
    engine.invalidate();
    EXPECT_EQ(engine.computeContext().todayBig3.size(), 2u);

    store.insert(planned(task("c", "C"), utc(2026, 3, 10, 8, 0, 0), DayPageSection::big3));
    // The age runs from the recomputation after invalidate, not from the first call. At 29 seconds
    // c is still unseen, and at exactly 30 the context is computed anew.
    moment = moment.addSecs(29);
    EXPECT_EQ(engine.computeContext().todayBig3.size(), 2u);
    moment = moment.addSecs(1);
    EXPECT_EQ(engine.computeContext().todayBig3.size(), 3u);
}

}  // namespace
}  // namespace wendril::test
