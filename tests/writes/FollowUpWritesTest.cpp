/*
 * Checks the follow-up writes and the title-marker link against an in-memory database that has
 * been migrated and holds one saved task, "t". Work runs inside queue writes or reads, and results
 * are compared both as returned and as read back through stored, so a write that returns one thing
 * and saves another is caught. Expected failures are reduced to their kind by errorOf. Between
 * steps, pushed clears the sync flags, so a later isDirty shows that the step under test changed
 * the row. All times hang on the shared noon and berlin values, which keeps expected days fixed.
 */
#include "writes/FollowUpWrites.h"

#include "coding/Records.h"
#include "database/FollowUpQueries.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writes/WaitingMarkers.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace wendril {
namespace {

using Kind = FollowUpWrites::WriteError::Kind;
using Outcome = WaitingMarkerLink::Outcome;

// Must stay above noon: both are initialized in order of definition, and noon asks this object for
// its time zone.
const Calendar berlin(QTimeZone("Europe/Berlin"));
// Midday is well past the 05:00 start of the active day, so the active day here is 10 March. A
// marker that opens a follow-up at this moment gets 13 March, three days on.
const QDateTime noon = QDateTime(QDate(2026, 3, 10), QTime(12, 0), berlin.timeZone());

WendrilTask task(const QString& id, const QString& title = QStringLiteral("Renew lease"))
{
    // The test:: qualifier matters: a plain task(id, title) would find this function and recurse.
    return test::task(id, title);
}

// Empty when no row has the id. A tombstoned row is still returned, with deletedAt set, so tests
// can tell a tombstone from a row that was really deleted.
std::optional<FollowUp> stored(Database& db, const QString& id)
{
    return Records::fetchByKey<FollowUp>(db, id);
}

// The kind of write error the body throws; absent when it throws none.
std::optional<Kind> errorOf(const std::function<void()>& body)
{
    // Only WriteError is caught; anything else passes through and fails the test. Where errorOf
    // wraps a whole queue write, the error leaves the write first. Where it is called inside one,
    // the error stops here and the same transaction carries on.
    try {
        body();
    } catch (const FollowUpWrites::WriteError& error) {
        return error.kind();
    }
    return std::nullopt;
}

// Marks the row as pushed and clean, as the sync engine leaves it.
void pushed(Database& db, const QString& id)
{
    // Plain SQL sets the flags without going through the writes under test. Clearing is_new is
    // what makes a later cancellation keep its row free of deletedAt; clearing is_dirty gives
    // later steps a known starting point.
    db.execute(QStringLiteral("UPDATE follow_up SET is_dirty = 0, is_new = 0 WHERE id = ?"), {id});
}

class FollowUpWritesTest : public testing::Test {
protected:
    void SetUp() override
    {
        queue = test::migratedMemoryDatabase();
        // Setting a follow-up needs an existing open task, so each test starts with one.
        // GoogleTest builds a new fixture per test, so no rows carry over.
        queue->write([](Database& db) { Records::save(db, task("t")); });
    }
    template <class F>
    auto write(F&& body)
    {
        return queue->write(std::forward<F>(body));
    }
    std::unique_ptr<DatabaseQueue> queue;
};

TEST(FollowUpWriteErrors, CarryTheirSentencesAndCodes)
{
    // Sentences and codes are compared exactly, so a change of wording has to be made here too.
    // Several kinds share the code invalid_parameter, so the code alone does not identify the
    // kind.
    const std::vector<std::tuple<Kind, QString, QString>> cases = {
        {Kind::TaskNotFound, "No task found with that id.", "task_id_not_found"},
        {Kind::InvalidPersonName, "person_name is required and must be at most 100 characters.", "invalid_parameter"},
        {Kind::InvalidDay, "follow_up_on must be a day written as YYYY-MM-DD.", "invalid_parameter"},
        {Kind::NoOpenFollowUp, "That task is not waiting on anyone.", "no_open_follow_up"},
        {Kind::NotFound, "No follow-up found with that id.", "not_found"},
        {Kind::TaskNotOpen, "Only an open task can wait on someone. This one is done, let go, in Trash or a note.",
            "invalid_parameter"},
        {Kind::Failed, "Couldn't save the change.", "database"},
    };
    for (const auto& [kind, reason, code] : cases) {
        const FollowUpWrites::WriteError error(kind);
        EXPECT_EQ(error.reason(), reason);
        EXPECT_EQ(error.code(), code);
        // Failed is the one kind in the table expected to be retryable; the others would fail
        // again with the same input.
        EXPECT_EQ(error.retryable(), kind == Kind::Failed);
    }
}

TEST_F(FollowUpWritesTest, SetWaitingValidatesNameThenDayThenTask)
{
    const QString longest(100, QLatin1Char('x'));
    struct Case {
        QString name;
        QString day;
        QString taskId;
        std::optional<Kind> error;
    };
    // Rows that break several rules pin the order of checks. The first has a bad name, day and
    // task and must report the name; the third has a bad day and task and must report the day. The
    // rest mark the limits: 101 characters fail and 100 pass, whitespace counts as no name, 29
    // February exists in 2024 but not in 2025, and the month needs two digits. The accepted row
    // also shows that a day long before now is allowed.
    const std::vector<Case> cases = {
        {QString(101, QLatin1Char('x')), "nonsense", "missing", Kind::InvalidPersonName},
        {"   \n", "2026-03-12", "t", Kind::InvalidPersonName},
        {"Ann", "2025-02-29", "missing", Kind::InvalidDay},
        {"Ann", "2026-3-12", "t", Kind::InvalidDay},
        {"Ann", "2026-03-12", "missing", Kind::TaskNotFound},
        {longest, "2024-02-29", "t", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] {
            write([&](Database& db) {
                FollowUpWrites::setWaiting(db, c.taskId, c.name, c.day, std::nullopt,
                    FollowUpWrites::WaitingSource::byHand, noon);
            });
        }),
            c.error)
            << c.name.left(10).toStdString() << " " << c.day.toStdString();
    }
}

