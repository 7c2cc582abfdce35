/*
 * Drives the follow-up push step against a fake backend and checks three sides of it: the requests
 * that go out, the local rows afterwards, and what is logged or reported. Most tests first run a
 * whole cycle, because the pull tells the engine whether the backend has follow-ups, then insert
 * rows whose marks choose delete, create or update, and run the step alone. A hook or replaced
 * route edits the database while a request is open, to check that the reply does not wipe out a
 * later change. Refused rows are remembered by an attempt key inside the stage, so the order of
 * pushes within a test matters. The lost-answer and new-task tests use whole cycles instead, since
 * they depend on other steps or on the next pull.
 */
#include "api/Endpoints.h"
#include "coding/Records.h"
#include "models/FollowUp.h"
#include "sync/FollowUpPushStage.h"
#include "sync/SyncEngine.h"
#include "support/EngineFixture.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writes/FollowUpWrites.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace wendril;
using test::FakeBackend;
using test::FakeFault;
using test::FakeResponse;
using test::RecordedRequest;

namespace {

// The list path has no trailing slash and the item prefix has one, so neither check covers the
// other: a create matches the first, and an update or delete matches the second.
const QByteArray listPath = "/api/v1/follow_ups";
const QByteArray itemPrefix = "/api/v1/follow_ups/";
// The fake backend stamps this on what it creates or updates. A settled row is therefore expected
// to carry 12:00:05 on 10 March 2026 as its updatedAt, which shows that the time came from the
// reply and not from a local clock.
const QString serverTime = QStringLiteral("2026-03-10T12:00:05.000Z");

QByteArray itemPath(const char* id)
{
    return itemPrefix + id;
}

// The engine with its follow-up step in reach.
class FollowUpEngine : public SyncEngine {
public:
    using SyncEngine::SyncEngine;
};

// The base row has no marks set, so by itself it stands for a follow-up with nothing to push. The
// helpers below add marks to a copy and can be nested. The fields set here give the attempt key
// "fu1|t1|Sam|2026-03-12|open" for the id fu1.
FollowUp followUp(const QString& id, const QString& taskId = QStringLiteral("t1"))
{
    FollowUp row;
    row.id = id;
    row.taskId = taskId;
    row.personName = QStringLiteral("Sam");
    row.followUpOn = QStringLiteral("2026-03-12");
    row.createdAt = test::utc(2026, 3, 1, 9, 0, 0);
    return row;
}

// Both marks are set, which makes the push send a POST. A row that is dirty but not new goes out
// as a PUT instead.
FollowUp created(FollowUp row)
{
    row.isNew = true;
    row.isDirty = true;
    return row;
}

FollowUp edited(FollowUp row)
{
    row.isDirty = true;
    return row;
}

// Only the deletion time is added and isNew stays as it was, which decides what the push does: a
// tombstone of a synced row sends a DELETE, while one around created() is dropped locally without
// a request.
FollowUp tombstoned(FollowUp row)
{
    row.deletedAt = test::utc(2026, 3, 9, 9, 0, 0);
    return row;
}

// The backend's follow-up endpoints over its "follow_ups" collection: a
// create stores the body, an update merges it, a delete removes the
// record; an unknown id is a 404. `duringRequest` runs once, while the
// next write request waits for its answer (the user editing meanwhile).
struct FollowUpPushFixture : test::EngineFixture<FakeBackend, FollowUpEngine> {
    std::function<void(Database&)> duringRequest;

    FollowUpPushFixture()
    {
        backend.route("POST", listPath, [this](const RecordedRequest& request) {
            // The hook comes before anything else in the handler. By then the request body has
            // been built, so the local edit is newer than what was sent, and the reply is still to
            // come.
            runDuringRequest();
            QJsonObject record = request.jsonBody().toObject();
            record.insert(QStringLiteral("user_id"), QStringLiteral("u1"));
            record.insert(QStringLiteral("created_at"), serverTime);
            record.insert(QStringLiteral("updated_at"), serverTime);
            // A create under an id the backend already holds replaces that record instead of
            // adding a second one. A row that turned from an update back into a create relies on
            // this, because its old record is still in the collection.
            const qsizetype index = indexOf(record.value(QStringLiteral("id")).toString());
            if (index < 0)
                server().append(record);
            else
                server()[index] = record;
            return FakeResponse::json(201, QJsonObject{{QStringLiteral("data"), record}});
        });
        backend.routePrefix("PUT", itemPrefix, [this](const RecordedRequest& request) {
            runDuringRequest();
            const qsizetype index = indexOf(idOf(request));
            if (index < 0)
                return notFound();
            QJsonObject record = server().at(index);
            const QJsonObject body = request.jsonBody().toObject();
            for (auto it = body.begin(); it != body.end(); ++it)
                record.insert(it.key(), it.value());
            // The merge above can only add or overwrite keys. An update without a note means that
            // the note was cleared, so the stored one has to be removed separately or it would
            // survive.
            if (!body.contains(QLatin1String("note")))
                record.remove(QStringLiteral("note"));
            record.insert(QStringLiteral("updated_at"), serverTime);
            server()[index] = record;
            return FakeResponse::json(200, QJsonObject{{QStringLiteral("data"), record}});
        });
        backend.routePrefix("DELETE", itemPrefix, [this](const RecordedRequest& request) {
            runDuringRequest();
            const qsizetype index = indexOf(idOf(request));
            if (index < 0)
                return notFound();
            server().removeAt(index);
            return FakeResponse::empty(204);
        });
    }

