/*
 * Checks how many days in a row a leftover task has been offered again, and what follows from that
 * count: labels, summaries, quiet tasks and which offers may be dismissed. Most tests store tasks,
 * offers and activity events in a fresh in-memory database and let LongCarry rebuild each task's
 * history from those rows. A history joins the days on which the task was offered with the last
 * event that counts as a touch, and the count runs back over the offered days to that touch.
 * Offers are named task-day, such as t-3, and the expected maps use those names as keys.
 */
#include "planning/LongCarry.h"

#include "coding/Records.h"
#include "models/ActivityLog.h"
#include "support/TestDatabase.h"
#include "support/WriteFixtures.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace wendril {
namespace {

using LongCarry::Activity;
using Status = SuggestionStatus;

// Days are reckoned in Berlin, so a day's string and its UTC date differ
// around midnight and the active day turns at 05:00 local time.
const Calendar berlin(QTimeZone("Europe/Berlin"));

// A moment of March 2026 on Berlin's clock.
QDateTime on(int day, int hour, int minute = 0, int millisecond = 0)
{
    // Milliseconds can be set because one test compares an event and a suggestion made at exactly
    // the same moment.
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, 0, millisecond), berlin.timeZone());
}

// The zero padding matters: day strings are compared with stored and computed ones, where 3 March
// is 2026-03-03.
QString march(int day)
{
    return QString::asprintf("2026-03-%02d", day);
}

QString plannedMove(std::optional<QDateTime> from, std::optional<QDateTime> to)
{
    return ScheduleChangeDetails::json(from, to);
}

// Details of a plan change that does not say where the task came from.
QString plannedTo(const QDateTime& to)
{
    // The missing from key differs from a from that is null. The first leaves the earlier plan
    // unknown, the second records that there was none.
    return QStringLiteral(R"({"planned_at":{"to":"%1"}})").arg(ScheduleChangeDetails::formatDate(to));
}

// The creation time lies thirty days before March, well ahead of the offers and events in these
// tests.
WendrilTask task(const QString& id, std::optional<QDateTime> plannedAt = {})
{
    WendrilTask t = test::task(id, QStringLiteral("Task ") + id, on(1, 0).addDays(-30));
    t.plannedAt = plannedAt;
    return t;
}

// The engine offers a leftover at the start of the active day; an offer left
// unanswered is resolved at the start of the next one.
TaskSuggestion carry(const QString& taskId, int day, Status status = Status::Pending)
{
    // The id joins task and day, so storing an offer and building it again with the same arguments
    // gives the same id. Its creation at 05:30 falls just after the active day has turned at
    // 05:00.
    return TaskSuggestion::make(QStringLiteral("%1-%2").arg(taskId).arg(day), march(day), QStringLiteral("Carried"),
        std::nullopt, SuggestionSource::carryOver(), taskId, TaskSuggestion::TargetSection::other, std::nullopt,
        std::nullopt, status, on(day, 5, 30),
        status == Status::Pending ? std::nullopt : std::optional<QDateTime>(on(day + 1, 5, 30)), std::nullopt,
        std::nullopt);
}

// It refers to the task in the same way as a carry and differs by its source, so tests can tell
// whether a suggestion counts as an offer because of where it came from.
TaskSuggestion brief(const QString& taskId, int day, const QDateTime& createdAt)
{
    return TaskSuggestion::make(QStringLiteral("brief-%1-%2").arg(taskId).arg(day), march(day),
        QStringLiteral("From the brief"), std::nullopt, SuggestionSource::brief(), taskId,
        TaskSuggestion::TargetSection::big3, std::nullopt, std::nullopt, Status::Pending, createdAt, std::nullopt,
        std::nullopt, std::nullopt);
}

// The event is attributed to the user and a manual context. Without details it says nothing about
// a plan change.
ActivityLog event(const QString& taskId, const QString& action, const QDateTime& when,
    std::optional<QString> details = {})
{
    return ActivityLog::makeLocal(taskId, action, ActivityLog::Actor::user, ActivityLog::Context::manual, details,
        when);
}

// Reads the offers back from the table, so the counted rows have gone through storage like the
// history they are compared with.
std::vector<TaskSuggestion> offersOf(Database& db, const QString& taskId)
{
    return Records::fetchAll<TaskSuggestion>(db, QStringLiteral("WHERE source = ? AND source_ref = ?"),
        {SuggestionSource::carryOver().rawValue(), taskId});
}

