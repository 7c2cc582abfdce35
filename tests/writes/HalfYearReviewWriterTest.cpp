/*
 * Runs half-year review plans against a migrated in-memory database and checks the stored rows
 * together with the returned Outcome. A plan holds goal updates, new goals and next steps, in that
 * order; the steps may point at goals created by the same plan. Generated ids come from one
 * counter per write, so the expected ids also show the order in which goals and tasks are made.
 * The tests centre on what happens when the data has moved on since planning: goals or pillars are
 * gone, focus places are taken, or the review id exists already.
 */
#include "writes/HalfYearReviewWriter.h"

#include "coding/Records.h"
#include "models/ActivityLog.h"
#include "models/Folder.h"
#include "models/FollowUp.h"
#include "models/Goal.h"
#include "models/WendrilTask.h"
#include "sql/DatabaseError.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <QTimeZone>
#include <QUuid>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using HalfYearReview::GoalCreate;
using HalfYearReview::GoalUpdate;
using HalfYearReview::NextStep;
using HalfYearReview::Plan;
using HalfYearReviewWriter::Outcome;
using test::utc;

const Calendar berlin(QTimeZone("Europe/Berlin"));
const QDateTime created = utc(2026, 1, 5, 9, 0, 0);
// Serves as the time of the whole review: it becomes closedAt for closed goals, the base of
// createdAt for new ones and the timestamp of the log entries.
const QDateTime reviewedAt = utc(2026, 8, 1, 10, 0, 0);
const QString pillarId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// Gives each goal the year 2026, so that a change setting 2026 is no change and one setting 2027
// is.
Goal goal(const QString& id, bool focus = false, GoalStatus status = GoalStatus::Open)
{
    Goal g = test::goal(id, status, focus);
    g.year = 2026;
    return g;
}

// Works on a copy, so the goal passed in stays live. The result still has to be inserted.
Goal deleted(Goal g)
{
    g.deletedAt = created;
    return g;
}

void insertAll(Database& db, const std::vector<Goal>& goals)
{
    for (const Goal& g : goals)
        Records::insert(db, g);
}

void addPillar(Database& db, const QString& id, const QString& name, bool isDeleted = false)
{
    Folder f;
    f.id = id;
    f.name = name;
    f.createdAt = created;
    if (isDeleted)
        f.deletedAt = created;
    Records::insert(db, f);
}

// The id must exist, since the optional is dereferenced unchecked. Soft-deleted goals are returned
// as well.
Goal stored(Database& db, const QString& id)
{
    return *Records::fetchByKey<Goal>(db, id);
}

// Leaves every other field unset, so the change touches the star alone until a test adds more to
// it.
GoalChange starring(bool focus)
{
    GoalChange c;
    c.isFocus = focus;
    return c;
}

// "new-1", "new-2", ... in call order.
std::function<QString()> counter()
{
    // The number lives behind a shared pointer because a std::function may be copied. All copies
    // then go on counting together, where an int captured by value would let each copy repeat ids.
    auto next = std::make_shared<int>(0);
    return [next] { return QStringLiteral("new-%1").arg(++*next); };
}

// Each call gets a fresh counter, so ids start at new-1 again. Two writes that both create rows in
// one database would therefore reuse ids.
Outcome write(Database& db, const Plan& plan, const QString& reviewId = QStringLiteral("r1"))
{
    return HalfYearReviewWriter::write(plan, reviewedAt, QStringLiteral("u1"), reviewId, counter(), berlin, db);
}

TEST(HalfYearReviewWriter, ClosesBeforeStarringAndSkipsGoalsGoneMeanwhile)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        const Goal gone = deleted(goal("gone"));
        // a, f2 and f3 hold all three focus places, so b can only be starred once a is closed.
        insertAll(db, {goal("a", true), goal("f2", true), goal("f3", true), goal("b"), gone});

        GoalChange close;
        close.status = GoalStatus::Done;
        GoalChange nextYear;
        nextYear.year = std::optional<qint64>(2027);
        // The star comes first in the plan, but the closing frees its place.
        const Outcome outcome = write(db,
            Plan{{{"b", starring(true)}, {"missing", nextYear}, {"gone", nextYear}, {"a", close}}, {}, {}});

        // The Outcome lists, in order, plan ids with their new goal ids, task ids, the review id,
        // goals whose star was refused, and goal ids of skipped steps. Updates for missing or
        // deleted goals appear in none of them.
        EXPECT_EQ(outcome, (Outcome{{}, {}, "r1", {}, {}}));
        EXPECT_TRUE(stored(db, "b").isFocus);
        EXPECT_TRUE(stored(db, "b").isDirty);
        const Goal a = stored(db, "a");
        EXPECT_EQ(a.status, GoalStatus::Done);
        EXPECT_EQ(a.closedAt, reviewedAt);
        EXPECT_FALSE(a.isFocus);
        EXPECT_TRUE(a.isDirty);
        // The year change planned for the deleted goal must not reach its row, so the whole goal
        // is compared.
        EXPECT_EQ(stored(db, "gone"), gone);
        EXPECT_EQ(db.fetchValue<qint64>("SELECT COUNT(*) FROM goal"), 5);
    });
}

