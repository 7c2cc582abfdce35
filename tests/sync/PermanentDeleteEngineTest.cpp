/*
 * Runs permanent deletes of trashed tasks through a SyncEngine, and once through
 * PermanentDeleteStage alone, against a local database and a fake backend. DeleteFixture puts
 * matching rows on both sides, a scripted reply, fault or substitute writer decides how the delete
 * call ends, and the tests compare the outcome per id with what is left locally and on the server.
 * Tasks go in batches of eight: a batch's calls finish first, then its local rows go together or
 * not at all, and progress is reported once per batch. Rows and scripted replies must be in place
 * before the run starts.
 */
#include "api/BackendRPCClient.h"
#include "coding/Records.h"
#include "models/FollowUp.h"
#include "models/WendrilTask.h"
#include "sync/PermanentDelete.h"
#include "sync/PermanentDeleteStage.h"
#include "sync/SyncEngine.h"
#include "support/EngineFixture.h"
#include "support/FakeBackend.h"
#include "support/SyncFixtures.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace wendril;
using test::FakeFault;
using test::FakeResponse;
using PermanentDelete::KeepReason;
using PermanentDelete::Outcome;

namespace {

const QString deleteTool = QStringLiteral("delete_task");

// The JSON-RPC answer that carries a tool's result object.
FakeResponse toolReply(const QJsonObject& result)
{
    // The tool's result travels as a string: it is written as compact JSON first and then placed
    // in the text field, so a client has to parse twice, once for the envelope and once for the
    // text.
    const QJsonObject content{
        {"type", "text"}, {"text", QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact))}};
    return FakeResponse::json(
        200, QJsonObject{{"jsonrpc", "2.0"}, {"id", 1}, {"result", QJsonObject{{"content", QJsonArray{content}}}}});
}

// The stateful fake, except that "delete_task" answers the scripted result
// for the ids in `replies`.
class ScriptedDeleteBackend : public test::FakeBackend {
public:
    // Keyed by task id. An id without an entry gets the stateful fake's own answer, so one test
    // can mix scripted and ordinary deletes.
    QHash<QString, QJsonObject> replies;

protected:
    // Looks at the script before the base class, so a scripted delete doesn't reach the stored
    // tasks: the server still has the task even if the reply counts as deleted. Other tools and
    // unscripted ids fall through.
    FakeResponse answer(const test::RecordedRequest& request) override
    {
        if (request.toolName() == deleteTool) {
            const QString id = request.jsonBody()
                                   .toObject()
                                   .value("params")
                                   .toObject()
                                   .value("arguments")
                                   .toObject()
                                   .value("id")
                                   .toString();
            if (replies.contains(id))
                return toolReply(replies.value(id));
        }
        return test::FakeBackend::answer(request);
    }
};

// A task writer that passes every call on and counts the deletes that have
// started and not yet finished.
class CountingWriter final : public TaskRemoteWriting {
public:
    explicit CountingWriter(TaskRemoteWriting& inner) : inner_(inner) {}

    APICall createTask(const QJsonObject& fields, MCPCompletion completion) override
    {
        return inner_.createTask(fields, std::move(completion));
    }
    APICall updateTask(const QJsonObject& fields, MCPCompletion completion) override
    {
        return inner_.updateTask(fields, std::move(completion));
    }
    APICall deleteTask(const QString& id, MCPCompletion completion) override
    {
        // Noted before the increment, so a delete that starts alone records 0 and the eighth of a
        // batch started together records 7.
        inFlightAtStart.push_back(inFlight);
        ++inFlight;
        // The callback uses this object, so the writer has to live until the last call is
        // answered.
        return inner_.deleteTask(id, [this, completion = std::move(completion)](MCPResult result) {
            // The count drops before the completion runs, because the completion may go straight
            // on to start the next batch. In the other order that batch's first delete could
            // record 1 instead of 0.
            --inFlight;
            completion(std::move(result));
        });
    }

