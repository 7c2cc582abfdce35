/*
 * Drives the suggestion store over a real database file: each test inserts tasks and suggestions
 * as rows, answers a suggestion through the store and reads the rows back. Answering a leftover or
 * a brief pick changes the suggestion and its task together, so both belong to one step of the
 * shared history and a single undo returns both. Placements made directly on the task store reach
 * the suggestions through the onPlaced callback that the fixture connects. Several tests hand in
 * an outdated copy on purpose, because the status in the stored row decides, not the one in the
 * caller's hand. The clock stands still, which lets times be compared exactly.
 */
#include "stores/SuggestionStore.h"

#include "app/stores/StoreFixtures.h"
#include "support/SyncFixtures.h"

#include "models/ActivityLog.h"
#include "planning/CarryOverAction.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace wendril::stores {
namespace {

// The store's clock stands at 10 March 2026 09:00 UTC: the active day is
// "2026-03-10", and yesterday's leftovers wait for an answer.
const QString today = QStringLiteral("2026-03-10");

// Sets the day and the section together, as a planned task carries them. In these tests a
// pinnedType of 0 stands for the Big 3, 1 for Other and 2 for the Evening; an empty one is a day
// without a section. Every task gets the same sort index 0, so no test may lean on the order
// within a section.
WendrilTask plannedOn(const QString& id, const QDateTime& day, std::optional<qint64> pinnedType)
{
    WendrilTask t = test::task(id, QStringLiteral("Task ") + id);
    t.plannedAt = day;
    t.pinnedType = pinnedType;
    t.pinnedAt = day;
    t.sortIndexPinned = 0;
    return t;
}

// Planned yesterday in the given section and left open.
WendrilTask leftover(const QString& id, qint64 pinnedType = 0)
{
    // The default section is the Big 3, which is why a leftover brought to today is expected with
    // pinnedType 0 as long as there is room.
    return plannedOn(id, test::utc(2026, 3, 9, 9, 0, 0), pinnedType);
}

// The title comes from the task reference, or from the suggestion's own id when there is none. A
// reference to "missing" therefore gives "Task missing", the text the bulk test expects among its
// failed titles.
TaskSuggestion suggestion(const QString& id, const std::optional<QString>& ref, const SuggestionSource& source,
    const std::optional<QString>& date = today, const std::optional<QString>& section = std::nullopt)
{
    TaskSuggestion s;
    s.id = id;
    s.date = date;
    s.title = QStringLiteral("Task ") + ref.value_or(id);
    s.source = source.rawValue();
    s.sourceRef = ref;
    s.targetSection = section;
    s.createdAt = test::utc(2026, 3, 10, 6, 0, 0);
    return s;
}

// The reference need not name a stored task; several tests pass one that does not exist to reach
// the failure paths. A goal given here is expected on the task once the leftover is accepted,
// except when the task is dropped.
TaskSuggestion carry(const QString& id, const QString& ref, const std::optional<QString>& goalId = std::nullopt)
{
    TaskSuggestion s = suggestion(id, ref, SuggestionSource::carryOver());
    s.goalId = goalId;
    return s;
}

// The status parameter lets a test begin with a pick that has already been answered, without going
// through the store for it.
TaskSuggestion briefPick(const QString& id, const QString& ref, SuggestionStatus status = SuggestionStatus::Pending)
{
    TaskSuggestion s = suggestion(id, ref, SuggestionSource::brief(), today, TaskSuggestion::TargetSection::big3);
    s.status = status;
    return s;
}

// Having neither a task reference, a date nor a section is what marks a suggestion for the Inbox:
// acceptCapture leaves one with a date or a section pending.
TaskSuggestion capturePick(const QString& id, const QDateTime& createdAt)
{
    TaskSuggestion s = suggestion(id, std::nullopt, SuggestionSource::chat(), std::nullopt);
    s.title = QStringLiteral("Call ") + id;
    s.createdAt = createdAt;
    return s;
}

// The member order matters: history, tasks and store each take references to members declared
// above them, and destruction runs the other way round. The callbacks capture this, so a fixture
// must stay where it was built.
struct SuggestionFixture {
    test::StoreDatabase f;
    TaskActionHistory history{f.db.dbWriter(), f.clock, f.calendarSource()};
    TaskStore tasks{f.db, &history, f.clock, f.calendarSource()};
    SuggestionStore store{f.db, tasks, f.clock, f.calendarSource()};
    QStringList mornings;

