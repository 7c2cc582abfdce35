#pragma once

#include "models/TaskSuggestion.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

// How the user resolved a window of suggested tasks: counts by status, by
// source and by target section, the sources declined, and items declined
// again and again. The learning loop's prompt carries its text block.
struct SuggestionOutcomeSummary {
    struct GroupStat {
        QString key;
        qint64 accepted = 0;
        qint64 declined = 0;
        qint64 expired = 0;
        qint64 superseded = 0;

        // The user's explicit decisions.
        qint64 decisionCount() const { return accepted + declined; }
        qint64 total() const { return accepted + declined + expired + superseded; }
        // Accepted among the decisions; absent without decisions.
        std::optional<double> acceptRate() const;

        friend bool operator==(const GroupStat&, const GroupStat&) = default;
    };

    // One item declined at least twice: found by its source reference, else
    // by its title in lower case with single spaces.
    struct DeclinePattern {
        QString key;
        QString exampleTitle;  // the first declined one's
        QString source;
        qint64 count = 0;

        friend bool operator==(const DeclinePattern&, const DeclinePattern&) = default;
    };

    qint64 windowDays = 0;
    qint64 totalResolved = 0;
    qint64 accepted = 0;
    qint64 declined = 0;
    qint64 expired = 0;
    qint64 superseded = 0;
    std::vector<GroupStat> bySource;   // by total, most first, then by key
    std::vector<GroupStat> bySection;  // the same; "inbox" for suggestions without a section
    std::vector<GroupStat> declinedSources;               // by declines, most first, then by key
    std::vector<DeclinePattern> repeatedDeclinePatterns;  // by count, most first, then by key

    // Lines joined by line feeds, none at the end; sections without entries
    // are left out.
    QString formattedBlock() const;

    friend bool operator==(const SuggestionOutcomeSummary&, const SuggestionOutcomeSummary&) = default;
};

// Whether the learning loop is due, and where its window starts. Pure.
namespace SuggestionLoopGate {

inline constexpr qint64 cadenceDays = 7;
inline constexpr qint64 minResolved = 15;

// Enough resolved suggestions, and no run yet or the last one at least
// `cadenceDays` days ago (a last run in the future counts as not yet due).
bool shouldRun(const QDateTime& now, const std::optional<QDateTime>& lastRunAt, qint64 resolvedCount,
    qint64 cadenceDays = SuggestionLoopGate::cadenceDays, qint64 minResolved = SuggestionLoopGate::minResolved);

// `now` less `windowDays` × 86,400 seconds.
QDateTime windowStart(const QDateTime& now, qint64 windowDays);

}  // namespace SuggestionLoopGate

namespace SuggestionOutcomeSummarizer {

// Pending suggestions are skipped; the result does not depend on the order
// of `resolved` beyond which declined item gives a pattern its example.
SuggestionOutcomeSummary summarize(const std::vector<TaskSuggestion>& resolved, qint64 windowDays);

}  // namespace SuggestionOutcomeSummarizer

}  // namespace wendril
