/*
 * Checks the sidebar's lists and badge counts against one seeded database, from the first full
 * read through later partial ones. The model reads in its constructor, republishes when a commit
 * changes its data, and takes up a new day only when restartObserving is called. Tests therefore
 * check right after construction or a restart, but wait on the event loop after a write. Since the
 * model rereads less after a task write than at the start, one test compares it after each kind of
 * write with a newly built model, and another pins down which tables a full read touches.
 */
#include "stores/SidebarViewModel.h"

#include "app/stores/StoreFixtures.h"
#include "support/SyncFixtures.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace wendril::stores {
namespace {

// The folder and sort index decide which list a project lands in and where, so each seeded project
// states both.
Project projectAt(const QString& id, const std::optional<QString>& folderId, double sortIndex)
{
    Project p = test::project(id, std::nullopt);
    p.folderId = folderId;
    p.sortIndex = sortIndex;
    return p;
}

// Sets the integration type and no integration id; that is already enough for the model to hide
// the project when it has no open tasks.
Project fromApp(Project p)
{
    p.integrationType = QStringLiteral("todoist");
    return p;
}

// Puts the task on the plan of 10 March, the day the tests start on. After the turn to 11 March it
// no longer counts for today.
WendrilTask placedToday(WendrilTask t)
{
    t.plannedAt = test::utc(2026, 3, 10, 9, 0, 0);
    t.pinnedType = 0;
    return t;
}

// Untouched for more than 60 days before the store's clock: off the badge.
WendrilTask stale(WendrilTask t)
{
    // Sixty days after 9 January 08:59 is 10 March 08:59, so from that minute on the task is past
    // the limit. A later edit or activity entry counts as a touch, which the write table below
    // makes use of.
    t.createdAt = test::utc(2026, 1, 9, 8, 59, 0);
    return t;
}

std::vector<std::string> projectIds(const std::vector<Project>& projects)
{
    return test::idStrings(projects);
}

// Pillars Inbox, Home and Work and a deleted one; projects under Work,
// under the Inbox, under none, under the deleted pillar, finished, and two
// from a connected app; tasks in the Inbox, on today's plan and in the Trash.
struct SidebarFixture {
    test::StoreDatabase f;

