#pragma once

#include "things/ThingsModel.h"
#include "things/ThingsWire.h"
#include "things/ThingsWriteFailure.h"
#include "things/WriteInstruction.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <map>
#include <stdexcept>
#include <vector>

namespace wendril {

// A backend call of the bridge that failed: the sentence the user sees. The
// adapter over the REST client turns the client's errors into it, so the
// bridge needs no part of the client.
class ThingsCallError : public std::runtime_error {
public:
    explicit ThingsCallError(const QString& description) : std::runtime_error(description.toStdString()) {}
    QString description() const { return QString::fromUtf8(what()); }
};

// The backend's Things calls. Both throw ThingsCallError (or any
// std::exception) on failure.
class ThingsBridgeAPI {
public:
    virtual ~ThingsBridgeAPI() = default;
    virtual QCoro::Task<ThingsSyncResponse> sync(ThingsSyncRequestBody body) = 0;
    virtual QCoro::Task<ThingsReconcileResponse> reconcile(ThingsReconcileRequest request) = 0;
};

struct ThingsUuids {
    QStringList taskUuids;
    QStringList projectUuids;
};

// Reads Things' database.
class ThingsBridgeReader {
public:
    virtual ~ThingsBridgeReader() = default;
    // Throws on a database that cannot be read.
    virtual ThingsSnapshot snapshot() = 0;
    // Never throws: two empty lists when the read fails.
    virtual ThingsUuids allUuids() = 0;
};

// What one run of a write instruction came to.
struct ThingsBatchResult {
    std::vector<ThingsCreatedMapping> createdMappings;
    QStringList written;
    std::vector<ThingsFailedWrite> failures;
    // Fields where Things' own value stood, by Things id.
    std::map<QString, QStringList> thingsWon;
    QStringList needsSnapshot;

    friend bool operator==(const ThingsBatchResult&, const ThingsBatchResult&) = default;
};

// Writes into Things 3. Never throws: every problem is in the result.
class ThingsBridgeWriter {
public:
    virtual ~ThingsBridgeWriter() = default;
    virtual QCoro::Task<ThingsBatchResult> executeInstructions(WriteInstruction instruction) = 0;
};

}  // namespace wendril
