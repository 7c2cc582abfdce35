/*
 * Turns JSON text into a day's brief, checks it, and writes it back as JSON. Parsing has two
 * stages: decoding checks the shape and throws a DecodingError that names the key path, then
 * validation checks the content and throws a BriefValidationError. The schema describes the same
 * shape, so its keys, the decoder and the writer have to change together. Decoding is more lenient
 * than the schema about some missing keys. Goal ids outside a given set can be dropped as a last
 * step.
 */
#include "brief/BriefContent.h"

#include "coding/DecodingError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace wendril {

// The message is stored as UTF-8, so what() keeps the long dash used in some texts. The count and
// value hold the offending detail apart from the wording, so a handler need not read it out of the
// message.
BriefValidationError::BriefValidationError(Kind kind, const QString& message, int count, QString value)
    : std::runtime_error(message.toStdString()), kind_(kind), count_(count), value_(std::move(value))
{
}

BriefValidationError BriefValidationError::tooManyBig3(int count)
{
    return BriefValidationError(Kind::tooManyBig3,
        QStringLiteral("big3 has %1 items \u2014 at most 3 are allowed").arg(count), count);
}

BriefValidationError BriefValidationError::invalidTargetSection(const QString& value)
{
    return BriefValidationError(Kind::invalidTargetSection,
        QStringLiteral("target_section \"%1\" is not one of big3 | other | evening").arg(value), 0, value);
}

BriefValidationError BriefValidationError::emptyVerdict()
{
    return BriefValidationError(Kind::emptyVerdict, QStringLiteral("verdict must be a non-empty string"));
}

BriefValidationError BriefValidationError::emptyRationale()
{
    return BriefValidationError(Kind::emptyRationale, QStringLiteral("rationale must be a non-empty string"));
}

BriefValidationError BriefValidationError::emptyCaptureTitle()
{
    return BriefValidationError(Kind::emptyCaptureTitle, QStringLiteral("capture item title must be a non-empty string"));
}

BriefValidationError BriefValidationError::emptyCaptureSourceRef()
{
    return BriefValidationError(Kind::emptyCaptureSourceRef,
        QStringLiteral("capture item source_ref must be non-empty (it is the dedup key)"));
}

// The match is exact and case-sensitive: "Big3" is refused. The same three names are spelled out
// in the schema's enum and in the invalidTargetSection message, so a new section has to be added
// in all three places.
const QSet<QString>& BriefContent::Big3Item::validTargetSections()
{
    static const QSet<QString> sections{QStringLiteral("big3"), QStringLiteral("other"), QStringLiteral("evening")};
    return sections;
}

namespace {

QJsonObject typed(const QString& type) { return QJsonObject{{QStringLiteral("type"), type}}; }

// Works on its own copy of the schema, so one fragment can be described in several ways; a
// description already there is replaced.
QJsonObject described(QJsonObject schema, const QString& description)
{
    schema.insert(QStringLiteral("description"), description);
    return schema;
}

// The key stays required in the schema while its value may be null, which is how an optional field
// is expressed here.
QJsonObject stringOrNull(const QString& description)
{
    return QJsonObject{{QStringLiteral("type"), QJsonArray{QStringLiteral("string"), QStringLiteral("null")}},
        {QStringLiteral("description"), description}};
}

// Closes the object to keys that properties does not name. The callers here list each property in
// required too, so a new property has to be added to both arguments.
QJsonObject objectSchema(const QStringList& required, const QJsonObject& properties)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("additionalProperties"), false}, {QStringLiteral("required"), QJsonArray::fromStringList(required)},
        {QStringLiteral("properties"), properties}};
}

// Shared by the reason fields of big3 and capture items, so both ask for the same kind of
// evidence.
const QString receipt = QStringLiteral("The receipt \u2014 grounded in the provided data, never invented");

// --- Keyed decoding: the key path names what broke. ---

