/*
 * Tests the logbook of finished tasks: their grouping under date headings, the restore rule for an
 * old plan day, and the paged read from the database. Grouping first finds each task's finishing
 * moment, then turns it into a day, month or year heading in the calendar's zone and language.
 * LogbookWindow::fetch reads the newest tasks up to a limit, and LogbookWindow::next gives the
 * larger limit for the following read.
 */
#include "viewlogic/LogbookTimeline.h"

#include "coding/Records.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::utc;
using LogbookTimeline::Group;

// Must stay above the two calendars, which copy it while globals are set up from top to bottom.
const QTimeZone berlin("Europe/Berlin");
// The two calendars share zone and first weekday, so a difference between their headings comes
// from the language.
const Calendar english(berlin, Qt::Monday, QLocale(QLocale::English, QLocale::UnitedStates));
const Calendar german(berlin, Qt::Monday, QLocale(QLocale::German, QLocale::Germany));

QDateTime local(int year, int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), berlin);
}

WendrilTask doneAt(const QString& id, const QDateTime& when)
{
    return test::completed(test::task(id), when);
}

// A flat copy of a Group that can be compared and printed, so a failed check shows headings and
// ids instead of raw bytes.
struct Labelled {
    std::string label;
    bool isDay;
    std::vector<std::string> ids;
    friend bool operator==(const Labelled&, const Labelled&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Labelled& l)
    {
        os << l.label << (l.isDay ? " (day):" : " (span):");
        for (const auto& id : l.ids)
            os << ' ' << id;
        return os;
    }
};

std::vector<Labelled> labelled(const std::vector<Group>& groups)
{
    std::vector<Labelled> result;
    for (const Group& group : groups)
        result.push_back({group.label.toStdString(), group.isDayGroup, test::idStrings(group.tasks)});
    return result;
}

TEST(LogbookTimelineGroups, DaysOfTheLastWeekAcrossTheSpringChange)
{
    // Summer time began in Berlin on Sunday 29 March 2026.
    const QDateTime now = local(2026, 3, 30, 10);
    // Days count by the calendar, not in blocks of 24 hours. From midnight on 23 March to midnight
    // on the 30th is 167 hours, yet the 23rd is seven days back and keeps its own heading. The
    // 22nd is eight days back and falls into the span. "early-yesterday" stands after "sat" here
    // but still has to join the other task of its day.
    const std::vector<WendrilTask> tasks{doneAt("future", local(2026, 4, 2, 9)), doneAt("today", local(2026, 3, 30, 0, 1)),
        doneAt("late-yesterday", local(2026, 3, 29, 23, 59)), doneAt("sat", local(2026, 3, 28, 23, 30)),
        doneAt("early-yesterday", local(2026, 3, 29, 0, 30)), doneAt("week", local(2026, 3, 23, 12)),
        doneAt("eight", local(2026, 3, 22, 12))};
    // The span ends on the day before the daily headings begin: 30 - 7 = 23, so it reads 1-22. A
    // finishing date in the future gets a day heading too.
    EXPECT_EQ(labelled(LogbookTimeline::groups(tasks, now, english)),
        (std::vector<Labelled>{{"Thursday 2", true, {"future"}}, {"Today", true, {"today"}},
            {"Yesterday 29", true, {"late-yesterday", "early-yesterday"}}, {"Saturday 28", true, {"sat"}},
            {"Monday 23", true, {"week"}}, {"March 1-22", false, {"eight"}}}));
    EXPECT_EQ(labelled(LogbookTimeline::groups(tasks, now, german))[3].label, "Samstag 28");
    EXPECT_EQ(labelled(LogbookTimeline::groups(tasks, now, german))[5].label, "M\u00E4rz 1-22");
}

