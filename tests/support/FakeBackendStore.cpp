// The complete backend of FakeBackend: every write a push sends, answered from
// and into the collections the pulls list.
#include "FakeBackend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace wendril::test {

namespace {

// Writes are matched against this prefix, and the segment after it names the collection.
const QByteArray apiPrefix = "/api/v1/";

// These names serve both as the URL segment after the prefix and as the key in `collections_`, so
// changing one moves the endpoint and its stored list together.
const QString folders = QStringLiteral("folders");
const QString projects = QStringLiteral("projects");
const QString goals = QStringLiteral("goals");
const QString goalReviews = QStringLiteral("goal_reviews");
const QString followUps = QStringLiteral("follow_ups");
const QString tasks = QStringLiteral("tasks");
const QString rules = QStringLiteral("recurrence_rules");
// The two values of "parentable_type" that tell whether a task's "parentable_id" is looked up
// among the pillars or among the projects.
const QString folderType = QStringLiteral("Folder");
const QString projectType = QStringLiteral("Project");
// The one owner written as "user_id" on new goals, follow-ups and repeat rules; the other records
// made here carry no owner.
const QString userId = QStringLiteral("srv-user");

// Always UTC with milliseconds, as in "2020-01-01T00:00:00.000Z". The milliseconds matter:
// `stamp()` may set two changes only one millisecond apart, and a coarser format would give both
// the same text.
QString text(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// REST answers wrap the record in a "data" object, while tool answers go through `toolReply`
// instead.
FakeResponse data(int status, const QJsonObject& record)
{
    return FakeResponse::json(status, QJsonObject{{QStringLiteral("data"), record}});
}

FakeResponse notFound()
{
    return FakeResponse::json(404, QJsonObject{{QStringLiteral("error"), QStringLiteral("not_found")}});
}

// The result travels as JSON text inside the JSON: it is serialised compactly and placed as a
// string in a single "text" content item, so a reader has to parse twice. The HTTP status is 200
// for a refusal too, and the reply's "id" is 1 for every call.
FakeResponse toolReply(const QJsonObject& result)
{
    const QJsonObject content{{QStringLiteral("type"), QStringLiteral("text")},
        {QStringLiteral("text"), QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact))}};
    return FakeResponse::json(200, QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                       {QStringLiteral("id"), 1},
                                       {QStringLiteral("result"), QJsonObject{{QStringLiteral("content"), QJsonArray{content}}}}});
}

// A tool's way of saying no: an ordinary result with "success" false, not an HTTP error or a
// JSON-RPC error object.
QJsonObject refusal(const QString& error)
{
    return {{QStringLiteral("success"), false}, {QStringLiteral("error"), error}};
}

// Sets the keys of `body` that are among `allowed` on the record; returns
// the keys set.
QStringList copyKeys(const QJsonObject& body, const QStringList& allowed, QJsonObject& record)
{
    // Presence decides, not the value: a key sent as null is copied as null and reported, and a
    // key left out keeps what the record had. With `allowed` name, percentage and sort_index, a
    // body of {"percentage": null, "color": "red"} clears the percentage, ignores the color and
    // returns just "percentage". The result follows the order of `allowed`, not that of the body.
    QStringList set;
    for (const QString& key : allowed) {
        if (!body.contains(key))
            continue;
        record.insert(key, body.value(key));
        set.append(key);
    }
    return set;
}

// A flag whose time the backend keeps: set when it turns on, cleared when
// it turns off.
void stampFlag(QJsonObject& task, const QString& flag, const QString& timeKey, const QJsonValue& value, const QString& now)
{
    // Null or any value that is not a boolean reads as off, so the flag is stored as a plain true
    // or false whatever was sent.
    const bool on = value.toBool();
    // Compares with the flag still on the record, so the flag itself must be written last. Sending
    // "completed": true for a task that is already completed keeps its first "completed_at".
    if (on && !task.value(flag).toBool())
        task.insert(timeKey, now);
    else if (!on)
        task.insert(timeKey, QJsonValue::Null);
    task.insert(flag, on);
}

// What a client may set on a task. The times of the four flags (completed, canceled, archived,
// someday) are left out on purpose of this list's use: sent values for them are ignored and
// `stampFlag` sets them, whereas "trashed_at" and "pinned_at" are taken as sent.
const QStringList taskKeys{"title", "description", "task_type", "completed", "canceled", "archived", "someday",
    "trashed_at", "planned_at", "due_at", "parentable_id", "parentable_type", "pinned_type", "sort_index_pinned",
    "pinned_at", "priority", "state_id", "goal_id"};
// The part of a rule that a client may change later. "start_date" is not among them, so it is
// fixed once the rule has been created.
const QStringList ruleScheduleKeys{
    "mode", "freq", "interval", "by_weekday", "by_month_day", "by_month", "until_date"};

}  // namespace

