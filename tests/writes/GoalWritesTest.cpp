/*
 * Exercises the goal write rules against a migrated in-memory database: creating, updating,
 * starring, closing and soft-deleting. Each test opens its own queue and does its work inside one
 * write callback. Rows that set the scene go in through Records::insert, which lets a test store
 * states the rules would refuse, and the calls under test go through GoalWrites. Refusals arrive
 * as thrown WriteError values, which refusal() turns into return values so that kind, code and
 * sentence can be compared. Results are checked both on the returned goal and on the row read
 * back.
 */
#include "coding/Records.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "models/WendrilTask.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writes/GoalWrites.h"

#include <gtest/gtest.h>

#include <functional>

namespace wendril {
namespace {

using test::utc;
using GoalWrites::WriteError;

const QDateTime created = utc(2026, 1, 5, 9, 0, 0);
const QDateTime now = utc(2026, 3, 10, 14, 30, 0);
const QString pillarId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// Takes focus before status, the reverse of test::goal, because most rows here vary only in their
// star. Keep the swap in mind when passing both arguments.
Goal storedGoal(const QString& id, bool focus = false, GoalStatus status = GoalStatus::Open)
{
    return test::goal(id, status, focus);
}

// Dereferences the fetched optional without a test, so the id must belong to an existing row.
// Soft-deleted rows are found too, which the delete test relies on.
Goal stored(Database& db, const QString& id)
{
    return *Records::fetchByKey<Goal>(db, id);
}

// With deleted set, the row stays in the table and only carries deletedAt. That gives tests a
// pillar that exists but must be refused as a goal's folder.
void addPillar(Database& db, const QString& id, bool deleted = false)
{
    Folder f;
    f.id = id;
    f.name = QStringLiteral("Health");
    f.createdAt = created;
    if (deleted)
        f.deletedAt = created;
    Records::insert(db, f);
}

// Fixes year 2026, user u1, no notes, no sort index and the time now, so a refusal can only come
// from the arguments a test passes. Description comes before focus, status and folder.
Goal createSimple(Database& db, const QString& id, const QString& description = QStringLiteral("Run a marathon"),
    bool focus = false, GoalStatus status = GoalStatus::Open, std::optional<QString> folder = std::nullopt)
{
    return GoalWrites::create(db, description, folder, status, 2026, focus, std::nullopt, std::nullopt,
        QStringLiteral("u1"), id, now);
}

// Runs `body` and returns the write error it throws; fails the test when it throws none.
WriteError refusal(const std::function<void()>& body)
{
    // Only WriteError is caught. Another exception type passes through and fails the test under
    // its own message instead of looking like a refusal.
    try {
        body();
    } catch (const WriteError& error) {
        return error;
    }
    // ADD_FAILURE records the failure without leaving the function, so a value must still be
    // returned. The test stays failed even if the caller happens to compare that value with
    // notFound().
    ADD_FAILURE() << "no write error";
    return WriteError::notFound();
}

TEST(GoalWrites, CreateStoresATrimmedDirtyNewOpenGoal)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        addPillar(db, pillarId);
        // The description is padded with spaces and a newline and the pillar id is in upper case,
        // so the stored goal shows which inputs are normalised. The notes are padded as well, to
        // show that they are not.
        const Goal goal = GoalWrites::create(db, QStringLiteral("  Run a marathon \n"), pillarId.toUpper(),
            GoalStatus::Open, 2026, true, QStringLiteral(" notes "), 2.5, QStringLiteral("u1"), QStringLiteral("g1"),
            now);
        EXPECT_EQ(goal.description, QStringLiteral("Run a marathon"));
        EXPECT_EQ(goal.folderId, pillarId);  // the stored form, not the one passed
        EXPECT_EQ(goal.notes, QStringLiteral(" notes "));
        EXPECT_TRUE(goal.isFocus);
        EXPECT_TRUE(goal.isDirty);
        EXPECT_TRUE(goal.isNew);
        EXPECT_EQ(goal.createdAt, now);
        EXPECT_EQ(goal.updatedAt, std::nullopt);
        EXPECT_EQ(goal.closedAt, std::nullopt);
        // Comparing the whole row with the returned goal proves that the result describes what was
        // written, not merely what was asked for.
        EXPECT_EQ(stored(db, QStringLiteral("g1")), goal);

