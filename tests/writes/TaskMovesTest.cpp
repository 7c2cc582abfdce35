/*
 * Moves tasks with TaskWrites::move and TaskWrites::moveAll in a migrated in-memory database, then
 * compares the returned Change or BatchMove with the stored row and the activity log. The database
 * tests run setup, moves and checks inside one write block, so the checks read through the handle
 * that made the changes. Where a move depends on who owns the task, the expected caveat or refusal
 * mostly comes from asking TaskHome directly, so the tests pin the agreement between the two
 * rather than the wording. The toast text is also checked on hand-filled batches without a
 * database.
 */
#include "coding/Records.h"
#include "models/ActivityLog.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "models/ScheduleChangeDetails.h"
#include "sql/Database.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writes/TaskMoves.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::pillar;
using test::utc;
using test::stored;
using test::history;
using test::errorOf;
using TaskWrites::BatchMove;
using TaskWrites::Change;
using TaskWrites::MoveTarget;
using TaskWrites::Parent;
using TaskWrites::WriteError;

const QDateTime now = utc(2026, 3, 10, 14, 30, 0);

// The parent type counts only together with a parent id; without one the default "Folder" is not
// written to the task.
WendrilTask task(const QString& id, const std::optional<QString>& parentId = std::nullopt,
    const QString& parentType = QStringLiteral("Folder"))
{
    WendrilTask t = test::task(id);
    t.parentableId = parentId;
    if (parentId)
        t.parentableType = parentType;
    return t;
}

Project project(const QString& id, const std::optional<QString>& integrationType = std::nullopt)
{
    Project p;
    p.id = id;
    p.name = QStringLiteral("Launch");
    p.createdAt = utc(2026, 1, 1, 9, 0, 0);
    p.integrationType = integrationType;
    if (integrationType)
        p.integrationId = id + QStringLiteral("-remote");
    return p;
}

Change moveTo(Database& db, const QString& id, const MoveTarget& target)
{
    return TaskWrites::move(db, id, target, WriteOrigin::user(now));
}

TEST(TaskMoves, MoveFilesUnderALiveParentAndLogsIt)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        const QString pillarId = QStringLiteral("8f14e45f-ceea-467a-9af0-2c1e5b2d9a10");
        Records::insert(db, pillar(pillarId, QStringLiteral("Health")));
        Records::insert(db, task(QStringLiteral("t1")));

        // The id goes in as upper case while the pillar is stored in lower case. The move has to
        // find it anyway and write the pillar's own spelling to the row and the log, or exact
        // comparisons with the folder's id would miss.
        const Change change = moveTo(db, QStringLiteral("t1"), MoveTarget::pillar(pillarId.toUpper()));
        EXPECT_TRUE(change.changed);
        EXPECT_EQ(change.caveat, std::nullopt);
        const WendrilTask moved = stored(db, QStringLiteral("t1"));
        EXPECT_EQ(moved.parentableId, pillarId);
        EXPECT_EQ(moved.parentableType, QStringLiteral("Folder"));
        EXPECT_TRUE(moved.dirtyFields.contains(TaskSyncFields::parent));

        // Back to no parent: the details name the Inbox.
        TaskWrites::move(db, QStringLiteral("t1"), std::nullopt, WriteOrigin::user(now));
        EXPECT_EQ(stored(db, QStringLiteral("t1")).parentableId, std::nullopt);
        EXPECT_EQ(stored(db, QStringLiteral("t1")).parentableType, std::nullopt);

        const std::vector<ActivityLog> rows = history(db);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].action, QStringLiteral("moved"));
        EXPECT_EQ(rows[0].details,
            QStringLiteral(R"({"parentable_id":"%1","parentable_type":"Folder"})").arg(pillarId));
        // The log uses the word inbox and a Folder type for a move to no parent, although both
        // columns on the task are null. Code that reads the log can't take parentable_id as a
        // folder key without handling this value.
        EXPECT_EQ(rows[1].details, QStringLiteral(R"({"parentable_id":"inbox","parentable_type":"Folder"})"));

        // The task has no parent at this point, so this is a real move and gets logged. The
        // details passed in replace the generated ones completely; no parentable_id is added.
        TaskWrites::move(db, QStringLiteral("t1"), Parent{pillarId, "Folder"}, WriteOrigin::user(now),
            QStringLiteral(R"({"source":"drop"})"));
        EXPECT_EQ(history(db).back().details, QStringLiteral(R"({"source":"drop"})"));
    });
}

