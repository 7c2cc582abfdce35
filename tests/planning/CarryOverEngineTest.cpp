/*
 * Checks how CarryOverEngine offers tasks left open on past days again as suggestion rows, called
 * ghosts here, by running it against a migrated in-memory database. The helpers build tasks,
 * ghosts and follow-ups around a fixed clock; a test saves them, calls the engine with that clock
 * passed in, then reads the task_suggestion rows back. A database is opened per test, or per table
 * case, so rows do not leak from one into another. The expectations follow a ghost from candidate
 * to pending row and on to expired or superseded, and compare exact counts, order and wording.
 */
#include "planning/CarryOverEngine.h"

#include "coding/Records.h"
#include "models/ActivityLog.h"
#include "models/FollowUp.h"
#include "models/Goal.h"
#include "models/TaskSuggestion.h"
#include "models/WendrilTask.h"
#include "support/TestDatabase.h"
#include "support/WriteFixtures.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace wendril {
namespace {

// Days are reckoned in Berlin (an hour ahead of UTC in March), so day bounds
// are no UTC midnights, with English weekday names.
const Calendar berlin(QTimeZone("Europe/Berlin"), Qt::Monday, QLocale(QLocale::English, QLocale::UnitedStates));

// Month and year are fixed, so a bare number names a day: on(8) is Sunday the 8th at 00:00 in
// Berlin, which is 23:00 UTC on the 7th. The day must lie between 1 and 31, or the QDate is
// invalid.
QDateTime on(int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), berlin.timeZone());
}

// The active day is Monday 9 March; the engine runs at 10:00.
const QDateTime activeDay = on(9);
// Passed to the engine in place of the system clock and expected back in created_at and
// resolvedAt. Both constants are built by on(), which reads berlin, so they must stay below it:
// constants at this level are initialised from top to bottom.
const QDateTime now = on(9, 10);

// The defaults give a task the engine would carry: open, planned at 09:00 and placed in a section.
// Passing std::nullopt as pinnedType leaves it planned but unplaced, which keeps it out of the
// carry candidates although pinnedAt is still set.
WendrilTask planned(const QString& id, int day, std::optional<qint64> pinnedType = 1, double sortIndex = 0)
{
    WendrilTask t = test::task(id, QStringLiteral("Task ") + id, on(1, 8));
    t.plannedAt = on(day, 9);
    t.pinnedType = pinnedType;
    t.pinnedAt = on(day, 8);
    t.sortIndexPinned = sortIndex;
    return t;
}

// The ref doubles as the title. resolvedAt stays unset even for an answered status, so a test can
// tell whether the engine stamped the row. createdAt is Sunday at 06:00; a test that compares it
// with the time of a pin has to set its own.
TaskSuggestion ghost(const QString& id, const QString& ref, const std::optional<QString>& date,
    SuggestionStatus status = SuggestionStatus::Pending, const QString& source = QStringLiteral("carry_over"))
{
    TaskSuggestion s;
    s.id = id;
    s.date = date;
    s.title = ref;
    s.source = source;
    s.sourceRef = ref;
    s.status = status;
    s.createdAt = on(8, 6);
    return s;
}

// State is left at the model's default, which the engine treats as still waiting; tests of a
// closed wait set it to Done. The id derives from the task id, so a second follow-up for the same
// task would need another id.
FollowUp waitingOn(const QString& taskId)
{
    FollowUp f;
    f.id = QStringLiteral("follow-") + taskId;
    f.taskId = taskId;
    f.personName = QStringLiteral("Ana");
    f.followUpOn = QStringLiteral("2026-03-12");
    f.createdAt = on(7, 9);
    return f;
}

// Sorting by id last settles ties between ghosts of one task and day, so two snapshots of the
// table can be compared as whole vectors.
std::vector<TaskSuggestion> suggestions(Database& db)
{
    return Records::fetchAll<TaskSuggestion>(db, QStringLiteral("ORDER BY date, source_ref, id"));
}

// The row must exist, because the optional is dereferenced without a check.
TaskSuggestion suggestion(Database& db, const QString& id)
{
    return *Records::fetchByKey<TaskSuggestion>(db, id);
}

// Keeps the order of the input, so comparing the result also checks the order in which the engine
// ranks its candidates.
std::vector<QString> ids(const std::vector<WendrilTask>& tasks)
{
    std::vector<QString> result;
    for (const WendrilTask& t : tasks)
        result.push_back(t.id);
    return result;
}

