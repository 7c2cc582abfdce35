/*
 * Drives an integration manager through refreshing, signing in, disconnecting and switching
 * calendars, with a fake backend, browser opener, token and trackers that the tests read
 * afterwards. The tests steer it by changing sessionList or a backend route and then running a
 * manager call; a route set again for the same method and path replaces the earlier answer. A
 * connect call is either run to its end at once or held as a task while the test waits for the
 * sign-in, sends a link or cancels, and then finishes it. The Things 3 tests write a folder and
 * database file under a temporary home, and make a new manager once these are in place.
 */
#include "app/integrations/IntegrationFixture.h"

#include "sql/Database.h"
#include "support/AsAnOrdinaryUser.h"
#include "things/ThingsBridge.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>

namespace wendril::test {
namespace {

using Manager = IntegrationFixture;

TEST_F(Manager, StatusWordsDecideConnectedAndBrokenByEachProvidersFirstSession)
{
    // The order of the entries matters. Google Calendar's first session is expired and its second
    // connected, so a manager that looked at any session would call it connected. Trello has two
    // bad sessions, to show that a provider is named once.
    sessionList = {session("g1", "google_calendar", "expired"), session("g2", "google_calendar", "connected"),
        session("t1", "todoist", "active"), session("l1", "linear", "pending"), session("r1", "trello", "broken"),
        session("r2", "trello", "expired")};
    runTask(manager->refreshSessions());

    EXPECT_TRUE(manager->isConnected("todoist"));
    EXPECT_FALSE(manager->isConnected("google_calendar"));  // only the first session counts
    EXPECT_FALSE(manager->isConnected("linear"));
    // The whole list is compared, so order and repeats count: "expired" and "broken" both make a
    // provider broken, Trello comes once for its two sessions, and Linear's "pending" puts it
    // neither here nor among the connected.
    EXPECT_EQ(manager->brokenProviders(), (QStringList{"google_calendar", "trello"}));
    EXPECT_EQ(manager->sessions("google_calendar").size(), 2u);
    EXPECT_EQ(manager->session("trello")->id, "r1");
}

TEST_F(Manager, ARefreshThatFailsKeepsTheListAndA404EmptiesItQuietly)
{
    sessionList = {session("t1", "todoist", "connected")};
    runTask(manager->refreshSessions());
    ASSERT_EQ(manager->sessions().size(), 1u);

    // This answer takes the place of the one built from sessionList. A 500 says nothing about
    // which sessions exist, so the one already held has to stay, with one log line for the
    // failure.
    backend.route("GET", "/api/v1/integrations/sessions", FakeResponse::empty(500));
    runTask(manager->refreshSessions());
    EXPECT_EQ(manager->sessions().size(), 1u);
    EXPECT_EQ(syncLog.matching("refreshSessions failed").size(), 1);

    backend.route("GET", "/api/v1/integrations/sessions", FakeResponse::empty(404));
    runTask(manager->refreshSessions());
    EXPECT_TRUE(manager->sessions().empty());
    // The count runs over the whole test. It was 1 after the 500 and is still 1 here, so the 404
    // emptied the list without a line of its own.
    EXPECT_EQ(syncLog.matching("refreshSessions failed").size(), 1);
}

TEST_F(Manager, ABrowserSignInOpensTheBackendPageAndEndsOnTheProgramsLink)
{
    // The task is kept instead of run, because connect does not finish until a link, a cancel or
    // the wait limit ends it. waitForSignIn turns events until the manager is waiting, and runTask
    // further down takes the same task to its end.
    QCoro::Task<> connecting = manager->connect("todoist");
    ASSERT_TRUE(waitForSignIn("todoist"));
    EXPECT_TRUE(manager->isConnecting("todoist"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].path(), "/integrations/todoist");
    EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue("session", QUrl::FullyDecoded), "Bearer secret-token");

    // A second connect while it waits changes nothing.
    runTask(manager->connect("todoist"));
    // The second connect came back at once while the first was still waiting, so there is one
    // click event and one opened page for two calls.
    EXPECT_EQ(events("integration_connect_clicked").size(), 1);
    EXPECT_EQ(opened.size(), 1);

