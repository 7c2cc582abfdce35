/*
 * Tests the task store from its write paths up to the operations built on them: single changes,
 * batches, the day plan and creation. A write body runs in a transaction; if it changes something
 * it becomes one undo step and the matching callback is called, if it changes nothing it leaves
 * neither, and if it throws it is rolled back and comes back as a value instead of an exception.
 * The fixture counts the completion feedback and collects the ids handed to onPlaced and onEnded,
 * so that the tests can check who was told as well as what was stored. In the assertions a
 * pinnedType of 0 means the Big 3, 1 Other and 2 the Evening.
 */
#include "stores/TaskStore.h"

#include "coding/Records.h"
#include "platform/MemoryPreferenceStore.h"
#include "services/Analytics.h"
#include "sql/Database.h"
#include "sql/DatabaseWriter.h"
#include "support/FakeBackend.h"
#include "support/SyncFixtures.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writes/FollowUpWrites.h"
#include "writes/TaskStateWrites.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril::stores {
namespace {

// Each fixture starts with five open tasks, "a" to "e", none of them planned. The history takes
// the database and the clock, and the store takes all three, so they have to be declared in this
// order. The callbacks capture this, which means that the fixture must not be moved.
struct StoreFixture {
    DatabaseManager db{std::nullopt, std::nullopt};
    FixedClock clock{test::utc(2026, 3, 10, 9, 0, 0)};
    Calendar calendar{QTimeZone::utc()};
    TaskActionHistory history{db.dbWriter(), clock, [] { return Calendar(QTimeZone::utc()); }};
    int completions = 0;
    // The last argument holds the completion feedback, counted here, and no analytics service; the
    // analytics test builds a second store of its own for that.
    TaskStore store{
        db, &history, clock, [] { return Calendar(QTimeZone::utc()); }, {[this] { ++completions; }, nullptr}};
    // Both lists grow over a whole test and are never cleared, so each comparison covers
    // everything announced up to that point.
    QStringList placed;
    QStringList ended;

    StoreFixture()
    {
        db.dbWriter().write([](Database& database) {
            for (const char* id : {"a", "b", "c", "d", "e"})
                Records::insert(database, test::task(QString::fromLatin1(id)));
        });
        store.writes().onPlaced = [this](const QStringList& ids) { placed << ids; };
        store.writes().onEnded = [this](const QString& id) { ended << id; };
    }