// Readable on failure.
std::map<std::string, int> plain(const LongCarry::CarryCounts& counts)
{
    // The copy into a standard map also gives a fixed key order, so expected maps can be written
    // in any order and failures print alike.
    std::map<std::string, int> result;
    for (auto entry = counts.cbegin(); entry != counts.cend(); ++entry)
        result[entry.key().toStdString()] = entry.value();
    return result;
}

std::set<std::string> plain(const QSet<QString>& texts)
{
    std::set<std::string> result;
    for (const QString& text : texts)
        result.insert(text.toStdString());
    return result;
}

std::set<std::string> plain(const LongCarry::DaySet& days)
{
    std::set<std::string> result;
    for (const QString& day : days)
        result.insert(day.toStdString());
    return result;
}

// One offer in a fixture: task "t" or "other", on a day of March.
struct Offer {
    const char* task;
    int day;
    Status status = Status::Pending;
};

// Events are written in the order given, which need not be the order of their times. Offers do not
// need a task row for their id; some tests rely on that for other and gone.
void store(Database& db, const std::vector<Offer>& offers, const std::vector<ActivityLog>& events)
{
    for (const Offer& offer : offers)
        Records::save(db, carry(QString::fromLatin1(offer.task), offer.day, offer.status));
    for (const ActivityLog& e : events)
        Records::save(db, e);
}

// The count of an offer goes back over the days on which the engine ran, which are recognised by
// an offer of any task. It ends at an engine day without this task, at the last touch or at a
// closed earlier run. Offers up to and including the day of the touch count as zero.
TEST(LongCarry, CountsOffersOnTheDaysTheEngineRanBackToTheLastTouch)
{
    const QString t = QStringLiteral("t");
    // These offers mark 1 to 5 March as days on which the engine ran. Without them a gap in the
    // offers of t would look like a day without a run.
    const std::vector<Offer> otherEveryDay = {{"other", 1}, {"other", 2}, {"other", 3}, {"other", 4}, {"other", 5}};
    // The list is taken by value, so the case's own offers can be extended and returned without
    // changing the shared list.
    const auto with = [&](std::vector<Offer> offers) {
        offers.insert(offers.end(), otherEveryDay.begin(), otherEveryDay.end());
        return offers;
    };
    struct Case {
        const char* name;
        std::vector<Offer> offers;
        std::vector<ActivityLog> events;
        std::map<std::string, int> expected;  // the counts of the rows of "t"
    };
    // With other offered daily, t on 1, 2 and 4 March counts 1, 2, 1, as the engine ran on the 3rd
    // and left t out. Without other, the 3rd is passed over and the last count is 3. A touch on 3
    // March at noon gives 0 for the 3rd, 1 for the 4th and 2 for the 5th; one on 4 March at 03:00
    // gives the same, since the active day is still the 3rd. The latest touch is found by time:
    // its case lists the older event second.
    const std::vector<Case> cases = {
        {"offered on four engine days in a row", with({{"t", 1}, {"t", 2}, {"t", 3}, {"t", 4}}), {},
            {{"t-1", 1}, {"t-2", 2}, {"t-3", 3}, {"t-4", 4}}},
        {"an engine day without an offer of the task breaks the run", with({{"t", 1}, {"t", 2}, {"t", 4}}), {},
            {{"t-1", 1}, {"t-2", 2}, {"t-4", 1}}},
        {"a day the engine did not run is passed over", {{"t", 1}, {"t", 2}, {"t", 4}}, {},
            {{"t-1", 1}, {"t-2", 2}, {"t-4", 3}}},
        {"a touch counts from the day after it", with({{"t", 2}, {"t", 3}, {"t", 4}, {"t", 5}}),
            {event(t, ActivityLog::Action::titleUpdated, on(3, 12))}, {{"t-2", 0}, {"t-3", 0}, {"t-4", 1}, {"t-5", 2}}},
        {"a touch before 05:00 belongs to the previous active day", with({{"t", 2}, {"t", 3}, {"t", 4}, {"t", 5}}),
            {event(t, ActivityLog::Action::titleUpdated, on(4, 3))}, {{"t-2", 0}, {"t-3", 0}, {"t-4", 1}, {"t-5", 2}}},
        {"the latest touch decides", with({{"t", 1}, {"t", 2}, {"t", 3}, {"t", 4}}),
            {event(t, ActivityLog::Action::titleUpdated, on(2, 12)),
                event(t, ActivityLog::Action::completed, on(1, 12))},
            {{"t-1", 0}, {"t-2", 0}, {"t-3", 1}, {"t-4", 2}}},
        {"pinning and keeping the task on its day are no touch", with({{"t", 1}, {"t", 2}, {"t", 3}, {"t", 4}}),
            {event(t, ActivityLog::Action::pinned, on(2, 12)),
                event(t, LongCarry::reorderedAction, on(3, 9), plannedMove(on(2, 9), on(3, 18))),
                event(t, ActivityLog::Action::scheduled, on(4, 12), plannedMove(on(3, 9), on(4, 9)))},
            {{"t-1", 1}, {"t-2", 2}, {"t-3", 3}, {"t-4", 4}}},
        {"planning the task for another day is a touch", with({{"t", 1}, {"t", 2}, {"t", 3}, {"t", 4}}),
            {event(t, ActivityLog::Action::scheduled, on(3, 12), plannedMove(on(3, 9), on(6, 9)))},
            {{"t-1", 0}, {"t-2", 0}, {"t-3", 0}, {"t-4", 1}}},
        // Without the close, the offers on 5 and 6 March would extend the
        // run of 1 to 3 March, the engine not having run on 4 March.
        {"an expired run of three closes the carry",
            {{"t", 1, Status::Expired}, {"t", 2, Status::Expired}, {"t", 3, Status::Expired}, {"t", 5}, {"t", 6}},
            {}, {{"t-1", 0}, {"t-2", 0}, {"t-3", 0}, {"t-5", 1}, {"t-6", 2}}},
        {"an expired run of two does not", with({{"t", 2, Status::Expired}, {"t", 3, Status::Expired}, {"t", 4}}),
            {}, {{"t-2", 1}, {"t-3", 2}, {"t-4", 3}}},
        {"a declined run of three does not", with({{"t", 1}, {"t", 2}, {"t", 3, Status::Declined}, {"t", 4}}), {},
            {{"t-1", 1}, {"t-2", 2}, {"t-3", 3}, {"t-4", 4}}},
    };
    for (const Case& c : cases) {
        // A new database for each case keeps one case's offers from marking engine days in the
        // next.
        auto queue = test::migratedMemoryDatabase();
        queue->write([&](Database& db) {
            Records::save(db, task(t));
            Records::save(db, task(QStringLiteral("other")));
            store(db, c.offers, c.events);
            // The whole map is compared, so an extra or missing row fails the case as well as a
            // wrong count. Rows that count zero are still present.
            EXPECT_EQ(plain(LongCarry::carryCounts(offersOf(db, t), db, berlin, false)), c.expected) << c.name;
        });
    }
}

