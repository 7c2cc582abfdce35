#include "models/Project.h"

#include "coding/Hashing.h"
#include "coding/Records.h"

#include <QHashFunctions>

#include <cmath>

namespace wendril {

namespace {

// JSON has no NaN or infinity; every other value, text included, can be
// written (Qt escapes unpaired surrogates, so the text is always UTF-8).
bool isWritableAsJson(const AnyCodable& value)
{
    if (const std::optional<double> number = value.doubleValue())
        return std::isfinite(*number);
    if (const AnyCodable::Array* array = value.arrayValue()) {
        for (const AnyCodable& element : *array) {
            if (!isWritableAsJson(element))
                return false;
        }
    }
    if (const AnyCodable::Dictionary* dictionary = value.dictionaryValue()) {
        for (const auto& [key, member] : *dictionary) {
            if (!isWritableAsJson(member))
                return false;
        }
    }
    return true;
}

}  // namespace

SqlValue ProjectIntegrationMetaCodec::writeRow(const Value& meta)
{
    if (!meta)
        return SqlValue();
    for (const auto& [key, value] : *meta) {
        if (!isWritableAsJson(value))
            return SqlValue();
    }
    return ValueCodec<JsonMap>::writeRow(*meta);
}

bool Project::isIntegrationOwned() const
{
    return integrationId && !integrationId->isEmpty();
}

std::optional<IntegrationProvider> Project::integrationProvider() const
{
    if (!integrationType)
        return std::nullopt;
    return IntegrationProviders::fromRawValue(*integrationType);
}

bool Project::isInThingsArea() const
{
    if (!isIntegrationOwned() || !integrationType)
        return false;
    if (integrationType->toLower() != IntegrationProviders::rawValue(IntegrationProvider::Things))
        return false;
    if (!integrationMeta)
        return false;
    // Only a text names an area here; pillars are laxer about the value.
    const auto area = integrationMeta->find(IntegrationMetaKeys::thingsAreaUuid);
    if (area == integrationMeta->end())
        return false;
    const std::optional<QString> uuid = area->second.stringValue();
    return uuid && !uuid->isEmpty();
}

std::vector<Project> Project::live(Database& db)
{
    static const QString tail = QStringLiteral("WHERE ") + QLatin1String(liveCondition);
    return Records::fetchAll<Project>(db, tail);
}

size_t qHash(const Project& project, size_t seed)
{
    return Coding::hash(project, seed);
}

}  // namespace wendril