QJsonValue member(const QJsonObject& object, const QString& key, const QString& path)
{
    // contains tells a missing key from an explicit null. The null is returned for the caller to
    // judge, so the two cases get different messages.
    if (!object.contains(key))
        throw DecodingError(path + key, QStringLiteral("required key is missing"));
    return object.value(key);
}

QString requiredString(const QJsonObject& object, const QString& key, const QString& path)
{
    const QJsonValue value = member(object, key, path);
    if (value.isNull())
        throw DecodingError(path + key, QStringLiteral("expected a string, found null"));
    if (!value.isString())
        throw DecodingError(path + key, QStringLiteral("expected a string"));
    return value.toString();
}

std::optional<QString> optionalString(const QJsonObject& object, const QString& key, const QString& path)
{
    // A missing key reads as undefined and is treated like null. Any other value that is not a
    // string, such as 5, is an error and not an absent value.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw DecodingError(path + key, QStringLiteral("expected a string or null"));
    return value.toString();
}

QJsonObject requiredObject(const QJsonValue& value, const QString& path)
{
    if (!value.isObject())
        throw DecodingError(path, QStringLiteral("expected an object"));
    return value.toObject();
}

QJsonArray arrayValue(const QJsonValue& value, const QString& path)
{
    if (!value.isArray())
        throw DecodingError(path, value.isNull() ? QStringLiteral("expected an array, found null")
                                                 : QStringLiteral("expected an array"));
    return value.toArray();
}

// Decodes the elements in order, each with its position in the path. The first bad element throws,
// so no partial list is returned; an empty array gives an empty list.
template <class Item, class Decode>
std::vector<Item> items(const QJsonArray& array, const QString& key, Decode decode)
{
    std::vector<Item> result;
    for (qsizetype i = 0; i < array.size(); ++i) {
        // For the key big3 and i = 1 the path is big3[1], reported as it stands when the element
        // is not an object. With the dot added it becomes the prefix for the fields, so a missing
        // title is reported as big3[1].title.
        const QString path = QStringLiteral("%1[%2]").arg(key).arg(i);
        result.push_back(decode(requiredObject(array.at(i), path), path + QLatin1Char('.')));
    }
    return result;
}

// Text of nothing but whitespace counts as empty; the trimmed copy is used for the test only, and
// the stored text keeps its spaces.
bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

// Checks rules that the right JSON types alone do not guarantee. The first broken rule throws, so
// the order of the checks decides which error is seen: a blank verdict together with four picks
// reports the verdict.
void validate(const BriefContent& content)
{
    if (isBlank(content.verdict))
        throw BriefValidationError::emptyVerdict();
    if (isBlank(content.rationale))
        throw BriefValidationError::emptyRationale();
    // The schema mentions this limit only in a description, so it is enforced here. Three picks
    // pass, four throw with a count of 4, and none at all is accepted.
    if (content.big3.size() > 3)
        throw BriefValidationError::tooManyBig3(int(content.big3.size()));
    for (const BriefContent::Big3Item& item : content.big3) {
        if (!BriefContent::Big3Item::validTargetSections().contains(item.targetSection))
            throw BriefValidationError::invalidTargetSection(item.targetSection);
    }
    for (const BriefContent::CaptureItem& item : content.capture) {
        if (isBlank(item.title))
            throw BriefValidationError::emptyCaptureTitle();
        if (isBlank(item.sourceRef))
            throw BriefValidationError::emptyCaptureSourceRef();
    }
}

}  // namespace

