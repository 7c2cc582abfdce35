/*
 * Reads and writes the count nested in a bulk sync reply: {"data":{"synced":3}} becomes synced 3,
 * and toJson builds the same shape again.
 */
#include "api/BulkSync.h"

namespace wendril {

SyncResponse SyncResponse::fromJson(const QJsonValue& value)
{
    const QJsonObject data = Wire::requiredObject(Wire::object(value, QString()), TopLevelKeys::data, QString());
    return SyncResponse{Required<qint64>::read(Wire::member(data, DataKeys::synced, TopLevelKeys::data))};
}

QJsonObject SyncResponse::toJson() const
{
    return QJsonObject{{TopLevelKeys::data, QJsonObject{{DataKeys::synced, synced}}}};
}

}  // namespace wendril