TEST_F(FollowUpWritesTest, OnlyAnOpenTaskCanWait)
{
    write([](Database& db) {
        // Each copy gets exactly one property that rules out waiting, so a failure names the check
        // that broke. The shared id "x" is replaced by the index before saving, giving the ids 0
        // to 4 used in the query below.
        std::vector<WendrilTask> closed(5, task("x"));
        closed[0].taskType = 0;
        closed[1].completed = true;
        closed[2].canceled = true;
        closed[3].archived = true;
        closed[4].trashedAt = noon;
        for (size_t i = 0; i < closed.size(); ++i) {
            closed[i].id = QString::number(i);
            Records::save(db, closed[i]);
            // The error is caught inside the transaction, so nothing is rolled back between
            // rounds. That lets the final query notice a row inserted before the task was refused.
            EXPECT_EQ(errorOf([&] {
                FollowUpWrites::setWaiting(db, closed[i].id, "Ann", "2026-03-12", std::nullopt,
                    FollowUpWrites::WaitingSource::byHand, noon);
            }),
                Kind::TaskNotOpen)
                << i;
        }
        // Someday is not a closed state, so such a task may still wait on a person.
        WendrilTask someday = task("someday");
        someday.someday = true;
        Records::save(db, someday);
        EXPECT_NO_THROW(FollowUpWrites::setWaiting(db, "someday", "Ann", "2026-03-12", std::nullopt,
            FollowUpWrites::WaitingSource::byHand, noon));
        EXPECT_TRUE(db.fetchAll("SELECT id FROM follow_up WHERE task_id IN ('0','1','2','3','4')").empty());
    });
}

