/*
 * Tests the writes that put tasks into the sections of a day plan and take them out again. Most
 * tests seed an in-memory database, call a write inside one db->write block and then compare three
 * results: the returned Change, the stored row and the activity log. Order numbers come from
 * PinnedSlotMath, which asks for the neighbours to be renumbered when no number fits between them.
 * The writes share two rules checked throughout: a call that changes nothing leaves row and log
 * untouched, and undo data holds each changed row as it was before and after.
 */
#include "writes/DayPlanWrites.h"

#include "coding/Records.h"
#include "models/ActivityLog.h"
#include "planning/PinnedSlotMath.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>
#include <functional>

namespace wendril {
namespace {

using test::utc;
using test::stored;
using test::history;
using DayPlanWrites::Change;
using DayPlanWrites::Skip;
using DayPlanWrites::WriteError;

const QString user = ActivityLog::Actor::user;
const QString manual = ActivityLog::Context::manual;
// A zone off UTC, so a day's window starts at 23:00 UTC the evening before.
const Calendar berlin(QTimeZone("Europe/Berlin"));
const QDateTime now = utc(2026, 3, 10, 14, 30, 0);
const QDateTime dayStart = utc(2026, 3, 9, 23, 0, 0);  // 10 March in Berlin
// Noon in Berlin. The writes are given a moment within the day, not its start, and must work out
// the day themselves.
const QDateTime midday = utc(2026, 3, 10, 11, 0, 0);
// The form in which the log details write dayStart.
const QString dayStartText = QStringLiteral("2026-03-09T23:00:00Z");

// Filled by position, so the order of the fields matters: {"b", 0, 1, true} is a completed Big 3
// row with order number 1. Section numbers are 0 for the Big 3, 1 for Other and 2 for Evening.
struct Seed {
    const char* id;
    std::optional<qint64> pinnedType;
    std::optional<double> sortIndexPinned;
    bool completed = false;
    bool canceled = false;
};

WendrilTask task(const QString& id)
{
    return test::task(id, QStringLiteral("Task ") + id);
}

// Tasks pinned on 10 March, each at 08:00 UTC of that day.
void seed(Database& db, const std::vector<Seed>& seeds)
{
    for (const Seed& s : seeds) {
        WendrilTask t = task(QString::fromUtf8(s.id));
        // 09:00 in Berlin, inside the day but not at its start, so a test can see whether a write
        // kept the time or reset it to midnight.
        t.plannedAt = utc(2026, 3, 10, 8, 0, 0);
        t.pinnedType = s.pinnedType;
        t.sortIndexPinned = s.sortIndexPinned;
        // Earlier than now, so a pin stamp renewed by a write differs from a seeded one.
        t.pinnedAt = utc(2026, 3, 9, 20, 0, 0);
        t.completed = s.completed;
        t.canceled = s.canceled;
        Records::insert(db, t);
    }
}

// Places the task with id x on 10 March as the user. The index is the drop position within the
// section, and no index means no position was asked for. overflowIndex is used in its place when
// the Big 3 are full and the task goes to Other.
Change placeX(Database& db, DayPageSection section, std::optional<int> index, int overflowIndex = 0,
    std::optional<QString> source = std::nullopt)
{
    return DayPlanWrites::place(db, QStringLiteral("x"), section, midday, index, overflowIndex, WriteOrigin::user(now),
        source, berlin);
}

TEST(PinnedSlotMath, SortIndexTakesMidpointsAndAsksForRoomWhenNoneIsLeft)
{
    using PinnedSlotMath::Outcome;
    // Positions beyond either end are clamped, so 5 in an empty list gives 0 and -2 means the
    // front. At the front the result is the first number minus 1 (4 gives 3), at the end the last
    // plus 1 (6 gives 7), in between the midpoint (4 and 6 give 5). Equal neighbours leave no
    // room; the answer is then 2 * index - 1, so index 2 gives 3, which fits once the others are
    // numbered 0, 2, 4.
    const std::optional<double> none;
    struct Case {
        int index;
        std::vector<std::optional<double>> existing;
        Outcome expected;
    } cases[] = {
        {0, {}, Outcome::value(0)},
        {5, {}, Outcome::value(0)},
        {0, {4, 6}, Outcome::value(3)},
        {-2, {none, 6}, Outcome::value(-1)},
        {2, {4, 6}, Outcome::value(7)},
        {9, {4, none}, Outcome::value(1)},
        {1, {4, 6}, Outcome::value(5)},
        {1, {none, none}, Outcome::value(0.5)},  // a row without a number counts as its position
        {1, {3, 3}, Outcome::renormalize(1)},
        {2, {-1, 0, std::nextafter(0.0, 1.0)}, Outcome::renormalize(3)},  // no double between neighbours
    };
    for (const Case& c : cases)
        EXPECT_EQ(PinnedSlotMath::sortIndex(c.index, c.existing), c.expected) << "index " << c.index;
}

TEST(DayPlanWrites, PlaceIntoFullBig3OverflowsToTheTopOfOther)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        // A finished Big 3 row holds no slot; three open ones fill the Big 3.
        seed(db, {{"done", 0, -5, true}, {"a", 0, 0}, {"b", 0, 1}, {"c", 0, 2}, {"o1", 1, 10}, {"o2", 1, 11}});
        // Starts in Someday and with a sync error, because placing a task must clear both: it now
        // has a day, and the edit ends its quarantine.
        WendrilTask x = task(QStringLiteral("x"));
        x.someday = true;
        x.somedayAt = utc(2026, 3, 1, 9, 0, 0);
        x.syncQuarantinedAt = utc(2026, 3, 2, 9, 0, 0);
        x.syncLastError = QStringLiteral("422");
        Records::insert(db, x);