// Sorted by task id, not by the engine's ranking: Sunday's tasks come out here as sun-a, sun-b,
// while computeCandidates gives sun-b, sun-a.
std::vector<QString> pendingRefs(Database& db, const QString& date)
{
    return db.fetchColumn<QString>(QStringLiteral("SELECT source_ref FROM task_suggestion WHERE source = 'carry_over' "
                                                  "AND status = 'pending' AND date = ? ORDER BY source_ref"),
        {date});
}

// Returns the number of ghosts written, not of rows changed. With the default lookback of 7 the
// days examined before Monday the 9th run from the 2nd to the 8th, so the whole stored week is in
// reach.
int sync(Database& db, const std::optional<QString>& lastClosedDate = std::nullopt, int lookback = 7)
{
    return CarryOverEngine::syncSuggestions(db, activeDay, lastClosedDate, now, lookback, berlin);
}

// The week before Monday 9 March:
// - Sunday 8: "sun-b" (Big 3, first) and "sun-a" (Other, second), still
//   open; a note, a finished task and a task waiting on someone.
// - Thursday 5: "thu", open, filed in a project.
// - Tuesday 3: only a task planned but never placed in a section.
void storeWeek(Database& db)
{
    // Saved before sun-b but with the higher sort index, so the expected order sun-b, sun-a cannot
    // come from the order of insertion.
    Records::save(db, planned(QStringLiteral("sun-a"), 8, 1, 2));
    Records::save(db, planned(QStringLiteral("sun-b"), 8, 0, 1));
    WendrilTask note = planned(QStringLiteral("sun-note"), 8);
    note.taskType = 0;
    WendrilTask done = planned(QStringLiteral("sun-done"), 8);
    done.completed = true;
    Records::save(db, note);
    Records::save(db, done);
    Records::save(db, planned(QStringLiteral("sun-waiting"), 8));
    Records::save(db, waitingOn(QStringLiteral("sun-waiting")));
    // The project link has to reappear in the ghost's parentable_id. The recurring flag is set to
    // show that it does not keep a task from being carried.
    WendrilTask thursday = planned(QStringLiteral("thu"), 5, 2);
    thursday.parentableId = QStringLiteral("project-1");
    thursday.parentableType = QStringLiteral("Project");
    thursday.integrationRecurring = true;
    Records::save(db, thursday);
    Records::save(db, planned(QStringLiteral("tue-unplaced"), 3, std::nullopt));
}

TEST(CarryOverEngine, WritesOneGhostPerOpenPlannedTaskWithTheExactColumns)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        storeWeek(db);
        // The later day comes first and its tasks keep their rank within the day. The note, the
        // finished task, the waiting task and the unplaced one are absent.
        EXPECT_EQ(ids(CarryOverEngine::computeCandidates(db, activeDay, std::nullopt, 7, berlin)),
            (std::vector<QString>{"sun-b", "sun-a", "thu"}));
        EXPECT_EQ(sync(db), 3);

        // Read as raw columns rather than through the model, so the stored text itself is checked,
        // down to the milliseconds in created_at.
        const std::vector<Row> rows = db.fetchAll(QStringLiteral("SELECT * FROM task_suggestion ORDER BY source_ref"));
        ASSERT_EQ(rows.size(), 3u);
        // Ids must be stored in upper case and without braces, whereas QUuid::toString() gives
        // lower case with braces by default.
        const QRegularExpression upperUuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
        // Sunday is one day before the active Monday, so it reads as yesterday; Thursday is four
        // days back and gets its weekday. An empty SqlValue stands for NULL, the parent of a task
        // filed nowhere.
        const std::map<QString, std::pair<QString, SqlValue>> expected = {
            {"sun-a", {"Planned yesterday", SqlValue()}},
            {"sun-b", {"Planned yesterday", SqlValue()}},
            {"thu", {"Planned Thursday", SqlValue("project-1")}},
        };
        for (const Row& row : rows) {
            const QString ref = row[QStringLiteral("source_ref")].toText();
            SCOPED_TRACE(ref.toStdString());
            const QString id = row[QStringLiteral("id")].toText();
            EXPECT_TRUE(upperUuid.match(id).hasMatch()) << id.toStdString();
            EXPECT_FALSE(QUuid::fromString(id).isNull());
            // The day is stored as the Berlin calendar day, while created_at below is in UTC.
            // Midnight on the 9th in Berlin is still the 8th in UTC, so a date derived from the
            // UTC instant would be a day early.
            EXPECT_EQ(row[QStringLiteral("date")], SqlValue("2026-03-09"));
            EXPECT_EQ(row[QStringLiteral("title")], SqlValue(QStringLiteral("Task ") + ref));
            EXPECT_EQ(row[QStringLiteral("reason")], SqlValue(expected.at(ref).first));
            EXPECT_EQ(row[QStringLiteral("source")], SqlValue("carry_over"));
            EXPECT_EQ(row[QStringLiteral("parentable_id")], expected.at(ref).second);
            EXPECT_EQ(row[QStringLiteral("status")], SqlValue("pending"));
            EXPECT_EQ(row[QStringLiteral("created_at")], SqlValue("2026-03-09 09:00:00.000"));  // 10:00 in Berlin
            for (const char* column :
                {"target_section", "suggested_task_type", "resolved_at", "accepted_task_id", "goal_id"})
                EXPECT_TRUE(row[QString::fromLatin1(column)].isNull()) << column;
        }
        EXPECT_NE(rows[0][QStringLiteral("id")], rows[1][QStringLiteral("id")]);
    });
}

