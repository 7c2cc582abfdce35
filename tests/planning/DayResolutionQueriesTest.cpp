/*
 * Checks the queries that decide from stored tasks whether a past day is resolved and which recent
 * days are still open. Each test fills a fresh in-memory database through storeWeek and passes in
 * a function that reports how many carries of a day are resolved. CarryCounts supplies that
 * function and records the days it was asked about, so the tests cover the answers as well as the
 * calls made to reach them.
 */
#include "planning/DayResolutionQueries.h"

#include "coding/Records.h"
#include "models/WendrilTask.h"
#include "support/TestDatabase.h"
#include "support/WriteFixtures.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

namespace wendril {
namespace {

// Days are reckoned in Berlin, an hour ahead of UTC in March, so a day's
// bounds do not fall on UTC midnights.
const Calendar berlin(QTimeZone("Europe/Berlin"));

QDateTime on(int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), berlin.timeZone());
}

// By default the task is open, pinned with type 1 and planned at 09:00 on its day, so a test
// changes just the property that should exclude it. Passing nullopt as the pinned type makes it
// unpinned.
WendrilTask task(const QString& id, int day, std::optional<qint64> pinnedType = 1)
{
    WendrilTask t = test::task(id, id, on(1).addDays(-10));
    t.plannedAt = on(day, 9);
    t.pinnedType = pinnedType;
    return t;
}

// A carry count that remembers which days it was asked about.
struct CarryCounts {
    std::map<QDate, int> resolved;
    std::vector<QDate> asked;
    // The returned function holds a pointer to this object, so the object must stay alive and in
    // place while the function is in use.
    DayResolutionQueries::ResolvedCarryCount function()
    {
        return [this](const QDateTime& day) {
            asked.push_back(berlin.day(day));
            // A day without an entry reports zero resolved carries, which leaves its open tasks
            // unresolved unless the closed day settles them.
            return resolved.contains(berlin.day(day)) ? resolved.at(berlin.day(day)) : 0;
        };
    }
};

// The week before Monday 9 March 2026:
// - Sunday 8: one open task late in the evening (23:30 is still that day).
// - Thursday 5: two open tasks.
// - Tuesday 3: only finished, trashed or unpinned tasks.
// - Monday 2: one open task and one open note.
// - Sunday 1: an open task, beyond a 7-day look back.
void storeWeek(Database& db)
{
    // At 23:30 in Berlin this task is 90 minutes from the UTC end of the day but 30 minutes from
    // the local one, so it tests the upper bound of Sunday.
    WendrilTask late = task("late", 8);
    late.plannedAt = on(8, 23, 30);
    Records::save(db, late);
    Records::save(db, task("thu-a", 5));
    Records::save(db, task("thu-b", 5, 0));
    WendrilTask completed = task("completed", 3);
    completed.completed = true;
    WendrilTask canceled = task("canceled", 3);
    canceled.canceled = true;
    WendrilTask archived = task("archived", 3);
    archived.archived = true;
    WendrilTask trashed = task("trashed", 3);
    trashed.trashedAt = on(3, 12);
    // Each of these five tasks fails one condition alone, so a count above zero for Tuesday means
    // that one condition is not applied.
    for (const WendrilTask& t : {completed, canceled, archived, trashed, task("unpinned", 3, std::nullopt)})
        Records::save(db, t);
    Records::save(db, task("mon", 2, 2));
    WendrilTask note = task("mon-note", 2);
    note.taskType = 0;
    Records::save(db, note);
    Records::save(db, task("old", 1));
}

TEST(DayResolutionQueries, CountsOnlyOpenPinnedTasksOfTheDay)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        storeWeek(db);
        // The argument is a moment inside the day, not its start: 06:00 on the 8th has to find the
        // task planned for 23:30.
        EXPECT_EQ(DayResolutionQueries::openPlannedTaskCount(on(8, 6), db, berlin), 1);
        EXPECT_EQ(DayResolutionQueries::openPlannedTaskCount(on(9, 0), db, berlin), 0);  // 23:30 on the 8th
        EXPECT_EQ(DayResolutionQueries::openPlannedTaskCount(on(3, 18), db, berlin), 0);
        EXPECT_EQ(DayResolutionQueries::openPlannedTaskCount(on(2), db, berlin), 2);  // notes count too
    });
}

