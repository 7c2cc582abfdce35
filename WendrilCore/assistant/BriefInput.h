#pragma once

#include "assistant/GoalContext.h"
#include "planning/CandidatePool.h"
#include "platform/Calendar.h"

#include <QSet>
#include <QStringList>
#include <QString>

#include <vector>

namespace wendril {

// The one-day snapshot the morning brief is written from, and the data block
// the brief's user message wraps. Filled by the brief's gatherer; nothing
// here reads the database or the network.
struct BriefInput {
    struct CarryItem {
        QString title;
        QString reason;
        QString taskId;  // usable as a pick's existing task id
        friend bool operator==(const CarryItem&, const CarryItem&) = default;
    };

    struct EventItem {
        QString summary;
        QString startHHmm;  // ready-made 24-hour clock texts
        QString endHHmm;
        bool allDay = false;
        std::optional<QString> note;  // e.g. "unanswered invite"; never shown for all-day events
        friend bool operator==(const EventItem&, const EventItem&) = default;
    };

    struct PlanningSlice {
        qint64 plannedTodayCount = 0;
        qint64 big3FilledCount = 0;
        double freeHoursToday = 0;
        qint64 meetingCount = 0;
        double meetingHours = 0;
        QString largestFreeBlock;
        double focusHours = 0;  // own calendar blocks without guests
        qint64 unansweredCount = 0;
        friend bool operator==(const PlanningSlice&, const PlanningSlice&) = default;
    };

    struct ConnectorFinding {
        QString source;
        QString text;
        friend bool operator==(const ConnectorFinding&, const ConnectorFinding&) = default;
    };

    struct PillarItem {
        QString name;
        double actualPercent = 0;  // 0 to 100
        double targetPercent = 0;
        friend bool operator==(const PillarItem&, const PillarItem&) = default;
    };

    static inline const QString goalsHeader = QStringLiteral(
        "Goals (the focus goals, with ids; prefer Big 3 picks that move one of these; when a pick serves one, set "
        "its goal_id to that goal's id):");
    static inline const QString otherGoalsHeader
        = QStringLiteral("Other open goals this year (titles only, context for ranking; never a goal_id):");
    static constexpr int otherGoalTitleLimit = 10;

    QString dayString;
    std::vector<CandidateTask> candidates;
    qint64 candidatesTruncated = 0;
    std::vector<GoalContextItem> goals;  // only focus items are shown and may be linked
    QStringList otherGoalTitles;         // at most `otherGoalTitleLimit`
    std::vector<PillarItem> pillars;
    std::vector<CarryItem> carryOver;
    std::vector<EventItem> events;
    PlanningSlice planning;
    QStringList memorySummaries;
    qint64 wrapUpHour = 17;
    std::vector<ConnectorFinding> connectorFindings;
    QStringList droppedSources;  // sources that did not answer in time

    BriefInput() = default;
    // Cuts the other goal titles to the first `otherGoalTitleLimit`.
    BriefInput(QString dayString, std::vector<CandidateTask> candidates, qint64 candidatesTruncated,
        std::vector<GoalContextItem> goals, QStringList otherGoalTitles, std::vector<PillarItem> pillars,
        std::vector<CarryItem> carryOver, std::vector<EventItem> events, PlanningSlice planning,
        QStringList memorySummaries, qint64 wrapUpHour, std::vector<ConnectorFinding> connectorFindings,
        QStringList droppedSources);

    friend bool operator==(const BriefInput&, const BriefInput&) = default;

    struct GoalSignal {
        std::vector<GoalContextItem> goals;  // the focus items, in order
        QStringList otherGoalTitles;         // the rest of this year and earlier, at most 10
    };
    static GoalSignal goalSignal(const std::vector<GoalContextItem>& items, int currentYear);

    // The snapshot as text, in the user's calendar for the candidates'
    // deadlines.
    QString formattedBlock(const Calendar& calendar) const;
};

namespace BriefGoalLink {
// The ids of the goal lines marked as focus goals; no other test.
QSet<QString> focusGoalIds(const std::vector<GoalContextItem>& items);
}  // namespace BriefGoalLink

}  // namespace wendril
