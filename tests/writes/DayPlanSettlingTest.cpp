/*
 * Tests how a task's section, order and pin time settle after a pull from a sync service.
 * settlingPull compares the local row with the pulled one and returns nothing when the pulled row
 * can be stored as it came, or else a corrected row marked dirty for the next push.
 * placeSpawnedOccurrences works on stored rows instead: it finds the completed task that spawned a
 * new occurrence and hands on its section and order. The last test covers how dropped text is
 * turned into ids of live tasks. Tests that need rows get an in-memory database of their own.
 */
#include "writes/DayPlanWrites.h"

#include "coding/Records.h"
#include "sql/Database.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace wendril {
namespace {

using test::utc;

const Calendar tokyo(QTimeZone("Asia/Tokyo"));
const QDateTime monday = utc(2026, 3, 9, 3, 0, 0);    // Monday noon in Tokyo
const QDateTime tuesday = utc(2026, 3, 10, 3, 0, 0);  // Tuesday noon in Tokyo
const QDateTime pinTime = utc(2026, 3, 9, 1, 0, 0);
// Differs from pinTime, so a test can tell a fresh pin stamp from one that was carried over.
const QDateTime pullTime = utc(2026, 3, 11, 6, 0, 0);

// A clean, synced task pinned on Monday in `pinnedType`.
WendrilTask pinned(std::optional<qint64> pinnedType)
{
    WendrilTask task = test::task(QStringLiteral("t1"));
    task.plannedAt = monday;
    task.pinnedType = pinnedType;
    // Neither zero nor empty, so tests can see whether the order number was kept or cleared.
    task.sortIndexPinned = 3.0;
    task.pinnedAt = pinTime;
    return task;
}

// Changes only the service and the recurring flag; day and pin stay as given, so tests can apply
// it to both the local and the pulled row.
WendrilTask sameRowRepeat(WendrilTask task, const char* service)
{
    task.integrationType = QString::fromLatin1(service);
    task.integrationRecurring = true;
    return task;
}

TEST(DayPlanSettling, seriesSectionCarriesOtherAndEveningOnly)
{
    // Type 0 is the Big 3, which a repeat doesn't carry on: it becomes Other. Other and Evening
    // map to themselves, and an unknown or missing type gives no section.
    EXPECT_EQ(DayPlanWrites::seriesSection(0), DayPageSection::other);
    EXPECT_EQ(DayPlanWrites::seriesSection(1), DayPageSection::other);
    EXPECT_EQ(DayPlanWrites::seriesSection(2), DayPageSection::evening);
    EXPECT_EQ(DayPlanWrites::seriesSection(3), std::nullopt);
    EXPECT_EQ(DayPlanWrites::seriesSection(-1), std::nullopt);
    EXPECT_EQ(DayPlanWrites::seriesSection(std::nullopt), std::nullopt);
}

TEST(DayPlanSettling, pulledDayAndPinComparisons)
{
    // Midnight UTC is a date without time: 10 March, though it is 09:00 in Tokyo
    // on the 10th and the local plan day is the 10th.
    EXPECT_TRUE(DayPlanWrites::isPulledSameDay(tuesday, utc(2026, 3, 10, 0, 0, 0), tokyo));
    // In New York that midnight is still the 9th locally, yet it names the 10th.
    const Calendar newYork(QTimeZone("America/New_York"));
    // 17:00 UTC is 13:00 on the 10th in New York, and midnight UTC is 20:00 on the 9th. They match
    // only because exact midnight UTC is read as a bare date; one second later, on the next line,
    // it is a time on the 9th and the days differ.
    EXPECT_TRUE(DayPlanWrites::isPulledSameDay(utc(2026, 3, 10, 17, 0, 0), utc(2026, 3, 10, 0, 0, 0), newYork));
    EXPECT_FALSE(DayPlanWrites::isPulledSameDay(utc(2026, 3, 10, 17, 0, 0), utc(2026, 3, 10, 0, 0, 1), newYork));
    EXPECT_FALSE(DayPlanWrites::isPulledSameDay(monday, tuesday, tokyo));
    // Two missing days count as the same day, but a missing day never matches a real one.
    EXPECT_TRUE(DayPlanWrites::isPulledSameDay(std::nullopt, std::nullopt, tokyo));
    EXPECT_FALSE(DayPlanWrites::isPulledSameDay(monday, std::nullopt, tokyo));
    EXPECT_FALSE(DayPlanWrites::isPulledSameDay(std::nullopt, monday, tokyo));

    // Stamps less than a second apart count as one pin, in either order, so a stamp that lost its
    // milliseconds on the way still matches. Two seconds apart is a new pin.
    EXPECT_TRUE(DayPlanWrites::isSamePinStamp(pinTime, pinTime.addMSecs(500)));
    EXPECT_TRUE(DayPlanWrites::isSamePinStamp(pinTime.addMSecs(999), pinTime));
    EXPECT_FALSE(DayPlanWrites::isSamePinStamp(pinTime, pinTime.addSecs(2)));
    EXPECT_TRUE(DayPlanWrites::isSamePinStamp(std::nullopt, std::nullopt));
    EXPECT_FALSE(DayPlanWrites::isSamePinStamp(pinTime, std::nullopt));

    EXPECT_TRUE(DayPlanWrites::repeatsOnSameRow(sameRowRepeat(pinned(0), "ticktick")));
    EXPECT_TRUE(DayPlanWrites::repeatsOnSameRow(sameRowRepeat(pinned(0), "todoist")));
    EXPECT_FALSE(DayPlanWrites::repeatsOnSameRow(sameRowRepeat(pinned(0), "linear")));
    EXPECT_FALSE(DayPlanWrites::repeatsOnSameRow(pinned(0)));
}

TEST(DayPlanSettling, pullThatKeepsItsDayOrGotANewPinIsStoredAsItCame)
{
    // Declared outside the table because the first case captures it by reference and unpins it;
    // the other cases change only the pulled task.
    WendrilTask local = pinned(0);
    struct Case {
        const char* name;
        std::function<void(WendrilTask&)> pulled;
    };
    // Each case removes one reason to settle: no pin on one side, no change of day, or a pin made
    // anew with the move. A repeat on the same row is left alone unless it sits in the Big 3, so
    // type 1, type 2 and even the unknown type 7 pass through unchanged.
    const std::vector<Case> cases = {
        {"local unpinned", [&](WendrilTask& t) { t.plannedAt = tuesday; local.pinnedType.reset(); }},
        {"pulled unpinned", [](WendrilTask& t) { t.plannedAt = tuesday; t.pinnedType.reset(); }},
        {"same day", [](WendrilTask& t) { t.plannedAt = monday.addSecs(3600); }},
        {"new pin time", [](WendrilTask& t) { t.plannedAt = tuesday; t.pinnedAt = pinTime.addSecs(2); }},
        {"same-row repeat in Other",
            [](WendrilTask& t) { t = sameRowRepeat(t, "ticktick"); t.plannedAt = tuesday; t.pinnedType = 1; }},
        {"same-row repeat in Evening",
            [](WendrilTask& t) { t = sameRowRepeat(t, "todoist"); t.plannedAt = tuesday; t.pinnedType = 2; }},
        {"same-row repeat in an unknown section",
            [](WendrilTask& t) { t = sameRowRepeat(t, "todoist"); t.plannedAt = tuesday; t.pinnedType = 7; }},
    };
    for (const Case& c : cases) {
        // Must come before c.pulled, which may alter local; without the reset the unpinned local
        // row of the first case would make every later case pass for the wrong reason.
        local = pinned(0);
        WendrilTask incoming = pinned(0);
        c.pulled(incoming);
        EXPECT_EQ(DayPlanWrites::settlingPull(local, incoming, tokyo), std::nullopt) << c.name;
    }
}

TEST(DayPlanSettling, movedTaskLosesItsStalePinAndIsMarkedForThePush)
{
    // An ordinary task moved from Monday to Tuesday elsewhere still carries Monday's pin. The new
    // day is kept, but section, order and pin time are cleared together.
    WendrilTask incoming = pinned(0);
    incoming.plannedAt = tuesday;
    incoming.pinnedAt = pinTime.addMSecs(500);  // still the same pin

    const std::optional<WendrilTask> settled = DayPlanWrites::settlingPull(pinned(0), incoming, tokyo);
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->plannedAt, tuesday);
    EXPECT_EQ(settled->pinnedType, std::nullopt);
    EXPECT_EQ(settled->sortIndexPinned, std::nullopt);
    EXPECT_EQ(settled->pinnedAt, std::nullopt);
    EXPECT_TRUE(settled->isDirty);
    // Only the pin fields are marked: the new day came with the pull and needn't be pushed back.
    EXPECT_EQ(settled->dirtyFields, TaskSyncFields::pin);
}