    // A link that is not the program's own is not taken.
    EXPECT_FALSE(manager->completeSignIn(QUrl("https://example.com/integrations/todoist")));
    // The new session goes into the backend's list before the link arrives. The test never calls
    // refreshSessions itself, so the connected state checked below can come only from what the
    // sign-in fetches on its own.
    sessionList = {session("t1", "todoist", "connected")};
    EXPECT_TRUE(manager->completeSignIn(QUrl("wendrilapp://integrations/todoist/callback?code=abc")));
    runTask(std::move(connecting));

    EXPECT_TRUE(manager->isConnected("todoist"));
    EXPECT_FALSE(manager->isConnecting("todoist"));
    EXPECT_FALSE(manager->error("todoist"));
    EXPECT_EQ(events("integration_connected").size(), 1);
    // Neither the token nor the callback reaches a log line.
    for (const QString& line : syncLog.lines() + uiLog.lines()) {
        EXPECT_FALSE(line.contains("secret-token")) << line.toStdString();
        EXPECT_FALSE(line.contains("code=abc")) << line.toStdString();
    }
    EXPECT_EQ(uiLog.matching("Opening OAuth URL for todoist").size(), 1);
}

TEST_F(Manager, ASecondClickOrTheWaitLimitEndsTheSignInAsACancelWithoutAnError)
{
    QCoro::Task<> first = manager->connect("linear");
    ASSERT_TRUE(waitForSignIn("linear"));
    // Cancelling is what lets the held task finish: without it runTask would sit until the wait
    // limit. The provider ends neither connecting nor in error, and no connected event is sent.
    manager->cancelSignIn("linear");
    runTask(std::move(first));
    EXPECT_FALSE(manager->isConnecting("linear"));
    EXPECT_FALSE(manager->error("linear"));
    EXPECT_TRUE(events("integration_connected").isEmpty());
    EXPECT_EQ(uiLog.matching("OAuth cancelled for linear").size(), 1);

    // The limit is set before makeManager so that the manager built here has it. The second
    // sign-in then gets no link and no cancel, and ends by itself after 50 ms, with nothing sent
    // to the error tracker.
    signInLimitMs = 50;
    makeManager();
    QCoro::Task<> second = manager->connect("trello");
    ASSERT_TRUE(waitForSignIn("trello"));
    runTask(std::move(second));
    EXPECT_FALSE(manager->isConnecting("trello"));
    EXPECT_FALSE(manager->error("trello"));
    EXPECT_TRUE(errors.reports.empty());
    // A late link finds no sign-in waiting.
    EXPECT_FALSE(manager->completeSignIn(QUrl("wendrilapp://integrations/trello")));
}

TEST_F(Manager, SignInsThatCannotStartLeaveTheirSentence)
{
    // Each row takes away one thing a sign-in needs before it can wait for a link. A missing token
    // is told to the user only, while a browser that does not open is also reported to the error
    // tracker, as "reported" says.
    struct Case {
        const char* name;
        std::optional<QString> token;
        bool browserOpens;
        QString sentence;
        bool reported;
    };
    for (const Case& c : {Case{"no token", std::nullopt, true, "Not authenticated. Please log in again.", false},
             Case{"no browser", QStringLiteral("Bearer t"), false, "No web browser could open the sign-in page.", true}}) {
        SCOPED_TRACE(c.name);
        token = c.token;
        browserOpens = c.browserOpens;
        // The reports and opened pages belong to the fixture and outlast a row, so they are
        // emptied to make the counts below those of this row alone.
        errors.reports.clear();
        opened.clear();
        runTask(manager->connect("google_calendar"));
        EXPECT_EQ(manager->error("google_calendar"), c.sentence);
        EXPECT_FALSE(manager->isConnecting("google_calendar"));
        // With no token nothing is handed to the opener. With one, the address is recorded even
        // though the opener then answers false, so the "no browser" row has one entry in opened.
        EXPECT_EQ(opened.isEmpty(), !c.token.has_value());
        ASSERT_EQ(errors.reports.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(errors.reports[0].domain, "oauth");
            EXPECT_EQ(errors.reports[0].context.value("provider"), "google_calendar");
        }
    }

    // A backend address that gives no host builds no sign-in page to open.
    token = QStringLiteral("Bearer t");
    // Token and browser are both good again, which leaves the missing host as the one reason the
    // next sign-in can fail.
    browserOpens = true;
    opened.clear();
    WendrilAPI hostless{QUrl(QStringLiteral("file:///backend")), nullptr, [this] { return token; }};
    IntegrationManager::Options options;
    options.loadToken = [this] { return token; };
    options.openURL = [this](const QUrl& url, std::function<void()>) {
        opened.append(url);
        return browserOpens;
    };
    options.analytics = [this] { return &analytics; };
    options.errorTracker = &errors;
    // Short: a sign-in that wrongly starts ends soon and fails the test.
    options.signInLimit = std::chrono::milliseconds(500);
    IntegrationManager withoutHost(hostless, std::move(options));
    runTask(withoutHost.connect("google_calendar"));
    EXPECT_EQ(withoutHost.error("google_calendar"), "Failed to build OAuth URL.");
    EXPECT_FALSE(withoutHost.isConnecting("google_calendar"));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(Manager, ThingsMissingAndTickTickOpenNothing)
{
    runTask(manager->connect("things"));
    EXPECT_EQ(manager->error("things"), "Things 3 is not installed on this computer.");
    EXPECT_FALSE(manager->thingsBridge());
    EXPECT_FALSE(manager->isThingsInstalled());
    // The check for the program on this computer comes before the backend is asked, so no session
    // is made for a Things 3 that is not there.
    EXPECT_EQ(backend.count("POST", "/api/v1/integrations/things/sessions"), 0);

    runTask(manager->connect("ticktick"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(manager->error("ticktick"));
    EXPECT_EQ(events("integration_connect_clicked").size(), 1);  // the Things 3 click only

    // A Things session made elsewhere does not start a bridge here.
    sessionList = {session("th", "things", "connected")};
    runTask(manager->resumeThingsSync());
    EXPECT_FALSE(manager->thingsBridge());
    EXPECT_EQ(syncLog.matching("cannot resume Things sync").size(), 1);
}

// Things 3's folder in the test's home, with the database file written as
// given (none when absent).
void makeThings(const QString& home, const std::optional<QByteArray>& databaseFile)
{
    // The argument has three meanings: no value leaves the folder without a file, empty bytes give
    // a real database with empty tables, and other bytes are written as they are. The folder is
    // removed first so that a file from an earlier row cannot stay behind. A failed ASSERT here
    // leaves this helper only, not the test that called it.
    QDir container(QDir(home).filePath(QString::fromLatin1(ThingsDetector::groupContainerPath)));
    container.removeRecursively();
    ASSERT_TRUE(QDir().mkpath(container.path()));
    if (!databaseFile)
        return;
    const QString path = container.filePath(QStringLiteral("Things.sqlite3"));
    if (databaseFile->isEmpty()) {
        auto things = Database::open(path, Database::Mode::ReadWrite);
        things->execute(QStringLiteral("CREATE TABLE TMTask (uuid, title, notes, type, status, deadline, startDate, "
                                       "start, project, area, heading, trashed, userModificationDate, stopDate)"));
        things->execute(QStringLiteral("CREATE TABLE TMArea (uuid, title)"));
        return;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*databaseFile);
}

// The Things 3 flow stops at the first piece missing, with that piece's
// sentence and no bridge: the database, one it may read, the backend's
// session, then a database that opens. A session made before the database
// failed stays.
TEST_F(Manager, TheThingsFlowStopsAtTheFirstMissingPieceWithItsSentence)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> database;  // empty: a Things database
        int sessionStatus;
        QString sentence;
        // This counts the requests sent, not the sessions granted: the row where the backend
        // answers 500 has 1, because the flow got as far as asking.
        int sessionsMade;
        bool unreadable = false;
    };
    // The rows follow the order of the flow's own checks, and each has all the earlier pieces in
    // place. The last one has a readable file and a granted session, so only opening the text as a
    // database can fail.
    const Case cases[] = {
        {"no database in the folder", std::nullopt, 201, "Things 3 database not found.", 0},
        {"a database the program may not read", QByteArray(), 201,
            "Wendril can't read the Things 3 database. Check the file's permissions.", 0, true},
        {"the backend refuses the session", QByteArray(), 500, "Failed to connect Things 3. Please try again.", 1},
        {"a file that is no database", QByteArray("not a database, only text"), 201,
            "Failed to connect Things 3. Please try again.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeThings(home.path(), c.database);
        const QString file = QDir(home.path()).filePath(
            QString::fromLatin1(ThingsDetector::groupContainerPath) + QStringLiteral("/Things.sqlite3"));
        if (c.unreadable) {
            // Write permission alone leaves even the owner unable to read the file. The next row
            // can still clear it away, since removing a file depends on the folder's permissions.
            ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::WriteOwner));
        }
        backend.route("POST", "/api/v1/integrations/things/sessions",
            c.sessionStatus == 201 ? FakeResponse::json(201, QJsonObject{{"data", QJsonObject{{"id", "S1"}}}})
                                   : FakeResponse::empty(c.sessionStatus));
        makeManager();
        // The backend counts requests over all rows, so each row compares with the count before
        // its own connect. The third row goes from 0 to 1 and the fourth from 1 to 2, which is one
        // session made in each.
        const int before = backend.count("POST", "/api/v1/integrations/things/sessions");
        {
            // The file's mode refuses it to whoever runs the test.
            const AsAnOrdinaryUser ordinary;
            runTask(manager->connect("things"));
        }
        EXPECT_EQ(manager->error("things"), c.sentence);
        EXPECT_FALSE(manager->thingsBridge());
        EXPECT_FALSE(manager->isConnecting("things"));
        EXPECT_EQ(backend.count("POST", "/api/v1/integrations/things/sessions") - before, c.sessionsMade);
        EXPECT_EQ(backend.count("DELETE", "/api/v1/integrations/things/sessions"), 0) << "the made session stays";
        EXPECT_TRUE(events("integration_connected").isEmpty());
    }
}

// Disconnecting Things 3 while the backend is down still stops its sync
// here, and says the disconnect failed.
TEST_F(Manager, DisconnectingThingsStopsItsBridgeEvenWhenTheBackendIsDown)
{
    makeThings(home.path(), QByteArray());
    backend.route("POST", "/api/v1/integrations/things/sessions",
        FakeResponse::json(201, QJsonObject{{"data", QJsonObject{{"id", "S1"}}}}));
    makeManager();
    runTask(manager->connect("things"));
    // Without a running bridge the rest would prove nothing, so the test stops here and prints the
    // sentence the manager left.
    ASSERT_TRUE(manager->thingsBridge()) << manager->error("things").value_or("").toStdString();
    EXPECT_FALSE(manager->error("things"));
    EXPECT_EQ(events("integration_connected").size(), 1);

    backend.route("DELETE", "/api/v1/integrations/things/sessions", FakeResponse::empty(503));
    runTask(manager->disconnect("things"));
    EXPECT_FALSE(manager->thingsBridge());
    EXPECT_EQ(manager->error("things"), "Failed to disconnect. Please try again.");
    EXPECT_FALSE(manager->isConnecting("things"));
    EXPECT_TRUE(events("integration_disconnected").isEmpty());
}

TEST_F(Manager, DisconnectsRemoveSessionsAndAFailureKeepsThemWithItsSentence)
{
    sessionList = {session("t1", "todoist", "connected"), session("g1", "google_calendar", "connected", "a@x.com"),
        session("g2", "google_calendar", "connected", "b@x.com")};
    backend.route("DELETE", "/api/v1/integrations/todoist/sessions", [this](const RecordedRequest&) {
        sessionList.removeAt(0);
        return FakeResponse::empty(204);
    });
    backend.route("DELETE", "/api/v1/integrations/google_calendar/sessions/g1", FakeResponse::empty(500));
    runTask(manager->refreshSessions());

    runTask(manager->disconnect("todoist"));
    EXPECT_FALSE(manager->session("todoist"));
    EXPECT_FALSE(manager->error("todoist"));
    EXPECT_EQ(events("integration_disconnected").size(), 1);

    runTask(manager->disconnectGoogleCalendarAccount("g1"));
    EXPECT_EQ(manager->error("google_calendar"), "Failed to disconnect account.");
    EXPECT_EQ(manager->sessions("google_calendar").size(), 2u);

    backend.route("DELETE", "/api/v1/integrations/linear/sessions", FakeResponse::empty(503));
    runTask(manager->disconnect("linear"));
    EXPECT_EQ(manager->error("linear"), "Failed to disconnect. Please try again.");
    EXPECT_FALSE(manager->isConnecting("linear"));
}

TEST_F(Manager, CalendarSwitchesOfOneAccountGoOutOneAfterTheOtherEachCarryingTheEarlier)
{
    sessionList = {session("g1", "google_calendar", "connected", "a@x.com",
        {calendar("work", true), calendar("home", false), calendar("kids", std::nullopt)})};
    QList<QJsonArray> sent;
    // The handler plays a backend that remembers. It writes the switches it was sent into the
    // stored account by position, so it relies on a request naming the calendars in their stored
    // order. JSON values are copies, so the entry, the array and the account are each put back in
    // turn.
    backend.route("PATCH", "/api/v1/integrations/google_calendar/sessions/g1", [&](const RecordedRequest& request) {
        const QJsonArray calendars = request.jsonBody().toObject().value("calendars").toArray();
        sent.append(calendars);
        QJsonArray stored = sessionList[0].toObject().value("integration_calendars").toArray();
        for (int i = 0; i < stored.size(); ++i) {
            QJsonObject entry = stored[i].toObject();
            entry["selected"] = calendars[i].toObject().value("selected");
            stored[i] = entry;
        }
        QJsonObject account = sessionList[0].toObject();
        account["integration_calendars"] = stored;
        sessionList[0] = account;
        // The delay keeps the first request unanswered while the second switch is made.
        return FakeResponse::empty(204).delayed(50);
    });
    runTask(manager->refreshSessions());

    // Two quick switches before any answer.
    QCoro::Task<> first = manager->toggleGoogleCalendar("g1", "home", true);
    QCoro::Task<> second = manager->toggleGoogleCalendar("g1", "work", false);
    runTask(std::move(first));
    runTask(std::move(second));

    ASSERT_EQ(sent.size(), 2);
    const auto selected = [](const QJsonArray& calendars) {
        QStringList on;
        for (const QJsonValue& entry : calendars) {
            if (entry.toObject().value("selected").toBool())
                on.append(entry.toObject().value("id").toString());
        }
        return on;
    };
    // The account starts with "work" on and "home" off. The first request turns "home" on and
    // gives both; the second turns "work" off and must still carry "home". Built from the list as
    // it was first fetched, the second would have nothing on.
    EXPECT_EQ(selected(sent[0]), (QStringList{"work", "home"}));
    // The third entry is "kids", stored with no value. An absent key would read as undefined and
    // fail here, so the request has to spell out false.
    EXPECT_EQ(sent[0][2].toObject().value("selected"), QJsonValue(false));  // missing counts as off
    EXPECT_EQ(selected(sent[1]), (QStringList{"home"}));
    const auto stored = manager->session("google_calendar")->integrationCalendars.value();
    EXPECT_EQ(stored[0].selected, false);
    EXPECT_EQ(stored[1].selected, true);

    // Nothing goes out for an account that is not there.
    runTask(manager->toggleGoogleCalendar("nope", "home", true));
    EXPECT_EQ(sent.size(), 2);

    // From here the recording handler is gone, so this switch is not added to sent; only the
    // sentence it leaves is checked.
    backend.route("PATCH", "/api/v1/integrations/google_calendar/sessions/g1", FakeResponse::empty(500));
    runTask(manager->toggleGoogleCalendar("g1", "kids", true));
    EXPECT_EQ(manager->error("google_calendar"), "Failed to update calendar selection.");
}

}  // namespace
}  // namespace wendril::test