    SidebarFixture()
    {
        // Deleted, yet "orphan" still points to it, which shows what becomes of a project whose
        // pillar is gone.
        Folder old = test::pillar("old", "Old", 3);
        old.deletedAt = test::utc(2026, 3, 1, 9, 0, 0);
        Project finished = projectAt("finished", std::nullopt, 0);
        finished.completed = true;
        WendrilTask doneToday = placedToday(test::task("doneToday"));
        doneToday.completed = true;
        // Filed under "work1" so that a count that took in the Trash would give that project 2
        // tasks instead of 1.
        WendrilTask trashed = test::inProject(test::task("trashed"), "work1");
        trashed.trashedAt = test::utc(2026, 3, 9, 9, 0, 0);
        // The Inbox is reached in two ways: "inbox1" has no parent, while "inbox2" sits in the
        // Inbox pillar. Both belong in the same badge. Of the two app projects only "busyApp" gets
        // a task, so the pair shows both sides of the hiding rule.
        f.insert(test::pillar("inbox", "Inbox", 0), test::pillar("work", "Work", 2), test::pillar("home", "Home", 1), old,
            projectAt("work1", QStringLiteral("work"), 1), projectAt("inInbox", QStringLiteral("inbox"), 2),
            projectAt("loose", std::nullopt, 3), projectAt("orphan", QStringLiteral("old"), 4), finished,
            fromApp(projectAt("quietApp", std::nullopt, 5)), fromApp(projectAt("busyApp", std::nullopt, 6)),
            test::task("inbox1"), test::inPillar(test::task("inbox2"), "inbox"), stale(test::task("staleInbox")),
            placedToday(test::inProject(test::task("today"), "work1")), doneToday, trashed,
            test::inProject(test::task("appTask"), "busyApp"));
    }
};

TEST(SidebarViewModel, ListsAndCountsComeFromOneRead)
{
    SidebarFixture s;
    SidebarViewModel model(s.f.db, s.f.clock, s.f.calendarSource());

    ASSERT_EQ(model.folders().size(), 2u);
    EXPECT_EQ(model.folders()[0].id, QStringLiteral("home")) << "by sort index, the Inbox and the deleted left out";
    // A pillar without projects carries an empty list, not an absent one: the field is optional,
    // and the two would compare as different.
    EXPECT_EQ(model.folders()[0].projects, std::vector<Project>{});
    EXPECT_EQ(model.folders()[1].id, QStringLiteral("work"));
    EXPECT_EQ(projectIds(model.folders()[1].projects.value()), std::vector<std::string>{"work1"});
    // Sorted by index 2, 3, 5 and 6. The finished project has index 0 and would come first if it
    // were let through.
    EXPECT_EQ(projectIds(model.unassignedProjects()),
        (std::vector<std::string>{"inInbox", "loose", "quietApp", "busyApp"}))
        << "under the Inbox counts as under none; under a deleted pillar is nowhere";
    EXPECT_EQ(model.inboxFolderIds(), QSet<QString>{"inbox"});

    // "inbox1" and "inbox2" make up the 2. The task planned for today is filed under "work1" and
    // doesn't count here.
    EXPECT_EQ(model.inboxCount(), 2) << "the stale one is off the badge";
    EXPECT_EQ(model.todayCount(), 1) << "the finished one is off the badge";
    EXPECT_EQ(model.trashCount(), 1);
    // Projects without open tasks have no entry at all, so a lookup has to treat a missing id as
    // zero.
    EXPECT_EQ(model.projectTaskCounts(), (QHash<QString, qint64>{{"work1", 1}, {"busyApp", 1}}));
    // "loose" has no tasks either but stays visible, because it doesn't come from an app.
    EXPECT_EQ(model.hiddenProjectIds(), QSet<QString>{"quietApp"}) << "only an app's project without open tasks";
}

TEST(SidebarViewModel, TheRestartCountsTheBadgesForTheNewDay)
{
    SidebarFixture s;
    SidebarViewModel model(s.f.db, s.f.clock, s.f.calendarSource());
    ASSERT_EQ(model.todayCount(), 1);

    // The planning day turns at 05:00, not at midnight, so one minute earlier a restart still has
    // to count 10 March's plan.
    s.f.clock.set(test::utc(2026, 3, 11, 4, 59, 0));
    model.restartObserving();
    EXPECT_EQ(model.todayCount(), 1) << "before 05:00 it is still Tuesday";

    s.f.clock.set(test::utc(2026, 3, 11, 5, 0, 0));
    // The condition is never true, so the wait runs its full length and gives an unwanted refetch
    // time to show itself.
    test::processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(model.todayCount(), 1) << "time alone fetches nothing";
    model.restartObserving();
    EXPECT_EQ(model.todayCount(), 0) << "Wednesday's plan is empty";

    // The restarted observation is live like the first.
    s.f.insert(test::task("new"));
    // The Inbox held 2, and the new task has no parent, so it makes 3. The restart must not have
    // left the model without a live observation.
    EXPECT_TRUE(test::processEventsUntil([&] { return model.inboxCount() == 3; }));
}

TEST(SidebarViewModel, AnotherConnectionsCommitRepublishesOnce)
{
    SidebarFixture s;
    SidebarViewModel model(s.f.db, s.f.clock, s.f.calendarSource());
    int trashNotices = 0;
    int todayNotices = 0;
    int folderNotices = 0;
    // Connected after construction, so the counters leave out whatever the first read announced.
    QObject::connect(&model, &SidebarViewModel::trashCountChanged, [&] { ++trashNotices; });
    QObject::connect(&model, &SidebarViewModel::todayCountChanged, [&] { ++todayNotices; });
    QObject::connect(&model, &SidebarViewModel::foldersChanged, [&] { ++folderNotices; });

    // Trashing today's task moves two badges in one change.
    const std::unique_ptr<DatabaseManager> other = s.f.otherConnection();
    // A single column changes, yet the task leaves today's plan (1 to 0) and enters the Trash (1
    // to 2). Both values must come out of the same refetch.
    other->dbWriter().write([](Database& db) {
        db.execute(QStringLiteral("UPDATE task SET trashed_at = '2026-03-10 09:30:00.000' WHERE id = 'today'"));
    });
    ASSERT_TRUE(test::processEventsUntil([&] { return model.trashCount() == 2; }));
    EXPECT_EQ(model.todayCount(), 0);
    // Waits on after the values are right, so that a second, needless notice would still be
    // counted.
    test::processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(trashNotices, 1);
    EXPECT_EQ(todayNotices, 1);
    EXPECT_EQ(folderNotices, 0) << "unchanged lists redraw nothing";
    // "work1" drops out of the counts because its one open task is now in the Trash.
    EXPECT_EQ(model.projectTaskCounts(), (QHash<QString, qint64>{{"busyApp", 1}}));
}

TEST(SidebarViewModel, AFailedFetchKeepsTheBadges)
{
    SidebarFixture s;
    SidebarViewModel model(s.f.db, s.f.clock, s.f.calendarSource());
    test::LogCapture log("wendril.app.DB");
    // The fetch reads the folder table, so renaming it makes the next read fail.
    s.f.db.dbWriter().write(
        [](Database& db) { db.execute(QStringLiteral("ALTER TABLE folder RENAME TO folder_away")); });
    // Moving on to the next day makes the check telling: a read that worked would give 0 for
    // today, so a 1 can only be the value kept from before.
    s.f.clock.set(test::utc(2026, 3, 11, 5, 0, 0));
    model.restartObserving();
    EXPECT_EQ(model.todayCount(), 1) << "Tuesday's badge stays while the read fails";
    EXPECT_EQ(model.inboxCount(), 2);
    EXPECT_EQ(model.folders().size(), 2u);
    EXPECT_EQ(log.matching(QStringLiteral("SidebarVM observation error: ")).size(), 1);
}

// After a task write the model reads again only the counts, and the Inbox
// count only for the tasks the write can have moved: after every kind of
// write it shows what a model starting afresh (one full read) shows.
TEST(SidebarViewModel, AfterEachWriteShowsWhatAFullReadShows)
{
    SidebarFixture s;
    SidebarViewModel model(s.f.db, s.f.clock, s.f.calendarSource());
    // The second model starts from nothing and reads everything in its constructor, which makes it
    // the reference. Lists, counts and id sets are all compared, as a partial read could leave one
    // of them behind while the others are right.
    const auto sameAsAFullRead = [&] {
        const SidebarViewModel fresh(s.f.db, s.f.clock, s.f.calendarSource());
        return model.folders() == fresh.folders() && model.unassignedProjects() == fresh.unassignedProjects()
            && model.inboxFolderIds() == fresh.inboxFolderIds() && model.inboxCount() == fresh.inboxCount()
            && model.todayCount() == fresh.todayCount() && model.trashCount() == fresh.trashCount()
            && model.projectTaskCounts() == fresh.projectTaskCounts()
            && model.hiddenProjectIds() == fresh.hiddenProjectIds();
    };
    // Captures the bare pointer, which is fine for the string literals used here because they live
    // as long as the program. It runs a script, not a single statement, since some rows hold two.
    const auto sql = [](const char* text) {
        return [text](Database& db) { db.executeScript(QString::fromLatin1(text)); };
    };
    // The rows run in order on one database and build on each other. Filing "inbox2" under
    // "quietApp" gives that project an open task and brings it out of hiding; deleting the task in
    // the last row hides it again. The activity row first clears updated_at, set two rows earlier,
    // so that the activity entry alone can count as the recent touch.
    const std::vector<std::pair<const char*, std::function<void(Database&)>>> writes = {
        {"today's task completed", sql("UPDATE task SET completed = 1 WHERE id = 'today'")},
        {"an Inbox task completed", sql("UPDATE task SET completed = 1 WHERE id = 'inbox1'")},
        {"a stale task edited", sql("UPDATE task SET updated_at = '2026-03-10 08:00:00.000' WHERE id = 'staleInbox'")},
        {"a task filed under a project",
            sql("UPDATE task SET parentable_id = 'quietApp', parentable_type = 'Project' WHERE id = 'inbox2'")},
        {"activity of a stale task", sql("UPDATE task SET updated_at = NULL WHERE id = 'staleInbox';"
                                         "INSERT INTO activity_log (id, task_id, action, timestamp) VALUES "
                                         "('a1', 'staleInbox', 'updated', '2026-03-10 08:30:00.000')")},
        {"a task trashed", sql("UPDATE task SET trashed_at = '2026-03-10 09:00:00.000' WHERE id = 'appTask'")},
        {"a project renamed and one finished",
            sql("UPDATE project SET name = 'Renamed' WHERE id = 'loose';"
                "UPDATE project SET completed = 1 WHERE id = 'work1'")},
        {"a pillar added", sql("INSERT INTO folder (id, name, created_at, sort_index) VALUES "
                               "('later', 'Later', '2026-03-10 09:00:00.000', 5)")},
        {"a task deleted", sql("DELETE FROM task WHERE id = 'inbox2'")},
    };
    for (const auto& [name, write] : writes) {
        // Time moves on a minute with each write, so a partial read that worked from an old time
        // would have the chance to differ from the fresh model.
        s.f.clock.set(s.f.clock.now().addSecs(60));
        s.f.db.dbWriter().write(write);
        // The model catches up some time after the commit, so the comparison is repeated until it
        // holds; each try builds a fresh reference model.
        EXPECT_TRUE(test::processEventsUntil(sameAsAFullRead)) << name;
    }
}

// What a task write leaves unread must be all the fetch reads besides the
// task rows and their activity.
TEST(SidebarViewModel, TheFetchReadsOnlyTheTablesItsPartialReadKnows)
{
    SidebarFixture s;
    // Calls the fetch directly, without a model, so what is tracked between start and stop comes
    // from this one read and not from an observation.
    QSet<QString> read = s.f.db.dbWriter().read([&](Database& db) {
        db.startReadTracking();
        SidebarViewModel::fetch(db, s.f.clock.now(), s.f.calendar);
        return db.stopReadTracking();
    });
    // Besides the schema and the id lists, which no write changes.
    read.removeIf([](const QString& table) {
        return table.startsWith(QLatin1String("sqlite_")) || table.startsWith(QLatin1String("pragma_"))
            || table == QLatin1String("json_each");
    });
    // The sets must match exactly. If the fetch starts to read another table, this fails as a
    // reminder that the partial read must learn about it too; otherwise the sidebar could keep
    // stale values after a task write.
    EXPECT_EQ(read, (QSet<QString>{"folder", "project", "task", "follow_up", "activity_log"}));
}

}  // namespace
}  // namespace wendril::stores
