/*
 * Checks when the store rebuilds its suggestion index and what a rebuild leaves behind. The
 * parameterised suite pins the text that signature() makes from folders and unassigned projects,
 * while the later tests pass plain strings as signatures and drive the store through
 * ContainerFixture, which counts indexChanged signals over a seeded database. Refreshes finish
 * asynchronously, so a test has to process events until isBuilding() turns false before it reads
 * index().
 */
#include "stores/ContainerSuggestionStore.h"

#include "app/stores/StoreFixtures.h"
#include "support/SyncFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace wendril::stores {
namespace {

// The folder id is overwritten even when omitted, so such a project belongs to no folder and its
// signature entry ends in an empty field, as in "p:p3:Loose:".
Project named(const QString& id, const QString& name, const std::optional<QString>& folderId = std::nullopt)
{
    Project p = test::project(id, std::nullopt);
    p.name = name;
    p.folderId = folderId;
    return p;
}

// Only nests the projects. Their folderId is not set from the folder, so callers pass the matching
// id to named().
Folder withProjects(Folder folder, std::vector<Project> projects)
{
    folder.projects = std::move(projects);
    return folder;
}

struct SignatureCase {
    const char* name;
    std::vector<Folder> folders;
    std::vector<Project> unassigned;
    QString expected;

    friend void PrintTo(const SignatureCase& c, std::ostream* out) { *out << c.name; }
};

class ContainerSignature : public testing::TestWithParam<SignatureCase> {};

TEST_P(ContainerSignature, NamesEveryContainerInOrder)
{
    EXPECT_EQ(ContainerSuggestionStore::signature(GetParam().folders, GetParam().unassigned), GetParam().expected);
}

// Entries are joined by "|": a folder gives f:id:name, followed by its own projects as
// p:id:name:folderId, before the next folder starts. Unassigned projects come last, so "Loose"
// follows the empty folder f2.
INSTANTIATE_TEST_SUITE_P(Cases, ContainerSignature,
    testing::Values(SignatureCase{"Empty", {}, {}, QString()},
        SignatureCase{"PillarWithoutProjects", {test::pillar("f1", "Work")}, {}, QStringLiteral("f:f1:Work")},
        SignatureCase{"PillarProjectsAndUnassigned",
            {withProjects(test::pillar("f1", "Work"), {named("p1", "Plan", "f1"), named("p2", "Ship", "f1")}),
                test::pillar("f2", "Home")},
            {named("p3", "Loose")}, QStringLiteral("f:f1:Work|p:p1:Plan:f1|p:p2:Ship:f1|f:f2:Home|p:p3:Loose:")}),
    [](const testing::TestParamInfo<SignatureCase>& info) { return std::string(info.param.name); });

// The store is built from f.db, so f has to be declared first; it is then also destroyed after the
// store.
struct ContainerFixture {
    test::StoreDatabase f;
    ContainerSuggestionStore store{f.db};
    int builds = 0;

    // Seeds two containers, f1 and p1, and two tasks of which only t1 is filed in a project. That
    // is why a first build reports a historyCount of 1.
    ContainerFixture()
    {
        QObject::connect(&store, &ContainerSuggestionStore::indexChanged, [this] { ++builds; });
        WendrilTask filed = test::inProject(test::task("t1", QStringLiteral("Draft the budget")), "p1");
        f.insert(test::pillar("f1", "Work"), named("p1", "Budget", "f1"), filed, test::task("loose"));
    }

    // Refreshes and waits for the refresh to end; whether it built an index.
    bool refresh(const QString& signature)
    {
        const int before = builds;
        // Holds the background work until open(), so the isBuilding() check below cannot lose a
        // race against a quick refresh. Even an unchanged signature passes through this state.
        test::PoolGate gate;
        store.refreshIfNeeded(signature);
        EXPECT_TRUE(store.isBuilding()) << "the stamp is read off the main thread";
        gate.open();
        EXPECT_TRUE(test::processEventsUntil([&] { return !store.isBuilding(); }));
        return builds > before;
    }