TEST(TaskMoves, BadTargetsAndMissingTasksWriteNothing)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        Folder gone = pillar(QStringLiteral("gone"), QStringLiteral("Old"));
        // A deleted folder or project keeps its row and only carries a stamp, so finding the id is
        // not enough: a stamped target has to fail as not found.
        gone.deletedAt = now;
        Records::insert(db, gone);
        Project goneProject = project(QStringLiteral("old-project"));
        goneProject.deletedAt = now;
        Records::insert(db, goneProject);
        Records::insert(db, pillar(QStringLiteral("p1"), QStringLiteral("Health")));
        Records::insert(db, task(QStringLiteral("t1")));

        EXPECT_EQ(errorOf([&] { moveTo(db, QStringLiteral("t1"), MoveTarget::pillar(QStringLiteral("gone"))); }),
            WriteError::notFound(QStringLiteral("No pillar with id gone.")));
        EXPECT_EQ(errorOf([&] { moveTo(db, QStringLiteral("t1"), MoveTarget::project(QStringLiteral("old-project"))); }),
            WriteError::notFound(QStringLiteral("No project with id old-project.")));
        // The parent type is matched with its exact case. The pillar p1 is alive, so the
        // lower-case "folder" alone causes the error, which is invalid rather than not found.
        EXPECT_EQ(errorOf([&] {
            TaskWrites::move(db, QStringLiteral("t1"), Parent{"p1", "folder"}, WriteOrigin::user(now));
        }),
            WriteError::invalid(QStringLiteral("A task goes under a pillar or a project.")));
        EXPECT_EQ(errorOf([&] { moveTo(db, QStringLiteral("nope"), MoveTarget::pillar(QStringLiteral("p1"))); }),
            WriteError::taskNotFound());
        // Comparing the whole row also catches a dirty flag or sync bit set before the error was
        // thrown, which a check of the parent alone would let through.
        EXPECT_EQ(stored(db, QStringLiteral("t1")), task(QStringLiteral("t1")));
        EXPECT_TRUE(history(db).empty());
    });
}

// A task already in place is left alone before its home is asked: even a
// home that refuses every move does not turn a no-op into an error.
TEST(TaskMoves, AlreadyInPlaceChangesNothingWithoutAskingTheHome)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        Records::insert(db, pillar(QStringLiteral("p1"), QStringLiteral("Health")));
        WendrilTask owned = task(QStringLiteral("t1"), QStringLiteral("p1"));
        owned.integrationType = QStringLiteral("trello");
        owned.integrationId = QStringLiteral("card-1");
        Records::insert(db, owned);
        Records::insert(db, task(QStringLiteral("t2")));

        const Change same = moveTo(db, QStringLiteral("t1"), MoveTarget::pillar(QStringLiteral("p1")));
        EXPECT_FALSE(same.changed);
        // With nothing changed there is no pair either, so a caller that records the pairs gets no
        // empty step to replay.
        EXPECT_TRUE(same.undoPairs().empty());
        EXPECT_FALSE(TaskWrites::move(db, QStringLiteral("t2"), std::nullopt, WriteOrigin::user(now)).changed);
        EXPECT_TRUE(history(db).empty());
    });
}

