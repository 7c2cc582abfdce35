/*
 * Preferences live in one hash behind a mutex, and values are checked and normalised on the way
 * in, so reads return them unchanged.
 */
#include "platform/MemoryPreferenceStore.h"

namespace wendril {

QVariant MemoryPreferenceStore::value(const QString& key) const
{
    std::lock_guard lock(mutex_);
    return values_.value(key);
}

bool MemoryPreferenceStore::setValue(const QString& key, const QVariant& value)
{
    if (!isSupported(value))
        return false;
    std::lock_guard lock(mutex_);
    // Integers of every width read back alike, as from the file store.
    const int id = value.metaType().id();
    // Relies on the `isSupported` check above: with these five types ruled out only integers
    // remain, so a Short 7 is stored as a LongLong 7.
    const bool isInteger = id != QMetaType::Bool && id != QMetaType::Double && id != QMetaType::QString
        && id != QMetaType::QStringList && id != QMetaType::QByteArray;
    values_.insert(key, isInteger ? QVariant(value.toLongLong()) : value);
    return true;
}

void MemoryPreferenceStore::remove(const QString& key)
{
    std::lock_guard lock(mutex_);
    values_.remove(key);
}

}  // namespace wendril