// Every call uses up a time, even when nothing is stored afterwards. With `clock` held at
// 10:00:00.000, three calls give .000, .001 and .002.
QDateTime FakeBackend::stamp()
{
    QDateTime now = (clock ? clock() : QDateTime::currentDateTimeUtc()).toUTC();
    // Also covers a `clock` that a test sets back: stamps then go on from the last one, a
    // millisecond at a time, until the clock has caught up.
    if (lastStamp_.isValid() && now <= lastStamp_)
        now = lastStamp_.addMSecs(1);
    lastStamp_ = now;
    return now;
}

void FakeBackend::serveEverything()
{
    // The lists and the task tools are set up first, since the store methods take references into
    // `collections_` and expect those lists to be there.
    serveEveryPullList();
    serveTaskTools();
    servesEverything_ = true;
    // Created before the reference to the pillars is taken: adding a list to the hash may move the
    // others and would leave that reference dangling.
    collection(projects);
    QList<QJsonObject>& pillars = collection(folders);
    // Adds the Inbox only when it is missing, so a second call, or a test that stored its own
    // Inbox beforehand, does not end up with two. It goes in front, with a fixed creation time
    // that does not touch `stamp()`, and is not logged as an accepted write.
    if (indexOf(folders, inboxId) < 0) {
        const QString created = QStringLiteral("2020-01-01T00:00:00.000Z");
        pillars.prepend(QJsonObject{{QStringLiteral("id"), inboxId}, {QStringLiteral("name"), QStringLiteral("Inbox")},
            {QStringLiteral("percentage"), QJsonValue::Null}, {QStringLiteral("sort_index"), 0},
            {QStringLiteral("created_at"), created}, {QStringLiteral("updated_at"), created}});
    }
}

// Linear search for the record's position, or -1 when the collection is unknown or has no such id.
// A position holds only until the list next gains or loses a record.
qsizetype FakeBackend::indexOf(const QString& name, const QString& id) const
{
    // `value()` does not create a missing collection, as `[]` would. The copy shares its data with
    // the stored list and is gone on return, so callers may look things up while they hold
    // references into the collections.
    const QList<QJsonObject> records = collections_.value(name);
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records.at(i).value(QStringLiteral("id")).toString() == id)
            return i;
    }
    return -1;
}

// Works on its own copy and repairs the references of tasks, projects and goals; records of other
// collections come back unchanged. `acceptChange` runs it on each create and update, which is how
// a late write that names a deleted parent still lands somewhere valid.
QJsonObject FakeBackend::withLiveReferences(const QString& name, QJsonObject record) const
{
    // Only an id given as a string can be gone; null or a missing key means that there is no
    // reference to repair.
    auto gone = [&](const QString& collection, const QString& key) {
        const QJsonValue id = record.value(key);
        return id.isString() && indexOf(collection, id.toString()) < 0;
    };
    if (name == tasks) {
        const QString type = record.value(QStringLiteral("parentable_type")).toString();
        // Any type other than "Project" is looked up among the pillars.
        const QString parents = type == projectType ? projects : folders;
        // Type and id are replaced together. A task under the deleted project "p1" becomes
        // "Folder" with the Inbox id; changing the id alone would look for the Inbox among the
        // projects. A task without a type is left as it is.
        if (!type.isEmpty() && gone(parents, QStringLiteral("parentable_id"))) {
            record.insert(QStringLiteral("parentable_type"), folderType);
            record.insert(QStringLiteral("parentable_id"), inboxId);
        }
        if (gone(goals, QStringLiteral("goal_id")))
            record.insert(QStringLiteral("goal_id"), QJsonValue::Null);
    } else if (name == projects) {
        if (gone(folders, QStringLiteral("folder_id")))
            record.insert(QStringLiteral("folder_id"), inboxId);
        if (gone(goals, QStringLiteral("goal_id")))
            record.insert(QStringLiteral("goal_id"), QJsonValue::Null);
    } else if (name == goals) {
        // Unlike a project, a goal can stand without a pillar, so the link is cleared and not
        // pointed at the Inbox.
        if (gone(folders, QStringLiteral("folder_id")))
            record.insert(QStringLiteral("folder_id"), QJsonValue::Null);
    }
    return record;
}

