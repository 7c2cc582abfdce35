/*
 * Sends REST calls through Qt's network manager and reports each as a raw reply or an APIError.
 * runAuthenticated() fetches a token and hands over to send(), which builds the request, starts
 * the idle timer and waits for the reply; a first 401 goes round once more. The shared CallState
 * ties this together: cancel() and the timer note their reason there before aborting, and the
 * finished handler reads it. Failures are delivered through the event loop, whereas replies are
 * handed on directly.
 */
#include "api/WendrilAPI.h"

#include "api/ApiLogging.h"
#include "api/ApiPath.h"
#include "api/ClosedNetwork.h"
#include "api/KeychainHelper.h"
#include "platform/Keychain.h"

#include <QAbstractNetworkCache>
#include <QStringDecoder>
#include <QTimer>

#include <chrono>

namespace wendril {

namespace {

constexpr int shareLimitStatus = 429;

// Names and values are encoded before they are joined, so a separator inside a value stays data:
// name "q" with value "a&b" gives "q=a%26b". An empty value gives "q=", an absent one just "q".
QString encodedQuery(const QList<QueryItem>& items)
{
    QStringList pieces;
    for (const QueryItem& item : items) {
        QString piece = QString::fromLatin1(QUrl::toPercentEncoding(item.name));
        if (item.value)
            piece += QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(*item.value));
        pieces.append(piece);
    }
    return pieces.join(QLatin1Char('&'));
}

// The network layer's error text can quote the whole URL, whose path or
// query may hold a token: keep only scheme, host and port of it.
QString withoutRequestTarget(QString text, const QUrl& url)
{
    const QString origin = url.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    // Qt can spell the same URL encoded, decoded or without its password, so each spelling is
    // looked for.
    for (const QString& form : {url.toString(QUrl::FullyEncoded), url.toString(), url.toDisplayString()})
        text.replace(form, origin);
    return text;
}

std::optional<QString> utf8Text(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy result, and the conversion to QString does the decoding. The type
    // must stay spelled out, or hasError() would be asked before any byte was read.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

}  // namespace

// Field names are compared without regard to case, as HTTP requires. If a field occurs more than
// once, the first one is returned.
std::optional<QByteArray> HttpResponse::header(const QByteArray& name) const
{
    for (const auto& [field, value] : headers) {
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// Turns a reply into the error it stands for. It has no success branch: a status of 200 would come
// out as serverError(200), so callers must pass only replies they have already judged to be
// failures.
std::variant<APIError, ShareLimitError> detail::refusal(const RawReply& reply)
{
    if (!reply.isHttp)
        return APIError::serverError(0);
    switch (reply.response.status) {
    case 401:
        return APIError::unauthorized();
    case 404:
        return APIError::notFound();
    case 422:
        return APIError::unprocessable(reply.body);
    // A 429 has two meanings, told apart by the message in its body. A body that is not valid
    // UTF-8, or carries another message, is an ordinary server error.
    case shareLimitStatus: {
        const std::optional<QString> text = utf8Text(reply.body);
        if (text && APIError::message(*text) == QLatin1String(ShareLimitError::code))
            return ShareLimitError{};
        return APIError::serverError(shareLimitStatus);
    }
    default:
        return APIError::serverError(reply.response.status);
    }
}

void APICall::cancel()
{
    if (!state_ || state_->finished || state_->abort != TransportError::Abort::None)
        return;
    // The reason is stored before abort(), which can emit finished before it returns; the finished
    // handler would otherwise find no reason for the abort.
    state_->abort = TransportError::Abort::ByCaller;
    if (state_->reply)
        state_->reply->abort();
}

WendrilAPI::TokenProvider WendrilAPI::keychainTokenProvider(const KeychainStore& keychain)
{
    // The store is captured by reference and must outlive the provider. It is read at each call,
    // which is what lets a retry see a newly stored token.
    return [&keychain] { return keychain.loadValue(tokenAccount); };
}

// Aborts the reply after `seconds` without progress in either direction; 0.5 becomes 500 ms. The
// timer is a child of the reply and is destroyed with it.
void detail::abortWhenIdle(const std::shared_ptr<CallState>& state, QNetworkReply* reply, double seconds)
{
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setInterval(std::chrono::milliseconds(qint64(seconds * 1000)));
    QObject::connect(timer, &QTimer::timeout, reply, [state, reply] {
        // A cancellation already recorded keeps its place, so it is not reported as a time-out.
        if (state->abort == TransportError::Abort::None)
            state->abort = TransportError::Abort::ByTimeout;
        reply->abort();
    });
    // Starting a running timer begins its interval afresh, so a slow transfer may last far longer
    // than the limit as long as it keeps moving.
    const auto restart = [timer] { timer->start(); };
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer, restart);
    QObject::connect(reply, &QNetworkReply::uploadProgress, timer, restart);
    timer->start();
}

WendrilAPI::TokenProvider WendrilAPI::defaultTokenProvider()
{
    return [] { return KeychainHelper::loadToken(); };
}

// Without a given session the client creates one as its own child; a session passed in is not
// taken over and must outlive the client.
WendrilAPI::WendrilAPI(QUrl baseURL, QNetworkAccessManager* session, TokenProvider tokenProvider, QObject* parent)
    : QObject(parent), baseURL_(std::move(baseURL)), session_(session ? session : new QNetworkAccessManager(this)),
      tokenProvider_(std::move(tokenProvider))
{
}

bool WendrilAPI::hasBackend() const
{
    return !ClosedNetwork::isClosed(session_);
}

QNetworkRequest WendrilAPI::buildURLRequest(const RequestParts& request, const std::optional<QString>& token) const
{
    QUrl url = ApiPath::appending(baseURL_, request.path);
    if (request.queryItems)
        url.setQuery(encodedQuery(*request.queryItems), QUrl::TolerantMode);

    QNetworkRequest networkRequest(url);
    networkRequest.setTransferTimeout(0);  // the client runs its own timer
    if (request.bypassesURLCache) {
        networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    }
    // Set before the extra fields: setRawHeader() replaces a field of the same name, so
    // request.headers can override both the content type and the authorization.
    networkRequest.setRawHeader("Content-Type", "application/json");
    if (token)
        networkRequest.setRawHeader("Authorization", token->toUtf8());
    if (request.headers) {
        for (auto it = request.headers->cbegin(); it != request.headers->cend(); ++it)
            networkRequest.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    }
    return networkRequest;
}

void WendrilAPI::removeCachedResponse(const QString& path)
{
    QAbstractNetworkCache* cache = session_->cache();
    if (!cache)
        return;
    RequestParts parts;
    parts.method = QStringLiteral("GET");
    parts.path = path;
    // The URL comes from the same builder as the calls do, so it matches the one a GET of this
    // path is stored under. Entries for the path with a query have other URLs and stay.
    cache->remove(buildURLRequest(parts, std::nullopt).url());
}

// Runs one attempt with a freshly read token. `isRetry` is false on the first pass and true on the
// second, which limits a call to two attempts.
void WendrilAPI::runAuthenticated(
    Attempt attempt, std::shared_ptr<detail::CallState> state, OutcomeHandler done, bool isRetry)
{
    if (!hasBackend()) {
        deliverLater(state, std::move(done), APIError::noBackend());
        return;
    }
    // With no provider, or none but an absent token from it, the call ends in noToken() and
    // nothing is sent. This holds for the retry too.
    const std::optional<QString> token = tokenProvider_ ? tokenProvider_() : std::nullopt;
    if (!token) {
        deliverLater(state, std::move(done), APIError::noToken());
        return;
    }
    OutcomeHandler afterAttempt = [this, attempt, state, done, isRetry](const Outcome& outcome) {
        const auto* reply = std::get_if<detail::RawReply>(&outcome);
        const bool refusedToken = reply && reply->isHttp && reply->response.status == 401;
        // A call aborted in the meantime is not sent again. The retry shares the same state, so
        // the caller's handle still cancels it.
        if (refusedToken && !isRetry && state->abort == TransportError::Abort::None) {
            qCInfo(logApi).noquote() << attempt.parts.method << attempt.parts.path
                                     << "got 401; retrying once with the token read again";
            runAuthenticated(attempt, state, done, true);
            return;
        }
        if (refusedToken && isRetry) {
            qCWarning(logApi).noquote() << attempt.parts.method << attempt.parts.path
                                        << "got 401 twice; telling the sign-in manager";
            if (APIAuthDelegate* delegate = authDelegate())
                delegate->apiDidReceiveUnauthorized();
        }
        // The second 401 is still passed on after the delegate has been told, so the caller gets
        // its outcome either way.
        done(outcome);
    };
    send(attempt, token, state, std::move(afterAttempt));
}

void WendrilAPI::send(const Attempt& attempt, const std::optional<QString>& token,
    std::shared_ptr<detail::CallState> state, OutcomeHandler done)
{
    // Nothing leaves a run without a backend, the token least of all.
    if (!hasBackend()) {
        deliverLater(state, std::move(done), APIError::noBackend());
        return;
    }
    // A cancel that came before any reply existed had nothing to abort, so it takes effect here.
    if (state->abort == TransportError::Abort::ByCaller) {
        deliverLater(state, std::move(done),
            APIError::networkError(TransportError::fromReply(QNetworkReply::OperationCanceledError, state->abort, {})));
        return;
    }
    const RequestParts& parts = attempt.parts;
    QNetworkRequest request = buildURLRequest(parts, token);
    // Applied after buildURLRequest(), so an upload's content type wins even over one in the extra
    // headers.
    if (attempt.uploadBody)
        request.setRawHeader("Content-Type", attempt.uploadContentType.toUtf8());
    // An upload body takes precedence over the JSON body. Presence is what counts: a body that is
    // present but empty is still sent as a body.
    const QByteArray body = attempt.uploadBody ? *attempt.uploadBody : parts.bodyData.value_or(QByteArray());
    const bool hasBody = attempt.uploadBody || parts.bodyData;
    // Only a plain GET goes through the response cache.
    QNetworkReply* reply = parts.method == QLatin1String("GET") && !hasBody ? session_->get(request)
        : hasBody ? session_->sendCustomRequest(request, parts.method.toUtf8(), body)
                  : session_->sendCustomRequest(request, parts.method.toUtf8());
    // On a retry this replaces the first reply, so that cancel() reaches the one in flight.
    state->reply = reply;

    // The time-out counts time without progress, as it does for a browser.
    detail::abortWhenIdle(state, reply, parts.timeout.value_or(timeout_));
    if (attempt.onProgress) {
        connect(reply, &QNetworkReply::uploadProgress, reply,
            [onProgress = attempt.onProgress](qint64 sent, qint64 expected) {
                // Qt gives a total of -1 when the size is unknown; handlers only see positive
                // totals and can divide by them.
                if (expected > 0)
                    onProgress(sent, expected);
            });
    }

    // Calls sent without a token have their path kept out of the log.
    const bool logsPath = token.has_value();
    connect(reply, &QNetworkReply::finished, this, [this, reply, state, done, method = parts.method,
                                                       path = parts.path, logsPath] {
        reply->deleteLater();
        // deleteLater() leaves the reply and its timer alive for now. A late time-out would mark
        // the shared state, which a retry goes on using.
        if (auto* timer = reply->findChild<QTimer*>())
            timer->stop();
        const QString shownPath = logsPath ? path : QStringLiteral("(sign-in call)");
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A connection that broke mid-reply still carries the reply's
        // status; its body is cut short, so it is a transport failure too.
        if (state->abort != TransportError::Abort::None
            || (!status.isValid() && reply->error() != QNetworkReply::NoError)
            || TransportError::isNetworkLayer(reply->error())) {
            const TransportError failure = TransportError::fromReply(
                reply->error(), state->abort, withoutRequestTarget(reply->errorString(), reply->url()));
            qCInfo(logApi).noquote() << method << shownPath << "failed:" << failure.description;
            // Queued because abort() may emit finished from inside cancel(); `done` would
            // otherwise run before cancel() has returned to its caller.
            deliverLater(state, done, APIError::networkError(failure));
            return;
        }
        // Error statuses come this way too: a 404 has a valid status, and its Qt error lies
        // outside the network-layer range. An error-free answer without a status gets isHttp false
        // and status 0.
        detail::RawReply raw;
        raw.isHttp = status.isValid();
        raw.response.status = status.toInt();
        raw.response.headers = reply->rawHeaderPairs();
        raw.body = reply->readAll();
        qCDebug(logApi).noquote() << method << shownPath << "->" << raw.response.status;
        // Straight on (not queued): a retry starts from here.
        done(raw);
    });
}

void WendrilAPI::deliverLater(std::shared_ptr<detail::CallState> state, OutcomeHandler done, Outcome outcome)
{
    QMetaObject::invokeMethod(
        this,
        [state, done = std::move(done), outcome = std::move(outcome)] {
            // Looked at on delivery rather than when queued, so a call that finished in between is
            // not reported again. If the client is destroyed first, Qt drops the queued call.
            if (!state->finished)
                done(outcome);
        },
        Qt::QueuedConnection);
}

}  // namespace wendril
