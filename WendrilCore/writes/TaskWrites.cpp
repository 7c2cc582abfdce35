#include "writes/TaskWrites.h"

#include "coding/Records.h"
#include "database/TaskDirtyMarking.h"
#include "models/ActivityLog.h"
#include "sql/Database.h"
#include "sql/DatabaseWriter.h"
#include "writes/FollowUpWrites.h"
#include "writes/WaitingMarkers.h"

#include <stdexcept>

namespace wendril::TaskWrites {

namespace {

// Keeps the task's follow-up in step with the change: a finished task stops
// waiting, and a waiting marker in a new title opens or moves its follow-up.
// Only a database with the follow-up table has anything to keep; the
// command-line server may open an older one without migrating it.
// Returns the follow-up it closed, if any.
std::optional<QString> runFollowUpHooks(
    Database& db, const WendrilTask& before, const WendrilTask& after, const QDateTime& now, const Calendar* calendar)
{
    if (after.title != before.title && !calendar)
        throw std::logic_error("a title changes only through a write given the caller's calendar");
    if (!db.tableExists(QStringLiteral("follow_up")))
        return std::nullopt;
    const std::optional<FollowUp> closed = FollowUpWrites::closeIfTaskFinished(db, before, after, now);
    if (after.title != before.title
        && (WaitingMarkerLink::waitingPerson(before.title) || WaitingMarkerLink::waitingPerson(after.title)))
        WaitingMarkerLink::titleChanged(db, after.id, before.title, after.title, now, *calendar);
    return closed ? std::optional(closed->id) : std::nullopt;
}

Change writeChange(Database& db, const QString& id, TaskHome::Field field, const std::optional<QString>& action,
    const Details& details, const WriteOrigin& origin, const Calendar* calendar, const Mutation& mutation);

}  // namespace

WendrilTask fetch(Database& db, const QString& id)
{
    if (id.isEmpty())
        throw WriteError::taskNotFound();
    if (std::optional<WendrilTask> task = Records::fetchByKey<WendrilTask>(db, id))
        return *task;
    throw WriteError::taskNotFound();
}

Change write(Database& db, const QString& id, TaskHome::Field field, const std::optional<QString>& action,
    const Details& details, const WriteOrigin& origin, const Mutation& mutation)
{
    return writeChange(db, id, field, action, details, origin, nullptr, mutation);
}

Change write(Database& db, const QString& id, TaskHome::Field field, const std::optional<QString>& action,
    const Details& details, const WriteOrigin& origin, const Calendar& calendar, const Mutation& mutation)
{
    return writeChange(db, id, field, action, details, origin, &calendar, mutation);
}

namespace {

Change writeChange(Database& db, const QString& id, TaskHome::Field field, const std::optional<QString>& action,
    const Details& details, const WriteOrigin& origin, const Calendar* calendar, const Mutation& mutation)
{
    const WendrilTask before = fetch(db, id);
    // The home of the row as stored, not of anything the mutation sets.
    const TaskHome::Answer answer = TaskHome::of(before).answer(field);
    if (std::optional<QString> refusal = answer.refusal())
        throw WriteError::refused(*refusal);

    WendrilTask after = before;
    mutation(after);
    if (TaskDirtyMarking::changedColumns(before, after).isEmpty())
        return Change{before, before, false, std::nullopt, std::nullopt};

    after.markEdited(before, db);
    // Any effective local edit takes the row out of sync quarantine: the
    // push gets a fresh try with the new values.
    after.syncQuarantinedAt.reset();
    after.syncLastError.reset();
    TaskDirtyMarking::saveChangedColumns(db, before, after);

    const std::optional<QString> closedFollowUpId = runFollowUpHooks(db, before, after, origin.now, calendar);

    if (action) {
        const std::optional<QString> text = details ? details(before, after) : std::nullopt;
        Records::insert(db, origin.historyRow(id, *action, text));
    }
    return Change{before, after, true, answer.caveat(), closedFollowUpId};
}

}  // namespace

Result run(DatabaseWriter& writer, const std::function<Change(Database&)>& body)
{
    try {
        return writer.write([&](Database& db) { return body(db); });
    } catch (const WriteError& error) {
        return error;
    } catch (...) {
        // The cause stays behind, unless it tells the user that trying again
        // cannot help.
        return WriteError::unexpected();
    }
}

}  // namespace wendril::TaskWrites
