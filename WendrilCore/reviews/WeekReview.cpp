/*
 * Builds the weekly review value from the database. `load` first marks which days of the week lie
 * within the history, then reconstructs those days and turns their Big 3 entries into marked rows.
 * Separately it gathers the tasks finished on the same counted days and spreads them over the
 * pillars, then adds the focus dots and the past-their-day count. `week`, `counted` and `records`
 * share one index per day, so a day without data still needs its slot. The finished-task window
 * opens and closes at 05:00, an instant that `wendrilDayStart` finds even across clock changes.
 */
#include "reviews/WeekReview.h"

#include "coding/Records.h"
#include "database/TaskRequests.h"
#include "days/DayNavigation.h"
#include "goals/GoalQueries.h"
#include "goals/GoalRules.h"
#include "models/Folder.h"
#include "models/Goal.h"
#include "models/Project.h"
#include "models/WendrilTask.h"
#include "planning/PastItsDay.h"
#include "sql/Database.h"
#include "sql/SqlTraits.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace wendril {

namespace {

// Values of `parentableType`; they tell whether a task's `parentableId` names a folder or a
// project.
const QString folderType = QStringLiteral("Folder");
const QString projectType = QStringLiteral("Project");

// An absent moment stays absent, so an empty log yields no history start and therefore no counted
// day.
std::optional<QString> activeDayString(const std::optional<QDateTime>& moment, const Calendar& calendar)
{
    if (!moment)
        return std::nullopt;
    return DayNavigation::dayString(DayNavigation::activeDay(*moment, calendar), calendar);
}

// The goal the task serves, by its own link first and else by its project's,
// among every goal row (deleted ones are then passed over as not live).
bool servesLiveGoal(const WendrilTask& task, const std::vector<Goal>& goals, const std::vector<Project>& projects)
{
    if (GoalRules::liveGoal(task.goalId, goals))
        return true;
    if (task.parentableType != projectType || !task.parentableId || task.parentableId->isEmpty())
        return false;
    const auto project = std::find_if(projects.begin(), projects.end(),
        [&](const Project& p) { return p.id == *task.parentableId; });
    return project != projects.end() && project->goalId && GoalRules::liveGoal(project->goalId, goals);
}

WeekReview::Big3Row rowFor(
    const PastDayEntry& entry, const WendrilTask& task, const std::vector<Goal>& goals, const std::vector<Project>& projects)
{
    // A row starts as Missed and without a goal. Only the done branch looks for a goal, so missed
    // and let-go rows keep `servesGoal` false.
    WeekReview::Big3Row row{task.id, task.title, entry.outcome, WeekReview::Mark::Missed, false};
    const DayOutcome::Kind kind = entry.outcome.kind;
    // Cancellation is tested first and also on the task as it is now: an entry that was completed
    // on its day still becomes LetGo if the task has since been canceled.
    if (kind == DayOutcome::Kind::canceled || task.canceled) {
        row.mark = WeekReview::Mark::LetGo;
    } else if (kind == DayOutcome::Kind::completed || kind == DayOutcome::Kind::doneLate) {
        row.mark = WeekReview::Mark::Done;
        row.servesGoal = servesLiveGoal(task, goals, projects);
    }
    return row;
}

// The tasks of the given ids that still exist; the ids go in as one JSON
// argument so that the statement text never changes.
QHash<QString, WendrilTask> tasksById(Database& db, const QSet<QString>& ids)
{
    QHash<QString, WendrilTask> tasks;
    if (ids.isEmpty())
        return tasks;
    for (WendrilTask& task : TaskRequests::tasksWithIds(db, QStringList(ids.begin(), ids.end())))
        tasks.insert(task.id, std::move(task));
    return tasks;
}

// The tasks finished in the counted days: completed from 05:00 of the first
// counted day to 05:00 after the week, each on the active day it was
// finished (so 04:30 still counts for the day before).
std::vector<WendrilTask> finishedTasks(Database& db, const std::vector<QDateTime>& week,
    const std::vector<bool>& counted, const QSet<QString>& countedDays, const Calendar& calendar)
{
    // Days run oldest first, so the counted ones form the tail of the week. Finding one also
    // proves that `week` has a last element for the `back()` below.
    const auto firstCounted = std::find(counted.begin(), counted.end(), true);
    if (firstCounted == counted.end())
        return {};
    const QDateTime firstDay = week[size_t(firstCounted - counted.begin())];
    const std::optional<QDateTime> dayAfter = DayNavigation::nextDayStart(week.back(), calendar);
    if (!dayAfter)
        return {};
    const QDateTime start = WeekReview::wendrilDayStart(firstDay, calendar);
    const QDateTime end = WeekReview::wendrilDayStart(*dayAfter, calendar);

    std::vector<WendrilTask> finished;
    // The range is half open: a task completed exactly at the closing 05:00 belongs to the next
    // week. The bounds go in as formatted text, in the row timestamp format.
    for (WendrilTask& task : Records::fetchAll<WendrilTask>(db,
             QStringLiteral("WHERE completed = ? AND trashed_at IS NULL AND completed_at >= ? AND completed_at < ?"),
             {true, RowTimestamp::format(start), RowTimestamp::format(end)})) {
        // The query doesn't exclude notes or canceled tasks, so they are dropped here; the other
        // tests repeat its conditions on the decoded row.
        if (task.isNote() || !task.completed || task.canceled || task.trashedAt || !task.completedAt)
            continue;
        // The day test has the final say, and the query's window only narrows the rows. It uses
        // the same day strings that `load` compared with the history start.
        const std::optional<QString> day = activeDayString(task.completedAt, calendar);
        if (day && countedDays.contains(*day))
            finished.push_back(std::move(task));
    }
    return finished;
}

// Live pillars by `sort_index` ascending as SQL orders it (no index first),
// without the Inbox.
std::vector<Folder> listedPillars(Database& db)
{
    std::vector<Folder> folders = Folder::live(db);
    std::stable_sort(folders.begin(), folders.end(), [](const Folder& a, const Folder& b) {
        // With both indexes missing this gives false either way round, so the two count as equal
        // and the stable sort keeps their fetched order. Returning true there would break the
        // strict ordering that the sort requires.
        if (!a.sortIndex || !b.sortIndex)
            return !a.sortIndex && b.sortIndex;
        return *a.sortIndex < *b.sortIndex;
    });
    return Folder::excludingInboxLike(folders);
}

std::vector<WeekReview::Pillar> pillarsOf(const std::vector<WendrilTask>& finished, Database& db)
{
    // Only live projects lead to a pillar, so a finished task whose project is deleted ends up in
    // no pillar.
    const std::vector<Project> liveProjects = Project::live(db);
    std::vector<WeekReview::Pillar> pillars;
    int total = 0;
    for (const Folder& folder : listedPillars(db)) {
        QSet<QString> projectIds;
        for (const Project& project : liveProjects) {
            if (project.folderId == folder.id)
                projectIds.insert(project.id);
        }
        int count = 0;
        for (const WendrilTask& task : finished) {
            if (!task.parentableId)
                continue;
            // A task has one parent and a project one folder, so a task adds to at most one
            // pillar. `load` depends on this when it subtracts the pillar counts from the finished
            // total.
            if ((task.parentableType == folderType && *task.parentableId == folder.id)
                || (task.parentableType == projectType && projectIds.contains(*task.parentableId)))
                ++count;
        }
        total += count;
        WeekReview::Pillar pillar{folder.id, folder.name, count, 0, std::nullopt, std::nullopt};
        // A percentage of 150 keeps `targetPercent` at 150 while `target` is capped at 1.0; zero,
        // negative or absent leaves both empty.
        if (folder.percentage && *folder.percentage > 0) {
            pillar.targetPercent = *folder.percentage;
            pillar.target = std::min(*folder.percentage, 100.0) / 100.0;
        }
        pillars.push_back(std::move(pillar));
    }
    // Shares need a second pass because the total is known only after the last folder. Counts of 3
    // and 1 give 0.75 and 0.25; with nothing finished in pillars each share is 0 instead of a
    // division by zero.
    for (WeekReview::Pillar& pillar : pillars)
        pillar.share = total > 0 ? double(pillar.count) / double(total) : 0;
    return pillars;
}

std::vector<WeekReview::FocusGoal> focusGoals(Database& db, const std::vector<QDateTime>& week,
    const std::vector<bool>& counted, const QDateTime& now, const Calendar& calendar)
{
    const GoalPanelQueries::Links links = GoalPanelQueries::links(db);
    const QDateTime activeDay = DayNavigation::activeDay(now, calendar);
    std::vector<WeekReview::FocusGoal> focus;
    for (const Goal& goal : GoalRules::linkOptions(links.goals).focus) {
        std::vector<GoalDot> dots = GoalProgress::dots(
            goal.id, links.linkedTasks, links.projects, links.goals, activeDay, week.back(), calendar);
        // Days before the history belong to no week the user lived here.
        for (size_t i = 0; i < dots.size() && i < counted.size(); ++i) {
            // Only the titles are cleared. The dot itself stays, so that the position in `dots`
            // still matches the day of the week.
            if (!counted[i])
                dots[i].taskTitles.clear();
        }
        focus.push_back({goal.id, goal.description, std::move(dots)});
    }
    return focus;
}

// The start of `day` at 05:00 read with a given UTC offset, when that
// instant really reads 05:00 on that day in the zone.
std::optional<QDateTime> fiveOClockAt(const QDate& day, int offsetSeconds, const QTimeZone& zone)
{
    // With an offset of 7200 seconds this is 03:00 UTC. If the zone is really at 3600 by then,
    // that instant reads 04:00 locally and the check below rejects it.
    const QDateTime utc = QDateTime(day, QTime(DayNavigation::dayFlipHour, 0), QTimeZone::utc()).addSecs(-offsetSeconds);
    const QDateTime local = utc.toTimeZone(zone);
    if (local.date() == day && local.time() == QTime(DayNavigation::dayFlipHour, 0))
        return utc.toTimeZone(zone);
    return std::nullopt;
}

}  // namespace

