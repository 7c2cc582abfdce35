/*
 * Answers whether an app owns a project and whether it sits in a Things area, and loads the
 * undeleted rows. Ownership rests on the integration id alone, while the provider is read from the
 * type, so a project can have one without the other.
 */
#include "models/Project.h"

#include "coding/Hashing.h"
#include "coding/Records.h"

#include <QHashFunctions>

namespace wendril {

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
    // A type and an area without an integration id do not count.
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

// Pairs with the extern line in the header; both must name the same type.
WENDRIL_INSTANTIATE_RECORD_FUNCTIONS(wendril::Project);
