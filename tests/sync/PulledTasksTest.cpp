/*
 * Checks how pulled tasks are merged into local ones, and what a pull does to the follow-ups
 * attached to them. The merge table stores a local task, pulls a server copy with the same id and
 * compares the complete row, with local() and pulled() supplying base tasks that differ in visible
 * ways. Dirty bits, the new mark and a separate goal flag determine which values stay local. The
 * remaining tests go around that merge: closing follow-ups when the server finishes a task,
 * opening them from title markers, handling lists with repeated ids, and undoing a list that fails
 * halfway.
 */
#include "coding/Records.h"
#include "models/FollowUp.h"
#include "sql/Database.h"
#include "sql/DatabaseQueue.h"
#include "sync/SyncRows.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using namespace wendril;

namespace {

// Passed to the pulls as the current time, so no result depends on when the tests run.
const QDateTime now = test::utc(2026, 3, 10, 12, 0, 0);
// Local finish and trash times use this value and server ones use the next, so a stored time
// reveals which side it came from.
const QDateTime earlier = test::utc(2026, 3, 9, 8, 0, 0);
const QDateTime later = test::utc(2026, 3, 10, 9, 30, 0);
// Pinned to UTC so that day boundaries do not shift with the time zone of the machine.
const Calendar utcCalendar{QTimeZone::utc()};

// Builds a clean local task. The change runs last and can override any base value; it is checked
// first because calling an empty std::function throws.
WendrilTask local(std::function<void(WendrilTask&)> change = {})
{
    WendrilTask t = test::task(QStringLiteral("t1"), QStringLiteral("Local title"));
    t.description = QStringLiteral("local notes");
    t.plannedAt = test::utc(2026, 3, 10, 12, 0, 0);
    t.goalId = QStringLiteral("g-local");
    if (change)
        change(t);
    return t;
}

// Has the same id as local() but another title, notes, planned day and goal, so a value taken from
// the wrong side cannot pass unnoticed.
WendrilTask pulled(std::function<void(WendrilTask&)> change = {})
{
    WendrilTask t = test::task(QStringLiteral("t1"), QStringLiteral("Server title"));
    t.description = QStringLiteral("server notes");
    t.plannedAt = test::utc(2026, 3, 12, 12, 0, 0);
    t.goalId = QStringLiteral("g-server");
    t.updatedAt = later;
    if (change)
        change(t);
    return t;
}

// The flag and the field set are separate: a task can be dirty while its set names no field, and
// one case below depends on that.
void dirty(WendrilTask& t, TaskSyncFields fields)
{
    t.isDirty = true;
    t.dirtyFields = fields;
}

struct MergeCase {
    std::string name;
    WendrilTask local;
    WendrilTask pulled;
    // The stored row after the merge, built from the local or pulled copy.
    WendrilTask expected;
};

class PulledTaskMergeTest : public testing::TestWithParam<MergeCase> {};

TEST_P(PulledTaskMergeTest, StoresWhatTheRulesKeep)
{
    const MergeCase& c = GetParam();
    auto db = test::migratedMemoryDatabase();
    db->write([&](Database& d) { Records::insert(d, c.local); });
    // The return value tells whether a new row was created, which must be false here because the
    // id is already stored.
    const bool inserted =
        db->write([&](Database& d) { return SyncRows::persistPulledTask(c.pulled, d, now, utcCalendar); });
    EXPECT_FALSE(inserted) << "a known id is merged, never inserted";
    const WendrilTask stored = *db->read([](Database& d) { return Records::fetchByKey<WendrilTask>(d, QStringLiteral("t1")); });
    WendrilTask expected = c.expected;
    // Expected rows are built from in-memory copies, some of which lack the goal key. A row read
    // back is expected to have this flag set and no syncUpdatedAt, so both are levelled before the
    // full comparison.
    expected.hasGoalIdKey = true;
    expected.syncUpdatedAt.reset();
    EXPECT_EQ(stored, expected);
}

// Carries over the four completion and cancel values as one group. Trash is not part of it, so a
// case that expects the server's trash time sets it separately.
WendrilTask finishedBy(WendrilTask base, const WendrilTask& source)
{
    base.completed = source.completed;
    base.completedAt = source.completedAt;
    base.canceled = source.canceled;
    base.canceledAt = source.canceledAt;
    return base;
}

// Each block holds one rule: the local task, the pulled one and the expected row, which starts
// from whichever side should win and then changes only the exceptions.
std::vector<MergeCase> mergeCases()
{
    std::vector<MergeCase> cases;
    {
        // A clean row simply takes the server's copy.
        const WendrilTask l = local();
        const WendrilTask p = pulled();
        cases.push_back({"clean_row_takes_title_notes_plan_day_and_goal", l, p, p});
    }
    {
        // One dirty bit protects more than its own field: local notes and planned day stay too.
        // Completion and trash still come through, because their own bits are not set.
        const WendrilTask l = local([](WendrilTask& t) { dirty(t, TaskSyncFields::title); });
        const WendrilTask p = pulled([](WendrilTask& t) {
            t.completed = true;
            t.completedAt = later;
            t.trashedAt = later;
        });
        WendrilTask e = finishedBy(l, p);
        e.trashedAt = later;
        // The goal link does not depend on isDirty. It follows the server unless goalIdDirty is
        // set, which is why this line recurs in the dirty cases.
        e.goalId = p.goalId;
        cases.push_back({"dirty_title_keeps_local_values_but_takes_completion_trash_and_goal", l, p, e});
    }
    {
        const WendrilTask l = local([](WendrilTask& t) { dirty(t, TaskSyncFields::title); });
        const WendrilTask p = pulled([](WendrilTask& t) {
            t.canceled = true;
            t.canceledAt = later;
        });
        WendrilTask e = finishedBy(l, p);
        e.goalId = p.goalId;
        cases.push_back({"dirty_title_takes_a_server_cancel", l, p, e});
    }
    {
        // The completed bit guards the finish as a whole, cancel included. Otherwise the row could
        // end up both completed locally and canceled by the server.
        const WendrilTask l = local([](WendrilTask& t) {
            dirty(t, TaskSyncFields::completed);
            t.completed = true;
            t.completedAt = earlier;
        });
        const WendrilTask p = pulled([](WendrilTask& t) {
            t.canceled = true;
            t.canceledAt = later;
        });
        WendrilTask e = l;
        e.goalId = p.goalId;
        cases.push_back({"dirty_completed_bit_keeps_local_finish_against_a_server_cancel", l, p, e});
    }
    {
        // Without bits nothing says which field was edited, so the finish and the trash state are
        // both treated as possibly local and kept.
        const WendrilTask l = local([](WendrilTask& t) { dirty(t, TaskSyncFields()); });
        const WendrilTask p = pulled([](WendrilTask& t) {
            t.completed = true;
            t.completedAt = later;
            t.trashedAt = later;
        });
        WendrilTask e = l;
        e.goalId = p.goalId;
        cases.push_back({"dirty_without_bits_keeps_finish_and_trash", l, p, e});
    }
    {
        const WendrilTask l = local([](WendrilTask& t) {
            dirty(t, TaskSyncFields::title);
            // Title bit and server values match the earlier case that accepted completion and
            // trash. The new mark alone turns the result around.
            t.isNew = true;
        });
        const WendrilTask p = pulled([](WendrilTask& t) {
            t.completed = true;
            t.completedAt = later;
            t.trashedAt = later;
        });
        WendrilTask e = l;
        e.goalId = p.goalId;
        cases.push_back({"new_row_keeps_everything_but_the_goal", l, p, e});
    }
    {
        // Server finish and trash states are only ever added to a dirty row in these rules. An
        // open server copy does not reopen or restore the local task, even though only the title
        // bit is set.
        const WendrilTask l = local([](WendrilTask& t) {
            dirty(t, TaskSyncFields::title);
            t.completed = true;
            t.completedAt = earlier;
            t.trashedAt = earlier;
        });
        const WendrilTask p = pulled();
        WendrilTask e = l;
        e.goalId = p.goalId;
        cases.push_back({"dirty_row_stays_finished_and_trashed_when_the_server_is_not", l, p, e});
    }
    {
        // The local task is not trashed, and that too is a state worth keeping: with the trash bit
        // set, the server's trash time is ignored.
        const WendrilTask l = local([](WendrilTask& t) { dirty(t, TaskSyncFields::trash); });
        const WendrilTask p = pulled([](WendrilTask& t) { t.trashedAt = later; });
        WendrilTask e = l;
        e.goalId = p.goalId;
        cases.push_back({"dirty_trash_bit_keeps_the_local_trash_state", l, p, e});
    }
    {
        const WendrilTask l = local();
        const WendrilTask p = pulled([](WendrilTask& t) {
            // A missing key says nothing about the link, so g-local stays although everything else
            // is replaced.
            t.hasGoalIdKey = false;
            t.goalId.reset();
        });
        WendrilTask e = p;
        e.goalId = l.goalId;
        cases.push_back({"clean_row_without_goal_key_keeps_the_goal_link", l, p, e});
    }
    {
        // The row is otherwise clean, so all other values come from the server. The link keeps its
        // flag as well, since it still has to be sent.
        const WendrilTask l = local([](WendrilTask& t) { t.goalIdDirty = true; });
        const WendrilTask p = pulled();
        WendrilTask e = p;
        e.goalId = l.goalId;
        e.goalIdDirty = true;
        cases.push_back({"clean_row_with_unsent_goal_link_keeps_it", l, p, e});
    }
    {
        // Both protections apply together, so nothing from this pull remains and the expected row
        // is the local one itself.
        const WendrilTask l = local([](WendrilTask& t) {
            dirty(t, TaskSyncFields::title);
            t.goalIdDirty = true;
        });
        const WendrilTask p = pulled();
        cases.push_back({"dirty_row_with_unsent_goal_link_keeps_it", l, p, l});
    }
    {
        const WendrilTask l = local();
        // The counterpart to the missing key: here the key is present and empty, which means the
        // server removed the link, and the clean row must follow.
        const WendrilTask p = pulled([](WendrilTask& t) { t.goalId.reset(); });
        cases.push_back({"clean_row_takes_a_cleared_server_goal_link", l, p, p});
    }
    {
        // The server's copy clears the local quarantine marks of a clean row.
        const WendrilTask l = local([](WendrilTask& t) {
            t.syncQuarantinedAt = earlier;
            t.syncLastError = QStringLiteral("refused");
        });
        const WendrilTask p = pulled();
        cases.push_back({"clean_row_takes_the_server_sync_marks", l, p, p});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Rules, PulledTaskMergeTest, testing::ValuesIn(mergeCases()), test::RowName());

// --- Around the merge ---------------------------------------------------------

FollowUp openFollowUp(const QString& taskId)
{
    FollowUp followUp;
    // The id is derived from the task, which lets the test look it up as f-t1. The state is left
    // at its default, which the cases that close nothing expect to find as Open.
    followUp.id = QStringLiteral("f-") + taskId;
    followUp.taskId = taskId;
    followUp.personName = QStringLiteral("Ada");
    followUp.followUpOn = QStringLiteral("2026-03-17");
    followUp.createdAt = earlier;
    return followUp;
}

struct CloseCase {
    std::string name;
    // Has no effect when the task arrives with the pull, because no local row is inserted then.
    bool locallyCompleted;
    bool serverCompleted;
    bool serverCanceled;
    FollowUpState expected;
    bool arrives = false;  // no local row before the pull
};

class PulledTaskFollowUpTest : public testing::TestWithParam<CloseCase> {};

// The follow-up is stored before the pull, even in the cases where its task does not exist yet, so
// that an arriving finished task has something to close.
TEST_P(PulledTaskFollowUpTest, ServerFinishClosesTheOpenFollowUp)
{
    const CloseCase& c = GetParam();
    auto db = test::migratedMemoryDatabase();
    db->write([&](Database& d) {
        if (!c.arrives) {
            Records::insert(d, local([&](WendrilTask& t) {
                t.completed = c.locallyCompleted;
                t.completedAt = c.locallyCompleted ? std::optional(earlier) : std::nullopt;
            }));
        }
        Records::insert(d, openFollowUp(QStringLiteral("t1")));
    });
    db->write([&](Database& d) {
        SyncRows::persistPulledTask(pulled([&](WendrilTask& t) {
            t.completed = c.serverCompleted;
            // The time is set together with its flag, so a case never describes an open task with
            // a completion time.
            t.completedAt = c.serverCompleted ? std::optional(later) : std::nullopt;
            t.canceled = c.serverCanceled;
            t.canceledAt = c.serverCanceled ? std::optional(later) : std::nullopt;
        }),
            d, now, utcCalendar);
    });
    const FollowUp stored = *db->read([](Database& d) { return Records::fetchByKey<FollowUp>(d, QStringLiteral("f-t1")); });
    EXPECT_EQ(stored.state, c.expected);
}

// What closes a follow-up is the change from open to finished, not the finished state itself. A
// task already completed here sees no change, so its follow-up stays Open. A task that arrives
// finished counts as such a change. Completion gives Done and cancelling gives Cancelled.
INSTANTIATE_TEST_SUITE_P(States, PulledTaskFollowUpTest,
    testing::Values(CloseCase{"completed_on_the_server_closes_as_done", false, true, false, FollowUpState::Done},
        CloseCase{"canceled_on_the_server_closes_as_cancelled", false, false, true, FollowUpState::Cancelled},
        CloseCase{"already_completed_here_closes_nothing", true, true, false, FollowUpState::Open},
        CloseCase{"still_open_on_the_server_closes_nothing", false, false, false, FollowUpState::Open},
        CloseCase{"arriving_completed_closes_as_done", false, true, false, FollowUpState::Done, true},
        CloseCase{"arriving_canceled_closes_as_cancelled", false, false, true, FollowUpState::Cancelled, true}),
    test::RowName());

TEST(PulledTasksTest, UnknownIdIsInsertedAndTheSameIdLaterInTheListIsMerged)
{
    auto db = test::migratedMemoryDatabase();
    const WendrilTask first = pulled();
    const WendrilTask second = pulled([](WendrilTask& t) { t.title = QStringLiteral("Second copy"); });
    const bool inserted = db->write([&](Database& d) { return SyncRows::persistPulledTask(first, d, now, utcCalendar); });
    EXPECT_TRUE(inserted);
    // The id is known by now, so the list call has to merge. The row is clean and therefore takes
    // the second title.
    db->write([&](Database& d) { SyncRows::persistPulledTasks({second}, d, now, utcCalendar); });
    EXPECT_EQ(db->read([](Database& d) { return Records::fetchByKey<WendrilTask>(d, QStringLiteral("t1")); })->title,
        QStringLiteral("Second copy"));
}

// New tasks of a list go in together; a repeated id still merges into the
// copy before it, and each new task's waiting marker opens its follow-up.
TEST(PulledTasksTest, NewTasksOfAListAreInsertedInOrderAndARepeatedIdMerges)
{
    auto db = test::migratedMemoryDatabase();
    // Inserted first so that it has the lowest rowid, which makes the position of a merged row
    // visible in the later ordering.
    db->write([&](Database& d) { Records::insert(d, local([](WendrilTask& t) { t.id = QStringLiteral("known"); })); });
    const auto copy = [](const char* id, const char* title) {
        return pulled([&](WendrilTask& t) {
            t.id = QString::fromLatin1(id);
            t.title = QString::fromLatin1(title);
        });
    };
    db->write([&](Database& d) {
        // Five entries hold three new ids, one repeat and one known task. The repeat of "a" comes
        // after "b", so it has to find a copy from this same list that may not have been written
        // yet.
        SyncRows::persistPulledTasks({copy("a", "First"), copy("b", "Call #waiting @Ada"), copy("a", "First again"),
                                         copy("known", "Known, from the server"), copy("c", "Third")},
            d, now, utcCalendar);
    });
    const auto tasks = db->read(
        [](Database& d) { return Records::fetchAll<WendrilTask>(d, QStringLiteral("ORDER BY rowid")); });
    QStringList stored;
    for (const WendrilTask& task : tasks)
        stored << task.id + QLatin1Char('=') + task.title;
    // Joining id and title checks order and content at once. "a" keeps its first place but shows
    // the later title, and "known" is updated where it was.
    EXPECT_EQ(stored, QStringList({"known=Known, from the server", "a=First again", "b=Call #waiting @Ada",
                          "c=Third"}));
    const auto followUps = db->read([](Database& d) { return Records::fetchAll<FollowUp>(d); });
    // Stops the test here when the count is wrong, because calling front() on an empty vector is
    // undefined.
    ASSERT_EQ(followUps.size(), 1u);
    EXPECT_EQ(followUps.front().taskId, QStringLiteral("b"));
}

// The local title has no marker; it arrives through a merge into an existing row. The marker must
// be read there as well, not only when a task is inserted.
TEST(PulledTasksTest, ServerTitleWithAWaitingMarkerOpensTheFollowUp)
{
    auto db = test::migratedMemoryDatabase();
    db->write([&](Database& d) { Records::insert(d, local()); });
    db->write([&](Database& d) {
        SyncRows::persistPulledTask(
            pulled([](WendrilTask& t) { t.title = QStringLiteral("Contract #waiting @Ada"); }), d, now, utcCalendar);
    });
    const auto followUps = db->read([](Database& d) { return Records::fetchAll<FollowUp>(d); });
    ASSERT_EQ(followUps.size(), 1u);
    EXPECT_EQ(followUps.front().taskId, QStringLiteral("t1"));
    // Marks the follow-up as opened from a title marker, which sets it apart from one entered by
    // hand.
    EXPECT_TRUE(followUps.front().createdByParse);
}

TEST(PulledTasksTest, ErrorInTheMiddleOfAListLeavesNoRowOfIt)
{
    auto db = test::migratedMemoryDatabase();
    WendrilTask good = pulled();
    WendrilTask bad = pulled([](WendrilTask& t) { t.id = QStringLiteral("t2"); });
    // The second insert fails inside the list's transaction.
    db->write([](Database& d) { d.execute(QStringLiteral("CREATE TRIGGER no_t2 BEFORE INSERT ON task WHEN NEW.id = 't2' "
                                                         "BEGIN SELECT RAISE(ABORT, 'refused'); END")); });
    // The first task is valid and comes before the refused one, so finding no rows afterwards
    // proves that the whole write was rolled back, not just the failing insert. The exception also
    // has to reach the caller.
    EXPECT_ANY_THROW(db->write([&](Database& d) { SyncRows::persistPulledTasks({good, bad}, d, now, utcCalendar); }));
    EXPECT_TRUE(db->read([](Database& d) { return Records::fetchAll<WendrilTask>(d); }).empty());
}

}  // namespace