// Calendars are compared by time zone, first weekday and locale. A field added to the review must
// be added here too, or a change in it would go unnoticed by this comparison.
bool operator==(const WeekReview& a, const WeekReview& b)
{
    return a.days == b.days && a.pillars == b.pillars && a.noPillarCount == b.noPillarCount
        && a.otherDone == b.otherDone && a.hasGoals == b.hasGoals && a.focus == b.focus
        && a.pastItsDayCount == b.pastItsDayCount && a.calendar.timeZone() == b.calendar.timeZone()
        && a.calendar.firstWeekday() == b.calendar.firstWeekday() && a.calendar.locale() == b.calendar.locale();
}

int WeekReview::Pillar::sharePercent() const
{
    // One task of eight is 12.5 and gives 13. Each percentage is rounded by itself, so three equal
    // pillars show 33 each and add up to 99.
    return int(std::llround(share * 100));
}

std::optional<QString> WeekReview::historyStartDay(Database& db, const Calendar& calendar)
{
    return activeDayString(DayReconstruction::earliestLog(db), calendar);
}

QDateTime WeekReview::wendrilDayStart(const QDateTime& moment, const Calendar& calendar)
{
    const QDate day = calendar.day(moment);
    if (!day.isValid())
        return moment;
    const QTimeZone& zone = calendar.timeZone();
    const QDateTime dayStart = calendar.startOfDay(day);
    // The next day's start supplies the offset in force after a clock change during this day; on
    // an ordinary day both edges give the same offset.
    const QDateTime nextStart = calendar.startOfDay(day.addDays(1));
    std::vector<int> offsets;
    for (const QDateTime& edge : {dayStart, nextStart}) {
        if (edge.isValid())
            offsets.push_back(zone.offsetFromUtc(edge));
    }
    // 05:00 read with each offset in force that day; when it occurs twice the
    // earlier instant wins.
    std::optional<QDateTime> earliest;
    for (int offset : offsets) {
        const std::optional<QDateTime> candidate = fiveOClockAt(day, offset, zone);
        if (candidate && (!earliest || *candidate < *earliest))
            earliest = candidate;
    }
    if (earliest)
        return *earliest;
    // 05:00 was skipped: the clocks jumped over it, and the first moment
    // after the jump is the next existing time.
    for (int offset : offsets) {
        // If clocks jump from 05:00 to 06:00 as the offset goes from 3600 to 7200, the guess for
        // 3600 is 04:00 UTC, the very instant of the jump. `previousTransition` looks strictly
        // before its argument, so the added second is what lets it find that jump. The tests below
        // reject transitions of another day or ones that land at or before 05:00.
        const QDateTime guess = QDateTime(day, QTime(DayNavigation::dayFlipHour, 0), QTimeZone::utc()).addSecs(-offset);
        const QTimeZone::OffsetData jump = zone.previousTransition(guess.addSecs(1));
        if (jump.atUtc.isValid() && calendar.day(jump.atUtc) == day
            && calendar.inZone(jump.atUtc).time() > QTime(DayNavigation::dayFlipHour, 0))
            return jump.atUtc.toTimeZone(zone);
    }
    // Last resorts, in order: Qt's own reading of 05:00 in the zone, then the start of the day,
    // then the moment unchanged.
    const QDateTime plain(day, QTime(DayNavigation::dayFlipHour, 0), zone);
    if (plain.isValid())
        return plain;
    return dayStart.isValid() ? dayStart : moment;
}