TEST_F(FollowUpWritesTest, SetWaitingInsertsOnceAndUpdatesInPlace)
{
    write([](Database& db) {
        // The name is stored trimmed. The user id is given only here; the later calls pass none,
        // and the first one must survive them.
        const FollowUp made = FollowUpWrites::setWaiting(db, "t", "  Ann \n", "2026-03-12", QString("u1"),
            FollowUpWrites::WaitingSource::titleMarker, noon);
        EXPECT_EQ(made.personName, "Ann");
        EXPECT_EQ(made.id, made.id.toLower());
        EXPECT_TRUE(made.isNew && made.isDirty && made.createdByParse);
        EXPECT_EQ(stored(db, made.id), made);

        // The same name and day again changes nothing, so nothing gets dirty.
        pushed(db, made.id);
        // The row was just marked clean, so a false isDirty proves that this call left it alone,
        // not merely that the values match.
        const FollowUp again = FollowUpWrites::setWaiting(db, "t", "Ann", "2026-03-12", std::nullopt,
            FollowUpWrites::WaitingSource::titleMarker, noon);
        EXPECT_FALSE(again.isDirty);
        EXPECT_FALSE(stored(db, made.id)->isDirty);

        // Changed by the marker again, it still belongs to the marker.
        const FollowUp moved = FollowUpWrites::setWaiting(db, "t", "Ann", "2026-03-14", std::nullopt,
            FollowUpWrites::WaitingSource::titleMarker, noon);
        EXPECT_EQ(moved.id, made.id);
        EXPECT_TRUE(moved.createdByParse);
        EXPECT_TRUE(stored(db, made.id)->createdByParse);
        EXPECT_EQ(stored(db, made.id)->followUpOn, "2026-03-14");

        // Set by hand, the follow-up stops belonging to the marker.
        const FollowUp byHand = FollowUpWrites::setWaiting(db, "t", "Bob", "2026-03-20", std::nullopt,
            FollowUpWrites::WaitingSource::byHand, noon);
        EXPECT_EQ(byHand.id, made.id);
        EXPECT_EQ(byHand.userId, QString("u1"));
        EXPECT_EQ(byHand.createdAt, made.createdAt);
        EXPECT_FALSE(byHand.createdByParse);
        EXPECT_TRUE(byHand.isDirty);
        EXPECT_EQ(stored(db, made.id), byHand);
        // One row after several calls: while a follow-up is open, setting it again edits that row
        // and keeps its id, user and creation time.
        EXPECT_EQ(db.fetchValue<qint64>("SELECT COUNT(*) FROM follow_up"), 1);

        // The marker never claims a follow-up set by hand.
        FollowUpWrites::setWaiting(db, "t", "Bob", "2026-03-21", std::nullopt,
            FollowUpWrites::WaitingSource::titleMarker, noon);
        EXPECT_FALSE(stored(db, made.id)->createdByParse);
        EXPECT_EQ(stored(db, made.id)->followUpOn, "2026-03-21");
    });
}

TEST_F(FollowUpWritesTest, CloseRuleTombstonesOnlyUnpushedCancellations)
{
    write([](Database& db) {
        // Every case gets its own task, because a second call on the same task would edit its open
        // follow-up instead of adding one.
        const auto open = [&](const QString& taskId) {
            Records::save(db, task(taskId));
            return FollowUpWrites::setWaiting(db, taskId, "Ann", "2026-03-12", std::nullopt,
                FollowUpWrites::WaitingSource::byHand, noon).id;
        };
        const QString fresh = open("fresh");
        // Cancelled while still new, so deletedAt is set at once. The two calls that follow show
        // that a tombstoned row counts as not found, although stored still returns it.
        const FollowUp cancelled = FollowUpWrites::clearWaiting(db, "fresh", noon);
        EXPECT_EQ(cancelled.state, FollowUpState::Cancelled);
        EXPECT_EQ(cancelled.deletedAt, noon);
        EXPECT_EQ(stored(db, fresh), cancelled);
        EXPECT_EQ(errorOf([&] { FollowUpWrites::close(db, fresh, FollowUpState::Done, noon); }), Kind::NotFound);
        EXPECT_EQ(errorOf([&] { FollowUpWrites::chase(db, fresh, "2026-04-01"); }), Kind::NotFound);

        const QString doneNew = open("doneNew");
        // Done does not tombstone, even for a row that was never pushed.
        EXPECT_FALSE(FollowUpWrites::close(db, doneNew, FollowUpState::Done, noon).deletedAt);

        const QString onServer = open("onServer");
        pushed(db, onServer);
        EXPECT_FALSE(FollowUpWrites::close(db, onServer, FollowUpState::Open, noon).isDirty);  // already open
        // The same cancellation after a push: the row stays without deletedAt and becomes dirty.
        const FollowUp letGo = FollowUpWrites::close(db, onServer, FollowUpState::Cancelled, noon);
        EXPECT_TRUE(letGo.isDirty);
        EXPECT_FALSE(letGo.deletedAt);

        // Chasing reopens with the new day.
        const FollowUp chased = FollowUpWrites::chase(db, onServer, "2026-04-01");
        EXPECT_EQ(chased.state, FollowUpState::Open);
        EXPECT_EQ(chased.followUpOn, "2026-04-01");
        EXPECT_EQ(stored(db, onServer), chased);

        // Chased to the day it already holds: an open follow-up is left as it
        // is, one that is done or let go opens again.
        pushed(db, onServer);
        EXPECT_FALSE(FollowUpWrites::chase(db, onServer, "2026-04-01").isDirty);
        EXPECT_FALSE(stored(db, onServer)->isDirty);
        for (const FollowUpState closed : {FollowUpState::Done, FollowUpState::Cancelled}) {
            FollowUpWrites::close(db, onServer, closed, noon);
            // Cleared after the close, so the dirty flag seen below can only come from chase. Each
            // round ends with the follow-up open again, ready for the next closed state.
            pushed(db, onServer);
            const FollowUp reopened = FollowUpWrites::chase(db, onServer, "2026-04-01");
            EXPECT_EQ(reopened.state, FollowUpState::Open);
            EXPECT_EQ(reopened.followUpOn, "2026-04-01");
            EXPECT_TRUE(reopened.isDirty);
            EXPECT_EQ(stored(db, onServer), reopened);
        }

        // The task's only follow-up is a tombstone, which does not count as open.
        EXPECT_EQ(errorOf([&] { FollowUpWrites::clearWaiting(db, "fresh", noon); }), Kind::NoOpenFollowUp);
        EXPECT_EQ(errorOf([&] { FollowUpWrites::close(db, "nothing", FollowUpState::Done, noon); }), Kind::NotFound);
        // Both the id and the day are wrong here, and the day is reported, so it is checked before
        // the lookup.
        EXPECT_EQ(errorOf([&] { FollowUpWrites::chase(db, "nothing", "2026-02-30"); }), Kind::InvalidDay);
    });
}

