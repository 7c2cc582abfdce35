/*
 * Drives the folder and project tools end to end: a tool name and a JSON argument object go in
 * through LocalMCPTools::run, and the tests check the answer as well as the rows left in a
 * migrated in-memory database. The fixture owns that database, a clock fixed at one instant and
 * the ToolContext built from both, so expected timestamps can be exact. Several failing calls are
 * followed by a read of the stored rows, which must be as they were before. SQL triggers that
 * abort chosen statements play the part of a failing database.
 */
#include "writetools/FolderProjectTools.h"

#include "coding/Records.h"
#include "database/BackendCapability.h"
#include "models/Folder.h"
#include "models/FolderProjectEditPolicy.h"
#include "models/Project.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writetools/LocalMCPTools.h"
#include "writetools/ToolOutput.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::parsed;
using test::pillar;
using Refusal = FolderProjectEditPolicy::Refusal;

// Setup rows are stamped with this earlier instant, so a createdAt or deletedAt equal to now can
// only have come from the tool reading the context's clock.
const QDateTime created = test::utc(2026, 1, 1, 8, 0, 0);
const QDateTime now = test::utc(2026, 5, 4, 10, 30, 0);

// Fields not set here keep the defaults of Project, among them the integration fields, so a row
// made by this helper is a plain local project that may be moved between pillars.
Project project(const QString& id, const QString& name, std::optional<QString> folderId = std::nullopt)
{
    Project p;
    p.id = id;
    p.name = name;
    p.folderId = folderId;
    p.createdAt = created;
    return p;
}

// The last argument is true for the code "database" alone. A validation, refused or not_found
// answer that carried the retry flag would therefore differ from the expected text and fail the
// comparison.
QString failureText(const QString& message, const QString& code)
{
    return ToolJson::failure(message, code, code == QLatin1String("database"));
}

// GoogleTest builds a new fixture object for each test, so rows, triggers and recorded
// capabilities from one test are never seen by the next.
class FolderProjectToolsTest : public ::testing::Test {
protected:
    std::unique_ptr<DatabaseQueue> queue = test::migratedMemoryDatabase();
    FixedClock clock{now};
    // Must stay declared after queue and clock: members are initialised in declaration order, and
    // this initialiser uses both. The third argument is midnight of the day that now falls on, in
    // the same UTC zone passed at the end; move them together if now changes.
    ToolContext context{*queue, clock, test::utc(2026, 5, 4, 0, 0, 0), QStringLiteral("u1"), QTimeZone::utc()};

    // Goes through the dispatcher by name instead of calling a FolderProjectTools method, so
    // routing is covered as well. The result is optional: comparing it with a plain QString
    // succeeds only when there is an answer and its text matches exactly.
    std::optional<QString> run(const QString& tool, const char* json)
    {
        return LocalMCPTools::run(tool, test::object(json), context);
    }
    void save(const Folder& folder)
    {
        queue->write([&](Database& db) { Records::save(db, folder); });
    }
    // Also replaces a row that already exists: the project update test saves p1 again to put it
    // back under its pillar.
    void save(const Project& p)
    {
        queue->write([&](Database& db) { Records::save(db, p); });
    }
    // Needed before the delete tools are exercised; the create and update tests run without this
    // capability being recorded.
    void allowDeletes()
    {
        queue->write([](Database& db) { BackendCapabilities::record(BackendCapability::FolderProjectAPI, true, db, now); });
    }
    // The order by id makes comparisons of the whole vector independent of the order in which rows
    // were written.
    std::vector<Folder> folders()
    {
        return queue->read([](Database& db) { return Records::fetchAll<Folder>(db, QStringLiteral("ORDER BY id")); });
    }
    std::vector<Project> projects()
    {
        return queue->read([](Database& db) { return Records::fetchAll<Project>(db, QStringLiteral("ORDER BY id")); });
    }
    // Finds rows marked as deleted too, which is how the delete test can read deletedAt
    // afterwards. An empty result means there is no row at all with this key.
    std::optional<Folder> storedFolder(const QString& id)
    {
        return queue->read([&](Database& db) { return Records::fetchByKey<Folder>(db, id); });
    }
    std::optional<Project> storedProject(const QString& id)
    {
        return queue->read([&](Database& db) { return Records::fetchByKey<Project>(db, id); });
    }
};