    int inFlight = 0;
    // For each delete, how many were running when it started.
    std::vector<int> inFlightAtStart;

private:
    TaskRemoteWriting& inner_;
};

// The isNew flag separates a task that needs a backend call from one that is deleted only here.
// The helpers keep that flag and the backend's store in step.
struct DeleteFixture : test::EngineFixture<ScriptedDeleteBackend> {
    DeleteFixture() { backend.serveTaskTools(); }

    // A trashed task that the backend has too.
    void addSynced(const QString& id)
    {
        addLocal(id, false);
        backend.collection("tasks").append(test::wireTask(id));
    }
    // A trashed task created here and never sent.
    void addNeverSynced(const QString& id) { addLocal(id, true); }

    void addLocal(const QString& id, bool isNew)
    {
        WendrilTask t = test::task(id, QStringLiteral("Task ") + id);
        t.trashedAt = test::utc(2026, 3, 9, 8, 0, 0);
        t.isNew = isNew;
        t.isDirty = isNew;
        write([&](Database& db) { Records::insert(db, t); });
    }

    FollowUp addFollowUp(const QString& id, const QString& taskId, bool isNew)
    {
        FollowUp f;
        f.id = id;
        f.taskId = taskId;
        f.personName = QStringLiteral("Ana");
        f.followUpOn = QStringLiteral("2026-03-12");
        f.createdAt = test::utc(2026, 3, 1, 9, 0, 0);
        f.isNew = isNew;
        write([&](Database& db) { Records::insert(db, f); });
        return f;
    }

    std::optional<WendrilTask> localTask(const QString& id)
    {
        return read([&](Database& db) { return Records::fetchByKey<WendrilTask>(db, id); });
    }
    // A tombstone is still a row: a follow-up marked as deleted comes back with deletedAt set,
    // while one removed outright gives an empty optional.
    std::optional<FollowUp> followUp(const QString& id)
    {
        return read([&](Database& db) { return Records::fetchByKey<FollowUp>(db, id); });
    }
    QStringList serverTaskIds()
    {
        QStringList ids;
        for (const QJsonObject& task : backend.collection("tasks"))
            ids << task.value("id").toString();
        return ids;
    }
    int deleteCalls() const
    {
        int n = 0;
        for (const test::RecordedRequest& request : backend.requests())
            n += request.toolName() == deleteTool ? 1 : 0;
        return n;
    }

    // A second engine on the same database over another task writer.
    std::unique_ptr<SyncEngine> engineOver(TaskRemoteWriting& writer)
    {
        // Shares the fixture's database, API, tracker, clock and scheduler, so the fixture's
        // helpers see what this engine does. The writer comes in by reference; the tests declare
        // it before the engine, so the engine is destroyed first.
        auto other = std::make_unique<SyncEngine>(
            api, db, writer, 10, 60, nullptr, tracker, clock, [] { return Calendar(QTimeZone::utc()); }, scheduler);
        return other;
    }

    void refuseDeletingTask(const QString& id)
    {
        // Makes SQLite reject the delete of this one row. ABORT undoes just the failing statement,
        // so rows deleted by earlier statements come back only if the transaction around them is
        // rolled back. The id is pasted into the SQL text and must not contain a quote.
        write([&](Database& db) {
            db.execute(QStringLiteral("CREATE TRIGGER keep_task BEFORE DELETE ON task WHEN OLD.id = '%1' "
                                      "BEGIN SELECT RAISE(ABORT, 'task rows are kept'); END")
                           .arg(id));
        });
    }
};

QStringList numbered(const QString& prefix, int count)
{
    // Pads to two digits: numbered("t", 20) gives t01 to t20.
    QStringList ids;
    for (int i = 1; i <= count; ++i)
        ids << QStringLiteral("%1%2").arg(prefix).arg(i, 2, 10, QLatin1Char('0'));
    return ids;
}

Outcome kept(KeepReason reason)
{
    return Outcome::keptFor(std::move(reason));
}

