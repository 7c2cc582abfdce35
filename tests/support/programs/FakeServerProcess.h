#pragma once

// What the fake servers that run as programs of their own share: the end on
// SIGTERM or SIGINT, and the request log.

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace wendril::test {

// The signal handler only writes a byte to a socket pair the event loop
// watches.
inline int terminationPipe[2] = {-1, -1};

inline void onTermination(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(terminationPipe[1], &byte, 1);
}

// Quits the application's event loop on SIGTERM or SIGINT; false when the
// socket pair cannot be made.
inline bool quitOnTermination(QCoreApplication& application)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, terminationPipe) != 0)
        return false;
    auto* notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [] { QCoreApplication::quit(); });
    std::signal(SIGTERM, onTermination);
    std::signal(SIGINT, onTermination);
    return true;
}

// Opens the request log for appending, unbuffered, so a journey reads every
// line the moment it is written. No path: no log, and true.
inline bool openRequestLog(QFile& log, const QString& path)
{
    if (path.isEmpty())
        return true;
    log.setFileName(path);
    if (log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return true;
    std::fprintf(stderr, "Cannot write the request log %s\n", qPrintable(path));
    return false;
}

}  // namespace wendril::test
