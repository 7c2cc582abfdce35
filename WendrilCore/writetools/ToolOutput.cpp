/*
 * Builds the JSON answers of the write tools from changed tasks, changed goals and errors. For
 * most task writes a result becomes an object through answer, which uses written and state for a
 * change and error for a failure, and ToolJson::result turns it into text with its failure flag.
 * createdText bypasses the objects and writes the answer for a new task straight into a string, so
 * it has to stay in step with state and with the escaping a JSON document uses. Absent values are
 * written as null, so the keys of a task or goal stay the same whatever is set.
 */
#include "writetools/ToolOutput.h"

#include "coding/ApiDates.h"

#include <QJsonDocument>
#include <QStringDecoder>
#include <QStringView>

#include <optional>
#include <utility>
#include <variant>

namespace wendril {

namespace {

QJsonValue optionalText(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// A day as "yyyy-MM-dd" in the caller's zone: the same instant can be a
// different day for a caller further east or west.
QJsonValue dayText(const std::optional<QDateTime>& moment, const QTimeZone& timeZone)
{
    // An invalid moment is treated like an absent one; formatting it would give an empty string
    // where callers expect a day or null.
    if (!moment || !moment->isValid())
        return QJsonValue::Null;
    // Converted before the date is taken: 23:30 UTC is already 01:30 of the next day for a caller
    // at UTC+2, and that next day is the one written.
    return moment->toTimeZone(timeZone).date().toString(QStringLiteral("yyyy-MM-dd"));
}

// Takes no zone, unlike dayText, because it writes a full moment and not a calendar day.
QJsonValue internetTime(const std::optional<QDateTime>& moment)
{
    if (!moment || !moment->isValid())
        return QJsonValue::Null;
    return ApiDates::format(*moment);
}

}  // namespace

namespace ToolJson {

QString text(const QJsonObject& object)
{
    // QJsonObject keeps its keys in ascending order at every level, so the
    // compact document is already the sorted form the tools promise.
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (bytes.isEmpty())
        return fallbackText;
    auto decode = QStringDecoder(QStringDecoder::Utf8);
    // The declared QString type matters: the decoder returns a lazy value, and the conversion to
    // QString is what decodes the bytes. With auto, the error test below would run before anything
    // was decoded.
    const QString result = decode(bytes);
    if (decode.hasError())
        return fallbackText;
    return result;
}

// An answer that could not be written is flagged as failed even when the write itself succeeded,
// since the caller only receives the fallback text.
ToolResult result(const QJsonObject& object, bool isError)
{
    QString written = text(object);
    // Compact text has no space after a colon: only the fallback matches.
    const bool flagged = isError || written == fallbackText;
    // The flag is worked out beforehand because the move empties the text it is compared with.
    return {std::move(written), flagged};
}

QString failure(const QString& message, const QString& code, bool retryable)
{
    return text(TaskToolOutput::failure(message, code, retryable));
}

ToolResult failed(const QString& message, const QString& code, bool retryable)
{
    return {failure(message, code, retryable), true};
}

// Appends the text as a quoted JSON string without building a document. For a"b the loop reaches
// the quote at index 1, appends the run a and then the escaped quote, and the b follows after the
// loop as the last run.
void appendString(QString& out, QStringView text)
{
    static constexpr char16_t hex[] = u"0123456789abcdef";
    const auto escape = [&out](char16_t code) {
        const char16_t escaped[] = {u'\\', u'u', hex[(code >> 12) & 0xf], hex[(code >> 8) & 0xf],
            hex[(code >> 4) & 0xf], hex[code & 0xf]};
        out.append(QStringView(escaped, 6));
    };
    out.reserve(out.size() + text.size() + 2);
    out += u'"';
    // Characters that need no escape go in a run at a time.
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t code = text[i].unicode();
        if (code >= 0x20 && code != u'"' && code != u'\\' && !QChar::isSurrogate(code))
            continue;
        // A proper surrogate pair stays in the run unescaped. Stepping onto its low half here lets
        // the loop move past both; otherwise the low half would be examined alone and escaped.
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        // The pending run has to go out before the escape to keep the order of the text. The next
        // run starts after the special character, which is thereby left out in its raw form.
        out += text.sliced(runStart, i - runStart);
        runStart = i + 1;
        switch (code) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\b': out += QLatin1String("\\b"); break;
        case u'\f': out += QLatin1String("\\f"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        // Another control character, or a lone surrogate, which has no
        // UTF-8 form: the document writes either escaped.
        default: escape(code); break;
        }
    }
    // Writes what follows the last escape, or the whole text when nothing was escaped. When the
    // text is empty or ends in an escaped character, runStart equals the size and the slice is
    // empty.
    out += text.sliced(runStart);
    out += u'"';
}

ToolResult unexpectedFailure()
{
    const WriteError error = WriteError::unexpected();
    return failed(error.reason(), error.code(), error.retryable());
}

}  // namespace ToolJson

namespace TaskToolOutput {

// A write that changed nothing still counts as a success. For an unchanged task the object has
// success true, changed false, unchanged true and the message "Nothing changed: the task was
// already like that."
QJsonObject written(bool changed, const QString& entity)
{
    QJsonObject object{{QStringLiteral("success"), true}, {QStringLiteral("changed"), changed}};
    if (!changed) {
        object.insert(QStringLiteral("unchanged"), true);
        object.insert(QStringLiteral("message"),
            QStringLiteral("Nothing changed: the ") + entity + QStringLiteral(" was already like that."));
    }
    return object;
}

// createdText writes these same members by hand, so a member added, renamed or given another form
// here has to be changed there too. Type 0 reads as "note" and any other value as "task".
QJsonObject state(const WendrilTask& task, const QTimeZone& timeZone)
{
    return QJsonObject{
        {QStringLiteral("id"), task.id},
        {QStringLiteral("title"), task.title},
        {QStringLiteral("type"), task.taskType == 0 ? QStringLiteral("note") : QStringLiteral("task")},
        {QStringLiteral("completed"), task.completed},
        {QStringLiteral("canceled"), task.canceled},
        {QStringLiteral("in_trash"), task.trashedAt.has_value()},
        {QStringLiteral("someday"), task.someday},
        {QStringLiteral("planned_at"), dayText(task.plannedAt, timeZone)},
        {QStringLiteral("due_at"), dayText(task.dueAt, timeZone)},
        {QStringLiteral("parentable_id"), optionalText(task.parentableId)},
        {QStringLiteral("parentable_type"), optionalText(task.parentableType)},
        {QStringLiteral("goal_id"), optionalText(task.goalId)},
    };
}

QJsonObject answer(const TaskWrites::Change& change, const QTimeZone& timeZone)
{
    QJsonObject object = written(change.changed, QStringLiteral("task"));
    object.insert(QStringLiteral("task"), state(change.after, timeZone));
    // The home's note belongs to a change that happened; an unchanged task
    // has nothing to qualify.
    if (change.changed && change.caveat)
        object.insert(QStringLiteral("note"), *change.caveat);
    return object;
}

QJsonObject answer(const TaskWrites::Result& result, const QTimeZone& timeZone)
{
    if (const auto* failed = std::get_if<WriteError>(&result))
        return error(*failed);
    return answer(std::get<TaskWrites::Change>(result), timeZone);
}

QString json(const TaskWrites::Result& result, const QTimeZone& timeZone)
{
    return ToolJson::text(answer(result, timeZone));
}

// The flag comes from the kind of result and not from the JSON, so the text never has to be parsed
// to recognise a failure.
ToolResult result(const TaskWrites::Result& result, const QTimeZone& timeZone)
{
    return ToolJson::result(answer(result, timeZone), std::holds_alternative<WriteError>(result));
}

QString createdText(const QString& taskId, const WendrilTask& task, const QTimeZone& timeZone)
{
    // The keys in the order a document writes them (sorted), as `state`;
    // each piece of fixed text goes in whole.
    QString out;
    out.reserve(320 + task.title.size());
    const auto put = [&out](QStringView piece) { out += piece; };
    const auto boolean = [&out](bool value) { out += value ? QLatin1String("true") : QLatin1String("false"); };
    const auto text = [&out](const std::optional<QString>& value) {
        if (value)
            ToolJson::appendString(out, *value);
        else
            out += QLatin1String("null");
    };
    // dayText gives either a string or null, so anything that is not a string is written as null.
    const auto day = [&](const QJsonValue& value) { text(value.isString() ? std::optional(value.toString()) : std::nullopt); };
    // Success and changed are fixed text here, so this may only be called once the task has really
    // been created; createTask returns its errors before it gets this far.
    put(u"{\"changed\":true,\"success\":true,\"task\":{\"canceled\":");
    boolean(task.canceled);
    put(u",\"completed\":");
    boolean(task.completed);
    put(u",\"due_at\":");
    day(dayText(task.dueAt, timeZone));
    put(u",\"goal_id\":");
    text(task.goalId);
    put(u",\"id\":");
    ToolJson::appendString(out, task.id);
    put(u",\"in_trash\":");
    boolean(task.trashedAt.has_value());
    put(u",\"parentable_id\":");
    text(task.parentableId);
    put(u",\"parentable_type\":");
    text(task.parentableType);
    put(u",\"planned_at\":");
    day(dayText(task.plannedAt, timeZone));
    put(u",\"someday\":");
    boolean(task.someday);
    put(u",\"title\":");
    ToolJson::appendString(out, task.title);
    // The type is the last member of the task in sorted order, so this piece also closes the task
    // object. The key task_id follows because it sorts after its own prefix, task.
    put(task.taskType == 0 ? u",\"type\":\"note\"},\"task_id\":" : u",\"type\":\"task\"},\"task_id\":");
    ToolJson::appendString(out, taskId);
    out += u'}';
    return out;
}

QJsonObject error(const WriteError& error)
{
    return failure(error.reason(), error.code(), error.retryable());
}

// Needs no time zone, unlike the answer for a task, because a goal's times are written as full
// moments.
QJsonObject answer(const GoalWrites::Change& change)
{
    QJsonObject object = written(change.changed, QStringLiteral("goal"));
    object.insert(QStringLiteral("goal"), PemmoGoalToolOutput::dictionary(change.after));
    return object;
}

QJsonObject error(const GoalWrites::WriteError& error)
{
    // Goal refusals are never worth repeating unchanged.
    return failure(error.reason(), error.code(), false);
}

// Carries no success member: a failure is told by its error and code. The keys need no order here,
// since the object sorts them itself.
QJsonObject failure(const QString& message, const QString& code, bool retryable)
{
    return QJsonObject{{QStringLiteral("error"), message}, {QStringLiteral("code"), code},
        {QStringLiteral("retryable"), retryable}};
}

// Reduces a result to one word for a batch. Both kinds of not-found error become "not_found", so
// the word does not say whether the task or something else was missing.
QString batchStatus(const TaskWrites::Result& result)
{
    if (const auto* change = std::get_if<TaskWrites::Change>(&result))
        return change->changed ? QStringLiteral("ok") : QStringLiteral("unchanged");
    switch (std::get<WriteError>(result).kind()) {
    case WriteError::Kind::NotFound:
    case WriteError::Kind::TaskNotFound:
        return QStringLiteral("not_found");
    case WriteError::Kind::Refused:
        return QStringLiteral("refused");
    case WriteError::Kind::Invalid:
        return QStringLiteral("validation");
    // A read-only database and a failed save share the general word below.
    case WriteError::Kind::ReadOnly:
    case WriteError::Kind::Failed:
        break;
    }
    // Inside a batch a failed save reads as "error", not "database".
    return QStringLiteral("error");
}

}  // namespace TaskToolOutput

namespace PemmoGoalToolOutput {

// A missing year or sort index is written as null and not as 0, so a caller can tell an unset
// value from a real zero.
QJsonObject dictionary(const Goal& goal)
{
    return QJsonObject{
        {QStringLiteral("id"), goal.id},
        {QStringLiteral("description"), goal.description},
        {QStringLiteral("folder_id"), optionalText(goal.folderId)},
        {QStringLiteral("status"), GoalStatuses::rawValue(goal.status)},
        {QStringLiteral("year"), goal.year ? QJsonValue(*goal.year) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("is_focus"), goal.isFocus},
        {QStringLiteral("notes"), optionalText(goal.notes)},
        {QStringLiteral("sort_index"), goal.sortIndex ? QJsonValue(*goal.sortIndex) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("closed_at"), internetTime(goal.closedAt)},
        {QStringLiteral("created_at"), internetTime(goal.createdAt)},
        {QStringLiteral("updated_at"), internetTime(goal.updatedAt)},
    };
}

}  // namespace PemmoGoalToolOutput

}  // namespace wendril