TEST(PermanentDeleteEngineTest, TwentyTasksGoInBatchesOfEightCallsAtATime)
{
    DeleteFixture f;
    const QStringList ids = numbered("t", 20);
    for (const QString& id : ids)
        f.addSynced(id);
    CountingWriter writer(f.mcp);
    const std::unique_ptr<SyncEngine> engine = f.engineOver(writer);

    std::vector<int> progress;
    const PermanentDelete::BatchResult result =
        test::runTask(engine->permanentlyDeleteTasks(ids, [&](int done) { progress.push_back(done); }));

    // Progress is the running total after each batch, not the batch's size: 8, then 8 + 8 = 16,
    // then 16 + 4 = 20.
    EXPECT_EQ(progress, (std::vector<int>{8, 16, 20}));
    // Each batch starts all its calls together, and only after the batch
    // before has finished every call.
    EXPECT_EQ(writer.inFlightAtStart,
        (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3}));
    EXPECT_EQ(result.outcomes.size(), 20);
    EXPECT_EQ(result.deletedCount(), 20);
    EXPECT_TRUE(f.serverTaskIds().isEmpty());
    EXPECT_EQ(f.count("task"), 0);
}

TEST(PermanentDeleteEngineTest, NeverSyncedTasksGoWithoutACall)
{
    DeleteFixture f;
    const QStringList ids = numbered("n", 10);
    for (const QString& id : ids)
        f.addNeverSynced(id);
    f.addFollowUp("fu-new", "n01", true);

    std::vector<int> progress;
    const PermanentDelete::BatchResult result =
        test::runTask(f.engine->permanentlyDeleteTasks(ids, [&](int done) { progress.push_back(done); }));

    EXPECT_TRUE(f.backend.requests().isEmpty());
    EXPECT_EQ(result.deletedCount(), 10);
    // Batches of eight apply without any calls too, so ten local tasks report twice.
    EXPECT_EQ(progress, (std::vector<int>{8, 10}));
    EXPECT_EQ(f.count("task"), 0);
    EXPECT_EQ(f.count("follow_up"), 0) << "a follow-up the server never saw goes with its task";
}

TEST(PermanentDeleteEngineTest, AnEmptyListDoesNothing)
{
    DeleteFixture f;
    bool called = false;
    const PermanentDelete::BatchResult result =
        test::runTask(f.engine->permanentlyDeleteTasks({}, [&](int) { called = true; }));
    EXPECT_TRUE(result.outcomes.isEmpty());
    // With no batch there is no progress report, not even one of 0.
    EXPECT_FALSE(called);
    EXPECT_TRUE(f.backend.requests().isEmpty());
}

TEST(PermanentDeleteEngineTest, ARepeatedIdIsDeletedOnce)
{
    DeleteFixture f;
    f.addSynced("t1");
    f.addSynced("t2");
    std::vector<int> progress;
    const PermanentDelete::BatchResult result = test::runTask(
        f.engine->permanentlyDeleteTasks({"t1", "t2", "t1"}, [&](int done) { progress.push_back(done); }));

    // Repeats are dropped before the batches are counted: t1, t2, t1 makes two calls, two outcomes
    // and one progress report of 2, not 3.
    EXPECT_EQ(f.deleteCalls(), 2);
    EXPECT_EQ(result.outcomes.size(), 2);
    EXPECT_EQ(result.outcomes.value("t1"), Outcome::deleted());
    EXPECT_EQ(progress, (std::vector<int>{2}));
}

// --- Tasks the backend does not delete -----------------------------------------

enum class Writer { Backend, Unreachable, NoToken };

// One way for t1 to be kept. The writer picks where the call goes, arrange prepares what it meets
// there after the rows are stored, and expected is the outcome for t1 alone.
struct KeptCase {
    std::string name;
    Writer writer;
    std::function<void(DeleteFixture&)> arrange;
    Outcome expected;
};

class KeptTaskTest : public testing::TestWithParam<KeptCase> {};