// The plan at the moment of the brief has to be rebuilt from the events. The first later change
// tells what it was through its from value; if that is not recorded, the last change before gives
// its to value; with no later change the current plan holds.
TEST(LongCarry, ABriefSuggestionCountsWhenTheTaskWasStillPlannedForAnEarlierDay)
{
    const QString t = QStringLiteral("t");
    // The 123 milliseconds make the case with an event at this very moment depend on times
    // compared below the second.
    const QDateTime made = on(3, 7, 0, 123);  // the brief for 3 March
    struct Case {
        const char* name;
        std::optional<QDateTime> plannedNow;
        std::vector<ActivityLog> events;
        bool offered;
    };
    // In the first case the task is now planned for 3 March, but the change at 09:00 came from 2
    // March, so at 07:00 it was a leftover. In the equal moment case the event moves the plan from
    // the 5th to the 2nd; taken as a later change it would give the 5th and the brief would not
    // count. A plan for 00:30 on 3 March in Berlin is 23:30 on the 2nd in UTC, so reckoning in UTC
    // would wrongly make it an earlier day.
    const std::vector<Case> cases = {
        {"planned for the day before when it was made", on(3, 9),
            {event(t, ActivityLog::Action::scheduled, on(3, 9), plannedMove(on(2, 9), on(3, 9)))}, true},
        {"planned for the brief's own day when it was made", on(6, 9),
            {event(t, ActivityLog::Action::scheduled, on(3, 9), plannedMove(on(3, 8), on(6, 9)))}, false},
        {"unplanned when it was made", on(3, 9),
            {event(t, ActivityLog::Action::scheduled, on(3, 9), plannedMove(std::nullopt, on(3, 9)))}, false},
        {"made after the last change, still planned for an earlier day", on(2, 9),
            {event(t, ActivityLog::Action::scheduled, on(1, 9), plannedMove(std::nullopt, on(2, 9)))}, true},
        {"made after the last change, unplanned now", std::nullopt,
            {event(t, ActivityLog::Action::scheduled, on(1, 9), plannedMove(on(2, 9), on(2, 10)))}, false},
        {"planned late on the day before, in the calendar's zone", on(2, 23, 30), {}, true},
        {"planned just after midnight of its own day, in the calendar's zone", on(3, 0, 30), {}, false},
        {"a change at the very moment counts as made before it", on(3, 9),
            {event(t, ActivityLog::Action::scheduled, made, plannedMove(on(5, 9), on(2, 9))),
                event(t, ActivityLog::Action::pinned, on(3, 9), plannedTo(on(3, 9)))},
            true},
        {"a later change that does not say where from, with none before", on(3, 9),
            {event(t, ActivityLog::Action::pinned, on(3, 9), plannedTo(on(3, 9)))}, false},
        {"events without a plan change are left out of the plan", on(2, 9),
            {event(t, ActivityLog::Action::titleUpdated, on(3, 9)),
                event(t, ActivityLog::Action::moved, on(3, 10), QStringLiteral("not json"))},
            true},
    };
    for (const Case& c : cases) {
        auto queue = test::migratedMemoryDatabase();
        queue->write([&](Database& db) {
            Records::save(db, task(t, c.plannedNow));
            Records::save(db, task(QStringLiteral("other")));
            // The carries of t leave out 3 March, so that day can enter its offered days through
            // the brief alone. The offer of other makes it an engine day all the same.
            store(db, {{"t", 1}, {"t", 2}, {"t", 4}, {"other", 3}}, c.events);
            Records::save(db, brief(t, 3, made));
            const auto tasks = LongCarry::tasksById({t}, db);
            const LongCarry::History history = LongCarry::histories({t}, tasks, db, berlin).value(t);
            EXPECT_EQ(history.offeredDays.contains(march(3)), c.offered) << c.name;
        });
    }
}

