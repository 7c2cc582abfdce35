#pragma once

#include "assistant/ActiveRitual.h"
#include "assistant/SkillLoader.h"
#include "assistant/StalledGoals.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <vector>

namespace wendril::PemmoPromptBuilder {

// The builder a chat uses.
enum class Kind { MorningPlanning, EveningReview, TaskSession, Conversation, Fallback };

// Picks the builder from the session's type ("ritual", "task",
// "conversation", ...) and the ritual running in the planning thread.
Kind kind(const QString& sessionType, const QString& sessionId, const std::optional<ActiveRitual>& activeRitual);

// What the session manager gathered for a ritual prompt. Empty texts leave
// their optional blocks out.
struct RitualInput {
    QString planningContext;
    QString customInstructions;
    QString compactedSummaries;  // summaries of archived older messages
    QString ritualTrigger;       // the newest ritual trigger message
    bool includeWeeklyReview = false;
    bool askWrapUpTime = false;  // morning only: ask for the wind-down hour
    std::vector<GoalStall> stalledGoals;
    QString pastItsDayBlock;
    QString weekReviewBlock;
    QString todaySummary;  // evening only: the reviewed day's plan
    QDateTime currentTime;
};

// The prompts, one per kind of chat. Every formatter uses `calendar`'s time
// zone and locale; none fails.
QString morningPlanning(const RitualInput& input, const Calendar& calendar);
QString eveningReview(const RitualInput& input, const Calendar& calendar);
QString taskSession(
    const QString& taskContext, const QString& customInstructions, const QDateTime& now, const Calendar& calendar);
QString conversation(
    const QString& planningContext, const QString& customInstructions, const QDateTime& now, const Calendar& calendar);
QString fallback(const QString& customInstructions, const QDateTime& now, const Calendar& calendar);

// The skills list appended after a prompt; empty for no skills.
QString skillsDescriptionBlock(const std::vector<SkillLoader::DiscoveredSkill>& skills);

// "[Sent Monday 14:05]": the marker of a replayed user turn, in English
// whatever the user's locale, in the given time zone.
QString userTurnTimestamp(const QDateTime& moment, const QTimeZone& timeZone);

// The computed pieces of the prompts.
QString clockBlock(const QDateTime& now, const Calendar& calendar);
QString w1Step(const QString& block);
QString w3HandOff(const QDateTime& currentTime, const Calendar& calendar);
QString pastItsDayStep(const QString& block);

// The persona and working principles; built once.
const QString& coreIdentity();

}  // namespace wendril::PemmoPromptBuilder
