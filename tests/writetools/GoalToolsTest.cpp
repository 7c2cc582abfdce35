/*
 * Covers the goal tools at two levels. The first tests call the PemmoGoalToolInput readers
 * directly, without a database, to pin how each JSON field becomes a change, a clear or an error
 * message. The others send tool calls through LocalMCPTools::run against a migrated in-memory
 * database and compare the answer with the goal, task and project rows stored afterwards. A fixed
 * clock makes creation, closing and deletion times exact, and triggers that abort writes show that
 * a failed call leaves no partial result.
 */
#include "writetools/GoalTools.h"

#include "coding/Records.h"
#include "models/Folder.h"
#include "models/Goal.h"
#include "models/Project.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writetools/LocalMCPTools.h"
#include "writetools/ToolOutput.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using PemmoGoalToolInput::GoalLink;
using PemmoGoalToolInput::InputError;

// Constants and helpers here share their names with those of the folder and project tests; the
// unnamed namespace gives them internal linkage, so the two sets can't clash when linked together.
const QDateTime created = test::utc(2026, 1, 5, 9, 0, 0);
const QDateTime now = test::utc(2026, 3, 10, 14, 30, 0);

using test::goal;
using test::parsed;

// Only the code "database" sets the last flag, so the expected text of any other failure also
// asserts that it isn't marked for a retry.
QString failureText(const QString& message, const QString& code)
{
    return ToolJson::failure(message, code, code == QLatin1String("database"));
}

class GoalToolsTest : public ::testing::Test {
protected:
    std::unique_ptr<DatabaseQueue> queue = test::migratedMemoryDatabase();
    FixedClock clock{now};
    // Built from queue and clock, so it must stay declared after them. The third argument is
    // midnight of the day in now and has to follow it if that date changes.
    ToolContext context{*queue, clock, test::utc(2026, 3, 10, 0, 0, 0), QStringLiteral("u1"), QTimeZone::utc()};

    std::optional<QString> run(const QString& tool, const char* json)
    {
        return LocalMCPTools::run(tool, test::object(json), context);
    }
    void insert(const Goal& g)
    {
        queue->write([&](Database& db) { Records::insert(db, g); });
    }
    // Includes goals marked as deleted, so a count taken from this list covers every row in the
    // table.
    std::vector<Goal> goals()
    {
        return queue->read([](Database& db) { return Records::fetchAll<Goal>(db, QStringLiteral("ORDER BY id")); });
    }
    // Dereferences the lookup without a check, so the goal must exist. A deleted goal still
    // qualifies, since deleting only stamps its row.
    Goal stored(const QString& id)
    {
        return queue->read([&](Database& db) { return *Records::fetchByKey<Goal>(db, id); });
    }
};

