/*
 * Wraps a preference store, passing reads and writes through and announcing changed keys.
 * Followers connect to that announcement and filter it by key.
 */
#include "utilities/ObservedPreferences.h"

namespace wendril::utilities {

ObservedPreferences::ObservedPreferences(PreferenceStore& store, QObject* parent) : QObject(parent), store_(store) {}

QVariant ObservedPreferences::value(const QString& key) const
{
    return store_.value(key);
}

bool ObservedPreferences::setValue(const QString& key, const QVariant& value)
{
    const bool written = store_.setValue(key, value);
    // A failed write is not announced, so followers do not refresh for a value that was not
    // stored.
    if (written)
        Q_EMIT changed(key);
    return written;
}

void ObservedPreferences::remove(const QString& key)
{
    store_.remove(key);
    Q_EMIT changed(key);
}

void followPreferences(QObject* owner, const PreferenceStore& preferences, QStringList keys, std::function<void()> refresh)
{
    // Only the program's shared store tells of its changes; an object built
    // over another store shows what it read.
    auto* observed = dynamic_cast<const ObservedPreferences*>(&preferences);
    if (!observed)
        return;
    // The queued connection lets the writer finish before the refresh runs in the owner's thread,
    // and it ends with the owner. Two followed keys written in a row cause two refreshes.
    QObject::connect(observed, &ObservedPreferences::changed, owner,
        [keys = std::move(keys), refresh = std::move(refresh)](const QString& key) {
            if (keys.contains(key))
                refresh();
        },
        Qt::QueuedConnection);
}

}  // namespace wendril::utilities