TEST_F(FolderProjectToolsTest, AnswersOnlyItsOwnToolNames)
{
    EXPECT_TRUE(test::routedTo(QStringLiteral("create_folder"), &FolderProjectTools::createFolder));
    EXPECT_TRUE(test::routedTo(QStringLiteral("update_folder"), &FolderProjectTools::updateFolder));
    EXPECT_TRUE(test::routedTo(QStringLiteral("delete_folder"), &FolderProjectTools::deleteFolder));
    EXPECT_TRUE(test::routedTo(QStringLiteral("create_project"), &FolderProjectTools::createProject));
    EXPECT_TRUE(test::routedTo(QStringLiteral("update_project"), &FolderProjectTools::updateProject));
    EXPECT_TRUE(test::routedTo(QStringLiteral("delete_project"), &FolderProjectTools::deleteProject));
    EXPECT_FALSE(test::routedTo(QStringLiteral("create_goal"), &FolderProjectTools::createFolder));
    // The answer is ignored on purpose. The check is that a name belonging to another tool group
    // leaves the folder table untouched.
    run(QStringLiteral("create_goal"), R"({"description": "Work"})");
    EXPECT_TRUE(folders().empty());
}

TEST_F(FolderProjectToolsTest, CreateFolderInsertsANewPillarFirstAndAnswersItsId)
{
    // Only one pillar is given an explicit order here, a fractional one. The new pillar must land
    // in front of it, at the whole number 1.
    save(pillar(QStringLiteral("a"), QStringLiteral("Work"), 2.5));
    save(pillar(QStringLiteral("b"), QStringLiteral("Home")));
    const QJsonObject answer = parsed(run(QStringLiteral("create_folder"), R"({"name": "  Health ", "percentage": 33.5})"));
    // QJsonObject returns its keys sorted, so the expected list has to be alphabetical. Comparing
    // the full list also catches an extra key.
    ASSERT_EQ(answer.keys(), (QStringList{"changed", "folder_id", "success"}));
    EXPECT_EQ(answer.value(QStringLiteral("success")), true);
    EXPECT_EQ(answer.value(QStringLiteral("changed")), true);

    const QString id = answer.value(QStringLiteral("folder_id")).toString();
    // Folder ids are expected in lower case, unlike the upper-case ids that the goal tests expect.
    EXPECT_EQ(id, id.toLower());
    const std::optional<Folder> folder = storedFolder(id);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->name, QStringLiteral("Health"));
    // The tool stores whole percentages: 33.5 becomes 34.
    EXPECT_EQ(folder->percentage, 34.0);
    EXPECT_EQ(folder->sortIndex, 1.0);
    EXPECT_EQ(folder->createdAt, now);
    // A created folder is marked new but not dirty; the dirty mark appears when an existing folder
    // is updated.
    EXPECT_TRUE(folder->isNew);
    EXPECT_FALSE(folder->isDirty);
}

TEST_F(FolderProjectToolsTest, CreateFolderOrderAndPercentage)
{
    struct Case {
        std::optional<double> smallestOrder;
        const char* json;
        double sortIndex;
        std::optional<double> percentage;
    };
    // The expected order is a whole number below the smallest existing one: -3 gives -4, 2.5 gives
    // 1, and a pillar without an order gives -1. Percentages round to the nearest whole number
    // with halves away from zero, so 33.4 gives 33 and -2.5 gives -3, not -2. A percentage sent as
    // a string is treated as absent instead of being parsed or refused.
    const std::vector<Case> cases = {
        {-3, R"({"name": "New", "percentage": 33.4})", -4, 33},
        {std::nullopt, R"({"name": "New", "percentage": "40"})", -1, std::nullopt},
        {std::nullopt, R"({"name": "New", "percentage": -2.5})", -1, -3},
        {2.5, R"({"name": "New", "percentage": null})", 1, std::nullopt},
    };
    for (const Case& c : cases) {
        // Clears the pillar created by the previous case, whose order would otherwise be the
        // smallest and shift the next expected value.
        queue->write([](Database& db) { db.execute(QStringLiteral("DELETE FROM folder")); });
        save(pillar(QStringLiteral("old"), QStringLiteral("Old"), c.smallestOrder));
        const QString id = parsed(run(QStringLiteral("create_folder"), c.json)).value(QStringLiteral("folder_id")).toString();
        const std::optional<Folder> folder = storedFolder(id);
        ASSERT_TRUE(folder) << c.json;
        EXPECT_EQ(folder->sortIndex, c.sortIndex) << c.json;
        EXPECT_EQ(folder->percentage, c.percentage) << c.json;
    }
}