TEST(TaskMoves, PlaceAnswerRefusesOrNotesTheMove)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        const Project trello = project(QStringLiteral("trello-board"), QStringLiteral("trello"));
        const Project todoist = project(QStringLiteral("todoist-list"), QStringLiteral("todoist"));
        Records::insert(db, trello);
        Records::insert(db, todoist);
        const WendrilTask own = task(QStringLiteral("t1"));
        Records::insert(db, own);

        // The refusal is taken from the home rules first, so the check below proves that move
        // passes this sentence on unaltered.
        const std::optional<QString> refusal =
            TaskHome::wendril().answerMovingTo(TaskHome::Place::of(trello)).refusal();
        ASSERT_TRUE(refusal);
        EXPECT_TRUE(refusal->startsWith(QStringLiteral("Wendril can't add tasks to ")));
        EXPECT_EQ(errorOf([&] { moveTo(db, own.id, MoveTarget::project(trello.id)); }), WriteError::refused(*refusal));
        EXPECT_EQ(stored(db, own.id), own);
        EXPECT_TRUE(history(db).empty());

        // A caveat, unlike a refusal, comes with a completed move: the row has its new parent and
        // the sentence tells what else follows from it.
        const Change change = moveTo(db, own.id, MoveTarget::project(todoist.id));
        EXPECT_TRUE(change.changed);
        EXPECT_EQ(change.caveat, QStringLiteral("Todoist owns the task from now on."));
        EXPECT_EQ(stored(db, own.id).parentableType, QStringLiteral("Project"));
    });
}

// A pillar named "Inbox" is the Inbox for the home rules: a Todoist task
// leaving its project for it is a real move in Todoist, while any other
// pillar only files it in Wendril.
TEST(TaskMoves, InboxPillarCountsAsTheInboxPlace)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        const Project list = project(QStringLiteral("list"), QStringLiteral("todoist"));
        Records::insert(db, list);
        Records::insert(db, pillar(QStringLiteral("inbox"), QStringLiteral("Inbox")));
        Records::insert(db, pillar(QStringLiteral("work"), QStringLiteral("Work")));
        WendrilTask owned = task(QStringLiteral("t1"), list.id, QStringLiteral("Project"));
        owned.integrationType = QStringLiteral("todoist");
        owned.integrationId = QStringLiteral("remote-1");
        Records::insert(db, owned);
        // The second task is the first with only its id changed. Each target needs its own task,
        // because after one move a task no longer starts in the project and the home rules would
        // be asked about a different origin.
        Records::insert(db, [&] { WendrilTask t = owned; t.id = QStringLiteral("t2"); return t; }());

        const TaskHome home = TaskHome::of(owned);
        const TaskHome::Place from = TaskHome::Place::of(list);
        const std::optional<QString> intoInbox = home.answerMovingTo(TaskHome::Place::inbox(), from).caveat();
        const std::optional<QString> intoPillar = home.answerMovingTo(TaskHome::Place::pillar(), from).caveat();
        // If both places gave the same caveat, the two checks below would pass even when move took
        // the Inbox pillar for an ordinary one.
        ASSERT_NE(intoInbox, intoPillar);

        EXPECT_EQ(moveTo(db, QStringLiteral("t1"), MoveTarget::pillar(QStringLiteral("inbox"))).caveat, intoInbox);
        EXPECT_EQ(moveTo(db, QStringLiteral("t2"), MoveTarget::pillar(QStringLiteral("work"))).caveat, intoPillar);
    });
}

