/*
 * Mirrors the live pillars and the edit policy from the database and hands each pillar change to
 * FolderProjectWrites. The write methods never touch folders_ or policy_: they answer with an id
 * or an error, and the change comes back through the observation, which runs fetch and passes the
 * snapshot to apply.
 */
#include "stores/FolderStore.h"

#include "coding/Records.h"
#include "database/BackendCapability.h"
#include "database/FolderQueries.h"

namespace wendril::stores {

FolderStore::Snapshot FolderStore::fetch(Database& db)
{
    Snapshot snapshot;
    snapshot.folders = FolderQueries::livePillarsInOrder(db);
    snapshot.backendSupportsDeletes = BackendCapabilities::isPresent(BackendCapability::FolderProjectAPI, db);
    return snapshot;
}

FolderStore::FolderStore(DatabaseManager& db, const Clock& clock, QObject* parent)
    : QObject(parent), db_(db), clock_(clock)
{
    // Comes last, when every field is initialised, because the first snapshot is applied during
    // this call.
    startObservation();
}

void FolderStore::startObservation()
{
    observation_ = observeFor<Snapshot, FolderStore>(
        this, db_.dbWriter(), &FolderStore::fetch,
        [](FolderStore& store, const Snapshot& snapshot) { store.apply(snapshot); }, "FolderStore observation error");
}

void FolderStore::apply(const Snapshot& snapshot)
{
    publish(this, folders_, snapshot.folders, &FolderStore::foldersChanged);
    // Only the flag is compared, and a policy is built only when it differs. The field starts as
    // standard(false), so a first snapshot without delete support leaves it alone and emits no
    // policyChanged.
    if (policy_.backendSupportsDeletes != snapshot.backendSupportsDeletes)
        publish(this, policy_, FolderProjectEditPolicy::standard(snapshot.backendSupportsDeletes),
            &FolderStore::policyChanged);
}

std::variant<QString, FolderStore::WriteError> FolderStore::create(
    const QString& name, std::optional<qint64> percentage)
{
    const QDateTime now = clock_.now();
    auto result = writeOrError(db_.dbWriter(), "FolderStore create error", WriteError::failed(),
        [&](Database& db) { return FolderProjectWrites::createFolder(db, name, percentage, now).id; });
    // The variant holds either the new id or an error. Returning the error first is what
    // guarantees that std::get below finds a string.
    if (auto error = folderProjectWriteError(result))
        return *error;
    return std::get<QString>(result);
}

std::optional<FolderStore::WriteError> FolderStore::renameFolder(const QString& id, const QString& name)
{
    return folderProjectWriteError(writeOrError(db_.dbWriter(), "FolderStore rename error", WriteError::failed(),
        [&](Database& db) { return FolderProjectWrites::renameFolder(db, id, name); }));
}

std::optional<FolderStore::WriteError> FolderStore::updatePercentage(const QString& id, std::optional<qint64> percentage)
{
    return folderProjectWriteError(writeOrError(db_.dbWriter(), "FolderStore percentage error", WriteError::failed(),
        [&](Database& db) { return FolderProjectWrites::setFolderPercentage(db, id, percentage); }));
}

std::optional<FolderStore::WriteError> FolderStore::movePillar(const QString& id, const QString& ontoId)
{
    return folderProjectWriteError(writeOrError(db_.dbWriter(), "FolderStore move error", WriteError::failed(),
        [&](Database& db) {
            // The lambda's return value becomes the success side of the variant, so it has to
            // return something. The value true carries no meaning, and folderProjectWriteError
            // drops it.
            FolderProjectWrites::movePillar(db, id, ontoId);
            return true;
        }));
}

std::optional<FolderStore::WriteError> FolderStore::deleteFolder(const QString& id)
{
    const QDateTime now = clock_.now();
    return folderProjectWriteError(writeOrError(db_.dbWriter(), "FolderStore delete error", WriteError::failed(),
        [&](Database& db) {
            FolderProjectWrites::deleteFolder(db, id, now);
            return true;
        }));
}

}  // namespace wendril::stores
