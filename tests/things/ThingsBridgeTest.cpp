/*
 * Exercises ThingsBridge through whole sync cycles, with in-memory doubles for the backend, the
 * Things reader and the Things writer. A test fills the reader's snapshot and scripts the
 * backend's replies, runs cycles to their end, then checks the bodies sent, the instructions
 * written and what stays in the write queue. The fixture builds the bridge on first use, so
 * settings such as the id filter must be in place before that, and dropping the bridge and asking
 * again acts as a restart over the same queue file and preferences. The last test swaps the
 * backend double for the REST client and a fake HTTP server.
 */
#include "things/ThingsBridge.h"

#include "api/ThingsBridgeAdapter.h"
#include "api/WendrilAPI.h"
#include "platform/MemoryPreferenceStore.h"
#include "support/FakeBackend.h"
#include "support/SyncFixtures.h"
#include "support/TestValues.h"
#include "support/TestDatabase.h"
#include "things/AppLoggerProxy.h"
#include "things/OneDelivery.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>

#include <QJsonDocument>

#include <deque>
#include <set>
#include <functional>

namespace wendril {
namespace {

// Tests turn a row into an update by raising its modification date above the default of 1 between
// two cycles. Rows meant as projects pass type 1, and the test must also put them into the
// snapshot's project list itself.
ThingsTask todo(const QString& uuid, qint64 type = 0, double modified = 1)
{
    ThingsTask task;
    task.uuid = uuid;
    task.title = QStringLiteral("Row ") + uuid;
    task.type = type;
    task.userModificationDate = modified;
    return task;
}

struct FakeApi : ThingsBridgeAPI {
    // Holds bodies that failed as well as those that were answered, in the order sent. Tests clear
    // it between phases, which also restarts the index that the failing set is matched against.
    std::vector<ThingsSyncRequestBody> bodies;
    std::vector<ThingsReconcileRequest> reconciles;
    std::deque<WriteInstruction> instructions;  // one per reply, then empty ones
    // Sent back with each reply. The default of 2 lets to-do writes and the initial-sync mark
    // through, so tests that count bodies often set 1 to keep the extra mark body out.
    std::optional<qint64> version = 2;
    // Fails the body with this index (0-based over all bodies sent).
    std::set<size_t> failing;
    ThingsReconcileResponse missing;
    bool reconcileFails = false;

    QCoro::Task<ThingsSyncResponse> sync(ThingsSyncRequestBody body) override
    {
        // The index is taken before the push, so the first body has index 0. Recording comes
        // before the throw, so a test can still look at a body that failed, and a failing body
        // uses up no scripted instruction because the throw comes before the pop.
        const size_t index = bodies.size();
        bodies.push_back(body);
        if (failing.count(index))
            throw ThingsCallError(QStringLiteral("The backend is down."));
        ThingsSyncResponse reply;
        reply.syncTimestamp = QStringLiteral("2025-03-04T10:00:00Z");
        reply.writeBackVersion = version;
        // Instructions are handed out one per successful reply, whichever body that reply belongs
        // to. A test that wants an instruction in the second reply must put an empty one in front
        // of it.
        if (!instructions.empty()) {
            reply.writeToThings = instructions.front();
            instructions.pop_front();
        }
        co_return reply;
    }

    QCoro::Task<ThingsReconcileResponse> reconcile(ThingsReconcileRequest request) override
    {
        // The request is recorded before the failure check, so a failed reconcile still counts as
        // one that was asked for.
        reconciles.push_back(request);
        if (reconcileFails)
            throw ThingsCallError(QStringLiteral("The backend is down."));
        co_return missing;
    }
};

struct FakeReader : ThingsBridgeReader {
    // The tests edit this directly between cycles. The next snapshot() call returns it as it then
    // stands, so an edit plays the part of a change made in Things.
    ThingsSnapshot current;
    bool fails = false;
    ThingsSnapshot snapshot() override
    {
        if (fails)
            throw std::runtime_error("database is locked");
        return current;
    }
    // Derived from the same snapshot, so the ids offered for a reconcile always agree with the
    // rows. Template ids are left out.
    ThingsUuids allUuids() override
    {
        ThingsUuids uuids;
        for (const ThingsTask& task : current.tasks)
            uuids.taskUuids.append(task.uuid);
        for (const ThingsTask& project : current.projects)
            uuids.projectUuids.append(project.uuid);
        return uuids;
    }
};

// Stands in for writing to Things. It records each instruction it is handed and reports everything
// in it as written, unless a test sets its own answer.
struct FakeWriter : ThingsBridgeWriter {
    std::vector<WriteInstruction> runs;
    // When set, it decides the whole result and runs in the middle of the bridge's write. Some
    // tests use that moment to destroy or replace the bridge. Assigning an empty function brings
    // back the default of all written.
    std::function<ThingsBatchResult(const WriteInstruction&)> answer;

    QCoro::Task<ThingsBatchResult> executeInstructions(WriteInstruction instruction) override
    {
        runs.push_back(instruction);
        if (answer)
            co_return answer(instruction);
        // Completes, reopens, updates and renames are reported by id. Creates and deletes are not,
        // as the bridge is expected to drop them before they get here.
        ThingsBatchResult result;
        for (const QString& id : instruction.complete + instruction.uncomplete)
            result.written.append(id);
        for (const WriteInstructionUpdate& update : instruction.update)
            result.written.append(update.uuid);
        for (const WriteInstructionUpdateProject& rename : instruction.updateProject)
            result.written.append(rename.uuid);
        co_return result;
    }
};

// Two calls for one id with different titles are how a test tells a newer rename from an older
// one.
WriteInstructionUpdateProject rename(const QString& uuid, const QString& title = QStringLiteral("Renamed"))
{
    return {uuid, std::nullopt, title};
}

// The expected block carries the values the change was based on. Leaving it out gives the kind of
// update for which the no-report test has the writer ask for a snapshot.
WriteInstructionUpdate updateOf(const QString& uuid, bool withExpected = true)
{
    WriteInstructionUpdate update;
    update.uuid = uuid;
    update.title = QStringLiteral("New");
    if (withExpected)
        update.expected = WriteInstructionUpdate::Expected{QStringLiteral("Old"), QString(), std::nullopt, std::nullopt};
    return update;
}

class ThingsBridgeTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The handlers are global to the logger and capture this fixture, so TearDown has to
        // replace them with empty ones. Otherwise a later log line would append to a destroyed
        // list.
        AppLoggerProxy::setWarnHandler([this](const QString& text) { warnings.append(text); });
        AppLoggerProxy::setInfoHandler([this](const QString& text) { infos.append(text); });
        contract->setWritablePreferences(contractStore);
        reader->current.areas = {{QStringLiteral("A1"), QStringLiteral("Home")}};
    }
    void TearDown() override
    {
        AppLoggerProxy::setWarnHandler({});
        AppLoggerProxy::setInfoHandler({});
    }