// Three outcomes have to stay apart: a known plan date, known to have no plan, and not recorded.
// Treating the last as no plan would turn missing information into a fact.
TEST(LongCarry, ThePlanAtAMomentTellsUnplannedFromUnknown)
{
    using V = RecordedScheduleValue;
    // Both changes happen at noon, after the 07:00 moment that is asked about, so the answer
    // depends on what they say about the earlier plan.
    const Activity unknownFrom{ActivityLog::Action::pinned, plannedTo(on(4, 9)), on(3, 12)};
    const Activity fromNothing{ActivityLog::Action::scheduled, plannedMove(std::nullopt, on(4, 9)), on(3, 12)};
    struct Case {
        const char* name;
        std::optional<QDateTime> current;
        std::vector<Activity> activity;
        V expected;
    };
    const std::vector<Case> cases = {
        {"no change since, planned now", on(4, 9), {}, V::date(on(4, 9))},
        {"no change since, unplanned now", std::nullopt, {}, V::cleared()},
        {"a later change from no plan day", on(4, 9), {fromNothing}, V::cleared()},
        {"a later change that does not say where from", on(4, 9), {unknownFrom}, V::notRecorded()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LongCarry::plannedValue(on(3, 7), c.current, c.activity), c.expected) << c.name;
}

// The brief on 3 March closes the gap between the carries on the 2nd and the 4th, so t-4 counts 4
// instead of 1. On 4 March a carry exists already, and a day counts once however many suggestions
// it has.
TEST(LongCarry, ACountedBriefFillsTheRunAndABriefOnACarryDayAddsNothing)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        const QString t = QStringLiteral("t");
        // The plan for 2 March makes the task a leftover on both brief days, which is what lets
        // those briefs qualify.
        Records::save(db, task(t, on(2, 9)));
        store(db, {{"t", 1}, {"t", 2}, {"t", 4}, {"other", 3}}, {});
        Records::save(db, brief(t, 3, on(3, 6)));
        Records::save(db, brief(t, 4, on(4, 6)));
        EXPECT_EQ(plain(LongCarry::carryCounts(offersOf(db, t), db, berlin, false)),
            (std::map<std::string, int>{{"t-1", 1}, {"t-2", 2}, {"t-4", 4}}));
        const auto history = LongCarry::histories({t}, LongCarry::tasksById({t}, db), db, berlin).value(t);
        EXPECT_EQ(plain(history.offeredDays),
            (std::set<std::string>{"2026-03-01", "2026-03-02", "2026-03-03", "2026-03-04"}));
    });
}