TEST(CarryOverEngine, RunningAgainOnTheSameDayWritesNothing)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        storeWeek(db);
        ASSERT_EQ(sync(db), 3);
        // The snapshot holds ids and creation times. A second run that deleted and rewrote the
        // same ghosts would give them new ids and fail the comparison, even if its count looked
        // right.
        const std::vector<TaskSuggestion> first = suggestions(db);
        EXPECT_EQ(sync(db), 0);
        EXPECT_EQ(suggestions(db), first);
    });
}

TEST(CarryOverEngine, ATaskDeclinedOnAnyDayIsNeverCarriedAgain)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        storeWeek(db);
        // Declined on Friday for a plan of Thursday; still planned on Thursday.
        Records::save(db, ghost("old", "thu", "2026-03-06", SuggestionStatus::Declined));
        // The decline is dated the 6th and the run is for the 9th, so a decline is matched by task
        // and not by day. Of the three candidates, thu drops out.
        EXPECT_EQ(sync(db), 2);
        EXPECT_EQ(pendingRefs(db, "2026-03-09"), (std::vector<QString>{"sun-a", "sun-b"}));
    });
}

TEST(CarryOverEngine, TheDayFlipExpiresYesterdaysGhostsAndWritesTheNewDays)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        storeWeek(db);
        // Two ghosts that must not get in the way: the sync below still writes all three Monday
        // ghosts, although thu already has an undated carry ghost and sun-a a pending brief one.
        Records::save(db, ghost("undated", "thu", std::nullopt));
        Records::save(db, ghost("brief", "sun-a", "2026-03-08", SuggestionStatus::Pending, "brief"));
        ASSERT_EQ(sync(db), 3);
        // "sun-a" is done on Monday; the rest is still open on Tuesday.
        WendrilTask done = *Records::fetchByKey<WendrilTask>(db, QStringLiteral("sun-a"));
        done.completed = true;
        Records::save(db, done);

        const QDateTime tuesday = on(10);
        const QDateTime later = on(10, 6);
        // Before the flip, nothing is due to expire.
        EXPECT_EQ(CarryOverEngine::expireStale(db, activeDay, now, berlin), 0);
        // Expiry goes by the ghost's date and not by the state of its task: all three Monday
        // ghosts lapse, including that of sun-a, which has been completed.
        EXPECT_EQ(CarryOverEngine::expireStale(db, tuesday, later, berlin), 3);
        for (const TaskSuggestion& s : suggestions(db)) {
            SCOPED_TRACE(s.id.toStdString());
            if (s.date == QStringLiteral("2026-03-09")) {
                EXPECT_EQ(s.status, SuggestionStatus::Expired);
                EXPECT_EQ(s.resolvedAt, later);
            } else {
                // Undated carry ghosts and brief ghosts are not the expiry's.
                EXPECT_EQ(s.status, SuggestionStatus::Pending);
                EXPECT_EQ(s.resolvedAt, std::nullopt);
            }
        }
        // A ghost that lapsed on Monday does not stop its task from being offered on Tuesday. Only
        // sun-a is gone, because it is completed, which leaves two.
        EXPECT_EQ(CarryOverEngine::syncSuggestions(db, tuesday, std::nullopt, later, 7, berlin), 2);
        EXPECT_EQ(pendingRefs(db, "2026-03-10"), (std::vector<QString>{"sun-b", "thu"}));
        const std::vector<QString> reasons = db.fetchColumn<QString>(
            QStringLiteral("SELECT reason FROM task_suggestion WHERE date = '2026-03-10' ORDER BY source_ref"));
        // The reason is worked out afresh for the new day. Seen from Tuesday the 10th, Sunday is
        // two days back and is no longer yesterday.
        EXPECT_EQ(reasons, (std::vector<QString>{"Planned Sunday", "Planned Thursday"}));
    });
}

