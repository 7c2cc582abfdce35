#include "api/KeychainHelper.h"

#include "models/MCPConnector.h"
#include "platform/AppEnvironment.h"
#include "platform/SystemKeychain.h"

#include <mutex>

namespace wendril::KeychainHelper {
namespace {

std::mutex storeMutex;
std::shared_ptr<KeychainStore> chosenStore;

QString accountName(const char* name)
{
    return QString::fromLatin1(name);
}

}  // namespace

QString connectorSecretAccount(const QString& connectorId, const QString& variableName)
{
    return MCPConnectorSecrets::account(connectorId, variableName);
}

QString service()
{
    // A function-local static is initialised exactly once, also when several
    // threads make their first call together.
    static const QString name = AppEnvironments::keychainService(AppEnvironments::current());
    return name;
}

std::shared_ptr<KeychainStore> store()
{
    std::lock_guard lock(storeMutex);
    if (!chosenStore)
        chosenStore = std::make_shared<SystemKeychain>(service());
    return chosenStore;
}

void setStore(std::shared_ptr<KeychainStore> store)
{
    std::lock_guard lock(storeMutex);
    chosenStore = std::move(store);
}

void saveToken(const QString& token) { saveValue(token, accountName(tokenAccount)); }
std::optional<QString> loadToken() { return loadValue(accountName(tokenAccount)); }
void saveUserId(const QString& userId) { saveValue(userId, accountName(userIdAccount)); }
std::optional<QString> loadUserId() { return loadValue(accountName(userIdAccount)); }
void saveEmail(const QString& email) { saveValue(email, accountName(emailAccount)); }
std::optional<QString> loadEmail() { return loadValue(accountName(emailAccount)); }
void saveAIKey(const QString& key) { saveValue(key, accountName(aiKeyAccount)); }
std::optional<QString> loadAIKey() { return loadValue(accountName(aiKeyAccount)); }
void deleteAIKey() { deleteValue(accountName(aiKeyAccount)); }

void saveValue(const QString& value, const QString& account)
{
    store()->saveValue(value, account);
}

std::optional<QString> loadValue(const QString& account)
{
    return store()->loadValue(account);
}

void deleteValue(const QString& account)
{
    store()->deleteValue(account);
}

void deleteAll()
{
    const std::shared_ptr<KeychainStore> keychain = store();
    for (const char* name : {tokenAccount, userIdAccount, emailAccount, aiKeyAccount})
        keychain->deleteValue(accountName(name));
}

}  // namespace wendril::KeychainHelper
