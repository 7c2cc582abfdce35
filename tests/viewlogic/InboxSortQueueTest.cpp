/*
 * Checks the run that walks through the inbox one task at a time, from its key bindings and
 * offered actions to going back and forward. groups splits the tasks, the undated fresh ones
 * become the queue's ids, and answer moves position past the answered task and keeps the undo
 * depth it was given. back moves the last answer to takenBack together with its undo steps, and
 * forward brings it back. The queue changes no task itself, so the session fixture joins it to a
 * database and an undo history, which have to move in step with it.
 */
#include "viewlogic/InboxSortQueue.h"

#include "coding/Records.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writes/TaskActionHistory.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::utc;
using Action = InboxSortQueue::Action;
using Handoff = InboxSortQueue::Handoff;
using HandoffChange = InboxSortQueue::HandoffChange;
using HandoffWrite = InboxSortQueue::HandoffWrite;
using Ending = InboxSortQueue::Ending;

// Builds the sets of open or stale ids that the queue is asked about; it keeps no such set itself.
QSet<QString> idSet(std::initializer_list<const char*> ids)
{
    QSet<QString> result;
    for (const char* id : ids)
        result.insert(QString::fromUtf8(id));
    return result;
}

const QSet<QString> allOpen = idSet({"a", "b", "c", "d", "e"});

// A planned day is what moves a task out of the undated groups, so this helper makes the scheduled
// ones.
WendrilTask planned(const QString& id)
{
    WendrilTask t = test::task(id);
    t.plannedAt = utc(2026, 3, 12, 9, 0, 0);
    return t;
}

// The rows stand in the order of allActions, so the loop checks the order along with the texts.
// Drop shows why raw value and label are separate: it is stored as "drop" and shown as "Let go".
TEST(InboxSortQueueActions, RawValuesLabelsAndKeysInOrder)
{
    struct Row {
        Action action;
        const char* raw;
        const char* label;
        const char* key;
    };
    const Row rows[] = {{Action::Today, "today", "Add to Today", "T"}, {Action::Schedule, "schedule", "Schedule", "S"},
        {Action::Move, "move", "Move", "M"}, {Action::Someday, "someday", "Someday", "O"},
        {Action::Waiting, "waiting", "Waiting", "W"}, {Action::Done, "done", "Done", "D"},
        {Action::Drop, "drop", "Let go", "X"}, {Action::Skip, "skip", "Skip", "\u2192"}};
    ASSERT_EQ(std::size(rows), InboxSortQueue::allActions.size());
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(InboxSortQueue::allActions[i], row.action) << row.raw;
        EXPECT_EQ(InboxSortQueue::rawValue(row.action), row.raw);
        EXPECT_EQ(InboxSortQueue::label(row.action), QString::fromUtf8(row.label));
        EXPECT_EQ(InboxSortQueue::keyLabel(row.action), QString::fromUtf8(row.key));
        EXPECT_EQ(InboxSortQueue::actionFromRawValue(row.raw), row.action);
    }
    // Raw values match by exact case, so the capital T finds nothing, and an empty text gives
    // nullopt as well.
    EXPECT_EQ(InboxSortQueue::actionFromRawValue("Today"), std::nullopt);
    EXPECT_EQ(InboxSortQueue::actionFromRawValue(""), std::nullopt);
}

struct KeyRow {
    std::string name;
    QString characters;
    std::uint16_t keyCode;
    std::optional<Action> expected;
};

class InboxSortQueueKeys : public ::testing::TestWithParam<KeyRow> {};

// The typed text is tried first, and text made only of ASCII decides alone: "q" on the T key does
// nothing. Empty text or text with other characters falls back to the key code, so "xч" on key 39
// means Schedule and not Drop.
TEST_P(InboxSortQueueKeys, TypedCharactersThenThePhysicalKey)
{
    const KeyRow& row = GetParam();
    EXPECT_EQ(InboxSortQueue::actionForKey(row.characters, row.keyCode), row.expected);
}

