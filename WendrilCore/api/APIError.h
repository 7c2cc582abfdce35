#pragma once

#include "api/TransportError.h"
#include "coding/DecodingError.h"

#include <QByteArray>
#include <QString>

#include <exception>

#include <optional>

namespace wendril {

// Why a backend call failed. The cases keep their details for the caller:
// `Unprocessable` the whole reply body, `ServerError` the status, and
// `NetworkError` the transport failure, whose kind the sync engine reads.
class APIError {
public:
    // NoBackend: the run has no backend at all (the development run with the
    // sample data), and nothing was sent.
    enum class Kind { Unprocessable, ServerError, NetworkError, DecodingError, Unauthorized, NotFound, NoToken, NoBackend };

    static inline const QString unprocessablePrefix = QStringLiteral("The server rejected the request: ");
    static inline const QString unprocessableFallbackBody = QStringLiteral("Unprocessable");
    static inline const QString networkErrorPrefix = QStringLiteral("Network error: ");
    static inline const QString decodingErrorText = QStringLiteral("Received data from the server in an unexpected format.");
    static inline const QString unauthorizedText = QStringLiteral("Your session has expired. Please log in again.");
    static inline const QString notFoundText = QStringLiteral("The server couldn't find a requested resource (404).");
    static inline const QString noTokenText = QStringLiteral("Not logged in.");
    static inline const QString noBackendText
        = QStringLiteral("This needs the Wendril backend, which this development run doesn't have.");

    static APIError unprocessable(const QString& body) { return APIError(Kind::Unprocessable, body); }
    // The reply body of a 422: its UTF-8 text, "Unprocessable" when it is not UTF-8.
    static APIError unprocessable(const QByteArray& body);
    // `status` 0: the reply was not HTTP.
    static APIError serverError(int status);
    static APIError networkError(const TransportError& error);
    static APIError decodingError(const DecodingError& error);
    static APIError unauthorized() { return APIError(Kind::Unauthorized); }
    static APIError notFound() { return APIError(Kind::NotFound); }
    static APIError noToken() { return APIError(Kind::NoToken); }
    static APIError noBackend() { return APIError(Kind::NoBackend); }
    // Whether `error` is an APIError of kind NoBackend.
    static bool isNoBackend(const std::exception_ptr& error);

    Kind kind() const { return kind_; }
    // Whether `error` is an APIError of kind NotFound (a 404).
    static bool isNotFound(const std::exception_ptr& error);
    // Unprocessable: the reply body.
    const QString& body() const { return body_; }
    // ServerError: the HTTP status.
    int status() const { return status_; }
    // NetworkError: what went wrong on the way.
    const std::optional<TransportError>& transport() const { return transport_; }
    // DecodingError: the decoder's own error.
    const std::optional<DecodingError>& decoding() const { return decoding_; }

    // The sentence shown to the user.
    QString errorDescription() const;

    // A readable message from an error body ("message", else the first of
    // "errors" with its "message" or "detail", else "error"); none when the
    // body is not a JSON object or holds none of them.
    static std::optional<QString> message(const QString& body);

    friend bool operator==(const APIError& a, const APIError& b)
    {
        return a.kind_ == b.kind_ && a.body_ == b.body_ && a.status_ == b.status_ && a.transport_ == b.transport_
            && a.decoding_.has_value() == b.decoding_.has_value()
            && (!a.decoding_ || a.decoding_->description() == b.decoding_->description());
    }

private:
    explicit APIError(Kind kind, QString body = {}) : kind_(kind), body_(std::move(body)) {}

    Kind kind_;
    QString body_;
    int status_ = 0;
    std::optional<TransportError> transport_;
    std::optional<DecodingError> decoding_;
};

}  // namespace wendril
