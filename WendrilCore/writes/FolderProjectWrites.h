#pragma once

#include "models/Folder.h"
#include "models/FolderProjectEditPolicy.h"
#include "models/Project.h"
#include "models/ProjectPlacement.h"
#include "sql/Database.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <exception>
#include <optional>

namespace wendril {

// Every local write to pillars (table "folder") and projects (table
// "project"), and the lookups other writes need. Each runs inside the
// caller's write transaction and never opens its own; it checks the edit
// policy before changing any row and sets the sync marks the pillar and
// project push reads later. No activity-log rows, no undo pairs: the one
// move the undo history replays returns a `ProjectPlacement::Move`. Database
// errors pass through unchanged, so the caller's rollback takes every step
// of a write with it.
namespace FolderProjectWrites {

enum class ContainerKind { Folder, Project };

// Why a pillar or project write did not happen, with the sentence to show.
class WriteError : public std::exception {
public:
    enum class Kind {
        Refused,   // a rule of the edit policy; carries the refusal
        NotFound,  // no live pillar or project with the id
        Failed,    // never thrown here; callers report a database error with it
    };

    static inline const QString notFoundReason = QStringLiteral("Not found.");
    static inline const QString failedReason = QStringLiteral("Couldn't save the change.");

    static WriteError refused(const FolderProjectEditPolicy::Refusal& refusal)
    {
        return WriteError(Kind::Refused, refusal.reason(), refusal);
    }
    static WriteError notFound() { return WriteError(Kind::NotFound, notFoundReason, std::nullopt); }
    static WriteError failed() { return WriteError(Kind::Failed, failedReason, std::nullopt); }

    Kind kind() const { return kind_; }
    // The policy's refusal for `Refused`, else absent.
    const std::optional<FolderProjectEditPolicy::Refusal>& refusal() const { return refusal_; }
    // The sentence for the user.
    const QString& reason() const { return reason_; }
    const char* what() const noexcept override { return utf8_.constData(); }

    friend bool operator==(const WriteError& a, const WriteError& b)
    {
        return a.kind_ == b.kind_ && a.refusal_ == b.refusal_;
    }

private:
    WriteError(Kind kind, QString reason, std::optional<FolderProjectEditPolicy::Refusal> refusal)
        : kind_(kind), reason_(std::move(reason)), utf8_(reason_.toUtf8()), refusal_(std::move(refusal))
    {
    }

    Kind kind_;
    QString reason_;
    QByteArray utf8_;
    std::optional<FolderProjectEditPolicy::Refusal> refusal_;
};

// The edit policy in force: the default provider permissions, every other
// provider locked, deletes as far as the backend has said it takes them.
FolderProjectEditPolicy policy(Database& db);

// The ids of the live pillars named exactly like the Inbox.
QSet<QString> inboxFolderIds(Database& db);

// The oldest live "Inbox" pillar the server already knows (ties: the smaller
// id); the home of tasks whose pillar or project is deleted.
std::optional<QString> serverInboxFolderId(Database& db);

// The live row with the id. A UUID is tried in lowercase first, so an id
// typed or passed in upper case finds the row stored in lowercase.
Folder liveFolder(Database& db, const QString& id);
Project liveProject(Database& db, const QString& id);

// Whether a live pillar (or project) has the id.
bool containerExists(Database& db, ContainerKind kind, const QString& id);

// A new pillar above every live pillar.
Folder createFolder(Database& db, const QString& name, std::optional<qint64> percentage, const QDateTime& now);
// True when the stored name changed.
bool renameFolder(Database& db, const QString& id, const QString& name);
// True when the stored percentage changed.
bool setFolderPercentage(Database& db, const QString& id, std::optional<qint64> percentage);
// The pillar `id` takes the place of the pillar `ontoId` in the order.
void movePillar(Database& db, const QString& id, const QString& ontoId);
// Its projects lose their pillar and its tasks go to the server's Inbox.
void deleteFolder(Database& db, const QString& id, const QDateTime& now);

// An empty or absent pillar id means no pillar.
Project createProject(Database& db, const QString& name, const std::optional<QString>& folderId, const QDateTime& now);
// True when the stored name changed.
bool renameProject(Database& db, const QString& id, const QString& name);
// Puts the project under the pillar (empty or absent: none); true when the
// stored pillar changed.
bool moveProject(Database& db, const QString& id, const std::optional<QString>& folderId);
// The pillar menu's and the undo history's move: an Inbox pillar counts as no
// pillar. Absent when the project already stood there.
std::optional<ProjectPlacement::Move> moveProject(Database& db, const QString& id, const ProjectPlacement::Target& to);
// Its tasks go to the server's Inbox; goals keep their link.
void deleteProject(Database& db, const QString& id, const QDateTime& now);

}  // namespace FolderProjectWrites

}  // namespace wendril
