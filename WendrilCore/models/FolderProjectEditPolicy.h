#pragma once

#include <QString>
#include <QUrl>

#include <map>
#include <optional>
#include <stdexcept>

namespace wendril {

struct Folder;
struct Project;

// Whether a pillar or a project may be created, renamed, given a percentage,
// reordered, moved or deleted, with the sentence to show when not; and the
// texts of the delete confirmations and of the dialog that sends the user to
// the app owning a project. A small value: every answer comes from the record
// and the policy's three fields.
struct FolderProjectEditPolicy {
    // What may be done here to a project owned by an outside app.
    struct IntegrationProjectPermissions {
        bool canRename = false;
        bool canDelete = false;

        static IntegrationProjectPermissions locked() { return {false, false}; }
        static IntegrationProjectPermissions renameOnly() { return {true, false}; }

        friend bool operator==(const IntegrationProjectPermissions&, const IntegrationProjectPermissions&) = default;
    };

    // The fixed sentences of the refusals, confirmations and dialogs.
    struct Sentences {
        static constexpr const char* linearRename = "Rename it in Linear. Your whole workspace shares this team.";
        static constexpr const char* linearDelete =
            "This project is a Linear team, which your whole workspace shares. Wendril can't delete it.";
        static constexpr const char* blankName = "A name can't be empty.";
        static constexpr const char* nameTooLong = "A name can be at most 255 characters.";
        static constexpr const char* inboxName = "\"Inbox\" is reserved for your Inbox.";
        static constexpr const char* inboxFolder = "The Inbox can't be renamed or deleted.";
        static constexpr const char* inboxOrder = "The Inbox always stays first.";
        static constexpr const char* thingsArea = "This pillar is a Things area. Rename or delete it in Things.";
        static constexpr const char* thingsAreaProject = "Moves with its Things area. Change the area in Things.";
        static constexpr const char* backendNotReady =
            "Delete is available once Wendril is connected to the updated server.";
        static constexpr const char* deleteFolderMessage =
            "This will permanently delete the pillar. Its projects move to unassigned and its tasks to Inbox.";
        static constexpr const char* deleteProjectMessage =
            "This will permanently delete the project. Tasks in this project will be moved to Inbox.";
        static constexpr const char* linearTeamMessage =
            "Wendril can't rename or delete a Linear team, because your whole workspace shares it. Its issues "
            "stay in Linear and in Wendril.";
        // What a provider name falls back to when a project names no app.
        static constexpr const char* unnamedProvider = "its app";
    };

    // Why a change is refused. A refusal is also an error value, so a write
    // can throw it; `what()` is the sentence.
    class Refusal : public std::runtime_error {
    public:
        enum class Kind {
            IntegrationProjectRename,  // carries the provider's display name
            IntegrationProjectDelete,  // carries the provider's display name
            BlankName,
            NameTooLong,
            InboxName,
            InboxFolder,
            InboxOrder,
            ThingsArea,
            ThingsAreaProject,
            BackendNotReady,
        };

        static Refusal integrationProjectRename(const QString& provider)
        {
            return Refusal(Kind::IntegrationProjectRename, provider);
        }
        static Refusal integrationProjectDelete(const QString& provider)
        {
            return Refusal(Kind::IntegrationProjectDelete, provider);
        }
        static Refusal blankName() { return Refusal(Kind::BlankName); }
        static Refusal nameTooLong() { return Refusal(Kind::NameTooLong); }
        static Refusal inboxName() { return Refusal(Kind::InboxName); }
        static Refusal inboxFolder() { return Refusal(Kind::InboxFolder); }
        static Refusal inboxOrder() { return Refusal(Kind::InboxOrder); }
        static Refusal thingsArea() { return Refusal(Kind::ThingsArea); }
        static Refusal thingsAreaProject() { return Refusal(Kind::ThingsAreaProject); }
        static Refusal backendNotReady() { return Refusal(Kind::BackendNotReady); }

