/*
 * Turns a list of Big 3 tasks into one adherence figure in two passes: the first files each dated
 * task under its calendar day, the second judges each day by its leading tasks.
 */
#include "planning/Big3Adherence.h"

#include <map>

namespace wendril {

Big3Adherence Big3Adherence::compute(const std::vector<WendrilTask>& big3Tasks, const Calendar& calendar)
{
    // Holds pointers into big3Tasks, which must stay unchanged until the second loop is done; list
    // order decides which three lead.
    std::map<QDate, std::vector<const WendrilTask*>> tasksByDay;
    for (const WendrilTask& task : big3Tasks) {
        if (task.isNote())
            continue;
        const std::optional<QDateTime>& date = task.plannedAt ? task.plannedAt : task.pinnedAt;
        if (!date)
            continue;
        const QDate day = calendar.day(*date);
        if (!day.isValid())
            continue;
        tasksByDay[day].push_back(&task);
    }

    Big3Adherence adherence;
    for (const auto& [day, tasks] : tasksByDay) {
        int counted = 0;
        bool allCompleted = true;
        // A canceled task among the first three does not let a fourth in.
        for (size_t i = 0; i < tasks.size() && i < size_t(tasksPerDay); ++i) {
            if (tasks[i]->canceled)
                continue;
            ++counted;
            allCompleted = allCompleted && tasks[i]->completed;
        }
        // A day whose leading tasks were all canceled is left out. One canceled and two completed
        // give counted 2, an adherent day.
        if (counted == 0)
            continue;
        ++adherence.totalDays;
        if (allCompleted)
            ++adherence.adherentDays;
    }
    if (adherence.totalDays > 0)
        adherence.fraction = double(adherence.adherentDays) / double(adherence.totalDays);
    return adherence;
}

}  // namespace wendril
