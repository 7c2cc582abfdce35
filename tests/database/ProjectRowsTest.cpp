/*
 * Checks how a Project becomes a database row and back, and how open tasks are counted per
 * project. The row tests build a Project in memory, save it through Records inside a write
 * callback, then inspect both the raw column values and the decoded object. The count tests run
 * one shared table of task cases through two routes, the in-memory predicate and the SQL query, so
 * the two must agree on what counts. Each test that needs a database makes its own, so no rows
 * carry over between tests.
 */
#include "coding/Records.h"
#include "database/ProjectTaskCounts.h"
#include "models/Project.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace wendril {
namespace {

using test::utc;

// Sets just id, name and creation time, so whatever else a test sees in the row comes from the
// defaults or from its own assignments. The 125 milliseconds show that fractions of a second
// survive storage.
Project project(const QString& id)
{
    Project project;
    project.id = id;
    project.name = QStringLiteral("Move house");
    project.createdAt = utc(2025, 1, 3, 9, 0, 0, 125);
    return project;
}

void insertFolder(Database& db, const QString& id)
{
    db.execute(QStringLiteral("INSERT INTO folder (id, name, created_at) VALUES (?, 'Work', ?)"),
        {id, "2025-01-01 00:00:00.000"});
}

// Uses EXPECT rather than ASSERT because a fatal assertion can't be used in a function that
// returns a value. A missing row is reported with its id, and the caller carries on with an empty
// Row.
Row storedRow(Database& db, const QString& id)
{
    const std::optional<Row> row = db.fetchOne(QStringLiteral("SELECT * FROM project WHERE id = ?"), {id});
    EXPECT_TRUE(row) << id.toStdString();
    return row.value_or(Row());
}

// The column list is compared as an ordered list, so moving a column fails here just as adding or
// dropping one does.
TEST(ProjectRows, WritesExactlyTheStoredColumnsInTheirRowForms)
{
    // The nested lists and the goal-key flag never reach the row.
    EXPECT_EQ(Coding::columns<Project>(),
        (QStringList{"id", "name", "color", "integration_type", "created_at", "folder_id", "completed_at", "completed",
            "archived_at", "archived", "sort_index", "integration_id", "integration_meta", "goal_id", "goal_id_dirty",
            "is_dirty", "is_new", "deleted_at", "name_dirty", "placement_dirty", "create_sent_at"}));

    Project full = project(QStringLiteral("p1"));
    full.color = QStringLiteral("#4B7CF3");
    full.integrationType = QStringLiteral("linear");
    full.folderId = QStringLiteral("f1");
    full.completedAt = utc(2025, 1, 5, 10, 0, 0);
    full.completed = true;
    // Milliseconds are padded to three digits in the stored text: 7 becomes ".007", and the times
    // given without them end in ".000".
    full.archivedAt = utc(2025, 1, 6, 10, 0, 0, 7);
    full.archived = true;
    // 3.75 is exact in binary, so the comparison with the stored number needs no tolerance.
    full.sortIndex = 3.75;
    full.integrationId = QStringLiteral("LIN-1");
    // With a single key the expected JSON text doesn't depend on the order in which keys are
    // written.
    full.integrationMeta = JsonMap{{QStringLiteral("team"), "ENG"}};
    full.states = std::vector<WorkflowState>{{QStringLiteral("s1"), QStringLiteral("Todo"), {}, {}, {}}};
    full.tasks = std::vector<WendrilTask>{};
    full.goalId = QStringLiteral("g1");
    full.goalIdDirty = full.isDirty = full.isNew = full.nameDirty = full.placementDirty = true;
    full.deletedAt = utc(2025, 1, 7, 10, 0, 0);
    full.createSentAt = utc(2025, 1, 3, 9, 0, 5);
    // Shares the id of the full project, so the second save hits the same row. Optional columns
    // must then go back to NULL and flags to 0; a save that skipped unset fields would leave old
    // values such as "LIN-1" behind.
    Project bare = project(full.id);

    struct Case {
        const char* column;
        SqlValue full;  // as `full` stores it
        SqlValue bare;  // after `bare` is saved over it
    };
    const Case cases[] = {
        {"id", "p1", "p1"},
        {"name", "Move house", "Move house"},
        {"color", "#4B7CF3", {}},
        {"integration_type", "linear", {}},
        {"created_at", "2025-01-03 09:00:00.125", "2025-01-03 09:00:00.125"},
        {"folder_id", "f1", {}},
        {"completed_at", "2025-01-05 10:00:00.000", {}},
        {"completed", 1, 0},
        {"archived_at", "2025-01-06 10:00:00.007", {}},
        {"archived", 1, 0},
        {"sort_index", 3.75, {}},
        {"integration_id", "LIN-1", {}},
        {"integration_meta", R"({"team":"ENG"})", {}},
        {"goal_id", "g1", {}},
        {"goal_id_dirty", 1, 0},
        {"is_dirty", 1, 0},
        {"is_new", 1, 0},
        {"deleted_at", "2025-01-07 10:00:00.000", {}},
        {"name_dirty", 1, 0},
        {"placement_dirty", 1, 0},
        {"create_sent_at", "2025-01-03 09:00:05.000", {}},
    };

    auto database = test::migratedMemoryDatabase();
    database->write([&](Database& db) {
        // Comes before the first save so that the folder named by the project's folder id exists.
        insertFolder(db, QStringLiteral("f1"));
        Records::save(db, full);
        // Read before the next save, which overwrites this row.
        const Row fullRow = storedRow(db, full.id);
        Records::save(db, bare);
        const Row bareRow = storedRow(db, bare.id);
        for (const Case& c : cases) {
            EXPECT_EQ(fullRow[QString::fromLatin1(c.column)], c.full) << c.column;
            EXPECT_EQ(bareRow[QString::fromLatin1(c.column)], c.bare) << c.column;
        }
        // Only the bare project is compared as a whole, because the full one carries lists that
        // have no column to come back from.
        EXPECT_EQ(Records::fetchByKey<Project>(db, bare.id), bare);
    });
}

TEST(ProjectRows, IntegrationMetaIsItsJsonObjectTextOrNullWhenItCannotBeWritten)
{
    // JSON has no number form for NaN or the infinities, which is what makes a map holding one
    // unwritable.
    const double nan = std::nan("");
    const double infinity = std::numeric_limits<double>::infinity();
    // U+D800 on its own is half of a UTF-16 pair and has no valid UTF-8 form, yet a map holding it
    // is expected to come back equal.
    const JsonMap everyKind{{QStringLiteral("things_area_uuid"), "A1"},
        {QStringLiteral("list"), AnyCodable::Array{1, 2.5, "x", true, nullptr, AnyCodable::Dictionary{{"on", false}}}},
        {QStringLiteral("lone surrogate"), QString(QChar(0xD800))}};

    // An empty map counts as stored and stays distinct from an absent one. One bad number costs
    // the whole map: in the NaN case the valid "A1" entry beside it is lost too.
    struct Case {
        const char* name;
        std::optional<JsonMap> meta;
        bool stored;  // false: the column is NULL and the project reads back without a map
    };
    // One project saved again and again: an unwritable map also clears the
    // map stored before it.
    const Case cases[] = {
        {"absent", std::nullopt, false},
        {"every kind of value", everyKind, true},
        {"NaN", JsonMap{{QStringLiteral("score"), nan}, {QStringLiteral("things_area_uuid"), "A1"}}, false},
        {"empty", JsonMap{}, true},
        {"infinity inside an array", JsonMap{{QStringLiteral("list"), AnyCodable::Array{1, infinity}}}, false},
        {"one decimal", JsonMap{{QStringLiteral("score"), 0.1}}, true},
        {"minus infinity inside an object",
            JsonMap{{QStringLiteral("nested"), AnyCodable::Dictionary{{"low", -infinity}}}}, false},
    };

    auto database = test::migratedMemoryDatabase();
    database->write([&](Database& db) {
        // Case order matters: each unwritable map directly follows one that was stored, so a save
        // that left the column alone would show the earlier text.
        for (const Case& c : cases) {
            Project p = project(QStringLiteral("p1"));
            p.integrationMeta = c.meta;
            Records::save(db, p);  // never fails over the map

            const SqlValue column = storedRow(db, p.id)[QStringLiteral("integration_meta")];
            const std::optional<Project> stored = Records::fetchByKey<Project>(db, p.id);
            // Fatal, because the lines below dereference the result. It returns from the callback,
            // so the remaining cases are skipped.
            ASSERT_TRUE(stored) << c.name;
            EXPECT_EQ(stored->name, p.name) << c.name;
            if (c.stored) {
                ASSERT_EQ(column.type(), SqlValue::Type::Text) << c.name;
                // Text that doesn't parse gives a null document, for which isObject is false, so
                // this covers malformed JSON as well as arrays.
                EXPECT_TRUE(QJsonDocument::fromJson(column.toText().toUtf8()).isObject()) << c.name;
                EXPECT_EQ(stored->integrationMeta, c.meta) << c.name;
            } else {
                EXPECT_TRUE(column.isNull()) << c.name;
                EXPECT_EQ(stored->integrationMeta, std::nullopt) << c.name;
            }
        }
        // SQL reads the stored text with its JSON functions.
        Project p = project(QStringLiteral("p2"));
        p.integrationMeta = everyKind;
        Records::save(db, p);
        // json_extract raises an error on malformed JSON, so getting "A1" also shows that SQLite
        // accepts the whole text, lone surrogate included.
        EXPECT_EQ(db.fetchValue<QString>(QStringLiteral(
                      "SELECT json_extract(integration_meta, '$.things_area_uuid') FROM project WHERE id = ?"),
                      {p.id}),
            QStringLiteral("A1"));
    });
}

TEST(ProjectRows, KeysAreReadInColumnOrder)
{
    // A bad creation time is reported before the missing flags that follow it.
    try {
        // The color and integration type, which come earlier in column order, are absent as well;
        // expecting the error at created_at means their absence must be accepted.
        Coding::fromJson<Project>(test::object(R"({"id":"p1","name":"P","created_at":5})"));
        ADD_FAILURE() << "decoded";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.key(), QStringLiteral("created_at")) << error.what();
    }
}