// The common last step of a change to a pillar, project, goal, review, follow-up, task or rule. It
// does not store anything: for a create or update the caller must put the returned record into the
// collection, because the repaired references and the new "updated_at" exist only there and in the
// log.
QJsonObject FakeBackend::acceptChange(
    AcceptedWrite::Kind kind, const QString& name, QJsonObject record, QStringList keys, bool cascade)
{
    // A deleted record is logged exactly as it last stood, so neither its references nor its
    // "updated_at" are touched.
    if (kind != AcceptedWrite::Kind::Delete) {
        record = withLiveReferences(name, record);
        record.insert(QStringLiteral("updated_at"), text(stamp()));
    }
    // Taken after the stamp, so the keys of a create include "updated_at"; what the caller passed
    // is dropped, which is why creates pass an empty list. For an update the keys are those the
    // request named, even where the repair then changed the value: a link to a deleted goal is
    // logged as key "goal_id" with null in the record.
    if (kind == AcceptedWrite::Kind::Create)
        keys = record.keys();
    // The client comes from the request being answered, so cascades carry the client whose change
    // set them off.
    accepted_.append(
        AcceptedWrite{kind, name, record.value(QStringLiteral("id")).toString(), keys, record, cascade, answeringClient_, false});
    return record;
}

// Called after the parent has been removed. Both type and id must match, since a pillar and a
// project may share an id. Each moved task gets its own stamp and log entry, so the next delta
// pull sees it.
void FakeBackend::rehomeTasks(const QString& parentType, const QString& parentId)
{
    QList<QJsonObject>& stored = collections_[tasks];
    for (QJsonObject& task : stored) {
        if (task.value(QStringLiteral("parentable_type")).toString() != parentType
            || task.value(QStringLiteral("parentable_id")).toString() != parentId)
            continue;
        task.insert(QStringLiteral("parentable_type"), folderType);
        task.insert(QStringLiteral("parentable_id"), inboxId);
        task = acceptChange(AcceptedWrite::Kind::Update, tasks, task,
            {QStringLiteral("parentable_id"), QStringLiteral("parentable_type")}, true);
    }
}

// Picks the store method from the path and the method. No value means that the request is not a
// REST write known here and is left to the caller; that includes the tool calls, as tasks and
// repeat rules have no branch below.
std::optional<FakeResponse> FakeBackend::answerStoreWrite(const RecordedRequest& request)
{
    if (request.method == "GET" || !request.path.startsWith(apiPrefix))
        return std::nullopt;
    // Split while still percent-encoded, and only the id is decoded further down.
    // "/api/v1/folders/a%2Fb" gives two parts and the id "a/b"; decoded first, it would give three
    // parts and match nothing.
    const QStringList parts = QString::fromUtf8(request.path.mid(apiPrefix.size())).split(QLatin1Char('/'));
    const QString name = parts.value(0);
    // Checked before the id is read, or "sync" would be taken for a record id.
    if (parts.size() == 2 && parts.at(1) == QLatin1String("sync") && request.method == "POST") {
        for (const char* assistant : {"ai_memories", "activity_logs", "ai_sessions", "ai_messages"}) {
            if (name == QLatin1String(assistant))
                return storeBulkSync(name, request);
        }
    }
    if (parts.size() > 2)
        return std::nullopt;
    const QString id = parts.size() == 2 ? QUrl::fromPercentEncoding(parts.at(1).toUtf8()) : QString();
    // Without an id only a create makes sense. A PUT or DELETE on the bare collection is not
    // answered here, so the methods below get an empty id from POST alone.
    if (parts.size() == 1 && request.method != "POST")
        return std::nullopt;
    if (name == folders)
        return storeFolder(request, id);
    if (name == projects)
        return storeProject(request, id);
    if (name == goals)
        return storeGoal(request, id);
    // Reviews can only be added: a path with a review id falls through and is not answered here.
    if (name == goalReviews && parts.size() == 1)
        return storeGoalReview(request);
    if (name == followUps)
        return storeFollowUp(request, id);
    return std::nullopt;
}

