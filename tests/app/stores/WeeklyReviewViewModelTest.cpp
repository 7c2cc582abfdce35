#include "stores/WeeklyReviewViewModel.h"

#include "app/stores/StoreFixtures.h"
#include "support/DelayBounds.h"
#include "support/SyncFixtures.h"

#include <gtest/gtest.h>

namespace wendril::stores {
namespace {

// Planned for Sunday 8 March and never placed: past its day on Tuesday the
// 10th, so each one raises the review's past-its-day count.
WendrilTask leftBehind(const QString& id)
{
    WendrilTask t = test::task(id);
    t.plannedAt = test::utc(2026, 3, 8, 9, 0, 0);
    return t;
}

struct ReviewFixture {
    test::StoreDatabase f;
    int failures = 0;
    int changes = 0;
    WeeklyReviewViewModel model{f.db, WeekReview::Schedule{}, f.clock.now(), std::nullopt, [this] { ++failures; },
        f.calendarSource(), 250};

    ReviewFixture()
    {
        QObject::connect(&model, &WeeklyReviewViewModel::reviewChanged, [this] { ++changes; });
    }
    int pastItsDay() const { return model.review() ? model.review()->pastItsDayCount : -1; }
    // Lets timers fire and background reads land.
    static void settle(int milliseconds) { test::processEventsUntil([] { return false; }, milliseconds); }
};

TEST(WeeklyReviewViewModel, LoadsTheWeekAtOnceAndABurstOfChangesOnce)
{
    ReviewFixture r;
    EXPECT_FALSE(r.model.review());
    r.model.start();
    r.model.start();  // a second start neither watches nor loads twice
    ASSERT_TRUE(test::processEventsUntil([&] { return r.model.review().has_value(); }, 100))
        << "the first load does not wait for quiet";
    EXPECT_EQ(r.changes, 1);
    ASSERT_EQ(r.model.review()->days.size(), 7u);
    EXPECT_EQ(r.model.review()->days.front().date, test::utc(2026, 3, 2, 0, 0, 0)) << "Monday's review looks back";
    EXPECT_EQ(r.pastItsDay(), 0);

    // Five commits well inside the quiet time of each other: one rebuild,
    // after the last, with all five in it.
    for (const char* id : {"a", "b", "c", "d", "e"}) {
        r.f.insert(leftBehind(QString::fromLatin1(id)));
        ReviewFixture::settle(30);
    }
    EXPECT_EQ(r.changes, 1) << "nothing reloads while the changes keep coming";
    ASSERT_TRUE(test::processEventsUntil([&] { return r.pastItsDay() == 5; }));
    ReviewFixture::settle(400);
    EXPECT_EQ(r.changes, 2);
    r.model.stop();
}

// The review waits four tenths of a second of quiet, neither less nor twice
// as long, before it reads the week again.
TEST(WeeklyReviewViewModel, AChangeIsInTheReviewFourTenthsOfASecondLater)
{
    test::StoreDatabase f;
    WeeklyReviewViewModel model{f.db, WeekReview::Schedule{}, f.clock.now(), std::nullopt, [] {}, f.calendarSource()};
    model.start();
    ASSERT_TRUE(test::processEventsUntil([&] { return model.review().has_value(); }));
    ASSERT_EQ(model.review()->pastItsDayCount, 0);
    f.insert(leftBehind("a"));
    const test::DelayWindow reloaded
        = test::happensAfterAbout(400, [&] { return model.review() && model.review()->pastItsDayCount == 1; });
    EXPECT_FALSE(reloaded.byEarly) << "the review read the week again before the tables were quiet";
    EXPECT_TRUE(reloaded.byLate) << "the review had not read the week again well after the quiet time";
    model.stop();
}

TEST(WeeklyReviewViewModel, AStopDropsTheWaitingAndTheRunningLoad)
{
    ReviewFixture r;
    test::PoolGate gate;
    r.model.start();
    r.model.stop();  // the first load is already reading
    gate.open();
    ReviewFixture::settle(300);
    EXPECT_FALSE(r.model.review()) << "a load that lands after the stop changes nothing";

    r.model.start();  // started again after a stop
    ASSERT_TRUE(test::processEventsUntil([&] { return r.model.review().has_value(); }));
    r.f.insert(leftBehind("a"));
    ReviewFixture::settle(20);
    r.model.stop();  // inside the quiet time
    ReviewFixture::settle(500);
    EXPECT_EQ(r.pastItsDay(), 0);
    EXPECT_EQ(r.failures, 0);
}

TEST(WeeklyReviewViewModel, AFailedFirstLoadIsLoggedAndReportedOnce)
{
    ReviewFixture r;
    r.f.db.dbWriter().writeWithoutTransaction([](Database& db) {
        db.executeScript(QStringLiteral("PRAGMA foreign_keys = OFF; DROP TABLE goal; PRAGMA foreign_keys = ON"));
    });
    test::LogCapture log("wendril.app.DB");
    r.model.start();
    ASSERT_TRUE(test::processEventsUntil([&] { return r.failures > 0; }));
    ReviewFixture::settle(300);
    EXPECT_EQ(r.failures, 1);
    EXPECT_FALSE(r.model.review());
    EXPECT_EQ(log.matching(QStringLiteral("WeeklyReview read error: ")).size(), 1);
    r.model.stop();
}

TEST(WeeklyReviewViewModel, ALaterFailureKeepsTheReviewAndOtherTablesReloadNothing)
{
    ReviewFixture r;
    r.model.start();
    ASSERT_TRUE(test::processEventsUntil([&] { return r.model.review().has_value(); }));
    test::LogCapture log("wendril.app.DB");
    auto execute = [&](const char* sql) {
        r.f.db.dbWriter().write([sql](Database& db) { db.execute(QString::fromLatin1(sql)); });
    };

    // A goal whose creation time cannot be read fails every load from now on.
    execute("INSERT INTO goal (id, description, created_at) VALUES ('g', 'Run', 'whenever')");
    auto readErrors = [&] { return log.matching(QStringLiteral("WeeklyReview read error: ")).size(); };
    ASSERT_TRUE(test::processEventsUntil([&] { return readErrors() == 1; }));
    EXPECT_EQ(r.failures, 0) << "only a review that never showed closes the sheet";
    EXPECT_TRUE(r.model.review());

    // A calendar event is not part of the review: no load, so no new failure.
    execute("INSERT INTO calendarEvent (id) VALUES ('e')");
    ReviewFixture::settle(500);
    EXPECT_EQ(readErrors(), 1);
    EXPECT_EQ(r.changes, 1);
    r.model.stop();
}

}  // namespace
}  // namespace wendril::stores