        // A goal can be created already closed. It then gets closedAt from the same now, whereas
        // the open goal above has none.
        const Goal done = createSimple(db, QStringLiteral("g2"), QStringLiteral("Ship it"), false, GoalStatus::Done);
        EXPECT_EQ(done.status, GoalStatus::Done);
        EXPECT_EQ(done.closedAt, now);
    });
}

TEST(GoalWrites, CreateRefusesWithSentencesAndWritesNothing)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        addPillar(db, QStringLiteral("gone"), true);
        // Three open starred goals fill the focus limit, so the starred open create below would be
        // the fourth.
        Records::insert(db, storedGoal(QStringLiteral("f1"), true));
        Records::insert(db, storedGoal(QStringLiteral("f2"), true));
        Records::insert(db, storedGoal(QStringLiteral("f3"), true));

        // A description of only spaces, tabs and newlines counts as blank. The error is checked in
        // three forms: the value, the sentence for the user and the code.
        WriteError blank = refusal([&] { createSimple(db, QStringLiteral("n1"), QStringLiteral(" \n\t ")); });
        EXPECT_EQ(blank, WriteError::rule(GoalRuleError::BlankDescription));
        EXPECT_EQ(blank.reason(), QStringLiteral("A goal needs a title."));
        EXPECT_EQ(blank.code(), QStringLiteral("validation"));

        // The status is applied before the focus check.
        WriteError closed = refusal(
            [&] { createSimple(db, QStringLiteral("n2"), QStringLiteral("Ship"), true, GoalStatus::Done); });
        // The limit is already full here, yet the answer is about the status. The open-goal rule
        // therefore wins over the limit when both are broken.
        EXPECT_EQ(closed.reason(), QStringLiteral("Only an open goal can be a focus goal."));

        WriteError limit = refusal([&] { createSimple(db, QStringLiteral("n3"), QStringLiteral("Ship"), true); });
        EXPECT_EQ(limit, WriteError::rule(GoalRuleError::FocusLimitReached));
        EXPECT_EQ(limit.reason(), QStringLiteral("You already have 3 focus goals. Unstar one first."));

        // The pillar row exists but is soft-deleted, and the answer is the same as for an unknown
        // id. Its code is not_found, unlike the validation code of a broken rule.
        WriteError pillar = refusal([&] {
            createSimple(db, QStringLiteral("n4"), QStringLiteral("Ship"), false, GoalStatus::Open,
                QStringLiteral("gone"));
        });
        EXPECT_EQ(pillar, WriteError::pillarNotFound(QStringLiteral("gone")));
        EXPECT_EQ(pillar.reason(), QStringLiteral("No pillar with id gone."));
        EXPECT_EQ(pillar.code(), QStringLiteral("not_found"));

        // The title is checked before the pillar.
        EXPECT_EQ(refusal([&] {
            createSimple(db, QStringLiteral("n5"), QStringLiteral(" "), false, GoalStatus::Open,
                QStringLiteral("gone"));
        }).kind(),
            WriteError::Kind::Rule);

        // Only f1, f2 and f3 remain. The five refused creates n1 to n5 left no row behind,
        // although all ran in this same write.
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM goal")), 3);
    });
}

TEST(GoalWrites, FocusLimitCountsOnlyOpenLiveFocusGoals)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        Records::insert(db, storedGoal(QStringLiteral("f1"), true));
        Records::insert(db, storedGoal(QStringLiteral("f2"), true));
        Goal blankTitled = storedGoal(QStringLiteral("f3"), true);
        blankTitled.description = QStringLiteral("  ");
        Records::insert(db, blankTitled);  // still counts
        // This goal and the deleted one below carry a star but must not take a place. Counted
        // wrongly, the limit would already be exceeded and finishing f2 would not free a place for
        // plain.
        Records::insert(db, storedGoal(QStringLiteral("done"), true, GoalStatus::Done));
        Goal deleted = storedGoal(QStringLiteral("deleted"), true);
        deleted.deletedAt = created;
        Records::insert(db, deleted);
        Records::insert(db, storedGoal(QStringLiteral("plain")));

        GoalChange star;
        star.isFocus = true;
        // The counted stars are f1, f2 and f3, so starring plain would make four.
        EXPECT_EQ(refusal([&] { GoalWrites::update(db, QStringLiteral("plain"), star, now); }),
            WriteError::rule(GoalRuleError::FocusLimitReached));

        // Starring a goal that already is one is no new star.
        const GoalWrites::Change again = GoalWrites::update(db, QStringLiteral("f1"), star, now);
        EXPECT_FALSE(again.changed);

        // Finishing f2 brings the count from three to two, so the same star that was refused above
        // now succeeds and fills the third place again.
        GoalChange finish;
        finish.status = GoalStatus::Done;
        GoalWrites::update(db, QStringLiteral("f2"), finish, now);
        EXPECT_TRUE(GoalWrites::update(db, QStringLiteral("plain"), star, now).after.isFocus);
    });
}

