/*
 * Drives RecurrenceStore through its asynchronous edits and checks the chain each one sets off: an
 * operation is queued, the rule changes locally, and after the commit a sync is requested.
 * RecurrenceFixture stands in for the sync side with a callback that counts requests and notes the
 * queue length at that moment. Edits are coroutines that runTask drives to their end, while the
 * published rules follow through the event loop and are awaited separately. Refusals and database
 * failures surface as toasts, with no sync request and nothing changed. One test uses a real
 * engine's trigger instead of the counting callback.
 */
#include "stores/RecurrenceStore.h"

#include "app/stores/StoreFixtures.h"
#include "support/EngineFixture.h"
#include "support/RecurrenceValues.h"
#include "support/SyncFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace wendril::stores {
namespace {

// The ids come out in the container's iteration order, which the expected lists spell out as
// sorted: "paused" before "weekly", although "weekly" was inserted first.
QStringList keys(const RecurrenceStore::Rules& rules)
{
    QStringList result;
    for (const auto& [id, rule] : rules)
        result << id;
    return result;
}

QStringList messages(const ToastManager& toasts)
{
    QStringList result;
    for (const Toast& toast : toasts.toasts())
        result << toast.message;
    return result;
}

// Rules live, paused and deleted; an ordinary task on rule "weekly", a note
// and a task of another app. Sync requests are counted, and answer that sync
// is not running.
struct RecurrenceFixture : test::StoreDatabase {
    test::ManualPollScheduler timers;
    // Built from timers and clock, so it has to stay declared after timers; clock comes from the
    // base class and is ready earlier.
    ToastManager toasts{{timers, clock, [] { return false; }, [](const QString&) {}}};
    // Raised by the callback given to the store, once per request, whatever the answer.
    int syncRequests = 0;
    // What the database held when each sync was asked for.
    std::vector<qint64> queuedAtSync;
    // Held by pointer so that a test can destroy the store while the rest of the fixture lives on.
    // As the last member it is also destroyed first, before the counters its callback writes to
    // and the toast manager it was given.
    std::unique_ptr<RecurrenceStore> store;

    RecurrenceFixture()
    {
        RecurrenceRule paused = test::serverRule("paused");
        paused.pausedAt = test::utc(2026, 2, 1, 9, 0, 0);
        RecurrenceRule deleted = test::serverRule("deleted");
        deleted.deletedAt = test::utc(2026, 2, 1, 9, 0, 0);
        WendrilTask repeating = test::task("repeating");
        repeating.recurrenceRuleId = QStringLiteral("weekly");
        WendrilTask note = test::task("note");
        // Task type 0 is what earns the refusal "A note can't repeat."
        note.taskType = 0;
        WendrilTask outside = test::task("outside");
        // These integration fields mark the task as belonging to another app, whose repeats can't
        // be set from here.
        outside.integrationId = QStringLiteral("todoist-1");
        outside.integrationType = QStringLiteral("todoist");
        // The rows are stored before the store is built, so its first read already finds them.
        insert(test::serverRule("weekly"), paused, deleted, repeating, note, outside, test::task("plain"));

        // A coroutine lambda reaches its captures through the closure object, so "this" is usable
        // only while that closure exists. The body has no co_await and so never resumes later;
        // adding one would make the closure's lifetime matter.
        store = std::make_unique<RecurrenceStore>(db, [this]() -> QCoro::Task<bool> {
            ++syncRequests;
            // Counting at the moment of the request exposes the order of steps: a request made
            // before the commit would record one operation too few.
            queuedAtSync.push_back(db.dbWriter().read([](Database& d) { return RecurrenceOpQueue::pendingCount(d); }));
            co_return false;
        }, toasts, clock, calendarSource());
    }

