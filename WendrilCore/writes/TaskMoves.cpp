/*
 * Files tasks under a pillar, a project or the Inbox, one at a time or as a batch. A single move
 * first settles its destination, then reads the task and returns early when nothing would change.
 * Otherwise it asks the task's home about the two places, and only an answer without a refusal
 * leads on to `write`, which gets the history text and the mutation. The batch runs the same
 * single move for each id, and sorts the errors thrown into those it counts, those it skips and
 * those that stop it.
 */
#include "writes/TaskMoves.h"

#include "coding/Records.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "models/ScheduleChangeDetails.h"
#include "sql/Database.h"
#include "writes/FolderProjectWrites.h"
#include "writes/TaskDrafts.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace wendril {

namespace TaskWrites {

namespace {

// The live pillar or project `lookup` finds. Any failure of the lookup, the
// database's included, means the move has no such destination.
template <class Record>
std::optional<Record> liveOrNone(Record (*lookup)(Database&, const QString&), Database& db, const QString& id)
{
    try {
        return lookup(db, id);
    } catch (...) {
        return std::nullopt;
    }
}

// Turns an empty lookup into `notFound`; the sentence quotes the id as the caller gave it.
Folder liveFolder(Database& db, const QString& id)
{
    if (std::optional<Folder> folder = liveOrNone(&FolderProjectWrites::liveFolder, db, id))
        return *folder;
    throw WriteError::notFound(noPillarSentence(id));
}

Project liveProject(Database& db, const QString& id)
{
    if (std::optional<Project> project = liveOrNone(&FolderProjectWrites::liveProject, db, id))
        return *project;
    throw WriteError::notFound(noProjectSentence(id));
}

// Both columns must be set: a task with only an id or only a type counts as having no parent, so
// `currentPlace` reads it as being in the Inbox.
std::optional<Parent> parentOf(const WendrilTask& task)
{
    if (!task.parentableId || !task.parentableType)
        return std::nullopt;
    return Parent{*task.parentableId, *task.parentableType};
}

// Where the task is filed now; absent when its parent no longer resolves,
// which must not block moving it somewhere else.
std::optional<TaskHome::Place> currentPlace(Database& db, const WendrilTask& task)
{
    const std::optional<Parent> current = parentOf(task);
    if (!current)
        return TaskHome::Place::inbox();
    try {
        // Only a `WriteError` is turned into an unknown place. An error of another type still goes
        // up to the caller.
        return place(db, current);
    } catch (const WriteError&) {
        return std::nullopt;
    }
}

// With no parent the row still gets both keys, as the id "inbox" with the type "Folder". The
// result is optional only so that it can stand in for the caller's own `details`.
std::optional<QString> parentDetails(const std::optional<Parent>& to)
{
    QJsonObject details;
    details.insert(QStringLiteral("parentable_id"), to ? to->id : QStringLiteral("inbox"));
    details.insert(QStringLiteral("parentable_type"), to ? to->type : folderParentType);
    return QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact));
}

QString taskCount(qsizetype n)
{
    return n == 1 ? QStringLiteral("1 task") : QStringLiteral("%1 tasks").arg(n);
}

}  // namespace

QString noPillarSentence(const QString& id)
{
    return QStringLiteral("No pillar with id ") + id + QLatin1Char('.');
}

QString noProjectSentence(const QString& id)
{
    return QStringLiteral("No project with id ") + id + QLatin1Char('.');
}

Parent liveParent(Database& db, const Parent& parent)
{
    // The id comes from the row found, not from the request. `move` compares it with the id on the
    // task, so an id in another letter case would look like a different parent and be written as
    // one.
    if (parent.type == folderParentType)
        return {liveFolder(db, parent.id).id, folderParentType};
    if (parent.type == projectParentType)
        return {liveProject(db, parent.id).id, projectParentType};
    throw WriteError::invalid(parentTypeInvalid);
}

TaskHome::Place place(Database& db, const std::optional<Parent>& parent)
{
    if (!parent)
        return TaskHome::Place::inbox();
    if (parent->type == folderParentType)
        return TaskHome::Place::of(liveFolder(db, parent->id));
    return TaskHome::Place::of(liveProject(db, parent->id));
}

Change move(Database& db, const QString& id, const std::optional<Parent>& to, const WriteOrigin& origin,
    const std::optional<QString>& details)
{
    // The destination is resolved before the task is read, so when both are missing the error is
    // about the destination.
    const std::optional<Parent> target = to ? std::optional<Parent>(liveParent(db, *to)) : std::nullopt;
    const WendrilTask task = fetch(db, id);
    const std::optional<QString> targetId = target ? std::optional<QString>(target->id) : std::nullopt;
    const std::optional<QString> targetType = target ? std::optional<QString>(target->type) : std::nullopt;
    // Id and type must both match. An absent target matches only a task with neither set, so a
    // task under the Inbox pillar is still rewritten when it is moved to no parent.
    if (task.parentableId == targetId && task.parentableType == targetType)
        return Change{task, task, false, std::nullopt, std::nullopt};

    // The current place may be absent here, when the old parent is gone; the destination has
    // already been resolved, so it is a real place or the Inbox.
    const TaskHome::Answer answer = TaskHome::of(task).answerMovingTo(place(db, target), currentPlace(db, task));
    if (std::optional<QString> refusal = answer.refusal())
        throw WriteError::refused(*refusal);

    // Settled before the write and captured by value: the history text depends on the destination
    // alone, so the callback ignores both task versions.
    const std::optional<QString> text = details ? details : parentDetails(target);
    Change change = write(db, id, TaskHome::Field::Move, QStringLiteral("moved"),
        [text](const WendrilTask&, const WendrilTask&) { return text; }, origin,
        [&](WendrilTask& t) {
            t.parentableId = targetId;
            t.parentableType = targetType;
        });
    if (!change.changed)
        return change;
    // The place answer speaks for the move; the field answer only gates it.
    change.caveat = answer.caveat();
    return change;
}

