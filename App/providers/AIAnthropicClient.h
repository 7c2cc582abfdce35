#pragma once

#include "assistant/RecommendedModels.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <stdexcept>

namespace wendril {

// The session manager's failure of one turn.
struct AISessionError : std::runtime_error {
    enum class Kind { apiError, noAPIKey, noContent };

    static AISessionError apiError(qint64 statusCode, std::optional<QString> detail)
    {
        return AISessionError(Kind::apiError, statusCode, std::move(detail));
    }
    static AISessionError noAPIKey() { return AISessionError(Kind::noAPIKey, 0, std::nullopt); }
    static AISessionError noContent() { return AISessionError(Kind::noContent, 0, std::nullopt); }

    Kind kind;
    qint64 statusCode;
    std::optional<QString> detail;

private:
    AISessionError(Kind kind, qint64 statusCode, std::optional<QString> detail)
        : std::runtime_error("assistant turn failed"), kind(kind), statusCode(statusCode), detail(std::move(detail))
    {
    }
};

// The backend's assistant configuration.
struct AIConfigResponse {
    std::optional<QString> apiKey;
    std::optional<QString> model;

    friend bool operator==(const AIConfigResponse&, const AIConfigResponse&) = default;
};

// Which Anthropic key and model the assistant uses: the user's own key
// first, else the key the backend hands out (kept in memory only: never
// logged, stored or written to a file), and the sentence a turn's failure
// shows in the chat. Talks only to the product's backend. Main thread.
class AIAnthropicClient : public QObject {
    Q_OBJECT
public:
    static inline const QString configPath = QStringLiteral("/api/v1/ai_config");

    AIAnthropicClient(QUrl baseURL, QNetworkAccessManager& session, PreferenceStore& defaults,
        const Clock& clock = Clock::system(), QObject* parent = nullptr);

    std::optional<QString> resolveAPIKey() const;
    std::optional<QString> managedModel() const;
    const std::optional<PemmoRecommendedModels>& recommended() const { return recommended_; }
    void setRecommended(const std::optional<PemmoRecommendedModels>& recommended);
    const std::optional<QString>& cachedManagedModel() const { return cachedManagedModel_; }
    const std::optional<QDateTime>& configFetchedAt() const { return configFetchedAt_; }
    const std::optional<QDateTime>& configAttemptedAt() const { return configAttemptedAt_; }

    // Never throws; absent when signed out or when the fetch failed.
    QCoro::Task<std::optional<AIConfigResponse>> fetchAIConfig(double timeout);

    QString mapErrorMessage(const std::exception_ptr& error) const;

Q_SIGNALS:
    void cachedManagedModelChanged();
    void recommendedChanged();

private:
    static bool hasOwnKey();

    QUrl baseURL_;
    QNetworkAccessManager& session_;
    PreferenceStore& defaults_;
    const Clock& clock_;
    std::optional<QString> cachedManagedKey_;
    std::optional<QString> cachedManagedModel_;
    std::optional<PemmoRecommendedModels> recommended_;
    std::optional<QDateTime> configFetchedAt_;
    std::optional<QDateTime> configAttemptedAt_;
};

}  // namespace wendril
