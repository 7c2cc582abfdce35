/*
 * Builds planning-preference rows from lines of text and reads stored memories back. The reads
 * pick the newest rows in the database and then reverse them, so the limit drops old memories
 * while the caller still gets the rest in time order.
 */
#include "models/AIMemory.h"

#include "coding/Records.h"

#include <algorithm>

namespace wendril::AIMemories {

QString loopPreferenceID(int index)
{
    return loopPreferenceIDPrefix + QString::number(index);
}

std::vector<AIMemory> makeLoopPreferenceRows(const QStringList& lines, const QDateTime& now, bool isDirty)
{
    std::vector<AIMemory> rows;
    for (const QString& line : lines) {
        if (int(rows.size()) == loopPreferenceMax)
            break;
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        // Counts rows kept, not lines read, so ids have no gaps: "a", " ", "b" give loop-pref-0
        // and loop-pref-1.
        const int position = int(rows.size());
        rows.push_back(AIMemory{.id = loopPreferenceID(position),
            .type = AIMemory::MemoryType::planningPreference,
            .content = trimmed,
            .createdAt = now,
            .updatedAt = now,
            .isDirty = isDirty});
    }
    return rows;
}

namespace {
// Equal creation times fall back to the id so that a result never shuffles
// between two reads.
const QString newestFirst = QStringLiteral("ORDER BY created_at DESC, id DESC LIMIT ?");

std::vector<AIMemory> oldestFirst(std::vector<AIMemory> newest)
{
    std::reverse(newest.begin(), newest.end());
    return newest;
}
}  // namespace

std::vector<AIMemory> fetchPlanningPreferences(Database& db, int limit)
{
    // Rows made together share a creation time, so the id decides: they are read as loop-pref-2,
    // 1, 0 and reversed to 0, 1, 2.
    return oldestFirst(Records::fetchAll<AIMemory>(db, QStringLiteral("WHERE type = ? ") + newestFirst,
        {AIMemory::MemoryType::planningPreference, limit}));
}

std::vector<AIMemory> fetchNewestCompactedSummaries(Database& db, int limit)
{
    std::vector<AIMemory> memories = oldestFirst(Records::fetchAll<AIMemory>(db,
        QStringLiteral("WHERE type IN (?, ?) ") + newestFirst,
        {AIMemory::MemoryType::weekly, AIMemory::MemoryType::sessionSummary, limit}));
    // Appended after the reversal and not counted in `limit`: a limit of 5 can return 8 memories.
    std::vector<AIMemory> preferences = fetchPlanningPreferences(db, loopPreferenceMax);
    memories.insert(memories.end(), std::make_move_iterator(preferences.begin()),
        std::make_move_iterator(preferences.end()));
    return memories;
}

}  // namespace wendril::AIMemories
