#pragma once

#include "platform/Keychain.h"

#include <QHash>

#include <mutex>

namespace wendril {

// Secrets held in memory only: for tests and for runs that must not touch
// the user's keychain. It can be told to refuse saves, as a locked keychain
// does.
class MemoryKeychain final : public KeychainStore {
public:
    void saveValue(const QString& value, const QString& account) override;
    std::optional<QString> loadValue(const QString& account) const override;
    void deleteValue(const QString& account) override;

    // From now on every save fails with `status` and keeps the previous
    // value, as the real keychain does; absent accepts saves again.
    void refuseSaves(std::optional<qint32> status);

private:
    mutable std::mutex mutex_;
    QHash<QString, QString> values_;
    std::optional<qint32> refusal_;
};

}  // namespace wendril
