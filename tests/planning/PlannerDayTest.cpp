/*
 * Pins the day arithmetic of the planner and the two database requests built on it, with the
 * active day fixed at 5 March 2026 in Berlin. A viewed day is optional: no value stands for the
 * active day, and shown() turns the option back into a concrete day start. The request test writes
 * tasks to a migrated in-memory database first and then reads them back through the day's window.
 */
#include "planning/PlannerDay.h"

#include "coding/Records.h"
#include "support/TestDatabase.h"
#include "support/WriteFixtures.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wendril {
namespace {

const Calendar berlin(QTimeZone("Europe/Berlin"), Qt::Monday, QLocale(QLocale::English, QLocale::UnitedKingdom));

// Wall-clock time in Berlin, not UTC, so the cases can sit right at a local day's edge.
QDateTime at(int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), berlin.timeZone());
}

QDateTime start(int month, int day)
{
    return berlin.startOfDay(QDate(2026, month, day));
}

// Thursday 5 March 2026.
const QDateTime activeDay = start(3, 5);
const std::optional<QDateTime> none;

TEST(PlannerDay, ShownAndViewedDaysNeverLieBeforeTheActiveDay)
{
    // The result is a day start: 15:00 on 7 March comes back as 7 March 00:00.
    EXPECT_EQ(PlannerDay::shown(none, activeDay, berlin), activeDay);
    EXPECT_EQ(PlannerDay::shown(at(3, 4, 18), activeDay, berlin), activeDay);
    EXPECT_EQ(PlannerDay::shown(at(3, 7, 15), activeDay, berlin), start(3, 7));
    // A viewed day kept past midnight of the next active day falls back to it.
    EXPECT_EQ(PlannerDay::shown(start(3, 6), start(3, 6), berlin), start(3, 6));

    // Any time on the active day, even 21:00, gives no value, and so does an earlier day. One
    // minute past midnight on the 6th is already a viewed day, cut to its start.
    EXPECT_EQ(PlannerDay::viewedDay(at(3, 5, 21), activeDay, berlin), none);
    EXPECT_EQ(PlannerDay::viewedDay(at(3, 1, 9), activeDay, berlin), none);
    EXPECT_EQ(PlannerDay::viewedDay(at(3, 6, 0, 1), activeDay, berlin), start(3, 6));
}

TEST(PlannerDay, StepsByCalendarDays)
{
    // A step moves from the day of the given moment, then drops the result if it isn't after the
    // active day: 7 March minus 3 is 4 March, so no value. Adding 24 hours to 29 March 00:00 would
    // land at 01:00 on the 30th, which is why the step must count dates.
    struct Case {
        int days;
        QDateTime from;
        std::optional<QDateTime> viewed;
    } cases[] = {
        {-1, start(3, 6), none},        // back to the active day
        {2, activeDay, start(3, 7)},
        {1, at(3, 5, 22), start(3, 6)},
        {-3, start(3, 7), none},        // never before the active day
        {-1, start(3, 8), start(3, 7)},
        {0, start(3, 9), start(3, 9)},
        // 29 March has 23 hours in Berlin: still one calendar day each.
        {1, start(3, 29), start(3, 30)},
        {2, start(3, 28), start(3, 30)},
        {-1, start(3, 30), start(3, 29)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlannerDay::step(c.days, c.from, activeDay, berlin), c.viewed)
            << c.days << " from " << c.from.toString(Qt::ISODate).toStdString();

    // The comparison is by day, so 23:00 on the active day still leaves nothing to go back to.
    EXPECT_FALSE(PlannerDay::canGoBack(at(3, 5, 23), activeDay, berlin));
    EXPECT_TRUE(PlannerDay::canGoBack(start(3, 6), activeDay, berlin));
}

TEST(PlannerDay, SubtitleNamesTheShownDay)
{
    // Two days ahead uses the weekday, while 20 March, 15 days ahead, uses the date.
    EXPECT_EQ(PlannerDay::subtitle(activeDay, activeDay, berlin), "Drag tasks into today's plan.");
    EXPECT_EQ(PlannerDay::subtitle(start(3, 6), activeDay, berlin), "Drag tasks into tomorrow's plan.");
    EXPECT_EQ(PlannerDay::subtitle(start(3, 7), activeDay, berlin), "Drag tasks into Saturday's plan.");
    EXPECT_EQ(PlannerDay::subtitle(start(3, 20), activeDay, berlin), "Drag tasks into 20 Mar's plan.");
}

// Keeps the fetched order, so the request checks below cover sorting as well as membership.
std::vector<std::string> ids(const std::vector<WendrilTask>& tasks)
{
    return test::idStrings(tasks);
}

TEST(PlannerDay, RequestsReadTheShownDaysWindow)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        auto save = [&](const char* id, std::optional<QDateTime> planned, std::optional<qint64> section,
                        std::optional<QDateTime> due = std::nullopt) {
            WendrilTask t = test::task(QString::fromLatin1(id));
            t.plannedAt = planned;
            t.pinnedType = section;
            t.dueAt = due;
            Records::save(db, t);
        };
        // Tasks with a section belong to the plan request, those without one to the dated request.
        save("placed-today", at(3, 5, 10), 0);
        save("placed-tomorrow", at(3, 6, 23, 59), 1);
        save("placed-late-tomorrow", start(3, 7), 1);  // the first moment of the day after
        save("dated-today", at(3, 5, 23, 30), std::nullopt);
        save("dated-tomorrow", at(3, 6, 9), std::nullopt);
        save("due-yesterday", std::nullopt, std::nullopt, at(3, 4, 12));
    });
    queue->read([](Database& db) {
        const QDateTime tomorrow = start(3, 6);
        EXPECT_EQ(ids(PlannerDay::planRequest(activeDay, berlin).fetchAll(db)), (std::vector<std::string>{"placed-today"}));
        // A moment at 15:00 selects the whole day: 23:59 on the 6th is inside, 00:00 on the 7th is
        // outside.
        EXPECT_EQ(ids(PlannerDay::planRequest(at(3, 6, 15), berlin).fetchAll(db)),
            (std::vector<std::string>{"placed-tomorrow"}));
        // Recent deadlines are offered for the active day only.
        EXPECT_EQ(ids(PlannerDay::datedRequest(activeDay, activeDay, berlin).fetchAll(db)),
            (std::vector<std::string>{"due-yesterday", "dated-today"}));
        EXPECT_EQ(ids(PlannerDay::datedRequest(tomorrow, activeDay, berlin).fetchAll(db)),
            (std::vector<std::string>{"dated-tomorrow"}));
    });
}

}  // namespace
}  // namespace wendril