    std::vector<RecurrenceOp> queued()
    {
        return db.dbWriter().read([](Database& d) { return RecurrenceOpQueue::all(d); });
    }
    // Makes just the insert into the operation queue fail. The rule and task tables still accept
    // writes, so a local change made outside the queue's transaction would remain and be noticed.
    void failQueueing()
    {
        db.dbWriter().write([](Database& d) {
            d.execute("CREATE TRIGGER refuse_ops BEFORE INSERT ON recurrence_op BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        });
    }
};

TEST(RecurrenceStore, PublishesEveryRuleNotDeletedPausedOnesIncluded)
{
    RecurrenceFixture f;
    EXPECT_EQ(keys(f.store->rulesById()), (QStringList{"paused", "weekly"}));
    // Compares the whole rule, so each field covered by its equality has to survive the trip
    // through the database.
    EXPECT_EQ(f.store->rulesById().at("weekly"), test::serverRule("weekly"));

    f.db.dbWriter().write([](Database& d) { d.execute("UPDATE recurrence_rule SET deleted_at = '2026-03-10 09:00:00.000' WHERE id = 'paused'"); });
    EXPECT_TRUE(test::processEventsUntil([&] { return keys(f.store->rulesById()) == QStringList{"weekly"}; }));
}

TEST(RecurrenceStore, SettingARuleQueuesItShowsItLocallyAndAsksForASync)
{
    RecurrenceFixture f;
    // The interval is passed as 0 on purpose, to see it raised to 1 in the queued schedule. The
    // first date becomes the operation's start date, the second goes into the schedule as text.
    test::runTask(f.store->setRecurrence("plain", RecurrenceMode::FixedSchedule, RecurrenceFreq::Weekly, 0, 0b1,
        std::nullopt, std::nullopt, LocalDate(2026, 3, 16), LocalDate(2026, 6, 30)));

    const std::vector<RecurrenceOp> ops = f.queued();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].kind, RecurrenceOp::Kind::Set);
    EXPECT_EQ(ops[0].taskId, "plain");
    EXPECT_EQ(ops[0].startDate, "2026-03-16");
    EXPECT_EQ(ops[0].createdAt, f.clock.now());
    EXPECT_EQ(ops[0].schedule, RecurrenceOpQueue::Schedule(RecurrenceMode::FixedSchedule, RecurrenceFreq::Weekly, 1,
                                   0b1, std::nullopt, std::nullopt, QStringLiteral("2026-06-30")))
        << "an interval of 0 goes as 1";
    // The id is made on this side, so the rule can be shown before a server has answered. The same
    // id turns up in the published rules below.
    EXPECT_TRUE(ops[0].ruleId.startsWith("local-"));

    // The sync came after the commit, once; sync not running changes nothing.
    EXPECT_EQ(f.syncRequests, 1);
    // A single entry of 1 means one request was made and the operation was already committed by
    // then.
    EXPECT_EQ(f.queuedAtSync, std::vector<qint64>{1});
    ASSERT_TRUE(test::processEventsUntil([&] { return f.store->rulesById().count(ops[0].ruleId) == 1; }));
    EXPECT_TRUE(messages(f.toasts).isEmpty());
}

TEST(RecurrenceStore, ChangingAndStoppingARuleQueueAndApplyLocally)
{
    RecurrenceFixture f;
    // The edit is applied to the local rule itself, so the published interval becomes 3 without a
    // sync having succeeded.
    test::runTask(f.store->updateRecurrence("weekly", RecurrenceMode::AfterCompletion, RecurrenceFreq::Daily, 3,
        std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    ASSERT_TRUE(test::processEventsUntil([&] { return f.store->rulesById().at("weekly").interval == 3; }));
    EXPECT_EQ(f.store->rulesById().at("weekly").freq, RecurrenceFreq::Daily);

    // Stopping removes the rule from the published list and also clears the link on the task,
    // which would otherwise point at a rule no longer shown.
    test::runTask(f.store->stopRecurrence("weekly", QStringLiteral("repeating")));
    ASSERT_TRUE(test::processEventsUntil([&] { return f.store->rulesById().count("weekly") == 0; }));
    EXPECT_EQ(f.db.dbWriter().read([](Database& d) { return test::stored(d, "repeating").recurrenceRuleId; }),
        std::nullopt);

    const std::vector<RecurrenceOp> ops = f.queued();
    // The later stop doesn't replace the update: both stay queued, in the order they were made,
    // and each asked for its own sync.
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].kind, RecurrenceOp::Kind::Update);
    EXPECT_EQ(ops[1].kind, RecurrenceOp::Kind::Stop);
    EXPECT_EQ(ops[1].taskId, "repeating");
    EXPECT_EQ(f.syncRequests, 2);
    EXPECT_TRUE(messages(f.toasts).isEmpty());
}

// One failing edit and the toast it must show. The databaseFails flag both installs the failing
// trigger and decides whether a log line is expected.
struct FailedEdit {
    const char* name;
    bool databaseFails;
    std::function<QCoro::Task<>(RecurrenceStore&)> edit;
    const char* toast;
};

class RecurrenceStoreFailure : public testing::TestWithParam<FailedEdit> {};

TEST_P(RecurrenceStoreFailure, ShowsOneToastAsksForNoSyncAndChangesNothing)
{
    RecurrenceFixture f;
    if (GetParam().databaseFails)
        f.failQueueing();
    // The published rules from before the edit. They are compared below with a fresh database read
    // instead of the published list, since a stray local change might not have been published yet.
    const RecurrenceStore::Rules before = f.store->rulesById();
    test::LogCapture log("wendril.app.DB");

    test::runTask(GetParam().edit(*f.store));

    EXPECT_EQ(messages(f.toasts), QStringList{QString::fromUtf8(GetParam().toast)});
    // The toast only informs: it carries neither a label nor a callback for an action such as a
    // retry.
    EXPECT_FALSE(f.toasts.toasts()[0].actionLabel.has_value());
    EXPECT_FALSE(bool(f.toasts.toasts()[0].action));
    EXPECT_EQ(f.syncRequests, 0);
    EXPECT_TRUE(f.queued().empty());
    EXPECT_EQ(f.db.dbWriter().read(&RecurrenceStore::fetch), before);
    // The log separates the two kinds of failure: a database error leaves exactly one line, a
    // refused edit none.
    if (GetParam().databaseFails) {
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines()[0].startsWith("RecurrenceStore write error: ")) << log.lines()[0].toStdString();
    } else {
        EXPECT_TRUE(log.lines().isEmpty()) << "a refusal is no failure";
    }
}

// A plain daily repeat in which only the task varies, so the outcome depends on the task or the
// database and not on the schedule.
QCoro::Task<> setting(RecurrenceStore& store, const QString& taskId)
{
    return store.setRecurrence(taskId, RecurrenceMode::FixedSchedule, RecurrenceFreq::Daily, 1, std::nullopt,
        std::nullopt, std::nullopt, LocalDate(2026, 3, 10), std::nullopt);
}

// The first three rows are refused with a working database because of the task they name. The
// other three use a valid task or rule, so that the failing queue insert is what stops them; their
// toasts name the operation instead of a reason.
INSTANTIATE_TEST_SUITE_P(Rows, RecurrenceStoreFailure,
    testing::Values(FailedEdit{"note", false, [](RecurrenceStore& s) { return setting(s, "note"); },
                        "A note can't repeat."},
        FailedEdit{"task_of_another_app", false, [](RecurrenceStore& s) { return setting(s, "outside"); },
            "This task repeats in the app it comes from. Set the repeat there."},
        FailedEdit{"missing_task", false, [](RecurrenceStore& s) { return setting(s, "nope"); },
            "No task found with that id."},
        FailedEdit{"set_database_failure", true, [](RecurrenceStore& s) { return setting(s, "plain"); },
            "Couldn't set repeat"},
        FailedEdit{"update_database_failure", true,
            [](RecurrenceStore& s) {
                return s.updateRecurrence("weekly", RecurrenceMode::FixedSchedule, RecurrenceFreq::Daily, 2,
                    std::nullopt, std::nullopt, std::nullopt, std::nullopt);
            },
            "Couldn't update repeat"},
        FailedEdit{"stop_database_failure", true,
            [](RecurrenceStore& s) { return s.stopRecurrence("weekly", std::nullopt); }, "Couldn't stop repeat"}),
    test::RowName{});

// The engine's own trigger: before sync starts, and once the engine is gone,
// an edit still commits and queues its operation, and nothing reaches the
// server.
TEST(RecurrenceStore, WithTheEnginesTriggerAnEditQueuesBeforeSyncStarts)
{
    test::EngineFixture<> sync;
    FixedClock clock{test::utc(2026, 3, 10, 9, 0, 0)};
    test::ManualPollScheduler timers;
    ToastManager toasts{{timers, clock, [] { return false; }, [](const QString&) {}}};
    sync.write([](Database& d) {
        Records::insert(d, test::task("plain"));
        Records::insert(d, test::task("other"));
    });
    // The trigger comes from the engine, but the store must not depend on the engine staying
    // alive: the test destroys it further down and goes on editing through the same store.
    RecurrenceStore store(sync.db, RecurrenceStore::syncNowOf(*sync.engine), toasts, clock,
        [] { return Calendar(QTimeZone::utc()); });
    const auto pending = [&] { return sync.read([](Database& d) { return RecurrenceOpQueue::pendingCount(d); }); };

    test::runTask(setting(store, "plain"));
    EXPECT_EQ(pending(), 1);

    // With the engine gone, the second edit still has to commit, taking the queue from 1 to 2, and
    // asking for the sync must do no harm.
    sync.engine.reset();
    test::runTask(setting(store, "other"));
    EXPECT_EQ(pending(), 2);
    EXPECT_TRUE(sync.backend.requests().isEmpty());
    EXPECT_TRUE(messages(toasts).isEmpty());
}

TEST(RecurrenceStore, AnEditOutlivesItsStore)
{
    RecurrenceFixture f;
    QCoro::Task<> edit = setting(*f.store, "note");
    // The store goes away while the task object is still held. The edit must not lean on the store
    // when it is run to its end, and its toast still has somewhere to go because the fixture owns
    // the toast manager.
    f.store.reset();
    test::runTask(std::move(edit));
    EXPECT_EQ(messages(f.toasts), QStringList{"A note can't repeat."});
}

TEST(RecurrenceStore, AnotherConnectionsCommitIsPublished)
{
    RecurrenceFixture f;
    // The rule is written past the store's own connection, and no operation is queued for it. It
    // must be published all the same.
    const std::unique_ptr<DatabaseManager> other = f.otherConnection();
    other->dbWriter().write([](Database& d) { Records::insert(d, test::serverRule("daily")); });
    EXPECT_TRUE(test::processEventsUntil([&] { return f.store->rulesById().count("daily") == 1; }));
}

}  // namespace
}  // namespace wendril::stores
