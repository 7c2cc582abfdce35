#pragma once

#include "coding/KeyList.h"
#include "sql/Database.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace wendril {

// One thing the assistant remembers outside any thread: the user's custom
// instructions, a day's energy, a compacted summary of archived messages, a
// learned planning preference. One key list serves its row (table
// "ai_memory") and the object the sync engine pulls and pushes. A memory is
// identified by `id`; it has no equality of its own.
struct AIMemory {
    // The memory kinds the system writes. `type` is free text: any other
    // stored or pulled kind is read and kept as it is.
    struct MemoryType {
        static inline const QString user = QStringLiteral("user");  // custom instructions
        static inline const QString global = QStringLiteral("global");
        // A day's energy, id "daily-energy-<day>", content {"energy": ..., "date": ...}.
        static inline const QString daily = QStringLiteral("daily");
        static inline const QString weekly = QStringLiteral("weekly");
        static inline const QString sessionSummary = QStringLiteral("session_summary");
        static inline const QString planningPreference = QStringLiteral("planning_preference");
    };

    QString id;
    QString type;
    QString content;
    QDateTime createdAt;  // every memory query orders by it
    QDateTime updatedAt;
    bool isDirty = false;  // a local change waits for the push

    static constexpr const char* tableName = "ai_memory";
    static auto keys()
    {
        return std::make_tuple(field("id", &AIMemory::id), field("type", &AIMemory::type),
            field("content", &AIMemory::content), field("created_at", &AIMemory::createdAt),
            field("updated_at", &AIMemory::updatedAt), field<OrFalse>("is_dirty", &AIMemory::isDirty));
    }
};

// The planning-preference rows of the suggestion learning loop and the
// memory reads of the brief and the message store. The reads run in the
// caller's database access and throw its errors.
namespace AIMemories {

// The most planning-preference rows kept at once.
inline constexpr int loopPreferenceMax = 3;
// Ids of planning-preference rows are this prefix and the row's position, so
// every new set overwrites the rows of the one before.
inline const QString loopPreferenceIDPrefix = QStringLiteral("loop-pref-");

// The prefix followed by the index in decimal: "loop-pref-0", "loop-pref-12".
QString loopPreferenceID(int index);

// One row per line that is not blank once trimmed, the first
// `loopPreferenceMax` of them, in order: ids by position, the trimmed line as
// content, created and updated at `now`.
std::vector<AIMemory> makeLoopPreferenceRows(const QStringList& lines, const QDateTime& now, bool isDirty);

// The newest `limit` planning preferences, oldest of them first.
std::vector<AIMemory> fetchPlanningPreferences(Database& db, int limit);

// The newest `limit` weekly and session summaries, oldest of them first,
// followed by the newest `loopPreferenceMax` planning preferences as
// `fetchPlanningPreferences` gives them.
std::vector<AIMemory> fetchNewestCompactedSummaries(Database& db, int limit);

}  // namespace AIMemories

}  // namespace wendril
