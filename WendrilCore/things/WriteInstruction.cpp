/*
 * Turns write instructions and the queue of pending writes into JSON objects and back. Encoding
 * works from the outside in: a list goes through encodeAll, which calls toJson on its elements,
 * and an optional text goes through insertText, which adds a key only when there is a value.
 * Decoding follows the same path through decodeAll and fails by throwing, so a caller gets a whole
 * value or none. No state is shared between calls. Key texts are spelled out separately in the two
 * directions, so a renamed key has to change in both or written files stop reading back.
 */
#include "things/WriteInstruction.h"

#include "coding/DecodingError.h"
#include "things/ThingsJson.h"

#include <QJsonArray>

namespace wendril {

using namespace ThingsJson;

namespace {

// An absent value leaves the key out instead of writing null, while an empty text is still
// written, so the two stay distinct in the JSON.
void insertText(QJsonObject& object, const char* key, const std::optional<QString>& text)
{
    if (text)
        object.insert(QLatin1String(key), *text);
}

// Element order is kept, and an empty list gives an empty array, so the caller still writes its
// key and the decoder finds it.
template <class Element>
QJsonArray encodeAll(const std::vector<Element>& elements)
{
    QJsonArray array;
    for (const Element& element : elements)
        array.append(element.toJson());
    return array;
}

// One element that fails to decode throws out of the whole list; none is skipped, so a result has
// as many elements as the array.
template <class Element>
std::vector<Element> decodeAll(const QJsonArray& array, const char* key)
{
    std::vector<Element> elements;
    for (const QJsonValue& value : array)
        elements.push_back(Element::fromJson(ThingsJson::object(value, key)));
    return elements;
}

}  // namespace

namespace ThingsDeadlineJson {

// The outer optional decides whether the key exists, the inner `at` whether it holds null or text.
// Merging the two tests would turn "clear the deadline" into "leave it alone".
void write(QJsonObject& object, const std::optional<ThingsDeadline>& deadline)
{
    if (!deadline)
        return;
    object.insert(QStringLiteral("deadline_at"), deadline->at ? QJsonValue(*deadline->at) : QJsonValue(QJsonValue::Null));
}

std::optional<ThingsDeadline> read(const QJsonObject& object)
{
    // A missing key comes back as undefined, which Qt keeps apart from an explicit null; the two
    // checks below depend on that difference.
    const QJsonValue value = object.value(QLatin1String("deadline_at"));
    if (value.isUndefined())
        return std::nullopt;
    if (value.isNull())
        return ThingsDeadline::empty();
    if (!value.isString())
        throw DecodingError(QStringLiteral("deadline_at"), QStringLiteral("expected text or null"));
    // The text is not checked as a date here; it is handed to ThingsDeadline as it stands.
    return ThingsDeadline::on(value.toString());
}

}  // namespace ThingsDeadlineJson

QJsonObject WriteInstructionCreate::toJson() const
{
    QJsonObject object{{QStringLiteral("wendril_task_id"), wendrilTaskId}, {QStringLiteral("title"), title}};
    insertText(object, "notes", notes);
    insertText(object, "deadline", deadline);
    insertText(object, "when_date", whenDate);
    insertText(object, "project_uuid", projectUuid);
    return object;
}

WriteInstructionCreate WriteInstructionCreate::fromJson(const QJsonObject& object)
{
    // The braces fill the struct by position, so this order must follow the member declarations.
    // Swapping two optional texts, such as notes and deadline, would still compile and silently
    // exchange them.
    return {requiredText(object, "wendril_task_id"), requiredText(object, "title"), optionalText(object, "notes"),
        optionalText(object, "deadline"), optionalText(object, "when_date"), optionalText(object, "project_uuid")};
}

QJsonObject WriteInstructionUpdate::Expected::toJson() const
{
    QJsonObject object{{QStringLiteral("title"), title}, {QStringLiteral("notes"), notes}};
    ThingsDeadlineJson::write(object, deadlineAt);
    insertText(object, "status", status);
    return object;
}

WriteInstructionUpdate::Expected WriteInstructionUpdate::Expected::fromJson(const QJsonObject& object)
{
    // Filled by position as well: title and notes are both plain texts, so only their order keeps
    // them apart.
    return {requiredText(object, "title"), requiredText(object, "notes"), ThingsDeadlineJson::read(object),
        optionalText(object, "status")};
}

// Only "uuid" is certain to be present; every other key appears just when its field is set, so the
// object carries the requested changes and not a full task. "deadline" and "deadline_at" are
// separate fields and can both appear.
QJsonObject WriteInstructionUpdate::toJson() const
{
    QJsonObject object{{QStringLiteral("uuid"), uuid}};
    insertText(object, "wendril_task_id", wendrilTaskId);
    insertText(object, "title", title);
    insertText(object, "notes", notes);
    insertText(object, "deadline", deadline);
    insertText(object, "when_date", whenDate);
    insertText(object, "project_uuid", projectUuid);
    ThingsDeadlineJson::write(object, deadlineAt);
    insertText(object, "status", status);
    if (expected)
        object.insert(QStringLiteral("expected"), expected->toJson());
    return object;
}

WriteInstructionUpdate WriteInstructionUpdate::fromJson(const QJsonObject& object)
{
    WriteInstructionUpdate update;
    update.uuid = requiredText(object, "uuid");
    update.wendrilTaskId = optionalText(object, "wendril_task_id");
    update.title = optionalText(object, "title");
    update.notes = optionalText(object, "notes");
    update.deadline = optionalText(object, "deadline");
    update.whenDate = optionalText(object, "when_date");
    update.projectUuid = optionalText(object, "project_uuid");
    update.deadlineAt = ThingsDeadlineJson::read(object);
    update.status = optionalText(object, "status");
    // Null and a missing key both mean no expectation here, unlike "deadline_at", where null has
    // its own meaning.
    const QJsonValue expected = object.value(QLatin1String("expected"));
    // The parameter named object hides the helper of the same name, hence the qualified call.
    if (!expected.isUndefined() && !expected.isNull())
        update.expected = Expected::fromJson(ThingsJson::object(expected, "expected"));
    return update;
}

QJsonObject WriteInstructionUpdateProject::toJson() const
{
    QJsonObject object{{QStringLiteral("uuid"), uuid}, {QStringLiteral("title"), title}};
    insertText(object, "wendril_project_id", wendrilProjectId);
    return object;
}

WriteInstructionUpdateProject WriteInstructionUpdateProject::fromJson(const QJsonObject& object)
{
    // The order is that of the struct, with the optional id between the two required texts.
    return {requiredText(object, "uuid"), optionalText(object, "wendril_project_id"), requiredText(object, "title")};
}

int WriteInstruction::totalCount() const
{
    // A list added to the struct must be added to this sum too, or isEmpty() would report an
    // instruction holding only such writes as empty. Two creates and one delete give 3.
    return int(create.size() + complete.size() + uncomplete.size() + update.size() + deleteIds.size()
        + updateProject.size());
}

QJsonObject WriteInstruction::toJson() const
{
    return {{QStringLiteral("create"), encodeAll(create)}, {QStringLiteral("complete"), array(complete)},
        {QStringLiteral("uncomplete"), array(uncomplete)}, {QStringLiteral("update"), encodeAll(update)},
        {QStringLiteral("delete"), array(deleteIds)}, {QStringLiteral("update_project"), encodeAll(updateProject)}};
}

WriteInstruction WriteInstruction::fromJson(const QJsonObject& object)
{
    WriteInstruction instruction;
    instruction.create = decodeAll<WriteInstructionCreate>(requiredArray(object, "create"), "create");
    instruction.complete = requiredTexts(object, "complete");
    instruction.uncomplete = requiredTexts(object, "uncomplete");
    instruction.update = decodeAll<WriteInstructionUpdate>(requiredArray(object, "update"), "update");
    instruction.deleteIds = requiredTexts(object, "delete");
    // An absent or null list leaves updateProject empty, but any other value that is not an array
    // is an error and not an empty list.
    const QJsonValue projects = object.value(QLatin1String("update_project"));
    if (!projects.isUndefined() && !projects.isNull()) {
        if (!projects.isArray())
            throw DecodingError(QStringLiteral("update_project"), QStringLiteral("expected an array"));
        instruction.updateProject = decodeAll<WriteInstructionUpdateProject>(projects.toArray(), "update_project");
    }
    return instruction;
}

QString WriteQueueItem::text(Action action)
{
    switch (action) {
    case Action::Create: return QStringLiteral("create");
    case Action::Complete: return QStringLiteral("complete");
    case Action::Uncomplete: return QStringLiteral("uncomplete");
    case Action::Update: return QStringLiteral("update");
    case Action::Delete: return QStringLiteral("delete");
    case Action::UpdateProject: return QStringLiteral("update_project");
    }
    return {};
}

// Searches the texts given by text(), so the spelling lives in one place. The match is exact:
// "update" is found, "Update" is not. A new action must also join this list, or its own text would
// not read back.
std::optional<WriteQueueItem::Action> WriteQueueItem::actionFrom(const QString& text)
{
    for (Action candidate : {Action::Create, Action::Complete, Action::Uncomplete, Action::Update, Action::Delete,
             Action::UpdateProject}) {
        // Qualified because the parameter text hides the function.
        if (WriteQueueItem::text(candidate) == text)
            return candidate;
    }
    return std::nullopt;
}

QJsonObject WriteQueueItem::toJson() const
{
    // Base64 lets arbitrary payload bytes live in a JSON string, and its output is plain ASCII, so
    // the Latin-1 conversion loses nothing. The two bytes {} become "e30=".
    return {{QStringLiteral("id"), id}, {QStringLiteral("action"), text(action)},
        {QStringLiteral("payload"), QString::fromLatin1(payload.toBase64())}, {QStringLiteral("timestamp"), timestamp}};
}

WriteQueueItem WriteQueueItem::fromJson(const QJsonObject& object)
{
    WriteQueueItem item;
    item.id = requiredText(object, "id");
    const std::optional<Action> parsed = actionFrom(requiredText(object, "action"));
    if (!parsed)
        throw DecodingError(QStringLiteral("action"), QStringLiteral("unknown action"));
    item.action = *parsed;
    // With the abort option a character outside the Base64 alphabet makes the result false; by
    // default Qt would skip it and return altered bytes. Whether the decoded bytes are valid JSON
    // is not checked here.
    const QByteArray::FromBase64Result payload =
        QByteArray::fromBase64Encoding(requiredText(object, "payload").toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!payload)
        throw DecodingError(QStringLiteral("payload"), QStringLiteral("expected Base64 text"));
    item.payload = *payload;
    item.timestamp = requiredText(object, "timestamp");
    return item;
}

QJsonObject WriteQueueFile::toJson() const
{
    return {{QStringLiteral("schema_version"), schemaVersion}, {QStringLiteral("items"), encodeAll(items)},
        {QStringLiteral("write_back_acks"), array(acks)}};
}

WriteQueueFile WriteQueueFile::fromJson(const QJsonObject& object)
{
    WriteQueueFile file;
    file.schemaVersion = requiredInteger(object, "schema_version");
    file.items = decodeAll<WriteQueueItem>(requiredArray(object, "items"), "items");
    file.acks = optionalTexts(object, "write_back_acks").value_or(QStringList());
    return file;
}

}  // namespace wendril
