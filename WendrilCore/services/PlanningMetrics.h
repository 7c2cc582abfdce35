#pragma once

#include "assistant/GoalContext.h"
#include "planning/CandidatePool.h"
#include "planning/DatedCandidates.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

class Database;

// The user's recent planning behaviour and today's situation, as numbers the
// assistant quotes. A snapshot of titles and figures, never live records.
struct PlanningContext {
    struct PillarShare {
        QString name;
        double actual = 0;  // percent of the last 7 days' completions
        double target = 0;  // the pillar's target percent; 0 without one
    };
    struct PlanCount {
        QString title;
        qint64 planCount = 0;
    };
    struct TitleDone {
        QString title;
        bool completed = false;
    };
    struct StaleTask {
        QString title;
        qint64 daysSinceActivity = 0;
        QString pillar;
    };

    double completionAvg7Day = 0;
    std::vector<PillarShare> pillarDistribution;
    std::vector<PlanCount> recurringUncommitted;
    double creationVelocity = 0;
    double big3Adherence = 0;
    qint64 big3DaysCompleted = 0;
    qint64 big3DaysTotal = 0;
    qint64 meetingCount = 0;
    double meetingHours = 0;
    QString largestFreeBlock = QStringLiteral("unknown");
    double freeHoursToday = 0;
    double focusHoursToday = 0;
    qint64 unansweredInvites = 0;
    qint64 activeTasks = 0;
    std::vector<TitleDone> yesterdayBig3;
    std::vector<TitleDone> todayBig3;
    std::vector<TitleDone> todayOther;
    std::vector<TitleDone> todayEvening;
    std::vector<DatedCandidates::Item> todayCandidates;
    std::vector<GoalContextItem> goals;
    std::vector<StaleTask> staleTasks;
    std::vector<CandidateTask> candidatePool;
    qint64 candidatePoolTruncated = 0;
    qint64 candidatePoolHiddenStale = 0;

    // The prompt's planning block: fixed English lines joined by line feeds.
    QString formattedContextBlock(const Calendar& calendar) const;
};

// The reads behind the planning figures. Each runs in the caller's read and
// throws the database's errors.
namespace PlanningMetrics {

// Completed, not trashed, completed at or after `since`.
qint64 completedSince(Database& db, const QDateTime& since);
// Created at or after `since`, not trashed (notes and completed included).
qint64 createdSince(Database& db, const QDateTime& since);
// Per pillar in order, deleted ones included (Inbox left out): its name,
// target and the completions since `since` filed under it or its projects;
// the shares are those counts over their sum.
std::vector<PlanningContext::PillarShare> pillarDistribution(Database& db, const QDateTime& since);
// Open tasks placed into a day plan three times or more, most placed first, at
// most five.
std::vector<PlanningContext::PlanCount> recurringUncommitted(Database& db);
// Big 3 tasks placed at or after `since`, not trashed, in row order.
std::vector<WendrilTask> big3PlacedSince(Database& db, const QDateTime& since);
// Open ordinary tasks (Someday included).
qint64 activeTaskCount(Database& db);
// A section's tasks planned in [start, end), by position, at most `limit`.
std::vector<PlanningContext::TitleDone> sectionTitles(
    Database& db, qint64 section, const QDateTime& start, const QDateTime& end, std::optional<int> limit);
// Open tasks untouched (activity, else creation) for 14 days, the longest
// untouched first, at most seven, with their pillar's name.
std::vector<PlanningContext::StaleTask> staleTasks(Database& db, const QDateTime& now, const Calendar& calendar);

}  // namespace PlanningMetrics

}  // namespace wendril
