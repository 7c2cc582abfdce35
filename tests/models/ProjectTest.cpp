/*
 * Takes a project through its two stored forms, backend JSON and a database row, and checks the
 * questions it answers about itself. The two forms differ on purpose: JSON carries states and
 * tasks and may lack the goal key, while a row drops the lists and has a column for the goal in
 * any case. Both translate legacy integration codes on reading. Small builders supply a minimal
 * project, a minimal JSON object and a fully filled project, and the tests change one detail at a
 * time from there. The database tests run in memory on a migrated schema.
 */
#include "models/Project.h"
#include "coding/Records.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::object;
using test::utc;

// The smallest valid project: the required id, name and creation date, with the rest at its
// defaults. The local variable hides the function's own name inside the body.
Project project(const QString& id)
{
    Project project;
    project.id = id;
    project.name = QStringLiteral("Move house");
    project.createdAt = utc(2025, 1, 3, 9, 0, 0);
    return project;
}

// A backend project object with the required keys and `rest` appended.
QJsonObject projectJson(const char* rest)
{
    // The extra text lands just before the closing brace, so it has to begin with its own comma,
    // as in `,"folder_id":5`, or be empty.
    return object(QStringLiteral(R"({"id":"p1","name":"Move house","created_at":"2025-01-03T09:00:00Z",)"
                                 R"("completed":false,"archived":false%1})")
            .arg(QString::fromUtf8(rest)));
}

TEST(Project, JsonDecodingAppliesEachKeysRule)
{
    struct Case {
        QJsonObject json;
        const char* failingKey;  // nullptr when it decodes
    };
    // Three kinds of key show up here. "completed" and "archived" must be present and must not be
    // null. "is_dirty" may be missing but has to be a boolean, so the number 1 fails.
    // "integration_type" takes a wrong type without an error. Faults in nested lists are reported
    // with their index, as in "states[0].name".
    const Case cases[] = {
        {projectJson(""), nullptr},
        {object(R"({"id":"p1","name":"P","created_at":"2025-01-03T09:00:00Z","archived":false})"), "completed"},
        {object(R"({"id":"p1","name":"P","created_at":"2025-01-03T09:00:00Z","completed":false})"), "archived"},
        {object(R"({"id":"p1","name":"P","created_at":"2025-01-03T09:00:00Z","completed":null,"archived":false})"),
            "completed"},
        {object(R"({"id":"p1","name":"P","completed":false,"archived":false})"), "created_at"},
        {projectJson(R"(,"is_dirty":1)"), "is_dirty"},
        {projectJson(R"(,"folder_id":5)"), "folder_id"},
        {projectJson(R"(,"integration_type":true)"), nullptr},  // lenient
        {projectJson(R"(,"states":[{"id":"s1"}])"), "states[0].name"},
        {projectJson(R"(,"tasks":[{"id":"t1","title":"T"}])"), "tasks[0].completed"},
    };
    for (const Case& c : cases) {
        const QByteArray json = QJsonDocument(c.json).toJson(QJsonDocument::Compact);
        try {
            Coding::fromJson<Project>(c.json);
            EXPECT_EQ(c.failingKey, nullptr) << json.constData() << " decoded";
        } catch (const DecodingError& error) {
            // The next line needs a key to compare with, so an unexpected error ends the test
            // here. Later cases are then not run.
            ASSERT_NE(c.failingKey, nullptr) << json.constData() << ": " << error.what();
            EXPECT_EQ(error.key(), QString::fromLatin1(c.failingKey)) << error.what();
        }
    }
}

