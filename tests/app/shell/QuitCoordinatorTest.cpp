/*
 * Measures when QuitCoordinator ends the program, by giving it a callback that counts or samples
 * instead of exiting. A test with a session starts it, hands it over with setAppState(), requests
 * the quit and then turns the event loop until the callback runs. Sync cycles, connectors and
 * uploads are made slow or endless in turn, to show both that the quit waits for them and that it
 * stops waiting. The upload tests add a window and the question box, and the last of them sends
 * the process a real SIGTERM.
 */
#include "shell/QuitCoordinator.h"

#include "app/providers/MCPFixtures.h"
#include "app/state/SessionFixture.h"
#include "coding/Records.h"
#include "notes/NoteFileUploads.h"
#include "sql/Database.h"
#include "support/WriteFixtures.h"
#include "pemmo/AISessionManager.h"
#include "providers/MCPServerRegistry.h"
#include "state/SidebarState.h"
#include "sync/SyncEngine.h"
#include "support/DelayBounds.h"
#include "support/SyncFixtures.h"
#include "shell/TerminationSignals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <csignal>
#include <unistd.h>

namespace wendril::test {
namespace {

// Connectors that never finish disconnecting.
class HungRegistry final : public MCPServerRegistry {
public:
    explicit HungRegistry(int* disconnects) : disconnects_(disconnects) {}
    QCoro::Task<> disconnectAll() override
    {
        // Counted before the first suspension, so the call is on record although the task never
        // gets to its end.
        ++*disconnects_;
        // An hour is far past the few seconds a test runs, so the wait can only end by the quit
        // giving up on it.
        auto forever = QCoro::sleepFor(std::chrono::hours(1));
        co_await forever;
    }

private:
    int* disconnects_;
};

class QuitCoordinatorTest : public SessionFixture {
protected:
    // Requests a quit and returns the seconds until the program was ended.
    double quitAndTime()
    {
        QElapsedTimer elapsed;
        elapsed.start();
        quit.requestQuit();
        // An EXPECT, not an ASSERT: a fatal check returns without a value, which a function
        // returning a double can't do.
        EXPECT_EQ(terminations, 0) << "the answer never comes inside the request";
        EXPECT_TRUE(processEventsUntil([&] { return terminations > 0; }, 10000));
        return elapsed.elapsed() / 1000.0;
    }
    // Requests a quit and tells whether the program had ended by the early
    // and by the late mark, both counted from the request.
    DelayWindow quitBetween(int earlyMilliseconds, int lateMilliseconds)
    {
        quit.requestQuit();
        EXPECT_EQ(terminations, 0) << "the answer never comes inside the request";
        return happensBetween(earlyMilliseconds, lateMilliseconds, [&] { return terminations > 0; });
    }