TEST(DayPlanSettling, sameRowRepeatLeavesBig3ForOtherKeepingItsPlace)
{
    WendrilTask incoming = sameRowRepeat(pinned(0), "ticktick");
    incoming.plannedAt = tuesday;
    incoming.isDirty = true;  // a dirty row without bits stands for all fields

    const std::optional<WendrilTask> settled =
        DayPlanWrites::settlingPull(sameRowRepeat(pinned(0), "ticktick"), incoming, tokyo);
    ASSERT_TRUE(settled);
    // Section 0 becomes 1, as seriesSection says, while order number and pin time stay, unlike for
    // the one-off task above.
    EXPECT_EQ(settled->pinnedType, 1);
    EXPECT_EQ(settled->sortIndexPinned, 3.0);
    EXPECT_EQ(settled->pinnedAt, pinTime);
    // Marking just the pin here would narrow the meaning from all fields to one, and the row's
    // other unsent changes would no longer be marked.
    EXPECT_EQ(settled->dirtyFields, TaskSyncFields::all);
}

class SpawnedOccurrences : public ::testing::Test {
protected:
    std::unique_ptr<DatabaseQueue> queue = test::migratedMemoryDatabase();

    // A completed TickTick occurrence that spawned `spawned`.
    void predecessor(const QString& id, const QString& spawned, std::optional<qint64> pinnedType,
        std::optional<double> sortIndex)
    {
        WendrilTask task = test::task(id);
        task.integrationType = QStringLiteral("ticktick");
        task.integrationRecurring = true;
        task.integrationId = id + QStringLiteral("-tt");
        // This is the link between the two rows: it names the integrationId of the new occurrence,
        // not its local id.
        task.integrationMeta = JsonMap{{QStringLiteral("tt_spawned_id"), AnyCodable(spawned)}};
        task.completed = true;
        task.completedAt = monday;
        task.plannedAt = monday;
        task.pinnedType = pinnedType;
        task.sortIndexPinned = sortIndex;
        task.pinnedAt = pinTime;
        insert(task);
    }

