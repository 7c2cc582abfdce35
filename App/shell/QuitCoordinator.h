#pragma once

#include "providers/MCPServerRegistry.h"
#include "providers/ProcessTransport.h"
#include "state/AppState.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

namespace wendril {


// Every way out of the program goes through here: the Quit command,
// closing the main window and SIGTERM. A quit saves the open detail
// panel's edits, discards the open task when it is a blank draft the user
// never wrote, and stops the sync timer at once, then waits for a running
// sync cycle at most `syncWait` seconds and for the assistant's servers to
// disconnect at most `disconnectWaitMilliseconds` (long enough for a server
// that ignores SIGTERM to be killed and reaped), kills whatever server group
// is still running, and then ends the program.
// The answer is always yes; a second request while one runs is ignored.
class QuitCoordinator : public QObject {
    Q_OBJECT

public:
    static constexpr double syncWait = 3;
    static constexpr int disconnectWaitMilliseconds =
        int(ProcessTransportSettings::defaultTerminateGrace * 1000) + ProcessTransportSettings::reapMilliseconds;

    // `terminate` ends the program (the event loop's exit).
    explicit QuitCoordinator(std::function<void()> terminate, QObject* parent = nullptr);

    // The signed-in session's state, followed by the main window.
    void setAppState(AppState* state) { appState_ = state; }
    AppState* appState() const { return appState_; }

    void requestQuit();
    bool isQuitting() const { return quitting_; }

Q_SIGNALS:
    // Just before `terminate` runs.
    void finishing();

private:
    QCoro::Task<> finish();
    static QCoro::Task<> disconnect(QPointer<MCPServerRegistry> registry, std::shared_ptr<bool> done);

    std::function<void()> terminate_;
    QPointer<AppState> appState_;
    bool quitting_ = false;
};

}  // namespace wendril
