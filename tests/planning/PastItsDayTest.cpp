/*
 * Checks which earlier tasks count as past their day, and how that list is ordered, grouped, split
 * and put into words. Rules that depend on stored data are checked by saving tasks, with
 * carry-over offers or follow-ups where needed, in an in-memory database and reading them back
 * inside the same write closure. The sorting, grouping and wording functions get hand-made tasks
 * instead. Apart from a check of the spring clock change, the active moment is 14:00 on Thursday 5
 * March 2026 in Berlin, passed in as an argument, so the machine's clock plays no part.
 */
#include "planning/PastItsDay.h"

#include "coding/Records.h"
#include "models/FollowUp.h"
#include "models/TaskSuggestion.h"
#include "planning/LongCarry.h"
#include "planning/PastItsDayRequests.h"
#include "sql/DatabaseError.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace wendril {
namespace {

using test::task;

// Zone, week start and locale are spelled out, so midnights and weekday names don't follow the
// settings of the machine. This has to stand before activeDay, which calls at() and so reads this
// object while it is being initialised; within one file that happens in order of definition.
const Calendar berlin(QTimeZone("Europe/Berlin"), Qt::Monday, QLocale(QLocale::English, QLocale::UnitedKingdom));

// A moment of 2026 on Berlin's wall clock.
QDateTime at(int month, int day, int hour = 10, int minute = 0, int second = 0, int millisecond = 0)
{
    // With the default hour a bare at(3, 4) is 10:00, well inside its day. Boundary rows pass the
    // time down to the millisecond.
    return QDateTime(QDate(2026, month, day), QTime(hour, minute, second, millisecond), berlin.timeZone());
}

// Thursday 5 March 2026, the afternoon: the active day of the examples.
const QDateTime activeDay = at(3, 5, 14);

// The section goes into pinnedType, and having one at all is what marks a task as placed in a
// day's plan: 0, 1 and 2 all occur below as placed. Leaving it out gives a task that has a day but
// was never placed.
WendrilTask dated(const QString& id, std::optional<QDateTime> planned, std::optional<qint64> section = std::nullopt,
    std::optional<QDateTime> due = std::nullopt)
{
    WendrilTask t = task(id);
    t.plannedAt = planned;
    t.pinnedType = section;
    t.dueAt = due;
    return t;
}

// A carry-over offer of the task for a day of March.
struct Ghost {
    int day;
    SuggestionStatus status;
    // Two digits, because the text is pasted unpadded into the ISO day string.
    QString month = QStringLiteral("03");
};

// Saves one suggestion per ghost, with an id made of the task id and the day. Ghost {4, Expired}
// of task "t" becomes "t-2026-03-04", so a task can have one ghost a day here.
void storeGhosts(Database& db, const QString& taskId, const std::vector<Ghost>& ghosts)
{
    for (const Ghost& g : ghosts) {
        // The day is padded to two digits, as Qt::ISODate expects: 4 becomes "04".
        const QString day = QStringLiteral("2026-%1-%2").arg(g.month).arg(g.day, 2, 10, QLatin1Char('0'));
        const QDateTime made = QDateTime(QDate::fromString(day, Qt::ISODate), QTime(5, 0), berlin.timeZone());
        // A pending offer has no answer time. Any other status counts as resolved 18 hours after
        // the offer was made at 05:00, so at 23:00 of the same day.
        const std::optional<QDateTime> resolved =
            g.status == SuggestionStatus::Pending ? std::nullopt : std::optional<QDateTime>(made.addSecs(3600 * 18));
        Records::save(db,
            TaskSuggestion::make(taskId + QStringLiteral("-") + day, day, QStringLiteral("Book the dentist"),
                std::nullopt, SuggestionSource::carryOver(), taskId, TaskSuggestion::TargetSection::big3, std::nullopt,
                std::nullopt, g.status, made, resolved, std::nullopt, std::nullopt));
    }
}

// Plain std::string ids, which GoogleTest prints as readable text when a comparison fails.
std::vector<std::string> ids(const std::vector<WendrilTask>& tasks)
{
    return test::idStrings(tasks);
}

// Fixes the active day and the look-back, so a test varies just the stored rows and the last
// closed day. Without that argument no day counts as closed.
std::vector<WendrilTask> fetchIn(Database& db, const std::optional<QString>& lastClosed = std::nullopt)
{
    return PastItsDay::fetch(db, activeDay, lastClosed, PastItsDay::recentDays, berlin);
}

// The counts read without the tasks agree with the list they count.
void expectCountsAgree(Database& db, const std::optional<QString>& lastClosed = std::nullopt)
{
    const std::vector<WendrilTask> list = fetchIn(db, lastClosed);
    const PastItsDay::Counts counts = PastItsDay::count(db, activeDay, lastClosed, PastItsDay::recentDays, berlin);
    EXPECT_EQ(counts.total, int(list.size()));
    // The expected number comes from filtering the fetched list, so count has to start its
    // look-back at the same moment as recent does.
    EXPECT_EQ(counts.recent, int(PastItsDay::recent(list, activeDay, PastItsDay::recentDays, berlin).size()));
}

TEST(PastItsDay, WindowFollowsTheCalendarDay)
{
    // The active moment is 14:00, yet each boundary is a midnight. Seven calendar days before 5
    // March is 26 February, as February 2026 has 28 days.
    const PastItsDay::Window w = PastItsDay::window(activeDay, QStringLiteral("2026-03-04"), 7, berlin);
    EXPECT_EQ(w.todayStart, at(3, 5, 0));
    EXPECT_EQ(w.todayEnd, at(3, 6, 0));
    EXPECT_EQ(w.carryStart, at(2, 26, 0));
    EXPECT_EQ(w.dueSince, at(2, 26, 0));
    EXPECT_EQ(w.dayString, QStringLiteral("2026-03-05"));
    // The end is exclusive: closing 4 March gives the first moment of 5 March, so a task placed at
    // any time on the 4th lies before it.
    EXPECT_EQ(w.closedEnd, at(3, 5, 0));

    // A last closed day that names no real day counts as none.
    for (const char* text : {"2026-02-30", "2026-3-04", "", "yesterday"})
        EXPECT_FALSE(PastItsDay::window(activeDay, QString::fromLatin1(text), 7, berlin).closedEnd) << text;
    EXPECT_FALSE(PastItsDay::window(activeDay, std::nullopt, 7, berlin).closedEnd);

    // No look-back: the carry window is empty.
    EXPECT_EQ(PastItsDay::window(activeDay, std::nullopt, 0, berlin).carryStart, at(3, 5, 0));

    // The day the clocks go forward has 23 hours; today still ends at the
    // next midnight, not 86400 seconds on.
    const PastItsDay::Window spring = PastItsDay::window(at(3, 29, 12), std::nullopt, 7, berlin);
    // Counting 86400 seconds from midnight on 29 March would land at 01:00 on 30 March.
    EXPECT_EQ(spring.todayEnd, at(3, 30, 0));
    EXPECT_EQ(spring.carryStart, at(3, 22, 0));
}

// For deadlines the rows fix this rule: one from 26 February 00:00 to the end of today keeps the
// task with today's candidates, even if its plan day has passed, as with "planned 3 March
// unplaced, due 2 March". An older deadline puts the task on the list, unless it is planned for
// today or later. A deadline still ahead does not shield a plan day gone by, so "planned 3 March
// unplaced, due 7 March" is listed.
TEST(PastItsDay, FetchDividesEarlierTasksAtTheirBoundaries)
{
    using S = SuggestionStatus;
    // Expired offers on the three days right before the active day. The same placed task with just
    // two of them stays off the list.
    const std::vector<Ghost> lapsedThreeDays = {{2, S::Expired}, {3, S::Expired}, {4, S::Expired}};
    struct Case {
        const char* name;
        WendrilTask task;
        std::vector<Ghost> ghosts;
        // Passed to fetch as it stands, so a row can also hand in text that names no day.
        std::optional<QString> lastClosed;
        bool listed;
    };
    // An unplaced task is listed once its plan lies before today's midnight: 4 March 23:59:59.999
    // is in, 5 March 00:00 is out. A placed one stays with carry-over from 26 February 00:00 on,
    // until its day is closed, an offer was declined, or offers lapsed three days running; before
    // that moment it is listed anyway. A pending offer for 5 March outweighs a decline and a
    // closed day together, whereas a pending one for 4 March does not hold back an unplaced task.
    const std::vector<Case> cases = {
        // Dated for a past day and never placed.
        {"planned yesterday, never placed", dated("t", at(3, 4)), {}, {}, true},
        {"planned just before today, never placed", dated("t", at(3, 4, 23, 59, 59, 999)), {}, {}, true},
        {"planned today, never placed: a dated candidate", dated("t", at(3, 5, 0)), {}, {}, false},
        {"planned tomorrow", dated("t", at(3, 6)), {}, {}, false},
        {"unplaced, pending ghost of yesterday only", dated("t", at(3, 4)), {{4, S::Pending}}, {}, true},
        {"unplaced, pending ghost for today", dated("t", at(3, 4)), {{5, S::Pending}}, {}, false},

        // Placed into a day's plan: carry-over's inside its window.
        {"placed yesterday", dated("t", at(3, 4), 0), {}, {}, false},
        {"placed yesterday, yesterday closed", dated("t", at(3, 4), 0), {}, QStringLiteral("2026-03-04"), true},
        {"placed yesterday, the day before closed", dated("t", at(3, 4), 0), {}, QStringLiteral("2026-03-03"), false},
        {"placed yesterday, closed day unreadable", dated("t", at(3, 4), 0), {}, QStringLiteral("2026-3-4"), false},
        {"placed yesterday, a declined ghost long ago", dated("t", at(3, 4), 0),
            {{10, S::Declined, QStringLiteral("02")}}, {}, true},
        {"placed yesterday, an accepted ghost", dated("t", at(3, 4), 0), {{4, S::Accepted}}, {}, false},
        {"placed and declined, but pending for today", dated("t", at(3, 4), 0), {{3, S::Declined}, {5, S::Pending}},
            QStringLiteral("2026-03-04"), false},
        {"placed at the start of the carry window", dated("t", at(2, 26, 0), 1), {}, {}, false},
        {"planned at the start of the carry window, never placed", dated("t", at(2, 26, 0)), {}, {}, true},
        {"planned just before the carry window, never placed", dated("t", at(2, 25, 23, 59, 59, 999)), {}, {}, true},
        {"placed just before the carry window", dated("t", at(2, 25, 23, 59, 59, 999), 1), {}, {}, true},
        {"placed 20 February", dated("t", at(2, 20), 2), {}, {}, true},
        {"placed 2 March, offered and answered", dated("t", at(3, 2), 0), {{3, S::Accepted}, {4, S::Pending}}, {},
            false},
        {"placed 2 March, offers lapsed three days running", dated("t", at(3, 2), 0), lapsedThreeDays, {}, true},
        {"placed 2 March, offers lapsed two days", dated("t", at(3, 2), 0), {{3, S::Expired}, {4, S::Expired}}, {},
            false},

        // Deadlines: the last seven days and today belong to the candidates.
        {"due 3 March", dated("t", {}, {}, at(3, 3)), {}, {}, false},
        {"due at the start of the deadline window", dated("t", {}, {}, at(2, 26, 0)), {}, {}, false},
        {"due just before the deadline window", dated("t", {}, {}, at(2, 25, 23, 59, 59, 999)), {}, {}, true},
        {"due 20 February", dated("t", {}, {}, at(2, 20)), {}, {}, true},
        {"due 20 February, planned today", dated("t", at(3, 5, 9), {}, at(2, 20)), {}, {}, false},
        {"due 20 February, planned 6 March", dated("t", at(3, 6), {}, at(2, 20)), {}, {}, false},
        {"due 20 February, placed yesterday", dated("t", at(3, 4), 0, at(2, 20)), {}, {}, true},
        {"due tomorrow", dated("t", {}, {}, at(3, 6, 0)), {}, {}, false},
        {"planned 3 March unplaced, due 7 March", dated("t", at(3, 3), {}, at(3, 7)), {}, {}, true},
        {"planned 3 March unplaced, due 20 February", dated("t", at(3, 3), {}, at(2, 20)), {}, {}, true},
        {"planned 3 March unplaced, due 2 March", dated("t", at(3, 3), {}, at(3, 2)), {}, {}, false},
        {"planned 20 February unplaced, due today", dated("t", at(2, 20), {}, at(3, 5, 18)), {}, {}, false},
        {"neither planned nor due", dated("t", {}), {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a database of its own, because all the tasks are called "t" and the ghost
        // ids are built from that name.
        auto queue = test::migratedMemoryDatabase();
        queue->write([&](Database& db) {
            Records::save(db, c.task);
            storeGhosts(db, c.task.id, c.ghosts);
            // With a single task stored, the answer is either "t" or an empty list.
            EXPECT_EQ(ids(fetchIn(db, c.lastClosed)), c.listed ? std::vector<std::string>{"t"} : std::vector<std::string>{});
            expectCountsAgree(db, c.lastClosed);
        });
    }

    // The quiet case above stands on the carry history's own judgement.
    auto queue = test::migratedMemoryDatabase();
    // Repeats the stored data of the row with three lapsed days and asks quietRefs directly. If
    // this fails too, the carry history's judgement has changed and fetch merely follows it.
    queue->write([&](Database& db) {
        Records::save(db, dated("t", at(3, 2), 0));
        storeGhosts(db, QStringLiteral("t"), lapsedThreeDays);
        ASSERT_TRUE(LongCarry::quietRefs({QStringLiteral("t")}, db, berlin).contains(QStringLiteral("t")));
    });
}

TEST(PastItsDay, FetchNeverListsNotesOrClosedParkedOrWaitingTasks)
{
    // Each shape alters one thing on a task that would otherwise be listed, and "open" alters
    // nothing, as the control. The three follow-up shapes are empty here because a follow-up is a
    // record of its own; the loop below adds it by name.
    const std::vector<std::pair<const char*, std::function<void(WendrilTask&)>>> shapes = {
        {"note", [](WendrilTask& t) { t.taskType = 0; }},
        {"anotherType", [](WendrilTask& t) { t.taskType = 3; }},
        {"trashed", [](WendrilTask& t) { t.trashedAt = at(3, 4); }},
        {"archived", [](WendrilTask& t) { t.archived = true; }},
        {"someday", [](WendrilTask& t) { t.someday = true; }},
        {"completed", [](WendrilTask& t) { t.completed = true; }},
        {"canceled", [](WendrilTask& t) { t.canceled = true; }},
        {"waiting", [](WendrilTask&) {}},
        {"followUpDone", [](WendrilTask&) {}},
        {"followUpDeleted", [](WendrilTask&) {}},
        {"open", [](WendrilTask&) {}},
    };
    // One database holds all the shapes, so a task that slips through shows up by name in the
    // final comparison.
    auto queue = test::migratedMemoryDatabase();
    queue->write([&](Database& db) {
        for (const auto& [name, shape] : shapes) {
            // Both ways in: a plan day gone by, and a deadline long gone.
            for (const char* way : {"-dated", "-due"}) {
                const QString id = QString::fromLatin1(name) + QString::fromLatin1(way);
                // The deadline of 1 February lies well before the deadline window that opens on 26
                // February, so it qualifies without a plan day. The std::string makes == compare
                // text and not pointers.
                WendrilTask t = std::string(way) == "-dated" ? dated(id, at(3, 4)) : dated(id, {}, {}, at(2, 1));
                shape(t);
                Records::save(db, t);
                // A std::string copy, for the same reason: name is a const char*.
                const std::string kind = name;
                if (kind == "waiting" || kind == "followUpDone" || kind == "followUpDeleted") {
                    FollowUp f;
                    f.id = t.id + QStringLiteral("-follow-up");
                    f.taskId = t.id;
                    f.personName = QStringLiteral("Ada");
                    f.followUpOn = QStringLiteral("2026-03-09");
                    // A deleted follow-up is left Open on purpose of the case: its state alone
                    // would keep the task waiting, so it must be deletedAt that lets the task back
                    // onto the list.
                    f.state = kind == "followUpDone" ? FollowUpState::Done : FollowUpState::Open;
                    f.createdAt = at(3, 1);
                    if (kind == "followUpDeleted")
                        f.deletedAt = at(3, 2);
                    Records::save(db, f);
                }
            }
        }
        // Tasks dated 4 March come before those due 1 February, newest day first. Within each way
        // in, the moments are equal and the ids decide: "followUpDeleted" before "followUpDone"
        // before "open".
        EXPECT_EQ(ids(fetchIn(db)), (std::vector<std::string>{"followUpDeleted-dated", "followUpDone-dated",
                                        "open-dated", "followUpDeleted-due", "followUpDone-due", "open-due"}));
        expectCountsAgree(db);
    });
}

TEST(PastItsDay, NeverSharesATaskWithTodaysDatedCandidates)
{
    // Tasks around every boundary, in one database: each earlier task is on
    // the list, among today's candidates, or neither; never both.
    const std::vector<WendrilTask> tasks = {
        dated("yesterday", at(3, 4)),
        dated("today-unplaced", at(3, 5, 0)),
        dated("today-late", at(3, 5, 23, 59)),
        dated("due-window-start", {}, {}, at(2, 26, 0)),
        dated("due-before-window", {}, {}, at(2, 25, 23, 59, 59, 999)),
        dated("due-today", {}, {}, at(3, 5, 20)),
        dated("old-plan-due-today", at(2, 10), {}, at(3, 5, 20)),
        dated("old-plan-due-in-window", at(2, 10), {}, at(3, 1)),
        dated("placed-old-due-in-window", at(2, 10), 0, at(3, 1)),
        dated("planned-today-due-long-ago", at(3, 5, 9), {}, at(2, 1)),
        dated("placed-yesterday", at(3, 4), 0),
        dated("placed-long-ago", at(2, 1), 1),
    };
    // All twelve tasks share one database, so both queries judge the same rows.
    auto queue = test::migratedMemoryDatabase();
    queue->write([&](Database& db) {
        for (const WendrilTask& t : tasks)
            Records::save(db, t);
        // Built from the same arguments that fetchIn uses. The candidates below then get the very
        // midnights by which the list is divided; with other boundaries an overlap or a gap would
        // prove nothing.
        const PastItsDay::Window w = PastItsDay::window(activeDay, std::nullopt, 7, berlin);
        const std::vector<std::string> candidates =
            ids(TaskRequests::candidatesRequest(w.todayStart, w.todayEnd, true, berlin).fetchAll(db));
        const std::vector<std::string> listed = ids(fetchIn(db));

        // An exact comparison, so it also shows that "placed-yesterday" is off the list: it is
        // inside the carry window and no day is closed.
        EXPECT_EQ(listed, (std::vector<std::string>{"yesterday", "due-before-window", "placed-long-ago"}));
        expectCountsAgree(db);
        // No listed task may turn up among today's candidates as well.
        for (const std::string& id : listed)
            EXPECT_EQ(std::count(candidates.begin(), candidates.end(), id), 0) << id;
        // The other half of the division: tasks kept off the list because today offers them must
        // really be offered, and once each. "placed-yesterday" is missing here, as the loop claims
        // nothing about it.
        for (const char* id : {"today-unplaced", "today-late", "due-window-start", "due-today", "old-plan-due-today",
                 "old-plan-due-in-window", "placed-old-due-in-window", "planned-today-due-long-ago"})
            EXPECT_EQ(std::count(candidates.begin(), candidates.end(), std::string(id)), 1) << id;
    });
}

TEST(PastItsDay, FetchPassesDatabaseErrorsOn)
{
    // No migration has run on this database, so the first read already finds no tables. Both calls
    // have to pass the error on and not report an empty list or zero.
    const std::unique_ptr<Database> bare = Database::open(QStringLiteral(":memory:"), Database::Mode::ReadWrite);
    EXPECT_THROW(PastItsDay::fetch(*bare, activeDay, std::nullopt, 7, berlin), DatabaseError);
    EXPECT_THROW(PastItsDay::count(*bare, activeDay, std::nullopt, 7, berlin), DatabaseError);

    // The quiet-carry lookup fails after both task reads succeeded.
    auto queue = test::migratedMemoryDatabase();
    queue->write([&](Database& db) {
        // Placed on 3 March, inside the carry window and with no day closed, so whether it is
        // listed hangs on its carry history.
        Records::save(db, dated("t", at(3, 3), 0));
        // The task table stays readable without this one, so the exception has to come from the
        // later lookup. Swallowing it there would give a wrong list without a sign.
        db.execute(QStringLiteral("DROP TABLE activity_log"));
        EXPECT_THROW(fetchIn(db), DatabaseError);
        EXPECT_THROW(PastItsDay::count(db, activeDay, std::nullopt, 7, berlin), DatabaseError);
    });
}

TEST(PastItsDay, GroupsTheWorkedExampleByDayNewestFirst)
{
    // The passed day is the earlier of plan and deadline, which is why "tuesday-due-earlier",
    // planned for 3 March but due 20 February, belongs under the Friday, while "tuesday-dated",
    // due later, stays under Tuesday.
    std::vector<WendrilTask> tasks = {
        dated("yesterday", at(3, 4)),
        dated("tuesday-dated", at(3, 3), {}, at(3, 7)),
        dated("tuesday-due-earlier", at(3, 3), {}, at(2, 20, 9)),
        dated("due-20-feb", {}, {}, at(2, 20, 8)),
        dated("placed-20-feb", at(2, 20, 8), 1),
        dated("placed-25-feb", at(2, 25, 23, 30), 0),
        dated("last-year", QDateTime(QDate(2025, 12, 30), QTime(9, 0), berlin.timeZone())),
    };
    // Both passed their day at 20 February 08:00, so age decides. With equal ages the smaller id
    // would win and "due-20-feb" would come first.
    tasks[4].createdAt = tasks[3].createdAt.addSecs(-60);  // same time as due-20-feb, but older

    auto queue = test::migratedMemoryDatabase();
    queue->write([&](Database& db) {
        for (const WendrilTask& t : tasks)
            Records::save(db, t);
        const std::vector<WendrilTask> list = fetchIn(db);
        const std::vector<PastItsDay::DayGroup> groups = PastItsDay::groups(list, activeDay, berlin);

        struct Expected {
            const char* day;
            const char* title;
            std::vector<std::string> tasks;
        };
        // Titles grow more exact with distance: 3 March is two days back and needs its weekday
        // alone, 25 February is eight days back and gets a date, and another year replaces the
        // weekday with the year. On 20 February the two tasks of 08:00 stand before the one of
        // 09:00.
        const std::vector<Expected> expected = {
            {"2026-03-04", "Yesterday", {"yesterday"}},
            {"2026-03-03", "Tuesday", {"tuesday-dated"}},
            {"2026-02-25", "Wednesday, 25 Feb", {"placed-25-feb"}},
            {"2026-02-20", "Friday, 20 Feb", {"placed-20-feb", "due-20-feb", "tuesday-due-earlier"}},
            {"2025-12-30", "30 Dec 2025", {"last-year"}},
        };
        // Stops the test on a mismatch, since the loop uses one index for both vectors.
        ASSERT_EQ(groups.size(), expected.size());
        for (size_t i = 0; i < groups.size(); ++i) {
            SCOPED_TRACE(expected[i].day);
            EXPECT_EQ(groups[i].day, QString::fromLatin1(expected[i].day));
            EXPECT_EQ(groups[i].id(), groups[i].day);
            // The date is midnight in the calendar's zone, not the time of any task in the group.
            EXPECT_EQ(groups[i].date, berlin.startOfDay(QDate::fromString(groups[i].day, Qt::ISODate)));
            EXPECT_EQ(groups[i].title, QString::fromLatin1(expected[i].title));
            EXPECT_EQ(ids(groups[i].tasks), expected[i].tasks);
        }
        // The list is already in group order.
        EXPECT_EQ(ids(list), (std::vector<std::string>{"yesterday", "tuesday-dated", "placed-25-feb", "placed-20-feb",
                                 "due-20-feb", "tuesday-due-earlier", "last-year"}));

        // The assistant's lines say which of the two days passed.
        const QStringList lines = PastItsDay::contextBlock(list, activeDay, 10, berlin).split(QLatin1Char('\n'));
        EXPECT_TRUE(lines[2].endsWith(QStringLiteral("(dated 2026-03-03, id: tuesday-dated)"))) << lines[2].toStdString();
        EXPECT_TRUE(lines[6].endsWith(QStringLiteral("(due 2026-02-20, id: tuesday-due-earlier)")))
            << lines[6].toStdString();
    });

    // Tasks handed in without a day are left out.
    EXPECT_TRUE(PastItsDay::groups({dated("none", {})}, activeDay, berlin).empty());
}

TEST(PastItsDay, DayTitlesCountCalendarDaysBack)
{
    // 27 February is six days back and still goes by its weekday. 26 February is seven days back
    // and shares the active day's weekday, so a bare "Thursday" would be ambiguous and the date is
    // added. The active day itself and later days get a date too.
    const std::vector<std::pair<QDateTime, const char*>> cases = {
        {at(3, 4, 0), "Yesterday"},
        {at(3, 4, 23, 59), "Yesterday"},
        {at(3, 3), "Tuesday"},
        {at(2, 27), "Friday"},
        {at(2, 26), "Thursday, 26 Feb"},
        {at(3, 5), "Thursday, 5 Mar"},
        {at(3, 6), "Friday, 6 Mar"},
        {QDateTime(QDate(2025, 12, 30), QTime(12, 0), berlin.timeZone()), "30 Dec 2025"},
        {QDateTime(QDate(2025, 3, 3), QTime(12, 0), berlin.timeZone()), "3 Mar 2025"},
        // 23:30 UTC on 3 March is already 4 March in Berlin.
        {QDateTime(QDate(2026, 3, 3), QTime(23, 30), QTimeZone::utc()), "Yesterday"},
    };
    for (const auto& [day, title] : cases)
        EXPECT_EQ(PastItsDay::dayTitle(day, activeDay, berlin), QString::fromUtf8(title)) << title;

    // Same zone and week start, different locale: the weekday name has to come from the calendar
    // passed in.
    const Calendar german(berlin.timeZone(), Qt::Monday, QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(PastItsDay::dayTitle(at(3, 3), activeDay, german), QStringLiteral("Dienstag"));
}

TEST(PastItsDay, SortedPutsTheNewestDayFirstThenTheEarlierTimeTheOlderTaskTheSmallerId)
{
    std::vector<WendrilTask> tasks = {
        dated("none", {}),
        dated("late-4", at(3, 4, 20)),
        dated("b-early-4", at(3, 4, 0, 30)),  // 3 March in UTC, 4 March in Berlin
        dated("a-early-4", at(3, 4, 0, 30)),
        dated("older-early-4", at(3, 4, 0, 30)),
        dated("due-3", at(3, 9), {}, at(3, 3, 8)),
        dated("planned-3", at(3, 3, 9)),
    };
    // One second older than the other two tasks of 00:30, enough to put it first. Those two remain
    // equal in day, time and age, so "a" goes before "b".
    tasks[4].createdAt = tasks[4].createdAt.addSecs(-1);
    // Days run backwards but times within a day run forwards: 00:30 before 20:00 on 4 March, then
    // 08:00 before 09:00 on 3 March. A plain descending sort by moment would not give this. A task
    // without a day goes last.
    EXPECT_EQ(ids(PastItsDay::sorted(tasks, berlin)),
        (std::vector<std::string>{"older-early-4", "a-early-4", "b-early-4", "late-4", "due-3", "planned-3", "none"}));
}

TEST(PastItsDay, PassedDayIsTheEarlierOfPlanAndDeadline)
{
    // The result is the stored moment with its time of day, here 10:00, not the day's midnight.
    EXPECT_EQ(PastItsDay::passedDay(dated("t", at(3, 3))), at(3, 3));
    EXPECT_EQ(PastItsDay::passedDay(dated("t", {}, {}, at(3, 3))), at(3, 3));
    EXPECT_EQ(PastItsDay::passedDay(dated("t", at(3, 3), {}, at(3, 2))), at(3, 2));
    EXPECT_EQ(PastItsDay::passedDay(dated("t", at(3, 3), {}, at(3, 4))), at(3, 3));
    // With neither a plan nor a deadline there is no passed day.
    EXPECT_FALSE(PastItsDay::passedDay(dated("t", {})));
}

TEST(PastItsDay, RecentKeepsTasksFromTheStartOfTheLookBackInInputOrder)
{
    const std::vector<WendrilTask> tasks = {
        dated("in-late", at(3, 4)),
        dated("out", at(2, 25, 23, 59, 59, 999)),
        dated("none", {}),
        dated("at-start", at(2, 26, 0)),
        dated("due-out", at(3, 4), {}, at(2, 20)),
    };
    // The start is inclusive: 26 February 00:00 stays, and one millisecond earlier drops out.
    // "due-out" is planned for 4 March, but its deadline of 20 February is the passed day and lies
    // outside.
    EXPECT_EQ(ids(PastItsDay::recent(tasks, activeDay, 7, berlin)), (std::vector<std::string>{"in-late", "at-start"}));
    // A look-back of one day reaches to 4 March 00:00, so just yesterday's task is left.
    EXPECT_EQ(ids(PastItsDay::recent(tasks, activeDay, 1, berlin)), (std::vector<std::string>{"in-late"}));
    // The look-back every caller passes is seven days.
    EXPECT_EQ(ids(PastItsDay::recent(tasks, activeDay, PastItsDay::recentDays, berlin)),
        (std::vector<std::string>{"in-late", "at-start"}));
}

TEST(PastItsDay, SplitTakesListedTasksOutInListOrder)
{
    const std::vector<WendrilTask> tasks = {
        dated("a", at(3, 1)), dated("b", at(3, 4)), dated("c", {}), dated("d", at(3, 3)), dated("e", at(2, 1))};
    // The set carries no order. The listed tasks come out sorted by day, 4, 3 and 1 March, while
    // the rest keeps its input order.
    const PastItsDay::Split parts =
        PastItsDay::split(tasks, {QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("b")}, berlin);
    EXPECT_EQ(ids(parts.pastItsDay), (std::vector<std::string>{"b", "d", "a"}));
    EXPECT_EQ(ids(parts.rest), (std::vector<std::string>{"c", "e"}));
    // The same two parts joined into one list, listed tasks in front.
    EXPECT_EQ(ids(PastItsDay::floatingFirst(tasks, {QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("b")}, berlin)),
        (std::vector<std::string>{"b", "d", "a", "c", "e"}));

    // Neither an empty set nor an id that no task has may reorder anything; sorting the input here
    // would already move "b" before "a".
    for (const QSet<QString>& none : {QSet<QString>{}, QSet<QString>{QStringLiteral("zz")}}) {
        const PastItsDay::Split untouched = PastItsDay::split(tasks, none, berlin);
        EXPECT_TRUE(untouched.pastItsDay.empty());
        EXPECT_EQ(ids(untouched.rest), ids(tasks));
        EXPECT_EQ(ids(PastItsDay::floatingFirst(tasks, none, berlin)), ids(tasks));
    }
}

TEST(PastItsDay, SentencesAndActions)
{
    EXPECT_EQ(PastItsDay::title, QStringLiteral("Past its day"));
    // The singular changes two words, "task" and "its". Zero takes the plural.
    EXPECT_EQ(PastItsDay::summary(1), QStringLiteral("1 task passed its day without a plan."));
    EXPECT_EQ(PastItsDay::summary(0), QStringLiteral("0 tasks passed their day without a plan."));
    EXPECT_EQ(PastItsDay::summary(12), QStringLiteral("12 tasks passed their day without a plan."));
    // For zero or less there is no line at all, in contrast to summary, which does spell out zero.
    EXPECT_EQ(PastItsDay::countLine(0), std::nullopt);
    EXPECT_EQ(PastItsDay::countLine(-2), std::nullopt);
    EXPECT_EQ(PastItsDay::countLine(1), QStringLiteral("1 passed without a plan"));

    using A = PastItsDay::Action;
    struct Row {
        A action;
        const char* label;
        const char* key;
        const char* help;
        const char* receipt;
    };
    // The rows stand in the order of allCases, since the loop pairs them by index. The help text
    // of Today is the one that includes the shortcut passed in.
    const std::vector<Row> rows = {
        {A::NewDay, "New day", "S", "Pick a new day (S)", "Gave 1 a new day."},
        {A::Today, "Today", "T", "Add to Today (T or Ctrl+\u2191)", "Added 1 to Today."},
        {A::Someday, "Someday", "O", "Move to Someday (O)", "Moved 1 to Someday."},
        {A::LetGo, "Let go", "X", "Let go (X)", "Let go of 1."},
    };
    ASSERT_EQ(PastItsDay::Actions::allCases.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.label);
        EXPECT_EQ(PastItsDay::Actions::allCases[i], r.action);
        EXPECT_EQ(PastItsDay::Actions::label(r.action), QString::fromUtf8(r.label));
        EXPECT_EQ(PastItsDay::Actions::keyLabel(r.action), QString::fromUtf8(r.key));
        EXPECT_EQ(PastItsDay::Actions::help(r.action, QStringLiteral("Ctrl+\u2191")), QString::fromUtf8(r.help));
        EXPECT_EQ(PastItsDay::receipt(r.action, 1), QString::fromUtf8(r.receipt));
        // forKey undoes keyLabel, in upper and in lower case.
        EXPECT_EQ(PastItsDay::Actions::forKey(QString::fromUtf8(r.key)), r.action);
        EXPECT_EQ(PastItsDay::Actions::forKey(QString::fromUtf8(r.key).toLower()), r.action);
    }
    EXPECT_EQ(PastItsDay::receipt(A::LetGo, 14), QStringLiteral("Let go of 14."));
    // The whole text has to be one known key: a doubled letter or a leading space is not trimmed
    // down to a match.
    for (const char* key : {"ss", "", " s", "a", "N"})
        EXPECT_EQ(PastItsDay::Actions::forKey(QString::fromLatin1(key)), std::nullopt) << key;
}

TEST(PastItsDay, ContextBlockListsUpToTheLimitAndCountsTheRest)
{
    // No tasks give no text at all, not a sentence about zero tasks.
    EXPECT_EQ(PastItsDay::contextBlock({}, activeDay, 10, berlin), QString());

    // Four in the last seven days, eight older.
    std::vector<WendrilTask> tasks;
    // t0 to t3 fall on 4 March back to 1 March, and t4 to t11 on 16 February back to 9 February,
    // already newest first.
    for (int i = 0; i < 12; ++i)
        tasks.push_back(dated(QStringLiteral("t%1").arg(i), i < 4 ? at(3, 4 - i) : at(2, 20 - i)));
    // Line feed, U+2028 and carriage return each have to become a space, or the title would break
    // the rule of one line per task. The last one leaves a space before the closing quote.
    tasks[0].title = QStringLiteral("Renew\nthe\u2028passport\r");

    const QStringList twelve = PastItsDay::contextBlock(tasks, activeDay, 10, berlin).split(QLatin1Char('\n'));
    // One summary, ten tasks up to the limit and one closing line; that this equals the number of
    // tasks is chance.
    ASSERT_EQ(twelve.size(), 12);
    EXPECT_EQ(twelve[0],
        QStringLiteral("12 tasks passed their day without a plan. 4 of them in the last 7 days. Newest first:"));
    EXPECT_EQ(twelve[1], QStringLiteral("- \"Renew the passport \" (dated 2026-03-04, id: t0)"));
    // The tenth and last task shown, t9, falls on 20 - 9 = 11 February.
    EXPECT_EQ(twelve[10], QStringLiteral("- \"Book the dentist\" (dated 2026-02-11, id: t9)"));
    EXPECT_EQ(twelve[11], QStringLiteral("- \u2026and 2 more, all on the Past its day list in the app."));

    // Exactly as many tasks as the limit: a summary and ten lines, with no closing line about "0
    // more" and no trailing line break.
    tasks.resize(10);
    const QString ten = PastItsDay::contextBlock(tasks, activeDay, 10, berlin);
    EXPECT_EQ(ten.split(QLatin1Char('\n')).size(), 11);
    EXPECT_FALSE(ten.endsWith(QLatin1Char('\n')));
    EXPECT_FALSE(ten.contains(QStringLiteral("more, all on")));

    // A task handed in without a day, and a limit of none.
    EXPECT_EQ(PastItsDay::contextBlock({dated("x", {})}, activeDay, 0, berlin),
        QStringLiteral("1 task passed its day without a plan. 0 of them in the last 7 days. Newest first:\n"
                       "- \u2026and 1 more, all on the Past its day list in the app."));
    // A missing day is written as "?", so the task still gets its line.
    EXPECT_TRUE(PastItsDay::contextBlock({dated("x", {})}, activeDay, 1, berlin)
                    .endsWith(QStringLiteral("- \"Book the dentist\" (dated ?, id: x)")));

    // Due and planned the same moment: the deadline is the passed day.
    EXPECT_TRUE(PastItsDay::contextBlock({dated("x", at(2, 1), {}, at(2, 1))}, activeDay, 1, berlin)
                    .endsWith(QStringLiteral("(due 2026-02-01, id: x)")));
}

}  // namespace
}  // namespace wendril
