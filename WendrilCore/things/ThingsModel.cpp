/*
 * Turns Things rows and areas into JSON objects and back. Writing leaves out an unset optional
 * field instead of putting null, and reading takes either as unset. "deadlineAt" goes one way
 * only: it is derived from the deadline on writing and not read back.
 */
#include "things/ThingsModel.h"

#include "things/ThingsJson.h"
#include "things/ThingsDates.h"


namespace wendril {

using namespace ThingsJson;

QJsonObject ThingsTask::toJson(const QTimeZone& zone) const
{
    QJsonObject object{{QStringLiteral("uuid"), uuid}, {QStringLiteral("title"), title},
        {QStringLiteral("type"), type}, {QStringLiteral("status"), status}, {QStringLiteral("start"), start},
        {QStringLiteral("trashed"), trashed}, {QStringLiteral("userModificationDate"), userModificationDate}};
    if (notes)
        object.insert(QStringLiteral("notes"), *notes);
    if (deadline) {
        object.insert(QStringLiteral("deadline"), *deadline);
        // A packed day that does not convert, such as 0, costs only the "deadlineAt" key; the raw
        // number is still written.
        if (const std::optional<QString> at = ThingsDates::midnight(*deadline, zone))
            object.insert(QStringLiteral("deadlineAt"), *at);
    }
    // Unlike the deadline, the start date goes out only as its packed number.
    if (startDate)
        object.insert(QStringLiteral("startDate"), *startDate);
    if (project)
        object.insert(QStringLiteral("project"), *project);
    if (area)
        object.insert(QStringLiteral("area"), *area);
    if (heading)
        object.insert(QStringLiteral("heading"), *heading);
    if (stopDate)
        object.insert(QStringLiteral("stopDate"), *stopDate);
    if (repeatingTemplate)
        object.insert(QStringLiteral("repeatingTemplate"), *repeatingTemplate);
    return object;
}

// The first bad field throws, so the error names one key even when several are wrong. Numbers are
// checked for kind, not range: a status of 99 is accepted.
ThingsTask ThingsTask::fromJson(const QJsonObject& object)
{
    ThingsTask task;
    task.uuid = requiredText(object, "uuid");
    task.title = requiredText(object, "title");
    task.notes = optionalText(object, "notes");
    task.type = requiredInteger(object, "type");
    task.status = requiredInteger(object, "status");
    task.deadline = optionalInteger(object, "deadline");
    task.startDate = optionalInteger(object, "startDate");
    task.start = requiredInteger(object, "start");
    task.project = optionalText(object, "project");
    task.area = optionalText(object, "area");
    task.heading = optionalText(object, "heading");
    task.trashed = requiredInteger(object, "trashed");
    task.userModificationDate = requiredNumber(object, "userModificationDate");
    task.stopDate = optionalNumber(object, "stopDate");
    task.repeatingTemplate = optionalText(object, "repeatingTemplate");
    return task;
}

QJsonObject ThingsArea::toJson() const
{
    return {{QStringLiteral("uuid"), uuid}, {QStringLiteral("title"), title}};
}

ThingsArea ThingsArea::fromJson(const QJsonObject& object)
{
    // The braces fill the members in declared order. Both are texts, so swapping the two reads
    // would still compile.
    return {requiredText(object, "uuid"), requiredText(object, "title")};
}

}  // namespace wendril