    // The pull tells the engine whether the backend has follow-ups.
    void learnSupport()
    {
        // The cycle's pull asks the backend for its follow-ups and keeps the answer in the engine,
        // where pushContext() picks it up. Without this call the support stays Unknown and push()
        // sends nothing, so a test expecting requests would fail for the wrong reason.
        cycle();
        ASSERT_EQ(engine->pull().followUpAPISupport(), FollowUpAPISupport::Present);
    }

    // Runs the follow-up step alone, without a pull or the other push steps. The result is the
    // reason of a failure that counts, or nullopt when there was none, which includes the case
    // where a row was refused for good.
    std::optional<QString> push() { return test::runTask(engine->stages().followUps->run(engine->pushContext())); }

    void insert(const FollowUp& row)
    {
        write([&](Database& db) { Records::insert(db, row); });
    }
    // A follow-up the backend has too, as the local row says.
    void insertSynced(const FollowUp& row)
    {
        // The backend's copy is taken from the row as passed in, even if it is marked as edited.
        // To make the two sides differ, change the local row afterwards with execute(). The note
        // is not copied.
        insert(row);
        server().append(QJsonObject{{QStringLiteral("id"), row.id}, {QStringLiteral("task_id"), row.taskId},
            {QStringLiteral("person_name"), row.personName}, {QStringLiteral("follow_up_on"), row.followUpOn},
            {QStringLiteral("state"), FollowUpStates::rawValue(row.state)},
            {QStringLiteral("created_at"), serverTime}});
    }
    std::optional<FollowUp> stored(const QString& id)
    {
        return read([&](Database& db) { return Records::fetchByKey<FollowUp>(db, id); });
    }
    // Raw SQL goes past the app's write functions, so no mark is set on the way. A statement
    // standing for a user's edit has to set is_dirty = 1 itself, unless the row is dirty already.
    void execute(const char* sql)
    {
        write([&](Database& db) { db.execute(QString::fromUtf8(sql)); });
    }