    // The new, unpinned occurrence the pull just stored.
    WendrilTask occurrence(const QString& id, const QString& integrationId)
    {
        WendrilTask task = test::task(id);
        task.integrationType = QStringLiteral("ticktick");
        task.integrationRecurring = true;
        task.integrationId = integrationId;
        task.plannedAt = tuesday;
        return task;
    }

    void insert(const WendrilTask& task)
    {
        queue->write([&](Database& db) { Records::insert(db, task); });
    }

    // Takes local ids of just pulled rows and returns those that were placed.
    QStringList place(const QSet<QString>& ids)
    {
        return queue->write(
            [&](Database& db) { return DayPlanWrites::placeSpawnedOccurrences(db, ids, pullTime); });
    }

    WendrilTask row(const QString& id)
    {
        return queue->read([&](Database& db) { return test::stored(db, id); });
    }
};

TEST_F(SpawnedOccurrences, takeTheirPredecessorsSectionAndOrder)
{
    // Three outcomes: old-a in the Big 3 hands on 2.5 but lands its successor in Other, old-b
    // hands on Evening without an order number, and old-c has an order number but no section, so
    // new-c isn't placed.
    predecessor(QStringLiteral("old-a"), QStringLiteral("tt-a"), 0, 2.5);
    predecessor(QStringLiteral("old-b"), QStringLiteral("tt-b"), 2, std::nullopt);
    predecessor(QStringLiteral("old-c"), QStringLiteral("tt-c"), std::nullopt, 1.0);
    insert(occurrence(QStringLiteral("new-a"), QStringLiteral("tt-a")));
    insert(occurrence(QStringLiteral("new-b"), QStringLiteral("tt-b")));
    insert(occurrence(QStringLiteral("new-c"), QStringLiteral("tt-c")));

    // The ids go in as an unordered set, yet the result is expected in a fixed order, sorted by
    // id.
    EXPECT_EQ(place({QStringLiteral("new-b"), QStringLiteral("new-a"), QStringLiteral("new-c")}),
        (QStringList{QStringLiteral("new-a"), QStringLiteral("new-b")}));

    const WendrilTask a = row(QStringLiteral("new-a"));
    EXPECT_EQ(a.pinnedType, 1);
    EXPECT_EQ(a.sortIndexPinned, 2.5);
    // The pin is stamped with the time of the pull, not copied from the predecessor, and the
    // occurrence keeps its own plan day.
    EXPECT_EQ(a.pinnedAt, pullTime);
    EXPECT_EQ(a.plannedAt, tuesday);
    EXPECT_TRUE(a.isDirty);
    EXPECT_EQ(a.dirtyFields, TaskSyncFields::pin);

    const WendrilTask b = row(QStringLiteral("new-b"));
    EXPECT_EQ(b.pinnedType, 2);
    EXPECT_EQ(b.sortIndexPinned, std::nullopt);

    EXPECT_EQ(row(QStringLiteral("new-c")).pinnedType, std::nullopt);  // predecessor had no section
}

