#pragma once

#include "models/WendrilTask.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// Orders a task list around one day: the tasks planned on that day first,
// then those that passed their day without a plan, then the rest in the
// caller's order. Pure functions; no database, no clock.
namespace wendril::DayFirstOrder {

struct Split {
    std::vector<WendrilTask> dated;       // planned on the day, deadline first
    std::vector<WendrilTask> pastItsDay;  // in the past-its-day list's order
    std::vector<WendrilTask> rest;        // in input order

    friend bool operator==(const Split&, const Split&) = default;
};

// Only the plan day makes a task dated; a deadline on the day does not. The
// same-day test is the calendar's.
Split split(const std::vector<WendrilTask>& tasks, const QDateTime& day, const QSet<QString>& pastItsDay,
    const Calendar& calendar);
// The three lists of `split`, one after the other.
std::vector<WendrilTask> ordered(const std::vector<WendrilTask>& tasks, const QDateTime& day,
    const QSet<QString>& pastItsDay, const Calendar& calendar);

// For lists whose dated tasks were chosen already: `dated` as given, then the
// past-its-day tasks of `rest`, then the others of `rest` in their order. A
// task in both lists shows once, among the dated ones.
std::vector<WendrilTask> ordered(const std::vector<WendrilTask>& dated, const std::vector<WendrilTask>& rest,
    const QSet<QString>& pastItsDay, const Calendar& calendar);

// The row marker of a task planned on `day`: "tomorrow" for the day after the
// active day, else "today", a weekday name or a short date; absent when the
// task is not planned on `day`.
std::optional<QString> marker(
    const WendrilTask& task, const QDateTime& day, const QDateTime& activeDay, const Calendar& calendar);

}  // namespace wendril::DayFirstOrder
