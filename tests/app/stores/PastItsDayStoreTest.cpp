/*
 * Checks the list of tasks whose planned day has passed: which tasks join it, how they are grouped
 * and named, and when its counts, ids and one-time notice change. A store can give counts alone
 * or, once keepList is called, the whole list as well. Its first read, keepList, a new active day
 * and a newly closed day all take effect before the call returns, while writes to the database
 * arrive later through Qt events. The notice's state lives in the preferences, which the fixture
 * shares with the store.
 */
#include "stores/PastItsDayStore.h"

#include "app/stores/StoreFixtures.h"
#include "days/DayNavigation.h"
#include "planning/PastItsDayNotice.h"
#include "platform/MemoryPreferenceStore.h"
#include "support/SyncFixtures.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace wendril::stores {
namespace {

// Planned for a day of March 2026 at 09:00 UTC, in a day section or none.
WendrilTask planned(const QString& id, int day, std::optional<qint64> section = std::nullopt)
{
    WendrilTask t = test::task(id);
    t.plannedAt = test::utc(2026, 3, day, 9, 0, 0);
    t.pinnedType = section;
    return t;
}

QDateTime dayStart(int day)
{
    return test::utc(2026, 3, day, 0, 0, 0);
}

QSet<QString> idSet(std::initializer_list<const char*> ids)
{
    QSet<QString> set;
    for (const char* id : ids)
        set.insert(QString::fromLatin1(id));
    return set;
}

struct PastFixture {
    test::StoreDatabase f;
    MemoryPreferenceStore preferences;

    // The preferences are handed over at construction, so a test that needs a stored value or a
    // finished notice must set it before calling this. The active day comes from the fixture's
    // clock, 10 March 2026.
    std::unique_ptr<PastItsDayStore> make(bool hasRunBefore = true)
    {
        return std::make_unique<PastItsDayStore>(f.db,
            DayNavigation::activeDay(f.clock.now(), f.calendar), hasRunBefore, preferences, f.calendarSource());
    }