    // The requests that would change follow-ups on the backend, in order.
    QList<RecordedRequest> sent() const
    {
        // A whole cycle may also write tasks, so the requests are filtered by path. They add up
        // over several pushes until clearRequests() is called, and the counts in the tests depend
        // on that.
        QList<RecordedRequest> requests;
        for (const RecordedRequest& request : backend.writes()) {
            if (request.path == listPath || request.path.startsWith(itemPrefix))
                requests.append(request);
        }
        return requests;
    }
    QStringList sentLines() const
    {
        QStringList lines;
        for (const RecordedRequest& request : sent())
            lines << QString::fromUtf8(request.method + ' ' + request.path);
        return lines;
    }
    QList<test::RecordingErrorTracker::Report> pushReports() const
    {
        QList<test::RecordingErrorTracker::Report> reports;
        for (const test::RecordingErrorTracker::Report& report : tracker.reports) {
            if (report.domain == QLatin1String("sync_push"))
                reports.append(report);
        }
        return reports;
    }

private:
    // Returns the live collection by reference, so what one handler changes is seen by the next
    // request and by the pull.
    QList<QJsonObject>& server() { return backend.collection(QStringLiteral("follow_ups")); }
    qsizetype indexOf(const QString& id)
    {
        for (qsizetype i = 0; i < server().size(); ++i) {
            if (server().at(i).value(QStringLiteral("id")).toString() == id)
                return i;
        }
        return -1;
    }
    static QString idOf(const RecordedRequest& request)
    {
        // Cuts off the 19 characters of the prefix: "/api/v1/follow_ups/fu1" gives "fu1". It is
        // only meant for paths that matched the item prefix.
        return QString::fromUtf8(request.path.mid(itemPrefix.size()));
    }
    static FakeResponse notFound()
    {
        return FakeResponse::json(404, QJsonObject{{QStringLiteral("error"), QStringLiteral("not_found")}});
    }
    void runDuringRequest()
    {
        if (!duringRequest)
            return;
        // The hook is emptied before the edit runs, so a later request finds nothing to do.
        // Otherwise the update that follows an edited create would mark the row dirty once more,
        // and it could never be seen to settle.
        const std::function<void(Database&)> edit = std::exchange(duringRequest, nullptr);
        write(edit);
    }
};

// The fixture is a separate base and not a gtest class itself, so that the parameterised tests
// below can combine the same backend and helpers with TestWithParam.
class FollowUpPushTest : public ::testing::Test, public FollowUpPushFixture {};

// Builds the complete context expected for a refusal for good. The tests compare it as a whole, so
// an extra entry, such as the backend's message with the user's text in it, would make them fail.
ErrorTracker::Context terminalReport(const char* action, const char* reason)
{
    return {{QStringLiteral("entity"), QStringLiteral("follow-ups")}, {QStringLiteral("action"), QString::fromUtf8(action)},
        {QStringLiteral("reason"), QString::fromUtf8(reason)}, {QStringLiteral("class"), QStringLiteral("terminal")}};
}

// --- The attempt key ------------------------------------------------------------

TEST(FollowUpAttemptKey, JoinsIdTaskPersonDayAndStateWord)
{
    FollowUp row = followUp(QStringLiteral("fu1"));
    row.personName = QStringLiteral("Ana María");
    row.state = FollowUpState::Cancelled;
    EXPECT_EQ(FollowUpPushStage::attemptKey(row), QStringLiteral("fu1|t1|Ana María|2026-03-12|cancelled"));
}

// One change to a base row, and whether it must give a different attempt key. The key decides if a
// refused row may be tried again, so a wrong key would either hold back a corrected row or send
// the same one over and over.
struct AttemptKeyRow {
    std::string name;
    std::function<void(FollowUp&)> change;
    bool changesKey;
};

class FollowUpAttemptKeyTest : public ::testing::TestWithParam<AttemptKeyRow> {};

TEST_P(FollowUpAttemptKeyTest, ChangesWithWhatThePushSendsButNotWithTheNoteOrTheMarks)
{
    const FollowUp before = followUp(QStringLiteral("fu1"));
    FollowUp after = before;
    GetParam().change(after);
    // Comparing the inequality with the flag checks both directions: the listed fields must alter
    // the key, and the others must leave it exactly as it was.
    EXPECT_EQ(FollowUpPushStage::attemptKey(after) != FollowUpPushStage::attemptKey(before), GetParam().changesKey);
}

INSTANTIATE_TEST_SUITE_P(Changes, FollowUpAttemptKeyTest,
    ::testing::Values(AttemptKeyRow{"Task", [](FollowUp& f) { f.taskId = QStringLiteral("t2"); }, true},
        AttemptKeyRow{"Person", [](FollowUp& f) { f.personName = QStringLiteral("Ana"); }, true},
        AttemptKeyRow{"Day", [](FollowUp& f) { f.followUpOn = QStringLiteral("2026-03-13"); }, true},
        AttemptKeyRow{"Done", [](FollowUp& f) { f.state = FollowUpState::Done; }, true},
        AttemptKeyRow{"Note", [](FollowUp& f) { f.note = QStringLiteral("Bring the contract"); }, false},
        AttemptKeyRow{"UserId", [](FollowUp& f) { f.userId = QStringLiteral("u1"); }, false},
        AttemptKeyRow{"Marks",
            [](FollowUp& f) {
                // The marks are local bookkeeping. If they were part of the key, merely marking a
                // refused row dirty again would release it.
                f.isDirty = true;
                f.isNew = true;
                f.createdByParse = true;
            },
            false},
        AttemptKeyRow{"Times", [](FollowUp& f) { f.updatedAt = test::utc(2026, 3, 9, 9, 0, 0); }, false}),
    test::RowName());

// --- Requests and settles -------------------------------------------------------

TEST_F(FollowUpPushTest, SendsDeletesThenCreatesThenUpdatesWithTheirPathsAndBodies)
{
    // The rows are inserted as update, create, delete, and the requests are expected the other way
    // round. The order on the wire therefore comes from the step and not from the order of
    // insertion.
    learnSupport();
    FollowUp update = edited(followUp(QStringLiteral("fu-edit")));
    insertSynced(update);
    // The row is already dirty, so the statement leaves the mark alone. The empty note is there to
    // show that it is left out of the body: the expected PUT has no "note" key.
    execute("UPDATE follow_up SET person_name = 'Ana', follow_up_on = '2026-03-14', state = 'done', note = '' "
            "WHERE id = 'fu-edit'");
    FollowUp create = created(followUp(QStringLiteral("fu-new")));
    create.note = QStringLiteral("Bring the contract");
    insert(create);
    insertSynced(tombstoned(followUp(QStringLiteral("fu-gone"))));
    // Deleted before it ever reached the backend: nothing to ask.
    insert(tombstoned(created(followUp(QStringLiteral("fu-draft")))));

    EXPECT_EQ(push(), std::nullopt);

    EXPECT_EQ(sentLines(), (QStringList{QStringLiteral("DELETE /api/v1/follow_ups/fu-gone"),
                               QStringLiteral("POST /api/v1/follow_ups"), QStringLiteral("PUT /api/v1/follow_ups/fu-edit")}));
    const QList<RecordedRequest> requests = sent();
    EXPECT_TRUE(requests.at(0).body.isEmpty());
    // The objects are compared whole, so no local field such as a mark or a time may slip in. The
    // create carries its id in the body, while the update below has it only in the path.
    EXPECT_EQ(requests.at(1).jsonBody().toObject(),
        test::object(R"({"id": "fu-new", "task_id": "t1", "person_name": "Sam", "follow_up_on": "2026-03-12",
                         "state": "open", "note": "Bring the contract"})"));
    EXPECT_EQ(requests.at(2).jsonBody().toObject(),
        test::object(R"({"task_id": "t1", "person_name": "Ana", "follow_up_on": "2026-03-14", "state": "done"})"));

    EXPECT_FALSE(stored(QStringLiteral("fu-gone")));
    EXPECT_FALSE(stored(QStringLiteral("fu-draft")));
    for (const QString& id : {QStringLiteral("fu-new"), QStringLiteral("fu-edit")}) {
        const FollowUp settled = *stored(id);
        EXPECT_FALSE(settled.isNew) << qPrintable(id);
        EXPECT_FALSE(settled.isDirty) << qPrintable(id);
        EXPECT_EQ(settled.updatedAt, test::utc(2026, 3, 10, 12, 0, 5)) << qPrintable(id);
    }
    // The local row never had a user id, so this value can only have come from the reply to the
    // create.
    EXPECT_EQ(stored(QStringLiteral("fu-new"))->userId, std::optional<QString>(QStringLiteral("u1")));
    EXPECT_TRUE(pushReports().isEmpty());

    // Nothing is left to send.
    backend.clearRequests();
    // A second push proves that the first one cleared the marks and removed the tombstones: a row
    // left pending would be sent again here.
    EXPECT_EQ(push(), std::nullopt);
    EXPECT_TRUE(sent().isEmpty());
}

// The stage on its own, with no engine and no pull: what it is told about the
// backend decides whether anything goes, and a refused row is its own to keep.
TEST_F(FollowUpPushTest, TheStageAloneSendsOnlyToABackendItIsToldHasFollowUps)
{
    // This stage is built beside the engine's own and shares only the services with it. The
    // refusal recorded below must appear in this one and not in the engine's, which shows that the
    // set belongs to the stage object.
    FollowUpPushStage stage(SyncServices{api, db, tracker, clock});
    EXPECT_EQ(stage.kind(), PushKinds::followUps);
    insert(created(followUp(QStringLiteral("fu-new"))));
    insert(created(followUp(QStringLiteral("fu-bad"))));
    // Takes the place of the fixture's create handler. Only fu-bad is refused, so the test also
    // shows that one refusal does not keep the other row from being sent and settled.
    backend.route("POST", listPath, [this](const RecordedRequest& request) {
        const QJsonObject record = request.jsonBody().toObject();
        if (record.value(QStringLiteral("id")) == QStringLiteral("fu-bad"))
            return FakeResponse::json(422, QJsonObject{{QStringLiteral("error"), QStringLiteral("invalid")}});
        backend.collection(QStringLiteral("follow_ups")).append(record);
        return FakeResponse::json(201, QJsonObject{{QStringLiteral("data"), record}});
    });

    // A context as constructed does not say that follow-ups are Present, and that is enough to
    // hold everything back. The same stage and rows are used again below with only this value
    // changed.
    PushContext context;
    EXPECT_EQ(test::runTask(stage.run(context)), std::nullopt);
    EXPECT_TRUE(sent().isEmpty());

    context.followUpAPISupport = FollowUpAPISupport::Present;
    EXPECT_EQ(test::runTask(stage.run(context)), std::nullopt);
    EXPECT_EQ(backend.collection(QStringLiteral("follow_ups")).size(), 1);
    EXPECT_FALSE(stored(QStringLiteral("fu-new"))->isNew);
    EXPECT_EQ(stage.rejected(), QSet<QString>{FollowUpPushStage::attemptKey(*stored(QStringLiteral("fu-bad")))});
    EXPECT_TRUE(engine->stages().followUps->rejected().isEmpty());
}

TEST_F(FollowUpPushTest, AnEditWhileTheCreateRunsStaysAndGoesOutAsAnUpdate)
{
    learnSupport();
    insert(created(followUp(QStringLiteral("fu1"))));
    // The edit lands after the create's body, with the name Sam, has been built. Settling must
    // then clear isNew, because the backend has the row, but keep isDirty, because it does not
    // have Ana.
    duringRequest = [](Database& db) {
        db.execute(QStringLiteral("UPDATE follow_up SET person_name = 'Ana', is_dirty = 1 WHERE id = 'fu1'"));
    };
    // The same push goes on to send the edit as an update, which is why it returns serverError.
    // Failing that update keeps the row in the state between the two requests, so it can be looked
    // at.
    backend.fault("PUT", itemPath("fu1"), FakeFault::serverError(503));

    EXPECT_EQ(push(), std::optional<QString>(QStringLiteral("serverError")));

    const FollowUp settled = *stored(QStringLiteral("fu1"));
    EXPECT_FALSE(settled.isNew);
    EXPECT_TRUE(settled.isDirty);
    EXPECT_EQ(settled.personName, QStringLiteral("Ana"));
    EXPECT_EQ(settled.updatedAt, std::nullopt) << "the reply speaks for what was sent, not for the edit";

    backend.clearFaults();
    backend.clearRequests();
    EXPECT_EQ(push(), std::nullopt);
    ASSERT_EQ(sentLines(), QStringList{QStringLiteral("PUT /api/v1/follow_ups/fu1")});
    EXPECT_EQ(sent().front().jsonBody()[QLatin1String("person_name")].toString(), QStringLiteral("Ana"));
    EXPECT_FALSE(stored(QStringLiteral("fu1"))->isDirty);
}

TEST_F(FollowUpPushTest, AnEditWhileTheUpdateRunsStaysForTheNextPush)
{
    learnSupport();
    insertSynced(edited(followUp(QStringLiteral("fu1"))));
    // Unlike an edit during a create, this one is not sent within the same push: that returns no
    // failure and leaves the row dirty.
    duringRequest = [](Database& db) {
        db.execute(QStringLiteral("UPDATE follow_up SET note = 'Ask about March', is_dirty = 1 WHERE id = 'fu1'"));
    };

    EXPECT_EQ(push(), std::nullopt);
    EXPECT_TRUE(stored(QStringLiteral("fu1"))->isDirty);
    EXPECT_FALSE(sent().front().jsonBody().toObject().contains(QLatin1String("note")));

    EXPECT_EQ(push(), std::nullopt);
    // The requests were not cleared in between, so the two are the first push's update without the
    // note and the second one's with it.
    ASSERT_EQ(sent().size(), 2);
    EXPECT_EQ(sent().back().jsonBody()[QLatin1String("note")].toString(), QStringLiteral("Ask about March"));
    EXPECT_FALSE(stored(QStringLiteral("fu1"))->isDirty);
}

// --- Refusals for good ----------------------------------------------------------

struct RefusalRow {
    // One kind of request the backend may refuse for good. The action is the word expected in both
    // the report and the log line, and isNew chooses whether the row goes out as a create or an
    // update.
    std::string name;
    bool isNew;
    QByteArray method;
    QByteArray path;
    const char* action;
};

class FollowUpRefusalTest : public ::testing::TestWithParam<RefusalRow>, public FollowUpPushFixture {};

TEST_P(FollowUpRefusalTest, IsReportedOnceAndNotSentAgainUntilWhatItSendsChanges)
{
    const RefusalRow& row = GetParam();
    learnSupport();
    if (row.isNew)
        insert(created(followUp(QStringLiteral("fu1"))));
    else
        insertSynced(edited(followUp(QStringLiteral("fu1"))));
    // The backend quotes the user's text back; only its code may be reported.
    backend.fault(row.method, row.path,
        FakeFault::unprocessable(R"({"code": "person_not_allowed", "message": "Sam Secret is not allowed"})"));
    test::LogCapture log("wendril.core.sync");

    EXPECT_EQ(push(), std::nullopt) << "a refusal for good does not fail the cycle";
    ASSERT_EQ(pushReports().size(), 1);
    // The reason is made of the status and the code in the body, here "422 person_not_allowed".
    // Nothing of the message may show up in it.
    EXPECT_EQ(pushReports().front().context, terminalReport(row.action, "422 person_not_allowed"));
    EXPECT_EQ(pushReports().front().error.type, QStringLiteral("none"));
    EXPECT_EQ(log.matching(QStringLiteral("Follow-up %1 push failed for fu1: ").arg(QLatin1String(row.action))).size(), 1);
    EXPECT_TRUE(engine->stages().followUps->rejected().contains(FollowUpPushStage::attemptKey(*stored(QStringLiteral("fu1")))));

    EXPECT_EQ(push(), std::nullopt);
    // The edit makes the row dirty with a new note, yet its attempt key stays
    // "fu1|t1|Sam|2026-03-12|open". The push finds that key among the refused ones and skips the
    // row, so the count stays at 1 after three pushes.
    execute("UPDATE follow_up SET note = 'Try again', is_dirty = 1 WHERE id = 'fu1'");
    EXPECT_EQ(push(), std::nullopt);
    EXPECT_EQ(backend.count(row.method, row.path), 1) << "unchanged, or changed only in its note";
    EXPECT_EQ(stored(QStringLiteral("fu1"))->isNew, row.isNew);

    // The name is part of the key, which becomes "fu1|t1|Ana|2026-03-12|open" and is not among the
    // refused ones. The fault has to go as well, or the second request would be refused like the
    // first.
    execute("UPDATE follow_up SET person_name = 'Ana', is_dirty = 1 WHERE id = 'fu1'");
    backend.clearFaults();
    EXPECT_EQ(push(), std::nullopt);
    EXPECT_EQ(backend.count(row.method, row.path), 2);
    EXPECT_FALSE(stored(QStringLiteral("fu1"))->isNew);
    EXPECT_FALSE(stored(QStringLiteral("fu1"))->isDirty);
    EXPECT_EQ(pushReports().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Actions, FollowUpRefusalTest,
    ::testing::Values(RefusalRow{"Create", true, "POST", listPath, "create"},
        RefusalRow{"Update", false, "PUT", itemPath("fu1"), "update"}),
    test::RowName());

TEST_F(FollowUpPushTest, ARefusalSeenAfterAnEditRefusesTheRowAsItIsNow)
{
    learnSupport();
    insert(created(followUp(QStringLiteral("fu1"))));
    // The user moves the day while the refused create is on its way.
    backend.route("POST", listPath, [this](const RecordedRequest&) {
        // The request on its way carries 12 March, while the stored row says 20 March by the time
        // the refusal arrives. The key is taken from the stored row, so the expected set holds the
        // new day and not the one sent.
        execute("UPDATE follow_up SET follow_up_on = '2026-03-20' WHERE id = 'fu1'");
        return FakeResponse::json(422, QJsonObject{{QStringLiteral("code"), QStringLiteral("invalid")}});
    });

    push();

    EXPECT_EQ(engine->stages().followUps->rejected(), QSet<QString>{QStringLiteral("fu1|t1|Sam|2026-03-20|open")});
}

// --- Not found ------------------------------------------------------------------

struct NotFoundRow {
    // An answer to a delete or update, and whether the push must read it as the record being gone.
    std::string name;
    FakeFault fault;
    bool meansNotFound;
};

// Both suites below share these answers. A 422 counts as not found when its errors list holds the
// code "not_found". The last row has similar words in its message but the code "locked", so it
// must stay an ordinary refusal.
const auto notFoundRows = ::testing::Values(NotFoundRow{"Status404", FakeFault::notFound(), true},
    NotFoundRow{"Refusal422WithNotFound", FakeFault::unprocessable(R"({"errors": ["not_found"]})"), true},
    NotFoundRow{"Refusal422Otherwise", FakeFault::unprocessable(R"({"code": "locked", "message": "not found here"})"),
        false});

class FollowUpDeleteNotFoundTest : public ::testing::TestWithParam<NotFoundRow>, public FollowUpPushFixture {};

TEST_P(FollowUpDeleteNotFoundTest, NotFoundCountsAsDoneAndAnyOtherRefusalGoesAgain)
{
    const NotFoundRow& row = GetParam();
    learnSupport();
    insertSynced(tombstoned(followUp(QStringLiteral("fu1"))));
    backend.fault("DELETE", itemPath("fu1"), row.fault);

    // None of the three answers fails the step. The difference shows only in the row, which is
    // removed or kept, and in whether a report was made.
    EXPECT_EQ(push(), std::nullopt);
    EXPECT_EQ(stored(QStringLiteral("fu1")).has_value(), !row.meansNotFound);
    EXPECT_EQ(pushReports().isEmpty(), row.meansNotFound);
    if (!row.meansNotFound) {
        EXPECT_EQ(pushReports().front().context, terminalReport("delete", "422 locked"));
    }

    // The fault is still in place. After a not-found the row is gone and the count stays at 1.
    // After another refusal the tombstone is tried again and the count reaches 2, as refused
    // deletes are not held back by an attempt key.
    push();
    EXPECT_EQ(backend.count("DELETE", itemPath("fu1")), row.meansNotFound ? 1 : 2)
        << "a refused delete is not remembered";
}

INSTANTIATE_TEST_SUITE_P(Answers, FollowUpDeleteNotFoundTest, notFoundRows, test::RowName());

class FollowUpUpdateNotFoundTest : public ::testing::TestWithParam<NotFoundRow>, public FollowUpPushFixture {};

TEST_P(FollowUpUpdateNotFoundTest, NotFoundMakesTheRowACreateUnderItsOwnId)
{
    const NotFoundRow& row = GetParam();
    learnSupport();
    insertSynced(edited(followUp(QStringLiteral("fu1"))));
    // Only the first update gets this answer, so the second push meets a backend that would
    // accept. If no update goes out then, it is because the stage held the row back.
    backend.fault("PUT", itemPath("fu1"), row.fault.times(1));

    EXPECT_EQ(push(), std::nullopt);
    // The row is only turned into a create here. It is still new after this push, so the POST has
    // to wait for the next one.
    EXPECT_EQ(stored(QStringLiteral("fu1"))->isNew, row.meansNotFound);
    EXPECT_TRUE(stored(QStringLiteral("fu1"))->isDirty);
    EXPECT_EQ(pushReports().isEmpty(), row.meansNotFound);

    push();
    if (row.meansNotFound) {
        ASSERT_EQ(backend.count("POST", listPath), 1);
        // The create must use the id the row already had. A fresh id would leave the local row and
        // the backend's record as two different follow-ups.
        EXPECT_EQ(backend.requests("POST", listPath).front().jsonBody()[QLatin1String("id")].toString(),
            QStringLiteral("fu1"));
        EXPECT_FALSE(stored(QStringLiteral("fu1"))->isNew);
        EXPECT_FALSE(stored(QStringLiteral("fu1"))->isDirty);
    } else {
        EXPECT_EQ(backend.count("POST", listPath), 0);
        EXPECT_EQ(backend.count("PUT", itemPath("fu1")), 1) << "refused as it stands";
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, FollowUpUpdateNotFoundTest, notFoundRows, test::RowName());

// --- Holds and reasons ----------------------------------------------------------

TEST_F(FollowUpPushTest, AFollowUpOfANewTaskWaitsUntilTheTaskIsCreated)
{
    backend.serveTaskTools();
    learnSupport();
    write([](Database& db) {
        // The task exists only locally, under an id the backend does not know. A follow-up sent
        // now would name a task that cannot be found there.
        WendrilTask task = test::task(QStringLiteral("local-1"), QStringLiteral("Call Sam"));
        task.isNew = true;
        task.isDirty = true;
        Records::insert(db, task);
    });
    insert(created(followUp(QStringLiteral("fu-new"), QStringLiteral("local-1"))));
    // An update is held back as well as a create, because its body carries the task id too.
    insertSynced(edited(followUp(QStringLiteral("fu-moved"), QStringLiteral("local-1"))));

    cycle();
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(engine->stuckList().accounting().consecutivePushFailureCycles().value(PushKinds::followUps), 0)
        << "waiting is no failure";
    // By the end of the first cycle the task has been created and its follow-ups point at the id
    // the backend gave it. They go out in the second cycle, and both bodies must name srv-task-1.
    EXPECT_EQ(stored(QStringLiteral("fu-new"))->taskId, QStringLiteral("srv-task-1"));

    cycle();
    EXPECT_EQ(sentLines(),
        (QStringList{QStringLiteral("POST /api/v1/follow_ups"), QStringLiteral("PUT /api/v1/follow_ups/fu-moved")}));
    for (const RecordedRequest& request : sent())
        EXPECT_EQ(request.jsonBody()[QLatin1String("task_id")].toString(), QStringLiteral("srv-task-1"));
}

TEST_F(FollowUpPushTest, TheStepGivesTheReasonOfItsLastFailureThatCounts)
{
    // Three rows fail in the order delete, create, update: with a 503, with a reply that cannot be
    // read, and with a refusal for good. The refusal comes last but does not count, so the step's
    // reason is that of the create, "decoding", which has replaced the delete's "serverError".
    learnSupport();
    insertSynced(tombstoned(followUp(QStringLiteral("fu-a"))));
    insert(created(followUp(QStringLiteral("fu-b"))));
    insertSynced(edited(followUp(QStringLiteral("fu-c"))));
    backend.fault("DELETE", itemPath("fu-a"), FakeFault::serverError(503));
    // A reply that is no follow-up: the row stays new and goes again.
    backend.route("POST", listPath, FakeResponse::json(201, QJsonObject{{QStringLiteral("data"), QStringLiteral("ok")}}));
    backend.fault("PUT", itemPath("fu-c"), FakeFault::unprocessable(R"({"code": "invalid"})"));
    test::LogCapture log("wendril.core.sync");

    EXPECT_EQ(push(), std::optional<QString>(QStringLiteral("decoding")));

    // Each failure is logged with its row's id, including the two that will be tried again and are
    // not reported.
    for (const char* line : {"Follow-up delete push failed for fu-a: ", "Follow-up create push failed for fu-b: ",
             "Follow-up update push failed for fu-c: "})
        EXPECT_EQ(log.matching(QString::fromUtf8(line)).size(), 1) << line;
    EXPECT_TRUE(stored(QStringLiteral("fu-a")));
    EXPECT_TRUE(stored(QStringLiteral("fu-b"))->isNew);
    ASSERT_EQ(pushReports().size(), 1) << "only the refusal for good is reported";
    EXPECT_EQ(pushReports().front().context, terminalReport("update", "422 invalid"));
}

// --- A create whose answer was lost ----------------------------------------------

struct LostAnswerRow {
    std::string name;
    // The user's change once the answer is lost, on the task and follow-up.
    std::function<void(Database&, const QString& taskId, const QString& id, const QDateTime& now)> change;
    // The backend's answer to the create sent again; none: it takes it over
    // its copy.
    std::optional<FakeFault> secondCreate;
    // The backend's copy at the end (the keys given); empty: gone.
    QJsonObject expected;
};

// The whole backend, which takes a create and then loses its answer.
class FollowUpLostAnswerTest : public ::testing::TestWithParam<LostAnswerRow>, public test::EngineFixture<> {
protected:
    FollowUpLostAnswerTest()
    {
        backend.serveEverything();
        // The backend reads the test's own time on each call, so moving it forward later moves
        // both sides together.
        backend.clock = [this] { return now; };
        // The task has to be on the backend for the first pull to bring it in. The follow-up then
        // belongs to a task with a known id and is not held back.
        backend.collection(QStringLiteral("tasks")).append(test::object(R"({"id": "srv-t1", "title": "Call Sam",
            "completed": false, "canceled": false, "archived": false, "someday": false,
            "parentable_id": "srv-inbox", "parentable_type": "Folder",
            "created_at": "2026-03-01T09:00:00.000Z", "updated_at": "2026-03-01T09:00:00.000Z"})"));
    }
    std::optional<FollowUp> stored(const QString& id)
    {
        return read([&](Database& db) { return Records::fetchByKey<FollowUp>(db, id); });
    }
    std::optional<QJsonObject> onBackend(const QString& id)
    {
        for (const QJsonObject& record : backend.collection(QStringLiteral("follow_ups"))) {
            if (record.value(QStringLiteral("id")).toString() == id)
                return record;
        }
        return std::nullopt;
    }
};

TEST_P(FollowUpLostAnswerTest, TheLaterChangeReachesTheBackendsCopyAndAPullKeepsIt)
{
    const LostAnswerRow& row = GetParam();
    const QString taskId = QStringLiteral("srv-t1");
    cycle();
    ASSERT_EQ(engine->pull().followUpAPISupport(), FollowUpAPISupport::Present);
    // The row is made by the app's own write function, unlike the raw inserts above, so its marks
    // are those of a real edit. Its id is chosen there and is needed to find both copies later.
    const QString id = write([&](Database& db) {
        return FollowUpWrites::setWaiting(db, taskId, QStringLiteral("Sam"), QStringLiteral("2026-03-12"),
            std::nullopt, FollowUpWrites::WaitingSource::byHand, now).id;
    });
    // The connection drops only once, so the create sent again in the next cycle gets through
    // unless the row under test gives it another answer.
    backend.fault("POST", listPath, FakeFault::droppedConnection().times(1));

    cycle();
    ASSERT_TRUE(onBackend(id)) << "the backend took the create";
    ASSERT_TRUE(stored(id)->isNew) << "and its answer never came";
    // The send time is kept although no answer came. It tells this row, which the backend may
    // have, from a draft that was never sent.
    EXPECT_EQ(stored(id)->createSentAt, now);

    // A minute passes, so that the user's change is later than the time the create was sent.
    now = now.addSecs(60);
    write([&](Database& db) { row.change(db, taskId, id, now); });
    if (row.secondCreate)
        backend.fault("POST", listPath, row.secondCreate->times(1));
    cycle();
    // The next pull finds the backend as the push left it.
    cycle();

    const std::optional<QJsonObject> copy = onBackend(id);
    const std::optional<FollowUp> local = stored(id);
    // The row was still new when the user removed it, but it cannot simply be dropped like an
    // unsent draft. The backend has a copy that the next pull would bring back, so exactly one
    // DELETE must go out.
    if (row.expected.isEmpty()) {
        EXPECT_FALSE(copy) << "the delete reached the backend";
        EXPECT_FALSE(local) << "and the pull did not bring it back";
        EXPECT_EQ(backend.count("DELETE", itemPrefix + id.toUtf8()), 1);
        return;
    }
    ASSERT_TRUE(copy);
    ASSERT_TRUE(local);
    for (auto it = row.expected.begin(); it != row.expected.end(); ++it) {
        EXPECT_EQ(copy->value(it.key()), it.value()) << qPrintable(it.key());
        // The local row is compared through the body it would push, which has the same keys and
        // value formats as the backend's record. That lets one expected object check both sides.
        EXPECT_EQ(APIEndpoints::followUpPushBody(*local, false).value(it.key()), it.value()) << qPrintable(it.key());
    }
    EXPECT_FALSE(local->isNew);
    EXPECT_FALSE(local->isDirty);
    // An answer saying that the record already exists must not be remembered as a refusal, or
    // later edits with the same key would be held back.
    EXPECT_TRUE(engine->stages().followUps->rejected().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Changes, FollowUpLostAnswerTest,
    ::testing::Values(
        LostAnswerRow{"StopWaiting",
            [](Database& db, const QString& taskId, const QString&, const QDateTime& now) {
                FollowUpWrites::clearWaiting(db, taskId, now);
            },
            std::nullopt, {}},
        LostAnswerRow{"Close",
            [](Database& db, const QString&, const QString& id, const QDateTime& now) {
                FollowUpWrites::close(db, id, FollowUpState::Done, now);
            },
            std::nullopt, test::object(R"({"state": "done"})")},
        LostAnswerRow{"CloseAnsweredAlreadyExists",
            [](Database& db, const QString&, const QString& id, const QDateTime& now) {
                // The create sent again is answered with a 422, but its code says that the backend
                // has the record. The change must still arrive, and the copy ending up as "done"
                // shows that it did.
                FollowUpWrites::close(db, id, FollowUpState::Done, now);
            },
            FakeFault::unprocessable(R"({"error": "already_exists"})"), test::object(R"({"state": "done"})")},
        LostAnswerRow{"NewDayAnsweredConflict",
            [](Database& db, const QString&, const QString& id, const QDateTime&) {
                // The same situation told by a 409 status instead of a code. The new day has to
                // replace 12 March on the backend's copy.
                FollowUpWrites::chase(db, id, QStringLiteral("2026-03-20"));
            },
            FakeFault::serverError(409), test::object(R"({"state": "open", "follow_up_on": "2026-03-20"})")},
        LostAnswerRow{"NewName",
            [](Database& db, const QString& taskId, const QString&, const QDateTime& now) {
                // Setting a wait for a task that already has one changes the existing follow-up:
                // the test looks up the first id again and expects the name Ana there.
                FollowUpWrites::setWaiting(db, taskId, QStringLiteral("Ana"), QStringLiteral("2026-03-12"),
                    std::nullopt, FollowUpWrites::WaitingSource::byHand, now);
            },
            std::nullopt, test::object(R"({"person_name": "Ana"})")}),
    test::RowName());

// --- Support --------------------------------------------------------------------

struct SupportRow {
    // How the engine came by its knowledge of the backend. Without a cycle it has not asked and
    // stays at Unknown, and a 404 on the list makes it Absent.
    std::string name;
    bool listAnswers404;
    FollowUpAPISupport expected;
};

class FollowUpSupportTest : public ::testing::TestWithParam<SupportRow>, public FollowUpPushFixture {};

TEST_P(FollowUpSupportTest, WithoutKnownSupportNothingIsSent)
{
    const SupportRow& row = GetParam();
    // A delete, a create and an update are all waiting, so no kind of request can slip through
    // unnoticed.
    insertSynced(tombstoned(followUp(QStringLiteral("fu-gone"))));
    insert(created(followUp(QStringLiteral("fu-new"))));
    insertSynced(edited(followUp(QStringLiteral("fu-edit"))));
    const std::vector<FollowUp> before = all<FollowUp>();
    if (row.listAnswers404) {
        backend.fault("GET", listPath, FakeFault::notFound());
        // The cycle runs the push steps too, and its requests are not cleared, so the check below
        // covers this push as well as the explicit one.
        cycle();
    }

    EXPECT_EQ(push(), std::nullopt);

    EXPECT_EQ(engine->pull().followUpAPISupport(), row.expected);
    EXPECT_TRUE(sent().isEmpty());
    // The rows must be the same in every compared field. The tombstone and the marks stay in
    // place, so the changes are not lost and can go once the backend is known to have follow-ups.
    EXPECT_EQ(all<FollowUp>(), before);
    EXPECT_TRUE(pushReports().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Support, FollowUpSupportTest,
    ::testing::Values(SupportRow{"Unknown", false, FollowUpAPISupport::Unknown},
        SupportRow{"Absent", true, FollowUpAPISupport::Absent}),
    test::RowName());

}  // namespace