// Pillars keep the id the device gave them; a second create of one id (its
// first answer lost on the way) changes the stored pillar as an update.
FakeResponse FakeBackend::storeFolder(const RecordedRequest& request, const QString& id)
{
    const QJsonObject body = request.jsonBody().toObject();
    const QStringList fields{QStringLiteral("name"), QStringLiteral("percentage"), QStringLiteral("sort_index")};
    QList<QJsonObject>& stored = collections_[folders];
    if (request.method == "POST") {
        const QString newId = body.value(QStringLiteral("id")).toString();
        // The device has to choose the id. Without one the request is refused before anything is
        // stamped, stored or logged; a body that is not a JSON object reads as empty and ends here
        // too.
        if (newId.isEmpty())
            return FakeResponse::json(422, QJsonObject{{QStringLiteral("error"), QStringLiteral("id_missing")}});
        // The status tells the two outcomes apart: 200 for a create sent again, 201 for a new
        // pillar. Sending one twice leaves one record but two log entries, a create and an update.
        if (const qsizetype index = indexOf(folders, newId); index >= 0) {
            QJsonObject record = stored.at(index);
            const QStringList set = copyKeys(body, fields, record);
            stored[index] = acceptChange(AcceptedWrite::Kind::Update, folders, record, set);
            return data(200, stored.at(index));
        }
        // Defaults go in first so that the keys sent can replace them. "created_at" takes a stamp
        // of its own, and "updated_at" follows from `acceptChange` at least a millisecond later.
        QJsonObject record{{QStringLiteral("id"), newId}, {QStringLiteral("percentage"), QJsonValue::Null},
            {QStringLiteral("sort_index"), QJsonValue::Null}, {QStringLiteral("created_at"), text(stamp())}};
        copyKeys(body, fields, record);
        stored.append(acceptChange(AcceptedWrite::Kind::Create, folders, record, {}));
        return data(201, stored.last());
    }
    const qsizetype index = indexOf(folders, id);
    // Updating or deleting an unknown id gives 404 and leaves no trace, so a delete sent a second
    // time answers 404.
    if (index < 0)
        return notFound();
    if (request.method == "PUT" || request.method == "PATCH") {
        QJsonObject record = stored.at(index);
        const QStringList set = copyKeys(body, fields, record);
        stored[index] = acceptChange(AcceptedWrite::Kind::Update, folders, record, set);
        return data(200, stored.at(index));
    }
    if (request.method != "DELETE")
        return notFound();
    // `takeAt` removes the pillar and hands it over for the log in one step. The delete is logged
    // before its cascades, which follow as projects, goals, then tasks.
    acceptChange(AcceptedWrite::Kind::Delete, folders, stored.takeAt(index), {});
    // What the pillar held: projects go to the Inbox pillar, goals to no
    // pillar, tasks to the Inbox.
    for (QJsonObject& project : collections_[projects]) {
        if (project.value(QStringLiteral("folder_id")).toString() != id)
            continue;
        project.insert(QStringLiteral("folder_id"), inboxId);
        project = acceptChange(AcceptedWrite::Kind::Update, projects, project, {QStringLiteral("folder_id")}, true);
    }
    for (QJsonObject& goal : collections_[goals]) {
        if (goal.value(QStringLiteral("folder_id")).toString() != id)
            continue;
        goal.insert(QStringLiteral("folder_id"), QJsonValue::Null);
        goal = acceptChange(AcceptedWrite::Kind::Update, goals, goal, {QStringLiteral("folder_id")}, true);
    }
    // Only tasks filed directly under the pillar move. Those in one of its projects stay there,
    // and that project has just gone to the Inbox.
    rehomeTasks(folderType, id);
    return FakeResponse::empty(204);
}

// Projects always sit under a pillar here: one sent without goes to the Inbox.
FakeResponse FakeBackend::storeProject(const RecordedRequest& request, const QString& id)
{
    QJsonObject body = request.jsonBody().toObject();
    // Null is turned into the Inbox here for creates and updates alike. A missing "folder_id" is
    // different: a create falls back on the default below, and an update keeps the pillar the
    // project has.
    if (body.contains(QStringLiteral("folder_id")) && body.value(QStringLiteral("folder_id")).isNull())
        body.insert(QStringLiteral("folder_id"), inboxId);
    const QStringList fields{QStringLiteral("name"), QStringLiteral("folder_id"), QStringLiteral("goal_id")};
    QList<QJsonObject>& stored = collections_[projects];
    if (request.method == "POST") {
        const QString newId = body.value(QStringLiteral("id")).toString();
        if (newId.isEmpty())
            return FakeResponse::json(422, QJsonObject{{QStringLiteral("error"), QStringLiteral("id_missing")}});
        if (const qsizetype index = indexOf(projects, newId); index >= 0) {
            QJsonObject record = stored.at(index);
            // "goal_id" is left out, as in the create below, so a POST neither sets nor clears the
            // goal link; a project is linked through PUT or PATCH only.
            const QStringList set = copyKeys(body, {QStringLiteral("name"), QStringLiteral("folder_id")}, record);
            stored[index] = acceptChange(AcceptedWrite::Kind::Update, projects, record, set);
            return data(200, stored.at(index));
        }
        // A color that was not sent is an undefined value, which QJsonObject does not store, so
        // the key is then missing and not null.
        QJsonObject record{{QStringLiteral("id"), newId}, {QStringLiteral("folder_id"), inboxId},
            {QStringLiteral("color"), body.value(QStringLiteral("color"))}, {QStringLiteral("completed"), false},
            {QStringLiteral("archived"), false}, {QStringLiteral("sort_index"), QJsonValue::Null},
            {QStringLiteral("goal_id"), QJsonValue::Null}, {QStringLiteral("created_at"), text(stamp())}};
        copyKeys(body, {QStringLiteral("name"), QStringLiteral("folder_id")}, record);
        stored.append(acceptChange(AcceptedWrite::Kind::Create, projects, record, {}));
        return data(201, stored.last());
    }
    const qsizetype index = indexOf(projects, id);
    if (index < 0)
        return notFound();
    if (request.method == "PUT" || request.method == "PATCH") {
        QJsonObject record = stored.at(index);
        const QStringList set = copyKeys(body, fields, record);
        stored[index] = acceptChange(AcceptedWrite::Kind::Update, projects, record, set);
        return data(200, stored.at(index));
    }
    if (request.method != "DELETE")
        return notFound();
    acceptChange(AcceptedWrite::Kind::Delete, projects, stored.takeAt(index), {});
    // The tasks go straight to the Inbox pillar, not to the pillar that held the project.
    rehomeTasks(projectType, id);
    return FakeResponse::empty(204);
}

