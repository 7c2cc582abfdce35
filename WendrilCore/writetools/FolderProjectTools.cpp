/*
 * Turns tool calls that create, change or delete pillars and projects into database writes and
 * JSON answers. Where a handler checks its arguments, a failed check returns a "validation"
 * failure before a transaction starts. The write itself goes as a callback to folderProjectWrite,
 * which runs it in one transaction, merges the members it returns into the answer and turns
 * exceptions into failure answers. The handlers keep no state between calls: the database writer
 * and the clock come from the context.
 */
#include "writetools/FolderProjectTools.h"

#include "sql/DatabaseWriter.h"
#include "writes/FolderProjectWrites.h"
#include "writetools/ToolOutput.h"

#include <cmath>
#include <functional>
#include <limits>

namespace wendril::FolderProjectTools {

namespace {

using Write = std::function<QJsonObject(Database&)>;

// Private signal from a callback to folderProjectWrite, which takes it out of the members before
// they are merged, so the raw key is not copied into the answer.
const QString changedKey = QStringLiteral("changed");

// One pillar or project write in one transaction. The write returns the
// members it adds to the answer; its "changed" (absent: true) picks the
// written flags.
ToolResult folderProjectWrite(const ToolContext& context, const QString& entity, const QString& id, const Write& write)
{
    try {
        QJsonObject members = context.writer.write([&](Database& db) { return write(db); });
        // Taking a missing key gives an undefined value, which is not a bool, so creates and
        // deletes, which do not send the key, are answered as changed.
        const QJsonValue changed = members.take(changedKey);
        QJsonObject answer = TaskToolOutput::written(changed.isBool() ? changed.toBool() : true, entity);
        // Members go in last, so one with the same key as a written flag would replace it.
        for (auto it = members.begin(); it != members.end(); ++it)
            answer.insert(it.key(), it.value());
        return ToolJson::result(answer, false);
    } catch (const FolderProjectWrites::WriteError& error) {
        // The kind decides what the caller sees: Refused passes on the write's own reason,
        // NotFound builds its sentence from the entity and id given to this method, and Failed
        // leaves the switch for the fixed database failure at the end.
        switch (error.kind()) {
        case FolderProjectWrites::WriteError::Kind::Refused:
            return ToolJson::failed(error.reason(), QStringLiteral("refused"), false);
        case FolderProjectWrites::WriteError::Kind::NotFound:
            return ToolJson::failed(
                QStringLiteral("No %1 found with id %2.").arg(entity, id), QStringLiteral("not_found"), false);
        case FolderProjectWrites::WriteError::Kind::Failed:
            break;
        }
    } catch (...) {
        // The transaction is rolled back; the cause stays out of the answer.
        return ToolJson::unexpectedFailure();
    }
    return ToolJson::failed(FolderProjectWrites::WriteError::failedReason, QStringLiteral("database"), true);
}

ToolResult validationFailure(const QString& message)
{
    return ToolJson::failed(message, QStringLiteral("validation"), false);
}

// The "percentage" argument: a number rounded to a whole percentage, halves
// away from zero. Null clears it only where the tool allows clearing.
struct Percentage {
    // Absent and Clear both make stored() return no value, so code that must tell "leave alone"
    // from "set to none" has to look at the kind.
    enum class Kind { Absent, Clear, Set, OutOfRange };
    Kind kind = Kind::Absent;
    qint64 value = 0;

