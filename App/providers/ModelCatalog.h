#pragma once

#include "api/AnthropicAPI.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

namespace wendril {

// One model the user can pick.
struct CatalogModel {
    QString id;
    QString name;
    QStringList efforts;  // in the server's order; empty for Claude models
    std::optional<QString> defaultEffort;

    QJsonObject toJson() const;
    static std::optional<CatalogModel> fromJson(const QJsonValue& value);

    friend bool operator==(const CatalogModel&, const CatalogModel&) = default;
};

struct ModelCatalogSettings {
    QUrl codexOrigin = QUrl(QStringLiteral("https://chatgpt.com"));
    QUrl anthropicOrigin = QUrl(QString::fromLatin1(AnthropicAPI::defaultBaseURL));
    double timeout = 15;
};

// The Codex and Claude models the assistant's picker offers: cached in the
// preferences so the last list is there at start, fetched again at most
// once an hour unless forced, one fetch per list at a time. Main thread.
class ModelCatalog : public QObject {
    Q_OBJECT
public:
    using Settings = ModelCatalogSettings;

    static inline const QString codexCacheKey = QStringLiteral("wendril.modelCatalog.codex");
    static inline const QString claudeCacheKey = QStringLiteral("wendril.modelCatalog.claude");
    static inline const QString claudeChoiceKey = QStringLiteral("wendril.claudeModel");
    static inline const QString codexClientVersion = QStringLiteral("0.153.4");
    static constexpr qint64 refreshInterval = 3600;

    static const QList<CatalogModel>& fallbackClaude();
    static std::optional<QString> knownName(const QString& id);

    ModelCatalog(QNetworkAccessManager& session, PreferenceStore& defaults, const Clock& clock = Clock::system(),
        Settings settings = {}, QObject* parent = nullptr);

    const QList<CatalogModel>& codex() const { return codex_; }
    const QList<CatalogModel>& claude() const { return claude_; }
    const std::optional<QDateTime>& lastCodexFetch() const { return lastCodexFetch_; }
    const std::optional<QDateTime>& lastClaudeFetch() const { return lastClaudeFetch_; }
    bool isFetchingCodex() const { return codexFetching_; }
    bool isFetchingClaude() const { return claudeFetching_; }
    std::optional<CatalogModel> model(const QString& id, bool codex) const;

    // Start a fetch when one is due; return at once.
    void refreshCodexIfNeeded(bool force = false);
    void refreshClaudeIfNeeded(const std::optional<QString>& apiKey, bool force = false);

    // The lists as a fetch turns them into models (pure).
    static QList<CatalogModel> codexModels(const QJsonObject& reply);
    static QList<CatalogModel> claudeModels(const QJsonObject& reply);

Q_SIGNALS:
    void codexChanged();
    void claudeChanged();
    void fetchingChanged();

private:
    static std::optional<QList<CatalogModel>> loadCache(const PreferenceStore& defaults, const QString& key);
    static void saveCache(PreferenceStore& defaults, const QString& key, const QList<CatalogModel>& models);
    bool due(const std::optional<QDateTime>& last, bool force) const;
    QCoro::Task<> fetchCodex(QMap<QByteArray, QByteArray> headers);
    QCoro::Task<> fetchClaude(QString apiKey);

    QNetworkAccessManager& session_;
    PreferenceStore& defaults_;
    const Clock& clock_;
    Settings settings_;
    QList<CatalogModel> codex_;
    QList<CatalogModel> claude_;
    std::optional<QDateTime> lastCodexFetch_;
    std::optional<QDateTime> lastClaudeFetch_;
    bool codexFetching_ = false;
    bool claudeFetching_ = false;
};

}  // namespace wendril
