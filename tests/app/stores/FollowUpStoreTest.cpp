/*
 * Drives FollowUpStore against a seeded database and checks both sides of an operation: the rows
 * left in follow_up and the lists the store publishes. A test builds the fixture first, which
 * inserts tasks and follow-ups, and then takes a store from it, so the store starts with data in
 * place. Rows are read back straight after a write, while published lists are awaited with
 * processEventsUntil, because they are refreshed through the event loop. Refusals run as a
 * parameterised table, and the last two tests cover a failing database and a commit made by a
 * second connection.
 */
#include "stores/FollowUpStore.h"

#include "app/stores/StoreFixtures.h"
#include "support/SyncFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace wendril::stores {
namespace {

using WriteError = FollowUpWrites::WriteError;

// The person's name is stored exactly as passed, without trimming, which lets the fixture seed
// names such as " ANNA " and a blank one. createdDay is a day of March 2026.
FollowUp followUp(const QString& id, const QString& taskId, const QString& person, const QString& day, int createdDay,
    FollowUpState state = FollowUpState::Open)
{
    FollowUp f;
    f.id = id;
    f.taskId = taskId;
    f.personName = person;
    f.followUpOn = day;
    f.state = state;
    // The hour is fixed, so two follow-ups differ in age only by createdDay. That age breaks ties
    // between follow-ups due on the same day and orders the name history.
    f.createdAt = test::utc(2026, 3, createdDay, 9, 0, 0);
    return f;
}

QStringList ids(const std::vector<WaitingEntry>& entries)
{
    QStringList result;
    for (const WaitingEntry& entry : entries)
        result << entry.id();
    return result;
}

// Today is 10 March. Follow-ups due yesterday, today (two, made on different
// days), tomorrow, one already done, and one of a finished task.
struct FollowUpFixture : test::StoreDatabase {
    QDateTime today = test::utc(2026, 3, 10, 0, 0, 0);

    FollowUpFixture()
    {
        // Task "f" was completed on 2 March, yet its follow-up below is still Open. It must stay
        // out of the lists because of the task's state, not its own.
        WendrilTask finished = test::completed(test::task("f"), test::utc(2026, 3, 2, 9, 0, 0));
        insert(test::task("a"), test::task("b"), test::task("c"), test::task("d"), test::task("e"), finished,
            test::task("free"));
        // Creation days run in another order than due days: "tomorrow" was made on the 3rd, before
        // "yesterday" on the 4th. A list sorted by the wrong column therefore comes out
        // differently. Task "free" gets no follow-up at all.
        insert(followUp("due-today", "a", "Anna", "2026-03-10", 5), followUp("yesterday", "b", "Ben", "2026-03-09", 4),
            followUp("tomorrow", "c", "Cara", "2026-03-11", 3), followUp("due-today-newer", "d", " ANNA ", "2026-03-10", 6),
            followUp("closed", "e", "Eve", "2026-03-01", 1, FollowUpState::Done),
            followUp("of-finished", "f", "  ", "2026-03-01", 2));
    }

    // Callers hold the fixture in a local declared before the store, so the store is destroyed
    // first, while the database and clock it was built with still exist.
    std::unique_ptr<FollowUpStore> store()
    {
        auto s = std::make_unique<FollowUpStore>(db, today, clock, calendarSource());
        // setWaiting stamps this id on the follow-ups it creates, so it has to be set before the
        // first write.
        s->userId = [] { return std::optional<QString>(QStringLiteral("user-1")); };
        return s;
    }