    WriteOrigin origin() const { return WriteOrigin::user(clock.now()); }
    // Completes or reopens a task the way a single operation does: the change runs through
    // taskWrite, and its result passes through completionFeedback on the way back. Tests can thus
    // look at the result and at the feedback count after one call.
    TaskStore::TaskResult complete(const QString& id, bool done = true)
    {
        return store.writes().completionFeedback(store.writes().taskWrite(
            [&](Database& database) { return TaskWrites::setCompleted(database, id, done, origin()); }));
    }
    // Returns the placement as a body without running it; planWrite or a batch runs it later
    // inside its own transaction. The id and section are captured by value for that reason, while
    // the fixture itself is captured by pointer and has to outlive the body.
    TaskWritePaths::PlanBody place(const QString& id, DayPageSection section)
    {
        return [this, id, section](Database& database) {
            return DayPlanWrites::place(database, id, section, clock.now(), std::nullopt, 0, origin(), std::nullopt,
                calendar);
        };
    }
    bool isCompleted(const QString& id)
    {
        return db.dbWriter().read([&](Database& database) { return test::stored(database, id).completed; });
    }
};

TEST(TaskStore, AChangedWriteIsOneUndoStepAndAnUnchangedOneNone)
{
    StoreFixture f;
    ASSERT_TRUE(std::holds_alternative<TaskWrites::Change>(f.complete("a")));
    EXPECT_EQ(f.history.undoStack().size(), 1u);
    EXPECT_EQ(f.completions, 1);
    EXPECT_EQ(f.ended, QStringList{"a"});

    // Completing a completed task is no error: the result is still a Change, only with changed set
    // to false, and that flag decides whether an undo step and the callbacks follow.
    const TaskStore::TaskResult again = f.complete("a");
    EXPECT_FALSE(std::get<TaskWrites::Change>(again).changed);
    EXPECT_EQ(f.history.undoStack().size(), 1u);
    EXPECT_EQ(f.completions, 1) << "nothing changed: no feedback, no callback";
}

TEST(TaskStore, FailuresComeBackAsResultsAndLeaveNothing)
{
    StoreFixture f;
    const TaskStore::TaskResult missing = f.complete("nope");
    ASSERT_TRUE(std::holds_alternative<WriteError>(missing));
    EXPECT_EQ(std::get<WriteError>(missing).kind(), WriteError::Kind::TaskNotFound);

    const TaskStore::TaskResult broken = f.store.writes().taskWrite([&](Database& database) -> TaskWrites::Change {
        // Changes the row first and throws afterwards. Had the body thrown at once, finding the
        // task still open would say nothing about the rollback.
        TaskWrites::setCompleted(database, "b", true, f.origin());
        throw std::runtime_error("disk full");
    });
    EXPECT_EQ(std::get<WriteError>(broken).kind(), WriteError::Kind::Failed);
    EXPECT_FALSE(f.isCompleted("b")) << "the transaction rolled back";
    EXPECT_TRUE(f.history.undoStack().empty());
}

TEST(TaskStore, SuspendedRecordingKeepsFeedbackButNoUndoOrListeners)
{
    StoreFixture f;
    // A body that throws must still switch recording back on, otherwise every later change in the
    // application would go without an undo step.
    EXPECT_THROW(
        f.store.writes().withoutUndoRecording([&]() -> int { throw std::runtime_error("x"); }), std::runtime_error);
    EXPECT_FALSE(f.store.writes().isUndoRecordingSuspended());
    f.store.writes().withoutUndoRecording([&] {
        f.store.writes().withoutUndoRecording([&] { f.complete("a"); });
        EXPECT_TRUE(f.store.writes().isUndoRecordingSuspended()) << "an inner call restores the outer state";
        // Runs after the inner call has ended but within the outer one. It would record a step and
        // announce "b" if the inner call had switched recording on again.
        f.store.writes().planWrite(f.place("b", DayPageSection::big3));
    });
    EXPECT_FALSE(f.store.writes().isUndoRecordingSuspended());
    EXPECT_TRUE(f.history.undoStack().empty());
    EXPECT_TRUE(f.ended.isEmpty());
    EXPECT_TRUE(f.placed.isEmpty());
    // The one completion still gave feedback: suspending silences the history and the listeners,
    // not the feedback.
    EXPECT_EQ(f.completions, 1);
}

// A task someone is waited on for, completed, closes its follow-up; the
// undo brings the task back waiting (the follow-up open again) and the redo
// closes it again, for one task and for a batch. A follow-up closed before
// the completion (the waiting was cleared) stays closed through both.
TEST(TaskStore, UndoingACompletionOpensTheFollowUpItClosedAndRedoClosesItAgain)
{
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "one task");
        StoreFixture f;
        // A deleted or missing follow-up reads as an empty string, so comparing with a state also
        // proves that the row is still there.
        const auto followUpState = [&](const QString& id) {
            return f.db.dbWriter().read([&](Database& database) {
                return database
                    .fetchValue<QString>(
                        QStringLiteral("SELECT state FROM follow_up WHERE id = ? AND deleted_at IS NULL"), {id})
                    .value_or(QString());
            });
        };
        QString waited;
        QString cleared;
        f.db.dbWriter().write([&](Database& database) {
            // Task "a" is really waiting when it is completed, so this is the follow-up that the
            // completion closes.
            waited = FollowUpWrites::setWaiting(database, "a", "Dan", "2026-03-20", std::nullopt,
                FollowUpWrites::WaitingSource::byHand, f.clock.now()).id;
            cleared = FollowUpWrites::setWaiting(database, "b", "Eve", "2026-03-20", std::nullopt,
                FollowUpWrites::WaitingSource::byHand, f.clock.now()).id;
            // Marked as on the server, so that clearing it keeps the row.
            database.execute(QStringLiteral("UPDATE follow_up SET is_new = 0, is_dirty = 0"));
            FollowUpWrites::clearWaiting(database, "b", f.clock.now());
        });
        // Checks the starting point: one follow-up open and the other closed before any
        // completion, which later results must not confuse.
        ASSERT_EQ(followUpState(waited), "open");
        ASSERT_EQ(followUpState(cleared), "cancelled");
        // The batch completes "b" as well, whose follow-up was cancelled earlier, so there the
        // completion itself must leave it cancelled. The single form touches "a" only.
        if (batch)
            ASSERT_EQ(f.store.batchComplete({"a", "b"}), 2);
        else
            ASSERT_TRUE(std::holds_alternative<TaskWrites::Change>(f.store.toggleCompleteById("a", "user")));
        EXPECT_EQ(followUpState(waited), "done");

        ASSERT_TRUE(f.history.undo());
        EXPECT_FALSE(f.isCompleted("a"));
        EXPECT_EQ(followUpState(waited), "open");
        EXPECT_EQ(followUpState(cleared), "cancelled");
        // The flag was set to 0 during the setup. An undo that merely put the old row back would
        // restore that 0, and the reopening would never be sent. The fallback of -1 keeps a
        // missing row apart from a clean one.
        EXPECT_EQ(f.db.dbWriter().read([&](Database& database) {
            return database.fetchValue<int>(QStringLiteral("SELECT is_dirty FROM follow_up WHERE id = ?"), {waited})
                .value_or(-1);
        }), 1) << "the reopening is pushed";

        ASSERT_TRUE(f.history.redo());
        EXPECT_TRUE(f.isCompleted("a"));
        EXPECT_EQ(followUpState(waited), "done");
        EXPECT_EQ(followUpState(cleared), "cancelled");
    }
}