        // Index 3 is meant for the Big 3 and no longer applies after the overflow. Position 0 in
        // Other counts instead, in front of o1 with its 10, hence the 9 below.
        const Change change = placeX(db, DayPageSection::big3, 3, 0, QStringLiteral("drag"));
        EXPECT_TRUE(change.changed);
        EXPECT_TRUE(change.overflowed);
        EXPECT_EQ(change.section, DayPageSection::other);
        EXPECT_TRUE(change.renumbered.empty());
        EXPECT_EQ(change.skipped, std::nullopt);

        const WendrilTask after = stored(db, QStringLiteral("x"));
        EXPECT_EQ(change.after, after);
        EXPECT_EQ(after.pinnedType, 1);
        EXPECT_EQ(after.sortIndexPinned, 9.0);  // above the head of Other
        // x had no day before, so it gets the start of the day in Berlin and not the midday that
        // was passed in.
        EXPECT_EQ(after.plannedAt, dayStart);
        EXPECT_EQ(after.pinnedAt, now);
        EXPECT_FALSE(after.someday);
        EXPECT_EQ(after.somedayAt, std::nullopt);
        EXPECT_TRUE(after.isDirty);
        EXPECT_TRUE(after.dirtyFields.contains(TaskSyncFields::pin | TaskSyncFields::plannedAt | TaskSyncFields::someday));
        EXPECT_EQ(after.syncQuarantinedAt, std::nullopt);
        EXPECT_EQ(after.syncLastError, std::nullopt);
        // No neighbour was renumbered, so undo needs a single pair, whose first half is the full
        // row before the write.
        ASSERT_EQ(change.undoPairs().size(), 1u);
        EXPECT_EQ(change.undoPairs()[0].first, x);

        const std::vector<ActivityLog> rows = history(db);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].action, QStringLiteral("pinned"));
        // The text is compared exactly, key order included. A missing day is written as "nil", a
        // whole order number has no decimal point, and overflow and source appear here because the
        // task overflowed and a source was given; the Evening test further down has neither.
        EXPECT_EQ(rows[0].details,
            QStringLiteral("{\"overflow\":true,\"pinned_type\":1,\"planned_at\":{\"from\":\"nil\",\"to\":\"")
                + dayStartText + QStringLiteral("\"},\"sort_index_pinned\":9,\"source\":\"drag\"}"));
    });
}