    std::optional<qint64> stored() const { return kind == Kind::Set ? std::optional<qint64>(value) : std::nullopt; }
};

Percentage readPercentage(const QJsonObject& input, bool nullClears)
{
    // A key that is not in the object reads as undefined, not null, so leaving out the argument
    // does not clear the percentage.
    if (nullClears && input.value(QStringLiteral("percentage")).isNull())
        return {Percentage::Kind::Clear, 0};
    const std::optional<double> number = ToolArguments::number(input, QStringLiteral("percentage"));
    if (!number)
        return {};
    // Rounding comes before the range check so that the value tested is the value converted: 12.5
    // becomes 13 and -12.5 becomes -13.
    const double rounded = std::round(*number);
    // The writes take 64 bits; only a value past them is refused (2^63 is
    // the first double that does not fit).
    constexpr double limit = 9223372036854775808.0;
    // The bounds differ because -2^63 fits in 64 bits while 2^63 does not. Converting a double
    // that is out of range or not finite is undefined behaviour, so this must stay ahead of the
    // cast.
    if (!std::isfinite(rounded) || rounded < -limit || rounded >= limit)
        return {Percentage::Kind::OutOfRange, 0};
    return {Percentage::Kind::Set, qint64(rounded)};
}

}  // namespace

ToolResult createFolder(const QJsonObject& input, const ToolContext& context)
{
    const QString name = ToolArguments::requiredString(input, QStringLiteral("name"));
    const Percentage percentage = readPercentage(input, false);
    if (percentage.kind == Percentage::Kind::OutOfRange)
        return validationFailure(percentageOutOfRangeMessage);

    // The id is empty because the pillar does not exist yet. An absent percentage is passed on as
    // no value.
    return folderProjectWrite(context, QStringLiteral("pillar"), QString(), [&](Database& db) {
        const Folder folder = FolderProjectWrites::createFolder(db, name, percentage.stored(), context.clock.now());
        return QJsonObject{{QStringLiteral("folder_id"), folder.id}};
    });
}

ToolResult updateFolder(const QJsonObject& input, const ToolContext& context)
{
    const QString id = ToolArguments::requiredString(input, QStringLiteral("folder_id"));
    if (id.isEmpty())
        return validationFailure(missingFolderIdMessage);
    const std::optional<QString> name = ToolArguments::string(input, QStringLiteral("name"));
    const Percentage percentage = readPercentage(input, true);
    // A null percentage is Clear, not Absent, so a call that only clears the percentage gets past
    // this check.
    if (!name && percentage.kind == Percentage::Kind::Absent)
        return validationFailure(nothingToUpdateFolderMessage);
    if (percentage.kind == Percentage::Kind::OutOfRange)
        return validationFailure(percentageOutOfRangeMessage);

    // Both writes share one transaction: if setting the percentage throws, the rename is rolled
    // back too.
    return folderProjectWrite(context, QStringLiteral("pillar"), id, [&](Database& db) {
        bool changed = false;
        if (name)
            changed = FolderProjectWrites::renameFolder(db, id, *name);
        // The write stands to the left of || so that it runs even when the rename already changed
        // something; with the operands swapped, a successful rename would skip the percentage.
        if (percentage.kind != Percentage::Kind::Absent)
            changed = FolderProjectWrites::setFolderPercentage(db, id, percentage.stored()) || changed;
        return QJsonObject{{changedKey, changed}};
    });
}

ToolResult deleteFolder(const QJsonObject& input, const ToolContext& context)
{
    const QString id = ToolArguments::requiredString(input, QStringLiteral("folder_id"));
    if (id.isEmpty())
        return validationFailure(missingFolderIdMessage);

    return folderProjectWrite(context, QStringLiteral("pillar"), id, [&](Database& db) {
        FolderProjectWrites::deleteFolder(db, id, context.clock.now());
        return QJsonObject{{QStringLiteral("note"), deletedFolderNote}};
    });
}

ToolResult createProject(const QJsonObject& input, const ToolContext& context)
{
    const QString name = ToolArguments::requiredString(input, QStringLiteral("name"));
    const QString folderId = ToolArguments::requiredString(input, QStringLiteral("folder_id"));

    // The entity and id are those of the pillar, the only existing row the call names, so a
    // not-found error reads "No pillar found with id ...".
    return folderProjectWrite(context, QStringLiteral("pillar"), folderId, [&](Database& db) {
        // An empty folder_id becomes no pillar instead of being looked up as an id.
        const std::optional<QString> pillar = folderId.isEmpty() ? std::nullopt : std::optional<QString>(folderId);
        const Project project = FolderProjectWrites::createProject(db, name, pillar, context.clock.now());
        return QJsonObject{{QStringLiteral("project_id"), project.id}};
    });
}

ToolResult updateProject(const QJsonObject& input, const ToolContext& context)
{
    const QString id = ToolArguments::requiredString(input, QStringLiteral("project_id"));
    if (id.isEmpty())
        return validationFailure(missingProjectIdMessage);
    const std::optional<QString> name = ToolArguments::string(input, QStringLiteral("name"));

    // Outer absent: no move; inner absent: out of its pillar.
    std::optional<std::optional<QString>> move;
    const QJsonValue folderId = input.value(QStringLiteral("folder_id"));
    // Null and the empty text both take the project out of its pillar: the outer optional is set,
    // the inner one empty. A missing key is undefined and matches neither branch, so the move
    // stays absent.
    if (folderId.isNull() || (folderId.isString() && folderId.toString().isEmpty()))
        move = std::optional<QString>();
    else if (folderId.isString())
        move = std::optional<QString>(folderId.toString());
    if (!name && !move)
        return validationFailure(nothingToUpdateProjectMessage);

    return folderProjectWrite(context, QStringLiteral("project"), id, [&](Database& db) {
        bool changed = false;
        if (name)
            changed = FolderProjectWrites::renameProject(db, id, *name);
        // As in updateFolder, the write comes before || so that the move runs even after a rename
        // that changed something.
        if (move)
            changed = FolderProjectWrites::moveProject(db, id, *move) || changed;
        return QJsonObject{{changedKey, changed}};
    });
}

ToolResult deleteProject(const QJsonObject& input, const ToolContext& context)
{
    const QString id = ToolArguments::requiredString(input, QStringLiteral("project_id"));
    if (id.isEmpty())
        return validationFailure(missingProjectIdMessage);

    return folderProjectWrite(context, QStringLiteral("project"), id, [&](Database& db) {
        FolderProjectWrites::deleteProject(db, id, context.clock.now());
        return QJsonObject{{QStringLiteral("note"), deletedProjectNote}};
    });
}

}  // namespace wendril::FolderProjectTools
