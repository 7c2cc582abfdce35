/*
 * Checks a loaded weekly review, both its figures and the exact texts made from them, against one
 * seeded week. seedWeek writes pillars, goals, projects, tasks and log events to a fresh in-memory
 * database, a test may then change some rows, and loadWeek reads the review at a fixed moment. The
 * tests share the seed's numbers, so a row added or changed there shifts the expected counts,
 * shares and sentences in several of them. Tasks supply the present state, while the log supplies
 * past plans and the day from which anything counts.
 */
#include "reviews/WeekReview.h"

#include "coding/Records.h"
#include "days/DayNavigation.h"
#include "models/ActivityLog.h"
#include "models/Folder.h"
#include "models/Goal.h"
#include "models/Project.h"
#include "models/ScheduleChangeDetails.h"
#include "models/WendrilTask.h"
#include "support/TestDatabase.h"
#include "support/WriteFixtures.h"

#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

namespace wendril {
namespace {

using test::completed;

const Calendar berlin(QTimeZone("Europe/Berlin"), Qt::Monday, QLocale(QLocale::English, QLocale::UnitedKingdom));

// A moment of March 2025 on Berlin's clock; the review week runs from Monday
// 3 to Sunday 9, and the review falls due on Monday 10.
QDateTime on(int day, int hour = 9, int minute = 0)
{
    // An hour of 0 gives midnight, the form in which the review's days are expected; the default
    // of 09:00 is safely past the 05:00 flip.
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute), berlin.timeZone());
}

// Late enough on Monday that the 05:00 flip has closed Sunday. It is built from berlin when the
// program starts, so it must stay below that constant.
const QDateTime reviewTime = on(10, 10);

WendrilTask task(const QString& id, const QString& title, const QString& type = {}, const QString& home = {})
{
    // Created on 1 March, before the week. Without a type the task gets no parent and counts as an
    // Inbox task, and home is ignored.
    WendrilTask t = test::task(id, title, on(1));
    if (!type.isEmpty()) {
        t.parentableType = type;
        t.parentableId = home;
    }
    return t;
}

WendrilTask inPillar(const QString& id, const QString& title, const QString& pillar)
{
    return task(id, title, QStringLiteral("Folder"), pillar);
}

WendrilTask big3(WendrilTask t, int day, double order)
{
    // Puts the task in the Big 3 as it stands now: a planned day plus pinned type 0. The order
    // sorts the rows within a day, which is why b6 with 1 comes before b5 with 2 on Wednesday.
    t.plannedAt = on(day);
    t.pinnedType = 0;
    t.sortIndexPinned = order;
    return t;
}

ActivityLog event(const QString& taskId, const QString& action, const QDateTime& when, const QString& details)
{
    return ActivityLog::makeLocal(taskId, action, ActivityLog::Actor::user, ActivityLog::Context::manual, details, when);
}

ActivityLog pinnedToBig3(const QString& taskId, const QDateTime& when, const QDateTime& day)
{
    // Logs a move from no day to the given one. The pinned type of 0 must match the one big3 sets,
    // as it is what marks the logged plan as a Big 3 row.
    return event(taskId, ActivityLog::Action::pinned, when,
        ScheduleChangeDetails::json(std::nullopt, day, QJsonObject{{QStringLiteral("pinned_type"), 0}}));
}

Folder pillar(const QString& id, const QString& name, std::optional<double> percentage, double order)
{
    Folder f;
    f.id = id;
    f.name = name;
    // A percentage in whole numbers, so 40 stands for a target share of 0.4; no value means no
    // target.
    f.percentage = percentage;
    f.sortIndex = order;
    f.createdAt = on(1);
    return f;
}

Goal goal(const QString& id, const QString& title, bool isFocus)
{
    Goal g;
    g.id = id;
    // A goal has no title field here: the review's goal title is read from the description.
    g.description = title;
    g.isFocus = isFocus;
    g.createdAt = on(1);
    return g;
}

