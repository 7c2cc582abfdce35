#pragma once

#include <QSet>
#include <QString>

#include <array>
#include <optional>

namespace wendril {

// What the brief engine does after a brief run for a day failed: try again
// after a delay, wait for the network, or give up for now. A plain value the
// engine keeps and changes through the operations below; it schedules
// nothing itself. Only failures whose sentence is transient are retried, at
// most twice a day, after 30 and then 300 seconds. A granted retry is counted
// when it comes due, so a day sees at most three runs caused by transient
// failures, and a success on the same day does not give retries back.
//
// The engine's side of the contract:
// 1. After a failed run, `runFailed`; on `retry` schedule one retry of that
//    day after the delay (replacing one already scheduled); on the other
//    answers schedule nothing.
// 2. After a run without failure (a brief written, or the day skipped as
//    empty), `runSucceeded`, and cancel a scheduled retry.
// 3. When a scheduled retry comes due, run again only if `retryDue` says so.
// 4. When the network comes back, `networkBecameReachable`; treat `retry`
//    as in step 1.
struct BriefRetryPolicy {
    // The answer to a failure or to the network coming back.
    struct Decision {
        enum class Kind { Retry, WaitForNetwork, Stop };
        Kind kind = Kind::Stop;
        double delaySeconds = 0;  // Retry only

        static Decision retry(double afterSeconds) { return {Kind::Retry, afterSeconds}; }
        static Decision waitForNetwork() { return {Kind::WaitForNetwork, 0}; }
        static Decision stop() { return {Kind::Stop, 0}; }

        friend bool operator==(const Decision&, const Decision&) = default;
    };

    static constexpr int maxRetries = 2;
    // The delay of a retry is `delays[retriesUsed]` when it is granted.
    static constexpr std::array<double, maxRetries> delays = {30, 300};

    std::optional<QString> day;     // the day ("yyyy-MM-dd") whose failures are counted
    qint64 retriesUsed = 0;         // retries of `day` that came due and ran
    bool waitingForNetwork = false;  // a retry of `day` waits for the network

    Decision runFailed(const QString& runDay, const QString& failure, bool networkReachable);
    void runSucceeded(const QString& runDay);
    // Whether the retry scheduled for `retryDay` runs now.
    bool retryDue(const QString& retryDay, const QString& activeDay, bool networkReachable);
    Decision networkBecameReachable(const QString& activeDay);

    // The failure sentences of failures expected to pass (time-outs, lost or
    // missing connections, rate limits, overloads, server errors), taken
    // from the failure classification so the two stay in step. Built once.
    static const QSet<QString>& transientMessages();
    // Exact, case-sensitive membership of the whole text.
    static bool isTransient(const QString& failure);

    friend bool operator==(const BriefRetryPolicy&, const BriefRetryPolicy&) = default;
};

// Whether a day is worth a brief at all: an empty day is stored as skipped
// without a model call. Pure.
namespace BriefWakeGate {

struct Input {
    qint64 plannedTodayCount = 0;
    qint64 overdueCount = 0;
    qint64 eventsTodayCount = 0;
    qint64 connectedMCPCount = 0;  // connected connectors may report findings
    qint64 pendingSuggestionCount = 0;

    friend bool operator==(const Input&, const Input&) = default;
};

// True when any count is above 0 (negative counts count as nothing).
bool shouldGenerate(const Input& input);

// The same question asked of the nudge chips' counts.
bool hasChipWakeSignal(bool plannedToday, qint64 dueTodayCount, qint64 overdueCount, qint64 eventCount,
    qint64 pendingCarryCount);

}  // namespace BriefWakeGate

}  // namespace wendril