// One call serves several tasks, so rows must not leak from one to another. The ids cover a stored
// task, one with rows but no task, one without rows, and a repeated id.
TEST(LongCarry, HistoriesReadEveryIdFromItsRowsInOnePass)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        const QString kept = QStringLiteral("kept"), gone = QStringLiteral("gone"), idle = QStringLiteral("idle");
        Records::save(db, task(kept, on(6, 0, 30)));  // still 5 March in UTC
        Records::save(db, task(idle));
        // No task is saved for gone, yet its offers and events still have to form a history.
        store(db, {{"kept", 1}, {"kept", 2}, {"gone", 1}, {"gone", 2, Status::Expired}},
            {event(kept, ActivityLog::Action::pinned, on(2, 10)),
                event(gone, ActivityLog::Action::titleUpdated, on(2, 3, 30))});
        // A timestamp SQLite cannot read: the event is left out entirely.
        const ActivityLog unreadable = event(kept, ActivityLog::Action::titleUpdated, on(9, 10));
        // The event is saved normally first and its timestamp overwritten afterwards, since the
        // record itself holds a real date. If it were still read, its 9 March would replace the 2
        // March touch expected below.
        Records::save(db, unreadable);
        db.execute(QStringLiteral("UPDATE activity_log SET timestamp = ? WHERE id = ?"),
            {QStringLiteral("sometime"), unreadable.id});
        // Suggestions of other sources and undated ones are not offers.
        Records::save(db, TaskSuggestion::make(QStringLiteral("chat"), march(3), QStringLiteral("x"), std::nullopt,
                              SuggestionSource::chat(), kept, std::nullopt, std::nullopt, std::nullopt,
                              Status::Pending, on(3, 6), std::nullopt, std::nullopt, std::nullopt));
        // The new id keeps this row apart from a regular offer, and removing the date takes away
        // the day it could be counted for.
        TaskSuggestion undated = carry(kept, 4);
        undated.id = QStringLiteral("undated");
        undated.date.reset();
        Records::save(db, undated);

        // The repeated kept must not add a second entry or double its rows: four ids give three
        // histories.
        const QStringList ids = {kept, gone, idle, kept};
        const auto tasks = LongCarry::tasksById(ids, db);
        EXPECT_EQ(plain(QSet<QString>(tasks.keyBegin(), tasks.keyEnd())), (std::set<std::string>{"kept", "idle"}));
        const auto histories = LongCarry::histories(ids, tasks, db, berlin);
        ASSERT_EQ(histories.size(), 3);

        const LongCarry::History& k = histories[kept];
        // The two dated carries remain; the chat suggestion and the undated carry are left out.
        EXPECT_EQ(k.carryRows.size(), 2u);
        EXPECT_EQ(plain(k.offeredDays), (std::set<std::string>{"2026-03-01", "2026-03-02"}));
        // A pin is recorded as the last event although it does not reset the run. The two values
        // are kept apart because the quiet rule looks at events that the count ignores.
        EXPECT_EQ(k.lastTouchedAt, on(2, 10));
        EXPECT_EQ(k.resetDay, std::nullopt);  // its only readable event was a pin
        EXPECT_EQ(k.plannedDay, march(6));    // the plain calendar day, in Berlin

        const LongCarry::History& g = histories[gone];
        EXPECT_EQ(plain(g.offeredDays), (std::set<std::string>{"2026-03-01", "2026-03-02"}));
        EXPECT_EQ(g.lastTouchedAt, on(2, 3, 30));
        // The event at 03:30 on 2 March falls before 05:00, so its reset day is the active day 1
        // March while its exact time stays as it was.
        EXPECT_EQ(g.resetDay, march(1));
        EXPECT_EQ(g.plannedDay, std::nullopt);

        // A known task without offers, events or a plan still gets an entry, equal to a default
        // history, so looking it up needs no special case.
        EXPECT_EQ(histories[idle], LongCarry::History{});
    });
}