TEST(TaskStore, ABatchSkipsTheMissingAndRollsBackOnAFailure)
{
    StoreFixture f;
    // The body throws when it reaches the id named by failOn; an empty string matches none of the
    // ids, so that run goes through.
    const auto completeAll = [&](const QString& failOn) {
        return f.store.writes().batchTaskWrite({"a", "missing", "b"}, [&](Database& database, const QString& id) {
            if (id == failOn)
                throw std::runtime_error("disk full");
            return TaskWrites::setCompleted(database, id, true, f.origin());
        });
    };
    // The ids run in order: "a" is completed, "missing" is passed over, then "b" throws. The
    // result is 0 and not 1 because the work on "a" is taken back with the rest.
    EXPECT_EQ(completeAll("b"), 0);
    EXPECT_FALSE(f.isCompleted("a")) << "one failure undoes the whole batch";
    EXPECT_TRUE(f.history.undoStack().empty());

    EXPECT_EQ(completeAll(QString()), 2);
    EXPECT_TRUE(f.isCompleted("a"));
    EXPECT_TRUE(f.isCompleted("b"));
    EXPECT_EQ(f.history.undoStack().size(), 1u) << "the whole batch is one step";
}

TEST(TaskStore, PlacingIntoASectionIsAnnouncedAndMovingWithinItIsNot)
{
    StoreFixture f;
    ASSERT_TRUE(f.store.writes().planWrite(f.place("a", DayPageSection::other)));
    EXPECT_EQ(f.placed, QStringList{"a"});
    // The repeated placement still counts as done, since planWrite returns a Change for it; it
    // just announces nothing.
    ASSERT_TRUE(f.store.writes().planWrite(f.place("a", DayPageSection::other)));
    EXPECT_EQ(f.placed, QStringList{"a"}) << "already in that section of that day";
    // The body may return an empty value for an id, and the missing task is passed over, so three
    // ids give a count of 2 and two announcements in the order given.
    EXPECT_EQ(f.store.writes().batchPlanWrite({"b", "missing", "c"},
                  [&](Database& database, const QString& id) -> std::optional<DayPlanWrites::Change> {
                      return f.place(id, DayPageSection::evening)(database);
                  }),
        2);
    EXPECT_EQ(f.placed, (QStringList{"a", "b", "c"}));
    // An exception in a plan body comes back as an empty result, which callers can tell from the
    // Change returned when nothing had to move.
    EXPECT_EQ(f.store.writes().planWrite([](Database&) -> DayPlanWrites::Change { throw std::runtime_error("x"); }),
        std::nullopt);
}

TEST(TaskStore, ReadsAndHistoryRowsOfItsOwn)
{
    StoreFixture f;
    EXPECT_EQ(f.store.reads().fetchTask("a")->title, QStringLiteral("Book the dentist"));
    EXPECT_EQ(f.store.reads().fetchTask("nope"), std::nullopt);
    EXPECT_FALSE(f.store.reads().isWaiting("a"));
    f.store.writes().logActivity(
        "a", ActivityLog::Action::titleUpdated, ActivityLog::Actor::user, ActivityLog::Context::manual);
    // Just one row is expected, which also shows that the reads above leave no trace in the
    // history.
    const std::vector<ActivityLog> rows = f.db.dbWriter().read([](Database& database) { return test::history(database); });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().id, rows.front().id.toUpper());
    EXPECT_EQ(rows.front().timestamp, f.clock.now());
}

// --- One task -------------------------------------------------------------------

TEST(TaskStoreOneTask, CompletingFollowsTheCopyOrTheStoredRow)
{
    StoreFixture f;
    // toggleComplete goes by the copy it is given: this one says open, so both calls ask for
    // completion. toggleCompleteById below looks at the stored row, finds it completed and reopens
    // it.
    const WendrilTask stale = f.store.reads().fetchTask("a").value();
    f.store.toggleComplete(stale);
    f.store.toggleComplete(stale);  // the same stale copy completes again: nothing changes
    EXPECT_TRUE(f.isCompleted("a"));
    EXPECT_EQ(f.completions, 1);

    f.store.toggleCompleteById("a");  // reopens: no feedback, no callback
    EXPECT_FALSE(f.isCompleted("a"));
    EXPECT_EQ(f.completions, 1);
    EXPECT_EQ(f.ended, QStringList{"a"});
    // An unknown id yields an error with a readable reason instead of an exception.
    EXPECT_EQ(std::get<WriteError>(f.store.toggleCompleteById("nope")).reason(), "No task found with that id.");
}

TEST(TaskStoreOneTask, CancellingEndsTheTaskExceptForTheAssistant)
{
    StoreFixture f;
    EXPECT_EQ(std::get<WriteError>(f.store.toggleCanceledById("nope")).kind(), WriteError::Kind::TaskNotFound);
    f.store.toggleCanceledById("a");
    EXPECT_EQ(f.ended, QStringList{"a"});
    f.store.toggleCanceledById("a");  // brings it back: no callback
    EXPECT_EQ(f.ended, QStringList{"a"});
    // Suspended recording also silences the listeners, so the task is cancelled without onEnded
    // being called; the last check confirms that the cancel did take place.
    f.store.writes().withoutUndoRecording([&] { f.store.cancelTask("b", ActivityLog::Actor::ai); });
    EXPECT_EQ(f.ended, QStringList{"a"});
    EXPECT_TRUE(f.store.reads().fetchTask("b")->canceled);
}

