/*
 * Decides which types a preference may hold and builds the typed reads on the virtual `value`.
 * Each read tests the stored type before converting, since QVariant would otherwise turn a string
 * "1" into the number 1. An absent key gives an invalid variant, which fails these tests and so
 * reads as absent.
 */
#include "platform/PreferenceStore.h"

#include <limits>

namespace wendril {

namespace {
// Bool is left out on purpose of the type rules: a stored true must not read back as the integer
// 1.
bool isIntegerType(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort: return true;
    default: return false;
    }
}
}  // namespace

bool PreferenceStore::isSupported(const QVariant& value)
{
    const int id = value.metaType().id();
    // Unsigned 64-bit values need a range check as well: 9223372036854775807 is accepted, one more
    // would not fit in qint64 and is refused.
    if (id == QMetaType::ULongLong || id == QMetaType::ULong)
        return value.toULongLong() <= quint64(std::numeric_limits<qint64>::max());
    return id == QMetaType::Bool || isIntegerType(id) || id == QMetaType::Double || id == QMetaType::QString
        || id == QMetaType::QStringList || id == QMetaType::QByteArray;
}

std::optional<QString> PreferenceStore::string(const QString& key) const
{
    const QVariant v = value(key);
    if (v.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<bool> PreferenceStore::boolean(const QString& key) const
{
    const QVariant v = value(key);
    if (v.metaType().id() != QMetaType::Bool)
        return std::nullopt;
    return v.toBool();
}

std::optional<qint64> PreferenceStore::integer(const QString& key) const
{
    return asInteger(value(key));
}

std::optional<double> PreferenceStore::number(const QString& key) const
{
    return asNumber(value(key));
}

std::optional<qint64> PreferenceStore::asInteger(const QVariant& v)
{
    if (!isIntegerType(v.metaType().id()))
        return std::nullopt;
    return v.toLongLong();
}

std::optional<double> PreferenceStore::asNumber(const QVariant& v)
{
    if (v.metaType().id() != QMetaType::Double && !isIntegerType(v.metaType().id()))
        return std::nullopt;
    // A double holds integers exactly only up to 2^53, so larger ones may come back rounded;
    // `asInteger` keeps them exact.
    return v.toDouble();
}

std::optional<QStringList> PreferenceStore::stringList(const QString& key) const
{
    const QVariant v = value(key);
    if (v.metaType().id() != QMetaType::QStringList)
        return std::nullopt;
    return v.toStringList();
}

}  // namespace wendril