TEST_F(FolderProjectToolsTest, RefusedNamesWriteNothing)
{
    const QString blank = QStringLiteral("A name can't be empty.");
    const QString tooLong = QStringLiteral("A name can be at most 255 characters.");
    // One character over the limit of 255, so this is the shortest name that must be refused for
    // its length.
    const QString longName = QStringLiteral("{\"name\": \"%1\"}").arg(QString(256, QLatin1Char('x')));
    // A missing name and a name of the wrong type both count as blank. The Inbox case shows that
    // the reserved name is compared after trimming and without regard to case.
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {QStringLiteral("create_folder"), QStringLiteral("{}"), blank},
        {QStringLiteral("create_folder"), QStringLiteral(R"({"name": 5})"), blank},
        {QStringLiteral("create_folder"), QStringLiteral(R"({"name": " iNBOX \n"})"), Refusal::inboxName().reason()},
        {QStringLiteral("create_folder"), longName, tooLong},
        {QStringLiteral("create_project"), QStringLiteral(R"({"name": "  "})"), blank},
        {QStringLiteral("create_project"), longName, tooLong},
    };
    // Calls the dispatcher directly because these arguments are QStrings, while the fixture's run
    // takes a C string.
    for (const auto& [tool, json, message] : cases)
        EXPECT_EQ(LocalMCPTools::run(tool, test::object(json), context), failureText(message, "refused")) << json.toStdString();
    EXPECT_TRUE(folders().empty());
    EXPECT_TRUE(projects().empty());
}

TEST_F(FolderProjectToolsTest, CreateProjectUnderALivePillarOrNone)
{
    save(pillar(QStringLiteral("work"), QStringLiteral("Work")));
    // A pillar marked as deleted must count as missing, although its row is still in the table.
    Folder gone = pillar(QStringLiteral("gone"), QStringLiteral("Gone"));
    gone.deletedAt = created;
    save(gone);

    EXPECT_EQ(run(QStringLiteral("create_project"), R"({"name": "Launch", "folder_id": "gone"})"),
        failureText(QStringLiteral("No pillar found with id gone."), "not_found"));
    EXPECT_TRUE(projects().empty());

    const QJsonObject answer =
        parsed(run(QStringLiteral("create_project"), R"({"name": " Launch ", "folder_id": "work"})"));
    ASSERT_EQ(answer.keys(), (QStringList{"changed", "project_id", "success"}));
    const std::optional<Project> launched = storedProject(answer.value(QStringLiteral("project_id")).toString());
    ASSERT_TRUE(launched);
    EXPECT_EQ(launched->name, QStringLiteral("Launch"));
    EXPECT_EQ(launched->folderId, QStringLiteral("work"));
    EXPECT_EQ(launched->createdAt, now);
    EXPECT_TRUE(launched->isNew);
    // A new project starts without a goal, and the goal-link mark stays off because no link was
    // changed.
    EXPECT_EQ(launched->goalId, std::nullopt);
    EXPECT_FALSE(launched->goalIdDirty);

    // A project may be called Inbox; an empty pillar id means no pillar.
    const QString inboxId = parsed(run(QStringLiteral("create_project"), R"({"name": "Inbox", "folder_id": ""})"))
                                .value(QStringLiteral("project_id"))
                                .toString();
    EXPECT_EQ(storedProject(inboxId)->folderId, std::nullopt);
}

