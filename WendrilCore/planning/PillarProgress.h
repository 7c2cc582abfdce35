#pragma once

#include "models/WendrilTask.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

enum class PillarDotState { Done, Planned, Empty };

// How far a pillar with a weekly target share has got this week: a short row
// of dots, done work from the left, then planned work, then what is still
// empty. The week runs Monday to Monday whatever the user's first weekday.
struct PillarProgress {
    std::vector<PillarDotState> dots;  // 1 to `maxDots`, left to right
    int target = 1;   // tasks a week that the percentage stands for, at least 1
    int planned = 0;  // open tasks of the pillar placed on a day of the week
    int done = 0;     // tasks of the pillar completed during the week

    friend bool operator==(const PillarProgress&, const PillarProgress&) = default;

    // The week's task budget of a pillar at 100 percent.
    static constexpr int tasksPerWeek = 35;
    static constexpr int maxDots = 5;

    // Both ends belong to the week.
    struct Week {
        QDateTime start;
        QDateTime end;
        bool contains(const QDateTime& moment) const { return moment >= start && moment <= end; }
        friend bool operator==(const Week&, const Week&) = default;
    };

    struct Counts {
        int planned = 0;
        int done = 0;
        friend bool operator==(const Counts&, const Counts&) = default;
    };

    // Absent unless both percentages are above 0 (and finite). The pillar
    // with the largest percentage gets all five dots, the others fewer in
    // proportion.
    static std::optional<PillarProgress> compute(
        double percentage, double maxPercentage, int planned, int done, int tasksPerWeek = PillarProgress::tasksPerWeek);

    // Monday's start to the next Monday's start around the moment; when the
    // calendar cannot make that week, seven days from the moment's day start.
    static Week week(const QDateTime& containing, const Calendar& calendar);

    // Filed directly in the pillar, or in one of its projects. Inbox tasks
    // belong to no pillar.
    static bool isInPillar(const WendrilTask& task, const QString& folderId, const QSet<QString>& projectIds);

    // Done: completed within the week. Planned: open, placed in a day section,
    // and planned for a day of the week. Trashed and canceled tasks count for
    // nothing.
    static Counts counts(
        const std::vector<WendrilTask>& tasks, const QString& folderId, const QSet<QString>& projectIds, const Week& week);
};

}  // namespace wendril