TEST(CarryOverEngine, ReconcileSupersedesCarryGhostsWhoseTaskMovedOn)
{
    struct Case {
        const char* name;
        std::function<void(WendrilTask&)> change;
        bool stale;
    };
    // A carry ghost holds only while its task is open, placed and planned before the active day.
    // The bound is exact: 23:59 on Sunday keeps the ghost, while 00:00 on Monday makes it stale.
    const std::vector<Case> cases = {
        {"unchanged", [](WendrilTask&) {}, false},
        {"planned later on its own day", [](WendrilTask& t) { t.plannedAt = on(8, 23, 59); }, false},
        {"completed", [](WendrilTask& t) { t.completed = true; }, true},
        {"canceled", [](WendrilTask& t) { t.canceled = true; }, true},
        {"archived", [](WendrilTask& t) { t.archived = true; }, true},
        {"trashed", [](WendrilTask& t) { t.trashedAt = on(9, 8); }, true},
        {"in Someday", [](WendrilTask& t) { t.someday = true; }, true},
        {"taken out of its section", [](WendrilTask& t) { t.pinnedType.reset(); }, true},
        {"unplanned", [](WendrilTask& t) { t.plannedAt.reset(); }, true},
        {"brought to the active day", [](WendrilTask& t) { t.plannedAt = activeDay; }, true},
        {"moved to a later day", [](WendrilTask& t) { t.plannedAt = on(12, 9); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto queue = test::migratedMemoryDatabase();
        queue->write([&](Database& db) {
            WendrilTask t = planned("t", 8);
            c.change(t);
            Records::save(db, t);
            Records::save(db, ghost("g", "t", "2026-03-09"));
            // Asked before reconcile changes anything, so the check and the action are held to the
            // same verdict for each case.
            EXPECT_EQ(CarryOverEngine::needsReconcile(db, activeDay, berlin), c.stale);
            EXPECT_EQ(CarryOverEngine::reconcile(db, activeDay, now, berlin), c.stale ? 1 : 0);
            const TaskSuggestion after = suggestion(db, "g");
            EXPECT_EQ(after.status, c.stale ? SuggestionStatus::Superseded : SuggestionStatus::Pending);
            EXPECT_EQ(after.resolvedAt, c.stale ? std::optional<QDateTime>(now) : std::nullopt);
            // False in both outcomes: a valid ghost needs no work, and a superseded one is no
            // longer pending, so a second pass has nothing left to do.
            EXPECT_FALSE(CarryOverEngine::needsReconcile(db, activeDay, berlin));
        });
    }
}

TEST(CarryOverEngine, ReconcileSupersedesGhostsOfMissingOrWaitingTasksOnly)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        Records::save(db, planned("waiting", 8));
        Records::save(db, planned("closed-wait", 8, 1, 1));
        // A follow-up blocks its task only while it is open. Marked Done here, or carrying a
        // deletedAt below, it stays in the table but no longer makes the task count as waiting.
        FollowUp closed = waitingOn("closed-wait");
        closed.state = FollowUpState::Done;
        Records::save(db, closed);
        Records::save(db, planned("deleted-wait", 8, 1, 2));
        FollowUp deleted = waitingOn("deleted-wait");
        deleted.deletedAt = on(8, 12);
        Records::save(db, deleted);
        // No task with the id "gone" is saved, so this ghost points at nothing. It is one of the
        // two expected to be superseded; the other is the ghost of the waiting task.
        Records::save(db, ghost("g-missing", "gone", "2026-03-09"));
        Records::save(db, ghost("g-waiting", "waiting", "2026-03-09"));
        Records::save(db, waitingOn("waiting"));
        Records::save(db, ghost("g-closed-wait", "closed-wait", "2026-03-09"));
        Records::save(db, ghost("g-deleted-wait", "deleted-wait", "2026-03-09"));
        // Answered ghosts and ghosts of no task are never touched.
        Records::save(db, ghost("g-declined", "gone", "2026-03-09", SuggestionStatus::Declined));
        TaskSuggestion noRef = ghost("g-no-ref", "x", "2026-03-09");
        noRef.sourceRef.reset();
        Records::save(db, noRef);

        EXPECT_EQ(CarryOverEngine::reconcile(db, activeDay, now, berlin), 2);
        const std::map<QString, SuggestionStatus> expected = {
            {"g-missing", SuggestionStatus::Superseded},
            {"g-waiting", SuggestionStatus::Superseded},
            {"g-closed-wait", SuggestionStatus::Pending},
            {"g-deleted-wait", SuggestionStatus::Pending},
            {"g-declined", SuggestionStatus::Declined},
            {"g-no-ref", SuggestionStatus::Pending},
        };
        for (const auto& [id, status] : expected)
            EXPECT_EQ(suggestion(db, id).status, status) << id.toStdString();
        // The fixture had no resolvedAt, so a value here would mean that reconcile had touched an
        // answered ghost.
        EXPECT_EQ(suggestion(db, "g-declined").resolvedAt, std::nullopt);
        // The waiting task is no candidate either.
        EXPECT_EQ(ids(CarryOverEngine::computeCandidates(db, activeDay, std::nullopt, 7, berlin)),
            (std::vector<QString>{"closed-wait", "deleted-wait"}));
    });
}