Project project(const QString& id, const QString& folderId, const std::optional<QString>& goalId)
{
    Project p;
    p.id = id;
    p.name = id;
    p.folderId = folderId;
    p.goalId = goalId;
    p.createdAt = on(1);
    return p;
}

// One week of the planner, 3 to 9 March 2025: nine counted Big 3 rows with
// five done (two serving a goal) and one more let go, four other finished
// tasks, and nine finished tasks in all, six in Work (target 40%) and three
// in Health. Around them: rows that must not count (a 04:30 finish on the
// week's Monday, a finished note, a trashed task, an Inbox task finished
// after the week).
void seedWeek(Database& db)
{
    // Of these four folders just Work and Health appear as pillars in the review. The one reserved
    // as the Inbox and the deleted one are left out, the latter despite its target of 50%.
    Records::save(db, pillar("f-inbox", "Inbox", std::nullopt, 0));
    Records::save(db, pillar("f-work", "Work", 40, 1));
    Records::save(db, pillar("f-health", "Health", std::nullopt, 2));
    Folder old = pillar("f-old", "Old", 50, 3);
    old.deletedAt = on(1);
    Records::save(db, old);

    // Only this goal is in focus, so the review's focus list has one entry. The second is an
    // ordinary goal, and the third was deleted before the week began.
    Records::save(db, goal("g-launch", "Ship the launch", true));
    Records::save(db, goal("g-run", "Run a 10k", false));
    Goal gone = goal("g-gone", "Learn Dutch", false);
    gone.deletedAt = on(2);
    Records::save(db, gone);

    // Tasks in this project reach both a pillar and a goal through it: they count for Work and
    // serve the launch. The other project sits under the deleted pillar and so leads to none.
    Records::save(db, project("p-launch", "f-work", QStringLiteral("g-launch")));
    Records::save(db, project("p-side", "f-old", std::nullopt));

    // Monday: done and serving its own goal, left open, let go on the day.
    WendrilTask plan = completed(big3(inPillar("b1", "Draft the plan", "f-work"), 3, 1), on(3, 10));
    plan.goalId = QStringLiteral("g-launch");
    Records::save(db, plan);
    // Never finished and never moved in the log, so Monday's row reads as carried and is marked
    // missed.
    Records::save(db, big3(inPillar("b2", "Call the bank", "f-health"), 3, 2));
    WendrilTask idea = big3(inPillar("b3", "Old idea", "f-work"), 3, 3);
    idea.canceled = true;
    idea.canceledAt = on(3, 15);
    Records::save(db, idea);

    // Tuesday: finished on Wednesday and serving a goal through its project;
    // carried to Wednesday and finished there.
    Records::save(db, completed(big3(task("b4", "Write the brief", "Project", "p-launch"), 4, 1), on(5, 11)));
    // The task itself knows only its final day, Wednesday. Tuesday's row comes from the two log
    // events below, the pin and the move from the 4th to the 5th, so this one task makes two rows:
    // missed on Tuesday, done on Wednesday.
    WendrilTask stretch = completed(big3(inPillar("b5", "Stretch", "f-health"), 5, 2), on(5, 18));
    Records::save(db, stretch);
    Records::save(db, pinnedToBig3("b5", on(4, 8), on(4)));
    Records::save(db, event("b5", ActivityLog::Action::scheduled, on(4, 20), ScheduleChangeDetails::json(on(4), on(5))));

    // Wednesday: left open.
    Records::save(db, big3(inPillar("b6", "Review budget", "f-work"), 5, 1));

    // Thursday: done; taken off the plan in the afternoon.
    Records::save(db, completed(big3(inPillar("b7", "Gym session", "f-health"), 6, 1), on(6, 8)));
    // Has no planned day any more, so Thursday's row rests on the log alone: pinned at 09:00, then
    // moved to no day at 16:00.
    WendrilTask trip = inPillar("b8", "Plan the trip", "f-work");
    trip.sortIndexPinned = 2;
    Records::save(db, trip);
    Records::save(db, pinnedToBig3("b8", on(6, 9), on(6)));
    Records::save(db, event("b8", ActivityLog::Action::scheduled, on(6, 16), ScheduleChangeDetails::json(on(6), std::nullopt)));

    // Friday: finished at 04:30 on the Monday after, which still counts for
    // Sunday; its goal was deleted, so it serves none.
    WendrilTask bug = completed(big3(inPillar("b9", "Fix the bug", "f-work"), 7, 1), on(10, 4, 30));
    // The row still counts as done on Friday, only late, and as a Work task; just the link to the
    // goal is lost.
    bug.goalId = QStringLiteral("g-gone");
    Records::save(db, bug);

    // Finished outside the Big 3.
    Records::save(db, completed(inPillar("o1", "Send invoices", "f-work"), on(4, 14)));
    // Finished through the launch project, so it adds to Work and to the goal's Saturday without
    // being a Big 3 row.
    Records::save(db, completed(task("o2", "Prepare slides", "Project", "p-launch"), on(8, 11)));
    Records::save(db, completed(inPillar("o3", "Tidy the desk", "f-work"), on(9, 22)));
    Records::save(db, completed(inPillar("o4", "Book a massage", "f-health"), on(6, 19)));

    // Not counted: 04:30 on the week's Monday belongs to the Sunday before; a
    // note; a trashed task; an Inbox task finished after 05:00 on Monday 10.
    Records::save(db, completed(inPillar("x1", "Early start", "f-work"), on(3, 4, 30)));
    WendrilTask note = completed(inPillar("x2", "Meeting notes", "f-work"), on(5, 12));
    // Type 0 makes it a note, which is not counted although it carries a completion time.
    note.taskType = 0;
    Records::save(db, note);
    WendrilTask trashed = completed(inPillar("x3", "Trashed", "f-work"), on(4, 12));
    trashed.trashedAt = on(5);
    Records::save(db, trashed);
    // Had it counted, the number finished in no pillar would be 1 instead of 0.
    Records::save(db, completed(task("x4", "Late inbox"), on(10, 6)));

    // Dated for Friday and never placed: past its day.
    WendrilTask passport = inPillar("p1", "Renew passport", "f-health");
    // Has a day but no pinned type, so it makes no Big 3 row. It alone forms the count of tasks
    // past their day; b2 and b6 are open and past theirs too, but belong to the Big 3.
    passport.plannedAt = on(7, 10);
    Records::save(db, passport);

    // The history began before the week.
    Records::save(db, event("x1", ActivityLog::Action::created, on(1), {}));
}

