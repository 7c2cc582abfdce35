/*
 * Checks which tasks the list pages show and in what order, and how a row names its project and
 * pillar. Tasks are built by wrapping a plain task of a given March day in small changes such as
 * finished, trashed or parked, then inserted and read back through a page request. The rows that
 * must stay out mostly differ from an accepted row in one respect, so a failure points at a single
 * filter. Tests that do not check the order sort the ids before comparing them.
 */
#include "database/ListPageRequests.h"
#include "database/ProjectAndNotesPages.h"

#include "coding/Records.h"
#include "models/FollowUp.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

// The day begins at 05:00 UTC here. Pillar and project pages keep a finished task when its
// finishing time is at or after this moment.
const QDateTime todayStart = test::utc(2026, 3, 10, 5, 0, 0);

// A task created on the day of March given, at nine.
WendrilTask createdOn(const char* id, int day)
{
    return test::task(QString::fromLatin1(id), QStringLiteral("Task ") + QString::fromLatin1(id),
        test::utc(2026, 3, day, 9, 0, 0));
}

// Takes the task by value and returns the changed copy, so calls can be nested; the innermost
// change is applied first.
template <class Change>
WendrilTask with(WendrilTask t, Change change)
{
    change(t);
    return t;
}

// Finished at 18:00 on 9 March, eleven hours before todayStart, so on the pillar and project pages
// this counts as finished on an earlier day.
const auto done = [](WendrilTask& t) {
    t.completed = true;
    t.completedAt = test::utc(2026, 3, 9, 18, 0, 0);
};
// The same moment as for a finished task, so both kinds fall before the day began.
const auto letGo = [](WendrilTask& t) {
    t.canceled = true;
    t.canceledAt = test::utc(2026, 3, 9, 18, 0, 0);
};
const auto archived = [](WendrilTask& t) { t.archived = true; };
const auto note = [](WendrilTask& t) { t.taskType = 0; };

// The day is captured by value, since the returned change is used after this call has ended.
auto trashedOn(int day)
{
    return [day](WendrilTask& t) { t.trashedAt = test::utc(2026, 3, day, 12, 0, 0); };
}

// Sets the flag together with the moment; the moment gives the order on the Someday page.
auto parkedOn(int day)
{
    return [day](WendrilTask& t) {
        t.someday = true;
        t.somedayAt = test::utc(2026, 3, day, 12, 0, 0);
    };
}

FollowUp followUp(const char* id, const char* taskId, FollowUpState state)
{
    FollowUp f;
    f.id = QString::fromLatin1(id);
    f.taskId = QString::fromLatin1(taskId);
    f.personName = QStringLiteral("Mia");
    f.followUpOn = QStringLiteral("2026-03-12");
    f.state = state;
    f.createdAt = test::utc(2026, 3, 2, 9, 0, 0);
    return f;
}

// Reads on the queue and keeps the request's own order, so list comparisons check the sort too.
QStringList idsOf(const TaskRequest& request, DatabaseQueue& queue)
{
    QStringList ids;
    queue.read([&](Database& db) { ids = test::ids(request.fetchAll(db)); });
    return ids;
}

// The All page: open ordinary tasks, newest first; no done, let-go,
// archived, parked, trashed task and no note.
TEST(ListPageRequests, AllOpenIsEveryOpenOrdinaryTaskNewestFirst)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        // Inserted as days 2, 8 and 5, so the expected order cannot come from the insertion. The
        // tasks to be left out are from day 7 and would land between "newest" and "middle".
        for (const WendrilTask& t : {createdOn("older", 2), createdOn("newest", 8), createdOn("middle", 5),
                 with(createdOn("done", 7), done), with(createdOn("let-go", 7), letGo),
                 with(createdOn("archived", 7), archived), with(createdOn("parked", 7), parkedOn(7)),
                 with(createdOn("note", 7), note), with(createdOn("trashed", 7), trashedOn(8))})
            Records::insert(db, t);
    });
    EXPECT_EQ(idsOf(ListPageRequests::allOpen(), *queue), (QStringList{"newest", "middle", "older"}));
}

