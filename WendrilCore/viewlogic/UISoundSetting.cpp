/*
 * Picks the first of two stored values that reads as a flag, and falls back to on.
 */
#include "viewlogic/UISoundSetting.h"

#include <optional>

namespace wendril::UISoundSetting {

namespace {

// Empty means the value says nothing, which is not the same as off: a text "0" gives empty and so
// does not turn sounds off.
std::optional<bool> flag(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong() != 0 || value.toULongLong() != 0;
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble() != 0;
    default:
        return std::nullopt;
    }
}

}  // namespace

bool isEnabled(const QVariant& globalValue, const QVariant& legacyValue)
{
    // Tests that a flag is present, not that it is true: a global off wins over a legacy on.
    if (const std::optional<bool> global = flag(globalValue))
        return *global;
    if (const std::optional<bool> legacy = flag(legacyValue))
        return *legacy;
    return true;
}

bool isEnabled(const PreferenceStore& globalDomain, const PreferenceStore& legacyDomain)
{
    return isEnabled(globalDomain.value(key), legacyDomain.value(key));
}

}  // namespace wendril::UISoundSetting