    SuggestionFixture()
    {
        // As the application state wires it.
        tasks.writes().onPlaced = [this](const QStringList& ids) { store.resolveCarries(ids); };
        // Collects each reported day in a list instead of setting a flag, so that a second report
        // of the same morning would show up as well.
        store.onImplicitMorningCompletion = [this](const QString& day) { mornings << day; };
    }

    QDateTime activeDay() const { return test::utc(2026, 3, 10, 0, 0, 0); }

    // The id has to be stored already, because the result is dereferenced without a check.
    TaskSuggestion row(const QString& id)
    {
        return f.db.dbWriter().read([&](Database& db) { return *Records::fetchByKey<TaskSuggestion>(db, id); });
    }
    WendrilTask taskRow(const QString& id)
    {
        return f.db.dbWriter().read([&](Database& db) { return test::stored(db, id); });
    }
    // Ordering by id makes the sequence predictable for callers that pass the whole list on, such
    // as the bulk acceptance.
    std::vector<TaskSuggestion> all()
    {
        return f.db.dbWriter().read(
            [](Database& db) { return Records::fetchAll<TaskSuggestion>(db, QStringLiteral("ORDER BY id")); });
    }
    // Filters by action, so that history rows written by task changes do not disturb the count of
    // declines.
    std::vector<ActivityLog> declines()
    {
        return f.db.dbWriter().read([](Database& db) {
            return Records::fetchAll<ActivityLog>(db, QStringLiteral("WHERE action = 'suggestion_declined'"));
        });
    }
};

TEST(SuggestionStore, RegenerateExpiresOldLeftoversAndWritesTheActiveDaysOnce)
{
    SuggestionFixture s;
    // Still planned for yesterday but finished that evening, so only its completion can keep it
    // out of the new suggestions.
    WendrilTask finished = test::completed(leftover("done"), test::utc(2026, 3, 9, 18, 0, 0));
    TaskSuggestion old = carry("old", "gone");
    old.date = QStringLiteral("2026-03-09");
    s.f.insert(leftover("a"), finished, old);

    // Runs twice with the same arguments: the second run has to recognise the row of the first and
    // add nothing.
    s.store.regenerate(s.activeDay(), std::nullopt);
    s.store.regenerate(s.activeDay(), std::nullopt);

    const std::vector<TaskSuggestion> rows = s.all();
    // The two rows are "old", which is kept and only changes its status, and a single new one for
    // task "a".
    ASSERT_EQ(rows.size(), 2u) << "one leftover, written once; nothing for the finished task";
    const auto fresh = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.id != "old"; });
    EXPECT_EQ(fresh->sourceRef, QStringLiteral("a"));
    EXPECT_EQ(fresh->date, today);
    EXPECT_EQ(fresh->source, QStringLiteral("carry_over"));
    EXPECT_EQ(fresh->status, SuggestionStatus::Pending);
    // Its task "gone" was never stored, and the suggestion dated 9 March expires all the same.
    EXPECT_EQ(s.row("old").status, SuggestionStatus::Expired);
}

TEST(SuggestionStore, RegenerateWritesNothingForAClosedDay)
{
    SuggestionFixture s;
    s.f.insert(leftover("a"));
    // The leftover is the same as in the previous test and only the second argument differs:
    // std::nullopt let the suggestion through, while 9 March, the day the leftover was planned
    // for, holds it back.
    s.store.regenerate(s.activeDay(), QStringLiteral("2026-03-09"));
    EXPECT_TRUE(s.all().empty());
}