WeekReview loadWeek(DatabaseQueue& queue)
{
    // The default schedule, Monday morning, and the fixed review time select the week of 3 to 9
    // March. Changes to the seed must be written before this call, as the review is a snapshot.
    return queue.read([](Database& db) {
        return WeekReview::load(db, WeekReviewSchedule{}, reviewTime, std::nullopt, berlin);
    });
}

using Mark = WeekReview::Mark;

WeekReview::Big3Row row(const char* id, const char* title, DayOutcome outcome, Mark mark, bool serves = false)
{
    return {id, title, outcome, mark, serves};
}

TEST(WeekReview, LoadsAWeekWithHistoryBeforeIt)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) { seedWeek(db); });
    const WeekReview review = loadWeek(*queue);

    // Each day holds its midnight, whether it counts, and its rows in order. Saturday and Sunday
    // count although they are empty, because counting depends on the history and not on the rows.
    const std::vector<WeekReview::Day> expectedDays = {
        {on(3, 0),
            true,
            {row("b1", "Draft the plan", DayOutcome::completed(), Mark::Done, true),
                row("b2", "Call the bank", DayOutcome::carried(), Mark::Missed),
                row("b3", "Old idea", DayOutcome::canceled(), Mark::LetGo)}},
        {on(4, 0),
            true,
            {row("b4", "Write the brief", DayOutcome::doneLate(), Mark::Done, true),
                row("b5", "Stretch", DayOutcome::moved(on(5, 0)), Mark::Missed)}},
        {on(5, 0),
            true,
            {row("b6", "Review budget", DayOutcome::carried(), Mark::Missed),
                row("b5", "Stretch", DayOutcome::completed(), Mark::Done)}},
        {on(6, 0),
            true,
            {row("b7", "Gym session", DayOutcome::completed(), Mark::Done),
                row("b8", "Plan the trip", DayOutcome::moved(std::nullopt), Mark::Missed)}},
        {on(7, 0), true, {row("b9", "Fix the bug", DayOutcome::doneLate(), Mark::Done)}},
        {on(8, 0), true, {}},
        {on(9, 0), true, {}},
    };
    EXPECT_EQ(review.days, expectedDays);
    // The fields after the name are the number finished, its share of all finished in pillars, the
    // target percentage and the target share. Work has b1, b4, b9, o1, o2 and o3; Health has b5,
    // b7 and o4. The 6.0 matters, since 6 / 9 in whole numbers is 0.
    const std::vector<WeekReview::Pillar> expectedPillars = {
        {"f-work", "Work", 6, 6.0 / 9, 40.0, 0.4},
        {"f-health", "Health", 3, 3.0 / 9, std::nullopt, std::nullopt},
    };
    EXPECT_EQ(review.pillars, expectedPillars);
    EXPECT_EQ(review.noPillarCount, 0);
    EXPECT_EQ(review.otherDone, 4);
    EXPECT_TRUE(review.hasGoals);
    EXPECT_EQ(review.pastItsDayCount, 1);

    ASSERT_EQ(review.focus.size(), 1u);
    EXPECT_EQ(review.focus[0].id, QStringLiteral("g-launch"));
    EXPECT_EQ(review.focus[0].title, QStringLiteral("Ship the launch"));
    // Tasks are listed under the day they were finished, not planned: the brief was planned for
    // Tuesday but stands under Wednesday.
    EXPECT_EQ(review.focusTooltip(review.focus[0]),
        QStringLiteral("Mon 3 Mar: Draft the plan\nWed 5 Mar: Write the brief\nSat 8 Mar: Prepare slides"));

    // What the assistant reads out and the receipt, word for word.
    EXPECT_EQ(review.pemmoBlock(),
        QStringLiteral("- Week: 3 – 9 March.\n"
                       "- Big 3: 5 of 9 done, 2 served a goal. You also finished 4 other tasks.\n"
                       "- Finished this week: 9 tasks.\n"
                       "- Pillars: Work 6 (67%, target 40%), Health 3 (33%)."));
    // Rows are counted, not tasks: b5 adds two to the nine, one missed and one done.
    EXPECT_EQ(review.receipt(), QStringLiteral("5 of 9 done"));
    EXPECT_EQ(review.receiptTooltip(),
        QStringLiteral("9 Big 3 rows on this week’s day pages, 5 done.\n1 more was let go and is not counted."));
    EXPECT_EQ(review.pillarTooltip(review.pillars[0]),
        QStringLiteral("Work · 6 of 9 finished in pillars (67%) · target 40%"));
    EXPECT_EQ(review.eyebrow(), QStringLiteral("Weekly review"));
    EXPECT_EQ(review.pastItsDayLine(), QStringLiteral("1 passed without a plan"));

    EXPECT_EQ(review.dayTooltip(review.days[0]),
        QStringLiteral("Mon 3 Mar\nDraft the plan · Done\nCall the bank · Not done\nOld idea · Let go, not counted"));
    EXPECT_EQ(review.dayTooltip(review.days[1]),
        QStringLiteral("Tue 4 Mar\nWrite the brief · Done later\nStretch · Carried to Wed"));
    EXPECT_EQ(review.dayTooltip(review.days[3]),
        QStringLiteral("Thu 6 Mar\nGym session · Done\nPlan the trip · Unscheduled"));
    EXPECT_EQ(review.dayTooltip(review.days[5]), QStringLiteral("Sat 8 Mar\nNo Big 3"));
    EXPECT_EQ(review.dayLetter(review.days[0]), QStringLiteral("M"));

    // A new load of the same data is the same review.
    EXPECT_EQ(loadWeek(*queue), review);
}