    void execute(const char* sql)
    {
        f.db.dbWriter().write([&](Database& db) { db.execute(QString::fromUtf8(sql)); });
    }
};

TEST(ContainerSuggestionStore, BuildsOffTheMainThreadAndOnlyWhenItsSourcesChange)
{
    ContainerFixture s;
    EXPECT_TRUE(s.store.index().containers.empty());

    ASSERT_TRUE(s.refresh("sig"));
    EXPECT_EQ(s.builds, 1);
    EXPECT_EQ(s.store.index().containers.size(), 2u);
    EXPECT_EQ(s.store.index().historyCount, 1);

    EXPECT_FALSE(s.refresh("sig")) << "nothing changed";
    // Neither a task without a home nor a goal is part of the history.
    s.execute("UPDATE task SET title = 'Still loose', updated_at = '2026-03-10 10:00:00.000' WHERE id = 'loose'");
    s.f.insert(test::goal("g"));
    EXPECT_FALSE(s.refresh("sig"));
    EXPECT_EQ(s.builds, 1);

    // The signature stays "sig", so this rebuild can only come from what the store reads in the
    // database.
    s.execute("UPDATE task SET parentable_type = 'Project', parentable_id = 'p1' WHERE id = 'loose'");
    EXPECT_TRUE(s.refresh("sig")) << "a task filed into a project";
    EXPECT_EQ(s.store.index().historyCount, 2);

    EXPECT_TRUE(s.refresh("sig renamed")) << "a container renamed";
    EXPECT_EQ(s.builds, 3);
}

TEST(ContainerSuggestionStore, ARefreshDuringABuildIsDropped)
{
    ContainerFixture s;
    test::PoolGate gate;
    s.store.refreshIfNeeded("first");
    ASSERT_TRUE(s.store.isBuilding());
    // Arrives while the gate still holds the first build; it is neither queued nor run afterwards,
    // hence one build in total.
    s.store.refreshIfNeeded("second");
    gate.open();
    ASSERT_TRUE(test::processEventsUntil([&] { return !s.store.isBuilding(); }));
    EXPECT_EQ(s.builds, 1);

    // Builds only because the finished index counts as made for "first", not for the dropped
    // "second".
    EXPECT_TRUE(s.refresh("second")) << "the next refresh picks the change up";
    EXPECT_EQ(s.builds, 2);
}

TEST(ContainerSuggestionStore, AFailedBuildKeepsTheIndexAndTheNextRefreshRetries)
{
    ContainerFixture s;
    test::LogCapture log("wendril.app.DB");
    s.execute("ALTER TABLE project RENAME TO project_away");

    EXPECT_FALSE(s.refresh("sig"));
    EXPECT_EQ(s.builds, 0);
    EXPECT_TRUE(s.store.index().containers.empty());
    EXPECT_EQ(log.matching("ContainerSuggestionStore build failed: ").size(), 1) << log.lines().join('\n').toStdString();

    s.execute("ALTER TABLE project_away RENAME TO project");
    // The same signature as the failed attempt has to build now, so a failure must not be
    // remembered as up to date.
    EXPECT_TRUE(s.refresh("sig"));
    EXPECT_EQ(s.builds, 1);
    EXPECT_EQ(s.store.index().containers.size(), 2u);
}

TEST(ContainerSuggestionStore, AStoreReleasedDuringABuildIsLeftAlone)
{
    test::StoreDatabase f;
    f.insert(test::pillar("f1", "Work"));
    auto store = std::make_unique<ContainerSuggestionStore>(f.db);
    store->refreshIfNeeded("sig");
    // No events are processed between the refresh and this reset, so a result delivered through
    // the event loop finds the store gone. The database outlives it, and the wait below gives late
    // deliveries time to arrive.
    store.reset();
    // The build ends on its own and touches nothing.
    test::processEventsUntil([] { return false; }, 200);
}

}  // namespace
}  // namespace wendril::stores
