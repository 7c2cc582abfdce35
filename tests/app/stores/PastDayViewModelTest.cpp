/*
 * Rebuilds one past day from the activity log and checks the record, the outcome of each task and
 * whether the page may still act on it. The fixture creates the history through the real plan
 * writes, and each test builds a model for one date and calls reload with the active day and the
 * last closed day. Loads finish asynchronously, so the tests run Qt events until the expected
 * state shows. Failures are produced by renaming the log table away and back.
 */
#include "stores/PastDayViewModel.h"

#include "app/stores/DayModelFixtures.h"
#include "app/stores/StoreFixtures.h"
#include "support/Printers.h"
#include "support/SyncFixtures.h"
#include "writes/DayPlanWrites.h"

#include <gtest/gtest.h>

#include <memory>

namespace wendril::stores {
namespace {

QDateTime march(int day, int hour = 0)
{
    return test::utc(2026, 3, day, hour, 0, 0);
}

// Through the real day-plan writes, so the activity log holds the history:
// "moved" was on Monday's Big 3 and went on to Tuesday; "stays" is still
// open on Monday; "sunday" is still open on Sunday.
struct PastFixture : test::StoreDatabase {
    PastFixture()
    {
        insert(test::task("moved"), test::task("stays"), test::task("sunday"));
        // Here day is the time the task is planned for and at is the time of the write itself. The
        // calls below run in the order of their write times, so "moved" is on Monday before it
        // goes to Tuesday.
        const auto place = [&](const char* id, DayPageSection section, const QDateTime& day, const QDateTime& at) {
            db.dbWriter().write([&](Database& database) {
                DayPlanWrites::place(database, QString::fromUtf8(id), section, day, std::nullopt, 0,
                    WriteOrigin::user(at), std::nullopt, calendar);
            });
        };
        place("sunday", DayPageSection::big3, march(8, 9), march(8, 8));
        place("moved", DayPageSection::big3, march(9, 9), march(9, 8));
        place("stays", DayPageSection::other, march(9, 9), march(9, 9));
        place("moved", DayPageSection::other, march(10, 9), march(10, 8));
    }

    std::unique_ptr<PastDayViewModel> model(const QDateTime& date)
    {
        return std::make_unique<PastDayViewModel>(db, date, clock, calendarSource());
    }

    // While the table has its other name a reload fails on it, and renaming it back keeps all its
    // rows for the next load.
    void renameLog(const char* from, const char* to)
    {
        db.dbWriter().write(
            [&](Database& database) { database.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to)); });
    }
};

// Fits the first load, as a new model reports loading even before reload is called. Later reloads
// in these tests are awaited through the value they should change.
bool loaded(const PastDayViewModel& model)
{
    return test::processEventsUntil([&] { return !model.isLoading(); });
}

TEST(PastDayViewModel, RebuildsTheDayFromTheActivityLog)
{
    PastFixture f;
    const auto monday = f.model(march(9, 14));
    EXPECT_TRUE(monday->isLoading());
    EXPECT_FALSE(monday->record().has_value());

    monday->reload(march(10), QStringLiteral("2026-03-01"));
    ASSERT_TRUE(loaded(*monday));
    ASSERT_TRUE(monday->record().has_value());
    EXPECT_FALSE(monday->loadFailed());
    EXPECT_FALSE(monday->record()->isDegraded);
    // "sunday" is still open but was planned for the 8th, so Monday's record has two entries, not
    // three.
    ASSERT_EQ(monday->record()->entries.size(), 2u);
    EXPECT_EQ(monday->record()->entries[0].id, QStringLiteral("moved"));
    // The outcome names the start of the new day, not the 09:00 of the plan.
    EXPECT_EQ(monday->record()->entries[0].outcome, DayOutcome::moved(march(10)));
    EXPECT_EQ(monday->record()->entries[1].id, QStringLiteral("stays"));
    EXPECT_EQ(monday->record()->entries[1].outcome, DayOutcome::carried());
    // Yesterday with an open task and not yet closed: the page may act on it.
    EXPECT_TRUE(monday->isInteractiveYesterday());

    // Once the day is closed it is only looked at.
    monday->reload(march(10), QStringLiteral("2026-03-09"));
    EXPECT_TRUE(test::processEventsUntil([&] { return !monday->isInteractiveYesterday(); }));
    EXPECT_TRUE(monday->record().has_value());
}

struct YesterdayRow {
    const char* name;
    QDateTime activeDay;
    QDateTime date;
    bool interactive;
};

class PastDayYesterday : public ::testing::TestWithParam<YesterdayRow> {};