// Built bottom up: the item schemas first, then the object that holds them. Each call builds a new
// object, and the descriptions are instructions to whoever fills in the brief, so rewording one
// changes what is asked for.
QJsonObject BriefContent::jsonSchema()
{
    const QJsonObject big3Item = objectSchema(
        {QStringLiteral("title"), QStringLiteral("reason"), QStringLiteral("existing_task_id"),
            QStringLiteral("target_section"), QStringLiteral("goal_id")},
        QJsonObject{{QStringLiteral("title"), typed(QStringLiteral("string"))},
            {QStringLiteral("reason"), described(typed(QStringLiteral("string")), receipt)},
            {QStringLiteral("existing_task_id"),
                stringOrNull(QStringLiteral("id from the candidate pool / carry list when this proposes an EXISTING "
                                            "task; null when it proposes a new one"))},
            {QStringLiteral("target_section"),
                QJsonObject{{QStringLiteral("type"), QStringLiteral("string")},
                    {QStringLiteral("enum"),
                        QJsonArray{QStringLiteral("big3"), QStringLiteral("other"), QStringLiteral("evening")}}}},
            {QStringLiteral("goal_id"),
                stringOrNull(QStringLiteral("id of the goal marked [focus] in the Goals section that this pick "
                                            "serves; null when it serves none"))}});
    const QJsonObject handledItem = objectSchema(
        {QStringLiteral("text")}, QJsonObject{{QStringLiteral("text"), typed(QStringLiteral("string"))}});
    const QJsonObject captureItem = objectSchema(
        {QStringLiteral("title"), QStringLiteral("reason"), QStringLiteral("source_ref")},
        QJsonObject{{QStringLiteral("title"), typed(QStringLiteral("string"))},
            {QStringLiteral("reason"), described(typed(QStringLiteral("string")), receipt)},
            {QStringLiteral("source_ref"),
                described(typed(QStringLiteral("string")),
                    QStringLiteral("Stable origin id for dedup (email message-id, PR number, issue key) \u2014 "
                                   "REQUIRED, never empty"))}});
    const auto arrayOf = [](const QJsonObject& items) {
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("array")}, {QStringLiteral("items"), items}};
    };
    return objectSchema(
        {QStringLiteral("verdict"), QStringLiteral("big3"), QStringLiteral("handled"), QStringLiteral("capture"),
            QStringLiteral("rationale"), QStringLiteral("capacity_note")},
        QJsonObject{
            {QStringLiteral("verdict"),
                described(typed(QStringLiteral("string")), QStringLiteral("One sentence giving the shape of the day"))},
            {QStringLiteral("big3"), described(arrayOf(big3Item), QStringLiteral("At most 3 proposed Big-3 picks"))},
            {QStringLiteral("handled"), arrayOf(handledItem)},
            {QStringLiteral("capture"),
                described(arrayOf(captureItem),
                    QStringLiteral("Undated Inbox capture picks: actionable items that should EXIST as a task but "
                                   "are not Big-3-worthy today. Empty [] unless a connector finding clearly asks "
                                   "for a new task. Never duplicate a big3 pick here."))},
            {QStringLiteral("rationale"),
                described(typed(QStringLiteral("string")),
                    QStringLiteral("One plain-language sentence explaining the ranking"))},
            {QStringLiteral("capacity_note"),
                stringOrNull(QStringLiteral("Plain overcommitment warning when planned load exceeds free hours; "
                                            "null when load and capacity are fine"))}});
}