// What the analytics service receives from the one-task operations that
// report an event: each change once, with its properties; a cancel that
// changes nothing sends nothing.
TEST(TaskStoreOneTask, TheAnalyticsServiceReceivesEachChangeWithItsProperties)
{
    test::FakeBackend service;
    service.route("POST", "/capture/", test::FakeResponse::json(200, QJsonObject{{"status", 1}}));
    QNetworkAccessManager network;
    MemoryPreferenceStore defaults;
    ErrorTracker errors;
    Analytics::Configuration configuration;
    // Points the captures at the local fake service, so that its recorded requests show exactly
    // what was sent.
    configuration.captureUrl = service.baseURL().resolved(QUrl(QStringLiteral("/capture/")));
    configuration.apiKey = QStringLiteral("phc_test");
    configuration.environment = AppEnvironment::Staging;
    configuration.appVersion = QStringLiteral("1.4");
    StoreFixture f;
    Analytics analytics{configuration, defaults, f.clock, errors, &network};
    ASSERT_TRUE(analytics.initializeIfEnabled(QStringLiteral("user-7")));
    f.db.dbWriter().write([](Database& database) { Records::insert(database, test::pillar("work", "Work")); });
    // A second store on the same database and history, because the fixture's own store was built
    // without analytics. It has no feedback function and none of the fixture's listeners.
    TaskStore store{f.db, &f.history, f.clock, [] { return Calendar(QTimeZone::utc()); }, {nullptr, &analytics}};

    // The second cancel finds the task cancelled already and must not send an event; the list
    // below holds task_canceled once.
    store.cancelTask(QStringLiteral("a"));
    store.cancelTask(QStringLiteral("a"));
    store.moveToSomeday(QStringLiteral("b"));
    store.updateFolder(QStringLiteral("c"), QStringLiteral("work"));
    store.moveToInbox(QStringLiteral("c"));
    // Sent to the Inbox pillar where there is none: it leaves any home, and
    // the event says the Inbox.
    store.updateFolder(QStringLiteral("c"), QStringLiteral("work"));
    store.updateFolder(QStringLiteral("c"), QString());
    analytics.track(QStringLiteral("last"));
    // Seven requests are due: one cancel, five moves and the closing "last". Since sending is
    // asynchronous, the test waits for that number before it compares the whole list.
    ASSERT_TRUE(test::processEventsUntil([&] { return service.requests().size() >= 7; }));

    // Sent at once, they may arrive in any order.
    QStringList received;
    for (const test::RecordedRequest& request : service.requests()) {
        const QJsonObject body = request.jsonBody().toObject();
        QJsonObject own = body[QStringLiteral("properties")].toObject();
        // Removes the properties that come with the events in general, so that the expected lines
        // show only what each operation adds itself.
        for (const char* common : {"platform", "environment", "app_version", "app_build"})
            own.remove(QLatin1String(common));
        // Renders a request as event name plus compact JSON. QJsonObject keeps its keys sorted, so
        // the text is stable and can be compared as a string.
        received << body[QStringLiteral("event")].toString() + QLatin1Char(' ')
                + QString::fromUtf8(QJsonDocument(own).toJson(QJsonDocument::Compact));
    }
    received.sort();
    EXPECT_EQ(received, (QStringList{
                            R"(last {})",
                            R"(task_canceled {"task_id":"a"})",
                            R"(task_moved {"to_pillar":"inbox"})",
                            R"(task_moved {"to_pillar":"inbox"})",
                            R"(task_moved {"to_pillar":"someday"})",
                            R"(task_moved {"to_pillar":"work"})",
                            R"(task_moved {"to_pillar":"work"})",
                        }));
}

TEST(TaskStoreOneTask, ATitleNamingAWaitedPersonIsAnnouncedForTheUserOnly)
{
    StoreFixture f;
    std::vector<std::pair<QString, bool>> titled;
    f.store.writes().onTitledWaiting = [&](const QString& id, bool wasWaiting) { titled.emplace_back(id, wasWaiting); };
    // The title names a person and carries the waiting mark, everything an announcement needs; the
    // actor is the only reason for silence here. The same title from the user is announced below.
    f.store.updateTitle("a", QStringLiteral("Contract #waiting @Sam"), ActivityLog::Actor::ai);
    EXPECT_TRUE(titled.empty());
    f.store.updateTitle("b", QStringLiteral("Contract #waiting @Sam"));
    ASSERT_EQ(titled.size(), 1u);
    // The flag is false because nobody was being waited on for "b" before this title.
    EXPECT_EQ(titled.front(), (std::pair<QString, bool>{"b", false}));
    f.store.updateTitle("b", QStringLiteral("Contract #waiting @Sam"));  // unchanged: no call
    f.store.updateTitle("c", QStringLiteral("Plain title"));
    EXPECT_EQ(titled.size(), 1u);
}

