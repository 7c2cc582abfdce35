/*
 * Tests how candidate tasks for a day's plan are collected, merged and cut. Some tests save
 * pillars, projects and tasks to an in-memory database and read them with CandidatePool::fetch;
 * others call assemble and excludingStale on hand-made lists. The groups come in a fixed order
 * from overdue to inbox, a task stays in the first group that has it, and the limit cuts from the
 * end. Fixture times are offsets from one Clock per test, which is also what the fetch is given.
 */
#include "planning/CandidatePool.h"

#include "coding/Records.h"
#include "days/DayNavigation.h"
#include "models/ActivityLog.h"
#include "models/Folder.h"
#include "models/FollowUp.h"
#include "models/Project.h"
#include "models/WendrilTask.h"
#include "support/TestDatabase.h"
#include "support/WriteFixtures.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

namespace wendril {
namespace {

using Bucket = CandidateTask::Bucket;

const Calendar berlin(QTimeZone("Europe/Berlin"), Qt::Monday, QLocale(QLocale::English, QLocale::UnitedStates));

// Staleness is judged by SQLite's own clock, so the fixtures are laid out
// around the real current time.
struct Clock {
    // Must be declared before activeDay, which is computed from it: members are initialised in the
    // order of declaration. The time is read once, so all rows of a test share one reference.
    QDateTime now = QDateTime::currentDateTimeUtc();
    QDateTime activeDay = DayNavigation::activeDay(now, berlin);