TEST(Project, MissingOrNullFlagsAreFalseAndTheGoalKeyIsRemembered)
{
    const Project plain = Coding::fromJson<Project>(projectJson(""));
    EXPECT_FALSE(plain.goalIdDirty || plain.isDirty || plain.isNew || plain.nameDirty || plain.placementDirty);
    // A missing goal key and an explicit null both leave goalId at nullopt. This flag is what
    // keeps them apart, so code that reads goalId alone cannot tell "not mentioned" from "no
    // goal".
    EXPECT_FALSE(plain.hasGoalIdKey);
    EXPECT_EQ(plain.goalId, std::nullopt);

    const Project nulls = Coding::fromJson<Project>(projectJson(
        R"(,"goal_id":null,"goal_id_dirty":null,"is_dirty":null,"is_new":null,"name_dirty":null,"placement_dirty":null)"));
    EXPECT_TRUE(nulls.hasGoalIdKey);
    EXPECT_EQ(nulls.goalId, std::nullopt);
    // Null counts as false for these five flags, whereas a null "completed" makes decoding fail.
    EXPECT_FALSE(nulls.goalIdDirty || nulls.isDirty || nulls.isNew || nulls.nameDirty || nulls.placementDirty);

    const Project set = Coding::fromJson<Project>(projectJson(
        R"(,"goal_id":"g1","goal_id_dirty":true,"is_dirty":true,"is_new":true,"name_dirty":true,"placement_dirty":true)"));
    EXPECT_TRUE(set.hasGoalIdKey);
    EXPECT_EQ(set.goalId, QStringLiteral("g1"));
    EXPECT_TRUE(set.goalIdDirty && set.isDirty && set.isNew && set.nameDirty && set.placementDirty);

    // A project built here counts as having the key.
    EXPECT_TRUE(project(QStringLiteral("p")).hasGoalIdKey);
}

