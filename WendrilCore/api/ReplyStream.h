#pragma once

#include "api/Cancellation.h"
#include "api/TransportError.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QNetworkReply;

namespace wendril {

// Splits a byte stream into lines across chunk borders: a chunk may end in
// the middle of a line, or in the middle of a UTF-8 sequence. Lines end at
// "\n"; a "\r" before it is dropped. Whatever is left when the stream ends
// is the last line.
class LineBuffer {
public:
    QStringList append(const QByteArray& chunk);
    QStringList finish();

private:
    QByteArray pending_;
};

// One POST on the event loop, read as it arrives. The reply aborts itself
// after `idleTimeout` seconds without data, and when the cancellation fires.
// Transport failures are thrown as TransportError.
class PostedReply {
public:
    PostedReply(QNetworkAccessManager& session, QNetworkRequest request, const QByteArray& body, double idleTimeout,
        const Cancellation& cancellation);
    ~PostedReply();
    PostedReply(const PostedReply&) = delete;
    PostedReply& operator=(const PostedReply&) = delete;

    // Waits until the head has arrived (or the reply ended) and returns the
    // HTTP status; absent when the answer is not HTTP. Throws TransportError
    // when no answer came.
    QCoro::Task<std::optional<int>> head();

    // A field of the answer's head, once head() has returned; absent when
    // the answer has no such field.
    std::optional<QByteArray> rawHeader(const QByteArray& name) const;

    // The next piece of the body; absent once the body has ended. Throws
    // TransportError when the stream broke.
    QCoro::Task<std::optional<QByteArray>> nextChunk();

    // The whole rest of the body.
    QCoro::Task<QByteArray> readAll();

    // Stops the reply without reporting it as the caller's cancellation.
    void abandon();

    struct State;  // shared with the reply's signal handlers

private:
    QCoro::Task<> activity();
    [[noreturn]] void throwTransport();

    std::shared_ptr<State> state_;
    Cancellation::Registration registration_;
};

}  // namespace wendril