    ThingsBridge& bridge()
    {
        // Built only when first asked for, so a test can first change the id filter, script the
        // backend or write a queue file. After bridge_.reset() the next call builds a new bridge
        // with no baseline and a cycle count of zero, but with the same queue file, defaults and
        // contract.
        if (!bridge_) {
            ThingsBridge::Configuration configuration;
            configuration.api = api;
            configuration.reader = reader;
            configuration.writer = writer;
            configuration.sessionId = QStringLiteral("S1");
            configuration.writeQueuePath = folder.filePath(QStringLiteral("things-write-queue.json"));
            configuration.defaults = defaults;
            configuration.isThingsRunning = [this]() -> QCoro::Task<bool> {
                // Counted before the hold, so a test can tell whether the bridge asked at all,
                // even when the answer never comes.
                ++runningChecks;
                if (!holdsRunningCheck)
                    co_return thingsRunning;
                // Answered by the test; nothing of the fixture is read after.
                OneDelivery<bool> answer;
                // The shared state is handed to the fixture before the coroutine suspends. The
                // test can therefore deliver the answer later, even after the bridge that asked is
                // gone.
                heldRunningCheck = answer.state();
                co_return co_await answer;
            };
            configuration.onlyThingsIds = onlyIds;
            configuration.contract = contract;
            configuration.clock = &Clock::system();
            bridge_ = std::make_unique<ThingsBridge>(configuration);
        }
        return *bridge_;
    }

    void cycle() { test::runTask(bridge().triggerSyncNow()); }
    // A cycle after which the bridge has a baseline and the mark is sent.
    void settle()
    {
        // Setting the key first keeps the one-time template deletions out of the cycle that
        // follows. Clearing the bodies at the end means a test's first body, and index 0 of the
        // failing set, is the first one sent after the baseline exists.
        defaults->setValue(QString::fromLatin1(ThingsBridge::templateCleanupDoneKey), true);
        cycle();
        api->bodies.clear();
    }

    test::TemporaryFolder folder;
    // Shared with the bridge, so the doubles outlive any single bridge and keep their records when
    // a test replaces it.
    std::shared_ptr<FakeApi> api = std::make_shared<FakeApi>();
    std::shared_ptr<FakeReader> reader = std::make_shared<FakeReader>();
    std::shared_ptr<FakeWriter> writer = std::make_shared<FakeWriter>();
    std::shared_ptr<MemoryPreferenceStore> defaults = std::make_shared<MemoryPreferenceStore>();
    std::shared_ptr<MemoryPreferenceStore> contractStore = std::make_shared<MemoryPreferenceStore>();
    std::shared_ptr<ThingsBackendContract> contract = std::make_shared<ThingsBackendContract>();
    // Copied into the configuration when the bridge is built. A value set after the first bridge()
    // call has no effect until the bridge is reset.
    std::optional<QSet<QString>> onlyIds;
    bool thingsRunning = true;
    int runningChecks = 0;
    // When set, the running check waits until the test delivers its answer.
    bool holdsRunningCheck = false;
    std::shared_ptr<OneDelivery<bool>::State> heldRunningCheck;
    QStringList warnings;
    QStringList infos;
    // Declared last, so it is destroyed first, while the folder with its queue file and the other
    // members its callbacks use still exist.
    std::unique_ptr<ThingsBridge> bridge_;
};

// Keeps the order of the rows, so the comparisons check the order in which rows are sent as well
// as which ones are.
QStringList uuids(const std::vector<ThingsTask>& tasks)
{
    QStringList list;
    for (const ThingsTask& task : tasks)
        list.append(task.uuid);
    return list;
}

// --- The cycle and the upload -----------------------------------------------

TEST_F(ThingsBridgeTest, AQuietCycleSendsOneBodyWithAreasAndHeadings)
{
    settle();
    std::vector<ThingsSyncStatus> seen;
    // Connected only after settle(), so the list holds the status changes of the one quiet cycle
    // and nothing from the first upload.
    QObject::connect(&bridge(), &ThingsBridge::statusChanged, [&] { seen.push_back(bridge().status()); });
    cycle();
    ASSERT_EQ(api->bodies.size(), 1u);
    const ThingsSyncRequestBody& body = api->bodies[0];
    EXPECT_TRUE(body.created.empty() && body.updated.empty() && body.deleted.isEmpty());
    EXPECT_EQ(body.areas, reader->current.areas);
    EXPECT_EQ(body.sessionId, QStringLiteral("S1"));
    EXPECT_EQ(seen, (std::vector<ThingsSyncStatus>{ThingsSyncStatus::syncing(), ThingsSyncStatus::idle()}));
}

TEST_F(ThingsBridgeTest, TheFirstCycleUploadsEverythingThenPollsThenMarksOnce)
{
    reader->current.tasks = {todo("T1"), todo("T2"), todo("T3")};
    reader->current.projects = {todo("P1", 1)};
    // The version is already known as 2 before the first reply, and the cycle then sends three
    // bodies: the upload, the poll and the mark.
    contract->record(2);
    cycle();
    ASSERT_EQ(api->bodies.size(), 3u);
    // In a single upload body the to-dos come before the projects. A batched upload sends projects
    // in a body of their own ahead of the to-dos.
    EXPECT_EQ(uuids(api->bodies[0].created), (QStringList{"T1", "T2", "T3", "P1"}));
    EXPECT_TRUE(api->bodies[1].created.empty());
    EXPECT_EQ(api->bodies[1].markInitialSyncDone, std::nullopt);
    EXPECT_EQ(api->bodies[2].markInitialSyncDone, true);
    api->bodies.clear();
    cycle();
    ASSERT_EQ(api->bodies.size(), 1u);
    EXPECT_EQ(api->bodies[0].markInitialSyncDone, std::nullopt);
}

TEST_F(ThingsBridgeTest, NoMarkBelowWriteBackVersionTwo)
{
    api->version = 1;
    cycle();
    for (const ThingsSyncRequestBody& body : api->bodies)
        EXPECT_EQ(body.markInitialSyncDone, std::nullopt);
    // The version from the reply is remembered in the contract, and 1 is too low for the mark to
    // go out.
    EXPECT_EQ(contract->version(), 1);
}