TEST(LogbookTimelineGroups, MonthsAndYearsFurtherBack)
{
    const QDateTime twentieth = local(2026, 3, 20, 10);
    // 00:10 on 1 March in Berlin is 23:10 on 28 February in UTC, so "first" lands in March only if
    // the month is taken in local time.
    const std::vector<WendrilTask> tasks{doneAt("fifth", local(2026, 3, 5, 9)), doneAt("first", local(2026, 3, 1, 0, 10)),
        doneAt("feb", local(2026, 2, 28, 9)), doneAt("jan", local(2026, 1, 3, 9)), doneAt("old", local(2025, 12, 30, 9)),
        doneAt("older", local(2024, 6, 1, 9))};
    // Seven days back from the 20th is the 13th, so the span is 1-12. Earlier months of the same
    // year go by name, earlier years by number.
    EXPECT_EQ(labelled(LogbookTimeline::groups(tasks, twentieth, english)),
        (std::vector<Labelled>{{"March 1-12", false, {"fifth", "first"}}, {"February", false, {"feb"}},
            {"January", false, {"jan"}}, {"2025", false, {"old"}}, {"2024", false, {"older"}}}));

    const QDateTime january = local(2026, 1, 10, 10);
    // Only 13 days back, but the change of year decides: the heading is "2025" and not "December".
    EXPECT_EQ(labelled(LogbookTimeline::groups({doneAt("dec", local(2025, 12, 28, 9))}, january, english)),
        (std::vector<Labelled>{{"2025", false, {"dec"}}}));
}

TEST(LogbookTimelineGroups, FinishedMomentFallsBackInOrder)
{
    const QDateTime now = local(2026, 3, 20, 10);
    WendrilTask cancelledArchived = test::task("ca", "x", local(2026, 1, 1, 9));
    cancelledArchived.canceled = true;
    cancelledArchived.archivedAt = local(2026, 3, 19, 9);
    // Cancelled with neither a cancelling nor an archiving moment, so the time given to test::task
    // is what remains.
    WendrilTask bare = test::task("bare", "x", local(2026, 3, 18, 9));
    bare.canceled = true;
    // Completion comes before cancelling: the task stays under today although canceledAt is weeks
    // earlier.
    WendrilTask both = doneAt("both", local(2026, 3, 20, 8));
    both.canceledAt = local(2026, 3, 1, 9);
    // A task let go and later archived: placed by the moment it was let go.
    WendrilTask letGo = test::task("letgo", "x", local(2026, 1, 1, 9));
    letGo.canceled = true;
    letGo.canceledAt = local(2026, 3, 17, 9);
    letGo.archivedAt = local(2026, 3, 19, 9);
    // The full order is completed, cancelled, archived, then the time given to test::task. This
    // task has no canceledAt, so the archiving moment is used.
    EXPECT_EQ(LogbookTimeline::finishedAt(cancelledArchived), local(2026, 3, 19, 9));
    EXPECT_EQ(LogbookTimeline::finishedAt(bare), local(2026, 3, 18, 9));
    EXPECT_EQ(LogbookTimeline::finishedAt(letGo), local(2026, 3, 17, 9));
    EXPECT_EQ(labelled(LogbookTimeline::groups({both, cancelledArchived, bare, letGo}, now, english)),
        (std::vector<Labelled>{{"Today", true, {"both"}}, {"Yesterday 19", true, {"ca"}}, {"Wednesday 18", true, {"bare"}},
            {"Tuesday 17", true, {"letgo"}}}));
}

TEST(LogbookRestorePlan, OnlyAPlanDayBeforeTheActiveDayIsCleared)
{
    const QDateTime activeDay = local(2026, 3, 20, 0);
    WendrilTask task = doneAt("a", local(2026, 3, 19, 9));
    EXPECT_FALSE(LogbookRestore::clearsPlan(task, activeDay, english)) << "no plan day";
    task.plannedAt = local(2026, 3, 20, 0);
    // The plan is 15 hours earlier than the moment passed in but on the same calendar day, so it
    // is kept. Comparing the times directly would clear it.
    EXPECT_FALSE(LogbookRestore::clearsPlan(task, local(2026, 3, 20, 15), english));
    task.plannedAt = local(2026, 3, 21, 9);
    EXPECT_FALSE(LogbookRestore::clearsPlan(task, activeDay, english));
    // One minute before midnight already belongs to the day before, so this plan is cleared.
    task.plannedAt = local(2026, 3, 19, 23, 59);
    EXPECT_TRUE(LogbookRestore::clearsPlan(task, local(2026, 3, 20, 15), english));
}