    // Declared before the coordinator whose callback counts into it, so it is still there while
    // the coordinator is destroyed.
    int terminations = 0;
    QuitCoordinator quit{[this] { ++terminations; }};
};

// No setAppState() here, so there is nothing to flush, stop or wait for. Half a second is well
// under the bounds of the other tests, so a wait entered by mistake would show.
TEST_F(QuitCoordinatorTest, WithoutASessionQuitsOnTheNextTurn)
{
    EXPECT_LT(quitAndTime(), 0.5);
    EXPECT_EQ(terminations, 1);
}

TEST_F(QuitCoordinatorTest, FlushesEditsAndStopsSyncBeforeAnswering)
{
    start();
    ASSERT_TRUE(state);
    ASSERT_TRUE(state->syncEngine().isRunning());
    // What each flush was passed, and whether sync ran at that very moment; afterwards it would be
    // too late to tell the order.
    std::vector<std::pair<std::optional<QString>, bool>> flushes;
    state->sidebar().detailEditsFlush = [&](const std::optional<QString>& taskId) {
        flushes.emplace_back(taskId, state->syncEngine().isRunning());
    };
    quit.setAppState(state.get());
    quit.requestQuit();
    // Checked without turning the loop: the flush and the stop of sync both happen inside
    // requestQuit(), only the end of the program comes later. The ASSERT also guards the index
    // below.
    ASSERT_EQ(flushes.size(), 1u);
    EXPECT_EQ(flushes[0].first, std::nullopt);
    EXPECT_TRUE(flushes[0].second) << "the flush runs before sync stops";
    EXPECT_FALSE(state->syncEngine().isRunning());

    quit.requestQuit();
    EXPECT_TRUE(processEventsUntil([&] { return terminations > 0; }));
    // Turns the loop for another 100 ms, so that a second termination or flush would have the time
    // to show up.
    processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(flushes.size(), 1u) << "a second request while quitting is ignored";
    EXPECT_EQ(terminations, 1);
}

TEST_F(QuitCoordinatorTest, AStalledCycleHoldsTheQuitAboutThreeSeconds)
{
    start();
    ASSERT_TRUE(state);
    // Held for 15 s, well past the late mark of 4 s, so the cycle can't finish by itself while the
    // quit is being timed.
    backend.fault("GET", "/api/v1/tasks", FakeFault::delayed(15000));
    // Kept in a variable so the task's handle lives as long as the test; nothing reads it.
    [[maybe_unused]] auto cycle = state->syncEngine().syncCycle();
    ASSERT_TRUE(state->syncEngine().isSyncing());
    quit.setAppState(state.get());
    const DelayWindow ended = quitBetween(2800, 4000);
    EXPECT_FALSE(ended.byEarly) << "the quit did not wait for the cycle";
    EXPECT_TRUE(ended.byLate) << "the cycle held the quit past its bound";
    // Still syncing after the end: the quit gave up waiting, the cycle did not just finish in
    // time.
    EXPECT_TRUE(state->syncEngine().isSyncing());
}

TEST_F(QuitCoordinatorTest, HungConnectorsHoldTheQuitOnlyToTheirBound)
{
    int disconnects = 0;
    // Set before start(), so that the session is made with this registry.
    makeRegistry = [&] { return std::make_unique<HungRegistry>(&disconnects); };
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    quit.setAppState(state.get());
    const int bound = QuitCoordinator::disconnectWaitMilliseconds;
    // Taken from the coordinator's own constant, so the marks move with it: 200 ms before the
    // bound nothing may have ended, 1000 ms after it the program must have.
    const DelayWindow ended = quitBetween(bound - 200, bound + 1000);
    EXPECT_EQ(disconnects, 1);
    EXPECT_FALSE(ended.byEarly) << "the quit did not wait for the connectors";
    EXPECT_TRUE(ended.byLate) << "the connectors held the quit past their bound";
}

// A real server that ignores SIGTERM is killed after its grace, inside the
// quit's bound; and when its stop takes longer than the bound, the end of the
// program kills it all the same.
TEST_F(QuitCoordinatorTest, NoConnectorServerOutlivesTheQuit)
{
    struct Case {
        const char* name;
        double grace;
        // Whether the server is already gone when the coordinator ends the program, or only dies
        // with that end.
        bool stoppedInTime;
    };
    const std::vector<Case> cases{
        {"the connector's own grace", ProcessTransportSettings::defaultTerminateGrace, true},
        {"a grace longer than the quit's bound", 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MCPStdioClient::Deadlines deadlines = quickDeadlines();
        deadlines.transport.terminateGrace = c.grace;
        makeRegistry = [deadlines] { return std::make_unique<MCPServerRegistry>(deadlines); };
        start(/*seedMode=*/true);
        ASSERT_TRUE(state);
        MCPServerRegistry& registry = state->aiSessionManager().mcpRegistry();
        runTask(registry.connectSingle(fakeConnector("stubborn", {"ignore-term", "linger"})));
        ASSERT_TRUE(registry.clients().count("stubborn"));
        // Copied out while the client is there: a finished stop leaves the registry without
        // clients, and the process must still be checked after that.
        const std::optional<qint64> pid = registry.clients().at("stubborn")->processId();
        ASSERT_TRUE(pid && processAlive(*pid));

        bool ended = false;
        bool stoppedAtTheEnd = false;
        QuitCoordinator coordinator{[&] {
            ended = true;
            // Sampled inside the callback, because a moment later the server is dead in both cases
            // and they could no longer be told apart.
            stoppedAtTheEnd = registry.clients().empty() && !processAlive(*pid);
        }};
        coordinator.setAppState(state.get());
        coordinator.requestQuit();
        ASSERT_TRUE(processEventsUntil([&] { return ended; }, 15000));
        EXPECT_EQ(stoppedAtTheEnd, c.stoppedInTime) << "the stop did not fit the quit's bound";
        // Killed with the program's end: gone at once, not after its grace.
        EXPECT_TRUE(processEventsUntil([&] { return !processAlive(*pid); }, 2000));
        // Ends this case's session before the next start() makes one with the next grace.
        // `registry` refers into it and is not used after this.
        state.reset();
    }
}

// Files put into a task's note, their upload held by the backend for
// `holdMilliseconds`.
class QuitWithUploadsTest : public QuitCoordinatorTest {
protected:
    void attach(const QStringList& names, int holdMilliseconds)
    {
        start();
        ASSERT_TRUE(state);
        state->db().dbWriter().write([](Database& db) { Records::save(db, task(QStringLiteral("t"))); });
        // One canned answer serves all the files, so it carries the first name whichever file is
        // sent.
        backend.route("POST", "/api/v1/tasks/t/attachments",
            FakeResponse::json(201, QJsonObject{{"data", QJsonObject{{"id", "ATT-1"}, {"filename", names[0]}}}})
                .delayed(holdMilliseconds));
        QList<NotesIncomingFile> files;
        for (const QString& name : names) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("hello");
            files.append(NotesIncomingFile::file(file.fileName()));
        }
        ASSERT_EQ(state->noteFiles().receive(files, QStringLiteral("t")).size(), names.size());
        // The quit must meet an upload that has reached the backend, not one that is still about
        // to start.
        ASSERT_TRUE(processEventsUntil([&] { return requestsTo("POST", "/api/v1/tasks/t/attachments") > 0; }));
        window.show();
        quit.setAppState(state.get());
        quit.setWindow(&window);
    }
    // Looks the box up afresh on each call and skips hidden ones, so null means that no question
    // is on the screen.
    static QMessageBox* question()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                return box;
        return nullptr;
    }
    static void click(QMessageBox* box, const QString& button)
    {
        // Matches the button by its exact text and returns at the first match, so the failure
        // below is reached only when no button has it.
        for (QAbstractButton* candidate : box->buttons())
            if (candidate->text() == button)
                return QTest::mouseClick(candidate, Qt::LeftButton, {}, candidate->rect().center());
        ADD_FAILURE() << "no button " << button.toStdString();
    }

