/*
 * Tests signing in by e-mailed link, restoring a stored session, expiry and logout against a fake
 * backend, an in-memory keychain and a fixed clock. A sign-in goes from sendMagicLink to
 * verifyToken, or to handleDeepLink, which takes the user id and token out of a link. The verify
 * reply carries the session in its Authorization header, and the manager keeps it in the keychain.
 * The id of the last user lives in the preferences and decides what happens to the local database
 * when someone signs in. Each manager first has to restore the stored session, as it starts out
 * signed out.
 */
#include "state/AuthManager.h"

#include "api/Endpoints.h"
#include "api/KeychainHelper.h"
#include "database/AccountSwitch.h"
#include "database/DatabaseManager.h"
#include "platform/MemoryKeychain.h"
#include "platform/MemoryPreferenceStore.h"
#include "services/SeedData.h"
#include "support/AwaitCompletion.h"
#include "support/FakeBackend.h"
#include "api/ClosedNetwork.h"
#include "support/SyncFixtures.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril::test {
namespace {

const QByteArray sendPath = "/api/v1/users/auth/generate_code";
const QJsonObject userReply{{"data", QJsonObject{{"id", "user-1"}, {"email", "a@example.com"}}}};

// Holds what outlives a single manager: keychain, preferences, database folder and backend. A test
// can therefore build a second manager on the same data, as a relaunch would.
class AuthManagerTest : public ::testing::Test {
public:
    // The keychain store is set for the whole process, so it is detached again after each test and
    // cannot carry a token into the next.
    void SetUp() override { KeychainHelper::setStore(keychain); }
    void TearDown() override { KeychainHelper::setStore(nullptr); }

    // The manager as a launch leaves it: the stored session read.
    std::unique_ptr<AuthManager> makeAuth(bool seedMode = false)
    {
        auto auth = std::make_unique<AuthManager>(api, preferences, clock,
            AuthManager::Options{databasePath(), seedMode, [this] { ++cacheClears; }});
        // Reading the keychain is a separate, asynchronous step. Before it has run, even a stored
        // token does not count as signed in.
        EXPECT_FALSE(auth->isAuthenticated()) << "signed out until the keychain is read";
        runTask(auth->restoreStoredSession());
        EXPECT_FALSE(auth->isRestoring());
        return auth;
    }
    QString databasePath() const { return folder.filePath(QStringLiteral("wendril.sqlite3")); }

