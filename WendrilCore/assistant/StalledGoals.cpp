/*
 * Picks the focus goals that have stalled, words the question about each and keeps a bounded list
 * of keys already asked. The functions in the StalledGoals namespace work on their arguments
 * alone; the preference store is touched by the ledger. takeUnasked() joins the two: it filters
 * the result of stalls() through unasked(), stores the grown list from recording() and returns
 * what is left. markerPart() and promptBlock() turn such a list into text for the assistant.
 */
#include "assistant/StalledGoals.h"

#include "platform/PreferenceStore.h"

#include <QStringList>

#include <algorithm>

namespace wendril {

QString GoalStall::key() const
{
    // The day count is left out on purpose: it grows daily and would make the same stall look new.
    // Goal G1 last moved on 2025-03-01 gives "G1@2025-03-01" for as long as it stands still.
    return goalId + QLatin1Char('@') + lastMovedDay;
}

QString GoalStall::question() const
{
    return QStringLiteral("Nothing moved on ") + shortTitle + QStringLiteral(" for ") + QString::number(days)
        + QStringLiteral(" days. What's in the way, and what's one step this week?");
}

namespace StalledGoals {

std::vector<GoalStall> stalls(const std::vector<GoalContextItem>& items)
{
    std::vector<GoalStall> result;
    for (const GoalContextItem& item : items) {
        // The limit is inclusive: 7 days without movement qualifies, 6 do not. Goals without the
        // focus flag are passed over however long they have rested.
        if (item.isFocus && item.daysSinceMoved >= stallDays)
            result.push_back(GoalStall{item.id, GoalContext::shortTitle(item.title, questionTitleLimit),
                item.daysSinceMoved, item.lastMoved.day});
    }
    return result;
}

bool ritualIncludesStalls(AISessionType type, bool weeklyReviewFolded, bool fastVariant)
{
    // Each ritual looks at one flag: the morning ignores weeklyReviewFolded, the evening ignores
    // fastVariant. Without a default case, compilers can warn when a new session type is not
    // handled here.
    switch (type) {
    case AISessionType::MorningPlanning: return !fastVariant;
    case AISessionType::EveningReview: return weeklyReviewFolded;
    case AISessionType::Onboarding: return false;
    }
    return false;
}

std::vector<GoalStall> unasked(const std::vector<GoalStall>& stalls, const QStringList& askedKeys)
{
    std::vector<GoalStall> result;
    for (const GoalStall& stall : stalls) {
        if (!askedKeys.contains(stall.key()))
            result.push_back(stall);
    }
    return result;
}

QStringList recording(const std::vector<GoalStall>& stalls, QStringList askedKeys, int limit)
{
    for (const GoalStall& stall : stalls) {
        const QString key = stall.key();
        // A key already present keeps its old place, so being seen again does not make it newer
        // for the trimming below.
        if (!askedKeys.contains(key))
            askedKeys << key;
    }
    // A negative limit counts as zero, which empties the list.
    const qsizetype kept = std::max(0, limit);
    if (askedKeys.size() > kept)
        askedKeys = askedKeys.mid(askedKeys.size() - kept);
    return askedKeys;
}

std::optional<QString> markerPart(const std::vector<GoalStall>& stalls)
{
    if (stalls.empty())
        return std::nullopt;
    QStringList entries;
    for (const GoalStall& stall : stalls)
        entries << stall.goalId + QStringLiteral(" since ") + stall.lastMovedDay;
    return QStringLiteral("stalled goals: ") + entries.join(QStringLiteral("; "));
}

QString promptBlock(const std::vector<GoalStall>& stalls, bool inWeeklyReview)
{
    if (stalls.empty())
        return {};
    // These step names point into the surrounding ritual prompt, so renumbering its steps calls
    // for the same change here.
    const QString place = inWeeklyReview ? QStringLiteral("in the weekly review, right after STEP W4")
                                         : QStringLiteral("after STEP 7 (the plan is applied) and before STEP 8");
    QStringList lines{QStringLiteral("<stalled_goals>"),
        QStringLiteral("Nothing linked to these focus goals was finished for ") + QString::number(stallDays)
            + QStringLiteral(" or more days. Ask about each goal once in this ritual, ") + place
            + QStringLiteral(". One goal per message, and ask exactly this question, word for word (it counts as "
                             "one question):")};
    // Each question carries its goal's id, because the answers below have the assistant pass that
    // id to create_task or update_goal.
    for (const GoalStall& stall : stalls)
        lines << QStringLiteral("- goal_id ") + stall.goalId + QStringLiteral(": \"") + stall.question()
                + QLatin1Char('"');
    lines << QStringLiteral("Then offer three answers as plain options:")
          << QStringLiteral("1. Add a step: once the user says the step, call create_task with the step as the "
                            "title and goal_id set to that goal's id. If they choose this without saying the "
                            "step, ask for the step first.")
          << QStringLiteral("2. Move to Later: call update_goal with that goal's id, year: null and is_focus: false.")
          << QStringLiteral("3. Keep as is: change nothing.")
          << QStringLiteral("Skip a goal the user unstarred, closed or moved to Later earlier in this ritual.")
          << QStringLiteral("On the fast path (\"just plan it\") this question is skipped: never ask it there.")
          << QStringLiteral("After the answer, move on. Never ask about the goal again in this ritual, never "
                            "bring it up outside a ritual, and never recap goals one by one.")
          << QStringLiteral("</stalled_goals>");
    return lines.join(QLatin1Char('\n'));
}

}  // namespace StalledGoals

QStringList StalledGoalLedger::askedKeys() const
{
    return defaults_.stringList(defaultsKey).value_or(QStringList());
}

std::vector<GoalStall> StalledGoalLedger::takeUnasked(const std::vector<GoalStall>& stalls)
{
    // Read once, so that filtering and recording start from the same list.
    const QStringList asked = askedKeys();
    std::vector<GoalStall> fresh = StalledGoals::unasked(stalls, asked);
    if (!fresh.empty())
        defaults_.setValue(defaultsKey, StalledGoals::recording(fresh, asked, StalledGoals::askedKeyLimit));
    return fresh;
}

}  // namespace wendril