TEST(GoalWrites, UpdateAppliesTheChangeAndMarksDirtyOnlyWhenSomethingChanged)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        addPillar(db, pillarId);
        Goal original = storedGoal(QStringLiteral("g1"), true);
        original.folderId = pillarId;
        original.year = 2026;
        original.notes = QStringLiteral("n");
        original.sortIndex = 1.0;
        original.updatedAt = created;
        original.userId = QStringLiteral("u1");
        Records::insert(db, original);

        // Every field is set, but each to the value already stored. The title is padded to show
        // that trimming happens before the comparison; otherwise the spaces would count as a
        // change.
        GoalChange same;
        same.description = QStringLiteral(" Goal g1 ");
        same.folderId = std::optional<QString>(pillarId);
        same.status = GoalStatus::Open;
        same.year = std::optional<qint64>(2026);
        same.isFocus = true;
        same.notes = std::optional<QString>(QStringLiteral("n"));
        same.sortIndex = std::optional<double>(1.0);
        const GoalWrites::Change unchanged = GoalWrites::update(db, QStringLiteral("g1"), same, now);
        EXPECT_FALSE(unchanged.changed);
        EXPECT_EQ(unchanged.after, original);
        // An update without effect must not mark the row dirty, so the stored flag is checked as
        // well as the returned goal.
        EXPECT_FALSE(stored(db, QStringLiteral("g1")).isDirty);

        GoalChange clear;
        // These fields are nested optionals. Assigning an empty inner optional means "set to
        // null", while an outer optional left empty means "do not touch". Writing std::nullopt
        // here would give the second meaning.
        clear.folderId = std::optional<QString>();
        clear.year = std::optional<qint64>();
        clear.notes = std::optional<QString>();
        clear.sortIndex = std::optional<double>();
        clear.status = GoalStatus::Done;
        const GoalWrites::Change closed = GoalWrites::update(db, QStringLiteral("g1"), clear, now);
        EXPECT_TRUE(closed.changed);
        EXPECT_EQ(closed.before, original);
        EXPECT_EQ(closed.after.folderId, std::nullopt);
        EXPECT_EQ(closed.after.year, std::nullopt);
        EXPECT_EQ(closed.after.notes, std::nullopt);
        EXPECT_EQ(closed.after.sortIndex, std::nullopt);
        EXPECT_EQ(closed.after.closedAt, now);
        // The change never mentions isFocus. Closing the goal removes the star by itself, in
        // keeping with the rule that only open goals can be starred.
        EXPECT_FALSE(closed.after.isFocus);
        EXPECT_TRUE(closed.after.isDirty);
        // The edit leaves the backend's fields alone.
        EXPECT_EQ(closed.after.updatedAt, created);
        EXPECT_EQ(closed.after.userId, QStringLiteral("u1"));
        EXPECT_FALSE(closed.after.isNew);
        EXPECT_EQ(stored(db, QStringLiteral("g1")), closed.after);

        // Reopening clears closedAt but does not bring back the star that closing took away.
        GoalChange reopen;
        reopen.status = GoalStatus::Open;
        const Goal reopened = GoalWrites::update(db, QStringLiteral("g1"), reopen, now.addDays(1)).after;
        EXPECT_EQ(reopened.closedAt, std::nullopt);
        EXPECT_FALSE(reopened.isFocus);
    });
}

