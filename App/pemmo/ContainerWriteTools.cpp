// The tools that create, change and delete goals, pillars and projects.
// Pillar and project writes go straight to the database, never through the
// pillar or project store, so none of them enters an undo history.

#include "pemmo/ToolExecutorParts.h"

#include "services/Analytics.h"
#include "stores/GoalStore.h"
#include "writes/GoalWrites.h"
#include "writetools/DayPlanTools.h"
#include "writetools/GoalTools.h"
#include "writetools/ToolOutput.h"

#include <QJsonValue>
#include <QUuid>

#include <cmath>
#include <limits>

namespace wendril {

namespace {

using Private = AIToolExecutor::Private;

QString validation(const QString& message)
{
    return AIToolExecutor::toolError(message, QStringLiteral("validation"), false);
}

const QString goalStoreMissing = QStringLiteral("GoalStore not available");

// A number rounded half away from zero to a 64-bit whole number; anything
// else (or a number past that range) is no percentage.
std::optional<qint64> percentage(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // 12.5 becomes 13 and -2.5 becomes -3.
    const double rounded = std::round(value.toDouble());
    // The cast below is defined only for values that fit in qint64. -2^63 fits and is let through;
    // 2^63 is one more than the largest value, hence >= on that side. NaN would pass both
    // comparisons, so isfinite has to turn it away.
    if (!std::isfinite(rounded) || rounded < -0x1p63 || rounded >= 0x1p63)
        return std::nullopt;
    return qint64(rounded);
}

QString writtenAnswer(bool changed, const QString& entity)
{
    return PemmoDayPlanToolOutput::json(TaskToolOutput::written(changed, entity));
}

// A goal write's refusal as the model reads it. A goal that is missing is
// named by its id, except in a creation, where the store's sentence says it.
QString goalFailure(const GoalStore::Failure& failure, const std::optional<QString>& goalId)
{
    switch (failure.kind) {
    case GoalStore::Failure::Kind::Rule: return validation(failure.reason);
    case GoalStore::Failure::Kind::PillarNotFound:
        return AIToolExecutor::toolError(
            QStringLiteral("No pillar with id %1.").arg(failure.pillarId), QStringLiteral("not_found"), false);
    case GoalStore::Failure::Kind::NotFound:
        // Without an id this leaves the switch and ends in the database error below, which carries
        // the store's own reason.
        if (goalId)
            return AIToolExecutor::toolError(
                QStringLiteral("No goal found with id %1.").arg(*goalId), QStringLiteral("not_found"), false);
        break;
    case GoalStore::Failure::Kind::Database: break;
    }
    return AIToolExecutor::toolError(failure.reason, QStringLiteral("database"), true);
}

// The name is trimmed for the answer only; the writes are given the name as it came in.
QString createdAnswer(const QString& id, const QString& name)
{
    return QStringLiteral("{\"id\": \"") + AIToolExecutor::escapeJSON(id) + QStringLiteral("\", \"name\": \"")
        + AIToolExecutor::escapeJSON(name.trimmed()) + QStringLiteral("\"}");
}

}  // namespace

QCoro::Task<QString> AIToolExecutor::Private::createGoal(AIToolExecutor& executor, ToolCallInput call)
{
    // Goals are made where the goal store keeps the ids sync re-keys.
    if (executor.goalStoreRef.isNull())
        co_return toolError(goalStoreMissing, QStringLiteral("dependency"), false);
    const auto read = PemmoGoalToolInput::change(call.input);
    if (const auto* error = std::get_if<PemmoGoalToolInput::InputError>(&read))
        co_return validation(error->message);
    const GoalChange& change = std::get<GoalChange>(read);
    // Made before the write so that the same id serves the write, the goalJSON lookup and the
    // fallback answer. It is upper case and has no braces.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const std::optional<QString> user = userId(executor);
    const QDateTime moment = now(executor);
    const std::variant<Goal, GoalStore::Failure> created
        = executor.goalStoreRef->perform<Goal>(QStringLiteral("create"), [&](Database& db) {
              // value_or fills in what the input left out: an open goal, not in focus, with an
              // empty description. For the nullable fields value_or(std::nullopt) strips the outer
              // optional, so a field that is absent and one that is explicitly null both end up as
              // no value.
              return GoalWrites::create(db, change.description.value_or(QString()), change.folderId.value_or(std::nullopt),
                  change.status.value_or(GoalStatus::Open), change.year.value_or(std::nullopt),
                  change.isFocus.value_or(false), change.notes.value_or(std::nullopt),
                  change.sortIndex.value_or(std::nullopt), user, id, moment);
          });
    // The model does not know the new id yet, so none is passed on and a NotFound is answered with
    // the store's reason.
    if (const auto* failure = std::get_if<GoalStore::Failure>(&created))
        co_return goalFailure(*failure, std::nullopt);
    if (executor.environment_.analytics)
        executor.environment_.analytics->track(QStringLiteral("goal_created"));
    // The goal is already stored by now, so when its full JSON cannot be had the answer still
    // names the new id instead of reporting a failure.
    if (std::optional<QString> json = goalJSON(executor, id))
        co_return *json;
    co_return QStringLiteral("{\"id\": \"") + escapeJSON(id) + QStringLiteral("\"}");
}

QCoro::Task<QString> AIToolExecutor::Private::updateGoal(AIToolExecutor& executor, ToolCallInput call)
{
    // The existence test, the update and the failure text all use the id that resolvedGoalId gives
    // back, not the argument as it was sent.
    const QString id = executor.resolvedGoalId(ToolArguments::requiredString(call.input, QStringLiteral("goal_id")));
    // Comes before the changes are read, so an unknown goal is answered as such even when the
    // changes are malformed too.
    auto guard = executor.requireExistingGoal(id);
    if (std::optional<QString> failure = co_await guard)
        co_return *failure;
    const auto read = PemmoGoalToolInput::change(call.input);
    if (const auto* error = std::get_if<PemmoGoalToolInput::InputError>(&read))
        co_return validation(error->message);
    const GoalChange& change = std::get<GoalChange>(read);
    // A change equal to a default GoalChange sets no field, so it is refused here and does not
    // reach the store.
    if (change == GoalChange{})
        co_return validation(GoalTools::nothingToUpdateMessage);
    if (executor.goalStoreRef.isNull())
        co_return toolError(goalStoreMissing, QStringLiteral("dependency"), false);
    const GoalStore::Result written = executor.goalStoreRef->update(id, change);
    if (const auto* failure = std::get_if<GoalStore::Failure>(&written))
        co_return goalFailure(*failure, id);
    co_return PemmoDayPlanToolOutput::json(TaskToolOutput::answer(std::get<GoalWrites::Change>(written)));
}

QCoro::Task<QString> AIToolExecutor::Private::deleteGoal(AIToolExecutor& executor, ToolCallInput call)
{
    const QString id = executor.resolvedGoalId(ToolArguments::requiredString(call.input, QStringLiteral("goal_id")));
    auto guard = executor.requireExistingGoal(id);
    if (std::optional<QString> failure = co_await guard)
        co_return *failure;
    // Starts out as a failure, so the result counts as a deletion only once one of the branches
    // has put a goal in it.
    std::variant<Goal, GoalStore::Failure> deleted = GoalStore::Failure::database();
    // Unlike creating and updating, deleting does not depend on the goal store being there.
    if (executor.goalStoreRef) {
        deleted = executor.goalStoreRef->deleteGoal(id);
    } else {
        // The same write and the same failures as the store's, in a write
        // of the tool's own.
        const QDateTime moment = now(executor);
        try {
            deleted = executor.db_.dbWriter().write([&](Database& db) { return GoalWrites::remove(db, id, moment); });
        } catch (const GoalWrites::WriteError& error) {
            // ruleError is dereferenced only for the Rule kind. Whatever is neither a missing goal
            // nor a broken rule counts as a database failure.
            deleted = error.kind() == GoalWrites::WriteError::Kind::NotFound ? GoalStore::Failure::notFound()
                : error.kind() == GoalWrites::WriteError::Kind::Rule     ? GoalStore::Failure::ruleFailure(*error.ruleError())
                                                                         : GoalStore::Failure::database();
        } catch (...) {
            // Catches whatever else the write may throw, so that the tool answers with a failure
            // instead of letting an exception leave the coroutine.
            deleted = GoalStore::Failure::database();
        }
    }
    if (const auto* failure = std::get_if<GoalStore::Failure>(&deleted)) {
        if (failure->kind == GoalStore::Failure::Kind::NotFound)
            co_return goalFailure(*failure, id);
        co_return toolError(failure->reason, QStringLiteral("database"), true);
    }
    co_return QStringLiteral("{\"success\": true, \"changed\": true, \"goal_id\": \"")
        + escapeJSON(std::get<Goal>(deleted).id) + QStringLiteral("\"}");
}

QCoro::Task<QString> AIToolExecutor::Private::createFolder(AIToolExecutor& executor, ToolCallInput call)
{
    const QString name = ToolArguments::requiredString(call.input, QStringLiteral("name"));
    // A percentage that is missing or not a number is passed on as no share; it does not stop the
    // creation.
    const std::optional<qint64> share = percentage(call.input.value(QStringLiteral("percentage")));
    const QDateTime moment = now(executor);
    const auto outcome = folderProjectWrite<QString>(
        executor, [&](Database& db) { return FolderProjectWrites::createFolder(db, name, share, moment).id; });
    // There is no pillar id to name yet, hence the empty one.
    if (const auto* error = std::get_if<FolderProjectWrites::WriteError>(&outcome))
        co_return folderProjectToolError(*error, QStringLiteral("folder"), QString());
    // The onboarding ritual ends with the user's first pillars.
    if (executor.activeRitualProvider && executor.environment_.preferences) {
        // The flag is set only when the call's own session is the onboarding one, so a pillar made
        // from another session leaves it alone. A failed creation has returned already.
        const std::optional<ActiveRitual> ritual = executor.activeRitualProvider();
        if (ritual && ritual->typeFor(call.sessionId) == AISessionType::Onboarding)
            executor.environment_.preferences->setValue(QStringLiteral("settings.onboardingCompleted"), true);
    }
    co_return createdAnswer(std::get<QString>(outcome), name);
}

QCoro::Task<QString> AIToolExecutor::Private::updateFolder(AIToolExecutor& executor, ToolCallInput call)
{
    const QString id = ToolArguments::requiredString(call.input, QStringLiteral("folder_id"));
    if (id.isEmpty())
        co_return validation(QStringLiteral("Missing folder_id."));
    const std::optional<QString> name = ToolArguments::string(call.input, QStringLiteral("name"));
    const QJsonValue shareValue = call.input.value(QStringLiteral("percentage"));
    std::optional<std::optional<qint64>> share;  // absent: unchanged
    // An explicit null clears the percentage, a number sets it, and anything else leaves share
    // empty. A missing key reads as undefined, not as null, so it falls in the last case; so does
    // text such as "20".
    if (shareValue.isNull())
        share = std::optional<qint64>();
    else if (const std::optional<qint64> whole = percentage(shareValue))
        share = whole;
    // Clearing counts as an update: share then holds an empty inner optional but is not empty
    // itself.
    if (!share && !name)
        co_return validation(QStringLiteral("Nothing to update. Send a name or a percentage."));
    const auto outcome = folderProjectWrite<bool>(executor, [&](Database& db) {
        // Both changes run in one write call. The setter stands to the left of ||, so it runs even
        // when the rename has already set changed; with the operands swapped the percentage would
        // be skipped. A rename that changes something and a percentage that does not still give
        // true.
        bool changed = false;
        if (name)
            changed = FolderProjectWrites::renameFolder(db, id, *name);
        if (share)
            changed = FolderProjectWrites::setFolderPercentage(db, id, *share) || changed;
        return changed;
    });
    if (const auto* error = std::get_if<FolderProjectWrites::WriteError>(&outcome))
        co_return folderProjectToolError(*error, QStringLiteral("folder"), id);
    co_return writtenAnswer(std::get<bool>(outcome), QStringLiteral("pillar"));
}

QCoro::Task<QString> AIToolExecutor::Private::deleteFolder(AIToolExecutor& executor, ToolCallInput call)
{
    const QString id = ToolArguments::requiredString(call.input, QStringLiteral("folder_id"));
    if (id.isEmpty())
        co_return validation(QStringLiteral("Missing folder_id."));
    const QDateTime moment = now(executor);
    const auto outcome = folderProjectWrite<bool>(executor, [&](Database& db) {
        // A failure reaches the tool as a WriteError in outcome, so the true below only gives the
        // write a value to return.
        FolderProjectWrites::deleteFolder(db, id, moment);
        return true;
    });
    if (const auto* error = std::get_if<FolderProjectWrites::WriteError>(&outcome))
        co_return folderProjectToolError(*error, QStringLiteral("folder"), id);
    co_return QStringLiteral("{\"success\": true, \"note\": \"Its projects moved to Unassigned and its tasks to Inbox.\"}");
}

QCoro::Task<QString> AIToolExecutor::Private::createProject(AIToolExecutor& executor, ToolCallInput call)
{
    const QString name = ToolArguments::requiredString(call.input, QStringLiteral("name"));
    std::optional<QString> folderId = ToolArguments::string(call.input, QStringLiteral("folder_id"));
    // An empty folder_id means the same as none: the project starts without a pillar. Left as it
    // is, the empty text would be passed on as an id.
    if (folderId && folderId->isEmpty())
        folderId.reset();
    const QDateTime moment = now(executor);
    const auto outcome = folderProjectWrite<QString>(
        executor, [&](Database& db) { return FolderProjectWrites::createProject(db, name, folderId, moment).id; });
    // The error is labelled with the folder, since the pillar is the one existing record a new
    // project refers to.
    if (const auto* error = std::get_if<FolderProjectWrites::WriteError>(&outcome))
        co_return folderProjectToolError(*error, QStringLiteral("folder"), folderId.value_or(QString()));
    // Tracked only after the write has succeeded, with "unassigned" standing for a project without
    // a pillar.
    if (executor.environment_.analytics)
        executor.environment_.analytics->trackProjectCreated(folderId.value_or(QStringLiteral("unassigned")));
    co_return createdAnswer(std::get<QString>(outcome), name);
}

QCoro::Task<QString> AIToolExecutor::Private::updateProject(AIToolExecutor& executor, ToolCallInput call)
{
    const QString id = ToolArguments::requiredString(call.input, QStringLiteral("project_id"));
    if (id.isEmpty())
        co_return validation(QStringLiteral("Missing project_id."));
    const std::optional<QString> name = ToolArguments::string(call.input, QStringLiteral("name"));
    const QJsonValue folderValue = call.input.value(QStringLiteral("folder_id"));
    std::optional<std::optional<QString>> folder;  // absent: unchanged
    // null and the empty string both take the project out of its pillar, other text moves it to
    // the pillar with that id, and any other type or a missing key leaves it where it is. For
    // {"folder_id": 5} without a name, the next test answers that there is nothing to update.
    if (folderValue.isNull())
        folder = std::optional<QString>();
    else if (folderValue.isString())
        folder = folderValue.toString().isEmpty() ? std::optional<QString>() : std::optional(folderValue.toString());
    if (!folder && !name)
        co_return validation(QStringLiteral("Nothing to update. Send a name or a folder_id."));
    const auto outcome = folderProjectWrite<bool>(executor, [&](Database& db) {
        // As in updateFolder, the move stands to the left of ||, so it runs whatever the rename
        // returned, and the two results are merged.
        bool changed = false;
        if (name)
            changed = FolderProjectWrites::renameProject(db, id, *name);
        if (folder)
            changed = FolderProjectWrites::moveProject(db, id, *folder) || changed;
        return changed;
    });
    if (const auto* error = std::get_if<FolderProjectWrites::WriteError>(&outcome))
        co_return folderProjectToolError(*error, QStringLiteral("project"), id);
    co_return writtenAnswer(std::get<bool>(outcome), QStringLiteral("project"));
}

QCoro::Task<QString> AIToolExecutor::Private::deleteProject(AIToolExecutor& executor, ToolCallInput call)
{
    const QString id = ToolArguments::requiredString(call.input, QStringLiteral("project_id"));
    // Stops an empty id before a write is started.
    if (id.isEmpty())
        co_return validation(QStringLiteral("Missing project_id."));
    const QDateTime moment = now(executor);
    const auto outcome = folderProjectWrite<bool>(executor, [&](Database& db) {
        FolderProjectWrites::deleteProject(db, id, moment);
        return true;
    });
    if (const auto* error = std::get_if<FolderProjectWrites::WriteError>(&outcome))
        co_return folderProjectToolError(*error, QStringLiteral("project"), id);
    co_return QStringLiteral("{\"success\": true, \"note\": \"Its tasks moved to Inbox.\"}");
}

}  // namespace wendril
