/*
 * Runs the start-up against a fake backend and a database file on disk, and checks what comes of
 * it: a published session, a sentence saying why the file was refused, a toast or a request sent.
 * A test prepares the file, the preferences or the backend's replies, calls start() and then reads
 * state, which is filled when Startup publishes and stays null when the database is refused. Tests
 * that need other options build their own Startup, because start() makes fresh options at each
 * call. Some work goes on after run has finished, so its effects are awaited with
 * processEventsUntil.
 */
#include "state/Startup.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseOpenFailure.h"
#include "coding/Records.h"
#include "models/TaskSuggestion.h"
#include "services/Analytics.h"
#include "services/CrashReporter.h"
#include "services/SeedData.h"
#include "state/AppOpenSequence.h"
#include "stores/PastItsDayStore.h"
#include "app/state/SessionFixture.h"
#include "support/AsAnOrdinaryUser.h"
#include "support/FakeStreamServer.h"
#include "support/ModelStreamEvents.h"
#include "support/SpoiledFiles.h"
#include "support/WriteFixtures.h"
#include "models/WendrilTask.h"
#include "pemmo/AISessionManager.h"
#include "pemmo/BriefEngine.h"
#include "platform/AppEnvironment.h"
#include "platform/Calendar.h"
#include "providers/HTTPStreamingProvider.h"
#include "sql/Database.h"
#include "state/SelectionState.h"
#include "state/SessionStatus.h"
#include "stores/GoalStore.h"
#include "sync/ErrorTracker.h"
#include "sync/SyncEngine.h"
#include "viewlogic/ToastManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QNetworkAccessManager>

#include <unistd.h>