TEST(CarryOverEngine, ReconcileSupersedesBriefGhostsWhosePickWasTakenOrIsGone)
{
    // Says what is stored besides the ghost: the task alone, no task at all, or the task with an
    // open follow-up. The change function cannot express the last two, as it only edits the task.
    enum class Task { Saved, Missing, WaitingOnSomeone };
    struct Case {
        const char* name;
        std::function<void(WendrilTask&)> change;
        bool stale;
        Task task = Task::Saved;
    };
    // A brief ghost follows a different rule from a carry ghost: it proposes a task not yet
    // placed, so it turns stale once the task has a section and a plan for the active day or
    // later. A section alone is not enough: pinned on the 8th, the pick still stands on the 9th. A
    // plan for today without a section does not take it either.
    const std::vector<Case> cases = {
        {"still unplaced", [](WendrilTask&) {}, false},
        {"planned today without a section", [](WendrilTask& t) { t.plannedAt = on(9, 12); }, false},
        {"pinned on an earlier day", [](WendrilTask& t) { t.pinnedType = 1; t.plannedAt = on(8, 12); }, false},
        {"pinned today", [](WendrilTask& t) { t.pinnedType = 0; t.plannedAt = on(9, 12); }, true},
        {"pinned tomorrow", [](WendrilTask& t) { t.pinnedType = 2; t.plannedAt = on(10, 12); }, true},
        {"completed", [](WendrilTask& t) { t.completed = true; }, true},
        {"canceled", [](WendrilTask& t) { t.canceled = true; }, true},
        {"archived", [](WendrilTask& t) { t.archived = true; }, true},
        {"trashed", [](WendrilTask& t) { t.trashedAt = on(9, 8); }, true},
        {"in Someday", [](WendrilTask& t) { t.someday = true; }, true},
        {"missing", [](WendrilTask&) {}, true, Task::Missing},
        {"waiting on someone", [](WendrilTask&) {}, true, Task::WaitingOnSomeone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto queue = test::migratedMemoryDatabase();
        queue->write([&](Database& db) {
            // Starts as a bare pick with neither section nor plan, so each change below is the
            // single reason for its outcome.
            WendrilTask t = planned("t", 8, std::nullopt);
            t.plannedAt.reset();
            c.change(t);
            if (c.task != Task::Missing)
                Records::save(db, t);
            if (c.task == Task::WaitingOnSomeone)
                Records::save(db, waitingOn("t"));
            Records::save(db, ghost("b", "t", "2026-03-09", SuggestionStatus::Pending, "brief"));
            EXPECT_EQ(CarryOverEngine::needsReconcile(db, activeDay, berlin), c.stale);
            EXPECT_EQ(CarryOverEngine::reconcile(db, activeDay, now, berlin), c.stale ? 1 : 0);
            EXPECT_EQ(suggestion(db, "b").status, c.stale ? SuggestionStatus::Superseded : SuggestionStatus::Pending);
        });
    }
}

Goal goal(const QString& id)
{
    Goal g;
    g.id = id;
    g.description = QStringLiteral("Run a marathon");
    g.createdAt = on(1);
    return g;
}

TEST(CarryOverEngine, AReconcileHandsTheGoalOfATakenBriefPickToItsTask)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        // Two goals are needed to tell a goal that was kept from one that was handed over, since
        // all the ghosts below carry goal-1.
        Records::save(db, goal("goal-1"));
        Records::save(db, goal("goal-2"));
        // Brief ghosts written at 06:00 on Monday.
        const auto briefGhost = [&](const QString& id, const QString& ref, const QString& goalId) {
            TaskSuggestion s = ghost(id, ref, "2026-03-09", SuggestionStatus::Pending, "brief");
            // Replaces the default creation time of Sunday 06:00. With that default, the tasks
            // pinned on Sunday at 07:00 would count as pinned after the brief, and the early case
            // would no longer test a pin made before it.
            s.createdAt = on(9, 6);
            s.goalId = goalId;
            Records::save(db, s);
        };
        // Pinned at 07:00, after the brief: takes the goal.
        WendrilTask picked = planned("picked", 9, 0);
        picked.pinnedAt = on(9, 7);
        Records::save(db, picked);
        briefGhost("b-picked", "picked", "goal-1");
        // Pinned before the brief, but scheduled again after it: takes the goal.
        WendrilTask scheduled = planned("scheduled", 9, 1);
        scheduled.pinnedAt = on(8, 7);
        Records::save(db, scheduled);
        // The log entry at 07:00 is what sets this task apart from the early one below. Both were
        // pinned on Sunday, before the brief of Monday 06:00, but only this one was acted on after
        // it.
        ActivityLog moved;
        moved.id = QStringLiteral("log-1");
        moved.taskId = QStringLiteral("scheduled");
        moved.action = QStringLiteral("scheduled");
        moved.timestamp = on(9, 7);
        Records::save(db, moved);
        briefGhost("b-scheduled", "scheduled", "goal-1");
        // Pinned before the brief and not touched since: superseded, no goal.
        WendrilTask early = planned("early", 9, 1);
        early.pinnedAt = on(8, 7);
        Records::save(db, early);
        briefGhost("b-early", "early", "goal-1");
        // Already serving a goal of its own: keeps it.
        WendrilTask linked = planned("linked", 9, 0);
        linked.pinnedAt = on(9, 7);
        linked.goalId = QStringLiteral("goal-2");
        Records::save(db, linked);
        briefGhost("b-linked", "linked", "goal-1");

        // All four ghosts are superseded because their tasks are placed and planned for today.
        // Whether the goal moves is decided separately, and only two tasks receive it.
        EXPECT_EQ(CarryOverEngine::reconcile(db, activeDay, now, berlin), 4);
        const auto goalOf = [&](const QString& id) { return Records::fetchByKey<WendrilTask>(db, id)->goalId; };
        EXPECT_EQ(goalOf("picked"), QStringLiteral("goal-1"));
        // The handover must also raise the dirty flag, not just set the goal.
        EXPECT_TRUE(Records::fetchByKey<WendrilTask>(db, QStringLiteral("picked"))->goalIdDirty);
        EXPECT_EQ(goalOf("scheduled"), QStringLiteral("goal-1"));
        EXPECT_EQ(goalOf("early"), std::nullopt);
        EXPECT_EQ(goalOf("linked"), QStringLiteral("goal-2"));
        for (const char* id : {"b-picked", "b-scheduled", "b-early", "b-linked"})
            EXPECT_EQ(suggestion(db, id).status, SuggestionStatus::Superseded) << id;
    });
}