TEST_F(FollowUpWritesTest, FinishingTheTaskClosesItsFollowUp)
{
    const WendrilTask open = task("t");
    WendrilTask completed = open;
    completed.completed = true;
    WendrilTask canceled = open;
    canceled.canceled = true;
    // Carries both flags to settle which one decides: completed wins over canceled, giving Done.
    WendrilTask both = completed;
    both.canceled = true;
    WendrilTask trashed = open;
    trashed.trashedAt = noon;

    EXPECT_EQ(FollowUpWrites::entersFinishedState(open, completed), FollowUpState::Done);
    EXPECT_EQ(FollowUpWrites::entersFinishedState(std::nullopt, canceled), FollowUpState::Cancelled);
    EXPECT_EQ(FollowUpWrites::entersFinishedState(open, both), FollowUpState::Done);
    // What counts is the step from unfinished to finished. A task already completed that also
    // becomes canceled yields nothing, and neither does a move from canceled to completed. Moving
    // to Trash is not finishing.
    EXPECT_EQ(FollowUpWrites::entersFinishedState(completed, both), std::nullopt);
    EXPECT_EQ(FollowUpWrites::entersFinishedState(open, trashed), std::nullopt);
    using Flags = FollowUpWrites::FinishFlags;
    EXPECT_EQ(
        FollowUpWrites::entersFinishedState(Flags{}, Flags{.completed = true, .canceled = true}), FollowUpState::Done);
    EXPECT_EQ(FollowUpWrites::entersFinishedState(Flags{.canceled = true}, Flags{.completed = true}), std::nullopt);

    write([&](Database& db) {
        const QString id = FollowUpWrites::setWaiting(db, "t", "Ann", "2026-03-12", std::nullopt,
            FollowUpWrites::WaitingSource::byHand, noon).id;
        // The decision rests on the two task values passed in; the stored task "t" stays open
        // throughout this test.
        EXPECT_FALSE(FollowUpWrites::closeIfTaskFinished(db, open, trashed, noon));
        EXPECT_FALSE(FollowUpWrites::closeIfTaskFinished(db, completed, both, noon));
        EXPECT_EQ(stored(db, id)->state, FollowUpState::Open);
        const std::optional<FollowUp> closed = FollowUpWrites::closeIfTaskFinished(db, open, both, noon);
        ASSERT_TRUE(closed);
        EXPECT_EQ(closed->state, FollowUpState::Done);
        EXPECT_EQ(stored(db, id), closed);
        // The follow-up is already done, so no open one is left and the result is empty.
        EXPECT_FALSE(FollowUpWrites::closeOpenFollowUp(db, "t", FollowUpState::Cancelled, noon));
    });
}

