#pragma once

#include "platform/Calendar.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace wendril {

class Database;

// One existing task offered to the assistant when it plans a day with the
// user, with the group it was taken from.
struct CandidateTask {
    // The groups of the pool, in the order they are merged and printed.
    enum class Bucket { Overdue, DeadlineSoon, OpenTail, PillarTop, InboxTop };

    QString id;
    QString title;
    std::optional<QString> pillar;  // the pillar it lives in, directly or through its project
    std::optional<QDateTime> dueAt;
    int ageDays = 0;  // whole calendar days since creation, never negative
    Bucket bucket = Bucket::Overdue;

    friend bool operator==(const CandidateTask&, const CandidateTask&) = default;

    static constexpr std::array<Bucket, 5> allBuckets = {
        Bucket::Overdue, Bucket::DeadlineSoon, Bucket::OpenTail, Bucket::PillarTop, Bucket::InboxTop};

    // The case name: "overdue", "deadlineSoon", "openTail", "pillarTop", "inboxTop".
    static QString rawValue(Bucket bucket);
    // Exactly one of the five case names, else absent.
    static std::optional<Bucket> bucketFromRawValue(const QString& raw);
};

// The short, ranked list of existing tasks the assistant chooses a day's
// Big 3 and Other tasks from: a few overdue tasks, tasks due within a week,
// the leftovers of unresolved earlier days, the newest tasks of each pillar
// and of the Inbox; never tasks untouched for `staleAfterDays` days.
namespace CandidatePool {

inline constexpr int defaultLimit = 40;
inline constexpr int staleAfterDays = 60;

inline constexpr std::array<CandidateTask::Bucket, 5> bucketOrder = CandidateTask::allBuckets;

// Groups of entries; `fetch` passes them in `bucketOrder`.
using Buckets = std::vector<std::vector<CandidateTask>>;

struct StaleExclusion {
    Buckets buckets;
    int hiddenCount = 0;  // distinct ids removed; one id removed from two groups counts once
};

// Every group keeps its order and loses the entries whose id is stale. An
// empty set changes nothing.
StaleExclusion excludingStale(const Buckets& buckets, const QSet<QString>& staleIds);

struct Assembly {
    std::vector<CandidateTask> pool;
    int truncatedCount = 0;  // distinct entries cut off by the limit
};

// The groups concatenated in bucket order, each id kept only at its first
// entry, cut to `limit` (0 or more).
Assembly assemble(const std::vector<CandidateTask>& overdue, const std::vector<CandidateTask>& deadlineSoon,
    const std::vector<CandidateTask>& openTail, const std::vector<CandidateTask>& pillarTop,
    const std::vector<CandidateTask>& inboxTop, int limit = defaultLimit);

// The pool as a prompt block: a header, then each non-empty group's heading
// and its tasks (`- "Title" (Pillar, 12d, due 2025-03-04, id: …)`), then a
// line for the tasks cut off and one for the stale tasks left out. Empty
// when there is nothing to say. The calendar only prints deadlines as days.
QString formattedBlock(
    const std::vector<CandidateTask>& pool, int truncatedCount, int hiddenStaleCount, const Calendar& calendar);

// The heading line of a group in the block ("Overdue:", …).
QString heading(CandidateTask::Bucket bucket);

struct Fetched {
    std::vector<CandidateTask> pool;  // at most `defaultLimit`
    int truncatedCount = 0;
    int hiddenStaleCount = 0;  // open tasks left out as stale
};

// Reads the pool inside the caller's read. `now` only ages the entries;
// `activeDay` is the start of the active day; `lastClosedDate` ("yyyy-MM-dd")
// bounds the leftovers of earlier days. Throws the database's errors; no
// partial pool.
Fetched fetch(Database& db, const QDateTime& now, const QDateTime& activeDay,
    const std::optional<QString>& lastClosedDate, const Calendar& calendar);

}  // namespace CandidatePool

}  // namespace wendril
