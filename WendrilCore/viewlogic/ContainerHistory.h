#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

class Database;

// A pillar or project that can receive a task, as the move picker offers it.
struct SuggestionContainer {
    enum class Kind { Folder, Project };

    QString id;
    Kind kind = Kind::Folder;
    QString name;
    std::optional<QString> folderId;    // the pillar of a project
    std::optional<QString> folderName;  // that pillar's name

    friend bool operator==(const SuggestionContainer&, const SuggestionContainer&) = default;

    // "folder" or "project".
    static QString rawValue(Kind kind);
    // Exactly those two raw values; any other text makes no kind.
    static std::optional<Kind> kindFromRawValue(const QString& raw);
    // "Pillar › Project" for a project under a named pillar, else the name.
    QString displayPath() const;
    // kind:id:name:folderId (an empty pillar id when there is none), so that
    // a change of any of them changes the signature of the containers.
    QString indexSignature() const;
};

// One past filing that container suggestions learn from.
struct FiledTask {
    QString title;
    std::optional<QString> notes;
    QString containerId;               // the pillar or project that holds the task
    std::optional<QString> folderId;   // the pillar of that project
    QDateTime filedAt;

    friend bool operator==(const FiledTask&, const FiledTask&) = default;
};

// What the container suggestions learn from: the containers that may receive
// a task, the latest filings, and a cheap stamp that tells whether either
// needs reading again. All reads run inside the caller's database read.
namespace ContainerHistory {

// The most filings the suggestions learn from.
inline constexpr int maxHistory = 5000;

struct HistoryStamp {
    qint64 count = 0;                  // untrashed tasks in a pillar or project (Inbox included)
    std::optional<QDateTime> newest;   // latest update, else creation, time among them
    qint64 placementChecksum = 0;      // which container each of them sits in
    QString containerSignature;        // the caller's signature of the containers; empty when read

    friend bool operator==(const HistoryStamp&, const HistoryStamp&) = default;
};

// The live pillars but the Inbox by their order, then the live projects that
// are neither completed nor archived by theirs. A project names its pillar
// only when that pillar is among the listed ones. Raises database errors.
std::vector<SuggestionContainer> containers(Database& db);

// Up to `limit` untrashed tasks that sit in a pillar (not the Inbox) or a
// project, whatever their state, latest filing (update, else creation, time)
// first. Raises database errors.
std::vector<FiledTask> filedTasks(Database& db, int limit);

// One aggregate over the task table. Moving a task to another container
// changes the checksum even when the count and the newest time stay the same.
// Raises database errors.
HistoryStamp historyStamp(Database& db);

// Whether the live pillar ("Folder") or project ("Project") exists. Any other
// type, an empty id or any failure gives false.
bool isLiveContainer(Database& db, const QString& id, const QString& type);

}  // namespace ContainerHistory

}  // namespace wendril