// Who holds a Big 3 slot: only open rows of other tasks. A task already in
// the Big 3 moves inside it however full it is.
TEST(DayPlanWrites, Big3CapacityCountsOnlyOpenRowsOfOtherTasks)
{
    struct Case {
        const char* name;
        std::vector<Seed> seeds;
        DayPageSection expectedSection;
        bool expectedOverflow;
    } cases[] = {
        {"two open, one canceled", {{"a", 0, 0}, {"b", 0, 1}, {"c", 0, 2, false, true}}, DayPageSection::big3, false},
        {"two open, one completed", {{"a", 0, 0}, {"b", 0, 1, true}, {"c", 0, 2}}, DayPageSection::big3, false},
        {"three open", {{"a", 0, 0}, {"b", 0, 1}, {"c", 0, 2}}, DayPageSection::other, true},
        {"x in Evening, three open", {{"a", 0, 0}, {"b", 0, 1}, {"c", 0, 2}, {"x", 2, 0}}, DayPageSection::other, true},
        {"x in the Big 3, three others open", {{"a", 0, 0}, {"b", 0, 1}, {"c", 0, 2}, {"x", 0, 3}},
            DayPageSection::big3, false},
    };
    for (const Case& c : cases) {
        auto db = test::migratedMemoryDatabase();
        db->write([&](Database& db) {
            seed(db, c.seeds);
            // Two cases seed x themselves to give it a section; inserting it again would clash
            // with that row.
            if (!Records::fetchByKey<WendrilTask>(db, QStringLiteral("x")))
                Records::insert(db, task(QStringLiteral("x")));
            // The last case is the one to watch: with a, b, c and x all open in the Big 3, x may
            // still move to the front, since its own row isn't counted and it takes no new slot.
            const Change change = placeX(db, DayPageSection::big3, 0);
            EXPECT_TRUE(change.changed) << c.name;
            EXPECT_EQ(change.section, c.expectedSection) << c.name;
            EXPECT_EQ(change.overflowed, c.expectedOverflow) << c.name;
            EXPECT_EQ(stored(db, QStringLiteral("x")).pinnedType, static_cast<qint64>(c.expectedSection)) << c.name;
        });
    }
}

TEST(DayPlanWrites, PlaceIntoEmptySectionStartsAtZeroAndKeepsATimeInsideTheDay)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        // Both rows lie in other sections, so their numbers must not influence the one x gets in
        // Evening.
        seed(db, {{"a", 0, 0}, {"b", 1, 0}});
        WendrilTask x = task(QStringLiteral("x"));
        x.plannedAt = utc(2026, 3, 10, 16, 45, 0);  // 17:45 in Berlin, on the target day
        Records::insert(db, x);

        const Change change = placeX(db, DayPageSection::evening, std::nullopt);
        EXPECT_TRUE(change.changed);
        EXPECT_FALSE(change.overflowed);
        EXPECT_EQ(change.section, DayPageSection::evening);
        const WendrilTask after = stored(db, QStringLiteral("x"));
        EXPECT_EQ(after.pinnedType, 2);
        EXPECT_EQ(after.sortIndexPinned, 0.0);
        // The day was already right, so its time of 17:45 survives; resetting it to midnight would
        // lose it. The log still names the day on both sides.
        EXPECT_EQ(after.plannedAt, x.plannedAt);

        const std::vector<ActivityLog> rows = history(db);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].details,
            QStringLiteral("{\"pinned_type\":2,\"planned_at\":{\"from\":\"2026-03-10T16:45:00Z\","
                           "\"to\":\"2026-03-10T16:45:00Z\"},\"sort_index_pinned\":0}"));
    });
}

