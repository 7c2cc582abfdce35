#pragma once

// The signed-in session's services that the application state holds and
// the start-up and quit drive, kept to what those need until their own
// parts fill them out: the integration manager.

#include "pemmo/AIToolExecutor.h"
#include "providers/MCPServerRegistry.h"
#include "stores/GoalStore.h"

#include "api/WendrilAPI.h"
#include "database/DatabaseManager.h"
#include "goals/GoalIdRedirects.h"
#include "models/Goal.h"
#include "models/IntegrationSession.h"
#include "sql/DatabaseWriter.h"
#include "things/ThingsBridge.h"

#include <QObject>
#include <QPointer>
#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace wendril {

class FeedbackSubmitter;
namespace stores {
class FolderStore;
class ProjectStore;
class TaskStore;
}  // namespace stores

// The user's integration sessions from the backend.
class IntegrationManager : public QObject {
    Q_OBJECT

public:
    explicit IntegrationManager(WendrilAPI& api, QObject* parent = nullptr);

    const std::vector<IntegrationSession>& sessions() const { return sessions_; }
    // Reloads the sessions; a failure is logged and keeps the old list.
    QCoro::Task<> refreshSessions();
    // Restarts the Things 3 bridge when a Things session is connected.
    QCoro::Task<> resumeThingsSync();
    // The running Things 3 bridge; none while Things is not connected.
    QPointer<ThingsBridge> thingsBridge;

Q_SIGNALS:
    void sessionsChanged();

private:
    WendrilAPI& api_;
    std::vector<IntegrationSession> sessions_;
};

}  // namespace wendril