// Goals get their id here; a goal that is done or dropped carries the time
// it closed.
FakeResponse FakeBackend::storeGoal(const RecordedRequest& request, const QString& id)
{
    const QJsonObject body = request.jsonBody().toObject();
    const QStringList fields{QStringLiteral("description"), QStringLiteral("folder_id"), QStringLiteral("status"),
        QStringLiteral("year"), QStringLiteral("is_focus"), QStringLiteral("notes"), QStringLiteral("sort_index")};
    // Needs the status from before the change. Going from open to another status stamps
    // "closed_at", a later edit of the notes keeps that time, a move between two closed statuses
    // stamps it anew, and reopening clears it.
    auto closeTime = [this](QJsonObject& goal, const QString& before) {
        const QString status = goal.value(QStringLiteral("status")).toString();
        if (status == QLatin1String("open"))
            goal.insert(QStringLiteral("closed_at"), QJsonValue::Null);
        else if (status != before)
            goal.insert(QStringLiteral("closed_at"), text(stamp()));
    };
    QList<QJsonObject>& stored = collections_[goals];
    if (request.method == "POST") {
        // The counter is shared by goals, goal reviews and repeat rules, so ids are unique but
        // leave gaps: a goal, a review and a second goal become srv-goal-1, srv-review-2 and
        // srv-goal-3. "created_at" is the device's own value.
        QJsonObject record{{QStringLiteral("id"), QStringLiteral("srv-goal-%1").arg(++createdRecords_)},
            {QStringLiteral("user_id"), userId}, {QStringLiteral("status"), QStringLiteral("open")},
            {QStringLiteral("closed_at"), QJsonValue::Null},
            {QStringLiteral("created_at"), body.value(QStringLiteral("created_at"))}};
        copyKeys(body, fields, record);
        // Compared with "open", the default of a new goal, so a goal created as already closed
        // gets its closing time at once.
        closeTime(record, QStringLiteral("open"));
        stored.append(acceptChange(AcceptedWrite::Kind::Create, goals, record, {}));
        return data(201, stored.last());
    }
    const qsizetype index = indexOf(goals, id);
    if (index < 0)
        return notFound();
    if (request.method == "PUT" || request.method == "PATCH") {
        QJsonObject record = stored.at(index);
        // Read before `copyKeys` overwrites it; afterwards the old status would be lost and no
        // change could be seen.
        const QString before = record.value(QStringLiteral("status")).toString();
        QStringList set = copyKeys(body, fields, record);
        closeTime(record, before);
        // Listed for every update, whether or not the closing time changed, since it is the
        // backend and not the request that sets it.
        set.append(QStringLiteral("closed_at"));
        stored[index] = acceptChange(AcceptedWrite::Kind::Update, goals, record, set);
        return data(200, stored.at(index));
    }
    if (request.method != "DELETE")
        return notFound();
    // The goal leaves the list first; then each task and project that named it is cleared, stamped
    // and logged, so other devices learn of the lost link from a pull.
    acceptChange(AcceptedWrite::Kind::Delete, goals, stored.takeAt(index), {});
    // Nothing links to a deleted goal.
    for (QJsonObject& task : collections_[tasks]) {
        if (task.value(QStringLiteral("goal_id")).toString() != id)
            continue;
        task.insert(QStringLiteral("goal_id"), QJsonValue::Null);
        task = acceptChange(AcceptedWrite::Kind::Update, tasks, task, {QStringLiteral("goal_id")}, true);
    }
    for (QJsonObject& project : collections_[projects]) {
        if (project.value(QStringLiteral("goal_id")).toString() != id)
            continue;
        project.insert(QStringLiteral("goal_id"), QJsonValue::Null);
        project = acceptChange(AcceptedWrite::Kind::Update, projects, project, {QStringLiteral("goal_id")}, true);
    }
    return FakeResponse::empty(204);
}

