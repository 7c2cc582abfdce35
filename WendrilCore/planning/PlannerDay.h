#pragma once

#include "database/TaskRequests.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Which day plan mode shows and how it steps between days. Plan mode plans
// one day at a time and never a past one, so every day here is clamped to the
// active day. The requests are built, not run.
namespace wendril::PlannerDay {

// The start of the viewed day, or of the active day when none is viewed or
// the viewed one has gone by.
QDateTime shown(const std::optional<QDateTime>& viewedDay, const QDateTime& activeDay, const Calendar& calendar);

// The start of `day` when it lies after the active day; absent for the
// active day or an earlier one, which is what "no viewed day" means.
std::optional<QDateTime> viewedDay(const QDateTime& day, const QDateTime& activeDay, const Calendar& calendar);

// The viewed day `days` days from the shown one (negative goes back); absent
// when that lands on or before the active day.
std::optional<QDateTime> step(int days, const QDateTime& from, const QDateTime& activeDay, const Calendar& calendar);

bool canGoBack(const QDateTime& shownDay, const QDateTime& activeDay, const Calendar& calendar);

// "Drag tasks into today's plan.", "... tomorrow's plan.", "... Friday's plan.".
QString subtitle(const QDateTime& shownDay, const QDateTime& activeDay, const Calendar& calendar);

// The tasks placed in the shown day's sections.
TaskRequest planRequest(const QDateTime& shownDay, const Calendar& calendar);
// The shown day's dated candidates; recent deadlines count only for the
// active day.
TaskRequest datedRequest(const QDateTime& shownDay, const QDateTime& activeDay, const Calendar& calendar);
// What the pillars' weekly progress counts from: tasks not in the Trash,
// finished since `weekStart` or placed on a day since then. No upper bound:
// `PillarProgress::counts` cuts the week's end.
TaskRequest weekTasksRequest(const QDateTime& weekStart);

}  // namespace wendril::PlannerDay