// A carry forward is an event that does not reset the count. Pins and reorders qualify when they
// name no readable day, whereas a schedule must name one. If a day is named, it has to be the
// active day of the event, and other actions do not qualify even when their details match.
TEST(LongCarry, OnlyEventsThatKeepTheTaskOnTheirOwnActiveDayAreCarryForwards)
{
    struct Case {
        const char* name;
        QString action;
        std::optional<QString> details;
        QDateTime when;
        bool carryForward;
    };
    const QString pinned = ActivityLog::Action::pinned, scheduled = ActivityLog::Action::scheduled;
    // On 15 March at 03:00 the active day is still the 14th, so a schedule onto the 14th keeps the
    // task on its day. At 06:00 the active day is the 15th and the same details describe a move to
    // another day.
    const std::vector<Case> cases = {
        {"a pin without a day", pinned, std::nullopt, on(3, 12), true},
        {"a reorder without a day", LongCarry::reorderedAction, QStringLiteral("{}"), on(3, 12), true},
        {"a pin with details that are not JSON", pinned, QStringLiteral("{oops"), on(3, 12), true},
        {"a pin onto the same day", pinned, plannedMove(on(2, 9), on(3, 20)), on(3, 12), true},
        {"a pin onto another day", pinned, plannedMove(on(3, 9), on(4, 9)), on(3, 12), false},
        {"a pin that unplans", pinned, plannedMove(on(3, 9), std::nullopt), on(3, 12), false},
        {"a schedule at 03:00 onto the previous calendar day", scheduled, plannedMove(on(13, 9), on(14, 9)),
            on(15, 3), true},
        {"the same schedule at 06:00", scheduled, plannedMove(on(13, 9), on(14, 9)), on(15, 6), false},
        {"a schedule that unplans", scheduled, plannedMove(on(3, 9), std::nullopt), on(3, 12), false},
        {"a schedule without a day", scheduled, std::nullopt, on(3, 12), false},
        {"a title change", ActivityLog::Action::titleUpdated, std::nullopt, on(3, 12), false},
        {"a completion on the same day", ActivityLog::Action::completed, plannedMove(on(3, 9), on(3, 9)), on(3, 12),
            false},
        {"an action spelled otherwise", QStringLiteral("Pinned"), std::nullopt, on(3, 12), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LongCarry::isCarryForward(Activity{c.action, c.details, c.when}, berlin), c.carryForward) << c.name;
}

// Quiet requires that the newest offer expired and that neither an event nor a new plan followed.
// A pin does not reset a run elsewhere, but after the lapse it still ends the quiet.
TEST(LongCarry, ATaskGoesQuietWhenItsLongRunLapsedAndNothingHappenedSince)
{
    const QString t = QStringLiteral("t");
    struct Case {
        const char* name;
        std::optional<QDateTime> plannedAt;
        std::vector<ActivityLog> events;
        Status newest;  // of the offer on 3 March, which lapsed on 4 March at 05:30
        bool quiet;
        int nextCount;  // of the offer the engine is about to make on 5 March
    };
    // The offers of 1 to 3 March are followed directly by the one of 5 March, as no offer marks
    // the 4th as an engine day, which gives 4. Once something happened after the lapse the old run
    // is closed and the count starts at 1. A declined, accepted or superseded newest offer is not
    // quiet either, but its run goes on to 4. A pin on 3 March at noon precedes the lapse on 4
    // March at 05:30 and changes nothing.
    const std::vector<Case> cases = {
        {"unplanned and untouched", std::nullopt, {}, Status::Expired, true, 4},
        {"still planned for an earlier day", on(2, 9), {}, Status::Expired, true, 4},
        {"touched only before the offer lapsed", std::nullopt, {event(t, ActivityLog::Action::pinned, on(3, 12))},
            Status::Expired, true, 4},
        {"planned again for the lapsed offer's day", on(3, 9), {}, Status::Expired, false, 1},
        {"planned again for a later day", on(6, 9), {}, Status::Expired, false, 1},
        {"pinned after the offer lapsed", std::nullopt, {event(t, ActivityLog::Action::pinned, on(4, 12))},
            Status::Expired, false, 1},
        {"touched after the offer lapsed", std::nullopt, {event(t, ActivityLog::Action::titleUpdated, on(4, 12))},
            Status::Expired, false, 1},
        {"the newest offer declined", std::nullopt, {}, Status::Declined, false, 4},
        {"the newest offer accepted", std::nullopt, {}, Status::Accepted, false, 4},
        {"the newest offer superseded", std::nullopt, {}, Status::Superseded, false, 4},
    };
    for (const Case& c : cases) {
        auto queue = test::migratedMemoryDatabase();
        queue->write([&](Database& db) {
            Records::save(db, task(t, c.plannedAt));
            Records::save(db, task(QStringLiteral("other")));
            store(db, {{"t", 1, Status::Expired}, {"t", 2, Status::Expired}, {"t", 3, c.newest}}, c.events);
            EXPECT_EQ(LongCarry::quietRefs({t, QStringLiteral("other")}, db, berlin).contains(t), c.quiet) << c.name;
            // This offer is built but not stored, so the count has to include a row that the
            // history in the database does not contain.
            const TaskSuggestion next = carry(t, 5);
            EXPECT_EQ(LongCarry::carryCounts({next}, db, berlin, true).value(next.id), c.nextCount) << c.name;
        });
    }
}

// The run decides, not the state of the task: done is completed and still quiet after three
// expired offers, while short has two. An id without rows is simply absent from the result.
TEST(LongCarry, QuietNeedsALongRunButNotAnOpenTask)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        WendrilTask done = task(QStringLiteral("done"));
        done.completed = true;
        Records::save(db, done);
        Records::save(db, task(QStringLiteral("short")));
        store(db,
            {{"done", 1, Status::Expired}, {"done", 2, Status::Expired}, {"done", 3, Status::Expired},
                {"short", 2, Status::Expired}, {"short", 3, Status::Expired}, {"other", 1}},
            {});
        EXPECT_EQ(plain(LongCarry::quietRefs({QStringLiteral("done"), QStringLiteral("short"), QStringLiteral("none")},
                      db, berlin)),
            (std::set<std::string>{"done"}));
    });
}