// Neighbours with no number between them: the section's other rows become
// 0, 2, 4, ... and the task takes the odd number between its neighbours.
TEST(DayPlanWrites, PlaceRenumbersWhenNoRoomIsLeftAndUndoesNeighboursFirst)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        // All four Evening rows hold the number 1. Dropping x at position 2, between b and c,
        // finds no midpoint, so a, b, c, d become 0, 2, 4, 6 and x gets 2 * 2 - 1 = 3.
        seed(db, {{"a", 2, 1}, {"b", 2, 1}, {"c", 2, 1}, {"d", 2, 1}, {"elsewhere", 1, 1}});
        WendrilTask quarantined = stored(db, QStringLiteral("b"));
        quarantined.syncQuarantinedAt = utc(2026, 3, 2, 9, 0, 0);
        Records::save(db, quarantined);
        Records::insert(db, task(QStringLiteral("x")));

        const Change change = placeX(db, DayPageSection::evening, 2);
        EXPECT_TRUE(change.changed);
        EXPECT_EQ(stored(db, QStringLiteral("x")).sortIndexPinned, 3.0);

        const QStringList order = {"a", "b", "c", "d"};
        ASSERT_EQ(change.renumbered.size(), 4u);
        // The renumbered neighbours come first, in section order, and the placed task last. Each
        // pair holds the row before, here still with number 1, and the row as now stored.
        const std::vector<DayPlanWrites::TaskPair> pairs = change.undoPairs();
        ASSERT_EQ(pairs.size(), 5u);
        for (int k = 0; k < 4; ++k) {
            // Hides the constant now of the file inside this loop; here it is the stored row.
            const WendrilTask now = stored(db, order[k]);
            EXPECT_EQ(pairs[k].first.id, order[k]);
            EXPECT_EQ(pairs[k].first.sortIndexPinned, 1.0);
            EXPECT_EQ(pairs[k].second, now);
            EXPECT_EQ(now.sortIndexPinned, 2.0 * k);
            EXPECT_TRUE(now.isDirty);
            EXPECT_TRUE(now.dirtyFields.contains(TaskSyncFields::pin));
        }
        EXPECT_EQ(pairs[4].first.id, QStringLiteral("x"));
        EXPECT_EQ(pairs[4].second, change.after);
        // Renumbering only makes room: it keeps the quarantine, writes no
        // history and leaves the other sections alone.
        EXPECT_EQ(stored(db, QStringLiteral("b")).syncQuarantinedAt, quarantined.syncQuarantinedAt);
        EXPECT_EQ(history(db).size(), 1u);
        EXPECT_FALSE(stored(db, QStringLiteral("elsewhere")).isDirty);
    });
}

// Moving a row up inside its own section: the drop position counts the row
// itself, the order numbers do not.
TEST(DayPlanWrites, ReorderInsideTheSectionRenumbersTheOthers)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        // With x taken out, a, b and c share the number 5, so position 1 has no room. They become
        // 0, 2, 4 and x gets 1, which gives the order a, x, b, c.
        seed(db, {{"a", 1, 5}, {"b", 1, 5}, {"c", 1, 5}, {"x", 1, 7}});
        const Change change = placeX(db, DayPageSection::other, 1);
        EXPECT_TRUE(change.changed);
        ASSERT_EQ(change.renumbered.size(), 3u);
        EXPECT_EQ(stored(db, QStringLiteral("a")).sortIndexPinned, 0.0);
        EXPECT_EQ(stored(db, QStringLiteral("x")).sortIndexPinned, 1.0);
        EXPECT_EQ(stored(db, QStringLiteral("b")).sortIndexPinned, 2.0);
        EXPECT_EQ(stored(db, QStringLiteral("c")).sortIndexPinned, 4.0);
        const std::vector<ActivityLog> rows = history(db);
        ASSERT_EQ(rows.size(), 1u);
        // Staying in the same section is logged as a reorder, not as a new pin.
        EXPECT_EQ(rows[0].action, QStringLiteral("reordered"));

        // Moving down past one row takes the midpoint after the row is taken out.
        const Change down = placeX(db, DayPageSection::other, 3);
        // The list now reads a 0, x 1, b 2, c 4. Position 3 lies between b and c; without x that
        // is position 2, and the midpoint of 2 and 4 is 3, so nobody needs a new number.
        EXPECT_TRUE(down.changed);
        EXPECT_TRUE(down.renumbered.empty());
        EXPECT_EQ(stored(db, QStringLiteral("x")).sortIndexPinned, 3.0);
    });
}

