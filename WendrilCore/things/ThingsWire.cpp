/*
 * Turns the sync and reconcile bodies and replies into JSON objects and back. Each toJson has a
 * fromJson that reads the same keys, so a key renamed in one must be renamed in the other. Helpers
 * in the unnamed namespace carry task lists both ways and do the forgiving reads, while the strict
 * reads come from ThingsJson. Requests are read from an object, replies from a bare value that
 * must first prove to be one.
 */
#include "things/ThingsWire.h"

#include "things/ThingsJson.h"

#include <QJsonArray>

#include <cmath>

namespace wendril {

using namespace ThingsJson;

namespace {

// An empty list gives an empty array, so the key is still written and tasksFrom finds the array it
// requires.
QJsonArray tasksJson(const std::vector<ThingsTask>& tasks, const QTimeZone& zone)
{
    QJsonArray array;
    for (const ThingsTask& task : tasks)
        array.append(task.toJson(zone));
    return array;
}

std::vector<ThingsTask> tasksFrom(const QJsonObject& object, const char* key)
{
    std::vector<ThingsTask> tasks;
    // The parameter named object hides the ThingsJson function of that name, so the call inside
    // the loop has to be qualified. The key is passed again as the label for each element.
    for (const QJsonValue& value : requiredArray(object, key))
        tasks.push_back(ThingsTask::fromJson(ThingsJson::object(value, key)));
    return tasks;
}

// A lenient list of texts: anything but an array of texts reads as none.
std::optional<QStringList> lenientTexts(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray())
        return std::nullopt;
    QStringList texts;
    for (const QJsonValue& element : value.toArray()) {
        // One element of another type discards the whole list: ["a", 5] reads as none, not as
        // ["a"]. An empty array passes and gives an empty list, which stays distinct from none.
        if (!element.isString())
            return std::nullopt;
        texts.append(element.toString());
    }
    return texts;
}

std::optional<qint64> lenientInteger(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Only a JSON number passes; the text "3" reads as none.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The cast below is undefined for values outside qint64, so the bound 9.2e18 stays just under
    // its maximum of about 9.22e18. Fractions are refused rather than rounded: 3.0 gives 3, but
    // 3.5 gives none.
    if (!std::isfinite(number) || number != std::trunc(number) || std::fabs(number) >= 9.2e18)
        return std::nullopt;
    return qint64(number);
}

}  // namespace

QJsonObject ThingsCreatedMapping::toJson() const
{
    return {{QStringLiteral("wendril_task_id"), wendrilTaskId}, {QStringLiteral("things_uuid"), thingsUuid}};
}

ThingsCreatedMapping ThingsCreatedMapping::fromJson(const QJsonObject& object)
{
    // Filled by position, and both fields are texts, so swapping them here or in the struct would
    // still compile.
    return {requiredText(object, "wendril_task_id"), requiredText(object, "things_uuid")};
}

QJsonObject ThingsSyncRequestBody::toJson(const QTimeZone& zone) const
{
    QJsonArray areaArray;
    for (const ThingsArea& area : areas)
        areaArray.append(area.toJson());
    // These six keys are written even when their lists are empty, because fromJson requires them.
    QJsonObject object{{QStringLiteral("session_id"), sessionId}, {QStringLiteral("created"), tasksJson(created, zone)},
        {QStringLiteral("updated"), tasksJson(updated, zone)}, {QStringLiteral("deleted"), array(deleted)},
        {QStringLiteral("areas"), areaArray}, {QStringLiteral("headings"), tasksJson(headings, zone)}};
    // Tests whether the list is set, not whether it has entries: a set but empty list is sent as
    // [].
    if (createdMappings) {
        QJsonArray mappings;
        for (const ThingsCreatedMapping& mapping : *createdMappings)
            mappings.append(mapping.toJson());
        object.insert(QStringLiteral("created_mappings"), mappings);
    }
    // The optional is tested, not its value, so a set false is still sent.
    if (markInitialSyncDone)
        object.insert(QStringLiteral("mark_initial_sync_done"), *markInitialSyncDone);
    if (writeBackAcks)
        object.insert(QStringLiteral("write_back_acks"), array(*writeBackAcks));
    return object;
}