// The first three tasks each have a different reason to change: planned must lose its plan and
// pin, parked its someday flag, and loose has no parent yet. The first two already sit in the
// Inbox pillar, so comparing the parent alone would wrongly treat them as in place.
TEST(TaskMoves, MoveToInboxClearsThePlanAndSomeday)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        Records::insert(db, pillar(QStringLiteral("inbox"), QStringLiteral("Inbox")));
        WendrilTask planned = task(QStringLiteral("planned"), QStringLiteral("inbox"));
        planned.plannedAt = utc(2026, 3, 9, 23, 0, 0);
        planned.pinnedType = 1;
        planned.sortIndexPinned = 2;
        planned.pinnedAt = now;
        WendrilTask parked = task(QStringLiteral("parked"), QStringLiteral("inbox"));
        parked.someday = true;
        parked.somedayAt = now;
        for (const WendrilTask& t : {planned, parked, task(QStringLiteral("loose")), task(QStringLiteral("filed"), QStringLiteral("inbox"))})
            Records::insert(db, t);

        for (const QString& id : {QStringLiteral("planned"), QStringLiteral("parked"), QStringLiteral("loose")}) {
            EXPECT_TRUE(moveTo(db, id, MoveTarget::inbox()).changed) << id.toStdString();
            const WendrilTask after = stored(db, id);
            EXPECT_EQ(after.parentableId, QStringLiteral("inbox"));
            EXPECT_EQ(after.parentableType, QStringLiteral("Folder"));
            EXPECT_EQ(after.plannedAt, std::nullopt);
            EXPECT_EQ(after.pinnedType, std::nullopt);
            EXPECT_EQ(after.sortIndexPinned, std::nullopt);
            EXPECT_EQ(after.pinnedAt, std::nullopt);
            EXPECT_FALSE(after.someday);
            EXPECT_EQ(after.somedayAt, std::nullopt);
        }
        // This task is in the Inbox with no plan, pin or someday flag, so nothing is left to
        // change. That is why the log below has three rows for four moves.
        EXPECT_FALSE(moveTo(db, QStringLiteral("filed"), MoveTarget::inbox()).changed);

        const std::vector<ActivityLog> rows = history(db);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].action, QStringLiteral("moved"));
        EXPECT_EQ(rows[0].details,
            QStringLiteral(R"({"planned_at":{"from":"2026-03-09T23:00:00Z","to":"nil"},"target":"inbox"})"));
        // The logged text must read back as the same change, even with the target key beside it.
        // The outer parentheses keep the macro from splitting the braced value at its comma.
        EXPECT_EQ(ScheduleChangeDetails::parse(rows[0].details),
            (RecordedScheduleChange{RecordedScheduleValue::date(planned.plannedAt.value()),
                RecordedScheduleValue::cleared()}));
    });
}

// With no Inbox pillar in the database, the Inbox is simply the lack of a parent, so the unfiled
// task is already there. With such a pillar the same move files it under that pillar, as the test
// above shows.
TEST(TaskMoves, MoveToInboxWithoutAnInboxPillarMeansNoParent)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        Records::insert(db, pillar(QStringLiteral("work"), QStringLiteral("Work")));
        Records::insert(db, task(QStringLiteral("filed"), QStringLiteral("work")));
        Records::insert(db, task(QStringLiteral("loose")));

        EXPECT_FALSE(moveTo(db, QStringLiteral("loose"), MoveTarget::inbox()).changed);
        EXPECT_TRUE(moveTo(db, QStringLiteral("filed"), MoveTarget::inbox()).changed);
        EXPECT_EQ(stored(db, QStringLiteral("filed")).parentableId, std::nullopt);
        EXPECT_EQ(stored(db, QStringLiteral("filed")).parentableType, std::nullopt);
    });
}

// Four ids give four outcomes: own is refused, owned moves, missing has no row, and placed is in
// the project already. Only the first two are counted, so moved plus refused is 2 although 4 ids
// went in.
TEST(TaskMoves, BatchCountsMovesAndRefusalsAndSkipsMissingTasks)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        const Project trello = project(QStringLiteral("board"), QStringLiteral("trello"));
        Records::insert(db, trello);
        Records::insert(db, pillar(QStringLiteral("work"), QStringLiteral("Work")));
        // Wendril can't add its own task to a Trello board; Trello's own card
        // may move there.
        WendrilTask owned = task(QStringLiteral("owned"), QStringLiteral("work"));
        owned.integrationType = QStringLiteral("trello");
        owned.integrationId = QStringLiteral("card-1");
        Records::insert(db, owned);
        const WendrilTask own = task(QStringLiteral("own"));
        Records::insert(db, own);
        Records::insert(db, task(QStringLiteral("placed"), trello.id, QStringLiteral("Project")));

        // The origin given here has to match the task's real place for the sentences to agree: own
        // has no parent, which counts as the Inbox, while owned sits in an ordinary pillar.
        const std::optional<QString> refusal =
            TaskHome::of(own).answerMovingTo(TaskHome::Place::of(trello), TaskHome::Place::inbox()).refusal();
        ASSERT_TRUE(refusal);
        ASSERT_FALSE(TaskHome::of(owned)
                .answerMovingTo(TaskHome::Place::of(trello), TaskHome::Place::pillar())
                .isRefused());

        const BatchMove batch = TaskWrites::moveAll(db,
            {QStringLiteral("own"), QStringLiteral("owned"), QStringLiteral("missing"), QStringLiteral("placed")},
            MoveTarget::project(trello.id), WriteOrigin::user(now));
        EXPECT_EQ(batch.moved, 1);
        EXPECT_EQ(batch.refused, 1);
        EXPECT_EQ(batch.refusal, refusal);
        ASSERT_EQ(batch.undoPairs.size(), 1u);
        EXPECT_EQ(batch.undoPairs[0].second, stored(db, QStringLiteral("owned")));
        // The number passed is the size of the selection, 4, but the text speaks of 1 moved and 1
        // skipped. Missing tasks and tasks already in place are not reported as skipped.
        EXPECT_EQ(batch.toast(4), QStringLiteral("Moved 1 task, skipped 1. ") + *refusal);
        EXPECT_EQ(stored(db, QStringLiteral("own")), own);

        const BatchMove again = TaskWrites::moveAll(db, {QStringLiteral("owned"), QStringLiteral("placed")},
            MoveTarget::project(trello.id), WriteOrigin::user(now));
        EXPECT_EQ(again.moved, 0);
        EXPECT_TRUE(again.undoPairs.empty());
        EXPECT_EQ(again.toast(2), std::nullopt);

        // A missing destination skips every task rather than failing the batch.
        const BatchMove nowhere = TaskWrites::moveAll(
            db, {QStringLiteral("own")}, MoveTarget::pillar(QStringLiteral("gone")), WriteOrigin::user(now));
        EXPECT_EQ(nowhere.moved + nowhere.refused, 0);
    });
}