TEST(DayPlanWrites, PlaceThatMovesNothingWritesNothing)
{
    // The seeded order is a, x, b, with x at position 1. Position 2 is the gap right after x,
    // which becomes 1 again once x is taken out, so both indexes mean the same place.
    struct Case {
        const char* name;
        DayPageSection section;
        std::optional<int> index;
    } cases[] = {
        {"no index, same section", DayPageSection::other, std::nullopt},
        {"at its own position", DayPageSection::other, 1},
        {"just after itself", DayPageSection::other, 2},
    };
    for (const Case& c : cases) {
        auto db = test::migratedMemoryDatabase();
        db->write([&](Database& db) {
            seed(db, {{"a", 1, 0}, {"x", 1, 1}, {"b", 1, 2}});
            const WendrilTask before = stored(db, QStringLiteral("x"));
            const Change change = placeX(db, c.section, c.index);
            EXPECT_FALSE(change.changed) << c.name;
            EXPECT_EQ(change.section, DayPageSection::other) << c.name;
            EXPECT_TRUE(change.undoPairs().empty()) << c.name;
            // Compares the whole row, so a renewed pin stamp or a dirty mark would fail here too,
            // not just a new order number.
            EXPECT_EQ(stored(db, QStringLiteral("x")), before) << c.name;
            EXPECT_TRUE(history(db).empty()) << c.name;
        });
    }
}

TEST(DayPlanWrites, NotesAndFinishedTasksAreSkipped)
{
    // The note check comes before the finished check: a completed note reports note. Type 0 is the
    // note; type 3 has no rule of its own here.
    struct Case {
        const char* name;
        std::function<void(WendrilTask&)> make;
        Skip expected;
    } cases[] = {
        {"note", [](WendrilTask& t) { t.taskType = 0; }, Skip::note},
        {"completed note", [](WendrilTask& t) { t.taskType = 0; t.completed = true; }, Skip::note},
        {"completed", [](WendrilTask& t) { t.completed = true; }, Skip::finished},
        {"canceled", [](WendrilTask& t) { t.canceled = true; }, Skip::finished},
        // Another task type is no note: only its finish skips it.
        {"completed, another task type", [](WendrilTask& t) { t.taskType = 3; t.completed = true; }, Skip::finished},
    };
    for (const Case& c : cases) {
        auto db = test::migratedMemoryDatabase();
        db->write([&](Database& db) {
            WendrilTask x = task(QStringLiteral("x"));
            c.make(x);
            Records::insert(db, x);
            const Change placed = placeX(db, DayPageSection::big3, std::nullopt);
            const Change nominated =
                DayPlanWrites::nominate(db, QStringLiteral("x"), midday, WriteOrigin::user(now), berlin);
            // Both writes must refuse in the same way: no exception, no section, and the untouched
            // row in after, so a caller can go on with the rest of a selection.
            for (const Change& change : {placed, nominated}) {
                EXPECT_FALSE(change.changed) << c.name;
                EXPECT_EQ(change.skipped, c.expected) << c.name;
                EXPECT_EQ(change.section, std::nullopt) << c.name;
                EXPECT_EQ(change.after, x) << c.name;
            }
            EXPECT_EQ(stored(db, QStringLiteral("x")), x) << c.name;
            EXPECT_TRUE(history(db).empty()) << c.name;
        });
    }
    EXPECT_EQ(DayPlanWrites::reason(Skip::note), QStringLiteral("A note has no day or place in the plan."));
    EXPECT_EQ(DayPlanWrites::reason(Skip::finished), QStringLiteral("The task is done or let go."));
    // Unlike the sentences above, these are short fixed names; changing one would break whoever
    // compares against it.
    EXPECT_EQ(DayPlanWrites::rawValue(Skip::note), QStringLiteral("note"));
    EXPECT_EQ(DayPlanWrites::rawValue(Skip::finished), QStringLiteral("finished"));
}