// One carry-over answer: what became of the task, and whether the goal of the
// suggestion was linked to it.
struct AnswerCase {
    const char* name;
    CarryOverAction action;
    std::function<bool(const WendrilTask&)> taskAfter;
    bool linksGoal;

    // GoogleTest finds this function through the argument type and uses it to show the parameter
    // by name; without it a failure would print the raw bytes of the struct.
    friend void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }
};

class SuggestionStoreAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(SuggestionStoreAnswer, AcceptsTheSuggestionInTheTaskChangesUndoStep)
{
    const AnswerCase& c = GetParam();
    SuggestionFixture s;
    s.f.insert(test::goal("g"), leftover("a"), carry("s", "a", QStringLiteral("g")));
    // Taken before the answer, so that the undo can be checked against the task's real starting
    // state and not against values repeated by hand.
    const WendrilTask before = s.taskRow("a");

    s.store.accept(s.row("s"), c.action);

    const TaskSuggestion accepted = s.row("s");
    EXPECT_EQ(accepted.status, SuggestionStatus::Accepted);
    EXPECT_EQ(accepted.acceptedTaskId, QStringLiteral("a"));
    // Exact equality works only because the fixture's clock does not move between the answer and
    // this check.
    EXPECT_EQ(accepted.resolvedAt, s.f.clock.now());
    const WendrilTask after = s.taskRow("a");
    EXPECT_TRUE(c.taskAfter(after));
    EXPECT_EQ(after.goalId, c.linksGoal ? std::optional<QString>("g") : std::nullopt);
    ASSERT_EQ(s.history.undoStack().size(), 1u) << "the task change and the suggestion are one step";

    // One undo has to bring back everything the answer touched: the suggestion's status and
    // accepted task, and the task's day, section, end state and goal.
    ASSERT_TRUE(s.history.undo());
    EXPECT_EQ(s.row("s").status, SuggestionStatus::Pending);
    EXPECT_EQ(s.row("s").acceptedTaskId, std::nullopt);
    const WendrilTask undone = s.taskRow("a");
    EXPECT_EQ(undone.plannedAt, before.plannedAt);
    EXPECT_EQ(undone.pinnedType, before.pinnedType);
    EXPECT_EQ(undone.completed || undone.canceled || undone.someday, false);
    EXPECT_EQ(undone.goalId, std::nullopt);
}

const QDateTime todayStart = test::utc(2026, 3, 10, 0, 0, 0);
// Compares the date only, so a placement may store any time of that day. An empty plannedAt is
// ruled out first, and an empty pinnedType equals no number, so a task without a section never
// passes.
bool onTodayIn(const WendrilTask& t, qint64 pinnedType)
{
    return t.plannedAt && t.plannedAt->date() == todayStart.date() && t.pinnedType == pinnedType;
}

