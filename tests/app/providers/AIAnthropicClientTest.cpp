/*
 * Drives AIAnthropicClient against a fake HTTP backend, an in-memory keychain and a preference
 * store that logs its writes. A test scripts one reply, runs fetchAIConfig to its end and then
 * reads back the cached key, model, recommendation and times. The keychain is shared state with
 * two roles: it holds the sign-in token that a fetch needs, and the user's own key, which changes
 * what the client answers. Time stands still until a test advances the clock, so times are
 * compared for equality.
 */
#include "providers/AIAnthropicClient.h"

#include "api/ErrorClassifier.h"
#include "api/KeychainHelper.h"
#include "api/TransportError.h"
#include "platform/MemoryKeychain.h"
#include "platform/MemoryPreferenceStore.h"
#include "support/FakeBackend.h"
#include "support/SyncFixtures.h"
#include "support/TestValues.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace wendril {
namespace {

// Preferences that keep every value ever written.
class WrittenPreferences final : public PreferenceStore {
public:
    QVariant value(const QString& key) const override { return store.value(key); }
    bool setValue(const QString& key, const QVariant& value) override
    {
        // Logged as text before it is stored, so the log still shows values that were later
        // overwritten or removed.
        written << value.toString();
        return store.setValue(key, value);
    }
    void remove(const QString& key) override { store.remove(key); }

    MemoryPreferenceStore store;
    QStringList written;
};

// A signed-in client with no key of the user's own. Each test gets fresh members, so caches,
// requests and logged writes start empty.
class AIAnthropicClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The store is set through a static call and so outlives this fixture's members unless
        // TearDown takes it out again.
        KeychainHelper::setStore(keychain);
        keychain->saveValue("tok-7", "auth_token");
    }
    void TearDown() override { KeychainHelper::setStore(nullptr); }

    // Routing the same path again replaces the earlier reply, so a test can fetch several times
    // with different answers.
    std::optional<AIConfigResponse> fetch(const QJsonObject& reply)
    {
        backend.route("GET", "/api/v1/ai_config", test::FakeResponse::json(200, reply));
        return test::runTask(client.fetchAIConfig(10));
    }

    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    test::FakeBackend backend;
    QNetworkAccessManager session;
    WrittenPreferences defaults;
    FixedClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc())};
    // Declared last because its initializer uses the backend, session, preferences and clock
    // above; members are built in this order and destroyed in reverse.
    AIAnthropicClient client{backend.baseURL(), session, defaults, clock};
};

TEST_F(AIAnthropicClientTest, FetchesTheManagedKeyAndModelWithTheSignInToken)
{
    const auto response = fetch({{"api_key", "sk-managed"}, {"model", "claude-opus-4-8"},
        {"recommended", test::object(R"({"claude":{"model":"claude-sonnet-5"},"codex":{"model":"gpt-5","effort":"low"}})")}});
    EXPECT_EQ(response, (AIConfigResponse{"sk-managed", "claude-opus-4-8"}));
    ASSERT_EQ(backend.requests().size(), 1);
    // The token is sent bare, with no scheme word such as Bearer in front.
    EXPECT_EQ(backend.requests()[0].header("Authorization"), QByteArray("tok-7"));
    EXPECT_EQ(backend.requests()[0].header("Accept"), QByteArray("application/json"));
    EXPECT_EQ(client.resolveAPIKey(), QStringLiteral("sk-managed"));
    EXPECT_EQ(client.managedModel(), QStringLiteral("claude-opus-4-8"));
    EXPECT_EQ(client.configFetchedAt(), clock.now());
    // The recommendation is the part that is persisted: loading it from the preferences must give
    // what the client holds.
    EXPECT_EQ(PemmoRecommendedModels::load(defaults), client.recommended());
    EXPECT_EQ(client.recommended()->claudeModel, QStringLiteral("claude-sonnet-5"));

    // The key lives in memory only.
    EXPECT_EQ(defaults.written.size(), 1);
    EXPECT_FALSE(defaults.written.join("").contains("sk-managed"));
    // This slot belongs to the user's own key. A managed key stored here would be taken for the
    // user's and would hide the managed model.
    EXPECT_FALSE(keychain->loadValue("ai_key").has_value());

    // Empty texts clear the model and keep the key.
    clock.advance(60);
    // The response reports the empty key as received, while an empty model becomes no value. The
    // fetch still counts as a success, so the fetch time moves on by the 60 seconds.
    EXPECT_EQ(fetch({{"api_key", ""}, {"model", ""}}), (AIConfigResponse{"", std::nullopt}));
    EXPECT_EQ(client.resolveAPIKey(), QStringLiteral("sk-managed"));
    EXPECT_EQ(client.managedModel(), std::nullopt);
    EXPECT_EQ(client.configFetchedAt(), clock.now());
}

TEST_F(AIAnthropicClientTest, TheUsersOwnKeyComesFirst)
{
    fetch({{"api_key", "sk-managed"}, {"model", "m"}});
    // Saved after the fetch and with no second one, so the client has to consult the keychain at
    // the time of each question.
    keychain->saveValue("sk-own", "ai_key");
    EXPECT_EQ(client.resolveAPIKey(), QStringLiteral("sk-own"));
    // The managed model goes with the managed key, so it is withheld while the user's own key is
    // in use.
    EXPECT_EQ(client.managedModel(), std::nullopt);
    // An empty own key counts as none, and the cached managed key and model show again.
    keychain->saveValue("", "ai_key");
    EXPECT_EQ(client.resolveAPIKey(), QStringLiteral("sk-managed"));
    EXPECT_EQ(client.managedModel(), QStringLiteral("m"));
}