    // A store that reads the whole list, as the views that show it ask.
    std::unique_ptr<PastItsDayStore> makeKeepingList()
    {
        auto store = make();
        store->keepList();
        return store;
    }
};

TEST(PastItsDayStore, GroupsTheListByDayWithTheHomesNames)
{
    PastFixture p;
    Project inHealth = test::project("p", std::nullopt);
    inHealth.folderId = QStringLiteral("f");
    p.f.insert(test::pillar("f", "Health"), inHealth,
        test::inProject(planned("a", 8), "p"), test::inPillar(planned("b", 9), "f"),
        test::inProject(planned("c", 8), "gone"), planned("d", 1),
        planned("tomorrow", 11));
    const auto store = p.makeKeepingList();

    // Tuesday 10 March: Monday first, then Sunday, then the first of the month.
    EXPECT_EQ(store->ids(), idSet({"a", "b", "c", "d"}));
    ASSERT_EQ(store->groups().size(), 3u);
    EXPECT_EQ(store->groups()[0].day, QStringLiteral("2026-03-09"));
    EXPECT_EQ(store->groups()[1].day, QStringLiteral("2026-03-08"));
    // Days run from newest to oldest: "b" on the 9th, "a" and "c" on the 8th, "d" on the 1st.
    // "tomorrow" is planned for the 11th and is not past yet.
    EXPECT_EQ(store->orderedIds(), (QStringList{"b", "a", "c", "d"}));
    EXPECT_EQ(store->recentCount(), 3) << "the first of the month is more than a week back";
    EXPECT_EQ(store->projectNames(), (QHash<QString, QString>{{"a", "Project p"}}));
    EXPECT_EQ(store->folderNames(), (QHash<QString, QString>{{"a", "Health"}, {"b", "Health"}, {"d", "Inbox"}}))
        << "through the project, or directly; a missing project gives neither; no home is the Inbox";

    // Live: a task planned for Saturday and left there joins the list.
    p.f.insert(planned("e", 7));
    ASSERT_TRUE(test::processEventsUntil([&] { return store->ids().contains("e"); }));
    // The 7th still lies after the 1st, so "e" goes in before "d" instead of at the end.
    EXPECT_EQ(store->orderedIds().last(), QStringLiteral("d"));
}

TEST(PastItsDayStore, ANewDayOrClosedDayRestartsTheList)
{
    PastFixture p;
    p.preferences.setValue(PastItsDayStore::lastClosedDateKey, QString());
    // Both are planned for yesterday and differ only in the section. Until that day is closed, a
    // task with a section is held back and one without is already on the list.
    p.f.insert(planned("placed", 9, 0), planned("unplaced", 9));
    const auto store = p.makeKeepingList();
    EXPECT_FALSE(store->lastClosedDate()) << "empty text is no day";
    EXPECT_EQ(store->ids(), idSet({"unplaced"})) << "yesterday's plan is still carry-over's";

    int closedNotices = 0;
    QObject::connect(store.get(), &PastItsDayStore::lastClosedDateChanged, [&] { ++closedNotices; });
    // Empty text means no closed day, which is what the store already has, so nothing changes and
    // no signal is sent.
    store->closedDateDidChange(QString());
    EXPECT_EQ(closedNotices, 0);

    // Closing Monday hands its plan to the list at once.
    store->closedDateDidChange(QStringLiteral("2026-03-09"));
    EXPECT_EQ(store->lastClosedDate(), QStringLiteral("2026-03-09"));
    EXPECT_EQ(store->ids(), idSet({"placed", "unplaced"}));

    // Back on Monday both are today's again.
    store->dayDidChange(dayStart(9));
    EXPECT_EQ(store->activeDay(), dayStart(9));
    EXPECT_TRUE(store->ids().isEmpty());
    EXPECT_TRUE(store->groups().empty());
}

// The folder table is renamed so that the restarted read fails, and the tasks are deleted in the
// same write. A read that somehow succeeded would give an empty list, so finding "a" shows that
// the old one was kept.
TEST(PastItsDayStore, AFailedRestartKeepsTheListAndIsLogged)
{
    PastFixture p;
    p.f.insert(planned("a", 8));
    const auto store = p.makeKeepingList();
    ASSERT_EQ(store->ids(), idSet({"a"}));

    test::LogCapture log("wendril.app.DB");
    p.f.db.dbWriter().write([](Database& db) {
        db.execute(QStringLiteral("ALTER TABLE folder RENAME TO folder_away"));
        db.execute(QStringLiteral("DELETE FROM task"));
    });
    store->dayDidChange(dayStart(11));
    // The active day moves on even though the read for it failed.
    EXPECT_EQ(store->activeDay(), dayStart(11));
    EXPECT_EQ(store->ids(), idSet({"a"})) << "the list read before stays";
    EXPECT_EQ(store->recentCount(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("PastItsDayStore observation error: ")).size(), 1);
}

// The first screen shows only how many tasks are on the list: the list is
// read once a view asks for it, and the counts stay the same.
TEST(PastItsDayStore, CountsWithoutReadingTheListUntilAViewKeepsIt)
{
    PastFixture p;
    p.f.insert(planned("a", 8), planned("b", 9), planned("old", 1), planned("tomorrow", 11));
    const auto store = p.make();
    EXPECT_FALSE(store->keepsList());
    EXPECT_EQ(store->count(), 3);
    EXPECT_EQ(store->recentCount(), 2) << "the first of the month is more than a week back";
    EXPECT_TRUE(store->tasks().empty());
    EXPECT_TRUE(store->ids().isEmpty());

    // Live, and restarted for a new day, without the list.
    p.f.insert(planned("c", 7));
    ASSERT_TRUE(test::processEventsUntil([&] { return store->count() == 4; }));
    EXPECT_EQ(store->recentCount(), 3);
    // On the 12th the recent ones are those of the 7th, 8th, 9th and 11th, four of the five tasks.
    store->dayDidChange(dayStart(12));
    EXPECT_EQ(store->count(), 5) << "the 11th has passed too";
    EXPECT_EQ(store->recentCount(), 4) << "the look-back starts on the 5th";
    EXPECT_TRUE(store->ids().isEmpty());

    int countNotices = 0;
    int idNotices = 0;
    QObject::connect(store.get(), &PastItsDayStore::countChanged, [&] { ++countNotices; });
    QObject::connect(store.get(), &PastItsDayStore::idsChanged, [&] { ++idNotices; });
    store->keepList();
    // The second call has nothing left to do: the list is read once and idsChanged comes once.
    store->keepList();
    EXPECT_TRUE(store->keepsList());
    EXPECT_EQ(store->ids(), idSet({"a", "b", "c", "old", "tomorrow"}));
    EXPECT_EQ(store->count(), 5);
    EXPECT_EQ(store->recentCount(), 4);
    EXPECT_EQ(countNotices, 0) << "the counts were already right";
    EXPECT_EQ(idNotices, 1);
}

// Whether the notice is pending is settled while the store is being built, from the stored flag,
// hasRunBefore and whether the list has tasks. In the first two cases the constructor itself
// stores the notice as done, so a later start would not show it either.
TEST(PastItsDayStore, TheNoticeIsShownOnlyToEarlierUsersWithSomethingToShow)
{
    struct Case {
        const char* name;
        bool flagAlreadySet;
        bool hasRunBefore;
        bool hasTasks;
        bool pending;
        bool flagAfter;
    };
    const Case cases[] = {
        {"a new machine never sees it", false, false, true, false, true},
        {"an earlier user with an empty list retires it unseen", false, true, false, false, true},
        {"an earlier user with tasks waits for it", false, true, true, true, false},
        {"once done it stays done", true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PastFixture p;
        // Must come before make, since the store looks at the flag when it is created.
        if (c.flagAlreadySet)
            PastItsDayNotice::markDone(p.preferences);
        if (c.hasTasks)
            p.f.insert(planned("a", 8));
        const auto store = p.make(c.hasRunBefore);
        EXPECT_EQ(store->isNoticePending(), c.pending);
        EXPECT_EQ(PastItsDayNotice::isDone(p.preferences), c.flagAfter);
    }

    // A pending notice outlives a list that empties later; only the user
    // retires it.
    PastFixture p;
    p.f.insert(planned("a", 8));
    const auto store = p.make(true);
    p.f.db.dbWriter().write([](Database& db) { db.execute(QStringLiteral("DELETE FROM task")); });
    ASSERT_TRUE(test::processEventsUntil([&] { return store->count() == 0; }));
    EXPECT_TRUE(store->isNoticePending());
    int notices = 0;
    QObject::connect(store.get(), &PastItsDayStore::isNoticePendingChanged, [&] { ++notices; });
    store->markNoticeDone();
    // Marking it a second time is harmless and sends no second signal.
    store->markNoticeDone();
    EXPECT_FALSE(store->isNoticePending());
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(PastItsDayNotice::isDone(p.preferences));
}

}  // namespace
}  // namespace wendril::stores
