/*
 * Tests how focus goals that stood still become questions for the assistant. Goal items, built by
 * hand or read from a test database, are turned into stalls; a ledger drops those already asked
 * about and stores the keys of the rest; the remaining stalls feed a prompt block and a short
 * marker text. A key joins goal id and last moved day, which links these steps: the same stall is
 * taken once, and a goal that moves and stalls again counts as new.
 */
#include "assistant/StalledGoals.h"

#include "coding/Records.h"
#include "database/GoalsModelStart.h"
#include "platform/MemoryPreferenceStore.h"
#include "support/TestDatabase.h"
#include "support/WriteFixtures.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <QStringList>

using namespace wendril;

namespace {

// The preference the stalls already asked about have always been kept under.
const QString askedKeysKey = QStringLiteral("pemmo.stalledGoals.askedKeys");

// The title goes in as it is, without shortening, and days and day are not checked against each
// other.
GoalStall stall(const QString& id, const QString& title, int days, const QString& day)
{
    return GoalStall{id, title, days, day};
}

// The day count and the date are set separately, so the caller keeps them in step. The rows below
// all count to 8 March 2026: 2 March plus 6 days, 1 March plus 7, 6 February plus 30, 24 February
// plus 12.
GoalContextItem item(const QString& id, const QString& title, bool focus, int daysSinceMoved, const QString& day)
{
    GoalContextItem goal;
    goal.id = id;
    goal.title = title;
    goal.isFocus = focus;
    goal.daysSinceMoved = daysSinceMoved;
    goal.lastMoved = GoalProgress::LastMoved{day, true};
    return goal;
}

// Counts the writes, so a test can tell that nothing was written.
class CountingStore final : public PreferenceStore {
public:
    QVariant value(const QString& key) const override { return store.value(key); }
    // Counts before forwarding, so a write is counted whatever the inner store returns.
    bool setValue(const QString& key, const QVariant& value) override
    {
        ++writes;
        return store.setValue(key, value);
    }
    void remove(const QString& key) override { store.remove(key); }

    // Open to the tests, which seed and read it directly; such access goes past the counter.
    MemoryPreferenceStore store;
    int writes = 0;
};

// Both ends are included: keys(1, 3) gives G1, G2 and G3. The fixed day matches the stalls built
// for 2026-01-01, so G52 from keys(52, 52) equals the key of such a stall.
QStringList keys(int from, int to)
{
    QStringList result;
    for (int i = from; i <= to; ++i)
        result << QStringLiteral("G%1@2026-01-01").arg(i);
    return result;
}

}  // namespace

TEST(StalledGoals, OnlyFocusGoalsStillForAWeekStall)
{
    const QString longTitle = QStringLiteral(
        "Write and publish the complete field guide to the mushrooms of the northern forests this year");
    // Six and seven days sit on either side of the threshold, and the 30 day row shows that a goal
    // without focus is left out however long it stood still.
    const std::vector<GoalContextItem> items{item("six", "Six days", true, 6, "2026-03-02"),
        item("seven", "Seven days", true, 7, "2026-03-01"), item("later", "Not focus", false, 30, "2026-02-06"),
        item("long", longTitle, true, 12, "2026-02-24")};
    const std::vector<GoalStall> found = StalledGoals::stalls(items);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], (GoalStall{"seven", "Seven days", 7, "2026-03-01"}));
    EXPECT_EQ(found[1].goalId, "long");
    // The long title must be cut by the same function with a limit of 60, and the question has to
    // use the cut title, not the full one.
    EXPECT_EQ(found[1].shortTitle, GoalContext::shortTitle(longTitle, 60));
    EXPECT_TRUE(found[1].shortTitle.endsWith(QChar(0x2026)));
    EXPECT_TRUE(found[1].question().startsWith("Nothing moved on " + found[1].shortTitle + " for 12 days. "));
}

TEST(StalledGoals, WhichRitualsAsk)
{
    struct Case {
        AISessionType type;
        bool folded;
        bool fast;
        bool asks;
    };
    // For morning planning only the fast flag decides, and folded makes no difference. For the
    // evening review it is the reverse: it asks when folded, even on the fast path. Onboarding
    // does not ask in either row.
    const Case cases[] = {{AISessionType::MorningPlanning, false, false, true},
        {AISessionType::MorningPlanning, true, false, true}, {AISessionType::MorningPlanning, false, true, false},
        {AISessionType::MorningPlanning, true, true, false}, {AISessionType::EveningReview, false, false, false},
        {AISessionType::EveningReview, true, false, true}, {AISessionType::EveningReview, true, true, true},
        {AISessionType::Onboarding, true, false, false}, {AISessionType::Onboarding, false, false, false}};
    for (const Case& c : cases)
        EXPECT_EQ(StalledGoals::ritualIncludesStalls(c.type, c.folded, c.fast), c.asks)
            << int(c.type) << " folded " << c.folded << " fast " << c.fast;
}

