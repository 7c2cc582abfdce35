/*
 * Answers each edit question about a pillar or project with the first rule that forbids it, or
 * with nothing when the change may go ahead. The checks read the passed record and the policy's
 * own fields and change neither, so they can be asked in any order and as often as needed. Within
 * one check the order matters, since it decides which sentence the user sees. Names pass through
 * one shared helper, and project renames and deletes through one lookup of provider permissions,
 * whose display name then goes into the refusal. The delete texts and dialogs are built apart from
 * this and don't consult the permissions.
 */
#include "models/FolderProjectEditPolicy.h"

#include "models/Folder.h"
#include "models/Project.h"

#include <QTextBoundaryFinder>
#include <QUrlQuery>

namespace wendril {

namespace {

using Refusal = FolderProjectEditPolicy::Refusal;
using Permissions = FolderProjectEditPolicy::IntegrationProjectPermissions;

QString text(const char* sentence)
{
    return QString::fromUtf8(sentence);
}

// A name between straight double quote marks, as the dialogs show it.
QString quoted(const QString& name)
{
    // The name goes in unescaped, so one that holds a quote mark shows it as it is.
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// The first user-perceived character upper-cased, the rest unchanged.
QString capitalizedFirstCharacter(const QString& value)
{
    if (value.isEmpty())
        return value;
    // Works on a whole grapheme, so a letter stored as base plus combining accent is upper-cased
    // together with its accent. The boundary search gives -1 when it finds none, and the split
    // then falls back to one UTF-16 unit.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, value);
    const qsizetype firstEnd = graphemes.toNextBoundary();
    const qsizetype split = firstEnd > 0 ? firstEnd : 1;
    return value.left(split).toUpper() + value.mid(split);
}

// A typed name and a stored one name the same thing when they are the same
// text up to canonical equivalence: a name that only differs in how an accent
// is encoded is no rename.
bool isSameName(const QString& newName, const QString& storedName)
{
    // Only the typed side is trimmed. Case still counts: "work" typed over "Work" is a rename,
    // while "Work " typed over "Work" is not.
    return newName.trimmed().normalized(QString::NormalizationForm_C)
        == storedName.normalized(QString::NormalizationForm_C);
}

// The shared name check for creating and renaming. Blank is tested first, then length, then the
// reserved name, and the first failure is the one reported. Projects pass false for
// `inboxNameReserved`.
std::optional<Refusal> nameRefusal(const QString& name, bool inboxNameReserved)
{
    // Every test below uses the trimmed text, so 255 letters followed by a space still pass, and a
    // name of spaces alone counts as blank.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return Refusal::blankName();
    // Counted in Unicode scalars, whatever the length in UTF-16 units or bytes.
    if (trimmed.toUcs4().size() > FolderProjectEditPolicy::maxNameLength)
        return Refusal::nameTooLong();
    if (inboxNameReserved && Folder::isReservedInboxName(trimmed))
        return Refusal::inboxName();
    return std::nullopt;
}

// Matches by the loose reserved-name rule, not the exact `isInboxLike`, so a pillar stored as
// "INBOX" is also protected from edits.
bool isInbox(const Folder& folder)
{
    return Folder::isReservedInboxName(folder.name);
}

// An empty id counts the same as an absent one: the project is treated as the user's own, whatever
// its `integrationType` says.
bool hasIntegrationId(const Project& project)
{
    return project.integrationId && !project.integrationId->isEmpty();
}

}  // namespace

// The base class is built before the members, so the sentence has to come from the constructor's
// parameters. `reasonFor` is static for that reason and can't read `kind_` or `provider_` here.
FolderProjectEditPolicy::Refusal::Refusal(Kind kind, const QString& provider)
    : std::runtime_error(reasonFor(kind, provider).toStdString()), kind_(kind), provider_(provider)
{
}

// Expects the display name from `providerName`, not the slug: "Linear" picks the fixed team
// sentences, whereas "linear" would fall through to the general one. For "Trello" a rename gives
// "Rename it in Trello."
QString FolderProjectEditPolicy::Refusal::reasonFor(Kind kind, const QString& provider)
{
    switch (kind) {
    case Kind::IntegrationProjectRename:
        if (provider == QLatin1String("Linear"))
            return text(Sentences::linearRename);
        return QStringLiteral("Rename it in ") + provider + QStringLiteral(".");
    case Kind::IntegrationProjectDelete:
        if (provider == QLatin1String("Linear"))
            return text(Sentences::linearDelete);
        return QStringLiteral("This project comes from ") + provider + QStringLiteral(". Delete it in ") + provider
            + QStringLiteral(", and Wendril follows after its next sync.");
    case Kind::BlankName: return text(Sentences::blankName);
    case Kind::NameTooLong: return text(Sentences::nameTooLong);
    case Kind::InboxName: return text(Sentences::inboxName);
    case Kind::InboxFolder: return text(Sentences::inboxFolder);
    case Kind::InboxOrder: return text(Sentences::inboxOrder);
    case Kind::ThingsArea: return text(Sentences::thingsArea);
    case Kind::ThingsAreaProject: return text(Sentences::thingsAreaProject);
    case Kind::BackendNotReady: return text(Sentences::backendNotReady);
    }
    // Reached only by a value outside the enum, because the switch handles each kind and has no
    // default.
    return QString();
}

const std::map<QString, Permissions>& FolderProjectEditPolicy::defaultIntegrationProjects()
{
    static const std::map<QString, Permissions> permissions = {
        {QStringLiteral("ticktick"), Permissions::renameOnly()},
        {QStringLiteral("todoist"), Permissions::renameOnly()},
        {QStringLiteral("linear"), Permissions::locked()},
        {QStringLiteral("things"), Permissions::renameOnly()},
    };
    return permissions;
}

FolderProjectEditPolicy FolderProjectEditPolicy::standard(bool backendSupportsDeletes)
{
    // The two permission fields keep their member initialisers, so only the delete flag differs
    // between policies built here.
    FolderProjectEditPolicy policy;
    policy.backendSupportsDeletes = backendSupportsDeletes;
    return policy;
}

std::optional<Refusal> FolderProjectEditPolicy::createFolderRefusal(const QString& name) const
{
    return nameRefusal(name, true);
}

std::optional<Refusal> FolderProjectEditPolicy::renameFolderRefusal(
    const Folder& folder, const std::optional<QString>& newName) const
{
    // Comes before the locks so that confirming an unchanged name is no error: "Inbox " typed for
    // the pillar "Inbox" passes, while "Home" gets the Inbox refusal below.
    if (newName && isSameName(*newName, folder.name))
        return std::nullopt;
    if (isInbox(folder))
        return Refusal::inboxFolder();
    if (folder.isThingsArea())
        return Refusal::thingsArea();
    // Without a new name the question ends at the locks above. With one, renaming "Work" to
    // "inbox" is refused here as reserved.
    if (newName)
        return nameRefusal(*newName, true);
    return std::nullopt;
}

// A Things area may be given a percentage, as its lock covers only renaming and deleting.
std::optional<Refusal> FolderProjectEditPolicy::percentageRefusal(const Folder& folder) const
{
    if (isInbox(folder))
        return Refusal::inboxFolder();
    return std::nullopt;
}

std::optional<Refusal> FolderProjectEditPolicy::reorderFolderRefusal(const Folder& folder) const
{
    if (isInbox(folder))
        return Refusal::inboxOrder();
    return std::nullopt;
}

std::optional<Refusal> FolderProjectEditPolicy::deleteFolderRefusal(const Folder& folder) const
{
    if (isInbox(folder))
        return Refusal::inboxFolder();
    // Asked before the server check, so a Things area is refused even when the backend takes
    // deletes.
    if (folder.isThingsArea())
        return Refusal::thingsArea();
    // A pillar the backend never heard of goes away here alone.
    if (!folder.mayExistOnServer() || backendSupportsDeletes)
        return std::nullopt;
    // Left over is a pillar the backend may hold while it can't take deletions. One whose create
    // was sent but never answered counts as held.
    return Refusal::backendNotReady();
}

std::optional<Refusal> FolderProjectEditPolicy::createProjectRefusal(const QString& name) const
{
    // A project may be called Inbox: only the pillar name is reserved.
    return nameRefusal(name, false);
}

std::optional<Refusal> FolderProjectEditPolicy::renameProjectRefusal(
    const Project& project, const std::optional<QString>& newName) const
{
    if (newName && isSameName(*newName, project.name))
        return std::nullopt;
    // The pointer to member tells the shared lookup which permission to test; the delete check
    // passes `canDelete` to the same code.
    if (const std::optional<QString> provider = lockedProvider(project, &Permissions::canRename))
        return Refusal::integrationProjectRename(*provider);
    if (newName)
        return nameRefusal(*newName, false);
    return std::nullopt;
}

std::optional<Refusal> FolderProjectEditPolicy::moveProjectRefusal(const Project& project) const
{
    // Looks at the area alone and not at provider permissions, so being locked against renaming
    // doesn't by itself stop a move.
    if (project.isInThingsArea())
        return Refusal::thingsAreaProject();
    return std::nullopt;
}

std::optional<Refusal> FolderProjectEditPolicy::deleteProjectRefusal(const Project& project) const
{
    if (const std::optional<QString> provider = lockedProvider(project, &Permissions::canDelete))
        return Refusal::integrationProjectDelete(*provider);
    if (project.mayExistOnServer() && !backendSupportsDeletes)
        return Refusal::backendNotReady();
    return std::nullopt;
}

std::optional<Refusal> FolderProjectEditPolicy::goalLinkRefusal(const Project&) const
{
    return std::nullopt;
}

// Goes from integration id to lowered slug to permissions, and names the provider only when the
// chosen permission is false. By default, type "Trello" becomes "trello", isn't in the map, takes
// the locked fallback and returns "Trello".
std::optional<QString> FolderProjectEditPolicy::lockedProvider(
    const Project& project, bool Permissions::*permission) const
{
    if (!hasIntegrationId(project))
        return std::nullopt;
    // An absent type becomes an empty key, which the default map lacks, so the project is locked
    // and its provider reads "its app".
    const QString key = project.integrationType.value_or(QString()).toLower();
    const auto found = integrationProjects.find(key);
    const Permissions& permissions = found != integrationProjects.end() ? found->second : otherIntegrationProjects;
    if (permissions.*permission)
        return std::nullopt;
    return providerName(project.integrationType);
}

FolderProjectEditPolicy::Confirmation FolderProjectEditPolicy::deleteConfirmation(const Folder& folder)
{
    return {QStringLiteral("Delete ") + quoted(folder.name) + QStringLiteral("?"), text(Sentences::deleteFolderMessage)};
}

FolderProjectEditPolicy::Confirmation FolderProjectEditPolicy::deleteConfirmation(const Project& project)
{
    return {QStringLiteral("Delete ") + quoted(project.name) + QStringLiteral("?"),
        text(Sentences::deleteProjectMessage)};
}

std::optional<FolderProjectEditPolicy::IntegrationDeleteDialog> FolderProjectEditPolicy::integrationDeleteDialog(
    const Project& project)
{
    // Both parts are needed: the type picks the dialog, and the Things link below dereferences the
    // id without testing it again.
    if (!hasIntegrationId(project) || !project.integrationType)
        return std::nullopt;
    const QString type = project.integrationType->toLower();
    const QString name = quoted(project.name);

    if (type == QLatin1String("ticktick")) {
        return IntegrationDeleteDialog{QStringLiteral("Delete ") + name + QStringLiteral(" in TickTick?"),
            name
                + QStringLiteral(" is a TickTick list, so you delete it in TickTick, not here. TickTick deletes its "
                                 "tasks with it, and Wendril removes the list and its tasks after its next sync."),
            QStringLiteral("Open TickTick"), QUrl(QStringLiteral("ticktick:///show?smartlist=all"))};
    }
    if (type == QLatin1String("todoist")) {
        return IntegrationDeleteDialog{QStringLiteral("Delete ") + name + QStringLiteral(" in Todoist?"),
            name
                + QStringLiteral(" is a Todoist project, so you delete it in Todoist, not here. Todoist deletes all "
                                 "its tasks and sub-projects for good, and Wendril removes them after its next sync."),
            QStringLiteral("Open Todoist"), QUrl(QStringLiteral("https://app.todoist.com/app"))};
    }
    if (type == QLatin1String("things")) {
        // The id goes in as a query item, so characters such as "&" or "#"
        // are escaped rather than cutting the link short.
        QUrl url;
        url.setScheme(QStringLiteral("things"));
        url.setHost(QString(""));
        url.setPath(QStringLiteral("/show"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("id"), *project.integrationId);
        url.setQuery(query);
        // A link that Qt finds invalid is passed on as absent.
        return IntegrationDeleteDialog{QStringLiteral("Delete ") + name + QStringLiteral(" in Things?"),
            name
                + QStringLiteral(" is a Things project, so you delete it in Things, not here. Things moves it and "
                                 "its to-dos to the Trash. Wendril follows after its next sync."),
            QStringLiteral("Open in Things"), url.isValid() ? std::optional<QUrl>(url) : std::nullopt};
    }
    // Has neither button nor link, because this dialog only explains why the team stays.
    if (type == QLatin1String("linear")) {
        return IntegrationDeleteDialog{
            name + QStringLiteral(" is a Linear team"), text(Sentences::linearTeamMessage), std::nullopt, std::nullopt};
    }
    return std::nullopt;
}

QString FolderProjectEditPolicy::providerName(const std::optional<QString>& integrationType)
{
    const QString type = integrationType.value_or(QString()).toLower();
    if (type.isEmpty())
        return text(Sentences::unnamedProvider);
    if (type == QLatin1String("ticktick"))
        return QStringLiteral("TickTick");
    if (type == QLatin1String("todoist"))
        return QStringLiteral("Todoist");
    // `reasonFor` compares against this exact spelling to choose the Linear sentences, so the two
    // must change together.
    if (type == QLatin1String("linear"))
        return QStringLiteral("Linear");
    if (type == QLatin1String("things"))
        return QStringLiteral("Things");
    if (type == QLatin1String("trello"))
        return QStringLiteral("Trello");
    // The slug is already lowered here, so inner capitals are lost: "GitHub" comes out as
    // "Github". A provider that needs other casing needs its own branch above.
    return capitalizedFirstCharacter(type);
}

}  // namespace wendril
