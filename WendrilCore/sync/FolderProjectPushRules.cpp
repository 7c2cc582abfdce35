/*
 * Decides what a pillar or project push sends and how a refused one is read; nothing here calls
 * the network or the database. The field rules compare a local row with the server copy and leave
 * out what already agrees, so an empty result tells the stage to settle instead of sending. The
 * refusal rules search the raw body of a 422 answer for known codes. The key builders turn an
 * attempt or a hold into a string, which the stage keeps in sets so that a refused attempt is not
 * repeated and a hold is logged once.
 */
#include "sync/FolderProjectPushRules.h"

#include "api/APIError.h"
#include "models/ClientIds.h"
#include "models/FolderProjectEditPolicy.h"
#include "sync/SupportProbes.h"

#include <array>
#include <utility>

namespace wendril::FolderProjectPushRules {

namespace {

using FolderServerCopies::wholeNumber;

// The body of a 422 answer; none for every other error.
std::optional<QString> unprocessableBody(const std::exception_ptr& error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so the case without an error has to
    // be answered before the try block.
    if (!error)
        return std::nullopt;
    // An exception_ptr shows its type only when it is thrown again; the catch clauses then sort
    // it, and neither lets it out of this function.
    try {
        std::rethrow_exception(error);
    } catch (const APIError& apiError) {
        if (apiError.kind() == APIError::Kind::Unprocessable)
            return apiError.body();
    } catch (...) {
        // Only a backend refusal carries a refusal body.
    }
    return std::nullopt;
}

// The quotes make the search match a whole JSON string, so a longer code that merely contains this
// one is not taken for it.
QString quotedCode(const char* code)
{
    return QLatin1Char('"') + QLatin1String(code) + QLatin1Char('"');
}

// Key fields that are never free text, so they cannot run into each other.
QString numberText(const std::optional<qint64>& value)
{
    return value ? QString::number(*value) : QStringLiteral("none");
}

// Keeps the two levels apart: an absent change reads `unchanged`, a present but empty one `clear`,
// and 40 reads `40`.
QString percentageChangeText(const std::optional<std::optional<qint64>>& change)
{
    if (!change)
        return QStringLiteral("unchanged");
    return *change ? QString::number(**change) : QStringLiteral("clear");
}

// One table serves both directions, code to refusal and refusal to code, so an entry added here
// reaches all three lookups below.
const std::array<std::pair<IntegrationRenameRefusal, const char*>, 4>& renameCodes()
{
    // Searched in this order: the first code found in a body wins.
    static const std::array<std::pair<IntegrationRenameRefusal, const char*>, 4> codes{{
        {IntegrationRenameRefusal::Missing, "integration_project_missing"},
        {IntegrationRenameRefusal::NotOwner, "integration_rename_not_owner"},
        {IntegrationRenameRefusal::Unsupported, "integration_rename_unsupported"},
        {IntegrationRenameRefusal::Failed, "integration_rename_failed"},
    }};
    return codes;
}

// The key is prefix plus id and leaves the reason out, so a second refusal of the same row with
// another reason counts as the hold already logged.
Hold hold(const char* prefix, const QString& id, QString message)
{
    return {QLatin1String(prefix) + id, std::move(message)};
}

}  // namespace

// --- What goes out -------------------------------------------------------------

FolderUpdateFields folderUpdateFields(const Folder& local, const std::optional<FolderServerCopy>& server)
{
    FolderUpdateFields fields;
    // The local value is brought to the whole-number form the server copy has before the two are
    // compared.
    const std::optional<qint64> percentage = wholeNumber(local.percentage);
    if (!local.isThingsArea() && (!server || server->name != local.name))
        fields.name = local.name;
    // Assigning the inner optional fills the outer one even when the inner is empty. With 40 on
    // the server and none here, the field becomes present but empty, which clears it; with 40 on
    // both sides it stays absent.
    if (!server || server->percentage != percentage)
        fields.percentage = percentage;
    return fields;
}

// The two flags are read apart: a pillar that was only reordered sends its order, not its name or
// percentage.
FolderUpdateFields folderPushFields(const Folder& local, const std::optional<FolderServerCopy>& server)
{
    FolderUpdateFields fields = local.isDirty ? folderUpdateFields(local, server) : FolderUpdateFields{};
    if (local.sortDirty) {
        const std::optional<qint64> sortIndex = wholeNumber(local.sortIndex);
        // An order of 3 here and 3 on the server sends nothing; 3 here with no server copy sends
        // 3. A row without an order sends none even when the flag is set.
        if (sortIndex && !(server && server->sortIndex == sortIndex))
            fields.sortIndex = sortIndex;
    }
    return fields;
}

std::optional<QString> wirePlacement(const std::optional<QString>& folderId,
    const std::optional<QString>& inboxFolderId, const QSet<QString>& pendingFolderIds)
{
    // An empty pillar id is no pillar, as the local writes take it.
    if (folderId && !folderId->isEmpty()) {
        // The backend can't place a project under a pillar it has not been given yet. With `A`
        // pending, a project in `A` gets none, while one in `B` gets `B`.
        if (pendingFolderIds.contains(*folderId))
            return std::nullopt;
        return folderId;
    }
    return inboxFolderId;
}

bool folderCanBeCreated(const Folder& folder)
{
    return ClientIds::isServerShaped(folder.id) && !FolderProjectEditPolicy().createFolderRefusal(folder.name);
}

bool projectCanBeCreated(const Project& project)
{
    return ClientIds::isServerShaped(project.id) && !FolderProjectEditPolicy().createProjectRefusal(project.name);
}

bool projectRenameIsSent(const Project& project)
{
    if (!project.isIntegrationOwned())
        return true;
    const auto& permissions = FolderProjectEditPolicy::defaultIntegrationProjects();
    // The table is searched in lower case, and a provider it does not list counts as one that
    // takes no renames.
    const auto found = permissions.find(project.integrationType.value_or(QString()).toLower());
    return found != permissions.end() && found->second.canRename;
}

// --- How refusals read -----------------------------------------------------------

bool isProtectedRefusal(const std::exception_ptr& error)
{
    const std::optional<QString> body = unprocessableBody(error);
    // The closing quote is part of the first search, so `"x_protected"` matches while a code that
    // goes on after `_protected` does not.
    return body
        && (body->contains(QStringLiteral("_protected\"")) || body->contains(quotedCode("folder_name_reserved")));
}

bool isStaleOwnerRefusal(const std::exception_ptr& error)
{
    const std::optional<QString> body = unprocessableBody(error);
    return body && body->contains(quotedCode("user_is_not_project_owner"));
}

std::optional<IntegrationRenameRefusal> renameRefusal(const std::exception_ptr& error)
{
    const std::optional<QString> body = unprocessableBody(error);
    if (!body)
        return std::nullopt;
    for (const auto& [refusal, code] : renameCodes()) {
        if (body->contains(QLatin1String(code)))
            return refusal;
    }
    return std::nullopt;
}

QString rawValue(IntegrationRenameRefusal refusal)
{
    for (const auto& [candidate, code] : renameCodes()) {
        if (candidate == refusal)
            return QLatin1String(code);
    }
    return QString();
}

// Unlike the body search, this needs the exact code, case included, so it undoes `rawValue` and
// accepts nothing else.
std::optional<IntegrationRenameRefusal> renameRefusalFromRaw(const QString& raw)
{
    for (const auto& [refusal, code] : renameCodes()) {
        if (raw == QLatin1String(code))
            return refusal;
    }
    return std::nullopt;
}

QString renameRefusalMessage(IntegrationRenameRefusal refusal, const std::optional<QString>& providerSlug)
{
    const QString provider = FolderProjectEditPolicy::providerName(providerSlug);
    // TickTick calls its projects lists.
    const QString kind = provider == QLatin1String("TickTick") ? QStringLiteral("list") : QStringLiteral("project");
    switch (refusal) {
    case IntegrationRenameRefusal::Missing:
        return provider + QStringLiteral(" no longer has this ") + kind
            + QStringLiteral(". It will disappear after the next sync.");
    case IntegrationRenameRefusal::NotOwner:
        return QStringLiteral("Only the owner can rename this ") + kind + QStringLiteral(" in ") + provider
            + QLatin1Char('.');
    case IntegrationRenameRefusal::Unsupported:
        if (provider == QLatin1String("Todoist"))
            return QStringLiteral("Rename this sub-project in Todoist.");
        if (provider == QLatin1String("Linear"))
            return QString::fromUtf8(FolderProjectEditPolicy::Sentences::linearRename);
        return QStringLiteral("Rename it in ") + provider + QLatin1Char('.');
    case IntegrationRenameRefusal::Failed:
        return QStringLiteral("Couldn't rename it in ") + provider + QStringLiteral(". Try again later.");
    }
    return QString();
}

// --- Attempt keys ----------------------------------------------------------------

QString folderCreateKey(const Folder& folder)
{
    // Seventeen significant digits tell any two doubles apart, so even a tiny change of the
    // percentage makes a new key and lets the create go out again.
    const QString percentage =
        folder.percentage ? QString::number(*folder.percentage, 'g', 17) : QStringLiteral("none");
    return QStringLiteral("folder-create|") + folder.id + QLatin1Char('|') + folder.name + QLatin1Char('|')
        + percentage;
}

// Built from the fields sent, not from the whole row. For pillar `p1` with no name, a cleared
// percentage and order 3, the key is `folder-update|p1||clear|3`.
QString folderUpdateKey(const QString& id, const FolderUpdateFields& fields)
{
    return QStringLiteral("folder-update|") + id + QLatin1Char('|') + fields.name.value_or(QString())
        + QLatin1Char('|') + percentageChangeText(fields.percentage) + QLatin1Char('|') + numberText(fields.sortIndex);
}

// Uses the pillar as sent, so a project without one of its own has the Inbox id in its key. Moving
// or renaming it makes a new key.
QString projectCreateKey(const Project& project, const QString& wireFolderId)
{
    return QStringLiteral("project-create|") + project.id + QLatin1Char('|') + project.name + QLatin1Char('|')
        + wireFolderId;
}

QString projectUpdateKey(const QString& id, const std::optional<QString>& name, const std::optional<QString>& folderId)
{
    return QStringLiteral("project-update|") + id + QLatin1Char('|') + name.value_or(QString()) + QLatin1Char('|')
        + folderId.value_or(QString());
}

QString folderDeleteKey(const QString& id)
{
    return QStringLiteral("folder-delete|") + id;
}

QString projectDeleteKey(const QString& id)
{
    return QStringLiteral("project-delete|") + id;
}

// --- Hold keys -----------------------------------------------------------------------

Hold folderCreateInvalid(const QString& id)
{
    return hold("folder-create-invalid|", id,
        QStringLiteral("Folder ") + id + QStringLiteral(" is never created: its id or name can't go to the server"));
}

Hold folderUpdateRefused(const QString& id, const QString& reason)
{
    return hold("folder-update-refused|", id,
        QStringLiteral("Folder ") + id + QStringLiteral(" edit refused for good: ") + reason);
}

Hold folderDeleteRefused(const QString& id, const QString& reason)
{
    return hold("folder-delete-refused|", id,
        QStringLiteral("Folder ") + id + QStringLiteral(" delete refused for good: ") + reason);
}

Hold projectCreateInvalid(const QString& id)
{
    return hold("project-create-invalid|", id,
        QStringLiteral("Project ") + id + QStringLiteral(" is never created: its id or name can't go to the server"));
}

Hold projectCreateNoInbox(const QString& id)
{
    return hold("project-create-no-inbox|", id,
        QStringLiteral("Project ") + id + QStringLiteral(" waits: no Inbox folder to place it in"));
}

Hold projectOwnerStale(const QString& id)
{
    return hold("project-owner|", id,
        QStringLiteral("Project ") + id + QStringLiteral(" update waits: the backend's ownership cache is stale"));
}

// Has its own prefix, so a stale owner met on an update and one met on a delete are each logged
// once.
Hold projectOwnerStaleDelete(const QString& id)
{
    return hold("project-owner-delete|", id,
        QStringLiteral("Project ") + id + QStringLiteral(" delete waits: the backend's ownership cache is stale"));
}

Hold projectDeleteRefused(const QString& id, const QString& reason)
{
    return hold("project-delete-refused|", id,
        QStringLiteral("Project ") + id + QStringLiteral(" delete refused for good: ") + reason);
}

}  // namespace wendril::FolderProjectPushRules
