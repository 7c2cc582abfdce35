/*
 * Checks KeychainHelper's static functions against an in-memory keychain, and the mapping from
 * build identifier to keychain service. The store is state shared by the whole process, so the
 * fixture installs a fresh MemoryKeychain before a test and resets it afterwards; a test that left
 * its own store behind would change the ones that follow. Tests write through the helper and then
 * read either through it or straight from the keychain, which shows the account a value really
 * went to. The last two tests use no fixture and manage the store themselves.
 */
#include "api/KeychainHelper.h"

#include "platform/AppEnvironment.h"
#include "platform/MemoryKeychain.h"
#include "platform/SystemKeychain.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <functional>

namespace wendril {
namespace {

// Every test runs over its own in-memory keychain and puts the default back.
class KeychainHelperTest : public ::testing::Test {
protected:
    void SetUp() override { KeychainHelper::setStore(keychain); }
    void TearDown() override { KeychainHelper::setStore(nullptr); }

    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
};

TEST_F(KeychainHelperTest, EachNamedOperationUsesItsOwnAccount)
{
    // Pairs an account name with the helper's save and load functions, so one loop can check the
    // four of them.
    struct Case {
        const char* account;
        std::function<void(const QString&)> save;
        std::function<std::optional<QString>()> load;
    };
    const Case cases[] = {
        {"auth_token", KeychainHelper::saveToken, KeychainHelper::loadToken},
        {"user_id", KeychainHelper::saveUserId, KeychainHelper::loadUserId},
        {"user_email", KeychainHelper::saveEmail, KeychainHelper::loadEmail},
        {"ai_key", KeychainHelper::saveAIKey, KeychainHelper::loadAIKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        const QString value = QStringLiteral("value of ") + QLatin1String(c.account);
        // Earlier rows have already saved their values here, so an empty result also proves that
        // this row shares no account with them.
        EXPECT_EQ(c.load(), std::nullopt);
        c.save(value);
        // Read from the keychain directly: a save and load that agreed on the wrong account would
        // still pass the check below.
        EXPECT_EQ(keychain->loadValue(QLatin1String(c.account)), value);
        EXPECT_EQ(c.load(), value);
    }

    // Deleting one account must leave the others alone, so the token saved in the loop is still
    // expected.
    KeychainHelper::deleteAIKey();
    EXPECT_EQ(keychain->loadValue(QStringLiteral("ai_key")), std::nullopt);
    EXPECT_EQ(KeychainHelper::loadToken(), QStringLiteral("value of auth_token"));
}

TEST_F(KeychainHelperTest, ConnectorSecretsLiveUnderTheirOwnAccountAndSurviveSignOut)
{
    const QString account = KeychainHelper::connectorSecretAccount(QStringLiteral("c1"), QStringLiteral("GITHUB_TOKEN"));
    EXPECT_EQ(account, QStringLiteral("mcp_env_c1_GITHUB_TOKEN"));

    // The value comes first and the account second; both are QString, so the compiler would not
    // notice a swap.
    KeychainHelper::saveValue(QStringLiteral("ghp_secret"), account);
    KeychainHelper::saveToken(QStringLiteral("Bearer t"));
    KeychainHelper::saveUserId(QStringLiteral("u1"));
    KeychainHelper::saveEmail(QStringLiteral("a@b.c"));
    KeychainHelper::saveAIKey(QStringLiteral("sk-1"));

    // Clears the four sign-in accounts but not the connector's, whose value is read back below.
    KeychainHelper::deleteAll();
    EXPECT_EQ(KeychainHelper::loadToken(), std::nullopt);
    EXPECT_EQ(KeychainHelper::loadUserId(), std::nullopt);
    EXPECT_EQ(KeychainHelper::loadEmail(), std::nullopt);
    EXPECT_EQ(KeychainHelper::loadAIKey(), std::nullopt);
    EXPECT_EQ(KeychainHelper::loadValue(account), QStringLiteral("ghp_secret"));

    // Deleting what is not there is silent.
    KeychainHelper::deleteAll();
    KeychainHelper::deleteValue(QStringLiteral("never_saved"));
    EXPECT_EQ(KeychainHelper::loadValue(QStringLiteral("never_saved")), std::nullopt);
}

TEST_F(KeychainHelperTest, ARefusedSaveThrowsItsStatusAndKeepsThePreviousValue)
{
    KeychainHelper::saveToken(QStringLiteral("old token"));
    // From here on saves fail with this status, which must reach the caller unchanged in
    // KeychainError.
    keychain->refuseSaves(-25308);
    try {
        KeychainHelper::saveToken(QStringLiteral("new token"));
        ADD_FAILURE() << "the refusal was swallowed";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error.kind(), KeychainError::Kind::SaveFailed);
        EXPECT_EQ(error.status(), -25308);
    }
    // The user stays signed in with the token that still works.
    EXPECT_EQ(KeychainHelper::loadToken(), QStringLiteral("old token"));
    EXPECT_THROW(KeychainHelper::saveEmail(QStringLiteral("a@b.c")), KeychainError);
    EXPECT_EQ(KeychainHelper::loadEmail(), std::nullopt);

    // Passing nullopt lifts the refusal, so the same save now replaces the old token.
    keychain->refuseSaves(std::nullopt);
    KeychainHelper::saveToken(QStringLiteral("new token"));
    EXPECT_EQ(KeychainHelper::loadToken(), QStringLiteral("new token"));
}

TEST_F(KeychainHelperTest, TheEmptyTextIsAValue)
{
    // An empty text must come back as a present but empty value, since nullopt stands for an
    // account that was never saved.
    KeychainHelper::saveAIKey(QString());
    const std::optional<QString> stored = KeychainHelper::loadAIKey();
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->isEmpty());
}

TEST(KeychainHelperService, IsTheServiceOfThisBuildsEnvironment)
{
    EXPECT_EQ(KeychainHelper::service(), AppEnvironments::keychainService(AppEnvironments::current()));

    // Only the exact suffixes .staging and .dev select their own service. An empty identifier, or
    // "Dev" with a capital, falls back to com.wendril.app.
    const std::pair<const char*, const char*> cases[] = {
        {"com.wendril.deskapp", "com.wendril.app"},
        {"com.wendril.deskapp.staging", "com.wendril.app.staging"},
        {"com.wendril.deskapp.dev", "com.wendril.app.dev"},
        {"", "com.wendril.app"},
        {"com.wendril.deskapp.Dev", "com.wendril.app"},
    };
    for (const auto& [identifier, service] : cases) {
        SCOPED_TRACE(identifier);
        EXPECT_EQ(AppEnvironments::keychainService(AppEnvironments::fromIdentifier(QLatin1String(identifier))),
            QLatin1String(service));
    }
}

TEST(KeychainHelperService, TheDefaultStoreIsTheSystemKeychainAndASetStoreIsUsed)
{
    auto memory = std::make_shared<MemoryKeychain>();
    KeychainHelper::setStore(memory);
    EXPECT_EQ(KeychainHelper::store(), memory);
    // Setting nullptr brings back the default store rather than leaving none, which the cast below
    // relies on.
    KeychainHelper::setStore(nullptr);
    // Only looked at, never used: the test must not touch the user's keychain.
    const auto* system = dynamic_cast<const SystemKeychain*>(KeychainHelper::store().get());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->service(), KeychainHelper::service());
}

}  // namespace
}  // namespace wendril