TEST_F(SpawnedOccurrences, leaveAloneWhatIsNoPlainNewOccurrence)
{
    // A predecessor with a section exists for tt-x, so each row below is passed over for the one
    // property that sets it apart, not for want of a match.
    predecessor(QStringLiteral("old"), QStringLiteral("tt-x"), 0, 1.0);
    WendrilTask alreadyPlaced = occurrence(QStringLiteral("placed"), QStringLiteral("tt-x"));
    alreadyPlaced.pinnedType = 2;
    WendrilTask inSomeday = occurrence(QStringLiteral("someday"), QStringLiteral("tt-x"));
    inSomeday.someday = true;
    WendrilTask note = occurrence(QStringLiteral("note"), QStringLiteral("tt-x"));
    note.taskType = 0;
    // Only an occurrence with no task type at all is a plain task.
    WendrilTask anotherType = occurrence(QStringLiteral("anotherType"), QStringLiteral("tt-x"));
    anotherType.taskType = 3;
    WendrilTask unplanned = occurrence(QStringLiteral("unplanned"), QStringLiteral("tt-x"));
    unplanned.plannedAt.reset();
    const WendrilTask withoutItsId = occurrence(QStringLiteral("withoutItsId"), QString());
    for (const WendrilTask& task : {alreadyPlaced, inSomeday, note, anotherType, unplanned, withoutItsId})
        insert(task);

    EXPECT_TRUE(place({QStringLiteral("placed"), QStringLiteral("someday"), QStringLiteral("note"),
                    QStringLiteral("anotherType"), QStringLiteral("unplanned"), QStringLiteral("withoutItsId")})
                    .isEmpty());
    // A section the occurrence already has wins over the predecessor's.
    EXPECT_EQ(row(QStringLiteral("placed")).pinnedType, 2);
    EXPECT_EQ(row(QStringLiteral("anotherType")).pinnedType, std::nullopt);
    EXPECT_FALSE(row(QStringLiteral("someday")).isDirty);
    EXPECT_TRUE(place({}).isEmpty());
}

