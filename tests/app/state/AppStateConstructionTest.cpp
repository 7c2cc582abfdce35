/*
 * Builds the whole application state against a fake backend and checks how its parts are wired to
 * one another. Most tests start the state, flip something on it such as the assistant switch, the
 * network or an activation, and then compare exact counts of requests, signals or service calls,
 * so that work done twice fails as surely as work left out. Network work finishes later, so those
 * tests process events or wait for a task before they count. The first test needs no state and
 * checks a decision made from preferences alone.
 */
#include "state/AppState.h"

#include "api/EndpointModels.h"
#include "api/WireModels.h"
#include "app/state/SessionFixture.h"
#include "coding/Records.h"
#include "database/BackendCapability.h"
#include "database/DatabaseManager.h"
#include "models/WendrilTask.h"
#include "notes/NoteFileUploads.h"
#include "pemmo/AISessionManager.h"
#include "planning/TodayHeader.h"
#include "services/FeedbackSubmitter.h"
#include "services/SeedData.h"
#include "sql/Database.h"
#include "state/DaySettling.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "state/SessionStatus.h"
#include "stores/TaskStore.h"
#include "sync/ShareRules.h"
#include "sync/SyncEngine.h"
#include "sync/TaskSharing.h"
#include "viewlogic/ToastManager.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

