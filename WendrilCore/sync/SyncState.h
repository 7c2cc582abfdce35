#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace wendril {

// What the backend is known to support, learnt by the pulls and read by the
// pushes. Each engine starts with every one unknown.
enum class GoalModelSupport { Unknown, Absent, Present };
enum class FolderProjectAPISupport { Unknown, Absent, Present };
enum class FollowUpAPISupport { Unknown, Absent, Present };

// The server's last known values of one pillar.
struct FolderServerCopy {
    QString name;
    std::optional<qint64> percentage;
    std::optional<qint64> sortIndex;

    friend bool operator==(const FolderServerCopy&, const FolderServerCopy&) = default;
};

// The server's last known values of one project.
struct ProjectServerCopy {
    QString name;
    std::optional<QString> folderId;

    friend bool operator==(const ProjectServerCopy&, const ProjectServerCopy&) = default;
};

// One row that cannot reach the backend on its own, as the stuck-items list
// shows it, with the reason in plain words.
struct StuckSyncItem {
    enum class Kind { Task, Project, Folder };
    // "task", "project", "folder".
    static QString rawValue(Kind kind);

    QString id;
    Kind kind = Kind::Task;
    QString title;
    QString reason;
    std::optional<QString> code;
    bool neverSynced = false;
    qint64 childTaskCount = 0;

    // "'<title>' couldn't be saved: <reason>".
    QString sentence() const;
    // The one-line notice over a list: none when empty, the sentence of a
    // single item, else "<n> items couldn't be saved".
    static std::optional<QString> notice(const std::vector<StuckSyncItem>& items);

    // The texts of the dialog that confirms a discard.
    struct Confirmation {
        QString title;
        QString message;
        QString button;

        friend bool operator==(const Confirmation&, const Confirmation&) = default;
    };
    Confirmation discardConfirmation() const;

    friend bool operator==(const StuckSyncItem&, const StuckSyncItem&) = default;
};

// What a discard of a stuck item came to.
struct DiscardOutcome {
    enum class Kind { Discarded, Failed };
    Kind kind = Kind::Discarded;
    QString message;  // Failed: the sentence for the user

    static DiscardOutcome discarded() { return {}; }
    static DiscardOutcome failed(const QString& message) { return {Kind::Failed, message}; }

    friend bool operator==(const DiscardOutcome&, const DiscardOutcome&) = default;
};

}  // namespace wendril
