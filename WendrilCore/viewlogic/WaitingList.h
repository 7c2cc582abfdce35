#pragma once

#include "database/FollowUpQueries.h"
#include "models/FollowUp.h"

#include <QLocale>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace wendril {

// One person on the Waiting page with the follow-ups waiting on them.
struct WaitingGroup {
    QString person;  // as written on the entry with the latest follow-up day
    std::vector<WaitingEntry> entries;  // latest day first, then latest created

    // The person in lower case: names differing only in case are one person.
    QString id() const { return person.toLower(); }
    // The first entry's day, or empty for no entries.
    QString newestDay() const { return entries.empty() ? QString() : entries.front().followUpOn(); }

    friend bool operator==(const WaitingGroup&, const WaitingGroup&) = default;
};

namespace WaitingList {

// The entries by person (names compared in lower case), each group latest
// day first; groups by their latest day, then by person in the locale's
// case-insensitive order.
std::vector<WaitingGroup> groups(const std::vector<WaitingEntry>& entries, const QLocale& locale = QLocale());

}  // namespace WaitingList

// The answers a follow-up row offers, in this order.
enum class FollowUpRowAction { Done, ChaseAgain, TakeItBack, Drop };

namespace FollowUpRowActions {

inline constexpr std::array<FollowUpRowAction, 4> allCases = {
    FollowUpRowAction::Done, FollowUpRowAction::ChaseAgain, FollowUpRowAction::TakeItBack, FollowUpRowAction::Drop};

// "done", "chaseAgain", "takeItBack", "drop".
QString rawValue(FollowUpRowAction action);
// Exact and case-sensitive.
std::optional<FollowUpRowAction> fromRawValue(const QString& raw);
// "Done", "Chase again", "Take it back", "Let go".
QString label(FollowUpRowAction action);
// The state the follow-up closes with; absent when it stays open (Chase again).
std::optional<FollowUpState> closingState(FollowUpRowAction action);

}  // namespace FollowUpRowActions

// The phrases of the compact summary of what is left over, and its spoken form.
namespace LeftoversSummary {

// "3 left <sourcePhrase>"; absent below 1.
std::optional<QString> carryPhrase(int count, const QString& sourcePhrase);
// "2 to follow up"; absent below 1.
std::optional<QString> followUpPhrase(int count);
// The phrases present, the waiting summary whenever given (even empty), and
// "expanded" or "collapsed", joined with ", ".
QString accessibilityLabel(int carryCount, const QString& sourcePhrase, int followUpCount,
    const std::optional<QString>& waitingSummary, bool isExpanded);

}  // namespace LeftoversSummary

}  // namespace wendril
