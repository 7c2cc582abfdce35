/*
 * Checks the rules that tie a task to its home, a type and id pair such as Folder f1, across a
 * sync with the server. Table-driven suites feed literal rows to the pure rules: reading a home
 * from a JSON reply, deciding whether to adopt it, and deciding whether a task must wait for its
 * parent. Plain tests cover goals and the rules that query or update rows, each of these on its
 * own migrated in-memory database. A home counts as matching only when type and id both match, so
 * many rows change just one of the two. "Pillar" in the names means a Folder record.
 */
#include "coding/Records.h"
#include "sql/DatabaseQueue.h"
#include "sql/SqlTraits.h"
#include "sync/TaskParentRules.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

#include <ostream>

namespace wendril {

// gtest finds this overload by argument-dependent lookup, so it has to sit in the same namespace
// as TaskParent; moved into the anonymous namespace below, it would no longer be picked up.
// TaskParent{"f1", "Folder"} shows as Folder(f1) in a failure message, type first although the id
// comes first in the initializer.
void PrintTo(const TaskParent& parent, std::ostream* out)
{
    *out << parent.type.toStdString() << "(" << parent.id.toStdString() << ")";
}

}  // namespace wendril

using namespace wendril;

namespace {

const QString folderType = QStringLiteral("Folder");
const QString projectType = QStringLiteral("Project");

// Either half may be nullopt, which lets rows describe a task with no home or with only half of
// one. The id is fixed at "t1", so a test that stores several of these tasks must overwrite it.
WendrilTask homed(const std::optional<QString>& type, const std::optional<QString>& id)
{
    WendrilTask task = test::task(QStringLiteral("t1"));
    task.parentableType = type;
    task.parentableId = id;
    return task;
}

// --- The home a reply reports -----------------------------------------------

struct ReplyCase {
    std::string name;
    const char* reply;
    // nullopt means the reply holds no usable home.
    std::optional<TaskParent> parent;
};

class ResponseTaskParent : public testing::TestWithParam<ReplyCase> {};

TEST_P(ResponseTaskParent, ReadsOnlyACompleteHome)
{
    // The whole optional is compared, so returning a TaskParent with an empty id or type fails
    // just as a wrong home does.
    EXPECT_EQ(TaskParentRules::responseTaskParent(test::object(GetParam().reply)), GetParam().parent);
}

// A "task" object, once present, decides alone: in empty_nested_id_does_not_fall_back its blank id
// gives nullopt even though the top level offers a complete Folder f9. The top level is read when
// "task" is absent or, as with the string "t1", is not an object. Both values must be non-empty
// strings; the number 7 is rejected, not converted to text.
INSTANTIATE_TEST_SUITE_P(TaskParentRules, ResponseTaskParent,
    testing::Values(
        ReplyCase{"nested", R"({"success":true,"task":{"parentable_id":"f1","parentable_type":"Folder"}})",
            TaskParent{"f1", "Folder"}},
        ReplyCase{"top_level", R"({"id":"t1","parentable_id":"p1","parentable_type":"Project"})",
            TaskParent{"p1", "Project"}},
        ReplyCase{"nested_wins_over_top_level",
            R"({"parentable_id":"f9","parentable_type":"Folder","task":{"parentable_id":"p1","parentable_type":"Project"}})",
            TaskParent{"p1", "Project"}},
        ReplyCase{"empty_nested_id_does_not_fall_back",
            R"({"parentable_id":"f9","parentable_type":"Folder","task":{"parentable_id":"","parentable_type":"Folder"}})",
            std::nullopt},
        ReplyCase{"task_not_an_object_reads_the_top", R"({"task":"t1","parentable_id":"f1","parentable_type":"Folder"})",
            TaskParent{"f1", "Folder"}},
        ReplyCase{"empty_id", R"({"task":{"parentable_id":"","parentable_type":"Folder"}})", std::nullopt},
        ReplyCase{"empty_type", R"({"task":{"parentable_id":"f1","parentable_type":""}})", std::nullopt},
        ReplyCase{"missing_type", R"({"task":{"parentable_id":"f1"}})", std::nullopt},
        ReplyCase{"null_id", R"({"task":{"parentable_id":null,"parentable_type":"Folder"}})", std::nullopt},
        ReplyCase{"numeric_id", R"({"task":{"parentable_id":7,"parentable_type":"Folder"}})", std::nullopt},
        ReplyCase{"nothing", R"({"success":true})", std::nullopt}),
    test::RowName());

// --- Whether the reported home is written to the row ------------------------

struct AdoptCase {
    std::string name;
    // The three inputs form a three-way comparison: the home the server reports, the task as it
    // was sent, and the task as it stands when the reply is handled.
    std::optional<TaskParent> server;
    WendrilTask sent;
    WendrilTask current;
    // nullopt means the row keeps the home it has.
    std::optional<TaskParent> adopted;
};

class AdoptedTaskParent : public testing::TestWithParam<AdoptCase> {};

TEST_P(AdoptedTaskParent, TakesTheServersHomeOnlyWhenTheUserDidNotMoveTheTask)
{
    const AdoptCase& row = GetParam();
    EXPECT_EQ(TaskParentRules::adoptedTaskParent(row.server, row.sent, row.current), row.adopted);
}

// Adoption needs a reported home that differs from the sent one, and a current home still equal to
// the sent one. With f1 sent and f1 current, a reported f2 is adopted; if the user has meanwhile
// moved the task to Project p1, the same f2 is dropped so the local move survives. Losing a home,
// gaining one, or changing only the type counts as a move too.
INSTANTIATE_TEST_SUITE_P(TaskParentRules, AdoptedTaskParent,
    testing::Values(
        AdoptCase{"no_home_in_the_reply", std::nullopt, homed(folderType, "f1"), homed(folderType, "f1"), std::nullopt},
        AdoptCase{"same_home_as_sent", TaskParent{"f1", "Folder"}, homed(folderType, "f1"), homed(folderType, "f1"),
            std::nullopt},
        AdoptCase{"server_moved_it", TaskParent{"f2", "Folder"}, homed(folderType, "f1"), homed(folderType, "f1"),
            TaskParent{"f2", "Folder"}},
        AdoptCase{"same_id_other_type", TaskParent{"f1", "Project"}, homed(folderType, "f1"), homed(folderType, "f1"),
            TaskParent{"f1", "Project"}},
        AdoptCase{"sent_without_a_home", TaskParent{"inbox", "Folder"}, homed(std::nullopt, std::nullopt),
            homed(std::nullopt, std::nullopt), TaskParent{"inbox", "Folder"}},
        AdoptCase{"user_moved_it_meanwhile", TaskParent{"f2", "Folder"}, homed(folderType, "f1"),
            homed(projectType, "p1"), std::nullopt},
        AdoptCase{"user_took_it_out_meanwhile", TaskParent{"f2", "Folder"}, homed(folderType, "f1"),
            homed(std::nullopt, std::nullopt), std::nullopt},
        AdoptCase{"user_gave_it_a_home_meanwhile", TaskParent{"f2", "Folder"}, homed(std::nullopt, std::nullopt),
            homed(folderType, "f1"), std::nullopt},
        AdoptCase{"user_changed_only_the_type", TaskParent{"f2", "Folder"}, homed(folderType, "f1"),
            homed(projectType, "f1"), std::nullopt}),
    test::RowName());

// --- Waiting for a home the backend lacks -----------------------------------

struct WaitCase {
    std::string name;
    WendrilTask task;
    bool waits;
};

class TaskWaitsForParent : public testing::TestWithParam<WaitCase> {};

TEST_P(TaskWaitsForParent, WaitsOnlyForAPendingPillarOrProject)
{
    // The first set holds folder ids and the second project ids; swapping them would still
    // compile.
    const PendingParentIds pending{{"new-folder"}, {"new-project"}};
    EXPECT_EQ(TaskParentRules::taskWaitsForParent(GetParam().task, pending), GetParam().waits);
}

// The type selects which set is searched, so "new-folder" under the Project type does not wait. A
// missing half, an unlisted type or "folder" in lower case also gives false, since the type match
// is exact.
INSTANTIATE_TEST_SUITE_P(TaskParentRules, TaskWaitsForParent,
    testing::Values(WaitCase{"pending_pillar", homed(folderType, "new-folder"), true},
        WaitCase{"pending_project", homed(projectType, "new-project"), true},
        WaitCase{"synced_pillar", homed(folderType, "old-folder"), false},
        WaitCase{"pillar_id_under_project_type", homed(projectType, "new-folder"), false},
        WaitCase{"project_id_under_folder_type", homed(folderType, "new-project"), false},
        WaitCase{"no_type", homed(std::nullopt, "new-folder"), false},
        WaitCase{"no_id", homed(folderType, std::nullopt), false},
        WaitCase{"other_type", homed(QStringLiteral("Area"), "new-folder"), false},
        WaitCase{"type_in_other_case", homed(QStringLiteral("folder"), "new-folder"), false}),
    test::RowName());

// Goals carry a plain folderId with no type, so a single id set is enough. One goal is checked
// with no folder assigned here, then with a folder outside the set, then with one inside it.
TEST(TaskParentRules, AGoalWaitsOnlyForAPendingPillar)
{
    const QSet<QString> pending{QStringLiteral("new-folder")};
    Goal goal = test::goal(QStringLiteral("g1"));
    EXPECT_FALSE(TaskParentRules::goalWaitsForFolder(goal, pending));
    goal.folderId = QStringLiteral("old-folder");
    EXPECT_FALSE(TaskParentRules::goalWaitsForFolder(goal, pending));
    goal.folderId = QStringLiteral("new-folder");
    EXPECT_TRUE(TaskParentRules::goalWaitsForFolder(goal, pending));
}

// --- The database rules -----------------------------------------------------

TEST(TaskParentRules, PendingParentsAreThePillarsAndProjectsNotYetCreated)
{
    const auto db = test::migratedMemoryDatabase();
    const PendingParentIds pending = db->write([](Database& d) {
        Folder created = test::pillar(QStringLiteral("f-old"), QStringLiteral("Work"));
        Folder fresh = test::pillar(QStringLiteral("f-new"), QStringLiteral("Home"));
        fresh.isNew = true;
        Project old = test::project(QStringLiteral("p-old"), std::nullopt);
        Project newer = test::project(QStringLiteral("p-new"), std::nullopt);
        newer.isNew = true;
        Records::save(d, created);
        Records::save(d, fresh);
        Records::save(d, old);
        Records::save(d, newer);
        // Runs in the same write callback as the saves, after them, so it sees all four rows; only
        // the two with isNew set may come back.
        return TaskParentRules::pendingParentIds(d);
    });
    EXPECT_EQ(pending, (PendingParentIds{{"f-new"}, {"p-new"}}));
}

TEST(TaskParentRules, ReleaseClearsOnlyTheQuarantinesDirectlyUnderThatHome)
{
    const auto db = test::migratedMemoryDatabase();
    const QDateTime at = test::utc(2026, 3, 9, 8, 0, 0);
    // Replaces the default id so that each row is stored separately, and fills both the timestamp
    // and the error text so that clearing just one of them would be noticed.
    const auto quarantined = [&](const char* id, const QString& type, const QString& parentId) {
        WendrilTask task = homed(type, parentId);
        task.id = QString::fromLatin1(id);
        task.syncQuarantinedAt = at;
        task.syncLastError = QStringLiteral("folder_not_found");
        return task;
    };
    // The rows surround the released home, Folder f1: one task directly in it, one in another
    // folder, one in a project that shares the id, and one in f1 with nothing to clear. All must
    // be saved before the release call, which can only affect rows already there.
    db->write([&](Database& d) {
        Records::save(d, quarantined("held", folderType, "f1"));
        Records::save(d, quarantined("other-pillar", folderType, "f2"));
        Records::save(d, quarantined("project-with-same-id", projectType, "f1"));
        Records::save(d, homed(folderType, "f1"));  // "t1", never quarantined
        TaskParentRules::releaseHeldTasks(folderType, QStringLiteral("f1"), d);
    });

    // Reads the row back from the database, because the release changes stored rows and not the
    // task objects built above.
    const auto state = [&](const char* id) {
        return db->read([&](Database& d) {
            const WendrilTask task = test::stored(d, QString::fromLatin1(id));
            return std::pair(task.syncQuarantinedAt, task.syncLastError);
        });
    };
    // The optionals are spelled out because a bare std::nullopt would give the pair a different
    // type from the one state() returns.
    EXPECT_EQ(state("held"), std::pair(std::optional<QDateTime>(), std::optional<QString>()));
    EXPECT_EQ(state("other-pillar").first, at);
    EXPECT_EQ(state("project-with-same-id").first, at);
    EXPECT_EQ(state("t1"), std::pair(std::optional<QDateTime>(), std::optional<QString>()));
}

}  // namespace
