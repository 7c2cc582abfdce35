/*
 * Reads goal arguments from JSON and creates, changes and deletes goals with them. The readers
 * keep "not sent" apart from "sent as null" for the fields that can be cleared, because an update
 * leaves the first alone and empties the second; they return either a value or an InputError
 * holding the sentence for the caller. createGoal and updateGoal use the same reader, then hand a
 * callback to goalWrite, which runs it in one transaction and builds the answer from the change it
 * returns. linkRejection judges a goal that its caller has already looked up.
 */
#include "writetools/GoalTools.h"

#include "sql/DatabaseWriter.h"
#include "writes/GoalWrites.h"
#include "writetools/ToolOutput.h"

#include <QUuid>

#include <cmath>
#include <functional>

namespace wendril {

namespace PemmoGoalToolInput {

namespace {

// One argument that may be a text or null.
struct NullableString {
    // NotText stays apart from Null so that a number or an object is refused with a message
    // instead of being taken as a request to clear.
    enum class Kind { Absent, Null, NotText, Text };
    Kind kind = Kind::Absent;
    QString text;
};

NullableString nullableString(const QJsonObject& arguments, const QString& key)
{
    if (!arguments.contains(key))
        return {};
    const QJsonValue value = arguments.value(key);
    if (value.isNull())
        return {NullableString::Kind::Null, {}};
    if (value.isString())
        return {NullableString::Kind::Text, value.toString()};
    return {NullableString::Kind::NotText, {}};
}

// A whole number small enough to be a year or a count; 2026.0 counts as 2026.
std::optional<qint64> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The checks run before the cast, since casting a double that is not finite or too large is
    // undefined. The limit itself is excluded: 999999 passes, 1000000 and 2026.5 do not.
    if (!std::isfinite(number) || number != std::trunc(number) || std::abs(number) >= 1'000'000.0)
        return std::nullopt;
    return qint64(number);
}

std::optional<bool> boolean(const QJsonValue& value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

// A text, or none for null and the empty text: how pillar ids and notes are cleared.
std::variant<std::optional<std::optional<QString>>, InputError> clearableText(
    const QJsonObject& arguments, const QString& key, const QString& message)
{
    // The outer optional says whether the key was sent, the inner one what to store. No key gives
    // an empty outer; null and "" give a set outer with an empty inner; "abc" gives a set outer
    // holding "abc".
    const NullableString read = nullableString(arguments, key);
    switch (read.kind) {
    case NullableString::Kind::Absent:
        return std::optional<std::optional<QString>>();
    case NullableString::Kind::Null:
        // The inner type is written out because a bare std::nullopt would empty the outer optional
        // and turn a clear into no change.
        return std::optional<std::optional<QString>>(std::optional<QString>());
    case NullableString::Kind::Text:
        if (read.text.isEmpty())
            return std::optional<std::optional<QString>>(std::optional<QString>());
        return std::optional<std::optional<QString>>(std::optional<QString>(read.text));
    case NullableString::Kind::NotText:
        break;
    }
    return InputError{message};
}

}  // namespace

// Fields are read in a fixed order and the first bad one returns, so a call with several bad
// fields gets one message. Keys that are not goal fields, such as goal_id, are ignored here.
std::variant<GoalChange, InputError> change(const QJsonObject& arguments)
{
    GoalChange change;

    const NullableString description = nullableString(arguments, QStringLiteral("description"));
    if (description.kind == NullableString::Kind::NotText)
        return InputError{descriptionMessage};
    // A null description passes both tests and counts as not sent, while the empty text is kept as
    // a value.
    if (description.kind == NullableString::Kind::Text)
        change.description = description.text;

    auto folderId = clearableText(arguments, QStringLiteral("folder_id"), folderIdMessage);
    if (const InputError* error = std::get_if<InputError>(&folderId))
        return *error;
    change.folderId = std::get<0>(folderId);

    const QJsonValue status = arguments.value(QStringLiteral("status"));
    // Null means no change for the status, unlike the year, where it clears. A status that is not
    // a text gets the same message as an unknown word.
    if (!status.isUndefined() && !status.isNull()) {
        const std::optional<GoalStatus> parsed =
            status.isString() ? GoalStatuses::fromRawValue(status.toString()) : std::nullopt;
        if (!parsed)
            return InputError{statusMessage};
        change.status = parsed;
    }

    if (arguments.contains(QStringLiteral("year"))) {
        const QJsonValue year = arguments.value(QStringLiteral("year"));
        // Assigning an empty std::optional<qint64> sets the outer optional and leaves the inner
        // one empty, which means "no year"; assigning std::nullopt would mean "not sent".
        if (year.isNull()) {
            change.year = std::optional<qint64>();
        } else if (const std::optional<qint64> whole = integer(year)) {
            change.year = whole;
        } else {
            return InputError{yearMessage};
        }
    }

    const QJsonValue isFocus = arguments.value(QStringLiteral("is_focus"));
    if (!isFocus.isUndefined() && !isFocus.isNull()) {
        // Only JSON booleans pass: 1 and "true" are refused.
        const std::optional<bool> flag = boolean(isFocus);
        if (!flag)
            return InputError{isFocusMessage};
        change.isFocus = flag;
    }

    auto notes = clearableText(arguments, QStringLiteral("notes"), notesMessage);
    if (const InputError* error = std::get_if<InputError>(&notes))
        return *error;
    change.notes = std::get<0>(notes);

    if (arguments.contains(QStringLiteral("sort_index"))) {
        const QJsonValue sortIndex = arguments.value(QStringLiteral("sort_index"));
        // Null clears the sort index, while a missing key does not get this far. Fractions are
        // kept, unlike for the year.
        if (sortIndex.isNull())
            change.sortIndex = std::optional<double>();
        else if (sortIndex.isDouble())
            change.sortIndex = std::optional<double>(sortIndex.toDouble());
        else
            return InputError{sortIndexMessage};
    }

    return change;
}

// Leaving out goal_id keeps the link, null or "" removes it, and other text becomes a link. The
// goal is not looked up here; linkRejection judges it once it has been loaded.
std::variant<GoalLink, InputError> goalLink(const QJsonObject& arguments)
{
    const NullableString read = nullableString(arguments, QStringLiteral("goal_id"));
    switch (read.kind) {
    case NullableString::Kind::Absent:
        return GoalLink::unchanged();
    case NullableString::Kind::Null:
        return GoalLink::clear();
    case NullableString::Kind::Text:
        return read.text.isEmpty() ? GoalLink::clear() : GoalLink::link(read.text);
    case NullableString::Kind::NotText:
        break;
    }
    return InputError{goalIdMessage};
}

std::optional<QString> linkRejection(const QString& goalId, const std::optional<Goal>& goal)
{
    // An unknown id and a deleted goal get the same sentence. This test must come first because
    // the later ones read the goal through the optional.
    if (!goal || goal->deletedAt)
        return QStringLiteral("No goal found with id %1. Call list_goals for valid ids.").arg(goalId);
    if (goal->status != GoalStatus::Open) {
        return QStringLiteral("Goal %1 is %2. Only an open goal can have tasks linked to it.")
            .arg(goalId, GoalStatuses::rawValue(goal->status));
    }
    // The text is trimmed first, so a description of only spaces counts as no title.
    if (goal->description.trimmed().isEmpty())
        return QStringLiteral("Goal %1 has no title yet.").arg(goalId);
    return std::nullopt;
}

}  // namespace PemmoGoalToolInput

namespace GoalTools {

namespace {

using Extra = std::function<QJsonObject(const GoalWrites::Change&)>;

// One goal write in one transaction, answered as the goal tools answer:
// the written flags, the goal after the write and any extra members.
ToolResult goalWrite(const ToolContext& context, const std::function<GoalWrites::Change(Database&)>& write,
    const Extra& extra = {})
{
    try {
        const GoalWrites::Change change = context.writer.write([&](Database& db) { return write(db); });
        QJsonObject answer = TaskToolOutput::answer(change);
        // An empty function tests as false, so updates and deletes, which pass none, skip this. An
        // extra member replaces an answer member with the same key.
        if (extra) {
            const QJsonObject members = extra(change);
            for (auto it = members.begin(); it != members.end(); ++it)
                answer.insert(it.key(), it.value());
        }
        return ToolJson::result(answer, false);
    } catch (const GoalWrites::WriteError& error) {
        return ToolJson::result(TaskToolOutput::error(error), true);
    } catch (...) {
        // The transaction is rolled back; the cause stays out of the answer.
        return ToolJson::unexpectedFailure();
    }
}

ToolResult validationFailure(const QString& message)
{
    return ToolJson::failed(message, QStringLiteral("validation"), false);
}

// The optionals themselves are compared, so {"year": null} differs from a default change and
// counts as an update, while {"status": null} does not.
bool changesNothing(const GoalChange& change)
{
    return change == GoalChange{};
}

}  // namespace

ToolResult createGoal(const QJsonObject& input, const ToolContext& context)
{
    const auto parsed = PemmoGoalToolInput::change(input);
    if (const auto* error = std::get_if<PemmoGoalToolInput::InputError>(&parsed))
        return validationFailure(error->message);
    const GoalChange change = std::get<GoalChange>(parsed);

    return goalWrite(
        context,
        [&](Database& db) {
            // The id is made here, not taken from the input: a new UUID in upper case, without
            // braces.
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            // A new goal has no old value to keep, so "not sent" and "sent as null" both become
            // none, here and in the value_or calls below.
            const std::optional<QString> folderId = change.folderId ? *change.folderId : std::nullopt;
            const Goal goal = GoalWrites::create(db, change.description.value_or(QString()), folderId,
                change.status.value_or(GoalStatus::Open), change.year.value_or(std::nullopt),
                change.isFocus.value_or(false), change.notes.value_or(std::nullopt),
                change.sortIndex.value_or(std::nullopt), context.userId, id, context.clock.now());
            // There is no earlier goal, so the new one stands in both places.
            return GoalWrites::Change{goal, goal, true};
        },
        [](const GoalWrites::Change& written) { return QJsonObject{{QStringLiteral("goal_id"), written.after.id}}; });
}

ToolResult updateGoal(const QJsonObject& input, const ToolContext& context)
{
    const auto parsed = PemmoGoalToolInput::change(input);
    if (const auto* error = std::get_if<PemmoGoalToolInput::InputError>(&parsed))
        return validationFailure(error->message);
    const GoalChange change = std::get<GoalChange>(parsed);

    // The fields are read first, so a bad field is reported before a missing goal_id.
    const QString id = ToolArguments::requiredString(input, QStringLiteral("goal_id"));
    if (id.isEmpty())
        return validationFailure(missingGoalIdMessage);
    if (changesNothing(change))
        return validationFailure(nothingToUpdateMessage);

    return goalWrite(context, [&](Database& db) { return GoalWrites::update(db, id, change, context.clock.now()); });
}

ToolResult deleteGoal(const QJsonObject& input, const ToolContext& context)
{
    const QString id = ToolArguments::requiredString(input, QStringLiteral("goal_id"));
    if (id.isEmpty())
        return validationFailure(missingGoalIdMessage);

    return goalWrite(context, [&](Database& db) {
        // The goal must be read before remove, in the same transaction, so that the change can
        // carry its state from before the delete.
        const Goal before = GoalWrites::liveGoal(db, id);
        const Goal deleted = GoalWrites::remove(db, id, context.clock.now());
        return GoalWrites::Change{before, deleted, true};
    });
}

}  // namespace GoalTools

}  // namespace wendril