TEST(PemmoGoalToolInput, ChangeReadsEachFieldOrNamesTheFirstBadOne)
{
    // The variant holds either the parsed change or the error, so one comparison checks both which
    // outcome occurred and its content.
    struct Case {
        const char* json;
        std::variant<GoalChange, InputError> expected;
    };
    // Starts from a GoalChange with no field set and lets the case fill in what it expects.
    // Equality then also proves that the reader touched no other field.
    const auto change = [](auto set) {
        GoalChange c;
        set(c);
        return std::variant<GoalChange, InputError>(c);
    };
    const auto error = [](const char16_t* message) {
        return std::variant<GoalChange, InputError>(InputError{QString::fromUtf16(message)});
    };
    // A null is ignored for description, status and is_focus, which can't be cleared, but clears
    // folder_id, year, notes and sort_index. The empty optionals assigned below stand for that
    // clearing, as opposed to a field left alone. An empty string clears folder_id and notes in
    // the same way. Types aren't converted: "2026", "3" and "true" are errors, while 2026.0 passes
    // as a whole number. Text is kept untrimmed at this stage, as " Run " shows.
    const std::vector<Case> cases = {
        {"{}", change([](GoalChange&) {})},
        {R"({"description": null, "status": null, "is_focus": null})", change([](GoalChange&) {})},
        {R"({"description": " Run "})", change([](GoalChange& c) { c.description = QStringLiteral(" Run "); })},
        {R"({"description": 5})", error(u"description must be a string.")},
        {R"({"folder_id": ""})", change([](GoalChange& c) { c.folderId = std::optional<QString>(); })},
        {R"({"folder_id": null})", change([](GoalChange& c) { c.folderId = std::optional<QString>(); })},
        {R"({"folder_id": "p1"})", change([](GoalChange& c) { c.folderId = QStringLiteral("p1"); })},
        {R"({"folder_id": 7})", error(u"folder_id must be a string or null.")},
        {R"({"status": "dropped"})", change([](GoalChange& c) { c.status = GoalStatus::Dropped; })},
        {R"({"status": "Open"})", error(u"status must be one of: open, done, dropped.")},
        {R"({"status": 1})", error(u"status must be one of: open, done, dropped.")},
        {R"({"year": 2026.0})", change([](GoalChange& c) { c.year = qint64(2026); })},
        {R"({"year": -3})", change([](GoalChange& c) { c.year = qint64(-3); })},
        {R"({"year": null})", change([](GoalChange& c) { c.year = std::optional<qint64>(); })},
        {R"({"year": 2026.5})", error(u"year must be a whole number, such as 2026, or null for no year.")},
        {R"({"year": 1000000})", error(u"year must be a whole number, such as 2026, or null for no year.")},
        {R"({"year": "2026"})", error(u"year must be a whole number, such as 2026, or null for no year.")},
        {R"({"is_focus": false})", change([](GoalChange& c) { c.isFocus = false; })},
        {R"({"is_focus": "true"})", error(u"is_focus must be true or false.")},
        {R"({"notes": ""})", change([](GoalChange& c) { c.notes = std::optional<QString>(); })},
        {R"({"notes": ["a"]})", error(u"notes must be a string or null.")},
        {R"({"sort_index": 3})", change([](GoalChange& c) { c.sortIndex = 3.0; })},
        {R"({"sort_index": null})", change([](GoalChange& c) { c.sortIndex = std::optional<double>(); })},
        {R"({"sort_index": true})", error(u"sort_index must be a number or null.")},
        {R"({"sort_index": "3"})", error(u"sort_index must be a number or null.")},
        // Fields are read in a fixed order: the description's message wins.
        {R"({"status": "nope", "description": false})", error(u"description must be a string.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PemmoGoalToolInput::change(test::object(c.json)), c.expected) << c.json;
}

TEST(PemmoGoalToolInput, GoalLinkAndLinkRejection)
{
    using Result = std::variant<GoalLink, InputError>;
    // The reader has three good outcomes: an absent goal_id leaves the link alone, null or an
    // empty string clears it, and any other string links to that id. The number 42 is an error,
    // not an absent field.
    EXPECT_EQ(PemmoGoalToolInput::goalLink(test::object("{}")), Result(GoalLink::unchanged()));
    EXPECT_EQ(PemmoGoalToolInput::goalLink(test::object(R"({"goal_id": null})")), Result(GoalLink::clear()));
    EXPECT_EQ(PemmoGoalToolInput::goalLink(test::object(R"({"goal_id": ""})")), Result(GoalLink::clear()));
    EXPECT_EQ(PemmoGoalToolInput::goalLink(test::object(R"({"goal_id": "G1"})")),
        Result(GoalLink::link(QStringLiteral("G1"))));
    EXPECT_EQ(PemmoGoalToolInput::goalLink(test::object(R"({"goal_id": 42})")),
        Result(InputError{QStringLiteral("goal_id must be a goal id string or null.")}));

    // The candidates carry the id "other" while the messages name G1, which proves that the text
    // uses the requested id and not the one in the goal found.
    const QString id = QStringLiteral("G1");
    Goal deleted = goal(QStringLiteral("other"));
    deleted.deletedAt = now;
    Goal untitled = goal(QStringLiteral("other"));
    // Whitespace alone counts as no title.
    untitled.description = QStringLiteral(" \n ");
    // An empty expected value means the link is allowed. A deleted goal gets the same message as
    // one that was never found, so the caller can't tell them apart.
    const std::vector<std::pair<std::optional<Goal>, std::optional<QString>>> cases = {
        {std::nullopt, QStringLiteral("No goal found with id G1. Call list_goals for valid ids.")},
        {deleted, QStringLiteral("No goal found with id G1. Call list_goals for valid ids.")},
        {goal(QStringLiteral("other"), GoalStatus::Dropped),
            QStringLiteral("Goal G1 is dropped. Only an open goal can have tasks linked to it.")},
        {goal(QStringLiteral("other"), GoalStatus::Done),
            QStringLiteral("Goal G1 is done. Only an open goal can have tasks linked to it.")},
        {untitled, QStringLiteral("Goal G1 has no title yet.")},
        {goal(QStringLiteral("other")), std::nullopt},
    };
    for (const auto& [candidate, expected] : cases)
        EXPECT_EQ(PemmoGoalToolInput::linkRejection(id, candidate), expected);
}

TEST_F(GoalToolsTest, AnswersOnlyGoalToolNames)
{
    EXPECT_TRUE(test::routedTo(QStringLiteral("create_goal"), &GoalTools::createGoal));
    EXPECT_TRUE(test::routedTo(QStringLiteral("update_goal"), &GoalTools::updateGoal));
    EXPECT_TRUE(test::routedTo(QStringLiteral("delete_goal"), &GoalTools::deleteGoal));
    EXPECT_FALSE(test::routedTo(QStringLiteral("create_task"), &GoalTools::createGoal));
    // The answer doesn't matter here; a task tool's name must simply not lead to a goal being
    // stored.
    run(QStringLiteral("create_task"), R"({"description": "x"})");
    EXPECT_TRUE(goals().empty());
}

TEST_F(GoalToolsTest, CreateGoalStoresANewDirtyGoalAndAnswersItsId)
{
    queue->write([](Database& db) {
        Folder pillar;
        // Stored in lower case while the call below sends the same id in upper case. The goal must
        // end up with the stored spelling, so that its folderId matches the pillar's key exactly.
        pillar.id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
        pillar.name = QStringLiteral("Health");
        pillar.createdAt = created;
        Records::insert(db, pillar);
    });
    const QJsonObject answer = parsed(run(QStringLiteral("create_goal"),
        R"({"description": "  Run a marathon\n", "folder_id": "0F8FAD5B-D9CB-469F-A165-70867728950E",
            "year": 2026, "notes": "Spring", "sort_index": 2, "is_focus": true})"));

    const std::vector<Goal> all = goals();
    // Stops the test unless there is exactly one goal, because front() on an empty vector is
    // undefined.
    ASSERT_EQ(all.size(), 1u);
    const Goal& g = all.front();
    // Goal ids are expected in upper case and must parse as a UUID.
    EXPECT_EQ(g.id, g.id.toUpper());
    EXPECT_FALSE(QUuid::fromString(g.id).isNull());
    EXPECT_EQ(g.description, QStringLiteral("Run a marathon"));
    EXPECT_EQ(g.folderId, QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    EXPECT_EQ(g.userId, QStringLiteral("u1"));
    EXPECT_EQ(g.status, GoalStatus::Open);
    EXPECT_EQ(g.year, 2026);
    EXPECT_EQ(g.notes, QStringLiteral("Spring"));
    EXPECT_EQ(g.sortIndex, 2.0);
    EXPECT_TRUE(g.isFocus);
    EXPECT_EQ(g.createdAt, now);
    // A new goal is marked both new and dirty, whereas a new folder is only marked new.
    EXPECT_TRUE(g.isNew);
    EXPECT_TRUE(g.isDirty);

    // The answer must describe the row as stored, so the expected goal is built from the one read
    // back. The separate goal_id key belongs to the create answer; update and delete don't have
    // it.
    QJsonObject expected = TaskToolOutput::written(true, QStringLiteral("goal"));
    expected.insert(QStringLiteral("goal"), PemmoGoalToolOutput::dictionary(g));
    expected.insert(QStringLiteral("goal_id"), g.id);
    EXPECT_EQ(answer, expected);
}

TEST_F(GoalToolsTest, CreateGoalWithAClosedStatusOrWithoutPillar)
{
    parsed(run(QStringLiteral("create_goal"), R"({"description": "Done one", "status": "done", "folder_id": ""})"));
    parsed(run(QStringLiteral("create_goal"), R"({"description": "Dropped one", "status": "dropped", "folder_id": null})"));
    const std::vector<Goal> all = goals();
    ASSERT_EQ(all.size(), 2u);
    for (const Goal& g : all) {
        EXPECT_NE(g.status, GoalStatus::Open);
        // A goal created as done or dropped is closed at once, with the clock's time as its
        // closing time.
        EXPECT_EQ(g.closedAt, now);
        EXPECT_FALSE(g.isFocus);
        EXPECT_EQ(g.folderId, std::nullopt);
    }
}

TEST_F(GoalToolsTest, RefusedCreatesAnswerTheirFailureAndInsertNothing)
{
    // Fills the limit of three focus goals, so that starring one more must fail.
    for (int i = 0; i < 3; ++i)
        insert(goal(QStringLiteral("focus%1").arg(i), GoalStatus::Open, true));
    // The done goal with a star is told that only open goals can be starred, although the limit is
    // also reached, so the status is checked before the count. The unknown pillar is the only case
    // here that answers not_found.
    const std::vector<std::pair<const char*, QString>> cases = {
        {R"({"description": "  \n "})", failureText(QStringLiteral("A goal needs a title."), "validation")},
        {R"({})", failureText(QStringLiteral("A goal needs a title."), "validation")},
        {R"({"description": "x", "status": "done", "is_focus": true})",
            failureText(QStringLiteral("Only an open goal can be a focus goal."), "validation")},
        {R"({"description": "x", "is_focus": true})",
            failureText(QStringLiteral("You already have 3 focus goals. Unstar one first."), "validation")},
        {R"({"description": "x", "folder_id": "nowhere"})",
            failureText(QStringLiteral("No pillar with id nowhere."), "not_found")},
        {R"({"description": "x", "year": 2026.5})", failureText(QStringLiteral("year must be a whole number, such as 2026, or null for no year."), "validation")},
    };
    for (const auto& [json, expected] : cases)
        EXPECT_EQ(run(QStringLiteral("create_goal"), json), expected) << json;
    EXPECT_EQ(goals().size(), 3u);

    // Not starred, the fourth goal is welcome.
    EXPECT_EQ(parsed(run(QStringLiteral("create_goal"), R"({"description": "x", "is_focus": false})"))
                  .value(QStringLiteral("success")),
        true);
    EXPECT_EQ(goals().size(), 4u);
}

TEST_F(GoalToolsTest, UpdateGoalChecksItsArgumentsInOrder)
{
    insert(goal(QStringLiteral("G1")));
    // Each case gets past the checks of the ones above it. Field values are read first, so the bad
    // status is reported although goal_id is missing too. A goal_id that isn't a string counts as
    // missing, and a null is_focus is no change, which leaves nothing to update. The blank title
    // is refused only once the goal has been found.
    const std::vector<std::pair<const char*, QString>> cases = {
        {R"({"status": "Open"})", failureText(QStringLiteral("status must be one of: open, done, dropped."), "validation")},
        {R"({"year": 2026})", failureText(QStringLiteral("Missing goal_id."), "validation")},
        {R"({"goal_id": 5, "year": 2026})", failureText(QStringLiteral("Missing goal_id."), "validation")},
        {R"({"goal_id": "G1", "is_focus": null})",
            failureText(QStringLiteral("Nothing to update. Send at least one goal field."), "validation")},
        {R"({"goal_id": "G9", "year": 2026})", failureText(QStringLiteral("No goal found with that id."), "not_found")},
        {R"({"goal_id": "G1", "description": " "})", failureText(QStringLiteral("A goal needs a title."), "validation")},
    };
    for (const auto& [json, expected] : cases)
        EXPECT_EQ(run(QStringLiteral("update_goal"), json), expected) << json;
    // Whole-row equality shows that the refused blank title didn't even set the dirty mark.
    EXPECT_EQ(stored(QStringLiteral("G1")), goal(QStringLiteral("G1")));
}

TEST_F(GoalToolsTest, UpdateGoalWritesChangesAndSaysWhenNothingChanged)
{
    Goal g = goal(QStringLiteral("G1"));
    // Gives the null year in the call below something to clear; on a goal without a year it would
    // change nothing.
    g.year = 2025;
    insert(g);

    const QJsonObject changed =
        parsed(run(QStringLiteral("update_goal"), R"({"goal_id": "G1", "year": null, "notes": "Why"})"));
    const Goal after = stored(QStringLiteral("G1"));
    EXPECT_EQ(after.year, std::nullopt);
    EXPECT_EQ(after.notes, QStringLiteral("Why"));
    EXPECT_TRUE(after.isDirty);
    QJsonObject expected = TaskToolOutput::written(true, QStringLiteral("goal"));
    expected.insert(QStringLiteral("goal"), PemmoGoalToolOutput::dictionary(after));
    EXPECT_EQ(changed, expected);

    // "Goal G1" is the description the goal() helper gave this row, and the notes were written by
    // the previous call, so every field sent equals the stored one. The year isn't sent and stays
    // empty.
    const QJsonObject same = parsed(
        run(QStringLiteral("update_goal"), R"({"goal_id": "G1", "description": "Goal G1", "notes": "Why"})"));
    EXPECT_EQ(same.value(QStringLiteral("changed")), false);
    EXPECT_EQ(same.value(QStringLiteral("unchanged")), true);
    EXPECT_EQ(same.value(QStringLiteral("message")), QStringLiteral("Nothing changed: the goal was already like that."));
    EXPECT_EQ(same.value(QStringLiteral("goal")), PemmoGoalToolOutput::dictionary(after));
    EXPECT_EQ(stored(QStringLiteral("G1")), after);
}

// The projects' links are cleared with their own goal-link mark, so the
// push tells the backend as it does for tasks.
TEST_F(GoalToolsTest, DeleteGoalUnlinksTasksAndProjectsForThePush)
{
    // Two goals, each with its own task and project: the records of G2 must come through
    // untouched, which shows that the unlinking is limited to the deleted goal.
    insert(goal(QStringLiteral("G1")));
    insert(goal(QStringLiteral("G2")));
    queue->write([](Database& db) {
        WendrilTask linked = test::task(QStringLiteral("t1"));
        linked.goalId = QStringLiteral("G1");
        Records::insert(db, linked);
        WendrilTask other = test::task(QStringLiteral("t2"));
        other.goalId = QStringLiteral("G2");
        Records::insert(db, other);
        // The pairs hold C strings, hence the conversion to QString for each id below.
        for (const auto& [id, goalId] : {std::pair{"p1", "G1"}, std::pair{"p2", "G2"}}) {
            Project p;
            p.id = QString::fromLatin1(id);
            p.name = QStringLiteral("Race plan");
            p.createdAt = created;
            p.goalId = QString::fromLatin1(goalId);
            Records::insert(db, p);
        }
    });

    EXPECT_EQ(run(QStringLiteral("delete_goal"), "{}"), failureText(QStringLiteral("Missing goal_id."), "validation"));
    const QJsonObject answer = parsed(run(QStringLiteral("delete_goal"), R"({"goal_id": "G1"})"));

    // The row is still there after the delete, stamped with the clock's time and marked dirty.
    const Goal deleted = stored(QStringLiteral("G1"));
    EXPECT_EQ(deleted.deletedAt, now);
    EXPECT_TRUE(deleted.isDirty);
    QJsonObject expected = TaskToolOutput::written(true, QStringLiteral("goal"));
    expected.insert(QStringLiteral("goal"), PemmoGoalToolOutput::dictionary(deleted));
    EXPECT_EQ(answer, expected);

    queue->read([](Database& db) {
        const WendrilTask t1 = test::stored(db, QStringLiteral("t1"));
        EXPECT_EQ(t1.goalId, std::nullopt);
        // An empty goalId alone couldn't be told from a task that never had a goal; this mark
        // records that the link was changed.
        EXPECT_TRUE(t1.goalIdDirty);
        EXPECT_EQ(test::stored(db, QStringLiteral("t2")).goalId, QStringLiteral("G2"));
        const Project p1 = *Records::fetchByKey<Project>(db, QStringLiteral("p1"));
        EXPECT_EQ(p1.goalId, std::nullopt);
        EXPECT_TRUE(p1.goalIdDirty);
        const Project p2 = *Records::fetchByKey<Project>(db, QStringLiteral("p2"));
        EXPECT_EQ(p2.goalId, QStringLiteral("G2"));
        EXPECT_FALSE(p2.goalIdDirty);
        // Clearing the links must not add history entries.
        EXPECT_TRUE(test::history(db).empty());
    });

    // A second delete finds only the stamped row and treats it as missing.
    EXPECT_EQ(run(QStringLiteral("delete_goal"), R"({"goal_id": "G1"})"),
        failureText(QStringLiteral("No goal found with that id."), "not_found"));
}

TEST_F(GoalToolsTest, ADatabaseFailureIsRetryableAndRollsEverythingBack)
{
    insert(goal(QStringLiteral("G1")));
    // The goal and the project are written before the triggers exist, since refuse_goal would
    // abort any later goal insert. Deleting a goal updates its row instead of inserting one, so
    // that step still passes, and it is refuse_project that stops the delete when the project's
    // link is cleared.
    queue->write([](Database& db) {
        Project p;
        p.id = QStringLiteral("p1");
        p.name = QStringLiteral("Race plan");
        p.createdAt = created;
        p.goalId = QStringLiteral("G1");
        Records::insert(db, p);
        db.execute(QStringLiteral("CREATE TRIGGER refuse_goal BEFORE INSERT ON goal BEGIN SELECT RAISE(ABORT, 'no'); END"));
        db.execute(QStringLiteral(
            "CREATE TRIGGER refuse_project BEFORE UPDATE ON project BEGIN SELECT RAISE(ABORT, 'no'); END"));
    });
    const QString databaseFailure = failureText(QStringLiteral("Couldn't save the change."), "database");
    EXPECT_EQ(run(QStringLiteral("create_goal"), R"({"description": "x"})"), databaseFailure);
    // The goal row is written before the project unlink fails: it must go too.
    EXPECT_EQ(run(QStringLiteral("delete_goal"), R"({"goal_id": "G1"})"), databaseFailure);
    // One comparison covers both calls: the failed create added no row, and the failed delete left
    // neither a deletion time nor a dirty mark on G1.
    EXPECT_EQ(goals(), std::vector<Goal>{goal(QStringLiteral("G1"))});
}

}  // namespace
}  // namespace wendril
