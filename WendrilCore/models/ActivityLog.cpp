/*
 * Builds locally made history events and turns a map of variants into the JSON text stored as
 * their details. The conversion is recursive: a map or list hands each element to `jsonOf`, which
 * picks a case by runtime type and calls back into the container helpers for nested values. An
 * absent result anywhere travels straight up, so one value without a JSON form leaves the whole
 * text absent rather than partly written.
 */
#include "models/ActivityLog.h"

#include "models/ClientIds.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>
#include <QVariantHash>
#include <QVariantList>

#include <cmath>
#include <limits>

namespace wendril {

QString ActivityLog::newId()
{
    return ClientIds::newUppercaseId();
}

ActivityLog ActivityLog::makeLocal(const QString& taskId, const QString& action, const QString& actor,
    const QString& context, const std::optional<QString>& details, const QDateTime& timestamp)
{
    // Designated initialisers must follow the field order of the struct, so reordering the fields
    // there means reordering them here. `details` is stored as given; nothing here checks that it
    // is JSON.
    return ActivityLog{.id = newId(),
        .taskId = taskId,
        .action = action,
        .actor = actor,
        .context = context,
        .details = details,
        .timestamp = timestamp,
        .isSynced = false};
}

namespace {

// Declared ahead because the list and map helpers call it for their elements while its own
// definition below calls them.
std::optional<QJsonValue> jsonOf(const QVariant& value);

std::optional<QJsonValue> jsonOf(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::Double:
        // A QJsonValue can hold NaN or infinity, but QJsonDocument would write it as null, so it
        // is refused here, at any depth.
        if (!std::isfinite(value.toDouble()))
            return std::nullopt;
        return value;
    case QJsonValue::Array: {
        QJsonArray array;
        for (const QJsonValue& element : value.toArray()) {
            std::optional<QJsonValue> converted = jsonOf(element);
            if (!converted)
                return std::nullopt;
            array.append(*converted);
        }
        return array;
    }
    case QJsonValue::Object: {
        const QJsonObject source = value.toObject();
        QJsonObject object;
        for (auto it = source.begin(); it != source.end(); ++it) {
            std::optional<QJsonValue> converted = jsonOf(it.value());
            if (!converted)
                return std::nullopt;
            object.insert(it.key(), *converted);
        }
        return object;
    }
    default:
        return value;
    }
}

template <class Map>
std::optional<QJsonValue> jsonOfMap(const Map& map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) {
        std::optional<QJsonValue> converted = jsonOf(it.value());
        if (!converted)
            return std::nullopt;
        object.insert(it.key(), *converted);
    }
    return object;
}

std::optional<QJsonValue> jsonOfList(const QVariantList& list)
{
    QJsonArray array;
    for (const QVariant& element : list) {
        std::optional<QJsonValue> converted = jsonOf(element);
        if (!converted)
            return std::nullopt;
        array.append(*converted);
    }
    return array;
}

// Only values that JSON writes and reads back as the same value; anything
// else (dates, blobs, URLs, non-finite numbers) has no JSON form.
std::optional<QJsonValue> jsonOf(const QVariant& value)
{
    // An invalid variant counts as null and keeps its key, unlike an undefined QJsonValue, which
    // makes the conversion fail.
    if (!value.isValid())
        return QJsonValue(QJsonValue::Null);
    switch (value.typeId()) {
    case QMetaType::Nullptr:
        return QJsonValue(QJsonValue::Null);
    case QMetaType::Bool:
        return QJsonValue(value.toBool());
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        // Kept as a 64-bit integer: through a double, 9007199254740993 would come back as
        // 9007199254740992.
        return QJsonValue(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        // 9223372036854775807 still passes; one more would turn negative in the cast below, so it
        // is refused.
        if (number > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return QJsonValue(qint64(number));
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return std::nullopt;
        return QJsonValue(number);
    }
    case QMetaType::QString:
        return QJsonValue(value.toString());
    case QMetaType::QStringList:
        return QJsonValue(QJsonArray::fromStringList(value.toStringList()));
    case QMetaType::QVariantList:
        return jsonOfList(value.toList());
    case QMetaType::QVariantMap:
        return jsonOfMap(value.toMap());
    case QMetaType::QVariantHash:
        return jsonOfMap(value.toHash());
    case QMetaType::QJsonValue:
        // Goes to the QJsonValue overload, which searches nested arrays and objects for non-finite
        // numbers.
        return jsonOf(value.toJsonValue());
    case QMetaType::QJsonObject:
        return jsonOf(QJsonValue(value.toJsonObject()));
    case QMetaType::QJsonArray:
        return jsonOf(QJsonValue(value.toJsonArray()));
    default:
        return std::nullopt;
    }
}

}  // namespace

std::optional<QString> ActivityLog::detailsJSON(const QVariantMap& details)
{
    // An empty map gives "{}", not an absent result. A map with b = 1 and a = [true, null] gives
    // {"a":[true,null],"b":1}.
    const std::optional<QJsonValue> object = jsonOfMap(details);
    if (!object)
        return std::nullopt;
    // QJsonObject keeps its keys sorted, at every depth, and writes them so.
    return QString::fromUtf8(QJsonDocument(object->toObject()).toJson(QJsonDocument::Compact));
}

}  // namespace wendril

WENDRIL_INSTANTIATE_RECORD_FUNCTIONS(wendril::ActivityLog);