TEST(GoalWrites, UpdateChecksGoalThenPillarThenTitleThenFocus)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        Records::insert(db, storedGoal(QStringLiteral("done"), false, GoalStatus::Done));
        Goal deleted = storedGoal(QStringLiteral("deleted"));
        deleted.deletedAt = created;
        Records::insert(db, deleted);

        // One change breaks several rules at once. Removing the faults one by one, in the order
        // they are reported, shows which check runs first.
        GoalChange everythingWrong;
        everythingWrong.folderId = std::optional<QString>(QStringLiteral("nope"));
        everythingWrong.description = QStringLiteral("");
        everythingWrong.isFocus = true;

        EXPECT_EQ(refusal([&] { GoalWrites::update(db, QStringLiteral("deleted"), everythingWrong, now); }).reason(),
            QStringLiteral("No goal found with that id."));
        // A null id is answered like an unknown one, before the rest of the change is looked at.
        EXPECT_EQ(refusal([&] { GoalWrites::update(db, QString(), everythingWrong, now); }), WriteError::notFound());
        EXPECT_EQ(refusal([&] { GoalWrites::update(db, QStringLiteral("done"), everythingWrong, now); }),
            WriteError::pillarNotFound(QStringLiteral("nope")));
        // reset() empties the outer optional, so the pillar is no longer part of the change and
        // the blank title becomes the first fault.
        everythingWrong.folderId.reset();
        EXPECT_EQ(refusal([&] { GoalWrites::update(db, QStringLiteral("done"), everythingWrong, now); }),
            WriteError::rule(GoalRuleError::BlankDescription));
        // Only the star is left now, and the goal it is meant for is done.
        everythingWrong.description.reset();
        EXPECT_EQ(refusal([&] { GoalWrites::update(db, QStringLiteral("done"), everythingWrong, now); }),
            WriteError::rule(GoalRuleError::FocusNeedsOpenGoal));

        // A done goal can still be edited.
        GoalChange rename;
        rename.description = QStringLiteral("Renamed");
        EXPECT_TRUE(GoalWrites::update(db, QStringLiteral("done"), rename, now).changed);
        // The refused update of the deleted goal must not have touched its row.
        EXPECT_FALSE(stored(db, QStringLiteral("deleted")).isDirty);
    });
}

TEST(GoalWrites, DeleteIsSoftAndUnlinksTasksAndProjects)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        // The goal is dropped, not open, so this also shows that a closed goal can be deleted.
        Records::insert(db, storedGoal(QStringLiteral("g1"), false, GoalStatus::Dropped));
        Records::insert(db, storedGoal(QStringLiteral("g2")));
        WendrilTask linked;
        linked.id = QStringLiteral("t1");
        linked.title = QStringLiteral("Train");
        linked.createdAt = created;
        linked.goalId = QStringLiteral("g1");
        Records::insert(db, linked);
        // A copy of the first task that points at the other goal. It catches an unlink that clears
        // goalId on every task instead of only those of g1.
        WendrilTask other = linked;
        other.id = QStringLiteral("t2");
        other.goalId = QStringLiteral("g2");
        Records::insert(db, other);
        Project project;
        project.id = QStringLiteral("p1");
        project.name = QStringLiteral("Race plan");
        project.createdAt = created;
        project.goalId = QStringLiteral("g1");
        Records::insert(db, project);

        const Goal deleted = GoalWrites::remove(db, QStringLiteral("g1"), now);
        EXPECT_EQ(deleted.deletedAt, now);
        EXPECT_TRUE(deleted.isDirty);
        EXPECT_EQ(stored(db, QStringLiteral("g1")), deleted);

        const WendrilTask unlinked = *Records::fetchByKey<WendrilTask>(db, QStringLiteral("t1"));
        EXPECT_EQ(unlinked.goalId, std::nullopt);
        // The link has a dirty flag of its own, goalIdDirty, which must be set along with clearing
        // goalId. Setting it on t2 would report a change that never happened.
        EXPECT_TRUE(unlinked.goalIdDirty);
        EXPECT_EQ(unlinked.title, linked.title);
        const WendrilTask untouched = *Records::fetchByKey<WendrilTask>(db, QStringLiteral("t2"));
        EXPECT_EQ(untouched.goalId, QStringLiteral("g2"));
        EXPECT_FALSE(untouched.goalIdDirty);
        const Project unlinkedProject = *Records::fetchByKey<Project>(db, QStringLiteral("p1"));
        EXPECT_EQ(unlinkedProject.goalId, std::nullopt);
        EXPECT_TRUE(unlinkedProject.goalIdDirty);

        // The row is still in the table, but a deleted goal counts as not found, both for a second
        // remove and for liveGoal.
        EXPECT_EQ(refusal([&] { GoalWrites::remove(db, QStringLiteral("g1"), now); }), WriteError::notFound());
        EXPECT_EQ(refusal([&] { GoalWrites::liveGoal(db, QStringLiteral("g1")); }), WriteError::notFound());
    });
}

}  // namespace
}  // namespace wendril