TEST_F(FollowUpWritesTest, TombstoneForTaskDeletesUnpushedAndMarksPushed)
{
    write([](Database& db) {
        const QString fresh = FollowUpWrites::setWaiting(db, "t", "Ann", "2026-03-12", std::nullopt,
            FollowUpWrites::WaitingSource::byHand, noon).id;
        // Closed by SQL so that is_new stays set. With no open follow-up left, the next setWaiting
        // inserts a second row, giving the task several follow-ups with different sync states.
        db.execute("UPDATE follow_up SET state = 'done' WHERE id = ?", {fresh});
        const QString sent = FollowUpWrites::setWaiting(db, "t", "Bob", "2026-03-12", std::nullopt,
            FollowUpWrites::WaitingSource::byHand, noon).id;
        pushed(db, sent);
        FollowUpWrites::close(db, sent, FollowUpState::Done, noon);
        // Cleared again after the close, so that the dirty flag checked on the tombstone comes
        // from tombstoneForTask.
        pushed(db, sent);
        // Created on the backend perhaps: its create left, no answer came.
        const QString unanswered = FollowUpWrites::setWaiting(db, "t", "Cy", "2026-03-12", std::nullopt,
            FollowUpWrites::WaitingSource::byHand, noon).id;
        // The row is still new, but a create has been sent. Deleting it outright would lose the id
        // needed to remove a copy the backend may hold, so it must become a tombstone.
        db.execute("UPDATE follow_up SET create_sent_at = created_at WHERE id = ?", {unanswered});

        FollowUpWrites::tombstoneForTask(db, "t", noon);
        EXPECT_FALSE(stored(db, fresh));
        const std::optional<FollowUp> kept = stored(db, unanswered);
        ASSERT_TRUE(kept) << "left for the push to delete on the backend";
        EXPECT_EQ(kept->deletedAt, noon);
        const FollowUp tombstone = *stored(db, sent);
        EXPECT_EQ(tombstone.deletedAt, noon);
        EXPECT_TRUE(tombstone.isDirty);
        // The tombstone keeps the state it had; deletion is recorded in deletedAt alone.
        EXPECT_EQ(tombstone.state, FollowUpState::Done);
    });
}

// The marker link inside the task write's own transaction: open, rename,
// move to another person and cancel, each with the title change that causes it.
TEST_F(FollowUpWritesTest, TitleMarkerOpensRenamesAndCancelsTheFollowUp)
{
    write([](Database& db) {
        // The old title comes from the argument, not from the stored task, so calls need not form
        // a chain. The changed task is saved before the link runs, as the link then works on the
        // same transaction.
        const auto retitle = [&](const QString& from, const QString& to, const QDateTime& now = noon) {
            WendrilTask before = *Records::fetchByKey<WendrilTask>(db, "t");
            before.title = from;
            WendrilTask after = before;
            after.title = to;
            Records::save(db, after);
            return WaitingMarkerLink::taskWritten(db, before, after, now, berlin);
        };

        const Outcome opened = retitle("Renew lease", "Renew lease #waiting @landlord");
        ASSERT_EQ(opened.kind, Outcome::Kind::Opened);
        const FollowUp made = *opened.followUp;
        EXPECT_EQ(made.personName, "landlord");
        EXPECT_EQ(made.followUpOn, "2026-03-13");
        EXPECT_TRUE(made.createdByParse);
        EXPECT_FALSE(made.userId);
        EXPECT_EQ(stored(db, made.id), made);

        // Case only, then another person: the same follow-up, its day kept.
        const Outcome recased = retitle("Renew lease #waiting @landlord", "Renew lease #Waiting @Landlord");
        // A change of case in the name counts as a move and is stored, while the marker word
        // itself matches in any case.
        EXPECT_EQ(recased.kind, Outcome::Kind::MovedPerson);
        EXPECT_EQ(recased.followUp->id, made.id);
        EXPECT_EQ(recased.followUp->personName, "Landlord");
        const Outcome moved = retitle("Renew lease #Waiting @Landlord", "#WAITING @plumber lease");
        EXPECT_EQ(moved.kind, Outcome::Kind::MovedPerson);
        EXPECT_EQ(moved.followUp->followUpOn, "2026-03-13");
        EXPECT_EQ(stored(db, made.id), moved.followUp);

        // The marker gone: never pushed, so it leaves as a tombstone.
        const Outcome closed = retitle("#WAITING @plumber lease", "lease @plumber");
        EXPECT_EQ(closed.kind, Outcome::Kind::Closed);
        EXPECT_EQ(closed.followUp->state, FollowUpState::Cancelled);
        EXPECT_EQ(closed.followUp->deletedAt, noon);
        EXPECT_EQ(stored(db, made.id), closed.followUp);

        // Before 05:00 the active day is still yesterday.
        const QDateTime early(QDate(2026, 3, 10), QTime(2, 0), berlin.timeZone());
        // At 02:00 on 10 March the active day is 9 March, and three days later is the 12th. The
        // earlier follow-up is a tombstone by now, so this opens a new one.
        EXPECT_EQ(retitle("x", "x #waiting @ann", early).followUp->followUpOn, "2026-03-12");
    });
}

