#pragma once

#include "platform/PreferenceStore.h"

#include <QHash>

#include <mutex>

namespace wendril {

// Preferences held in memory only: for tests and for runs that must not
// touch the user's files.
class MemoryPreferenceStore final : public PreferenceStore {
public:
    QVariant value(const QString& key) const override;
    bool setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

private:
    mutable std::mutex mutex_;
    QHash<QString, QVariant> values_;
};

}  // namespace wendril