Change moveToInbox(Database& db, const QString& id, const WriteOrigin& origin)
{
    std::optional<QString> inboxId;
    try {
        inboxId = TaskDrafts::inboxFolderId(db);
    } catch (...) {
        // Without a readable Inbox pillar the task goes under no parent.
    }
    const WendrilTask task = fetch(db, id);
    // Being in the Inbox is not enough to stop here: a task filed there that still has a planned
    // day, a pin or the Someday flag goes on to be cleared. When an Inbox pillar exists, a task
    // with no parent is also rewritten, to go under that pillar.
    if (task.parentableId == inboxId && !task.plannedAt && !task.pinnedType && !task.sortIndexPinned
        && !task.pinnedAt && !task.someday)
        return Change{task, task, false, std::nullopt, std::nullopt};

    const TaskHome::Answer answer =
        TaskHome::of(task).answerMovingTo(TaskHome::Place::inbox(), currentPlace(db, task));
    if (std::optional<QString> refusal = answer.refusal())
        throw WriteError::refused(*refusal);

    // Takes the planned day from the task as read above, because the mutation below clears it.
    const QString text = ScheduleChangeDetails::json(
        task.plannedAt, std::nullopt, QJsonObject{{QStringLiteral("target"), QStringLiteral("inbox")}});
    Change change = write(db, id, TaskHome::Field::Move, QStringLiteral("moved"),
        [text](const WendrilTask&, const WendrilTask&) { return std::optional<QString>(text); }, origin,
        [&](WendrilTask& t) {
            t.parentableId = inboxId;
            // The type is set only along with an id, so the two stay both present or both absent.
            t.parentableType = inboxId ? std::optional<QString>(folderParentType) : std::nullopt;
            t.plannedAt.reset();
            t.pinnedType.reset();
            t.sortIndexPinned.reset();
            t.pinnedAt.reset();
            t.someday = false;
            t.somedayAt.reset();
        });
    // Unlike in `move`, a caveat from `write` is kept when the place answer has none.
    if (change.changed && answer.caveat())
        change.caveat = answer.caveat();
    return change;
}

// The Inbox goes through `moveToInbox` and not through a move to an absent parent, so it also
// clears the day plan and Someday. The pillar and project moves change only the two parent fields.
Change move(Database& db, const QString& id, const MoveTarget& to, const WriteOrigin& origin)
{
    switch (to.kind) {
    case MoveTarget::Kind::Pillar:
        return move(db, id, Parent{to.id, folderParentType}, origin);
    case MoveTarget::Kind::Project:
        return move(db, id, Parent{to.id, projectParentType}, origin);
    case MoveTarget::Kind::Inbox:
        break;
    }
    return moveToInbox(db, id, origin);
}

BatchMove moveAll(Database& db, const QStringList& ids, const MoveTarget& to, const WriteOrigin& origin)
{
    BatchMove batch;
    for (const QString& id : ids) {
        try {
            const Change change = move(db, id, to, origin);
            // A task that was already in place adds to neither count and gets no undo pair.
            if (change.changed) {
                ++batch.moved;
                batch.undoPairs.emplace_back(change.before, change.after);
            }
        } catch (const WriteError& error) {
            switch (error.kind()) {
            case WriteError::Kind::Refused:
                ++batch.refused;
                // Later refusals raise the count, but their sentences are dropped.
                if (!batch.refusal)
                    batch.refusal = error.reason();
                break;
            // Skipped without a trace in the result: if the target pillar is missing for every id,
            // both counts stay 0 and `toast` returns nothing.
            case WriteError::Kind::NotFound:
            case WriteError::Kind::Invalid:
            case WriteError::Kind::TaskNotFound:
                break;
            case WriteError::Kind::ReadOnly:
            case WriteError::Kind::Failed:
                // Rethrowing discards `batch`, so the caller gets no counts or undo pairs for the
                // moves already made.
                throw;
            }
        }
    }
    return batch;
}

std::optional<QString> BatchMove::toast(qsizetype count) const
{
    // With 0 moved and 2 refused this gives "Skipped 2 tasks. " and the first refusal; with 3
    // moved and 1 refused, "Moved 3 tasks, skipped 1. " and the refusal. A lone refusal is shown
    // as it stands.
    if (refused > 0 && refusal) {
        if (moved == 0) {
            if (refused == 1)
                return *refusal;
            return QStringLiteral("Skipped %1 tasks. ").arg(refused) + *refusal;
        }
        return QStringLiteral("Moved ") + taskCount(moved) + QStringLiteral(", skipped %1. ").arg(refused)
            + *refusal;
    }
    // Depends on how many tasks were asked for, not how many moved: 1 moved out of 2 still gives
    // "Moved 1 task".
    if (moved >= 1 && count >= 2)
        return QStringLiteral("Moved ") + taskCount(moved);
    return std::nullopt;
}

}  // namespace TaskWrites

}  // namespace wendril
