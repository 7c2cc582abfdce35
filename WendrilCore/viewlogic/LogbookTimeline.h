#pragma once

#include "database/TaskRequests.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace wendril {

class Database;

// The Logbook's finished tasks (completed, let go or archived, not in the
// trash), newest first, read in windows that grow as the user scrolls.
namespace LogbookWindow {

inline constexpr int pageSize = 200;

struct Page {
    std::vector<WendrilTask> tasks;
    bool hasMore = false;
    friend bool operator==(const Page&, const Page&) = default;
};

// Newest finished first (the first of completion, let-go and archive time,
// else creation time), then by id. Not yet run.
TaskRequest request();
// The newest `limit` tasks and whether there are more. Runs in the caller's
// read; throws the database's error.
Page fetch(Database& db, int limit);
// The next window: one page more.
int next(int limit);

}  // namespace LogbookWindow

// The Logbook's dated groups.
namespace LogbookTimeline {

struct Group {
    QString label;      // unique within one result
    bool isDayGroup = false;  // one day, not a span of days
    std::vector<WendrilTask> tasks;
    friend bool operator==(const Group&, const Group&) = default;
};

// When the task was finished: completion, else let-go, else archive time,
// else its creation.
QDateTime finishedAt(const WendrilTask& task);

// Groups the tasks (newest first) by the day they were finished: "Today",
// "Yesterday 14", a weekday and day within the last week ("Friday 9"), the
// month's earlier days ("March 1-12"), then other months of this year by
// name and earlier years by number. Days, weekday and month names come from
// the calendar, its zone and its locale.
std::vector<Group> groups(const std::vector<WendrilTask>& tasks, const QDateTime& now, const Calendar& calendar);

}  // namespace LogbookTimeline

// Bringing a task back from the Logbook.
namespace LogbookRestore {

// Whether the restored task loses its plan day: only a plan day before the
// active day (a moment within it) does.
bool clearsPlan(const WendrilTask& task, const QDateTime& activeDay, const Calendar& calendar);

}  // namespace LogbookRestore

}  // namespace wendril