namespace wendril::test {
namespace {

// A stored "done" settles it as not day one. Otherwise a stored start keeps day one going, even if
// the program ran before. With neither stored, hasRunBefore decides, and only a true first run
// writes the start.
TEST(AppStateConstruction, DayOneIsDecidedOnceAndRecordsItsStart)
{
    // In the optional members nullopt stands for a key that is not stored, which is different from
    // a stored false.
    struct Case {
        const char* name;
        std::optional<bool> started;
        std::optional<bool> done;
        bool hasRunBefore;
        bool isDayOne;
        std::optional<bool> startedAfter;
    };
    const std::vector<Case> cases = {
        {"first run", std::nullopt, std::nullopt, false, true, true},
        {"ran before this was recorded", std::nullopt, std::nullopt, true, false, std::nullopt},
        {"done", true, true, true, false, true},
        {"done without a start", std::nullopt, true, false, false, std::nullopt},
        {"started, not done, ran before", true, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each row, because the decision may itself write the start key.
        MemoryPreferenceStore preferences;
        if (c.started)
            preferences.setValue(TodayHeader::DayOne::startedDefaultsKey, *c.started);
        if (c.done)
            preferences.setValue(TodayHeader::DayOne::doneDefaultsKey, *c.done);
        EXPECT_EQ(DaySettling::decideDayOne(preferences, c.hasRunBefore), c.isDayOne);
        // Compared as an optional, so the rows expecting nullopt also prove that no start was
        // written for them.
        EXPECT_EQ(preferences.boolean(TodayHeader::DayOne::startedDefaultsKey), c.startedAfter);
    }
}

class AppStateConstructionTest : public SessionFixture {};

// Waiting for the first pull can be seen only between the state being published and start()
// returning, so the test looks from inside the publish callback.
TEST_F(AppStateConstructionTest, OnlyAnEmptyMachineWaitsForTheFirstPull)
{
    // The empty launch has to come first: the second pass puts tasks into the database, and they
    // would still be there for a later one.
    for (const bool hadTasks : {false, true}) {
        SCOPED_TRACE(hadTasks ? "a task at launch" : "empty at launch");
        if (hadTasks) {
            // The running state is let go before the database file is opened a second time and
            // filled.
            state.reset();
            DatabaseManager db(databasePath(), std::nullopt);
            SeedData::seedTasksIfEmpty(db.dbWriter(), clock, calendar);
        }
        std::optional<bool> awaitingAtPublish;
        int changes = 0;
        // Runs when the state is published, before the first pull has ended. Connecting here is
        // early enough to catch the change from waiting to not waiting; after start() it would be
        // missed.
        start(false, [&](AppState& published) {
            awaitingAtPublish = published.session().isAwaitingFirstPull();
            QObject::connect(&published.session(), &SessionStatus::isAwaitingFirstPullChanged, [&] { ++changes; });
        });
        ASSERT_TRUE(state);
        EXPECT_EQ(state->session().firstPull().hadTasksAtLaunch, hadTasks);
        EXPECT_EQ(awaitingAtPublish, !hadTasks);
        EXPECT_FALSE(state->session().isAwaitingFirstPull());
        // An empty launch goes from true to false, which is one signal. With tasks it was false
        // from the beginning, so there is none.
        EXPECT_EQ(changes, hadTasks ? 0 : 1);
    }
}

TEST_F(AppStateConstructionTest, TheAssistantSwitchActsOnChangesOnly)
{
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    ASSERT_TRUE(state->session().isPemmoEnabled());
    // The panel is opened in the assistant's mode first, so that switching off has something to
    // close and a mode to leave.
    state->sidebar().setPemmoOpen(true);
    state->sidebar().setPanelModeRaw(QStringLiteral("pemmo"));
    int modeChanges = 0;
    // Connected after the mode is set, so the count starts with the switch itself.
    QObject::connect(&state.get()->sidebar(), &SidebarState::panelModeRawChanged, [&] { ++modeChanges; });

    // Switching off closes the panel, falls back to the "detail" mode and asks the connectors to
    // disconnect, once each.
    state->session().setPemmoEnabled(false);
    EXPECT_FALSE(state->sidebar().isPemmoOpen());
    EXPECT_EQ(state->sidebar().panelModeRaw(), QStringLiteral("detail"));
    EXPECT_EQ(modeChanges, 1);
    EXPECT_EQ(state->aiSessionManager().skillsAndConnectors().disconnectRequests(), 1);

    // Already off: neither the disconnect count nor the mode count may rise.
    state->session().setPemmoEnabled(false);
    EXPECT_EQ(state->aiSessionManager().skillsAndConnectors().disconnectRequests(), 1);
    EXPECT_EQ(modeChanges, 1);

    // Service starts are compared with a count taken here, because building the state with the
    // assistant on may have started them already.
    const int startsBefore = state->session().pemmoServiceStarts();
    state->session().setPemmoEnabled(true);
    // The second call changes nothing, so the two together give one start and one connect request.
    state->session().setPemmoEnabled(true);
    EXPECT_EQ(state->session().pemmoServiceStarts(), startsBefore + 1);
    EXPECT_EQ(state->aiSessionManager().skillsAndConnectors().connectRequests(), 1);
}

TEST_F(AppStateConstructionTest, EachActivationRunsOneCycleAndOneSessionsRefresh)
{
    start();
    ASSERT_TRUE(state);
    // Forgets the requests made while starting, so that the counts below belong to the activation
    // alone.
    backend.clearRequests();
    state->session().applicationBecameActive();
    // The engine is also idle before its cycle has begun, so waiting for that alone could end too
    // early; the sessions request shows that the activation is under way.
    processEventsUntil([&] {
        return !state->syncEngine().isSyncing() && requestsTo("GET", "/api/v1/integrations/sessions") == 1;
    });
    EXPECT_EQ(requestsTo("GET", "/api/v1/integrations/sessions"), 1);
    EXPECT_EQ(requestsTo("GET", "/api/v1/tasks"), 1);
}

TEST_F(AppStateConstructionTest, RegainingTheNetworkSyncsOnce)
{
    start();
    ASSERT_TRUE(state);
    backend.clearRequests();
    // The state is online already, so this report is no regained network and must not sync.
    state->session().networkPathUpdated(true);
    EXPECT_FALSE(state->session().isOffline());
    state->session().networkPathUpdated(false);
    EXPECT_TRUE(state->session().isOffline());
    // Neither the repeated "online" nor the loss of the network has sent a request up to here.
    EXPECT_EQ(backend.requests().size(), 0);
    state->session().networkPathUpdated(true);
    // Waits for at least one request rather than exactly one, so a doubled sync ends the wait and
    // is then caught by the exact count.
    processEventsUntil([&] { return requestsTo("GET", "/api/v1/tasks") >= 1 && !state->syncEngine().isSyncing(); });
    EXPECT_EQ(requestsTo("GET", "/api/v1/tasks"), 1);
}

// The first open task of the sample data.
WendrilTask firstOpenTask(AppState& state)
{
    const auto tasks = state.db().dbWriter().read([](Database& db) { return Records::fetchAll<WendrilTask>(db); });
    // Tasks marked as new or coming from an integration are passed over, as are completed and
    // canceled ones.
    const auto open = std::find_if(tasks.begin(), tasks.end(),
        [](const WendrilTask& task) {
            return !task.completed && !task.canceled && !task.isNew && !task.integrationType;
        });
    // With no match the result is a default task, so callers can tell by its empty id.
    return open == tasks.end() ? WendrilTask{} : *open;
}

TEST_F(AppStateConstructionTest, NoteUploadsSendUnderTheTasksCurrentIdAndAppendTheLine)
{
    // A session with the backend: the sample-data run refuses files.
    start();
    ASSERT_TRUE(state);
    WendrilTask open;
    open.id = QStringLiteral("t1");
    open.title = QStringLiteral("Book the dentist");
    open.createdAt = clock.now();
    state->db().dbWriter().write([&](Database& db) { Records::save(db, open); });
    const WendrilTask task = firstOpenTask(*state);
    ASSERT_FALSE(task.id.isEmpty());
    const QByteArray path = "/api/v1/tasks/" + task.id.toUtf8() + "/attachments";
    // The answer has to be in place before receive() starts the upload. Its id is in capitals on
    // purpose; see the link checked at the end.
    backend.route("POST", path,
        FakeResponse::json(201, QJsonObject{{"data", QJsonObject{{"id", "ATT-1"}, {"filename", "notes.txt"}}}}));
    // The server gave the task its id after the file was dropped.
    state->selection().recordTaskRekey(QStringLiteral("local-1"), task.id);
    QFile file(folder.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    // Closed before it is handed over, so that its content is on disk when the upload reads it.
    file.close();

    // The file is given to the old id "local-1", while the route exists only under "t1". The
    // upload can reach it only by following the rekey recorded above.
    ASSERT_EQ(state->noteFiles().receive({NotesIncomingFile::file(file.fileName())}, QStringLiteral("local-1")).size(), 1);
    // An empty list says only that no upload is pending; the request count and the stored text
    // below show that it worked.
    ASSERT_TRUE(processEventsUntil([&] { return state->noteFiles().uploads().isEmpty(); }, 10000));
    EXPECT_EQ(requestsTo("POST", path), 1);
    // Read again from the store, because the local task is a copy from before the upload.
    const std::optional<WendrilTask> stored = state->taskStore().reads().fetchTask(task.id);
    ASSERT_TRUE(stored);
    // The server's "ATT-1" appears as "att-1" in the link, so the id is lowercased on the way.
    // Only the end is compared, since the line is appended to whatever the description holds.
    EXPECT_TRUE(stored->description.value_or(QString()).endsWith(QStringLiteral("[notes.txt](wendrilapp://file/att-1)")))
        << stored->description.value_or(QString()).toStdString();
}

TEST_F(AppStateConstructionTest, SharingCopiesTheNewLinkAndFollowsTheStatesNetwork)
{
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    // The capability and the seen introduction are both stored beforehand; without the latter the
    // first share would open the introduction instead of making a link.
    state->db().dbWriter().write([&](Database& db) {
        BackendCapabilities::record(BackendCapability::TaskSharing, true, db, clock.now());
    });
    preferences.setValue(TaskSharing::introSeenKey, true);
    const WendrilTask task = firstOpenTask(*state);
    const QByteArray path = "/api/v1/tasks/" + task.id.toUtf8() + "/share";
    const QString url = QStringLiteral("https://share.example/tok-1");
    backend.route("POST", path,
        FakeResponse::json(201, QJsonObject{{"share", QJsonObject{{"id", "s1"}, {"task_id", task.id},
                                                {"token", "tok-1"}, {"url", url},
                                                {"created_at", "2026-03-10T08:00:00.000Z"}}}}));
    // The newest toast is at the front; with none shown this gives an empty string, which matches
    // neither expected text.
    auto lastToast = [&] {
        const auto& toasts = state->toastManager().toasts();
        return toasts.empty() ? QString() : toasts.front().message;
    };

    // Offline, the share is turned down at once with a toast and without a request, so there is
    // nothing to wait for.
    state->session().networkPathUpdated(false);
    state->sharing().requestShare(task);
    EXPECT_EQ(lastToast(), ShareRules::needsConnection);
    EXPECT_EQ(requestsTo("POST", path), 0);

    state->session().networkPathUpdated(true);
    state->sharing().requestShare(task);
    // The link comes from the server's reply, so the clipboard and the toast can be checked only
    // once sharing is idle.
    runTask(state->sharing().waitUntilIdle());
    EXPECT_EQ(requestsTo("POST", path), 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), url);
    EXPECT_EQ(lastToast(), ShareRules::linkCopiedToast);
}

TEST_F(AppStateConstructionTest, FeedbackGoesThroughTheOneSubmitterTheAssistantUsesToo)
{
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    // Compares addresses: the assistant's tool has to use the very same object, not another
    // submitter like it.
    EXPECT_EQ(state->aiSessionManager().toolExecutor().feedbackSubmitter, &state->feedbackSubmitter());
    backend.route("POST", "/api/v1/feedback",
        FakeResponse::json(201, QJsonObject{{"data", QJsonObject{{"id", "fb-1"}, {"category", "bug"}, {"body", "It froze"}}}}));
    const FeedbackRecord record = runTask(state->feedbackSubmitter().submit(FeedbackCategory::Bug, "It froze", clock));
    EXPECT_EQ(record.id, QStringLiteral("fb-1"));
    // Stops here on any other count, because first() below needs a request to look at.
    ASSERT_EQ(requestsTo("POST", "/api/v1/feedback"), 1);
    EXPECT_EQ(backend.requests("POST", "/api/v1/feedback").first().jsonBody().toObject().value("body").toString(),
        QStringLiteral("It froze"));
}

}  // namespace
}  // namespace wendril::test