class LogbookWindowFetch : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so every test starts with its own database.
    std::unique_ptr<DatabaseQueue> db = test::migratedMemoryDatabase();

    // Each task finishes a minute after the one before, so the highest number is the newest. The
    // padding to three digits gives t000, t001 and so on.
    void insertFinished(int count)
    {
        db->write([&](Database& d) {
            for (int i = 0; i < count; ++i)
                Records::insert(d, doneAt(QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0')),
                                       utc(2026, 3, 1, 9, 0, 0).addSecs(60 * i)));
        });
    }

    LogbookWindow::Page fetch(int limit)
    {
        return db->read([&](Database& d) { return LogbookWindow::fetch(d, limit); });
    }
};

TEST_F(LogbookWindowFetch, ExactlyOnePageHasNoMore)
{
    // The count is written out, so this test also holds the page size to 200. A full page alone
    // must not be taken as a sign of more.
    insertFinished(200);
    const auto page = fetch(LogbookWindow::pageSize);
    EXPECT_EQ(page.tasks.size(), 200u);
    EXPECT_FALSE(page.hasMore);
}

TEST_F(LogbookWindowFetch, OneMoreThanAPageHasMoreAndTheNextWindowTakesIt)
{
    insertFinished(201);
    const auto page = fetch(LogbookWindow::pageSize);
    EXPECT_EQ(page.tasks.size(), 200u);
    EXPECT_TRUE(page.hasMore);
    EXPECT_EQ(page.tasks.front().id, "t200") << "newest first";
    EXPECT_EQ(LogbookWindow::next(200), 400);
    // The larger window starts again from the newest task and does not skip the first 200, so it
    // returns all 201.
    const auto grown = fetch(LogbookWindow::next(200));
    EXPECT_EQ(grown.tasks.size(), 201u);
    EXPECT_FALSE(grown.hasMore);
}

TEST_F(LogbookWindowFetch, OnlyUntrashedFinishedTasksNewestFirstThenById)
{
    db->write([](Database& d) {
        const QDateTime same = utc(2026, 3, 5, 9, 0, 0);
        // Inserted in reverse id order, so the expected order cannot come from insertion.
        Records::insert(d, doneAt("b-same", same));
        Records::insert(d, doneAt("a-same", same));
        WendrilTask trashed = doneAt("trashed", utc(2026, 3, 9, 9, 0, 0));
        trashed.trashedAt = utc(2026, 3, 9, 10, 0, 0);
        Records::insert(d, trashed);
        Records::insert(d, test::task("open", "x", utc(2026, 3, 9, 9, 0, 0)));
        // Created in January but let go on 6 March; coming first in the result shows that the
        // finishing moment sorts it.
        WendrilTask letGo = test::task("let-go", "x", utc(2026, 1, 1, 9, 0, 0));
        letGo.canceled = true;
        letGo.canceledAt = utc(2026, 3, 6, 9, 0, 0);
        Records::insert(d, letGo);
        WendrilTask archived = test::task("archived", "x", utc(2026, 3, 4, 9, 0, 0));
        // Has the flag without an archiving moment. It still counts as finished and is placed by
        // its 4 March time, hence last.
        archived.archived = true;
        Records::insert(d, archived);
    });
    EXPECT_EQ(test::ids(fetch(10).tasks), QStringList({"let-go", "a-same", "b-same", "archived"}));
}

}  // namespace
}  // namespace wendril
