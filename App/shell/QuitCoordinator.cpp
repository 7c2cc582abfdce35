#include "shell/QuitCoordinator.h"

#include "design/Surfaces.h"
#include "detail/DetailEditBuffer.h"
#include "notes/NoteFileUploads.h"
#include "pemmo/AISessionManager.h"
#include "providers/MCPServerRegistry.h"
#include "state/AppState.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "state/StateLogging.h"
#include "stores/TaskStore.h"
#include "sync/SyncEngine.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPushButton>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace wendril {

QuitCoordinator::QuitCoordinator(std::function<void()> terminate, QObject* parent)
    : QObject(parent), terminate_(std::move(terminate))
{
}

void QuitCoordinator::requestQuit()
{
    begin(/*mayAsk=*/true);
}

void QuitCoordinator::requestQuitUnasked()
{
    begin(/*mayAsk=*/false);
}

QString QuitCoordinator::unsentFilesQuestion(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 file hasn't uploaded. Quit anyway?")
                      : QStringLiteral("%1 files haven't uploaded. Quit anyway?").arg(count);
}

void QuitCoordinator::begin(bool mayAsk)
{
    if (quitting_) {
        if (mayAsk || !mayAsk_) {
            qCInfo(logAppUI) << "Quit already in progress; request ignored";
            return;
        }
        // Nobody is there to answer: the quit under way asks no more.
        mayAsk_ = false;
        if (question_)
            endUnasked(asked_);
        return;
    }
    quitting_ = true;
    mayAsk_ = mayAsk;
    // Before anything waits: pending edits are saved and no new cycle starts.
    if (appState_) {
        if (appState_->sidebar().detailEditsFlush)
            appState_->sidebar().detailEditsFlush(std::nullopt);
        // The open draft goes as it would when its row is left, unless the
        // flush kept typed text for it.
        if (const std::optional<QString> shown = appState_->selection().selectedTaskId();
            shown && !detail::DetailPendingEdits::of(*appState_).holds(*shown))
            appState_->taskStore().discardIfAbandonedDraft(*shown);
        resumesSync_ = appState_->syncEngine().isRunning();
        appState_->syncEngine().stopSync();
    }
    [[maybe_unused]] auto finishing = finish();
}

void QuitCoordinator::endUnasked(qsizetype unsent)
{
    if (question_) {
        // Closed by the quit, the question answers nothing.
        QObject::disconnect(question_, nullptr, this, nullptr);
        question_->close();
        question_ = nullptr;
    }
    qCWarning(logAppUI) << "Quitting with" << unsent << "files not uploaded";
    [[maybe_unused]] auto ending = end();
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
    // The cycle and the uploads share the one bound.
    const QDeadlineTimer bound(qint64(syncWait * 1000), Qt::PreciseTimer);
    if (appState_) {
        auto idle = appState_->syncEngine().waitUntilIdle(syncWait);
        co_await idle;
    }
    const auto uploading = [this] {
        if (!appState_)
            return false;
        const QList<NoteFileUploads::Upload>& uploads = appState_->noteFiles().uploads();
        return std::any_of(uploads.begin(), uploads.end(),
            [](const NoteFileUploads::Upload& upload) { return upload.state == NoteFileUploads::Upload::State::Uploading; });
    };
    while (uploading() && !bound.hasExpired()) {
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(std::min<qint64>(50, bound.remainingTime())));
        co_await pause;
    }
    // Nothing keeps an upload across a restart.
    const qsizetype unsent = appState_ ? appState_->noteFiles().uploads().size() : 0;
    if (unsent > 0 && mayAsk_) {
        askAboutUnsentFiles(unsent, [self = QPointer<QuitCoordinator>(this)](bool quits) {
            if (!self)
                return;
            self->question_ = nullptr;
            if (quits) {
                [[maybe_unused]] auto ending = self->end();
                return;
            }
            self->quitting_ = false;
            if (self->appState_ && std::exchange(self->resumesSync_, false)) {
                [[maybe_unused]] auto resuming = self->appState_->syncEngine().retryNow();
            }
        });
        co_return;
    }
    if (unsent > 0)
        qCWarning(logAppUI) << "Quitting with" << unsent << "files not uploaded";
    co_await end();
}

void QuitCoordinator::askAboutUnsentFiles(qsizetype count, std::function<void(bool)> answer)
{
    QWidget* over = window_ ? window_.data() : QApplication::activeWindow();
    QMessageBox* dialog = design::askQuestion(
        over, {QMessageBox::NoIcon, QStringLiteral("Files Not Uploaded"), unsentFilesQuestion(count)});
    QPushButton* confirm = dialog->addButton(QStringLiteral("Quit Anyway"), QMessageBox::DestructiveRole);
    QPushButton* cancel = dialog->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    question_ = dialog;
    asked_ = count;
    // Closed any way but by its confirmation, the program stays.
    QObject::connect(dialog, &QMessageBox::finished, this,
        [dialog, confirm, answer = std::move(answer)] { answer(dialog->clickedButton() == confirm); });
    dialog->open();
}

QCoro::Task<> QuitCoordinator::end()
{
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
