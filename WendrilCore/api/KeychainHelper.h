#pragma once

#include "platform/Keychain.h"

#include <QFuture>
#include <QPromise>

#include <memory>
#include <thread>
#include <type_traits>

namespace wendril {

// The user's secrets by meaning: the backend sign-in token, the signed-in
// user's id and e-mail address, the user's own assistant key and the
// connector secrets. Every operation is synchronous and may be called from
// any thread. Saves throw KeychainError and keep the previous value when they
// fail; loads and deletes never fail.
namespace KeychainHelper {

inline constexpr const char* tokenAccount = "auth_token";
inline constexpr const char* userIdAccount = "user_id";
inline constexpr const char* emailAccount = "user_email";
inline constexpr const char* aiKeyAccount = "ai_key";

// The account of one secret environment variable of a connector:
// "mcp_env_" + connector id + "_" + variable name.
QString connectorSecretAccount(const QString& connectorId, const QString& variableName);

// The keychain service of this build's environment, chosen at the first call
// and kept for the life of the process, so a staging or development build
// never sees the production build's items.
QString service();

// The store the operations use: the system keychain under service() unless
// one was set (tests set a MemoryKeychain). Setting none restores the system
// keychain.
std::shared_ptr<KeychainStore> store();
void setStore(std::shared_ptr<KeychainStore> store);

void saveToken(const QString& token);
std::optional<QString> loadToken();
void saveUserId(const QString& userId);
std::optional<QString> loadUserId();
void saveEmail(const QString& email);
std::optional<QString> loadEmail();
void saveAIKey(const QString& key);
std::optional<QString> loadAIKey();
void deleteAIKey();

void saveValue(const QString& value, const QString& account);
std::optional<QString> loadValue(const QString& account);
void deleteValue(const QString& account);

// Forgets the signed-in user: the token, user id, e-mail address and
// assistant key, in that order. Connector secrets stay.
void deleteAll();

// Runs `work` (keychain calls, which may wait minutes while the store asks
// the user for a password) on a thread of its own and answers its result
// through the future, so the window's thread awaits it instead of waiting.
// The thread ends with the work; a program that quits first does not wait
// for it. `work` captures only plain values.
template <class Work>
QFuture<std::invoke_result_t<Work>> offThread(Work work)
{
    QPromise<std::invoke_result_t<Work>> promise;
    QFuture<std::invoke_result_t<Work>> future = promise.future();
    promise.start();
    std::thread([promise = std::move(promise), work = std::move(work)]() mutable {
        promise.addResult(work());
        promise.finish();
    }).detach();
    return future;
}

}  // namespace KeychainHelper

}  // namespace wendril