// Reviews are listed newest first, so a pull of one gets the latest.
FakeResponse FakeBackend::storeGoalReview(const RecordedRequest& request)
{
    const QJsonObject body = request.jsonBody().toObject();
    const QString reviewedAt = body.value(QStringLiteral("reviewed_at")).toString();
    QJsonObject record{{QStringLiteral("id"), QStringLiteral("srv-review-%1").arg(++createdRecords_)},
        {QStringLiteral("reviewed_at"), reviewedAt}};
    // The log keeps the order of arrival, while the list below is sorted by review time. Each
    // request adds a review, so one sent again is stored twice under two ids.
    record = acceptChange(AcceptedWrite::Kind::Create, goalReviews, record, {});
    QList<QJsonObject>& stored = collections_[goalReviews];
    const QDateTime time = QDateTime::fromString(reviewedAt, Qt::ISODateWithMs);
    qsizetype at = 0;
    // Steps past every review at or after the new one's time. With the 3rd and the 1st stored, a
    // review of the 2nd goes in at position 1; one with an equal time goes behind those already
    // there.
    while (at < stored.size()
        && QDateTime::fromString(stored.at(at).value(QStringLiteral("reviewed_at")).toString(), Qt::ISODateWithMs) >= time)
        ++at;
    stored.insert(at, record);
    return data(201, record);
}

// Follow-ups keep the id the device gave them, as pillars do.
FakeResponse FakeBackend::storeFollowUp(const RecordedRequest& request, const QString& id)
{
    const QJsonObject body = request.jsonBody().toObject();
    const QStringList fields{QStringLiteral("task_id"), QStringLiteral("person_name"), QStringLiteral("follow_up_on"),
        QStringLiteral("state"), QStringLiteral("note")};
    QList<QJsonObject>& stored = collections_[followUps];
    if (request.method == "POST") {
        const QString newId = body.value(QStringLiteral("id")).toString();
        if (newId.isEmpty())
            return FakeResponse::json(422, QJsonObject{{QStringLiteral("error"), QStringLiteral("id_missing")}});
        if (const qsizetype index = indexOf(followUps, newId); index >= 0) {
            QJsonObject record = stored.at(index);
            const QStringList set = copyKeys(body, fields, record);
            stored[index] = acceptChange(AcceptedWrite::Kind::Update, followUps, record, set);
            return data(200, stored.at(index));
        }
        QJsonObject record{{QStringLiteral("id"), newId}, {QStringLiteral("user_id"), userId},
            {QStringLiteral("note"), QJsonValue::Null}, {QStringLiteral("created_at"), text(stamp())}};
        // "task_id" is stored as sent: follow-ups are not among the records whose references are
        // checked.
        copyKeys(body, fields, record);
        stored.append(acceptChange(AcceptedWrite::Kind::Create, followUps, record, {}));
        return data(201, stored.last());
    }
    const qsizetype index = indexOf(followUps, id);
    if (index < 0)
        return notFound();
    if (request.method == "PUT" || request.method == "PATCH") {
        QJsonObject record = stored.at(index);
        const QStringList set = copyKeys(body, fields, record);
        stored[index] = acceptChange(AcceptedWrite::Kind::Update, followUps, record, set);
        return data(200, stored.at(index));
    }
    if (request.method != "DELETE")
        return notFound();
    acceptChange(AcceptedWrite::Kind::Delete, followUps, stored.takeAt(index), {});
    return FakeResponse::empty(204);
}

// Stores the assistant's records as they come, outside `acceptChange`: they get no stamp, their
// references are not checked and nothing appears in `acceptedWrites()`.
FakeResponse FakeBackend::storeBulkSync(const QString& name, const RecordedRequest& request)
{
    const QJsonArray records = request.jsonBody().toObject().value(QStringLiteral("records")).toArray();
    QList<QJsonObject>& stored = collections_[name];
    for (const QJsonValue& value : records) {
        const QJsonObject record = value.toObject();
        const qsizetype index = indexOf(name, record.value(QStringLiteral("id")).toString());
        // A known id has its whole record replaced, not merged, so keys missing from the new
        // version are gone. The list is searched afresh for each record, so an id that comes twice
        // in one batch is stored once, in its last form.
        if (index >= 0)
            stored[index] = record;
        else
            stored.append(record);
    }
    // Counts the records received, not those stored: two entries with the same id report 2.
    return FakeResponse::json(
        200, QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("synced"), records.size()}}}});
}

// Splits the tools between tasks and repeat rules; no value leaves any other tool name to the
// caller. `storeRuleTool` relies on this list, since it takes whatever it does not recognise for a
// removal.
std::optional<FakeResponse> FakeBackend::answerStoreTool(const QString& tool, const QJsonObject& arguments)
{
    if (tool == QLatin1String("create_task") || tool == QLatin1String("update_task")
        || tool == QLatin1String("delete_task"))
        return toolReply(storeTaskTool(tool, arguments));
    if (tool == QLatin1String("set_task_recurrence") || tool == QLatin1String("update_recurrence")
        || tool == QLatin1String("pause_recurrence") || tool == QLatin1String("remove_recurrence"))
        return toolReply(storeRuleTool(tool, arguments));
    return std::nullopt;
}

