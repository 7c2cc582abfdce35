/*
 * Answers two questions from plain values: whether a ritual trigger should give way to what is
 * already going on, and whether the morning's Big 3 suggestions amount to a finished plan. Only
 * briefBig3ForDay touches the database; its rows are the input isImplicitMorningCompletion
 * expects.
 */
#include "assistant/AppOpenRitualGate.h"

#include "coding/Records.h"
#include "sql/Database.h"

namespace wendril {

namespace AppOpenRitualGate {

bool shouldSkip(const std::optional<QDateTime>& lastMessageTimestamp, const std::optional<ActiveRitual>& activeRitual,
    AISessionType triggerType, const QString& targetDay, const QDateTime& now)
{
    // A ritual of the same type for another day does not skip by itself; the age of the last
    // message then decides.
    if (activeRitual && activeRitual->type == triggerType && activeRitual->targetDay == targetDay)
        return true;
    if (lastMessageTimestamp) {
        const double age = double(lastMessageTimestamp->msecsTo(now)) / 1000.0;
        // The limit is exclusive: an age of 7199.5 seconds skips, exactly 7200 does not.
        return age < recentActivityWindow;
    }
    return false;
}

bool shouldAutoTriggerMorning(bool isMorningDone, bool hasActiveRitual)
{
    return !isMorningDone && !hasActiveRitual;
}

}  // namespace AppOpenRitualGate

namespace BriefCompletion {

std::vector<TaskSuggestion> briefBig3ForDay(Database& db, const QString& dayString)
{
    return Records::fetchAll<TaskSuggestion>(db, QStringLiteral("WHERE date = ? AND source = ? AND target_section = ?"),
        {dayString, SuggestionSource::brief().rawValue(), TaskSuggestion::TargetSection::big3});
}

bool isImplicitMorningCompletion(const std::vector<TaskSuggestion>& briefBig3ForDay)
{
    bool any = false;
    bool accepted = false;
    for (const TaskSuggestion& suggestion : briefBig3ForDay) {
        if (suggestion.targetSection != TaskSuggestion::TargetSection::big3)
            continue;
        any = true;
        // One pending suggestion settles the answer whatever the others say: accepted plus
        // declined gives true, accepted plus pending gives false, and an empty list gives false.
        if (suggestion.status == SuggestionStatus::Pending)
            return false;
        if (suggestion.status == SuggestionStatus::Accepted)
            accepted = true;
    }
    return any && accepted;
}

}  // namespace BriefCompletion

}  // namespace wendril
