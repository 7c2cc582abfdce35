/*
 * Decides which folders count as the inbox or as a Things area, by name and integration data, and
 * loads the folders not marked deleted.
 */
#include "models/Folder.h"

#include "coding/Hashing.h"

#include "coding/Records.h"

#include <QHashFunctions>

namespace wendril {

const QStringList& Folder::inboxLikeNames()
{
    static const QStringList names{QStringLiteral("Inbox")};
    return names;
}

const QString& Folder::homelessName()
{
    // Returns a reference into the static list, which must therefore keep at least one name; its
    // first entry is the one used.
    return inboxLikeNames().constFirst();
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
    // Wider than `isInboxLike`, which needs the exact name: " INBOX " is reserved but not
    // inbox-like.
    return name.trimmed().toLower() == QLatin1String("inbox");
}

bool Folder::isThingsArea() const
{
    if (!integrationMeta)
        return false;
    const auto area = integrationMeta->find(IntegrationMetaKeys::thingsAreaUuid);
    // A key that is present with a null value counts as no area.
    return area != integrationMeta->end() && !area->second.isNull();
}

std::vector<Folder> Folder::live(Database& db)
{
    return Records::fetchAll<Folder>(db, QStringLiteral("WHERE deleted_at IS NULL"));
}

size_t qHash(const Folder& folder, size_t seed)
{
    return Coding::hash(folder, seed);
}

}  // namespace wendril

WENDRIL_INSTANTIATE_RECORD_FUNCTIONS(wendril::Folder);
