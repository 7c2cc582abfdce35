// The system keychain against a real Secret Service: a gnome-keyring daemon
// on a private D-Bus session, started by with-secret-service.sh with HOME
// in a temporary folder, so the user's own keyring is never touched.

#include "platform/SystemKeychain.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDirIterator>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace wendril {
namespace {

class SecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("WENDRIL_KEYCHAIN_SANDBOX"))
            GTEST_FAIL() << "run this test through with-secret-service.sh (ctest does): it must not use the user's keyring";
    }

    // A service of its own, so no other item in the keyring can answer.
    SystemKeychain keychain {QStringLiteral("com.wendril.app.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces)};
};

// Files under HOME that hold `secret` in the clear, e.g. a plain settings
// file that a fallback wrote.
QStringList filesHoldingInClear(const QByteArray& secret)
{
    QStringList found;
    QDirIterator files(qEnvironmentVariable("HOME"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
            found << file.fileName();
    }
    return found;
}

TEST_F(SecretServiceTest, StoresReadsReplacesAndDeletesAnItem)
{
    const QString account = QStringLiteral("auth_token");
    EXPECT_EQ(keychain.loadValue(account), std::nullopt);
    keychain.deleteValue(account);  // a missing item is no error

    const QString first = QStringLiteral("Bearer first-7c1f0e9a");
    keychain.saveValue(first, account);
    EXPECT_EQ(keychain.loadValue(account), first);

    const QString second = QStringLiteral("Bearer second-ünïcode-✓");
    keychain.saveValue(second, account);
    EXPECT_EQ(keychain.loadValue(account), second);

    // Another account and another service are separate items.
    keychain.saveValue(QStringLiteral("u-42"), QStringLiteral("user_id"));
    SystemKeychain otherService(keychain.service() + QStringLiteral(".other"));
    EXPECT_EQ(otherService.loadValue(account), std::nullopt);

    // The secret went into the encrypted keyring, not into a plain file.
    EXPECT_EQ(filesHoldingInClear(second.toUtf8()), QStringList());

    keychain.deleteValue(account);
    EXPECT_EQ(keychain.loadValue(account), std::nullopt);
    EXPECT_EQ(keychain.loadValue(QStringLiteral("user_id")), QStringLiteral("u-42"));
    keychain.deleteValue(QStringLiteral("user_id"));
}

// The sandbox keyring's default collection, locked and unlocked behind the
// store's back. Unlocking uses gnome-keyring's own call that takes the
// password directly, since no one is there to answer a prompt.
const QString secretsService = QStringLiteral("org.freedesktop.secrets");
const QString defaultCollection = QStringLiteral("/org/freedesktop/secrets/aliases/default");

bool lockKeyring()
{
    QDBusMessage call = QDBusMessage::createMethodCall(secretsService, QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    call << QVariant::fromValue(QList<QDBusObjectPath> {QDBusObjectPath(defaultCollection)});
    return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
}

bool unlockKeyring()
{
    QDBusMessage open = QDBusMessage::createMethodCall(secretsService, QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("OpenSession"));
    open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
    const QDBusMessage opened = QDBusConnection::sessionBus().call(open);
    if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().size() != 2)
        return false;
    const auto session = qvariant_cast<QDBusObjectPath>(opened.arguments().at(1));

    // The secret struct (session, parameters, value, content type).
    QDBusArgument secret;
    secret.beginStructure();
    secret << session << QByteArray() << qgetenv("WENDRIL_KEYCHAIN_PASSWORD") << QStringLiteral("text/plain");
    secret.endStructure();
    QDBusMessage unlock = QDBusMessage::createMethodCall(secretsService, QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
        QStringLiteral("UnlockWithMasterPassword"));
    unlock << QVariant::fromValue(QDBusObjectPath(defaultCollection)) << QVariant::fromValue(secret);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(unlock);
    if (reply.type() != QDBusMessage::ReplyMessage)
        ADD_FAILURE() << qPrintable(reply.errorMessage());
    return reply.type() == QDBusMessage::ReplyMessage;
}

TEST_F(SecretServiceTest, ARefusedSaveKeepsThePreviousValue)
{
    const QString account = QStringLiteral("auth_token");
    keychain.saveValue(QStringLiteral("Bearer still-valid"), account);

    // A locked keyring with nobody to type its password refuses the save.
    ASSERT_TRUE(lockKeyring());
    SystemKeychain impatient(keychain.service(), std::chrono::seconds(10));
    EXPECT_THROW(impatient.saveValue(QStringLiteral("Bearer lost"), account), KeychainError);
    EXPECT_EQ(keychain.loadValue(account), std::nullopt);  // locked: nothing can be read

    ASSERT_TRUE(unlockKeyring());
    EXPECT_EQ(keychain.loadValue(account), QStringLiteral("Bearer still-valid"));
    keychain.deleteValue(account);
}

TEST_F(SecretServiceTest, TheEmptyTextIsStoredAsAValue)
{
    keychain.saveValue(QString(), QStringLiteral("ai_key"));
    const std::optional<QString> stored = keychain.loadValue(QStringLiteral("ai_key"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->isEmpty());
    keychain.deleteValue(QStringLiteral("ai_key"));
}

TEST_F(SecretServiceTest, CallsFromManyThreadsAtOnceAllAnswer)
{
    std::vector<std::thread> threads;
    std::atomic<int> answered = 0;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            const QString account = QStringLiteral("mcp_env_c%1_TOKEN").arg(i);
            keychain.saveValue(QString::number(i), account);
            if (keychain.loadValue(account) == QString::number(i))
                ++answered;
            keychain.deleteValue(account);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(answered.load(), 4);
}

}  // namespace
}  // namespace wendril

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