TEST(CarryOverEngine, LookbackAndLastClosedDayBoundTheDaysExamined)
{
    struct Case {
        const char* name;
        std::optional<QString> lastClosedDate;
        int lookback;
        std::vector<QString> expected;
    };
    // A lookback of n covers the n days before the active day: 3 reaches back to Friday the 6th
    // and misses thu, 4 reaches the 5th. Zero or less covers no day. The last closed day is itself
    // excluded, so closing Thursday drops thu while closing Wednesday keeps it. An unpadded date
    // is ignored: read as the 8th, it would have emptied the list.
    const std::vector<Case> cases = {
        {"no lookback", std::nullopt, 0, {}},
        {"negative lookback", std::nullopt, -3, {}},
        {"one day back", std::nullopt, 1, {"sun-b", "sun-a"}},
        {"three days back", std::nullopt, 3, {"sun-b", "sun-a"}},
        {"four days back", std::nullopt, 4, {"sun-b", "sun-a", "thu"}},
        {"closed on Thursday", QStringLiteral("2026-03-05"), 7, {"sun-b", "sun-a"}},
        {"closed on Sunday", QStringLiteral("2026-03-08"), 7, {}},
        {"closed on Wednesday", QStringLiteral("2026-03-04"), 7, {"sun-b", "sun-a", "thu"}},
        {"closed day not a day string", QStringLiteral("2026-3-08"), 7, {"sun-b", "sun-a", "thu"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto queue = test::migratedMemoryDatabase();
        queue->write([&](Database& db) {
            storeWeek(db);
            EXPECT_EQ(ids(CarryOverEngine::computeCandidates(db, activeDay, c.lastClosedDate, c.lookback, berlin)),
                c.expected);
        });
    }
    // A lookback of 0 writes no ghost, but the reconcile still runs.
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        storeWeek(db);
        Records::save(db, ghost("g", "gone", "2026-03-09"));
        // The return value counts written ghosts, so it is 0 although one ghost is superseded in
        // the same call.
        EXPECT_EQ(sync(db, std::nullopt, 0), 0);
        EXPECT_EQ(suggestion(db, "g").status, SuggestionStatus::Superseded);
        // Superseding updates the row in place; nothing is deleted or added.
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM task_suggestion")), 1);
    });
}