TEST_F(ThingsBridgeTest, ALargeUploadGoesStructureFirstThenChunksOf500)
{
    // 700 to-dos are over the limit of 500, so the upload is split. Body 0 holds the 10 projects
    // and both areas, body 1 holds T0 to T499, body 2 holds T500 to T699, and body 3 is the poll.
    for (int i = 0; i < 700; ++i)
        reader->current.tasks.push_back(todo(QStringLiteral("T%1").arg(i)));
    for (int i = 0; i < 10; ++i)
        reader->current.projects.push_back(todo(QStringLiteral("P%1").arg(i), 1));
    reader->current.areas.push_back({QStringLiteral("A2"), QStringLiteral("Work")});
    WriteInstruction first;
    first.updateProject = {rename(QStringLiteral("FIRST"))};
    WriteInstruction second;
    second.updateProject = {rename(QStringLiteral("SECOND"))};
    // The replies pair up with the bodies: the structure body gets the empty instruction, the
    // first chunk gets FIRST, the second chunk gets SECOND, and the poll finds the list empty.
    // With version 1 renames are still written, while the mark body that would make a fifth stays
    // away.
    api->instructions = {WriteInstruction{}, first, second};
    api->version = 1;
    cycle();
    ASSERT_EQ(api->bodies.size(), 4u);
    EXPECT_EQ(api->bodies[0].created.size(), 10u);
    EXPECT_EQ(api->bodies[0].areas.size(), 2u);
    EXPECT_EQ(api->bodies[1].created.size(), 500u);
    EXPECT_TRUE(api->bodies[1].areas.empty());
    EXPECT_EQ(api->bodies[2].created.size(), 200u);
    EXPECT_EQ(api->bodies[2].created.front().uuid, QStringLiteral("T500"));
    EXPECT_TRUE(api->bodies[3].created.empty());
    // Only the last to-do body's instruction is written.
    ASSERT_EQ(writer->runs.size(), 1u);
    EXPECT_EQ(writer->runs[0].updateProject[0].uuid, QStringLiteral("SECOND"));
}

TEST_F(ThingsBridgeTest, FiveHundredTasksGoInOneBodyAndFiveHundredAndOneAreBatched)
{
    for (int i = 0; i < 500; ++i)
        reader->current.tasks.push_back(todo(QStringLiteral("T%1").arg(i)));
    api->version = 1;
    cycle();
    // Exactly 500 still fits in one body, so there is just the upload and the poll.
    EXPECT_EQ(api->bodies.size(), 2u);
    EXPECT_EQ(api->bodies[0].created.size(), 500u);

    reader->current.tasks.push_back(todo(QStringLiteral("T500")));
    // A new bridge has no baseline and so uploads all 501 rows again. With the old bridge only
    // T500 would count as created, and the batch limit would not be reached.
    bridge_.reset();
    api->bodies.clear();
    cycle();
    // Structure (areas), one chunk of 500, one of 1, then the poll.
    ASSERT_EQ(api->bodies.size(), 4u);
    EXPECT_TRUE(api->bodies[0].created.empty());
    EXPECT_EQ(api->bodies[1].created.size(), 500u);
    EXPECT_EQ(api->bodies[2].created.size(), 1u);
}

TEST_F(ThingsBridgeTest, UpdatesOnlyGoInOneToDoBodyAfterTheStructure)
{
    for (int i = 0; i < 600; ++i)
        reader->current.tasks.push_back(todo(QStringLiteral("T%1").arg(i)));
    api->version = 1;
    // The rows have to be in the baseline first. Raising the date afterwards makes all 600 of them
    // updates instead of creates.
    settle();
    for (ThingsTask& task : reader->current.tasks)
        task.userModificationDate = 2;
    cycle();
    ASSERT_EQ(api->bodies.size(), 3u);
    EXPECT_TRUE(api->bodies[0].created.empty() && api->bodies[0].updated.empty());
    // 600 changes are enough to send the structure on its own first, but the chunks of 500 apply
    // to created rows. The updates stay together, giving structure, updates and poll.
    EXPECT_EQ(api->bodies[1].updated.size(), 600u);
    EXPECT_TRUE(api->bodies[1].created.empty());
}

TEST_F(ThingsBridgeTest, AFailedBodyResendsTheWholeChangeNextCycle)
{
    for (int i = 0; i < 700; ++i)
        reader->current.tasks.push_back(todo(QStringLiteral("T%1").arg(i)));
    api->version = 1;
    // Index 2 is the second chunk, the one with the last 200 rows. By then the structure and the
    // first 500 rows have been accepted.
    api->failing = {2};
    cycle();
    EXPECT_EQ(bridge().status(), ThingsSyncStatus::error(QStringLiteral("The backend is down.")));
    EXPECT_EQ(warnings.last(), QStringLiteral("ThingsBridge: sync cycle failed: The backend is down."));
    api->bodies.clear();
    api->failing.clear();
    cycle();
    // The accepted 500 are sent again, because the baseline moves only when the whole upload has
    // gone through. The backend must therefore cope with receiving the same created row twice.
    ASSERT_EQ(api->bodies.size(), 4u);
    EXPECT_EQ(api->bodies[1].created.size(), 500u);
    EXPECT_EQ(api->bodies[2].created.size(), 200u);
    EXPECT_EQ(bridge().status(), ThingsSyncStatus::idle());
}

TEST_F(ThingsBridgeTest, AFailedPollAfterAnUploadStillMovesTheBaseline)
{
    settle();
    reader->current.tasks = {todo("NEW")};
    // Body 0 uploads NEW and succeeds, and body 1, the poll, fails. The cycle ends in an error,
    // yet NEW already belongs to the baseline, so the next cycle has nothing but its poll to send.
    api->failing = {1};
    cycle();
    EXPECT_EQ(bridge().status().kind, ThingsSyncStatus::Kind::Error);
    api->bodies.clear();
    cycle();
    ASSERT_EQ(api->bodies.size(), 1u);
    EXPECT_TRUE(api->bodies[0].created.empty());
}

TEST_F(ThingsBridgeTest, AReaderErrorFailsTheCycle)
{
    reader->fails = true;
    // The snapshot is read before anything is sent, so a reader that throws leaves the backend
    // untouched. The failed attempt still counts as a cycle.
    cycle();
    EXPECT_EQ(bridge().status(), ThingsSyncStatus::error(QStringLiteral("database is locked")));
    EXPECT_TRUE(api->bodies.empty());
    EXPECT_EQ(bridge().cycleCount(), 1);
}

