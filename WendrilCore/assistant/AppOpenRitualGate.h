#pragma once

#include "assistant/ActiveRitual.h"
#include "models/TaskSuggestion.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

class Database;

// Whether a ritual trigger that asks not to interrupt an ongoing
// conversation is dropped, and whether the morning ritual may start by
// itself. A trigger without that request never asks. Pure.
namespace AppOpenRitualGate {

// How recent the last message must be for a conversation to count as ongoing.
inline constexpr double recentActivityWindow = 7200;

// True when the same ritual already runs for the same target day, or the
// last message is less than two hours old (a message time in the future
// counts as recent).
bool shouldSkip(const std::optional<QDateTime>& lastMessageTimestamp, const std::optional<ActiveRitual>& activeRitual,
    AISessionType triggerType, const QString& targetDay, const QDateTime& now);

bool shouldAutoTriggerMorning(bool isMorningDone, bool hasActiveRitual);

}  // namespace AppOpenRitualGate

// Whether the user finished planning the morning without the ritual, by
// resolving the morning brief's Big 3 suggestions.
namespace BriefCompletion {

// The brief's suggestions aimed at the Big 3 of a day ("yyyy-MM-dd"), in any
// status. Runs in the caller's read; throws the database's errors.
std::vector<TaskSuggestion> briefBig3ForDay(Database& db, const QString& dayString);

// Of the suggestions aimed at the Big 3 (others are ignored): none pending
// and at least one accepted. Declined, expired and superseded ones count as
// resolved but do not by themselves complete the morning. Pure.
bool isImplicitMorningCompletion(const std::vector<TaskSuggestion>& briefBig3ForDay);

}  // namespace BriefCompletion

}  // namespace wendril