// xkb key codes: T 28, S 39, M 58, O 32, W 25, D 40, X 53; Q is 24.
INSTANTIATE_TEST_SUITE_P(Rows, InboxSortQueueKeys,
    ::testing::Values(KeyRow{"LowerX", "x", 53, Action::Drop}, KeyRow{"UpperX", "X", 0, Action::Drop},
        KeyRow{"LowerT", "t", 28, Action::Today}, KeyRow{"LetterO", "o", 32, Action::Someday},
        KeyRow{"CyrillicOnXKey", QString::fromUtf8("ч"), 53, Action::Drop},
        KeyRow{"GreekOnWKey", QString::fromUtf8("ς"), 25, Action::Waiting},
        KeyRow{"NoCharactersOnDKey", "", 40, Action::Done},
        KeyRow{"AsciiQOnTKeyDecidesAlone", "q", 28, std::nullopt},
        KeyRow{"AsciiWordMatchesNothing", "skip", 28, std::nullopt},
        KeyRow{"ArrowCharacterOnUnknownKey", QString::fromUtf8("\u2192"), 114, std::nullopt},
        KeyRow{"CyrillicOnUnknownKey", QString::fromUtf8("й"), 24, std::nullopt},
        KeyRow{"MixedAsciiAndCyrillicUsesKey", QString::fromUtf8("xч"), 39, Action::Schedule}),
    test::RowName());

// The text must be one whole key letter, so "tt" and "skip" match nothing. The arrow is the label
// of Skip but not a key for it here.
TEST(InboxSortQueueActions, ForKeyIgnoresCaseAndLeavesSkipOut)
{
    EXPECT_EQ(InboxSortQueue::actionForKey("x"), Action::Drop);
    EXPECT_EQ(InboxSortQueue::actionForKey("X"), Action::Drop);
    EXPECT_EQ(InboxSortQueue::actionForKey("m"), Action::Move);
    EXPECT_EQ(InboxSortQueue::actionForKey(QString::fromUtf8("\u2192")), std::nullopt);
    EXPECT_EQ(InboxSortQueue::actionForKey("skip"), std::nullopt);
    EXPECT_EQ(InboxSortQueue::actionForKey("tt"), std::nullopt);
    EXPECT_EQ(InboxSortQueue::actionForKey(""), std::nullopt);
    // Seven physical keys stand for the eight actions less Skip.
    EXPECT_EQ(InboxSortQueue::physicalKeys().size(), 7u);
}

// The offer depends on three things: a note gets Move and Skip alone, a finished task loses
// Waiting, and a home that refuses let-go loses Drop.
TEST(InboxSortQueueActions, OfferedAnswersByKindStateAndHome)
{
    const auto refusesNothing = [](const WendrilTask&) { return false; };
    const auto refusesAll = [](const WendrilTask&) { return true; };
    const std::vector<Action> all(InboxSortQueue::allActions.begin(), InboxSortQueue::allActions.end());

    WendrilTask note = test::task("n");
    note.taskType = 0;
    EXPECT_EQ(InboxSortQueue::actions(note), (std::vector<Action>{Action::Move, Action::Skip}));
    EXPECT_EQ(InboxSortQueue::actions(note, refusesNothing), (std::vector<Action>{Action::Move, Action::Skip}));

    EXPECT_EQ(InboxSortQueue::actions(test::task("a")), all);
    EXPECT_EQ(InboxSortQueue::actions(test::task("a"), refusesAll),
        (std::vector<Action>{Action::Today, Action::Schedule, Action::Move, Action::Someday, Action::Waiting,
            Action::Done, Action::Skip}));

    // Completed, trashed and archived tasks share this list: the full one without Waiting.
    const std::vector<Action> finished{Action::Today, Action::Schedule, Action::Move, Action::Someday, Action::Done,
        Action::Drop, Action::Skip};
    EXPECT_EQ(InboxSortQueue::actions(test::completed(test::task("c"), utc(2026, 3, 2, 9, 0, 0))), finished);
    WendrilTask trashed = test::task("t");
    trashed.trashedAt = utc(2026, 3, 2, 9, 0, 0);
    EXPECT_EQ(InboxSortQueue::actions(trashed), finished);
    WendrilTask archived = test::task("r");
    archived.archived = true;
    // Both rules apply together here, so Waiting goes because the task is archived and Drop
    // because its home refuses.
    EXPECT_EQ(InboxSortQueue::actions(archived, refusesAll),
        (std::vector<Action>{Action::Today, Action::Schedule, Action::Move, Action::Someday, Action::Done,
            Action::Skip}));
}

