#include "database/AssistantStatsQueries.h"
#include "database/AssistantTaskList.h"

#include "coding/Records.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace wendril {
namespace {

const QString work = QStringLiteral("work");
const QString garden = QStringLiteral("P-garden");
const QDateTime weekStart = test::utc(2026, 3, 2, 0, 0, 0);

WendrilTask underWork(WendrilTask t)
{
    t.parentableType = QStringLiteral("Folder");
    t.parentableId = work;
    return t;
}

WendrilTask inSection(WendrilTask t, qint64 section)
{
    t.pinnedType = section;
    return t;
}

WendrilTask trashed(WendrilTask t)
{
    t.trashedAt = test::utc(2026, 3, 4, 8, 0, 0);
    return t;
}

WendrilTask letGo(WendrilTask t)
{
    t.canceled = true;
    return t;
}

WendrilTask someday(WendrilTask t)
{
    t.someday = true;
    return t;
}

// One pillar's tasks in every state the assistant's reads tell apart, a
// project's task, an Inbox task, and a task whose home id is the pillar's
// while its home is a project.
void writeTasks(Database& db)
{
    const auto t = [](const char* id) { return test::task(QString::fromLatin1(id)); };
    const std::vector<WendrilTask> tasks = {
        underWork(t("open")),
        underWork(inSection(t("big3"), 0)),
        underWork(inSection(t("other"), 1)),
        underWork(inSection(t("evening"), 2)),
        underWork(someday(t("someday"))),
        trashed(underWork(someday(t("someday-trashed")))),
        underWork(letGo(t("let-go"))),
        trashed(underWork(t("trashed"))),
        underWork(test::completed(t("done-at-start"), weekStart)),
        underWork(test::completed(t("done-midweek"), weekStart.addDays(2))),
        trashed(underWork(test::completed(t("done-trashed"), weekStart.addDays(3)))),
        underWork(test::completed(t("done-before"), weekStart.addSecs(-1))),
        test::inProject(inSection(t("project-other"), 1), garden),
        test::inProject(t("project-id-of-the-pillar"), work),
        t("inbox"),
    };
    for (const WendrilTask& task : tasks)
        Records::insert(db, task);
}

QStringList sortedIds(const std::vector<WendrilTask>& tasks)
{
    QStringList ids = test::ids(tasks);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The assistant's task list: "completed" and "someday" by their flag alone
// (the Trash included), "active" neither done, let go nor trashed; "pinned"
// keeps the Other and Evening sections only; a project wins over a pillar,
// and a pillar's list holds only the tasks filed directly under it.
TEST(AssistantTaskList, StatusSectionAndHomeChooseTheRows)
{
    using Status = AssistantTaskList::Status;
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) { writeTasks(db); });
    struct Case {
        const char* name;
        AssistantTaskList::Filter filter;
        QStringList expected;
    };
    const auto filter = [](Status status, bool pinned, std::optional<QString> project, std::optional<QString> folder) {
        AssistantTaskList::Filter f;
        f.status = status;
        f.pinnedOnly = pinned;
        f.projectId = std::move(project);
        f.folderId = std::move(folder);
        return f;
    };
    const Case cases[] = {
        {"active everywhere", filter(Status::Active, false, std::nullopt, std::nullopt),
            {"big3", "evening", "inbox", "open", "other", "project-id-of-the-pillar", "project-other", "someday"}},
        {"active in the pillar", filter(Status::Active, false, std::nullopt, work),
            {"big3", "evening", "open", "other", "someday"}},
        {"completed in the pillar, the Trash included", filter(Status::Completed, false, std::nullopt, work),
            {"done-at-start", "done-before", "done-midweek", "done-trashed"}},
        {"someday in the pillar, the Trash included", filter(Status::Someday, false, std::nullopt, work),
            {"someday", "someday-trashed"}},
        {"pinned: Other and Evening, never Big 3", filter(Status::Active, true, std::nullopt, std::nullopt),
            {"evening", "other", "project-other"}},
        {"pinned in the pillar", filter(Status::Active, true, std::nullopt, work), {"evening", "other"}},
        {"the project's tasks", filter(Status::Active, false, garden, std::nullopt), {"project-other"}},
        {"the project wins over the pillar", filter(Status::Active, false, garden, work), {"project-other"}},
        {"a project id that is the pillar's", filter(Status::Active, false, work, std::nullopt),
            {"project-id-of-the-pillar"}},
    };
    queue->read([&](Database& db) {
        for (const Case& c : cases)
            EXPECT_EQ(sortedIds(AssistantTaskList::fetch(db, c.filter)), c.expected) << c.name;
    });
}

TEST(AssistantTaskList, ListsAtMostFiftyTasks)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        for (int i = 0; i < 60; ++i)
            Records::insert(db, test::task(QStringLiteral("T%1").arg(i)));
    });
    queue->read([](Database& db) { EXPECT_EQ(AssistantTaskList::fetch(db, {}).size(), 50u); });
}

// The time statistics count the tasks filed directly under a pillar: done
// at or after the period's start (the Trash included), and open (neither
// done, let go nor trashed); the total open counts every home.
TEST(AssistantStatsQueries, PillarCountsTakeOnlyItsOwnTasksAndTheTotalEveryHome)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) { writeTasks(db); });
    queue->read([](Database& db) {
        EXPECT_EQ(AssistantStatsQueries::completedInPillarSince(db, work, weekStart), 3)
            << "done at the start, midweek and in the Trash; not the second before";
        EXPECT_EQ(AssistantStatsQueries::activeInPillar(db, work), 5) << "open, Big 3, Other, Evening and Someday";
        EXPECT_EQ(AssistantStatsQueries::completedInPillarSince(db, garden, weekStart), 0);
        EXPECT_EQ(AssistantStatsQueries::activeInPillar(db, garden), 0) << "a project is no pillar";
        EXPECT_EQ(AssistantStatsQueries::totalActive(db), 8) << "the pillar's five, the two in projects, the Inbox one";
    });
}

// The energy rows of a period: the "daily" memories whose id sorts at or
// after the period's first day's.
TEST(AssistantStatsQueries, EnergyRowsFromThePeriodsFirstDayOn)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        const auto memory = [&](const char* id, const QString& type) {
            AIMemory m;
            m.id = QString::fromLatin1(id);
            m.type = type;
            m.content = QStringLiteral(R"({"energy":"high"})");
            m.createdAt = weekStart;
            m.updatedAt = weekStart;
            Records::insert(db, m);
        };
        memory("daily-energy-2026-03-01", AIMemory::MemoryType::daily);
        memory("daily-energy-2026-03-02", AIMemory::MemoryType::daily);
        memory("daily-energy-2026-03-05", AIMemory::MemoryType::daily);
        memory("daily-energy-2026-03-04", AIMemory::MemoryType::weekly);
    });
    queue->read([](Database& db) {
        QStringList ids;
        for (const AIMemory& m : AssistantStatsQueries::dailyMemoriesFrom(db, QStringLiteral("daily-energy-2026-03-02")))
            ids << m.id;
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (QStringList{"daily-energy-2026-03-02", "daily-energy-2026-03-05"}));
    });
}

}  // namespace
}  // namespace wendril