TEST(CarryOverEngine, ADayIsResolvedOnceEveryOpenTaskHasAnAnsweredGhostOfTheActiveDay)
{
    struct Case {
        const char* name;
        std::vector<TaskSuggestion> rows;
        int resolvedForActiveDay;
        int resolvedAnyDay;
        std::vector<QString> candidates;
    };
    // Sunday has two open tasks and is left out once both have an accepted or declined carry ghost
    // dated the active day. Two answers for sun-a count as one task, so 1 of 2 leaves the day
    // open. Answers dated the 8th raise the any-day count to 2 but not the count for the active
    // day, and the candidates follow the latter.
    const std::vector<Case> cases = {
        {"no answers", {}, 0, 0, {"sun-b", "sun-a", "thu"}},
        {"both answered today",
            {ghost("1", "sun-a", "2026-03-09", SuggestionStatus::Accepted),
                ghost("2", "sun-b", "2026-03-09", SuggestionStatus::Declined)},
            2, 2, {"thu"}},
        {"one answered twice",
            {ghost("1", "sun-a", "2026-03-09", SuggestionStatus::Accepted),
                ghost("2", "sun-a", "2026-03-09", SuggestionStatus::Declined)},
            1, 1, {"sun-b", "sun-a", "thu"}},
        {"answered on another day",
            {ghost("1", "sun-a", "2026-03-08", SuggestionStatus::Accepted),
                ghost("2", "sun-b", "2026-03-08", SuggestionStatus::Accepted)},
            0, 2, {"sun-b", "sun-a", "thu"}},
        {"expired and superseded do not count",
            {ghost("1", "sun-a", "2026-03-09", SuggestionStatus::Expired),
                ghost("2", "sun-b", "2026-03-09", SuggestionStatus::Superseded)},
            0, 0, {"sun-b", "sun-a", "thu"}},
        {"brief answers do not count",
            {ghost("1", "sun-a", "2026-03-09", SuggestionStatus::Accepted, "brief"),
                ghost("2", "sun-b", "2026-03-09", SuggestionStatus::Accepted, "brief")},
            0, 0, {"sun-b", "sun-a", "thu"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto queue = test::migratedMemoryDatabase();
        queue->write([&](Database& db) {
            // Stored without the note and the waiting task of storeWeek, which would keep Sunday
            // from ever being resolved.
            Records::save(db, planned(QStringLiteral("sun-a"), 8, 1, 2));
            Records::save(db, planned(QStringLiteral("sun-b"), 8, 0, 1));
            Records::save(db, planned(QStringLiteral("thu"), 5, 2));
            for (const TaskSuggestion& row : c.rows)
                Records::save(db, row);
            // Any moment of Sunday names the day.
            EXPECT_EQ(CarryOverEngine::resolvedCarrySuggestionCount(on(8, 15), activeDay, db, berlin),
                c.resolvedForActiveDay);
            EXPECT_EQ(CarryOverEngine::resolvedCarrySuggestionCount(on(8, 15), std::nullopt, db, berlin),
                c.resolvedAnyDay);
            // Candidates are dropped by whole days here, not by task: with one of two answered,
            // the answered task is still listed.
            EXPECT_EQ(ids(CarryOverEngine::computeCandidates(db, activeDay, std::nullopt, 7, berlin)), c.candidates);
        });
    }
    // A task waiting on someone (or a note) counts as open on its day but can
    // never be answered, so its day stays unresolved and offers the rest.
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        storeWeek(db);
        Records::save(db, ghost("1", "sun-a", "2026-03-09", SuggestionStatus::Accepted));
        Records::save(db, ghost("2", "sun-b", "2026-03-09", SuggestionStatus::Declined));
        Records::save(db, ghost("3", "sun-waiting", "2026-03-09", SuggestionStatus::Accepted));
        // Three answers are stored but only two count, as the one for the waiting task is left
        // out. That stays below the number of tasks open on Sunday.
        EXPECT_EQ(CarryOverEngine::resolvedCarrySuggestionCount(on(8), activeDay, db, berlin), 2);
        EXPECT_EQ(ids(CarryOverEngine::computeCandidates(db, activeDay, std::nullopt, 7, berlin)),
            (std::vector<QString>{"sun-b", "sun-a", "thu"}));
    });
}

