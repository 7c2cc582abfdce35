/*
 * Builds the suggestion rows for a day and combines them with the stage and list state into one
 * `Header`. `suggestions` merges leftovers, candidates and follow-ups in passes where the first
 * row with an id wins; `resolve` then only counts, cuts and copies those rows. `isDueBy` is the
 * single deadline rule, shared by the due rows, `dueCount` and `canDismiss`. Nothing is kept
 * between calls, so the caller must pass the same day and calendar throughout for the rows, counts
 * and texts to agree.
 */
#include "planning/TodayHeaderRows.h"

#include "days/DayNavigation.h"
#include "goals/EffectiveGoal.h"
#include "goals/GoalRules.h"

#include <QSet>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace wendril::TodayHeader {

namespace {

// The end is exclusive: a deadline exactly at `dayEnd` belongs to the next day. There is no lower
// bound, so overdue tasks match, and a task without a deadline never does.
bool isDueBy(const WendrilTask& task, const QDateTime& dayEnd)
{
    return task.dueAt && *task.dueAt < dayEnd;
}

// Keeps the carry-over suggestion and the carried days in the row whatever its tag, so `carryRow`
// and `isLongCarried` also work for a leftover shown as due.
Suggestion leftoverRow(const Leftover& leftover, const Tag& tag)
{
    return {leftover.task, Suggestion::LeftoverKind{leftover.suggestion, leftover.carriedDays}, tag};
}

Tag sinceTag(const Leftover& leftover, const QDateTime& activeDay, const Calendar& calendar)
{
    return Tag::since(leftoverPhrase(leftover.task.plannedAt, leftover.carriedDays, activeDay, calendar));
}

// The word with its first user-perceived character upper-cased.
QString capitalized(const QString& word)
{
    // Cutting at a grapheme boundary keeps a letter together with its combining accent. An empty
    // word has no next boundary and is returned unchanged.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    const qsizetype firstEnd = finder.toNextBoundary();
    if (firstEnd <= 0)
        return word;
    return word.left(firstEnd).toUpper() + word.mid(firstEnd);
}

std::optional<QString> focusTitle(const std::optional<Goal>& goal)
{
    // A focus goal whose title is blank counts as no goal, so a row never gets an empty goal tag
    // from here.
    if (!goal || !goal->isFocus)
        return std::nullopt;
    const QString title = goal->description.trimmed();
    if (title.isEmpty())
        return std::nullopt;
    return title;
}

}  // namespace

std::optional<QString> Tag::label() const
{
    switch (kind) {
    case Kind::Since:
        return text;
    case Kind::Goal:
        return std::nullopt;
    case Kind::Due:
        return QStringLiteral("Due");
    case Kind::FollowUp:
        return QStringLiteral("follow up");
    }
    return std::nullopt;
}

QString Suggestion::id() const
{
    // The prefix keeps follow-up ids apart from task ids, so a follow-up is not dropped as a
    // duplicate of a task row.
    if (const auto* followUp = std::get_if<FollowUpKind>(&kind))
        return QStringLiteral("followup:") + followUp->entry.followUp.id;
    return task ? task->id : QString();
}

QString Suggestion::title() const
{
    if (const auto* followUp = std::get_if<FollowUpKind>(&kind))
        return QStringLiteral("Follow up with %1: %2")
            .arg(followUp->entry.followUp.personName, followUp->entry.taskTitle);
    return task ? task->title : QString();
}

std::optional<TaskSuggestion> Suggestion::carryRow() const
{
    if (const auto* leftover = std::get_if<LeftoverKind>(&kind))
        return leftover->suggestion;
    return std::nullopt;
}

bool Suggestion::isLongCarried() const
{
    const auto* leftover = std::get_if<LeftoverKind>(&kind);
    // An unknown number of days counts as not long carried. The limit matches `leftoverPhrase`: 2
    // is short, while 3 is long and reads "3 days".
    return leftover && leftover->carriedDays && *leftover->carriedDays > 2;
}

std::optional<QString> Foot::label() const
{
    switch (kind) {
    case Kind::More:
        return QStringLiteral("%1 more").arg(count);
    case Kind::PickFromPlanner:
        return QStringLiteral("Pick from the Planner");
    case Kind::PlannerOnly:
        return std::nullopt;
    case Kind::Fewer:
        return QStringLiteral("Fewer");
    }
    return std::nullopt;
}

