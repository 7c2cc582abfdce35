#include "models/Folder.h"

#include "coding/Records.h"

#include <QHashFunctions>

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

}  // namespace

const QStringList& Folder::inboxLikeNames()
{
    static const QStringList names{QStringLiteral("Inbox")};
    return names;
}

bool Folder::isInboxLike() const
{
    return inboxLikeNames().contains(name, Qt::CaseSensitive);
}

std::vector<Folder> Folder::excludingInboxLike(const std::vector<Folder>& folders)
{
    std::vector<Folder> kept;
    kept.reserve(folders.size());
    for (const Folder& folder : folders) {
        if (!folder.isInboxLike())
            kept.push_back(folder);
    }
    return kept;
}

bool Folder::isReservedInboxName(const QString& name)
{
    return name.trimmed().toLower() == QLatin1String("inbox");
}

bool Folder::isThingsArea() const
{
    if (!integrationMeta)
        return false;
    const auto area = integrationMeta->find(IntegrationMetaKeys::thingsAreaUuid);
    return area != integrationMeta->end() && !area->second.isNull();
}

std::vector<Folder> Folder::live(Database& db)
{
    return Records::fetchAll<Folder>(db, QStringLiteral("WHERE deleted_at IS NULL"));
}

size_t qHash(const Folder& folder, size_t seed)
{
    Hasher hash{seed};
    hash.add(folder.id);
    hash.add(folder.name);
    hash.add(folder.percentage);
    hash.add(folder.sortIndex);
    hash.add(folder.createdAt);
    hash.add(folder.integrationMeta);
    hash.add(folder.projects);
    hash.add(folder.tasks);
    hash.add(folder.updatedAt);
    hash.add(folder.hasUpdatedAtKey);
    hash.add(folder.isDirty);
    hash.add(folder.sortDirty);
    hash.add(folder.isNew);
    hash.add(folder.deletedAt);
    hash.add(folder.createSentAt);
    return hash.seed;
}

}  // namespace wendril