// A day leaves the tail when the last closed day is on or after it, or when its resolved carries
// reach its number of open pinned tasks. A closed day that is not in the full day form is ignored,
// so the tail is the same as with nothing closed.
TEST(DayResolutionQueries, OpenTailListsTheUnresolvedDaysOfTheLookbackNewestFirst)
{
    struct Case {
        const char* name;
        std::optional<QString> lastClosedDate;
        std::map<QDate, int> resolvedCarries;
        std::vector<QDateTime> expected;
    };
    // Seven days back from Monday 9 March reach Monday 2 March, so Sunday 1 March stays out
    // despite its open task. Thursday has two open tasks: two resolved carries remove it, one does
    // not.
    const std::vector<Case> cases = {
        {"nothing closed", std::nullopt, {}, {on(8), on(5), on(2)}},
        {"closed up to Thursday", QStringLiteral("2026-03-05"), {}, {on(8)}},
        {"closed before Monday", QStringLiteral("2026-03-01"), {}, {on(8), on(5), on(2)}},
        {"closed day not a day string", QStringLiteral("2026-3-05"), {}, {on(8), on(5), on(2)}},
        {"closed day with a time", QStringLiteral("2026-03-05 10:00"), {}, {on(8), on(5), on(2)}},
        {"empty closed day", QString(), {}, {on(8), on(5), on(2)}},
        {"every carry on Thursday resolved", std::nullopt, {{QDate(2026, 3, 5), 2}}, {on(8), on(2)}},
        {"one carry of two resolved", std::nullopt, {{QDate(2026, 3, 5), 1}}, {on(8), on(5), on(2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto queue = test::migratedMemoryDatabase();
        queue->write([&](Database& db) {
            storeWeek(db);
            // The counts start fresh in each case. The days asked are the same in each case, even
            // with Thursday closed, so a closed day does not spare the call for Thursday or
            // Monday.
            CarryCounts counts{c.resolvedCarries, {}};
            const std::vector<QDateTime> tail
                = DayResolutionQueries::openTail(on(9, 10), c.lastClosedDate, db, berlin, 7, counts.function());
            EXPECT_EQ(tail, c.expected);
            // Days without open pinned tasks never ask for carries.
            EXPECT_EQ(counts.asked, (std::vector<QDate>{QDate(2026, 3, 8), QDate(2026, 3, 5), QDate(2026, 3, 2)}));
        });
    }
}

TEST(DayResolutionQueries, OpenTailWithoutLookbackAsksNothing)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        storeWeek(db);
        CarryCounts counts;
        EXPECT_TRUE(DayResolutionQueries::openTail(on(9, 10), std::nullopt, db, berlin, 0, counts.function()).empty());
        EXPECT_TRUE(counts.asked.empty());
    });
}

// A failure on one day does not stop the walk. With a carry count that throws for each day, 8, 5
// and 2 March are all asked, and the error that comes out is the one from 2 March, the last day
// tried.
TEST(DayResolutionQueries, OpenTailTriesEveryDayBeforeThrowingTheLastError)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        storeWeek(db);
        std::vector<QDate> asked;
        const auto failing = [&](const QDateTime& day) -> int {
            asked.push_back(berlin.day(day));
            throw std::runtime_error(berlin.day(day).toString(Qt::ISODate).toStdString());
        };
        try {
            DayResolutionQueries::openTail(on(9, 10), std::nullopt, db, berlin, 7, failing);
            // FAIL returns from the enclosing function, which works here because the lambda
            // returns nothing.
            FAIL() << "expected the carry count's error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "2026-03-02");
        }
        EXPECT_EQ(asked, (std::vector<QDate>{QDate(2026, 3, 8), QDate(2026, 3, 5), QDate(2026, 3, 2)}));
    });
}

// Either condition is enough by itself: a last closed day on or after the day asked about, or as
// many resolved carries as open pinned tasks.
TEST(DayResolutionQueries, IsResolvedByLastClosedDayOrResolvedCarries)
{
    struct Case {
        const char* name;
        std::optional<QString> lastClosedDate;
        int resolvedCarries;
        bool expected;
    };
    // Three open pinned tasks on Thursday 5 March.
    const std::vector<Case> cases = {
        {"no close, no carries", std::nullopt, 0, false},
        {"no close, two of three carries", std::nullopt, 2, false},
        {"no close, all three carries", std::nullopt, 3, true},
        {"closed that day", QStringLiteral("2026-03-05"), 0, true},
        {"closed later", QStringLiteral("2026-03-07"), 0, true},
        {"closed the day before", QStringLiteral("2026-03-04"), 2, false},
        {"closed the day before, all carries", QStringLiteral("2026-03-04"), 3, true},
        {"close that is no day string", QStringLiteral("2026-03-5"), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto queue = test::migratedMemoryDatabase();
        queue->write([&](Database& db) {
            storeWeek(db);
            // This third open task joins the two from storeWeek, so two resolved carries are one
            // short and three are enough.
            Records::save(db, task("thu-c", 5, 2));
            CarryCounts counts{{{QDate(2026, 3, 5), c.resolvedCarries}}, {}};
            EXPECT_EQ(DayResolutionQueries::isResolved(on(5, 14), c.lastClosedDate, db, berlin, counts.function()),
                c.expected);
        });
    }
    // A day whose tasks are all finished is resolved without asking for carries.
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        storeWeek(db);
        CarryCounts counts;
        EXPECT_TRUE(DayResolutionQueries::isResolved(on(3, 14), std::nullopt, db, berlin, counts.function()));
        EXPECT_TRUE(counts.asked.empty());
    });
}

}  // namespace
}  // namespace wendril