TEST_F(ThingsBridgeTest, TemplatesAreSentAsDeletionsOnceAndOnlyAfterSuccess)
{
    reader->current.templateUuids = {QStringLiteral("TPL1"), QStringLiteral("TPL2")};
    // This test doesn't use settle() for its first cycle, since that would set the cleanup key and
    // the templates would never be sent.
    api->version = 1;
    bridge().markInitialSyncDone();
    test::runTask(bridge().triggerSyncNow());  // the first upload: nothing in Things, only the templates
    ASSERT_FALSE(api->bodies.empty());
    EXPECT_EQ(api->bodies[0].deleted, (QStringList{"TPL1", "TPL2"}));
    EXPECT_EQ(defaults->boolean(QString::fromLatin1(ThingsBridge::templateCleanupDoneKey)), true);
    api->bodies.clear();
    cycle();
    EXPECT_TRUE(api->bodies[0].deleted.isEmpty());
}

TEST_F(ThingsBridgeTest, AFailedTemplateBodyLeavesTheKeyUnset)
{
    reader->current.templateUuids = {QStringLiteral("TPL1")};
    // The body with the deletions is the first one sent. Since it fails, the key must stay unset
    // so that a later cycle can send the deletions again.
    api->failing = {0};
    cycle();
    EXPECT_FALSE(defaults->contains(QString::fromLatin1(ThingsBridge::templateCleanupDoneKey)));
}

TEST_F(ThingsBridgeTest, ReconcileRunsAtCycleFortyOnlyWhenQuiet)
{
    reader->current.tasks = {todo("T1")};
    reader->current.projects = {todo("P1", 1)};
    // GONE is in the backend's answer but not in the snapshot, so there is no row to send for it
    // and only T1 and P1 go out again.
    api->missing = {{QStringLiteral("T1"), QStringLiteral("GONE")}, {QStringLiteral("P1")}};
    settle();
    // settle() was cycle 1, so this loop runs cycles 2 to 39 and the next one is cycle 40.
    for (int i = 2; i < 40; ++i)
        cycle();
    EXPECT_TRUE(api->reconciles.empty());
    reader->current.tasks[0].userModificationDate = 5;
    cycle();  // cycle 40 with a change
    EXPECT_TRUE(api->reconciles.empty());
    // Cycle 40 had a change and skipped its reconcile. It isn't made up for in cycles 41 to 79 but
    // waits for the next multiple of 40.
    for (int i = 41; i < 80; ++i)
        cycle();
    api->bodies.clear();
    cycle();  // cycle 80, quiet
    ASSERT_EQ(api->reconciles.size(), 1u);
    EXPECT_EQ(api->reconciles[0].taskUuids, QStringList{"T1"});
    // The quiet cycle sends its poll first, then one more body with the rows the backend lacks.
    // That body lists projects before to-dos, the reverse of a plain upload.
    ASSERT_EQ(api->bodies.size(), 2u);
    EXPECT_EQ(uuids(api->bodies[1].created), (QStringList{"P1", "T1"}));
}

