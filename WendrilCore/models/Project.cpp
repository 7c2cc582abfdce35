#include "models/Project.h"

#include "coding/Records.h"

#include <QHashFunctions>

#include <cmath>

namespace wendril {

namespace {

// Each field in turn; an absent value adds only its flag.
struct Hasher {
    size_t seed;

    template <class T>
    void add(const T& value)
    {
        seed = qHashMulti(seed, value);
    }
    template <class T>
    void add(const std::optional<T>& value)
    {
        add(value.has_value());
        if (value)
            add(*value);
    }
    template <class T>
    void add(const std::vector<T>& values)
    {
        add(values.size());
        for (const T& value : values)
            add(value);
    }
    void add(const JsonMap& map)
    {
        // Equal maps have the same keys and kinds; the values are left to equality.
        for (const auto& [key, value] : map)
            seed = qHashMulti(seed, key, int(value.kind()));
    }
};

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
    Hasher hash{seed};
    hash.add(project.id);
    hash.add(project.name);
    hash.add(project.color);
    hash.add(project.integrationType);
    hash.add(project.createdAt);
    hash.add(project.folderId);
    hash.add(project.completedAt);
    hash.add(project.completed);
    hash.add(project.archivedAt);
    hash.add(project.archived);
    hash.add(project.sortIndex);
    hash.add(project.integrationId);
    hash.add(project.integrationMeta);
    hash.add(project.states);
    hash.add(project.tasks);
    hash.add(project.goalId);
    hash.add(project.hasGoalIdKey);
    hash.add(project.goalIdDirty);
    hash.add(project.isDirty);
    hash.add(project.isNew);
    hash.add(project.deletedAt);
    hash.add(project.nameDirty);
    hash.add(project.placementDirty);
    hash.add(project.createSentAt);
    return hash.seed;
}

}  // namespace wendril