TEST(HalfYearReviewWriter, RefusedStarKeepsTheRestOfTheChangeAndOtherRefusalsSkip)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        const Goal closed = goal("closed", false, GoalStatus::Dropped);
        const Goal untouched = goal("untouched");
        insertAll(db, {goal("f1", true), goal("f2", true), goal("f3", true), goal("g"), closed, untouched});

        GoalChange renameAndStar = starring(true);
        renameAndStar.description = QStringLiteral("  Run a 10k \n");
        renameAndStar.year = std::optional<qint64>(2027);
        // The valid year stands beside a blank title to show that this refusal drops the whole
        // change, unlike a refused star, which drops only the star.
        GoalChange blankTitle;
        blankTitle.description = QStringLiteral(" \n ");
        blankTitle.year = std::optional<qint64>(2030);
        // Already starred, already this year: nothing to write.
        GoalChange keep = starring(true);
        keep.year = std::optional<qint64>(2026);

        const Outcome outcome = write(db, Plan{{{"g", renameAndStar}, {"closed", starring(true)},
                                                   {"untouched", blankTitle}, {"f1", keep}},
                                              {}, {}});

        // Only g is listed, because the limit refused its star. The star for the closed goal was
        // refused too, but for its status, and is not reported here.
        EXPECT_EQ(outcome.refusedStars, std::vector<QString>{"g"});
        const Goal g = stored(db, "g");
        EXPECT_EQ(g.description, QStringLiteral("Run a 10k"));
        EXPECT_EQ(g.year, 2027);
        EXPECT_FALSE(g.isFocus);
        EXPECT_TRUE(g.isDirty);
        EXPECT_EQ(stored(db, "closed"), closed);
        EXPECT_EQ(stored(db, "untouched"), untouched);
        EXPECT_EQ(stored(db, "f1"), goal("f1", true));  // not even marked dirty
    });
}

TEST(HalfYearReviewWriter, CreatesGoalsInPlanOrderAndCountsTheirStars)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        addPillar(db, pillarId, "Health");
        // Two places are taken, so exactly one of the two starred new goals below can keep its
        // star.
        insertAll(db, {goal("f1", true), goal("f2", true)});

        // Ids such as new-x exist only within the plan. The writer gives each goal a real id and
        // returns the pairs, so new-x becomes new-1.
        const Outcome outcome = write(db, Plan{{},
                                              {{"new-x", "Swim", pillarId, 2027, true},
                                                  {"new-y", "Read", std::nullopt, 2027, true},
                                                  {"new-z", "  Sleep  ", std::nullopt, 2026, false}},
                                              {}});

        // The first new star fills the third place; the second is refused.
        EXPECT_EQ(outcome, (Outcome{{{"new-x", "new-1"}, {"new-y", "new-2"}, {"new-z", "new-3"}}, {}, "r1",
                               {"new-2"}, {}}));
        // Builds the complete expected row, so the comparison also fails on a field that was set
        // without being asked for.
        Goal swim;
        swim.id = "new-1";
        swim.userId = QStringLiteral("u1");
        swim.folderId = pillarId;
        swim.description = "Swim";
        swim.year = 2027;
        swim.isFocus = true;
        swim.createdAt = reviewedAt;
        swim.isDirty = true;
        swim.isNew = true;
        EXPECT_EQ(stored(db, "new-1"), swim);
        EXPECT_FALSE(stored(db, "new-2").isFocus);
        // The goal is still created although its star was refused. Each new goal is stamped one
        // millisecond after the one before, so createdAt preserves the plan order.
        EXPECT_EQ(stored(db, "new-2").createdAt, reviewedAt.addMSecs(1));
        const Goal sleep = stored(db, "new-3");
        EXPECT_EQ(sleep.createdAt, reviewedAt.addMSecs(2));
        // The title of a new goal is stored with its spaces, whereas the rename in the test above
        // was trimmed.
        EXPECT_EQ(sleep.description, QStringLiteral("  Sleep  "));
        EXPECT_EQ(sleep.year, 2026);
    });
}

