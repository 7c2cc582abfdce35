#pragma once

// The program's preference store as its windows share it: every key written
// or removed through it is told (`changed`), so that a window showing a
// preference follows a change made elsewhere in the program (the assistant
// setting the wrap-up hour while the settings window is open). Writes by
// other processes are not seen.

#include "platform/PreferenceStore.h"

#include <QObject>

namespace wendril::utilities {

class ObservedPreferences final : public QObject, public PreferenceStore {
    Q_OBJECT

public:
    explicit ObservedPreferences(PreferenceStore& store, QObject* parent = nullptr);

    QVariant value(const QString& key) const override;
    bool setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

Q_SIGNALS:
    // On the writing thread; receivers elsewhere get it queued.
    void changed(const QString& key);

private:
    PreferenceStore& store_;
};

}  // namespace wendril::utilities