// A planned day wins over the stale mark: ps is in the stale set and still lands in scheduled.
// Each group keeps the order of the input.
TEST(InboxSortQueueGroups, ThreeGroupsInInputOrder)
{
    const std::vector<WendrilTask> tasks{test::task("a"), planned("p1"), test::task("s1"), test::task("b"),
        planned("ps"), test::task("s2")};
    const auto groups = InboxSortQueue::groups(tasks, idSet({"s1", "s2", "ps"}));
    EXPECT_EQ(test::ids(groups.toTriage), QStringList({"a", "b"}));
    EXPECT_EQ(test::ids(groups.scheduled), QStringList({"p1", "ps"})) << "a planned task is scheduled, stale or not";
    EXPECT_EQ(test::ids(groups.stale), QStringList({"s1", "s2"}));
    // Counts the two to triage and the two stale ones; the scheduled tasks have a date and are
    // left out.
    EXPECT_EQ(groups.undatedCount(), 4);

    // Built from tasks, the queue takes the toTriage group alone, so stale and scheduled tasks are
    // not walked through.
    const InboxSortQueue queue(tasks, idSet({"s1", "s2", "ps"}));
    EXPECT_EQ(queue.ids, QStringList({"a", "b"}));
    EXPECT_EQ(queue.position, 0);
}

// Planned tasks don't count, so an inbox holding just those is still InboxZero and has no
// announcement. Stale tasks without fresh ones give NothingToSort, and otherwise Left carries the
// number of fresh ones.
TEST(InboxSortQueueEnding, FromTheToSortAndStaleCounts)
{
    struct Row {
        std::vector<WendrilTask> tasks;
        QSet<QString> stale;
        Ending ending;
        std::optional<QString> announcement;
    };
    const Row rows[] = {
        {{}, {}, {Ending::Kind::InboxZero, 0}, std::nullopt},
        {{planned("p")}, {}, {Ending::Kind::InboxZero, 0}, std::nullopt},
        {{test::task("s"), planned("p")}, idSet({"s"}), {Ending::Kind::NothingToSort, 0}, "Nothing left to sort"},
        {{test::task("a"), test::task("s")}, idSet({"s"}), {Ending::Kind::Left, 1}, "1 task left to sort"},
        {{test::task("a"), test::task("b")}, {}, {Ending::Kind::Left, 2}, "2 tasks left to sort"},
    };
    for (const Row& row : rows) {
        const Ending ending = Ending::of(InboxSortQueue::groups(row.tasks, row.stale));
        EXPECT_EQ(ending, row.ending);
        EXPECT_EQ(ending.announcement(), row.announcement);
    }
    // The number in the announcement has no thousands separator: 1234, not 1,234.
    std::vector<WendrilTask> many;
    for (int i = 0; i < 1234; ++i)
        many.push_back(test::task(QString::number(i)));
    EXPECT_EQ(Ending::of(InboxSortQueue::groups(many, {})).announcement(), "1234 tasks left to sort");
}