TEST(HalfYearReviewWriter, NextStepsBecomeInboxTasksLinkedToTheirGoals)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        addPillar(db, "inbox", "Inbox");
        insertAll(db, {goal("e", true), deleted(goal("gone"))});

        // A step names its goal either by plan id, like new-a, or by stored id, like e. Steps for
        // deleted or unknown goals are skipped.
        const Outcome outcome = write(db, Plan{{}, {{"new-a", "Write a book", std::nullopt, 2027, true}},
                                              {{"new-a", "Draft the outline"}, {"gone", "Ghost step"},
                                                  {"e", "Ask for notes #waiting @Ann"}, {"missing", "Lost step"}}});

        // Goals and tasks draw from the same counter: the goal takes new-1 and the two kept steps
        // take new-2 and new-3. Skipped steps use up no id and are listed by their goal id.
        EXPECT_EQ(outcome, (Outcome{{{"new-a", "new-1"}}, {"new-2", "new-3"}, "r1", {}, {"gone", "missing"}}));

        WendrilTask draft;
        draft.id = "new-2";
        draft.title = "Draft the outline";
        draft.parentableId = QStringLiteral("inbox");
        draft.parentableType = QStringLiteral("Folder");
        // The link holds the real goal id, not new-a, so goals have to be created before the steps
        // that refer to them.
        draft.goalId = QStringLiteral("new-1");
        draft.goalIdDirty = true;
        draft.createdAt = reviewedAt;
        draft.isDirty = true;
        draft.isNew = true;
        EXPECT_EQ(*Records::fetchByKey<WendrilTask>(db, "new-2"), draft);
        EXPECT_EQ(Records::fetchByKey<WendrilTask>(db, "new-3")->goalId, QStringLiteral("e"));
        EXPECT_EQ(db.fetchValue<qint64>("SELECT COUNT(*) FROM task"), 2);
        EXPECT_EQ(db.fetchValue<qint64>("SELECT dirty_fields FROM task WHERE id = 'new-2'"), 0);

        // Row order follows insertion here, which lets entry i be matched with task id i in the
        // loop.
        const auto log = Records::fetchAll<ActivityLog>(db, "ORDER BY rowid");
        // The fatal ASSERT stops the test before the loop could index taskIds beyond its end.
        ASSERT_EQ(log.size(), 2u);
        for (size_t i = 0; i < log.size(); ++i) {
            EXPECT_EQ(log[i].taskId, outcome.taskIds[i]);
            EXPECT_EQ(log[i].action, QStringLiteral("created"));
            EXPECT_EQ(log[i].actor, QStringLiteral("user"));
            EXPECT_EQ(log[i].context, QStringLiteral("manual"));
            EXPECT_EQ(log[i].details, std::nullopt);
            EXPECT_EQ(log[i].timestamp, reviewedAt);
            EXPECT_FALSE(log[i].isSynced);
            // The log id does not come from the injected counter, so its value is unknown. Only
            // its form is checked: upper case, and readable as a UUID.
            EXPECT_EQ(log[i].id, log[i].id.toUpper());
            EXPECT_FALSE(QUuid::fromString(log[i].id).isNull());
        }

        // The waiting marker of a step opens its follow-up.
        const auto followUps = Records::fetchAll<FollowUp>(db);
        ASSERT_EQ(followUps.size(), 1u);
        EXPECT_EQ(followUps[0].taskId, QStringLiteral("new-3"));
        // The name is stored without the @ sign. The first step has no marker, so one follow-up in
        // total is right.
        EXPECT_EQ(followUps[0].personName, QStringLiteral("Ann"));
    });
}

TEST(HalfYearReviewWriter, WithoutAnInboxHomeStepsHaveNoParent)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        insertAll(db, {goal("e", true)});
        // No inbox folder was added, so the task has no home to go to. It must still be created,
        // with both parent fields empty rather than only one.
        const Outcome outcome = write(db, Plan{{}, {}, {{"e", "Call the coach"}}});
        const WendrilTask task = *Records::fetchByKey<WendrilTask>(db, outcome.taskIds.at(0));
        EXPECT_EQ(task.parentableId, std::nullopt);
        EXPECT_EQ(task.parentableType, std::nullopt);
    });
}