TEST_F(FolderProjectToolsTest, UpdateFolderChecksThenRenamesAndSetsThePercentageTogether)
{
    save(pillar(QStringLiteral("inbox"), QStringLiteral("Inbox"), 0));
    Folder work = pillar(QStringLiteral("work"), QStringLiteral("Work"), 1);
    work.percentage = 40;
    save(work);

    // The cases follow the order of the checks: id present, something to update, pillar exists,
    // pillar editable. A percentage sent as the string "50" doesn't count as a field, so that call
    // has nothing to update.
    const std::vector<std::pair<const char*, QString>> checks = {
        {R"({"name": "X"})", failureText(QStringLiteral("Missing folder_id."), "validation")},
        {R"({"folder_id": "", "name": "X"})", failureText(QStringLiteral("Missing folder_id."), "validation")},
        {R"({"folder_id": "work", "percentage": "50"})",
            failureText(QStringLiteral("Nothing to update. Send a name or a percentage."), "validation")},
        {R"({"folder_id": "nope", "name": "X"})", failureText(QStringLiteral("No pillar found with id nope."), "not_found")},
        {R"({"folder_id": "inbox", "name": "Home", "percentage": 10})", failureText(Refusal::inboxFolder().reason(), "refused")},
    };
    for (const auto& [json, expected] : checks)
        EXPECT_EQ(run(QStringLiteral("update_folder"), json), expected) << json;
    // Compares whole rows, so even a changed dirty mark after a failed call would show up here.
    EXPECT_EQ(storedFolder(QStringLiteral("inbox")), pillar(QStringLiteral("inbox"), QStringLiteral("Inbox"), 0));
    EXPECT_EQ(storedFolder(QStringLiteral("work")), work);

    // The name is trimmed before it is compared, so " Work " equals the stored "Work" and the
    // answer reports no change.
    EXPECT_EQ(run(QStringLiteral("update_folder"), R"({"folder_id": "work", "name": " Work "})"),
        ToolJson::text(TaskToolOutput::written(false, QStringLiteral("pillar"))));
    // The name is the same, so the change reported here comes from the null percentage alone,
    // which clears the stored 40. Sending null differs from leaving the field out.
    EXPECT_EQ(parsed(run(QStringLiteral("update_folder"), R"({"folder_id": "work", "name": "Work", "percentage": null})")),
        TaskToolOutput::written(true, QStringLiteral("pillar")));
    EXPECT_EQ(storedFolder(QStringLiteral("work"))->percentage, std::nullopt);
    EXPECT_EQ(parsed(run(QStringLiteral("update_folder"), R"({"folder_id": "work", "name": "Career", "percentage": 9.5})")),
        TaskToolOutput::written(true, QStringLiteral("pillar")));
    const Folder after = *storedFolder(QStringLiteral("work"));
    EXPECT_EQ(after.name, QStringLiteral("Career"));
    EXPECT_EQ(after.percentage, 10.0);
    EXPECT_TRUE(after.isDirty);
}

TEST_F(FolderProjectToolsTest, UpdateProjectMovesAndRenamesInOneTransaction)
{
    save(pillar(QStringLiteral("work"), QStringLiteral("Work")));
    save(project(QStringLiteral("p1"), QStringLiteral("Launch"), QStringLiteral("work")));
    // Carries integration fields, unlike p1. Moving it under a pillar must be refused.
    Project things = project(QStringLiteral("things"), QStringLiteral("Imported"));
    things.integrationType = QStringLiteral("things");
    things.integrationId = QStringLiteral("ext-things");
    things.integrationMeta = JsonMap{{QStringLiteral("things_area_uuid"), AnyCodable(QStringLiteral("A-1"))}};
    save(things);

    // A folder_id that is neither a string nor null is ignored, which leaves the second call
    // without any field. In the last case the project exists and the pillar doesn't; the answer is
    // still not_found and names the project's id.
    const std::vector<std::pair<const char*, QString>> checks = {
        {R"({"name": "X"})", failureText(QStringLiteral("Missing project_id."), "validation")},
        {R"({"project_id": "p1", "folder_id": 3})",
            failureText(QStringLiteral("Nothing to update. Send a name or a folder_id."), "validation")},
        {R"({"project_id": "nope", "name": "X"})", failureText(QStringLiteral("No project found with id nope."), "not_found")},
        {R"({"project_id": "p1", "folder_id": "nowhere"})",
            failureText(QStringLiteral("No project found with id p1."), "not_found")},
    };
    for (const auto& [json, expected] : checks)
        EXPECT_EQ(run(QStringLiteral("update_project"), json), expected) << json;

    // The rename succeeds on its own, so only one transaction can undo it.
    const std::optional<QString> refused =
        run(QStringLiteral("update_project"), R"({"project_id": "things", "name": "Renamed", "folder_id": "work"})");
    EXPECT_EQ(parsed(refused).value(QStringLiteral("code")), QStringLiteral("refused"));
    EXPECT_EQ(storedProject(QStringLiteral("things")), things);

    for (const char* json : {R"({"project_id": "p1", "folder_id": null})", R"({"project_id": "p1", "folder_id": ""})"}) {
        // Puts p1 back under its pillar on each pass. Without this the second form would find the
        // link already cleared and answer that nothing changed.
        save(project(QStringLiteral("p1"), QStringLiteral("Launch"), QStringLiteral("work")));
        EXPECT_EQ(parsed(run(QStringLiteral("update_project"), json)), TaskToolOutput::written(true, QStringLiteral("project")));
        EXPECT_EQ(storedProject(QStringLiteral("p1"))->folderId, std::nullopt) << json;
    }
    // Relies on the loop having left p1 without a pillar: both fields now match the stored row, so
    // the answer is unchanged.
    EXPECT_EQ(parsed(run(QStringLiteral("update_project"), R"({"project_id": "p1", "name": "Launch", "folder_id": null})")),
        TaskToolOutput::written(false, QStringLiteral("project")));
}