// Tells whether a picker did something that answers the task. A new deadline, title or sort index
// leaves it unanswered, while a change of home, plan, section or state counts.
TEST(InboxSortQueuePicker, OnlyPlaceAndStateCount)
{
    const WendrilTask base = test::task("a");
    EXPECT_FALSE(InboxSortQueue::pickerChangedTask(base, base));
    EXPECT_TRUE(InboxSortQueue::pickerChangedTask(base, std::nullopt)) << "a deleted task counts as changed";

    struct Row {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(WendrilTask&);
        bool counts;
    };
    const Row rows[] = {
        {"deadline", [](WendrilTask& t) { t.dueAt = utc(2026, 4, 1, 9, 0, 0); }, false},
        {"title", [](WendrilTask& t) { t.title = "Renamed"; }, false},
        {"sort index", [](WendrilTask& t) { t.sortIndex = 4.0; }, false},
        {"pillar id", [](WendrilTask& t) { t.parentableId = "f1"; }, true},
        {"home type", [](WendrilTask& t) { t.parentableType = "Project"; }, true},
        {"plan day", [](WendrilTask& t) { t.plannedAt = utc(2026, 4, 1, 9, 0, 0); }, true},
        {"someday", [](WendrilTask& t) { t.someday = true; }, true},
        {"section", [](WendrilTask& t) { t.pinnedType = 0; }, true},
        {"completed", [](WendrilTask& t) { t.completed = true; }, true},
        {"canceled", [](WendrilTask& t) { t.canceled = true; }, true},
        {"archived", [](WendrilTask& t) { t.archived = true; }, true},
        {"trash", [](WendrilTask& t) { t.trashedAt = utc(2026, 4, 1, 9, 0, 0); }, true},
    };
    for (const Row& row : rows) {
        // Each row starts from a new copy of base, so an earlier change can't make a later row
        // count.
        WendrilTask after = base;
        row.change(after);
        EXPECT_EQ(InboxSortQueue::pickerChangedTask(base, after), row.counts) << row.what;
    }
}

// A change holds the handoff before and after. undo writes the one before, redo the one after, and
// where that side is empty the write is a clear.
TEST(InboxSortQueueHandoff, ChangeAndItsWrites)
{
    FollowUp followUp;
    followUp.personName = "Ana";
    followUp.followUpOn = "2026-03-20";
    const Handoff ana = Handoff::of(followUp);
    EXPECT_EQ(ana, (Handoff{"Ana", "2026-03-20"}));
    const Handoff later{"Ana", "2026-03-27"};

    // The added parentheses are needed because the macro would otherwise split its argument at the
    // comma in the braces.
    EXPECT_FALSE((HandoffChange{std::nullopt, std::nullopt}.isChange()));
    EXPECT_FALSE((HandoffChange{ana, ana}.isChange()));
    EXPECT_TRUE((HandoffChange{ana, later}.isChange()));
    EXPECT_TRUE((HandoffChange{std::nullopt, ana}.isChange()));
    EXPECT_TRUE((HandoffChange{ana, Handoff{"Bo", "2026-03-20"}}.isChange()));

    const HandoffChange opened{std::nullopt, ana};
    EXPECT_TRUE(opened.undo().isClear());
    EXPECT_EQ(opened.redo(), HandoffWrite::setting(ana));
    const HandoffChange closed{ana, std::nullopt};
    EXPECT_EQ(closed.undo(), HandoffWrite::setting(ana));
    EXPECT_EQ(closed.redo(), HandoffWrite::clear());
}

TEST(InboxSortQueueRun, EmptyRunIsFinishedAtOnce)
{
    // The braces matter: with QStringList() in their place the line would declare a function and
    // no queue.
    const InboxSortQueue queue(QStringList{});
    EXPECT_TRUE(queue.isFinished({}));
    EXPECT_EQ(queue.progressLabel(allOpen), std::nullopt);
    EXPECT_EQ(queue.currentId(allOpen), std::nullopt);
    EXPECT_FALSE(queue.canGoBack());
    EXPECT_EQ(queue.nextForward(), std::nullopt);
    EXPECT_EQ(queue.lastAnswer(), std::nullopt);
}

// Position counts places in the run and not open tasks. After a and b it is 2, shown as "3 of 5";
// with c and d gone the current task is e at index 4, shown as "5 of 5".
TEST(InboxSortQueueRun, VanishedTasksArePassedOverAndStillCounted)
{
    InboxSortQueue queue(QStringList{"a", "b", "c", "d", "e"});
    queue.answer("a", 0);
    queue.answer("b", 1);
    EXPECT_EQ(queue.progressLabel(allOpen), "3 of 5");
    // c and d were finished in another window.
    const QSet<QString> openNow = idSet({"c", "e"});
    EXPECT_EQ(queue.currentId(idSet({"e"})), "e");
    EXPECT_EQ(queue.progressLabel(idSet({"e"})), "5 of 5");
    EXPECT_EQ(queue.currentIndex(openNow), 2);
    // Answering e moves the position to 5, the end of the run. The search for the next task goes
    // forward only, so the open c is not offered again.
    queue.answer("e", 2);
    EXPECT_TRUE(queue.isFinished(openNow)) << "c lies before the position now";
}