// A database failure is no refusal: it ends the batch so the caller's
// transaction rolls back every move made so far.
TEST(TaskMoves, BatchStopsAtADatabaseFailure)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        Records::insert(db, pillar(QStringLiteral("work"), QStringLiteral("Work")));
        Records::insert(db, task(QStringLiteral("t1")));
        Records::insert(db, task(QStringLiteral("t2")));
        // With the table gone, t1 has a valid target but its move can't be logged, so the error
        // comes from the database and not from a rule.
        db.execute(QStringLiteral("DROP TABLE activity_log"));
        EXPECT_ANY_THROW(TaskWrites::moveAll(db, {QStringLiteral("t1"), QStringLiteral("t2")},
            MoveTarget::pillar(QStringLiteral("work")), WriteOrigin::user(now)));
        // The exception is caught inside the write block, so the block ends normally and the state
        // of t1 is left open. What counts is that t2, next in the list, was not moved.
        EXPECT_EQ(stored(db, QStringLiteral("t2")).parentableId, std::nullopt);
    });
}

TEST(TaskMoves, ToastSentences)
{
    const QString no = QStringLiteral("Wendril can't add tasks to Trello.");
    // One refusal with nothing moved is shown as it is, for a selection of 1 or 4; with 12
    // refusals the count comes first. One moved task gives no text when it was the only one
    // selected, but "Moved 1 task" when 2 were. The number 1500 is written without a separator.
    const struct {
        qsizetype moved, refused;
        std::optional<QString> refusal;
        qsizetype count;
        std::optional<QString> expected;
    } cases[] = {
        {0, 1, no, 1, no},
        {0, 1, no, 4, no},
        {0, 12, no, 12, QStringLiteral("Skipped 12 tasks. ") + no},
        {1, 2, no, 3, QStringLiteral("Moved 1 task, skipped 2. ") + no},
        {3, 2, no, 5, QStringLiteral("Moved 3 tasks, skipped 2. ") + no},
        {1, 0, std::nullopt, 2, QStringLiteral("Moved 1 task")},
        {1500, 0, std::nullopt, 1500, QStringLiteral("Moved 1500 tasks")},
        {1, 0, std::nullopt, 1, std::nullopt},
        {0, 0, std::nullopt, 3, std::nullopt},
    };
    for (const auto& c : cases) {
        BatchMove batch;
        batch.moved = c.moved;
        batch.refused = c.refused;
        batch.refusal = c.refusal;
        EXPECT_EQ(batch.toast(c.count), c.expected) << c.moved << " moved, " << c.refused << " refused";
    }
}

}  // namespace
}  // namespace wendril
