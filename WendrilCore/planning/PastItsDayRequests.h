#pragma once

#include "database/TaskRequests.h"
#include "planning/PastItsDay.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace wendril::TaskRequests {

// Open ordinary tasks that may be past their day: not trashed, archived,
// parked or waiting on anyone, with no deadline in today's candidate window
// and no carry-over offer for the active day still waiting for an answer.
TaskRequest openPast(const PastItsDay::Window& window);

// `openPast` narrowed to tasks planned before the active day.
TaskRequest openPastDated(const PastItsDay::Window& window);

// The tasks that are past their day without asking the carry-over history:
// a plan day gone by unplaced, before the carry window, on or before the
// last closed day or declined in carry-over, or a deadline before the
// candidate window of a task not planned for today or later. Newest plan
// day first, then the older task.
TaskRequest pastItsDayRequest(const PastItsDay::Window& window);
TaskRequest pastItsDayRequest(const QDateTime& activeDay, const std::optional<QString>& lastClosedDate,
    int lookbackDays, const Calendar& calendar);

}  // namespace wendril::TaskRequests