TEST(HalfYearReviewWriter, EmptyPlanStillMarksTheReviewDone)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        // Nothing is created or changed, yet the review itself must be recorded as done under the
        // id passed in.
        EXPECT_EQ(write(db, Plan{}, "r7"), (Outcome{{}, {}, "r7", {}, {}}));
        EXPECT_EQ(Records::fetchAll<GoalReview>(db), (std::vector<GoalReview>{GoalReview{"r7", reviewedAt, true}}));
    });
}

TEST(HalfYearReviewWriter, AnExistingReviewIdFailsTheWholeReview)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        // Stored in a write of its own, so this row is already committed when the next write fails
        // and is not rolled back with it.
        Records::insert(db, GoalReview{"r1", created, false});
        insertAll(db, {goal("e")});
    });

    // The plan would work by itself; only the default review id r1 collides. The exception has to
    // leave the queue's write callback, because that is what undoes the star, the goal and the
    // task together.
    EXPECT_THROW(queue->write([](Database& db) {
        write(db, Plan{{{"e", starring(true)}}, {{"new-a", "Swim", std::nullopt, 2027, false}}, {{"e", "Call"}}});
    }),
        DatabaseError);

    // Reads in a separate access after the failure, so it sees what was really kept and not the
    // state inside the failed write.
    queue->read([](Database& db) {
        EXPECT_EQ(stored(db, "e"), goal("e"));
        EXPECT_EQ(db.fetchValue<qint64>("SELECT COUNT(*) FROM goal"), 1);
        EXPECT_EQ(db.fetchValue<qint64>("SELECT COUNT(*) FROM task"), 0);
        EXPECT_EQ(db.fetchValue<qint64>("SELECT COUNT(*) FROM activity_log"), 0);
    });
}

TEST(HalfYearReviewWriter, PillarDeletedMeanwhileIsLeftOutAndTheReviewKept)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        addPillar(db, pillarId, "Health");
        addPillar(db, "removed", "Work", true);
        // This goal already has a live pillar, which shows that a refused move leaves the old one
        // in place instead of clearing it.
        Goal kept = goal("kept");
        kept.folderId = pillarId;
        insertAll(db, {kept, goal("bare"), goal("moved")});

        GoalChange toRemoved;
        toRemoved.folderId = std::optional<QString>("removed");
        toRemoved.year = std::optional<qint64>(2027);
        GoalChange toVanished;  // a pillar removed outright, row and all
        toVanished.folderId = std::optional<QString>("vanished");
        toVanished.isFocus = true;
        GoalChange toLive;
        // The upper-case id must still find the pillar, and the goal must take the id as the
        // pillar row spells it.
        toLive.folderId = std::optional<QString>(pillarId.toUpper());

        const Outcome outcome = write(db, Plan{{{"kept", toRemoved}, {"bare", toVanished}, {"moved", toLive}},
                                              {{"new-a", "Swim", QStringLiteral("vanished"), 2027, true},
                                                  {"new-b", "Read", QStringLiteral("removed"), 2027, false},
                                                  {"new-c", "Cook", pillarId.toUpper(), 2027, false}},
                                              {{"new-a", "Buy goggles"}, {"kept", "Book a race"}}});

        // Three goals take new-1 to new-3 and two steps take new-4 and new-5. The lost pillars are
        // not reported: both lists at the end stay empty.
        EXPECT_EQ(outcome, (Outcome{{{"new-a", "new-1"}, {"new-b", "new-2"}, {"new-c", "new-3"}},
                               {"new-4", "new-5"}, "r1", {}, {}}));
        // An updated goal keeps its pillar; the rest of its change stands.
        EXPECT_EQ(stored(db, "kept").folderId, pillarId);
        EXPECT_EQ(stored(db, "kept").year, 2027);
        EXPECT_EQ(stored(db, "bare").folderId, std::nullopt);
        EXPECT_TRUE(stored(db, "bare").isFocus);
        EXPECT_EQ(stored(db, "moved").folderId, pillarId);  // as the pillar is stored
        // A new goal gets no pillar.
        EXPECT_EQ(stored(db, "new-1").folderId, std::nullopt);
        // Losing the pillar does not cost the star. bare and this goal are the only two starred,
        // so the limit plays no part.
        EXPECT_TRUE(stored(db, "new-1").isFocus);
        EXPECT_EQ(stored(db, "new-2").folderId, std::nullopt);
        EXPECT_EQ(stored(db, "new-3").folderId, pillarId);
        EXPECT_EQ(db.fetchValue<qint64>("SELECT COUNT(*) FROM task"), 2);
        EXPECT_EQ(db.fetchValue<qint64>("SELECT COUNT(*) FROM goal_review"), 1);
    });
}

}  // namespace
}  // namespace wendril