    // Takes fractions: 0.5 gives twelve hours ago.
    QDateTime daysAgo(double days) const { return now.addSecs(qint64(-days * 86400)); }
    // Goes back one calendar day and then adds nine hours, which stays well inside yesterday even
    // when that day has 23 or 25 hours.
    QDateTime yesterdayMorning() const { return berlin.addingDays(activeDay, -1)->addSecs(9 * 3600); }
};

WendrilTask task(const QString& id, const QDateTime& createdAt)
{
    return test::task(id, QStringLiteral("Task ") + id, createdAt);
}

// Works on a copy and returns it, so calls can be nested. The type tells whether the id names a
// pillar ("Folder") or a project ("Project").
WendrilTask filed(WendrilTask t, const QString& parentId, const QString& type)
{
    t.parentableId = parentId;
    t.parentableType = type;
    return t;
}

// An unfinished task planned for yesterday is what the open tail collects. In the test of the cut
// at forty, the indexes 1 to 45 match the order in which the tasks come out.
WendrilTask pinnedYesterday(WendrilTask t, const Clock& clock, double sortIndex)
{
    t.plannedAt = clock.yesterdayMorning();
    t.pinnedType = 1;
    t.sortIndexPinned = sortIndex;
    return t;
}

// Pillars are stored as Folder rows. The Inbox is one too, but its tasks land in the inbox group
// and not in the pillar backlog.
void savePillar(Database& db, const QString& id, const QString& name, double sortIndex)
{
    Folder f;
    f.id = id;
    f.name = name;
    f.sortIndex = sortIndex;
    f.createdAt = QDateTime::currentDateTimeUtc();
    Records::save(db, f);
}

// A task filed in a project belongs to the pillar named by folderId; with nullopt it belongs to
// none.
void saveProject(Database& db, const QString& id, const std::optional<QString>& folderId)
{
    Project p;
    p.id = id;
    p.name = id;
    p.folderId = folderId;
    p.createdAt = QDateTime::currentDateTimeUtc();
    Records::save(db, p);
}

// Keeps the order of the pool, so one comparison checks both which tasks are in it and how they
// are sorted.
std::vector<QString> ids(const std::vector<CandidateTask>& pool)
{
    std::vector<QString> result;
    for (const CandidateTask& c : pool)
        result.push_back(c.id);
    return result;
}

// Returns a reference into the pool, so the pool must live as long as the result is used. A
// missing id records a failure and yields a shared empty entry, which lets the remaining
// expectations run.
const CandidateTask& entry(const std::vector<CandidateTask>& pool, const QString& id)
{
    for (const CandidateTask& c : pool) {
        if (c.id == id)
            return c;
    }
    static const CandidateTask none;
    ADD_FAILURE() << "no entry " << id.toStdString();
    return none;
}

// Deadlines and ages are measured from the given Clock, but staleness from SQLite's clock, so
// fixtures should keep whole days away from the 60-day limit.
CandidatePool::Fetched fetch(Database& db, const Clock& clock)
{
    return CandidatePool::fetch(db, clock.now, clock.activeDay, std::nullopt, berlin);
}

TEST(CandidatePool, FetchFillsTheGroupsInOrderEachCapped)
{
    const Clock clock;
    auto queue = test::migratedMemoryDatabase();
    queue->write([&](Database& db) {
        savePillar(db, "inbox", "Inbox", 0);
        savePillar(db, "health", "Health", 1);
        savePillar(db, "work", "Work", 2);
        saveProject(db, "p-health", QStringLiteral("health"));
        saveProject(db, "p-loose", std::nullopt);  // in no pillar
        // Tasks in a project without a pillar reach neither the pillar nor the inbox group. What
        // the first three groups leave out therefore does not turn up again further down.
        const auto loose = [&](const QString& id, double createdDaysAgo) {
            return filed(task(id, clock.daysAgo(createdDaysAgo)), "p-loose", "Project");
        };
        // Twelve missed deadlines, an hour apart before the active day.
        for (int k = 1; k <= 12; ++k) {
            WendrilTask t = loose(QStringLiteral("od-%1").arg(k, 2, 10, QLatin1Char('0')), 2);
            // od-01 is the latest missed deadline and od-12 the oldest. The group lists the latest
            // first and holds ten, so od-11 and od-12 are missing from the result.
            t.dueAt = clock.activeDay.addSecs(-3600 * k);
            Records::save(db, t);
        }
        // The soon group includes the start of the active day and excludes the moment seven days
        // later: ds-start and ds-6 are in, ds-horizon is out. ds-6 is saved first, yet the result
        // is sorted by due time.
        WendrilTask dueAtStart = loose("ds-start", 2);
        dueAtStart.dueAt = clock.activeDay;
        WendrilTask dueSixDays = loose("ds-6", 2);
        dueSixDays.dueAt = berlin.addingDays(clock.activeDay, 6);
        WendrilTask dueAtHorizon = loose("ds-horizon", 2);
        dueAtHorizon.dueAt = berlin.addingDays(clock.activeDay, 7);
        for (const WendrilTask& t : {dueSixDays, dueAtStart, dueAtHorizon})
            Records::save(db, t);
        Records::save(db, pinnedYesterday(loose("tail", 2), clock, 1));
        // Health: four tasks, one through its project; Work: one.
        Records::save(db, filed(task("h1", clock.daysAgo(1)), "health", "Folder"));
        // Counts for Health through the project's folder. Each pillar gives its three newest, so
        // h4 is left out, while Work still brings its only task.
        Records::save(db, filed(task("h2", clock.daysAgo(2)), "p-health", "Project"));
        Records::save(db, filed(task("h3", clock.daysAgo(3)), "health", "Folder"));
        Records::save(db, filed(task("h4", clock.daysAgo(4)), "health", "Folder"));
        Records::save(db, filed(task("w1", clock.daysAgo(5)), "work", "Folder"));
        // Inbox: one filed in the Inbox pillar, six without a home.
        Records::save(db, filed(task("in-pillar", clock.daysAgo(0.5)), "inbox", "Folder"));
        // The extra hour makes task k a little more than k days old, so its age in whole days is
        // k. The group holds five: in-pillar and u1 to u4, without u5 and u6.
        for (int k = 1; k <= 6; ++k)
            Records::save(db, task(QStringLiteral("u%1").arg(k), clock.daysAgo(k + 1.0 / 24)));

        // Runs inside the same write, so it sees the rows saved above before they are committed.
        const CandidatePool::Fetched fetched = fetch(db, clock);
        EXPECT_EQ(ids(fetched.pool),
            (std::vector<QString>{"od-01", "od-02", "od-03", "od-04", "od-05", "od-06", "od-07", "od-08", "od-09",
                "od-10", "ds-start", "ds-6", "tail", "h1", "h2", "h3", "w1", "in-pillar", "u1", "u2", "u3", "u4"}));
        // Tasks left out by the cap of a group, such as od-11 or h4, are not counted here. The
        // number covers only the cut at the overall limit, and the 22 entries are below 40.
        EXPECT_EQ(fetched.truncatedCount, 0);
        EXPECT_EQ(fetched.hiddenStaleCount, 0);

        const std::vector<std::pair<QString, Bucket>> buckets = {{"od-01", Bucket::Overdue},
            {"ds-start", Bucket::DeadlineSoon}, {"tail", Bucket::OpenTail}, {"h2", Bucket::PillarTop},
            {"w1", Bucket::PillarTop}, {"in-pillar", Bucket::InboxTop}, {"u4", Bucket::InboxTop}};
        for (const auto& [id, bucket] : buckets)
            EXPECT_EQ(entry(fetched.pool, id).bucket, bucket) << id.toStdString();

        EXPECT_EQ(entry(fetched.pool, "h2").pillar, QStringLiteral("Health"));  // through its project
        EXPECT_EQ(entry(fetched.pool, "h1").pillar, QStringLiteral("Health"));
        EXPECT_EQ(entry(fetched.pool, "in-pillar").pillar, QStringLiteral("Inbox"));
        // A task without a home is in the inbox group but has no pillar name, unlike one filed in
        // the Inbox pillar.
        EXPECT_EQ(entry(fetched.pool, "u1").pillar, std::nullopt);
        EXPECT_EQ(entry(fetched.pool, "od-01").pillar, std::nullopt);  // its project has no pillar
        EXPECT_EQ(entry(fetched.pool, "ds-6").dueAt, dueSixDays.dueAt);
        EXPECT_EQ(entry(fetched.pool, "u3").ageDays, 3);
        EXPECT_EQ(entry(fetched.pool, "in-pillar").ageDays, 0);
        EXPECT_EQ(entry(fetched.pool, "u3").title, QStringLiteral("Task u3"));
    });
}

TEST(CandidatePool, ClosedWaitingNotesAndStaleTasksStayOut)
{
    const Clock clock;
    auto queue = test::migratedMemoryDatabase();
    queue->write([&](Database& db) {
        const QDateTime recent = clock.daysAgo(1);
        Records::save(db, task("ok", recent));
        // All eight start as the same open task and then differ in one respect each, so an id that
        // turns up in the pool names the rule that did not hold.
        std::vector<WendrilTask> closed(8, task("", recent));
        closed[0].id = "completed", closed[0].completed = true;
        closed[1].id = "canceled", closed[1].canceled = true;
        closed[2].id = "archived", closed[2].archived = true;
        closed[3].id = "someday", closed[3].someday = true;
        closed[4].id = "trashed", closed[4].trashedAt = recent;
        closed[5].id = "note", closed[5].taskType = 0;
        closed[6].id = "waiting";
        closed[7].id = "another-type", closed[7].taskType = 3;  // only no type at all is a task
        for (WendrilTask t : closed) {
            t.dueAt = clock.activeDay.addSecs(-3600);  // every one would be overdue
            Records::save(db, t);
        }
        // The task row itself looks open; it is the follow-up pointing to it by taskId that keeps
        // it out.
        FollowUp waiting;
        waiting.id = "f1";
        waiting.taskId = "waiting";
        waiting.personName = "Ana";
        waiting.followUpOn = "2030-01-01";
        waiting.createdAt = recent;
        Records::save(db, waiting);

        // Untouched for 70 days: stale, even as yesterday's leftover.
        Records::save(db, task("stale", clock.daysAgo(70)));
        Records::save(db, pinnedYesterday(task("stale-tail", clock.daysAgo(70)), clock, 1));
        WendrilTask staleSomeday = task("stale-someday", clock.daysAgo(70));
        staleSomeday.someday = true;
        Records::save(db, staleSomeday);  // stale, but not open: not counted
        // Old, but touched lately.
        WendrilTask edited = task("edited", clock.daysAgo(70));
        edited.updatedAt = clock.daysAgo(2);
        Records::save(db, edited);
        Records::save(db, task("logged", clock.daysAgo(71)));
        ActivityLog log;
        log.id = "log-1";
        log.taskId = "logged";
        log.action = "pinned";
        log.timestamp = clock.daysAgo(3);
        Records::save(db, log);

        const CandidatePool::Fetched fetched = fetch(db, clock);
        EXPECT_EQ(ids(fetched.pool), (std::vector<QString>{"ok", "edited", "logged"}));
        // These are "stale" and "stale-tail". The second is a leftover and also has no home, but
        // it is counted once.
        EXPECT_EQ(fetched.hiddenStaleCount, 2);
        EXPECT_EQ(fetched.truncatedCount, 0);
    });
}

TEST(CandidatePool, ATaskInSeveralGroupsIsListedOnceUnderTheFirst)
{
    const Clock clock;
    auto queue = test::migratedMemoryDatabase();
    queue->write([&](Database& db) {
        savePillar(db, "health", "Health", 1);
        WendrilTask both = filed(task("both", clock.daysAgo(1)), "health", "Folder");
        // One minute before the active day makes it overdue, while its folder also puts it in the
        // Health backlog.
        both.dueAt = clock.activeDay.addSecs(-60);
        Records::save(db, both);
        WendrilTask leftover = pinnedYesterday(task("leftover", clock.daysAgo(1)), clock, 1);
        // An hour into the active day is a near deadline, and that group comes before the
        // leftovers.
        leftover.dueAt = clock.activeDay.addSecs(3600);
        Records::save(db, leftover);

        const CandidatePool::Fetched fetched = fetch(db, clock);
        ASSERT_EQ(ids(fetched.pool), (std::vector<QString>{"both", "leftover"}));
        EXPECT_EQ(fetched.pool[0].bucket, Bucket::Overdue);
        // The entry has its pillar although the overdue group supplied it, so the name does not
        // depend on the pillar group.
        EXPECT_EQ(fetched.pool[0].pillar, QStringLiteral("Health"));
        EXPECT_EQ(fetched.pool[1].bucket, Bucket::DeadlineSoon);
        EXPECT_EQ(fetched.truncatedCount, 0);
    });
}

TEST(CandidatePool, FetchCutsThePoolAtForty)
{
    const Clock clock;
    auto queue = test::migratedMemoryDatabase();
    queue->write([&](Database& db) {
        // All 45 are leftovers and that group lets them all through, so the overall limit does the
        // cutting and t41 to t45 fall away.
        for (int k = 1; k <= 45; ++k)
            Records::save(db,
                pinnedYesterday(task(QStringLiteral("t%1").arg(k, 2, 10, QLatin1Char('0')), clock.daysAgo(2)), clock, k));
        const CandidatePool::Fetched fetched = fetch(db, clock);
        ASSERT_EQ(fetched.pool.size(), 40u);
        EXPECT_EQ(fetched.pool.front().id, QStringLiteral("t01"));
        EXPECT_EQ(fetched.pool.back().id, QStringLiteral("t40"));
        // The five Inbox entries are the same tasks and add nothing.
        EXPECT_EQ(fetched.truncatedCount, 5);
    });
}

// Ids are the prefix and a number from 0, so two calls with the same prefix give the same ids. The
// tests make their duplicates that way, and the bucket tells the copies apart.
std::vector<CandidateTask> entries(const QString& prefix, int count, Bucket bucket)
{
    std::vector<CandidateTask> result;
    for (int k = 0; k < count; ++k)
        result.push_back(CandidateTask{prefix + QString::number(k), prefix, std::nullopt, std::nullopt, k, bucket});
    return result;
}

TEST(CandidatePool, AssembleMergesInBucketOrderWithoutDuplicatesUpToTheLimit)
{
    // The five counts are group sizes in bucket order. The prefixes differ, so no id repeats, and
    // poolSize plus truncated equals the sum of the sizes: 40 + 5 for the 45 entries, 0 + 2 for
    // limit 0.
    struct Case {
        const char* name;
        int overdue, soon, tail, pillar, inbox, limit;
        std::size_t poolSize;
        int truncated;
    };
    const std::vector<Case> cases = {
        {"nothing", 0, 0, 0, 0, 0, 40, 0, 0},
        {"45 entries", 10, 10, 10, 10, 5, 40, 40, 5},
        {"exactly 40", 10, 10, 10, 5, 5, 40, 40, 0},
        {"limit 0", 1, 1, 0, 0, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CandidatePool::Assembly a = CandidatePool::assemble(entries("o", c.overdue, Bucket::Overdue),
            entries("d", c.soon, Bucket::DeadlineSoon), entries("t", c.tail, Bucket::OpenTail),
            entries("p", c.pillar, Bucket::PillarTop), entries("i", c.inbox, Bucket::InboxTop), c.limit);
        EXPECT_EQ(a.pool.size(), c.poolSize);
        EXPECT_EQ(a.truncatedCount, c.truncated);
    }

    // The first entry of an id wins with its fields, and duplicates do not
    // count towards the cut.
    const std::vector<CandidateTask> overdue = entries("x", 2, Bucket::Overdue);
    std::vector<CandidateTask> pillar = entries("x", 3, Bucket::PillarTop);  // x0, x1 again, and x2
    pillar[0].pillar = QStringLiteral("Health");
    // The 2 + 3 entries have only three different ids, which just fill the limit of 3. Counting
    // before removing duplicates would report 2 as cut.
    const CandidatePool::Assembly merged = CandidatePool::assemble(overdue, {}, {}, pillar, {}, 3);
    EXPECT_EQ(ids(merged.pool), (std::vector<QString>{"x0", "x1", "x2"}));
    // Compares whole entries: the Health pillar set on the later copy of x0 must not slip into the
    // first one.
    EXPECT_EQ(merged.pool[0], overdue[0]);
    EXPECT_EQ(merged.pool[2].bucket, Bucket::PillarTop);
    EXPECT_EQ(merged.truncatedCount, 0);
}

TEST(CandidatePool, StaleExclusionKeepsOrderAndCountsEachIdOnce)
{
    // The second group repeats a0 and a1. The groups may still overlap at this stage, as merging
    // them is left to assemble.
    const CandidatePool::Buckets buckets = {entries("a", 3, Bucket::Overdue), entries("a", 2, Bucket::PillarTop)};
    const CandidatePool::StaleExclusion none = CandidatePool::excludingStale(buckets, {});
    EXPECT_EQ(none.buckets, buckets);
    EXPECT_EQ(none.hiddenCount, 0);

    // a1 is in both groups, a2 only in the first, and "elsewhere" in neither. An id without an
    // entry is not counted, so two are hidden.
    const CandidatePool::StaleExclusion some = CandidatePool::excludingStale(buckets, {"a1", "a2", "elsewhere"});
    ASSERT_EQ(some.buckets.size(), 2u);
    EXPECT_EQ(ids(some.buckets[0]), (std::vector<QString>{"a0"}));
    EXPECT_EQ(ids(some.buckets[1]), (std::vector<QString>{"a0"}));
    EXPECT_EQ(some.hiddenCount, 2);  // a1 stood in both groups
}

TEST(CandidatePool, BucketsReadAndWriteTheirCaseNames)
{
    const std::vector<QString> names = {"overdue", "deadlineSoon", "openTail", "pillarTop", "inboxTop"};
    // Stops the test on a mismatch, because the loop uses the index of names on bucketOrder as
    // well.
    ASSERT_EQ(CandidatePool::bucketOrder.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(CandidateTask::rawValue(CandidatePool::bucketOrder[i]), names[i]);
        EXPECT_EQ(CandidateTask::bucketFromRawValue(names[i]), CandidatePool::bucketOrder[i]);
    }
    // Names are matched exactly: another case, an underscore, a trailing space or an empty string
    // gives no bucket.
    for (const char* other : {"Overdue", "deadline_soon", "", "inboxTop "})
        EXPECT_EQ(CandidateTask::bucketFromRawValue(QString::fromLatin1(other)), std::nullopt) << other;
    EXPECT_EQ(CandidatePool::defaultLimit, 40);
    EXPECT_EQ(CandidatePool::staleAfterDays, 60);
}

}  // namespace
}  // namespace wendril