TEST(TaskStoreOneTask, AnEmptyPillarMeansTheInboxPillarWhenThereIsOne)
{
    StoreFixture f;
    // No pillar for the Inbox exists yet, so an empty pillar id leaves the task without a parent.
    // Once the pillar is inserted below, the same call files the task under it.
    ASSERT_TRUE(std::holds_alternative<TaskWrites::Change>(f.store.updateFolder("a", QString())));
    EXPECT_EQ(f.store.reads().fetchTask("a")->parentableId, std::nullopt);
    f.db.dbWriter().write([](Database& database) {
        Folder inbox = test::pillar("inbox-pillar", "Inbox");
        inbox.isNew = false;
        Records::insert(database, inbox);
        Records::insert(database, test::pillar("home", "Home"));
    });
    // Moves the task into another pillar first, so that the next call has a parent to replace and
    // its result cannot be left over from earlier.
    f.store.updateFolder("a", QStringLiteral("home"));
    EXPECT_EQ(f.store.reads().fetchTask("a")->parentableId, QStringLiteral("home"));
    f.store.updateFolder("a", QString());
    EXPECT_EQ(f.store.reads().fetchTask("a")->parentableId, QStringLiteral("inbox-pillar"));
}

TEST(TaskStoreOneTask, UnarchivingAndBracketsWithoutABracket)
{
    StoreFixture f;
    f.db.dbWriter().write([](Database& database) {
        // Sets both archive fields directly in the database; unarchiving has to clear the flag and
        // the time together.
        database.execute("UPDATE task SET archived = 1, archived_at = '2026-03-01 00:00:00.000' WHERE id = 'c'");
    });
    ASSERT_TRUE(std::get<TaskWrites::Change>(f.store.unarchiveTask("c")).changed);
    EXPECT_FALSE(f.store.reads().fetchTask("c")->archived);
    EXPECT_EQ(f.store.reads().fetchTask("c")->archivedAt, std::nullopt);
    // Unarchiving has already added to the history, so the check compares with this count rather
    // than with zero.
    const size_t steps = f.history.undoStack().size();
    // The title holds no such bracket: the answer is false, and no empty step may reach the
    // history.
    EXPECT_FALSE(f.store.removeTitleBracket("a", QStringLiteral("[Garden]")));
    EXPECT_EQ(f.history.undoStack().size(), steps);
    EXPECT_TRUE(f.store.appendToNotes("a", QStringLiteral("- a line")));
    EXPECT_FALSE(f.store.appendToNotes("nope", QStringLiteral("- a line")));
}

TEST(TaskStoreOneTask, ALogbookRestoreClearsAPastDayInTheSameUndoStep)
{
    StoreFixture f;
    f.store.calendar = [] { return Calendar(QTimeZone::utc()); };
    ASSERT_TRUE(f.store.writes().planWrite(f.place("a", DayPageSection::other)));
    f.complete("a");
    // Placing and completing are steps already; the restore is measured against this number.
    const size_t steps = f.history.undoStack().size();
    const WendrilTask done = f.store.reads().fetchTask("a").value();
    EXPECT_FALSE(f.store.restoreFromLogbook(f.store.reads().fetchTask("b").value(), f.clock.now()))
        << "an open task has nothing to come back from";

    // The time passed in is 11 March, so the task's planned day, 10 March, lies in the past.
    // Reopening the task and clearing its day are two changes, yet the history grows by one step
    // and a single undo takes back both.
    ASSERT_TRUE(f.store.restoreFromLogbook(done, f.clock.now().addDays(1)));
    const WendrilTask back = f.store.reads().fetchTask("a").value();
    EXPECT_FALSE(back.completed);
    EXPECT_EQ(back.plannedAt, std::nullopt) << "its day had passed";
    EXPECT_EQ(f.history.undoStack().size(), steps + 1);

    // The Logbook's other two kinds come back open as well: a task let go
    // and an archived one.
    ASSERT_TRUE(std::holds_alternative<TaskWrites::Change>(f.store.cancelTask("b")));
    f.db.dbWriter().write([](Database& database) {
        database.execute("UPDATE task SET archived = 1, archived_at = '2026-03-01 00:00:00.000' WHERE id = 'c'");
    });
    for (const char* id : {"b", "c"}) {
        SCOPED_TRACE(id);
        // Counted anew for each task, because the restore of the first one has already added a
        // step when the second begins.
        const size_t before = f.history.undoStack().size();
        ASSERT_TRUE(f.store.restoreFromLogbook(f.store.reads().fetchTask(id).value(), f.clock.now()));
        const WendrilTask open = f.store.reads().fetchTask(id).value();
        EXPECT_FALSE(open.completed);
        EXPECT_FALSE(open.canceled);
        EXPECT_FALSE(open.archived);
        EXPECT_EQ(f.history.undoStack().size(), before + 1);
    }
}

// --- The day plan ----------------------------------------------------------------

using Place = TaskStore::PlaceResult;
using Reorder = TaskStore::ReorderResult;

TEST(TaskStoreDayPlan, TodayAndTheBig3)
{
    StoreFixture f;
    const QDateTime day = f.clock.now();
    f.store.place("a", DayPageSection::evening, day);
    // addToToday moves a task even though it is on today already, if it sits in the Evening. Once
    // it is in Other there is nothing left to do, and the next call reports Unchanged.
    EXPECT_EQ(f.store.addToToday("a"), Place::Other) << "today's Evening moves to Other";
    EXPECT_EQ(f.store.addToToday("a"), Place::Unchanged);
    EXPECT_EQ(f.store.addToToday("nope"), Place::Failed);

    // These three fill the Big 3. Task "a" takes none of its places, because it went to Other
    // above.
    for (const char* id : {"b", "c", "d"})
        EXPECT_EQ(f.store.toggleBig3(QString::fromLatin1(id), day), Place::Big3);
    EXPECT_EQ(f.store.toggleBig3("e", day), Place::Overflowed) << "a full Big 3 sends it to Other";
    // Switching off a Big 3 task keeps it on the day and moves it to Other; it does not unplan it.
    EXPECT_EQ(f.store.toggleBig3("b", day), Place::Other);
}