// A synced task the backend keeps stays as it was with its follow-up; a
// never-synced task of the same batch is still deleted.
TEST_P(KeptTaskTest, LeavesTheTaskAndItsFollowUpsAlone)
{
    DeleteFixture f;
    f.addSynced("t1");
    f.addNeverSynced("n1");
    const FollowUp synced = f.addFollowUp("fu-1", "t1", false);
    const FollowUp unsent = f.addFollowUp("fu-2", "t1", true);
    const std::optional<WendrilTask> before = f.localTask("t1");
    GetParam().arrange(f);

    // This client has a token but no backend at its address; the next has the right address but no
    // token. Each lacks one thing, so offline and signedOut are tested apart.
    MCPClient unreachable(test::FakeBackend::unusedAddress(), nullptr,
        [] { return std::optional<QString>(QStringLiteral("token")); });
    MCPClient signedOut(f.backend.baseURL(), nullptr, [] { return std::optional<QString>(); });
    std::unique_ptr<SyncEngine> other;
    if (GetParam().writer == Writer::Unreachable)
        other = f.engineOver(unreachable);
    else if (GetParam().writer == Writer::NoToken)
        other = f.engineOver(signedOut);
    SyncEngine& engine = other ? *other : *f.engine;

    test::LogCapture log("wendril.core.sync");
    const PermanentDelete::BatchResult result = test::runTask(engine.permanentlyDeleteTasks({"t1", "n1"}));

    EXPECT_EQ(result.outcomes.value("t1"), GetParam().expected);
    // n1 needs no call, so it is deleted even when the writer can't reach the server or has no
    // token.
    EXPECT_EQ(result.outcomes.value("n1"), Outcome::deleted());
    EXPECT_EQ(f.localTask("t1"), before);
    EXPECT_EQ(f.followUp("fu-1"), synced);
    EXPECT_EQ(f.followUp("fu-2"), unsent);
    EXPECT_FALSE(f.localTask("n1"));
    // The reason in the log line follows describe, while the words before it are fixed here.
    // Exactly one line is expected for the kept task.
    EXPECT_EQ(log.matching(QStringLiteral("permanent delete kept t1 in Trash: ") + PermanentDelete::describe(GetParam().expected))
                  .size(),
        1)
        << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.matching("kept n1").isEmpty());
}

// A scripted success of false gives either serverKeepsTrash or a refusal with the server's text. A
// lost or missing connection gives offline; a missing token or a 401 gives signedOut. Other errors
// become refusals: 503 reads "server error 503", and an RPC error keeps its message but not its
// number. An id the server doesn't know counts as refused too, so the local task stays.
INSTANTIATE_TEST_SUITE_P(Kept, KeptTaskTest,
    testing::Values(
        KeptCase{"ServerKeepsTrash", Writer::Backend,
            [](DeleteFixture& f) {
                f.backend.replies.insert("t1",
                    QJsonObject{{"success", false}, {"task", QJsonObject{{"id", "t1"}, {"trashed", true}}}});
            },
            kept(KeepReason::serverKeepsTrash())},
        KeptCase{"Refused", Writer::Backend,
            [](DeleteFixture& f) {
                f.backend.replies.insert("t1", QJsonObject{{"success", false}, {"error", "Task is shared"}});
            },
            kept(KeepReason::refused("Task is shared"))},
        KeptCase{"UnknownOnServer", Writer::Backend,
            [](DeleteFixture& f) { f.backend.collection("tasks").clear(); }, kept(KeepReason::refused("Task not found"))},
        KeptCase{"Unreachable", Writer::Unreachable, [](DeleteFixture&) {}, kept(KeepReason::offline())},
        KeptCase{"ConnectionDropped", Writer::Backend,
            [](DeleteFixture& f) { f.backend.faultTool(deleteTool, FakeFault::droppedConnection()); },
            kept(KeepReason::offline())},
        KeptCase{"NoToken", Writer::NoToken, [](DeleteFixture&) {}, kept(KeepReason::signedOut())},
        KeptCase{"TokenRefused", Writer::Backend,
            [](DeleteFixture& f) { f.backend.faultTool(deleteTool, FakeFault{FakeFault::Kind::Status, 401, "{}"}); },
            kept(KeepReason::signedOut())},
        KeptCase{"ServerError", Writer::Backend,
            [](DeleteFixture& f) { f.backend.faultTool(deleteTool, FakeFault::serverError(503)); },
            kept(KeepReason::refused("server error 503"))},
        KeptCase{"RpcError", Writer::Backend,
            [](DeleteFixture& f) { f.backend.faultTool(deleteTool, FakeFault::rpcError(-32000, "Task is locked")); },
            kept(KeepReason::refused("Task is locked"))}),
    test::RowName());