    std::vector<FollowUp> rows()
    {
        // The fixed order by id lets two snapshots be compared with ==, element by element.
        return db.dbWriter().read(
            [](Database& database) { return Records::fetchAll<FollowUp>(database, QStringLiteral("ORDER BY id")); });
    }
    FollowUp row(const QString& id)
    {
        // The result is dereferenced without a check, so the id must belong to an existing row.
        return db.dbWriter().read([&](Database& database) { return *Records::fetchByKey<FollowUp>(database, id); });
    }
};

TEST(FollowUpStore, PublishesTheOpenFollowUpsOfOpenTasksAndTheRecentNames)
{
    FollowUpFixture f;
    const auto store = f.store();
    // Latest day first, and within 10 March the one made on the 6th comes before the one made on
    // the 5th. "closed" is missing because it is done, "of-finished" because its task is
    // completed.
    EXPECT_EQ(ids(store->entries()), (QStringList{"tomorrow", "due-today-newer", "due-today", "yesterday"}));
    EXPECT_EQ(store->entries()[0].taskTitle, "Book the dentist");
    ASSERT_EQ(store->openByTaskId().size(), 4u);
    EXPECT_EQ(store->openByTaskId().at("d").id, "due-today-newer");
    // Newest first; "Anna" once, in its newest form; a blank name adds nothing.
    EXPECT_EQ(store->personHistory(), (QStringList{"ANNA", "Ben", "Cara", "Eve"}));
}

TEST(FollowUpStore, DueStateFollowsTheActiveDayWithoutARead)
{
    FollowUpFixture f;
    const auto store = f.store();
    int dayNotices = 0;
    QObject::connect(store.get(), &FollowUpStore::activeDayChanged, [&] { ++dayNotices; });

    // Yesterday first; on one day the older follow-up first.
    EXPECT_EQ(ids(store->dueEntries()), (QStringList{"yesterday", "due-today", "due-today-newer"}));
    EXPECT_EQ(store->dueEntry("a").value().id(), "due-today");
    EXPECT_EQ(store->dueEntry("c"), std::nullopt) << "waiting until tomorrow";
    EXPECT_EQ(store->dueEntry("e"), std::nullopt) << "its only follow-up is done";
    EXPECT_EQ(store->dueEntry("free"), std::nullopt) << "never waited";

    // Setting the day it already has must not emit activeDayChanged.
    store->setActiveDay(f.today);
    EXPECT_EQ(dayNotices, 0);
    store->setActiveDay(f.today.addDays(1));
    EXPECT_EQ(dayNotices, 1);
    // On 11 March the follow-up dated 2026-03-11 becomes due as well. No events are processed
    // between setActiveDay and this check, so the due list has to come from entries the store
    // already holds.
    EXPECT_EQ(ids(store->dueEntries()), (QStringList{"yesterday", "due-today", "due-today-newer", "tomorrow"}));
    EXPECT_EQ(store->dueEntry("c").value().id(), "tomorrow");
}

TEST(FollowUpStore, WaitingAndClearingReachTheRowsAndTheLists)
{
    FollowUpFixture f;
    const auto store = f.store();

    const FollowUpStore::Result set = store->setWaiting("free", " Dan ", "2026-03-20");
    ASSERT_TRUE(std::holds_alternative<FollowUp>(set));
    // Reading the row again shows that the returned FollowUp is what was really stored, including
    // the trimmed name and the user id.
    const FollowUp made = f.row(std::get<FollowUp>(set).id);
    EXPECT_EQ(made, std::get<FollowUp>(set));
    EXPECT_EQ(made.personName, "Dan");
    EXPECT_EQ(made.userId, "user-1");
    EXPECT_FALSE(made.createdByParse);
    EXPECT_EQ(made.createdAt, f.clock.now());
    // The write returns before the published map is known to have changed, so the test lets the
    // event loop run until the new entry arrives.
    ASSERT_TRUE(test::processEventsUntil([&] { return store->openByTaskId().count("free") == 1; }));
    EXPECT_EQ(store->personHistory().front(), "Dan");

    const FollowUpStore::Result cleared = store->clearWaiting("free");
    ASSERT_TRUE(std::holds_alternative<FollowUp>(cleared));
    ASSERT_TRUE(test::processEventsUntil([&] { return store->openByTaskId().count("free") == 0; }));
}

TEST(FollowUpStore, AnswersCloseChaseOrTakeBack)
{
    FollowUpFixture f;
    const auto store = f.store();
    const auto entry = [&](const QString& taskId) {
        for (const WaitingEntry& e : store->entries()) {
            if (e.taskId() == taskId)
                return e;
        }
        // ASSERT macros return void and can't be used in a lambda that returns a value. A miss is
        // recorded as a failure and an empty entry is returned to keep the types right.
        ADD_FAILURE() << "no entry for " << taskId.toStdString();
        return WaitingEntry{};
    };

    // A week after the later of its day and today.
    store->answer(FollowUpRowAction::ChaseAgain, entry("b"), std::nullopt);
    // Due on 9 March with today the 10th: the later is the 10th, and seven days on is the 17th.
    // Counting from its own day would have given the 16th.
    EXPECT_EQ(f.row("yesterday").followUpOn, "2026-03-17");
    // A day passed by the caller replaces the computed one.
    store->answer(FollowUpRowAction::ChaseAgain, entry("a"), QStringLiteral("2026-04-01"));
    EXPECT_EQ(f.row("due-today").followUpOn, "2026-04-01");

    store->answer(FollowUpRowAction::Done, entry("d"), std::nullopt);
    EXPECT_EQ(f.row("due-today-newer").state, FollowUpState::Done);

    store->answer(FollowUpRowAction::Drop, entry("c"), std::nullopt);  // not yet due
    EXPECT_EQ(f.row("tomorrow").state, FollowUpState::Cancelled);

    // This follow-up was chased above and is still open, so it can be taken back. It ends as
    // Cancelled, the same state Drop gives.
    store->answer(FollowUpRowAction::TakeItBack, entry("b"), std::nullopt);
    EXPECT_EQ(f.row("yesterday").state, FollowUpState::Cancelled);
    // Of the four entries, "d" is done and "c" and "b" are cancelled. "a" was only moved to a
    // later day, so it alone stays open.
    ASSERT_TRUE(test::processEventsUntil([&] { return store->entries().size() == 1; }));
    EXPECT_EQ(store->entries()[0].id(), "due-today");
}

struct RefusedWrite {
    const char* name;
    // A function rather than a finished result, because the store it writes to is built inside the
    // test, anew for each row.
    std::function<FollowUpStore::Result(FollowUpStore&)> write;
    WriteError::Kind expected;
    const char* reason;
};

class FollowUpStoreRefusal : public testing::TestWithParam<RefusedWrite> {};

TEST_P(FollowUpStoreRefusal, ComesBackTypedAndLeavesEveryRowAsItWas)
{
    FollowUpFixture f;
    const auto store = f.store();
    const std::vector<FollowUp> before = f.rows();
    // Capturing starts just before the write, so the empty log checked at the end shows that a
    // refusal is an ordinary answer and not a logged error.
    test::LogCapture log("wendril.app.DB");

    const FollowUpStore::Result result = GetParam().write(*store);
    ASSERT_TRUE(std::holds_alternative<WriteError>(result));
    EXPECT_EQ(std::get<WriteError>(result).kind(), GetParam().expected);
    EXPECT_EQ(std::get<WriteError>(result).reason(), QString::fromUtf8(GetParam().reason));
    EXPECT_EQ(f.rows(), before);
    EXPECT_TRUE(log.lines().isEmpty());
}

// Each row breaks one rule and keeps its other arguments valid, so the refusal points to that
// rule. "2026-3-20" fails for its one-digit month, "f" is the completed task, and "free" is a task
// without a follow-up.
INSTANTIATE_TEST_SUITE_P(Rows, FollowUpStoreRefusal,
    testing::Values(
        RefusedWrite{"wait_unknown_task", [](FollowUpStore& s) { return s.setWaiting("nope", "Dan", "2026-03-20"); },
            WriteError::Kind::TaskNotFound, "No task found with that id."},
        RefusedWrite{"wait_blank_name", [](FollowUpStore& s) { return s.setWaiting("free", "  ", "2026-03-20"); },
            WriteError::Kind::InvalidPersonName, "person_name is required and must be at most 100 characters."},
        RefusedWrite{"wait_bad_day", [](FollowUpStore& s) { return s.setWaiting("free", "Dan", "2026-3-20"); },
            WriteError::Kind::InvalidDay, "follow_up_on must be a day written as YYYY-MM-DD."},
        RefusedWrite{"wait_finished_task", [](FollowUpStore& s) { return s.setWaiting("f", "Dan", "2026-03-20"); },
            WriteError::Kind::TaskNotOpen,
            "Only an open task can wait on someone. This one is done, let go, in Trash or a note."},
        RefusedWrite{"clear_not_waiting", [](FollowUpStore& s) { return s.clearWaiting("free"); },
            WriteError::Kind::NoOpenFollowUp, "That task is not waiting on anyone."},
        RefusedWrite{"chase_unknown", [](FollowUpStore& s) { return s.chase("nope", "2026-03-20"); },
            WriteError::Kind::NotFound, "No follow-up found with that id."},
        RefusedWrite{"chase_bad_day", [](FollowUpStore& s) { return s.chase("due-today", "soon"); },
            WriteError::Kind::InvalidDay, "follow_up_on must be a day written as YYYY-MM-DD."},
        RefusedWrite{"close_unknown", [](FollowUpStore& s) { return s.close("nope", FollowUpState::Done); },
            WriteError::Kind::NotFound, "No follow-up found with that id."}),
    test::RowName{});

TEST(FollowUpStore, ADatabaseFailureIsLoggedAndAnsweredFailed)
{
    FollowUpFixture f;
    // The trigger makes SQLite abort updates of follow_up. The seeded rows are already in place,
    // and chasing or closing one is an update, so a valid request reaches the database and fails
    // there.
    f.db.dbWriter().write([](Database& db) {
        db.execute(
            "CREATE TRIGGER refuse_follow_ups BEFORE UPDATE ON follow_up BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    });
    const auto store = f.store();
    const std::vector<FollowUp> before = f.rows();
    test::LogCapture log("wendril.app.DB");

    const FollowUpStore::Result result = store->chase("due-today", "2026-03-20");
    ASSERT_TRUE(std::holds_alternative<WriteError>(result));
    EXPECT_EQ(std::get<WriteError>(result).kind(), WriteError::Kind::Failed);
    EXPECT_EQ(std::get<WriteError>(result).reason(), "Couldn't save the change.");
    EXPECT_EQ(f.rows(), before);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith("FollowUpStore write error: ")) << log.lines()[0].toStdString();

    // An answer reports nothing but leaves the same line.
    store->answer(FollowUpRowAction::Done, *store->dueEntry("a"), std::nullopt);
    EXPECT_EQ(log.lines().size(), 2);
    EXPECT_EQ(f.rows(), before);
}

TEST(FollowUpStore, AnotherConnectionsCommitIsPublished)
{
    FollowUpFixture f;
    const auto store = f.store();
    const std::unique_ptr<DatabaseManager> other = f.otherConnection();
    // Only the task row changes here. The follow-up of "c" stays open in its own table but drops
    // out with its task, taking the entries from four to three, so the store has to notice changes
    // to task too.
    other->dbWriter().write([](Database& db) { db.execute("UPDATE task SET completed = 1 WHERE id = 'c'"); });
    ASSERT_TRUE(test::processEventsUntil([&] { return store->entries().size() == 3; }));
    EXPECT_EQ(store->openByTaskId().count("c"), 0u);
}

}  // namespace
}  // namespace wendril::stores