TEST(WeekReview, AFirstWeekCountsFromTheDayTheHistoryStarts)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        // The seed comes first because the DELETE below must find its events. It removes the
        // creation on 1 March and both events of b5, which moves the start of the history to
        // Thursday 6 March.
        seedWeek(db);
        // The log now starts with Thursday's pin of "Plan the trip".
        db.execute(QStringLiteral("DELETE FROM activity_log WHERE timestamp < ?"), {RowTimestamp::format(on(6, 0))});
        // Finished in no listed pillar: the Inbox, a project under a deleted
        // pillar, the pillar reserved as the Inbox.
        Records::save(db, completed(task("n1", "Water plants"), on(7, 12)));
        // Its project still exists, but the pillar above it is deleted, so it counts as finished
        // in no pillar.
        Records::save(db, completed(task("n2", "Fix the shed", "Project", "p-side"), on(8, 10)));
        Records::save(db, completed(inPillar("n3", "File receipts", "f-inbox"), on(9, 9)));
    });
    const WeekReview review = loadWeek(*queue);

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Days before the history starts lose their rows as well as their count, even where the
        // tasks are still planned or finished on them.
        EXPECT_FALSE(review.days[size_t(i)].isCounted);
        EXPECT_TRUE(review.days[size_t(i)].big3.empty());
    }
    EXPECT_EQ(review.days[3].big3,
        (std::vector<WeekReview::Big3Row>{row("b7", "Gym session", DayOutcome::completed(), Mark::Done),
            row("b8", "Plan the trip", DayOutcome::moved(std::nullopt), Mark::Missed)}));
    EXPECT_EQ(review.uncountedDays(), (QSet<QString>{"2025-03-03", "2025-03-04", "2025-03-05"}));
    EXPECT_EQ(review.noPillarCount, 3);
    // o1 was finished on Tuesday, before the history, and drops out. That leaves o2, o3 and o4
    // plus the three tasks added above.
    EXPECT_EQ(review.otherDone, 6);

    EXPECT_TRUE(review.isFirstWeek());
    EXPECT_EQ(review.eyebrow(), QStringLiteral("First week"));
    // Eight tasks are finished, the two Big 3 ones and six others, but the percentages are taken
    // of the five in a pillar: Work has 3 of 5, or 60%. The three without a pillar are named
    // apart.
    EXPECT_EQ(review.pemmoLines(),
        (QStringList{"Your first week in Wendril: 6 – 9 March.",
            "Big 3: 2 of 3 done, 0 served a goal. You also finished 6 other tasks.",
            "Finished this week: 8 tasks.",
            "Pillars: Work 3 (60%, target 40%), Health 2 (40%). No pillar: 3."}));
    EXPECT_EQ(review.noPillarTooltip(), QStringLiteral("3 finished in no pillar: Inbox, or a project with no pillar"));
    EXPECT_EQ(review.dayTooltip(review.days[0]), QStringLiteral("Mon 3 Mar\nBefore Wendril"));
    // The goal's Monday and Wednesday belong to no history.
    ASSERT_EQ(review.focus.size(), 1u);
    EXPECT_EQ(review.focusTooltip(review.focus[0]), QStringLiteral("Sat 8 Mar: Prepare slides"));
}