TEST(InboxSortQueueRun, AnswersBehindOrOutsideTheRunAreIgnored)
{
    InboxSortQueue queue(QStringList{"a", "b", "c"});
    // b has index 1, so the position becomes 2. a is passed without an entry of its own, which is
    // why one answer is recorded.
    queue.answer("b", 4);
    EXPECT_EQ(queue.position, 2) << "answering ahead passes a without an answer";
    EXPECT_EQ(queue.answers.size(), 1u);
    // Compares the whole queue, so an ignored answer must leave position, answers and takenBack as
    // they were. a and b now lie behind the position, and zz was never in the run.
    const InboxSortQueue before = queue;
    queue.answer("a", 5);
    queue.answer("zz", 5);
    queue.answer("b", 5);
    EXPECT_EQ(queue, before);
}

// Both calls must leave the queue equal to a new one, so a caller can try them without checking
// first.
TEST(InboxSortQueueRun, BackAndForwardWithoutAnythingReturnNothing)
{
    InboxSortQueue queue(QStringList{"a"});
    EXPECT_EQ(queue.back({}), std::nullopt);
    EXPECT_EQ(queue.forward(), std::nullopt);
    EXPECT_EQ(queue, InboxSortQueue(QStringList{"a"}));
}

TEST(InboxSortQueueRun, BackToAnAnswerMadeAheadRestoresItsTask)
{
    InboxSortQueue queue(QStringList{"a", "b", "c"});
    // The third argument is the undo depth before the answer. The stored answer also keeps index
    // 2, which back uses to find the place again.
    queue.answer("c", 3);
    const InboxSortQueue::Answer answered{"c", 2, 3, std::nullopt};
    EXPECT_EQ(queue.lastAnswer(), answered);
    EXPECT_TRUE(queue.canGoBack());
    const auto back = queue.back({});
    ASSERT_TRUE(queue.nextForward());
    EXPECT_EQ(queue.nextForward()->answer, answered);
    EXPECT_FALSE(queue.canGoBack());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->index, 2);
    // Back returns to the place of the answer and not to where the run stood before it, so c is
    // current again although a and b are still open.
    EXPECT_EQ(queue.position, 2);
    EXPECT_EQ(queue.currentId(idSet({"a", "b", "c"})), "c");
}

// A task can get a new id in the middle of a run. The old id may sit in the ids, in the answers
// and inside the kept undo steps, and one left behind would make forward work on a task that no
// longer exists.
TEST(InboxSortQueueRun, RemapReKeysIdsAnswersAndTakenBackSteps)
{
    // The id stands in the run twice, to show that both places are renamed.
    InboxSortQueue queue(QStringList{"local", "b", "local"});
    queue.answer("local", 0);
    queue.answer("b", 1);
    TaskActionHistory::Action step;
    step.changes.push_back(TaskActionHistory::Change::title("local", "Old", "New"));
    step.changes.push_back(TaskActionHistory::Change::title("b", "B", "B2"));
    // The first call takes back b and the second local, so takenBack holds b at 0 and local at 1.
    // forward takes from the end, which makes local the next one.
    queue.back({step});
    queue.back({step});

    // Renaming an id to itself must change nothing.
    InboxSortQueue same = queue;
    same.remapTaskId("local", "local");
    EXPECT_EQ(same, queue);

    queue.remapTaskId("local", "server");
    EXPECT_EQ(queue.ids, QStringList({"server", "b", "server"}));
    ASSERT_EQ(queue.takenBack.size(), 2u);
    EXPECT_EQ(queue.takenBack[1].answer.taskId, "server");
    EXPECT_EQ(queue.takenBack[0].answer.taskId, "b");
    for (const auto& entry : queue.takenBack) {
        EXPECT_EQ(entry.steps[0].changes[0].taskId, "server");
        EXPECT_EQ(entry.steps[0].changes[1].taskId, "b");
    }
    EXPECT_EQ(queue.forward()->answer.taskId, "server");
    EXPECT_EQ(queue.answers.back().taskId, "server");
}

