#pragma once

#include "coding/AnyCodable.h"
#include "coding/KeyList.h"
#include "coding/Records.h"
#include "models/Project.h"
#include "models/WendrilTask.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace wendril {

class Database;

// A pillar: one of the user's top-level life areas. The code calls it a
// folder; projects and tasks point at it through "folder_id" and
// "parentable_id". The Inbox is itself a pillar, the one named "Inbox".
//
// One key list serves its row (table "folder") and the backend's pillar
// object. The nested lists and the backend's change time exist only in JSON,
// so a pillar read from its row has none of them and `hasUpdatedAtKey` false.
struct Folder {
    QString id;
    QString name;
    std::optional<double> percentage;  // target share of the user's effort, in percent
    std::optional<double> sortIndex;
    QDateTime createdAt;
    std::optional<JsonMap> integrationMeta;
    std::optional<std::vector<Project>> projects;   // backend JSON only
    std::optional<std::vector<WendrilTask>> tasks;  // backend JSON only
    std::optional<QDateTime> updatedAt;             // backend JSON only; unreadable is absent
    // Whether the decoded input had an "updated_at" key at all, null included:
    // a backend that sends it serves the pillar and project interface.
    bool hasUpdatedAtKey = false;
    bool isDirty = false;    // a name or percentage change waits for the push
    bool sortDirty = false;  // a position change waits for the push
    bool isNew = false;
    std::optional<QDateTime> deletedAt;  // a tombstone until the deletion is pushed
    std::optional<QDateTime> createSentAt;

    static constexpr const char* tableName = "folder";
    static auto keys()
    {
        return std::make_tuple(field("id", &Folder::id), field("name", &Folder::name),
            field("percentage", &Folder::percentage), jsonOnly("projects", &Folder::projects),
            jsonOnly("tasks", &Folder::tasks), field("sort_index", &Folder::sortIndex),
            field("created_at", &Folder::createdAt), jsonOnly<LenientTimestamp>("updated_at", &Folder::updatedAt),
            presence("updated_at", &Folder::hasUpdatedAtKey), field<IntegrationMetaCodec>("integration_meta", &Folder::integrationMeta),
            field<OrFalse>("is_dirty", &Folder::isDirty), field<OrFalse>("is_new", &Folder::isNew),
            field("deleted_at", &Folder::deletedAt), field("create_sent_at", &Folder::createSentAt),
            field<OrFalse>("sort_dirty", &Folder::sortDirty));
    }
    friend bool operator==(const Folder&, const Folder&) = default;

    // The names that make a pillar the Inbox: "Inbox" alone.
    static const QStringList& inboxLikeNames();
    // The pillar a task without a home reads as being in: the Inbox.
    static const QString& homelessName();
    // Finds the Inbox: the name is one of `inboxLikeNames` exactly (case
    // and spaces count).
    bool isInboxLike() const;
    // The same pillars in the same order without the Inbox-like ones.
    static std::vector<Folder> excludingInboxLike(const std::vector<Folder>& folders);
    // Guards names and edits: trimmed and lower-cased, the name is "inbox".
    static bool isReservedInboxName(const QString& name);

    // Mirrors a Things 3 area: "things_area_uuid" holds anything but null.
    bool isThingsArea() const;
    bool isTombstoned() const { return deletedAt.has_value(); }
    // False only for a pillar made here whose create was never sent.
    bool mayExistOnServer() const { return !isNew || createSentAt.has_value(); }

    // The pillars not deleted here, in no particular order. Runs in the
    // caller's transaction.
    static std::vector<Folder> live(Database& db);
};

size_t qHash(const Folder& folder, size_t seed = 0);

}  // namespace wendril

WENDRIL_EXTERN_RECORD_FUNCTIONS(wendril::Folder);