TEST(Project, IntegrationTypeReadsLegacyCodesAndKeepsUnknownSlugs)
{
    struct Case {
        const char* rest;
        std::optional<QString> integrationType;
        std::optional<IntegrationProvider> provider;
    };
    // Codes are accepted as text or number: "3" and 3 both become the slug "trello". The code 7
    // has no slug and is dropped to nullopt, but an unknown word such as "asana" is kept as it
    // came and merely has no provider. An empty text stays present and empty. A caller can
    // therefore meet a type without a provider and must not assume that the two go together.
    const Case cases[] = {
        {R"(,"integration_type":"3")", QStringLiteral("trello"), IntegrationProvider::Trello},
        {R"(,"integration_type":3)", QStringLiteral("trello"), IntegrationProvider::Trello},
        {R"(,"integration_type":"7")", std::nullopt, std::nullopt},
        {R"(,"integration_type":7)", std::nullopt, std::nullopt},
        {R"(,"integration_type":"asana")", QStringLiteral("asana"), std::nullopt},
        {R"(,"integration_type":"Todoist")", QStringLiteral("Todoist"), std::nullopt},  // case-sensitive
        {R"(,"integration_type":"google_calendar")", QStringLiteral("google_calendar"), IntegrationProvider::GoogleCalendar},
        {R"(,"integration_type":"")", QString(), std::nullopt},
        {R"(,"integration_type":null)", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const Project decoded = Coding::fromJson<Project>(projectJson(c.rest));
        EXPECT_EQ(decoded.integrationType, c.integrationType) << c.rest;
        EXPECT_EQ(decoded.integrationProvider(), c.provider) << c.rest;
    }
}

TEST(Project, ThingsAreaNeedsAThingsProjectWithANonEmptyAreaText)
{
    struct Case {
        const char* name;
        std::optional<QString> type;
        std::optional<QString> integrationId;
        std::optional<AnyCodable> area;  // under "things_area_uuid"; absent: no map
        bool inArea;
    };
    const Case cases[] = {
        {"things project in an area", QStringLiteral("things"), QStringLiteral("T1"), AnyCodable("A1"), true},
        {"type in capitals", QStringLiteral("Things"), QStringLiteral("T1"), AnyCodable("A1"), true},
        {"empty area text", QStringLiteral("things"), QStringLiteral("T1"), AnyCodable(""), false},
        {"area as a number", QStringLiteral("things"), QStringLiteral("T1"), AnyCodable(7), false},
        {"area null", QStringLiteral("things"), QStringLiteral("T1"), AnyCodable(), false},
        {"no map", QStringLiteral("things"), QStringLiteral("T1"), std::nullopt, false},
        {"empty integration id", QStringLiteral("things"), QString(), AnyCodable("A1"), false},
        {"no integration id", QStringLiteral("things"), std::nullopt, AnyCodable("A1"), false},
        {"another app", QStringLiteral("todoist"), QStringLiteral("T1"), AnyCodable("A1"), false},
        {"legacy code text is no type here", QStringLiteral("4"), QStringLiteral("T1"), AnyCodable("A1"), false},
    };
    for (const Case& c : cases) {
        Project p = project(QStringLiteral("p"));
        p.integrationType = c.type;
        p.integrationId = c.integrationId;
        // Without an area the map itself stays unset, which differs from the "area null" case,
        // where the key is there with a null value.
        if (c.area)
            p.integrationMeta = JsonMap{{QStringLiteral("things_area_uuid"), *c.area}};
        EXPECT_EQ(p.isInThingsArea(), c.inArea) << c.name;
    }

    // Ownership depends on a non-empty integration id. No type is set on this project, so the id
    // is enough by itself.
    Project owned = project(QStringLiteral("p"));
    EXPECT_FALSE(owned.isIntegrationOwned());
    owned.integrationId = QString();
    EXPECT_FALSE(owned.isIntegrationOwned());
    owned.integrationId = QStringLiteral("123");
    EXPECT_TRUE(owned.isIntegrationOwned());
}

TEST(Project, OnlyAnUnsentNewProjectCannotExistOnTheServer)
{
    Project p = project(QStringLiteral("p"));
    EXPECT_TRUE(p.mayExistOnServer());
    // A new project is known to be absent from the server as long as no create has been sent.
    p.isNew = true;
    EXPECT_FALSE(p.mayExistOnServer());
    // Now isNew is still true, but the request may have arrived even if no answer came back, so
    // the project has to be treated as possibly existing.
    p.createSentAt = utc(2025, 1, 3, 9, 0, 1);
    EXPECT_TRUE(p.mayExistOnServer());
    EXPECT_FALSE(p.isTombstoned());
    p.deletedAt = utc(2025, 1, 4, 0, 0, 0);
    EXPECT_TRUE(p.isTombstoned());
}

// Fills the optional fields and sets the flags to true, so that a value lost on the way shows up
// as a difference. A field added to Project should be given a non-default value here too;
// otherwise the round trips would pass without testing it.
Project fullProject()
{
    Project p = project(QStringLiteral("p1"));
    p.color = QStringLiteral("#4B7CF3");
    p.integrationType = QStringLiteral("linear");
    p.folderId = QStringLiteral("f1");
    p.completedAt = utc(2025, 1, 5, 10, 0, 0);
    p.completed = true;
    p.archivedAt = utc(2025, 1, 6, 10, 0, 0);
    p.archived = true;
    // 3.75 has an exact binary form, so comparing it with == after a round trip is sound.
    p.sortIndex = 3.75;
    p.integrationId = QStringLiteral("LIN-1");
    p.integrationMeta = JsonMap{{QStringLiteral("team"), "ENG"}, {QStringLiteral("ids"), AnyCodable::Array{1, 2}}};
    // The second state has just an id and a name, which covers the absent color, position and type
    // next to a complete state.
    p.states = std::vector<WorkflowState>{
        {QStringLiteral("s1"), QStringLiteral("Todo"), QStringLiteral("#ccc"), 0, QStringLiteral("unstarted")},
        {QStringLiteral("s2"), QStringLiteral("Done"), {}, {}, {}}};
    WendrilTask task;
    task.id = QStringLiteral("t1");
    task.title = QStringLiteral("Pack");
    task.createdAt = utc(2025, 1, 3, 9, 30, 0);
    task.goalId = QStringLiteral("g1");
    p.tasks = std::vector<WendrilTask>{task};
    p.goalId = QStringLiteral("g1");
    p.goalIdDirty = true;
    p.isDirty = true;
    p.isNew = true;
    p.deletedAt = utc(2025, 1, 7, 10, 0, 0);
    p.nameDirty = true;
    p.placementDirty = true;
    p.createSentAt = utc(2025, 1, 3, 9, 0, 5);
    return p;
}

TEST(Project, JsonRoundTripKeepsEverythingAndLeavesOutWhatIsAbsent)
{
    const Project full = fullProject();
    // Relies on Project's equality, so this proves no more than the fields that operator compares.
    EXPECT_EQ(Coding::fromJson<Project>(Coding::toJson(full)), full);

    const QJsonObject bare = Coding::toJson(project(QStringLiteral("p2")));
    // Flags are written even when false, while absent optionals leave no key behind, not even a
    // null. The goal is among those left out.
    EXPECT_EQ(bare,
        object(R"({"id":"p2","name":"Move house","created_at":"2025-01-03T09:00:00Z","completed":false,)"
               R"("archived":false,"goal_id_dirty":false,"is_dirty":false,"is_new":false,"name_dirty":false,)"
               R"("placement_dirty":false})"));
    // Without "goal_id" in the JSON the decoded project no longer has the key.
    EXPECT_FALSE(Coding::fromJson<Project>(bare).hasGoalIdKey);
}

TEST(Project, RowKeepsStoredKeysOnlyAndReadsLegacyCodes)
{
    Project full = fullProject();
    // The 125 milliseconds show that the row keeps fractions of a second.
    full.createdAt = utc(2025, 1, 3, 9, 0, 0, 125);
    Project expected = full;
    // States and tasks have no place in the row, so the project read back lacks them. Saving a
    // project and loading it again is not a way to keep these lists.
    expected.states.reset();
    expected.tasks.reset();

    auto database = test::migratedMemoryDatabase();
    database->write([&](Database& db) {
        // The project names folder "f1", so that folder gets its row first.
        db.execute(QStringLiteral("INSERT INTO folder (id, name, created_at) VALUES ('f1', 'Work', ?)"),
            {"2025-01-01 00:00:00.000"});
        Records::save(db, full);
        const std::optional<Project> stored = Records::fetchByKey<Project>(db, full.id);
        EXPECT_EQ(stored, expected);
        // Guards the dereference below. Inside the lambda a failed ASSERT leaves the lambda, not
        // the test function.
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->hasGoalIdKey);  // the row always has the column
        // Reads the map with SQLite's own JSON function, which shows that the column holds real
        // JSON. Indexes count from 0, so "ids[1]" of [1, 2] is 2.
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral(
                      "SELECT json_extract(integration_meta, '$.ids[1]') FROM project WHERE id = ?"),
                      {full.id}),
            2);

        // A project without goal and map writes NULL over the old values and
        // still reads back with the goal key.
        Project cleared = project(full.id);
        // The same id is saved again, so this updates the existing row and does not add a second
        // one.
        Records::save(db, cleared);
        EXPECT_EQ(Records::fetchByKey<Project>(db, full.id), cleared);
        // Asks SQL itself, because a stored JSON text "null" could read back as absent too but
        // would not match IS NULL.
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral(
                      "SELECT count(*) FROM project WHERE goal_id IS NULL AND integration_meta IS NULL")),
            1);

        // Rows from older builds name the app by its legacy number.
        db.execute(QStringLiteral("UPDATE project SET integration_type = 2 WHERE id = ?"), {full.id});
        // The number 2 is read as Linear without the row being rewritten first.
        EXPECT_EQ(Records::fetchByKey<Project>(db, full.id)->integrationProvider(), IntegrationProvider::Linear);
        // A code without a known app reads as no integration type, just like 7 in the JSON cases,
        // and the row still loads.
        db.execute(QStringLiteral("UPDATE project SET integration_type = '9' WHERE id = ?"), {full.id});
        EXPECT_EQ(Records::fetchByKey<Project>(db, full.id)->integrationType, std::nullopt);
    });
}

TEST(Project, LiveLeavesOutTombstonesButKeepsFinishedProjects)
{
    auto database = test::migratedMemoryDatabase();
    database->write([](Database& db) {
        Project open = project(QStringLiteral("p1"));
        Project done = project(QStringLiteral("p2"));
        // Finished and archived at once, yet still live: deletedAt is the one thing that takes a
        // project out of the result.
        done.completed = true;
        done.archived = true;
        Project gone = project(QStringLiteral("p3"));
        gone.deletedAt = utc(2025, 3, 1, 0, 0, 0);
        for (const Project& p : {open, done, gone})
            Records::save(db, p);
        QStringList ids;
        for (const Project& p : Project::live(db))
            ids << p.id;
        // Sorted before comparing, so the test makes no claim about the order in which live
        // returns projects.
        ids.sort();
        EXPECT_EQ(ids, (QStringList{QStringLiteral("p1"), QStringLiteral("p2")}));
    });
}

}  // namespace
}  // namespace wendril