// The sorting session as its owner drives it: every answer writes through a
// real undo history over a database, Back undoes down to the answer's depth
// and Forward redoes the steps it kept.
class InboxSortSession : public ::testing::Test {
protected:
    // history is built from the database and the clock, so both have to be declared above it.
    std::unique_ptr<DatabaseQueue> db = test::migratedMemoryDatabase();
    FixedClock clock{utc(2026, 3, 10, 9, 0, 0)};
    TaskActionHistory history{*db, clock, [] { return Calendar(QTimeZone("Europe/Berlin")); }};
    InboxSortQueue queue;
    // The history depth when the run starts. Going back through the whole run must end exactly
    // here.
    int startDepth = 0;

    // Task d is edited before the run but is not part of it. That puts one step into the history
    // below startDepth, which lets a test notice an undo that reaches too far.
    void SetUp() override
    {
        db->write([](Database& d) {
            for (const char* id : {"a", "b", "c", "d"})
                Records::insert(d, test::task(id, QStringLiteral("Task ") + id));
        });
        // Something the user did before the run.
        writeTask("d", [](WendrilTask& t) { t.title = "Earlier edit"; });
        queue = InboxSortQueue(QStringList{"a", "b", "c"});
        startDepth = history.depth();
    }

    WendrilTask stored(const QString& id)
    {
        return db->read([&](Database& d) { return test::stored(d, id); });
    }

    // Reads the row first, because the history needs the state from before the change as well as
    // the one after it. The save and the record belong together: without the record, Back would
    // have nothing to undo.
    void writeTask(const QString& id, void (*change)(WendrilTask&))
    {
        const WendrilTask before = stored(id);
        WendrilTask after = before;
        change(after);
        db->write([&](Database& d) { Records::save(d, after); });
        history.record(before, after);
    }

    // Asks the database anew on each call, so a task finished, moved or renamed in the meantime is
    // judged by its present row. An id counts as open while its task is active and in the inbox.
    QSet<QString> openIds()
    {
        QSet<QString> result;
        for (const QString& id : queue.ids) {
            const WendrilTask t = stored(id);
            if (t.isActive() && t.isInbox())
                result.insert(id);
        }
        return result;
    }

    // Done and Someday write to the task; with another action, such as Skip, the queue just moves
    // on. There must be a current task, since the optional is dereferenced unchecked.
    void answer(Action action)
    {
        const QString id = *queue.currentId(openIds());
        // Read before the write, so that undoing down to this depth removes what the answer wrote.
        // Taken afterwards, it would leave that write in place.
        const int depth = history.depth();
        if (action == Action::Done)
            writeTask(id, [](WendrilTask& t) { t.completed = true; t.completedAt = QDateTime::fromSecsSinceEpoch(0); });
        else if (action == Action::Someday)
            writeTask(id, [](WendrilTask& t) { t.someday = true; });
        queue.answer(id, depth);
    }

    // Undoes first and moves the queue only if that worked, so a failed undo leaves the run where
    // it was.
    bool back()
    {
        const std::optional<InboxSortQueue::Answer> last = queue.lastAnswer();
        if (!last)
            return false;
        // The steps are copied before the undo takes them off the history; the queue keeps them
        // for a later forward.
        const auto steps = history.steps(last->depth);
        if (!history.undoDownTo(last->depth))
            return false;
        return queue.back(steps).has_value();
    }

    // nextForward only looks, so the queue still holds the entry if the redo fails. An answer
    // without steps, such as a skip, has nothing to redo and goes straight on.
    bool forward()
    {
        const std::optional<InboxSortQueue::TakenBack> next = queue.nextForward();
        if (!next)
            return false;
        if (!next->steps.empty() && !history.redo(next->steps))
            return false;
        return queue.forward().has_value();
    }
};

