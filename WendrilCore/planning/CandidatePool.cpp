/*
 * Gathers open tasks from five sources and renders the result as text for a prompt. fetch queries
 * the sources, turns the rows into entries, then passes them through excludingStale and assemble,
 * which merge the groups by priority and cut the tail. formattedBlock prints such a pool together
 * with its two counts. The order of the groups matters throughout: it decides which entry of a
 * duplicated task survives, what the limit cuts first and how the text is laid out.
 */
#include "planning/CandidatePool.h"

#include "coding/Records.h"
#include "database/FolderQueries.h"
#include "database/TaskRequests.h"
#include "days/DayNavigation.h"
#include "database/TaskSearch.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "planning/CarryOverEngine.h"
#include "sql/Database.h"
#include "sql/SqlText.h"
#include "sql/SqlTraits.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace wendril {

// The pool's constant is printed in the prompt, the other belongs to the staleness query; if they
// differed, the text would name a wrong number of days.
static_assert(CandidatePool::staleAfterDays == TaskStaleness::staleAfterDays,
    "the pool's stale threshold is the one the stale query uses");

QString CandidateTask::rawValue(Bucket bucket)
{
    switch (bucket) {
    case Bucket::Overdue: return QStringLiteral("overdue");
    case Bucket::DeadlineSoon: return QStringLiteral("deadlineSoon");
    case Bucket::OpenTail: return QStringLiteral("openTail");
    case Bucket::PillarTop: return QStringLiteral("pillarTop");
    case Bucket::InboxTop: return QStringLiteral("inboxTop");
    }
    return {};
}

std::optional<CandidateTask::Bucket> CandidateTask::bucketFromRawValue(const QString& raw)
{
    // Parsing goes through rawValue, so both directions share one spelling; a new bucket must join
    // allBuckets or its text is never recognized.
    for (Bucket bucket : allBuckets) {
        if (rawValue(bucket) == raw)
            return bucket;
    }
    return std::nullopt;
}

namespace CandidatePool {

namespace {

// Fixed by the pool's shape: how far ahead "due soon" looks, how far back
// the leftovers go, and how many entries each group may add.
constexpr int dueSoonDays = 7;
constexpr int carryLookbackDays = 7;
// The limits apply inside the queries, before assemble drops duplicates, so a group may end up
// adding fewer entries than its limit.
constexpr int overdueLimit = 10;
constexpr int deadlineSoonLimit = 10;
constexpr int perPillarLimit = 3;
constexpr int inboxLimit = 5;

// Tasks still to do: not finished, let go, archived, in Someday, trashed,
// a note, or waiting on someone.
QStringList openConditions()
{
    return {QStringLiteral("completed = 0"), QStringLiteral("canceled = 0"), QStringLiteral("archived = 0"),
        QStringLiteral("someday = 0"), QStringLiteral("task_type IS NULL"), QStringLiteral("trashed_at IS NULL"),
        TaskRequests::excludingWaitingSQL()};
}

// Open and touched within the stale threshold.
TaskRequest liveRequest(const QString& ordering)
{
    // The stale filter sits in the query so that stale rows do not use up a group's limit. SQL's
    // NOT IN is never true when its subquery yields a NULL, so the id query must return none.
    TaskRequest request{openConditions(), {}, ordering, {}};
    return request.filtered(QStringLiteral("id NOT IN (") + TaskStaleness::staleIdsSQL() + QStringLiteral(")"));
}

// Whole days from `from` to `to` by the calendar's wall clock; 0 when
// negative or not computable.
int wholeDays(const QDateTime& from, const QDateTime& to, const Calendar& calendar)
{
    std::optional<int> days = calendar.daysBetween(from, to);
    if (!days)
        return 0;
    // A day not yet complete by the wall clock does not count.
    const std::optional<QDateTime> reached = calendar.addingDays(from, *days);
    // Created Monday 18:00, now Wednesday 09:00: a count of 2 gives Wednesday 18:00, which is
    // later than now, so the age is 1.
    if (reached && *reached > to)
        --*days;
    return std::max(*days, 0);
}

// Both maps lead straight to a pillar's name: fetch stores a project's id with the name of its
// folder, so of() needs one lookup. A task whose home is in neither map has no pillar.
struct PillarNames {
    QHash<QString, QString> byFolderId;
    QHash<QString, QString> byProjectId;

