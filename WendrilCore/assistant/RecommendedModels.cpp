/*
 * Reads the backend's JSON recommendation into optional names, keeps it as text in the preference
 * store, and reads the stored Codex choice for the selection rules in the header. `parse` expects
 * the backend's nested "claude" and "codex" sections, while `save` and `load` share the flat form
 * that `keys()` defines, so the two shapes are not interchangeable. Input that cannot be read
 * becomes no recommendation, never an error for the caller.
 */
#include "assistant/RecommendedModels.h"

#include "assistant/ModelChoice.h"
#include "coding/DecodingError.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace wendril {

namespace {

// The trimmed text under `key` of the object under `section`; none for a
// missing key, another type or a text that is only white space.
std::optional<QString> trimmedText(const QJsonObject& recommended, const QString& section, const QString& key)
{
    // A missing section, or one that is not an object, becomes an empty object here, so its key
    // then fails the string test.
    const QJsonValue value = recommended.value(section).toObject().value(key);
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

}  // namespace

std::optional<PemmoRecommendedModels> PemmoRecommendedModels::parse(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    PemmoRecommendedModels recommended;
    recommended.claudeModel = trimmedText(object, QStringLiteral("claude"), QStringLiteral("model"));
    recommended.codexModel = trimmedText(object, QStringLiteral("codex"), QStringLiteral("model"));
    recommended.codexEffort = trimmedText(object, QStringLiteral("codex"), QStringLiteral("effort"));
    // One field is enough: {"codex":{"effort":"high"}} gives a recommendation with just
    // `codexEffort` set.
    if (!recommended.claudeModel && !recommended.codexModel && !recommended.codexEffort)
        return std::nullopt;
    return recommended;
}

std::optional<PemmoRecommendedModels> PemmoRecommendedModels::load(const PreferenceStore& defaults)
{
    const std::optional<QString> text = defaults.string(defaultsKey);
    if (!text)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    // A top-level array is valid JSON too, so the object test is needed as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    try {
        return Coding::fromJson<PemmoRecommendedModels>(document.object());
    } catch (const DecodingError&) {
        return std::nullopt;  // unreadable stored data reads as no recommendation
    }
}

void PemmoRecommendedModels::save(PreferenceStore& defaults) const
{
    const QByteArray json = QJsonDocument(Coding::toJson(*this)).toJson(QJsonDocument::Compact);
    defaults.setValue(defaultsKey, QString::fromUtf8(json));
}

QString PemmoRecommendedModels::briefModel(
    const std::optional<QString>& managedModel, const std::optional<PemmoRecommendedModels>& recommended)
{
    // The managed model wins as given, even over a recommendation.
    if (managedModel)
        return *managedModel;
    if (recommended && recommended->claudeModel)
        return *recommended->claudeModel;
    return PemmoModelChoice::defaultModel;
}

PemmoRecommendedModels::StoredCodexChoice PemmoRecommendedModels::StoredCodexChoice::read(
    const PreferenceStore& defaults)
{
    // An empty model matters later: `codexSelection` treats it as nothing stored.
    return StoredCodexChoice{defaults.boolean(pickedKey).value_or(false),
        defaults.string(codexModelKey).value_or(QString()), defaults.string(codexEffortKey).value_or(QString())};
}

}  // namespace wendril
