#pragma once

#include "api/APIAuthDelegate.h"
#include "api/APIError.h"
#include "api/ApiCoders.h"
#include "api/EmptyResponse.h"
#include "api/MultipartFormData.h"
#include "api/Request.h"
#include "api/ShareLimitError.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace wendril {

class KeychainStore;

// The outcome of an authenticated call or an upload: the decoded reply, an
// APIError, or ShareLimitError (a 429 whose message is "share_limit").
template <class R>
using APIResult = std::variant<R, APIError, ShareLimitError>;

// The HTTP reply's status and header fields.
struct HttpResponse {
    int status = 0;
    QList<QNetworkReply::RawHeaderPair> headers;

    // The named field's value (names compare case-insensitively); absent when missing.
    std::optional<QByteArray> header(const QByteArray& name) const;
};

// The outcome of a sign-in call: the reply with its HTTP response (the
// sign-in manager reads its "Authorization" field), an APIError, or the
// decoder's own error for a 2xx reply that does not decode.
template <class R>
struct UnauthenticatedReply {
    R value;
    HttpResponse response;
};
template <class R>
using UnauthenticatedResult = std::variant<UnauthenticatedReply<R>, APIError, DecodingError>;

namespace detail {

// One call's shared state: the reply in flight (the retry replaces it) and
// why this client aborted it, if it did.
struct CallState {
    QPointer<QNetworkReply> reply;
    TransportError::Abort abort = TransportError::Abort::None;
    bool finished = false;
};

// Aborts the call's reply after `seconds` without upload or download
// progress, recording the time-out unless the caller aborted it first.
void abortWhenIdle(const std::shared_ptr<CallState>& state, QNetworkReply* reply, double seconds);

// What came back for one attempt: an HTTP reply, or a reply of another
// protocol (isHttp false). Transport failures never get here.
struct RawReply {
    bool isHttp = false;
    HttpResponse response;
    QByteArray body;
};

// Successes get here only for 2xx; everything else is a refusal.
std::variant<APIError, ShareLimitError> refusal(const RawReply& reply);

template <class R>
R decodeBody(const QByteArray& body)
{
    try {
        return R::fromJson(ApiCoders::parseBody(body));
    } catch (const DecodingError&) {
        throw;
    } catch (const std::exception& error) {
        throw DecodingError(QString(), QString::fromUtf8(error.what()));
    }
}

}  // namespace detail

// A call in flight. cancel() ends it with a Cancelled network error (unless
// it already finished); copies share the call.
class APICall {
public:
    APICall() = default;
    explicit APICall(std::shared_ptr<detail::CallState> state) : state_(std::move(state)) {}

    void cancel();
    bool isFinished() const { return !state_ || state_->finished; }

private:
    std::shared_ptr<detail::CallState> state_;
};

// The one HTTP client of the backend's REST API.
//
// Completion shape: every call takes a completion function and returns an
// APICall at once. The completion runs exactly once, on the client's thread
// from its event loop (never inside execute(), upload() or cancel()), with
// the decoded reply or the error. Use the client from the thread it lives on
// (the main thread); destroying it drops the completions still pending.
//
// Transport failures (no connection, time-out, cancellation, a broken
// reply) arrive as APIError NetworkError carrying a TransportError whose
// kind tells them apart.
class WendrilAPI : public QObject {
    Q_OBJECT

public:
    // The current sign-in token, none when signed out. Asked once per
    // attempt; its value is sent unchanged as the "Authorization" header.
    using TokenProvider = std::function<std::optional<QString>()>;
    using ProgressHandler = std::function<void(qint64 sent, qint64 expected)>;

    static constexpr double defaultTimeout = 30;
    static constexpr double uploadTimeout = 120;
    static inline const QString tokenAccount = QStringLiteral("auth_token");

    // The application's provider: the token stored in the keychain under
    // "auth_token", read on every call. `keychain` must outlive the client.
    static TokenProvider keychainTokenProvider(const KeychainStore& keychain);
    // The default: the sign-in token as `KeychainHelper` keeps it, read on
    // every call.
    static TokenProvider defaultTokenProvider();

    // `session` (not owned, may be null for a private one) is the network
    // access manager whose response cache ordinary calls use.
    WendrilAPI(QUrl baseURL, QNetworkAccessManager* session, TokenProvider tokenProvider, QObject* parent = nullptr);

    const QUrl& baseURL() const { return baseURL_; }
    QNetworkAccessManager* session() const { return session_; }
    // False when its network is closed (`ClosedNetwork`: the run has no
    // backend): every call then ends with NoBackend and nothing is sent.
    bool hasBackend() const;
    // Seconds without progress before a call that sets no time-out of its
    // own fails (`defaultTimeout` unless changed).
    double timeout() const { return timeout_; }
    void setTimeout(double seconds) { timeout_ = seconds; }

    // The sign-in manager; held weakly (cleared when the object is destroyed).
    template <class Delegate>
        requires std::is_base_of_v<QObject, Delegate> && std::is_base_of_v<APIAuthDelegate, Delegate>
    void setAuthDelegate(Delegate* delegate)
    {
        delegateObject_ = delegate;
        delegate_ = delegate;
    }
    APIAuthDelegate* authDelegate() const { return delegateObject_ ? delegate_ : nullptr; }