    std::optional<QString> of(const WendrilTask& task) const
    {
        if (!task.parentableId || task.parentableId->isEmpty())
            return std::nullopt;
        const QHash<QString, QString>* names = nullptr;
        if (task.parentableType == QStringLiteral("Folder"))
            names = &byFolderId;
        else if (task.parentableType == QStringLiteral("Project"))
            names = &byProjectId;
        if (!names)
            return std::nullopt;
        const auto found = names->constFind(*task.parentableId);
        if (found == names->constEnd())
            return std::nullopt;
        return *found;
    }
};

std::vector<CandidateTask> entries(const std::vector<WendrilTask>& tasks, CandidateTask::Bucket bucket,
    const PillarNames& pillars, const QDateTime& now, const Calendar& calendar)
{
    std::vector<CandidateTask> result;
    result.reserve(tasks.size());
    // The initializer is positional, so it must follow the field order of CandidateTask.
    for (const WendrilTask& task : tasks)
        result.push_back(CandidateTask{
            task.id, task.title, pillars.of(task), task.dueAt, wholeDays(task.createdAt, now, calendar), bucket});
    return result;
}

}  // namespace

StaleExclusion excludingStale(const Buckets& buckets, const QSet<QString>& staleIds)
{
    if (staleIds.isEmpty())
        return {buckets, 0};
    StaleExclusion result;
    QSet<QString> removed;
    for (const std::vector<CandidateTask>& bucket : buckets) {
        std::vector<CandidateTask> kept;
        for (const CandidateTask& entry : bucket) {
            if (staleIds.contains(entry.id))
                removed.insert(entry.id);
            else
                kept.push_back(entry);
        }
        // A group that lost all its entries is still added, because fetch picks the groups by
        // position, 0 to 4.
        result.buckets.push_back(std::move(kept));
    }
    result.hiddenCount = int(removed.size());
    return result;
}

Assembly assemble(const std::vector<CandidateTask>& overdue, const std::vector<CandidateTask>& deadlineSoon,
    const std::vector<CandidateTask>& openTail, const std::vector<CandidateTask>& pillarTop,
    const std::vector<CandidateTask>& inboxTop, int limit)
{
    Assembly result;
    QSet<QString> seen;
    // The first entry wins, so a task that is both overdue and in the Inbox is listed as overdue.
    for (const std::vector<CandidateTask>* bucket : {&overdue, &deadlineSoon, &openTail, &pillarTop, &inboxTop}) {
        for (const CandidateTask& entry : *bucket) {
            if (seen.contains(entry.id))
                continue;
            seen.insert(entry.id);
            result.pool.push_back(entry);
        }
    }
    // A negative limit becomes 0; converted directly, it would turn into a huge unsigned cap and
    // nothing would be cut.
    const std::size_t cap = std::size_t(std::max(limit, 0));
    // The cut takes the end of the list, so the last groups lose entries first: 49 entries with a
    // limit of 40 lose the last 9, and truncatedCount is 9.
    if (result.pool.size() > cap) {
        result.truncatedCount = int(result.pool.size() - cap);
        result.pool.resize(cap);
    }
    return result;
}

QString heading(CandidateTask::Bucket bucket)
{
    switch (bucket) {
    case CandidateTask::Bucket::Overdue: return QStringLiteral("Overdue:");
    // The 7 in the text repeats dueSoonDays and must change with it.
    case CandidateTask::Bucket::DeadlineSoon: return QStringLiteral("Due within 7 days:");
    case CandidateTask::Bucket::OpenTail: return QStringLiteral("Unfinished from recent days:");
    case CandidateTask::Bucket::PillarTop: return QStringLiteral("Pillar backlog (newest first):");
    case CandidateTask::Bucket::InboxTop: return QStringLiteral("Inbox (newest):");
    }
    return {};
}

QString formattedBlock(
    const std::vector<CandidateTask>& pool, int truncatedCount, int hiddenStaleCount, const Calendar& calendar)
{
    const QString staleSentence = QStringLiteral(" open task(s) untouched for %1+ days are left out \u2014 cleanup "
                                                 "material, not priorities; the weekly review handles them")
                                      .arg(staleAfterDays);
    if (pool.empty()) {
        if (hiddenStaleCount < 1)
            return {};
        return QStringLiteral("Candidate task pool: empty. %1%2.").arg(hiddenStaleCount).arg(staleSentence);
    }
    QStringList lines{QStringLiteral(
        "Candidate task pool (propose the Big 3 and Other tasks FROM these; ids are ready for pin_task):")};
    // Goes through the pool once per bucket, so tasks are grouped even when the pool itself is
    // not; the heading waits for the first match, so an empty group prints none.
    for (CandidateTask::Bucket bucket : bucketOrder) {
        bool headed = false;
        for (const CandidateTask& task : pool) {
            if (task.bucket != bucket)
                continue;
            if (!headed) {
                lines << heading(bucket);
                headed = true;
            }
            QStringList facts;
            if (task.pillar && !task.pillar->isEmpty())
                facts << *task.pillar;
            facts << QStringLiteral("%1d").arg(task.ageDays);
            if (task.dueAt)
                facts << QStringLiteral("due ") + DayNavigation::dayString(*task.dueAt, calendar);
            facts << QStringLiteral("id: ") + task.id;
            // Both values go into one arg() call, which replaces them in a single pass; with
            // chained calls a "%2" in a title would be taken as a placeholder.
            lines << QStringLiteral("- \"%1\" (%2)").arg(task.title, facts.join(QStringLiteral(", ")));
        }
    }
    if (truncatedCount >= 1)
        lines << QStringLiteral("(+%1 more not shown \u2014 use search_tasks if none of the above fit)").arg(truncatedCount);
    if (hiddenStaleCount >= 1)
        lines << QStringLiteral("(%1%2)").arg(hiddenStaleCount).arg(staleSentence);
    return lines.join(QLatin1Char('\n'));
}

Fetched fetch(Database& db, const QDateTime& now, const QDateTime& activeDay,
    const std::optional<QString>& lastClosedDate, const Calendar& calendar)
{
    using Bucket = CandidateTask::Bucket;
    // Exclusive end: with 4 March as the active day, a task due on 10 March is included and one
    // due at the start of 11 March is not. The fallback counts seven days of 86400 seconds.
    const QDateTime horizon
        = calendar.addingDays(activeDay, dueSoonDays).value_or(activeDay.addSecs(qint64(dueSoonDays) * 86400));

    const std::vector<Folder> folders = FolderQueries::livePillarsInOrder(db);
    PillarNames pillars;
    for (const Folder& folder : folders)
        pillars.byFolderId.insert(folder.id, folder.name);
    const std::vector<Project> projects = Records::fetchAll<Project>(db);
    for (const Project& project : projects) {
        if (project.folderId && pillars.byFolderId.contains(*project.folderId))
            pillars.byProjectId.insert(project.id, pillars.byFolderId.value(*project.folderId));
    }

    const QSet<QString> staleIds = TaskStaleness::staleIds(db);
    TaskRequest staleOpen{openConditions(), {}, {}, {}};
    // Counts the open stale tasks in the whole database, not just those that would have reached a
    // group; this is the number the prompt reports.
    const int hiddenStaleCount = int(
        staleOpen.filtered(QStringLiteral("id IN (") + TaskStaleness::staleIdsSQL() + QStringLiteral(")"))
            .fetchCount(db));

    // Latest deadline first, so the limit keeps the most recently missed tasks. The next query
    // starts at activeDay, so no deadline falls into both.
    const std::vector<WendrilTask> overdue
        = liveRequest(QStringLiteral("due_at DESC"))
              .filtered(TaskPredicate{QStringLiteral("due_at IS NOT NULL AND due_at < ?"), {RowTimestamp::bound(activeDay)}})
              .fetchAll(db, overdueLimit);
    const std::vector<WendrilTask> deadlineSoon
        = liveRequest(QStringLiteral("due_at ASC"))
              .filtered(TaskPredicate{
                  QStringLiteral("due_at >= ? AND due_at < ?"), {RowTimestamp::bound(activeDay), RowTimestamp::bound(horizon)}})
              .fetchAll(db, deadlineSoonLimit);
    // These rows come without the stale filter, which is why excludingStale has to run on the
    // entries later.
    const std::vector<WendrilTask> openTail
        = CarryOverEngine::computeCandidates(db, activeDay, lastClosedDate, carryLookbackDays, calendar);

    std::vector<WendrilTask> pillarTop;
    for (const Folder& folder : Folder::excludingInboxLike(folders)) {
        // Holds the folder's id and then its projects' ids, one argument for each placeholder;
        // with two projects the IN list has three. The newest tasks are taken over the whole
        // pillar, not per project.
        Arguments homeIds{folder.id};
        for (const Project& project : projects) {
            if (project.folderId == folder.id)
                homeIds.push_back(project.id);
        }
        const std::vector<WendrilTask> newest
            = liveRequest(QStringLiteral("created_at DESC"))
                  .filtered(TaskPredicate{
                      QStringLiteral("parentable_id IN (") + SqlText::placeholders(qsizetype(homeIds.size())) + QStringLiteral(")"),
                      homeIds})
                  .fetchAll(db, perPillarLimit);
        pillarTop.insert(pillarTop.end(), newest.begin(), newest.end());
    }
    const std::vector<WendrilTask> inboxTop = liveRequest(QStringLiteral("created_at DESC"))
                                                  .filtered(TaskRequests::inboxParentablePredicate())
                                                  .fetchAll(db, inboxLimit);

    // The groups must stand in bucketOrder, since they are read back by index.
    const StaleExclusion fresh = excludingStale(
        {
            entries(overdue, Bucket::Overdue, pillars, now, calendar),
            entries(deadlineSoon, Bucket::DeadlineSoon, pillars, now, calendar),
            entries(openTail, Bucket::OpenTail, pillars, now, calendar),
            entries(pillarTop, Bucket::PillarTop, pillars, now, calendar),
            entries(inboxTop, Bucket::InboxTop, pillars, now, calendar),
        },
        staleIds);
    const Assembly assembly = assemble(fresh.buckets[0], fresh.buckets[1], fresh.buckets[2], fresh.buckets[3],
        fresh.buckets[4], defaultLimit);
    return Fetched{assembly.pool, assembly.truncatedCount, hiddenStaleCount};
}

}  // namespace CandidatePool

}  // namespace wendril
