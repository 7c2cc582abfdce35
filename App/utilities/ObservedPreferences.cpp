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
    if (written)
        Q_EMIT changed(key);
    return written;
}

void ObservedPreferences::remove(const QString& key)
{
    store_.remove(key);
    Q_EMIT changed(key);
}

}  // namespace wendril::utilities
