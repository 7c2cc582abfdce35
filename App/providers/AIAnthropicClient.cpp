/*
 * Answers key, model and error questions from the keychain and from values the last successful
 * fetch left in memory. fetchAIConfig is the writer of the managed key and model caches;
 * resolveAPIKey and managedModel only read them and never touch the network. The recommended
 * models start from the preferences, so they can be there before the first fetch, and a fetch that
 * brings different ones replaces and saves them. A failed fetch leaves the caches as they were.
 */
#include "providers/AIAnthropicClient.h"

#include "providers/ProviderLogging.h"
#include "providers/WholeReply.h"

#include "api/ApiPath.h"
#include "api/ClosedNetwork.h"
#include "api/ErrorClassifier.h"
#include "api/KeychainHelper.h"
#include "api/TransportError.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace wendril {

// The session, preferences and clock are held by reference, so they must outlive the client.
AIAnthropicClient::AIAnthropicClient(
    QUrl baseURL, QNetworkAccessManager& session, PreferenceStore& defaults, const Clock& clock, QObject* parent)
    : QObject(parent), baseURL_(std::move(baseURL)), session_(session), defaults_(defaults), clock_(clock),
      recommended_(PemmoRecommendedModels::load(defaults))
{
}

bool AIAnthropicClient::hasOwnKey()
{
    // Read afresh on each call, so a key added or removed in the keychain counts from the next
    // question on. An empty stored string counts as no key.
    const std::optional<QString> key = KeychainHelper::loadAIKey();
    return key && !key->isEmpty();
}

std::optional<QString> AIAnthropicClient::resolveAPIKey() const
{
    if (const std::optional<QString> own = KeychainHelper::loadAIKey(); own && !own->isEmpty())
        return own;
    if (cachedManagedKey_ && !cachedManagedKey_->isEmpty())
        return cachedManagedKey_;
    return std::nullopt;
}

std::optional<QString> AIAnthropicClient::managedModel() const
{
    // With an own key the managed model is withheld even when one is cached; cachedManagedModel()
    // still shows it.
    return hasOwnKey() ? std::nullopt : cachedManagedModel_;
}

void AIAnthropicClient::setRecommended(const std::optional<PemmoRecommendedModels>& recommended)
{
    // Keeps the signal to real changes. Nothing is written to the preferences here; fetchAIConfig
    // does that itself.
    if (recommended_ == recommended)
        return;
    recommended_ = recommended;
    Q_EMIT recommendedChanged();
}

QCoro::Task<std::optional<AIConfigResponse>> AIAnthropicClient::fetchAIConfig(double timeout)
{
    // A run without a backend has no configuration to hand out.
    if (ClosedNetwork::isClosed(&session_))
        co_return std::nullopt;
    const std::optional<QString> token = KeychainHelper::loadToken();
    if (!token || token->isEmpty())
        co_return std::nullopt;
    // Set before the request, so failed attempts count too, while signed-out calls returned above
    // do not. configFetchedAt_ moves only after a usable JSON object has arrived.
    configAttemptedAt_ = clock_.now();

    QNetworkRequest request(ApiPath::appending(baseURL_, configPath));
    request.setRawHeader("Authorization", token->toUtf8());
    request.setRawHeader("Accept", "application/json");

    // The client can be destroyed while the request is awaited. From the await until the guard has
    // been checked, only locals in the coroutine frame are touched.
    QPointer<AIAnthropicClient> guard(this);
    WholeReply reply;
    std::optional<QString> failure;
    try {
        QCoro::Task<WholeReply> get = WholeReply::get(session_, request, timeout);
        reply = co_await get;
    } catch (const TransportError& error) {
        failure = error.description;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!guard)
        co_return std::nullopt;
    if (failure) {
        qCCritical(logAI).noquote() << QStringLiteral("AIAnthropicClient failed to fetch AI config: %1").arg(*failure);
        co_return std::nullopt;
    }
    if (!reply.isSuccess())
        co_return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCCritical(logAI).noquote()
            << QStringLiteral("AIAnthropicClient failed to fetch AI config: %1").arg(parseError.errorString());
        co_return std::nullopt;
    }
    if (!document.isObject())
        co_return std::nullopt;
    const QJsonObject config = document.object();

    // A value that is not a string reads as absent. An empty api_key is still passed on in the
    // response, whereas an empty model becomes absent, which clears the cached model below.
    const QJsonValue keyValue = config.value(QStringLiteral("api_key"));
    const std::optional<QString> apiKey = keyValue.isString() ? std::optional<QString>(keyValue.toString()) : std::nullopt;
    const QJsonValue modelValue = config.value(QStringLiteral("model"));
    const std::optional<QString> model = modelValue.isString() && !modelValue.toString().isEmpty()
        ? std::optional<QString>(modelValue.toString())
        : std::nullopt;

    // A missing or unparsable field leaves the present recommendation alone, so only a new,
    // readable value reaches memory and the preferences.
    if (config.contains(QStringLiteral("recommended"))) {
        const std::optional<PemmoRecommendedModels> parsed
            = PemmoRecommendedModels::parse(config.value(QStringLiteral("recommended")));
        if (parsed && parsed != recommended_) {
            setRecommended(parsed);
            parsed->save(defaults_);
        }
    }
    // Assigned before the signal so that a directly connected slot reads the new model.
    if (cachedManagedModel_ != model) {
        cachedManagedModel_ = model;
        Q_EMIT cachedManagedModelChanged();
    }
    configFetchedAt_ = clock_.now();
    // An empty or missing key keeps the one already held.
    if (apiKey && !apiKey->isEmpty())
        cachedManagedKey_ = apiKey;
    co_return AIConfigResponse{apiKey, model};
}

// The pointer must hold an exception, since std::rethrow_exception requires one.
QString AIAnthropicClient::mapErrorMessage(const std::exception_ptr& error) const
{
    const bool ownKey = hasOwnKey();
    try {
        std::rethrow_exception(error);
    } catch (const AISessionError& session) {
        switch (session.kind) {
        case AISessionError::Kind::noAPIKey: return ErrorClassifier::unreachableWendril;
        case AISessionError::Kind::noContent: return ErrorClassifier::interruptedText;
        case AISessionError::Kind::apiError:
            // 429 and 401 are settled before the detail is looked at, so their wording is fixed.
            // For 500 without a detail, an own key gives "API error (500). ..." and a managed key
            // gives the unreachable text followed by " (error 500)".
            if (session.statusCode == 429)
                return ErrorClassifier::rateLimitText;
            if (session.statusCode == 401)
                return ownKey ? ErrorClassifier::invalidKeyText : ErrorClassifier::unreachableWendril;
            if (session.detail)
                return *session.detail;
            return ownKey ? QStringLiteral("API error (%1). Try again or check your key in Settings.").arg(session.statusCode)
                          : ErrorClassifier::unreachableWendril + QStringLiteral(" (error %1)").arg(session.statusCode);
        }
    } catch (const TransportError& transport) {
        const qint64 code = transport.urlErrorCode();
        // A timeout reads as an interrupted reply whichever key is in use; other transport codes
        // are worded by key mode.
        if (code == UrlErrorCode::timedOut)
            return ErrorClassifier::interruptedText;
        return ErrorClassifier::classifyURLError(code, ownKey ? PemmoKeyMode::customKey : PemmoKeyMode::managed).userMessage;
    } catch (...) {
        // Any other failure gets the general sentence below.
    }
    return QStringLiteral("Something went wrong. Try again.");
}

}  // namespace wendril