// Carried days are the carry counts narrowed to open tasks and long runs. Both are taken from the
// same rows, so the difference between the two expected maps shows what is filtered out.
TEST(LongCarry, CarriedDaysKeepsLongCarriesOfOpenTasks)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        std::vector<WendrilTask> tasks;
        for (const char* id :
            {"open", "someday", "completed", "canceled", "note", "archived", "trashed", "short", "anotherType"})
            tasks.push_back(task(QString::fromLatin1(id)));
        // The indexes refer to positions in the id list above, so an id inserted there shifts the
        // meaning of these lines.
        tasks[8].taskType = 3;  // any task type: not an open task
        tasks[1].someday = true;
        tasks[2].completed = true;
        tasks[3].canceled = true;
        tasks[4].taskType = 0;
        tasks[5].archived = true;
        tasks[6].trashedAt = on(1, 9);
        std::vector<TaskSuggestion> today;
        for (const WendrilTask& t : tasks) {
            Records::save(db, t);
            // The short task starts on 3 March and reaches a count of 2 by the 4th, the others
            // start on the 1st and reach 4.
            for (int day = (t.id == QStringLiteral("short") ? 3 : 1); day <= 4; ++day)
                Records::save(db, carry(t.id, day));
            today.push_back(carry(t.id, 4));
        }
        // A task deleted since, a brief row and a carry row without a task
        // are never counted.
        today.push_back(carry(QStringLiteral("deleted"), 4));
        today.push_back(brief(QStringLiteral("open"), 4, on(4, 6)));
        TaskSuggestion withoutTask = carry(QStringLiteral("open"), 4);
        // It needs an id of its own, because otherwise it would share open-4 with the valid row
        // and its absence from the counts could not be seen.
        withoutTask.id = QStringLiteral("without-task");
        withoutTask.sourceRef.reset();
        today.push_back(withoutTask);

        // A someday task still counts as open, so it stays. The short run is missing because of
        // its length, the other tasks because of their state or type.
        EXPECT_EQ(plain(LongCarry::carriedDays(today, db, berlin)),
            (std::map<std::string, int>{{"open-4", 4}, {"someday-4", 4}}));
        EXPECT_EQ(plain(LongCarry::carryCounts(today, db, berlin, false)),
            (std::map<std::string, int>{{"open-4", 4}, {"someday-4", 4}, {"completed-4", 4}, {"canceled-4", 4},
                {"note-4", 4}, {"archived-4", 4}, {"trashed-4", 4}, {"short-4", 2}, {"anotherType-4", 4}}));

        // The same suggestion twice: the later row's count stands.
        TaskSuggestion sameIdEarlierDay = carry(QStringLiteral("open"), 2);
        // The id is forced to match the row for 4 March while the day stays 2 March, so the two
        // rows would count 4 and 2 under one key.
        sameIdEarlierDay.id = QStringLiteral("open-4");
        EXPECT_EQ(plain(LongCarry::carryCounts({carry(QStringLiteral("open"), 4), sameIdEarlierDay}, db, berlin, true)),
            (std::map<std::string, int>{{"open-4", 2}}));
    });
}