    // The verify route of a pair, answering with a session token.
    void routeVerify(const QByteArray& userId, const QByteArray& token, const QByteArray& session = "Bearer s-1")
    {
        // The user in the body stays user-1 whatever id is in the route. An empty session leaves
        // the Authorization header out, which is the reply of a backend that confirms the link but
        // gives no token.
        FakeResponse reply = FakeResponse::json(200, userReply);
        if (!session.isEmpty())
            reply = reply.withHeader("Authorization", session);
        backend.route("GET", "/api/v1/users/auth/" + userId + "/" + token, reply);
    }

    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    MemoryPreferenceStore preferences;
    // Fixed at 10:30:00 UTC on 4 May 2026, the moment that appears in the names of databases kept
    // aside.
    FixedClock clock{utc(2026, 5, 4, 10, 30, 0)};
    TemporaryFolder folder;
    FakeBackend backend;
    // Built from the address of the fake backend, so backend has to be declared above it: members
    // are initialised in the order of their declaration.
    WendrilAPI api{backend.baseURL(), nullptr, WendrilAPI::defaultTokenProvider()};
    int cacheClears = 0;
};

// The address goes out exactly as typed, with its spaces and capitals, and is remembered in the
// same form.
TEST_F(AuthManagerTest, SendsTheAddressAsTypedWithoutToken)
{
    backend.route("POST", sendPath, FakeResponse::json(200, userReply));
    // A token left in the keychain must not travel with the request for a link, which is why the
    // Authorization header is checked below.
    KeychainHelper::saveToken(QStringLiteral("stale"));
    auto auth = makeAuth();
    runTask(auth->sendMagicLink(QStringLiteral(" Ann@Example.com ")));

    ASSERT_EQ(backend.requests().size(), 1);
    const RecordedRequest& request = backend.requests().first();
    EXPECT_EQ(request.jsonBody().toObject(), (QJsonObject{{"email", " Ann@Example.com "}}));
    EXPECT_FALSE(request.header("Authorization").has_value());
    EXPECT_EQ(auth->pendingEmail(), QStringLiteral(" Ann@Example.com "));
    EXPECT_TRUE(auth->showCheckEmail());
    EXPECT_FALSE(auth->isLoading());
    EXPECT_FALSE(auth->errorMessage().has_value());
}

// The sign-in screen's Resend failing leaves the user on the step that asks
// to check the e-mail, with the address the last link went to.
TEST_F(AuthManagerTest, AResendThatFailsKeepsTheCheckYourEmailStepAndItsAddress)
{
    backend.route("POST", sendPath, FakeResponse::json(200, userReply));
    auto auth = makeAuth();
    runTask(auth->sendMagicLink(QStringLiteral("ann@example.com")));
    ASSERT_TRUE(auth->showCheckEmail());
    // From here on the same route answers with 500, so the second send fails after the first has
    // succeeded.
    backend.route("POST", sendPath, FakeResponse::empty(500));
    // A different address on purpose: the pending one must still be ann's, as a failed send does
    // not replace it.
    runTask(auth->sendMagicLink(QStringLiteral("bob@example.com")));
    EXPECT_EQ(auth->errorMessage(), QStringLiteral("Failed to send magic link. Check your email and try again."));
    EXPECT_TRUE(auth->showCheckEmail());
    EXPECT_EQ(auth->pendingEmail(), QStringLiteral("ann@example.com"));
    EXPECT_FALSE(auth->isLoading());
}

// The verify reply does contain an e-mail address, yet the keychain gets the one typed for the
// link. Without a send in this run, for example when the link is opened after a restart, no
// address is stored.
TEST_F(AuthManagerTest, VerifyStoresTheSessionAndTheAddressOnlyAfterASend)
{
    routeVerify("user-1", "tok-1");
    for (const bool sentFirst : {false, true}) {
        SCOPED_TRACE(sentFirst ? "after a send" : "without a send");
        // Clears the session of the round before, so the second manager does not start signed in.
        KeychainHelper::deleteAll();
        auto auth = makeAuth();
        if (sentFirst) {
            backend.route("POST", sendPath, FakeResponse::json(200, userReply));
            runTask(auth->sendMagicLink(QStringLiteral("ann@example.com")));
        }
        runTask(auth->verifyToken(QStringLiteral("user-1"), QStringLiteral("tok-1")));
        EXPECT_TRUE(auth->isAuthenticated());
        EXPECT_EQ(KeychainHelper::loadToken(), QStringLiteral("Bearer s-1"));
        EXPECT_EQ(KeychainHelper::loadUserId(), QStringLiteral("user-1"));
        EXPECT_EQ(KeychainHelper::loadEmail(),
            sentFirst ? std::optional(QStringLiteral("ann@example.com")) : std::nullopt);
        // A successful sign-in ends the waiting step as well: no pending address, no request to
        // check the e-mail.
        EXPECT_FALSE(auth->pendingEmail().has_value());
        EXPECT_FALSE(auth->showCheckEmail());
    }
}

// Each case breaks one point of the sign-in and expects its own sentence, with the manager signed
// out, no longer loading and no token kept. A reply without the token header has a sentence of its
// own; a keychain that refuses the token reads like a failed verify.
TEST_F(AuthManagerTest, EveryFailureSaysItsSentence)
{
    struct Case {
        const char* name;
        // Sets up the failure on the running test. It gets the fixture as a parameter, since the
        // table's lambdas capture nothing.
        std::function<void(AuthManagerTest&)> arrange;
        bool send;
        QString sentence;
    };
    const std::vector<Case> cases = {
        {"send refused", [](AuthManagerTest& t) { t.backend.route("POST", sendPath, FakeResponse::empty(500)); }, true,
            AuthManager::sendFailedMessage},
        {"send answer undecodable",
            [](AuthManagerTest& t) { t.backend.route("POST", sendPath, FakeResponse::json(200, QJsonObject{})); }, true,
            AuthManager::sendFailedMessage},
        {"verify refused",
            [](AuthManagerTest& t) {
                t.backend.route("GET", "/api/v1/users/auth/user-1/tok-1", FakeResponse::empty(422));
            },
            false, AuthManager::verifyFailedMessage},
        {"verify without a token header", [](AuthManagerTest& t) { t.routeVerify("user-1", "tok-1", {}); }, false,
            AuthManager::noTokenMessage},
        {"keychain refuses the token",
            [](AuthManagerTest& t) {
                t.routeVerify("user-1", "tok-1");
                // The backend accepts the link here, but a session that cannot be stored must not
                // count as signed in.
                t.keychain->refuseSaves(-25308);
            },
            false, AuthManager::verifyFailedMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lifts the refusal a case before may have set, as the keychain is shared by the whole
        // table.
        keychain->refuseSaves(std::nullopt);
        KeychainHelper::deleteAll();
        c.arrange(*this);
        auto auth = makeAuth();
        if (c.send)
            runTask(auth->sendMagicLink(QStringLiteral("ann@example.com")));
        else
            runTask(auth->verifyToken(QStringLiteral("user-1"), QStringLiteral("tok-1")));
        EXPECT_EQ(auth->errorMessage(), c.sentence);
        EXPECT_FALSE(auth->isAuthenticated());
        EXPECT_FALSE(auth->isLoading());
        // A first send that fails does not reach the step that asks to check the e-mail, unlike a
        // failed resend, which stays on it.
        EXPECT_FALSE(auth->showCheckEmail());
        keychain->refuseSaves(std::nullopt);
        EXPECT_FALSE(KeychainHelper::loadToken().has_value());
    }
}

// A run without a backend asks for no link and checks none: both say at
// once that signing in needs the backend, and blame neither the address
// nor the link.
TEST_F(AuthManagerTest, WithoutABackendSigningInSaysItNeedsOneAndSendsNothing)
{
    // Both routes would answer, so the empty request list at the end shows that nothing was sent,
    // not that nobody replied.
    backend.route("POST", sendPath, FakeResponse::json(200, userReply));
    routeVerify("user-1", "tok-1");
    // Declared before the API that holds a pointer to it, so it is also destroyed after it.
    ClosedNetwork network;
    WendrilAPI closed(backend.baseURL(), &network, WendrilAPI::defaultTokenProvider());
    AuthManager auth(closed, preferences, clock, AuthManager::Options{databasePath(), true, {}});
    runTask(auth.restoreStoredSession());
    const QString sentence = "Signing in needs the Wendril backend, which this development run doesn't have.";
    runTask(auth.sendMagicLink(QStringLiteral("ann@example.com")));
    EXPECT_EQ(auth.errorMessage(), sentence);
    EXPECT_FALSE(auth.showCheckEmail());
    runTask(auth.handleDeepLink(QUrl(QStringLiteral("wendrilapp:///auth/user-1/tok-1"))));
    EXPECT_EQ(auth.errorMessage(), sentence);
    EXPECT_FALSE(auth.isAuthenticated());
    EXPECT_FALSE(auth.isLoading());
    EXPECT_TRUE(backend.requests().isEmpty());
}

// A link counts when it has the program's scheme, nobody is signed in and it yields both a user id
// and a token. Otherwise no request is made and the signed-in state stays as it was.
TEST_F(AuthManagerTest, OnlySignInLinksOfTheProgramSchemeSignInWhileSignedOut)
{
    struct Case {
        const char* link;
        bool signedIn;
        QByteArray expectedPath;  // empty: no request
    };
    // The pair comes from the query or from the path. A full pair in the query wins, so t-q2 is
    // used and not t-x; with a token alone in the query, the path's u-b and t-b are taken. With
    // two slashes, "auth" is the host of the URL and no longer part of the path, so that link is
    // ignored.
    const std::vector<Case> cases = {
        {"wendrilapp://login?userId=u-q&token=t-q", false, "/api/v1/users/auth/u-q/t-q"},
        {"wendrilapp:///auth/u-p/t-p", false, "/api/v1/users/auth/u-p/t-p"},
        {"wendrilapp://auth/u-h/t-h", false, {}},
        {"wendrilapp:///auth/u-b/t-b?token=only", false, "/api/v1/users/auth/u-b/t-b"},
        {"wendrilapp:///auth/u-q2/t-x?userId=u-q2&token=t-q2", false, "/api/v1/users/auth/u-q2/t-q2"},
        {"wendrilapp:///auth/lonely", false, {}},
        {"wendrilapp:///other/u/t", false, {}},
        {"https://wendril.app/auth/u-w/t-w", false, {}},
        {"wendrilapp:///auth/u-s/t-s", true, {}},
    };
    // Answers any pair under this prefix, so a link that ought to be ignored would succeed and be
    // noticed.
    backend.routePrefix("GET", "/api/v1/users/auth/",
        [](const RecordedRequest&) { return FakeResponse::json(200, userReply).withHeader("Authorization", "s"); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        KeychainHelper::deleteAll();
        if (c.signedIn)
            KeychainHelper::saveToken(QStringLiteral("held"));
        // Requests add up on the shared backend; clearing them lets the count below concern this
        // link alone.
        backend.clearRequests();
        auto auth = makeAuth();
        runTask(auth->handleDeepLink(QUrl(QString::fromLatin1(c.link))));
        if (c.expectedPath.isEmpty()) {
            EXPECT_TRUE(backend.requests().isEmpty());
            EXPECT_EQ(auth->isAuthenticated(), c.signedIn);
        } else {
            ASSERT_EQ(backend.requests().size(), 1);
            EXPECT_EQ(backend.requests().first().path, c.expectedPath);
            EXPECT_TRUE(auth->isAuthenticated());
        }
    }
}

// A 401 on an ordinary request ends the session: the token and the user's own AI key leave the
// keychain, the caches are cleared once and the expiry message is set. In seed mode the same
// answer changes nothing.
TEST_F(AuthManagerTest, AnUnauthorizedAnswerSignsOutUnlessSeeded)
{
    backend.route("GET", "/api/v1/integrations/sessions", FakeResponse::empty(401));
    for (const bool seedMode : {false, true}) {
        SCOPED_TRACE(seedMode ? "seeded" : "ordinary");
        KeychainHelper::saveToken(QStringLiteral("expired"));
        KeychainHelper::saveAIKey(QStringLiteral("own-key"));
        cacheClears = 0;
        auto auth = makeAuth(seedMode);
        // The API reports the 401 to this delegate, which is how an answer to some unrelated
        // request reaches the manager.
        api.setAuthDelegate(auth.get());
        ASSERT_TRUE(auth->isAuthenticated());
        // Waits for the request itself to finish, whatever its result; the sign-out may follow
        // later and is waited for separately.
        test::awaitCompletion<bool>(
            [&](std::function<void(bool)> done) {
                api.execute(APIEndpoints::fetchIntegrationSessions(), [done](auto) { done(true); });
            },
            false);
        // Signed out by the 401 (waited for), or still signed in after a pause.
        if (seedMode)
            processEventsUntil([] { return false; }, 50);
        else
            processEventsUntil([&] { return !auth->isAuthenticated(); });
        EXPECT_EQ(auth->isAuthenticated(), seedMode);
        if (seedMode) {
            EXPECT_FALSE(auth->sessionExpiredMessage().has_value());
            EXPECT_EQ(cacheClears, 0);
        } else {
            EXPECT_EQ(auth->sessionExpiredMessage(), AuthManager::sessionExpiredText);
            EXPECT_FALSE(KeychainHelper::loadToken().has_value());
            EXPECT_FALSE(KeychainHelper::loadAIKey().has_value());
            EXPECT_EQ(cacheClears, 1);
        }
    }
}

// When a different user signs in, the old database always leaves its place, so the new user starts
// without the rows of the one before. A fully synced file is deleted, as the backend has it all.
// Unsent changes or an unreadable file would be lost that way, so these are renamed and the user
// is told where they are.
TEST_F(AuthManagerTest, AnotherAccountKeepsUnsentChangesOrAnUnreadableDatabaseAsideAndDeletesASyncedOne)
{
    // Earlier than the manager's clock, so the 103000 in the kept names can come from the moment
    // of the switch and not from the seeding.
    const FixedClock seedClock(utc(2026, 5, 4, 8, 0, 0));
    enum class Held { Synced, Unsent, Unreadable };
    struct Case {
        const char* name;
        Held held;
        const char* keptName;  // none when the database is deleted
    };
    const std::vector<Case> cases{
        {"fully synced", Held::Synced, nullptr},
        {"unsent changes", Held::Unsent, "wendril-unsent-2026-05-04-103000.sqlite3"},
        {"a file that cannot be read", Held::Unreadable, "wendril-unreadable-2026-05-04-103000.sqlite3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the files of the case before, kept ones included, so the search for "wendril-*"
        // sees this case alone.
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
            QFile::remove(folder.filePath(name));
        // Plain text lacks the header of an SQLite file, so it cannot be opened as a database. The
        // same bytes are compared at the end.
        const QByteArray unreadable = QByteArray("not a database, but the previous account's all the same ").repeated(80);
        if (c.held == Held::Unreadable) {
            QFile file(databasePath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(unreadable);
        } else {
            // Lives in this block alone, so the database is closed before the manager moves or
            // deletes its file.
            DatabaseManager db(databasePath(), std::nullopt);
            SeedData::seedTasksIfEmpty(db.dbWriter(), seedClock, Calendar(QTimeZone::utc()));
            // Synced: every row the backend has, with no change waiting; the
            // sample rows start as never pushed.
            db.dbWriter().write([&](Database& d) {
                const QStringList marks{QStringLiteral("is_dirty"), QStringLiteral("is_new"),
                    QStringLiteral("sort_dirty"), QStringLiteral("name_dirty"), QStringLiteral("placement_dirty"),
                    QStringLiteral("goal_id_dirty")};
                for (const char* table :
                    {"task", "folder", "project", "goal", "follow_up", "goal_review", "ai_session", "ai_memory"}) {
                    const QString name = QString::fromLatin1(table);
                    // Asks the table for its columns, since not every table has each of the marks
                    // and updating a missing column would be an SQL error.
                    for (const QString& column :
                        d.fetchColumn<QString>(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {name})) {
                        if (marks.contains(column))
                            d.execute(QStringLiteral("UPDATE %1 SET %2 = 0").arg(name, column));
                    }
                }
                // Waiting repeat changes count as unsent too, so they are emptied where the table
                // exists.
                if (d.tableExists(QStringLiteral("recurrence_op")))
                    d.execute(QStringLiteral("DELETE FROM recurrence_op"));
                // Binds true or false to the same statement: the unsent case differs from the
                // synced one in the tasks' dirty mark alone.
                d.execute(QStringLiteral("UPDATE task SET is_dirty = ?"), {c.held == Held::Unsent});
            });
        }
        // Makes the coming sign-in of user-new a change of account.
        preferences.setValue(QString::fromLatin1(AccountSwitchTracker::lastUserIdKey), QStringLiteral("user-old"));
        KeychainHelper::deleteAll();
        routeVerify("user-new", "tok");
        auto auth = makeAuth();
        runTask(auth->verifyToken(QStringLiteral("user-new"), QStringLiteral("tok")));

        ASSERT_TRUE(auth->isAuthenticated());
        // Holds for all three cases; the later checks tell whether the file was deleted or moved
        // aside.
        EXPECT_FALSE(QFile::exists(databasePath()));
        EXPECT_EQ(preferences.string(QString::fromLatin1(AccountSwitchTracker::lastUserIdKey)),
            QStringLiteral("user-new"));
        if (!c.keptName) {
            // Nothing was kept, so there is no notice either.
            EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("wendril-*")}, QDir::Files), QStringList());
            EXPECT_FALSE(auth->accountNotice().has_value());
            continue;
        }
        const QString kept = folder.filePath(QString::fromLatin1(c.keptName));
        ASSERT_TRUE(QFile::exists(kept));
        if (c.held == Held::Unsent) {
            EXPECT_EQ(auth->accountNotice(), AccountSwitchTracker::keptUnsentMessage(kept));
            // The renamed file still opens as a database and still has its unsent changes.
            EXPECT_TRUE(AccountSwitchTracker::hasUnsentChanges(kept));
        } else {
            EXPECT_EQ(auth->accountNotice(), AccountSwitchTracker::keptUnreadableMessage(kept));
            QFile file(kept);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), unreadable) << "kept byte for byte";
        }
    }
}