// Every kind of task filed under a project, and whether it counts.
struct TaskCase {
    const char* name;
    const char* projectId;
    // Judges the task's own state only. The p4 task is therefore true here, although the query
    // leaves it out when p4 isn't among the ids.
    bool counted;
    // A plain function pointer, so the lambdas in the table can't capture anything.
    void (*change)(WendrilTask&);
};

// Gives p1 four counted tasks (open, another open, note, someday), p2 one and p3 none. The
// expected counts further down rely on these totals, so a new row may change them.
const TaskCase taskCases[] = {
    {"open", "p1", true, [](WendrilTask&) {}},
    {"another open", "p1", true, [](WendrilTask&) {}},
    {"note", "p1", true, [](WendrilTask& t) { t.taskType = 0; }},
    {"someday", "p1", true, [](WendrilTask& t) { t.someday = true; }},
    {"completed", "p1", false, [](WendrilTask& t) { t.completed = true; }},
    {"canceled", "p1", false, [](WendrilTask& t) { t.canceled = true; }},
    {"archived", "p1", false, [](WendrilTask& t) { t.archived = true; }},
    {"trashed", "p1", false, [](WendrilTask& t) { t.trashedAt = utc(2025, 2, 1, 8, 0, 0); }},
    {"trashed after completion", "p1", false,
        [](WendrilTask& t) {
            t.completed = true;
            t.trashedAt = utc(2025, 2, 1, 8, 0, 0);
        }},
    // The ids asked for are project ids; the type column is not looked at.
    {"open, type not set", "p2", true, [](WendrilTask& t) { t.parentableType.reset(); }},
    {"done only", "p3", false, [](WendrilTask& t) { t.completed = true; }},
    {"under a project not asked for", "p4", true, [](WendrilTask&) {}},
};

