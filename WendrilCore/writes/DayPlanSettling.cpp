#include "writes/DayPlanWrites.h"

#include "coding/Records.h"
#include "database/TaskDirtyMarking.h"
#include "models/TaskDrag.h"
#include "sql/Database.h"

#include <QTimeZone>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace wendril::DayPlanWrites {

namespace {

const QString tickTick = QStringLiteral("ticktick");
const QString todoist = QStringLiteral("todoist");
const QString spawnedIdKey = QStringLiteral("tt_spawned_id");

// Keeps each lookup's argument list well below SQLite's variable limit.
constexpr qsizetype idChunkSize = 500;

constexpr qint64 secondsPerDay = 86400;

// The spawned occurrence's id a completed TickTick task names, if its
// integration data holds one as text.
std::optional<QString> spawnedId(const WendrilTask& task)
{
    if (!task.integrationMeta)
        return std::nullopt;
    const auto entry = task.integrationMeta->find(spawnedIdKey);
    if (entry == task.integrationMeta->end())
        return std::nullopt;
    return entry->second.stringValue();
}

// A plain new occurrence: an ordinary task (no task type at all: a note
// or any other type stays where the pull put it), open and unplaced.
bool isSpawnCandidate(const WendrilTask& task)
{
    return task.integrationType == tickTick && task.integrationRecurring && task.integrationId
        && !task.integrationId->isEmpty() && !task.pinnedType && task.plannedAt && !task.completed && !task.canceled
        && !task.archived && !task.trashedAt && !task.someday && !task.taskType;
}

// The spawn candidates among the tasks with the ids, by id. The query keeps
// only rows with an integration id and a planned day, which every candidate
// has: a first pull's new tasks are then checked without reading them all
// back, and a long list of ids goes in chunks.
std::vector<WendrilTask> fetchSpawnCandidates(Database& db, const QStringList& ids)
{
    std::vector<WendrilTask> candidates;
    for (qsizetype start = 0; start < ids.size(); start += idChunkSize) {
        const QStringList chunk = ids.mid(start, idChunkSize);
        Arguments arguments(chunk.begin(), chunk.end());
        const QString tail = QStringLiteral("WHERE id IN (%1) AND integration_id <> '' AND planned_at IS NOT NULL")
                                 .arg(QStringList(chunk.size(), QStringLiteral("?")).join(QLatin1Char(',')));
        for (WendrilTask& task : Records::fetchAll<WendrilTask>(db, tail, arguments)) {
            if (isSpawnCandidate(task))
                candidates.push_back(std::move(task));
        }
    }
    // In SQLite's order of ids, their UTF-8 bytes.
    std::sort(candidates.begin(), candidates.end(),
        [](const WendrilTask& a, const WendrilTask& b) { return a.id.toUtf8() < b.id.toUtf8(); });
    return candidates;
}

// The completed, untrashed tasks whose integration data names one of
// `spawnedIds` as the occurrence they spawned.
std::vector<WendrilTask> fetchPredecessors(Database& db, const QStringList& spawnedIds)
{
    QStringList marks;
    Arguments arguments;
    for (const QString& id : spawnedIds) {
        marks << QStringLiteral("?");
        arguments.push_back(id);
    }
    // Integration data that is not valid JSON yields no value and so no row.
    const QString tail = QStringLiteral(
        "WHERE CASE WHEN json_valid(integration_meta) THEN json_extract(integration_meta, '$.tt_spawned_id') END "
        "IN (%1) AND completed = 1 AND trashed_at IS NULL")
                             .arg(marks.join(QLatin1Char(',')));
    return Records::fetchAll<WendrilTask>(db, tail, arguments);
}

}  // namespace

QStringList droppedTaskIds(Database& db, const QStringList& payloadTexts)
{
    QStringList kept;
    for (const QString& id : TaskDrag::ids(payloadTexts)) {
        if (kept.contains(id))
            continue;
        const qint64 live =
            db.fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM task WHERE id = ? AND trashed_at IS NULL"), {id})
                .value_or(0);
        if (live >= 1)
            kept << id;
    }
    return kept;
}