std::vector<Suggestion> suggestions(const std::vector<Leftover>& leftovers, const std::vector<WendrilTask>& candidates,
    const std::vector<WaitingEntry>& followUps, const FocusGoalTitle& focusGoal, const QDateTime& day,
    const QDateTime& activeDay, const Calendar& calendar)
{
    const QDateTime dayStart = calendar.startOfDay(day);
    const QDateTime dayEnd = DayNavigation::dayWindowEnd(day, calendar);

    // The first leftover of a task speaks for it.
    QHash<QString, const Leftover*> leftoverByTask;
    // The map points into `leftovers`, which stays unchanged during the call. The `contains` test
    // matters because a plain insert would replace the earlier entry.
    for (const Leftover& leftover : leftovers) {
        if (!leftoverByTask.contains(leftover.task.id))
            leftoverByTask.insert(leftover.task.id, &leftover);
    }

    std::vector<Suggestion> rows;
    QSet<QString> taken;
    // Since a repeated id is ignored, the order of the passes below decides both a row's place and
    // its tag. A Big 3 leftover that is also due is added by the first pass, so it keeps its
    // "since" tag and gets no second row.
    const auto append = [&](Suggestion row) {
        const QString id = row.id();
        if (taken.contains(id))
            return;
        taken.insert(id);
        rows.push_back(std::move(row));
    };

    for (const Leftover& leftover : leftovers) {
        if (leftover.task.isBig3())
            append(leftoverRow(leftover, sinceTag(leftover, activeDay, calendar)));
    }

    for (const WendrilTask& candidate : candidates) {
        if (!isDueBy(candidate, dayEnd))
            continue;
        // A due task that is also a leftover stays a leftover row with a due tag, so its
        // carry-over suggestion is not lost.
        if (const Leftover* leftover = leftoverByTask.value(candidate.id))
            append(leftoverRow(*leftover, Tag::due()));
        else
            append({candidate, Suggestion::DueKind{}, Tag::due()});
    }

    // Chosen once: a dated candidate already shown above is not offered again.
    std::vector<const WendrilTask*> dated;
    for (const WendrilTask& candidate : candidates) {
        if (candidate.plannedAt && *candidate.plannedAt >= dayStart && *candidate.plannedAt < dayEnd
            && !taken.contains(candidate.id))
            dated.push_back(&candidate);
    }
    QSet<QString> servingFocus;
    // Two passes over `dated` put the tasks serving a focus goal ahead of the rest, each group in
    // candidate order. An empty `focusGoal` function is allowed and means that no task serves one;
    // calling it unchecked would throw.
    for (const WendrilTask* candidate : dated) {
        if (const std::optional<QString> title = focusGoal ? focusGoal(*candidate) : std::nullopt) {
            servingFocus.insert(candidate->id);
            append({*candidate, Suggestion::DatedKind{}, Tag::goal(*title)});
        }
    }
    for (const WendrilTask* candidate : dated) {
        if (!servingFocus.contains(candidate->id))
            append({*candidate, Suggestion::DatedKind{}, std::nullopt});
    }

    // Goes over all leftovers again; those already added as Big 3 or due rows are skipped by
    // `append`.
    for (const Leftover& leftover : leftovers)
        append(leftoverRow(leftover, sinceTag(leftover, activeDay, calendar)));

    for (const WaitingEntry& entry : followUps)
        append({std::nullopt, Suggestion::FollowUpKind{entry}, Tag::followUp()});

    return rows;
}

QString leftoverPhrase(const std::optional<QDateTime>& plannedAt, std::optional<int> carriedDays,
    const QDateTime& activeDay, const Calendar& calendar)
{
    if (carriedDays && *carriedDays >= 3)
        return QStringLiteral("%1 days").arg(*carriedDays);
    if (!plannedAt)
        return QStringLiteral("yesterday");
    // The distance is negative for past days: -1 reads "yesterday", -2 to -6 give the weekday, and
    // -7 or less gives a date, since a weekday name seven days back would equal the active day's
    // own. A distance of 0, which also stands for days that cannot be counted, reads "yesterday"
    // too.
    const int distance = dayDistance(*plannedAt, activeDay, calendar);
    if (distance > -2)
        return QStringLiteral("yesterday");
    return calendar.format(*plannedAt, distance >= -6 ? QStringLiteral("dddd") : QStringLiteral("d MMM"));
}

bool canDismiss(const Suggestion& row, const QDateTime& day, const Calendar& calendar)
{
    // The task test must come before the dereference below. Passing a list of one task to
    // `dueCount` applies the same deadline rule as the due rows.
    if (!std::holds_alternative<Suggestion::LeftoverKind>(row.kind) || row.isLongCarried() || !row.task)
        return false;
    return dueCount({*row.task}, day, calendar) == 0;
}

int dueCount(const std::vector<WendrilTask>& candidates, const QDateTime& day, const Calendar& calendar)
{
    const QDateTime dayEnd = DayNavigation::dayWindowEnd(day, calendar);
    return int(std::count_if(candidates.begin(), candidates.end(),
        [&](const WendrilTask& task) { return isDueBy(task, dayEnd); }));
}