TEST_F(FollowUpWritesTest, TitleMarkerLeavesHandSetFollowUpsAndClosedTasksAlone)
{
    write([](Database& db) {
        const FollowUp byHand = FollowUpWrites::setWaiting(db, "t", "Ann", "2026-03-20", std::nullopt,
            FollowUpWrites::WaitingSource::byHand, noon);
        const auto titleChanged = [&](const QString& taskId, const std::optional<QString>& from, const QString& to) {
            return WaitingMarkerLink::titleChanged(db, taskId, from, to, noon, berlin);
        };
        EXPECT_EQ(titleChanged("t", "x", "x #waiting @bob"), Outcome::unchanged());
        EXPECT_EQ(titleChanged("t", "x #waiting @ann", "x #waiting @Ann"), Outcome::unchanged());
        EXPECT_EQ(titleChanged("t", "x #waiting @ann", "x"), Outcome::unchanged());
        // Compares the whole row, so even a changed flag would show after the three title edits
        // above.
        EXPECT_EQ(stored(db, byHand.id), byHand);

        WendrilTask done = task("done");
        done.completed = true;
        WendrilTask note = task("note");
        note.taskType = 0;
        Records::save(db, done);
        Records::save(db, note);
        EXPECT_EQ(titleChanged("done", std::nullopt, "#waiting @bob"), Outcome::unchanged());
        EXPECT_EQ(titleChanged("note", "n", "n #waiting @bob"), Outcome::unchanged());
        // Where setWaiting would throw for a missing task, a closed task or a name of 101
        // characters, the link reports no change, so an unusable marker does not make the title
        // write fail.
        EXPECT_EQ(titleChanged("missing", "n", "n #waiting @bob"), Outcome::unchanged());
        Records::save(db, task("long"));
        EXPECT_EQ(titleChanged("long", "n", "n #waiting @" + QString(101, QLatin1Char('x'))), Outcome::unchanged());
        EXPECT_EQ(titleChanged("long", "n", "n @bob"), Outcome::unchanged());  // no waiting action
        EXPECT_EQ(db.fetchValue<qint64>("SELECT COUNT(*) FROM follow_up"), 1);
    });
}

TEST_F(FollowUpWritesTest, UnchangedTitleReadsNothingAndARollbackUndoesTheMarker)
{
    queue->read([](Database& db) {
        // This titled task is never saved; the link is handed both versions directly, which is why
        // a read is enough here.
        const WendrilTask t = task("t", "x #waiting @ann");
        db.startReadTracking();
        // Equal titles must return before any query, and the empty tracking result proves it. That
        // keeps task writes that leave the title alone free of extra reads.
        EXPECT_EQ(WaitingMarkerLink::taskWritten(db, t, t, noon, berlin), Outcome::unchanged());
        EXPECT_TRUE(db.stopReadTracking().isEmpty());
        // The same check with the marker removed has to look.
        WendrilTask retitled = t;
        retitled.title = "x";
        db.startReadTracking();
        // The result is again unchanged, but for another reason: the marker went away, the open
        // follow-up was looked for, and there was none.
        EXPECT_EQ(WaitingMarkerLink::taskWritten(db, t, retitled, noon, berlin), Outcome::unchanged());
        EXPECT_TRUE(db.stopReadTracking().contains("follow_up"));
    });

    EXPECT_THROW(write([](Database& db) {
        const Outcome opened = WaitingMarkerLink::titleChanged(db, "t", "x", "x #waiting @ann", noon, berlin);
        // On failure this returns from the lambda before the throw, so the surrounding
        // EXPECT_THROW fails as well.
        ASSERT_EQ(opened.kind, Outcome::Kind::Opened);
        throw std::runtime_error("the task write fails afterwards");
    }),
        std::runtime_error);
    // Read in a separate access after the failed write: the follow-up opened before the throw must
    // have gone with the transaction.
    queue->read([](Database& db) { EXPECT_FALSE(FollowUpQueries::open(db, "t")); });
}

}  // namespace
}  // namespace wendril
