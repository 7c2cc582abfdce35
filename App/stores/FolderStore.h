#pragma once

// The views' pillars: every live pillar in the user's order and the edit
// rules of the moment, kept live by one observation, and the pillar changes
// the sidebar and the settings make. Main thread; one store for the
// signed-in life of the application.

#include "stores/StoreSupport.h"

#include "database/DatabaseManager.h"
#include "models/Folder.h"
#include "models/FolderProjectEditPolicy.h"
#include "platform/Clock.h"
#include "writes/FolderProjectWrites.h"

#include <QObject>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace wendril::stores {

// For the operations that answer only an error: the write's error, or none
// when it succeeded.
template <class T>
std::optional<FolderProjectWrites::WriteError> folderProjectWriteError(
    const std::variant<T, FolderProjectWrites::WriteError>& result)
{
    if (const auto* error = std::get_if<FolderProjectWrites::WriteError>(&result))
        return *error;
    return std::nullopt;
}

class FolderStore : public QObject {
    Q_OBJECT

public:
    using WriteError = FolderProjectWrites::WriteError;

    // Everything the store shows, read in one read.
    struct Snapshot {
        std::vector<Folder> folders;
        bool backendSupportsDeletes = false;

        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    // The live pillars, Inbox-like ones included, by `sort_index`, and
    // whether the backend takes pillar and project deletions.
    static Snapshot fetch(Database& db);

    // Starts observing at once: the properties hold the first read when this
    // returns.
    FolderStore(DatabaseManager& db, const Clock& clock, QObject* parent = nullptr);

    const std::vector<Folder>& folders() const { return folders_; }
    // Only published for the views to ask before they offer an action; the
    // writes check their own policy.
    const FolderProjectEditPolicy& policy() const { return policy_; }

    // The new pillar's id.
    std::variant<QString, WriteError> create(const QString& name, std::optional<qint64> percentage);
    // Each answers none on success (also when nothing needed changing).
    std::optional<WriteError> renameFolder(const QString& id, const QString& name);
    // None clears the percentage.
    std::optional<WriteError> updatePercentage(const QString& id, std::optional<qint64> percentage);
    // The pillar takes the place of `ontoId` in the order.
    std::optional<WriteError> movePillar(const QString& id, const QString& ontoId);
    std::optional<WriteError> deleteFolder(const QString& id);

Q_SIGNALS:
    void foldersChanged();
    void policyChanged();

private:
    void startObservation();
    void apply(const Snapshot& snapshot);

    DatabaseManager& db_;
    const Clock& clock_;
    std::vector<Folder> folders_;
    FolderProjectEditPolicy policy_ = FolderProjectEditPolicy::standard(false);
    std::optional<Observation> observation_;
};

}  // namespace wendril::stores