TEST(TaskStoreDayPlan, EveningTwiceLeavesTheDayWithoutASection)
{
    StoreFixture f;
    const QDateTime day = f.clock.now();
    f.store.place("a", DayPageSection::big3, day);
    f.store.toggleEvening("a", day);
    EXPECT_EQ(f.store.reads().fetchTask("a")->pinnedType, 2);
    // The second toggle does not return the task to the Big 3 it came from: the section is cleared
    // and only the day stays.
    f.store.toggleEvening("a", day);
    const WendrilTask after = f.store.reads().fetchTask("a").value();
    EXPECT_EQ(after.pinnedType, std::nullopt);
    EXPECT_TRUE(after.plannedAt.has_value());
}

TEST(TaskStoreDayPlan, DropsMoveOpenTasksOnly)
{
    StoreFixture f;
    const QDateTime day = f.clock.now();
    f.complete("c");
    // A completed task has a result of its own, so that a drop on the page can be told from one
    // that had no effect. Nothing is written for it, as the empty day below shows.
    EXPECT_EQ(f.store.dropIntoSection("c", DayPageSection::other, day), Reorder::Finished);
    EXPECT_EQ(f.store.reads().fetchTask("c")->plannedAt, std::nullopt);
    // A drop of an unknown task reports Unchanged, whereas addToToday reports Failed for the same
    // id.
    EXPECT_EQ(f.store.dropIntoSection("nope", DayPageSection::other, day), Reorder::Unchanged);
    EXPECT_EQ(f.store.dropIntoSection("a", DayPageSection::other, day), Reorder::Moved);
    EXPECT_EQ(f.store.dropIntoSection("a", DayPageSection::other, day), Reorder::Unchanged);
    // Ids without a stored task are filtered out and the others keep their order.
    EXPECT_EQ(f.store.reads().droppedTaskIds({"a", "nope", "b"}), (QStringList{"a", "b"}));
}

TEST(TaskStoreDayPlan, ACarriedLeftoverKeepsItsSection)
{
    StoreFixture f;
    const QDateTime yesterday = f.clock.now().addDays(-1);
    f.store.place("a", DayPageSection::evening, yesterday);
    f.store.place("b", DayPageSection::other, yesterday);
    EXPECT_EQ(f.store.carryToTodayPreservingSection("a"), CarryLanding::Evening);
    EXPECT_EQ(f.store.carryToTodayPreservingSection("b"), CarryLanding::Other);
    EXPECT_EQ(f.store.carryToTodayPreservingSection("b"), CarryLanding::AlreadyToday);
    // These tasks were never planned and so have no section to keep; they go to the Big 3 and fill
    // it.
    for (const char* id : {"c", "d", "e"})
        EXPECT_EQ(f.store.carryToTodayPreservingSection(QString::fromLatin1(id)), CarryLanding::Big3);
    // The five tasks of the fixture are used up, so a sixth is needed to meet a full Big 3. Its
    // landing has a value of its own, apart from the plain Other that "b" got by keeping its
    // section.
    f.db.dbWriter().write([](Database& database) { Records::insert(database, test::task("f")); });
    EXPECT_EQ(f.store.carryToTodayPreservingSection("f"), CarryLanding::OtherOverflow);
    EXPECT_TRUE(f.store.nominate("b", f.clock.now().addDays(2)));
    EXPECT_TRUE(f.store.unplace("a"));
}