TEST(StalledGoals, RecordingAppendsNewKeysAndKeepsTheNewest)
{
    const std::vector<GoalStall> two{stall("G51", "a", 8, "2026-01-01"), stall("G52", "b", 8, "2026-01-01")};
    // Fifty old keys plus two new ones make 52, so the two oldest, G1 and G2, fall off the front
    // and G3 to G52 remain.
    const QStringList recorded = StalledGoals::recording(two, keys(1, 50), 50);
    EXPECT_EQ(recorded, keys(3, 52));
    // A key already there is not appended again (and does not move).
    EXPECT_EQ(StalledGoals::recording({stall("G1", "a", 8, "2026-01-01")}, keys(1, 3), 50), keys(1, 3));
    // The asked list holds only G52, so the filter leaves G51.
    EXPECT_EQ(StalledGoals::unasked(two, keys(52, 52)), std::vector<GoalStall>{two[0]});
}

TEST(StalledGoals, MarkerPart)
{
    // Without stalls there is no value at all, rather than a bare prefix.
    EXPECT_EQ(StalledGoals::markerPart({}), std::nullopt);
    EXPECT_EQ(StalledGoals::markerPart({stall("G1", "x", 9, "2026-03-01")}), "stalled goals: G1 since 2026-03-01");
    EXPECT_EQ(StalledGoals::markerPart({stall("G1", "x", 9, "2026-03-01"), stall("G2", "y", 7, "2026-03-03")}),
        "stalled goals: G1 since 2026-03-01; G2 since 2026-03-03");
}

TEST(StalledGoalLedger, AStallIsTakenOnceUntilTheGoalMovesAgain)
{
    CountingStore defaults;
    // The ledger works on this very store, as the checks on defaults show, so the store is
    // declared first and outlives it.
    StalledGoalLedger ledger(defaults);
    const GoalStall first = stall("G1", "Run", 9, "2026-03-01");

    // One call both returns the unasked stalls and records them; there is no separate step to mark
    // them as asked.
    EXPECT_EQ(ledger.takeUnasked({first}), std::vector<GoalStall>{first});
    EXPECT_EQ(defaults.store.stringList(askedKeysKey), QStringList{"G1@2026-03-01"});
    EXPECT_EQ(defaults.writes, 1);

    EXPECT_TRUE(ledger.takeUnasked({first}).empty());
    EXPECT_EQ(defaults.writes, 1) << "nothing new, nothing written";

    // The goal moved on 5 March and stalled again.
    const GoalStall again = stall("G1", "Run", 8, "2026-03-05");
    // Both stalls share the id G1, but the first one's key is already stored, so only the one with
    // the new day comes back.
    EXPECT_EQ(ledger.takeUnasked({first, again}), std::vector<GoalStall>{again});
    EXPECT_EQ(ledger.askedKeys(), (QStringList{"G1@2026-03-01", "G1@2026-03-05"}));
}

TEST(StalledGoalLedger, KeepsTheNewestFiftyKeysAndReadsAStoredValueOfAnotherTypeAsEmpty)
{
    CountingStore defaults;
    StalledGoalLedger ledger(defaults);
    // Seeded after the ledger was built, so the ledger has to read the store when called and not
    // keep a copy from its construction.
    defaults.store.setValue(askedKeysKey, keys(1, 50));
    ledger.takeUnasked({stall("G51", "a", 8, "2026-01-01"), stall("G52", "b", 8, "2026-01-01")});
    EXPECT_EQ(ledger.askedKeys(), keys(3, 52));

    // QVariant would convert a string to a list with one entry, so a plain toStringList would give
    // one bogus key here; the ledger must yield an empty list instead.
    defaults.store.setValue(askedKeysKey, QStringLiteral("not a list"));
    EXPECT_TRUE(ledger.askedKeys().isEmpty());
    EXPECT_EQ(ledger.takeUnasked({stall("G1", "a", 8, "2026-01-01")}).size(), 1u);
}