    // The authenticated call. Without a token nothing is sent (NoToken). A
    // 401 is retried once with the token read again; a second 401 tells the
    // delegate, then ends with Unauthorized.
    template <class R>
    APICall execute(const Request<R>& request, std::type_identity_t<std::function<void(APIResult<R>)>> completion)
    {
        auto state = std::make_shared<detail::CallState>();
        runAuthenticated({request, std::nullopt, {}, {}}, state,
            [state, completion = std::move(completion)](const Outcome& outcome) {
                state->finished = true;
                completion(decoded<R>(outcome));
            });
        return APICall(state);
    }

    // A call without a token, for the two sign-in calls: no retry, no
    // delegate; 401 is Unauthorized and every other non-2xx ServerError.
    // The path is never logged (the token-verification path holds a token).
    template <class R>
    APICall executeUnauthenticated(
        const Request<R>& request, std::type_identity_t<std::function<void(UnauthenticatedResult<R>)>> completion)
    {
        auto state = std::make_shared<detail::CallState>();
        RequestParts parts = request;
        parts.bypassesURLCache = false;
        send({parts, std::nullopt, {}, {}}, std::nullopt, state,
            [state, completion = std::move(completion)](const Outcome& outcome) {
                state->finished = true;
                completion(decodedUnauthenticated<R>(outcome));
            });
        return APICall(state);
    }

    // Posts a multipart form to `path` with its own time-out (uploadTimeout
    // for files). onProgress hears (sent, expected) while the body goes out
    // and (n, n) once more after the reply decoded. 401 is retried like
    // execute().
    template <class R>
    APICall upload(const QString& path, const MultipartFormData& form, double timeout, ProgressHandler onProgress,
        std::function<void(APIResult<R>)> completion)
    {
        auto state = std::make_shared<detail::CallState>();
        RequestParts parts;
        parts.method = QStringLiteral("POST");
        parts.path = path;
        parts.timeout = timeout;
        const QByteArray body = form.body();
        runAuthenticated({parts, body, form.contentType(), onProgress}, state,
            [state, completion = std::move(completion), onProgress, size = qint64(body.size())](const Outcome& outcome) {
                state->finished = true;
                APIResult<R> result = decoded<R>(outcome);
                if (onProgress && std::holds_alternative<R>(result))
                    onProgress(size, size);
                completion(std::move(result));
            });
        return APICall(state);
    }

    // Drops the cached reply of a GET of base URL + path, so the next read
    // reaches the server. Nothing happens without a cache.
    void removeCachedResponse(const QString& path);

    // The network request for one attempt; `token` absent: no
    // "Authorization" header.
    QNetworkRequest buildURLRequest(const RequestParts& request, const std::optional<QString>& token) const;

private:
    using Outcome = std::variant<detail::RawReply, APIError>;
    using OutcomeHandler = std::function<void(const Outcome&)>;

    // One attempt's request: a JSON call, or an upload's body and content type.
    struct Attempt {
        RequestParts parts;
        std::optional<QByteArray> uploadBody;
        QString uploadContentType;
        ProgressHandler onProgress;
    };

    template <class R>
    static APIResult<R> decoded(const Outcome& outcome)
    {
        if (const auto* error = std::get_if<APIError>(&outcome))
            return *error;
        const auto& reply = std::get<detail::RawReply>(outcome);
        const int status = reply.response.status;
        if (!reply.isHttp || status < 200 || status > 299)
            return std::visit([](const auto& failure) -> APIResult<R> { return failure; }, detail::refusal(reply));
        if constexpr (std::is_same_v<R, EmptyResponse>) {
            if (reply.body.isEmpty() || status == 204)
                return EmptyResponse{};
        }
        try {
            return detail::decodeBody<R>(reply.body);
        } catch (const DecodingError& error) {
            return APIError::decodingError(error);
        }
    }

    template <class R>
    static UnauthenticatedResult<R> decodedUnauthenticated(const Outcome& outcome)
    {
        if (const auto* error = std::get_if<APIError>(&outcome))
            return *error;
        const auto& reply = std::get<detail::RawReply>(outcome);
        const int status = reply.response.status;
        if (!reply.isHttp)
            return APIError::serverError(0);
        if (status == 401)
            return APIError::unauthorized();
        if (status < 200 || status > 299)
            return APIError::serverError(status);
        try {
            return UnauthenticatedReply<R>{detail::decodeBody<R>(reply.body), reply.response};
        } catch (const DecodingError& error) {
            return error;
        }
    }

    void runAuthenticated(Attempt attempt, std::shared_ptr<detail::CallState> state, OutcomeHandler done, bool isRetry = false);
    void send(const Attempt& attempt, const std::optional<QString>& token, std::shared_ptr<detail::CallState> state,
        OutcomeHandler done);
    void deliverLater(std::shared_ptr<detail::CallState> state, OutcomeHandler done, Outcome outcome);

    QUrl baseURL_;
    QNetworkAccessManager* session_;
    TokenProvider tokenProvider_;
    double timeout_ = defaultTimeout;
    QPointer<QObject> delegateObject_;
    APIAuthDelegate* delegate_ = nullptr;
};

}  // namespace wendril