// --- The local delete ----------------------------------------------------------

TEST(PermanentDeleteEngineTest, FollowUpsOfADeletedTaskBecomeTombstones)
{
    DeleteFixture f;
    f.addSynced("t1");
    f.addSynced("t2");
    f.addFollowUp("fu-synced", "t1", false);
    f.addFollowUp("fu-unsent", "t1", true);
    const FollowUp other = f.addFollowUp("fu-other", "t2", false);
    f.backend.replies.insert("t2", QJsonObject{{"success", false}, {"message", "Task is in Trash"}});

    const PermanentDelete::BatchResult result = test::runTask(f.engine->permanentlyDeleteTasks({"t1", "t2"}));

    EXPECT_EQ(result.outcomes.value("t1"), Outcome::deleted());
    EXPECT_FALSE(f.localTask("t1"));
    // The backend has fu-synced, so its row stays, dirty and with a deletion time, until a push
    // can pass the delete on. The backend never had fu-unsent, so that row goes at once.
    const std::optional<FollowUp> tombstone = f.followUp("fu-synced");
    ASSERT_TRUE(tombstone) << "the follow-up push deletes it on the backend";
    EXPECT_EQ(tombstone->deletedAt, f.now);
    EXPECT_TRUE(tombstone->isDirty);
    EXPECT_FALSE(f.followUp("fu-unsent"));
    EXPECT_EQ(f.followUp("fu-other"), other);
}

// The trigger refuses one row, so the whole first batch stays; the second
// batch still runs.
TEST(PermanentDeleteEngineTest, AFailedLocalDeleteKeepsTheWholeBatch)
{
    // Nine ids in this order fill the first batch with t01 to t05 and n01 to n03, and leave n04
    // for the second. The trigger on t03 therefore hits the first batch only.
    DeleteFixture f;
    QStringList ids;
    for (const QString& id : numbered("t", 5)) {
        f.addSynced(id);
        ids << id;
    }
    for (const QString& id : numbered("n", 4)) {
        f.addNeverSynced(id);
        ids << id;
    }
    const FollowUp synced = f.addFollowUp("fu-synced", "t01", false);
    const FollowUp unsent = f.addFollowUp("fu-unsent", "n01", true);
    f.refuseDeletingTask("t03");

    test::LogCapture log("wendril.core.sync");
    std::vector<int> progress;
    const PermanentDelete::BatchResult result =
        test::runTask(f.engine->permanentlyDeleteTasks(ids, [&](int done) { progress.push_back(done); }));

    // One failed row gives all eight the same outcome, whether the backend had deleted the task or
    // the task was never sent.
    for (const QString& id : ids.mid(0, 8)) {
        EXPECT_EQ(result.outcomes.value(id), kept(KeepReason::notSavedHere())) << id.toStdString();
        EXPECT_TRUE(f.localTask(id)) << id.toStdString();
    }
    EXPECT_EQ(result.outcomes.value("n04"), Outcome::deleted()) << "the next batch still runs";
    EXPECT_FALSE(f.localTask("n04"));
    // Progress counts tasks dealt with, not tasks deleted: the failed batch still reports 8, and
    // n04 brings it to 9.
    EXPECT_EQ(progress, (std::vector<int>{8, 9}));
    // The follow-ups stay with their tasks: fu-synced has not become a tombstone and fu-unsent is
    // still there.
    EXPECT_EQ(f.followUp("fu-synced"), synced);
    EXPECT_EQ(f.followUp("fu-unsent"), unsent);
    EXPECT_TRUE(f.serverTaskIds().isEmpty()) << "the backend had already deleted them";
    // The failure itself is logged once for the batch, and then each of its eight tasks gets a
    // line of its own.
    EXPECT_EQ(log.matching("permanentlyDeleteTasks").size(), 1);
    EXPECT_EQ(log.matching("in Trash: kept(notSavedHere)").size(), 8);
}

