/*
 * Checks the arguments of set_waiting_on and clear_waiting_on, runs the matching follow-up write
 * and answers with JSON text. Arguments that fail a check are answered before a transaction
 * starts. Both tools go through followUpWrite, which builds the success answer and turns
 * exceptions into failure answers, so a handler brings just its write and its message.
 */
#include "writetools/WaitingTools.h"

#include "coding/ApiDates.h"
#include "database/FollowUpQueries.h"
#include "sql/DatabaseWriter.h"
#include "writes/FollowUpWrites.h"
#include "writetools/ToolOutput.h"

#include <QJsonDocument>

#include <functional>

namespace wendril {

namespace PemmoWaitingToolInput {

// Checks task_id, then person_name, then follow_up_on, and returns the first problem found. With
// no arguments at all the answer is therefore about task_id, and the caller learns of the others
// one call at a time.
std::variant<SetInput, InputError> setInput(const QJsonObject& arguments)
{
    const std::optional<QString> taskId = ToolArguments::string(arguments, QStringLiteral("task_id"));
    if (!taskId || taskId->isEmpty())
        return InputError{requiredCode, setTaskIdMessage};
    const std::optional<QString> personName = ToolArguments::string(arguments, QStringLiteral("person_name"));
    if (!personName)
        return InputError{requiredCode, personNameMissingMessage};
    const std::optional<QString> name = FollowUpRules::normalizedPersonName(*personName);
    // Both cases share one message and differ in the code: a name of three blanks gets the
    // required code, while one that has text but is refused by normalizedPersonName gets the
    // invalid code.
    if (!name) {
        // A blank name is a missing one; a long one is wrong.
        const QString code = personName->trimmed().isEmpty() ? requiredCode : invalidCode;
        return InputError{code, personNameLengthMessage};
    }
    const std::optional<QString> followUpOn = ToolArguments::string(arguments, QStringLiteral("follow_up_on"));
    if (!followUpOn || followUpOn->trimmed().isEmpty())
        return InputError{requiredCode, followUpOnMissingMessage};
    // The day as passed: blanks around it make it no day at all.
    if (!FollowUpRules::isValidDay(*followUpOn))
        return InputError{invalidCode, followUpOnInvalidMessage};
    return SetInput{*taskId, *name, *followUpOn};
}

std::variant<QString, InputError> clearTaskId(const QJsonObject& arguments)
{
    const std::optional<QString> taskId = ToolArguments::string(arguments, QStringLiteral("task_id"));
    if (!taskId || taskId->isEmpty())
        return InputError{requiredCode, clearTaskIdMessage};
    return *taskId;
}

}  // namespace PemmoWaitingToolInput

namespace PemmoWaitingToolOutput {

namespace {

// An absent or invalid moment becomes JSON null, so the keys "created_at" and "updated_at" stay
// present in the answer.
QJsonValue internetTime(const std::optional<QDateTime>& moment)
{
    if (!moment || !moment->isValid())
        return QJsonValue::Null;
    return ApiDates::format(*moment);
}

}  // namespace

QJsonObject dictionary(const FollowUp& followUp)
{
    return QJsonObject{
        {QStringLiteral("id"), followUp.id},
        {QStringLiteral("task_id"), followUp.taskId},
        {QStringLiteral("person_name"), followUp.personName},
        {QStringLiteral("follow_up_on"), followUp.followUpOn},
        {QStringLiteral("state"), FollowUpStates::rawValue(followUp.state)},
        {QStringLiteral("created_at"), internetTime(followUp.createdAt)},
        {QStringLiteral("updated_at"), internetTime(followUp.updatedAt)},
    };
}

std::optional<QJsonObject> taskContext(const std::optional<FollowUp>& followUp)
{
    if (!followUp)
        return std::nullopt;
    return QJsonObject{
        {QStringLiteral("id"), followUp->id},
        {QStringLiteral("person_name"), followUp->personName},
        {QStringLiteral("follow_up_on"), followUp->followUpOn},
    };
}

// Gives a fragment, not a whole object: the key, a colon and a value, such as "waiting_on":null,
// with no outer braces or comma. The caller has to place it inside an object.
QString taskContextJSON(const std::optional<FollowUp>& followUp)
{
    const QString key = QStringLiteral("\"waiting_on\":");
    const std::optional<QJsonObject> context = taskContext(followUp);
    if (!context)
        return key + QStringLiteral("null");
    const QByteArray bytes = QJsonDocument(*context).toJson(QJsonDocument::Compact);
    // Without a value after the key, the surrounding JSON would be broken, so null stands in for
    // empty text.
    if (bytes.isEmpty())
        return key + QStringLiteral("null");
    return key + QString::fromUtf8(bytes);
}

QString setMessage(const FollowUp& followUp)
{
    return QStringLiteral("Waiting on ") + followUp.personName + QStringLiteral(" until ") + followUp.followUpOn;
}

QString clearMessage(const FollowUp& followUp)
{
    return QStringLiteral("No longer waiting on ") + followUp.personName;
}

}  // namespace PemmoWaitingToolOutput

namespace WaitingTools {

namespace {

const QString followUpEntity = QStringLiteral("follow-up");

// What a write hands out of its transaction: the follow-up to show, and whether the call changed
// it.
struct Written {
    FollowUp followUp;
    bool changed = false;
};

using Write = std::function<Written(Database&)>;
using Message = QString (*)(const FollowUp&);

// One tool write in one transaction, rolled back on any throw.
ToolResult followUpWrite(const ToolContext& context, const Write& body, Message message)
{
    try {
        // The body has run by the time write() returns, so the handlers' lambdas can capture their
        // locals by reference.
        const Written written = context.writer.write([&](Database& db) { return body(db); });
        QJsonObject answer = TaskToolOutput::written(written.changed, followUpEntity);
        answer.insert(QStringLiteral("follow_up"), PemmoWaitingToolOutput::dictionary(written.followUp));
        // For an unchanged follow-up, written() has already set "Nothing changed: the follow-up
        // was already like that." Replacing it would contradict "changed" false.
        if (written.changed)
            answer.insert(QStringLiteral("message"), message(written.followUp));
        return ToolJson::result(answer, false);
    } catch (const FollowUpWrites::WriteError& error) {
        return ToolJson::failed(error.reason(), error.code(), error.retryable());
    } catch (...) {
        return ToolJson::unexpectedFailure();
    }
}

ToolResult inputFailure(const PemmoWaitingToolInput::InputError& error)
{
    return ToolJson::failed(error.message, error.code, false);
}

}  // namespace

ToolResult setWaitingOn(const QJsonObject& input, const ToolContext& context)
{
    auto parsed = PemmoWaitingToolInput::setInput(input);
    if (const auto* error = std::get_if<PemmoWaitingToolInput::InputError>(&parsed))
        return inputFailure(*error);
    const PemmoWaitingToolInput::SetInput set = std::get<PemmoWaitingToolInput::SetInput>(parsed);
    const QDateTime now = context.clock.now();
    return followUpWrite(
        context,
        [&](Database& db) {
            // Read before the write and in the same transaction; afterwards the earlier person and
            // day could no longer be compared.
            const std::optional<FollowUp> before = FollowUpQueries::open(db, set.taskId);
            const FollowUp after = FollowUpWrites::setWaiting(
                db, set.taskId, set.personName, set.followUpOn, context.userId, FollowUpWrites::WaitingSource::byHand,
                now);
            // Compares person and day alone. Ana on 2031-03-04 set again to the same values gives
            // changed false; moving the day to 2031-03-05, or having no open follow-up before,
            // gives true.
            const bool same = before && before->personName == after.personName
                && before->followUpOn == after.followUpOn;
            return Written{after, !same};
        },
        &PemmoWaitingToolOutput::setMessage);
}

ToolResult clearWaitingOn(const QJsonObject& input, const ToolContext& context)
{
    auto parsed = PemmoWaitingToolInput::clearTaskId(input);
    if (const auto* error = std::get_if<PemmoWaitingToolInput::InputError>(&parsed))
        return inputFailure(*error);
    const QString taskId = std::get<QString>(parsed);
    const QDateTime now = context.clock.now();
    // Reports a change whenever clearWaiting returns; a throw from it becomes a failure answer in
    // followUpWrite instead.
    return followUpWrite(
        context,
        [&](Database& db) { return Written{FollowUpWrites::clearWaiting(db, taskId, now), true}; },
        &PemmoWaitingToolOutput::clearMessage);
}

}  // namespace WaitingTools

}  // namespace wendril
