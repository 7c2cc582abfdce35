#pragma once

#include "writes/TaskWrites.h"

#include <QStringList>

namespace wendril {

// The writes that change where a task is filed: under a pillar, under a
// project, or in the Inbox (no parent, or the Inbox pillar). Every move is put
// to the task's home twice: as a move between places, and as an edit of the
// field move inside `TaskWrites::write`.
namespace TaskWrites {

// A parent as stored on a task: the row's id and "Folder" or "Project".
struct Parent {
    QString id;
    QString type;
    friend bool operator==(const Parent&, const Parent&) = default;
};

inline const QString folderParentType = QStringLiteral("Folder");
inline const QString projectParentType = QStringLiteral("Project");
inline const QString parentTypeInvalid = QStringLiteral("A task goes under a pillar or a project.");
// "No pillar with id <id>." and "No project with id <id>."
QString noPillarSentence(const QString& id);
QString noProjectSentence(const QString& id);

// Where a move sends a task.
struct MoveTarget {
    enum class Kind { Pillar, Project, Inbox };
    Kind kind = Kind::Inbox;
    QString id;  // empty for the Inbox

    static MoveTarget pillar(const QString& id) { return {Kind::Pillar, id}; }
    static MoveTarget project(const QString& id) { return {Kind::Project, id}; }
    static MoveTarget inbox() { return {Kind::Inbox, QString()}; }
    friend bool operator==(const MoveTarget&, const MoveTarget&) = default;
};

// What a batch move did. Refusals are counted, not thrown, so the caller
// can tell the user once for the whole selection.
struct BatchMove {
    std::vector<std::pair<WendrilTask, WendrilTask>> undoPairs;  // one per moved task, in id order
    qsizetype moved = 0;
    qsizetype refused = 0;
    std::optional<QString> refusal;  // the first refusal sentence met

    // The message shown after a batch move of `count` requested tasks;
    // absent when nothing moved without a refusal, and for a single task
    // that simply moved (its own change says enough).
    std::optional<QString> toast(qsizetype count) const;
};

// The live pillar or project that `parent` names, with its stored id (an
// upper-case UUID finds a row stored in lower case). `notFound` for a
// missing or deleted row, `invalid` for a type that is neither "Folder" nor
// "Project" (compared exactly).
Parent liveParent(Database& db, const Parent& parent);

// The place of a parent for the home rules: no parent is the Inbox, a pillar
// named "Inbox" is the Inbox too; any type but "Folder" is read as a project.
// `notFound` when the pillar or project is missing or deleted.
TaskHome::Place place(Database& db, const std::optional<Parent>& parent);

// Files the task under `to`, or under no parent when it is absent. A task
// already under that parent is left alone without asking its home. The
// history row carries `details` when given, else the new parent.
Change move(Database& db, const QString& id, const std::optional<Parent>& to, const WriteOrigin& origin,
    const std::optional<QString>& details = std::nullopt);

// Files the task in the Inbox pillar (no parent when there is none) and
// takes it off any day plan and out of Someday: a task in the Inbox waits to
// be sorted, so it keeps no plan.
Change moveToInbox(Database& db, const QString& id, const WriteOrigin& origin);

Change move(Database& db, const QString& id, const MoveTarget& to, const WriteOrigin& origin);

// Moves every task in `ids` in turn. A refusal is counted and a missing task,
// pillar or project skips the task; any other failure stops the batch and is
// thrown, so the caller's transaction drops the moves made so far.
BatchMove moveAll(Database& db, const QStringList& ids, const MoveTarget& to, const WriteOrigin& origin);

}  // namespace TaskWrites

}  // namespace wendril