        Kind kind() const { return kind_; }
        // The provider's display name for the two provider refusals, else empty.
        const QString& provider() const { return provider_; }
        // The sentence for the user.
        QString reason() const { return reasonFor(kind_, provider_); }

        friend bool operator==(const Refusal& a, const Refusal& b)
        {
            return a.kind_ == b.kind_ && a.provider_ == b.provider_;
        }

    private:
        explicit Refusal(Kind kind, const QString& provider = QString());
        static QString reasonFor(Kind kind, const QString& provider);

        Kind kind_;
        QString provider_;
    };

    // The texts of a delete confirmation.
    struct Confirmation {
        QString title;
        QString message;

        friend bool operator==(const Confirmation&, const Confirmation&) = default;
    };

    // The dialog that sends the user to the app that owns a project, with a
    // button that opens that app when there is a link for it.
    struct IntegrationDeleteDialog {
        QString title;
        QString message;
        std::optional<QString> openButton;
        std::optional<QUrl> url;

        friend bool operator==(const IntegrationDeleteDialog&, const IntegrationDeleteDialog&) = default;
    };

    // The most Unicode scalar values a trimmed pillar or project name may have.
    static constexpr int maxNameLength = 255;

    // Permissions by provider slug, in lower case: TickTick, Todoist and
    // Things projects may be renamed here; Linear teams may not; none of them
    // may be deleted here.
    static const std::map<QString, IntegrationProjectPermissions>& defaultIntegrationProjects();

    // Keyed by the provider slug in lower case.
    std::map<QString, IntegrationProjectPermissions> integrationProjects = defaultIntegrationProjects();
    // For an integration-owned project whose provider is absent or not a key.
    IntegrationProjectPermissions otherIntegrationProjects = IntegrationProjectPermissions::locked();
    // The backend accepts deletions of pillars and projects.
    bool backendSupportsDeletes = false;

    // The policy as the whole system builds it: the default permissions, all
    // other providers locked, deletes as far as the backend takes them.
    static FolderProjectEditPolicy standard(bool backendSupportsDeletes);

    friend bool operator==(const FolderProjectEditPolicy&, const FolderProjectEditPolicy&) = default;

    // Each question answers with the refusal, or nothing when the change may
    // be made. Names are passed as typed or stored; the checks trim them.
    std::optional<Refusal> createFolderRefusal(const QString& name) const;
    // Without a new name: whether the pillar may be renamed at all.
    std::optional<Refusal> renameFolderRefusal(const Folder& folder, const std::optional<QString>& newName) const;
    std::optional<Refusal> percentageRefusal(const Folder& folder) const;
    std::optional<Refusal> reorderFolderRefusal(const Folder& folder) const;
    std::optional<Refusal> deleteFolderRefusal(const Folder& folder) const;
    std::optional<Refusal> createProjectRefusal(const QString& name) const;
    // Without a new name: whether the project may be renamed at all.
    std::optional<Refusal> renameProjectRefusal(const Project& project, const std::optional<QString>& newName) const;
    // Putting the project under another pillar or none.
    std::optional<Refusal> moveProjectRefusal(const Project& project) const;
    std::optional<Refusal> deleteProjectRefusal(const Project& project) const;
    // Linking a project to a goal, or unlinking it: never refused.
    std::optional<Refusal> goalLinkRefusal(const Project& project) const;

    static Confirmation deleteConfirmation(const Folder& folder);
    static Confirmation deleteConfirmation(const Project& project);
    // The dialog for a project owned by TickTick, Todoist, Things or Linear;
    // nothing for any other project.
    static std::optional<IntegrationDeleteDialog> integrationDeleteDialog(const Project& project);
    // The display name of a provider slug, in any case: "TickTick", "Things",
    // "its app" for none; an unknown slug capitalised ("google_calendar"
    // gives "Google_calendar").
    static QString providerName(const std::optional<QString>& integrationType);

private:
    // The provider that keeps a project from being renamed or deleted here,
    // as its display name; nothing when the permission is given.
    std::optional<QString> lockedProvider(const Project& project, bool IntegrationProjectPermissions::*permission) const;
};

}  // namespace wendril
