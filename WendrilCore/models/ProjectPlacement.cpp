/*
 * Decides where a project stands, which pillars to offer and what a chosen target yields. Folder
 * ids are normalised before places are compared, so different ways of saying "no pillar" are
 * equal. Nothing is changed here: a move is only returned as an outcome.
 */
#include "models/ProjectPlacement.h"

#include "models/Folder.h"
#include "models/Project.h"

#include <QHashFunctions>

namespace wendril::ProjectPlacement {

namespace {

// An empty id and an Inbox pillar's id both mean "under no pillar".
Target normalised(const std::optional<QString>& folderId, const QSet<QString>& inboxFolderIds)
{
    if (!folderId || folderId->isEmpty() || inboxFolderIds.contains(*folderId))
        return Target::noPillar();
    return Target::pillar(*folderId);
}

}  // namespace

size_t qHash(const Target& target, size_t seed)
{
    // No pillar has no text to hash; the altered seed below sets pillars apart from it.
    if (!target.folderId())
        return ::qHash(0, seed);
    return ::qHash(*target.folderId(), seed ^ 1);
}

Target current(const Project& project, const QSet<QString>& inboxFolderIds)
{
    return normalised(project.folderId, inboxFolderIds);
}

Outcome outcome(const Project& project, const Target& target, const QSet<QString>& inboxFolderIds,
    const FolderProjectEditPolicy& policy)
{
    const Target destination = normalised(target.folderId(), inboxFolderIds);
    // Both sides are normalised, so sending a project from the Inbox to no pillar is already
    // there.
    if (destination == current(project, inboxFolderIds))
        return Outcome::alreadyThere();
    if (const std::optional<FolderProjectEditPolicy::Refusal> refusal = policy.moveProjectRefusal(project))
        return Outcome::refused(*refusal);
    return Outcome::move(destination.folderId());
}

Menu menu(const Project& project, const std::vector<Folder>& pillars, const QSet<QString>& inboxFolderIds)
{
    const Target here = current(project, inboxFolderIds);
    Menu result{{}, {Target::noPillar(), QString::fromLatin1(noPillarTitle), here.isNoPillar()}};
    for (const Folder& pillar : pillars) {
        // Either test drops the pillar, so no entry offers an id that outcome would turn into no
        // pillar.
        if (pillar.isInboxLike() || inboxFolderIds.contains(pillar.id))
            continue;
        const Target target = Target::pillar(pillar.id);
        result.pillars.push_back({target, pillar.name, here == target});
    }
    return result;
}

}  // namespace wendril::ProjectPlacement