// Each shown day has an open task of its own, "stays" on Monday and "sunday" on Sunday, so the
// distance to the active day alone decides the result.
TEST_P(PastDayYesterday, OnlyTheDayBeforeTheActiveDayIsInteractive)
{
    PastFixture f;
    const auto model = f.model(GetParam().date);
    model->reload(GetParam().activeDay, QStringLiteral("2026-03-01"));
    ASSERT_TRUE(loaded(*model));
    EXPECT_FALSE(model->loadFailed());
    EXPECT_EQ(model->isInteractiveYesterday(), GetParam().interactive);
}

INSTANTIATE_TEST_SUITE_P(Days, PastDayYesterday,
    ::testing::Values(YesterdayRow{"Yesterday", march(10), march(9, 14), true},
        YesterdayRow{"TwoDaysAgo", march(10), march(8, 14), false},
        // At 03:00 on Tuesday the active day is still Monday.
        YesterdayRow{"BeforeTheFlipYesterdayIsTwoCalendarDaysBack", march(9), march(8, 23), true}),
    [](const ::testing::TestParamInfo<YesterdayRow>& info) { return std::string(info.param.name); });

TEST(PastDayViewModel, YesterdaysCarryAnsweredOnTheClocksActiveDayResolvesIt)
{
    // The clock's active day is Tuesday; only answers given on it count.
    struct Row {
        const char* answeredOn;
        bool interactive;
    };
    for (const Row row : {Row{"2026-03-10", false}, Row{"2026-03-09", true}}) {
        SCOPED_TRACE(row.answeredOn);
        PastFixture f;
        // "stays" is the one task still open on Monday, so a declined carry-over that counts
        // leaves nothing to act on. Answered on the 10th it counts; answered on the 9th it does
        // not, and the day stays interactive.
        f.insert(test::carry(QStringLiteral("s-stays"), QString::fromUtf8(row.answeredOn), QStringLiteral("stays"),
            march(9, 6), SuggestionStatus::Declined));
        const auto monday = f.model(march(9, 14));
        monday->reload(march(10), QStringLiteral("2026-03-01"));
        ASSERT_TRUE(loaded(*monday));
        EXPECT_FALSE(monday->loadFailed());
        EXPECT_EQ(monday->isInteractiveYesterday(), row.interactive);
    }
}

TEST(PastDayViewModel, AReloadAskedWhileOneRunsIsDropped)
{
    PastFixture f;
    const auto monday = f.model(march(9, 14));
    // The gate is set up before the first reload and opened after the second, so that the second
    // call arrives while the first load is still running.
    test::PoolGate gate;
    monday->reload(march(10), QStringLiteral("2026-03-01"));
    monday->reload(march(10), QStringLiteral("2026-03-09"));  // would close the day
    gate.open();
    ASSERT_TRUE(loaded(*monday));
    // The condition is never true, so this just runs events for the given time. A second load that
    // had not been dropped would get its chance to finish and close the day.
    test::processEventsUntil([] { return false; }, 100);
    EXPECT_TRUE(monday->isInteractiveYesterday());

    // The finished load makes room for the next one.
    monday->reload(march(10), QStringLiteral("2026-03-09"));
    EXPECT_TRUE(test::processEventsUntil([&] { return !monday->isInteractiveYesterday(); }));

    // A model released during its load drops the result.
    auto released = f.model(march(9, 14));
    released->reload(march(10), std::nullopt);
    // Destroys the model with its load under way. The wait that follows lets a late result arrive;
    // there is nothing to expect, the test passes if the process survives it.
    released.reset();
    test::processEventsUntil([] { return false; }, 200);
}

TEST(PastDayViewModel, AFailedLoadIsLoggedAndKeepsTheLastRecord)
{
    PastFixture f;
    test::LogCapture log("wendril.app.DB");
    const auto monday = f.model(march(9, 14));
    f.renameLog("activity_log", "activity_log_away");
    monday->reload(march(10), std::nullopt);
    ASSERT_TRUE(loaded(*monday));
    EXPECT_TRUE(monday->loadFailed());
    EXPECT_FALSE(monday->record().has_value());
    EXPECT_EQ(log.matching(QStringLiteral("PastDayVM reconstruction error: ")).size(), 1);

    f.renameLog("activity_log_away", "activity_log");
    monday->reload(march(10), std::nullopt);
    ASSERT_TRUE(test::processEventsUntil([&] { return !monday->loadFailed(); }));
    ASSERT_TRUE(monday->record().has_value());
    // A copy, because the record is compared by value after the next reload has failed.
    const PastDayRecord shown = *monday->record();

    f.renameLog("activity_log", "activity_log_away");
    monday->reload(march(10), std::nullopt);
    ASSERT_TRUE(test::processEventsUntil([&] { return monday->loadFailed(); }));
    // Unlike the first failure, which had no earlier record to show, this one leaves the rebuilt
    // day in place beside the failure flag.
    EXPECT_EQ(monday->record(), shown);
    EXPECT_FALSE(monday->isLoading());
}

}  // namespace
}  // namespace wendril::stores