// The Trash: every trashed task, done or open, the last trashed first.
TEST(ListPageRequests, TrashIsEveryTrashedTaskTheLastTrashedFirst)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        // The trashing days are 3, 9 and 6 while the creation days are 8, 1 and 2. Sorting by
        // creation would put "first-out" at the top instead of at the end.
        for (const WendrilTask& t : {with(createdOn("first-out", 8), trashedOn(3)),
                 with(with(createdOn("done-out", 1), done), trashedOn(9)), with(createdOn("second-out", 2), trashedOn(6)),
                 createdOn("kept", 4)})
            Records::insert(db, t);
    });
    EXPECT_EQ(idsOf(ListPageRequests::trashed(), *queue), (QStringList{"done-out", "second-out", "first-out"}));
}

// Someday: parked tasks still open, out of the Trash and waiting on nobody
// (an open follow-up sends the task to the Waiting page; a finished or
// deleted one does not); archived ones and notes stay. The last parked
// first, then the newest created.
TEST(ListPageRequests, SomedayIsTheOpenParkedTasksNotWaitingTheLastParkedFirst)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        // Each task left out was parked on day 6, which would place it in the middle of the list
        // if its filter failed. Two pairs share a parking day, 5 and 7, to bring out the second
        // sort key.
        for (const WendrilTask& t : {with(createdOn("parked-early", 1), parkedOn(3)),
                 with(createdOn("parked-late", 1), parkedOn(8)), with(createdOn("same-day-older", 2), parkedOn(5)),
                 with(createdOn("same-day-newer", 4), parkedOn(5)),
                 with(with(createdOn("parked-archived", 1), archived), parkedOn(4)),
                 with(with(createdOn("parked-note", 1), note), parkedOn(2)),
                 with(with(createdOn("parked-done", 1), done), parkedOn(6)),
                 with(with(createdOn("parked-let-go", 1), letGo), parkedOn(6)),
                 with(with(createdOn("parked-trashed", 1), trashedOn(9)), parkedOn(6)),
                 with(createdOn("parked-waiting", 1), parkedOn(6)),
                 with(createdOn("parked-chased", 2), parkedOn(7)),
                 with(createdOn("parked-unchased", 1), parkedOn(7)),
                 createdOn("not-parked", 9)})
            Records::insert(db, t);
        Records::insert(db, followUp("f-open", "parked-waiting", FollowUpState::Open));
        // A closed follow-up does not make the task wait, so "parked-chased" stays on the page.
        Records::insert(db, followUp("f-done", "parked-chased", FollowUpState::Done));
        // Still open by its state, but deleted, so it does not hold its task back either.
        FollowUp deleted = followUp("f-deleted", "parked-unchased", FollowUpState::Open);
        deleted.deletedAt = test::utc(2026, 3, 8, 9, 0, 0);
        Records::insert(db, deleted);
    });
    // By parking day this is 8, 7, 7, 5, 5, 4, 3, 2. On day 7 the task created on the 2nd precedes
    // the one created on the 1st, and on day 5 the 4th precedes the 2nd.
    EXPECT_EQ(idsOf(ListPageRequests::someday(), *queue),
        (QStringList{"parked-late", "parked-chased", "parked-unchased", "same-day-newer", "same-day-older",
            "parked-archived", "parked-early", "parked-note"}));
}

// The sort index may be empty, which is a case of its own: such a project comes before the one
// with index 1.
Project projectOf(const char* id, const char* folderId, std::optional<double> sortIndex)
{
    Project p = test::project(QString::fromLatin1(id), std::nullopt);
    p.folderId = QString::fromLatin1(folderId);
    p.sortIndex = sortIndex;
    return p;
}