TEST(DayPlanWrites, NominateUnplanAndUnplaceLogTheirPlanDayChange)
{
    auto db = test::migratedMemoryDatabase();
    // One row goes through a chain of writes, each starting from what the last one left, and the
    // log is compared only at the end. Adding or moving a step therefore means changing the
    // expected list as well.
    db->write([](Database& db) {
        seed(db, {{"x", 0, 4}});
        WendrilTask x = stored(db, QStringLiteral("x"));
        x.someday = true;
        x.somedayAt = utc(2026, 3, 1, 9, 0, 0);
        Records::save(db, x);
        const QString eight = QStringLiteral("2026-03-10T08:00:00Z");

        // Already planned that day: only Someday changes, the section stays.
        Change change = DayPlanWrites::nominate(db, x.id, midday, WriteOrigin::user(now), berlin);
        EXPECT_TRUE(change.changed);
        EXPECT_FALSE(change.after.someday);
        EXPECT_EQ(change.after.pinnedType, 0);
        EXPECT_FALSE(DayPlanWrites::nominate(db, x.id, midday, WriteOrigin::user(now), berlin).changed);

        // Another day: the start of that day, out of the section.
        change = DayPlanWrites::nominate(db, x.id, utc(2026, 3, 12, 3, 0, 0),
            WriteOrigin::assistant(now, ActivityLog::Context::morningPlanning), berlin);
        // 04:00 on 12 March in Berlin was passed in; the stored day is that date's midnight, 23:00
        // UTC on the 11th.
        EXPECT_EQ(change.after.plannedAt, utc(2026, 3, 11, 23, 0, 0));
        EXPECT_EQ(change.after.pinnedType, std::nullopt);
        EXPECT_EQ(change.after.sortIndexPinned, std::nullopt);
        EXPECT_EQ(change.after.pinnedAt, std::nullopt);

        change = DayPlanWrites::place(db, x.id, DayPageSection::evening, utc(2026, 3, 12, 3, 0, 0), std::nullopt, 0,
            WriteOrigin::user(now), std::nullopt, berlin);
        // Takes the task out of its section but leaves it planned for the 12th. The second call
        // below finds no section to leave, so it changes and logs nothing.
        change = DayPlanWrites::unplace(db, x.id, WriteOrigin::user(now));
        EXPECT_EQ(change.after.plannedAt, utc(2026, 3, 11, 23, 0, 0));
        EXPECT_EQ(change.after.pinnedType, std::nullopt);
        EXPECT_FALSE(DayPlanWrites::unplace(db, x.id, WriteOrigin::user(now)).changed);

        // Must be read again: the local x still holds the state from before these writes, and
        // saving that would bring back the old day and section.
        x = stored(db, x.id);
        x.someday = true;
        x.somedayAt = utc(2026, 3, 1, 9, 0, 0);
        Records::save(db, x);
        change = DayPlanWrites::unplan(db, x.id, DayPlanWrites::SomedayFlag::keep, WriteOrigin::user(now));
        // With keep, only the day goes and the Someday mark set just above stays.
        EXPECT_EQ(change.after.plannedAt, std::nullopt);
        EXPECT_TRUE(change.after.someday);
        // There is no day left to remove, so clearing Someday is the whole change. It is still
        // logged as "scheduled", from nil to nil.
        change = DayPlanWrites::unplan(db, x.id, DayPlanWrites::SomedayFlag::clear, WriteOrigin::user(now));
        EXPECT_FALSE(change.after.someday);
        EXPECT_EQ(change.after.somedayAt, std::nullopt);

        const QString day12 = QStringLiteral("2026-03-11T23:00:00Z");
        struct Expected {
            const char* action;
            QString details;
            QString actor;
            QString context;
        } expected[] = {
            {"scheduled", "{\"planned_at\":{\"from\":\"" + eight + "\",\"to\":\"" + eight + "\"}}", user, manual},
            {"scheduled", "{\"planned_at\":{\"from\":\"" + eight + "\",\"to\":\"" + day12 + "\"}}",
                ActivityLog::Actor::ai, ActivityLog::Context::morningPlanning},
            {"pinned",
                "{\"pinned_type\":2,\"planned_at\":{\"from\":\"" + day12 + "\",\"to\":\"" + day12
                    + "\"},\"sort_index_pinned\":0}",
                user, manual},
            {"unpinned",
                "{\"from_pinned_type\":2,\"planned_at\":{\"from\":\"" + day12 + "\",\"to\":\"" + day12 + "\"}}",
                user, manual},
            {"scheduled", "{\"planned_at\":{\"from\":\"" + day12 + "\",\"to\":\"nil\"}}", user, manual},
            // Leaving Someday alone, with no plan day on either side.
            {"scheduled", "{\"planned_at\":{\"from\":\"nil\",\"to\":\"nil\"}}", user, manual},
        };
        const std::vector<ActivityLog> rows = history(db);
        // Six rows for eight writes: the repeated nominate and the repeated unplace changed
        // nothing, and saving through Records adds no history. The check also guards the indexing
        // of expected in the loop.
        ASSERT_EQ(rows.size(), std::size(expected));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].action, QString::fromUtf8(expected[i].action)) << i;
            EXPECT_EQ(rows[i].details, expected[i].details) << i;
            EXPECT_EQ(rows[i].actor, expected[i].actor) << i;
            EXPECT_EQ(rows[i].context, expected[i].context) << i;
            EXPECT_EQ(rows[i].taskId, x.id) << i;
            EXPECT_EQ(rows[i].timestamp, now) << i;
            EXPECT_FALSE(rows[i].isSynced) << i;
            // The log id is a UUID as text with its hyphens, 36 characters, with its letters in
            // upper case.
            EXPECT_EQ(rows[i].id, rows[i].id.toUpper()) << i;
            EXPECT_EQ(rows[i].id.size(), 36) << i;
        }
    });
}