std::optional<QString> droppedTaskId(Database& db, const QStringList& payloadTexts)
{
    const QStringList ids = droppedTaskIds(db, payloadTexts);
    if (ids.isEmpty())
        return std::nullopt;
    return ids.first();
}

std::optional<DayPageSection> seriesSection(std::optional<qint64> pinnedType)
{
    if (pinnedType == 0 || pinnedType == 1)
        return DayPageSection::other;
    if (pinnedType == 2)
        return DayPageSection::evening;
    return std::nullopt;
}

bool isPulledSameDay(
    const std::optional<QDateTime>& local, const std::optional<QDateTime>& incoming, const Calendar& calendar)
{
    if (!local && !incoming)
        return true;
    if (!local || !incoming)
        return false;
    if (calendar.day(*local) == calendar.day(*incoming))
        return true;
    // Some services send a plan day without time as midnight UTC: that names
    // the date itself, whatever the user's zone.
    if (incoming->toMSecsSinceEpoch() % (secondsPerDay * 1000) != 0)
        return false;
    return incoming->toTimeZone(QTimeZone::utc()).date() == calendar.day(*local);
}

bool isSamePinStamp(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b)
{
    if (!a && !b)
        return true;
    if (!a || !b)
        return false;
    return std::abs(a->msecsTo(*b)) < 1000;
}

bool repeatsOnSameRow(const WendrilTask& task)
{
    return task.integrationRecurring && (task.integrationType == tickTick || task.integrationType == todoist);
}

std::optional<WendrilTask> settlingPull(const WendrilTask& local, const WendrilTask& incoming, const Calendar& calendar)
{
    if (!local.pinnedType || !incoming.pinnedType)
        return std::nullopt;
    if (isPulledSameDay(local.plannedAt, incoming.plannedAt, calendar))
        return std::nullopt;
    // A different pin time means the section was set for the new day.
    if (!isSamePinStamp(local.pinnedAt, incoming.pinnedAt))
        return std::nullopt;

    WendrilTask settled = incoming;
    if (repeatsOnSameRow(incoming)) {
        // The service moved the same row on to the next occurrence: it keeps
        // its place, but only Big 3 changes (to Other).
        if (pinnedSection(incoming.pinnedType) != DayPageSection::big3)
            return std::nullopt;
        settled.pinnedType = qint64(DayPageSection::other);
    } else {
        settled.pinnedType.reset();
        settled.sortIndexPinned.reset();
        settled.pinnedAt.reset();
    }
    settled.markEdited(incoming);
    return settled;
}

QStringList placeSpawnedOccurrences(Database& db, const QSet<QString>& newIds, const QDateTime& now)
{
    if (newIds.isEmpty())
        return {};
    const std::vector<WendrilTask> candidates = fetchSpawnCandidates(db, QStringList(newIds.begin(), newIds.end()));
    if (candidates.empty())
        return {};

    QStringList spawnedIds;
    for (const WendrilTask& candidate : candidates)
        spawnedIds << *candidate.integrationId;

    std::map<QString, WendrilTask> predecessors;
    for (qsizetype start = 0; start < spawnedIds.size(); start += idChunkSize) {
        for (WendrilTask& row : fetchPredecessors(db, spawnedIds.mid(start, idChunkSize))) {
            if (newIds.contains(row.id) || row.integrationType != tickTick || !row.integrationMeta
                || row.integrationMeta->empty())
                continue;
            if (const std::optional<QString> key = spawnedId(row))
                predecessors.insert_or_assign(*key, std::move(row));
        }
    }

    QStringList placed;
    for (const WendrilTask& candidate : candidates) {
        const auto found = predecessors.find(*candidate.integrationId);
        if (found == predecessors.end())
            continue;
        const WendrilTask& predecessor = found->second;
        const std::optional<DayPageSection> section = seriesSection(predecessor.pinnedType);
        if (!section)
            continue;
        WendrilTask occurrence = candidate;
        occurrence.pinnedType = qint64(*section);
        occurrence.sortIndexPinned = predecessor.sortIndexPinned;
        occurrence.pinnedAt = now;
        occurrence.markEdited(candidate);
        TaskDirtyMarking::saveChangedColumns(db, candidate, occurrence);
        placed << candidate.id;
    }
    return placed;
}

}  // namespace wendril::DayPlanWrites
