#pragma once

// Everything a day page shows of one day, as one record, and the plain rules
// the Today page fills it with: the follow-ups that are not already on the
// plan, whether the day has been closed, the open line's placeholder and a
// filled line's tag.

#include "models/FollowUp.h"
#include "models/Goal.h"
#include "models/WendrilTask.h"
#include "planning/DayPlanBuckets.h"
#include "planning/TodayHeaderRows.h"
#include "platform/Calendar.h"
#include "viewlogic/FocusGoals.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

namespace stores {
class FollowUpStore;
class TodayViewModel;
}  // namespace stores

namespace daypage {

struct DayPageData {
    QDateTime day;
    DayPlanBuckets plan;
    std::vector<WendrilTask> candidates;
    std::vector<TodayHeader::Leftover> leftovers;
    std::vector<WaitingEntry> followUps;
    QHash<QString, QString> projectNames;
    QHash<QString, QString> folderNames;
    QHash<QString, QString> projectGoalIds;
    bool hasEvents = false;
    QSet<QString> dropRefusedIds;
    QString carrySourcePhrase;
    bool isDayClosed = false;
    int pastItsDayCount = 0;
};

namespace TodayPage {

// The Today page's record from the day's view model and stores, at `now`.
DayPageData record(const stores::TodayViewModel& viewModel, const stores::FollowUpStore& followUps,
    int pastItsDayCount, const QDateTime& now, const Calendar& calendar);

}  // namespace TodayPage

namespace FirstPageRules {

// "A step for <goal>" while a goal is armed for the day, else the first
// day's "Type a task, or star one below" when there are suggestions on the
// active day, else "Type a task". The flag: whether the goal text shows.
struct Placeholder {
    QString text;
    bool isArmed = false;
    friend bool operator==(const Placeholder&, const Placeholder&) = default;
};
Placeholder placeholder(const std::optional<QString>& armedGoalTitle, bool isDayOne, bool isActiveDay,
    bool hasSuggestions);

// A filled line's tag: due for an open task due by the end of the day, else
// the focus goal it serves (its own goal, or its project's when its own is
// none of `goals`), else none.
std::optional<TodayHeader::Tag> lineTag(const WendrilTask& task, const QDateTime& dayEnd,
    const QHash<QString, QString>& projectGoalIds, const std::vector<Goal>& goals);

}  // namespace FirstPageRules

}  // namespace daypage
}  // namespace wendril
