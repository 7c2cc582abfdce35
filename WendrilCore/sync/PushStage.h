#pragma once

#include "sync/SyncState.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QObject;

namespace wendril {

class Clock;
class DatabaseManager;
class ErrorTracker;
class WendrilAPI;

// What every stage of the sync engine works through. The stages keep
// references: the engine that builds them owns all of it and outlives them.
struct SyncServices {
    WendrilAPI& api;
    DatabaseManager& db;
    ErrorTracker& errorTracker;
    const Clock& clock;
    // The object a pending call is tied to: its reply is dropped once the
    // object is gone.
    const QObject* guard = nullptr;
};

// What the pull of this cycle learnt about the backend, read by the push.
struct PushContext {
    GoalModelSupport goalModelSupport = GoalModelSupport::Unknown;
    FolderProjectAPISupport folderProjectAPISupport = FolderProjectAPISupport::Unknown;
    FollowUpAPISupport followUpAPISupport = FollowUpAPISupport::Unknown;
    // When this push began: what the repeat-rule drain stamps its moves with.
    QDateTime startedAt;
};

// One kind of work of the push: it sends its own rows, handles and logs
// their failures itself and never throws. `run` returns the reason of the
// last failure a later push may cure (none when all went, or when every
// failure was terminal and has been dealt with).
class PushStage {
public:
    virtual ~PushStage() = default;
    // The kind of record its failures count against (PushKinds).
    virtual const QString& kind() const = 0;
    virtual QCoro::Task<std::optional<QString>> run(PushContext context) = 0;
    // Whether the last run ended because the push was cancelled: that
    // leaves no trace, and the push ends there.
    virtual bool wasCancelled() const { return false; }
};

// A stage that is one operation of a larger object: the pillar and project
// push and the task push each have steps filed under their own kinds, and
// the push runs each such step in its place.
class PushStep final : public PushStage {
public:
    using Run = std::function<QCoro::Task<std::optional<QString>>(PushContext context)>;

    PushStep(const QString& kind, Run run) : kind_(kind), run_(std::move(run)) {}

    const QString& kind() const override { return kind_; }
    QCoro::Task<std::optional<QString>> run(PushContext context) override { return run_(context); }

private:
    QString kind_;
    Run run_;
};

}  // namespace wendril
