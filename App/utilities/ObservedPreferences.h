#pragma once

// The program's preference store as its windows share it: every key written
// or removed through it is told (`changed`), so that a window showing a
// preference follows a change made elsewhere in the program (the assistant
// setting the wrap-up hour while the settings window is open). Writes by
// other processes are not seen.

#include "platform/PreferenceStore.h"

#include <QObject>
#include <QStringList>

#include <functional>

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

// Runs `refresh` on the main thread, on its next turn, after any of `keys`
// was written through the program's shared preferences (by this window or
// by any other object of the program), for as long as `owner` lives.
void followPreferences(QObject* owner, const PreferenceStore& preferences, QStringList keys, std::function<void()> refresh);

}  // namespace wendril::utilities
