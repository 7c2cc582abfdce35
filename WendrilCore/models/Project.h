#pragma once

#include "coding/AnyCodable.h"
#include "coding/KeyList.h"
#include "coding/Records.h"
#include "models/IntegrationProvider.h"
#include "models/WendrilTask.h"
#include "models/WorkflowState.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

class Database;

// A project: the user's own, or one that comes from a connected app (then it
// carries the app's type and id). Tasks are filed under it, and it sits under
// a pillar or under none. One key list serves its row (table "project") and
// the backend's project object.
struct Project {
    QString id;
    QString name;
    std::optional<QString> color;            // hex text such as "#4B7CF3"
    std::optional<QString> integrationType;  // a provider slug, kept as read; absent for the user's own
    QDateTime createdAt;
    std::optional<QString> folderId;         // the pillar it is under; absent for none
    std::optional<QDateTime> completedAt;
    bool completed = false;
    std::optional<QDateTime> archivedAt;
    bool archived = false;
    std::optional<double> sortIndex;
    std::optional<QString> integrationId;    // non-empty: the project is owned by its app
    std::optional<JsonMap> integrationMeta;
    std::optional<std::vector<WorkflowState>> states;  // backend JSON only
    std::optional<std::vector<WendrilTask>> tasks;     // backend JSON only
    std::optional<QString> goalId;
    // Whether the decoded input had a "goal_id" key at all, null included, so
    // a pull can keep the local goal link when the backend did not send one.
    // A row always has the column; a project built here has it too.
    bool hasGoalIdKey = true;
    bool goalIdDirty = false;
    bool isDirty = false;
    bool isNew = false;
    std::optional<QDateTime> deletedAt;  // a tombstone until the deletion is pushed
    bool nameDirty = false;
    bool placementDirty = false;
    std::optional<QDateTime> createSentAt;

    static constexpr const char* tableName = "project";
    // Declared in the order of the row's columns, which is also the order the
    // keys are read in, so the first broken key is the one reported. The
    // nested lists sit after "integration_meta" and are never columns; the
    // JSON object's member order is Qt's own.
    static auto keys()
    {
        return std::make_tuple(field("id", &Project::id), field("name", &Project::name),
            field("color", &Project::color),
            field<IntegrationTypeSlugCodec>("integration_type", &Project::integrationType),
            field("created_at", &Project::createdAt), field("folder_id", &Project::folderId),
            field("completed_at", &Project::completedAt), field("completed", &Project::completed),
            field("archived_at", &Project::archivedAt), field("archived", &Project::archived),
            field("sort_index", &Project::sortIndex), field("integration_id", &Project::integrationId),
            field<IntegrationMetaCodec>("integration_meta", &Project::integrationMeta),
            jsonOnly("states", &Project::states), jsonOnly("tasks", &Project::tasks),
            field("goal_id", &Project::goalId), presence("goal_id", &Project::hasGoalIdKey),
            field<OrFalse>("goal_id_dirty", &Project::goalIdDirty), field<OrFalse>("is_dirty", &Project::isDirty),
            field<OrFalse>("is_new", &Project::isNew), field("deleted_at", &Project::deletedAt),
            field<OrFalse>("name_dirty", &Project::nameDirty),
            field<OrFalse>("placement_dirty", &Project::placementDirty),
            field("create_sent_at", &Project::createSentAt));
    }
    friend bool operator==(const Project&, const Project&) = default;

    // A non-empty integration id.
    bool isIntegrationOwned() const;
    // The provider whose slug is exactly `integrationType` (case-sensitive).
    std::optional<IntegrationProvider> integrationProvider() const;
    // A Things project inside a Things area: integration-owned, type "things"
    // in any case, and a non-empty text under "things_area_uuid".
    bool isInThingsArea() const;
    bool isTombstoned() const { return deletedAt.has_value(); }
    // False only for a project made here whose create was never sent.
    bool mayExistOnServer() const { return !isNew || createSentAt.has_value(); }

    // The filter of `live`, for callers that narrow or order it further:
    // "WHERE " + liveCondition + " AND ...".
    static constexpr const char* liveCondition = "deleted_at IS NULL";
    // The projects not deleted here (completed and archived ones included),
    // in no particular order. Runs in the caller's transaction.
    static std::vector<Project> live(Database& db);
};

size_t qHash(const Project& project, size_t seed = 0);

}  // namespace wendril

WENDRIL_EXTERN_RECORD_FUNCTIONS(wendril::Project);