namespace wendril::test {
namespace {

class StartupTest : public SessionFixture {};

// Looks at the session from inside the backend's request handler, at the moment the first pull
// asks for tasks. Checking after start() would be too late, since the pull has been answered by
// then.
TEST_F(StartupTest, PublishesTheStateBeforeTheFirstPullAnswers)
{
    // Optionals keep a pull that never came apart from one that came too early: an empty value
    // fails the comparison with true just as false does.
    std::optional<bool> publishedWhenPulled;
    std::optional<bool> awaitingWhenPulled;
    emptyAccount();
    backend.onRequest = [&](const RecordedRequest& request) {
        // Only the first request for tasks is noted. A later one would overwrite the answer with
        // the state of a session that no longer waits.
        if (request.path == "/api/v1/tasks" && !publishedWhenPulled) {
            publishedWhenPulled = state != nullptr;
            awaitingWhenPulled = state && state->session().isAwaitingFirstPull();
        }
    };
    start();
    ASSERT_TRUE(state);
    EXPECT_EQ(publishedWhenPulled, true);
    EXPECT_EQ(awaitingWhenPulled, true);
    EXPECT_FALSE(state->session().isAwaitingFirstPull());
    EXPECT_TRUE(state->syncEngine().isRunning());
    EXPECT_TRUE(state->appOpenSequence().hasRun());
    EXPECT_EQ(state->appOpenSequence().detectedState(), (AppOpenState{AppOpenState::Kind::FirstRun, 0}));
}

// Seed mode fills the database with sample data and keeps the session off the network, both during
// the launch and when the application becomes active later.
TEST_F(StartupTest, SampleDataLaunchSendsNothingAndNeverWaits)
{
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    EXPECT_TRUE(backend.requests().isEmpty());
    EXPECT_FALSE(state->syncEngine().isRunning());
    EXPECT_FALSE(state->session().isAwaitingFirstPull());
    const qint64 tasks = state->db().dbWriter().read(
        [](Database& db) { return db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM task")).value_or(0); });
    // This number follows the sample data, so adding or removing a sample task has to change it
    // here too.
    EXPECT_EQ(tasks, 34);
    EXPECT_TRUE(state->appOpenSequence().hasRun());
    state->session().applicationBecameActive();
    // The condition never comes true, so the events run for the whole limit and a stray request
    // gets time to show up.
    processEventsUntil([] { return false; }, 50);
    EXPECT_TRUE(backend.requests().isEmpty());
}

// The database has no pillars and the server gives none, so the app-open sequence and the brief
// are held back. The next cycle that succeeds runs both, and the brief is asked for exactly one
// day.
TEST_F(StartupTest, AFailedFirstPullOnAnEmptyDatabaseDefersTheAppOpenAndTheBrief)
{
    emptyAccount();
    backend.fault("GET", "/api/v1/tasks", FakeFault::serverError());
    start();
    ASSERT_TRUE(state);
    ASSERT_TRUE(state->syncEngine().failure());
    // A failed pull ends the waiting as well, so the session does not stay in that state until the
    // server answers.
    EXPECT_FALSE(state->session().isAwaitingFirstPull());
    EXPECT_FALSE(state->appOpenSequence().hasRun());
    EXPECT_TRUE(state->briefEngine().requestedDays().empty());

    backend.clearFaults();
    clock.advance(3600);
    runTask(state->syncEngine().syncCycle());
    ASSERT_FALSE(state->syncEngine().failure());
    EXPECT_TRUE(state->appOpenSequence().hasRun());
    EXPECT_EQ(state->briefEngine().requestedDays().size(), 1u);
}

TEST_F(StartupTest, AFailedFirstPullWithLocalPillarsRunsBothAtOnce)
{
    {
        // The block closes this connection before the start-up opens the same file. With the
        // pillars already there, the same server fault as in the test before no longer holds
        // anything back.
        DatabaseManager db(databasePath(), std::nullopt);
        SeedData::seedTasksIfEmpty(db.dbWriter(), clock, calendar);
    }
    backend.fault("GET", "/api/v1/tasks", FakeFault::serverError());
    start();
    ASSERT_TRUE(state);
    ASSERT_TRUE(state->syncEngine().failure());
    EXPECT_TRUE(state->appOpenSequence().hasRun());
    EXPECT_EQ(state->briefEngine().requestedDays().size(), 1u);
}

// The zone that was pushed is kept in the preferences and compared at the next launch. Two
// launches in Berlin therefore make one request, and the launch in Tokyo makes the second because
// the stored value differs.
TEST_F(StartupTest, PushesTheTimeZoneOnceUntilItChanges)
{
    backend.route("PUT", "/api/v1/users/settings",
        FakeResponse::json(200, QJsonObject{{"data", QJsonObject{{"timezone", "Europe/Berlin"}}}}));
    calendar = Calendar(QTimeZone("Europe/Berlin"));
    for (int launch = 0; launch < 2; ++launch) {
        start();
        // In the second round the key is there from the start, so this wait does not hold anything
        // up. The count below shows whether that launch pushed again.
        processEventsUntil([&] { return preferences.contains(Startup::syncedTimezoneKey); });
    }
    ASSERT_EQ(requestsTo("PUT", "/api/v1/users/settings"), 1);
    EXPECT_EQ(backend.requests("PUT", "/api/v1/users/settings").first().jsonBody().toObject(),
        (QJsonObject{{"timezone", "Europe/Berlin"}}));
    EXPECT_EQ(preferences.string(Startup::syncedTimezoneKey), QStringLiteral("Europe/Berlin"));

    calendar = Calendar(QTimeZone("Asia/Tokyo"));
    start();
    processEventsUntil([&] { return requestsTo("PUT", "/api/v1/users/settings") == 2; });
    EXPECT_EQ(requestsTo("PUT", "/api/v1/users/settings"), 2);
}

TEST_F(StartupTest, AFailedTimeZonePushStoresNothing)
{
    backend.route("PUT", "/api/v1/users/settings", FakeResponse::empty(500));
    start();
    processEventsUntil([&] { return requestsTo("PUT", "/api/v1/users/settings") == 1; });
    // The request has been counted, but its reply may still be on the way. The extra time lets a
    // key stored in spite of the error show itself.
    processEventsUntil([] { return false; }, 50);
    EXPECT_FALSE(preferences.contains(Startup::syncedTimezoneKey));
}

TEST_F(StartupTest, ServerRekeysReachTheHistoryTheSelectionAndTheRedirects)
{
    // Seed mode gives a full session whose sync engine is not running, so the rekeys are reported
    // by calling the engine's callbacks directly.
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    state->selection().setSelectedTaskId(QStringLiteral("local-1"));
    state->syncEngine().onTaskIdRekeyed(QStringLiteral("local-1"), QStringLiteral("server-1"));
    EXPECT_EQ(state->selection().selectedTaskId(), QStringLiteral("server-1"));
    // The old id must still lead to the task, for whoever kept it from before the rekey.
    EXPECT_EQ(state->selection().taskIdRedirects().resolve(QStringLiteral("local-1")), QStringLiteral("server-1"));
    state->syncEngine().onGoalIdRekeyed(QStringLiteral("goal-local"), QStringLiteral("goal-server"));
    EXPECT_EQ(state->goalStore().idRedirects().resolve(QStringLiteral("goal-local")), QStringLiteral("goal-server"));
}

TEST_F(StartupTest, AnUnopenableDatabaseSaysWhyAndOpensOnceFixed)
{
    // A file where the database's folder should be.
    const QString blocked = folder.filePath(QStringLiteral("data"));
    // With a plain file named data in the way, no path below it can be opened, whatever rights the
    // user has.
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Startup::Options o = options();
    o.databasePath = blocked + QStringLiteral("/wendril.sqlite3");
    startup = std::make_unique<Startup>(o, [this](std::unique_ptr<AppState> published) { state = std::move(published); });
    runTask(startup->run());
    EXPECT_FALSE(state);
    // The first comparison checks that the right cause was found, the second pins the wording.
    // Without the second, a changed sentence would pass unnoticed.
    EXPECT_EQ(startup->openFailure(), Startup::openFailureSentence(DatabaseOpenFailure::Unreachable, o.databasePath));
    EXPECT_EQ(startup->openFailure(), QStringLiteral("Wendril couldn't open its database at %1. Check that its data folder "
                                                     "can be written, then try again.").arg(o.databasePath));
    EXPECT_TRUE(backend.requests().isEmpty());

    ASSERT_TRUE(QFile::remove(blocked));
    ASSERT_TRUE(QDir().mkpath(blocked));
    // The same Startup is run a second time: a refused run can be tried again without building a
    // new one, and a success clears the failure.
    runTask(startup->run());
    EXPECT_TRUE(state);
    EXPECT_FALSE(startup->openFailure());
}

// A folder where the file should be read "Check that its data folder can be
// written", which sends the user to the wrong place.
TEST_F(StartupTest, AFolderInTheFilesPlaceIsNamedAsTheCause)
{
    Startup::Options o = options();
    o.databasePath = folder.filePath(QStringLiteral("wendril.sqlite3"));
    // Here the folder sits at the database path itself. In the test before it was the parent that
    // could not be used, and the two get different causes, because the user has to do something
    // different about each.
    ASSERT_TRUE(QDir().mkpath(o.databasePath));
    startup = std::make_unique<Startup>(o, [this](std::unique_ptr<AppState> published) { state = std::move(published); });
    runTask(startup->run());
    EXPECT_FALSE(state);
    EXPECT_EQ(startup->openFailure(), QStringLiteral("Wendril couldn't open its database at %1 because a folder is in its "
                                                     "place. Move the folder away, then try again.").arg(o.databasePath));
    EXPECT_TRUE(QFileInfo(o.databasePath).isDir()) << "the folder is left as it was";

    ASSERT_TRUE(QDir(o.databasePath).removeRecursively());
    runTask(startup->run());
    EXPECT_TRUE(state);
}

// Collects the sentences in a set, so two causes with the same sentence would leave fewer than
// five. The causes are listed by hand, so a new one has to be added here. No fixture is needed,
// since the sentence depends on the cause and the path alone.
TEST(StartupSentences, EachOpenFailureHasItsOwnSentence)
{
    const QString path = QStringLiteral("/data/wendril.sqlite3");
    QSet<QString> sentences;
    for (const DatabaseOpenFailure cause : {DatabaseOpenFailure::Unreachable, DatabaseOpenFailure::Damaged,
             DatabaseOpenFailure::FromANewerVersion, DatabaseOpenFailure::FolderInPlace, DatabaseOpenFailure::DiskFull})
        sentences.insert(Startup::openFailureSentence(cause, path));
    EXPECT_EQ(sentences.size(), 5);
    EXPECT_EQ(Startup::openFailureSentence(DatabaseOpenFailure::DiskFull, path),
        QStringLiteral("Wendril couldn't open its database at /data/wendril.sqlite3 because the disk is full. Free some "
                       "space on it, then try again."));
}

// A read-only file opens for reading and lost every edit without a word:
// the session says so as it starts. The file's mode refuses writes, and the
// session starts as an ordinary user meets that mode, so the superuser of a
// CI machine meets it too.
TEST_F(StartupTest, ADatabaseThatTakesNoWriteIsSaidAtStart)
{
    Startup::Options o = options();
    // Made and destroyed within this statement: it leaves a database file behind with its
    // connection closed, ready for the change of mode.
    DatabaseManager(o.databasePath, std::nullopt);
    ASSERT_TRUE(QFile::setPermissions(o.databasePath, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // What the session shows is copied out of the block and checked after it. A failed assertion
    // inside would leave the test before the file's mode is restored.
    bool opened = false;
    bool refuses = false;
    std::vector<QString> shown;
    {
        const test::AsAnOrdinaryUser ordinary;
        startup = std::make_unique<Startup>(o, [this](std::unique_ptr<AppState> published) { state = std::move(published); });
        runTask(startup->run());
        opened = state != nullptr;
        refuses = opened && state->db().refusesWrites();
        if (opened) {
            for (const Toast& toast : state->toastManager().toasts())
                shown.push_back(toast.message);
        }
        // Both are let go while the ordinary user is still in force, so the database is closed
        // under the same rights it was opened with.
        state.reset();
        startup.reset();
    }
    QFile::setPermissions(o.databasePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    ASSERT_TRUE(opened) << "a read-only file still opens, for reading";
    EXPECT_TRUE(refuses);
    // Compares the whole list, so a second toast would fail the test as well.
    EXPECT_EQ(shown, std::vector<QString>{Startup::unwritableSentence()});
    EXPECT_EQ(Startup::unwritableSentence(), QStringLiteral("Wendril can't save changes: its database file is read-only."));

    // The same file taking writes again says nothing.
    startup = std::make_unique<Startup>(o, [this](std::unique_ptr<AppState> published) { state = std::move(published); });
    runTask(startup->run());
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->db().refusesWrites());
    for (const Toast& toast : state->toastManager().toasts())
        EXPECT_NE(toast.message, Startup::unwritableSentence());
}

// A file that is there but must not be opened: the session never starts,
// the sentence names the cause and the place without SQLite's words, not a
// byte of the file changes, and it opens once a good file takes its place.
TEST_F(StartupTest, ADamagedOrNewerDatabaseIsRefusedUnchangedAndSaysWhy)
{
    // Each case joins a way of spoiling a good file with the cause the start-up must report for
    // it.
    std::vector<test::RefusedFile> cases = test::refusedFiles();
    for (const test::RefusedFile& c : cases) {
        SCOPED_TRACE(c.file.name);
        Startup::Options o = options();
        // The case name with dashes for spaces becomes the file name, which gives each case a file
        // of its own.
        o.databasePath = folder.filePath(QString::fromLatin1(c.file.name).replace(u' ', u'-') + QStringLiteral(".sqlite3"));
        DatabaseManager(o.databasePath, std::nullopt);
        c.file.spoil(o.databasePath);
        // Read after the spoiling, so the comparison below covers the refused start and nothing
        // else.
        const QByteArray before = fileBytes(o.databasePath);

        startup = std::make_unique<Startup>(o, [this](std::unique_ptr<AppState> published) { state = std::move(published); });
        runTask(startup->run());
        EXPECT_FALSE(state);
        EXPECT_EQ(startup->openFailure(), Startup::openFailureSentence(c.cause, o.databasePath));
        // Stops here if there is no sentence, because the checks below look inside the optional.
        ASSERT_TRUE(startup->openFailure());
        EXPECT_TRUE(startup->openFailure()->startsWith(QStringLiteral("The database at ")));
        EXPECT_TRUE(startup->openFailure()->contains(QStringLiteral("Nothing was changed.")));
        // A word from SQLite's own message about a damaged file, which must not reach the user.
        EXPECT_FALSE(startup->openFailure()->contains(QStringLiteral("malformed")));
        EXPECT_EQ(fileBytes(o.databasePath), before);

        ASSERT_TRUE(QFile::remove(o.databasePath));
        // SQLite keeps shared memory for a database in this companion file, and one left over
        // would belong to the file just removed. It may not exist, so the result is not checked.
        QFile::remove(o.databasePath + QStringLiteral("-shm"));
        runTask(startup->run());
        EXPECT_TRUE(state);
        EXPECT_FALSE(startup->openFailure());
        // The next round expects no state after its refused start, so the session of this round
        // has to go.
        state.reset();
    }
}

// A refused start leaves nothing of it at work on the file: a start right
// after it, on a sound file put in the refused one's place, finds that file
// sound, however soon it comes.
TEST_F(StartupTest, AStartRightAfterARefusedOneFindsTheFileInItsPlaceSound)
{
    const QString sound = folder.filePath(QStringLiteral("sound.sqlite3"));
    {
        // The block closes the manager before the file is used as a master copy, since only the
        // main file is copied later. The 40 tasks are the mark by which a sound copy is
        // recognised.
        DatabaseManager made(sound, std::nullopt);
        made.dbWriter().write([](Database& db) {
            for (int i = 0; i < 40; ++i)
                Records::save(db, task(QStringLiteral("t-%1").arg(i), QStringLiteral("Task %1").arg(i)));
        });
    }
    const test::SpoiledFile damaged = test::damagedTaskPage();
    Startup::Options o = options();
    o.databasePath = folder.filePath(QStringLiteral("replaced.sqlite3"));
    auto putInPlace = [&](bool spoiled) {
        // QFile::copy does not overwrite, so the file of the round before has to be removed first,
        // and its companion with it.
        for (const char* suffix : {"", "-shm"})
            QFile::remove(o.databasePath + QLatin1String(suffix));
        // A failed assertion leaves only this lambda, not the test.
        ASSERT_TRUE(QFile::copy(sound, o.databasePath));
        if (spoiled)
            damaged.spoil(o.databasePath);
    };
    // The spoiled file gets past the opening: the check beside refuses it,
    // after the session's first reads began.
    putInPlace(true);
    // Shows that this kind of damage is not caught while opening. If it were, the rounds below
    // would be refused early and would not reach the case they are meant for, a refusal while
    // reads are already under way.
    EXPECT_NO_THROW(DatabaseManager(o.databasePath, std::nullopt, DatabaseManager::FileCheck::Beside));

    startup = std::make_unique<Startup>(o, [this](std::unique_ptr<AppState> published) { state = std::move(published); });
    // Work left over from a refused start would disturb the next one only at certain timings, so a
    // single round could pass by luck.
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        putInPlace(true);
        runTask(startup->run());
        ASSERT_FALSE(state);
        ASSERT_EQ(startup->openFailure(), Startup::openFailureSentence(DatabaseOpenFailure::Damaged, o.databasePath));

        // Follows the refusal with no wait in between, which gives anything still at work on the
        // old file its best chance to get in the way.
        putInPlace(false);
        runTask(startup->run());
        ASSERT_TRUE(state) << startup->openFailure().value_or(QString()).toStdString();
        EXPECT_EQ(state->db().dbWriter().read([](Database& db) {
            return db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM task"));
        }), 40);
        // Closes the session so that the next round can put another file in its place.
        state.reset();
    }
}

// Planned yesterday in the Other section and left open.
WendrilTask leftover(const QString& id)
{
    WendrilTask t = task(id, QStringLiteral("Task ") + id);
    // The fixture's clock stands at 09:00 on 10 March 2026, so this is exactly one day earlier.
    t.plannedAt = utc(2026, 3, 9, 9, 0, 0);
    t.pinnedType = 0;
    t.pinnedAt = t.plannedAt;
    t.sortIndexPinned = 0;
    return t;
}

TEST_F(StartupTest, CarrySuggestionsFollowTheLastClosedDayAndEveryPull)
{
    struct Case {
        const char* name;
        std::optional<QString> stored;
        bool suggested;
    };
    // Once 2026-03-09 is stored as closed, a task left over from that day is not suggested again.
    // The two other cases do not count as having closed it, and each expects one suggestion.
    const std::vector<Case> cases = {
        {"never closed", std::nullopt, true},
        {"an empty closed day", QStringLiteral(""), true},
        {"yesterday closed", QStringLiteral("2026-03-09"), false},
    };
    // Counts the pending suggestions for one task dated 2026-03-10, the fixture's today. A count
    // catches a suggestion made twice, which a yes or no would let pass.
    auto pendingFor = [this](const QString& taskId) {
        const auto rows = state->db().dbWriter().read([](Database& db) { return Records::fetchAll<TaskSuggestion>(db); });
        return std::count_if(rows.begin(), rows.end(), [&](const TaskSuggestion& row) {
            return row.sourceRef == taskId && row.status == SuggestionStatus::Pending && row.date == "2026-03-10";
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The session is closed before its files are removed. The -wal and -shm companions go too,
        // so that no row of the round before comes back from the log.
        state.reset();
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(databasePath() + QLatin1String(suffix));
        {
            DatabaseManager db(databasePath(), std::nullopt);
            db.dbWriter().write([](Database& database) { Records::save(database, leftover(QStringLiteral("left-1"))); });
        }
        if (c.stored)
            preferences.setValue(stores::PastItsDayStore::lastClosedDateKey, *c.stored);
        else
            preferences.remove(stores::PastItsDayStore::lastClosedDateKey);
        // The leftover and the closed day have to be in place by now, because the first
        // suggestions are made during the start-up.
        start(/*seedMode=*/true);
        ASSERT_TRUE(state);
        EXPECT_EQ(pendingFor(QStringLiteral("left-1")), c.suggested ? 1 : 0);

        // A pull that changed rows brings the suggestions up to date.
        state->db().dbWriter().write([](Database& database) { Records::save(database, leftover(QStringLiteral("left-2"))); });
        ASSERT_TRUE(state->syncEngine().onPulledChanges);
        // Seed mode pulls nothing, so the callback is called by hand, as if a pull had just
        // brought left-2. That task was not there at the start, so a suggestion for it can only
        // come from this call.
        state->syncEngine().onPulledChanges();
        EXPECT_EQ(pendingFor(QStringLiteral("left-2")), c.suggested ? 1 : 0);
    }
}

TEST_F(StartupTest, ASeedingFailureStillOpensTheSessionAndSaysWhy)
{
    {
        DatabaseManager db(databasePath(), std::nullopt);
        db.dbWriter().write([](Database& database) {
            // With this trigger SQLite aborts each insert into the task table. The file itself
            // opens without trouble, and only the seeding fails.
            database.execute(QStringLiteral(
                "CREATE TRIGGER refuse_tasks BEFORE INSERT ON task BEGIN SELECT RAISE(ABORT, 'no tasks here'); END"));
        });
    }
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->session().isAwaitingFirstPull());
    // Exactly one toast: the failure is reported once and the session runs on, with the app-open
    // sequence done.
    ASSERT_EQ(state->toastManager().toasts().size(), 1u);
    EXPECT_EQ(state->toastManager().toasts()[0].message, Startup::seedFailureSentence());
    EXPECT_TRUE(state->appOpenSequence().hasRun());
}

// The model origin reaches the assistant's turns and the model list; the
// backend sees none of their requests.
TEST_F(StartupTest, TheAssistantsModelRequestsGoToTheModelOrigin)
{
    // Answers a GET with an empty model list and anything else with a streamed reply, so one
    // server serves both kinds of request.
    FakeStreamServer model([](const RecordedRequest& request) {
        if (request.method == "GET") {
            StreamScript list;
            list.headers = {{"Content-Type", "application/json"}};
            list.pieces = {"{\"data\": [], \"has_more\": false}"};
            return list;
        }
        return sse::text(QStringLiteral("Hello from the model"));
    });
    // Saved before the start; the turn checked below has to carry this key in its header.
    KeychainHelper::saveAIKey(QStringLiteral("sk-own"));
    Startup::Options o = options();
    // options() points this at the backend. Moving it to a server of its own is what lets the
    // counts of zero at the end show that no model request went astray.
    o.modelBaseURL = model.baseURL();
    startup = std::make_unique<Startup>(o, [this](std::unique_ptr<AppState> published) { state = std::move(published); });
    runTask(startup->run());
    ASSERT_TRUE(state);

    AISessionManager& manager = state->aiSessionManager();
    manager.createConversationSession();
    ASSERT_TRUE(manager.turns().sendMessageCancellable(QStringLiteral("Hello?")));
    // The reply arrives in pieces, so the turn is over only when the session no longer streams.
    ASSERT_TRUE(processEventsUntil([&] { return !manager.turns().isCurrentSessionStreaming(); }, 10000));
    ASSERT_NE(state->modelCatalog(), nullptr);
    state->modelCatalog()->refreshClaudeIfNeeded(QStringLiteral("sk-own"), /*force=*/true);
    ASSERT_TRUE(processEventsUntil([&] {
        return std::any_of(model.requests().begin(), model.requests().end(),
            [](const RecordedRequest& request) { return request.path.startsWith("/v1/models"); });
    }));

    const auto turn = std::find_if(model.requests().begin(), model.requests().end(),
        [](const RecordedRequest& request) { return request.method == "POST" && request.path == "/v1/messages"; });
    ASSERT_NE(turn, model.requests().end());
    EXPECT_EQ(turn->header("x-api-key"), QByteArray("sk-own"));
    // The backend records what it receives, so a part of the assistant that missed the new origin
    // would be counted here.
    EXPECT_EQ(requestsTo("POST", "/v1/messages"), 0);
    EXPECT_EQ(requestsTo("GET", "/v1/models"), 0);
}

TEST_F(StartupTest, TheAssistantsConfigurationIsFetchedOnlyWithTheAssistantOn)
{
    backend.route("GET", "/api/v1/ai_config",
        FakeResponse::json(200, QJsonObject{{"api_key", "sk-managed"}, {"model", "claude-test"}}));
    // Each round is a new launch. The one with the assistant off comes first, so no model fetched
    // earlier can be mistaken for its own.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "assistant on" : "assistant off");
        preferences.setValue(QStringLiteral("settings.pemmoEnabled"), on);
        // Drops the requests of the round before, so the count below belongs to this launch.
        backend.clearRequests();
        start();
        ASSERT_TRUE(state);
        // With the assistant off no model ever arrives and the wait runs to its limit, which is
        // therefore kept short. With it on, the wait ends as soon as the model is known.
        processEventsUntil([&] { return state->aiSessionManager().anthropicClient().managedModel().has_value(); },
            on ? 5000 : 200);
        EXPECT_EQ(requestsTo("GET", "/api/v1/ai_config"), on ? 1 : 0);
        EXPECT_EQ(state->aiSessionManager().anthropicClient().managedModel(),
            on ? std::optional<QString>(QStringLiteral("claude-test")) : std::nullopt);
    }
    // Switching the assistant on while the session runs fetches it again.
    state->session().setPemmoEnabled(false);
    // The loop left the assistant on, so it had to be switched off for this to be a change. The
    // requests were not cleared since, which is why the count goes from 1 to 2.
    state->session().setPemmoEnabled(true);
    processEventsUntil([&] { return requestsTo("GET", "/api/v1/ai_config") == 2; });
    EXPECT_EQ(requestsTo("GET", "/api/v1/ai_config"), 2);
}

// A launch with analytics allowed: a production build's switches against the
// fake capture endpoint, and a crash-report folder of its own.
class StartupReportingTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // Comes after the base set-up, which puts the keychain in memory in place; earlier, the id
        // would go to a different store.
        KeychainHelper::saveUserId(QStringLiteral("user-1"));
        backend.route("POST", "/capture/", FakeResponse::json(200, QJsonObject{{"status", 1}}));
        crashReportsFolder = folder.filePath(QStringLiteral("CrashReports"));
        ASSERT_TRUE(QDir().mkpath(crashReportsFolder));
        crashBreadcrumbPath = folder.filePath(CrashReporter::breadcrumbFileName);
        Analytics::Configuration configuration;
        configuration.captureUrl = backend.baseURL().resolved(QUrl(QStringLiteral("/capture/")));
        configuration.apiKey = QStringLiteral("phc_test");
        configuration.environment = AppEnvironment::Production;
        service = std::make_unique<Analytics>(configuration, preferences, clock, errors, &network);
        // options() copies this pointer for each launch, so it has to be set before a test calls
        // start().
        analytics = service.get();
    }
    void TearDown() override
    {
        // The session goes first, because it was handed a bare pointer to the service that is
        // freed on the next line.
        StartupTest::TearDown();
        service.reset();
    }

    void writeReport(const QString& name, const QDateTime& modified)
    {
        // The report is two JSON objects on separate lines: a header that names the app, then the
        // crash itself.
        QFile file(QDir(crashReportsFolder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"app_name":"Wendril","bundleID":"com.wendril.deskapp","app_version":"0.1","bug_type":"309"})"
                   "\n"
                   R"({"exception":{"type":"EXC_CRASH","signal":"SIGABRT"},"threads":[{"frames":[]}]})");
        // The buffer is written out before the time is set. Bytes reaching the file later would
        // move its modification time to the present.
        file.flush();
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    // The events sent, sorted (they travel on parallel connections).
    QStringList events() const
    {
        QStringList names;
        for (const RecordedRequest& request : backend.requests("POST", "/capture/")) {
            names << request.jsonBody().toObject().value("event").toString();
            // Checked for each event on the way, so every test that reads the events also proves
            // that they carry the user saved in the set-up.
            EXPECT_EQ(request.jsonBody().toObject().value("distinct_id").toString(), QStringLiteral("user-1"));
        }
        names.sort();
        return names;
    }
    QStringList settledEvents(qsizetype count)
    {
        // Waits first for the expected number and then a little longer, so that one event too many
        // appears in the list and fails the comparison. If fewer arrive, the wait runs out and the
        // list comes back short.
        processEventsUntil([&] { return backend.requests("POST", "/capture/").size() >= count; });
        processEventsUntil([] { return false; }, 100);
        return events();
    }

    // Declared before service, which is given its address, so it is destroyed after it.
    QNetworkAccessManager network;
    ErrorTracker errors;
    std::unique_ptr<Analytics> service;
};

TEST_F(StartupReportingTest, SendsAppOpenedAndEachNewCrashReportOnce)
{
    // Dated ten minutes before the fixture's clock, at 08:50.
    writeReport(QStringLiteral("Wendril-1.ips"), clock.now().addSecs(-600));
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    EXPECT_TRUE(service->isInitialized());
    EXPECT_EQ(settledEvents(2), (QStringList{"$exception", "app_opened"}));

    // The next launch knows the report.
    start(/*seedMode=*/true);
    // The backend keeps the requests of both launches, so three are expected in all: the two from
    // before and one more app_opened. A second $exception would mean the report was sent again.
    EXPECT_EQ(settledEvents(3), (QStringList{"$exception", "app_opened", "app_opened"}));
}

TEST_F(StartupReportingTest, WithoutConsentNothingIsSentAndReportsWait)
{
    writeReport(QStringLiteral("Wendril-1.ips"), clock.now().addSecs(-600));
    // Has to be stored before the start, since consent decides whether the service is initialised
    // at all.
    preferences.setValue(AnalyticsConsent::storageKey, false);
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    EXPECT_FALSE(service->isInitialized());
    // Waits for an event that must not come, so the wait runs to its limit before the list is
    // found empty.
    EXPECT_TRUE(settledEvents(1).isEmpty());
    // The report is not marked as seen either, so it still counts as new.
    EXPECT_FALSE(preferences.contains(CrashReporter::seenReportsKey));
}

}  // namespace
}  // namespace wendril::test
