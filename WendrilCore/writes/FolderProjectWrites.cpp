/*
 * Changes pillars and projects in the local database and looks up their live rows, where live
 * means deleted_at is NULL. A typical write finds the row through liveFolder or liveProject,
 * builds the edit policy from the database, turns a refusal into a WriteError, then saves the row
 * with a mark for the push. A rename, percentage change or project move that would alter nothing
 * returns before the save, so it sets no mark. Deletes first send the tasks elsewhere through
 * rehomeTasks, then remove the row outright when the server can't have it, or set deleted_at when
 * it may.
 */
#include "writes/FolderProjectWrites.h"

#include "coding/Records.h"
#include "database/BackendCapability.h"
#include "database/FolderQueries.h"
#include "models/ClientIds.h"
#include "models/PillarOrder.h"

#include <cmath>

namespace wendril::FolderProjectWrites {

namespace {

const QString folderType = QStringLiteral("Folder");
const QString projectType = QStringLiteral("Project");

// Turns a refusal into the exception callers expect. It has to run before a write changes its
// first row, so that a refused call leaves the tables as they were.
void throwIfRefused(const std::optional<FolderProjectEditPolicy::Refusal>& refusal)
{
    if (refusal)
        throw WriteError::refused(*refusal);
}

// The same comparison the edit policy makes, so a name it lets through as
// "unchanged" is never written (an accent encoded another way is no rename).
bool isSameName(const QString& trimmedName, const QString& storedName)
{
    // Form C joins a letter and its accent: an "é" stored as e plus U+0301 equals the single
    // U+00E9. Case still counts, so "work" to "Work" is a rename. Callers trim the new name first,
    // while the stored name is compared as it is.
    return trimmedName.normalized(QString::NormalizationForm_C)
        == storedName.normalized(QString::NormalizationForm_C);
}

// A missing row and a deleted one both come back absent, so callers can't tell them apart.
template <class Record>
std::optional<Record> fetchLive(Database& db, const QString& id)
{
    static const QString tail = QStringLiteral("WHERE id = ? AND deleted_at IS NULL");
    return Records::fetchOne<Record>(db, tail, {id});
}

// Ids are stored in lowercase when they are UUIDs, but callers may pass the
// upper-case standard form; older rows may keep another spelling, so the id
// as passed is tried as well.
template <class Record>
Record live(Database& db, const QString& id)
{
    // An id that is no UUID skips this step and is matched only as passed. If rows exist under
    // both spellings, the lowercase one wins.
    if (ClientIds::isUUID(id)) {
        if (std::optional<Record> record = fetchLive<Record>(db, id.toLower()))
            return *record;
    }
    if (std::optional<Record> record = fetchLive<Record>(db, id))
        return *record;
    throw WriteError::notFound();
}

// A given, non-empty pillar id must name a live pillar; its stored id is used.
std::optional<QString> resolvedPillar(Database& db, const std::optional<QString>& folderId)
{
    if (!folderId || folderId->isEmpty())
        return std::nullopt;
    // Throws NotFound for a missing or deleted pillar. Returning the id as stored, not as passed,
    // lets moveProject compare it directly with the project's folderId.
    return liveFolder(db, *folderId).id;
}

// Tasks of a deleted pillar or project go to the server's Inbox, or lose
// their home (and show in the Inbox) when the server has none yet.
void rehomeTasks(Database& db, const QString& parentableType, const QString& parentableId)
{
    // Id and type are set together, either both to the Inbox or both to NULL, so no task is left
    // with a type but no id.
    const std::optional<QString> inbox = serverInboxFolderId(db);
    const SqlValue homeId = inbox ? SqlValue(*inbox) : SqlValue();
    const SqlValue homeType = inbox ? SqlValue(folderType) : SqlValue();
    db.execute(QStringLiteral("UPDATE task SET parentable_id = ?, parentable_type = ?\n"
                              "WHERE parentable_type = ? AND parentable_id = ?"),
        {homeId, homeType, parentableType, parentableId});
    // Suggestions are not sent to the Inbox; they just lose their home. They are matched by id
    // alone, without a type.
    db.execute(QStringLiteral("UPDATE task_suggestion SET parentable_id = NULL WHERE parentable_id = ?"),
        {parentableId});
}

}  // namespace

// Reads the backend's capability from the database on each call, so a policy is built afresh for
// every write and not kept between them.
FolderProjectEditPolicy policy(Database& db)
{
    return FolderProjectEditPolicy::standard(BackendCapabilities::isPresent(BackendCapability::FolderProjectAPI, db));
}

QSet<QString> inboxFolderIds(Database& db)
{
    QSet<QString> ids;
    for (const Folder& folder : Folder::live(db)) {
        if (folder.isInboxLike())
            ids.insert(folder.id);
    }
    return ids;
}

// Pillars still marked is_new are left out, because the server could not place a task in a pillar
// it has not confirmed. The id as second sort key keeps the choice stable when two pillars share a
// creation time.
std::optional<QString> serverInboxFolderId(Database& db)
{
    return db.fetchValue<QString>(QStringLiteral("SELECT id FROM folder\n"
                                                 "WHERE name = ? AND deleted_at IS NULL AND is_new = ?\n"
                                                 "ORDER BY created_at ASC, id ASC\n"
                                                 "LIMIT 1"),
        {QStringLiteral("Inbox"), false});
}

Folder liveFolder(Database& db, const QString& id)
{
    return live<Folder>(db, id);
}

Project liveProject(Database& db, const QString& id)
{
    return live<Project>(db, id);
}

// Uses the throwing lookups so that ids are matched by the same spelling rules as in the writes.
// Only NotFound becomes false; any other error goes on to the caller, so a failed read is not
// mistaken for a missing container.
bool containerExists(Database& db, ContainerKind kind, const QString& id)
{
    try {
        if (kind == ContainerKind::Project)
            liveProject(db, id);
        else
            liveFolder(db, id);
        return true;
    } catch (const WriteError& error) {
        if (error.kind() == WriteError::Kind::NotFound)
            return false;
        throw;
    }
}

Folder createFolder(Database& db, const QString& name, std::optional<qint64> percentage, const QDateTime& now)
{
    const FolderProjectEditPolicy rules = policy(db);
    throwIfRefused(rules.createFolderRefusal(name));

    // A new pillar sorts above every live one.
    const std::optional<double> minimum =
        db.fetchValue<double>(QStringLiteral("SELECT MIN(sort_index) FROM folder WHERE deleted_at IS NULL"));

    Folder folder;
    folder.id = ClientIds::newId();
    folder.name = name.trimmed();
    if (percentage)
        folder.percentage = double(*percentage);
    // Rounding down keeps the new index a whole number at least 1 below the smallest: a minimum of
    // 0.5 gives floor(-0.5) = -1, and -3 gives -4. With no live pillar the first one gets -1.
    folder.sortIndex = minimum ? std::floor(*minimum - 1) : -1.0;
    folder.createdAt = now;
    folder.isNew = true;
    Records::insert(db, folder);
    return folder;
}

bool renameFolder(Database& db, const QString& id, const QString& name)
{
    Folder folder = liveFolder(db, id);
    const FolderProjectEditPolicy rules = policy(db);
    // The policy is asked before the names are compared, so even an unchanged name can be refused
    // here. renameProject does it the other way round.
    throwIfRefused(rules.renameFolderRefusal(folder, name));

    const QString trimmed = name.trimmed();
    if (isSameName(trimmed, folder.name))
        return false;
    folder.name = trimmed;
    folder.isDirty = true;
    Records::update(db, folder);
    return true;
}

// An absent percentage clears the stored one. Two absent values count as equal, so clearing twice
// writes nothing the second time.
bool setFolderPercentage(Database& db, const QString& id, std::optional<qint64> percentage)
{
    Folder folder = liveFolder(db, id);
    const FolderProjectEditPolicy rules = policy(db);
    throwIfRefused(rules.percentageRefusal(folder));

    const std::optional<double> value = percentage ? std::optional<double>(double(*percentage)) : std::nullopt;
    if (folder.percentage == value)
        return false;
    folder.percentage = value;
    folder.isDirty = true;
    Records::update(db, folder);
    return true;
}

// Both pillars have to be open to reordering, since the target's place changes as well. The new
// order is worked out over the live pillars without the Inbox-like ones.
void movePillar(Database& db, const QString& id, const QString& ontoId)
{
    const Folder moving = liveFolder(db, id);
    const Folder target = liveFolder(db, ontoId);
    const FolderProjectEditPolicy rules = policy(db);
    throwIfRefused(rules.reorderFolderRefusal(moving));
    throwIfRefused(rules.reorderFolderRefusal(target));

    const std::vector<Folder> pillars = Folder::excludingInboxLike(FolderQueries::livePillarsInOrder(db));

    std::vector<PillarOrder::Entry> entries;
    entries.reserve(pillars.size());
    std::optional<int> targetIndex;
    for (const Folder& pillar : pillars) {
        // The size before the push is the position this pillar is about to take: for A, B, C and
        // target C it is 2. The moving pillar is still in the list, so the index counts it too.
        if (pillar.id == target.id)
            targetIndex = int(entries.size());
        entries.push_back({pillar.id, pillar.sortIndex});
    }
    // The target is live but was left out of the list as Inbox-like, so it has no position to
    // give.
    if (!targetIndex)
        throw WriteError::notFound();

    // Writes just the rows PillarOrder::move returns. They get sort_dirty instead of is_dirty,
    // which keeps a change of order apart from a change of name or percentage.
    for (const auto& [pillarId, sortIndex] : PillarOrder::move(entries, moving.id, *targetIndex)) {
        db.execute(QStringLiteral("UPDATE folder SET sort_index = ?, sort_dirty = ? WHERE id = ?"),
            {sortIndex, true, pillarId});
    }
}

void deleteFolder(Database& db, const QString& id, const QDateTime& now)
{
    const Folder folder = liveFolder(db, id);
    const FolderProjectEditPolicy rules = policy(db);
    throwIfRefused(rules.deleteFolderRefusal(folder));

    // Projects and tasks are unlinked before the pillar goes, and by its stored id, which may be
    // spelled differently from the id passed in.
    db.execute(QStringLiteral("UPDATE project SET folder_id = NULL WHERE folder_id = ?"), {folder.id});
    rehomeTasks(db, folderType, folder.id);

    if (folder.isNew) {
        // The server never linked these goals to the pillar it does not know,
        // so their cleared pillar has to be pushed.
        db.execute(QStringLiteral("UPDATE goal SET folder_id = NULL, is_dirty = ? WHERE folder_id = ?"),
            {true, folder.id});
        // Without a sent create the server can't have the pillar, so the row can go entirely. Once
        // a create was sent it may have arrived even though isNew is still set, so the row stays
        // with deleted_at.
        if (!folder.createSentAt) {
            Records::deleteByKey<Folder>(db, folder.id);
            return;
        }
    } else {
        db.execute(QStringLiteral("UPDATE goal SET folder_id = NULL WHERE folder_id = ?"), {folder.id});
    }
    db.execute(QStringLiteral("UPDATE folder SET deleted_at = ? WHERE id = ?"),
        {SqlTraits<QDateTime>::encode(now), folder.id});
}

Project createProject(Database& db, const QString& name, const std::optional<QString>& folderId, const QDateTime& now)
{
    const FolderProjectEditPolicy rules = policy(db);
    throwIfRefused(rules.createProjectRefusal(name));

    Project project;
    // A pillar id that names no live pillar throws here, before anything is inserted.
    project.folderId = resolvedPillar(db, folderId);
    project.id = ClientIds::newId();
    project.name = name.trimmed();
    project.createdAt = now;
    project.hasGoalIdKey = true;
    project.isNew = true;
    Records::insert(db, project);
    return project;
}

bool renameProject(Database& db, const QString& id, const QString& name)
{
    Project project = liveProject(db, id);
    const FolderProjectEditPolicy rules = policy(db);

    // Checked before the policy: keeping the name of a locked project is no
    // refused rename.
    const QString trimmed = name.trimmed();
    if (isSameName(trimmed, project.name))
        return false;
    throwIfRefused(rules.renameProjectRefusal(project, name));

    project.name = trimmed;
    project.nameDirty = true;
    Records::update(db, project);
    return true;
}

bool moveProject(Database& db, const QString& id, const std::optional<QString>& folderId)
{
    Project project = liveProject(db, id);
    const std::optional<QString> target = resolvedPillar(db, folderId);
    // Compared before the policy is asked, so leaving a project where it is succeeds even when
    // moving it would be refused. Two absent pillars are equal too.
    if (target == project.folderId)
        return false;
    const FolderProjectEditPolicy rules = policy(db);
    throwIfRefused(rules.moveProjectRefusal(project));

    project.folderId = target;
    project.placementDirty = true;
    Records::update(db, project);
    return true;
}

// ProjectPlacement decides whether this is a move at all; the other overload then does the write
// and repeats its own checks. The returned Move holds the place before and after, which is what an
// undo needs.
std::optional<ProjectPlacement::Move> moveProject(Database& db, const QString& id, const ProjectPlacement::Target& to)
{
    const Project project = liveProject(db, id);
    const QSet<QString> inboxIds = inboxFolderIds(db);
    const FolderProjectEditPolicy rules = policy(db);

    const ProjectPlacement::Outcome outcome = ProjectPlacement::outcome(project, to, inboxIds, rules);
    switch (outcome.kind()) {
    case ProjectPlacement::Outcome::Kind::AlreadyThere:
        return std::nullopt;
    case ProjectPlacement::Outcome::Kind::Refused:
        throw WriteError::refused(*outcome.refusal());
    case ProjectPlacement::Outcome::Kind::Move:
        break;
    }

    // Taken from the project as read before the write, so it still names the old place.
    const ProjectPlacement::Target from = ProjectPlacement::current(project, inboxIds);
    // False means the stored pillar already matched, so there is no move to report.
    if (!moveProject(db, project.id, outcome.folderId()))
        return std::nullopt;
    const ProjectPlacement::Target destination =
        outcome.folderId() ? ProjectPlacement::Target::pillar(*outcome.folderId()) : ProjectPlacement::Target::noPillar();
    return ProjectPlacement::Move{project.id, from, destination};
}

void deleteProject(Database& db, const QString& id, const QDateTime& now)
{
    const Project project = liveProject(db, id);
    const FolderProjectEditPolicy rules = policy(db);
    throwIfRefused(rules.deleteProjectRefusal(project));

    rehomeTasks(db, projectType, project.id);

    // A project the server may hold keeps its row with deleted_at set; one it can't hold is
    // removed at once. The tasks were moved out above in both cases.
    if (!project.mayExistOnServer()) {
        Records::deleteByKey<Project>(db, project.id);
        return;
    }
    db.execute(QStringLiteral("UPDATE project SET deleted_at = ? WHERE id = ?"),
        {SqlTraits<QDateTime>::encode(now), project.id});
}

}  // namespace wendril::FolderProjectWrites