TEST(DayPlanWrites, PlaceAllOverflowsInBatchOrderAndSkipsMissingIds)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        seed(db, {{"a", 0, 0}, {"b", 0, 1}, {"c", 0, 2}, {"o1", 1, 0}});
        for (const char* id : {"p", "q", "r"})
            Records::insert(db, task(QString::fromUtf8(id)));
        // The Big 3 are full, so p, q and r all go to the top of Other. They must keep their batch
        // order in front of o1; putting each one at position 0 would give r, q, p. The unknown id
        // is passed over without a Change, whereas a single write throws for it.
        const std::vector<Change> changes = DayPlanWrites::placeAll(db, {"p", "missing", "q", "r"},
            DayPageSection::big3, midday, std::nullopt, WriteOrigin::user(now), std::nullopt, berlin);
        ASSERT_EQ(changes.size(), 3u);
        QStringList other;
        for (const WendrilTask& t :
            Records::fetchAll<WendrilTask>(db, QStringLiteral("WHERE pinned_type = 1 ORDER BY sort_index_pinned")))
            other << t.id;
        EXPECT_EQ(other, QStringList({"p", "q", "r", "o1"}));
        for (const Change& change : changes)
            EXPECT_TRUE(change.overflowed);
        // Counts tasks, not mentions: the first change covers only p, so naming p twice adds
        // nothing and q isn't counted.
        EXPECT_EQ(DayPlanWrites::changedTaskCount(changes[0].undoPairs(), {"p", "q", "p"}), 1);
    });
}

