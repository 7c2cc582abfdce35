#include "providers/ModelCatalog.h"

#include "providers/OpenAIStreamingProvider.h"
#include "providers/ProviderLogging.h"
#include "providers/WholeReply.h"

#include "api/ApiPath.h"
#include "assistant/RecommendedModels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimeZone>
#include <QUrlQuery>

#include <algorithm>

namespace wendril {

QJsonObject CatalogModel::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id}, {QStringLiteral("name"), name},
        {QStringLiteral("efforts"), QJsonArray::fromStringList(efforts)}};
    if (defaultEffort)
        object.insert(QStringLiteral("defaultEffort"), *defaultEffort);
    return object;
}

std::optional<CatalogModel> CatalogModel::fromJson(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue efforts = object.value(QStringLiteral("efforts"));
    const QJsonValue defaultEffort = object.value(QStringLiteral("defaultEffort"));
    if (!value.isObject() || !id.isString() || !name.isString() || !efforts.isArray())
        return std::nullopt;
    CatalogModel model{id.toString(), name.toString(), {}, std::nullopt};
    for (const QJsonValue& effort : efforts.toArray()) {
        if (!effort.isString())
            return std::nullopt;
        model.efforts << effort.toString();
    }
    if (defaultEffort.isString())
        model.defaultEffort = defaultEffort.toString();
    else if (!defaultEffort.isUndefined() && !defaultEffort.isNull())
        return std::nullopt;
    return model;
}

const QList<CatalogModel>& ModelCatalog::fallbackClaude()
{
    static const QList<CatalogModel> models{
        {QStringLiteral("claude-sonnet-4-6"), QStringLiteral("Sonnet 4.6"), {}, std::nullopt},
        {QStringLiteral("claude-opus-4-8"), QStringLiteral("Opus 4.8"), {}, std::nullopt},
        {QStringLiteral("claude-sonnet-5"), QStringLiteral("Sonnet 5"), {}, std::nullopt},
        {QStringLiteral("claude-haiku-4-5-20251001"), QStringLiteral("Haiku 4.5"), {}, std::nullopt},
    };
    return models;
}

std::optional<QString> ModelCatalog::knownName(const QString& id)
{
    for (const CatalogModel& model : fallbackClaude()) {
        if (model.id == id)
            return model.name;
    }
    return std::nullopt;
}

ModelCatalog::ModelCatalog(
    QNetworkAccessManager& session, PreferenceStore& defaults, const Clock& clock, Settings settings, QObject* parent)
    : QObject(parent), session_(session), defaults_(defaults), clock_(clock), settings_(std::move(settings)),
      codex_(loadCache(defaults, codexCacheKey).value_or(QList<CatalogModel>())),
      claude_(loadCache(defaults, claudeCacheKey).value_or(fallbackClaude()))
{
}

std::optional<QList<CatalogModel>> ModelCatalog::loadCache(const PreferenceStore& defaults, const QString& key)
{
    const QVariant stored = defaults.value(key);
    if (!stored.isValid())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toString().toUtf8());
    if (!document.isArray())
        return std::nullopt;
    QList<CatalogModel> models;
    for (const QJsonValue& value : document.array()) {
        const std::optional<CatalogModel> model = CatalogModel::fromJson(value);
        if (!model)
            return std::nullopt;
        models << *model;
    }
    if (models.isEmpty())
        return std::nullopt;
    return models;
}