// A percentage of 0 sets no target, as none does; past 100 the target share
// stops at the whole.
TEST(WeekReview, APillarTargetComesFromAPercentageAboveZeroAndStopsAtTheWhole)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        seedWeek(db);
        // Health had no percentage in the seed, so its expected row is the same as before: 0 and
        // no value must give the same result.
        db.execute(QStringLiteral("UPDATE folder SET percentage = 0 WHERE id = 'f-health'"));
        Records::save(db, pillar("f-rest", "Rest", 150, 4));
    });
    const WeekReview review = loadWeek(*queue);
    const std::vector<WeekReview::Pillar> expectedPillars = {
        {"f-work", "Work", 6, 6.0 / 9, 40.0, 0.4},
        {"f-health", "Health", 3, 3.0 / 9, std::nullopt, std::nullopt},
        {"f-rest", "Rest", 0, 0, 150.0, 1.0},
    };
    // Rest is listed although nothing was finished in it. Its percentage stays at 150 and is
    // printed so, while the target share is capped at 1.0.
    EXPECT_EQ(review.pillars, expectedPillars);
    EXPECT_EQ(review.pillarSentence(), QStringLiteral("Pillars: Work 6 (67%, target 40%), Health 3 (33%), Rest 0 (0%, target 150%)."));
    EXPECT_EQ(review.pillarTooltip(review.pillars[1]), QStringLiteral("Health · 3 of 9 finished in pillars (33%)"));
}