// With S as the start depth, Done on a is kept at S and raises the history to S + 1. The skip of b
// is kept at S + 1 and adds nothing, so Someday on c is kept at S + 1 too and ends at S + 2.
TEST_F(InboxSortSession, BackUndoesTheAnswersWritesAndForwardReplaysThem)
{
    answer(Action::Done);
    answer(Action::Skip);
    answer(Action::Someday);
    EXPECT_TRUE(queue.isFinished(openIds()));
    EXPECT_TRUE(stored("a").completed);
    EXPECT_TRUE(stored("c").someday);

    // Undoes from S + 2 to S + 1, which takes back Someday on c and nothing else.
    ASSERT_TRUE(back());
    EXPECT_FALSE(stored("c").someday);
    EXPECT_EQ(queue.currentId(openIds()), "c");
    EXPECT_EQ(queue.progressLabel(openIds()), "3 of 3");
    ASSERT_TRUE(back()) << "the skip wrote nothing and steps back alone";
    EXPECT_TRUE(queue.takenBack.back().steps.empty());
    ASSERT_TRUE(back());
    EXPECT_FALSE(stored("a").completed);
    EXPECT_EQ(history.depth(), startDepth);
    EXPECT_FALSE(queue.canGoBack());
    EXPECT_EQ(stored("d").title, "Earlier edit") << "Back never reaches behind the run";

    const std::vector<InboxSortQueue::Answer> none;
    EXPECT_EQ(queue.answers, none);
    // The entries return in the order they were first given: Done on a, the skip of b, Someday on
    // c. A fourth call finds nothing.
    ASSERT_TRUE(forward());
    EXPECT_TRUE(stored("a").completed);
    ASSERT_TRUE(forward());
    ASSERT_TRUE(forward());
    EXPECT_TRUE(stored("c").someday);
    EXPECT_FALSE(forward());
    ASSERT_EQ(queue.answers.size(), 3u);
    // Forward restores the same depths as before, so Back would work again from here.
    EXPECT_EQ(queue.answers[0].depth, startDepth);
    EXPECT_EQ(queue.answers[1].depth, startDepth + 1);
    EXPECT_EQ(queue.answers[2].depth, startDepth + 1);
    EXPECT_EQ(queue.position, 3);
}

// Both answers are taken back before a gets a different one. The kept steps belong to the old
// course of the run, so the new answer empties takenBack and Done on a can't return.
TEST_F(InboxSortSession, ANewAnswerAfterBackEndsForward)
{
    answer(Action::Done);
    answer(Action::Someday);
    ASSERT_TRUE(back());
    ASSERT_TRUE(back());
    answer(Action::Someday);
    EXPECT_TRUE(queue.takenBack.empty());
    EXPECT_FALSE(forward());
    EXPECT_TRUE(stored("a").someday);
    EXPECT_FALSE(stored("a").completed);
    // The Someday on b was undone as well, so b is open again and follows a.
    EXPECT_EQ(queue.currentId(openIds()), "b");
}

// Renames a task between back and forward, while its Done step waits in takenBack under the old
// id.
TEST_F(InboxSortSession, ReKeyedTaskStillGoesForward)
{
    answer(Action::Done);
    ASSERT_TRUE(back());
    // The server renames "a": the row and every record of it move.
    db->write([](Database& d) { d.execute("UPDATE task SET id = 'server-a' WHERE id = 'a'", {}); });
    // The history and the queue keep ids of their own, so each has to be told about the new one.
    history.remapTaskId("a", "server-a");
    queue.remapTaskId("a", "server-a");
    // openIds looks up the rows by the queue's ids, so this finds the task only once the queue has
    // been remapped.
    EXPECT_EQ(queue.currentId(openIds()), "server-a");
    // The redo uses the steps kept in the queue, and they now name the new id, so the write
    // reaches the renamed row.
    ASSERT_TRUE(forward());
    EXPECT_TRUE(stored("server-a").completed);
    EXPECT_EQ(queue.answers.back().taskId, "server-a");
}

}  // namespace
}  // namespace wendril