    QWidget window;
};

TEST_F(QuitWithUploadsTest, AnUploadThatFinishesInTheBoundIsWaitedForWithoutAQuestion)
{
    attach({QStringLiteral("a.txt")}, 1000);
    // The upload is answered after 1000 ms. Not ended at 700 shows the wait; ended by 2900 shows
    // that the quit goes on once the upload is done instead of sitting out its three seconds.
    const DelayWindow ended = quitBetween(700, 2900);
    EXPECT_FALSE(ended.byEarly) << "the quit did not wait for the upload";
    EXPECT_TRUE(ended.byLate);
    EXPECT_FALSE(question());
    EXPECT_TRUE(state->noteFiles().uploads().isEmpty()) << "the file was attached";
}

TEST_F(QuitWithUploadsTest, FilesStillUploadingAtTheBoundAskFirstAndCancelKeepsTheProgram)
{
    attach({QStringLiteral("a.txt"), QStringLiteral("b.txt")}, 30000);
    QElapsedTimer elapsed;
    elapsed.start();
    quit.requestQuit();
    ASSERT_TRUE(processEventsUntil([] { return question() != nullptr; }, 8000));
    EXPECT_GE(elapsed.elapsed(), 2800) << "asked before the uploads had their time";
    EXPECT_EQ(question()->informativeText(), "2 files haven't uploaded. Quit anyway?");
    // The two files here only show the plural, so the singular is asked for directly.
    EXPECT_EQ(QuitCoordinator::unsentFilesQuestion(1), "1 file hasn't uploaded. Quit anyway?");

    click(question(), QStringLiteral("Cancel"));
    EXPECT_TRUE(processEventsUntil([] { return question() == nullptr; }));
    processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(terminations, 0) << "Cancel keeps the program running";
    // Back to not quitting, which is what lets the second request below through; during a quit it
    // would be ignored.
    EXPECT_FALSE(quit.isQuitting());
    EXPECT_TRUE(state->syncEngine().isRunning()) << "sync goes on after a cancelled quit";
    EXPECT_EQ(state->noteFiles().uploads().size(), 2);

    // Asked again, "Quit Anyway" ends it.
    quit.requestQuit();
    ASSERT_TRUE(processEventsUntil([] { return question() != nullptr; }, 8000));
    click(question(), QStringLiteral("Quit Anyway"));
    EXPECT_TRUE(processEventsUntil([&] { return terminations == 1; }, 5000));
}

TEST_F(QuitWithUploadsTest, ATerminationSignalQuitsWithinTheBoundUnasked)
{
    attach({QStringLiteral("a.txt")}, 30000);
    QElapsedTimer elapsed;
    elapsed.start();
    quit.requestQuitUnasked();
    // Stops at either outcome, so a question that should not be there fails the test at once and
    // not after ten seconds.
    EXPECT_TRUE(processEventsUntil([&] { return terminations > 0 || question(); }, 10000));
    EXPECT_FALSE(question());
    EXPECT_EQ(terminations, 1);
    EXPECT_LT(elapsed.elapsed(), 6000);
}

// A termination signal never waits for an answer: it ends a quit the user
// asked for, whether its question is already open or still to come.
TEST_F(QuitWithUploadsTest, ATerminationSignalEndsAQuitThatIsAsking)
{
    struct Case {
        const char* name;
        bool questionOpen;
    };
    for (const Case c : {Case{"the question is open", true}, Case{"the quit still waits for the uploads", false}}) {
        SCOPED_TRACE(c.name);
        attach({QStringLiteral("a.txt"), QStringLiteral("b.txt")}, 30000);
        int ended = 0;
        // A counter and a coordinator for each case. The fixture's own `quit`, set up by attach(),
        // gets no request here.
        QuitCoordinator coordinator{[&] { ++ended; }};
        coordinator.setAppState(state.get());
        coordinator.setWindow(&window);
        // As the program wires it.
        TerminationSignals signals;
        QObject::connect(&signals, &TerminationSignals::terminationRequested, &coordinator,
            &QuitCoordinator::requestQuitUnasked);
        LogCapture log("wendril.app.UI");
        coordinator.requestQuit();
        // Becomes null if the box is deleted as it closes, so the check after the quit never
        // touches a dead widget.
        QPointer<QMessageBox> asked;
        if (c.questionOpen) {
            ASSERT_TRUE(processEventsUntil([] { return question() != nullptr; }, 8000));
            asked = question();
        }
        QElapsedTimer elapsed;
        elapsed.start();
        // A real signal to this very process. `signals` has to exist by now, since the default
        // action of SIGTERM would end the test run.
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        EXPECT_TRUE(processEventsUntil([&] { return ended > 0; }, 10000)) << "the signal did not end the quit";
        // syncWait is in seconds and the connectors' wait in milliseconds, hence the factor; the
        // last 1000 ms are slack. Counted from the signal, not from the user's request.
        EXPECT_LT(elapsed.elapsed(), QuitCoordinator::syncWait * 1000 + QuitCoordinator::disconnectWaitMilliseconds + 1000)
            << "the program did not end within the bound";
        EXPECT_FALSE(question()) << "the question stayed";
        EXPECT_TRUE(!asked || !asked->isVisible());
        // Logged once, although the user's request and the signal both asked for the quit.
        EXPECT_EQ(log.matching(QStringLiteral("Quitting with 2 files not uploaded")).size(), 1)
            << log.lines().join(u'\n').toStdString();
        processEventsUntil([] { return false; }, 200);
        EXPECT_EQ(ended, 1);
        EXPECT_TRUE(coordinator.isQuitting()) << "the closed question answered Cancel";
        state.reset();
    }
}

}  // namespace
}  // namespace wendril::test