// A pillar's page: the pillar, its open projects by their sort index (one
// without an index first), and the untrashed tasks filed in the pillar or
// one of those projects that are open or were finished since the day began.
TEST(ListPageRequests, APillarsPageHoldsItsOpenProjectsAndTheTasksOfBoth)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        Records::insert(db, test::pillar(QStringLiteral("work"), QStringLiteral("Work"), 1));
        Records::insert(db, test::pillar(QStringLiteral("home"), QStringLiteral("Home"), 2));
        Records::insert(db, projectOf("second", "work", 2));
        Records::insert(db, projectOf("unsorted", "work", std::nullopt));
        Records::insert(db, projectOf("first", "work", 1));
        // This and the next two projects have index 0, so each would stand ahead of "first" if its
        // finished, archived or deleted state were overlooked.
        Project finished = projectOf("finished", "work", 0);
        finished.completed = true;
        Records::insert(db, finished);
        Project shelved = projectOf("shelved", "work", 0);
        shelved.archived = true;
        Records::insert(db, shelved);
        Project gone = projectOf("gone", "work", 0);
        gone.deletedAt = test::utc(2026, 3, 1, 9, 0, 0);
        Records::insert(db, gone);
        // In the right state but under another pillar, so only the pillar filter keeps it out.
        Records::insert(db, projectOf("elsewhere", "home", 0));

        // Type and id are set together, because the id alone does not say whether a pillar or a
        // project is meant.
        const auto inWork = [](WendrilTask& t) {
            t.parentableType = QStringLiteral("Folder");
            t.parentableId = QStringLiteral("work");
        };
        const auto doneToday = [](WendrilTask& t) {
            t.completed = true;
            t.completedAt = todayStart.addSecs(60);
        };
        // Let go at the very moment the day begins, which still counts as today; the done task
        // above is one minute later.
        const auto letGoToday = [](WendrilTask& t) {
            t.canceled = true;
            t.canceledAt = todayStart;
        };
        // The task "project-type-pillar-id" carries the pillar's id but is filed as in a project.
        // Matching on the id without the type would wrongly let it in.
        for (const WendrilTask& t : {with(createdOn("in-pillar", 1), inWork),
                 test::inProject(createdOn("in-first", 2), QStringLiteral("first")),
                 test::inProject(createdOn("in-unsorted", 3), QStringLiteral("unsorted")),
                 with(with(createdOn("done-today", 4), inWork), doneToday),
                 with(with(createdOn("let-go-today", 4), inWork), letGoToday),
                 with(with(createdOn("done-yesterday", 4), inWork), done),
                 with(with(createdOn("let-go-yesterday", 4), inWork), letGo),
                 with(with(createdOn("trashed", 4), inWork), trashedOn(9)),
                 test::inProject(createdOn("in-finished", 4), QStringLiteral("finished")),
                 test::inProject(createdOn("in-elsewhere", 4), QStringLiteral("elsewhere")),
                 test::inProject(createdOn("project-type-pillar-id", 4), QStringLiteral("work")),
                 createdOn("inbox", 4)})
            Records::insert(db, t);
    });
    queue->read([](Database& db) {
        const ListPageRequests::PillarPage page = ListPageRequests::pillarPage(db, QStringLiteral("work"), todayStart);
        // Stops the test here when the pillar is not found, before the next line reads through the
        // optional.
        ASSERT_TRUE(page.folder);
        EXPECT_EQ(page.folder->name, QStringLiteral("Work"));
        EXPECT_EQ(test::ids(page.projects), (QStringList{"unsorted", "first", "second"}));
        // The order of the tasks is not checked here, only which ones are on the page.
        QStringList tasks = test::ids(page.tasks);
        tasks.sort();
        EXPECT_EQ(tasks, (QStringList{"done-today", "in-first", "in-pillar", "in-unsorted", "let-go-today"}));

        // An unknown id is no error: the page comes back without a folder.
        EXPECT_FALSE(ListPageRequests::pillarPage(db, QStringLiteral("nowhere"), todayStart).folder);
    });
}

