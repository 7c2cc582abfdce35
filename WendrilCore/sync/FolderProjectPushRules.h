#pragma once

#include "models/Folder.h"
#include "models/Project.h"
#include "sync/SyncState.h"

#include <QSet>
#include <QString>

#include <exception>
#include <optional>

namespace wendril {

// What one pillar update sends. The percentage has two levels: absent is not
// sent; present but empty is sent as null (cleared on the server).
struct FolderUpdateFields {
    std::optional<QString> name;
    std::optional<std::optional<qint64>> percentage;
    std::optional<qint64> sortIndex;

    bool isEmpty() const { return !name && !percentage && !sortIndex; }

    friend bool operator==(const FolderUpdateFields&, const FolderUpdateFields&) = default;
};

// The provider of an integration project refused a rename; the raw value is
// the code the backend answers with.
enum class IntegrationRenameRefusal { Missing, NotOwner, Unsupported, Failed };

// The pure rules of the pillar and project pushes: what an update sends,
// where a project goes on the wire, how refusals read, and the keys that
// remember refused attempts and holds already logged.
namespace FolderProjectPushRules {

// --- What goes out -----------------------------------------------------------

// The name and percentage part of a pillar update, compared with what the
// server last reported (none: everything is sent). A Things area's name
// comes from Things and never goes out.
FolderUpdateFields folderUpdateFields(const Folder& local, const std::optional<FolderServerCopy>& server);
// The whole update of a dirty pillar: name and percentage when `is_dirty`,
// the order when `sort_dirty` and it differs from the server's.
FolderUpdateFields folderPushFields(const Folder& local, const std::optional<FolderServerCopy>& server);

// The pillar a project push names: its own pillar unless that one is still
// waiting for its create (then none), the Inbox pillar for a project without
// one (none when there is no Inbox on the server).
std::optional<QString> wirePlacement(const std::optional<QString>& folderId,
    const std::optional<QString>& inboxFolderId, const QSet<QString>& pendingFolderIds);

// A pillar or project the backend can be asked to create: a lower-case UUID
// and a name it accepts (a pillar may not be called Inbox, a project may).
bool folderCanBeCreated(const Folder& folder);
bool projectCanBeCreated(const Project& project);
// Whether a local rename of the project goes to the backend: always for the
// user's own projects, for an integration's only when its provider allows it.
bool projectRenameIsSent(const Project& project);

// --- How refusals read (422 bodies only; every other error answers no) ------

// A code ending in "_protected", or "folder_name_reserved": the backend keeps
// the row as it is for good.
bool isProtectedRefusal(const std::exception_ptr& error);
// The backend's ownership cache is stale; the same request may pass later.
bool isStaleOwnerRefusal(const std::exception_ptr& error);
std::optional<IntegrationRenameRefusal> renameRefusal(const std::exception_ptr& error);

QString rawValue(IntegrationRenameRefusal refusal);
std::optional<IntegrationRenameRefusal> renameRefusalFromRaw(const QString& raw);
// The sentence shown to the user, naming the provider of `providerSlug`.
QString renameRefusalMessage(IntegrationRenameRefusal refusal, const std::optional<QString>& providerSlug);

// --- Attempt keys: the identical attempt is not sent again once refused ------

QString folderCreateKey(const Folder& folder);
QString folderUpdateKey(const QString& id, const FolderUpdateFields& fields);
QString projectCreateKey(const Project& project, const QString& wireFolderId);
QString projectUpdateKey(
    const QString& id, const std::optional<QString>& name, const std::optional<QString>& folderId);
QString folderDeleteKey(const QString& id);
QString projectDeleteKey(const QString& id);

// --- Hold keys and their log lines, each logged once per engine -------------

struct Hold {
    QString key;
    QString message;
};

Hold folderCreateInvalid(const QString& id);
Hold folderUpdateRefused(const QString& id, const QString& reason);
Hold folderDeleteRefused(const QString& id, const QString& reason);
Hold projectCreateInvalid(const QString& id);
Hold projectCreateNoInbox(const QString& id);
Hold projectOwnerStale(const QString& id);
Hold projectOwnerStaleDelete(const QString& id);
Hold projectDeleteRefused(const QString& id, const QString& reason);

// Why a create is held, as `blockedCreateReasons` records it; a refusal for
// good records the server's own text instead.
inline const QString invalidNameReason = QStringLiteral("invalid_name");
inline const QString noInboxReason = QStringLiteral("no_inbox");

}  // namespace FolderProjectPushRules

}  // namespace wendril
