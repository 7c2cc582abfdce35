/*
 * Reads planning figures from the local database and renders a filled PlanningContext as the text
 * block the assistant is given. The query functions hold no state: each takes the caller's
 * Database and returns plain numbers or title lists. The formatter touches no database; it prints
 * the values already stored in the context and leaves out most sections that have nothing to show.
 * Filling the context from the queries is the caller's job, so units must agree: pillar shares are
 * percentages, while the Big 3 adherence is a fraction.
 */
#include "services/PlanningMetrics.h"

#include "coding/Records.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "sql/Database.h"
#include "sql/SqlTraits.h"

#include <QHash>

#include <cmath>

namespace wendril {

namespace {

// Rounds to one decimal, unlike whole() below: 3.96 becomes "4.0".
QString oneDecimal(double value)
{
    return QString::asprintf("%.1f", value);
}

// Cuts the fraction off instead of rounding, so 66.67 becomes "66" and three equal pillars print
// as 33% each, 99 in sum.
QString whole(double value)
{
    return QString::number(qint64(std::trunc(value)));
}

// The caller picks the word for an unfinished item: today's lists say "open", yesterday's says
// "incomplete". An empty list gives an empty string, so callers test for that before writing a
// label.
QString joinedTitles(const std::vector<PlanningContext::TitleDone>& items, const QString& open)
{
    QStringList parts;
    for (const auto& item : items)
        parts << item.title + QStringLiteral(" [") + (item.completed ? QStringLiteral("done") : open) + u']';
    return parts.join(QStringLiteral(", "));
}

}  // namespace

QString PlanningContext::formattedContextBlock(const Calendar& calendar) const
{
    QStringList lines;
    lines << QStringLiteral("Planning context:");
    lines << QStringLiteral("- Active tasks: ") + QString::number(activeTasks);
    lines << QStringLiteral("- 7-day completion avg: ") + oneDecimal(completionAvg7Day) + QStringLiteral("/day");
    // Shares and targets are collected in one loop, so the n-th target belongs to the n-th name:
    // "Work 75%, Health 25% (targets: 40/30)".
    if (!pillarDistribution.empty()) {
        QStringList shares;
        QStringList targets;
        for (const PillarShare& pillar : pillarDistribution) {
            shares << pillar.name + u' ' + whole(pillar.actual) + u'%';
            targets << whole(pillar.target);
        }
        lines << QStringLiteral("- Pillar distribution: ") + shares.join(QStringLiteral(", "))
                + QStringLiteral(" (targets: ") + targets.join(u'/') + u')';
    }
    if (!recurringUncommitted.empty()) {
        QStringList entries;
        for (const PlanCount& entry : recurringUncommitted)
            entries << u'"' + entry.title + QStringLiteral("\" (") + QString::number(entry.planCount)
                    + QStringLiteral(" plans)");
        lines << QStringLiteral("- Recurring uncommitted: ") + entries.join(QStringLiteral(", "));
    }
    // The comparison uses the unrounded figures. A velocity of 2.04 against a completion average
    // of 2.01 prints 2.0 for both and still adds the backlog note; equal figures do not.
    lines << QStringLiteral("- Creation velocity: ") + oneDecimal(creationVelocity)
            + QStringLiteral("/day (vs completion ") + oneDecimal(completionAvg7Day)
            + (completionAvg7Day < creationVelocity ? QStringLiteral(" \u2014 backlog growing") : QString()) + u')';
    // The adherence is a fraction, so 0.5 prints as 50. With no days counted the figure is 0
    // whatever the field holds.
    const QString adherence = big3DaysTotal < 1 ? QStringLiteral("0") : whole(big3Adherence * 100);
    lines << QStringLiteral("- Big 3 adherence: ") + adherence + QStringLiteral("% (")
            + QString::number(big3DaysCompleted) + QStringLiteral(" of ") + QString::number(big3DaysTotal)
            + QStringLiteral(" days all Big 3 completed)");
    // This line is put together in pieces: the meetings and the free time always appear, own
    // blocks and unanswered invitations only when above zero.
    QString today = QStringLiteral("- Today: ") + QString::number(meetingCount) + QStringLiteral(" meetings (")
        + oneDecimal(meetingHours) + QStringLiteral("h busy, overlaps counted once)");
    if (focusHoursToday > 0)
        today += QStringLiteral(", ") + oneDecimal(focusHoursToday)
            + QStringLiteral("h of your own blocks (no guests \u2014 task time, not meetings)");
    if (unansweredInvites > 0)
        today += QStringLiteral(", ") + QString::number(unansweredInvites)
            + QStringLiteral(" unanswered invite(s) not counted");
    today += QStringLiteral(", largest free block: ") + largestFreeBlock + QStringLiteral(", ~")
        + oneDecimal(freeHoursToday) + QStringLiteral("h available before wrap-up");
    lines << today;
    // One filled section is enough for the "ALREADY SET" heading. The "EMPTY" line needs all three
    // to be empty; today's candidates play no part in this choice.
    if (!todayBig3.empty() || !todayOther.empty() || !todayEvening.empty()) {
        lines << QStringLiteral(
            "- Today's current plan (ALREADY SET by the user \u2014 plan around it, don't re-propose these):");
        if (!todayBig3.empty())
            lines << QStringLiteral("  Big 3: ") + joinedTitles(todayBig3, QStringLiteral("open"));
        if (!todayOther.empty())
            lines << QStringLiteral("  Other: ") + joinedTitles(todayOther, QStringLiteral("open"));
        if (!todayEvening.empty())
            lines << QStringLiteral("  Evening: ") + joinedTitles(todayEvening, QStringLiteral("open"));
    } else {
        lines << QStringLiteral("- Today's current plan: EMPTY \u2014 nothing pinned yet, safe to build from scratch");
    }
    lines << DatedCandidates::contextBlock(todayCandidates, calendar);
    if (!yesterdayBig3.empty())
        lines << QStringLiteral("- Yesterday's Big 3: ") + joinedTitles(yesterdayBig3, QStringLiteral("incomplete"));
    if (!staleTasks.empty()) {
        QStringList entries;
        for (const StaleTask& task : staleTasks)
            entries << u'"' + task.title + QStringLiteral("\" (") + QString::number(task.daysSinceActivity)
                    + QStringLiteral("d, ") + task.pillar + u')';
        lines << QStringLiteral("- Stale tasks (2+ weeks): ") + entries.join(QStringLiteral(", "));
    }
    // The empty string pushed before the block becomes a blank line once the lines are joined. An
    // empty block adds neither.
    const QString goalsBlock = GoalContext::formattedBlock(goals, GoalContext::pemmoHeader);
    if (!goalsBlock.isEmpty())
        lines << QString() << goalsBlock;
    const QString poolBlock = CandidatePool::formattedBlock(
        candidatePool, int(candidatePoolTruncated), int(candidatePoolHiddenStale), calendar);
    if (!poolBlock.isEmpty())
        lines << QString() << poolBlock;
    return lines.join(u'\n');
}

namespace PlanningMetrics {

namespace {

// No row or a NULL value counts as zero.
qint64 count(Database& db, const QString& sql, const Arguments& arguments)
{
    return db.fetchValue<qint64>(sql, arguments).value_or(0);
}

// Shared by completedSince and pillarDistribution so that both count the same tasks. Its single
// placeholder is the start moment, which must therefore come first in the arguments of any
// statement that begins its WHERE with it.
const QString completedSinceCondition
    = QStringLiteral("completed = 1 AND completed_at >= ? AND trashed_at IS NULL");

}  // namespace

qint64 completedSince(Database& db, const QDateTime& since)
{
    return count(db, QStringLiteral("SELECT COUNT(*) FROM task WHERE ") + completedSinceCondition,
        {RowTimestamp::bound(since)});
}

qint64 createdSince(Database& db, const QDateTime& since)
{
    return count(db, QStringLiteral("SELECT COUNT(*) FROM task WHERE created_at >= ? AND trashed_at IS NULL"),
        {RowTimestamp::bound(since)});
}

// Works in two passes, because a share needs the sum over all pillars. Counts of 6, 2 and 0 give a
// total of 8 and shares of 75, 25 and 0.
std::vector<PlanningContext::PillarShare> pillarDistribution(Database& db, const QDateTime& since)
{
    const std::vector<Folder> pillars
        = Folder::excludingInboxLike(Records::fetchAll<Folder>(db, QStringLiteral("ORDER BY sort_index ASC")));
    const QString homeCount = QStringLiteral("SELECT COUNT(*) FROM task WHERE ") + completedSinceCondition
        + QStringLiteral(" AND parentable_id = ? AND parentable_type = ?");
    std::vector<qint64> counts;
    qint64 total = 0;
    for (const Folder& pillar : pillars) {
        // Tasks filed directly under the pillar are counted first, then those of each of its
        // projects. The type is matched along with the id, so a task counts only for the kind of
        // parent it names.
        qint64 n = count(db, homeCount, {RowTimestamp::bound(since), pillar.id, QStringLiteral("Folder")});
        const std::vector<Project> projects
            = Records::fetchAll<Project>(db, QStringLiteral("WHERE folder_id = ?"), {pillar.id});
        for (const Project& project : projects)
            n += count(db, homeCount, {RowTimestamp::bound(since), project.id, QStringLiteral("Project")});
        counts.push_back(n);
        total += n;
    }
    std::vector<PlanningContext::PillarShare> shares;
    for (size_t i = 0; i < pillars.size(); ++i) {
        // Without completions every share is 0, which also avoids dividing by zero. The total
        // covers only tasks filed under the listed pillars, so completions without such a home do
        // not lower the shares.
        const double actual = total < 1 ? 0 : double(counts[i]) / double(total) * 100;
        shares.push_back({pillars[i].name, actual, pillars[i].percentage.value_or(0)});
    }
    return shares;
}

std::vector<PlanningContext::PlanCount> recurringUncommitted(Database& db)
{
    std::vector<PlanningContext::PlanCount> result;
    // Every "pinned" log row counts, so a task pinned twice is left out and one pinned three times
    // is in, even if all three fall on one day. Grouping by task id keeps tasks with equal titles
    // apart.
    const std::vector<Row> rows = db.fetchAll(QStringLiteral(
        "SELECT t.id, t.title, COUNT(*) AS plan_count FROM activity_log a JOIN task t ON t.id = a.task_id "
        "WHERE a.action = 'pinned' AND t.completed = 0 AND t.canceled = 0 AND t.trashed_at IS NULL "
        "GROUP BY t.id HAVING COUNT(*) >= 3 ORDER BY plan_count DESC LIMIT 5"));
    for (const Row& row : rows) {
        result.push_back({row.get<std::optional<QString>>(1).value_or(QStringLiteral("Untitled")),
            row.get<std::optional<qint64>>(2).value_or(0)});
    }
    return result;
}

// A pinned_type of 0 marks the Big 3. The comparison is on pinned_at, when the task was placed,
// not on the day it is planned for.
std::vector<WendrilTask> big3PlacedSince(Database& db, const QDateTime& since)
{
    return Records::fetchAll<WendrilTask>(db,
        QStringLiteral("WHERE pinned_type = 0 AND pinned_at >= ? AND trashed_at IS NULL"),
        {RowTimestamp::bound(since)});
}

qint64 activeTaskCount(Database& db)
{
    return count(db,
        QStringLiteral("SELECT COUNT(*) FROM task WHERE completed = 0 AND canceled = 0 AND archived = 0 "
                       "AND task_type IS NULL AND trashed_at IS NULL"),
        {});
}

// The end is exclusive, so with midnights as bounds a task planned at the next midnight belongs to
// the next day only.
std::vector<PlanningContext::TitleDone> sectionTitles(
    Database& db, qint64 section, const QDateTime& start, const QDateTime& end, std::optional<int> limit)
{
    QString tail = QStringLiteral("WHERE pinned_type = ? AND planned_at >= ? AND planned_at < ? "
                                  "AND trashed_at IS NULL ORDER BY sort_index_pinned ASC");
    // The arguments follow the order of the placeholders; the limit is appended last because its
    // clause ends the statement. Without a limit the whole section is returned.
    Arguments arguments{section, RowTimestamp::bound(start), RowTimestamp::bound(end)};
    if (limit) {
        tail += QStringLiteral(" LIMIT ?");
        arguments.push_back(qint64(*limit));
    }
    std::vector<PlanningContext::TitleDone> result;
    for (const WendrilTask& task : Records::fetchAll<WendrilTask>(db, tail, arguments))
        result.push_back({task.title, task.completed});
    return result;
}

std::vector<PlanningContext::StaleTask> staleTasks(Database& db, const QDateTime& now, const Calendar& calendar)
{
    // The LEFT JOIN keeps tasks that have no log rows; their MAX is NULL and COALESCE falls back
    // to the creation time. SQLite takes the 14-day bound from its own UTC clock, while `now`
    // serves the day count further down.
    const std::vector<Row> rows = db.fetchAll(QStringLiteral(
        "SELECT t.id, t.title, t.parentable_id, t.parentable_type, t.created_at, MAX(a.timestamp) AS last_activity "
        "FROM task t LEFT JOIN activity_log a ON a.task_id = t.id "
        "WHERE t.completed = 0 AND t.canceled = 0 AND t.trashed_at IS NULL GROUP BY t.id "
        "HAVING COALESCE(MAX(a.timestamp), t.created_at) < datetime('now', '-14 days') "
        "ORDER BY COALESCE(MAX(a.timestamp), t.created_at) ASC LIMIT 7"));
    std::vector<PlanningContext::StaleTask> result;
    // Returning here saves loading all folders and projects when nothing is stale.
    if (rows.empty())
        return result;
    QHash<QString, QString> pillarNames;
    for (const Folder& pillar : Records::fetchAll<Folder>(db))
        pillarNames.insert(pillar.id, pillar.name);
    QHash<QString, QString> projectPillars;
    // Maps each project straight to its pillar's name. A project without a folder, or with one
    // that was not loaded, gets no entry and its tasks end up as "Unassigned".
    for (const Project& project : Records::fetchAll<Project>(db)) {
        if (project.folderId && pillarNames.contains(*project.folderId))
            projectPillars.insert(project.id, pillarNames.value(*project.folderId));
    }
    for (const Row& row : rows) {
        // The indexes follow the SELECT list: 4 is the creation time, 5 the last activity. A
        // column that is NULL or cannot be parsed gives no value.
        const auto timeOf = [&](int index) -> std::optional<QDateTime> {
            const std::optional<QString> text = row.get<std::optional<QString>>(index);
            return text ? RowTimestamp::parse(*text) : std::nullopt;
        };
        // The last activity comes first, then the creation time, then `now`, which yields 0 days.
        const QDateTime since = timeOf(5).value_or(timeOf(4).value_or(now));
        // A moment later than `now` would give a negative count, so it is raised to 0.
        const qint64 days = std::max(0, calendar.daysBetween(since, now).value_or(0));
        const std::optional<QString> homeId = row.get<std::optional<QString>>(2);
        const std::optional<QString> homeType = row.get<std::optional<QString>>(3);
        QString pillar = QStringLiteral("Unassigned");
        // A missing parent, an unknown id or another parent type keeps the "Unassigned" default.
        if (homeId && !homeId->isEmpty() && homeType) {
            if (*homeType == QStringLiteral("Folder"))
                pillar = pillarNames.value(*homeId, pillar);
            else if (*homeType == QStringLiteral("Project"))
                pillar = projectPillars.value(*homeId, pillar);
        }
        result.push_back({row.get<std::optional<QString>>(1).value_or(QStringLiteral("Untitled")), days, pillar});
    }
    return result;
}

}  // namespace PlanningMetrics

}  // namespace wendril
