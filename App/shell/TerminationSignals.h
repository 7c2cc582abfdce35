#pragma once

#include <QObject>

class QSocketNotifier;

namespace wendril {

// SIGTERM and SIGINT as a signal on the main thread: the handler only writes
// one byte to a pipe, and the event loop reads it (the self-pipe trick), so
// the quit runs as ordinary main-thread code. Should the event loop not read
// it within `answerSeconds` (the main thread stuck in long work), the signal
// ends the program as if no handler were installed. One per process.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    static constexpr unsigned answerSeconds = 3;

    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void terminationRequested();

private:
    static void handle(int signal);
    static void unanswered(int signal);
    void readPipe();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace wendril
