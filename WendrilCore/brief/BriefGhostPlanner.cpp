/*
 * Stores a brief's picks as pending suggestion rows and retires the ones that no longer hold.
 * `syncGhosts` does the database work in a fixed order: it filters the goal ids, supersedes, reads
 * the known references and titles, updates the kept rows, then inserts what `rows` and
 * `captureRows` let through. Those two touch no database and decide from the sets they are given.
 * Superseding comes before the reads, so that the pending set holds just the ghosts this brief
 * proposes again.
 */
#include "brief/BriefGhostPlanner.h"

#include "brief/BriefGoalLink.h"
#include "coding/Records.h"
#include "days/DayNavigation.h"
#include "goals/GoalQueries.h"
#include "sql/Database.h"

#include <QUuid>

namespace wendril::BriefGhostPlanner {

namespace {

// The SQL below spells this value out as a literal, so both have to change together.
const QString briefSource = QStringLiteral("brief");

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

SqlValue timeValue(const QDateTime& time) { return ValueCodec<QDateTime>::writeRow(time); }

// Fills what both kinds of ghost share. The date stays unset here: `rows` adds it, while capture
// ghosts keep none and are later found by `date IS NULL`.
TaskSuggestion ghost(const QString& title, const QString& reason, const QDateTime& now)
{
    TaskSuggestion row;
    row.id = newId();
    row.title = title;
    row.reason = reason;
    row.source = briefSource;
    row.status = SuggestionStatus::Pending;
    row.createdAt = now;
    return row;
}

// The non-NULL references of the brief rows matching the condition.
QSet<QString> refs(Database& db, const QString& condition, const Arguments& arguments)
{
    // The condition is pasted into the SQL, so it must be fixed text; values go through the
    // arguments.
    QSet<QString> found;
    for (const TaskSuggestion& row : Records::fetchAll<TaskSuggestion>(
             db, QStringLiteral("WHERE source = 'brief' AND ") + condition, arguments)) {
        if (row.sourceRef)
            found.insert(*row.sourceRef);
    }
    return found;
}

}  // namespace

// "  Call   Mom " and "call mom" both give "call mom", so case and spacing do not make a title
// new.
QString titleKey(const QString& title) { return title.toLower().simplified(); }

std::vector<TaskSuggestion> rows(const BriefContent& content, const QString& dayString,
    const QSet<QString>& declinedRefs, const QSet<QString>& existingPendingRefs,
    const QSet<QString>& acceptedTitleKeys, const QDateTime& now)
{
    std::vector<TaskSuggestion> result;
    for (const BriefContent::Big3Item& pick : content.big3) {
        // A pick of an existing task is matched by id, whatever its title says; only a pick
        // without an id is matched by title.
        if (pick.existingTaskId) {
            if (declinedRefs.contains(*pick.existingTaskId) || existingPendingRefs.contains(*pick.existingTaskId))
                continue;
        } else if (acceptedTitleKeys.contains(titleKey(pick.title))) {
            continue;
        }
        TaskSuggestion row = ghost(pick.title, pick.reason, now);
        row.date = dayString;
        row.sourceRef = pick.existingTaskId;
        row.targetSection = pick.targetSection;
        row.goalId = pick.goalId;
        result.push_back(std::move(row));
    }
    return result;
}

std::vector<TaskSuggestion> captureRows(const BriefContent& content, const QSet<QString>& declinedRefs,
    const QSet<QString>& existingActiveRefs, const QDateTime& now)
{
    std::vector<TaskSuggestion> result;
    for (const BriefContent::CaptureItem& item : content.capture) {
        if (declinedRefs.contains(item.sourceRef) || existingActiveRefs.contains(item.sourceRef))
            continue;
        TaskSuggestion row = ghost(item.title, item.reason, now);
        row.sourceRef = item.sourceRef;
        result.push_back(std::move(row));
    }
    return result;
}

// Example: the day has pending ghosts for tasks A and B and for the new title "Call mom"; the new
// brief picks B and "Call mom". A and the old "Call mom" row are superseded, B's row stays, "Call
// mom" gets a fresh row, and the result is 1.
int syncGhosts(Database& db, const BriefContent& original, const QString& dayString, const QDateTime& now)
{
    const BriefContent content = original.keepingGoalIds(BriefGoalLink::focusGoalIds(GoalQueries::live(db)));

    QStringList pickedIds;
    for (const BriefContent::Big3Item& pick : content.big3) {
        if (pick.existingTaskId)
            pickedIds << *pick.existingTaskId;
    }

    // Supersede the day's pending ghosts this brief no longer proposes.
    if (pickedIds.isEmpty()) {
        // Capture ghosts are untouched by either update, as a NULL date never equals the day.
        db.execute(QStringLiteral("UPDATE task_suggestion\nSET status = 'superseded', resolved_at = ?\n"
                                  "WHERE source = 'brief' AND status = 'pending' AND date = ?"),
            {timeValue(now), dayString});
    } else {
        // The placeholders are positional: time and day first, then one id for each mark.
        Arguments arguments{timeValue(now), dayString};
        QStringList marks;
        for (const QString& id : pickedIds) {
            arguments.push_back(id);
            marks << QStringLiteral("?");
        }
        // The NULL test is needed because NULL NOT IN (...) is not true in SQL; without it, ghosts
        // for new tasks would stay pending beside their new copies.
        db.execute(QStringLiteral("UPDATE task_suggestion\nSET status = 'superseded', resolved_at = ?\n"
                                  "WHERE source = 'brief' AND status = 'pending' AND date = ?\n"
                                  "  AND (source_ref IS NULL OR source_ref NOT IN (")
                + marks.join(QLatin1Char(',')) + QStringLiteral("))"),
            arguments);
    }

    // Read once, before any insert: the picks of one brief are not
    // compared with each other.
    const QSet<QString> declined = refs(db, QStringLiteral("status = 'declined'"), {});
    const QSet<QString> pending = refs(db, QStringLiteral("status = 'pending' AND date = ?"), {dayString});
    QSet<QString> acceptedTitleKeys;
    for (const TaskSuggestion& row : Records::fetchAll<TaskSuggestion>(
             db, QStringLiteral("WHERE source = 'brief' AND status = 'accepted' AND date = ?"), {dayString}))
        acceptedTitleKeys.insert(titleKey(row.title));

    // A ghost proposed again keeps its row; only its goal follows the brief.
    for (const BriefContent::Big3Item& pick : content.big3) {
        if (!pick.existingTaskId || !pending.contains(*pick.existingTaskId))
            continue;
        // A pick without a goal writes NULL, which clears the goal an earlier brief had set.
        db.execute(QStringLiteral("UPDATE task_suggestion SET goal_id = ?\n"
                                  "WHERE source = 'brief' AND status = 'pending' AND date = ? AND source_ref = ?"),
            {pick.goalId ? SqlValue(*pick.goalId) : SqlValue(), dayString, *pick.existingTaskId});
    }

    int inserted = 0;
    for (const TaskSuggestion& row : rows(content, dayString, declined, pending, acceptedTitleKeys, now)) {
        Records::insert(db, row);
        ++inserted;
    }
    if (content.capture.empty())
        return inserted;

    // Capture picks are checked against undated rows alone. Accepted references count as active
    // here, so a finding already taken over is not suggested again.
    const QSet<QString> declinedUndated = refs(db, QStringLiteral("status = 'declined' AND date IS NULL"), {});
    const QSet<QString> activeUndated
        = refs(db, QStringLiteral("status IN ('pending', 'accepted') AND date IS NULL"), {});
    for (const TaskSuggestion& row : captureRows(content, declinedUndated, activeUndated, now)) {
        Records::insert(db, row);
        ++inserted;
    }
    return inserted;
}

int expireStale(Database& db, const QDateTime& activeDay, const QDateTime& now, const Calendar& calendar)
{
    // The days are compared as strings, which relies on day strings sorting in date order.
    db.execute(QStringLiteral("UPDATE task_suggestion\nSET status = 'expired', resolved_at = ?\n"
                              "WHERE source = 'brief' AND status = 'pending'\n  AND date IS NOT NULL AND date < ?"),
        {timeValue(now), DayNavigation::dayString(activeDay, calendar)});
    // Has to follow the update directly, since it counts that statement's rows.
    return int(db.changes());
}

}  // namespace wendril::BriefGhostPlanner