TEST(WeekReview, AnEmptyLogCountsNothing)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        seedWeek(db);
        // The tasks remain, nine of them finished in the week. With no event there is no history
        // start, so none of them counts.
        db.execute(QStringLiteral("DELETE FROM activity_log"));
    });
    const WeekReview review = loadWeek(*queue);
    for (const WeekReview::Day& day : review.days) {
        EXPECT_FALSE(day.isCounted);
        EXPECT_TRUE(day.big3.empty());
    }
    EXPECT_EQ(review.finished(), 0);
    EXPECT_EQ(review.otherDone, 0);
    // The focus goal itself is still listed; only its dots lose their tasks.
    ASSERT_EQ(review.focus.size(), 1u);
    for (const GoalDot& dot : review.focus[0].dots)
        EXPECT_TRUE(dot.taskTitles.isEmpty());
    // A first week needs a history that starts within it; no history at all is not a first week.
    EXPECT_FALSE(review.isFirstWeek());
    EXPECT_TRUE(review.isEmpty());
    EXPECT_EQ(review.pemmoLines(),
        (QStringList{"Week: 3 – 9 March.", "Nothing was planned or finished this week."}));
}

TEST(WeekReview, BigThreeRowsFollowTheTaskAsItIsNow)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        seedWeek(db);
        // Deleted since; turned into a note since; let go since it was carried.
        db.execute(QStringLiteral("DELETE FROM task WHERE id = ?"), {QStringLiteral("b7")});
        // A note makes no Big 3 row, so Wednesday keeps just b5.
        db.execute(QStringLiteral("UPDATE task SET task_type = 0 WHERE id = ?"), {QStringLiteral("b6")});
        db.execute(QStringLiteral("UPDATE task SET canceled = 1, canceled_at = ? WHERE id = ?"),
            {RowTimestamp::format(on(9, 12)), QStringLiteral("b2")});
    });
    const WeekReview review = loadWeek(*queue);
    // The outcome tells how Monday ended and stays carried, while the mark follows the task's
    // present state and turns to let go.
    EXPECT_EQ(review.days[0].big3[1], row("b2", "Call the bank", DayOutcome::carried(), Mark::LetGo));
    EXPECT_EQ(review.days[2].big3,
        (std::vector<WeekReview::Big3Row>{row("b5", "Stretch", DayOutcome::completed(), Mark::Done)}));
    EXPECT_EQ(review.days[3].big3,
        (std::vector<WeekReview::Big3Row>{row("b8", "Plan the trip", DayOutcome::moved(std::nullopt), Mark::Missed)}));
    // Losing a row does not stop the day from counting.
    EXPECT_TRUE(review.days[3].isCounted);
    // Of the seed's ten rows, b6 and b7 are gone, and b2 and b3 are let go, which leaves six. Done
    // are b1, b4, b5 on Wednesday and b9.
    EXPECT_EQ(review.receipt(), QStringLiteral("4 of 6 done"));
}

}  // namespace
}  // namespace wendril
