/*
 * Turns one day's snapshot into the plain text the model reads, and picks the goals that feed it.
 * goalSignal splits goal items into focus goals and a capped list of other titles. formattedBlock
 * then writes a day line and a capacity line, followed by the sections that have content, so an
 * empty section leaves neither a header nor a blank line. BriefGoalLink::focusGoalIds applies the
 * same isFocus test as formattedBlock, which keeps the ids offered to the model and the ids handed
 * to validation in step.
 */
#include "assistant/BriefInput.h"

#include <cmath>

namespace wendril {

namespace {

// Fixed notation keeps the decimal even for whole numbers, so 3 prints as "3.0" and 2.5 as "2.5".
QString oneDecimal(double value) { return QString::number(value, 'f', 1); }

// Whole percent, halves away from zero.
QString wholePercent(double value) { return QString::number(qint64(std::round(value))); }

// Compares the unrounded shares, with a dead band of one point on either side. Against a target of
// 30, an actual 29 is "on target", while 28.9 is "behind" although the line shows 29% for both.
QString pillarStatus(const BriefInput::PillarItem& pillar)
{
    if (pillar.targetPercent - pillar.actualPercent > 1)
        return QStringLiteral("behind");
    if (pillar.actualPercent - pillar.targetPercent > 1)
        return QStringLiteral("ahead");
    return QStringLiteral("on target");
}

}  // namespace

// Inside the initializers the name in parentheses is the parameter and the one outside is the
// member, so each value is moved from its own parameter. The body must not read the moved
// parameters.
BriefInput::BriefInput(QString dayString, std::vector<CandidateTask> candidates, qint64 candidatesTruncated,
    std::vector<GoalContextItem> goals, QStringList otherGoalTitles, std::vector<PillarItem> pillars,
    std::vector<CarryItem> carryOver, std::vector<EventItem> events, PlanningSlice planning,
    QStringList memorySummaries, qint64 wrapUpHour, std::vector<ConnectorFinding> connectorFindings,
    QStringList droppedSources)
    : dayString(std::move(dayString)), candidates(std::move(candidates)), candidatesTruncated(candidatesTruncated),
      goals(std::move(goals)), otherGoalTitles(std::move(otherGoalTitles).mid(0, otherGoalTitleLimit)),
      pillars(std::move(pillars)), carryOver(std::move(carryOver)), events(std::move(events)), planning(planning),
      memorySummaries(std::move(memorySummaries)), wrapUpHour(wrapUpHour),
      connectorFindings(std::move(connectorFindings)), droppedSources(std::move(droppedSources))
{
}

// A focus item is taken whatever its year. Another item needs a year no later than currentYear:
// with 2030 as the current year, 2029 and 2030 are kept, while 2031 or no year is dropped. Input
// order decides which titles fill the 10 places.
BriefInput::GoalSignal BriefInput::goalSignal(const std::vector<GoalContextItem>& items, int currentYear)
{
    GoalSignal signal;
    for (const GoalContextItem& item : items) {
        // The focus test comes first, so focus goals are still collected after the title list is
        // full.
        if (item.isFocus)
            signal.goals.push_back(item);
        else if (item.year && *item.year <= currentYear && signal.otherGoalTitles.size() < otherGoalTitleLimit)
            signal.otherGoalTitles << item.title;
    }
    return signal;
}


QString BriefInput::formattedBlock(const Calendar& calendar) const
{
    QStringList lines;
    lines << QStringLiteral("Day: ") + dayString;

    // The several-argument form of arg fills all markers in one pass, so text put in for one
    // marker is not searched for further markers. It takes strings, hence the conversions.
    QString capacity = QStringLiteral("Capacity: %1 tasks planned (%2 Big 3 filled), ~%3h free, %4 meetings (%5h busy, "
                                      "overlaps counted once)")
                           .arg(QString::number(planning.plannedTodayCount), QString::number(planning.big3FilledCount),
                               oneDecimal(planning.freeHoursToday), QString::number(planning.meetingCount),
                               oneDecimal(planning.meetingHours));
    // Own blocks are named apart from meetings, and the phrase is left out at 0, so the model does
    // not read task time as busy time.
    if (planning.focusHours > 0)
        capacity += QStringLiteral(", %1h of your own blocks (no guests \u2014 task time, not meetings)")
                        .arg(oneDecimal(planning.focusHours));
    if (planning.unansweredCount >= 1)
        capacity += QStringLiteral(", %1 unanswered invite(s) not counted as busy").arg(planning.unansweredCount);
    capacity += QStringLiteral(", largest free block %1, wrap-up at %2:00")
                    .arg(planning.largestFreeBlock, QString::number(wrapUpHour));
    lines << capacity;

    if (!events.empty()) {
        lines << QStringLiteral("Calendar:");
        for (const EventItem& event : events) {
            // An all-day event has no clock times to show, and its note is skipped as well.
            if (event.allDay) {
                lines << QStringLiteral("- ") + event.summary + QStringLiteral(" (all day)");
                continue;
            }
            // Gives, for example, "- 09:00–09:30 Standup (unanswered invite)"; without a note the
            // bracket is missing.
            QString line = QStringLiteral("- ") + event.startHHmm + QChar(0x2013) + event.endHHmm + QLatin1Char(' ')
                + event.summary;
            if (event.note)
                line += QStringLiteral(" (") + *event.note + QLatin1Char(')');
            lines << line;
        }
    }

    if (!carryOver.empty()) {
        lines << QStringLiteral("From yesterday (pending carry ghosts, task ids usable as existing_task_id):");
        for (const CarryItem& item : carryOver) {
            lines << QStringLiteral("- \"") + item.title + QStringLiteral("\" (") + item.reason + QStringLiteral(", id: ")
                    + item.taskId + QLatin1Char(')');
        }
    }

    // The goals field may hold items that are not in focus, so they are filtered out before ids
    // are printed.
    std::vector<GoalContextItem> focus;
    for (const GoalContextItem& item : goals) {
        if (item.isFocus)
            focus.push_back(item);
    }
    const QString goalsBlock = GoalContext::formattedBlock(focus, goalsHeader);
    if (!goalsBlock.isEmpty())
        lines << goalsBlock;

    if (!otherGoalTitles.isEmpty()) {
        lines << otherGoalsHeader;
        // Cut again because the field is public and can be filled without the constructor that
        // limits it.
        for (const QString& title : otherGoalTitles.mid(0, otherGoalTitleLimit))
            lines << QStringLiteral("- \"") + title + QLatin1Char('"');
    }

    if (!pillars.empty()) {
        lines << QStringLiteral("Pillars (recent effort share vs your target \u2014 \"behind\" = under-served, where a "
                                "goal-advancing pick pays off most):");
        for (const PillarItem& pillar : pillars) {
            lines << QStringLiteral("- ") + pillar.name + QStringLiteral(": ") + wholePercent(pillar.actualPercent)
                    + QStringLiteral("% now vs ") + wholePercent(pillar.targetPercent) + QStringLiteral("% target (")
                    + pillarStatus(pillar) + QLatin1Char(')');
        }
    }

    const QString candidateBlock
        = CandidatePool::formattedBlock(candidates, int(candidatesTruncated), 0, calendar);
    if (!candidateBlock.isEmpty())
        lines << candidateBlock;

    if (!connectorFindings.empty()) {
        lines << QStringLiteral("Connected tools:");
        for (const ConnectorFinding& finding : connectorFindings)
            lines << QStringLiteral("- [") + finding.source + QStringLiteral("] ") + finding.text;
    }

    // No emptiness test is needed, since an empty list adds no line. The system prompt has a rule
    // for these notes that tells the model not to guess the missing data.
    for (const QString& source : droppedSources)
        lines << QStringLiteral("Note: ") + source
                + QStringLiteral(" didn't answer in time \u2014 its data is missing from this brief.");

    if (!memorySummaries.isEmpty()) {
        lines << QStringLiteral("Memory (recent summaries):");
        for (const QString& summary : memorySummaries)
            lines << QStringLiteral("- ") + summary;
    }
    // The text ends without a line break, so whoever wraps it must add one.
    return lines.join(QLatin1Char('\n'));
}

QSet<QString> BriefGoalLink::focusGoalIds(const std::vector<GoalContextItem>& items)
{
    QSet<QString> ids;
    for (const GoalContextItem& item : items) {
        if (item.isFocus)
            ids.insert(item.id);
    }
    return ids;
}

}  // namespace wendril