TEST_F(FolderProjectToolsTest, DeletesAnswerTheirNoteAndTheInboxStays)
{
    allowDeletes();
    save(pillar(QStringLiteral("inbox"), QStringLiteral("Inbox"), 0));
    save(pillar(QStringLiteral("work"), QStringLiteral("Work"), 1));
    save(project(QStringLiteral("p1"), QStringLiteral("Launch"), QStringLiteral("work")));

    EXPECT_EQ(run(QStringLiteral("delete_folder"), "{}"), failureText(QStringLiteral("Missing folder_id."), "validation"));
    EXPECT_EQ(run(QStringLiteral("delete_project"), R"({"project_id": ""})"),
        failureText(QStringLiteral("Missing project_id."), "validation"));
    EXPECT_EQ(run(QStringLiteral("delete_folder"), R"({"folder_id": "inbox"})"),
        failureText(Refusal::inboxFolder().reason(), "refused"));
    EXPECT_EQ(storedFolder(QStringLiteral("inbox"))->deletedAt, std::nullopt);

    // Compared as literal text, which fixes the compact form and the alphabetical key order as
    // well as the note.
    EXPECT_EQ(run(QStringLiteral("delete_project"), R"({"project_id": "p1"})"),
        QStringLiteral(R"({"changed":true,"note":"Its tasks moved to Inbox.","success":true})"));
    // Deleting keeps the row and stamps it with the clock's time. The repeated call just below
    // then treats the project as not found.
    EXPECT_EQ(storedProject(QStringLiteral("p1"))->deletedAt, now);
    EXPECT_EQ(run(QStringLiteral("delete_project"), R"({"project_id": "p1"})"),
        failureText(QStringLiteral("No project found with id p1."), "not_found"));

    // The pillar's only project was deleted above, yet the answer carries the same note: it
    // doesn't depend on how many projects are left to move.
    EXPECT_EQ(run(QStringLiteral("delete_folder"), R"({"folder_id": "work"})"),
        QStringLiteral(
            R"({"changed":true,"note":"Its projects moved to Unassigned and its tasks to Inbox.","success":true})"));
    EXPECT_EQ(storedFolder(QStringLiteral("work"))->deletedAt, now);
}

TEST_F(FolderProjectToolsTest, ADatabaseFailureIsRetryableAndWritesNothing)
{
    // Has to come before the triggers, because refuse_folder would abort this insert too.
    save(pillar(QStringLiteral("work"), QStringLiteral("Work"), 1));
    queue->write([](Database& db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse_folder BEFORE INSERT ON folder BEGIN SELECT RAISE(ABORT, 'no'); END"));
        // Fires only for an UPDATE that sets the percentage column, so a statement that writes
        // just the name still succeeds and the failure comes halfway through the tool's work.
        db.execute(QStringLiteral(
            "CREATE TRIGGER refuse_percentage BEFORE UPDATE OF percentage ON folder BEGIN SELECT RAISE(ABORT, 'no'); END"));
    });
    const QString databaseFailure = failureText(QStringLiteral("Couldn't save the change."), "database");
    EXPECT_EQ(run(QStringLiteral("create_folder"), R"({"name": "Health"})"), databaseFailure);
    // The rename is written before the percentage fails: it must go too.
    EXPECT_EQ(run(QStringLiteral("update_folder"), R"({"folder_id": "work", "name": "Career", "percentage": 5})"),
        databaseFailure);
    EXPECT_EQ(folders(), std::vector<Folder>{pillar(QStringLiteral("work"), QStringLiteral("Work"), 1)});
}

}  // namespace
}  // namespace wendril
