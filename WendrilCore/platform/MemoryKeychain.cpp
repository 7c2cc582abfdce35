/*
 * Account values live in one hash behind a mutex. A stored refusal status makes a save throw
 * before the insert, which is what leaves the previous value in place; loads and deletes don't
 * consult it.
 */
#include "platform/MemoryKeychain.h"

namespace wendril {

void MemoryKeychain::saveValue(const QString& value, const QString& account)
{
    std::lock_guard lock(mutex_);
    if (refusal_)
        throw KeychainError::saveFailed(*refusal_);
    values_.insert(account, value);
}

std::optional<QString> MemoryKeychain::loadValue(const QString& account) const
{
    std::lock_guard lock(mutex_);
    const auto found = values_.constFind(account);
    if (found == values_.constEnd())
        return std::nullopt;
    return *found;
}

void MemoryKeychain::deleteValue(const QString& account)
{
    std::lock_guard lock(mutex_);
    values_.remove(account);
}

void MemoryKeychain::refuseSaves(std::optional<qint32> status)
{
    std::lock_guard lock(mutex_);
    refusal_ = status;
}

}  // namespace wendril