const QStringList& WeekReview::tablesRead()
{
    // `touchTablesRead` names just these tables. When `load` starts to read another one it must be
    // listed here, or commits to it won't wake the observation.
    static const QStringList tables = {QStringLiteral("task"), QStringLiteral("activity_log"),
        QStringLiteral("folder"), QStringLiteral("project"), QStringLiteral("goal"), QStringLiteral("task_suggestion"),
        QStringLiteral("follow_up")};
    return tables;
}

void WeekReview::touchTablesRead(Database& db)
{
    for (const QString& table : tablesRead())
        db.fetchAll(QStringLiteral("SELECT 1 FROM %1 LIMIT 0").arg(table));
}

WeekReview WeekReview::load(Database& db, const Schedule& schedule, const QDateTime& now,
    const std::optional<QString>& lastClosedDate, const Calendar& calendar)
{
    const std::vector<QDateTime> week = schedule.week(now, calendar);
    const std::optional<QDateTime> earliestLog = DayReconstruction::earliestLog(db);
    const std::optional<QString> historyStart = activeDayString(earliestLog, calendar);

    std::vector<bool> counted;
    QSet<QString> countedDays;
    for (const QDateTime& day : week) {
        const QString text = DayNavigation::dayString(day, calendar);
        // The comparison is between texts, so it holds only as long as day strings sort in date
        // order.
        const bool isCounted = historyStart && text >= *historyStart;
        counted.push_back(isCounted);
        if (isCounted)
            countedDays.insert(text);
    }

    // These goals and projects serve the Big 3 rows' goal lookup; `pillarsOf` fetches its own list
    // of live projects.
    const std::vector<Goal> goals = Records::fetchAll<Goal>(db);
    const std::vector<Project> projects = Records::fetchAll<Project>(db);

    std::vector<std::optional<PastDayRecord>> records;
    QSet<QString> big3Ids;
    for (size_t i = 0; i < week.size(); ++i) {
        if (!counted[i]) {
            // An empty record holds the uncounted day's place, so that `records[i]` still belongs
            // to `week[i]` in the loop below.
            records.emplace_back();
            continue;
        }
        PastDayRecord record = DayReconstruction::reconstruct(week[i], db, earliestLog, calendar);
        for (const PastDayEntry& entry : record.entries) {
            if (entry.section == DayPageSection::big3)
                big3Ids.insert(entry.id);
        }
        records.emplace_back(std::move(record));
    }
    // The ids of the whole week are gathered first, so the current tasks are fetched together and
    // not once per day.
    const QHash<QString, WendrilTask> big3Tasks = tasksById(db, big3Ids);

    std::vector<Day> days;
    QSet<QString> doneIds;
    for (size_t i = 0; i < week.size(); ++i) {
        Day day{week[i], records[i].has_value(), {}};
        if (records[i]) {
            for (const PastDayEntry& entry : records[i]->entries) {
                const auto task = big3Tasks.constFind(entry.id);
                // Entries whose task no longer exists, or is now a note, give no row and so enter
                // no Big 3 count.
                if (entry.section != DayPageSection::big3 || task == big3Tasks.constEnd() || task->isNote())
                    continue;
                Big3Row row = rowFor(entry, *task, goals, projects);
                if (row.mark == Mark::Done)
                    doneIds.insert(row.id);
                day.big3.push_back(std::move(row));
            }
        }
        days.push_back(std::move(day));
    }

    const std::vector<WendrilTask> finished = finishedTasks(db, week, counted, countedDays, calendar);
    std::vector<Pillar> pillars = pillarsOf(finished, db);
    int inPillars = 0;
    for (const Pillar& pillar : pillars)
        inPillars += pillar.count;
    // Tests membership instead of subtracting set sizes, because a done row need not be in
    // `finished`: a task trashed since then is missing there. With five finished, two of them done
    // Big 3 rows, this gives 3.
    const int otherDone = int(std::count_if(
        finished.begin(), finished.end(), [&](const WendrilTask& task) { return !doneIds.contains(task.id); }));

    std::vector<FocusGoal> focus = focusGoals(db, week, counted, now, calendar);
    const int pastItsDayCount =
        PastItsDay::count(db, DayNavigation::activeDay(now, calendar), lastClosedDate, PastItsDay::recentDays, calendar)
            .total;
    const bool hasGoals = std::any_of(
        goals.begin(), goals.end(), [](const Goal& goal) { return !goal.deletedAt && !goal.isBlank(); });

    // Values follow the declaration order of the fields. Ten finished tasks with pillar counts of
    // 4 and 3 leave 3 in no pillar; `inPillars` was summed before `pillars` is moved from here.
    return WeekReview{std::move(days), std::move(pillars), int(finished.size()) - inPillars, otherDone, hasGoals,
        std::move(focus), pastItsDayCount, calendar};
}

}  // namespace wendril
