#pragma once

#include <QString>

#include <optional>
#include <stdexcept>
#include <string>

namespace wendril {

// The keychain refused to store an item. A failed save leaves the account
// as it was: items are replaced in one step, never removed and then added,
// so a refused save cannot lose the previous value (such as the sign-in
// token).
class KeychainError : public std::runtime_error {
public:
    enum class Kind { SaveFailed };

    static KeychainError saveFailed(qint32 status) { return KeychainError(Kind::SaveFailed, status); }

    Kind kind() const { return kind_; }
    // The keychain's own status code of the failed add.
    qint32 status() const { return status_; }

private:
    KeychainError(Kind kind, qint32 status)
        : std::runtime_error("keychain save failed with status " + std::to_string(status)), kind_(kind), status_(status)
    {
    }

    Kind kind_;
    qint32 status_;
};

// The user's secrets (sign-in token, assistant key, connector secrets): text
// values kept outside the database, one per account name, under the
// environment's own keychain service. Safe to call from any thread.
class KeychainStore {
public:
    virtual ~KeychainStore() = default;

    // Replaces the account's item; throws KeychainError when the keychain
    // refuses, and the previous value stays. The empty text is a value like
    // any other.
    virtual void saveValue(const QString& value, const QString& account) = 0;
    // The account's text; absent when there is no item or it cannot be read.
    // Never throws.
    virtual std::optional<QString> loadValue(const QString& account) const = 0;
    // Removes the account's item; a missing one is no error. Never throws.
    virtual void deleteValue(const QString& account) = 0;
};

}  // namespace wendril
