/*
 * The handlers are static and have no object to work on, so the socket pair and the waiting signal
 * are file-wide state shared by handle, unanswered and readPipe. The first signal starts an alarm;
 * readPipe cancels it and emits, or else unanswered lets the signal's default action end the
 * process.
 */
#include "shell/TerminationSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wendril {

namespace {

int pipeEnds[2] = {-1, -1};
// The signal that waits for the event loop, 0 when none does.
volatile sig_atomic_t waiting = 0;

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    // Without the pair no handler is installed, so both signals keep the action they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0)
        return;
    ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK);
    notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);

    struct sigaction action = {};
    action.sa_handler = &TerminationSignals::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    struct sigaction alarm = {};
    alarm.sa_handler = &TerminationSignals::unanswered;
    sigemptyset(&alarm.sa_mask);
    ::sigaction(SIGALRM, &alarm, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    ::alarm(0);
    waiting = 0;
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGALRM, SIG_DFL);
    for (int& end : pipeEnds) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void TerminationSignals::handle(int signal)
{
    const char byte = 1;
    // Only async-signal-safe calls here; a full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
    // A repeat neither replaces the first signal nor restarts the alarm, so repeats cannot put off
    // the end.
    if (waiting == 0) {
        waiting = signal;
        ::alarm(answerSeconds);
    }
}

void TerminationSignals::unanswered(int)
{
    const int signal = waiting;
    if (signal == 0)
        return;
    // The event loop never came round: the signal's own way out.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void TerminationSignals::readPipe()
{
    ::alarm(0);
    waiting = 0;
    char buffer[16];
    // Signals that arrived before this read are drained together and give one emission; the
    // non-blocking end stops the loop once it is empty.
    while (::read(pipeEnds[1], buffer, sizeof buffer) > 0) {
    }
    Q_EMIT terminationRequested();
}

}  // namespace wendril