TEST(CarryOverEngine, ALongCarryThatWentQuietIsNotOfferedAgain)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        storeWeek(db);
        // "long", planned on Wednesday, was offered Friday to Sunday and
        // let lapse each time.
        Records::save(db, planned("long", 4));
        // Builds one lapsed ghost for each of the 6th, 7th and 8th, each expired at 05:00 the next
        // morning. The day is padded to two digits to match the stored form, as in 2026-03-06.
        for (int day = 6; day <= 8; ++day) {
            TaskSuggestion s = ghost(QStringLiteral("q%1").arg(day), "long",
                QStringLiteral("2026-03-%1").arg(day, 2, 10, QLatin1Char('0')), SuggestionStatus::Expired);
            s.createdAt = on(day, 6);
            s.resolvedAt = on(day + 1, 5);
            Records::save(db, s);
        }
        // The quiet task is still a candidate; it is the sync below that leaves it out, writing 3
        // ghosts for 4 candidates. The day flip test shows that a single lapse is not enough for
        // this.
        EXPECT_EQ(ids(CarryOverEngine::computeCandidates(db, activeDay, std::nullopt, 7, berlin)),
            (std::vector<QString>{"sun-b", "sun-a", "thu", "long"}));
        EXPECT_EQ(sync(db), 3);
        EXPECT_EQ(pendingRefs(db, "2026-03-09"), (std::vector<QString>{"sun-a", "sun-b", "thu"}));
    });
}

TEST(CarryOverEngine, ReasonsAndPhrasesNameThePlanDays)
{
    // Monday 9 March; a plan day on Monday itself still reads as yesterday.
    const std::vector<std::pair<int, QString>> reasons = {
        {9, "Planned yesterday"},
        {8, "Planned yesterday"},
        {7, "Planned Saturday"},
        {3, "Planned Tuesday"},
        {2, "Planned last Monday"},
        {1, "Planned last Sunday"},
    };
    // Distance is counted in calendar days, not hours: from 21:00 on the 8th to 04:00 on the 9th
    // is seven hours, yet one day. Two to six days back give the bare weekday. At seven the name
    // would be that of the active day itself, so "last" is added.
    for (const auto& [day, reason] : reasons)
        EXPECT_EQ(CarryOverEngine::carryReason(on(day, 21), on(9, 4), berlin), reason) << day;

    struct Case {
        std::vector<QDateTime> days;
        QString phrase;
    };
    // Moments are first reduced to distinct days, so two on the 8th still read as yesterday. One
    // day is named by its weekday; several are summed up by the distance to the earliest, so the
    // 2nd, 8th and 5th seen from the 9th give 7 days. An empty list falls back to yesterday.
    const std::vector<Case> phrases = {
        {{}, "from yesterday"},
        {{on(8, 9), on(8, 20)}, "from yesterday"},
        {{on(8, 9), on(6, 9)}, "from the past 3 days"},
        {{on(7, 9)}, "from Saturday"},
        {{on(5, 9)}, "from Thursday"},
        {{on(3, 9)}, "from Tuesday"},
        {{on(2, 9), on(2, 23)}, "from last Monday"},
        {{on(2, 9), on(8, 9), on(5, 9)}, "from the past 7 days"},
    };
    for (const Case& c : phrases)
        EXPECT_EQ(CarryOverEngine::sourcePhrase(c.days, activeDay, berlin), c.phrase) << c.phrase.toStdString();
}

}  // namespace
}  // namespace wendril