// BringToday keeps section 0 because the leftover came from the Big 3 and today's is empty;
// ThisEvening moves it to 2 whatever it had. Drop is the one answer that links no goal. The names
// also become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(EveryAnswer, SuggestionStoreAnswer,
    testing::Values(
        AnswerCase{"BringToday", CarryOverAction::BringToday, [](const WendrilTask& t) { return onTodayIn(t, 0); },
            true},
        AnswerCase{"ThisEvening", CarryOverAction::ThisEvening, [](const WendrilTask& t) { return onTodayIn(t, 2); },
            true},
        AnswerCase{"Someday", CarryOverAction::Someday, [](const WendrilTask& t) { return t.someday; }, true},
        AnswerCase{"Done", CarryOverAction::Done, [](const WendrilTask& t) { return t.completed; }, true},
        AnswerCase{"Drop", CarryOverAction::Drop, [](const WendrilTask& t) { return t.canceled; }, false}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// Neither task exists, yet the two answers end differently. A refused drop leaves its suggestion
// pending and logs the reason, while a carry to today that finds no task still accepts its
// suggestion.
TEST(SuggestionStore, ARefusedDropKeepsTheSuggestionAFailedCarryDoesNot)
{
    SuggestionFixture s;
    s.f.insert(carry("drop", "missing"), carry("bring", "missing-too"));
    test::LogCapture log("wendril.app.DB");

    s.store.accept(s.row("drop"), CarryOverAction::Drop);
    EXPECT_EQ(s.row("drop").status, SuggestionStatus::Pending);
    EXPECT_EQ(log.matching("SuggestionStore: drop not made (drop): No task found with that id.").size(), 1)
        << log.lines().join('\n').toStdString();

    s.store.accept(s.row("bring"), CarryOverAction::BringToday);
    EXPECT_EQ(s.row("bring").status, SuggestionStatus::Accepted);
}

// "taken" has already been declined and "bare" names no task. Both forms of accept must turn both
// away: the one for a section reports Failed, the other returns nothing, so only the unchanged
// rows and the empty history show its refusal.
TEST(SuggestionStore, AnAnswerNeedsAPendingSuggestionWithATask)
{
    SuggestionFixture s;
    TaskSuggestion taken = carry("taken", "a");
    taken.status = SuggestionStatus::Declined;
    TaskSuggestion bare = carry("bare", "a");
    bare.sourceRef.reset();
    s.f.insert(leftover("a"), taken, bare);
    test::LogCapture log("wendril.app.DB");

    s.store.accept(taken, CarryOverAction::Done);
    s.store.accept(bare, CarryOverAction::Done);
    EXPECT_EQ(s.store.accept(taken, DayPageSection::big3, s.activeDay()), TaskStore::PlaceResult::Failed);
    EXPECT_EQ(s.store.accept(bare, DayPageSection::big3, s.activeDay()), TaskStore::PlaceResult::Failed);

    EXPECT_FALSE(s.taskRow("a").completed);
    EXPECT_EQ(s.row("bare").status, SuggestionStatus::Pending);
    EXPECT_TRUE(s.history.undoStack().empty());
    // "bare" goes through both forms of accept, yet this message is expected once, so just one of
    // them writes it.
    EXPECT_EQ(log.matching("SuggestionStore: accept without source_ref (bare)").size(), 1);
}

TEST(SuggestionStore, APlacementByTheUserAcceptsItsLeftoverInTheSameUndoStep)
{
    SuggestionFixture s;
    TaskSuggestion otherDay = carry("other-day", "a");
    otherDay.date = QStringLiteral("2026-03-11");
    s.f.insert(test::goal("g"), leftover("a"), leftover("b"), carry("s", "a", QStringLiteral("g")), carry("t", "b"),
        otherDay);

    // This call goes to the task store, not to the suggestion store. The suggestion can change
    // only through onPlaced and resolveCarries, and that has to happen while the placement's undo
    // step is still open, or the history would hold two steps.
    EXPECT_EQ(s.tasks.place("a", DayPageSection::big3, s.activeDay()), TaskStore::PlaceResult::Big3);

    EXPECT_EQ(s.row("s").status, SuggestionStatus::Accepted);
    EXPECT_EQ(s.row("s").acceptedTaskId, QStringLiteral("a"));
    EXPECT_EQ(s.row("t").status, SuggestionStatus::Pending) << "another task's leftover";
    EXPECT_EQ(s.row("other-day").status, SuggestionStatus::Pending) << "only the active day's leftovers";
    EXPECT_EQ(s.taskRow("a").goalId, QStringLiteral("g"));
    ASSERT_EQ(s.history.undoStack().size(), 1u);

    ASSERT_TRUE(s.history.undo());
    EXPECT_EQ(s.row("s").status, SuggestionStatus::Pending);
    // Back to 9 March 09:00, the moment the leftover was planned for before the placement.
    EXPECT_EQ(s.taskRow("a").plannedAt, test::utc(2026, 3, 9, 9, 0, 0));
    EXPECT_EQ(s.taskRow("a").goalId, std::nullopt);

    // Redo has to repeat the suggestion's part as well; a step that recorded only the task would
    // leave the row pending here.
    ASSERT_TRUE(s.history.redo());
    EXPECT_EQ(s.row("s").status, SuggestionStatus::Accepted);
}

TEST(SuggestionStore, ABriefPickPlacedIntoASectionIsAcceptedByThePlacementItself)
{
    SuggestionFixture s;
    // Task "a" starts without a day, so the undo below must restore an empty plannedAt, not an
    // earlier date as it does for a leftover.
    s.f.insert(test::task("a"), briefPick("pick", "a"));

    EXPECT_EQ(s.store.accept(s.row("pick"), DayPageSection::big3, s.activeDay()), TaskStore::PlaceResult::Big3);
    EXPECT_EQ(s.row("pick").status, SuggestionStatus::Accepted);
    EXPECT_TRUE(onTodayIn(s.taskRow("a"), 0));
    ASSERT_EQ(s.history.undoStack().size(), 1u);

    ASSERT_TRUE(s.history.undo());
    EXPECT_EQ(s.row("pick").status, SuggestionStatus::Pending);
    EXPECT_EQ(s.taskRow("a").plannedAt, std::nullopt);
}

TEST(SuggestionStore, PlacingALeftoverIntoASectionAcceptsItInThePlacementsUndoStep)
{
    SuggestionFixture s;
    s.f.insert(test::goal("g"), leftover("a"), carry("s", "a", QStringLiteral("g")));

    // The section asked for wins over the one the leftover had: it sat in the Big 3 (0) and ends
    // up in Other (1), unlike BringToday, which keeps the section.
    EXPECT_EQ(s.store.accept(s.row("s"), DayPageSection::other, s.activeDay()), TaskStore::PlaceResult::Other);

    EXPECT_EQ(s.row("s").status, SuggestionStatus::Accepted);
    EXPECT_EQ(s.row("s").acceptedTaskId, QStringLiteral("a"));
    EXPECT_TRUE(onTodayIn(s.taskRow("a"), 1));
    EXPECT_EQ(s.taskRow("a").goalId, QStringLiteral("g"));
    ASSERT_EQ(s.history.undoStack().size(), 1u);

    ASSERT_TRUE(s.history.undo());
    EXPECT_EQ(s.row("s").status, SuggestionStatus::Pending);
    EXPECT_EQ(s.taskRow("a").plannedAt, test::utc(2026, 3, 9, 9, 0, 0));
    EXPECT_EQ(s.taskRow("a").goalId, std::nullopt);
}

TEST(SuggestionStore, OnlyAFailedPlacementLeavesTheSuggestionPending)
{
    SuggestionFixture s;
    // "a" already sits in today's Big 3: placing it there changes nothing.
    s.f.insert(plannedOn("a", test::utc(2026, 3, 10, 9, 0, 0), 0), briefPick("pick", "missing"),
        briefPick("placed", "a"));
    // The pick names a task that does not exist, so nothing was placed and the user can still
    // answer the suggestion later.
    EXPECT_EQ(s.store.accept(s.row("pick"), DayPageSection::big3, s.activeDay()), TaskStore::PlaceResult::Failed);
    EXPECT_EQ(s.row("pick").status, SuggestionStatus::Pending);

    // Unchanged is not a failure: the task already is where the suggestion wanted it, so the
    // suggestion is settled.
    EXPECT_EQ(
        s.store.accept(s.row("placed"), DayPageSection::big3, s.activeDay()), TaskStore::PlaceResult::Unchanged);
    EXPECT_EQ(s.row("placed").status, SuggestionStatus::Accepted);
}

TEST(SuggestionStore, BringAllCountsEachLandingAndIsOneUndoStep)
{
    SuggestionFixture s;
    const QDateTime nine = test::utc(2026, 3, 10, 9, 0, 0);
    // Today's Big 3 is full, so a Big 3 leftover lands in Other; "here" is
    // already on today; "missing" has no task to carry.
    s.f.insert(plannedOn("x", nine, 0), plannedOn("y", nine, 0), plannedOn("z", nine, 0), leftover("a"),
        plannedOn("here", nine, 1), carry("s-a", "a"), carry("s-here", "here"), carry("s-missing", "missing"));

    // The three suggestions arrive in id order. "a" finds x, y and z in the Big 3 and goes to
    // Other, which counts under moved and again under overflowedToOther. "here" counts as already
    // on today and "missing" is reported by its title. So moved, alreadyOnToday and the failures
    // add up to 3, and the overflow is a part of moved.
    const LeftoversBulk::BringResult result = s.store.acceptAll(s.all());

    EXPECT_EQ(result.moved, 1);
    EXPECT_EQ(result.overflowedToOther, 1);
    EXPECT_EQ(result.alreadyOnToday, 1);
    EXPECT_EQ(result.failedTitles, QStringList{"Task missing"});
    EXPECT_TRUE(onTodayIn(s.taskRow("a"), 1));
    EXPECT_EQ(s.row("s-a").status, SuggestionStatus::Accepted);
    // Accepted although its task did not move, since being on today already is what the suggestion
    // asked for.
    EXPECT_EQ(s.row("s-here").status, SuggestionStatus::Accepted);
    // Differs from answering one suggestion with BringToday, where a missing task still leads to
    // acceptance; in bulk the suggestion stays open.
    EXPECT_EQ(s.row("s-missing").status, SuggestionStatus::Pending);
    ASSERT_EQ(s.history.undoStack().size(), 1u);

    ASSERT_TRUE(s.history.undo());
    EXPECT_EQ(s.taskRow("a").plannedAt, test::utc(2026, 3, 9, 9, 0, 0));
    EXPECT_EQ(s.row("s-a").status, SuggestionStatus::Pending);
}

TEST(SuggestionStore, ACapturePickBecomesAnInboxTask)
{
    SuggestionFixture s;
    const TaskSuggestion pick = capturePick("pick", test::utc(2026, 3, 10, 8, 0, 0));
    TaskSuggestion dated = capturePick("dated", test::utc(2026, 3, 10, 8, 0, 0));
    dated.date = today;
    TaskSuggestion sectioned = capturePick("sectioned", test::utc(2026, 3, 10, 8, 0, 0));
    sectioned.targetSection = TaskSuggestion::TargetSection::other;
    s.f.insert(pick, dated, sectioned);

    s.store.acceptCapture(pick);
    s.store.acceptCapture(pick);  // the same pending copy again: no second task
    s.store.acceptCapture(dated);
    s.store.acceptCapture(sectioned);

    const TaskSuggestion accepted = s.row("pick");
    EXPECT_EQ(accepted.status, SuggestionStatus::Accepted);
    ASSERT_TRUE(accepted.acceptedTaskId.has_value());
    // The new task's id is not known beforehand; the accepted suggestion is the link that leads to
    // it.
    const WendrilTask made = s.taskRow(*accepted.acceptedTaskId);
    EXPECT_EQ(made.title, QStringLiteral("Call pick"));
    EXPECT_EQ(made.parentableId, std::nullopt);
    EXPECT_EQ(s.row("dated").status, SuggestionStatus::Pending);
    EXPECT_EQ(s.row("sectioned").status, SuggestionStatus::Pending);
    const int tasks = s.f.db.dbWriter().read([](Database& db) { return int(Records::fetchAll<WendrilTask>(db).size()); });
    // Four calls but one task: the repeated pick and the two suggestions with a date or a section
    // must not create any.
    EXPECT_EQ(tasks, 1);
}

TEST(SuggestionStore, DeclineResolvesAndLogsOnceWithoutAnUndoStep)
{
    SuggestionFixture s;
    TaskSuggestion pick = capturePick("pick", test::utc(2026, 3, 10, 8, 0, 0));
    pick.reason = QStringLiteral("You mentioned it");
    const TaskSuggestion superseded = carry("superseded", "b");
    s.f.insert(leftover("a"), carry("s", "a"), pick, superseded);
    // Changes the stored status behind the back of the copy made above, which still says pending
    // when it is declined below.
    s.f.db.dbWriter().write(
        [](Database& db) { db.execute("UPDATE task_suggestion SET status = 'superseded' WHERE id = 'superseded'"); });

    s.store.decline(s.row("s"));
    s.store.decline(pick);
    s.store.decline(s.row("s"));  // already declined: nothing more
    s.store.decline(superseded);  // a stale pending copy: the stored decision stands

    EXPECT_EQ(s.row("superseded").status, SuggestionStatus::Superseded);

    EXPECT_EQ(s.row("s").status, SuggestionStatus::Declined);
    EXPECT_EQ(s.row("s").resolvedAt, s.f.clock.now());
    EXPECT_EQ(s.row("pick").status, SuggestionStatus::Declined);
    EXPECT_TRUE(s.history.undoStack().empty());
    const std::vector<ActivityLog> rows = s.declines();
    // Four declines leave two rows, for "s" and "pick". The repeat and the superseded suggestion
    // were no longer pending in the database, so they log nothing.
    ASSERT_EQ(rows.size(), 2u);
    // Dereferences the search result directly, so the id passed in must belong to one of the rows.
    const auto byTask = [&](const QString& id) {
        return *std::find_if(rows.begin(), rows.end(), [&](const ActivityLog& r) { return r.taskId == id; });
    };
    const ActivityLog carried = byTask("a");
    EXPECT_EQ(carried.actor, QStringLiteral("user"));
    // The context of a decline carries the suggestion's source, which tells a refused leftover
    // from other refused suggestions.
    EXPECT_EQ(carried.context, QStringLiteral("carry_over"));
    EXPECT_FALSE(carried.isSynced);
    EXPECT_EQ(carried.id, carried.id.toUpper());
    const ActivityLog captured = byTask("pick");  // no task: the suggestion's own id
    // Both sides are compared as parsed objects, so key order and spacing in the stored text do
    // not matter.
    EXPECT_EQ(QJsonDocument::fromJson(captured.details->toUtf8()).object(),
        test::object(R"({"suggestion_id":"pick","title":"Call pick","source":"chat","reason":"You mentioned it"})"));
}

TEST(SuggestionStore, DecliningTheLastBriefPickCompletesTheMorningOnlyAfterAnAcceptance)
{
    // With "one" accepted, declining "two" leaves no open Big 3 pick and at least one taken, so
    // the morning counts as done. With "one" declined the user has refused them all, and no
    // completion is reported.
    for (const SuggestionStatus first : {SuggestionStatus::Accepted, SuggestionStatus::Declined}) {
        SCOPED_TRACE(SuggestionStatuses::rawValue(first).toStdString());
        SuggestionFixture s;
        // Still pending when "two" is declined, so the expected report also proves that an open
        // evening pick does not hold the morning back.
        TaskSuggestion otherSection = briefPick("evening", "c");
        otherSection.targetSection = TaskSuggestion::TargetSection::evening;
        s.f.insert(briefPick("one", "a", first), briefPick("two", "b"), otherSection);

        s.store.decline(s.row("two"));

        EXPECT_EQ(s.mornings, first == SuggestionStatus::Accepted ? QStringList{today} : QStringList{});

        // An evening pick is no part of the morning: declining it leaves
        // the Big 3 and its outcome as they were.
        s.store.decline(s.row("evening"));
        // The list must still hold a single entry: a second report for the same day would make it
        // two.
        EXPECT_EQ(s.mornings, first == SuggestionStatus::Accepted ? QStringList{today} : QStringList{});
        EXPECT_EQ(s.row("one").status, first);
        EXPECT_EQ(s.row("two").status, SuggestionStatus::Declined);
    }
}

TEST(SuggestionStore, CompletingACarriedTaskAcceptsItsLeftoversOfEveryDay)
{
    for (const bool alreadyDone : {false, true}) {
        SCOPED_TRACE(alreadyDone ? "already completed" : "open");
        SuggestionFixture s;
        TaskSuggestion earlier = carry("earlier", "a");
        // Dated one day earlier than the active day. Completing the task settles this one too,
        // whereas a placement settles only the active day's leftovers.
        earlier.date = QStringLiteral("2026-03-09");
        const WendrilTask a = alreadyDone ? test::completed(leftover("a"), test::utc(2026, 3, 9, 20, 0, 0)) : leftover("a");
        s.f.insert(a, carry("s", "a"), earlier, carry("other", "b"));

        s.store.completeCarriedTask("a");

        EXPECT_TRUE(s.taskRow("a").completed);
        EXPECT_EQ(s.row("s").status, SuggestionStatus::Accepted);
        EXPECT_EQ(s.row("earlier").status, SuggestionStatus::Accepted);
        EXPECT_EQ(s.row("other").status, SuggestionStatus::Pending);
        // The task does not change when it was already completed, so there is no step to undo,
        // although its leftovers are accepted; the rest of the loop body needs such a step.
        if (alreadyDone) {
            EXPECT_TRUE(s.history.undoStack().empty());
            continue;
        }
        ASSERT_EQ(s.history.undoStack().size(), 1u);
        ASSERT_TRUE(s.history.undo());
        EXPECT_FALSE(s.taskRow("a").completed);
        EXPECT_EQ(s.row("s").status, SuggestionStatus::Pending);
        EXPECT_EQ(s.row("earlier").status, SuggestionStatus::Pending);
    }
}

TEST(SuggestionStore, CaptureGhostsAreWatchedOnlyWhileSwitchedOn)
{
    SuggestionFixture s;
    // The carried leftover is there to be ignored: only the two capture picks may appear in the
    // list.
    s.f.insert(capturePick("older", test::utc(2026, 3, 10, 7, 0, 0)),
        capturePick("newer", test::utc(2026, 3, 10, 8, 0, 0)), carry("carried", "a"));
    int notices = 0;
    QObject::connect(&s.store, &SuggestionStore::captureGhostsChanged, [&] { ++notices; });
    EXPECT_TRUE(s.store.captureGhosts().empty()) << "nothing starts by itself";

    // The second call finds the watch already running and must not start or announce it again,
    // hence the single notice below. No events are pumped in between, so the first list has to be
    // ready when the call returns.
    s.store.observeCaptureGhosts(true);
    s.store.observeCaptureGhosts(true);
    // Newest first by creation time: 08:00 comes before 07:00. The pick of 08:30 added below
    // therefore moves to the front.
    EXPECT_EQ(test::ids(s.store.captureGhosts()), (QStringList{"newer", "older"}));
    EXPECT_EQ(notices, 1);

    // Another connection's commit is heard too.
    const std::unique_ptr<DatabaseManager> other = s.f.otherConnection();
    other->dbWriter().write(
        [](Database& db) { Records::insert(db, capturePick("newest", test::utc(2026, 3, 10, 8, 30, 0))); });
    ASSERT_TRUE(test::processEventsUntil([&] { return s.store.captureGhosts().size() == 3; }));
    EXPECT_EQ(s.store.captureGhosts().front().id, QStringLiteral("newest"));
    EXPECT_EQ(notices, 2);

    // Switching off empties the list at once, without waiting for events.
    s.store.observeCaptureGhosts(false);
    EXPECT_TRUE(s.store.captureGhosts().empty());
    s.f.insert(capturePick("later", test::utc(2026, 3, 10, 8, 45, 0)));
    // Gives a delivery that should no longer happen time to arrive; an immediate check would pass
    // even with the watch still running.
    test::processEventsUntil([] { return false; }, 50);
    EXPECT_TRUE(s.store.captureGhosts().empty());
}

}  // namespace
}  // namespace wendril::stores