TEST_F(SpawnedOccurrences, unreadableIntegrationDataIsSkipped)
{
    insert(occurrence(QStringLiteral("new"), QStringLiteral("tt-a")));
    WendrilTask broken = test::task(QStringLiteral("old"));
    broken.completed = true;
    broken.pinnedType = 0;
    insert(broken);
    // The damaged text is written with plain SQL because a JsonMap in a record can't hold it. One
    // such row must be skipped and not make the whole placement fail.
    queue->write([](Database& db) {
        db.execute(QStringLiteral("UPDATE task SET integration_type = 'ticktick', integration_meta = '{not json' "
                                  "WHERE id = 'old'"));
    });
    EXPECT_TRUE(place({QStringLiteral("new")}).isEmpty());
}

TEST_F(SpawnedOccurrences, manySpawnedIdsAreLookedUpInChunks)
{
    QSet<QString> ids;
    queue->write([&](Database& db) {
        for (int i = 0; i < 1200; ++i) {
            // Padding to four digits makes text order equal number order, so the first and last
            // placed ids can be checked: without it "new-999" would sort after "new-1199".
            const QString n = QString::number(i).rightJustified(4, QLatin1Char('0'));
            WendrilTask old = test::task(QStringLiteral("old-") + n);
            old.integrationType = QStringLiteral("ticktick");
            old.integrationMeta = JsonMap{{QStringLiteral("tt_spawned_id"), AnyCodable(QStringLiteral("tt-") + n)}};
            old.completed = true;
            // Spreads the predecessors over all three sections. For 602 the remainder is 2, so
            // new-0602 must end up in Evening with order number 602; an id lost or repeated
            // between chunks would show in the count of 1200.
            old.pinnedType = i % 3;
            old.sortIndexPinned = double(i);
            Records::insert(db, old);
            Records::insert(db, occurrence(QStringLiteral("new-") + n, QStringLiteral("tt-") + n));
            ids.insert(QStringLiteral("new-") + n);
        }
    });
    const QStringList placed = place(ids);
    ASSERT_EQ(placed.size(), 1200);
    EXPECT_EQ(placed.first(), QStringLiteral("new-0000"));
    EXPECT_EQ(placed.last(), QStringLiteral("new-1199"));
    EXPECT_EQ(row(QStringLiteral("new-0602")).pinnedType, 2);
    EXPECT_EQ(row(QStringLiteral("new-0602")).sortIndexPinned, 602.0);
}

TEST(DroppedTasks, keepLiveTasksOncePerIdInPayloadOrder)
{
    std::unique_ptr<DatabaseQueue> queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        Records::insert(db, test::task(QStringLiteral("a")));
        Records::insert(db, test::task(QStringLiteral("b")));
        WendrilTask trashed = test::task(QStringLiteral("c"));
        trashed.trashedAt = monday;
        Records::insert(db, trashed);
    });
    queue->read([](Database& db) {
        // One payload string may hold several ids. The first gives b, an unknown id and the
        // trashed c after trimming; the second gives "a\tb", which matches nothing, and a. What
        // remains is b, a.
        const QStringList payload = {QStringLiteral("b\r\nmissing\n c"), QStringLiteral("a\tb\u2028a")};
        // Trashed c and the blank line fall out and the second b is dropped, so order follows the
        // first mention of each id.
        EXPECT_EQ(DayPlanWrites::droppedTaskIds(db, {QStringLiteral("b\nc\n  \nb"), QStringLiteral("a")}),
            (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
        // The single form returns the first id that names a live task, passing over c and the
        // unknown one.
        EXPECT_EQ(DayPlanWrites::droppedTaskId(db, {QStringLiteral("c\nmissing\na")}), QStringLiteral("a"));
        EXPECT_EQ(DayPlanWrites::droppedTaskId(db, {QStringLiteral("c")}), std::nullopt);
        // Ids split at any line break; "a\tb" names no task.
        EXPECT_EQ(DayPlanWrites::droppedTaskIds(db, payload), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    });
}

}  // namespace
}  // namespace wendril