// The calls that have nothing to look up must return before any query, which a database without
// tables proves: reaching it would raise an error.
TEST(LongCarry, ReadsNothingWithoutCarryRowsOrIdsAndPassesQueryErrorsOn)
{
    // No tables at all: any query would fail.
    const std::unique_ptr<Database> bare = Database::open(QStringLiteral(":memory:"), Database::Mode::ReadWrite);
    EXPECT_TRUE(LongCarry::carryCounts({}, *bare, berlin, true).isEmpty());
    // A brief is not a carry row, so a list holding nothing else is treated like an empty one.
    EXPECT_TRUE(LongCarry::carryCounts({brief(QStringLiteral("t"), 4, on(4, 6))}, *bare, berlin, true).isEmpty());
    EXPECT_TRUE(LongCarry::carriedDays({}, *bare, berlin).isEmpty());
    EXPECT_TRUE(LongCarry::quietRefs({}, *bare, berlin).isEmpty());

    // With one carry row or one id the tables are needed, and the resulting error has to reach the
    // caller instead of turning into an empty result.
    EXPECT_THROW(LongCarry::carryCounts({carry(QStringLiteral("t"), 4)}, *bare, berlin, true), DatabaseError);
    EXPECT_THROW(LongCarry::quietRefs({QStringLiteral("t")}, *bare, berlin), DatabaseError);
}

TEST(LongCarry, AStoredSuggestionThatDoesNotReadFailsTheCountWithAClearError)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        Records::save(db, task(QStringLiteral("t")));
        store(db, {{"t", 1}, {"t", 2}}, {});
        // The unreadable status is on t-1 while the count is asked for t-2. The error therefore
        // arises from reading the task's history, not from the row passed in.
        db.execute(QStringLiteral("UPDATE task_suggestion SET status = ? WHERE id = ?"),
            {QStringLiteral("snoozed"), QStringLiteral("t-1")});
        try {
            LongCarry::carryCounts({carry(QStringLiteral("t"), 2)}, db, berlin, true);
            // ADD_FAILURE records the missing error and continues, so the lambda still ends
            // normally.
            ADD_FAILURE() << "expected a database error";
        } catch (const DatabaseError& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("task_suggestion"))) << error.message().toStdString();
        }
    });
}

// The label keeps the plural for one day. The flag passed to answers decides whether letting go is
// offered, and the other two answers keep their order.
TEST(LongCarry, LabelsAnswersAndSummaries)
{
    EXPECT_EQ(LongCarry::label(4), QStringLiteral("Carried 4 days"));
    EXPECT_EQ(LongCarry::label(1), QStringLiteral("Carried 1 days"));
    EXPECT_EQ(LongCarry::label(12), QStringLiteral("Carried 12 days"));

    using A = CarryOverAction;
    EXPECT_EQ(LongCarry::answers(true), (std::vector<A>{A::BringToday, A::Someday, A::Drop}));
    EXPECT_EQ(LongCarry::answers(false), (std::vector<A>{A::BringToday, A::Someday}));
    const std::pair<A, const char*> labels[] = {{A::BringToday, "Today"}, {A::ThisEvening, "This evening"},
        {A::Someday, "Someday"}, {A::Done, "Done"}, {A::Drop, "Let go"}};
    for (const auto& [action, text] : labels)
        EXPECT_EQ(LongCarry::answerLabel(action), QString::fromLatin1(text));

    struct Case {
        LongCarry::CarryCounts counts;
        std::optional<QString> summary;
    };
    // Equal counts are stated exactly. With counts of 5, 3 and 4 the smallest is shown with a
    // plus, 3+, and the leading number is how many tasks there are. Empty counts give no summary
    // instead of a text about zero.
    const std::vector<Case> cases = {
        {{}, std::nullopt},
        {{{"a", 3}}, QStringLiteral("1 carried 3 days")},
        {{{"a", 4}, {"b", 4}}, QStringLiteral("2 carried 4 days")},
        {{{"a", 5}, {"b", 3}, {"c", 4}}, QStringLiteral("3 carried 3+ days")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LongCarry::waitingSummary(c.counts), c.summary) << c.counts.size();
}

// The map is keyed by suggestion id, so b-4 is held back as a long carry. The remaining rows stay
// eligible in their input order.
TEST(LongCarry, DismissalKeepsLongCarriesBack)
{
    const std::vector<TaskSuggestion> rows = {carry(QStringLiteral("a"), 4), carry(QStringLiteral("b"), 4),
        carry(QStringLiteral("c"), 4)};
    const std::vector<TaskSuggestion> eligible = LongCarry::dismissEligible(rows, {{QStringLiteral("b-4"), 5}});
    // The size is asserted first because a shorter result would make the index accesses below
    // invalid.
    ASSERT_EQ(eligible.size(), 2u);
    EXPECT_EQ(eligible[0].id, QStringLiteral("a-4"));
    EXPECT_EQ(eligible[1].id, QStringLiteral("c-4"));
}

}  // namespace
}  // namespace wendril