TEST(StalledGoals, FromADatabaseOfGoalsAndFinishedTasks)
{
    const Calendar berlin(QTimeZone("Europe/Berlin"));
    // Takes the day of March 2026 and the hour in Berlin time, so a case can be placed on either
    // side of the change of active day.
    const auto finished = [&](const QString& id, const QString& goalId, int day, int hour) {
        WendrilTask task = test::task(id);
        task.goalId = goalId;
        return test::completed(task, QDateTime(QDate(2026, 3, day), QTime(hour, 0), berlin.timeZone()));
    };
    auto queue = test::migratedMemoryDatabase();
    queue->write([&](Database& db) {
        Records::insert(db, test::goal("G6", GoalStatus::Open, true));
        Records::insert(db, test::goal("G7", GoalStatus::Open, true));
        Records::insert(db, test::goal("Gnever", GoalStatus::Open, true));
        Records::insert(db, test::goal("Gplain"));
        // The active day is 20 March 2026.
        Records::insert(db, finished("T6", "G6", 14, 12));
        // 03:00 on the 14th belongs to the 13th's active day: 7 days.
        Records::insert(db, finished("T7", "G7", 14, 3));
        // Finished 19 days before the 20th, long enough to stall, yet this goal is missing from
        // the result because it has no focus.
        Records::insert(db, finished("Tplain", "Gplain", 1, 12));
        // Gnever has no finished task, so its last moved day falls back to this recorded day: 1 to
        // 20 March gives 19 days.
        GoalsModelStart::record(GoalsModelStart::Event::Migrated, QStringLiteral("2026-03-01"), db);
    });
    const auto items = queue->read([&](Database& db) {
        return GoalContext::fetchItems(db, berlin.startOfDay(QDate(2026, 3, 20)), berlin);
    });
    const std::vector<GoalStall> found = StalledGoals::stalls(items);
    // G6 drops out: its task was finished at noon on the 14th, which is 6 days before the 20th.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], (GoalStall{"G7", "Goal G7", 7, "2026-03-13"}));
    EXPECT_EQ(found[1].goalId, "Gnever");
    EXPECT_EQ(found[1].lastMovedDay, "2026-03-01");
    EXPECT_EQ(found[1].days, 19);

    MemoryPreferenceStore defaults;
    StalledGoalLedger ledger(defaults);
    EXPECT_EQ(ledger.takeUnasked(found), found);
    EXPECT_EQ(ledger.askedKeys(), (QStringList{"G7@2026-03-13", "Gnever@2026-03-01"}));
    // Computing the stalls afresh from the same items gives the same keys, so nothing is left to
    // ask.
    EXPECT_TRUE(ledger.takeUnasked(StalledGoals::stalls(items)).empty());
}

TEST(StalledGoals, NoStallsGiveNoBlock)
{
    EXPECT_TRUE(StalledGoals::promptBlock({}, true).isEmpty());
    EXPECT_TRUE(StalledGoals::promptBlock({}, false).isEmpty());
}

TEST(StalledGoals, BlockAsksEachGoalOnceWordForWord)
{
    const std::vector<GoalStall> stalls{stall("G1", "Run a marathon", 9, "2026-12-07"),
        stall("G2", "Ship the book", 12, "2026-12-04")};
    const QString block = StalledGoals::promptBlock(stalls, false);
    const QStringList lines = block.split(QLatin1Char('\n'));

    // Opening tag, instruction, two goal lines, seven fixed lines and closing tag make 12. The
    // indexes from 4 on hold only for two stalls, since each goal adds a line.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines.first(), "<stalled_goals>");
    EXPECT_EQ(lines.last(), "</stalled_goals>");
    EXPECT_FALSE(block.endsWith(QLatin1Char('\n')));
    EXPECT_EQ(lines[1],
        "Nothing linked to these focus goals was finished for 7 or more days. Ask about each goal once in this "
        "ritual, after STEP 7 (the plan is applied) and before STEP 8. One goal per message, and ask exactly this "
        "question, word for word (it counts as one question):");
    EXPECT_EQ(lines[2],
        "- goal_id G1: \"Nothing moved on Run a marathon for 9 days. What's in the way, and what's one step this "
        "week?\"");
    EXPECT_EQ(lines[4], "Then offer three answers as plain options:");
    EXPECT_EQ(lines[5],
        "1. Add a step: once the user says the step, call create_task with the step as the title and goal_id set to "
        "that goal's id. If they choose this without saying the step, ask for the step first.");
    EXPECT_EQ(lines[6], "2. Move to Later: call update_goal with that goal's id, year: null and is_focus: false.");
    EXPECT_EQ(lines[7], "3. Keep as is: change nothing.");
    EXPECT_EQ(lines[8], "Skip a goal the user unstarred, closed or moved to Later earlier in this ritual.");
    EXPECT_EQ(lines[9], "On the fast path (\"just plan it\") this question is skipped: never ask it there.");
    EXPECT_EQ(lines[10],
        "After the answer, move on. Never ask about the goal again in this ritual, never bring it up outside a "
        "ritual, and never recap goals one by one.");

    // The flag changes where in the ritual the question is placed: after STEP W4 instead of
    // between STEP 7 and STEP 8.
    EXPECT_TRUE(StalledGoals::promptBlock(stalls, true)
                    .split(QLatin1Char('\n'))[1]
                    .contains("Ask about each goal once in this ritual, in the weekly review, right after STEP W4. "));
}

TEST(StalledGoals, KeyChangesWhenTheGoalMovesAgain)
{
    EXPECT_EQ(stall("G1", "x", 8, "2026-12-01").key(), "G1@2026-12-01");
    // Id and day count are equal here, so the date alone must tell the keys apart.
    EXPECT_NE(stall("G1", "x", 8, "2026-12-01").key(), stall("G1", "x", 8, "2026-12-09").key());
}