// Checks presence and types only, and ignores unknown keys. Four picks or a blank verdict get
// through here, so a caller that needs the content rules has to go through parse.
BriefContent BriefContent::decode(const QJsonObject& object)
{
    BriefContent content;
    content.verdict = requiredString(object, QStringLiteral("verdict"), {});
    // member rejects a missing big3 and arrayValue a null one; an empty array is accepted.
    content.big3 = items<Big3Item>(arrayValue(member(object, QStringLiteral("big3"), {}), QStringLiteral("big3")),
        QStringLiteral("big3"), [](const QJsonObject& o, const QString& path) {
            // Values in braces are evaluated left to right, so an item with several bad fields
            // reports the first in this order: a bad title before a bad target_section.
            return Big3Item{requiredString(o, QStringLiteral("title"), path),
                requiredString(o, QStringLiteral("reason"), path),
                optionalString(o, QStringLiteral("existing_task_id"), path),
                requiredString(o, QStringLiteral("target_section"), path),
                optionalString(o, QStringLiteral("goal_id"), path)};
        });
    content.handled = items<HandledItem>(
        arrayValue(member(object, QStringLiteral("handled"), {}), QStringLiteral("handled")), QStringLiteral("handled"),
        [](const QJsonObject& o, const QString& path) {
            return HandledItem{requiredString(o, QStringLiteral("text"), path)};
        });
    // Read without member, unlike big3 and handled: a missing or null capture leaves the list as
    // it was constructed instead of failing. A value of another type, such as a string, still
    // throws.
    const QJsonValue capture = object.value(QStringLiteral("capture"));
    if (!capture.isUndefined() && !capture.isNull()) {
        content.capture = items<CaptureItem>(arrayValue(capture, QStringLiteral("capture")), QStringLiteral("capture"),
            [](const QJsonObject& o, const QString& path) {
                return CaptureItem{requiredString(o, QStringLiteral("title"), path),
                    requiredString(o, QStringLiteral("reason"), path),
                    requiredString(o, QStringLiteral("source_ref"), path)};
            });
    }
    content.rationale = requiredString(object, QStringLiteral("rationale"), {});
    content.capacityNote = optionalString(object, QStringLiteral("capacity_note"), {});
    return content;
}

// The shape is settled before the rules are applied, so a brief with both a missing key and a
// blank verdict fails with the DecodingError.
BriefContent BriefContent::parse(const QString& text)
{
    BriefContent content = decode(parseJsonObject(text));
    validate(content);
    return content;
}

// Goal ids are filtered after validation, so an unknown one never fails the brief; its pick stays
// and only loses the link.
BriefContent BriefContent::parse(const QString& text, const QSet<QString>& focusGoalIds)
{
    return parse(text).keepingGoalIds(focusGoalIds);
}

BriefContent BriefContent::keepingGoalIds(const QSet<QString>& ids) const
{
    BriefContent copy = *this;
    for (Big3Item& item : copy.big3) {
        // With the ids {g1}, a pick for g1 keeps its goal and a pick for g2 ends up with none. An
        // empty set clears the goal of each pick.
        if (item.goalId && !ids.contains(*item.goalId))
            item.goalId.reset();
    }
    return copy;
}

// Absent optional values leave their key out instead of writing null. decode reads both the same
// way, so the output can be read back, although the schema lists those keys as required.
QJsonObject BriefContent::toJson() const
{
    QJsonArray big3Array;
    for (const Big3Item& item : big3) {
        QJsonObject o{{QStringLiteral("title"), item.title}, {QStringLiteral("reason"), item.reason},
            {QStringLiteral("target_section"), item.targetSection}};
        if (item.existingTaskId)
            o.insert(QStringLiteral("existing_task_id"), *item.existingTaskId);
        if (item.goalId)
            o.insert(QStringLiteral("goal_id"), *item.goalId);
        big3Array.append(o);
    }
    QJsonArray handledArray;
    for (const HandledItem& item : handled)
        handledArray.append(QJsonObject{{QStringLiteral("text"), item.text}});
    QJsonArray captureArray;
    for (const CaptureItem& item : capture) {
        captureArray.append(QJsonObject{{QStringLiteral("title"), item.title}, {QStringLiteral("reason"), item.reason},
            {QStringLiteral("source_ref"), item.sourceRef}});
    }
    // The three arrays are written even when empty: decode insists on big3 and handled being
    // there.
    QJsonObject object{{QStringLiteral("verdict"), verdict}, {QStringLiteral("big3"), big3Array},
        {QStringLiteral("handled"), handledArray}, {QStringLiteral("capture"), captureArray},
        {QStringLiteral("rationale"), rationale}};
    if (capacityNote)
        object.insert(QStringLiteral("capacity_note"), *capacityNote);
    return object;
}

QString BriefContent::encodedJSON() const
{
    // QJsonObject keeps its keys sorted, and writes them so.
    return QString::fromUtf8(QJsonDocument(toJson()).toJson(QJsonDocument::Compact));
}

}  // namespace wendril
