#include "state/AuthManager.h"

#include "api/AwaitCall.h"
#include "api/Endpoints.h"
#include "api/KeychainHelper.h"
#include "database/AccountSwitch.h"
#include "diagnostics/Logging.h"
#include "stores/StoreSupport.h"

#include <QMetaObject>
#include <QPointer>

#include <qcoro/qcorofuture.h>
#include <QUrlQuery>

namespace wendril {

using namespace stores;

namespace {

// Path components without the separators, as the two link forms read them.
QStringList components(const QString& path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

std::optional<std::pair<QString, QString>> fromAuthPath(const QStringList& parts)
{
    if (parts.size() > 2 && parts[0] == QLatin1String("auth"))
        return std::pair(parts[1], parts[2]);
    return std::nullopt;
}

template <class R>
bool isNoBackend(const UnauthenticatedResult<R>& result)
{
    const auto* error = std::get_if<APIError>(&result);
    return error && error->kind() == APIError::Kind::NoBackend;
}

}  // namespace

AuthManager::AuthManager(
    WendrilAPI& api, PreferenceStore& preferences, const Clock& clock, Options options, QObject* parent)
    : QObject(parent), api_(api), preferences_(preferences), clock_(clock), options_(std::move(options))
{
}

QCoro::Task<> AuthManager::restoreStoredSession()
{
    QPointer<AuthManager> self(this);
    isRestoring_ = true;
    Q_EMIT isRestoringChanged();
    QFuture<std::pair<bool, std::optional<QString>>> reading = KeychainHelper::offThread([] {
        const bool hasToken = KeychainHelper::loadToken().has_value();
        return std::pair(hasToken, hasToken ? KeychainHelper::loadUserId() : std::nullopt);
    });
    const std::pair<bool, std::optional<QString>> stored = co_await reading;
    if (!self)
        co_return;
    if (stored.first && !isAuthenticated_) {
        if (stored.second)
            AccountSwitchTracker(preferences_, clock_).seedIfAbsent(*stored.second);
        setAuthenticated(true);
    }
    isRestoring_ = false;
    Q_EMIT isRestoringChanged();
}

QCoro::Task<> AuthManager::sendMagicLink(QString email)
{
    setLoading(true);
    setErrorMessage(std::nullopt);
    const auto request = APIEndpoints::generateMagicLink(email);
    auto call = awaitCompletion<UnauthenticatedResult<DataWrapper<UserResponse>>>(
        [this, request](auto completion) { api_.executeUnauthenticated(request, std::move(completion)); }, this);
    const auto result = co_await call;
    if (std::holds_alternative<UnauthenticatedReply<DataWrapper<UserResponse>>>(result)) {
        setPendingEmail(email);
        setShowCheckEmail(true);
    } else {
        setErrorMessage(isNoBackend(result) ? noBackendMessage : sendFailedMessage);
    }
    setLoading(false);
}

QCoro::Task<> AuthManager::verifyToken(QString userId, QString token)
{
    setLoading(true);
    setErrorMessage(std::nullopt);
    const auto request = APIEndpoints::verifyToken(userId, token);
    auto call = awaitCompletion<UnauthenticatedResult<DataWrapper<UserResponse>>>(
        [this, request](auto completion) { api_.executeUnauthenticated(request, std::move(completion)); }, this);
    const auto result = co_await call;
    const auto* reply = std::get_if<UnauthenticatedReply<DataWrapper<UserResponse>>>(&result);
    if (!reply) {
        setErrorMessage(isNoBackend(result) ? noBackendMessage : verifyFailedMessage);
        setLoading(false);
        co_return;
    }
    const std::optional<QByteArray> header = reply->response.header("Authorization");
    if (!header) {
        setErrorMessage(noTokenMessage);
        setLoading(false);
        co_return;
    }
    const QString sessionToken = QString::fromUtf8(*header);

    // A different account never opens the previous one's database; this runs
    // while signed out, so no application state holds it.
    QString kept;
    try {
        AccountSwitchTracker(preferences_, clock_).registerLogin(userId, options_.databasePath, &kept);
    } catch (const AccountSwitchError& error) {
        setErrorMessage(error.message());
        setLoading(false);
        co_return;
    }
    setAccountNotice(kept.isEmpty() ? std::nullopt : std::optional(kept));

    // The keychain may ask for its password first: the window goes on.
    QPointer<AuthManager> self(this);
    QFuture<bool> saving = KeychainHelper::offThread([sessionToken, userId, email = pendingEmail_] {
        try {
            KeychainHelper::saveToken(sessionToken);
            KeychainHelper::saveUserId(userId);
        } catch (const std::exception& error) {
            qCWarning(logAuth).noquote() << "Could not store the session:" << error.what();
            return false;
        }
        if (email) {
            try {
                KeychainHelper::saveEmail(*email);
            } catch (const std::exception& error) {
                qCWarning(logAuth).noquote() << "Could not store the e-mail address:" << error.what();
            }
        }
        return true;
    });
    const bool saved = co_await saving;
    if (!self)
        co_return;
    if (!saved) {
        setErrorMessage(verifyFailedMessage);
        setLoading(false);
        co_return;
    }
    setPendingEmail(std::nullopt);
    setAuthenticated(true);
    setShowCheckEmail(false);
    setSessionExpiredMessage(std::nullopt);
    setLoading(false);
}

std::optional<std::pair<QString, QString>> AuthManager::signInPair(const QUrl& url)
{
    if (url.scheme() != linkScheme)
        return std::nullopt;
    const QUrlQuery query(url);
    if (!query.isEmpty() && query.hasQueryItem(QStringLiteral("userId")) && query.hasQueryItem(QStringLiteral("token")))
        return std::pair(query.queryItemValue(QStringLiteral("userId"), QUrl::FullyDecoded),
            query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded));
    // Only the path counts: in "wendrilapp://auth/…" the word is the host,
    // and that form is no sign-in link.
    return fromAuthPath(components(url.path(QUrl::FullyDecoded)));
}

QCoro::Task<> AuthManager::handleDeepLink(QUrl url)
{
    const auto pair = signInPair(url);
    if (!pair) {
        qCInfo(logAuth) << "Ignored a link that is not a sign-in link";
        co_return;
    }
    if (isAuthenticated_) {
        qCInfo(logAuth) << "Ignored a sign-in link while signed in";
        co_return;
    }
    auto verifying = verifyToken(pair->first, pair->second);
    co_await verifying;
}

void AuthManager::forgetSession()
{
    KeychainHelper::deleteAll();
    if (options_.clearAttachmentCache)
        options_.clearAttachmentCache();
}

void AuthManager::logout()
{
    forgetSession();
    setAuthenticated(false);
    setShowCheckEmail(false);
}

void AuthManager::handleSessionExpired()
{
    forgetSession();
    setAuthenticated(false);
    setSessionExpiredMessage(sessionExpiredText);
}

void AuthManager::apiDidReceiveUnauthorized()
{
    if (options_.seedMode)
        return;
    QMetaObject::invokeMethod(this, [this] { handleSessionExpired(); }, Qt::QueuedConnection);
}

void AuthManager::setAuthenticated(bool value) { publish(this, isAuthenticated_, value, &AuthManager::isAuthenticatedChanged); }
void AuthManager::setLoading(bool value) { publish(this, isLoading_, value, &AuthManager::isLoadingChanged); }
void AuthManager::setErrorMessage(std::optional<QString> value)
{
    publish(this, errorMessage_, std::move(value), &AuthManager::errorMessageChanged);
}
void AuthManager::setShowCheckEmail(bool value)
{
    publish(this, showCheckEmail_, value, &AuthManager::showCheckEmailChanged);
}
void AuthManager::setSessionExpiredMessage(std::optional<QString> value)
{
    publish(this, sessionExpiredMessage_, std::move(value), &AuthManager::sessionExpiredMessageChanged);
}
void AuthManager::setPendingEmail(std::optional<QString> value)
{
    publish(this, pendingEmail_, std::move(value), &AuthManager::pendingEmailChanged);
}
void AuthManager::setAccountNotice(std::optional<QString> value)
{
    publish(this, accountNotice_, std::move(value), &AuthManager::accountNoticeChanged);
}

}  // namespace wendril