// Tasks get their id here; every key not sent keeps the backend's default,
// and a finish, archive or Someday flag that turns on stamps its time.
QJsonObject FakeBackend::storeTaskTool(const QString& tool, const QJsonObject& arguments)
{
    QList<QJsonObject>& stored = collections_[tasks];
    // One time for the whole call, so a task completed and archived together gets equal times.
    // "updated_at" is stamped separately and lies later.
    const QString now = text(stamp());
    auto applyArguments = [&](QJsonObject& task) {
        QStringList set;
        // Goes through the known keys, not the arguments, so "id" and unknown arguments never
        // reach the record.
        for (const QString& key : taskKeys) {
            if (!arguments.contains(key))
                continue;
            const QJsonValue value = arguments.value(key);
            if (key == QLatin1String("completed"))
                stampFlag(task, key, QStringLiteral("completed_at"), value, now);
            else if (key == QLatin1String("canceled"))
                stampFlag(task, key, QStringLiteral("canceled_at"), value, now);
            else if (key == QLatin1String("archived"))
                stampFlag(task, key, QStringLiteral("archived_at"), value, now);
            else if (key == QLatin1String("someday"))
                stampFlag(task, key, QStringLiteral("someday_at"), value, now);
            else
                task.insert(key, value);
            // Only the flag is reported as set; the time that `stampFlag` may have written with it
            // shows in the record alone.
            set.append(key);
        }
        return set;
    };

    if (tool == QLatin1String("create_task")) {
        QJsonObject task{{QStringLiteral("id"), QStringLiteral("srv-task-%1").arg(++createdTasks_)},
            {QStringLiteral("created_at"), now}};
        // The order of these steps matters. All keys start as null, then the four flags among them
        // become false, and the arguments come last. A task created as completed thus finds its
        // flag off and gets "completed_at" equal to "created_at".
        for (const QString& key : taskKeys)
            task.insert(key, QJsonValue::Null);
        for (const char* flag : {"completed", "canceled", "archived", "someday"})
            task.insert(QLatin1String(flag), false);
        for (const char* time : {"completed_at", "canceled_at", "archived_at", "someday_at", "recurrence_rule_id",
                 "occurrence_date"})
            task.insert(QLatin1String(time), QJsonValue::Null);
        applyArguments(task);
        stored.append(acceptChange(AcceptedWrite::Kind::Create, tasks, task, {}));
        return {{QStringLiteral("success"), true}, {QStringLiteral("id"), stored.last().value(QStringLiteral("id"))},
            {QStringLiteral("task"), stored.last()}};
    }
    const qsizetype index = indexOf(tasks, arguments.value(QStringLiteral("id")).toString());
    // Covers updates and deletes alike: the tool refuses, and nothing is logged.
    if (index < 0)
        return refusal(QStringLiteral("Task not found"));
    if (tool == QLatin1String("delete_task")) {
        // A deleted task sets off no cascade; a repeat rule or follow-up that belongs to it stays
        // as it is.
        acceptChange(AcceptedWrite::Kind::Delete, tasks, stored.takeAt(index), {});
        return {{QStringLiteral("success"), true}};
    }
    QJsonObject task = stored.at(index);
    const QStringList set = applyArguments(task);
    stored[index] = acceptChange(AcceptedWrite::Kind::Update, tasks, task, set);
    return {{QStringLiteral("success"), true}, {QStringLiteral("task"), stored.at(index)}};
}