void ModelCatalog::saveCache(PreferenceStore& defaults, const QString& key, const QList<CatalogModel>& models)
{
    QJsonArray array;
    for (const CatalogModel& model : models)
        array.append(model.toJson());
    defaults.setValue(key, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

std::optional<CatalogModel> ModelCatalog::model(const QString& id, bool codex) const
{
    for (const CatalogModel& model : codex ? codex_ : claude_) {
        if (model.id == id)
            return model;
    }
    return std::nullopt;
}

bool ModelCatalog::due(const std::optional<QDateTime>& last, bool force) const
{
    // A fetch time in the future counts as recent.
    return force || !last || last->secsTo(clock_.now()) >= refreshInterval;
}

QList<CatalogModel> ModelCatalog::codexModels(const QJsonObject& reply)
{
    struct Ranked {
        qint64 priority;
        CatalogModel model;
    };
    std::vector<Ranked> ranked;
    for (const QJsonValue& value : reply.value(QStringLiteral("models")).toArray()) {
        const QJsonObject entry = value.toObject();
        const QString slug = entry.value(QStringLiteral("slug")).toString();
        if (slug.isEmpty())
            continue;
        const QJsonValue visibility = entry.value(QStringLiteral("visibility"));
        if (!visibility.isUndefined() && visibility.toString() != QLatin1String("list"))
            continue;
        const QJsonValue priority = entry.value(QStringLiteral("priority"));
        const bool integral = priority.isDouble() && priority.toDouble() == double(priority.toInteger());
        const QJsonValue display = entry.value(QStringLiteral("display_name"));
        CatalogModel model{slug,
            display.isString() ? display.toString().replace(QLatin1Char('-'), QLatin1Char(' ')) : slug, {}, std::nullopt};
        for (const QJsonValue& level : entry.value(QStringLiteral("supported_reasoning_levels")).toArray()) {
            const QJsonValue effort = level.toObject().value(QStringLiteral("effort"));
            if (effort.isString())
                model.efforts << effort.toString();
        }
        const QJsonValue defaultLevel = entry.value(QStringLiteral("default_reasoning_level"));
        if (defaultLevel.isString())
            model.defaultEffort = defaultLevel.toString();
        ranked.push_back(Ranked{integral ? priority.toInteger() : 999, std::move(model)});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.priority < b.priority; });
    QList<CatalogModel> models;
    for (Ranked& entry : ranked)
        models << std::move(entry.model);
    return models;
}

QList<CatalogModel> ModelCatalog::claudeModels(const QJsonObject& reply)
{
    struct Dated {
        QDateTime created;
        CatalogModel model;
    };
    std::vector<Dated> dated;
    for (const QJsonValue& value : reply.value(QStringLiteral("data")).toArray()) {
        const QJsonObject entry = value.toObject();
        const QString id = entry.value(QStringLiteral("id")).toString();
        if (!id.startsWith(QLatin1String("claude-")))
            continue;
        const QJsonValue display = entry.value(QStringLiteral("display_name"));
        QString name = display.isString() ? display.toString() : id;
        name.remove(QStringLiteral("Claude "));
        QDateTime created = QDateTime::fromString(entry.value(QStringLiteral("created_at")).toString(), Qt::ISODate);
        if (!created.isValid())
            created = QDateTime::fromSecsSinceEpoch(std::numeric_limits<qint32>::min(), QTimeZone::utc());
        dated.push_back(Dated{created, CatalogModel{id, name, {}, std::nullopt}});
    }
    std::stable_sort(dated.begin(), dated.end(), [](const Dated& a, const Dated& b) { return a.created > b.created; });
    QList<CatalogModel> models;
    for (size_t i = 0; i < dated.size() && i < 8; ++i)
        models << dated[i].model;
    return models;
}

void ModelCatalog::refreshCodexIfNeeded(bool force)
{
    if (!due(lastCodexFetch_, force) || codexFetching_)
        return;
    const std::optional<QMap<QByteArray, QByteArray>> headers = OpenAIStreamingProvider::codexAuthHeaders();
    if (!headers)
        return;
    lastCodexFetch_ = clock_.now();
    codexFetching_ = true;
    Q_EMIT fetchingChanged();
    QCoro::Task<> fetch = fetchCodex(*headers);
}

void ModelCatalog::refreshClaudeIfNeeded(const std::optional<QString>& apiKey, bool force)
{
    if (!due(lastClaudeFetch_, force) || claudeFetching_ || !apiKey || apiKey->isEmpty())
        return;
    lastClaudeFetch_ = clock_.now();
    claudeFetching_ = true;
    Q_EMIT fetchingChanged();
    QCoro::Task<> fetch = fetchClaude(*apiKey);
}

namespace {

std::optional<QJsonObject> acceptedReply(const WholeReply& reply, const QString& listKey)
{
    if (!reply.isSuccess())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    if (!document.isObject() || !document.object().value(listKey).isArray())
        return std::nullopt;
    for (const QJsonValue& entry : document.object().value(listKey).toArray()) {
        if (!entry.isObject())
            return std::nullopt;
    }
    return document.object();
}

}  // namespace

QCoro::Task<> ModelCatalog::fetchCodex(QMap<QByteArray, QByteArray> headers)
{
    QPointer<ModelCatalog> guard(this);
    QUrl url = ApiPath::appending(settings_.codexOrigin, QStringLiteral("/backend-api/codex/models"));
    url.setQuery(QUrlQuery{{QStringLiteral("client_version"), codexClientVersion}});
    QNetworkRequest request(url);
    for (auto it = headers.begin(); it != headers.end(); ++it)
        request.setRawHeader(it.key(), it.value());
    headers.clear();

    std::optional<QJsonObject> reply;
    try {
        QCoro::Task<WholeReply> get = WholeReply::get(session_, request, settings_.timeout);
        const WholeReply whole = co_await get;
        reply = acceptedReply(whole, QStringLiteral("models"));
    } catch (...) {
        // No reply counts as a failed request, logged below with the cached count.
    }
    if (!guard)
        co_return;
    if (reply) {
        const QList<CatalogModel> models = codexModels(*reply);
        if (!models.isEmpty()) {
            if (models != codex_) {
                codex_ = models;
                Q_EMIT codexChanged();
            }
            saveCache(defaults_, codexCacheKey, models);
            PemmoRecommendedModels::reconcileCodex(defaults_, models, PemmoRecommendedModels::load(defaults_));
        }
    } else {
        qCInfo(logAI).noquote()
            << QStringLiteral("ModelCatalog: Codex list unavailable, keeping %1 cached").arg(codex_.size());
    }
    codexFetching_ = false;
    Q_EMIT fetchingChanged();
}

QCoro::Task<> ModelCatalog::fetchClaude(QString apiKey)
{
    QPointer<ModelCatalog> guard(this);
    QUrl url = ApiPath::appending(settings_.anthropicOrigin, QStringLiteral("/v1/models"));
    url.setQuery(QStringLiteral("limit=100"));
    QNetworkRequest request(url);
    request.setRawHeader("x-api-key", apiKey.toUtf8());
    request.setRawHeader("anthropic-version", "2023-06-01");

    std::optional<QJsonObject> reply;
    try {
        QCoro::Task<WholeReply> get = WholeReply::get(session_, request, settings_.timeout);
        const WholeReply whole = co_await get;
        reply = acceptedReply(whole, QStringLiteral("data"));
    } catch (...) {
        // No reply counts as a failed request, logged below with the cached count.
    }
    if (!guard)
        co_return;
    if (reply) {
        const QList<CatalogModel> models = claudeModels(*reply);
        if (!models.isEmpty()) {
            if (models != claude_) {
                claude_ = models;
                Q_EMIT claudeChanged();
            }
            saveCache(defaults_, claudeCacheKey, models);
            const QString chosen = defaults_.value(claudeChoiceKey).toString();
            if (!chosen.isEmpty()
                && std::none_of(models.begin(), models.end(), [&](const CatalogModel& m) { return m.id == chosen; }))
                defaults_.setValue(claudeChoiceKey, QString());
        }
    } else {
        qCInfo(logAI).noquote()
            << QStringLiteral("ModelCatalog: Anthropic list unavailable, keeping %1 cached").arg(claude_.size());
    }
    claudeFetching_ = false;
    Q_EMIT fetchingChanged();
}

}  // namespace wendril