// --- Replies -------------------------------------------------------------------

TEST(PermanentDeleteEngineTest, AReplyWithoutSuccessCountsAsDeletedAndIsLogged)
{
    DeleteFixture f;
    f.addSynced("t1");
    f.addSynced("t2");
    // An empty object has no "success" field, which is not the same as false: the local task goes,
    // and a log line names the tool and the id.
    f.backend.replies.insert("t1", QJsonObject{});

    test::LogCapture log("wendril.core.sync");
    const PermanentDelete::BatchResult result = test::runTask(f.engine->permanentlyDeleteTasks({"t1", "t2"}));

    EXPECT_EQ(result.deletedCount(), 2);
    EXPECT_EQ(f.count("task"), 0);
    const QStringList lines = log.matching("without \"success\"");
    ASSERT_EQ(lines.size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(lines.first().contains(deleteTool));
    EXPECT_TRUE(lines.first().contains("t1"));
}

TEST(PermanentDeleteEngineTest, OneTaskGetsTheOutcomeOfItsOneIdBatch)
{
    DeleteFixture f;
    f.addSynced("t1");
    f.addSynced("t2");
    f.addNeverSynced("n1");
    f.backend.replies.insert("t2", QJsonObject{{"success", false}, {"message", "Task is in Trash"}});

    EXPECT_EQ(test::runTask(f.engine->permanentlyDeleteTask("t1")), Outcome::deleted());
    EXPECT_EQ(test::runTask(f.engine->permanentlyDeleteTask("t2")), kept(KeepReason::serverKeepsTrash()));
    EXPECT_EQ(test::runTask(f.engine->permanentlyDeleteTask("n1")), Outcome::deleted());
    // The single-task form skips the call for n1 as the batch does, so three deletes make two
    // calls.
    EXPECT_EQ(f.deleteCalls(), 2);
    EXPECT_FALSE(f.localTask("t1"));
    EXPECT_TRUE(f.localTask("t2"));
    EXPECT_FALSE(f.localTask("n1"));
}

// The stage on its own, with no engine: the synced tasks through the
// backend, the never-synced one locally, and every reply handed to the note
// it was given (which decides what a reply without "success" means).
TEST(PermanentDeleteEngineTest, TheStageAloneDeletesAndHandsEveryReplyToItsNote)
{
    DeleteFixture f;
    f.addSynced("t1");
    f.addSynced("t2");
    f.addNeverSynced("n1");
    f.backend.replies.insert("t2", QJsonObject{});
    QStringList noted;
    // The note writes into the list by reference, which is why the list is declared before the
    // stage.
    PermanentDeleteStage stage(SyncServices{f.api, f.db, f.tracker, f.clock}, f.mcp,
        [&](const QString& tool, const QString& taskId, const QJsonObject&) { noted << tool + ' ' + taskId; });

    const PermanentDelete::BatchResult result = test::runTask(stage.run({"t1", "t2", "n1"}));

    EXPECT_EQ(result.deletedCount(), 3);
    EXPECT_EQ(f.count("task"), 0);
    EXPECT_EQ(f.deleteCalls(), 2);
    // The scripted answer for t2 leaves the backend's store as it was.
    EXPECT_EQ(f.serverTaskIds(), QStringList{"t2"});
    // n1 is absent because it had no reply. The entry for t1 shows that ordinary replies reach the
    // note too, not just those without "success".
    EXPECT_EQ(noted, (QStringList{"delete_task t1", "delete_task t2"}));
}

}  // namespace