// Repeat rules get their id here. A task repeats by one rule at most; a rule
// that is stopped is gone, and its open tasks no longer name it.
QJsonObject FakeBackend::storeRuleTool(const QString& tool, const QJsonObject& arguments)
{
    QList<QJsonObject>& stored = collections_[rules];
    QList<QJsonObject>& storedTasks = collections_[tasks];
    if (tool == QLatin1String("set_task_recurrence")) {
        const qsizetype taskIndex = indexOf(tasks, arguments.value(QStringLiteral("task_id")).toString());
        if (taskIndex < 0)
            return refusal(QStringLiteral("Task not found"));
        QJsonObject task = storedTasks.at(taskIndex);
        const QString current = task.value(QStringLiteral("recurrence_rule_id")).toString();
        // Both checks are needed: a finished task keeps the id of its rule after the rule is
        // removed, and such a task may be given a new one.
        if (!current.isEmpty() && indexOf(rules, current) >= 0)
            return refusal(QStringLiteral("This task already repeats"));
        const QDateTime now = stamp();
        // Without a start date the rule begins on the stamp's date, which is the day in UTC and
        // may differ from the local one.
        const QString startDate = arguments.value(QStringLiteral("start_date")).isString()
            ? arguments.value(QStringLiteral("start_date")).toString()
            : now.date().toString(Qt::ISODate);
        // Title, description, parent and priority are copied from the task as it is now; later
        // edits of the task do not reach the rule.
        QJsonObject rule{{QStringLiteral("id"), QStringLiteral("srv-rule-%1").arg(++createdRecords_)},
            {QStringLiteral("user_id"), userId}, {QStringLiteral("start_date"), startDate},
            {QStringLiteral("next_occurrence_date"), startDate}, {QStringLiteral("spawned_count"), 0},
            {QStringLiteral("paused_at"), QJsonValue::Null}, {QStringLiteral("deleted_at"), QJsonValue::Null},
            {QStringLiteral("title"), task.value(QStringLiteral("title"))},
            {QStringLiteral("description"), task.value(QStringLiteral("description"))},
            {QStringLiteral("parentable_type"), task.value(QStringLiteral("parentable_type"))},
            {QStringLiteral("parentable_id"), task.value(QStringLiteral("parentable_id"))},
            {QStringLiteral("priority"), task.value(QStringLiteral("priority"))},
            {QStringLiteral("created_at"), text(now)}};
        // Schedule keys that were not sent are stored as null. Inserting the undefined value
        // itself would leave the key out of the record.
        for (const QString& key : ruleScheduleKeys)
            rule.insert(key, arguments.contains(key) ? arguments.value(key) : QJsonValue(QJsonValue::Null));
        // The rule is stored first because the task needs its id. The call logs two changes, the
        // new rule and the linked task, and neither counts as a cascade, as the client asked for
        // both.
        stored.append(acceptChange(AcceptedWrite::Kind::Create, rules, rule, {}));
        task.insert(QStringLiteral("recurrence_rule_id"), stored.last().value(QStringLiteral("id")));
        task.insert(QStringLiteral("occurrence_date"), startDate);
        storedTasks[taskIndex] = acceptChange(AcceptedWrite::Kind::Update, tasks, task,
            {QStringLiteral("recurrence_rule_id"), QStringLiteral("occurrence_date")});
        // The task part is cut down to three keys, so a client gets the rest of the task, its new
        // "updated_at" included, from a pull.
        return {{QStringLiteral("success"), true}, {QStringLiteral("rule"), stored.last()},
            {QStringLiteral("task"),
                QJsonObject{{QStringLiteral("id"), task.value(QStringLiteral("id"))},
                    {QStringLiteral("occurrence_date"), startDate},
                    {QStringLiteral("planned_at"), task.value(QStringLiteral("planned_at"))}}}};
    }

    const QString ruleId = arguments.value(QStringLiteral("rule_id")).toString();
    const qsizetype index = indexOf(rules, ruleId);
    if (index < 0)
        return refusal(QStringLiteral("Rule not found"));
    QJsonObject rule = stored.at(index);
    if (tool == QLatin1String("update_recurrence")) {
        // A schedule key sent as null is cleared and one not sent stays. The next occurrence date
        // is not worked out again from the new schedule.
        const QStringList set = copyKeys(arguments, ruleScheduleKeys, rule);
        stored[index] = acceptChange(AcceptedWrite::Kind::Update, rules, rule, set);
        return {{QStringLiteral("success"), true}, {QStringLiteral("rule"), stored.at(index)}};
    }
    if (tool == QLatin1String("pause_recurrence")) {
        // A missing "paused" reads as false and so resumes the rule.
        const bool paused = arguments.value(QStringLiteral("paused")).toBool();
        if (!paused)
            rule.insert(QStringLiteral("paused_at"), QJsonValue::Null);
        else if (rule.value(QStringLiteral("paused_at")).isNull())
            rule.insert(QStringLiteral("paused_at"), text(stamp()));
        stored[index] = acceptChange(AcceptedWrite::Kind::Update, rules, rule, {QStringLiteral("paused_at")});
        return {{QStringLiteral("success"), true}, {QStringLiteral("rule"), stored.at(index)}};
    }
    // Only "remove_recurrence" gets this far. The rule is taken out of the list altogether; its
    // "deleted_at" is not used to mark it.
    acceptChange(AcceptedWrite::Kind::Delete, rules, stored.takeAt(index), {});
    // Finished occurrences keep their rule: they are its history.
    for (QJsonObject& task : storedTasks) {
        // Skips tasks of other rules and those completed or canceled. With one completed and one
        // open task under the rule, only the open one loses its rule and date, logged as a
        // cascade.
        if (task.value(QStringLiteral("recurrence_rule_id")).toString() != ruleId
            || task.value(QStringLiteral("completed")).toBool() || task.value(QStringLiteral("canceled")).toBool())
            continue;
        task.insert(QStringLiteral("recurrence_rule_id"), QJsonValue::Null);
        task.insert(QStringLiteral("occurrence_date"), QJsonValue::Null);
        task = acceptChange(AcceptedWrite::Kind::Update, tasks, task,
            {QStringLiteral("recurrence_rule_id"), QStringLiteral("occurrence_date")}, true);
    }
    return {{QStringLiteral("success"), true}};
}

}  // namespace wendril::test