// A reconcile that finds nothing to send again, or that fails, costs the
// cycle nothing: no body, no failure shown, only the warning of a failure.
TEST_F(ThingsBridgeTest, AReconcileWithNothingToResendOrThatFailsLeavesTheCycleIdle)
{
    struct Case {
        const char* name;
        bool fails;
        ThingsReconcileResponse missing;
    };
    const Case cases[] = {
        {"only rows Things no longer holds", false, {{QStringLiteral("GONE")}, {QStringLiteral("GONE-P")}}},
        {"the call fails", true, {{QStringLiteral("T1")}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new bridge so that its cycle count starts over and its own cycle 40 is
        // the one that reconciles. The recorded requests and warnings are cleared too, as the
        // doubles keep them across bridges.
        bridge_.reset();
        api->reconciles.clear();
        warnings.clear();
        reader->current.tasks = {todo("T1")};
        api->missing = c.missing;
        api->reconcileFails = c.fails;
        settle();
        for (int i = 2; i < 40; ++i)
            cycle();
        api->bodies.clear();
        cycle();  // cycle 40, quiet
        ASSERT_EQ(api->reconciles.size(), 1u);
        EXPECT_EQ(api->bodies.size(), 1u) << "only the poll sync is sent";
        EXPECT_EQ(bridge().status(), ThingsSyncStatus::idle());
        EXPECT_EQ(warnings.contains(QStringLiteral("ThingsBridge: reconcile failed: The backend is down.")), c.fails);
    }
}

// A cycle asked for while one waits changes nothing and sends nothing.
TEST_F(ThingsBridgeTest, ACycleAskedForWhileOneRunsReturnsAtOnce)
{
    settle();
    WriteInstruction instruction;
    // The instruction has to hold something to write, because the bridge asks whether Things is
    // running only then. Without it the cycle would end before reaching the held check.
    instruction.complete = {QStringLiteral("A")};
    api->instructions = {instruction};
    holdsRunningCheck = true;
    // The coroutine starts running when called and goes on until it has to wait. On return the
    // poll has been sent and the cycle is parked in the running check.
    QCoro::Task<> cycling = bridge().triggerSyncNow();
    ASSERT_TRUE(heldRunningCheck);
    const size_t bodies = api->bodies.size();
    const int cycles = bridge().cycleCount();

    // The second request comes back at once without raising the count. If it waited for the parked
    // cycle instead, this line would never finish, since the answer is delivered further down.
    cycle();
    EXPECT_EQ(bridge().cycleCount(), cycles);
    EXPECT_EQ(bridge().status(), ThingsSyncStatus::syncing());
    EXPECT_EQ(api->bodies.size(), bodies);

    OneDelivery<bool>::deliverTo(heldRunningCheck, true);
    test::runTask(std::move(cycling));
    EXPECT_EQ(bridge().status(), ThingsSyncStatus::idle());
    EXPECT_EQ(writer->runs.size(), 1u);
}

// --- Acknowledgements -------------------------------------------------------

TEST_F(ThingsBridgeTest, AcknowledgementsStayWhenTheBodyFails)
{
    settle();
    bridge().writeQueue().addAcks({QStringLiteral("A")});
    api->failing = {0};
    cycle();
    // The failed body did carry the acknowledgement, but the bridge forgets one only after the
    // backend has accepted the body it travelled in. A, still pending, goes out again with the
    // next cycle.
    EXPECT_EQ(api->bodies[0].writeBackAcks, QStringList{"A"});
    EXPECT_EQ(bridge().writeQueue().pendingAcks(), QStringList{"A"});
    api->failing.clear();
    api->bodies.clear();
    cycle();
    EXPECT_EQ(api->bodies[0].writeBackAcks, QStringList{"A"});
    EXPECT_TRUE(bridge().writeQueue().pendingAcks().isEmpty());
}

// --- Write-back -------------------------------------------------------------

TEST_F(ThingsBridgeTest, CreatesAndDeletesAreDroppedWithOneWarning)
{
    settle();
    WriteInstruction instruction;
    instruction.create = {{QStringLiteral("w"), QStringLiteral("New"), {}, {}, {}, {}}};
    instruction.deleteIds = {QStringLiteral("D")};
    instruction.updateProject = {rename(QStringLiteral("P"))};
    api->instructions = {instruction};
    cycle();
    // The count of 2 is one create and one delete, reported in a single warning. The rename in the
    // same instruction goes ahead on its own.
    EXPECT_TRUE(warnings.contains(QStringLiteral("ThingsBridge: dropped 2 Things instruction(s) the app doesn't run "
                                                 "(creates, deletes, or to-dos before write-back version 2)")));
    ASSERT_EQ(writer->runs.size(), 1u);
    EXPECT_EQ(writer->runs[0].totalCount(), 1);
    EXPECT_EQ(writer->runs[0].updateProject, instruction.updateProject);
}

TEST_F(ThingsBridgeTest, BelowVersionTwoToDoWritesAreDropped)
{
    // Set before settle(), so that the contract holds version 1 by the time the instruction
    // arrives.
    api->version = 1;
    settle();
    WriteInstruction instruction;
    instruction.complete = {QStringLiteral("A")};
    api->instructions = {instruction};
    cycle();
    EXPECT_TRUE(writer->runs.empty());
    EXPECT_TRUE(warnings.last().startsWith(QStringLiteral("ThingsBridge: dropped 1 ")));
}

TEST_F(ThingsBridgeTest, ThingsNotRunningQueuesRenamesAndNamesEveryWrite)
{
    settle();
    thingsRunning = false;
    // Queued after settle(), because that cycle would otherwise have written it while Things was
    // still open.
    bridge().writeQueue().enqueueInstructions([] {
        WriteInstruction old;
        old.updateProject = {rename(QStringLiteral("P"), QStringLiteral("Older"))};
        return old;
    }());
    WriteInstruction instruction;
    instruction.complete = {QStringLiteral("A")};
    instruction.updateProject = {rename(QStringLiteral("P"))};
    api->instructions = {instruction};
    cycle();
    const QString notOpen = QStringLiteral("Things 3 isn't open. Wendril sends the change when it is.");
    EXPECT_EQ(bridge().writeProblem(), notOpen);
    // Every write that couldn't be made is listed under its own id, whether or not it was queued,
    // so both the to-do and the project show the reason.
    EXPECT_EQ(bridge().failedWrites().value(QStringLiteral("A")), notOpen);
    EXPECT_EQ(bridge().failedWrites().value(QStringLiteral("P")), notOpen);
    const std::vector<WriteQueueItem> queued = bridge().writeQueue().items();
    // Only renames are queued. The new rename of P takes the place of the older one, and the
    // completion of A isn't stored or acknowledged.
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_TRUE(queued[0].payload.contains("Renamed"));
    EXPECT_TRUE(bridge().writeQueue().pendingAcks().isEmpty());
    EXPECT_TRUE(writer->runs.empty());
}

TEST_F(ThingsBridgeTest, AnEmptyInstructionWithAnEmptyQueueAsksNothing)
{
    settle();
    // The count is compared before and after instead of with zero, since settle() may have asked
    // already.
    const int before = runningChecks;
    cycle();
    EXPECT_EQ(runningChecks, before);
}

TEST_F(ThingsBridgeTest, TheQueueIsReplayedOncePerCycle)
{
    settle();
    bridge().writeQueue().enqueueInstructions([] {
        WriteInstruction queued;
        queued.updateProject = {rename(QStringLiteral("P"))};
        return queued;
    }());
    // Every rename fails as not running, so it goes back into the queue.
    writer->answer = [](const WriteInstruction& instruction) {
        ThingsBatchResult result;
        result.failures.push_back({instruction.updateProject[0].uuid, ThingsWriteFailure::notRunning(), instruction});
        return result;
    };
    // Version 1 keeps the cycle to two bodies, the upload and the poll.
    contract->record(1);
    api->version = 1;
    reader->current.tasks = {todo("NEW")};  // an upload, then the poll: two write-backs in one cycle
    cycle();
    // Both replies lead to a write-back, and the rename returns to the queue after the first one
    // fails. A second replay in the same cycle would show up here as a second run.
    EXPECT_EQ(writer->runs.size(), 1u);
    EXPECT_EQ(bridge().writeQueue().length(), 1);
    EXPECT_EQ(bridge().writeProblem(), QStringLiteral("Things 3 isn't open. Wendril sends the change when it is."));
}

TEST_F(ThingsBridgeTest, AReplayStopsAtARetryingFailureAndPutsTheRestBack)
{
    settle();
    // Enqueued one at a time, so the queue holds three items in a known order.
    for (const char* id : {"P1", "P2", "P3"}) {
        WriteInstruction queued;
        queued.updateProject = {rename(QString::fromLatin1(id))};
        bridge().writeQueue().enqueueInstructions(queued);
    }
    writer->answer = [](const WriteInstruction& instruction) {
        ThingsBatchResult result;
        for (const WriteInstructionUpdateProject& rename : instruction.updateProject) {
            // The time-out is a failure worth trying again, so it must stop the replay: a later
            // rename written ahead of P2 would change the order.
            if (rename.uuid == QLatin1String("P2"))
                result.failures.push_back({rename.uuid, ThingsWriteFailure::timedOut(), instruction});
            else
                result.written.append(rename.uuid);
        }
        for (const QString& id : instruction.complete)
            result.written.append(id);
        return result;
    };
    WriteInstruction incoming;
    incoming.complete = {QStringLiteral("A")};
    incoming.updateProject = {rename(QStringLiteral("P4"))};
    api->instructions = {incoming};
    cycle();
    // The runs are P1, then P2, which times out, then the incoming instruction. P3 isn't tried at
    // all.
    ASSERT_EQ(writer->runs.size(), 3u);
    EXPECT_EQ(writer->runs[2].complete, QStringList{"A"});
    // The completion of A goes ahead, but the incoming rename P4 is held back and joins the queue
    // behind P2 and P3, so renames reach Things in the order they were asked for.
    EXPECT_TRUE(writer->runs[2].updateProject.empty());
    QStringList queued;
    for (const WriteQueueItem& item : bridge().writeQueue().items())
        queued.append(QString::fromUtf8(QJsonDocument::fromJson(item.payload).object().value("uuid").toString().toUtf8()));
    EXPECT_EQ(queued, (QStringList{"P2", "P3", "P4"}));
}

// Things sync turned off (or reconnected, or the program quitting) while a
// replay writes its first rename: the renames not yet written stay on disk,
// in order, and the next bridge's replay writes them.
TEST_F(ThingsBridgeTest, AReplayCutShortLeavesTheRenamesNotWrittenOnDiskForTheNextOne)
{
    settle();
    for (const char* id : {"P1", "P2", "P3"}) {
        WriteInstruction queued;
        queued.updateProject = {rename(QString::fromLatin1(id))};
        bridge().writeQueue().enqueueInstructions(queued);
    }
    writer->answer = [this](const WriteInstruction& instruction) {
        // The bridge is destroyed while its own cycle waits for this very result. When the writer
        // returns, the cycle must not touch the bridge again.
        bridge_.reset();
        ThingsBatchResult result;
        result.written.append(instruction.updateProject[0].uuid);
        return result;
    };
    const auto renamed = [](const std::vector<WriteQueueItem>& items) {
        QStringList uuids;
        for (const WriteQueueItem& item : items)
            uuids.append(WriteInstructionUpdateProject::fromJson(QJsonDocument::fromJson(item.payload).object()).uuid);
        return uuids;
    };

    cycle();

    ASSERT_FALSE(bridge_);
    ASSERT_EQ(writer->runs.size(), 1u);
    const QString queuePath = folder.filePath(QStringLiteral("things-write-queue.json"));
    // Read through a separate queue object, so this checks the file itself. P1 is gone from it
    // although the bridge died before it could handle the result, which is why the next bridge
    // doesn't write P1 twice.
    EXPECT_EQ(renamed(ThingsWriteQueue(queuePath, Clock::system()).items()), (QStringList{"P2", "P3"}));

    // The old answer destroys whichever bridge calls it, so it has to go before the next bridge
    // replays P2 and P3.
    writer->answer = {};
    writer->runs.clear();
    settle();

    ASSERT_EQ(writer->runs.size(), 2u);
    EXPECT_EQ(writer->runs[0].updateProject[0].uuid, QStringLiteral("P2"));
    EXPECT_EQ(writer->runs[1].updateProject[0].uuid, QStringLiteral("P3"));
    EXPECT_EQ(bridge().writeQueue().length(), 0);
    EXPECT_TRUE(ThingsWriteQueue(queuePath, Clock::system()).items().empty());
}

// Things sync reconnected while a replay writes: the new bridge, over the
// same file, queues a rename, runs a cycle of its own and owes the backend
// an acknowledgement before the old write ends. The file keeps all of it,
// and nothing is written twice.
TEST_F(ThingsBridgeTest, ABridgeReplacedDuringAWriteKeepsWhatTheNewOneQueuedAndWritesNothingTwice)
{
    settle();
    for (const char* id : {"P1", "P2"}) {
        WriteInstruction queued;
        queued.updateProject = {rename(QString::fromLatin1(id))};
        bridge().writeQueue().enqueueInstructions(queued);
    }
    bool replaced = false;
    writer->answer = [this, &replaced](const WriteInstruction& instruction) {
        // Only the first write swaps the bridges. The flag keeps a later write from replacing the
        // bridge again, and the assertion below uses it to prove that the swap took place.
        if (!replaced) {
            replaced = true;
            bridge_.reset();
            WriteInstruction queued;
            queued.updateProject = {rename(QStringLiteral("P9"))};
            bridge().writeQueue().enqueueInstructions(queued);
            // The new bridge's cycle runs to its end inside the old bridge's write of P1. It comes
            // before addAcks so that its own body doesn't already carry the acknowledgement away.
            cycle();
            bridge().writeQueue().addAcks({QStringLiteral("A")});
        }
        ThingsBatchResult result;
        result.written.append(instruction.updateProject[0].uuid);
        return result;
    };
    const auto written = [this] {
        QStringList uuids;
        for (const WriteInstruction& run : writer->runs)
            uuids.append(run.updateProject[0].uuid);
        return uuids;
    };
    const QString queuePath = folder.filePath(QStringLiteral("things-write-queue.json"));
    const auto stored = [&queuePath] {
        QStringList uuids;
        for (const WriteQueueItem& item : ThingsWriteQueue(queuePath, Clock::system()).items())
            uuids.append(WriteInstructionUpdateProject::fromJson(QJsonDocument::fromJson(item.payload).object()).uuid);
        return uuids;
    };

    cycle();

    ASSERT_TRUE(replaced);
    // The nested cycle wrote nothing, though P2 and P9 were waiting: while the old write is under
    // way the new bridge leaves the queue alone. P1 must not come up a second time.
    EXPECT_EQ(written(), QStringList{"P1"});
    // The rename added by the new bridge stands behind the one left over from the old bridge, so
    // neither has overwritten the other's part of the file.
    EXPECT_EQ(stored(), (QStringList{"P2", "P9"}));
    EXPECT_EQ(ThingsWriteQueue(queuePath, Clock::system()).pendingAcks(), QStringList{"A"});

    writer->answer = {};
    writer->runs.clear();
    cycle();

    EXPECT_EQ(written(), (QStringList{"P2", "P9"}));
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(ThingsBridgeTest, AWrittenUpdateClearsItsFailureAndIsAcknowledged)
{
    settle();
    thingsRunning = false;
    WriteInstruction instruction;
    instruction.update = {updateOf(QStringLiteral("A"))};
    api->instructions = {instruction};
    cycle();
    EXPECT_TRUE(bridge().failedWrites().contains(QStringLiteral("A")));
    thingsRunning = true;
    // An update isn't kept in the queue, so it gets its second try only because the backend sends
    // it again. That is also why it must not be acknowledged while Things is closed.
    api->instructions = {instruction};
    cycle();
    EXPECT_FALSE(bridge().failedWrites().contains(QStringLiteral("A")));
    // The write follows the poll's reply, so the acknowledgement waits for the next body.
    EXPECT_EQ(bridge().writeQueue().pendingAcks(), QStringList{"A"});
    EXPECT_EQ(bridge().writeProblem(), std::nullopt);
}

TEST_F(ThingsBridgeTest, AKeptValueIsAcknowledgedWithoutAWriteProblem)
{
    settle();
    writer->answer = [](const WriteInstruction& instruction) {
        ThingsBatchResult result;
        result.failures.push_back({QStringLiteral("A"), ThingsWriteFailure::kept("title"), instruction});
        return result;
    };
    WriteInstruction instruction;
    instruction.update = {updateOf(QStringLiteral("A"))};
    api->instructions = {instruction};
    cycle();
    EXPECT_EQ(bridge().failedWrites().value(QStringLiteral("A")), QStringLiteral("Things 3 kept its own title."));
    // Trying again wouldn't change the outcome, so the failure is final: it is acknowledged as a
    // written update would be, and the reason stays visible under the id. No general write problem
    // is raised, as Things could be reached.
    EXPECT_EQ(bridge().writeQueue().pendingAcks(), QStringList{"A"});
    EXPECT_EQ(bridge().writeProblem(), std::nullopt);
    EXPECT_TRUE(warnings.contains(QStringLiteral("ThingsBridge: write to Things A failed: kept(title)")));
}

TEST_F(ThingsBridgeTest, AnUpdateWithoutReportIsReReportedAndGivenUpAfterThreeCycles)
{
    reader->current.tasks = {todo("A")};
    settle();
    writer->answer = [](const WriteInstruction& instruction) {
        ThingsBatchResult result;
        for (const WriteInstructionUpdate& update : instruction.update)
            result.needsSnapshot.append(update.uuid);
        return result;
    };
    WriteInstruction instruction;
    instruction.update = {updateOf(QStringLiteral("A"), false)};
    const auto noReportLines = [&] {
        return infos.filter(QStringLiteral("ThingsBridge: no Things snapshot for A yet")).size();
    };
    // The unused second instruction doesn't carry over, because the list is assigned anew before
    // the next cycle.
    api->instructions = {instruction, instruction};
    cycle();  // cycle 2: asks for a report
    EXPECT_EQ(noReportLines(), 1);
    api->bodies.clear();
    api->instructions = {instruction};
    cycle();  // cycle 3: A re-reported although unchanged, then waits
    // The date of A hasn't changed since the baseline, so an ordinary comparison would send
    // nothing. It is sent because the writer asked for a snapshot one cycle earlier.
    EXPECT_EQ(uuids(api->bodies[0].updated), QStringList{"A"});
    EXPECT_EQ(noReportLines(), 1);
    api->instructions = {instruction};
    cycle();  // cycle 4
    api->instructions = {instruction};
    cycle();  // cycle 5: one cycle short
    EXPECT_FALSE(bridge().failedWrites().contains(QStringLiteral("A")));
    api->instructions = {instruction};
    // The wait is counted from cycle 3, when A was sent again, not from cycle 2, when the need was
    // noticed. Cycle 5 is 5 - 3 = 2 cycles later and still waits, and cycle 6 is 6 - 3 = 3 and
    // gives up.
    cycle();  // cycle 6: three cycles after the report
    EXPECT_EQ(bridge().failedWrites().value(QStringLiteral("A")),
        QStringLiteral("Things 3 hasn't reported this to-do to Wendril, so the change wasn't written. Make it in Things 3."));
    // Giving up also acknowledges the update, as with other failures that are final.
    EXPECT_EQ(bridge().writeQueue().pendingAcks(), QStringList{"A"});
    EXPECT_TRUE(warnings.contains(
        QStringLiteral("ThingsBridge: gave up on the change to A: still no Things snapshot 3 cycles after re-reporting it")));
}

TEST_F(ThingsBridgeTest, PendingAcknowledgementsTravelWithTheNextBody)
{
    settle();
    thingsRunning = false;
    bridge().writeQueue().addAcks({QStringLiteral("A"), QStringLiteral("B")});
    WriteInstruction instruction;
    instruction.update = {updateOf(QStringLiteral("A"))};
    api->instructions = {instruction};
    cycle();
    // The poll body carried both; an update of A that comes again is not
    // acknowledged anew while Things 3 is closed.
    EXPECT_EQ(api->bodies[0].writeBackAcks, (QStringList{"A", "B"}));
    EXPECT_TRUE(bridge().writeQueue().pendingAcks().isEmpty());
}

TEST_F(ThingsBridgeTest, TheLiveFilterAcknowledgesOtherUpdates)
{
    // Has to come before settle(), which builds the bridge and copies the filter into it.
    onlyIds = QSet<QString>{QStringLiteral("MINE")};
    settle();
    WriteInstruction instruction;
    instruction.update = {updateOf(QStringLiteral("OTHER")), updateOf(QStringLiteral("MINE"))};
    instruction.complete = {QStringLiteral("ELSEWHERE")};
    api->instructions = {instruction};
    cycle();
    ASSERT_EQ(writer->runs.size(), 1u);
    EXPECT_EQ(writer->runs[0].update.size(), 1u);
    EXPECT_TRUE(writer->runs[0].complete.isEmpty());
    // OTHER is acknowledged without being written, and MINE after its write. The dropped
    // completion of ELSEWHERE is not in the list, since only updates are acknowledged.
    EXPECT_EQ(bridge().writeQueue().pendingAcks(), (QStringList{"OTHER", "MINE"}));
    EXPECT_TRUE(warnings.contains(QStringLiteral(
        "ThingsBridge: live check dropped writes to other Things ids: complete:ELSEWHERE,update:OTHER,update:MINE")));

    // Completes, reopens and renames of the id it keeps are written, in order;
    // those of other ids are not.
    writer->runs.clear();
    WriteInstruction mixed;
    mixed.complete = {QStringLiteral("ELSEWHERE"), QStringLiteral("MINE")};
    mixed.uncomplete = {QStringLiteral("MINE"), QStringLiteral("ELSEWHERE")};
    mixed.updateProject = {rename(QStringLiteral("ELSEWHERE")), rename(QStringLiteral("MINE"))};
    api->instructions = {mixed};
    cycle();
    ASSERT_EQ(writer->runs.size(), 1u);
    EXPECT_EQ(writer->runs[0].complete, QStringList{"MINE"});
    EXPECT_EQ(writer->runs[0].uncomplete, QStringList{"MINE"});
    ASSERT_EQ(writer->runs[0].updateProject.size(), 1u);
    EXPECT_EQ(writer->runs[0].updateProject[0].uuid, QStringLiteral("MINE"));
}

TEST_F(ThingsBridgeTest, ANewBridgeKeepsOnlyQueuedRenames)
{
    {
        // Writes the file a previous run would leave behind. The inner block ends the life of this
        // queue object before the bridge opens the same path.
        ThingsWriteQueue queue(folder.filePath(QStringLiteral("things-write-queue.json")), Clock::system());
        WriteInstruction instruction;
        instruction.complete = {QStringLiteral("A")};
        instruction.updateProject = {rename(QStringLiteral("P"))};
        queue.enqueueInstructions(instruction);
    }
    // The stored completion of A is discarded when the bridge loads the file, and only the rename
    // of P is left to replay.
    EXPECT_EQ(bridge().writeQueue().length(), 1);
    EXPECT_EQ(bridge().writeQueue().items()[0].action, WriteQueueItem::Action::UpdateProject);
}

// Things 3 sync stopped (or restarted) while a cycle waits for the running
// check: when the answer comes, the cycle ends without touching the gone
// bridge, writing to Things, sending a body or changing the write queue.
TEST_F(ThingsBridgeTest, ABridgeDeletedWhileItsCycleWaitsStopsTheCycle)
{
    const QString queuePath = folder.filePath(QStringLiteral("things-write-queue.json"));
    const auto queueFile = [&] {
        QFile file(queuePath);
        // A file that doesn't exist reads as empty bytes, so the comparison before and after also
        // holds when nothing was ever queued, and it notices a file that is newly created.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Each answer would lead a living bridge to a different effect: with true it would write to
    // Things, with false it would put the rename into the queue. Both have to be ruled out.
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "Things 3 runs" : "Things 3 is not open");
        settle();
        WriteInstruction instruction;
        instruction.complete = {QStringLiteral("A")};
        instruction.updateProject = {rename(QStringLiteral("P"))};
        api->instructions = {instruction};
        holdsRunningCheck = true;
        // Cleared so that the assertion after the start proves that this pass reached the check,
        // and not a state left by the pass before.
        heldRunningCheck.reset();
        QCoro::Task<> cycling = bridge().triggerSyncNow();
        ASSERT_TRUE(heldRunningCheck);
        const size_t bodies = api->bodies.size();
        const QByteArray queued = queueFile();

        bridge_.reset();
        OneDelivery<bool>::deliverTo(heldRunningCheck, running);
        test::runTask(std::move(cycling));
        EXPECT_EQ(api->bodies.size(), bodies);
        EXPECT_TRUE(writer->runs.empty());
        EXPECT_EQ(queueFile(), queued);
        // The next pass starts with settle(), whose cycle must not be held.
        holdsRunningCheck = false;
    }
}

TEST(ThingsBridgeDescribe, ListsPiecesInOrder)
{
    WriteInstruction instruction;
    // The members are filled in a different order from the expected text on purpose of the check:
    // the output order is complete, update, rename. The delete is left out of the text.
    instruction.updateProject = {rename(QStringLiteral("P"))};
    instruction.update = {updateOf(QStringLiteral("B"))};
    instruction.complete = {QStringLiteral("A")};
    instruction.deleteIds = {QStringLiteral("D")};
    EXPECT_EQ(ThingsBridge::describe(instruction), QStringLiteral("complete:A,update:B,rename:P"));
}

// --- Over the REST client, against the fake backend ------------------------

TEST(ThingsBridgeOverHttp, ACycleTalksToTheThingsEndpoints)
{
    test::FakeBackend backend;
    // The route gives this same reply to each request, so the rename comes back with the poll and
    // the mark as well. For that reason the test only requires that some run exists and doesn't
    // count them.
    QJsonObject reply = test::object(R"({"write_to_things":{"create":[],"complete":[],"uncomplete":[],"update":[],
        "delete":[],"update_project":[{"uuid":"P","title":"Renamed"}]},"sync_timestamp":"2025-03-04T10:00:00Z",
        "write_back_version":2})");
    backend.route("POST", "/api/v1/integrations/things/sync", test::FakeResponse::json(200, reply));
    WendrilAPI client(backend.baseURL(), nullptr, [] { return std::optional<QString>(QStringLiteral("token")); });
    test::TemporaryFolder folder;
    auto reader = std::make_shared<FakeReader>();
    reader->current.tasks = {todo("T1")};
    auto writer = std::make_shared<FakeWriter>();
    auto contract = std::make_shared<ThingsBackendContract>();
    auto store = std::make_shared<MemoryPreferenceStore>();
    contract->setWritablePreferences(store);
    ThingsBridge::Configuration configuration;
    configuration.api = std::make_shared<WendrilAPIThingsBridgeAdapter>(client);
    configuration.reader = reader;
    configuration.writer = writer;
    configuration.sessionId = QStringLiteral("S1");
    configuration.writeQueuePath = folder.filePath(QStringLiteral("queue.json"));
    // Starts without any stored keys, so this is a true first run and the mark is still to be
    // sent.
    configuration.defaults = std::make_shared<MemoryPreferenceStore>();
    configuration.isThingsRunning = []() -> QCoro::Task<bool> { co_return true; };
    configuration.contract = contract;
    configuration.clock = &Clock::system();
    ThingsBridge bridge(configuration);
    test::runTask(bridge.triggerSyncNow());
    EXPECT_EQ(bridge.status(), ThingsSyncStatus::idle());
    const int syncs = backend.count("POST", "/api/v1/integrations/things/sync");
    EXPECT_EQ(syncs, 3);  // the upload, the poll, the initial-sync mark
    const QJsonObject first = backend.requests().front().jsonBody().toObject();
    EXPECT_EQ(first.value("session_id").toString(), QStringLiteral("S1"));
    EXPECT_EQ(first.value("created").toArray().at(0).toObject().value("userModificationDate").toDouble(), 1.0);
    EXPECT_EQ(contract->version(), 2);
    ASSERT_FALSE(writer->runs.empty());
    EXPECT_EQ(writer->runs[0].updateProject[0].title, QStringLiteral("Renamed"));

    // Replaces the earlier route for the same path. The test asks only for an error with some
    // text, so the wording for a failed HTTP call is free to change.
    backend.route("POST", "/api/v1/integrations/things/sync", test::FakeResponse::json(500, QJsonObject()));
    test::runTask(bridge.triggerSyncNow());
    EXPECT_EQ(bridge.status().kind, ThingsSyncStatus::Kind::Error);
    EXPECT_FALSE(bridge.status().message.isEmpty());
}

}  // namespace
}  // namespace wendril