TEST(DayPlanWrites, PlaceAllLandsInFrontOfTheFirstRowOutsideTheBatch)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        seed(db, {{"a", 1, 0}, {"p", 1, 1}, {"b", 1, 2}});
        Records::insert(db, task(QStringLiteral("q")));
        // Position 1 points at p, which moves with the batch and can't serve as a landmark. The
        // next row outside the batch is b, so q and p land in front of it, in the order given and
        // not in their old one.
        const std::vector<Change> changes = DayPlanWrites::placeAll(db, {"q", "p"}, DayPageSection::other, midday, 1,
            WriteOrigin::user(now), std::nullopt, berlin);
        EXPECT_EQ(changes.size(), 2u);
        QStringList order;
        for (const WendrilTask& t :
            Records::fetchAll<WendrilTask>(db, QStringLiteral("WHERE pinned_type = 1 ORDER BY sort_index_pinned")))
            order << t.id;
        EXPECT_EQ(order, QStringList({"a", "q", "p", "b"}));
    });
}

TEST(DayPlanWrites, MissingTaskIsTaskNotFound)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        // One call for each single-task write, so that each of them is seen to look up its task
        // before doing anything else with it.
        const std::function<void()> writes[] = {
            [&] { DayPlanWrites::nominate(db, QStringLiteral("nope"), midday, WriteOrigin::user(now), berlin); },
            [&] {
                DayPlanWrites::unplan(
                    db, QStringLiteral("nope"), DayPlanWrites::SomedayFlag::clear, WriteOrigin::user(now));
            },
            [&] { DayPlanWrites::unplace(db, QString(), WriteOrigin::user(now)); },
            [&] {
                DayPlanWrites::place(db, QStringLiteral("nope"), DayPageSection::big3, midday, 0, 0,
                    WriteOrigin::user(now), std::nullopt, berlin);
            },
        };
        for (const auto& write : writes) {
            // Caught inside the write block, once per call, so that one error doesn't end the loop
            // and the remaining writes are still tried. A call that returns normally is reported
            // as a failure.
            try {
                write();
                ADD_FAILURE() << "no error";
            } catch (const WriteError& error) {
                EXPECT_EQ(error, WriteError::taskNotFound());
                EXPECT_EQ(error.reason(), QStringLiteral("No task found with that id."));
            }
        }
    });
}

TEST(DayPlanWrites, SectionNamesWindowAndPlacement)
{
    EXPECT_EQ(DayPlanWrites::section(QStringLiteral("big3")), DayPageSection::big3);
    EXPECT_EQ(DayPlanWrites::section(QStringLiteral("evening")), DayPageSection::evening);
    // Names must match exactly, case included; whatever isn't "big3" or "evening" falls back to
    // Other instead of being an error.
    for (const std::optional<QString>& name :
        {std::optional<QString>(), std::optional<QString>("other"), std::optional<QString>("Big3"),
            std::optional<QString>("EVENING"), std::optional<QString>("")})
        EXPECT_EQ(DayPlanWrites::section(name), DayPageSection::other);

    // The spring-forward day in Berlin has 23 hours.
    const DayPlanWrites::DayWindow window = DayPlanWrites::dayWindow(utc(2026, 3, 29, 12, 0, 0), berlin);
    // Midnight on the 29th is still at UTC+1, so 23:00 UTC the day before; the next midnight is at
    // UTC+2, so 22:00 UTC. Adding 24 hours to the start would end the day an hour late.
    EXPECT_EQ(window.start, utc(2026, 3, 28, 23, 0, 0));
    EXPECT_EQ(window.end, utc(2026, 3, 29, 22, 0, 0));

    WendrilTask t = task(QStringLiteral("t"));
    t.plannedAt = dayStart;
    t.pinnedType = 2;
    EXPECT_EQ(DayPlanWrites::placement(t, midday, berlin), DayPageSection::evening);
    // One second before the start of the 10th is still the 9th in Berlin. The task isn't planned
    // for that day, so it has no place there although it has a section.
    EXPECT_EQ(DayPlanWrites::placement(t, dayStart.addSecs(-1), berlin), std::nullopt);
    t.pinnedType = 7;
    // The day matches, but 7 names no section, so the task has no place; it doesn't fall back to
    // Other as an unknown name does.
    EXPECT_EQ(DayPlanWrites::placement(t, midday, berlin), std::nullopt);
}

}  // namespace
}  // namespace wendril