// A project's page: the live project and its untrashed tasks open or
// finished since the day began.
TEST(ListPageRequests, AProjectsPageHoldsItsTasksOpenOrFinishedToday)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        Records::insert(db, test::pillar(QStringLiteral("home"), QStringLiteral("Home"), 1));
        Records::insert(db, projectOf("garden", "home", 1));
        Project gone = projectOf("gone", "home", 2);
        // The row stays in the table, so the last check shows that a deleted project is treated
        // like one not found.
        gone.deletedAt = test::utc(2026, 3, 1, 9, 0, 0);
        Records::insert(db, gone);
        // Takes its own copy and moves it on, so it can be wrapped by the other changes or wrap
        // them.
        const auto inGarden = [](WendrilTask t) { return test::inProject(std::move(t), QStringLiteral("garden")); };
        const auto doneToday = [](WendrilTask& t) {
            t.completed = true;
            // Exactly at the start of the day, so the limit is checked on its inclusive side.
            t.completedAt = todayStart;
        };
        for (const WendrilTask& t : {inGarden(createdOn("open", 1)), with(inGarden(createdOn("done-today", 1)), doneToday),
                 with(inGarden(createdOn("done-yesterday", 1)), done), with(inGarden(createdOn("trashed", 1)), trashedOn(9)),
                 createdOn("inbox", 1)})
            Records::insert(db, t);
    });
    queue->read([](Database& db) {
        const ListPageRequests::ProjectPage page = ListPageRequests::projectPage(db, QStringLiteral("garden"), todayStart);
        ASSERT_TRUE(page.project);
        EXPECT_EQ(page.project->id, QStringLiteral("garden"));
        QStringList tasks = test::ids(page.tasks);
        tasks.sort();
        EXPECT_EQ(tasks, (QStringList{"done-today", "open"}));
        EXPECT_FALSE(ListPageRequests::projectPage(db, QStringLiteral("gone"), todayStart).project);
    });
}

// The Notes page: notes neither trashed nor archived, open or done.
TEST(ListPageRequests, NotesAreTheUntrashedUnarchivedNotes)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        // Finishing a note does not remove it from this page, whereas archiving or trashing does.
        // The plain task shows that the type is checked at all.
        for (const WendrilTask& t : {with(createdOn("note", 1), note), with(with(createdOn("done-note", 1), note), done),
                 with(with(createdOn("archived-note", 1), note), archived),
                 with(with(createdOn("trashed-note", 1), note), trashedOn(9)), createdOn("task", 1)})
            Records::insert(db, t);
    });
    QStringList notes = idsOf(ListPageRequests::notes(), *queue);
    notes.sort();
    EXPECT_EQ(notes, (QStringList{"done-note", "note"}));
}

// A row's names: the project only for a task filed in one; the pillar it is
// filed in or its project's; the Inbox for a task without a home.
TEST(ListPageRequests, ARowNamesItsProjectAndPillar)
{
    ListPageRequests::Names names;
    // Filled by hand, so no database is needed: a pillar id leads to a name, a project id to a
    // name and an optional pillar id.
    names.folders = {{QStringLiteral("work"), QStringLiteral("Work")}};
    names.projects = {{QStringLiteral("launch"), {QStringLiteral("Launch"), QStringLiteral("work")}},
        {QStringLiteral("loose"), {QStringLiteral("Loose"), std::nullopt}}};
    // Takes type and id as given, so that pairs which do not belong together can be built as well.
    const auto filed = [](const char* type, const char* id) {
        WendrilTask t = test::task(QStringLiteral("t"));
        t.parentableType = QString::fromLatin1(type);
        t.parentableId = QString::fromLatin1(id);
        return t;
    };
    // For "launch" the project name is found directly and its pillar id "work" then leads to
    // "Work". An id looked up as the wrong kind yields no name at all rather than the Inbox, while
    // an empty id counts as having no home.
    const struct {
        const char* name;
        WendrilTask task;
        std::optional<QString> project;
        std::optional<QString> folder;
    } cases[] = {
        {"in a pillar", filed("Folder", "work"), std::nullopt, QStringLiteral("Work")},
        {"in a project of a pillar", filed("Project", "launch"), QStringLiteral("Launch"), QStringLiteral("Work")},
        {"in a project without a pillar", filed("Project", "loose"), QStringLiteral("Loose"), std::nullopt},
        {"a pillar's id as a project", filed("Project", "work"), std::nullopt, std::nullopt},
        {"a project's id as a pillar", filed("Folder", "launch"), std::nullopt, std::nullopt},
        {"no home", test::task(QStringLiteral("t")), std::nullopt, QStringLiteral("Inbox")},
        {"an empty home id", filed("Folder", ""), std::nullopt, QStringLiteral("Inbox")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(names.projectName(c.task), c.project) << c.name;
        EXPECT_EQ(names.folderName(c.task), c.folder) << c.name;
    }
}

}  // namespace
}  // namespace wendril