// The index makes each id unique (t0, t1 and so on), so saved tasks don't replace one another. The
// case's change runs last, so the helpers can't undo it.
WendrilTask taskFor(const TaskCase& c, int index)
{
    WendrilTask task = test::inProject(
        test::task(QStringLiteral("t%1").arg(index), QString::fromLatin1(c.name), utc(2025, 1, 10, 9, 0, 0)),
        QString::fromLatin1(c.projectId));
    c.change(task);
    return task;
}

TEST(ProjectTaskCounts, InMemoryTestMatchesEachKindOfTask)
{
    int index = 0;
    for (const TaskCase& c : taskCases)
        EXPECT_EQ(ProjectTaskCounts::isCounted(taskFor(c, index++)), c.counted) << c.name;
}

TEST(ProjectTaskCounts, CountsOpenTasksOfTheProjectsAskedFor)
{
    using Counts = QHash<QString, qint64>;
    QStringList manyIds{QStringLiteral("p1")};
    for (int i = 0; i < 40000; ++i)  // beyond SQLite's limit of bound arguments
        manyIds << QStringLiteral("missing-%1").arg(i);

    struct Case {
        const char* name;
        QStringList ids;
        Counts expected;
    };
    // A project without open tasks gets no entry rather than a zero, as p3 shows. Repeating p1
    // still gives 4, not 8.
    const Case cases[] = {
        {"several", {"p1", "p2", "p3"}, Counts{{"p1", 4}, {"p2", 1}}},
        {"the same id twice", {"p1", "p1"}, Counts{{"p1", 4}}},
        {"an id no task names", {"nothing"}, Counts{}},
        {"none", {}, Counts{}},
        {"very many", manyIds, Counts{{"p1", 4}}},
    };

    auto database = test::migratedMemoryDatabase();
    database->write([&](Database& db) {
        int index = 0;
        for (const TaskCase& c : taskCases)
            Records::save(db, taskFor(c, index++));
        for (const Case& c : cases)
            EXPECT_EQ(ProjectTaskCounts::fetch(db, c.ids), c.expected) << c.name;
    });
}

TEST(ProjectTaskCounts, NoIdsMeansNoQuery)
{
    // Without a task table any query fails, so only a call that runs none
    // succeeds.
    DatabaseQueue empty;
    empty.write([](Database& db) {
        EXPECT_TRUE(ProjectTaskCounts::fetch(db, QSet<QString>{}).isEmpty());
        // The counterpart that gives the line above its meaning: one id on the same database does
        // reach SQL and throws. The exception is caught here, inside the callback.
        EXPECT_THROW(ProjectTaskCounts::fetch(db, QStringList{QStringLiteral("p1")}), DatabaseError);
    });
}

}  // namespace
}  // namespace wendril