std::optional<QString> focusGoalTitle(
    const WendrilTask& task, const std::optional<QString>& projectGoalId, const std::vector<Goal>& goals)
{
    // The project's goal is tried only when the task has no displayed goal of its own. A displayed
    // goal that is not a focus goal therefore ends the search with no title, even if the project's
    // goal is one.
    std::optional<Goal> goal = GoalRules::displayedGoal(task.goalId, goals);
    if (!goal)
        goal = GoalRules::displayedGoal(projectGoalId, goals);
    return focusTitle(goal);
}

std::optional<QString> focusGoalTitle(
    const WendrilTask& task, const QHash<QString, QString>& projectGoalIds, const std::vector<Goal>& goals)
{
    // Stays empty when the task has no project or the project is not in the map; only the task's
    // own goal can then count.
    std::optional<QString> projectGoalId;
    if (const std::optional<QString> projectId = EffectiveGoal::projectId(task)) {
        const auto found = projectGoalIds.constFind(*projectId);
        if (found != projectGoalIds.cend())
            projectGoalId = found.value();
    }
    return focusGoalTitle(task, projectGoalId, goals);
}

std::optional<QString> bringAllLabel(int count, const QString& sourcePhrase)
{
    if (count < 2)
        return std::nullopt;
    // Skipping empty parts collapses repeated spaces. For a count of 3, "from the weekend" becomes
    // "Bring All 3 from the Weekend".
    QStringList words = sourcePhrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : words) {
        if (word != QLatin1String("from") && word != QLatin1String("the"))
            word = capitalized(word);
    }
    return QStringLiteral("Bring All %1 %2").arg(count).arg(words.join(QLatin1Char(' ')));
}

bool isDayFinished(const DayPlanBuckets& buckets)
{
    // One open task in any section ends the check. An empty plan, or one where every task was
    // canceled, is not finished, because nothing was completed.
    bool anyCompleted = false;
    for (const auto* section : {&buckets.big3, &buckets.other, &buckets.evening}) {
        for (const WendrilTask& task : *section) {
            if (!task.completed && !task.canceled)
                return false;
            anyCompleted = anyCompleted || task.completed;
        }
    }
    return anyCompleted;
}

// On the first page the rows show even when the list is at rest, and `dayPrompt` is not used. On a
// settled day a list at rest gives no rows and no foot, leaving only the settled line to tell of
// them.
Header resolve(Stage stage, const QDateTime& day, const QDateTime& activeDay, bool hasEvents, int dueCount,
    const std::vector<Suggestion>& suggestions, ListState list,
    const std::optional<DayStateSentence::Prompt>& dayPrompt, int pastItsDayCount, const Calendar& calendar)
{
    const int count = int(suggestions.size());
    const bool isActive = calendar.day(day) == calendar.day(activeDay);

    Header header;
    header.showsPastItsDayRow = list == ListState::Expanded && isActive && pastItsDayCount > 0;

    // Rows shown when the list is not at rest: all when expanded, else a cut
    // to the first few once there are more than that.
    std::vector<Suggestion> shown = suggestions;
    // With 6 suggestions and an open list, 4 rows remain and the foot reads "2 more". With exactly
    // 4 nothing is cut, so the foot is the planner-only one.
    if (list != ListState::Expanded && count > restRows)
        shown.resize(restRows);
    const bool isCut = int(shown.size()) < count;

    if (stage == Stage::FirstPage) {
        header.rows = shown;
        header.prompt = Prompt::question(question(day, activeDay, calendar));
        if (hasEvents)
            header.status = Status{0};
        if (count == 0)
            header.foot = Foot::pickFromPlanner();
        else if (list == ListState::Expanded)
            header.foot = Foot::fewer();
        else if (isCut)
            header.foot = Foot::more(count - int(shown.size()));
        else
            header.foot = Foot::plannerOnly();
        return header;
    }

    if (list != ListState::AtRest)
        header.rows = shown;
    if (dayPrompt)
        header.prompt = Prompt::day(*dayPrompt);
    // Due tasks are reported only for the active day; on another day the status depends on events
    // alone.
    const int due = isActive ? dueCount : 0;
    if (hasEvents || due > 0)
        header.status = Status{due};
    if (list != ListState::AtRest && count > 0) {
        if (list == ListState::Expanded)
            header.foot = Foot::fewer();
        else if (isCut)
            header.foot = Foot::more(count - int(header.rows.size()));
        else
            header.foot = Foot::plannerOnly();
    }
    // Counts all suggestions, including rows already on screen, and is set in each list state: 6
    // suggestions on the active day give "6 more for" and that day's phrase.
    if (count > 0)
        header.settledLine = QStringLiteral("%1 more for %2").arg(count).arg(dayPhrase(day, activeDay, calendar));
    return header;
}

}  // namespace wendril::TodayHeader