TEST(TaskStoreDayPlan, UnplaceTellsAChangeNothingToChangeAndAFailureApart)
{
    StoreFixture f;
    f.store.place("a", DayPageSection::big3, f.clock.now());
    f.store.place("b", DayPageSection::other, f.clock.now());
    f.db.dbWriter().write([](Database& database) {
        // The trigger makes SQLite itself refuse each update of task "b", while the other tasks
        // stay writable. It can be created only after "b" has been placed, since that placement
        // updates the same row.
        database.execute("CREATE TRIGGER refuse_b BEFORE UPDATE ON task WHEN OLD.id = 'b' "
                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    });
    const size_t steps = f.history.undoStack().size();
    test::LogCapture log("wendril.app.DB");
    // One row for each outcome of unplace. The logLines field is a running total, because the same
    // capture lives through the whole loop.
    struct Case {
        const char* name;
        QString id;
        bool changed;
        std::optional<WriteError::Kind> failure;
        size_t logLines;
    };
    // The order matters: "a" is unplaced by the first case, which makes it the unchanged one in
    // the second, and the log grows from 0 to 1 to 2 over the last two. Only real failures write a
    // line; a task with nothing to change is no failure.
    const Case cases[] = {
        {"in a section", "a", true, std::nullopt, 0},
        {"already out of it", "a", false, std::nullopt, 0},
        {"never placed", "c", false, std::nullopt, 0},
        {"refused by the database", "b", false, WriteError::Kind::Failed, 1},
        {"no such task", "nope", false, WriteError::Kind::TaskNotFound, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TaskStore::UnplaceResult result = f.store.unplace(c.id);
        EXPECT_EQ(result.changed, c.changed);
        EXPECT_EQ(bool(result), c.changed);
        EXPECT_EQ(result.failed(), c.failure.has_value());
        // The error is tested before it is read, so a result lacking one fails the check above
        // instead of being dereferenced.
        if (c.failure && result.error) {
            EXPECT_EQ(result.error->kind(), *c.failure);
        }
        EXPECT_EQ(size_t(log.lines().size()), c.logLines);
    }
    // The reason meant for the user is general and does not repeat the database's own "disk full".
    EXPECT_EQ(f.store.unplace("b").error->reason(), "Couldn't save the change.");
    EXPECT_EQ(f.history.undoStack().size(), steps + 1) << "only the change is an undo step";
    EXPECT_TRUE(f.db.dbWriter().read([](Database& database) { return test::stored(database, "b"); }).pinnedType)
        << "the refused write left the task where it was";
}

// --- Several tasks ------------------------------------------------------------------

TEST(TaskStoreBatch, CompletingSeveralIsOneStepAndSkipsTheMissing)
{
    StoreFixture f;
    EXPECT_EQ(f.store.batchComplete({"a", "missing", "b"}), 2);
    EXPECT_EQ(f.history.undoStack().size(), 1u);
    EXPECT_EQ(f.completions, 0) << "batches give no per-task feedback";
    EXPECT_TRUE(f.ended.isEmpty());
    const std::vector<ActivityLog> rows = f.db.dbWriter().read([](Database& database) { return test::history(database); });
    // Stops the test on an empty history, because the next line reads the last row.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().context, ActivityLog::Context::batch);
}

TEST(TaskStoreBatch, TheBig3FillsInOrderAndTheRestOverflow)
{
    StoreFixture f;
    const QDateTime day = f.clock.now();
    // The first number counts all tasks placed and the second those that found the Big 3 full:
    // "a", "b" and "c" take its places, and "d" goes to Other but counts in both. Giving four ids
    // shows that the places are filled in the order of the list.
    EXPECT_EQ(f.store.batchToggleBig3({"a", "b", "c", "d"}, day), (TaskStore::Counts{4, 1}));
    EXPECT_EQ(f.store.reads().fetchTask("d")->pinnedType, 1);
    f.store.place("e", DayPageSection::evening, day);
    EXPECT_EQ(f.store.batchAddToToday({"a", "e"}), 1) << "a stays in the Big 3; e leaves the Evening for Other";
    EXPECT_EQ(f.store.reads().fetchTask("e")->pinnedType, 1);
    // The pair works as a toggle: the first call puts "e" in the Evening and the second takes its
    // section away again.
    f.store.batchToggleEvening({"e"}, day);
    f.store.batchToggleEvening({"e"}, day);
    EXPECT_EQ(f.store.reads().fetchTask("e")->pinnedType, std::nullopt);
    EXPECT_EQ(f.store.batchUnplan({"a", "missing"}, false), 1);
}

TEST(TaskStoreBatch, MovesAndDropsOfSeveralTasks)
{
    StoreFixture f;
    f.db.dbWriter().write([](Database& database) { Records::insert(database, test::pillar("home", "Home")); });
    const TaskWrites::BatchMove one = f.store.batchMove({"a"}, TaskWrites::MoveTarget::pillar("home"));
    EXPECT_EQ(one.moved, 1);
    const TaskWrites::BatchMove two = f.store.batchMove({"b", "c"}, TaskWrites::MoveTarget::pillar("home"));
    EXPECT_EQ(two.moved, 2);
    const std::vector<ActivityLog> rows = f.db.dbWriter().read([](Database& database) { return test::history(database); });
    QStringList contexts;
    for (const ActivityLog& row : rows)
        contexts << row.context;
    // The context follows the number of tasks, not the operation used: a batch move of one task is
    // logged as "manual", while a move of two writes "batch" for each.
    EXPECT_EQ(contexts, (QStringList{"manual", "batch", "batch"}));

    const TaskStore::Counts dropped = f.store.dropIntoSection({"d", "e"}, DayPageSection::other, f.clock.now(), 0);
    EXPECT_EQ(dropped, (TaskStore::Counts{2, 0}));
    // Only the drop into a section is announced. The moves to a pillar above left the list empty,
    // although they changed three tasks.
    EXPECT_EQ(f.placed, (QStringList{"d", "e"}));
}

TEST(TaskStoreCreation, ABlankNewTaskIsOneUndoStepAndGoesWhenLeftUntouched)
{
    StoreFixture f;
    // The title is blank because the user is about to type into the new line; such a draft may
    // exist, but it has to vanish if nothing is written.
    const std::optional<QString> id = f.store.createUndoably(QString(), std::nullopt, std::nullopt, std::nullopt,
        TaskStore::Placing{DayPageSection::big3, f.clock.now()}, QStringLiteral("first_page_line"));
    ASSERT_TRUE(id);
    // The id is a UUID in its 36-character form, with hyphens and without braces, in upper case.
    EXPECT_EQ(id->size(), 36);
    EXPECT_EQ(*id, id->toUpper());
    EXPECT_EQ(f.history.undoStack().size(), 1u) << "creation and placement are one step";
    EXPECT_EQ(f.store.reads().fetchTask(*id)->pinnedType, 0);
    EXPECT_EQ(f.placed, QStringList{*id});

    // Has to remove the creation step along with the row. Deleting the row alone would leave an
    // undo entry for a task that is gone.
    f.store.discardIfAbandonedDraft(*id);
    EXPECT_FALSE(f.store.reads().fetchTask(*id));
    EXPECT_TRUE(f.history.undoStack().empty()) << "undo must not bring back a task never written";
}

TEST(TaskStoreCreation, ATitledDraftStaysAndIsForgotten)
{
    StoreFixture f;
    const std::optional<QString> id =
        f.store.createUndoably(QString(), std::nullopt, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("menu"));
    ASSERT_TRUE(id);
    // The title is what saves the draft: without this call the next line would delete the task, as
    // in the test before.
    f.store.updateTitle(*id, QStringLiteral("Call the plumber"));
    f.store.discardIfAbandonedDraft(*id);
    EXPECT_TRUE(f.store.reads().fetchTask(*id));
    EXPECT_TRUE(f.history.canUndo()) << "the creation step stays";

    // A second close of the panel asks the database's own test only.
    f.store.discardIfAbandonedDraft(*id);
    EXPECT_TRUE(f.store.reads().fetchTask(*id));
}

TEST(TaskStoreCreation, AFullBig3LandsTheNewTaskInOther)
{
    StoreFixture f;
    const QDateTime day = f.clock.now();
    // Fills all three places of the Big 3 first, so the creation below meets a full section and
    // falls back to Other (1) instead of failing.
    for (const char* id : {"a", "b", "c"})
        f.store.place(QString::fromLatin1(id), DayPageSection::big3, day);
    const std::optional<QString> id = f.store.createUndoably(QStringLiteral("Fourth"), std::nullopt, std::nullopt,
        std::nullopt, TaskStore::Placing{DayPageSection::big3, day}, QStringLiteral("menu"));
    ASSERT_TRUE(id);
    EXPECT_EQ(f.store.reads().fetchTask(*id)->pinnedType, 1);
}

TEST(TaskStoreCreation, AWaitedPersonIsAnnouncedAfterTheStepCloses)
{
    StoreFixture f;
    std::vector<std::pair<QString, std::size_t>> titled;
    f.store.writes().onTitledWaiting = [&](const QString& id, bool wasWaiting) {
        EXPECT_FALSE(wasWaiting);
        // Notes how many steps the history holds at the moment of the call. The expected 1 means
        // that the creation step was already closed; an announcement from inside it would have
        // seen 0.
        titled.emplace_back(id, f.history.undoStack().size());
    };
    const std::optional<QString> id = f.store.createUndoably(QStringLiteral("Quote #waiting @Ana"), std::nullopt,
        std::nullopt, std::nullopt, std::nullopt, QStringLiteral("menu"));
    ASSERT_EQ(titled.size(), 1u);
    EXPECT_EQ(titled.front(), (std::pair<QString, std::size_t>{*id, 1u}));
}

TEST(TaskStoreCreation, TheQuietFormsRecordNothingAndFollowTheDraftRule)
{
    StoreFixture f;
    // The short form takes a title and a source only. It makes the task even when the title is
    // empty, while the long form below refuses a title of two spaces for the assistant.
    const std::optional<QString> captured = f.store.createTaskReturningId(QString(), QStringLiteral("capture"));
    ASSERT_TRUE(captured) << "the short form accepts a blank title";
    EXPECT_FALSE(f.store.createTaskReturningId(QStringLiteral("  "), std::nullopt, std::nullopt,
        QStringLiteral("assistant"), std::nullopt, ActivityLog::Actor::ai, false))
        << "the assistant may not make a blank task";

    const std::optional<QString> note = f.store.createTaskReturningId(QStringLiteral("Idea"), QStringLiteral("p1"),
        std::nullopt, QStringLiteral("assistant"), 0, ActivityLog::Actor::ai, false);
    ASSERT_TRUE(note);
    const WendrilTask made = *f.store.reads().fetchTask(*note);
    EXPECT_EQ(made.parentableId, std::nullopt) << "a parent id without its type means the Inbox";
    EXPECT_EQ(made.taskType, 0);
    // Neither form used here leaves an undo step or announces a placement, unlike createUndoably.
    EXPECT_TRUE(f.history.undoStack().empty());
    EXPECT_TRUE(f.placed.isEmpty());

    // Here the type comes with the parent id, so the parent has to exist. "p1" above was given
    // without a type and was ignored instead of looked up.
    EXPECT_FALSE(f.store.createTaskReturningId(QStringLiteral("Orphan"), QStringLiteral("nope"),
        QStringLiteral("Project"), QStringLiteral("assistant"), std::nullopt, ActivityLog::Actor::ai, false))
        << "a missing parent fails";
}

}  // namespace
}  // namespace wendril::stores
