#pragma once

#include "providers/MCPServerRegistry.h"
#include "providers/ProcessTransport.h"
#include "state/AppState.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QMessageBox;

namespace wendril {


// Every way out of the program goes through here: the Quit command,
// closing the main window and SIGTERM. A quit saves the open detail
// panel's edits, discards the open task when it is a blank draft the user
// never wrote, and stops the sync timer at once, then waits for a running
// sync cycle and for the notes' uploads at most `syncWait` seconds in all.
// Files still uploading or failed are lost with the program: a quit the
// user asked for asks first, and Cancel keeps the program running. Then it
// waits for the assistant's servers to disconnect at most
// `disconnectWaitMilliseconds` (long enough for a server that ignores
// SIGTERM to be killed and reaped), kills whatever server group is still
// running, and ends the program. A second request while one runs is ignored,
// except a termination signal's: it never asks, so it takes the question
// away from a quit that is asking, or would ask, and ends that quit within
// its bound.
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

    // The window the question about unsent files is asked over.
    void setWindow(QWidget* window) { window_ = window; }

    // The user's quit: it may ask about files that did not upload.
    void requestQuit();
    // A quit nobody can be asked about (a termination signal).
    void requestQuitUnasked();
    bool isQuitting() const { return quitting_; }

    // "2 files haven't uploaded. Quit anyway?"
    static QString unsentFilesQuestion(qsizetype count);

Q_SIGNALS:
    // Just before `terminate` runs.
    void finishing();

private:
    void begin(bool mayAsk);
    QCoro::Task<> finish();
    // The question goes unanswered and the files are lost with the program.
    void endUnasked(qsizetype unsent);
    // Answers through `answer`: true to quit.
    void askAboutUnsentFiles(qsizetype count, std::function<void(bool)> answer);
    QCoro::Task<> end();
    static QCoro::Task<> disconnect(QPointer<MCPServerRegistry> registry, std::shared_ptr<bool> done);

    std::function<void()> terminate_;
    QPointer<AppState> appState_;
    QPointer<QWidget> window_;
    bool quitting_ = false;
    // The running quit may still ask about files.
    bool mayAsk_ = true;
    // The question it asks, while it is open.
    QPointer<QMessageBox> question_;
    qsizetype asked_ = 0;
    // Sync ran before the quit stopped it, and runs again when it is cancelled.
    bool resumesSync_ = false;
};

}  // namespace wendril