TEST_F(AIAnthropicClientTest, FailuresLeaveTheCachesAsTheyWere)
{
    fetch({{"api_key", "sk-1"}, {"model", "m"}, {"recommended", test::object(R"({"claude":{"model":"c"}})")}});
    // Kept by value, since the clock now moves 30 seconds and the failed attempts below must leave
    // this older time in place.
    const QDateTime fetched = *client.configFetchedAt();
    clock.advance(30);
    // Attached after the first fetch, so the change which that fetch caused is not counted.
    QSignalSpy recommended(&client, &AIAnthropicClient::recommendedChanged);

    struct Case {
        const char* name;
        test::FakeResponse response;
    };
    // One case fails by status and two by content: a 200 reply counts as a success only if its
    // body is a JSON object.
    for (const Case& c : {Case{"server error", test::FakeResponse::json(500, QJsonObject())},
             Case{"not JSON", test::FakeResponse{200, {}, "<html>", 0}},
             Case{"not an object", test::FakeResponse::json(200, QJsonArray{1})}}) {
        SCOPED_TRACE(c.name);
        backend.route("GET", "/api/v1/ai_config", c.response);
        EXPECT_EQ(test::runTask(client.fetchAIConfig(10)), std::nullopt);
        EXPECT_EQ(client.resolveAPIKey(), QStringLiteral("sk-1"));
        EXPECT_EQ(client.managedModel(), QStringLiteral("m"));
        EXPECT_EQ(client.configFetchedAt(), fetched);
        // A failed request still moves the attempt time, which therefore runs ahead of the fetch
        // time.
        EXPECT_EQ(client.configAttemptedAt(), clock.now());
    }
    // The same recommendation again changes nothing.
    fetch({{"api_key", "sk-1"}, {"model", "m"}, {"recommended", test::object(R"({"claude":{"model":"c"}})")}});
    // The count covers the three failures as well as the repeated fetch.
    EXPECT_EQ(recommended.count(), 0);

    // Signed out, the client gives up before sending: no request reaches the backend, and the
    // attempt time stays although the clock has moved.
    keychain->deleteValue("auth_token");
    const qsizetype before = backend.requests().size();
    const QDateTime attempted = *client.configAttemptedAt();
    clock.advance(30);
    EXPECT_EQ(test::runTask(client.fetchAIConfig(10)), std::nullopt);
    EXPECT_EQ(backend.requests().size(), before);
    EXPECT_EQ(client.configAttemptedAt(), attempted);
}

TEST_F(AIAnthropicClientTest, MapsATurnsFailureToTheChatSentence)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        // The sentence expected while the user's own key is stored; `managed` is the one expected
        // without it.
        QString ownKey;
        QString managed;
    };
    // Without a detail the message depends on the status; with one, as in the status 0 case, the
    // detail is shown word for word.
    const auto api = [](qint64 status, std::optional<QString> detail = std::nullopt) {
        return std::make_exception_ptr(AISessionError::apiError(status, std::move(detail)));
    };
    const auto transport = [](TransportError::Kind kind) { return std::make_exception_ptr(TransportError{kind, "x"}); };
    // Only some failures depend on whose key is in use. A 401 sends the owner of a key to Settings
    // but tells a managed user only that Wendril can't be reached, since that user has no key to
    // correct.
    const std::vector<Case> cases{
        {"no key", std::make_exception_ptr(AISessionError::noAPIKey()), "Couldn't reach Wendril", "Couldn't reach Wendril"},
        {"no content", std::make_exception_ptr(AISessionError::noContent()), "Response interrupted.", "Response interrupted."},
        {"rate limit", api(429), "Rate limit reached. Wait a moment and try again.",
            "Rate limit reached. Wait a moment and try again."},
        {"bad key", api(401), "Invalid API key. Check your key in Settings.", "Couldn't reach Wendril"},
        {"a provider's sentence", api(0, "Anthropic is overloaded right now."), "Anthropic is overloaded right now.",
            "Anthropic is overloaded right now."},
        {"status without detail", api(500), "API error (500). Try again or check your key in Settings.",
            "Couldn't reach Wendril (error 500)"},
        {"timed out", transport(TransportError::Kind::TimedOut), "Response interrupted.", "Response interrupted."},
        {"offline", transport(TransportError::Kind::Offline),
            ErrorClassifier::classifyURLError(UrlErrorCode::notConnectedToInternet, PemmoKeyMode::customKey).userMessage,
            "Couldn't reach Wendril. Check your internet connection and try again."},
        {"anything else", std::make_exception_ptr(std::runtime_error("x")), "Something went wrong. Try again.",
            "Something went wrong. Try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Saved anew in each round because the round before ended by deleting it.
        keychain->saveValue("sk-own", "ai_key");
        EXPECT_EQ(client.mapErrorMessage(c.error), c.ownKey);
        keychain->deleteValue("ai_key");
        EXPECT_EQ(client.mapErrorMessage(c.error), c.managed);
    }
}

}  // namespace
}  // namespace wendril
