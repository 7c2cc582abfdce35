#pragma once

#include "platform/Keychain.h"

#include <chrono>

namespace wendril {

// The platform's own secret store (the Secret Service on Linux, the system
// keychain elsewhere) under one service name. Never a plain file: when no
// secret store answers, saves fail and loads give nothing.
//
// Every call blocks until the store has answered. The store's jobs are
// asynchronous and share one process-wide queue that is not thread-safe, so
// they all run on one dedicated thread; callers on any thread wait there.
class SystemKeychain final : public KeychainStore {
public:
    // How long a call waits for the store, e.g. while it asks the user to
    // unlock it. A save that runs out of time fails; a load gives nothing.
    static constexpr std::chrono::milliseconds defaultPatience = std::chrono::minutes(2);

    explicit SystemKeychain(QString service, std::chrono::milliseconds patience = defaultPatience);

    QString service() const { return service_; }

    // Replaces the item in one step, so a refused save leaves the previous
    // value in place. The status of a refusal is the store's error code
    // (QKeychain::Error).
    void saveValue(const QString& value, const QString& account) override;
    // Bytes that are not UTF-8 read as no value.
    std::optional<QString> loadValue(const QString& account) const override;
    void deleteValue(const QString& account) override;

private:
    QString service_;
    std::chrono::milliseconds patience_;
};

}  // namespace wendril