ThingsSyncRequestBody ThingsSyncRequestBody::fromJson(const QJsonObject& object)
{
    ThingsSyncRequestBody body;
    body.sessionId = requiredText(object, "session_id");
    body.created = tasksFrom(object, "created");
    body.updated = tasksFrom(object, "updated");
    body.deleted = requiredTexts(object, "deleted");
    for (const QJsonValue& value : requiredArray(object, "areas"))
        body.areas.push_back(ThingsArea::fromJson(ThingsJson::object(value, "areas")));
    body.headings = tasksFrom(object, "headings");
    const QJsonValue mappings = object.value(QLatin1String("created_mappings"));
    // A missing key and an explicit null both leave the mappings unset. Anything else goes to
    // requiredArray, which must not be reached for an absent key.
    if (!mappings.isUndefined() && !mappings.isNull()) {
        std::vector<ThingsCreatedMapping> list;
        for (const QJsonValue& value : requiredArray(object, "created_mappings"))
            list.push_back(ThingsCreatedMapping::fromJson(ThingsJson::object(value, "created_mappings")));
        body.createdMappings = std::move(list);
    }
    body.markInitialSyncDone = optionalBoolean(object, "mark_initial_sync_done");
    body.writeBackAcks = optionalTexts(object, "write_back_acks");
    return body;
}

QJsonObject ThingsSyncResponse::toJson() const
{
    QJsonObject object{{QStringLiteral("write_to_things"), writeToThings.toJson()},
        {QStringLiteral("sync_timestamp"), syncTimestamp}};
    if (syncedTasks)
        object.insert(QStringLiteral("synced_tasks"), array(*syncedTasks));
    if (syncedProjects)
        object.insert(QStringLiteral("synced_projects"), array(*syncedProjects));
    if (writeBackVersion)
        object.insert(QStringLiteral("write_back_version"), *writeBackVersion);
    return object;
}

ThingsSyncResponse ThingsSyncResponse::fromJson(const QJsonValue& value)
{
    // A reply has no key of its own, so "reply" takes the place of the label.
    const QJsonObject object = ThingsJson::object(value, "reply");
    ThingsSyncResponse response;
    response.writeToThings = WriteInstruction::fromJson(requiredObject(object, "write_to_things"));
    response.syncTimestamp = requiredText(object, "sync_timestamp");
    response.syncedTasks = lenientTexts(object, "synced_tasks");
    response.syncedProjects = lenientTexts(object, "synced_projects");
    response.writeBackVersion = lenientInteger(object, "write_back_version");
    return response;
}

QJsonObject ThingsReconcileRequest::toJson() const
{
    return {{QStringLiteral("session_id"), sessionId}, {QStringLiteral("task_uuids"), array(taskUuids)},
        {QStringLiteral("project_uuids"), array(projectUuids)}};
}

ThingsReconcileRequest ThingsReconcileRequest::fromJson(const QJsonObject& object)
{
    // Positional again: the last two fields have the same type, so task and project lists must
    // keep the struct's order.
    return {requiredText(object, "session_id"), requiredTexts(object, "task_uuids"),
        requiredTexts(object, "project_uuids")};
}

QJsonObject ThingsReconcileResponse::toJson() const
{
    return {{QStringLiteral("missing_task_uuids"), array(missingTaskUuids)},
        {QStringLiteral("missing_project_uuids"), array(missingProjectUuids)}};
}

ThingsReconcileResponse ThingsReconcileResponse::fromJson(const QJsonValue& value)
{
    const QJsonObject object = ThingsJson::object(value, "reply");
    return {requiredTexts(object, "missing_task_uuids"), requiredTexts(object, "missing_project_uuids")};
}

}  // namespace wendril
