/*
 * Checks the figures ChipContextStore draws from the database for one day, first over a mixed set
 * of rows and then as the rows and the day change. A test puts its starting rows or settings in
 * place, builds the store with make() and reads it through snapshot() and context(). The clock
 * starts at 10:30 UTC on 10 March 2026, so that day has meetings both behind and ahead of it.
 * Later writes reach the snapshot through the event loop, so a test must let events run before it
 * looks again.
 */
#include "pemmo/ChipContextStore.h"

#include "../stores/DayModelFixtures.h"
#include "../stores/StoreFixtures.h"
#include "support/MomentClock.h"
#include "support/WriteFixtures.h"

#include "platform/MemoryPreferenceStore.h"

#include <gtest/gtest.h>

namespace wendril::test {
namespace {

class ChipContextStoreTest : public ::testing::Test {
protected:
    StoreDatabase store;
    QDateTime moment = utc(2026, 3, 10, 10, 30, 0);
    MomentClock clock{moment};
    MemoryPreferenceStore preferences;
    const QDateTime today = utc(2026, 3, 10, 0, 0, 0);

    std::unique_ptr<ChipContextStore> make()
    {
        return std::make_unique<ChipContextStore>(store.db, today, clock, store.calendarSource(), preferences);
    }

    static WendrilTask due(const QString& id, const QDateTime& at)
    {
        WendrilTask t = task(id);
        t.dueAt = at;
        return t;
    }

    // The attendee count makes the event a meeting for the store. Passing std::nullopt gives an
    // event with no status at all, which is not the same as leaving the argument out.
    static CalendarEvent meeting(const QString& id, const QDateTime& at, std::optional<QString> status = "confirmed")
    {
        CalendarEvent e = event(id, at);
        e.attendeesCount = 3;
        e.status = std::move(status);
        return e;
    }
};

TEST_F(ChipContextStoreTest, TheSnapshotCountsTheDay)
{
    WendrilTask archivedOpen = planned(task("archived"), utc(2026, 3, 10, 8, 0, 0), DayPageSection::other);
    archivedOpen.archived = true;
    // Due at noon today but trashed the day before; if it were counted, dueTodayCount would be 2.
    WendrilTask trashed = due("trashed", utc(2026, 3, 10, 12, 0, 0));
    trashed.trashedAt = utc(2026, 3, 9, 0, 0, 0);
    // lunch is given no attendee count, unlike the events from meeting(), and still counts as a
    // meeting. solo has none either and does not.
    CalendarEvent lunch = event("lunch", utc(2026, 3, 10, 12, 0, 0));
    lunch.summary = QStringLiteral("Team lunch");
    lunch.status = QStringLiteral("confirmed");
    CalendarEvent solo = event("solo", utc(2026, 3, 10, 15, 0, 0));
    solo.summary = QStringLiteral("Write");
    CalendarEvent allDay = meeting("allday", utc(2026, 3, 10, 0, 0, 0));
    allDay.allDay = true;
    CalendarEvent noEnd = meeting("noend", utc(2026, 3, 10, 16, 0, 0));
    noEnd.endAt.reset();
    store.insert(
        completed(planned(task("done"), utc(2026, 3, 10, 8, 0, 0), DayPageSection::big3), utc(2026, 3, 10, 9, 0, 0)),
        archivedOpen, planned(task("unsectioned"), utc(2026, 3, 10, 8, 0, 0)), trashed,
        due("atStart", utc(2026, 3, 10, 0, 0, 0)), due("atNext", utc(2026, 3, 11, 0, 0, 0)),
        due("late", utc(2026, 3, 9, 23, 0, 0)), meeting("m9", utc(2026, 3, 10, 9, 0, 0)),
        meeting("m14", utc(2026, 3, 10, 14, 0, 0), std::nullopt), meeting("gone", utc(2026, 3, 10, 11, 0, 0), "cancelled"),
        lunch, solo, allDay, noEnd, carry("c1", "2026-03-10", std::nullopt, utc(2026, 3, 9, 9, 0, 0)));

    const auto chips = make();
    const ChipContextStore::Snapshot& s = chips->snapshot();
    EXPECT_EQ(s.carryCount, 1);
    // The day includes its first instant and excludes its last: atStart, due at 00:00 on the 10th,
    // counts and atNext, due at 00:00 on the 11th, does not. late, due at 23:00 on the 9th, is the
    // one overdue task.
    EXPECT_EQ(s.dueTodayCount, 1);
    EXPECT_EQ(s.overdueCount, 1);
    EXPECT_TRUE(s.planExists);
    EXPECT_EQ(s.openTodayCount, 1);
    // No status counts as not cancelled.
    EXPECT_EQ(s.meetingStarts,
        (std::vector<QDateTime>{utc(2026, 3, 10, 9, 0, 0), utc(2026, 3, 10, 12, 0, 0), utc(2026, 3, 10, 14, 0, 0)}));

    const ChipContext context = chips->context(true, false, {"todoist"});
    // The first start after 10:30, so the 09:00 meeting is passed over.
    EXPECT_EQ(context.firstMeeting, utc(2026, 3, 10, 12, 0, 0));
    EXPECT_EQ(context.wrapUpHour, 17);
    EXPECT_TRUE(context.isDayStale);
    EXPECT_EQ(context.brokenIntegrations, QStringList{"todoist"});
}

TEST_F(ChipContextStoreTest, FollowsTheDatabaseAndTheDay)
{
    // Differs from the 17 that the other test gets with no setting stored, so the check on
    // wrapUpHour shows that the preference is read.
    preferences.setValue("settings.wrapUpHour", 21);
    const auto chips = make();
    int changes = 0;
    QObject::connect(chips.get(), &ChipContextStore::snapshotChanged, [&] { ++changes; });
    EXPECT_FALSE(chips->snapshot().planExists);
    EXPECT_EQ(chips->context(false, false, {}).wrapUpHour, 21);

    store.insert(planned(task("a"), utc(2026, 3, 10, 8, 0, 0), DayPageSection::big3));
    ASSERT_TRUE(processEventsUntil([&] { return chips->snapshot().planExists; }));
    EXPECT_EQ(changes, 1);

    // An unrelated write delivers an equal snapshot: nobody is told.
    store.insert(task("b"));
    // The predicate never holds, so events run for the whole wait and a wrong extra signal has
    // time to arrive.
    processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(changes, 1);

    // The new snapshot is read straight after this call with no events run in between, so it must
    // be in place when moveToDay() returns. The plan belongs to the 10th, which makes the snapshot
    // differ and brings the second signal.
    chips->moveToDay(utc(2026, 3, 11, 0, 0, 0));
    EXPECT_FALSE(chips->snapshot().planExists);
    EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace wendril::test
