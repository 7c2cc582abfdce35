/*
 * Pins what FolderProjectEditPolicy allows for pillars (Folder) and projects, and the exact
 * sentences shown when it refuses. Each question returns an optional Refusal, where an empty one
 * means the edit may go ahead. The answers combine the state of the item, such as its name,
 * integration fields and whether its create was sent, with the fields of the policy, such as
 * provider permissions and whether the backend supports deletes. Several tests give an item two
 * reasons for refusal, or a reason and an exemption, to fix the order of the checks. The dialogs
 * and confirmations are static and depend on the item alone.
 */
#include "models/Folder.h"
#include "models/FolderProjectEditPolicy.h"
#include "models/Project.h"
#include "support/Printers.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <ostream>

namespace wendril {

// Lets GoogleTest print a refusal as its sentence when a comparison fails. GoogleTest finds
// PrintTo by argument-dependent lookup, which searches the namespace of the printed type and not
// an unnamed namespace inside it, so this has to stay outside the one below.
inline void PrintTo(const FolderProjectEditPolicy::Refusal& refusal, std::ostream* os)
{
    *os << "Refusal(\"" << refusal.what() << "\")";
}

namespace {

using Policy = FolderProjectEditPolicy;
using Refusal = FolderProjectEditPolicy::Refusal;
using Permissions = FolderProjectEditPolicy::IntegrationProjectPermissions;

// Gives the empty result a name, so that the tables read as allowed or refused.
const std::optional<Refusal> allowed = std::nullopt;

// The fields left alone matter: such a pillar has no integration map, is not new and has no create
// time, so to the policy it is an ordinary synced pillar unless its name is reserved.
Folder pillar(const QString& name)
{
    Folder folder;
    folder.id = QStringLiteral("f1");
    folder.name = name;
    return folder;
}

// A pillar becomes a Things area through this key in its integration map, not through its name or
// a type field.
Folder thingsArea(const QString& name)
{
    Folder folder = pillar(name);
    folder.integrationMeta = JsonMap{{QStringLiteral("things_area_uuid"), AnyCodable(QString())}};
    return folder;
}

// The type and the id are separate because the policy needs an id before it treats a project as
// owned by a provider. The type then picks the permissions and the name used in the sentences.
Project project(const QString& name, std::optional<QString> integrationType = std::nullopt,
    std::optional<QString> integrationId = std::nullopt)
{
    Project result;
    result.id = QStringLiteral("p1");
    result.name = name;
    result.integrationType = std::move(integrationType);
    result.integrationId = std::move(integrationId);
    return result;
}

QString repeated(const QString& piece, int times)
{
    return piece.repeated(times);
}

TEST(FolderProjectEditPolicy, NameCheck)
{
    const Policy policy;
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // 2 UTF-16 units, 4 bytes, 1 scalar
    const QString accentedE = QString::fromUtf8("e\xCC\x81");      // 1 character, 2 scalars
    struct Case {
        QString name;
        std::optional<Refusal> asPillar;
        std::optional<Refusal> asProject;
    };
    // Length is counted in Unicode scalars after trimming. The name of 255 letters is 258
    // characters long with its spaces and newline, and passes. 255 emoji are 510 UTF-16 units and
    // 1020 bytes, and pass too. 128 accented letters look like 128 characters but are 256 scalars,
    // one over the limit.
    const Case cases[] = {
        {QString(), Refusal::blankName(), Refusal::blankName()},
        {QStringLiteral(" \n\t\r "), Refusal::blankName(), Refusal::blankName()},
        {QString::fromUtf8("\xE3\x80\x80\xC2\xA0"), Refusal::blankName(), Refusal::blankName()},  // wide and no-break spaces
        {QStringLiteral("  ") + repeated(QStringLiteral("a"), 255) + QStringLiteral("\n"), allowed, allowed},
        {repeated(QStringLiteral("a"), 256), Refusal::nameTooLong(), Refusal::nameTooLong()},
        {repeated(emoji, 255), allowed, allowed},
        {repeated(emoji, 256), Refusal::nameTooLong(), Refusal::nameTooLong()},
        {repeated(accentedE, 128), Refusal::nameTooLong(), Refusal::nameTooLong()},
        {QStringLiteral("Inbox"), Refusal::inboxName(), allowed},
        {QStringLiteral("  INBOX \n"), Refusal::inboxName(), allowed},
        {QStringLiteral("inBox"), Refusal::inboxName(), allowed},
        {QStringLiteral("Inboxes"), allowed, allowed},
        {QStringLiteral("In box"), allowed, allowed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The same name goes to both checks. They part just on the Inbox spellings, which are
        // reserved among pillars but free for projects.
        EXPECT_EQ(policy.createFolderRefusal(c.name), c.asPillar);
        EXPECT_EQ(policy.createProjectRefusal(c.name), c.asProject);
    }
}

TEST(FolderProjectEditPolicy, RefusalSentences)
{
    // Whole sentences are compared because users read them. The provider's display name is
    // inserted as given, and Linear gets its own wording since a Linear team belongs to the whole
    // workspace.
    const std::pair<Refusal, const char*> cases[] = {
        {Refusal::integrationProjectRename(QStringLiteral("Linear")),
            "Rename it in Linear. Your whole workspace shares this team."},
        {Refusal::integrationProjectRename(QStringLiteral("Trello")), "Rename it in Trello."},
        {Refusal::integrationProjectRename(QStringLiteral("its app")), "Rename it in its app."},
        {Refusal::integrationProjectDelete(QStringLiteral("Linear")),
            "This project is a Linear team, which your whole workspace shares. Wendril can't delete it."},
        {Refusal::integrationProjectDelete(QStringLiteral("Todoist")),
            "This project comes from Todoist. Delete it in Todoist, and Wendril follows after its next sync."},
        {Refusal::blankName(), "A name can't be empty."},
        {Refusal::nameTooLong(), "A name can be at most 255 characters."},
        {Refusal::inboxName(), "\"Inbox\" is reserved for your Inbox."},
        {Refusal::inboxFolder(), "The Inbox can't be renamed or deleted."},
        {Refusal::inboxOrder(), "The Inbox always stays first."},
        {Refusal::thingsArea(), "This pillar is a Things area. Rename or delete it in Things."},
        {Refusal::thingsAreaProject(), "Moves with its Things area. Change the area in Things."},
        {Refusal::backendNotReady(), "Delete is available once Wendril is connected to the updated server."},
    };
    for (const auto& [refusal, sentence] : cases) {
        EXPECT_EQ(refusal.reason(), QString::fromUtf8(sentence));
        EXPECT_STREQ(refusal.what(), sentence);  // the error text a write shows
    }
    // Only the exact display name "Linear" gets the team sentences.
    EXPECT_EQ(Refusal::integrationProjectRename(QStringLiteral("linear")).reason(), QStringLiteral("Rename it in linear."));
    // Two refusals are equal when both the kind and the provider name match, so the tables in
    // later tests also catch a refusal that names the wrong provider.
    EXPECT_NE(Refusal::integrationProjectRename(QStringLiteral("Todoist")),
        Refusal::integrationProjectRename(QStringLiteral("Trello")));
    EXPECT_NE(Refusal::integrationProjectRename(QStringLiteral("Todoist")),
        Refusal::integrationProjectDelete(QStringLiteral("Todoist")));
}

// What may be done to a pillar, by kind of pillar.
TEST(FolderProjectEditPolicy, PillarEdits)
{
    // With deletes supported by the backend, a refused delete in this table can come from the kind
    // of pillar alone.
    const Policy policy = Policy::standard(true);
    struct Case {
        const char* label;
        Folder folder;
        // renameToSame passes the pillar's own name, renameToOther a different one, and
        // renameAtAll no name, which asks whether the pillar can be renamed before a new name is
        // known.
        std::optional<Refusal> renameToSame, renameToOther, renameAtAll, percentage, reorder, remove;
    };
    const Case cases[] = {
        {"the Inbox", pillar(QStringLiteral("Inbox")), allowed, Refusal::inboxFolder(), Refusal::inboxFolder(),
            Refusal::inboxFolder(), Refusal::inboxOrder(), Refusal::inboxFolder()},
        // The edits guard on the reserved name, not on the exact Inbox name.
        {"a pillar named inbox", pillar(QStringLiteral("inbox")), allowed, Refusal::inboxFolder(),
            Refusal::inboxFolder(), Refusal::inboxFolder(), Refusal::inboxOrder(), Refusal::inboxFolder()},
        {"a Things area", thingsArea(QStringLiteral("Home")), allowed, Refusal::thingsArea(), Refusal::thingsArea(),
            allowed, allowed, Refusal::thingsArea()},
        {"any other pillar", pillar(QStringLiteral("Work")), allowed, allowed, allowed, allowed, allowed, allowed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The added spaces are trimmed before the comparison, so this counts as no change and is
        // allowed even for the Inbox and a Things area. The exemption therefore has to come before
        // the guards. The stored side is not trimmed: for a pillar stored as " Inbox " the new
        // name trims to "Inbox", differs, and meets the guard, as checked below the loop.
        const QString sameWithSpaces = QStringLiteral("  ") + c.folder.name + QStringLiteral("\n");
        EXPECT_EQ(policy.renameFolderRefusal(c.folder, sameWithSpaces), c.renameToSame);
        EXPECT_EQ(policy.renameFolderRefusal(c.folder, QStringLiteral("Family")), c.renameToOther);
        EXPECT_EQ(policy.renameFolderRefusal(c.folder, std::nullopt), c.renameAtAll);
        EXPECT_EQ(policy.percentageRefusal(c.folder), c.percentage);
        EXPECT_EQ(policy.reorderFolderRefusal(c.folder), c.reorder);
        EXPECT_EQ(policy.deleteFolderRefusal(c.folder), c.remove);
    }

    // A new name for an ordinary pillar goes through the name check, Inbox reserved.
    const Folder work = pillar(QStringLiteral("Work"));
    // Work itself has no guard, so these refusals come from checking the new name. Compare
    // inboxFolder above, which is about the pillar being renamed, with inboxName here, which is
    // about the name it would get.
    EXPECT_EQ(policy.renameFolderRefusal(work, QStringLiteral("inbox")), Refusal::inboxName());
    EXPECT_EQ(policy.renameFolderRefusal(work, QStringLiteral("   ")), Refusal::blankName());
    // The same name is the trimmed new name against the name as stored.
    EXPECT_EQ(policy.renameFolderRefusal(pillar(QStringLiteral(" Inbox ")), QStringLiteral(" Inbox ")),
        Refusal::inboxFolder());
    // A null area id marks no Things area.
    Folder nullArea = pillar(QStringLiteral("Home"));
    // The key is present but its value is null, so looking for the key alone would wrongly lock
    // this pillar.
    nullArea.integrationMeta = JsonMap{{QStringLiteral("things_area_uuid"), AnyCodable()}};
    EXPECT_EQ(policy.renameFolderRefusal(nullArea, QStringLiteral("House")), allowed);
}

TEST(FolderProjectEditPolicy, SameNameUpToCanonicalEquivalenceIsNoRename)
{
    const Policy policy;
    // The stored name ends in e plus a combining accent, five scalars in all, while the new name
    // below uses the single character é, four scalars. A plain string comparison would see a
    // rename. A Things area refuses real renames, so allowed can come from the same-name check
    // alone.
    const Folder area = thingsArea(QString::fromUtf8("Cafe\xCC\x81"));  // decomposed accent
    EXPECT_EQ(policy.renameFolderRefusal(area, QString::fromUtf8(" Caf\xC3\xA9 ")), allowed);
    // Canonical equivalence does not extend to case: a small c makes it a different name, and the
    // area's guard answers.
    EXPECT_EQ(policy.renameFolderRefusal(area, QString::fromUtf8("cafe\xCC\x81")), Refusal::thingsArea());
}

TEST(FolderProjectEditPolicy, PillarDeleteWaitsForTheBackendOnceTheCreateWasSent)
{
    // A pillar that is new and has no create time is known to this client alone, so deleting it
    // needs nothing from the server.
    Folder neverSent = pillar(QStringLiteral("Side"));
    neverSent.isNew = true;
    // Still marked new, but with a time at which the create was sent. The server may already have
    // the pillar, so the delete has to wait just as it does for a synced one.
    Folder createSent = neverSent;
    createSent.createSentAt = QDateTime::currentDateTimeUtc();
    const Folder synced = pillar(QStringLiteral("Side"));

    // standard takes whether the backend supports deletes. With false, two of the three pillars
    // are refused. With true, the same two are allowed.
    const Policy notReady = Policy::standard(false);
    EXPECT_EQ(notReady.deleteFolderRefusal(neverSent), allowed);
    EXPECT_EQ(notReady.deleteFolderRefusal(createSent), Refusal::backendNotReady());
    EXPECT_EQ(notReady.deleteFolderRefusal(synced), Refusal::backendNotReady());

    const Policy ready = Policy::standard(true);
    EXPECT_EQ(ready.deleteFolderRefusal(createSent), allowed);
    EXPECT_EQ(ready.deleteFolderRefusal(synced), allowed);
}

// The standard policy, by the integration type of a project with an id.
TEST(FolderProjectEditPolicy, IntegrationProjects)
{
    const Policy policy = Policy::standard(true);
    struct Case {
        std::optional<QString> type;
        std::optional<Refusal> rename;
        std::optional<Refusal> remove;
        bool hasDialog;
    };
    const Case cases[] = {
        {QStringLiteral("ticktick"), allowed, Refusal::integrationProjectDelete(QStringLiteral("TickTick")), true},
        {QStringLiteral("todoist"), allowed, Refusal::integrationProjectDelete(QStringLiteral("Todoist")), true},
        {QStringLiteral("TODOIST"), allowed, Refusal::integrationProjectDelete(QStringLiteral("Todoist")), true},
        {QStringLiteral("things"), allowed, Refusal::integrationProjectDelete(QStringLiteral("Things")), true},
        {QStringLiteral("linear"), Refusal::integrationProjectRename(QStringLiteral("Linear")),
            Refusal::integrationProjectDelete(QStringLiteral("Linear")), true},
        {QStringLiteral("trello"), Refusal::integrationProjectRename(QStringLiteral("Trello")),
            Refusal::integrationProjectDelete(QStringLiteral("Trello")), false},
        {QStringLiteral("google_calendar"), Refusal::integrationProjectRename(QStringLiteral("Google_calendar")),
            Refusal::integrationProjectDelete(QStringLiteral("Google_calendar")), false},
        {std::nullopt, Refusal::integrationProjectRename(QStringLiteral("its app")),
            Refusal::integrationProjectDelete(QStringLiteral("its app")), false},
        {QString(), Refusal::integrationProjectRename(QStringLiteral("its app")),
            Refusal::integrationProjectDelete(QStringLiteral("its app")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.value_or(QStringLiteral("(absent)")).toStdString());
        // The id is the same in each row, so differences between the rows come from the type.
        const Project owned = project(QStringLiteral("Launch"), c.type, QStringLiteral("ext-1"));
        EXPECT_EQ(policy.renameProjectRefusal(owned, QStringLiteral("Relaunch")), c.rename);
        // Asking without a name must give the same answer as asking with a valid new one, or an
        // edit could be offered and then refused.
        EXPECT_EQ(policy.renameProjectRefusal(owned, std::nullopt), c.rename);
        EXPECT_EQ(policy.deleteProjectRefusal(owned), c.remove);
        // Having a dialog is separate from the permissions. Linear and Trello are both locked, yet
        // Linear has a dialog and Trello has none.
        EXPECT_EQ(Policy::integrationDeleteDialog(owned).has_value(), c.hasDialog);
        // Renaming to its own name changes nothing, so nothing is refused.
        EXPECT_EQ(policy.renameProjectRefusal(owned, QStringLiteral(" Launch\n")), allowed);
        // Linking a goal is not held back by the provider, even where renaming and deleting are.
        EXPECT_EQ(policy.goalLinkRefusal(owned), allowed);
    }
}

TEST(FolderProjectEditPolicy, ProjectWithoutAnIntegrationIdHasNoProviderLock)
{
    const Policy notReady = Policy::standard(false);
    // Both ways of lacking an id must behave alike. The type is linear because it is locked: if
    // the type alone were enough, renaming to Squad would be refused.
    for (const std::optional<QString>& id : {std::optional<QString>(), std::optional(QString())}) {
        const Project team = project(QStringLiteral("Team"), QStringLiteral("linear"), id);
        EXPECT_EQ(notReady.renameProjectRefusal(team, QStringLiteral("Squad")), allowed);
        EXPECT_EQ(notReady.renameProjectRefusal(team, QStringLiteral(" ")), Refusal::blankName());
        // Without a provider lock the ordinary delete rule applies, and this project is not new,
        // so it waits for the backend.
        EXPECT_EQ(notReady.deleteProjectRefusal(team), Refusal::backendNotReady());
        EXPECT_EQ(Policy::integrationDeleteDialog(team), std::nullopt);
    }
    // A project may be called Inbox.
    EXPECT_EQ(notReady.renameProjectRefusal(project(QStringLiteral("Chores")), QStringLiteral("Inbox")), allowed);
}

TEST(FolderProjectEditPolicy, ProjectDeleteChecksTheProviderBeforeTheBackend)
{
    Project neverSent = project(QStringLiteral("Draft"));
    neverSent.isNew = true;
    Project createSent = neverSent;
    createSent.createSentAt = QDateTime::currentDateTimeUtc();

    const Policy notReady = Policy::standard(false);
    // The same rule as for pillars: a project whose create was never sent can go at once, even
    // when the backend does not support deletes.
    EXPECT_EQ(notReady.deleteProjectRefusal(neverSent), allowed);
    EXPECT_EQ(notReady.deleteProjectRefusal(createSent), Refusal::backendNotReady());
    EXPECT_EQ(Policy::standard(true).deleteProjectRefusal(createSent), allowed);

    // This project meets two reasons for refusal, its provider and the backend. The provider's
    // must win, since a ready backend would not make the delete possible.
    const Project todoistProject = project(QStringLiteral("Errands"), QStringLiteral("todoist"), QStringLiteral("9"));
    EXPECT_EQ(notReady.deleteProjectRefusal(todoistProject), Refusal::integrationProjectDelete(QStringLiteral("Todoist")));
}

TEST(FolderProjectEditPolicy, PermissionsComeFromThePolicyFields)
{
    // Replaces each default that matters here, to prove that the answers are read from these
    // fields and not fixed by provider name.
    Policy policy;
    policy.otherIntegrationProjects = Permissions::renameOnly();
    policy.integrationProjects[QStringLiteral("linear")] = Permissions{true, true};
    // Turned on so that a refused delete below can come from the permissions alone.
    policy.backendSupportsDeletes = true;

    // Trello has no entry in integrationProjects, so otherIntegrationProjects answers for it:
    // renaming is allowed, deleting is not.
    const Project trelloBoard = project(QStringLiteral("Board"), QStringLiteral("trello"), QStringLiteral("b"));
    EXPECT_EQ(policy.renameProjectRefusal(trelloBoard, QStringLiteral("Boards")), allowed);
    EXPECT_EQ(policy.deleteProjectRefusal(trelloBoard), Refusal::integrationProjectDelete(QStringLiteral("Trello")));
    // The type is written Linear while the map key is linear, so the lookup has to lower the type
    // first. The two true flags then open both edits that are refused by default.
    const Project team = project(QStringLiteral("Team"), QStringLiteral("Linear"), QStringLiteral("t"));
    EXPECT_EQ(policy.renameProjectRefusal(team, QStringLiteral("Squad")), allowed);
    EXPECT_EQ(policy.deleteProjectRefusal(team), allowed);

    // A policy built without arguments assumes that the backend cannot delete yet, the more
    // cautious of the two standards.
    EXPECT_EQ(Policy(), Policy::standard(false));
    // Both of these support deletes, so the difference lies in the permissions, which equality has
    // to include.
    EXPECT_NE(policy, Policy::standard(true));
    EXPECT_EQ(Policy::defaultIntegrationProjects().size(), 4u);
    // TickTick, Todoist and Things projects may be renamed here, never deleted; Linear's neither.
    EXPECT_EQ(Policy::defaultIntegrationProjects(),
        (std::map<QString, Permissions>{{QStringLiteral("ticktick"), Permissions{true, false}},
            {QStringLiteral("todoist"), Permissions{true, false}}, {QStringLiteral("linear"), Permissions{false, false}},
            {QStringLiteral("things"), Permissions{true, false}}}));
    EXPECT_EQ(Permissions::locked(), (Permissions{false, false}));
    EXPECT_EQ(Permissions::renameOnly(), (Permissions{true, false}));
}

TEST(FolderProjectEditPolicy, OnlyAThingsAreaProjectMayNotMove)
{
    const Policy policy;
    // The type has a capital T, and the area marker is in the project's own integration map. The
    // marker blocks the move; the type decides the rename further down.
    Project inArea = project(QStringLiteral("Garden"), QStringLiteral("Things"), QStringLiteral("th-1"));
    inArea.integrationMeta = JsonMap{{QStringLiteral("things_area_uuid"), AnyCodable(QStringLiteral("area-1"))}};
    EXPECT_EQ(policy.moveProjectRefusal(inArea), Refusal::thingsAreaProject());
    // Two sentences are needed because the advice differs: an area is renamed or deleted in
    // Things, while a project moves along with its area.
    EXPECT_NE(Refusal::thingsAreaProject().reason(), Refusal::thingsArea().reason());
    EXPECT_EQ(policy.goalLinkRefusal(inArea), allowed);
    // Its rename is still the Things permission: allowed.
    EXPECT_EQ(policy.renameProjectRefusal(inArea, QStringLiteral("Yard")), allowed);

    // A Linear team may not be renamed or deleted, but it may be moved, so the provider
    // permissions do not reach moveProjectRefusal.
    EXPECT_EQ(policy.moveProjectRefusal(project(QStringLiteral("Team"), QStringLiteral("linear"), QStringLiteral("t"))),
        allowed);
}

TEST(FolderProjectEditPolicy, ProviderNames)
{
    // The four known providers have fixed spellings, found without regard to case. Any other type
    // has its first character raised and the rest lowered, so ASANA becomes Asana and
    // google_calendar keeps its underscore. In the last row the first character is U+10428, two
    // UTF-16 units, which must become U+10400. Raising a single unit would leave it as it was.
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, QStringLiteral("its app")},
        {QString(), QStringLiteral("its app")},
        {QStringLiteral("ticktick"), QStringLiteral("TickTick")},
        {QStringLiteral("TickTick"), QStringLiteral("TickTick")},
        {QStringLiteral("THINGS"), QStringLiteral("Things")},
        {QStringLiteral("todoist"), QStringLiteral("Todoist")},
        {QStringLiteral("linear"), QStringLiteral("Linear")},
        {QStringLiteral("trello"), QStringLiteral("Trello")},
        {QStringLiteral("google_calendar"), QStringLiteral("Google_calendar")},
        {QStringLiteral("ASANA"), QStringLiteral("Asana")},
        // The first character is taken whole, even outside the basic plane.
        {QString::fromUtf8("\xF0\x90\x90\xA8x"), QString::fromUtf8("\xF0\x90\x90\x80x")},
    };
    for (const auto& [raw, name] : cases)
        EXPECT_EQ(Policy::providerName(raw), name) << raw.value_or(QStringLiteral("(absent)")).toStdString();
}

TEST(FolderProjectEditPolicy, DeleteConfirmations)
{
    // The overloads share the title and differ in what becomes of the contents: a pillar lets its
    // projects go to unassigned and its tasks to Inbox, while a project has tasks alone to move.
    EXPECT_EQ(Policy::deleteConfirmation(pillar(QStringLiteral("Work"))),
        (Policy::Confirmation{QStringLiteral("Delete \"Work\"?"),
            QStringLiteral("This will permanently delete the pillar. Its projects move to unassigned and its tasks "
                           "to Inbox.")}));
    EXPECT_EQ(Policy::deleteConfirmation(project(QStringLiteral("Launch"))),
        (Policy::Confirmation{QStringLiteral("Delete \"Launch\"?"),
            QStringLiteral("This will permanently delete the project. Tasks in this project will be moved to Inbox.")}));
}

TEST(FolderProjectEditPolicy, IntegrationDeleteDialogs)
{
    // The dialog's fields are given in order: title, message, button label and the address the
    // button opens. Comparing the whole value also catches a change in the optional last two.
    EXPECT_EQ(Policy::integrationDeleteDialog(project(QStringLiteral("Groceries"), QStringLiteral("ticktick"),
                  QStringLiteral("l1"))),
        (Policy::IntegrationDeleteDialog{QStringLiteral("Delete \"Groceries\" in TickTick?"),
            QStringLiteral("\"Groceries\" is a TickTick list, so you delete it in TickTick, not here. TickTick deletes "
                           "its tasks with it, and Wendril removes the list and its tasks after its next sync."),
            QStringLiteral("Open TickTick"), QUrl(QStringLiteral("ticktick:///show?smartlist=all"))}));

    const auto todoistDialog = Policy::integrationDeleteDialog(
        project(QStringLiteral("Errands"), QStringLiteral("Todoist"), QStringLiteral("p9")));
    // Ends the test if there is no dialog, because the lines below read through the optional. The
    // same holds for url further down.
    ASSERT_TRUE(todoistDialog);
    EXPECT_EQ(todoistDialog->title, QStringLiteral("Delete \"Errands\" in Todoist?"));
    EXPECT_EQ(todoistDialog->message,
        QStringLiteral("\"Errands\" is a Todoist project, so you delete it in Todoist, not here. Todoist deletes all "
                       "its tasks and sub-projects for good, and Wendril removes them after its next sync."));
    EXPECT_EQ(todoistDialog->openButton, QStringLiteral("Open Todoist"));
    // The address is checked by its scheme and path, not as a whole string.
    ASSERT_TRUE(todoistDialog->url);
    EXPECT_EQ(todoistDialog->url->scheme(), QStringLiteral("https"));
    EXPECT_EQ(todoistDialog->url->path(), QStringLiteral("/app"));

    // The id contains &, = and #, each of which has a meaning in a URL. Left unescaped, & would
    // start a second query item and # would cut off the rest as a fragment.
    const auto thingsDialog = Policy::integrationDeleteDialog(
        project(QStringLiteral("Garden"), QStringLiteral("things"), QStringLiteral("A1&b=2#c")));
    ASSERT_TRUE(thingsDialog);
    EXPECT_EQ(thingsDialog->title, QStringLiteral("Delete \"Garden\" in Things?"));
    EXPECT_EQ(thingsDialog->message,
        QStringLiteral("\"Garden\" is a Things project, so you delete it in Things, not here. Things moves it and its "
                       "to-dos to the Trash. Wendril follows after its next sync."));
    EXPECT_EQ(thingsDialog->openButton, QStringLiteral("Open in Things"));
    ASSERT_TRUE(thingsDialog->url);
    // The three characters must appear as %26, %3D and %23, which keeps the whole id inside the
    // one query item.
    EXPECT_EQ(thingsDialog->url->toString(QUrl::FullyEncoded), QStringLiteral("things:///show?id=A1%26b%3D2%23c"));
    // Reads the id back as a receiving app would, to show that the escaping loses nothing and is
    // not applied twice.
    EXPECT_EQ(QUrlQuery(*thingsDialog->url).queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded),
        QStringLiteral("A1&b=2#c"));

    // For Linear the dialog just explains. It has neither a button nor an address, and the two are
    // absent together.
    EXPECT_EQ(Policy::integrationDeleteDialog(project(QStringLiteral("Core"), QStringLiteral("linear"),
                  QStringLiteral("t1"))),
        (Policy::IntegrationDeleteDialog{QStringLiteral("\"Core\" is a Linear team"),
            QStringLiteral("Wendril can't rename or delete a Linear team, because your whole workspace shares it. "
                           "Its issues stay in Linear and in Wendril."),
            std::nullopt, std::nullopt}));

    // A provider without its own text gets no dialog at all, and neither does a project that has
    // an id but no type. Callers must be ready for an empty result even when the project belongs
    // to an integration.
    EXPECT_EQ(Policy::integrationDeleteDialog(project(QStringLiteral("Board"), QStringLiteral("trello"),
                  QStringLiteral("b1"))),
        std::nullopt);
    EXPECT_EQ(Policy::integrationDeleteDialog(project(QStringLiteral("Mine"), std::nullopt, QStringLiteral("x"))),
        std::nullopt);
}

}  // namespace

}  // namespace wendril