TEST_F(AuthManagerTest, TheSameAccountAgainKeepsItsDatabase)
{
    { DatabaseManager db(databasePath(), std::nullopt); }
    // The recorded user equals the one signing in, so this is no switch and the file stays where
    // it is.
    preferences.setValue(QString::fromLatin1(AccountSwitchTracker::lastUserIdKey), QStringLiteral("user-1"));
    routeVerify("user-1", "tok-1");
    auto auth = makeAuth();
    runTask(auth->verifyToken(QStringLiteral("user-1"), QStringLiteral("tok-1")));
    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_TRUE(QFile::exists(databasePath()));
}

// A token in the keychain is enough to be signed in at launch, without asking the backend. The
// user id is copied to the preferences when none is recorded there, which gives a later sign-in
// something to compare with.
TEST_F(AuthManagerTest, AStoredTokenSignsInAtLaunchAndRecordsTheUserOnlyWhenNoneIs)
{
    KeychainHelper::saveToken(QStringLiteral("t"));
    KeychainHelper::saveUserId(QStringLiteral("user-stored"));
    auto first = makeAuth();
    EXPECT_TRUE(first->isAuthenticated());
    EXPECT_EQ(preferences.string(QString::fromLatin1(AccountSwitchTracker::lastUserIdKey)),
        QStringLiteral("user-stored"));
    // The second launch finds user-stored already recorded and leaves it, although the keychain
    // now names another user. Overwriting it here would hide a change of account.
    KeychainHelper::saveUserId(QStringLiteral("user-other"));
    auto second = makeAuth();
    EXPECT_EQ(preferences.string(QString::fromLatin1(AccountSwitchTracker::lastUserIdKey)),
        QStringLiteral("user-stored"));
    EXPECT_TRUE(backend.requests().isEmpty());
}

// The session expires first and the user logs out afterwards. Both clear the caches, hence the
// count of 2, but the message about the expiry stays until a sign-in succeeds.
TEST_F(AuthManagerTest, LogoutForgetsTheSessionButKeepsTheExpiryBanner)
{
    KeychainHelper::saveToken(QStringLiteral("t"));
    auto auth = makeAuth();
    auth->handleSessionExpired();
    // Stores a token again, so that logout has one to remove and the check below is not met by the
    // expiry alone.
    KeychainHelper::saveToken(QStringLiteral("t2"));
    auth->logout();
    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_FALSE(KeychainHelper::loadToken().has_value());
    EXPECT_EQ(auth->sessionExpiredMessage(), AuthManager::sessionExpiredText);
    EXPECT_EQ(cacheClears, 2);
    routeVerify("user-1", "tok-1");
    runTask(auth->verifyToken(QStringLiteral("user-1"), QStringLiteral("tok-1")));
    EXPECT_FALSE(auth->sessionExpiredMessage().has_value());
}

}  // namespace
}  // namespace wendril::test
