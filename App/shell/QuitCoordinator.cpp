#include "shell/QuitCoordinator.h"

#include "detail/DetailEditBuffer.h"
#include "pemmo/AISessionManager.h"
#include "providers/MCPServerRegistry.h"
#include "state/AppState.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "state/StateLogging.h"
#include "stores/TaskStore.h"
#include "sync/SyncEngine.h"

#include <QDeadlineTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>

namespace wendril {

QuitCoordinator::QuitCoordinator(std::function<void()> terminate, QObject* parent)
    : QObject(parent), terminate_(std::move(terminate))
{
}

void QuitCoordinator::requestQuit()
{
    if (quitting_) {
        qCInfo(logAppUI) << "Quit already in progress; request ignored";
        return;
    }
    quitting_ = true;
    // Before anything waits: pending edits are saved and no new cycle starts.
    if (appState_) {
        if (appState_->sidebar().detailEditsFlush)
            appState_->sidebar().detailEditsFlush(std::nullopt);
        // The open draft goes as it would when its row is left, unless the
        // flush kept typed text for it.
        if (const std::optional<QString> shown = appState_->selection().selectedTaskId();
            shown && !detail::DetailPendingEdits::of(*appState_).holds(*shown))
            appState_->taskStore().discardIfAbandonedDraft(*shown);
        appState_->syncEngine().stopSync();
    }
    [[maybe_unused]] auto finishing = finish();
}

QCoro::Task<> QuitCoordinator::disconnect(QPointer<MCPServerRegistry> registry, std::shared_ptr<bool> done)
{
    if (registry) {
        auto disconnecting = registry->disconnectAll();
        co_await disconnecting;
    }
    *done = true;
}

QCoro::Task<> QuitCoordinator::finish()
{
    // The reply always comes from the event loop, never inside the request.
    auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await turn;
    if (appState_) {
        auto idle = appState_->syncEngine().waitUntilIdle(syncWait);
        co_await idle;
    }
    if (appState_) {
        auto done = std::make_shared<bool>(false);
        [[maybe_unused]] auto disconnecting =
            disconnect(QPointer<MCPServerRegistry>(&appState_->aiSessionManager().mcpRegistry()), done);
        // A server that hangs never holds the quit beyond the bound, which
        // is kept by the clock: a busy loop makes each short pause longer.
        const QDeadlineTimer bound(disconnectWaitMilliseconds, Qt::PreciseTimer);
        while (!*done && !bound.hasExpired()) {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(std::min<qint64>(50, bound.remainingTime())));
            co_await pause;
        }
        if (!*done)
            qCWarning(logAppUI) << "The assistant's servers did not disconnect in time; quitting anyway";
    }
    // No server outlives the program, however its stop went.
    ProcessTransport::killEveryGroup();
    Q_EMIT finishing();
    if (terminate_)
        terminate_();
}

}  // namespace wendril
